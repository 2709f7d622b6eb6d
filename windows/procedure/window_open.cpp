// Opening a window object and the life of its window: the record filled and the window created
// (FN_WndOpen), the contents a window builds in its WM_CREATE (its controls, their ids, the
// default and cancel buttons, the tab order), showing it, the modal loop of a response window,
// the close sequence, and what happens after the window is gone (its object destroyed, its
// records released, the nested loop ended when it was the last window); the window bookkeeping
// of a session (collect, enable, close all).
//
// Relies on the control records and creation of the layer, the event firing entries, the run
// cycle's nested loops, the session's call frames and the library work units of objects/.
#include "windows/procedure/window_record.h"

#include <string.h>

#include <vector>

#include "controls/controls.h"
#include "interpreter/interpreter.h"
#include "objects/instances/local/local.h"
#include "objects/libfiles.h"
#include "objects/objects.h"
#include "windows/messages.h"
#include "windows/records/layer_state.h"

namespace qw::windows {

namespace {

// Class data word 14 of a window: centred over its parent when opened.
constexpr unsigned kCentredWord = 14;
// FN_ToolBarSize: only a pending layout, with the side windows erased.
constexpr int kPendingToolbarLayout = 0x0A;
constexpr long kOpenReferenceLine = 1;  // line word of the reference an open holds on its object

unsigned short code_of(const CTLDATA* r) { return static_cast<unsigned short>(r->class_code & 0xFFFF); }

bool is_drawing(unsigned short code)
{
    return code == FN_CLASS_LINE || code == FN_CLASS_OVAL || code == FN_CLASS_RECTANGLE ||
           code == FN_CLASS_ROUND_RECTANGLE;
}

bool visible_and_enabled(const CTLDATA* r) { return (r->style & WS_VISIBLE) && !(r->style & WS_DISABLED); }


// Returns a tree of records whose resources are released to the session's storage.
void free_blocks(obthis* s, CTLDATA* first)
{
    for (CTLDATA* r = first; r;) {
        CTLDATA* next = r->next_sibling;
        free_blocks(s, r->first_child);
        qwstg_fee(s->storage, r);
        r = next;
    }
}

// The buttons a window's Enter and Escape press: the first of each kind wins; a later one loses
// its setting in the class data and in its object.
void register_button(FN_WINDOW_REC* wr, CTLDATA* r)
{
    auto* words = static_cast<long*>(r->class_data);
    if (!wr || !words || !r->hwnd)
        return;
    if (words[0]) {
        if (!wr->cancel_button) {
            wr->cancel_button = r->hwnd;
        } else {
            words[0] = 0;
            set_object_long_field(r->object, kButtonCancelField, 0);
        }
    }
    if (words[1]) {
        if (!wr->default_button) {
            wr->default_button = wr->current_default = r->hwnd;
        } else {
            words[1] = 0;
            set_object_long_field(r->object, kButtonDefaultField, 0);
            if (code_of(r) == FN_CLASS_COMMAND_BUTTON) {
                r->style &= ~static_cast<DWORD>(BS_DEFPUSHBUTTON);
                SendMessageA(r->hwnd, BM_SETSTYLE, r->style & 0xFF, FALSE);
            }
        }
    }
}

// The records of a chain that take part in the tab order, sorted by tab order (an exchange sort:
// a pair changes places only when the later one is strictly smaller), containers expanded.
void collect_tab_order(CTLDATA* first, std::vector<CTLDATA*>& out)
{
    std::vector<CTLDATA*> level;
    for (CTLDATA* r = first; r; r = r->next_sibling) {
        const unsigned short code = code_of(r);
        if (is_drawing(code) || code == FN_CLASS_MDI_CLIENT)
            continue;
        r->next_tab = r->previous_tab = nullptr;
        if (r->tab_order != 0 && visible_and_enabled(r))
            level.push_back(r);
    }
    for (size_t i = 0; i < level.size(); ++i)
        for (size_t j = i + 1; j < level.size(); ++j)
            if (level[j]->tab_order < level[i]->tab_order)
                std::swap(level[i], level[j]);
    for (CTLDATA* r : level) {
        // A user object without a window of its own is replaced by its own controls.
        if (code_of(r) == FN_CLASS_USER_OBJECT && !r->hwnd) {
            collect_tab_order(r->first_child, out);
            continue;
        }
        out.push_back(r);
    }
}

HWND owner_of(HWND window)
{
    return (GetWindowLongA(window, GWL_STYLE) & WS_CHILD) ? GetParent(window) : GetWindow(window, GW_OWNER);
}

bool is_descendant(HWND ancestor, HWND window)
{
    return window && (window == ancestor || IsChild(ancestor, window));
}

// Removes the window's system menu items a response window must not offer.
void trim_response_menu(HWND window)
{
    HMENU menu = GetSystemMenu(window, FALSE);
    if (!menu)
        return;
    for (UINT command : {SC_RESTORE, SC_SIZE, SC_MINIMIZE, SC_MAXIMIZE, SC_TASKLIST})
        DeleteMenu(menu, command, MF_BYCOMMAND);
    // The separators left at positions 1 and 2 go as well.
    DeleteMenu(menu, 2, MF_BYPOSITION);
    DeleteMenu(menu, 1, MF_BYPOSITION);
}

void after_open(obthis* s, CTLDATA* r)
{
    HWND window = r->hwnd;
    FN_WINDOW_REC* wr = window_record(r);
    if (r->class_data && static_cast<const long*>(r->class_data)[kCentredWord])
        shCenterWindow(window);
    SetForegroundWindow(window);
    FN_WndShow(s, window);
    if (!IsWindow(window) || FN_CtlFromHwnd(window) != r)
        return;  // its scripts closed it while it was shown
    if (wr->kind == FN_WND_RESPONSE) {
        wr->opened = 1;
        LMI_StopRuntimeWorkUnit(s, s->storage);
        ob_push_call_frame(s);
        FN_MessageLoop(s);  // until the window is gone: its record with it
        ob_release_call_frames(s);
        return;
    }
    if (wr->kind == FN_WND_CHILD)
        FN_WndRestoreFocus(window);
    wr->opened = 1;
    if ((r->style & WS_HSCROLL) && (r->ex_style & WS_EX_RTLREADING)) {
        int low = 0, high = 0;
        GetScrollRange(window, SB_HORZ, &low, &high);
        SetScrollPos(window, SB_HORZ, high, TRUE);
    }
}

}  // namespace

bool create_window_contents(HWND window, FN_WINDOW_CREATION* block, bool sheet)
{
    obthis* s = block ? block->session : nullptr;
    CTLDATA* r = block ? block->record : nullptr;
    FN_RUNTIME_REC* rec = record_of(s);
    FN_WINDOW_REC* wr = window_record(r);
    if (!rec || !wr)
        return false;
    r->hwnd = window;
    HWND owner = sheet ? GetParent(GetParent(window)) : owner_of(window);
    if (!FN_ActObjAdd(s, r, owner))
        return false;
    const long kind = script_kind(r);
    const long procedure_kind = sheet ? static_cast<long>(FN_WND_MDI_SHEET) : kind >= FN_WND_MDI_FRAME ? static_cast<long>(FN_WND_MDI_FRAME) : kind;
    wr->kind = static_cast<short>(procedure_kind);
    if (wr->kind != FN_WND_CHILD && wr->kind != FN_WND_MDI_SHEET)
        rec->frame_window = window;
    FN_CtlResCreate(s, r);
    CTLDATA* controls = FN_CtlCreateAll(s, r->object, window);
    if (controls == reinterpret_cast<CTLDATA*>(-1)) {
        r->first_child = nullptr;
        remove_active_object(s, r);
        ob_clear_instance_ref(s, &r->object);
        return false;
    }
    r->first_child = controls;
    if (controls) {
        FN_CtlActivateChildren(s, window, r);
        wr->active_control = FN_WndBuildTabOrder(s, window);
    } else {
        wr->first_tab = wr->active_control = window;
    }
    if (wr->kind == FN_WND_RESPONSE)
        trim_response_menu(window);
    set_up_frame(s, window, r);
    attach_window_menu(s, window, block, sheet);
    // A form's window: its creation routine runs now, and its answer is kept as the window menu
    // (in place of a menu's window pop-up).
    if (block->hook) {
        wr->opened = 1;
        const auto hook = reinterpret_cast<FN_FORM_HOOK>(block->hook);
        wr->window_menu = reinterpret_cast<HMENU>(hook(block, window, 1, block->hook_argument, 0));
        // The routine may have changed the frame's bars: their pending layout runs now rather
        // than at their next paint, so the form opens beside bars already in place.
        if (ToolBar* set = FN_ToolBarOfWindow(window))
            FN_ToolBarSize(set, kPendingToolbarLayout);
    }
    return true;
}

void free_window_record(obthis* s, CTLDATA* r)
{
    FN_CtlFreeAll(s, r->first_child);
    r->first_child = nullptr;
    FN_CtlFree(s, r);
    qwstg_fee(s->storage, r);
}

void fire_on_controls(obthis* s, CTLDATA* first, long event_id)
{
    for (CTLDATA* r = first; r; r = r->next_sibling) {
        if (r->object)
            FN_EvtFire(s, r->object, 0, 0, event_id);
        fire_on_controls(s, r->first_child, event_id);
    }
}

void run_close_sequence(obthis* s, HWND window)
{
    CTLDATA* r = FN_CtlFromHwnd(window);
    FN_WINDOW_REC* wr = window_record(r);
    FN_RUNTIME_REC* rec = record_of(s);
    if (!wr || !rec)
        return;
    HWND owner = GetWindow(window, GW_OWNER);
    if (owner && (!IsWindow(owner) || IsIconic(owner) || !IsWindowVisible(owner) || !IsWindowEnabled(owner)))
        owner = nullptr;
    wr->closing = 1;
    if (r->object)
        FN_EvtFire(s, r->object, 0, 0, FN_EVT_qwm_close);
    // The windows this one owns close first; a child window's owned pop-ups go with it.
    long count = 0;
    if (HWND* owned = FN_WndCollect(s, window, &count)) {
        for (long k = 0; k < count; ++k) {
            if (!IsWindow(owned[k]))
                continue;
            FN_WINDOW_REC* other = window_record(owned[k]);
            if (other && !other->closing)
                run_close_sequence(s, owned[k]);
            if (wr->kind == FN_WND_CHILD && other && other->kind != FN_WND_CHILD && IsWindow(owned[k]))
                DestroyWindow(owned[k]);
        }
        qwstg_fee(s->storage, owned);
    }
    if (owner)
        BringWindowToTop(owner);
    if (wr->kind == FN_WND_CHILD) {
        HWND focus = GetFocus();
        FN_WINDOW_REC* top = window_record(rec->frame_window);
        if (focus && is_descendant(window, focus) && top && top->first_tab)
            SetFocus(top->first_tab);
    } else if (wr->kind == FN_WND_RESPONSE) {
        FN_WndEnableOthers(s, window, 1);
    }
}

void window_destroyed(obthis* s, HWND window, CTLDATA* r)
{
    FN_RUNTIME_REC* rec = record_of(s);
    FN_WINDOW_REC* wr = window_record(r);
    if (!rec || !wr)
        return;
    const bool opened = wr->opened != 0;
    const bool response = wr->kind == FN_WND_RESPONSE;
    if (rec->frame_window == window)
        rec->frame_window = nullptr;
    if (!rec->restart && r->object) {
        OB_RTINST* object = r->object;
        // Destroying the instance clears every slot that refers to it, the record's among them.
        ob_destroy_obinst(s, object);
    }
    release_frame(s, wr);
    const bool last = FN_WndRelease(s, window) != 0;
    if (rec->loop_nesting > 0 && opened && (last || response)) {
        if (last)
            WinHelpA(window, nullptr, HELP_QUIT, 0);
        PostThreadMessageA(GetCurrentThreadId(), WM_NULL, 0, 0);
        ++rec->pending_loop_exits;
    }
}

}  // namespace qw::windows

using namespace qw::windows;

extern "C" {

long QWAPI FN_CtlActivateChildren(obthis* s, HWND window, CTLDATA* parent)
{
    if (!s || !parent)
        return 0;
    FN_WINDOW_REC* wr = window_record(window);
    long count = 0;
    UINT next_id = kFirstControlId;
    bool radios_numbered = false;
    for (CTLDATA* r = parent->first_child; r; r = r->next_sibling) {
        const unsigned short code = code_of(r);
        if (is_drawing(code))
            r->hwnd = parent->hwnd;  // drawn on the window, tab page or user object it lies on
        if (!FN_ActObjAdd(s, r, window))
            continue;
        ++count;
        if (code == FN_CLASS_COMMAND_BUTTON || code == FN_CLASS_PICTURE_BUTTON)
            register_button(wr, r);
        if (code == FN_CLASS_RADIO_BUTTON && !radios_numbered) {
            FN_RadioGroupsBuild(parent->hwnd);
            radios_numbered = true;
        }
        if (code == FN_CLASS_USER_OBJECT || code == FN_CLASS_TAB)
            count += FN_CtlActivateChildren(s, window, r);
        // A custom user object with scroll bars sets them up from its scroll settings.
        if (code == FN_CLASS_USER_OBJECT && r->hwnd && (r->style & (WS_HSCROLL | WS_VSCROLL)))
            FN_WndScrollSetup(r->hwnd);
        // A tab control's pages take its display area, and its selected tab is selected once the
        // window's creation is over.
        if (code == FN_CLASS_TAB && r->hwnd) {
            if (const auto resize = fn_layer_hooks().tab_resize)
                resize(s, r);
            FN_DeferSendMessage(r->hwnd, FN_WM_TAB_SELECT_INITIAL, 0, 0);
        }
        // Radio buttons keep id 0 until their groups are numbered.
        if (r->hwnd && !is_drawing(code) && code != FN_CLASS_RADIO_BUTTON)
            SetWindowLongA(r->hwnd, GWL_ID, static_cast<LONG>(code == FN_CLASS_MDI_CLIENT ? kMdiClientId : next_id++));
        FN_CtlSubclass(s, r);
    }
    return count;
}

HWND QWAPI FN_WndBuildTabOrder(obthis*, HWND window)
{
    CTLDATA* r = FN_CtlFromHwnd(window);
    FN_WINDOW_REC* wr = window_record(r);
    if (!wr)
        return window;
    std::vector<CTLDATA*> order;
    collect_tab_order(r->first_child, order);
    const size_t n = order.size();
    for (size_t k = 0; k < n; ++k) {
        order[k]->next_tab = order[(k + 1) % n]->hwnd;
        order[k]->previous_tab = order[(k + n - 1) % n]->hwnd;
    }
    wr->first_tab = n ? order[0]->hwnd : window;
    return wr->first_tab;
}

void QWAPI FN_WndShow(obthis* s, HWND window)
{
    if (!IsWindow(window))
        return;
    CTLDATA* r = FN_CtlFromHwnd(window);
    if (!r) {
        ShowWindow(window, SW_SHOW);
        UpdateWindow(window);
        return;
    }
    if (!(r->style & WS_VISIBLE))
        return;
    FN_RUNTIME_REC* rec = record_of(s);
    int command = SW_SHOW;
    const bool first_window = FN_WndCtlCount(s, window) == FN_ActObjCount(s);
    if (first_window && rec && rec->show_command != -1 && rec->show_command != SW_SHOWNORMAL &&
        rec->show_command != SW_SHOWDEFAULT) {
        command = rec->show_command;
    } else if (r->class_data) {
        const long state = static_cast<const long*>(r->class_data)[2];
        command = state == 1 ? SW_SHOWMINIMIZED : state == 2 ? SW_SHOWMAXIMIZED : SW_SHOW;
    }
    ShowWindow(window, command);
    UpdateWindow(window);
}

long QWAPI FN_WndOpen(obthis* s, OB_RTINST* object, HWND parent)
{
    FN_RUNTIME_REC* rec = record_of(s);
    if (!rec || !object)
        return -1;
    auto* r = static_cast<CTLDATA*>(qwstg_alc(s->storage, sizeof(CTLDATA), nullptr));
    if (!r)
        return -1;
    memset(r, 0, sizeof *r);
    if (!FN_FieldGetWN(s, object, r) || !window_record(r)) {
        FN_CtlFreeKindData(s, r);
        qwstg_fee(s->storage, r);
        return -1;
    }
    const long kind = script_kind(r);
    auto active_top = [&]() -> HWND {
        return rec->frame_window && FN_ActObjFindByHwnd(s, rec->frame_window) ? rec->frame_window : nullptr;
    };
    if (!parent) {
        if (kind == FN_WND_CHILD) {
            parent = active_top();
            if (!parent)
                parent = rec->helper_window;
            if (!parent) {
                free_window_record(s, r);
                return -1;
            }
        } else if (kind == FN_WND_POPUP || kind == FN_WND_RESPONSE) {
            parent = active_top();
            if (!parent)
                parent = rec->helper_window;
            if (!parent)
                parent = GetActiveWindow();
        } else {
            parent = rec->helper_window;
        }
    }
    // Inside a plug-in's host: no main window and no frame; a child window goes without caption
    // and sizing frame, with a plain border.
    if (s->component_flags & OB_COMPONENT_PLUGIN) {
        if (kind == FN_WND_MAIN || kind >= FN_WND_MDI_FRAME) {
            free_window_record(s, r);
            return -1;
        }
        if (kind == FN_WND_CHILD)
            r->style = (r->style & ~static_cast<DWORD>(WS_CAPTION | WS_THICKFRAME)) | WS_BORDER;
    }
    HWND remembered_top = nullptr;
    if (kind == FN_WND_RESPONSE) {
        if (HWND focus = GetFocus())
            SendMessageA(focus, WM_CANCELMODE, 0, 0);
        if (HWND capture = GetCapture())
            SendMessageA(capture, WM_CANCELMODE, 0, 0);
        remembered_top = rec->frame_window;
        ++rec->response_count;
    }
    // The object's scripts may close the window while it is made, which destroys the object: a
    // slot of this call's, cleared by that destroy as every slot that refers to the object is,
    // says whether the object is still there to be asked for its record.
    OB_RTINST* still_there = object;
    ob_insert_local_inst_ref_dbg(s, object, &still_there, text::kWindowOpenReferenceSource, kOpenReferenceLine);
    long result = -1;
    if (!FN_CtlCreate(s, r, parent)) {
        free_window_record(s, r);
    } else if (still_there && FN_CtlFromObInst(s, object) == r && r->hwnd && IsWindow(r->hwnd)) {
        result = 1;
        after_open(s, r);
    } else {
        // Made and closed by its own scripts (its record and object went with it): opened.
        result = 1;
    }
    if (still_there)
        ob_clear_instance_ref_no_del(s, &still_there);
    if (kind == FN_WND_RESPONSE) {
        if (!rec->frame_window)
            rec->frame_window = remembered_top;
        --rec->response_count;
    }
    return result;
}

HWND* QWAPI FN_WndCollect(obthis* s, HWND owner, long* count)
{
    if (count)
        *count = 0;
    FN_RUNTIME_REC* rec = record_of(s);
    if (!rec || !rec->active_objects)
        return nullptr;
    std::vector<HWND> windows;
    for (shlist_node* node = rec->active_objects->first; node; node = node->next) {
        auto* r = static_cast<CTLDATA*>(node->data);
        if (is_window_record(r) && r->hwnd && (!owner || r->owner_window == owner))
            windows.push_back(r->hwnd);
    }
    if (windows.empty())
        return nullptr;
    auto* out = static_cast<HWND*>(qwstg_alc(s->storage, windows.size() * sizeof(HWND), nullptr));
    if (!out)
        return nullptr;
    memcpy(out, windows.data(), windows.size() * sizeof(HWND));
    if (count)
        *count = static_cast<long>(windows.size());
    return out;
}

long QWAPI FN_WndCtlCount(obthis* s, HWND window)
{
    FN_RUNTIME_REC* rec = record_of(s);
    long count = 0;
    if (!rec || !rec->active_objects || !window)
        return 0;
    for (shlist_node* node = rec->active_objects->first; node; node = node->next) {
        auto* r = static_cast<CTLDATA*>(node->data);
        if (r && (r->hwnd == window || (r->owner_window == window && !is_window_record(r))))
            ++count;
    }
    return count;
}

void QWAPI FN_WndEnableOthers(obthis* s, HWND window, long enable)
{
    FN_RUNTIME_REC* rec = record_of(s);
    if (!rec || !rec->active_objects)
        return;
    std::vector<std::pair<HWND, OB_RTINST*>> others;
    for (shlist_node* node = rec->active_objects->first; node; node = node->next) {
        auto* r = static_cast<CTLDATA*>(node->data);
        FN_WINDOW_REC* wr = window_record(r);
        if (wr && r->hwnd != window && wr->kind != FN_WND_MDI_SHEET)
            others.emplace_back(r->hwnd, r->object);
    }
    for (auto& [other, object] : others) {
        if (!IsWindow(other))
            continue;
        if (enable && object && !object_long_field(object, kWindowEnabledField))
            continue;
        EnableWindow(other, enable ? TRUE : FALSE);
    }
    if (rec->helper_window && IsWindow(rec->helper_window))
        EnableWindow(rec->helper_window, enable ? TRUE : FALSE);
}

void QWAPI FN_WndCloseAll(obthis* s, long suspend)
{
    FN_RUNTIME_REC* rec = record_of(s);
    if (!s || !rec)
        return;
    s->halt = 1;
    if (suspend)
        rec->running = 0;
    rec->suspended = suspend;
    long count = 0;
    HWND* windows = FN_WndCollect(s, nullptr, &count);
    for (long k = 0; k < count; ++k) {
        if (!IsWindow(windows[k]))
            continue;
        if (FN_WINDOW_REC* wr = window_record(windows[k]))
            wr->opened = 1;
        PostMessageA(windows[k], WM_CLOSE, 0, 0);
    }
    if (windows)
        qwstg_fee(s->storage, windows);
}

long QWAPI FN_WndRelease(obthis* s, HWND window)
{
    FN_RUNTIME_REC* rec = record_of(s);
    if (!rec || !rec->active_objects)
        return 1;
    release_window_menu(s, window);
    // The records of the window's controls (no windows themselves) first, then its own.
    std::vector<CTLDATA*> controls;
    CTLDATA* own = nullptr;
    for (shlist_node* node = rec->active_objects->first; node; node = node->next) {
        auto* r = static_cast<CTLDATA*>(node->data);
        if (!r)
            continue;
        if (r->hwnd == window && is_window_record(r))
            own = r;
        else if (r->owner_window == window && !is_window_record(r))
            controls.push_back(r);
    }
    for (CTLDATA* r : controls) {
        if (r->destroy_with_window && r->object)
            ob_destroy_obinst(s, r->object);
        ob_clear_instance_ref(s, &r->object);
        remove_active_object(s, r);
        if (r->kind == FN_KIND_DRAWING)
            FN_CtlFreeKindData(s, r);
        else
            FN_CtlFree(s, r);
    }
    if (own) {
        ob_clear_instance_ref(s, &own->object);
        remove_active_object(s, own);
        // The control records hang in the window's tree: they go back to the storage with it.
        free_blocks(s, own->first_child);
        own->first_child = nullptr;
        FN_CtlFree(s, own);
        qwstg_fee(s->storage, own);
    }
    if (rec->dde_data_pending) {
        if (rec->dde_data && (GlobalFlags(rec->dde_data) & GMEM_DISCARDABLE))
            GlobalFree(rec->dde_data);
        rec->dde_data_pending = 0;
        rec->dde_data = nullptr;
    }
    if (rec->active_objects && rec->active_objects->count == 0) {
        shlist_delete(rec->active_objects);
        rec->active_objects = nullptr;
    }
    return FN_ActObjCount(s) == 0 ? 1 : 0;
}

void QWAPI FN_EvtFireTree(obthis* s, CTLDATA* record, long event_id)
{
    if (!s || !record)
        return;
    if (record->object)
        FN_EvtFire(s, record->object, 0, 0, event_id);
    fire_on_controls(s, record->first_child, event_id);
}

HWND QWAPI FN_WndFindParentWnd(HWND window)
{
    char name[8];
    for (HWND w = window ? GetParent(window) : nullptr; w; w = GetParent(w))
        if (GetClassNameA(w, name, sizeof name) && strncmp(name, "FNWN", 4) == 0)
            return w;
    return nullptr;
}

void QWAPI FN_WndSetActiveCtl(HWND control)
{
    for (HWND w = control; w; w = GetParent(w)) {
        CTLDATA* r = FN_CtlFromHwnd(w);
        if (!r || r->hwnd == control)
            continue;
        HWND top = is_window_record(r) ? w : r->owner_window;
        if (FN_WINDOW_REC* wr = window_record(top)) {
            wr->active_control = control;
            return;
        }
    }
}

void QWAPI FN_WndRestoreFocus(HWND window)
{
    FN_WINDOW_REC* wr = window_record(window);
    if (!wr)
        return;
    HWND active = wr->active_control;
    if (active && active != GetFocus() && IsWindow(active) && is_descendant(window, active)) {
        UpdateWindow(window);
        SetFocus(active);
    }
}

void QWAPI FN_WndRememberFocus(HWND window)
{
    FN_WINDOW_REC* wr = window_record(window);
    HWND focus = GetFocus();
    if (!wr || !focus || !IsChild(window, focus))
        return;
    for (HWND w = focus; w && w != window; w = GetParent(w)) {
        if (FN_CtlFromHwnd(w)) {
            wr->active_control = w;
            return;
        }
    }
}

}  // extern "C"
