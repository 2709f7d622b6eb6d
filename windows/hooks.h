/* The window layer's calls up into the layers above it: the executable's start entry and the
 * project link (diagnostics), the COM class-object registrar and the session's OLE controls (ole).
 * One table on the hook-table template, filled in qwcore's wiring file; each row says what the
 * layer does while it is empty. Part of the window layer's front door. */
#ifndef QW_WINDOWS_HOOKS_H
#define QW_WINDOWS_HOOKS_H

#include <windows.h>

#include "foundation/hook_table.h"

#include "objects/objects.h"

struct CTLDATA;

/* A message position's conversion to units that the layer makes itself (the position_scale row's
 * answer): on each axis a coordinate v becomes sign(v) * floor((|v| * times + bias) / d), the
 * quotient taken as the high word of the dividend times `factor` shifted right by `shift` (exact
 * for every dividend below 2^31). `convert` is the units row the scale answers as. */
struct FN_UNITS_AXIS {
    unsigned long times, bias, factor;
    unsigned shift;
};
struct FN_POSITION_SCALE {
    long (*convert)(long value, long mode);
    FN_UNITS_AXIS across, down;
};
/* One coordinate (below 2^18 in magnitude for a scale whose dividends stay below 2^31 there). */
inline long fn_axis_units(long value, const FN_UNITS_AXIS& axis)
{
    const unsigned long magnitude = static_cast<unsigned long>(value < 0 ? -value : value);
    const unsigned long dividend = magnitude * axis.times + axis.bias;
    const auto high = static_cast<unsigned long>((static_cast<unsigned long long>(dividend) * axis.factor) >> 32);
    const auto quotient = static_cast<long>(high >> axis.shift);
    return value < 0 ? -quotient : quotient;
}

#define FN_LAYER_HOOKS_TABLE(X)                                                                            \
    /* diagnostics: ob_init_executable (session, library file) -> the application's class handle;       \
     * empty: the executable does not start (runtime error 25000, exit code 1) */                         \
    X(required, unsigned long, init_executable, (obthis * s, const char* library))                        \
    /* diagnostics: ob_link_project (session, group id) -> 1 linked; empty: nothing is linked (0) */     \
    X(required, long, link_project, (obthis * s, unsigned short group_id))                                \
    /* ole: the COM class-object registrar of a non-embedded session; empty: none */                     \
    X(optional, void*, create_class_objects, (obthis * s))                                                \
    X(optional, void, destroy_class_objects, (obthis * s, void* registrar))                               \
    /* ole: QWROI_Term, the session's OLE controls ended; empty: nothing to end */                        \
    X(optional, void, ole_term, (obthis * s))                                                             \
    /* ole: fnOlePreTranslateMessage, every message of the loop first (1: taken, not dispatched);        \
     * empty: an in-place object sees no accelerators and Tab does not move between ActiveX controls */  \
    X(optional, long, ole_pretranslate_message, (MSG * message))                                          \
    /* ole: an OLE control's object made for its record (1 made) with the container and object names,    \
     * let go, drawn into the item's DC (1 drawn), and the OLE messages of its window procedure (1 taken, \
     * the answer in *result); empty: no object exists, the control draws a dotted frame */              \
    X(optional, long, ole_control_create, (obthis * s, CTLDATA * record, const char* container, const char* name)) \
    X(optional, void, ole_control_destroy, (CTLDATA * record))                                            \
    X(optional, long, ole_control_draw, (CTLDATA * record, HDC dc, const RECT* rect))                     \
    X(optional, long, ole_control_message, (CTLDATA * record, UINT message, WPARAM wparam, LPARAM lparam, LRESULT* result)) \
    /* ole: fnOleQueryFrameHook and fnOleDeactivateInPlace (1: nothing stands in the way of a close or  \
     * a click elsewhere), fnOleFrameActivated and fnOleResizeBorder, and a grid's in-place             \
     * notifications 0x926 to 0x930 (1 handled); empty: 1, nothing, 0 */                                  \
    X(optional, long, ole_query_frame_hook, (obthis * s, HWND window))                                     \
    X(optional, long, ole_deactivate_in_place, (obthis * s, HWND window, long no_repost, long close_code)) \
    X(optional, void, ole_frame_activated, (obthis * s, HWND window, long frame, long activate))         \
    X(optional, void, ole_resize_border, (obthis * s, long frame))                                        \
    X(optional, long, ole_grid_notify, (HWND grid, long code))                                            \
    /* ole: fnOlePointInIPWindow, whether the UI-active object's own window holds the point (client     \
     * coordinates of its document window); empty: 0, a press on a control ends the activation */        \
    X(optional, long, ole_point_in_ip_window, (obthis * s, long x, long y))                               \
    /* ole: whether an OLE control's object is invisible at run time (1), the object told of an         \
     * assigned field of its control after the window took it, and told that its window took a new      \
     * size; empty: 0, the object is not told */                                                         \
    X(optional, long, ole_invisible_at_runtime, (CTLDATA * record))                                       \
    X(optional, void, ole_control_field, (obthis * s, CTLDATA * record, unsigned long field))            \
    X(optional, void, ole_extent_changed, (CTLDATA * record))                                             \
    /* builtins: FN_ConvertUnits (value, mode 1 pixels to units across, 2 down, 3 units to pixels       \
     * across, 4 down) -> the converted value; empty: event arguments in units are null values and      \
     * rectangles are not written back */                                                               \
    X(optional, long, convert_units, (long value, long mode))                                             \
    /* builtins: the scale that converts a message's position (x pixels in the low word, y in the high, \
     * each a signed 16-bit value) to units exactly as the convert_units row given answers modes 1 and  \
     * 2, when that row is the shipped conversion at a resolution a scale serves, else null (the layer  \
     * then calls that row for each coordinate); empty: as null */                                      \
    X(optional, const FN_POSITION_SCALE*, position_scale, (long (*convert)(long, long)))                 \
    /* builtins, list and tree controls: the list-view item under the pointer (1-based, -1 none), the    \
     * script handle of a tree item, the tree item under the pointer and the tab under the pointer;     \
     * empty: -1 for the indexes, 0 for the handles */                                                  \
    X(optional, long, listview_item_at_pointer, (HWND control))                                           \
    X(optional, long, treeview_item_handle, (obthis * s, HWND control, void* item))                       \
    X(optional, long, treeview_item_at_pointer, (obthis * s, HWND control))                               \
    X(optional, long, tab_item_at_pointer, (HWND control))                                                \
    /* builtins, list views: FN_ListViewMoveSelected, a drop on a list view moving its selected items   \
     * by the drag's distance when the drag started in it; empty: the items stay where they were */     \
    X(optional, void, listview_move_selected, (HWND control))                                             \
    /* builtins: FN_ComboSetExtent, a drop-down list's horizontal scroll extent from its widest item,     \
     * after the initial fill of one with a horizontal scroll bar; empty: the extent stays 0 */           \
    X(optional, void, combo_set_extent, (obthis * s, CTLDATA * record))                                   \
    /* builtins, list views: the column text of LVN_GETDISPINFOA, the Delete key of LVN_KEYDOWN, the     \
     * label kept after the endlabeledit event answered 0, the record of an item freed after its         \
     * deleteitem event, each given the notification; an item of the initial fill (label, picture from   \
     * 1) and the re-sort by the control's sort type after it. Empty: no texts are shown, the Delete key  \
     * deletes nothing, edited labels are not kept, item records stay until the session's storage ends,  \
     * the initial items are not made */                                                                 \
    X(optional, void, listview_get_disp_info, (NMHDR * header))                                           \
    X(optional, void, listview_delete_selected, (NMHDR * header))                                         \
    X(optional, void, listview_end_label_edit, (NMHDR * header))                                          \
    X(optional, void, listview_delete_item, (NMHDR * header))                                             \
    X(optional, void, listview_insert_label, (obthis * s, CTLDATA * record, const char* label, long picture)) \
    X(optional, void, listview_sort_by_type, (obthis * s, CTLDATA * record))                              \
    /* builtins, tree views: the image of TVN_GETDISPINFOA, the record and handle of an item freed     \
     * after its deleteitem event; empty: items without a picture ask for one, records stay until the    \
     * session's storage ends */                                                                         \
    X(optional, void, treeview_get_disp_info, (NMHDR * header))                                           \
    X(optional, void, treeview_on_delete, (NMHDR * header))                                               \
    /* builtins, tree views: the Delete key of TVN_KEYDOWN (the current item deleted when the control  \
     * allows it) and the label kept after the endlabeledit event answered 0, each given the           \
     * notification; empty: the Delete key deletes nothing, edited labels are not kept */              \
    X(optional, void, treeview_delete_selected, (NMHDR * header))                                         \
    X(optional, void, treeview_set_label, (NMHDR * header))                                               \
    /* builtins, tree views: every level of the tree sorted again by its sort type (class-data word  \
     * 10); empty: an assigned sort type sorts nothing until the script sorts */                        \
    X(optional, void, treeview_sort_all, (obthis * s, CTLDATA * record))                                  \
    /* builtins, tree views: the state picture list detached and destroyed when the tree's check      \
     * boxes are switched off; empty: the list stays attached */                                        \
    X(optional, void, treeview_drop_state_pictures, (obthis * s, CTLDATA * record))                       \
    X(optional, void, treeview_on_expanding, (NMHDR * header, unsigned short* event_id))                  \
    /* builtins: FN_MessageClearParms, the Message object's parameter fields cleared before a window     \
     * closes from its system menu; empty: the parameters of the last open stay */                      \
    X(optional, void, message_clear_parms, (obthis * s))                                                 \
    /* builtins: FN_FileCloseAll, the files a script left open closed and their table freed at the     \
     * end of the run; empty: they stay open until the process ends */                                 \
    X(optional, void, close_files, (obthis * s))                                                         \
    /* database/esql: rtdb_set_transaction, a transaction object bound to a database session (a form's \
     * "sqlca"); empty: the form's window runs without its transaction */                               \
    X(optional, void, set_transaction, (obthis * s, OB_RTINST * transaction, void* session, long autocommit)) \
    /* builtins: FN_PostedTextsFree, the copies of texts Post handed to windows freed at the end of    \
     * the run; empty: they stay until the session's storage ends */                                   \
    X(optional, void, free_posted_texts, (obthis * s))                                                  \
    /* builtins: FN_MailTerminate, the session's mail sessions logged off and the mail library freed  \
     * at the end of the run; empty: the mail table stays until the session's storage ends */         \
    X(optional, void, mail_terminate, (FN_RUNTIME_REC * rec))                                           \
    /* database: FN_PipelineLoadSyntax, a pipeline object's syntax loaded from the library entry its   \
     * name field (3) names; empty: assigning the name loads nothing */                                 \
    X(optional, long, pipeline_load_syntax, (obthis * s, OB_RTINST * pipeline))                         \
    /* builtins: FN_CtlLoadExternalClass, an external user object's window class loaded from its       \
     * library (the record's class name set, the module kept in its run-time data) -> the style to     \
     * create it with; empty: the control is created with the class and style its fields give */       \
    X(optional, DWORD, load_external_class, (obthis * s, CTLDATA * record))                             \
    /* database/esql: rtdb_transaction_field_update, a connected transaction object's autocommit (13)  \
     * or DBParm (14) field handed on to its database session; empty: the session keeps its settings */ \
    X(optional, void, transaction_field_update, (obthis * s, OB_RTINST * transaction, unsigned long field)) \
    /* builtins: FN_TabSelChange, a tab control's selection carried out (the selected field written, \
     * the page shown with its controls made on its first showing, the others hidden) before its      \
     * selectionchanged event; empty: the pages stay as they are */                                   \
    X(optional, void, tab_sel_change, (obthis * s, CTLDATA * tab))                                     \
    /* builtins: the tab control's entries: FN_TabResize (its pages sized to the display area),       \
     * FN_TabSetCurSel (a tab selected by its 0-based index, with the parent's veto), FN_TabUpdatePage \
     * (a page's changed field passed to its tab) and FN_TabCreateAllPages (the pages not made yet   \
     * made); empty: the pages keep their size, the selection and the tabs stay as they are, pages    \
     * made on demand wait for their first showing */                                                 \
    X(optional, long, tab_resize, (obthis * s, CTLDATA * tab))                                          \
    X(optional, long, tab_set_cur_sel, (obthis * s, CTLDATA * tab, long index))                         \
    X(optional, long, tab_update_page, (obthis * s, CTLDATA * page, long field))                        \
    X(optional, void, tab_create_all_pages, (obthis * s, CTLDATA * tab))                               \
    /* builtins: FN_RowframeSetEventMask, the grid event mask of a grid control's class sent to its   \
     * grid instance when its window is made; empty: the engine raises only the notifications of its  \
     * base mask */                                                                                   \
    X(optional, long, rowframe_set_event_mask, (obthis * s, CTLDATA * record, void* grid_instance))     \
    /* builtins: FN_WindowChangeMenu (session, window record, menu object, replacing, position), the   \
     * window's whole menu built again when a menu item stops being the default item; empty: the      \
     * item keeps its default look until the menu is built again */                                   \
    X(optional, long, window_change_menu, (obthis * s, CTLDATA * window, OB_RTINST * menu, long replacing, long position)) \
    /* builtins/dde: the DDE handlers of a window's DDE messages (window, sender = wParam, lParam).     \
     * FN_DDEOnInitiate, FN_DDEOnTerminate and FN_DDEOnAck run before the message's mapped event;     \
     * the other six fire their own events and the window answers 0. FN_DDETerminateAll ends the     \
     * window's conversations when it is destroyed. Empty: DDE messages only fire their mapped        \
     * events, and a destroyed window leaves its partners' conversations open */                      \
    X(optional, long, dde_on_initiate, (HWND window, HWND sender, LPARAM lparam))                         \
    X(optional, void, dde_on_terminate, (HWND window, HWND sender))                                      \
    X(optional, void, dde_on_ack, (HWND window, HWND sender, LPARAM lparam))                             \
    X(optional, void, dde_on_advise, (HWND window, UINT message, HWND sender, LPARAM lparam))            \
    X(optional, void, dde_on_unadvise, (HWND window, UINT message, HWND sender, LPARAM lparam))          \
    X(optional, void, dde_on_data, (HWND window, UINT message, HWND sender, LPARAM lparam))              \
    X(optional, void, dde_on_request, (HWND window, UINT message, HWND sender, LPARAM lparam))           \
    X(optional, void, dde_on_poke, (HWND window, UINT message, HWND sender, LPARAM lparam))              \
    X(optional, void, dde_on_execute, (HWND window, UINT message, HWND sender, LPARAM lparam))           \
    X(optional, void, dde_terminate_all, (HWND window))

QW_HOOK_ROWS(FN_LAYER_HOOKS, FN_LAYER_HOOKS_TABLE)

/* Copies the non-null rows (the wiring file). */
void fn_install_layer_hooks(const FN_LAYER_HOOKS& hooks);
/* The table, read where it lies: every event with a position reads its units row. */
extern constinit qw::foundation::HookTable<FN_LAYER_HOOKS> fn_layer_hook_table;
inline const FN_LAYER_HOOKS& fn_layer_hooks() { return fn_layer_hook_table.rows(); }
/* Tests replace the whole table and put the previous one back. */
FN_LAYER_HOOKS fn_exchange_layer_hooks(const FN_LAYER_HOOKS& hooks);
/* The first required row nobody filled, or null. */
const char* fn_missing_layer_hook();

#endif
