// The run cycle of an application: its object made (FN_AppCreate), its open event run with the
// command line (FN_AppOpen), the message loop or one drain of the queue, restarts, and the close
// event whose Message object carries the exit code (FN_AppClose), then the clean-up.
// Relies on the instances and fields of objects/, the interpreter's routine execution and run
// state, and the sessions layer's dispatch loop.
#include "windows/launch/run_cycle.h"

#include <stdlib.h>
#include <string.h>

#include "interpreter/interpreter.h"
#include "objects/instances/local/local.h"
#include "sessions/sessions.h"
#include "windows/messages.h"
#include "windows/records/layer_state.h"

namespace qw::windows {

namespace {

constexpr long kReferenceLine = 1;

// The null object value a closed application leaves in its global variable.
constexpr unsigned short kObjectApartFlags = 0x0D00;

// The library list as a null-terminated array of names, one block owned by the session.
char** copy_library_list(obthis* s)
{
    unsigned long count = 0;
    char** names = ob_get_liblist(s, &count);
    size_t text = 0;
    for (unsigned long i = 0; i < count; ++i)
        text += strlen(names[i]) + 1;
    auto* block = static_cast<char**>(qwstg_alc(s->storage, (count + 1) * sizeof(char*) + text, nullptr));
    if (block) {
        char* out = reinterpret_cast<char*>(block + count + 1);
        for (unsigned long i = 0; i < count; ++i) {
            block[i] = out;
            strcpy(out, names[i]);
            out += strlen(names[i]) + 1;
        }
        block[count] = nullptr;
    }
    if (names)
        ob_free_memory(s, names);
    return block;
}

}  // namespace

char* copy_text(obthis* s, const char* text) { return qwstg_strdup(s->storage, text ? text : "", nullptr); }

long run_application_cycle(obthis* s, unsigned long class_handle)
{
    FN_RUNTIME_REC* rec = record_of(s);
    long opened = 0;
    do {
        opened = FN_AppOpen(s, class_handle);
        if (FN_ActObjCount(s) > 0)
            FN_MessageLoop(s);
        else
            ob_run_dispatch_loop(s, 1, 1);
    } while (rec->restart);
    return opened;
}

}  // namespace qw::windows

using namespace qw::windows;

extern "C" {

long QWAPI FN_AppCreate(obthis* s, unsigned long class_handle)
{
    FN_RUNTIME_REC* rec = record_of(s);
    if (!rec)
        return 0;
    // An application object still held (a restart runs no close) goes first, before its groups.
    if (rec->application)
        ob_clear_instance_ref(s, &rec->application);
    rec->application = nullptr;
    if (rec->restart) {
        ++s->call_depth;
        ob_clear_unlocked_groups(s);
        ob_mgr_restart(s);
        --s->call_depth;
    }
    rec->running = 1;
    rec->menu_lock = 0;
    ++s->call_depth;
    OB_RTINST* object = ob_create_obinst(s, class_handle);
    if (!object) {
        rec->running = 0;
        --s->call_depth;
        return 0;
    }
    const char* class_name = ob_class_name(s, class_handle);
    if (OT_DATA_NODE* variable = class_name ? ob_get_global_var_data(s, class_name) : nullptr)
        ot_assign_lvalue_obinst(s, variable, object, 0);
    --s->call_depth;

    rt_set_class_handle(s, class_handle, object);
    srand(1);
    rec->application = object;
    ob_insert_inst_ref_dbg(s, object, &rec->application, text::kRunReferenceSource, kReferenceLine);
    rec->application_class = class_handle;
    OT_DATA_NODE* message = ob_get_global_var_data(s, text::kMessageVariable);
    rec->message_object = message && !ot_node_is_null(message) ? static_cast<OB_RTINST*>(ot_node_ptr(message))
                                                                 : nullptr;
    if (rec->message_object)
        ob_insert_inst_ref_dbg(s, rec->message_object, &rec->message_object, text::kRunReferenceSource,
                               kReferenceLine);

    rec->restart = 0;
    rec->menu_initialising = 0;
    rec->suspended = 0;
    rec->loop_nesting = 0;
    rec->response_count = 0;
    FN_RUNTIME_REC* root = s->parent ? record_of(ob_root_session(s)) : nullptr;
    rec->start_tick = root ? root->start_tick : GetTickCount();
    rec->dde_timeout = FN_DDE_TIMEOUT_START;
    rec->drag1 = rec->drag2 = rec->drag3 = 0;
    if (rec->liblist_copy)
        qwstg_fee(rec->storage, rec->liblist_copy);
    rec->liblist_copy = ob_get_mode(s) == OB_MODE_RUNTIME ? copy_library_list(s) : nullptr;
    return 1;
}

long QWAPI FN_AppOpen(obthis* s, unsigned long class_handle)
{
    if (!FN_AppCreate(s, class_handle))
        return 0;
    FN_RUNTIME_REC* rec = record_of(s);
    FN_DISPATCH_HANDLER* handler = new_dispatch_handler(0);
    FN_DISPATCH_HANDLER* previous = handler ? ob_set_windows_dispatch_handler(s, handler) : nullptr;
    const long result = run_open_event(s, rec->application, rec->command_line);
    if (handler) {
        ob_set_windows_dispatch_handler(s, previous);
        handler->destroy();
    }
    return result == 0 ? 1 : 0;
}

long QWAPI FN_AppClose(obthis* s, long fire)
{
    FN_RUNTIME_REC* rec = record_of(s);
    if (!rec || !rec->application)
        return 0;
    long exit_code = 0;
    if (fire) {
        FN_EvtFireSlot(s, rec->application, FN_SLOT_APP_CLOSE);
        if (rec->message_object)
            exit_code = object_long_field(rec->message_object, FN_MESSAGE_LONG_PARAM_FIELD);
    }
    if (FN_ActObjCount(s) > 0 && !rec->suspended)
        FN_WndCloseAll(s, 1);
    const char* class_name = ob_class_name(s, rec->application_class);
    OT_DATA_NODE* variable = class_name ? ob_get_global_var_data(s, class_name) : nullptr;
    // Destroying the instance clears every slot that references it, the record's among them.
    ob_destroy_obinst(s, rec->application);
    rec->application = nullptr;
    if (variable) {
        variable->data = 0;
        variable->flags = kObjectApartFlags;
        variable->type = FN_APPLICATION_CLASS;
    }
    if (rec->message_object)
        ob_clear_instance_ref(s, &rec->message_object);
    rec->message_object = nullptr;
    FN_AppCleanup(s);
    return exit_code;
}

void QWAPI FN_AppCleanup(obthis* s)
{
    FN_RUNTIME_REC* rec = record_of(s);
    if (!rec)
        return;
    if (rec->liblist_copy)
        qwstg_fee(rec->storage, rec->liblist_copy);
    rec->liblist_copy = nullptr;
    if (rec->open_files && fn_layer_hooks().close_files)
        fn_layer_hooks().close_files(s);
    if (fn_layer_hooks().free_posted_texts)
        fn_layer_hooks().free_posted_texts(s);
    if (rec->mail_session && fn_layer_hooks().mail_terminate)
        fn_layer_hooks().mail_terminate(rec);
    if (rec->idle_armed && rec->idle_timer)
        KillTimer(nullptr, rec->idle_timer);
    rec->idle_armed = 0;
    rec->idle_timer = 0;
    rec->running = 0;
}

void QWAPI FN_MessageLoop(obthis* s) { run_nested_loop(s, 0); }

long QWAPI FN_RunMessageLoop(obthis* s)
{
    run_nested_loop(s, 0);
    return 0;
}

long QWAPI FN_PluginPollLoop(obthis* s)
{
    run_nested_loop(s, 1);
    return 0;
}

}  // extern "C"
