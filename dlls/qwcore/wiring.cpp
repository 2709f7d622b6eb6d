// qwcore's wiring: row by row, which folder fills which seam of the runtime's hook tables, and
// the load steps of process attach with the owner of each.
// Every row whose owner exists is filled here (a row a run cannot go without is marked required
// in its table); the rows left empty are listed, each with the reason, in
// dlls/qwcore/absent_rows.txt, which the CTest entry wiring_complete holds to the tables. A row
// that calls down a floor or within one stays a row only while a plain call would make a cycle
// of libraries. Relies on the front doors of every folder named here.
#include "dlls/qwcore/wiring.h"

#include <winsock.h>

#include <algorithm>
#include <cstring>
#include <iterator>
#include <vector>

#include "builtins/controls/control_builtins.h"
#include "builtins/files/file_builtins.h"
#include "builtins/mail/mail_builtins.h"
#include "builtins/dde/dde_builtins.h"
#include "builtins/print/print_builtins.h"
#include "builtins/system/system_builtins.h"
#include "builtins/values/builtins.h"
#include "builtins/windows/window_builtins.h"
#include "controls/controls.h"
#include "controls/hooks.h"
#include "database/dbi/dbi.h"
#include "database/esql/esql.h"
#include "database/pipeline/pipeline.h"
#include "database/saveas/saveas.h"
#include "database/sql/sql.h"
#include "diagnostics/diagnostics.h"
#include "diagnostics/ide/ide.h"
#include "foundation/foundation.h"
#include "foundation/picture_hooks.h"
#include "interpreter/interpreter.h"
#include "objects/libfiles.h"
#include "objects/objects.h"
#include "objects/instances/local/local.h"
#include "sessions/sessions.h"
#include "sessions/component/hooks.h"
#include "ole/ole.h"
#include "remote/remote.h"
#include "values/editmask.h"
#include "windows/windowlayer.h"

namespace qw::qwcore {

namespace {

// The session's life cycle (objects/session) calls the layers built on the session. The rows of
// objects/groups and objects/libfiles are calls within the objects floor; they stay rows because
// those libraries are built on objects/session (a plain call would make a cycle of libraries).
void install_session_rows()
{
    OB_SESSION_HOOKS rows = {};
    // objects/groups
    rows.group_init = [](obthis* s) -> long { return ob_group_init(s); };
    rows.adopt_parent_loader = [](obthis* child, obthis* parent) {
        if (parent->loader && !child->loader) {
            parent->loader->AddRef();
            child->loader = parent->loader;
        }
    };
    rows.entry_group = [](obthis* s, unsigned short id) -> OB_GROUP* {
        OB_GROUP_ENTRY* e = ob_group_entry(s, id);
        return e && e->slot ? e->slot->group : nullptr;
    };
    rows.remove_group = [](obthis* s, unsigned short id) {
        if (OB_GROUP_ENTRY* e = ob_group_entry(s, id); e && e->slot && e->slot->group)
            ob_remove_group(s, e->slot->group);
    };
    rows.free_group_instances = [](obthis* s, unsigned short id) {
        if (OB_GROUP_ENTRY* e = ob_group_entry(s, id); e && e->slot && e->slot->group)
            ob_free_group_instances(s, e->slot->group);
    };
    rows.get_group = [](obthis* s, unsigned short id) { return ob_get_group(s, id); };
    // sessions: the extension libraries' side of group deletion and loader teardown
    rows.ext_remove_group = [](obthis* s, OB_GROUP* group) { ob_ext_remove_group(s, group); };
    rows.ext_registry_free = [](void* registry) { ob_ext_registry_free(registry); };
    rows.ext_session_destroy = [](obthis* s) { ob_ext_session_destroy(s); };
    rows.dump_group = [](obthis* s, OB_GROUP* group) { ob_dump_group(s, group); };
    // diagnostics, build support: the class-entry operations of group maintenance
    rows.copy_class_entries = [](obthis* s, const char* entry, const char* from, const char* to) {
        return ob_copy_class_entries(s, entry, from, to);
    };
    rows.move_class_entries = [](obthis* s, const char* entry, const char* from, const char* to) {
        return ob_move_class_entries(s, entry, from, to);
    };
    rows.delete_class_entries = [](obthis* s, const char* library, const char* entry) {
        return ob_delete_class_entries(s, library, entry);
    };
    rows.free_liblist = [](obthis* s) { ob_free_liblist(s, s->liblist, s->group_table); };
    rows.release_group_table = [](obthis* s) { ob_release_group_table(s); };
    // objects/groups: a locked group's fresh shared variables and cleared routine words
    rows.reset_group_shared = [](obthis* s, unsigned short id) {
        if (OB_GROUP_ENTRY* e = ob_group_entry(s, id); e && e->slot && e->slot->group)
            ob_reset_group_shared(s, e->slot->group);
    };
    // sessions/reflection: the type-information sessions of the run, and the caches of a class
    //   entry that goes
    rows.free_typeinfo_sessions = [](obthis* s) { ob_free_typeinfo_sessions(s); };
    rows.free_class_caches = [](obthis* s, const OB_CLASS_ENTRY* entry) {
        ob_free_class_typeinfo_caches(s, entry);
    };
    // sessions: the request queue is made, flushed and freed with the session; its object
    //   lets go of it
    rows.request_queue_create = [](obthis* s) { return ob_request_queue_create(s); };
    rows.request_queue_flush = [](obthis* s) { ob_request_queue_flush(s); };
    rows.request_queue_shutdown = [](obthis* s) { ob_request_queue_shutdown(s); };
    rows.close_session_object_requests = [](OB_SESSION_OBJECT* object) { object->close_requests(); };
    rows.detach_session_object = [](OB_SESSION_OBJECT* object) { object->detach_session(); };
    // objects/types: the routine frames left by a run (the shared objects' table is ended by the
    //   window layer's run, ob_SharedObjectTableDestroy, when the application's session ends)
    //   (the frames the debugger took off the stack and did not put back go with them)
    rows.free_run_lists = [](obthis* s) {
        ob_dbg_restore_call_stack(s);
        ob_free_routine_frames(s);
    };
    // objects/instances: the session's holds on its exceptions
    rows.release_exceptions = [](obthis* s) { ob_release_session_exceptions(s); };
    // interpreter/values
    rows.free_value_stack = [](obthis* s) { ot_free_value_stack(s); };
    // objects/libfiles: a cache still started when the session ends
    rows.stop_library_cache = [](obthis* s) { LMI_StopRuntimeSession(s, s->storage); };
    // interpreter/calls
    rows.close_external_libraries = [](obthis* s) { ot_close_dll_libraries(s); };
    ob_install_session_hooks(rows);
}

// The sessions layer (sessions/) calls the window layer.
void install_window_rows()
{
    OB_WINDOW_HOOKS rows = {};
    // windows
    rows.run_message_loop = [](obthis* s) { return FN_RunMessageLoop(s); };
    rows.runtime_destroy = [](obthis* s) { return FN_RuntimeDestroy(s); };
    rows.runtime_create = [](HINSTANCE instance, const char* name, char** libraries, long count,
                             qwstg_context* storage, long machine_code, obthis* share, long* status) {
        return FN_RuntimeCreate(instance, name, libraries, count, storage, machine_code, share, status);
    };
    rows.runtime_create_child = [](obthis* parent, qwstg_context* storage, obthis** child) {
        return FN_RuntimeCreateChild(parent, storage, child);
    };
    rows.exe_instance = [](obthis* s) { return FN_GetExeInstance(s); };
    rows.init_window_layer = [](obthis* s, qwstg_context* storage) -> long {
        return FN_Init(s, storage, nullptr, 1) != nullptr;
    };
    // diagnostics
    rows.link_project = [](obthis* s, unsigned short group_id) { return ob_link_project(s, group_id); };
    rows.sys_event_name = [](long id) { return FN_SysEvtName(id); };
    ob_install_window_hooks(rows);
    // sessions/extensions: the system event table for the import and the event lookups
    OB_EXT_WINDOW_ROWS ext = {};
    ext.sys_event_search = [](const char* name) { return FN_SysEvtSrch(name); };
    ext.lookup_event_decl = [](long id, long* count, unsigned short* type, long* by_reference, const char** name,
                               long argument) { return FN_LookupEventDecl(id, count, type, by_reference, name, argument); };
    qw::ext::install_ext_window_rows(ext);
    // objects/types: events declared at run time bind to the system event of their name
    OB_TYPES_EVENT_ROWS events = {};
    events.sys_event_search = [](const char* name) { return FN_SysEvtSrch(name); };
    ob_install_types_event_rows(events);
}

// The component value API (sessions/component) calls the OLE layer.
void install_component_rows()
{
    QWI_COMPONENT_HOOKS rows = {};
    // ole
    rows.ole_init = [] { QWROI_Init(); };
    // ole: the recordset behind a result-set instance, answered by an instance's QueryInterface
    rows.recordset_dispatch = [](obthis* s, OB_RTINST* instance, void** dispatch) -> long {
        return QWADO_GetRecordSetDispatch(s, instance, reinterpret_cast<IDispatch**>(dispatch)) == S_OK ? 1 : 0;
    };
    qwi_install_component_hooks(rows);
}

// The window layer (windows/) calls build support and the OLE layer above it.
void install_window_layer_rows()
{
    FN_LAYER_HOOKS rows = {};
    // diagnostics
    rows.init_executable = [](obthis* s, const char* library) { return ob_init_executable(s, library); };
    rows.link_project = [](obthis* s, unsigned short group_id) { return ob_link_project(s, group_id); };
    // builtins: the units of event arguments
    rows.convert_units = qw::builtins::convert_units;
    rows.position_scale = qw::builtins::position_scale;
    // builtins: the Message object's parameters cleared before a window closes from its menu
    rows.message_clear_parms = [](obthis* s) { FN_MessageClearParms(s); };
    // builtins: an external user object's window class loaded from its library
    rows.load_external_class = [](obthis* s, CTLDATA* record) { return FN_CtlLoadExternalClass(s, record); };
    // builtins: a tab control's selection carried out, the tab under the pointer, its pages sized, a tab
    // selected, a page's change passed to its tab and the pages made at once
    rows.tab_sel_change = [](obthis* s, CTLDATA* tab) { FN_TabSelChange(s, tab); };
    rows.tab_item_at_pointer = [](HWND control) { return FN_TabItemAtPointerOf(control); };
    rows.tab_resize = [](obthis* s, CTLDATA* tab) { return FN_TabResize(s, tab); };
    rows.tab_set_cur_sel = [](obthis* s, CTLDATA* tab, long index) { return FN_TabSetCurSel(s, tab, index); };
    rows.tab_update_page = [](obthis* s, CTLDATA* page, long field) { return FN_TabUpdatePage(s, page, field); };
    rows.tab_create_all_pages = [](obthis* s, CTLDATA* tab) { FN_TabCreateAllPages(s, tab); };
    // builtins: a grid control's event mask, for its grid instance
    rows.rowframe_set_event_mask = [](obthis* s, CTLDATA* record, void* grid_instance) {
        return FN_RowframeSetEventMask(s, record, grid_instance);
    };
    // builtins: a window's menu built again (a menu item no longer the default item)
    rows.window_change_menu = [](obthis* s, CTLDATA* window, OB_RTINST* menu, long replacing, long position) {
        return FN_WindowChangeMenu(s, window, menu, replacing, position);
    };
    // builtins: the files a script left open, closed at the end of the run
    rows.close_files = [](obthis* s) { FN_FileCloseAll(s); };
    // database: a pipeline object's definition loaded when its name is assigned
    rows.pipeline_load_syntax = [](obthis* s, OB_RTINST* pipeline) { return FN_PipelineLoadSyntax(s, pipeline); };
    // database/esql: a form's window binds "sqlca" to the form's database session
    rows.set_transaction = [](obthis* s, OB_RTINST* transaction, void* session, long autocommit) {
        rtdb_set_transaction(s, transaction, static_cast<DBI_SESSION*>(session), autocommit);
    };
    // database/esql: a transaction object's autocommit or DBParm assigned
    rows.transaction_field_update = [](obthis* s, OB_RTINST* transaction, unsigned long field) {
        rtdb_transaction_field_update(s, transaction, field);
    };
    // builtins: the texts Post handed to windows, freed at the end of the run
    rows.free_posted_texts = [](obthis* s) { FN_PostedTextsFree(s); };
    // builtins: the mail sessions logged off and the mail library freed at the end of the run
    rows.mail_terminate = [](FN_RUNTIME_REC* rec) { FN_MailTerminate(rec); };
    // builtins/dde: the window procedure's DDE handlers, and a destroyed window's conversations ended
    rows.dde_on_initiate = [](HWND w, HWND sender, LPARAM l) { return FN_DDEOnInitiate(w, sender, l); };
    rows.dde_on_terminate = [](HWND w, HWND sender) { FN_DDEOnTerminate(w, sender); };
    rows.dde_on_ack = [](HWND w, HWND sender, LPARAM l) { FN_DDEOnAck(w, sender, l); };
    rows.dde_on_advise = [](HWND w, UINT m, HWND sender, LPARAM l) { FN_DDEOnAdvise(w, m, sender, l); };
    rows.dde_on_unadvise = [](HWND w, UINT m, HWND sender, LPARAM l) { FN_DDEOnUnadvise(w, m, sender, l); };
    rows.dde_on_data = [](HWND w, UINT m, HWND sender, LPARAM l) { FN_DDEOnData(w, m, sender, l); };
    rows.dde_on_request = [](HWND w, UINT m, HWND sender, LPARAM l) { FN_DDEOnRequest(w, m, sender, l); };
    rows.dde_on_poke = [](HWND w, UINT m, HWND sender, LPARAM l) { FN_DDEOnPoke(w, m, sender, l); };
    rows.dde_on_execute = [](HWND w, UINT m, HWND sender, LPARAM l) { FN_DDEOnExecute(w, m, sender, l); };
    rows.dde_terminate_all = [](HWND w) { FN_DDETerminateAll(w); };
    // builtins: a drop-down list's horizontal extent after its initial fill
    rows.combo_set_extent = [](obthis* s, CTLDATA* record) { FN_ComboSetExtent(s, record); };
    // builtins: the list views' notifications, initial items, sorts and the item under the pointer
    rows.listview_get_disp_info = [](NMHDR* header) {
        FN_ListViewGetDispInfo(reinterpret_cast<NMLVDISPINFOA*>(header));
    };
    rows.listview_delete_selected = [](NMHDR* header) {
        FN_ListViewDeleteSelected(reinterpret_cast<NMLVKEYDOWN*>(header));
    };
    rows.listview_end_label_edit = [](NMHDR* header) {
        FN_ListViewEndLabelEdit(reinterpret_cast<NMLVDISPINFOA*>(header));
    };
    rows.listview_delete_item = [](NMHDR* header) { FN_ListViewDeleteItem(reinterpret_cast<NMLISTVIEW*>(header)); };
    rows.listview_insert_label = [](obthis* s, CTLDATA* record, const char* label, long picture) {
        FN_ListViewInsertLabel(s, record, label, picture);
    };
    rows.listview_sort_by_type = [](obthis* s, CTLDATA* record) { FN_ListViewSortByType(s, record); };
    rows.treeview_get_disp_info = [](NMHDR* header) {
        FN_TreeViewGetDispInfo(reinterpret_cast<NMTVDISPINFOA*>(header));
    };
    rows.treeview_on_delete = [](NMHDR* header) { FN_TreeViewOnDelete(reinterpret_cast<NMTREEVIEWA*>(header)); };
    rows.treeview_delete_selected = [](NMHDR* header) {
        FN_TreeViewDeleteSelected(reinterpret_cast<NMTVKEYDOWN*>(header));
    };
    rows.treeview_set_label = [](NMHDR* header) { FN_TreeViewSetLabel(reinterpret_cast<NMTVDISPINFOA*>(header)); };
    rows.treeview_sort_all = [](obthis* s, CTLDATA* record) { FN_TreeViewSortAll(s, record); };
    rows.treeview_drop_state_pictures = [](obthis* s, CTLDATA* record) { FN_TreeViewDropStatePictures(s, record); };
    rows.treeview_on_expanding = [](NMHDR* header, unsigned short* event_id) {
        FN_TreeViewOnExpanding(reinterpret_cast<NMTREEVIEWA*>(header), event_id);
    };
    rows.treeview_item_handle = [](obthis* s, HWND control, void* item) {
        return FN_TreeViewItemHandle(s, FN_CtlFromHwnd(control), static_cast<HTREEITEM>(item));
    };
    rows.treeview_item_at_pointer = [](obthis* s, HWND control) {
        CTLDATA* record = FN_CtlFromHwnd(control);
        return record ? FN_TreeViewItemAtPointer(s, record->object) : 0;
    };
    rows.listview_item_at_pointer = [](HWND control) {
        CTLDATA* record = FN_CtlFromHwnd(control);
        return record ? FN_ListViewItemAtPointer(record->session, record->object) : -1;
    };
    rows.listview_move_selected = [](HWND control) { FN_ListViewMoveSelected(control); };
    // ole: the window layer's OLE glue
    rows.ole_pretranslate_message = [](MSG* message) { return fnOlePreTranslateMessage(message); };
    rows.ole_control_create = [](obthis* s, CTLDATA* record, const char* container, const char* name) {
        return fnOleControlCreate(s, record, container, name);
    };
    rows.ole_control_destroy = [](CTLDATA* record) { fnOleControlDestroy(record); };
    rows.ole_control_draw = [](CTLDATA* record, HDC dc, const RECT* rect) { return fnOleControlDraw(record, dc, rect); };
    rows.ole_control_message = [](CTLDATA* record, UINT message, WPARAM wparam, LPARAM lparam, LRESULT* result) {
        return fnOleControlMessage(record, message, wparam, lparam, result);
    };
    rows.ole_query_frame_hook = [](obthis* s, HWND window) { return fnOleQueryFrameHook(s, window); };
    rows.ole_deactivate_in_place = [](obthis* s, HWND window, long no_repost, long close_code) {
        return fnOleDeactivateInPlace(s, window, no_repost, close_code);
    };
    rows.ole_frame_activated = [](obthis* s, HWND window, long frame, long activate) {
        fnOleFrameActivated(s, window, frame, activate);
    };
    rows.ole_resize_border = [](obthis* s, long frame) { fnOleResizeBorder(s, frame); };
    rows.ole_grid_notify = [](HWND grid, long code) { return fnOleGridNotify(grid, code); };
    rows.ole_point_in_ip_window = [](obthis* s, long x, long y) { return fnOlePointInIPWindow(s, x, y); };
    rows.ole_invisible_at_runtime = [](CTLDATA* record) { return fnOleInvisibleAtRuntime(record); };
    rows.ole_extent_changed = [](CTLDATA* record) { fnOleExtentChanged(record); };
    rows.ole_control_field = [](obthis* s, CTLDATA* record, unsigned long field) {
        fnOleControlField(s, record, field);
    };
    // ole: the automation objects of a session started from its launcher
    rows.create_class_objects = [](obthis*) { return fnComRegisterClassObjects(); };
    rows.destroy_class_objects = [](obthis*, void* registration) { fnComRevokeClassObjects(registration); };
    // ole: the end of a window-layer session gives back a reference of its thread's OLE record
    rows.ole_term = [](obthis*) { QWROI_Term(); };
    fn_install_layer_hooks(rows);
}

// The built-ins of values (builtins/values) call the OLE layer above them.
void install_builtins_values_rows()
{
    BUILTINS_VALUES_HOOKS rows = {};
    // ole: an OLE object's text is its default property
    rows.ole_value_string = [](obthis* s, OB_RTINST* object) -> char* {
        char* text = nullptr;
        return QWROI_DispatcherGetValueString(s, object, &text) == 0 ? text : nullptr;
    };
    rows.ole_drag = [](obthis* s, OB_RTINST* control) { return fnOleDrag(s, control); };
    builtins_install_values_hooks(rows);
}

// The system built-ins (builtins/system) ask the database layer above them for a connection's
// native handle.
void install_builtins_system_rows()
{
    BUILTINS_SYSTEM_HOOKS rows = {};
    rows.transaction_db_handle = [](obthis* s, OB_RTINST* transaction, short kind, void** handle) -> int {
        RTDB_CONNECTION* connection = rtdb_transaction_resolve(s, transaction, 1);
        if (!connection || !connection->session)
            return 0;
        DBI_DBHandle(connection->session, kind, handle);
        return 1;
    };
    builtins_install_system_hooks(rows);
}

// The interpreter (interpreter/) calls the layers above it.
void install_interpreter_rows()
{
    RT_HOOKS rows = {};
    // windows
    rows.terminate = [](obthis* s, long flag) { FN_RtTerminate(s, flag); };
    rows.suspend = [](obthis* s, long flag) { FN_RtSuspend(s, flag); };
    // windows: the live window brought into line with an assigned field
    rows.field_update = [](obthis* s, OB_RTINST* instance, unsigned long field, unsigned long item) {
        return FN_FieldUpdate(s, instance, field, item);
    };
    rows.field_item_update = [](obthis* s, OB_RTINST* instance, unsigned long field, unsigned long item) {
        return FN_FieldItemUpdate(s, instance, field, item);
    };
    // ole: an unhandled error's caption and text, while a logging service is active
    rows.write_log = [](const char* caption, const char* text) { QWROI_ZorvanWriteLog(caption, text); };
    // database/esql: the end of a run commits or rolls back and disconnects every connection
    rows.disconnect_all = [](obthis* s) { rtdb_disconnect_all(s); };
    // diagnostics: the session's trace file, one activity record per event
    rows.trace_event = [](obthis* s, long kind, long sub_kind, unsigned long a, unsigned long b, unsigned long c) {
        if (kind == RT_ACTIVITY_ERROR || kind == 7)
            _ob_trace_event(s, kind, sub_kind, a, reinterpret_cast<const char*>(b));
        else
            _ob_trace_event(s, kind, sub_kind, a, b, c);
    };
    // diagnostics: the compiler library's evaluation of breakpoint conditions
    rows.evaluate_expression = [](obthis* s, const char* text, OT_DATA_NODE* value, const char** error) -> long {
        const long evaluated = ob_cm_evaluate_expression(s, text, value);
        if (!evaluated && error)
            *error = ob_cm_first_error(s);
        return evaluated;
    };
    // windows: the active responses, for the debugger's notice that the debugged code is left
    rows.response_count = [](obthis* s) { return FN_RtRespCnt(s); };
    // ole: whether a transaction server hosts the process
    rows.txn_server_which = [] { return QWROI_TxnServerWhich(); };
    // interpreter/engine: the debugger's stop after a runtime error
    rows.debug_error_stop = [](obthis* s) { rt_debug_error_stop(s); };
    // objects/instances/local: default values of autoinstantiated classes, the exception objects
    rows.create_local_object = [](obthis* s, OB_GROUP* group, unsigned short class_id) -> OB_RTINST* {
        OB_RTINST* instance = nullptr;
        ob_create_local_object(s, group, class_id, nullptr, &instance);
        return instance;
    };
    // objects/instances/local: the class of a local object, for the dot calls switched in the engine
    rows.local_object_class = ob_local_object_class;
    rows.create_object = [](obthis* s, OT_DATA_NODE* out, OB_GROUP* group, unsigned short class_id) {
        return ob_create_object(s, out, group, class_id);
    };
    rows.create_object_using = [](obthis* s, OT_DATA_NODE* out, OB_RTINST* caller, const char* name) {
        return ob_create_object_using(s, out, caller, name);
    };
    rows.create_error_exception = [](obthis* s, RT_ERROR_STRUCT* record, const char* class_name) {
        return ob_new_error_exception(s, record, class_name);
    };
    rows.set_error_object = [](obthis* s, const OB_ERROR_OBJECT_FIELDS* f) { return ob_set_error_object(s, f); };
    rows.get_error_object = [](obthis* s, OB_ERROR_OBJECT_FIELDS* f) { return ob_get_error_object(s, f); };
    // sessions: posted calls queued as requests of the session
    rows.post_call = [](obthis* s, const RT_POSTED_CALL* call) { return ob_post_routine_call(s, call); };
    // sessions: routines of extension classes, and what native code and queued posted calls hold in a
    // collection
    rows.native_call = [](obthis* s, OB_GROUP* group, unsigned short class_id, OB_RTINST* instance,
                          unsigned short proto_index, OT_DATA_NODE* args, unsigned long count) {
        return ob_ext_native_call(s, group, class_id, instance, proto_index, args, count);
    };
    rows.ext_mark_references = [](obthis* s) {
        ob_ext_mark_references(s);
        ob_mark_posted_calls(s);
    };
    // windows: the helper application the export built-in starts, from the running executable
    rows.run_helper_app = [](obthis* s, const char* application, char** libraries, long count) {
        HINSTANCE exe = FN_GetExeInstance(s);
        long status = 0;
        return FN_RunHelperApp(exe ? exe : GetModuleHandleA(nullptr), application, libraries, count,
                               s->machine_code, nullptr, s, &status);
    };
    // sessions/services: the server codes of the transaction and logging context services
    rows.transaction_state = [](obthis*) {
        ContextService* service = QW_GetContextService(QW_CONTEXT_TRANSACTION);
        return service ? service->server_code() : 0L;
    };
    rows.logging_state = [](obthis*) {
        ContextService* service = QW_GetContextService(QW_CONTEXT_LOGGING);
        return service ? service->server_code() : 0L;
    };
    rt_install_hooks(rows);
    RT_SQL_HOOKS sql = {};
    // database/esql: the transaction statements
    sql.rtdb_start = [](obthis* s, RTDB_OBJECT t) { return rtdb_start(s, static_cast<OB_RTINST*>(t)); };
    sql.rtdb_commit = [](obthis* s, RTDB_OBJECT t) { return rtdb_commit(s, static_cast<OB_RTINST*>(t)); };
    sql.rtdb_rollback = [](obthis* s, RTDB_OBJECT t) { return rtdb_rollback(s, static_cast<OB_RTINST*>(t)); };
    sql.rtdb_stop = [](obthis* s, RTDB_OBJECT t) { return rtdb_stop(s, static_cast<OB_RTINST*>(t)); };
    // database/esql: the statements, their host variables and texts
    sql.rtdb_close = [](obthis* s, RTDB_OBJECT t, RTDB_OBJECT c) {
        return rtdb_close(s, static_cast<OB_RTINST*>(t), static_cast<OB_RTINST*>(c));
    };
    sql.rtdb_open = [](obthis* s, unsigned long n, OT_DATA_NODE* v, RTDB_OBJECT t, RTDB_OBJECT c) {
        return rtdb_open(s, n, v, static_cast<OB_RTINST*>(t), c);
    };
    sql.rtdb_execute = [](obthis* s, unsigned long n, OT_DATA_NODE* v, RTDB_OBJECT t, RTDB_OBJECT p) {
        return rtdb_execute(s, n, v, static_cast<OB_RTINST*>(t), p);
    };
    sql.rtdb_delete = [](obthis* s, RTDB_STMT st, unsigned long n, OT_DATA_NODE* v, RTDB_OBJECT t) {
        return rtdb_delete(s, st, n, v, static_cast<OB_RTINST*>(t));
    };
    sql.rtdb_update = [](obthis* s, RTDB_STMT st, unsigned long n, OT_DATA_NODE* v, RTDB_OBJECT t) {
        return rtdb_update(s, st, n, v, static_cast<OB_RTINST*>(t));
    };
    sql.rtdb_insert = [](obthis* s, RTDB_STMT st, unsigned long n, OT_DATA_NODE* v, RTDB_OBJECT t) {
        return rtdb_insert(s, st, n, v, static_cast<OB_RTINST*>(t));
    };
    sql.rtdb_fetch = [](obthis* s, RTDB_STMT st, unsigned long n, OT_DATA_NODE* v, RTDB_OBJECT t, RTDB_OBJECT c) {
        return rtdb_fetch(s, st, n, v, static_cast<OB_RTINST*>(t), c);
    };
    sql.rtdb_deletewithcurs = [](obthis* s, RTDB_STMT st, unsigned long n, OT_DATA_NODE* v, RTDB_OBJECT t,
                                 RTDB_OBJECT c) { return rtdb_deletewithcurs(s, st, n, v, static_cast<OB_RTINST*>(t), c); };
    sql.rtdb_updatewithcurs = [](obthis* s, RTDB_STMT st, unsigned long n, OT_DATA_NODE* v, RTDB_OBJECT t,
                                 RTDB_OBJECT c) { return rtdb_updatewithcurs(s, st, n, v, static_cast<OB_RTINST*>(t), c); };
    sql.rtdb_select = [](obthis* s, RTDB_STMT st, unsigned long c, unsigned long d, OT_DATA_NODE* a,
                         OT_DATA_NODE* b, RTDB_OBJECT t) {
        return rtdb_select(s, st, c, d, a, b, static_cast<OB_RTINST*>(t));
    };
    sql.rtdb_executeimmed = [](obthis* s, const char* text, RTDB_OBJECT t) {
        return rtdb_executeimmed(s, text, static_cast<OB_RTINST*>(t));
    };
    sql.rtdb_pop_hostvars = [](obthis* s, unsigned long n) { return rtdb_pop_hostvars(s, n); };
    sql.rtdb_pop_string = [](obthis* s) { return rtdb_pop_string(s); };
    sql.rtdb_executedyn = [](obthis* s, RTDB_STMT st, unsigned long n, OT_DATA_NODE* v, RTDB_OBJECT d) {
        return rtdb_executedyn(s, st, n, v, static_cast<OB_RTINST*>(d));
    };
    sql.rtdb_opendyn = [](obthis* s, RTDB_STMT st, unsigned long n, OT_DATA_NODE* v, RTDB_OBJECT d, RTDB_OBJECT c) {
        return rtdb_opendyn(s, st, n, v, static_cast<OB_RTINST*>(d), c);
    };
    sql.rtdb_execdynproc = [](obthis* s, RTDB_STMT st, unsigned long n, OT_DATA_NODE* v, RTDB_OBJECT d,
                              RTDB_OBJECT p) { return rtdb_execdynproc(s, st, n, v, static_cast<OB_RTINST*>(d), p); };
    sql.rtdb_prepare = [](obthis* s, RTDB_OBJECT d, const char* text, RTDB_OBJECT t) {
        return rtdb_prepare(s, static_cast<OB_RTINST*>(d), text, static_cast<OB_RTINST*>(t));
    };
    sql.rtdb_describe = [](obthis* s, RTDB_OBJECT d, RTDB_OBJECT a) {
        return rtdb_describe(s, static_cast<OB_RTINST*>(d), static_cast<OB_RTINST*>(a));
    };
    sql.rtdb_execdynwithdesc = [](obthis* s, RTDB_STMT st, RTDB_OBJECT a, RTDB_OBJECT b, RTDB_OBJECT c) {
        return rtdb_execdynwithdesc(s, st, a, b, c);
    };
    sql.rtdb_fetchwithdesc = [](obthis* s, RTDB_STMT st, RTDB_OBJECT a, RTDB_OBJECT b, RTDB_OBJECT c) {
        return rtdb_fetchwithdesc(s, st, a, b, c);
    };
    sql.rtdb_opendynwithdesc = [](obthis* s, RTDB_STMT st, RTDB_OBJECT a, RTDB_OBJECT b, RTDB_OBJECT c) {
        return rtdb_opendynwithdesc(s, st, a, b, c);
    };
    // database/esql: the driver session block of a transaction object for remote procedure calls,
    //   and its status after the call
    sql.rtdb_transaction_resolve = [](obthis* s, RTDB_OBJECT transaction, long required) -> DBI_SESSION* {
        RTDB_CONNECTION* c = rtdb_transaction_resolve(s, static_cast<OB_RTINST*>(transaction), required);
        return c ? c->session : nullptr;
    };
    sql.rtdb_set_status = [](obthis* s, RTDB_OBJECT transaction, DBI_SESSION* session) {
        rtdb_check_status(s, session, static_cast<OB_RTINST*>(transaction), 0);
    };
    sql.rtdb_selectblob = [](obthis* s, RTDB_STMT st, unsigned long c, unsigned long d, OT_DATA_NODE* a,
                             OT_DATA_NODE* b, RTDB_OBJECT t) {
        return rtdb_selectblob(s, st, c, d, a, b, static_cast<OB_RTINST*>(t));
    };
    sql.rtdb_updateblob = [](obthis* s, RTDB_STMT st, unsigned long n, OT_DATA_NODE* v, RTDB_OBJECT t,
                             OT_DATA_NODE* blob) { return rtdb_updateblob(s, st, n, v, static_cast<OB_RTINST*>(t), blob); };
    rt_install_sql_hooks(sql);
}

// The types layer (objects/types) reads and makes the p-code blocks of routines, which belong to
// the group layer: a call within the objects floor that stays a row, since the group layer's
// library is built on the types layer's.
void install_types_rows()
{
    OB_TYPES_GROUP_ROWS rows = {};
    // objects/groups
    rows.pcode_init = [](obthis* s, unsigned long code_step, unsigned long line_step, qwstg_subpool* pool) {
        return ob_init_pcode_blk(s, code_step, line_step, pool);
    };
    rows.pcode_read = [](obthis* s, unsigned long code_step, unsigned long line_step, qwstg_subpool* pool) {
        return ob_pcode_read(s, code_step, line_step, pool);
    };
    rows.pcode_write = [](obthis* s, OB_PCODE_BLK* block) { return ob_pcode_write(s, block); };
    rows.pcode_clear = [](obthis* s, OB_PCODE_BLK* block) { return ob_clear_pcode_blk(s, block); };
    rows.pcode_delete = [](obthis* s, OB_PCODE_BLK* block) { ob_del_pcode_blk(s, block); };
    rows.take_group = [](obthis* s, const char* library, const char* entry) -> OB_GROUP* {
        return s->mode == OB_MODE_COMPILE_LIST ? ob_get_group_by_name(s, library, entry)
                                               : ob_loader_find_group(s, library, entry, OB_LOCK_NONE, 0);
    };
    rows.for_each_lib_object = [](obthis* s, LibraryListEntry* library,
                                  long(QWAPI * callback)(obthis*, const char*, const char*, void*), void* data) {
        return ob_for_each_lib_object(s, library, callback, data);
    };
    ob_install_types_group_rows(rows);

    // interpreter/values and interpreter/debug: the values of variables, a floor up
    OB_TYPES_VALUE_ROWS values = {};
    values.init_var_value = [](obthis* s, OB_GROUP* group, OT_DATA_NODE* node) { ot_init_var_value(s, group, node); };
    values.free_node_value = [](obthis* s, OT_DATA_NODE* node) { ot_free_out_node(s, node); };
    values.free_held_value = [](obthis* s, OT_DATA_NODE* node) { ot_free_out_node(s, node); };
    values.create_array = [](obthis* s, unsigned long handle, unsigned short item_flags, unsigned short dims,
                             const OB_ARRAY_BOUND* bounds, long bounded) -> OB_NARRAY* {
        if (!bounded)
            return ob_narray_create_dynamic(s, s->lvalue_pool, handle, sizeof(OT_DATA_NODE), item_flags, 0, 1,
                                            ob_array_item_init_callback);
        unsigned long count = 1;
        for (unsigned short i = 0; i < dims; ++i) {
            if (bounds[i].upper < bounds[i].lower)
                return nullptr;
            count *= static_cast<unsigned long>(bounds[i].upper - bounds[i].lower + 1);
        }
        return ob_narray_create_static(s, s->lvalue_pool, count, handle, sizeof(OT_DATA_NODE), dims, bounds,
                                       item_flags, 0, 1, ob_array_item_init_callback);
    };
    values.node_to_const = [](obthis* s, OT_DATA_NODE* node, long* success) {
        ot_convert_value_to_const(s, node, success);
    };
    values.simple_type = [](const char* name) { return ot_type_srch(name); };
    values.hit_level_0 = [](obthis* s) { rt_hit_level_0(s); };
    values.raise_error = [](obthis* s, long number, const char* argument) {
        _rt_formatted_error(s, number, argument);
    };
    values.raise_error3 = [](obthis* s, long number, const char* first, const char* second, const char* third) {
        _rt_formatted_error(s, number, first, second, third);
    };
    // interpreter/engine: the debugger's watchpoints of a popped routine frame
    values.watchpoints_out_of_scope = [](obthis* s, long) { rt_notify_watchpoints_out_of_scope(s); };
    // interpreter/engine: the opcode table's check of code read from a library
    values.verify_pcode = rt_verify_pcode;
    ob_install_types_value_rows(values);
}

// The global-declaration hashes of the library list (objects/libfiles) call the group layer.
void install_glbsym_reader_rows()
{
    OB_GLBSYM_READER rows = {};
    // objects/groups
    rows.read = [](obthis* s, const char* library, const char* entry) {
        unsigned long status = 0;
        return ob_read_group_glbsym_from_library(s, library, entry, &status);
    };
    rows.release = [](obthis* s, OB_GROUP* group) { ob_del_group_structure(s, group); };
    ob_install_glbsym_reader(rows);
}

// Opens, or makes, a key through the registry service and changes the named value in it; E_FAIL
// when the key or the texts cannot be made, else the change's answer.
template <class Change>
long registry_change(HKEY root, const char* key, const char* name, Change change)
{
    StringValue* path = nullptr;
    if (FAILED(CreateString(key, &path)))
        return E_FAIL;
    QwRegistry* registry = nullptr;
    const long opened = QW_CreateNTRegistry(root, path, KEY_ALL_ACCESS, &registry);
    path->Release();
    if (opened != S_OK || !registry)
        return E_FAIL;
    StringValue* value_name = nullptr;
    long result = E_FAIL;
    if (SUCCEEDED(CreateString(name, &value_name))) {
        result = change(registry, value_name);
        value_name->Release();
    }
    registry->Release();
    return result;
}

// The database interface (database/dbi) asks the transaction server that may host the process.
void install_database_rows()
{
    DBI_TXN_SERVER_HOOKS rows = {};
    // ole: the transaction server that hosts the process, its votes and its connections
    rows.which = [] { return QWROI_TxnServerWhich(); };
    rows.is_in_txn = [] { return QWROI_TxnServerIsInTxn(); };
    rows.disable_commit = [] { QWROI_TxnServerDisableCommit(); };
    rows.enable_commit = [] { QWROI_TxnServerEnableCommit(); };
    rows.set_complete = [] { QWROI_TxnServerSetComplete(); };
    rows.set_abort = [] { QWROI_TxnServerSetAbort(); };
    rows.owns_connection = [](const char* dbms, long has_cache_name) {
        return QWROI_TxnServerOwnsConnection(const_cast<char*>(dbms), has_cache_name);
    };
    dbi_install_txn_server_hooks(rows);

    // Vendor registration writes through the registry service of the sessions layer.
    DBI_REGISTRY_HOOKS registry = {};
    registry.set_string = [](HKEY root, const char* key, const char* name, const char* text) -> long {
        return registry_change(root, key, name, [&](QwRegistry* r, StringValue* value_name) {
            StringValue* value = nullptr;
            if (FAILED(CreateString(text, &value)))
                return static_cast<long>(E_FAIL);
            const long result = r->SetString(value_name, value);
            value->Release();
            return result;
        });
    };
    registry.delete_value = [](HKEY root, const char* key, const char* name) -> long {
        return registry_change(root, key, name, [](QwRegistry* r, StringValue* value_name) {
            return static_cast<long>(r->DeleteValue(value_name));
        });
    };
    dbi_install_registry_hooks(registry);
}

// The workbook writers of save-as (database/saveas) set OLE up for the thread.
void install_saveas_rows()
{
    SAVEAS_HOOKS rows = {};
    // ole
    rows.ole_init_thread = [] { QWROI_Init(); };
    rows.ole_term_thread = [] { QWROI_Term(); };
    saveas_install_hooks(rows);
}

// The pipeline (database/pipeline) describes statements with retrieval arguments through the
// grid engine's default values, and shows its refused rows in a grid window of the engine, both
// bound by the window layer's loader.
void install_pipeline_rows()
{
    DP_HOOKS rows = {};
    // windows: the grid engine's rfDefaultArgs and rfDefaultArgsFree
    rows.default_args = [](qwstg_context* storage, const char* statement, DBI_SESSION* session,
                           const DPargList* arguments) {
        short index = 0;
        return FN_RFDefaultArgs(storage, statement, session, arguments, &index);
    };
    rows.default_args_free = [](qwstg_context* storage, char* text) { FN_RFDefaultArgsFree(storage, text); };
    // windows: the grid engine's generation, compiler, window and item entries for the error grid
    rows.grid_syntax = [](qwstg_context* storage, qwstg_subpool* pool, const void* description, const char* style,
                          char* error) { return FN_RFSyntaxFromDesc(storage, pool, description, style, error); };
    rows.grid_syntax_free = [](qwstg_context* storage, char* syntax) { FN_RFSyntaxFree(storage, syntax); };
    rows.grid_compile = [](const char* syntax, char* error) { return FN_RFCompile(syntax, error, nullptr); };
    rows.grid_free = [](void* definition) { FN_RFFree(definition); };
    rows.grid_window = [](DWORD style, int x, int y, int width, int height, HWND parent, int control_id,
                          HINSTANCE instance, void* definition) {
        return FN_RFCreateWindow(style, x, y, width, height, parent, control_id, instance, definition);
    };
    rows.grid_modify = [](HWND window, const char* statements) { return FN_RFModify(window, statements); };
    rows.grid_text_free = [](HWND window, char* text) { FN_RFStgFree(window, text); };
    rows.grid_set_text = [](HWND window, long row, short column, const char* text) {
        return FN_RFSetItemString(window, row, column, text);
    };
    rows.grid_set_number = [](HWND window, long row, short column, double value) {
        return FN_RFSetItemDouble(window, row, column, value);
    };
    rows.grid_set_status = [](HWND window, long row, short column, long status) {
        return FN_RFSetItemStatus(window, row, column, 0, status);
    };
    rows.grid_get_text = [](HWND window, long row, short column, char* out, short length) {
        return FN_RFGetItemString(window, row, column, out, length);
    };
    rows.grid_text_length = [](HWND window, long row, short column) { return FN_RFGetItemLength(window, row, column); };
    rows.grid_next_modified = [](HWND window, long row) { return FN_RFGetNextModifiedRow(window, row, 0); };
    rows.grid_discard = [](HWND window, long first, long last) { return FN_RFRowsDiscard(window, first, last, 0); };
    dp_install_hooks(rows);
}

// The information queries (diagnostics/ide) ask the window layer for system event names.
void install_ide_rows()
{
    OB_IDE_HOOKS rows = {};
    // windows: the system event names
    rows.sys_event_name = [](unsigned short id) { return FN_SysEvtName(id); };
    ob_ide_install_hooks(rows);
}

// The custom controls (controls/) call the built-ins for the current printer and the window layer
// for the toolbars' control records, colours, events and stock pictures.
void install_controls_rows()
{
    CONTROLS_HOOKS rows = {};
    // builtins: the current printer's driver, device and port
    rows.get_printer_info = [](char* driver, char* device, char* port) -> int {
        char buffer[PRP_PRINTER_TEXT];
        char *drv = nullptr, *dev = nullptr, *prt = nullptr;
        if (!PRP_GetPrinterInfo(&drv, &dev, &prt, buffer))
            return 0;
        strcpy(driver, drv);
        strcpy(device, dev);
        strcpy(port, prt);
        return 1;
    };
    // windows: the toolbars' control records, colours and events
    rows.control_record = [](HWND window) -> void* { return FN_CtlFromHwnd(window); };
    // windows: the object of the client window's control record, asked for the client-adjust
    //   interface (an object has the shape of IUnknown)
    rows.client_object = [](HWND client) -> IUnknown* {
        CTLDATA* record = FN_CtlFromHwnd(client);
        auto* object = record ? reinterpret_cast<IUnknown*>(record->object) : nullptr;
        if (object)
            object->AddRef();
        return object;
    };
    rows.color_resolve = [](unsigned long colour) { return FN_ColorResolve(colour); };
    rows.fire_event_hwnd = [](HWND window, WPARAM wparam, LPARAM lparam, long event_id) {
        return FN_EvtFireHwnd(window, wparam, lparam, event_id);
    };
    rows.bitmap_id = [](const char* name) { return FN_ResGetBitmapID(name); };
    rows.bitmap_name = [](long index) { return FN_ResGetBitmapName(index); };
    rows.window_toolbar = [](HWND window, long* kind) -> void* {
        FN_WINDOW_REC* record = FN_WndRecord(FN_CtlFromHwnd(window));
        if (kind)
            *kind = record ? record->kind : -1;
        if (record && record->kind == FN_WND_MDI_SHEET) {  // a sheet shares its frame's set
            HWND client = GetParent(window);
            record = FN_WndRecord(FN_CtlFromHwnd(client ? GetParent(client) : nullptr));
        }
        return record ? record->toolbar : nullptr;
    };
    rows.window_groups = [](HWND window) -> short* {
        FN_WINDOW_REC* record = FN_WndRecord(FN_CtlFromHwnd(window));
        return record ? record->toolbar_groups : nullptr;
    };
    rows.menu_item = [](void* record, QW_TOOLBAR_MENU_ITEM* out) -> int {
        auto* item = static_cast<FN_MENU_ITEM*>(record);
        if (!item || !out)
            return 0;
        *out = {item->object, item->owner, item->menu, item->sub_menu, item->id, reinterpret_cast<void**>(item->items),
                item->kind == FN_MENU_ENTRY_POPUP ? QW_MENU_ENTRY_POPUP : 0};
        return 1;
    };
    rows.menu_item_of_object = [](obthis* s, void* object) -> void* {
        return FN_ActMenuFindByInst(s, static_cast<OB_RTINST*>(object));
    };
    // objects: the script fields of menu items, windows and the application
    rows.int_field = [](obthis* s, void* object, unsigned long index) {
        return ob_get_int_field(s, static_cast<OB_RTINST*>(object), index);
    };
    rows.ptr_field = [](obthis* s, void* object, unsigned long index) {
        return ob_get_ptr_field(s, static_cast<OB_RTINST*>(object), index);
    };
    rows.set_int_field = [](obthis* s, void* object, unsigned long index, long value) {
        ob_set_int_field(s, static_cast<OB_RTINST*>(object), index, value);
    };
    rows.set_long_field = [](obthis* s, void* object, unsigned long index, long value) {
        ob_set_long_field(s, static_cast<OB_RTINST*>(object), index, value);
    };
    rows.window_object = [](HWND window) -> void* {
        CTLDATA* record = FN_CtlFromHwnd(window);
        return record ? record->object : nullptr;
    };
    rows.application_object = [](obthis* s) -> void* {
        FN_RUNTIME_REC* rec = qw::windows::record_of(s);
        return rec && rec->running ? rec->application : nullptr;
    };
    rows.message_object = [](obthis* s) -> void* {
        FN_RUNTIME_REC* rec = qw::windows::record_of(s);
        return rec ? rec->message_object : nullptr;
    };
    rows.set_text_field = [](obthis* s, void* object, unsigned long index, const char* text) {
        ob_set_ptr_field(s, static_cast<OB_RTINST*>(object), index, qwstg_strdup(s->storage, text, nullptr));
    };
    rows.set_object_field = [](obthis* s, void* object, unsigned long index, void* value) {
        ob_set_obinst_field(s, static_cast<OB_RTINST*>(object), index, static_cast<OB_RTINST*>(value));
    };
    rows.system_class = [](obthis* s, void* object) {
        return ob_get_obinst_system_class(s, static_cast<OB_RTINST*>(object));
    };
    rows.insert_instance_ref = [](obthis* s, void* object, void** slot, const char* source) {
        ob_insert_inst_ref_dbg(s, static_cast<OB_RTINST*>(object), slot, source, 0);
    };
    rows.clear_instance_ref = [](obthis* s, void** slot) { ob_clear_instance_ref(s, slot); };
    rows.status_window = [](HWND frame) -> HWND {
        FN_WINDOW_REC* record = FN_WndRecord(FN_CtlFromHwnd(frame));
        return record ? record->status_line : nullptr;
    };
    // windows: the menu-built items' shared pictures
    rows.picture_3d = [](obthis* s, HWND window, const char* name) { return FN_ResCreateBitmap3D(s, window, name); };
    rows.picture_from_icon = [](obthis* s, HWND window, const char* name) {
        return FN_ResCreateBitmapFromIcon(s, window, name);
    };
    rows.picture_release = [](obthis* s, HANDLE picture) { return FN_ResRelease(s, picture); };
    rows.picture_transparency = [](obthis* s, HWND window, const char* name) { return FN_ResFind(s, window, name, 1); };
    // windows: the menu painter's private session
    rows.private_session = [](HINSTANCE instance) { return qw::windows::create_private_session(instance); };
    rows.end_private_session = [](obthis* s) { qw::windows::end_private_session(s); };
    // builtins: the toolbars' floating positions in logical units
    rows.convert_units = qw::builtins::convert_units;
    controls_install_hooks(rows);
}

constexpr WORD kWinsockVersion = 0x0101;  // Winsock 1.1

constexpr auto kRequired = qw::foundation::HookNeed::required;
constexpr auto kOptional = qw::foundation::HookNeed::optional;

// The attach order is fixed: each step may rely on the ones before it. The grid engine has no
// attach step; its release comes between the OLE globals and the thread-local slots at detach.
constexpr LoadStep kLoadSteps[] = {
    // foundation: the five thread-local slots ("Load Failure" box when they cannot be made)
    {"thread-local slots", kRequired, [](HINSTANCE) { return os_process_tls_alloc() != 0; },
     [](HINSTANCE) { os_process_tls_free(); }},
    // windows: frees qwrfeng when it was loaded
    {"grid engine", kOptional, nullptr, [](HINSTANCE) { FN_RFEngineFree(); }},
    // foundation
    {"floating-point handler", kRequired,
     [](HINSTANCE) {
         os_process_fpe_install();
         return true;
     },
     nullptr},
    // foundation
    {"instance and version", kRequired,
     [](HINSTANCE module) {
         os_process_init(module);
         return true;
     },
     nullptr},
    // ole
    {"OLE globals", kRequired, [](HINSTANCE module) { return QWROI_ProcessAttach(module) != 0; },
     [](HINSTANCE) { QWROI_ProcessDetach(); }},
    // values/editmask
    {"edit-mask classes", kOptional, [](HINSTANCE module) { return QWE_RegisterClasses(module) != 0; },
     [](HINSTANCE module) { QWE_UnregisterClasses(module); }},
    // controls: the custom window classes, with the common-controls library bound first
    {"custom controls", kOptional, [](HINSTANCE module) { return shRegisterSharedClasses(module) != 0; },
     [](HINSTANCE module) { shUnregisterSharedClasses(module); }},
    // foundation: the [intl] settings of WIN.INI
    {"locale settings", kRequired,
     [](HINSTANCE) {
         qwshr_intl();
         return true;
     },
     nullptr},
    // the sockets of the remote objects and the mail and web built-ins
    {"Winsock", kOptional,
     [](HINSTANCE) {
         WSADATA wsa;
         return WSAStartup(kWinsockVersion, &wsa) == 0;
     },
     [](HINSTANCE) { WSACleanup(); }},
};

static_assert(std::size(kLoadSteps) <= kMaxLoadSteps, "process attach keeps a flag per load step");

}  // namespace

std::span<const LoadStep> load_steps() { return kLoadSteps; }

bool attach_steps(std::span<const LoadStep> steps, HINSTANCE module, std::span<bool> done)
{
    for (size_t i = 0; i < steps.size() && i < done.size(); ++i) {
        done[i] = !steps[i].attach || steps[i].attach(module);
        if (!done[i] && steps[i].need == qw::foundation::HookNeed::required)
            return false;
    }
    return steps.size() <= done.size();
}

void detach_steps(std::span<const LoadStep> steps, HINSTANCE module, std::span<bool> done)
{
    for (size_t i = std::min(steps.size(), done.size()); i-- > 0;) {
        if (done[i] && steps[i].detach)
            steps[i].detach(module);
        done[i] = false;
    }
}

// sessions/shared and sessions/calls: the proxy of an object of another session (remote/)
void install_remote_rows()
{
    OB_SHARED_HOOKS rows = {};
    rows.create_remote_object = ob_remote_session_proxy;
    ob_install_shared_object_hooks(rows);
}

// The foundation's pictures read a picture that is no file from the libraries' entries of that
// name (objects/libfiles), read whole, in pieces, up to the picture files' limit.
bool read_picture_entry(const char* library, const char* entry, std::vector<unsigned char>* bytes)
{
    constexpr size_t kLimit = 256u * 1024 * 1024, kPiece = 64 * 1024;
    qwstg_context* storage = qwstg_begin(0);
    LMI_LIBRARY* handle = storage ? LMI_OpenLibrary(storage, library, LMI_MODE_READ, 0) : nullptr;
    bool read = false;
    if (handle && LMI_OpenEntry(handle, entry, LMI_MODE_READ, nullptr) == 0) {
        read = true;
        for (;;) {
            const size_t at = bytes->size();
            bytes->resize(at + kPiece);
            const long got = LMI_ReadEntry(handle, bytes->data() + at, static_cast<long>(kPiece));
            bytes->resize(at + (got > 0 ? static_cast<size_t>(got) : 0));
            if (got < 0 || bytes->size() > kLimit)
                read = false;
            if (got <= 0 || !read)
                break;
        }
        LMI_CloseEntry(handle);
    }
    if (handle)
        LMI_CloseLibrary(handle);
    if (storage)
        qwstg_end(storage);
    return read && !bytes->empty();
}

void install_picture_rows()
{
    OS_PICTURE_HOOKS rows = {};
    rows.read_library_entry = read_picture_entry;
    osPictureInstallHooks(rows);
}

void install_wiring()
{
    install_session_rows();
    install_window_rows();
    install_component_rows();
    install_window_layer_rows();
    install_builtins_values_rows();
    install_builtins_system_rows();
    install_interpreter_rows();
    install_types_rows();
    install_glbsym_reader_rows();
    install_database_rows();
    install_saveas_rows();
    install_pipeline_rows();
    install_ide_rows();
    install_controls_rows();
    install_remote_rows();
    install_picture_rows();
}

}  // namespace qw::qwcore
