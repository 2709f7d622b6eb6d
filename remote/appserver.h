/* Inside remote/: the application-server road. The component adapter's log and error policy (the
 * server's log through the logging context service, the trace switch, the fatal-error and
 * runtime-error policies and the guarded call that judges every adapter operation), the in-server
 * create and look-up of components that the transaction-server built-ins call, and the SSL service
 * provider's global properties. Nothing here shows a window: a component has no screen. */
#ifndef QW_REMOTE_APPSERVER_H
#define QW_REMOTE_APPSERVER_H

#include <stdarg.h>

#include "foundation/qwapi.h"

struct obthis;
struct OB_RTINST;
struct OB_SESSION_OBJECT;

QW_EXTERN_C_BEGIN

/* Writes one line to the server's log through the logging context service (kind 3): the
 * arguments formatted by the Windows wsprintf rules, cut to 511 characters, then "\n". 0 without
 * an installed service (nothing is written), else the service's answer. */
long __cdecl QWZorLog(const char* format, ...);

/* The in-server create and look-up of components with the current client's credentials (the
 * transaction-server built-ins' road inside the application server): 0 with a new proxy of the
 * component, else 0x80004005 and none. */
long QWAPI ZorInServerCreateInstance(OB_SESSION_OBJECT* session, const char* component, const char* declared_class,
                                     OB_RTINST** proxy);
long QWAPI ZorInServerLookup(OB_SESSION_OBJECT* session, const char* class_name, const char* component,
                             OB_RTINST** proxy, const char* home_interface);

QW_EXTERN_C_END

namespace qw::remote {

/* ---- log and policy */

/* QWZorLog with a va_list. */
long component_log_v(const char* format, va_list arguments);
/* A trace line: QWZorLog while the environment variable ZOR_LOGFILE is defined (its value is not
 * used; the variable is read again at every call). */
void component_trace(const char* format, ...);
bool component_trace_on();

/* What the environment asks for when a component meets an error. */
enum FatalMode : int {
    kFatalRollback = 0,  /* log the rollback and go on */
    kFatalRestart = 1,   /* end the process with exit code 2: the server restarts it */
    kFatalShutdown = 2,  /* end the process with exit code 0 */
};
struct ErrorPolicy {
    bool abort_on_runtime_error = true;
    FatalMode fatal_mode = kFatalRollback;
};
/* The policy of the two settings' texts (null: undefined): QWRollbackOnRTError "false", "no" or
 * "n" turns the abort off; QWOnFatalError "continue", "restart" or "shutdown"; case ignored. */
ErrorPolicy parse_error_policy(const char* rollback_on_runtime_error, const char* on_fatal_error);
/* The process's policy, read from the environment on first use and never again. */
const ErrorPolicy& component_error_policy();

/* The fatal-error handler: asks the transaction service to abort, logs what the policy does, and
 * with restart or shutdown ends the process. */
void component_fatal_error();
/* The runtime-error handler: asks for the abort when the policy says so; logs nothing. */
void component_runtime_error();

/* The process end of the fatal policy (the C runtime's exit); a test puts its own in and gets the
 * previous one back. */
using ProcessExit = void (*)(int code);
ProcessExit set_component_process_exit(ProcessExit exit_function);

/* The adapter operations that the server drives, each judged by its own rule. */
enum class GuardedOperation { load, create, initialize, invoke, activate, deactivate, canreuse, destroy };

/* The names the messages print: package, component and, for an invocation, the method. */
struct GuardedNames {
    const char* package;
    const char* component;
    const char* method;
};

/* Runs the body inside a catch-all frame and judges its result and any escaping exception by the
 * operation's rule: a fatal outcome sets the request status (when there is one) to 11, logs the
 * operation's fatal message and runs the fatal-error handler; otherwise a request status that is
 * neither 0 nor 1 logs the runtime-error message and runs the runtime-error handler. Answers the
 * body's result, or -99 when it threw. `status` is the request's status word, or null. */
long guarded_call(GuardedOperation operation, long* status, const GuardedNames& names, long (*body)(void*),
                  void* context);

template <typename Body>
long guarded(GuardedOperation operation, long* status, const GuardedNames& names, Body&& body)
{
    return guarded_call(
        operation, status, names, [](void* c) -> long { return (*static_cast<Body*>(c))(); }, &body);
}

/* The request status values of the adapter. */
constexpr long kStatusOk = 0;
constexpr long kStatusHandled = 1;
constexpr long kStatusNotFound = 5;
constexpr long kStatusFatal = 11;
constexpr long kStatusCallImpossible = 18;
constexpr long kStatusInitFailed = 25;
constexpr long kStatusNotFoundInLifecycle = 100;

/* A body's result that counts as fatal for invoke, activate and deactivate, besides a throw. */
constexpr long kResultFatal = -99;
constexpr long kResultGuardFailed = -10;

}  // namespace qw::remote

#endif
