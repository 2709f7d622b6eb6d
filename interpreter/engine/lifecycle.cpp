// The run life cycle of a session: the interpreter's set-up when a session is made, the start and
// stop of a run, the application's class handle and object.
// Relies on the session record's run state (ob_begin_run, ob_end_run), the C runtime's locale,
// the library cache of objects/libfiles, and the hooks of the database interface and the
// debugger; a run starts only when every required hook row is filled.
#include "interpreter/interpreter.h"
#include "objects/libfiles.h"

#include <clocale>

namespace {

constexpr const char* kApplicationRefSource = "rtenvir";
constexpr long kApplicationRefLine = 88;
constexpr const char* kMissingHookText = "The run cannot start: the hook %s is not installed.";

}  // namespace

extern "C" {

obthis* QWAPI rt_init(obthis* s, qwstg_context*)
{
    setlocale(LC_ALL, "");
    return s;
}

long QWAPI rt_start_run(obthis* s)
{
    if (!s)
        return 0;
    // A run without a step it needs would go wrong later and far from here; it does not start.
    if (const char* missing = rt_missing_required_hook()) {
        rt_trace(s, 0, kMissingHookText, missing);
        return 0;
    }
    if (s->debugger_started)
        rt_InitBreakpointsForRun(s);
    ob_begin_run(s);
    s->halt = 0;
    LMI_StartRuntimeSession(s, s->storage);
    return 1;
}

long QWAPI rt_stop_run(obthis* s)
{
    if (!s)
        return 0;
    if (s->library_cache)
        LMI_StopRuntimeSession(s, s->storage);
    if (rt_hooks().disconnect_all)
        rt_hooks().disconnect_all(s);
    if (s->last_dot_object)
        ob_clear_instance_ref(s, &s->last_dot_object);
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
    if (application)
        application->addReference(&s->appl_object, 0, kApplicationRefSource, kApplicationRefLine);
}

}  // extern "C"
