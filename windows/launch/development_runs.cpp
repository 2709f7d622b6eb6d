// Runs started by a development host in a session it already has: the application linked and run
// through its cycle (FN_RunApplication), the same set-up for an application-server debugger that
// runs nothing itself, and one window class run as the application.
// Relies on the object manager's groups, the project link (a row of the layer's hook table), the
// interpreter's run state and the sessions layer.
#include "windows/launch/run_cycle.h"

#include "interpreter/interpreter.h"
#include "objects/instances/local/local.h"
#include "sessions/sessions.h"
#include "windows/messages.h"
#include "windows/records/layer_state.h"

namespace qw::windows {

namespace {

// Saved by FN_StartZorvanDebug, given back by FN_StopZorvanDebug (the host's UI thread only).
unsigned long g_saved_class = 0;
// The window type field of a window object, and the line word of the run's reference.
constexpr unsigned long kRunWindowTypeField = 20;
constexpr long kRunReferenceLine = 2;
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

// One window class run as the application: each cycle opens an instance of it, held by its
// global variable, as a main window (a child window becomes a pop-up), and runs the loop until
// the window has gone; no close event runs.
long QWAPI FN_RunWindow(obthis* s, HINSTANCE instance, const char* library, const char* application,
                        long run_flags, unsigned long window_class, long suspended)
{
    FN_RUNTIME_REC* rec = record_of(s);
    if (!rec || !application)
        return -1;
    const Setup setup = set_up_run(s, library, application, run_flags);
    long result = setup.linked;
    if (setup.linked == 1) {
        const unsigned long saved_class = s->class_handle;
        OB_RTINST* saved_instance = s->instance;
        const unsigned long handle = ob_class_reference(s, setup.group, application);
        set_run_record(rec, instance, nullptr, nullptr, run_flags);
        result = 1;
        bool created = FN_AppCreate(s, handle) != 0;
        while (created) {
            rec->suspended = suspended;
            OB_RTINST* window = ob_create_obinst(s, window_class);
            if (!window)
                break;
            const char* class_name = ob_class_name(s, window_class);
            if (OT_DATA_NODE* variable = class_name ? ob_get_global_var_data(s, class_name) : nullptr)
                ot_assign_lvalue_obinst(s, variable, window, 0);
            if (object_long_field(window, kRunWindowTypeField) == 1)
                set_object_long_field(window, kRunWindowTypeField, 2);
            OB_RTINST* held = window;
            ob_insert_inst_ref_dbg(s, window, &held, text::kRunReferenceSource, kRunReferenceLine);
            result = FN_WndOpen(s, window, nullptr);
            ob_clear_instance_ref(s, &held);
            if (result == -1) {
                ob_destroy_obinst(s, window);
                break;
            }
            if (FN_ActObjCount(s) > 0)
                FN_MessageLoop(s);
            else
                ob_run_dispatch_loop(s, 1, 1);
            if (!rec->restart)
                break;
            created = FN_AppCreate(s, handle) != 0;
        }
        FN_AppClose(s, 0);
        s->class_handle = saved_class;
        s->instance = saved_instance;
    }
    rec->suspended = 0;
    end_run(s);
    return result;
}

}  // extern "C"
