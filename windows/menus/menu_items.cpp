// Items of live menus: where an item is addressed (by position or command id, one further right
// when a maximised MDI sheet's system-menu item stands first in the frame's bar), enabling,
// showing and hiding with the renumbering of the containing menu; the menu messages of a window
// (WM_COMMAND, WM_MENUSELECT, WM_INITMENUPOPUP, WM_HELP) firing the item's events; the menu
// accessors of the window-layer records; a window's menu made at creation and released with it;
// and the menu class's built-ins Check, UnCheck, Enable, Disable and PopMenu.
//
// Relies on the menu lists and builders of this folder, the event firing of windows/events, the
// interpreter's argument interface and FN_ConvertUnits through the layer's convert-units row.
#include "windows/windowlayer.h"

#include <string.h>

#include "controls/controls.h"
#include "diagnostics/ide/ide.h"
#include "interpreter/interpreter.h"
#include "objects/instances/local/local.h"
#include "windows/procedure/window_record.h"
#include "windows/records/layer_state.h"

namespace qw::windows {

namespace {

constexpr unsigned long kEnabledField = 5, kCheckedField = 6, kMicroHelpField = 11;
constexpr long kToolbarEnabledState = 5;
// The bars laid out once their menu built them: erase the side windows, only when pending.
constexpr int kToolbarLayoutFlags = 0x0A;
constexpr UINT kMenuClosed = 0xFFFF;
enum { kUnitsToPixelsX = 3, kUnitsToPixelsY = 4 };
constexpr DWORD kRightToLeft = WS_EX_RIGHT;
constexpr UINT kRightOrder = MFT_RIGHTORDER;

// The MDI client and the frame of a window that is an MDI frame or sheet; false for others.
bool mdi_of(HWND window, HWND* client, HWND* frame)
{
    FN_WINDOW_REC* wr = window_record(window);
    if (!wr)
        return false;
    if (wr->kind == FN_WND_MDI_FRAME) {
        *frame = window;
        *client = GetDlgItem(window, kMdiClientId);
    } else if (wr->kind == FN_WND_MDI_SHEET) {
        *client = GetParent(window);
        *frame = *client ? GetParent(*client) : nullptr;
    } else {
        return false;
    }
    return *client && *frame;
}

HWND active_sheet(HWND client, BOOL* maximised)
{
    *maximised = FALSE;
    return client ? reinterpret_cast<HWND>(
                        SendMessageA(client, WM_MDIGETACTIVE, 0, reinterpret_cast<LPARAM>(maximised)))
                  : nullptr;
}

// A maximised sheet's system-menu item stands at position 0 of the frame's bar.
bool sheet_item_first(HWND owner)
{
    HWND client = nullptr, frame = nullptr;
    if (!mdi_of(owner, &client, &frame))
        return false;
    BOOL maximised = FALSE;
    return active_sheet(client, &maximised) && maximised;
}

void redraw_bar(HWND window)
{
    FN_WINDOW_REC* wr = window_record(window);
    if (wr && wr->kind == FN_WND_MDI_SHEET) {
        HWND client = GetParent(window);
        window = client ? GetParent(client) : window;
    }
    if (window && IsWindow(window))
        DrawMenuBar(window);
}

long set_return_int(obthis* s, long value, bool null)
{
    OT_DATA_NODE node = {static_cast<unsigned long>(value) & 0xFFFF, OT_FLAGS_INLINE16, OT_TYPE_INT};
    if (null)
        node.flags |= OT_FLAG_NULL;
    ot_set_return_val(s, &node);
    return 1;
}

OB_RTINST* current_object(obthis* s)
{
    OB_RTINST* object = nullptr;
    int flag = 0;
    ot_get_curr_obinst_expr(s, &object, &flag);
    return object;
}

long check(obthis* s, bool on)
{
    OB_RTINST* menu = current_object(s);
    FN_MENU_ITEM* r = FN_ActMenuFindByInst(s, menu);
    long answer = -1;
    if (r && r->visible && !(r->flags & (FN_MENU_HAS_ITEMS | FN_MENU_SEPARATOR)) &&
        CheckMenuItem(r->menu, r->id, MF_BYCOMMAND | (on ? MF_CHECKED : MF_UNCHECKED)) != static_cast<DWORD>(-1)) {
        r->flags = static_cast<unsigned short>(on ? r->flags | FN_MENU_CHECKED : r->flags & ~FN_MENU_CHECKED);
        set_object_long_field(menu, kCheckedField, on ? 1 : 0);
        answer = 1;
    }
    return set_return_int(s, answer, false);
}

long enable(obthis* s, bool on)
{
    OB_RTINST* menu = current_object(s);
    if (menu)
        set_object_long_field(menu, kEnabledField, on ? 1 : 0);
    long answer = -1;
    for (FN_MENU_ITEM* r = FN_ActMenuFindByInstEx(s, menu, 1); r; r = FN_ActMenuFindByInstEx(s, menu, 0))
        answer = FN_MenuItemEnable(s, r, on ? 0 : 1);
    return set_return_int(s, answer, false);
}

long fire_item(obthis* s, FN_MENU_ITEM* r, unsigned short slot)
{
    if (!r || !r->enabled || !r->object)
        return 0;
    return FN_EvtFireSlot(s, r->object, slot) == FN_EVT_RAN ? 1 : 0;
}

// The window a pop-up menu belongs to: the session's top window, else the window of the running
// event, else the active window, whichever the active window is or holds.
HWND popup_owner(FN_RUNTIME_REC* rec)
{
    HWND active = GetActiveWindow();
    auto fits = [&](HWND w) { return w && (active == w || (active && IsChild(active, w))); };
    HWND owner = rec->frame_window;
    if (!fits(owner))
        owner = rec->event_window;
    if (!fits(owner) && active)
        owner = active;
    return owner;
}

}  // namespace

// A window's menu at creation: its bar (the block's), the accelerator table built and the window
// record keeping both; a non-sheet shows the bar and makes its accelerators the session's.
void attach_window_menu(obthis* s, HWND window, FN_WINDOW_CREATION* block, bool sheet)
{
    FN_RUNTIME_REC* rec = record_of(s);
    FN_WINDOW_REC* wr = window_record(block->record);
    if (!rec || !wr)
        return;
    if (!block->menu_bar) {
        // A sheet without a menu of its own shows its frame's.
        HWND client = sheet ? GetParent(window) : nullptr;
        if (FN_WINDOW_REC* frame = client ? window_record(GetParent(client)) : nullptr) {
            wr->menu = frame->menu;
            wr->accelerators = frame->accelerators;
            wr->window_menu = frame->window_menu;
        }
        return;
    }
    HACCEL accelerators = FN_MenuBuildAccelerators(s, block, window);
    if (block->record->ex_style & kRightToLeft) {
        MENUITEMINFOA info = {};
        info.cbSize = sizeof info;
        info.fMask = MIIM_FTYPE;
        if (GetMenuItemInfoA(block->menu_bar, 0, TRUE, &info)) {
            info.fType |= kRightOrder;
            SetMenuItemInfoA(block->menu_bar, 0, TRUE, &info);
        }
    }
    if (!sheet) {
        SetMenu(window, block->menu_bar);
        rec->accelerators = accelerators;
    }
    wr->menu = block->menu_bar;
    wr->accelerators = accelerators;
    if (sheet || wr->kind == FN_WND_MDI_FRAME) {
        // The pop-up that lists the sheets: the one at the block's position, else the last but one.
        const int count = GetMenuItemCount(block->menu_bar);
        const long position = block->window_menu_position;
        HMENU listing = position != -1 ? GetSubMenu(block->menu_bar, position) : nullptr;
        if (!listing)
            listing = GetSubMenu(block->menu_bar, count < 2 ? 0 : count - 2);
        wr->window_menu = listing;
        // The bars of the menu's items, built while the block still holds the item records and
        // after the records know their window (the accelerators gave it to them).
        static_assert(offsetof(FN_WINDOW_CREATION, menu_items) - offsetof(FN_WINDOW_CREATION, menu_bar) ==
                              offsetof(QW_TOOLBAR_MENU, items) &&
                          offsetof(FN_WINDOW_CREATION, item_count) - offsetof(FN_WINDOW_CREATION, menu_bar) ==
                              offsetof(QW_TOOLBAR_MENU, count),
                      "the creation block's menu part is the toolbars' menu record");
        if (ToolBar* set = FN_ToolBarOfWindow(window)) {
            FN_ToolBarFromMenu(s, window, reinterpret_cast<const QW_TOOLBAR_MENU*>(&block->menu_bar));
            FN_ToolBarSize(set, kToolbarLayoutFlags);
        }
    }
    FN_MenuFreeItems(s, block);
}

// The menu made for a window whose creation failed: its records and the bar go.
void drop_window_menu(obthis* s, FN_WINDOW_CREATION* block)
{
    if (!block->menu_bar)
        return;
    FN_ActMenuRemove(s, FN_MENU_NO_OWNER);
    DestroyMenu(block->menu_bar);
    block->menu_bar = nullptr;
    FN_MenuFreeItems(s, block);
}

// At the window's release: its item records and accelerator table.
void release_window_menu(obthis* s, HWND window)
{
    FN_ActMenuRemove(s, window);
    FN_RUNTIME_REC* rec = record_of(s);
    FN_WINDOW_REC* wr = window_record(window);
    // A sheet that shows its frame's menu shares the frame's table.
    HWND client = wr && wr->kind == FN_WND_MDI_SHEET ? GetParent(window) : nullptr;
    FN_WINDOW_REC* frame = client ? window_record(GetParent(client)) : nullptr;
    if (frame && frame->accelerators == wr->accelerators)
        wr->accelerators = nullptr;
    if (wr && wr->accelerators) {
        if (rec && rec->accelerators == wr->accelerators)
            rec->accelerators = nullptr;
        DestroyAcceleratorTable(wr->accelerators);
        wr->accelerators = nullptr;
    }
}

}  // namespace qw::windows

using namespace qw::windows;

extern "C" {

long QWAPI FN_MenuItemLocate(obthis* s, FN_MENU_ITEM* record, HWND* window)
{
    if (!record)
        return 0;
    HWND owner = record->owner;
    if (window)
        *window = owner;
    const bool by_position = (record->flags & FN_MENU_HAS_ITEMS) != 0;
    long located = by_position ? record->position : record->id;
    HWND client = nullptr, frame = nullptr;
    if (record->top_level && s && mdi_of(owner, &client, &frame)) {
        BOOL maximised = FALSE;
        if (active_sheet(client, &maximised)) {
            FN_WINDOW_REC* wr = window_record(owner);
            if (window && wr && wr->menu == record->top_menu)
                *window = frame;
            char text[2] = "";
            if (by_position && GetMenuStringA(record->top_menu, 0, text, sizeof text, MF_BYPOSITION) == 0)
                ++located;
        }
    }
    return located & 0xFFFF;
}

long QWAPI FN_MenuItemEnable(obthis* s, FN_MENU_ITEM* record, long disable)
{
    if (!record)
        return -1;
    if (record->flags & FN_MENU_SEPARATOR)
        return 1;
    long answer = 1;
    HWND located_window = record->owner;
    if (record->visible) {
        const UINT at = static_cast<UINT>(FN_MenuItemLocate(s, record, &located_window));
        const UINT how = ((record->flags & FN_MENU_HAS_ITEMS) ? MF_BYPOSITION : MF_BYCOMMAND) |
                         (disable ? MF_GRAYED : MF_ENABLED);
        if (EnableMenuItem(record->menu, at, how) == static_cast<BOOL>(-1))
            answer = -1;
    }
    record->enabled = disable ? 0 : 1;
    record->flags = static_cast<unsigned short>(disable ? record->flags | FN_MENU_DISABLED
                                                        : record->flags & ~FN_MENU_DISABLED);
    if (record->object)
        set_object_long_field(record->object, kEnabledField, disable ? 0 : 1);
    if (record->visible && record->top_level)
        redraw_bar(located_window);
    FN_ToolBarSyncMenu(s, record, kToolbarEnabledState);
    return answer;
}

void QWAPI FN_MenuRenumber(obthis*, FN_MENU_ITEM* record)
{
    if (!record)
        return;
    long position = 0;
    for (FN_MENU_ITEM* r = record->first_in_menu ? record->first_in_menu : record; r; r = r->next_in_menu) {
        r->position = r->visible ? position++ : -1;
        if (r->flags & FN_MENU_HAS_ITEMS)
            r->id = static_cast<unsigned short>(r->position);
    }
}

void QWAPI FN_MenuItemSetVisible(obthis* s, FN_MENU_ITEM* record, long visible)
{
    if (!record || (record->visible != 0) == (visible != 0))
        return;
    const UINT shift = record->top_level && sheet_item_first(record->owner) ? 1 : 0;
    if (visible) {
        record->visible = 1;
        FN_MenuRenumber(s, record);
        MENUITEMINFOA info = {};
        info.cbSize = sizeof info;
        info.fMask = MIIM_DATA | MIIM_TYPE | MIIM_STATE | (record->sub_menu ? MIIM_SUBMENU : MIIM_ID);
        info.fType = record->flags & FN_MENU_TYPE_MASK;
        info.fState = record->flags & FN_MENU_STATE_MASK;
        info.dwItemData = reinterpret_cast<ULONG_PTR>(record);
        info.hSubMenu = record->sub_menu;
        info.wID = record->sub_menu ? 0 : record->id;
        if (!(info.fType & MFT_SEPARATOR))
            info.dwTypeData = record->text ? record->text : const_cast<char*>("");
        InsertMenuItemA(record->menu, static_cast<UINT>(record->position) + shift, TRUE, &info);
    } else {
        RemoveMenu(record->menu, static_cast<UINT>(record->position) + shift, MF_BYPOSITION);
        record->visible = 0;
        FN_MenuRenumber(s, record);
    }
    if (record->top_level)
        redraw_bar(record->owner);
}

void QWAPI FN_MenuHelpText(obthis* s, FN_MENU_ITEM* record, HWND window, unsigned long flags)
{
    FN_WINDOW_REC* wr = window_record(window);
    if (wr && wr->kind == FN_WND_MDI_SHEET) {
        HWND client = GetParent(window);
        wr = window_record(client ? GetParent(client) : nullptr);
    }
    if (!wr || !wr->status_line || !IsWindow(wr->status_line))
        return;
    const char* help = nullptr;
    if (s && record && flags != kMenuClosed && record->object)
        help = static_cast<const char*>(ob_get_ptr_field(s, record->object, kMicroHelpField));
    SetWindowTextA(wr->status_line, help ? help : "");
}

long QWAPI FN_MenuEvent(HWND window, UINT message, WPARAM wparam, LPARAM lparam)
{
    CTLDATA* w = FN_CtlFromHwnd(window);
    FN_WINDOW_REC* wr = window_record(w);
    obthis* s = w ? w->session : nullptr;
    FN_RUNTIME_REC* rec = record_of(s);
    if (!wr || !rec)
        return 0;
    if (wr->kind == FN_WND_MDI_FRAME) {
        BOOL maximised = FALSE;
        if (HWND sheet = active_sheet(GetDlgItem(window, kMdiClientId), &maximised))
            if (const LRESULT answer = SendMessageA(sheet, message, wparam, lparam))
                return static_cast<long>(answer);
    }
    switch (message) {
    case WM_MENUSELECT: {
        const UINT flags = HIWORD(wparam);
        FN_MENU_ITEM* r = nullptr;
        if (!(flags == kMenuClosed && !lparam) && !(flags & MF_SEPARATOR)) {
            auto* menu = reinterpret_cast<HMENU>(lparam);
            r = (flags & MF_POPUP) ? FN_ActMenuFindBySubMenu(s, window, GetSubMenu(menu, LOWORD(wparam)))
                                   : FN_ActMenuFindById(s, LOWORD(wparam));
        }
        FN_MenuHelpText(s, r, window, flags);
        return fire_item(s, r, FN_SLOT_MENU_SELECTED);
    }
    case WM_COMMAND: {
        const long fired = fire_item(s, FN_ActMenuFindById(s, LOWORD(wparam)), FN_SLOT_MENU_CLICKED);
        if (wr->kind == FN_WND_MDI_FRAME)
            FN_MenuHelpText(s, nullptr, window, kMenuClosed);
        return fired;
    }
    case WM_INITMENUPOPUP: {
        FN_MENU_ITEM* r = FN_ActMenuFindBySubMenu(s, window, reinterpret_cast<HMENU>(wparam));
        const long saved = rec->menu_initialising;
        rec->menu_initialising = 1;
        const long fired = fire_item(s, r, FN_SLOT_MENU_CLICKED);
        rec->menu_initialising = saved;
        return fired;
    }
    default:
        return 0;
    }
}

HMENU QWAPI FN_RtWndMenu(HWND window)
{
    FN_WINDOW_REC* wr = window_record(window);
    return wr ? wr->menu : nullptr;
}

HACCEL QWAPI FN_RtWndAccel(HWND window)
{
    FN_WINDOW_REC* wr = window_record(window);
    return wr ? wr->accelerators : nullptr;
}

const char* QWAPI FN_RtWndMenuSelect(HWND window, WPARAM wparam, HMENU menu)
{
    CTLDATA* w = FN_CtlFromHwnd(window);
    obthis* s = w ? w->session : nullptr;
    const UINT flags = HIWORD(wparam);
    if (!s || flags == kMenuClosed || (flags & MF_SEPARATOR))
        return nullptr;
    FN_MENU_ITEM* r = (flags & MF_POPUP) ? FN_ActMenuFindBySubMenu(s, window, GetSubMenu(menu, LOWORD(wparam)))
                                         : FN_ActMenuFindById(s, LOWORD(wparam));
    return r && r->object ? static_cast<const char*>(ob_get_ptr_field(s, r->object, kMicroHelpField)) : nullptr;
}

void* QWAPI FN_RtMenuInfo(obthis* s, long* count) { return FN_ActMenuInfo(s, count); }

long QWAPI fnCheck(obthis* s, unsigned long) { return s ? check(s, true) : 0; }
long QWAPI fnUnCheck(obthis* s, unsigned long) { return s ? check(s, false) : 0; }
long QWAPI fnEnable(obthis* s, unsigned long) { return s ? enable(s, true) : 0; }
long QWAPI fnDisable(obthis* s, unsigned long) { return s ? enable(s, false) : 0; }

long QWAPI fnPopMenu(obthis* s, unsigned long)
{
    if (!s)
        return 0;
    int x_null = 0, y_null = 0;
    long x = ot_get_intarg(s, &x_null);
    long y = ot_get_intarg(s, &y_null);
    if (x_null || y_null)
        return set_return_int(s, 0, true);
    FN_RUNTIME_REC* rec = record_of(s);
    OB_RTINST* menu = current_object(s);
    auto* r = rec ? static_cast<FN_MENU_ITEM*>(qwstg_alc(s->storage, sizeof(FN_MENU_ITEM), nullptr)) : nullptr;
    if (!r)
        return set_return_int(s, -1, false);
    if (FN_FieldGetMN(s, menu, r) == 0) {
        FN_MenuItemFree(s, r);
        set_return_int(s, -1, false);
        return rt_error(s, 20502) ? 1 : 0;
    }
    HMENU bar = FN_MenuNewBar(s);
    HWND owner = popup_owner(rec);
    // The pop-up's records are the only ones of the menu-bar list while it is tracked.
    shlist* popups = rec->popup_list;
    rec->popup_list = rec->menubar_list;
    rec->menubar_list = nullptr;
    const bool right = owner && (GetWindowLongA(owner, GWL_EXSTYLE) & kRightToLeft);
    FN_MENU_POPUP_BLOCK block = {r, owner, bar, ob_is_class_inherited(s, ob_get_obinst_class_hndl(s, menu)),
                                 nullptr};
    HMENU popup = bar ? FN_MenuPopupCreate(s, &block, nullptr) : nullptr;
    // The pop-up's records are the only ones in the list now: they are entries of a pop-up menu.
    for (shlist_node* node = rec->menubar_list ? rec->menubar_list->first : nullptr; node; node = node->next)
        if (auto* entry = static_cast<FN_MENU_ITEM*>(node->data))
            entry->kind = FN_MENU_ENTRY_POPUP;
    if (popup) {
        AppendMenuA(bar, MF_POPUP | MF_STRING, reinterpret_cast<UINT_PTR>(popup), "");
        if (right) {
            MENUITEMINFOA info = {};
            info.cbSize = sizeof info;
            info.fMask = MIIM_FTYPE;
            if (GetMenuItemInfoA(bar, 0, TRUE, &info)) {
                info.fType |= kRightOrder;
                SetMenuItemInfoA(bar, 0, TRUE, &info);
            }
        }
        const auto convert = fn_layer_hooks().convert_units;
        POINT at = {convert ? convert(x, kUnitsToPixelsX) : x, convert ? convert(y, kUnitsToPixelsY) : y};
        if (owner)
            ClientToScreen(owner, &at);
        TrackPopupMenu(GetSubMenu(bar, 0), TPM_RIGHTBUTTON | (right ? TPM_RIGHTALIGN : 0), at.x, at.y, 0, owner,
                       nullptr);
        // The chosen item's event runs before the built-in returns.
        MSG msg;
        if (owner && PeekMessageA(&msg, owner, WM_COMMAND, WM_COMMAND, PM_REMOVE))
            DispatchMessageA(&msg);
    }
    FN_ActMenuRemove(s, owner);
    FN_ActMenuMoveAll(s, &rec->popup_list);
    rec->menubar_list = rec->popup_list;
    rec->popup_list = popups;
    if (owner && !FN_ActObjFindByHwnd(s, owner))
        FN_ActMenuRemove(s, owner);
    if (bar)
        DestroyMenu(bar);
    FN_MenuItemFree(s, r);
    return set_return_int(s, 1, false);
}

}  // extern "C"
