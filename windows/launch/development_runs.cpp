// Runs started by a development host in a session it already has: the application linked and run
// through its cycle (FN_RunApplication), the same set-up for an application-server debugger that
// runs nothing itself, and one window class run as the application.
// Relies on the object manager's groups, the project link (a row of the layer's hook table), the
// interpreter's run state and the sessions layer.
#include "windows/launch/run_cycle.h"

#include "interpreter/interpreter.h"
#include "sessions/sessions.h"

namespace qw::windows {

namespace {

// Saved by FN_StartZorvanDebug, given back by FN_StopZorvanDebug (the host's UI thread only).
unsigned long g_saved_class = 0;
OB_RTINST* g_saved_instance = nullptr;

struct Setup {
    long linked = 0;
    unsigned short group = OB_NO_GROUP;
};

// Wait cursor, run mode, run start, the application's group referenced and linked, the thread
// registered.
Setup set_up_run(obthis* s, const char* library, const char* application, long run_flags)
{
    HCURSOR previous = SetCursor(LoadCursorA(nullptr, IDC_WAIT));
    s->run_mode = (run_flags & 1) ? 0 : 1;
    Setup setup;
    if (rt_start_run(s)) {
        setup.group = ob_group_reference(s, library, application, FN_APPLICATION_CLASS);
        if (setup.group != OB_NO_GROUP && fn_layer_hooks().link_project)
            setup.linked = fn_layer_hooks().link_project(s, setup.group);
        ob_register_session_thread(s);
    }
    SetCursor(previous);
    if (setup.linked != 1)
        MessageBeep(0);
    return setup;
}

void set_run_record(FN_RUNTIME_REC* rec, HINSTANCE instance, HICON icon, HICON small_icon, long run_flags)
{
    rec->run_flags = run_flags;
    rec->module_instance = nullptr;
    rec->previous_instance = nullptr;
    if (rec->command_line)
        qwstg_fee(rec->storage, rec->command_line);
    rec->command_line = nullptr;
    rec->exe_instance = instance;
    rec->show_command = -1;
    rec->icon = icon;
    rec->small_icon = small_icon;
}

void end_run(obthis* s)
{
    ob_SharedObjectTableDestroy(s);
    ob_destroy_process_mgr();
    rt_stop_run(s);
}

}  // namespace

}  // namespace qw::windows

using namespace qw::windows;

extern "C" {

long QWAPI FN_RunApplication(obthis* s, HINSTANCE instance, const char* library, const char* application,
                             HICON icon, HICON small_icon, long run_flags)
{
    FN_RUNTIME_REC* rec = record_of(s);
    if (!rec || !application)
        return 0;
    const Setup setup = set_up_run(s, library, application, run_flags);
    if (setup.linked == 1) {
        const unsigned long saved_class = s->class_handle;
        OB_RTINST* saved_instance = s->instance;
        const unsigned long handle = ob_class_reference(s, setup.group, application);
        set_run_record(rec, instance, icon, small_icon, run_flags);
        while (FN_AppOpen(s, handle)) {
            if (FN_ActObjCount(s) > 0)
                FN_MessageLoop(s);
            else
                ob_run_dispatch_loop(s, 1, 1);
            if (!rec->restart)
                break;
        }
        FN_AppClose(s, 1);
        s->class_handle = saved_class;
        s->instance = saved_instance;
    }
    end_run(s);
    return setup.linked;
}

long QWAPI FN_StartZorvanDebug(obthis* s, HINSTANCE instance, const char* library, const char* application,
                               HICON icon, HICON small_icon, long run_flags, long)
{
    FN_RUNTIME_REC* rec = record_of(s);
    if (!rec || !application)
        return 0;
    const Setup setup = set_up_run(s, library, application, run_flags);
    g_saved_class = s->class_handle;
    g_saved_instance = s->instance;
    set_run_record(rec, instance, icon, small_icon, run_flags);
    rec->running = setup.linked;
    return setup.linked;
}

long QWAPI FN_StopZorvanDebug(obthis* s)
{
    FN_RUNTIME_REC* rec = record_of(s);
    if (!rec)
        return 1;
    rec->running = 0;
    s->class_handle = g_saved_class;
    s->instance = g_saved_instance;
    ob_destroy_process_mgr();
    rt_stop_run(s);
    return 1;
}

// A window class run as the application, and a form in an MDI frame, open windows: that is the
// window procedure's work, not built yet. The run set-up still happens, and the answers say that
// no window was opened.
long QWAPI FN_RunWindow(obthis* s, HINSTANCE instance, const char* library, const char* application,
                        long run_flags, unsigned long, long suspended)
{
    FN_RUNTIME_REC* rec = record_of(s);
    if (!rec || !application)
        return -1;
    const Setup setup = set_up_run(s, library, application, run_flags);
    long result = setup.linked;
    if (setup.linked == 1) {
        set_run_record(rec, instance, nullptr, nullptr, run_flags);
        rec->suspended = suspended;
        result = -1;
    }
    rec->suspended = 0;
    end_run(s);
    return result;
}

long QWAPI FN_RunForm(obthis*, void*) { return 0; }

}  // extern "C"
