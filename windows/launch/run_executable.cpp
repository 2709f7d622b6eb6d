// The start of an application from its executable: the launcher hands over its module, whose
// appended class library holds the application. The debug switches of the command line set up the
// session's trace; the session runs the application's cycle and is torn down on every path.
// Relies on the object manager's session life cycle, the executable's start entry (a row of the
// layer's hook table, filled by diagnostics), the interpreter's run state and the sessions layer.
#include "windows/launch/debug_switches.h"
#include "windows/launch/run_cycle.h"

#include <string.h>

#include <string>

#include "interpreter/interpreter.h"
#include "sessions/sessions.h"
#include "windows/messages.h"
#include "windows/records/layer_state.h"

namespace qw::windows {

namespace {

constexpr int kFailedStart = 1;
constexpr unsigned long kMinimumMajorVersion = 4;

bool upper_at(const std::string& text, size_t at, const char* word)
{
    return text.compare(at, strlen(word), word) == 0;
}

// An upper-cased copy; in a double-byte code page the trail bytes stay as they are.
std::string upper_copy(const char* text)
{
    std::string copy = text ? text : "";
    for (size_t i = 0; i < copy.size(); ++i) {
        auto c = static_cast<unsigned char>(copy[i]);
        if (IsDBCSLeadByte(c)) {
            ++i;
            continue;
        }
        if (c >= 'a' && c <= 'z')
            copy[i] = static_cast<char>(c - 'a' + 'A');
    }
    return copy;
}

// On the errors level, or with the routine calls when only those are traced.
void trace_no_start(obthis* s, const char* path, const char* reason)
{
    if (!s || !s->trace)
        return;
    sh_dbg_channel* previous = sh_dbg_get_this();
    sh_dbg_set_this(s->trace);
    _sh_dbg_out(sh_dbg_query(s->trace, 0) ? 0 : kDefaultTraceLevels[0], text::kTraceNoStart, path, reason);
    sh_dbg_set_this(previous);
}

}  // namespace

DebugSwitches parse_debug_switches(const char* command_line)
{
    DebugSwitches switches;
    const std::string upper = upper_copy(command_line);
    for (size_t i = 0; i < upper.size(); ++i) {
        if (IsDBCSLeadByte(static_cast<unsigned char>(upper[i]))) {
            ++i;
            continue;
        }
        if (upper_at(upper, i, text::kSwitchQwDebugSlash) || upper_at(upper, i, text::kSwitchQwDebugDash)) {
            switches.on = true;
            break;
        }
        if (upper_at(upper, i, text::kSwitchDebugSlash) || upper_at(upper, i, text::kSwitchDebugDash)) {
            switches.on = true;
            i += strlen(text::kSwitchDebugSlash);
            int level = 0;
            while (i < upper.size() && upper[i] >= '0' && upper[i] <= '9' && level < 100000)
                level = level * 10 + (upper[i++] - '0');
            switches.level = level;
            --i;
        }
    }
    return switches;
}

std::string trace_file_for(const char* module_path)
{
    std::string path = module_path ? module_path : "";
    const size_t folder = path.find_last_of("\\/");
    const size_t dot = path.rfind('.');
    if (dot != std::string::npos && (folder == std::string::npos || dot > folder))
        path.erase(dot + 1);
    else
        path += '.';
    return path + text::kTraceExtension;
}

void apply_debug_switches(sh_dbg_channel* channel, const char* command_line, const char* module_path)
{
    const DebugSwitches switches = parse_debug_switches(command_line);
    if (switches.on) {
        sh_dbg_outfile(channel, trace_file_for(module_path).c_str());
        if (switches.level > 0) {
            sh_dbg_set(channel, switches.level);
        } else {
            sh_dbg_set(channel, kDefaultTraceLevels[0]);
            sh_dbg_set(channel, kDefaultTraceLevels[1]);
        }
        sh_dbg_header(channel, 0);
    } else {
        sh_dbg_outfile(channel, text::kNoTraceOutput);
    }
    sh_dbg_on(channel);
}

}  // namespace qw::windows

using namespace qw::windows;

extern "C" {

int QWAPI FN_MinimumVersion(HINSTANCE instance)
{
    if (LOBYTE(LOWORD(GetVersion())) >= kMinimumMajorVersion)
        return 1;
    char path[MAX_PATH] = "";
    GetModuleFileNameA(instance, path, sizeof path);
    char message[256];
    if (LoadStringA(runtime_module(), FN_IDS_MINIMUM_VERSION, message, sizeof message) <= 0)
        lstrcpynA(message, text::kMinimumVersion, sizeof message);
    osMessageBox(message, path, MB_OK | MB_ICONSTOP);
    return 0;
}

int QWAPI FN_RunExecutable(HINSTANCE instance, HINSTANCE previous, LPSTR command_line, int show_command,
                           LPCSTR icon_resource, int machine_code)
{
    if (!FN_MinimumVersion(instance))
        return 0;
    EXECUTABLE_RUN_ARGS args = {instance, previous, command_line, show_command, icon_resource, machine_code};
    return FN_RunExecutableEx(&args);
}

int QWAPI FN_RunExecutableEx(EXECUTABLE_RUN_ARGS* args)
{
    if (!args)
        return kFailedStart;
    char path[MAX_PATH] = "";
    GetModuleFileNameA(args->instance, path, sizeof path);
    return run_executable(*args, path);
}

}  // extern "C"

int qw::windows::run_executable(const EXECUTABLE_RUN_ARGS& run, const char* module_path)
{
    const EXECUTABLE_RUN_ARGS* args = &run;
    char path[MAX_PATH] = "";
    lstrcpynA(path, module_path ? module_path : "", sizeof path);
    qwstg_context* storage = qwstg_begin(0);
    if (!storage)
        return kFailedStart;
    storage->name = text::kExecutableStorage;
    sh_dbg_channel* channel = sh_dbg_init(storage);
    apply_debug_switches(channel, args->command_line, path);

    int exit_code = kFailedStart;
    obthis* s = ob_mgr_init(channel, storage);
    if (s) {
        ob_set_mode(s, OB_MODE_RUNTIME);
        s->machine_code = args->machine_code == 1 ? 1 : 0;
        s->flags |= OB_FLAG_HOST_SESSION;
        rt_init(s, storage);
        s->run_mode = 0;
        FN_RUNTIME_REC* rec = FN_Init(s, storage, args->instance, 0);

        unsigned long class_handle = failed_class_handle();
        if (!rec) {
            trace_no_start(s, path, text::kTraceRunRefused);
        } else if (!fn_layer_hooks().init_executable) {
            trace_no_start(s, path, "init_executable");
            rt_error(s, 25000);
        } else {
            class_handle = fn_layer_hooks().init_executable(s, path);
            if (is_failed_class_handle(class_handle))
                trace_no_start(s, path, text::kTraceNoClass);
        }
        if (!is_failed_class_handle(class_handle)) {
            ob_register_session_thread(s);
            if (!rt_start_run(s)) {
                trace_no_start(s, path, text::kTraceRunRefused);
            } else {
                rec->previous_instance = args->previous;
                rec->run_flags |= FN_RUN_FROM_EXECUTABLE;
                rec->module_instance = args->instance;
                rec->command_line = copy_text(s, args->command_line);
                rec->show_command = args->show_command;
                rec->icon = LoadIconA(args->instance, args->icon_resource);
                rec->small_icon = static_cast<HICON>(LoadImageA(args->instance, args->icon_resource, IMAGE_ICON,
                                                                GetSystemMetrics(SM_CXSMICON),
                                                                GetSystemMetrics(SM_CYSMICON), 0));
                run_application_cycle(s, class_handle);
                ob_run_dispatch_loop(s, 1, 1);
                exit_code = static_cast<int>(FN_AppClose(s, 1));
                rt_stop_run(s);
                ob_destroy_process_mgr();
            }
        }
        ob_SharedObjectTableDestroy(s);
        if (rec && rec->command_line) {
            qwstg_fee(storage, rec->command_line);
            rec->command_line = nullptr;
        }
        if (rec && rec->small_icon)
            DestroyIcon(rec->small_icon);
        FN_Uninit(s);
        ob_mgr_terminate(s);
    }
    sh_dbg_close(channel);
    qwstg_end(storage);
    ob_free_group_loader_mgr();
    ob_free_process_mgr();
    return exit_code;
}
