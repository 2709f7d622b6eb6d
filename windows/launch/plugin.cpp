// Plug-in hosts: a runtime started inside a host window, its open event run with an empty
// argument, an object of a named class made and, when asked, shown as a window; and its stop.
// Relies on the embedding runtimes, the interpreter, the sessions layer and the custom controls.
#include "windows/launch/run_cycle.h"

#include "controls/controls.h"
#include "interpreter/interpreter.h"
#include "objects/instances/local/local.h"
#include "sessions/sessions.h"
#include "windows/messages.h"
#include "windows/records/layer_state.h"

namespace {
constexpr long kReferenceLine = 1;
}  // namespace

using namespace qw::windows;

extern "C" {

long QWAPI FN_PluginStart(HINSTANCE instance, const char* application, char** libraries, long count,
                          long open_window, long width, long height, long machine_code, obthis* share,
                          HWND host, const char* class_name, const char* command_line,
                          qwstg_context** storage_out, obthis** session_out, OB_RTINST** object_out,
                          HWND* window, void* service_context)
{
    qwstg_context* storage = qwstg_begin(0);
    if (storage_out)
        *storage_out = storage;
    if (!storage)
        return FN_PLUGIN_NO_STORAGE;
    long status = 0;
    obthis* s = FN_RuntimeCreate(instance, application, libraries, count, storage, machine_code, share, &status);
    if (session_out)
        *session_out = s;
    if (!s) {
        qwstg_end(storage);
        if (storage_out)
            *storage_out = nullptr;
        return FN_PLUGIN_NO_SESSION;
    }
    storage->name = text::kPluginStorage;
    QWC_Initialize(instance);
    s->component_flags |= OB_COMPONENT_PLUGIN;
    s->security = OB_SECURE_PLUGIN;
    if (service_context) {
        // The host's context replaces the one the runtime made; the session holds a reference.
        static_cast<IUnknown*>(service_context)->AddRef();
        if (s->service_context)
            static_cast<IUnknown*>(s->service_context)->Release();
        s->service_context = service_context;
    }
    ob_set_external_message_loop(s, 1);
    FN_RUNTIME_REC* rec = record_of(s);
    if (rec->command_line)
        qwstg_fee(rec->storage, rec->command_line);
    rec->command_line = copy_text(s, command_line);
    run_open_event(s, rec->application, rec->command_line);
    if (!class_name)
        return FN_PLUGIN_OK;
    OB_RTINST* object = nullptr;
    if (rt_create_obinst(s, class_name, &object) != 1 || !object)
        return FN_PLUGIN_NO_OBJECT;
    if (object_out) {
        *object_out = object;
        ob_insert_inst_ref_dbg(s, object, object_out, text::kRunReferenceSource, kReferenceLine);
    }
    // The object opened as a window inside the host.
    if (open_window && window && !*window && FN_WndOpen(s, object, host) != 1)
        return FN_PLUGIN_NO_WINDOW;
    HWND handle = reinterpret_cast<HWND>(object_long_field(object, 0));
    if (window)
        *window = handle;
    rec->frame_window = handle;
    if (handle) {
        SetWindowPos(handle, nullptr, 0, 0, width, height, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
        ShowWindow(handle, SW_SHOWNOACTIVATE);
    }
    return FN_PLUGIN_OK;
}

long QWAPI FN_PluginStop(obthis** session, qwstg_context** storage, OB_RTINST** object, HWND* window)
{
    obthis* s = session ? *session : nullptr;
    shFreeFontSubstituteList();
    if (window && *window) {
        DestroyWindow(*window);
        *window = nullptr;
    }
    if (s)
        ob_run_dispatch_loop(s, 0, 1);
    if (object && *object) {
        ob_destroy_obinst(s, *object);
        *object = nullptr;
    }
    FN_RUNTIME_REC* rec = record_of(s);
    if (!rec || !rec->application)
        return 0;
    FN_EvtFireSlot(s, rec->application, FN_SLOT_APP_CLOSE);
    QWC_Terminate();
    FN_RuntimeDestroy(s);
    *session = nullptr;
    if (storage && *storage) {
        qwstg_end(*storage);
        *storage = nullptr;
    }
    sh_dbg_set_this(nullptr);
    // The process's loader and process managers go with their last user: a plug-in started
    // sharing a host's session (or beside any other session) leaves them to it.
    if (ob_free_unused_group_loader_mgr())
        ob_free_process_mgr();
    return 0;
}

}  // extern "C"
