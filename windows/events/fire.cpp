// Firing system events: an event of an object run with the typed arguments its pattern builds
// from the message's parameters (windows/events/arguments.h), the Message object's fields
// around a message, the qwm_other fallback, control notifications (WM_COMMAND, scroll messages,
// WM_NOTIFY) with the bookkeeping a control needs before and after its event, and the default
// processing of messages that no script consumed.
// Relies on the interpreter's routine execution, the class layer's event maps and the layer's
// records and lookups.
#include <windows.h>

#include <commctrl.h>

#include <cstring>

#include "controls/controls.h"
#include "foundation/thread_records.h"
#include "values/editmask.h"
#include "windows/events/arguments.h"
#include "windows/events/run.h"
#include "windows/grid/engine.h"
#include "windows/messages.h"
#include "windows/procedure/window_record.h"
#include "windows/records/layer_state.h"
#include "windows/records/object_fields.h"
#include "windows/windowlayer.h"

#include <commctrl.h>

using namespace qw::windows;

namespace qw::windows {
namespace {

// The Message object's word and long parameters are written as a pair.
static_assert(FN_MSG_FIELD_LONG == FN_MSG_FIELD_WORD + 1);

constexpr long kReferenceLine = 2;
// The notification codes of a frame's toolbar set (WM_COMMAND, code in the high word).
constexpr unsigned short kFirstToolbarCode = 100, kLastToolbarCode = 115;
// The field of a control's text.
constexpr unsigned long kTextField = 25;

// What event_slot found for a runtime class (with its handle) and a system event in a session, with
// what routine execution keeps of the slot's routine for the event's runs, kept while the count of
// class-table changes and the count of declarations stand where they stood (a group made, removed
// or freed, a routine or class declared or deleted moves one of them: a class record's place and
// handle stand as long) and the session's application class is the same. Found by the class
// record's place, so that its handle is not read again before the row is. Per thread: a session
// runs its events on its own thread.
struct SlotRow {
    const OB_RUNTIME_CLASS* cls;
    const obthis* s;
    unsigned long epoch;
    unsigned long declarations;
    unsigned long appl_class;
    unsigned long handle;
    long event_id;
    unsigned short slot;
    RT_EVENT_ROUTINE routine;  // when slot is one
};
constexpr unsigned kSlotRows = 64;  // a power of two
struct SlotRows {
    SlotRow rows[kSlotRows];
};

unsigned short looked_up_slot(obthis* s, unsigned long handle, long event_id)
{
    const unsigned short slot = ob_get_event_id_from_token(s, handle, static_cast<unsigned short>(event_id));
    return slot != OB_NO_INDEX && !ob_is_routine_implemented(s, handle, slot) ? OB_NO_INDEX : slot;
}

// The slot of the class's event for a system event (from its event map), or OB_NO_INDEX; also
// OB_NO_INDEX when nothing implements it (the system classes declare their events without
// scripts): such an event is not fired, and leaves the Message object as it was. `routine`: what
// routine execution keeps of the slot's routine (null where the thread has no rows), read before
// anything runs.
unsigned short event_slot(obthis* s, OB_RTINST* object, long event_id, unsigned long& handle,
                          const RT_EVENT_ROUTINE*& routine)
{
    handle = 0;
    routine = nullptr;
    if (event_id < 0 || event_id >= FN_SYSEVT_COUNT)
        return OB_NO_INDEX;
    const OB_RUNTIME_CLASS* cls = runtime_class_of(object);
    if (!cls)
        return OB_NO_INDEX;
    SlotRows* rows = qw::foundation::thread_record<SlotRows>();
    if (!rows) {
        handle = class_handle(cls);
        return handle ? looked_up_slot(s, handle, event_id) : OB_NO_INDEX;
    }
    const unsigned long epoch = ob_class_tables_epoch(), declarations = ob_declarations_generation();
    const auto at = reinterpret_cast<unsigned long>(cls);
    SlotRow& row = rows->rows[((at >> 4) ^ (at >> 12) ^ (static_cast<unsigned long>(event_id) * 0x9E37u)) &
                              (kSlotRows - 1)];
    if (row.cls != cls || row.s != s || row.event_id != event_id || row.epoch != epoch ||
        row.declarations != declarations || row.appl_class != s->appl_class) {
        row.s = nullptr;
        const unsigned long found = class_handle(cls);
        const unsigned short slot = found ? looked_up_slot(s, found, event_id) : OB_NO_INDEX;
        if (slot != OB_NO_INDEX)
            rt_find_event(s, found, slot, &row.routine);
        // The lookups may have loaded a group: the row holds from the counts as they are now.
        row.epoch = ob_class_tables_epoch();
        row.declarations = ob_declarations_generation();
        row.appl_class = s->appl_class;
        row.cls = cls;
        row.handle = found;
        row.event_id = event_id;
        row.slot = slot;
        row.s = s;
    }
    handle = row.handle;
    if (row.slot != OB_NO_INDEX)
        routine = &row.routine;
    return row.slot;
}

bool not_firing(obthis* s)
{
    FN_RUNTIME_REC* rec = record_of(s);
    const long mode = ob_session_mode(s);
    return mode == OB_MODE_DEBUG || mode == OB_MODE_NO_EVENTS || (rec && rec->suspended);
}

void set_message_field(obthis* s, unsigned long field, long value)
{
    if (FN_RUNTIME_REC* rec = record_of(s))
        set_object_long_field(rec->message_object, field, value);
}

long message_field(obthis* s, unsigned long field)
{
    FN_RUNTIME_REC* rec = record_of(s);
    return rec ? object_long_field(rec->message_object, field) : 0;
}

// The control's text field: a copy in the session's l-value sub-pool of the selected item's
// text (a drop-down list), the edit mask's data text (a code table's data value in place of the
// display text it shows) or the window text.
void store_text_field(obthis* s, CTLDATA* control, bool selected_item)
{
    HWND window = control->hwnd;
    if (!window || !control->object)
        return;
    if ((control->class_code & 0xFFFF) == FN_CLASS_EDIT_MASK) {
        if (char* data = QWE_FmtGetDataString(window)) {
            set_object_text_field(s, control->object, kTextField, qwstg_strdup(s->storage, data, s->lvalue_pool));
            qwstg_fee(QWE_GetStorage(window), data);
            return;
        }
    }
    long length;
    const LRESULT selection = selected_item ? SendMessageA(window, CB_GETCURSEL, 0, 0) : 0;
    if (selected_item)
        length = selection == CB_ERR ? 0 : static_cast<long>(SendMessageA(window, CB_GETLBTEXTLEN, selection, 0));
    else
        length = GetWindowTextLengthA(window);
    if (length < 0)
        length = 0;
    char* text = static_cast<char*>(qwstg_alc(s->storage, static_cast<size_t>(length) + 1, s->lvalue_pool));
    if (!text)
        return;
    text[0] = 0;
    if (selected_item && selection != CB_ERR)
        SendMessageA(window, CB_GETLBTEXT, selection, reinterpret_cast<LPARAM>(text));
    else if (!selected_item)
        GetWindowTextA(window, text, length + 1);
    set_object_text_field(s, control->object, kTextField, text);
}

// Before a list view's notification becomes its event: the column text asked for by callback
// (which has no event) and the Delete key. False when the notification is done with.
bool list_view_before_event(obthis*, NMHDR* header)
{
    const FN_LAYER_HOOKS& hooks = fn_layer_hooks();
    switch (header->code) {
    case LVN_GETDISPINFOA:
        if (hooks.listview_get_disp_info)
            hooks.listview_get_disp_info(header);
        return false;
    case LVN_KEYDOWN:
        if (hooks.listview_delete_selected)
            hooks.listview_delete_selected(header);
        return true;
    default: return true;
    }
}

// Before a tree view's notification becomes its event: the image asked for by callback (which has
// no event) and the Delete key. False when the notification is done with.
bool tree_view_before_event(NMHDR* header)
{
    const FN_LAYER_HOOKS& hooks = fn_layer_hooks();
    if (header->code == TVN_KEYDOWN) {
        if (hooks.treeview_delete_selected)
            hooks.treeview_delete_selected(header);
        return true;
    }
    if (header->code != TVN_GETDISPINFOA)
        return true;
    if (const auto answer = hooks.treeview_get_disp_info)
        answer(header);
    return false;
}

// After a tree view's event (or in its place while none can fire): an edited label kept, a deleted
// item's record and handle freed.
long tree_view_after_event(NMHDR* header, long result)
{
    // An edited label the script did not refuse is kept.
    if (header->code == TVN_ENDLABELEDITA && result == 0)
        if (const auto set_label = fn_layer_hooks().treeview_set_label)
            set_label(header);
    if (header->code == TVN_DELETEITEMA)
        if (const auto on_delete = fn_layer_hooks().treeview_on_delete)
            on_delete(header);
    return result;
}

// After a list view's event (or in its place while none can fire): the edited label kept when the
// script answered 0, a deleted item's record freed; the control's answer.
long list_view_after_event(NMHDR* header, long result)
{
    const FN_LAYER_HOOKS& hooks = fn_layer_hooks();
    switch (header->code) {
    case LVN_ENDLABELEDITA:
        if (result == 0 && hooks.listview_end_label_edit)
            hooks.listview_end_label_edit(header);
        return result;
    case LVN_DELETEITEM:
        if (hooks.listview_delete_item)
            hooks.listview_delete_item(header);
        return result;
    case LVN_DELETEALLITEMS: return 0;  // each item is then told by its own LVN_DELETEITEM
    default: return result;
    }
}

}  // namespace

void raise_call_depth(obthis* s) { ++s->call_depth; }

void lower_call_depth(obthis* s) { rt_lower_call_depth(s); }

namespace {

// fire_event with the record the caller has just found for a live window (FN_CtlFromHwnd; null for
// none): nothing ran since, so the lookup of the object's record would answer it again when the
// record is that window's and the object's field 0 holds the window, and the window manager is not
// asked again whether the window lives.
long fire_for_record(obthis* s, OB_RTINST* object, HWND window, CTLDATA* found, WPARAM wparam, LPARAM lparam,
                     long event_id, long* value)
{
    if (value)
        *value = 0;
    if (!s || !object || not_firing(s))
        return FN_EVT_NOT_FIRED;
    unsigned long handle = 0;
    const RT_EVENT_ROUTINE* routine = nullptr;
    const unsigned short slot = event_slot(s, object, event_id, handle, routine);
    if (slot == OB_NO_INDEX)
        return FN_EVT_NO_SCRIPT;
    // The row is the thread's, which an event fired before the run could refill: it is read in place
    // where nothing on the way calls out of the layer but the units rows (the arguments of a mouse
    // event, the Message object's fields written in its own image), else from a copy.
    OB_RTINST* message = record_of(s) ? record_of(s)->message_object : nullptr;
    RT_EVENT_ROUTINE kept;
    if (routine && !(EventArguments::built_in_place(event_id) && (!message || ob_is_learnt_local_object(message)))) {
        kept = *routine;
        routine = &kept;
    }
    if (message)
        set_object_long_fields_inline(message, FN_MSG_FIELD_WORD, static_cast<long>(wparam), static_cast<long>(lparam));
    CTLDATA* control = window && found && found->hwnd == window && found->object == object &&
                               reinterpret_cast<HWND>(object_long_field_inline(object, 0)) == window
                           ? found
                           : FN_CtlFromObInst(s, object);
    // A script that ran and failed has run: its error takes the error path, not another event.
    const long ran = run_event_inline(s, object, control, wparam, lparam, event_id, slot, handle, routine);
    if (ran == RT_NOTHING_RAN || ran == RT_BAD_ARGUMENTS)
        return FN_EVT_NO_SCRIPT;
    if (value && ran == RT_RAN) {
        const rtData* returned = rtReturnValGet(s);
        *value = returned && !ot_node_is_null(returned) ? static_cast<long>(returned->data) : 0;
        if (returned && ot_node_style(returned) == OT_STYLE_INLINE16)
            *value = static_cast<short>(returned->data & 0xFFFF);
    }
    return FN_EVT_RAN;
}

}  // namespace

// Fires the event and gives the script's return value: FN_EVT_RAN, FN_EVT_NO_SCRIPT or
// FN_EVT_NOT_FIRED as FN_EvtFire.
long fire_event(obthis* s, OB_RTINST* object, WPARAM wparam, LPARAM lparam, long event_id, long* value)
{
    return fire_for_record(s, object, nullptr, nullptr, wparam, lparam, event_id, value);
}

long run_open_event(obthis* s, OB_RTINST* application, const char* command_line)
{
    if (!s || !application)
        return RT_NOTHING_RAN;
    const char* line = command_line ? command_line : "";
    const size_t length = strlen(line);
    char* text = static_cast<char*>(qwstg_alc(s->storage, length + 1, s->lvalue_pool));
    if (!text)
        return RT_FAILED;
    memcpy(text, line, length + 1);
    // The routine takes the text over (it frees it with its locals, or the call does when
    // nothing ran).
    OT_DATA_NODE argument = {reinterpret_cast<unsigned long>(text), static_cast<unsigned short>(OT_FLAGS_APART),
                             OT_TYPE_STRING};
    return rtRoutineExec(s, 0, application, 0, 0, &argument, 1, FN_SLOT_APP_OPEN, 1, 0);
}

}  // namespace qw::windows

namespace {

// An event fired for a control's notification (FN_EvtNotify, FN_EvtNotifyNM): the object kept
// alive by a counted reference and the raised call depth while its script runs.
long fire_for_control(obthis* s, CTLDATA* control, WPARAM wparam, LPARAM lparam, long event_id, bool before_after,
                      HWND control_window)
{
    OB_RTINST* object = control->object;
    long result = 0;
    if (before_after)
        FN_CtlBeforeEvent(s, control, wparam, control_window);
    if (!not_firing(s)) {
        set_message_field(s, FN_MSG_FIELD_RETURN, 0);
        OB_RTINST* held = nullptr;
        ob_insert_inst_ref_dbg(s, object, &held, text::kEventsReferenceSource, kReferenceLine);
        held = object;
        raise_call_depth(s);
        long value = 0;
        if (fire_event(s, object, wparam, lparam, event_id, &value) == FN_EVT_RAN)
            result = value;
        lower_call_depth(s);
        if ((s->pending_exception || s->pending_error) && !s->halt)
            rt_unhandled_error(s);
        if (before_after && FN_CtlFromObInst(s, object)) {
            const long replaced = FN_CtlAfterEvent(s, control, wparam, control_window);
            if (replaced)
                result = replaced;
            // A grid takes the script's answer as the notification's return code.
            if (result && control->kind == FN_KIND_GRID)
                grid::set_return_code(s, control, result);
        }
        ob_clear_instance_ref_no_del(s, &held);
    }
    return result;
}

// An edit's notifications that need work of their own before any event: one that loses the focus
// with modified text tells its parent the modification (qwm_enmodified); an edit mask that
// skips on by itself gets a Tab key queued, with Shift let go so that it moves forward.
void edit_side_work(CTLDATA* control, HWND parent, WPARAM wparam, HWND control_window)
{
    constexpr unsigned short kModified = 0x60C, kAutoSkip = 0x903;
    const unsigned short code = HIWORD(wparam);
    if (code == EN_KILLFOCUS && control_window && SendMessageA(control_window, EM_GETMODIFY, 0, 0)) {
        SendMessageA(control_window, EM_SETMODIFY, FALSE, 0);
        if (parent)
            SendMessageA(parent, WM_COMMAND, MAKEWPARAM(LOWORD(wparam), kModified),
                         reinterpret_cast<LPARAM>(control_window));
    } else if (code == kAutoSkip && (control->class_code & 0xFFFF) == FN_CLASS_EDIT_MASK && control_window) {
        BYTE keys[256] = {};
        if (GetKeyboardState(keys)) {
            keys[VK_SHIFT] = keys[VK_LSHIFT] = keys[VK_RSHIFT] = 0;
            SetKeyboardState(keys);
        }
        FN_DeferSendMessage(control_window, WM_KEYDOWN, VK_TAB, 0);
    }
}

// A grid's code 0x912 offers a system character it did not use: the window's mnemonics may take
// it, and the grid then swallows the system command that follows.
void grid_side_work(obthis* s, CTLDATA* control, unsigned short code, HWND control_window)
{
    constexpr unsigned short kSysCharOffered = 0x912;
    constexpr UINT kWhichSysChar = 0x543;
    // the in-place handshake of the grid's OLE objects goes to the OLE layer
    if (code >= 0x926 && code <= 0x930 && control_window && fn_layer_hooks().ole_grid_notify) {
        fn_layer_hooks().ole_grid_notify(control_window, code);
        return;
    }
    if (code != kSysCharOffered || !control_window)
        return;
    const long character = static_cast<long>(SendMessageA(control_window, kWhichSysChar, 0, 0));
    if (character && FN_MnemonicKey(control_window, character))
        grid::set_return_code(s, control, 1);
}

// The side work of a control's WM_COMMAND before its event: a focus taken by an edit or a
// drop-down list switches the keyboard to the control's reading direction.
void command_side_work(obthis* s, CTLDATA* control, HWND parent, WPARAM wparam, HWND control_window)
{
    const unsigned short code = HIWORD(wparam);
    if ((control->kind == FN_KIND_EDIT && code == EN_SETFOCUS) ||
        (control->kind == FN_KIND_DROPDOWN && code == CBN_SETFOCUS)) {
        if (const long direction = keyboard_direction(control))
            shSetKeyboardLanguage(direction, 0);
    }
    if (control->kind == FN_KIND_EDIT)
        edit_side_work(control, parent, wparam, control_window);
    else if (control->kind == FN_KIND_GRID)
        grid_side_work(s, control, code, control_window);
}

}  // namespace

namespace qw::windows {

long keyboard_direction(const CTLDATA* control)
{
    constexpr DWORD kRightAligned = 0x1000, kLeftScrollBar = 0x4000;
    if (!control)
        return 0;
    switch (control->class_code & 0xFFFF) {
    case FN_CLASS_SINGLE_LINE_EDIT:
    case FN_CLASS_DROPDOWN_LIST:
    case FN_CLASS_DROPDOWN_PICTURE_LIST: return (control->ex_style & kRightAligned) ? 2 : 1;
    case FN_CLASS_MULTILINE_EDIT:
    case FN_CLASS_EDIT_MASK: return (control->ex_style & kLeftScrollBar) ? 2 : 1;
    default: return 0;
    }
}

long run_event(obthis* s, OB_RTINST* object, CTLDATA* control, WPARAM wparam, LPARAM lparam, long event_id,
               unsigned short slot, unsigned long object_class, const RT_EVENT_ROUTINE* routine)
{
    return run_event_inline(s, object, control, wparam, lparam, event_id, slot, object_class, routine);
}

}  // namespace qw::windows

extern "C" {

long QWAPI FN_EvtRun(obthis* s, OB_RTINST* object, WPARAM wparam, LPARAM lparam, long event_id,
                     unsigned short slot)
{
    return run_event(s, object, FN_CtlFromObInst(s, object), wparam, lparam, event_id, slot);
}

long QWAPI FN_EvtFireSlot(obthis* s, OB_RTINST* object, unsigned short slot)
{
    FN_RUNTIME_REC* rec = record_of(s);
    if (!s || !object || (rec && rec->suspended))
        return 2;
    // The run itself tells a slot without routine (nothing ran): an event served by a native
    // routine has no script routine id and still runs.
    return FN_EvtRun(s, object, 0, 0, -1, slot) == RT_RAN ? 0 : 1;
}

long QWAPI FN_EvtFire(obthis* s, OB_RTINST* object, WPARAM wparam, LPARAM lparam, long event_id)
{
    try {
        return fire_event(s, object, wparam, lparam, event_id, nullptr);
    } catch (...) {
        return FN_EVT_NOT_FIRED;
    }
}

long QWAPI FN_EvtFireHwnd(HWND window, WPARAM wparam, LPARAM lparam, long event_id)
{
    CTLDATA* control = FN_CtlFromHwnd(window);
    obthis* s = control ? control->session : nullptr;
    if (!s || not_firing(s))
        return FN_EVT_NOT_FIRED;
    return FN_EvtFire(s, control->object, wparam, lparam, event_id);
}

LRESULT QWAPI FN_EvtFireMessage(HWND window, UINT message, WPARAM wparam, LPARAM lparam, long event_id,
                                long* handled)
{
    if (handled)
        *handled = 0;
    try {
        CTLDATA* control = FN_CtlFromHwnd(window);
        obthis* s = control ? control->session : nullptr;
        FN_RUNTIME_REC* rec = record_of(s);
        if (!s || !rec || rec->suspended || !rec->message_object || !control->object)
            return 0;
        OB_RTINST* object = control->object;
        set_message_field(s, FN_MSG_FIELD_WINDOW, reinterpret_cast<long>(window));
        set_message_field(s, FN_MSG_FIELD_NUMBER, static_cast<long>(message));
        set_message_field(s, FN_MSG_FIELD_PROCESSED, 0);
        set_message_field(s, FN_MSG_FIELD_RETURN, 0);
        raise_call_depth(s);
        long value = 0;
        // An event the class has no script for gives way to its qwm_other event.
        long fired = event_id == FN_EVT_NONE ? static_cast<long>(FN_EVT_NO_SCRIPT)
                                             : fire_for_record(s, object, window, control, wparam, lparam, event_id, &value);
        if (fired == FN_EVT_NO_SCRIPT)
            fired = fire_event(s, object, wparam, lparam, FN_EVT_qwm_other, &value);
        lower_call_depth(s);
        if (fired != FN_EVT_RAN)
            return 0;
        if (value) {
            if (handled)
                *handled = 1;
            return value;
        }
        if (message_field(s, FN_MSG_FIELD_PROCESSED) && handled)
            *handled = 1;
        return 0;
    } catch (...) {
        return 0;
    }
}

LRESULT QWAPI FN_CallPrevProc(WNDPROC previous, HWND window, UINT message, WPARAM wparam, LPARAM lparam)
{
    if (!previous)
        return 0;
    if (previous == DefWindowProcA)
        return DefWindowProcA(window, message, wparam, lparam);
    if (previous == FN_WindowWnd)
        return FN_WindowWnd(window, message, wparam, lparam);
    return CallWindowProcA(previous, window, message, wparam, lparam);
}

LRESULT QWAPI FN_EvtFireOrDefault(WNDPROC previous, HWND window, UINT message, WPARAM wparam, LPARAM lparam,
                                  long event_id)
{
    long handled = 0;
    const LRESULT value = FN_EvtFireMessage(window, message, wparam, lparam, event_id, &handled);
    return handled ? value : FN_CallPrevProc(previous, window, message, wparam, lparam);
}

LRESULT QWAPI FN_EvtNotify(HWND parent, UINT message, WPARAM wparam, HWND control_window)
{
    try {
        const unsigned short code = message == WM_COMMAND ? HIWORD(wparam) : LOWORD(wparam);
        CTLDATA* control = FN_CtlFromHwnd(control_window);
        obthis* s = control ? control->session : nullptr;
        // The toolbars' notifications come from bar windows, which have no record, or carry
        // the frame: they go to the toolbar handler when no event takes them.
        const bool toolbar_code = code >= kFirstToolbarCode && code <= kLastToolbarCode;
        auto to_toolbars = [&]() -> LRESULT {
            if (message == WM_COMMAND && (!control || toolbar_code))
                FN_ToolBarNotify(control_window, code, LOWORD(wparam));
            return 0;
        };
        if (!s || !control->object)
            return to_toolbars();
        if (message == WM_COMMAND)
            command_side_work(s, control, parent, wparam, control_window);
        // A native visual user object's extension object maps its control's notifications.
        const long native = native_visual_event(control, parent, message, wparam, reinterpret_cast<LPARAM>(control_window));
        const unsigned short id = native >= 0 ? static_cast<unsigned short>(native) : FN_NotifyEvent(control->kind, code);
        if (id == FN_EVT_NONE)
            return to_toolbars();
        // A drop on a list view that the drag started in moves its selected items there.
        if (id == FN_EVT_qwm_lvndragdrop && control->kind == FN_KIND_LIST_VIEW)
            if (const auto move = fn_layer_hooks().listview_move_selected)
                move(control_window);
        return fire_for_control(s, control, wparam, reinterpret_cast<LPARAM>(control_window), id, true, control_window);
    } catch (...) {
        return 0;
    }
}

LRESULT QWAPI FN_DSNotify(const FN_DS_NOTIFY* notify)
{
    try {
        if (!notify)
            return 0;
        if (notify->control_window)
            return FN_EvtNotify(notify->parent, notify->message, notify->wparam, notify->control_window);
        // A windowless data store notifies from inside one of its own routines: the object whose
        // routine runs is the store.
        auto* s = static_cast<obthis*>(notify->grid_context);
        if (!s)
            return 0;
        OB_RTINST* object = nullptr;
        int flag = 0;
        ot_get_curr_obinst_expr(s, &object, &flag);
        CTLDATA* control = object ? FN_CtlFromObInst(s, object) : nullptr;
        if (!control || control->hwnd || (control->class_code & 0xFFFF) != FN_CLASS_DATA_STORE)
            return 0;
        const unsigned short id = FN_NotifyEvent(FN_KIND_GRID, HIWORD(notify->wparam));
        if (id == FN_EVT_NONE)
            return 0;
        return fire_for_control(s, control, notify->wparam, 0, id, true, nullptr);
    } catch (...) {
        return 0;
    }
}

LRESULT QWAPI FN_EvtNotifyNM(HWND parent, UINT message, WPARAM wparam, NMHDR* header)
{
    try {
        (void)parent;
        (void)message;
        if (!readable(header, sizeof *header))
            return 0;
        CTLDATA* control = FN_CtlFromHwnd(header->hwndFrom);
        obthis* s = control ? control->session : nullptr;
        if (!s || !control->object)
            return 0;
        if (control->kind == FN_KIND_LIST_VIEW && !list_view_before_event(s, header))
            return 0;
        if (control->kind == FN_KIND_TREE_VIEW && !tree_view_before_event(header))
            return 0;
        if (not_firing(s))
            return control->kind == FN_KIND_LIST_VIEW   ? list_view_after_event(header, 0)
                   : control->kind == FN_KIND_TREE_VIEW ? tree_view_after_event(header, 0)
                                                        : 0;
        // A progress bar's WM_NOTIFY maps to no event (its table holds only the drag codes).
        unsigned short id =
            control->kind == FN_KIND_PROGRESS ? static_cast<unsigned short>(FN_EVT_NONE) : FN_NotifyEvent(control->kind, static_cast<long>(header->code));
        // An item's first opening fills its children first; a closing item collapses.
        if (control->kind == FN_KIND_TREE_VIEW && id != FN_EVT_NONE &&
            (header->code == TVN_ITEMEXPANDINGA || header->code == TVN_ITEMEXPANDEDA))
            if (const auto on_expanding = fn_layer_hooks().treeview_on_expanding)
                on_expanding(header, &id);
        if (control->kind == FN_KIND_TAB && header->code == static_cast<UINT>(TCN_SELCHANGE) &&
            fn_layer_hooks().tab_sel_change)
            fn_layer_hooks().tab_sel_change(s, control);
        if (id == FN_EVT_NONE)
            return 0;
        long result = fire_for_control(s, control, wparam, reinterpret_cast<LPARAM>(header), id, false, header->hwndFrom);
        if (control->kind == FN_KIND_LIST_VIEW)
            result = list_view_after_event(header, result);
        else if (control->kind == FN_KIND_TREE_VIEW)
            result = tree_view_after_event(header, result);
        // A label edit is accepted when the script answers 0.
        if (result && (id == FN_EVT_qwm_lvnendlabeledit || id == FN_EVT_qwm_tvnendlabeledit))
            result = 0;
        return result;
    } catch (...) {
        return 0;
    }
}

void QWAPI FN_CtlBeforeEvent(obthis* s, CTLDATA* control, WPARAM wparam, HWND control_window)
{
    if (!s || !control)
        return;
    (void)control_window;
    const unsigned short code = HIWORD(wparam);
    if (control->kind == FN_KIND_SCROLL) {
        // Scroll bars and trackbars: code in the low word, position in the high word.
        const unsigned short scroll = LOWORD(wparam);
        const bool trackbar = (control->class_code & 0xFFFF) == FN_CLASS_HTRACKBAR ||
                              (control->class_code & 0xFFFF) == FN_CLASS_VTRACKBAR;
        if (scroll == SB_THUMBPOSITION || scroll == SB_THUMBTRACK) {
            set_object_long_field(control->object, trackbar ? 15 : 16, static_cast<short>(HIWORD(wparam)));
            if (!trackbar && scroll == SB_THUMBTRACK && control->hwnd)
                SetScrollPos(control->hwnd, SB_CTL, static_cast<short>(HIWORD(wparam)), TRUE);
        } else if (trackbar && scroll <= 3 && control->hwnd) {
            set_object_long_field(control->object, 15, static_cast<long>(SendMessageA(control->hwnd, WM_USER, 0, 0)));
        }
    } else if ((control->class_code & 0xFFFF) == FN_CLASS_RADIO_BUTTON && code == BN_CLICKED) {
        FN_RadioCheck(control, 1);
    } else if ((control->kind == FN_KIND_DROPDOWN && code == CBN_SELCHANGE) ||
               (control->kind == FN_KIND_EDIT && (code == EN_CHANGE || code == EN_UPDATE))) {
        // The text the script will read: the selected item's, or the edit's window text.
        store_text_field(s, control, code == CBN_SELCHANGE && control->kind == FN_KIND_DROPDOWN);
    }
    set_message_field(s, FN_MSG_FIELD_PROCESSED, 0);
    set_message_field(s, FN_MSG_FIELD_RETURN, 0);
}

long QWAPI FN_CtlAfterEvent(obthis* s, CTLDATA* control, WPARAM wparam, HWND control_window)
{
    if (!s || !control)
        return 0;
    if (control->kind == FN_KIND_DROPDOWN && HIWORD(wparam) == CBN_SELCHANGE) {
        long value = 0;
        fire_event(s, control->object, wparam, reinterpret_cast<LPARAM>(control_window), FN_EVT_qwm_cbnmodified,
                   &value);
        return value;
    }
    // Enter in a grid on a window with a default button is the button's, not the grid's.
    constexpr unsigned short kGridEnter = 0x904;
    if (control->kind == FN_KIND_GRID && HIWORD(wparam) == kGridEnter && control->owner_window)
        if (const FN_WINDOW_REC* w = FN_WndRecord(FN_CtlFromHwnd(control->owner_window)); w && w->default_button)
            return 1;
    // A clicked hyperlink opens its address in the default browser.
    const unsigned short code = static_cast<unsigned short>(control->class_code & 0xFFFF);
    if ((code == FN_CLASS_STATIC_HYPERLINK || code == FN_CLASS_PICTURE_HYPERLINK) && HIWORD(wparam) == BN_CLICKED)
        if (const char* link = hyperlink_address(control); link && *link)
            shRunDefltBrowser(link);
    return 0;
}

}  // extern "C"
