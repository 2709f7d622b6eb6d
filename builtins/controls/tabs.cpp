// Tab controls and their pages kept in step: a page is a user object whose window is a child of
// the tab control and whose record is in the tab control's child list, page i of the list being
// tab i. The selection with the parent's veto (FN_TabSetCurSel) and its outcome (FN_TabSelChange:
// the page shown, its controls made on its first showing), all pages' controls made at once
// (FN_TabCreateAllPages), the pages sized to the display area (FN_TabResize), a page's property
// passed to its tab (FN_TabUpdatePage), tabs moved (FN_TabMoveItem) and renumbered, the tab
// under the pointer; and the script's MoveTab, OpenTab, OpenTabWithParm, CloseTab, SelectTab,
// PageCreated and CreatePage.
//
// Relies on the window layer's records, creation, activation and events, the user-object
// operations of the window built-ins, the tab control of the custom controls and the frame.
#include "builtins/controls/control_builtins.h"

#include <mbstring.h>
#include <string.h>

#include <string>

#include "builtins/values/builtins.h"
#include "builtins/windows/window_builtins.h"
#include "controls/controls.h"
#include "diagnostics/ide/ide.h"
#include "objects/instances/local/local.h"
#include "objects/libfiles.h"
#include "windows/windowlayer.h"

namespace qw::builtins {

namespace {

// Keeps three views of a tab control in agreement: the control's own tab items, the child list of
// page records, and the tab index stored in a page's runtime words. Selecting is split in two:
// FN_TabSetCurSel changes the control's selection between two notifications to the parent, while
// FN_TabSelChange shows the chosen page and makes its controls if they are still missing. Opening
// a page runs through object, record, window, link, sizing and then an optional move. Code that
// moves or deletes a tab has to renumber the pages afterwards, because later messages address a
// tab by the stored index. Script positions count from 1, internal ones from 0.
constexpr const char* kReferenceSource = "fnuser";
constexpr long kReferenceLine = 1;
// Window property set on the tab control just for the duration of FN_CtlCreate in open_page; its
// presence is the signal, its value is a plain 1.
constexpr const char* kCreateOnDemandProperty = "CreateOnDemand";
constexpr unsigned long kSelectedTabField = 37;
constexpr unsigned long kPageTextField = 22;
// The page fields whose change reaches its tab.
enum PageField : long {
    kVisibleField = 2,
    kEnabledField = 12,
    kTextField = 22,
    kTabTextColourField = 29,
    kTabBackColourField = 30,
    kPictureField = 31,
    kTipTextField = 33
};

// The class is compared by the low 16 bits of class_code, so anything in the upper half does not
// disturb the test.
unsigned short code_of(const CTLDATA* r) { return static_cast<unsigned short>(r->class_code & 0xFFFF); }
long* run_words(const CTLDATA* r) { return static_cast<long*>(r->runtime_data); }
long* class_words(const CTLDATA* r) { return static_cast<long*>(r->class_data); }

// A record without runtime data reads as 0 for any word, so it counts as no page, with no controls
// made and tab index 0.
long page_word(const CTLDATA* page, int k) { return run_words(page) ? run_words(page)[k] : 0; }
// Without runtime data the value is dropped silently; a caller that must know has to read the word
// back.
void set_page_word(CTLDATA* page, int k, long value)
{
    if (long* w = run_words(page))
        w[k] = value;
}
// Accepts null. A user object placed elsewhere has the same class, so the page word has to be set
// as well.
bool is_page(const CTLDATA* r) { return r && code_of(r) == FN_CLASS_USER_OBJECT && page_word(r, FN_PAGE_IS_PAGE); }
bool creates_on_demand(const CTLDATA* tab) { return class_words(tab) && class_words(tab)[FN_TAB_CREATE_ON_DEMAND]; }

// Goes by the real parent window, not by a link in the record, so a page whose window does not
// exist yet has no tab here.
CTLDATA* tab_of(const CTLDATA* page)
{
    CTLDATA* parent = page && page->hwnd ? FN_CtlFromHwnd(GetParent(page->hwnd)) : nullptr;
    return parent && code_of(parent) == FN_CLASS_TAB ? parent : nullptr;
}

// Counts every child record, page or not, and answers null when the list ends before the index. A
// negative index gives the first child, so callers check the range first.
CTLDATA* page_at(const CTLDATA* tab, long index)
{
    CTLDATA* r = tab->first_child;
    for (long k = 0; r && k < index; ++k)
        r = r->next_sibling;
    return r;
}

long tab_count(const CTLDATA* tab) { return static_cast<long>(SendMessageA(tab->hwnd, TCM_GETITEMCOUNT, 0, 0)); }

// Word 6 of every page from its place in the child list.
void renumber_pages(CTLDATA* tab)
{
    // The count advances on pages alone: in a list of page, other record, page, the two pages get
    // 0 and 1.
    long k = 0;
    for (CTLDATA* r = tab->first_child; r; r = r->next_sibling)
        if (is_page(r))
            set_page_word(r, FN_PAGE_TAB_INDEX, k++);
}

// A page's own controls made and activated, and its constructor fired on the page tree once.
void create_page_controls(obthis* s, CTLDATA* page, bool mark_constructed)
{
    // Set before anything is created, so code that runs during creation and comes back to this
    // page finds the controls marked as made and does not make them a second time.
    set_page_word(page, FN_PAGE_CONTROLS_MADE, 1);
    CTLDATA* made = FN_CtlCreateAll(s, page->object, page->hwnd);
    // The creation call can answer -1 in place of a record; it is turned into null so that it is
    // not linked as a pointer. The constructor below still fires.
    if (made == reinterpret_cast<CTLDATA*>(-1))
        made = nullptr;
    if (made) {
        // The new chain goes behind any children already present. Walking the address of the link
        // rather than the record lets an empty list need no case of its own.
        CTLDATA** end = &page->first_child;
        while (*end)
            end = &(*end)->next_sibling;
        *end = made;
        FN_CtlActivateChildren(s, FN_WndFindParentWnd(page->hwnd), page);
    }
    // With mark_constructed the constructor fires only while the word is 0, and the word is then
    // set. Without it the constructor fires regardless and the word is left as it was; repeat
    // calls are then held off by the callers' test of FN_PAGE_CONTROLS_MADE.
    if (!mark_constructed || !page_word(page, FN_PAGE_CONSTRUCTED)) {
        FN_EvtFireTree(s, page, FN_EVT_qwm_constructor);
        if (mark_constructed)
            set_page_word(page, FN_PAGE_CONSTRUCTED, 1);
    }
}

// The selection-change notification of the tab control, sent to its parent.
long notify_parent(const CTLDATA* tab, UINT code, int previous, int next)
{
    // The block lives on the stack, which suffices because SendMessageA returns after the parent
    // has handled it. The parent's answer is passed back, and for TCN_SELCHANGING a nonzero answer
    // means refusal.
    QWNMTCSELECTION block = {};
    block.hdr.hwndFrom = tab->hwnd;
    block.hdr.idFrom = static_cast<UINT_PTR>(GetDlgCtrlID(tab->hwnd));
    block.hdr.code = code;
    block.previous = previous;
    block.next = next;
    return static_cast<long>(SendMessageA(GetParent(tab->hwnd), WM_NOTIFY, block.hdr.idFrom & 0xFFFF,
                                          reinterpret_cast<LPARAM>(&block)));
}

// The page's tab read whole and put in again at `to`, with the page's whole text and tip text.
bool move_tab_item(CTLDATA* tab, CTLDATA* page, long from, long to)
{
    QWTCITEM item = {};
    // The text and tip are left out of the read, which would need buffers of a guessed size; they
    // are taken from the page's record below and added to the mask for the insertion.
    item.mask = TCIF_IMAGE | TCIF_PARAM | QWTCIF_VISIBLE | QWTCIF_DISABLED | QWTCIF_BACKCOLOR | QWTCIF_TABCOLOR |
                QWTCIF_TEXTCOLOR;
    if (!SendMessageA(tab->hwnd, TCM_GETITEMA, static_cast<WPARAM>(from), reinterpret_cast<LPARAM>(&item)))
        return false;
    // Local copies, because the item points into them until the insertion has returned. A missing
    // page or a null text gives an empty string.
    std::string text = page && page->text ? page->text : "";
    const long* words = page ? class_words(page) : nullptr;
    std::string tip = words && words[FN_PAGE_TIP_TEXT] ? reinterpret_cast<const char*>(words[FN_PAGE_TIP_TEXT]) : "";
    item.mask |= TCIF_TEXT | QWTCIF_TIPTEXT;
    item.pszText = text.data();
    item.cchTextMax = static_cast<int>(text.size() + 1);
    item.pszTipText = tip.data();
    item.cchTipTextMax = static_cast<int>(tip.size() + 1);
    // The tab is deleted before it is inserted, so `to` must already be counted without it;
    // FN_TabMoveItem lowers it for that reason.
    SendMessageA(tab->hwnd, TCM_DELETEITEM, static_cast<WPARAM>(from), 0);
    return SendMessageA(tab->hwnd, TCM_INSERTITEMA, static_cast<WPARAM>(to), reinterpret_cast<LPARAM>(&item)) != -1;
}

}  // namespace

}  // namespace qw::builtins

using namespace qw::builtins;

extern "C" {

// Changes the selection from code: 1 when done, -1 when the parent refuses or the control does not
// take the index. The order matters: the veto is asked while the old tab is still selected, and
// the change is reported only after the control confirms it.
long QWAPI FN_TabSetCurSel(obthis*, CTLDATA* tab, long index)
{
    if (!tab || !tab->hwnd)
        return -1;
    const int previous = static_cast<int>(SendMessageA(tab->hwnd, TCM_GETCURSEL, 0, 0));
    if (notify_parent(tab, static_cast<UINT>(TCN_SELCHANGING), previous, static_cast<int>(index)))
        return -1;  // the selectionchanging event refused
    SendMessageA(tab->hwnd, TCM_SETCURSEL, static_cast<WPARAM>(index), 0);
    // Reads the selection back, so an index the control did not accept ends here without a change
    // being reported.
    if (SendMessageA(tab->hwnd, TCM_GETCURSEL, 0, 0) != index)
        return -1;
    notify_parent(tab, static_cast<UINT>(TCN_SELCHANGE), previous, static_cast<int>(index));
    return 1;
}

// Brings the pages in line with the control's current selection. It changes no selection itself,
// so it belongs after the control has switched.
void QWAPI FN_TabSelChange(obthis* s, CTLDATA* tab)
{
    if (!s || !tab || !tab->hwnd)
        return;
    const long selected = static_cast<long>(SendMessageA(tab->hwnd, TCM_GETCURSEL, 0, 0));
    // Stored counting from 1, both in the script object and in the class words below; with nothing
    // selected, -1 becomes 0.
    if (tab->object)
        ob_set_int_field(s, tab->object, kSelectedTabField, selected + 1);
    if (long* words = class_words(tab))
        words[FN_TAB_SELECTED] = selected + 1;
    // Read before the loop, which hides pages and moves the focus; afterwards it could no longer
    // be told whether the user was inside the tab control.
    HWND focus = GetFocus();
    const bool focus_inside = focus && IsChild(tab->hwnd, focus);
    long k = 0;
    for (CTLDATA* page = tab->first_child; page; page = page->next_sibling, ++k) {
        // The continue still runs ++k in the loop header, so a record without a window keeps its
        // position and the following pages still match their tabs.
        if (!page->hwnd)
            continue;
        if (k != selected) {
            ShowWindow(page->hwnd, SW_HIDE);
            continue;
        }
        // Done before the window is shown and before the tab order is built, so the page appears
        // with its controls and they can be found for the focus.
        if (is_page(page) && !page_word(page, FN_PAGE_CONTROLS_MADE))
            create_page_controls(s, page, true);
        ShowWindow(page->hwnd, SW_SHOW);
        HWND holder = FN_WndFindParentWnd(tab->hwnd);
        HWND first = holder ? FN_WndBuildTabOrder(s, holder) : nullptr;
        const long* run = run_words(tab);
        HWND remembered = run ? reinterpret_cast<HWND>(run[FN_TAB_FOCUS_WINDOW]) : nullptr;
        // The remembered window is used only if the focus was already inside the tab control and
        // the handle is still a window. Otherwise the first window of the tab order gets it,
        // unless that is the holder itself.
        if (focus_inside && remembered && IsWindow(remembered))
            SetFocus(remembered);
        else if (first && first != holder)
            SetFocus(first);
    }
}

// Makes the controls of hidden pages too, without showing them or touching the selection. Pages
// already made are passed over, so a second call does nothing for them.
void QWAPI FN_TabCreateAllPages(obthis* s, CTLDATA* tab)
{
    if (!s || !tab)
        return;
    for (CTLDATA* page = tab->first_child; page; page = page->next_sibling)
        if (is_page(page) && !page_word(page, FN_PAGE_CONTROLS_MADE))
            create_page_controls(s, page, false);
}

long QWAPI FN_TabResize(obthis*, CTLDATA* tab)
{
    if (!tab || !tab->hwnd)
        return 0;
    RECT area;
    GetClientRect(tab->hwnd, &area);
    // FALSE asks for the conversion from the whole client area to the display area, that is, the
    // room left beside the tabs. Pages are children of the tab control, so the result serves
    // directly as their position.
    SendMessageA(tab->hwnd, TCM_ADJUSTRECT, FALSE, reinterpret_cast<LPARAM>(&area));
    // The answer is that of the last page moved, and 0 when no page has a window. Hidden pages are
    // sized as well, so they fit when they are shown.
    long answer = 0;
    for (CTLDATA* page = tab->first_child; page; page = page->next_sibling)
        if (page->hwnd)
            answer = MoveWindow(page->hwnd, area.left, area.top, area.right - area.left, area.bottom - area.top, TRUE);
    return answer;
}

void QWAPI FN_TabRemovePagePicture(obthis*, CTLDATA* page)
{
    CTLDATA* tab = tab_of(page);
    if (!tab)
        return;
    QWTCITEM item = {};
    item.mask = TCIF_IMAGE;
    item.iImage = -1;
    const WPARAM index = static_cast<WPARAM>(page_word(page, FN_PAGE_TAB_INDEX));
    // An image index of -1 means the tab has no picture, so there is nothing to take out of the
    // list.
    if (!SendMessageA(tab->hwnd, TCM_GETITEMA, index, reinterpret_cast<LPARAM>(&item)) || item.iImage == -1)
        return;
    SendMessageA(tab->hwnd, TCM_REMOVEIMAGE, static_cast<WPARAM>(item.iImage), 0);
    auto list = reinterpret_cast<QWImageList>(SendMessageA(tab->hwnd, TCM_GETIMAGELIST, 0, 0));
    if (list && QWImageList_GetImageCount(list) == 0) {
        // Detached from the control before it is destroyed, so the control is not left holding a
        // dead handle.
        SendMessageA(tab->hwnd, TCM_SETIMAGELIST, 0, 0);
        QWImageList_Destroy(list);
    }
}

// Sends one changed page property to its tab. The mask names the single part to change, and the
// rest of the item is ignored. Fields without a tab side, and user objects that are not tab pages,
// answer 0.
long QWAPI FN_TabUpdatePage(obthis* s, CTLDATA* page, long field)
{
    CTLDATA* tab = tab_of(page);
    if (!tab || !is_page(page))
        return 0;
    QWTCITEM item = {};
    item.iImage = -1;
    const long index = page_word(page, FN_PAGE_TAB_INDEX);
    const long* words = class_words(page);
    bool resize = false;
    switch (field) {
    case kVisibleField:
        item.mask = QWTCIF_VISIBLE;
        item.visible = (page->style & WS_VISIBLE) ? TRUE : FALSE;
        // Making the selected tab invisible does not hide the page's window, so that is done here;
        // pages of other tabs are already hidden by FN_TabSelChange.
        if (!item.visible && SendMessageA(tab->hwnd, TCM_GETCURSEL, 0, 0) == index && page->hwnd)
            ShowWindow(page->hwnd, SW_HIDE);
        resize = true;
        break;
    case kEnabledField:
        item.mask = QWTCIF_DISABLED;
        item.disabled = (page->style & WS_DISABLED) ? TRUE : FALSE;
        break;
    case kTextField:
        item.mask = TCIF_TEXT;
        item.pszText = page->text ? page->text : const_cast<char*>("");
        resize = true;
        break;
    case kTabTextColourField:
        item.mask = QWTCIF_TEXTCOLOR;
        item.text_colour = FN_ColorResolve(words ? static_cast<unsigned long>(words[FN_PAGE_TAB_TEXT_COLOUR]) : 0);
        break;
    case kTabBackColourField:
        item.mask = QWTCIF_BACKCOLOR | QWTCIF_TABCOLOR;
        item.backdrop = item.tab_colour =
            FN_ColorResolve(words ? static_cast<unsigned long>(words[FN_PAGE_TAB_BACK_COLOUR]) : 0);
        break;
    case kPictureField: {
        // The old picture goes first, whatever the new name is. With an empty name the mask stays
        // 0, so no item is sent below and the tab is left without a picture.
        FN_TabRemovePagePicture(s, page);
        const char* name = words ? reinterpret_cast<const char*>(words[FN_PAGE_PICTURE_NAME]) : nullptr;
        if (name && *name)
            FN_TabSetPagePicture(s, page, &item);
        resize = true;
        break;
    }
    case kTipTextField:
        item.mask = QWTCIF_TIPTEXT;
        item.pszTipText = words && words[FN_PAGE_TIP_TEXT] ? reinterpret_cast<char*>(words[FN_PAGE_TIP_TEXT])
                                                           : const_cast<char*>("");
        break;
    default: return 0;
    }
    long answer = item.mask ? static_cast<long>(SendMessageA(tab->hwnd, TCM_SETITEMA, static_cast<WPARAM>(index),
                                                             reinterpret_cast<LPARAM>(&item)))
                            : 0;
    // A change in the tabs can change the room they take, so the pages are fitted again; the
    // sizing's answer then replaces that of the item message.
    if (resize)
        answer = FN_TabResize(s, tab);
    return answer;
}

long QWAPI FN_TabMoveItem(obthis*, CTLDATA* tab, long from, long to)
{
    if (!tab || !tab->hwnd)
        return -1;
    const long n = tab_count(tab);
    if (from < 0 || from >= n)
        return -1;
    // A target outside the range means the end. The script's MoveTab with target 0 arrives here as
    // -1 and takes this way.
    if (to < 0 || to >= n)
        to = n;
    const LRESULT selected = SendMessageA(tab->hwnd, TCM_GETCURSEL, 0, 0);
    CTLDATA* page = page_at(tab, from);
    // The target counts with the moving tab still in place, but the insertion happens without it.
    // Moving tab 0 of A, B, C to 2 lowers the target to 1: B, C remain, and A goes in at 1, giving
    // B, A, C.
    if (from < to)
        --to;
    if (!move_tab_item(tab, page, from, to))
        return -1;
    // The page's record moves in the child list as its tab did.
    if (page) {
        // Unlinks the record first, so the walk below counts in the same shortened list as the tab
        // insertion and the reduced `to` fits both.
        CTLDATA** at = &tab->first_child;
        while (*at && *at != page)
            at = &(*at)->next_sibling;
        if (*at)
            *at = page->next_sibling;
        CTLDATA** place = &tab->first_child;
        for (long k = 0; k < to && *place; ++k)
            place = &(*place)->next_sibling;
        page->next_sibling = *place;
        *place = page;
    }
    renumber_pages(tab);
    SendMessageA(tab->hwnd, TCM_SETCURSEL, static_cast<WPARAM>(selected), 0);
    return 1;
}

// Numbers the pages from the control's side, by the record held in the tab's lParam, where
// renumber_pages goes by the child list. Answers the result of the last item read, or 0 without
// tabs.
long QWAPI FN_TabRenumber(HWND tab)
{
    const long n = static_cast<long>(SendMessageA(tab, TCM_GETITEMCOUNT, 0, 0));
    long answer = 0;
    for (long k = 0; k < n; ++k) {
        QWTCITEM item = {};
        item.mask = TCIF_PARAM;
        answer = static_cast<long>(SendMessageA(tab, TCM_GETITEMA, static_cast<WPARAM>(k), reinterpret_cast<LPARAM>(&item)));
        if (auto* page = reinterpret_cast<CTLDATA*>(item.lParam); answer && page && is_page(page))
            set_page_word(page, FN_PAGE_TAB_INDEX, k);
    }
    return answer;
}

long QWAPI FN_TabItemAtPointer(obthis* s, OB_RTINST* object)
{
    CTLDATA* tab = s && object ? FN_CtlFromObInst(s, object) : nullptr;
    return tab && tab->hwnd ? FN_TabItemAtPointerOf(tab->hwnd) : -1;
}

long QWAPI FN_TabItemAtPointerOf(HWND tab)
{
    if (!tab)
        return -1;
    // This is the pointer's position at the last message retrieved, in screen coordinates, not
    // where it is now. The casts to short keep the sign: 0xFFF6 is -10 on a monitor left of the
    // primary one, not 65526.
    const DWORD at = GetMessagePos();
    TCHITTESTINFO hit = {};
    hit.pt = {static_cast<short>(LOWORD(at)), static_cast<short>(HIWORD(at))};
    ScreenToClient(tab, &hit.pt);
    const long index = static_cast<long>(SendMessageA(tab, TCM_HITTEST, 0, reinterpret_cast<LPARAM>(&hit)));
    return index >= 0 ? index + 1 : -1;
}

}  // extern "C"

namespace qw::builtins {

namespace {

struct CalledOnTab {
    OB_RTINST* object = nullptr;
    CTLDATA* record = nullptr;
};
// Takes the object the call was made on. The record is cleared unless it is a tab control with a
// window, but the object stays set, so callers test the record.
CalledOnTab called_on_tab(obthis* s)
{
    CalledOnTab c;
    int flag = 0;
    ot_get_curr_obinst_expr(s, &c.object, &flag);
    c.record = c.object ? FN_CtlFromObInst(s, c.object) : nullptr;
    if (c.record && (code_of(c.record) != FN_CLASS_TAB || !c.record->hwnd))
        c.record = nullptr;
    return c;
}

// Null for a missing node, a null value, an array or a simple type, so a caller needs just one
// test.
OB_RTINST* object_in(const OT_DATA_NODE* node)
{
    return node && !ot_node_is_null(node) && ot_type_is_class(node->type) && !ot_node_is_array(node)
               ? static_cast<OB_RTINST*>(ot_node_ptr(node))
               : nullptr;
}

// OpenTab's and OpenTabWithParm's steps 3 to 8: 1 or -1.
long open_page(obthis* s, const CalledOnTab& on, OT_REFPAK* pack, OT_DATA_NODE* variable, const char* class_name,
               long index, bool with_parameter)
{
    CTLDATA* tab = on.record;
    if (!tab)
        return -1;
    // Starts as a null of the variable's type, so a creation that fails or is not tried is
    // recognised below by the missing object.
    OT_DATA_NODE made = {0, OT_FLAGS_APART | OT_FLAG_NULL, variable->type};
    // A class name from the script decides the class. Otherwise the variable's declared type does,
    // looked up in the group of its reference or, failing that, the current group.
    if (class_name) {
        ob_create_object_using(s, &made, on.object, class_name);
    } else {
        OB_GROUP* group = ob_get_group(s, pack->group_id);
        if (!group)
            group = s->current_group;
        if (group)
            ob_create_object(s, &made, group, variable->type);
    }
    OB_RTINST* page_object = object_in(&made);
    if (!page_object)
        return -1;
    // The variable is set before the window is created, so script run during creation can already
    // use it. It is not reset when a later step answers -1.
    ot_assign_lvalue_obinst(s, variable, page_object, 0);
    ot_refpak_written(s, pack);
    auto* page = static_cast<CTLDATA*>(qwstg_alc(s->storage, sizeof(CTLDATA), nullptr));
    if (!page)
        return -1;
    memset(page, 0, sizeof *page);
    if (!FN_FieldGetByClass(s, page_object, ob_get_obinst_system_class(s, page_object), page) ||
        code_of(page) != FN_CLASS_USER_OBJECT) {
        FN_CtlFreeKindData(s, page);
        qwstg_fee(s->storage, page);
        return -1;
    }
    // The position from the object's definition is dropped, since FN_TabResize places the page in
    // the display area.
    page->x = page->y = 0;
    // An extra reference holds the object while creation runs, even if script clears the variable
    // in the meantime; it is given back at the end on both outcomes.
    OB_RTINST* hold = page_object;
    ob_insert_inst_ref_dbg(s, page_object, &hold, kReferenceSource, kReferenceLine);
    const bool on_demand = creates_on_demand(tab);
    if (on_demand)
        SetPropA(tab->hwnd, kCreateOnDemandProperty, reinterpret_cast<HANDLE>(1));
    const long created = FN_CtlCreate(s, page, tab->hwnd);
    if (on_demand)
        RemovePropA(tab->hwnd, kCreateOnDemandProperty);
    long result = -1;
    if (created) {
        FN_UserObjectLink(s, tab, page);
        // Marks the constructor as done, so the page's first showing does not fire it again
        // through create_page_controls.
        if (!on_demand && !with_parameter)
            set_page_word(page, FN_PAGE_CONSTRUCTED, 1);
        FN_TabResize(s, tab);
        const long at = page_word(page, FN_PAGE_TAB_INDEX);
        // Moves the page only towards the front. If it was linked as tab 3, index 2 moves it to
        // position 1, while index 4, index 0 or anything larger leaves it where it is.
        if (index - 1 >= 0 && index - 1 < at) {
            FN_TabMoveItem(s, tab, at, index - 1);
            FN_CtlArrayRebuild(s, tab);
        }
        result = 1;
    } else {
        // No window came into being, so the record is taken apart here: children first, then its
        // own data, then the record itself, which holds the pointers to both.
        FN_CtlFreeAll(s, page->first_child);
        page->first_child = nullptr;
        FN_CtlFreeKindData(s, page);
        qwstg_fee(s->storage, page);
    }
    if (hold)
        ob_clear_instance_ref(s, &hold);
    return result;
}

// Arguments are taken strictly in script order: variable, parameter, class name, index. The
// argument count alone tells whether a class name is present: 3 for OpenTab, 4 with a parameter. A
// null index or name, or a variable not passed by reference, gives a null answer and opens
// nothing.
long open_tab(obthis* s, unsigned long argc, bool with_parameter)
{
    const CalledOnTab on = called_on_tab(s);
    OT_DATA_NODE* ref = ot_get_next_lvalue_arg(s, nullptr);
    OT_REFPAK* pack = ref && ot_node_is_byref(ref) ? static_cast<OT_REFPAK*>(ot_node_ptr(ref)) : nullptr;
    OT_DATA_NODE* variable = pack ? ot_refpak_target(s, pack) : nullptr;
    OT_DATA_NODE* parameter = with_parameter ? ot_get_next_evaled_arg(s) : nullptr;
    const bool named = argc == (with_parameter ? 4u : 3u);
    ArgData name = named ? next_arg_data(s) : ArgData{nullptr, nullptr, false};
    int index_null = 0;
    const long index = ot_get_intarg(s, &index_null);
    long answer;
    if (!variable || index_null || name.null) {
        answer = return_int(s, 0, true);
    } else {
        // Set or cleared before the page is opened, so script running during creation sees this
        // call's parameter and not one left from an earlier call.
        if (with_parameter)
            FN_MessageSetParm(s, parameter);
        else
            FN_MessageClearParms(s);
        const long result = open_page(s, on, pack, variable, named ? static_cast<const char*>(name.data) : nullptr,
                                      index, with_parameter);
        // A null parameter makes the answer null, although the page has been opened if possible.
        answer = return_int(s, result, with_parameter && parameter && ot_node_is_null(parameter));
    }
    LMI_StopRuntimeWorkUnit(s, s->storage);
    release(s, parameter);
    if (named)
        release_arg(s, name);
    return answer;
}

// The page of the user object called on: its record when it is a tab page.
CTLDATA* page_called_on(obthis* s)
{
    OB_RTINST* object = nullptr;
    int flag = 0;
    ot_get_curr_obinst_expr(s, &object, &flag);
    CTLDATA* r = object ? FN_CtlFromObInst(s, object) : nullptr;
    return is_page(r) ? r : nullptr;
}

}  // namespace

}  // namespace qw::builtins

using namespace qw::builtins;

extern "C" {

long QWAPI fnTCMoveTab(obthis* s, unsigned long)
{
    if (!s)
        return 0;
    const CalledOnTab on = called_on_tab(s);
    int from_null = 0, to_null = 0;
    const long from = ot_get_intarg(s, &from_null);
    const long to = ot_get_intarg(s, &to_null);
    if (from_null || to_null)
        return return_int(s, 0, true);
    // FN_TabMoveItem leaves the control array alone, so it is rebuilt here once the move has
    // succeeded.
    if (!on.record || FN_TabMoveItem(s, on.record, from - 1, to - 1) != 1)
        return return_int(s, -1, false);
    FN_CtlArrayRebuild(s, on.record);
    return return_int(s, 1, false);
}

long QWAPI fnTCOpenTab(obthis* s, unsigned long argc) { return s ? open_tab(s, argc, false) : 0; }

long QWAPI fnTCOpenTabWithParm(obthis* s, unsigned long argc) { return s ? open_tab(s, argc, true) : 0; }

long QWAPI fnTCCloseTab(obthis* s, unsigned long)
{
    if (!s)
        return 0;
    const CalledOnTab on = called_on_tab(s);
    int null = 0;
    OB_RTINST* object = nullptr;
    ot_get_obinstarg(s, &object, &null);
    if (null)
        return return_int(s, 0, true);
    CTLDATA* page = object ? FN_CtlFromObInst(s, object) : nullptr;
    // The page must be a direct child of this very tab control; a page of another tab control
    // answers -1.
    if (!on.record || !page || !page->hwnd || GetParent(page->hwnd) != on.record->hwnd)
        return return_int(s, -1, false);
    // Uses the stored index while it still matches the tabs; after the record is gone, the
    // renumbering closes the gap for the pages behind it.
    SendMessageA(on.record->hwnd, TCM_DELETEITEM, static_cast<WPARAM>(page_word(page, FN_PAGE_TAB_INDEX)), 0);
    const long result = FN_UserObjectClose(s, page);
    renumber_pages(on.record);
    return return_int(s, result, false);
}

long QWAPI fnTCSelectTab(obthis* s, unsigned long)
{
    if (!s)
        return 0;
    const CalledOnTab on = called_on_tab(s);
    // Taken without conversion because the type chooses the search: a string is a class name, an
    // object is the page itself, a number is a position from 1.
    OT_DATA_NODE* arg = ot_get_next_evaled_arg_no_convert(s);
    if (!arg || ot_node_is_null(arg)) {
        release(s, arg);
        return return_int(s, 0, true);
    }
    long position = -1;
    if (on.record) {
        const long count = tab_count(on.record);
        if (arg->type == OT_TYPE_STRING) {
            const auto* wanted = static_cast<const unsigned char*>(ot_node_ptr(arg));
            long k = 0;
            for (CTLDATA* page = on.record->first_child; page; page = page->next_sibling, ++k) {
                const char* name = page->object ? ob_get_obinst_class_name(s, page->object) : nullptr;
                if (name && wanted && _mbsicmp(reinterpret_cast<const unsigned char*>(name), wanted) == 0)
                    break;
            }
            // When no page matches, k has run to the end of the list. With three pages and three
            // tabs it is 3, which fails the range test below and gives -1.
            position = k;
        } else if (OB_RTINST* wanted = object_in(arg)) {
            long k = 0;
            for (CTLDATA* page = on.record->first_child; page && page->object != wanted; page = page->next_sibling)
                ++k;
            position = k;
        } else if (is_number_type(arg->type)) {
            position = ot_get_long_value(s, arg) - 1;
        }
        if (position >= 0 && position < count) {
            FN_TabSetCurSel(s, on.record, position);
            release(s, arg);
            return return_int(s, 1, false);
        }
    }
    release(s, arg);
    return return_int(s, -1, false);
}

long QWAPI fnPageCreated(obthis* s, unsigned long)
{
    if (!s)
        return 0;
    const CTLDATA* page = page_called_on(s);
    return return_bool(s, page && page_word(page, FN_PAGE_CONTROLS_MADE), false);
}

long QWAPI fnCreatePage(obthis* s, unsigned long)
{
    if (!s)
        return 0;
    CTLDATA* page = page_called_on(s);
    // Controls already made answer -1, so repeated calls neither duplicate them nor fire the
    // constructor again.
    if (!page || page_word(page, FN_PAGE_CONTROLS_MADE))
        return return_int(s, -1, false);
    create_page_controls(s, page, false);
    return return_int(s, 1, false);
}

}  // extern "C"
