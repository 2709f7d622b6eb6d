// The component adapter's log and error policy: log lines through the logging context service
// (a component never shows a window), the trace switch that follows ZOR_LOGFILE at run time, the
// fatal-error and runtime-error policies read once from the environment, and the guarded call
// that judges every operation the application server drives.
// Relies on the context services of the sessions layer, the transaction-server bridge (ole/) for
// the abort, the foundation's heap and multibyte comparisons.
#include <windows.h>

#include <mbstring.h>
#include <stdlib.h>
#include <string.h>

#include "foundation/foundation.h"
#include "ole/ole.h"
#include "remote/appserver.h"
#include "sessions/sessions.h"

namespace qw::remote {
namespace {

constexpr size_t kLineLimit = 511;            // the longest line the log takes
constexpr size_t kFormatRoom = 1025;          // wvsprintfA writes at most 1024 characters
constexpr char kTraceVariable[] = "ZOR_LOGFILE";
constexpr char kRollbackVariable[] = "QWRollbackOnRTError";
constexpr char kFatalVariable[] = "QWOnFatalError";

constexpr char kFatalRestarted[] = "Fatal Error Occurs in QW Component, Zorvan Restarted.";
constexpr char kFatalTerminated[] = "Fatal Error Occurs in QW Component, Zorvan Terminated.";
constexpr char kFatalRolledBack[] = "Fatal Error Occurs in QW Component, Transaction Rollbacked.";
constexpr int kExitRestart = 2;
constexpr int kExitShutdown = 0;

// The operations' messages: fatal, and after a runtime error ("" where the rule has none). The
// invoke texts take the method first.
struct OperationTexts {
    const char* fatal;
    const char* runtime;
};
constexpr OperationTexts kTexts[] = {
    /* load */ {"Fatal Error Occurs When try to load QW Component: %s/%s.", ""},
    /* create */ {"Fatal Error Occurs When try to create QW Component: %s/%s.", ""},
    /* initialize */ {"Fatal Error Occurs when try to initialize QW Object %s/%s.", ""},
    /* invoke */
    {"Fatal Error Occurs when try to invoke QW method %s in %s/%s.",
     "CORBA Runtime Error Occurs when try to invoke QW method %s in %s/%s."},
    /* activate */
    {"Fatal Error Occurs when try to activate QW Component %s/%s.",
     "Runtime Error Occurs when try to activate QW Component %s/%s."},
    /* deactivate */
    {"Fatal Error Occurs when try to deActivate QW Component %s/%s.",
     "Runtime Error Occurs when try to deActivate QW Component %s/%s."},
    /* canreuse */
    {"Fatal Error Occurs when try to determine resuability of QW Component %s/%s.",
     "Runtime Error Occurs when try to determine resuability of QW Component %s/%s."},
    /* destroy */
    {"Fatal Error Occurs when try to destroy QW Component %s/%s.",
     "Runtime Error Occurs when try to destroy QW Component %s/%s."},
};

bool same_text(const char* a, const char* b)
{
    if (IsDBCS())
        return _mbsicmp(reinterpret_cast<const unsigned char*>(a), reinterpret_cast<const unsigned char*>(b)) == 0;
    return lstrcmpiA(a, b) == 0;
}

// Whether the variable is defined, an empty value included.
bool defined(const char* name)
{
    char probe[1];
    SetLastError(0);
    return GetEnvironmentVariableA(name, probe, sizeof probe) != 0 || GetLastError() != ERROR_ENVVAR_NOT_FOUND;
}

// The variable's value in the buffer, or null when it is not defined (or longer than the buffer,
// which no recognised value is).
const char* variable(const char* name, char* buffer, DWORD size)
{
    const DWORD n = GetEnvironmentVariableA(name, buffer, size);
    if (n == 0 && GetLastError() == ERROR_ENVVAR_NOT_FOUND)
        return nullptr;
    if (n >= size)
        return "";
    return buffer;
}

void exit_process(int code) { exit(code); }

ProcessExit g_exit = &exit_process;
// The trace switch: written by every trace point, as the one reader needs no more.
volatile long g_trace_on = 0;

struct TraceSwitchAtLoad {
    TraceSwitchAtLoad() { g_trace_on = defined(kTraceVariable) ? 1 : 0; }
} g_trace_switch_at_load;

bool fatal_by_result(GuardedOperation operation, long result)
{
    switch (operation) {
    case GuardedOperation::invoke:
    case GuardedOperation::activate:
    case GuardedOperation::deactivate: return result == kResultFatal || result == kResultGuardFailed;
    case GuardedOperation::initialize: return false;
    default: return result < 0;
    }
}

void log_operation(GuardedOperation operation, const char* text, const GuardedNames& names)
{
    if (!text || !*text)
        return;
    // The names print as the null text until the repository read has found them.
    const char* package = names.package ? names.package : "(null)";
    const char* component = names.component ? names.component : "(null)";
    if (operation == GuardedOperation::invoke)
        QWZorLog(text, names.method ? names.method : "(null)", package, component);
    else
        QWZorLog(text, package, component);
}

}  // namespace

long component_log_v(const char* format, va_list arguments)
{
    LoggingContextService* log = static_cast<LoggingContextService*>(qw_installed_context_service(QW_CONTEXT_LOGGING));
    if (!log || !format)
        return 0;
    char formatted[kFormatRoom];
    const int n = wvsprintfA(formatted, format, arguments);
    size_t length = n > 0 ? static_cast<size_t>(n) : 0;
    if (length > kLineLimit)
        length = kLineLimit;
    char* line = static_cast<char*>(QwHeap_malloc(length + 2));
    if (!line)
        return 0;
    memcpy(line, formatted, length);
    line[length] = '\n';
    line[length + 1] = '\0';
    const long answer = log->WriteLog(line);
    QwHeap_free(line);
    return answer;
}

bool component_trace_on()
{
    g_trace_on = defined(kTraceVariable) ? 1 : 0;
    return g_trace_on != 0;
}

void component_trace(const char* format, ...)
{
    if (!component_trace_on())
        return;
    va_list arguments;
    va_start(arguments, format);
    component_log_v(format, arguments);
    va_end(arguments);
}

ErrorPolicy parse_error_policy(const char* rollback, const char* fatal)
{
    ErrorPolicy policy;
    if (rollback && (same_text(rollback, "false") || same_text(rollback, "no") || same_text(rollback, "n")))
        policy.abort_on_runtime_error = false;
    if (fatal) {
        if (same_text(fatal, "continue"))
            policy.fatal_mode = kFatalRollback;
        else if (same_text(fatal, "restart"))
            policy.fatal_mode = kFatalRestart;
        else if (same_text(fatal, "shutdown"))
            policy.fatal_mode = kFatalShutdown;
    }
    return policy;
}

const ErrorPolicy& component_error_policy()
{
    // Read once per process; two first readers compute the same values.
    static const ErrorPolicy policy = [] {
        char rollback[64], fatal[64];
        return parse_error_policy(variable(kRollbackVariable, rollback, sizeof rollback),
                                  variable(kFatalVariable, fatal, sizeof fatal));
    }();
    return policy;
}

ProcessExit set_component_process_exit(ProcessExit exit_function)
{
    ProcessExit previous = g_exit;
    g_exit = exit_function ? exit_function : &exit_process;
    return previous;
}

void component_fatal_error()
{
    QWROI_TxnServerSetAbort();
    switch (component_error_policy().fatal_mode) {
    case kFatalRestart:
        QWZorLog(kFatalRestarted);
        g_exit(kExitRestart);
        break;
    case kFatalShutdown:
        QWZorLog(kFatalTerminated);
        g_exit(kExitShutdown);
        break;
    default: QWZorLog(kFatalRolledBack); break;
    }
}

void component_runtime_error()
{
    if (component_error_policy().abort_on_runtime_error)
        QWROI_TxnServerSetAbort();
}

long guarded_call(GuardedOperation operation, long* status, const GuardedNames& names, long (*body)(void*),
                  void* context)
{
    long result = kResultFatal;
    bool threw = false;
    try {
        result = body(context);
    } catch (...) {
        threw = true;
        result = kResultFatal;
    }
    const OperationTexts& texts = kTexts[static_cast<int>(operation)];
    if (threw || fatal_by_result(operation, result)) {
        if (status && operation != GuardedOperation::load && operation != GuardedOperation::create &&
            operation != GuardedOperation::initialize)
            *status = kStatusFatal;
        log_operation(operation, texts.fatal, names);
        component_fatal_error();
        return result;
    }
    if (status && *status != kStatusOk && *status != kStatusHandled && *texts.runtime) {
        log_operation(operation, texts.runtime, names);
        component_runtime_error();
    }
    return result;
}

}  // namespace qw::remote

extern "C" long __cdecl QWZorLog(const char* format, ...)
{
    va_list arguments;
    va_start(arguments, format);
    const long answer = qw::remote::component_log_v(format, arguments);
    va_end(arguments);
    return answer;
}
