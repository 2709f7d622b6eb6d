// The run life cycle of a session: the interpreter's set-up when a session is made, the start and
// stop of a run, the application's class handle and object; and the interpreter's own steps of
// the session's teardown, which it installs in the session's hooks.
// Relies on the session record's run state (ob_begin_run, ob_end_run), the C runtime's locale and
// the hooks of the library cache, the database interface and the debugger.
#include "interpreter/interpreter.h"

#include <clocale>

namespace {

constexpr const char* kApplicationRefSource = "rtenvir";
constexpr long kApplicationRefLine = 88;

// The value stack and the external-function libraries go with the session.
const bool g_session_steps_installed = [] {
    OB_SESSION_HOOKS hooks = {};
    hooks.free_value_stack = [](obthis* s) { ot_free_value_stack(s); };
    hooks.close_external_libraries = [](obthis* s) { ot_close_dll_libraries(s); };
    ob_install_session_hooks(hooks);
    return true;
}();

}  // namespace

extern "C" {

obthis* QWAPI rt_init(obthis* s, qwstg_context*)
{
    (void)g_session_steps_installed;
    setlocale(LC_ALL, "");
    return s;
}

long QWAPI rt_start_run(obthis* s)
{
    if (!s)
        return 0;
    if (s->debugger_started && rt_hooks().reset_breakpoints)
        rt_hooks().reset_breakpoints(s);
    ob_begin_run(s);
    s->halt = 0;
    if (rt_hooks().start_library_cache)
        rt_hooks().start_library_cache(s, s->storage);
    return 1;
}

long QWAPI rt_stop_run(obthis* s)
{
    if (!s)
        return 0;
    if (s->library_cache && ob_session_hooks().stop_library_cache)
        ob_session_hooks().stop_library_cache(s);
    if (rt_hooks().disconnect_all)
        rt_hooks().disconnect_all(s);
    ob_end_run(s);
    s->instruction_count = 0;
    s->halt = 0;
    ot_close_dll_libraries(s);
    return 1;
}

void QWAPI rt_set_class_handle(obthis* s, unsigned long class_handle, OB_RTINST* application)
{
    if (!s)
        return;
    s->appl_class = class_handle;
    s->appl_object = application;
    if (application && rt_hooks().add_reference)
        rt_hooks().add_reference(s, application, &s->appl_object, 0, kApplicationRefSource, kApplicationRefLine);
}

}  // extern "C"
