// The toolbar set's model: the set, its slots, groups and items, their operations and the
// notifications to the notify window. Relies on the set's storage sub-pool for every record, on
// the layout (toolbar_layout.cpp) to place groups and on the painter to repaint items.
#include <stdio.h>
#include <string.h>

#include <algorithm>
#include <vector>

#include "controls/class_registry.h"
#include "controls/hooks.h"
#include "controls/toolbar.h"
#include "foundation/foundation.h"

using namespace qw::controls::toolbar;

namespace qw::controls::toolbar {

namespace {

// Keeps the lists of groups and items that make up a toolbar set and changes them on request. A
// group belongs to an owner window and points to a slot, which holds the place, visibility and
// caption and may be shared by several groups. Changes mark a group as pending and call relayout
// when it has a window, while pure state changes go to redraw_item. FN_ToolSetActivate decides
// which owner's groups are shown and hands windows from one to another. Records lie in the set's
// pool, so groups are destroyed before the pool is freed, and pointers to freed items are cleared
// from the hot item.
constexpr int kContextMenuId = 301;
constexpr int kCaptionHeight = 13;

// The groups FN_ToolBarShowAll hid, by id: process-wide, as long as the hidden set needs.
std::vector<WORD>& hidden_groups()
{
    // Ids are kept and not pointers, because a group may be destroyed between hiding and showing;
    // find_group then finds nothing and the entry is skipped.
    static std::vector<WORD> ids;
    return ids;
}

// Null text becomes an empty string, so the result is null only when memory runs out. free_string
// is its counterpart.
char* pool_string(ToolBar* set, const char* text)
{
    return qwstg_strdup(set->context, text ? text : "", set->pool);
}

// Takes the pointer by reference and clears it, so freeing twice does no harm.
void free_string(ToolBar* set, char*& text)
{
    if (text)
        qwstg_fee(set->context, text);
    text = nullptr;
}

ToolBarSlot* slot_for(ToolBar* set, int group_class, int bar)
{
    if (bar < 0 || bar > 15)
        return nullptr;
    // With shared slots a frame's bar 0 and a sheet's bar 0 both land on sheet_slots[0] and so
    // have one place and caption. Without sharing the frame uses its own array.
    if (group_class == QWTB_CLASS_FRAME && !(set->flags & QWTB_SHAREDSLOTS))
        return &set->frame_slots[bar];
    return &set->sheet_slots[bar];
}

// Tells whether activating an owner's bars may push this group aside. Frame and sheet bars leave
// each other alone unless the slots are shared; then they all compete.
bool same_kind(const ToolBar* set, const ToolGroup* group, int frame_bars)
{
    if (set->flags & QWTB_SHAREDSLOTS)
        return true;
    return frame_bars ? group->group_class == QWTB_CLASS_FRAME : group->group_class != QWTB_CLASS_FRAME;
}

// Frees what the item holds and then the item, but does not take it out of its group's list. The
// caller has to remove the entry or reset the count, or the list keeps a dead pointer.
void free_item(ToolBar* set, ToolItem* item)
{
    if (item->control)
        DestroyWindow(item->control);
    release_picture(set, item, false);
    release_picture(set, item, true);
    free_string(set, item->text);
    // Runs while the item still exists, because the row is given the address of its menu_item
    // slot.
    if (auto clear = controls_hooks().rows().clear_instance_ref; clear && item->menu_item && set->session)
        clear(set->session, &item->menu_item);
    HotItem& hot = hot_item();
    // The hot item is shared by the process, so a pointer to this item must not survive there.
    if (hot.item == item)
        hot = {};
    qwstg_fee(set->context, item);
}

// Appends a zeroed, visible item at the end of the group and returns null when memory runs out,
// with nothing left behind. It does not ask for a layout; that is up to the caller.
ToolItem* new_item(ToolBar* set, ToolGroup* group, int kind, int id, const char* text)
{
    auto* item = static_cast<ToolItem*>(qwstg_alc(set->context, sizeof(ToolItem), set->pool));
    if (!item)
        return nullptr;
    memset(item, 0, sizeof *item);
    item->kind = static_cast<WORD>(kind);
    item->id = static_cast<WORD>(id);
    item->text = pool_string(set, text);
    item->visible = 1;
    if (!group->items.append(set->context, set->pool, item)) {
        free_string(set, item->text);
        qwstg_fee(set->context, item);
        return nullptr;
    }
    return item;
}

// Items of the owner's groups (all groups when the owner is null), group by group.
template <class F>
void each_owner_item(ToolBar* set, HWND owner, F&& f)
{
    for (ToolGroup* g : set->groups) {
        if (owner && g->owner != owner)
            continue;
        for (ToolItem* item : g->items)
            f(g, item);
    }
}

void redraw_item(ToolBar* set, ToolGroup* group, ToolItem* item, int state)
{
    // When the bar is not shown, has no window or waits for a layout, storing the state is enough,
    // since the later painting uses it.
    if (group->shown && group->window && !(set->flags & QWTB_LAYOUTPENDING))
        repaint_item(set, item, state, group->window);
    else
        item->state = static_cast<WORD>(state);
}

// The item whose command id (or shown id) is id; the list item's own id wins.
ToolItem* list_item_of(ToolGroup* group, const ToolItem* dropdown, int id)
{
    for (ToolItem* item : group->items)
        if (item->parent_dropdown == dropdown && item->id == id)
            return item;
    return nullptr;
}

}  // namespace

void release_picture(ToolBar* set, ToolItem* item, bool down)
{
    HBITMAP& picture = down ? item->down_picture : item->picture;
    int& shared = down ? item->down_picture_shared : item->picture_shared;
    // A shared bitmap goes back to the session, since others may be using it; an own one is
    // deleted. Without session or release row a shared one is just dropped. Afterwards the fields
    // are empty, so a second call does nothing.
    if (picture) {
        if (!shared)
            DeleteObject(picture);
        else if (auto release = controls_hooks().rows().picture_release; release && set->session)
            release(set->session, picture);
    }
    picture = nullptr;
    shared = 0;
    (down ? item->down_transparency : item->transparency) = 0;
}

// Gives the button no picture, unlike FN_ToolItemAddBitmap, and leaves that to the caller. The
// pending flag has to be set before relayout runs.
ToolItem* append_button(ToolBar* set, ToolGroup* group, int id, const char* text)
{
    ToolItem* item = new_item(set, group, QWTI_BUTTON, id, text);
    if (item) {
        group->flags |= QWTG_LAYOUTPENDING;
        if (group->window)
            relayout(set);
    }
    return item;
}

// Accepts a null set and an unknown id and answers null for both, which is why the group
// operations below test its result alone.
ToolGroup* find_group(ToolBar* set, int id)
{
    if (!set)
        return nullptr;
    for (ToolGroup* g : set->groups)
        if (g->id == id)
            return g;
    return nullptr;
}

void notify(ToolBar* set, int code, int low, HWND window)
{
    // Packed as a control's WM_COMMAND: the value in the low word, the code in the high word and
    // the window in lParam. SendMessageA returns after the receiver has handled it, so the
    // receiver may already have changed the set.
    if (set->notify)
        SendMessageA(set->notify, WM_COMMAND, MAKEWPARAM(low, code), reinterpret_cast<LPARAM>(window));
}

void clear_menu_help(ToolBar* set)
{
    // 0xFFFF in the high word with a null menu is how Windows reports a closed menu, so the
    // receiver takes its help text away.
    if (set->notify)
        SendMessageA(set->notify, WM_MENUSELECT, 0xFFFF0000, 0);
}

// A drop-down that shows one of its commands acts as that command; with shown_id 0 the item's own
// id counts.
int item_command(const ToolItem* item)
{
    return item->shown_id ? item->shown_id : item->id;
}

void menu_select(ToolBar* set, const ToolItem* item)
{
    if (!set->notify)
        return;
    int command = item_command(item);
    UINT flags = 0;
    if (item->menu) {
        UINT state = GetMenuState(item->menu, command, MF_BYCOMMAND);
        // GetMenuState answers -1 when the menu lacks the command. Taken as flags, that would set
        // every bit, so the flags stay 0 instead.
        if (state != static_cast<UINT>(-1))
            flags = state & 0xFFFF;
    }
    SendMessageA(set->notify, WM_MENUSELECT, MAKEWPARAM(command, flags | 0x8000),
                 reinterpret_cast<LPARAM>(item->menu));
}

// The text may hold a label and a tip with a comma between: "Save,Save the file" gives "Save the
// file", and "Save" alone serves as both. The result points into the item's text.
const char* item_tip(const ToolItem* item)
{
    if (!item->text)
        return "";
    const char* comma = strchr(item->text, ',');
    return comma ? comma + 1 : item->text;
}

bool item_is_wide(const ToolItem* item)
{
    return item->kind == QWTI_DROPDOWN || item->kind == QWTI_COLOR || item->kind == QWTI_VALUE;
}

void item_tip_update(ToolBar* set, ToolGroup* group, ToolItem* item)
{
    if (!set->tooltip || !group->window)
        return;
    TOOLINFOA info{};
    info.cbSize = TTTOOLINFOA_V1_SIZE;
    info.hwnd = group->window;
    // A tool is known to the tooltip by window and id together. A shown control is identified by
    // its own window handle, other items by their command id, and the wrong form would match no
    // tool.
    if (item->kind == QWTI_CONTROL && item->drop_shown && item->control) {
        info.uFlags = TTF_IDISHWND;
        info.uId = reinterpret_cast<UINT_PTR>(item->control);
    } else {
        info.uId = item->id;
    }
    info.lpszText = const_cast<char*>(item_tip(item));
    SendMessageA(set->tooltip, TTM_UPDATETIPTEXTA, 0, reinterpret_cast<LPARAM>(&info));
}

}  // namespace qw::controls::toolbar

extern "C" {

// Builds an empty set for a client window whose parent becomes the frame and the receiver of
// notifications. It returns null for a bad argument or lack of memory; otherwise the caller ends
// the set with FN_ToolBarUninit.
ToolBar* QWAPI FN_ToolBarInit(qwstg_context* context, obthis* session, HWND client, int bottom_reserve)
{
    if (!context || !client || !IsWindow(client))
        return nullptr;
    register_bar_classes();
    qwstg_subpool* pool = qwstg_new_pool(context);
    if (!pool)
        return nullptr;
    auto* set = static_cast<ToolBar*>(qwstg_alc(context, sizeof(ToolBar), pool));
    if (!set) {
        qwstg_free_pool(context, pool);
        return nullptr;
    }
    // The set starts as zeros, which the lists, slots and id table rely on as their empty state.
    memset(static_cast<void*>(set), 0, sizeof *set);
    set->context = context;
    set->pool = pool;
    set->client = client;
    set->frame = GetParent(client);
    set->notify = set->frame;
    set->bottom_reserve = bottom_reserve;
    // A frame without a control record belongs to no script: the set has no session.
    auto hook = controls_hooks().rows().control_record;
    set->session = hook && set->frame && hook(set->frame) ? session : nullptr;
    // Zero could be taken for an id, so "no group pressed" is -1.
    set->pressed_group = -1;
    set->module = qw::controls::module_instance();
    set->frame_module = reinterpret_cast<HINSTANCE>(GetWindowLongPtrA(set->frame, GWLP_HINSTANCE));
    set->menu = LoadMenuA(set->module, MAKEINTRESOURCEA(kContextMenuId));
    set->frame_width = GetSystemMetrics(SM_CXFRAME);
    set->border_width = GetSystemMetrics(SM_CXBORDER);
    set->caption_height = kCaptionHeight;
    create_brushes(set);
    // Metrics come before the faces; FN_ToolBarShowText keeps the same order when it computes them
    // again.
    compute_metrics(set);
    build_faces(set);
    return set;
}

// The menu painter's set: its bars lie in the painter window, which holds the set and a group list
// in its extra words 0 and 4 as a bar window does; no frame, the stored layout. The painter's
// session is a private one with its own window-layer record on this module; the set's script
// session stays empty, so that clicks and drop-downs take the paths of a set without session.
ToolBar* QWAPI FN_ToolBarInitForMenuPainter(HWND window, qwstg_context* context)
{
    // The window needs room for two pointers in its extra words. The second lies at
    // sizeof(LONG_PTR), which is 4 in a 32-bit build and 8 in a 64-bit one.
    if (!window || !IsWindow(window) || GetClassLongA(window, GCL_CBWNDEXTRA) < 2 * static_cast<LONG>(sizeof(LONG_PTR)))
        return nullptr;
    ToolBar* set = FN_ToolBarInit(context, nullptr, window, 0);
    if (!set)
        return nullptr;
    auto* list = static_cast<PoolList<ToolGroup>*>(qwstg_alc(context, sizeof(PoolList<ToolGroup>), set->pool));
    if (!list) {
        // The painter flag is not set yet, so this leaves the window's words untouched, and they
        // were not written either.
        FN_ToolBarUninit(set);
        return nullptr;
    }
    *list = PoolList<ToolGroup>{};
    // FN_ToolBarInit took the window's parent as frame and receiver; both are replaced here, and
    // the painter window gets the notifications itself.
    set->frame = nullptr;
    set->notify = window;
    set->session = nullptr;
    set->frame_module = set->module;
    set->flags |= QWTB_PAINTER;
    if (auto make = controls_hooks().rows().private_session)
        set->private_session = make(set->module);
    // Written last, when the set is complete, so code that reads the words finds a usable set and
    // list.
    SetWindowLongPtrA(window, 0, reinterpret_cast<LONG_PTR>(set));
    SetWindowLongPtrA(window, sizeof(LONG_PTR), reinterpret_cast<LONG_PTR>(list));
    return set;
}

void QWAPI FN_ToolBarUninit(ToolBar* set)
{
    if (!set)
        return;
    // The open list goes first, while the items and faces it could be showing still exist.
    close_dropdown(set);
    // Each destroy takes its group out of the list, so the first entry is a new one each time and
    // the loop ends when the list is empty.
    while (!set->groups.empty())
        FN_ToolGroupDestroy(set, set->groups.at(0)->id);
    delete_faces(set);
    delete_brushes(set);
    if (set->menu)
        DestroyMenu(set->menu);
    // The painter window's words would point into the freed sub-pool.
    if ((set->flags & QWTB_PAINTER) && set->client && IsWindow(set->client) &&
        GetWindowLongPtrA(set->client, 0) == reinterpret_cast<LONG_PTR>(set)) {
        SetWindowLongPtrA(set->client, 0, 0);
        SetWindowLongPtrA(set->client, sizeof(LONG_PTR), 0);
    }
    if (set->private_session)
        if (auto end = controls_hooks().rows().end_private_session)
            end(set->private_session);
    // The set itself lies in the pool, so the context is read out beforehand and nothing may touch
    // the set after the pool is freed.
    qwstg_context* context = set->context;
    qwstg_free_pool(context, set->pool);
}

// Only adds bits. Text and tips mode are switched off by their own functions, and shared slots
// have to be set before the first group is made.
ToolBar* QWAPI FN_ToolBarSetFlags(ToolBar* set, int flags)
{
    if (set)
        set->flags |= static_cast<WORD>(flags);
    return set;
}

void QWAPI FN_ToolBarSetFrame(ToolBar* set, HWND frame)
{
    if (!set)
        return;
    HWND old = set->frame;
    for (ToolGroup* g : set->groups) {
        // Windows with another parent than the old frame are left where they are. The old frame is
        // read before the loop because set->frame changes after it.
        if (g->window && GetParent(g->window) == old)
            SetParent(g->window, frame);
        for (ToolItem* item : g->items)
            if (item->control && GetParent(item->control) == old)
                SetParent(item->control, frame);
    }
    set->frame = frame;
    set->notify = frame;
}

HWND QWAPI FN_ToolBarSetDropDown(ToolBar* set, HWND window)
{
    if (set)
        set->dropdown = window;
    return window;
}

int QWAPI FN_ToolBarShowText(ToolBar* set, int on)
{
    if (!set)
        return 0;
    // The text font is made on first use, before the mode flag and the metrics that follow.
    if (on && !set->text_font)
        FN_ToolBarSetFont(set, nullptr, 0, nullptr, nullptr);
    if (on)
        set->flags |= QWTB_TEXTMODE;
    else
        set->flags &= ~QWTB_TEXTMODE;
    compute_metrics(set);
    build_faces(set);
    // The new sizes take effect with this layout, and the receiver is told once it is done.
    relayout(set);
    notify(set, QWTBN_TEXTMODE, on ? 1 : 0, set->frame);
    return 1;
}

int QWAPI FN_ToolBarShowTips(ToolBar* set, int on)
{
    if (!set)
        return 0;
    if (on)
        set->flags |= QWTB_TIPSMODE;
    else
        set->flags &= ~QWTB_TIPSMODE;
    // The tooltip is switched, not destroyed, so its tools are still there when tips come on
    // again.
    if (set->tooltip)
        SendMessageA(set->tooltip, TTM_ACTIVATE, on ? TRUE : FALSE, 0);
    relayout(set);
    notify(set, QWTBN_TIPSMODE, on ? 1 : 0, set->frame);
    return 1;
}

// The answer is the flag bit itself and not 1, so compare it with zero. The same holds for
// FN_ToolBarTipsMode.
int QWAPI FN_ToolBarTextMode(ToolBar* set) { return set ? set->flags & QWTB_TEXTMODE : 0; }
int QWAPI FN_ToolBarTipsMode(ToolBar* set) { return set ? set->flags & QWTB_TIPSMODE : 0; }
HWND QWAPI FN_ToolBarTipsControl(ToolBar* set) { return set ? set->tooltip : nullptr; }

// Passes the frame's activation on to the floating bars, whose captions would otherwise keep the
// old look. Docked bars are skipped.
void QWAPI FN_ToolBarActivate(ToolBar* set, int active)
{
    if (!set)
        return;
    for (ToolGroup* g : set->groups)
        if (g->window && g->slot->alignment == QWTB_ALIGN_FLOAT) {
            SetWindowLongPtrA(g->window, GWLP_ID, active ? -1 : 0);
            SendMessageA(g->window, WM_NCACTIVATE, active ? TRUE : FALSE, 0);
            InvalidateRect(g->window, nullptr, TRUE);
        }
}

// Brings the buttons' disabled and checked looks in line with the frame's menu, for shown groups.
// With reset set, the down and hot looks are dropped too.
void QWAPI FN_ToolBarInitMenu(ToolBar* set, int reset)
{
    if (!set || !set->frame)
        return;
    HMENU menu = GetMenu(set->frame);
    for (ToolGroup* g : set->groups) {
        if (!g->shown)
            continue;
        for (ToolItem* item : g->items) {
            if (item->id == QWTI_SEPARATOR_ID)
                continue;
            int state = item->state;
            if (reset)
                state &= ~(QWTIS_DOWN | QWTIS_HOT);
            auto menu_bits = [&](int id, int disabled_bit, int checked_bit) {
                UINT s = menu ? GetMenuState(menu, id, MF_BYCOMMAND) : static_cast<UINT>(-1);
                // A command that is not in the menu, or a frame without menu, says nothing about
                // the item, so its state stays.
                if (s == static_cast<UINT>(-1))
                    return;
                // Both bits are cleared first and then set from the menu: an item that was
                // disabled and checked ends with neither when its entry is enabled and unchecked.
                state &= ~(disabled_bit | checked_bit);
                if (s & (MF_GRAYED | MF_DISABLED))
                    state |= disabled_bit;
                if (s & MF_CHECKED)
                    state |= checked_bit;
            };
            // A drop-down follows the command it shows, but is greyed and not disabled, which
            // keeps the two conditions apart.
            if (item->kind == QWTI_DROPDOWN && item->shown_id)
                menu_bits(item->shown_id, QWTIS_GREYED, QWTIS_CHECKED);
            else
                menu_bits(item->id, QWTIS_DISABLED, QWTIS_CHECKED);
            if (state != item->state)
                redraw_item(set, g, item, state);
        }
    }
}

// Hides the windows of shown groups for a while without changing the slots or the shown marks, so
// the model still knows what to bring back.
void QWAPI FN_ToolBarShowAll(ToolBar* set, int show)
{
    if (!set)
        return;
    std::vector<WORD>& hidden = hidden_groups();
    if (!show) {
        for (ToolGroup* g : set->groups) {
            if (!g->shown || !g->window)
                continue;
            hidden.push_back(g->id);
            ShowWindow(g->window, SW_HIDE);
            for (ToolItem* item : g->items)
                if (item->control)
                    ShowWindow(item->control, SW_HIDE);
        }
        return;
    }
    for (WORD id : hidden) {
        ToolGroup* g = find_group(set, id);
        if (!g)
            continue;
        HWND window = g->window;
        if (!window)  // the group lost its window meanwhile: the first shown bar's stands in
            for (ToolGroup* other : set->groups)
                if (other->shown && other->window && other->slot->visible) {
                    window = other->window;
                    break;
                }
        if (window && g->slot->alignment == QWTB_ALIGN_FLOAT)  // above the frame's client
            SetWindowPos(window, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE | SWP_SHOWWINDOW);
        else if (window)
            ShowWindow(window, SW_SHOWNA);
        // A control that the layout did not show, recorded in drop_shown, stays hidden when the
        // bars return.
        for (ToolItem* item : g->items)
            if (item->control && item->drop_shown)
                ShowWindow(item->control, SW_SHOWNA);
    }
    hidden.clear();
    FN_ToolBarSize(set, 2);
}

// Makes a group, attaches it to the slot of its class and bar and returns its id, or 0 on failure.
// Id and slot are claimed after both allocations succeeded, so a failure leaves them unchanged.
long QWAPI FN_ToolGroupCreate(ToolBar* set, const ToolGroupInfo* info)
{
    if (!set || !info)
        return 0;
    ToolBarSlot* slot = slot_for(set, info->group_class, info->bar);
    if (!slot)
        return 0;
    int free_id = -1;
    // The lowest free id is taken: with entries 0 and 1 in use the new id is QWTB_FIRST_GROUP_ID +
    // 2. Ids of destroyed groups therefore come back.
    for (int i = 0; i < QWTB_GROUP_ID_COUNT && free_id < 0; ++i)
        if (!set->ids[i])
            free_id = i;
    if (free_id < 0)  // all hundred ids in use: no group
        return 0;
    auto* g = static_cast<ToolGroup*>(qwstg_alc(set->context, sizeof(ToolGroup), set->pool));
    if (!g)
        return 0;
    memset(static_cast<void*>(g), 0, sizeof *g);
    if (!set->groups.append(set->context, set->pool, g)) {
        qwstg_fee(set->context, g);
        return 0;
    }
    // The first group of a slot sets its place and caption. Later ones join as it is, so a bar the
    // user has moved keeps its place when another sheet opens.
    if (slot->count == 0) {
        slot->visible = info->visible;
        slot->alignment = static_cast<short>(info->alignment);
        slot->docked_alignment = static_cast<short>(info->docked_alignment);
        slot->offset = info->offset;
        slot->row = info->row;
        if (info->row < 0) {
            slot->row = 0;
            slot->offset = 0;
            if (HWND side = side_window(set, info->alignment)) {
                PoolList<ToolGroup>* list = window_groups(side);
                // Starting at -1 makes an empty side give row 0, while rows 0 and 1 give row 2.
                // Without a side window, as for a floating bar, the row stays 0.
                long last = -1;
                for (ToolGroup* other : *list)
                    last = std::max(last, other->slot->row);
                slot->row = last + 1;
            }
        }
        slot->floating = {info->float_left, info->float_top, info->float_width, info->float_height};
        slot->caption = pool_string(set, info->caption);
    }
    ++slot->count;
    set->ids[free_id] = 1;
    g->slot = slot;
    g->id = static_cast<WORD>(QWTB_FIRST_GROUP_ID + free_id);
    g->group_class = info->group_class;
    g->bar = info->bar;
    g->owner = info->owner;
    g->pressed = kNoItem;
    g->flags = static_cast<WORD>(info->flags | QWTG_LAYOUTPENDING);
    // Comes last because it may place the group at once and compares its owner, slot and class,
    // which have to be filled in by then.
    FN_ToolSetActivate(set, info->owner, info->group_class == QWTB_CLASS_FRAME);
    return g->id;
}

// Takes the group off the screen, frees its items and array, releases slot and id and then frees
// the record. An unknown id is ignored, so repeating the call is harmless while the id is unused.
void QWAPI FN_ToolGroupDestroy(ToolBar* set, int group)
{
    ToolGroup* g = find_group(set, group);
    if (!g)
        return;
    // The window is given up first, while the group still has its items and slot.
    if (g->window)
        place_group(set, nullptr, g, 0);
    if (set->pressed_group == g->id)
        set->pressed_group = -1;
    for (ToolItem* item : g->items)
        free_item(set, item);
    if (g->items.data)
        qwstg_fee(set->context, g->items.data);
    // The last group of the slot frees the caption and zeroes the slot; with the count at 0 the
    // next group created on it sets a new place.
    if (--g->slot->count <= 0) {
        free_string(set, g->slot->caption);
        memset(g->slot, 0, sizeof *g->slot);
    }
    set->ids[g->id - QWTB_FIRST_GROUP_ID] = 0;
    set->groups.remove(g);
    HotItem& hot = hot_item();
    if (hot.group == g)
        hot = {};
    qwstg_fee(set->context, g);
}

void QWAPI FN_ToolGroupRemove(ToolBar* set, int group)
{
    ToolGroup* g = find_group(set, group);
    if (!g)
        return;
    // The tips go before the items, because the tooltip's tools stand for items that are about to
    // be freed.
    if (g->window)
        remove_tips(set, g->window);
    for (ToolItem* item : g->items)
        free_item(set, item);
    // Resetting the count drops the freed pointers but keeps the array for new items. Group, slot
    // and window remain.
    g->items.count = 0;
    g->flags |= QWTG_LAYOUTPENDING;
    if (g->window)
        relayout(set);
}

// Lifts the group's pressed buttons. The help text is cleared just when one was really down, so an
// idle bar does not wipe text put there by others.
void QWAPI FN_ToolGroupReset(ToolBar* set, int group)
{
    ToolGroup* g = find_group(set, group);
    if (!g)
        return;
    bool changed = false;
    for (ToolItem* item : g->items)
        if (item->state & QWTIS_DOWN) {
            redraw_item(set, g, item, item->state & ~QWTIS_DOWN);
            changed = true;
        }
    if (changed)
        clear_menu_help(set);
}

// A hidden bar is left as it is. Embedded controls are enabled as windows, since their looks do
// not come from the item's state alone, and separators have no state to change.
void QWAPI FN_ToolGroupEnable(ToolBar* set, int group, int enable)
{
    ToolGroup* g = find_group(set, group);
    if (!g || !g->slot->visible)
        return;
    for (ToolItem* item : g->items) {
        if (item->control)
            EnableWindow(item->control, enable ? TRUE : FALSE);
        if (item->id == QWTI_SEPARATOR_ID)
            continue;
        int state = enable ? item->state & ~QWTIS_DISABLED : item->state | QWTIS_DISABLED;
        if (state != item->state)
            redraw_item(set, g, item, state);
    }
}

// Null means either an unknown group or one without a window at the moment.
HWND QWAPI FN_ToolGroupFind(ToolBar* set, int group)
{
    ToolGroup* g = find_group(set, group);
    return g ? g->window : nullptr;
}

int QWAPI FN_ToolGroupFirst(ToolBar* set)
{
    if (!set)
        return 0;
    // The cursor is one per set, so a second enumeration started inside the first one moves it.
    // FN_ToolGroupNext steps from -1 to index 0.
    set->cursor = -1;
    return FN_ToolGroupNext(set);
}

int QWAPI FN_ToolGroupNext(ToolBar* set)
{
    if (!set)
        return 0;
    for (int i = set->cursor + 1; i < set->groups.count; ++i)
        if (set->groups.at(i)->shown) {
            set->cursor = i;
            return set->groups.at(i)->id;
        }
    // Parking the cursor at the count makes further calls answer 0 until FN_ToolGroupFirst starts
    // again.
    set->cursor = set->groups.count;
    return 0;
}

// Copies the group's own values and its slot's place into out. The caption is the slot's string
// and not a copy, so it must not be freed and holds until the caption changes.
int QWAPI FN_ToolGroupInfo(ToolBar* set, int group, ToolGroupInfo* out)
{
    ToolGroup* g = find_group(set, group);
    if (!g || !out)
        return 0;
    memset(out, 0, sizeof *out);
    out->group_class = g->group_class;
    out->bar = g->bar;
    out->owner = g->owner;
    const ToolBarSlot* s = g->slot;
    out->visible = s->visible;
    out->alignment = static_cast<WORD>(s->alignment);
    out->docked_alignment = static_cast<WORD>(s->docked_alignment);
    out->offset = s->offset;
    out->row = s->row;
    out->float_left = s->floating.left;
    out->float_top = s->floating.top;
    out->float_width = s->floating.right;
    out->float_height = s->floating.bottom;
    out->caption = s->caption;
    out->flags = g->flags;
    return 1;
}

int QWAPI FN_ToolGroupMove(ToolBar* set, int group, int alignment)
{
    ToolGroup* g = find_group(set, group);
    if (!g || alignment < QWTB_ALIGN_LEFT || alignment > QWTB_ALIGN_FLOAT)
        return 0;
    ToolBarSlot* s = g->slot;
    if (s->alignment == alignment)
        return 1;
    // A hidden bar has no window to move, so just the slot changes. The docked side is left out
    // when the bar floats and so still names the last side it was docked on.
    if (!s->visible) {
        if (alignment != QWTB_ALIGN_FLOAT)
            s->docked_alignment = static_cast<short>(alignment);
        s->alignment = static_cast<short>(alignment);
        return 1;
    }
    if (alignment == QWTB_ALIGN_FLOAT) {
        float_group(set, g);
        return 1;
    }
    long last = -1;
    if (HWND side = side_window(set, alignment))
        for (ToolGroup* other : *window_groups(side))
            last = std::max(last, other->slot->row);
    // A newly docked bar goes into a row of its own: with rows 0 and 1 on that side it gets row 2
    // at offset 0.
    dock_group(set, g, alignment, last + 1, 0);
    return 1;
}

void QWAPI FN_ToolGroupSetCaption(ToolBar* set, int group, const char* text)
{
    ToolGroup* g = find_group(set, group);
    if (!g)
        return;
    // The caption belongs to the slot, so other groups on the same slot change with it. A window
    // title is set just for a floating bar.
    free_string(set, g->slot->caption);
    g->slot->caption = pool_string(set, text);
    if (g->window && g->slot->alignment == QWTB_ALIGN_FLOAT)
        SetWindowTextA(g->window, g->slot->caption);
}

// The slot was chosen at creation and stays, even if the new class would have selected the other
// array.
void QWAPI FN_ToolGroupSetClass(ToolBar* set, int group, int group_class)
{
    if (ToolGroup* g = find_group(set, group))
        g->group_class = static_cast<WORD>(group_class);
}

void QWAPI FN_ToolGroupSetRow(ToolBar* set, int group, int row, int offset, int insert)
{
    ToolGroup* g = find_group(set, group);
    if (!g)
        return;
    if (g->window && insert && g->slot->alignment != QWTB_ALIGN_FLOAT)
        for (ToolGroup* other : *window_groups(g->window))
            if (other->slot->row >= row)
                ++other->slot->row;
    g->slot->row = row;
    g->slot->offset = offset;
    if (g->window) {
        // The window's group list must follow the new rows before relayout walks it.
        sort_window(g->window);
        g->flags |= QWTG_LAYOUTPENDING;
        relayout(set);
    }
}

int QWAPI FN_ToolGroupShow(ToolBar* set, int group, int visible, int notify_frame)
{
    ToolGroup* g = find_group(set, group);
    if (!g)
        return 0;
    // Visibility is compared as true or false, so 1 against another non-zero value is no change.
    // The answer is 1 when the group exists, changed or not.
    if ((g->slot->visible != 0) != (visible != 0))
        toggle_shown(set, g, notify_frame);
    return 1;
}

// Orders groups by row, then offset, then class, then bar, so bars with equal places still have a
// fixed order. Comparing instead of subtracting avoids overflow.
int QWAPI FN_ToolGroupComp(void* a, void* b)
{
    const auto* x = static_cast<const ToolGroup*>(a);
    const auto* y = static_cast<const ToolGroup*>(b);
    auto cmp = [](long p, long q) { return p < q ? -1 : p > q ? 1 : 0; };
    if (int c = cmp(x->slot->row, y->slot->row))
        return c;
    if (int c = cmp(x->slot->offset, y->slot->offset))
        return c;
    if (int c = cmp(x->group_class, y->group_class))
        return c;
    return cmp(x->bar, y->bar);
}

ToolItem* QWAPI FN_ToolItemAddBitmap(ToolBar* set, int group, int id, const char* text, HBITMAP bitmap)
{
    ToolGroup* g = find_group(set, group);
    if (!g)
        return nullptr;
    ToolItem* item = new_item(set, g, QWTI_BUTTON, id, text);
    if (!item)
        return nullptr;
    if (id != QWTI_SEPARATOR_ID) {
        if (bitmap) {
            // The caller's bitmap is recoloured and then belongs to the item: the shared mark is
            // 0, so release_picture deletes it. The caller must not delete it as well. For a
            // separator the bitmap is not taken over.
            shBitmapColorMap3D(set->context, set->pool, bitmap);
            item->picture = bitmap;
        } else {
            item->picture = load_picture(set, id, g->owner);
        }
    }
    g->flags |= QWTG_LAYOUTPENDING;
    if (g->window)
        relayout(set);
    return item;
}

ToolItem* QWAPI FN_ToolItemAddControl(ToolBar* set, int group, const ToolControlInfo* info, const char* text)
{
    ToolGroup* g = find_group(set, group);
    if (!g || !info)
        return nullptr;
    ToolItem* item = new_item(set, g, info->kind, info->id, text);
    if (!item)
        return nullptr;
    // Set before the picture is loaded further down, because item_command prefers it to the item's
    // own id.
    item->shown_id = info->shown_id;
    if (info->kind == QWTI_CONTROL && info->class_name) {
        DWORD style = info->style;
        if (!g->window)
            style &= ~WS_VISIBLE;
        item->visible = (info->style & WS_VISIBLE) ? 1 : 0;
        // A width or height below 1 means the caller gave no size; the control is then made 100 by
        // 22 and marked.
        item->no_size = info->width < 1 || info->height < 1;
        int w = item->no_size ? 100 : info->width;
        int h = item->no_size ? 22 : info->height;
        // Created hidden and left of the frame's visible area, at x = -w - 10, so it does not
        // flash up before the layout puts it in place. If creation fails, the item stays without a
        // control.
        item->control = CreateWindowExA(WS_EX_CLIENTEDGE, info->class_name, "",
                                        (style | WS_CHILD | WS_CLIPSIBLINGS) & ~WS_VISIBLE, -w - 10, 0, w, h,
                                        set->frame, reinterpret_cast<HMENU>(static_cast<UINT_PTR>(info->id)),
                                        set->frame_module, nullptr);
        if (item->control) {
            SendMessageA(item->control, WM_SETFONT, reinterpret_cast<WPARAM>(set->control_font), 0);
            RECT r;
            GetWindowRect(item->control, &r);
            // Uses the real height, since a control may choose another one than asked for. A
            // window 22 high gives 11; the combo box case takes off two border widths, so with a
            // border of 1 it gives 9.
            item->centre_offset = (r.bottom - r.top) / 2;
            if (!lstrcmpiA(info->class_name, "combobox") && !(info->style & 0x10))
                item->centre_offset -= 2 * set->border_width;
        }
        g->flags |= QWTG_CONTROLS;
    } else if (info->kind != QWTI_CONTROL) {
        item->picture = load_picture(set, item_command(item), g->owner);
    }
    g->flags |= QWTG_LAYOUTPENDING;
    if (g->window)
        relayout(set);
    return item;
}

// Works in two ways. With text, the item gets that text, the shown command and its picture.
// Without text, id names a drop-down or one of its list items, and shown_id picks the choice of
// that drop-down.
void QWAPI FN_ToolItemSetItem(ToolBar* set, HWND owner, int id, int shown_id, const char* text)
{
    if (!set)
        return;
    each_owner_item(set, owner, [&](ToolGroup* g, ToolItem* item) {
        if (item->id != id)
            return;
        if (text) {
            item->shown_id = static_cast<WORD>(shown_id);
            free_string(set, item->text);
            item->text = pool_string(set, text);
            release_picture(set, item, false);
            item->picture = load_picture(set, shown_id, g->owner);
        } else {
            // A list item stands for its button, so callers can pass the chosen item's id twice
            // and reach the drop-down.
            ToolItem* dropdown = item->parent_dropdown ? item->parent_dropdown : item;
            if (ToolItem* choice = list_item_of(g, dropdown, shown_id)) {
                dropdown->choice = choice;
                dropdown->shown_id = choice->id;
            } else {
                dropdown->shown_id = static_cast<WORD>(shown_id);
            }
        }
        redraw_item(set, g, item, item->state);
        item_tip_update(set, g, item);
    });
}

// Sets the state of the owner's items with this id, or of a whole set's with a null owner, and
// returns the first match's earlier state, or -1 when none matched.
int QWAPI FN_ToolItemSetState(ToolBar* set, HWND owner, int id, int state)
{
    if (!set)
        return -1;
    int previous = -1;
    bool popped = false;
    each_owner_item(set, owner, [&](ToolGroup* g, ToolItem* item) {
        if (item->id == QWTI_SEPARATOR_ID)
            return;
        int new_state = state;
        if (item->id != id) {
            // Items without a shown command are excluded here, otherwise an id of 0 would match
            // them all.
            if (item->shown_id != id || !item->shown_id)
                return;
            // The shown command of a stock drop-down: only its greyed look follows.
            if (item->id >= 720 && item->id <= 799 && (state & (QWTIS_DISABLED | QWTIS_GREYED))) {
                new_state = QWTIS_GREYED;
                if (previous < 0)
                    previous = 0;
            }
        }
        // The first match alone is recorded; later items with the same id do not change the
        // answer.
        if (previous < 0)
            previous = item->state;
        // In an exclusive group one button at most stays down, so the others are lifted before
        // this one is drawn pressed.
        if (new_state & QWTIS_DOWN)
            if (g->flags & QWTG_EXCLUSIVE)
                for (ToolItem* other : g->items)
                    if (other != item && (other->state & QWTIS_DOWN)) {
                        redraw_item(set, g, other, other->state & ~QWTIS_DOWN);
                        popped = true;
                    }
        if (new_state != item->state)
            redraw_item(set, g, item, new_state);
    });
    // Lifting another button may leave its help text standing, so it is cleared, once, after the
    // loop.
    if (previous >= 0 && (state & QWTIS_DOWN) && popped)
        clear_menu_help(set);
    return previous;
}

int QWAPI FN_ToolItemGetState(ToolBar* set, HWND owner, int id)
{
    int result = -1;
    if (set)
        each_owner_item(set, owner, [&](ToolGroup*, ToolItem* item) {
            // Separators share one id, so asking for it gives -1 instead of some separator's
            // state.
            if (result < 0 && item->id == id && id != QWTI_SEPARATOR_ID)
                result = item->state;
        });
    return result;
}

// An unknown id answers 0, the same as an enabled item; use FN_ToolItemGetState to tell them
// apart.
int QWAPI FN_ToolItemDisabled(ToolBar* set, HWND owner, int id)
{
    int state = FN_ToolItemGetState(set, owner, id);
    return state >= 0 && (state & QWTIS_DISABLED) ? 1 : 0;
}

// The first colour item with the id answers; -1 means there is none.
long QWAPI FN_ToolItemGetColor(ToolBar* set, HWND owner, int id)
{
    long result = -1;
    if (set)
        each_owner_item(set, owner, [&](ToolGroup*, ToolItem* item) {
            if (result == -1 && item->id == id && item->kind == QWTI_COLOR)
                result = static_cast<long>(item->colour);
        });
    return result;
}

namespace {
// The cursor of FN_ToolItemHwndFirst / Next: the last control window answered.
HWND g_hwnd_cursor = nullptr;

HWND next_control(ToolBar* set, HWND owner, int id, HWND after)
{
    // With no start window the first match is taken at once. Otherwise matches are skipped up to
    // and including that window, and null comes back if it is no longer among them.
    bool passed = after == nullptr;
    HWND found = nullptr;
    each_owner_item(set, owner, [&](ToolGroup*, ToolItem* item) {
        if (found || item->id != id || !item->control)
            return;
        if (passed)
            found = item->control;
        else if (item->control == after)
            passed = true;
    });
    return found;
}
}  // namespace

HWND QWAPI FN_ToolItemHwndFirst(ToolBar* set, HWND owner, int id)
{
    if (!set)
        return nullptr;
    g_hwnd_cursor = next_control(set, owner, id, nullptr);
    return g_hwnd_cursor;
}

HWND QWAPI FN_ToolItemHwndNext(ToolBar* set, HWND owner, int id)
{
    if (!set || !g_hwnd_cursor)
        return nullptr;
    // The cursor is shared by the process, so owner and id should stay the same between calls.
    // After the last control it is null, and further calls answer null until FN_ToolItemHwndFirst
    // runs.
    g_hwnd_cursor = next_control(set, owner, id, g_hwnd_cursor);
    return g_hwnd_cursor;
}

// Turns items into another command in place. Kind, state and position in the bar are kept, while
// text and pictures are replaced; the down picture is dropped without a successor.
void QWAPI FN_ToolItemReplace(ToolBar* set, HWND owner, int id, int new_id, const char* text)
{
    if (!set)
        return;
    each_owner_item(set, owner, [&](ToolGroup* g, ToolItem* item) {
        if (item->id != id)
            return;
        release_picture(set, item, false);
        release_picture(set, item, true);
        free_string(set, item->text);
        item->id = static_cast<WORD>(new_id);
        item->text = pool_string(set, text);
        item->picture = load_picture(set, new_id, g->owner);
        redraw_item(set, g, item, item->state);
        item_tip_update(set, g, item);
    });
}

long QWAPI FN_ToolItemGetExtents(ToolBar* set)
{
    if (!set)
        return 0;
    // Width is in the low word and height in the high word.
    return MAKELONG(set->m.button_width, set->m.button_height);
}

// Compares the order value first and the id second, so items with equal order line up by id.
int QWAPI FN_ToolItemComp(void* a, void* b)
{
    const auto* x = static_cast<const ToolItem*>(a);
    const auto* y = static_cast<const ToolItem*>(b);
    if (x->order != y->order)
        return x->order < y->order ? -1 : 1;
    if (x->id != y->id)
        return x->id < y->id ? -1 : 1;
    return 0;
}

// Brings the items into script order and puts separators in front of those that ask for space. It
// marks the layout as pending but does not start it, so the caller follows with a layout.
void QWAPI FN_ToolbarSortItems(ToolBar* set, int group, int purge)
{
    ToolGroup* g = find_group(set, group);
    if (!g)
        return;
    PoolList<ToolItem>& items = g->items;
    if (purge)
        for (int i = items.count - 1; i >= 0; --i) {
            ToolItem* item = items.at(i);
            if (item->kind == QWTI_BUTTON && item->id == QWTI_SEPARATOR_ID && !item->menu) {
                items.remove_at(i);
                free_item(set, item);
            }
        }
    bool ordered = false;
    // If no visible item has an order, the list keeps the sequence in which items were added, and
    // ids do not matter.
    for (ToolItem* item : items)
        if (item->visible && item->order)
            ordered = true;
    if (ordered)
        std::stable_sort(items.begin(), items.end(),
                         [](ToolItem* a, ToolItem* b) { return FN_ToolItemComp(a, b) < 0; });
    for (int i = 0; i < items.count; ++i) {
        ToolItem* item = items.at(i);
        if (!item->visible || item->id == QWTI_SEPARATOR_ID)
            continue;
        for (int k = 0; k < item->space; ++k) {
            ToolItem* separator = new_item(set, g, QWTI_BUTTON, QWTI_SEPARATOR_ID, "");
            if (!separator)
                break;
            // new_item has put the separator at the end, so it is taken off there and inserted
            // before the item.
            items.remove_at(items.count - 1);
            items.insert(set->context, set->pool, i, separator);
            // Keeps i on the item: at index 3 with space 2 the separators take 3 and 4, the item
            // moves to 5 and the loop goes on with 6.
            ++i;
        }
    }
    g->flags |= QWTG_LAYOUTPENDING;
}

// Shows the groups of one owner and hides competing ones of others. When sheet B follows sheet A,
// B's bar 1 takes over the window of A's bar 1, and a bar that A alone has is hidden in the second
// loop.
void QWAPI FN_ToolSetActivate(ToolBar* set, HWND owner, int frame_bars)
{
    if (!set)
        return;
    // The bars of the activated owner, each taking over the window of the other owner's bar of its
    // index and slot.
    for (ToolGroup* g : set->groups) {
        if (g->owner != owner || g->shown)
            continue;
        // Marked as shown even if the slot is invisible; the mark says whose turn it is, while the
        // slot's visible value decides about a window.
        g->shown = 1;
        ToolGroup* replaced = nullptr;
        for (ToolGroup* h : set->groups)
            if (h != g && h->owner != owner && h->shown && same_kind(set, h, frame_bars) && h->slot == g->slot) {
                replaced = h;
                break;
            }
        if (replaced) {
            replaced->shown = 0;
            // The old group's window passes to the new one when the slot is visible and is given
            // up otherwise. Doing this before the second loop spares closing and reopening the
            // bar.
            if (replaced->window)
                place_group(set, g->slot->visible ? g : nullptr, replaced, 0);
            else if (g->slot->visible)
                place_group(set, g, nullptr, 0);
        } else if (g->slot->visible) {
            place_group(set, g, nullptr, 0);
        }
    }
    // Bars that found no successor above are still marked as shown and lose their windows here.
    for (ToolGroup* h : set->groups)
        if (h->owner != owner && h->shown && same_kind(set, h, frame_bars)) {
            h->shown = 0;
            if (h->window)
                place_group(set, nullptr, h, 0);
        }
}

void QWAPI FN_ToolSetDestroy(ToolBar* set, HWND owner)
{
    if (!set)
        return;
    // Runs from the back because destroying shortens the list. The window layer's group table is
    // not touched here; FN_ToolBarDestroyGroups clears it along with the groups.
    for (int i = set->groups.count - 1; i >= 0; --i)
        if (i < set->groups.count && set->groups.at(i)->owner == owner)
            FN_ToolGroupDestroy(set, set->groups.at(i)->id);
}

void QWAPI FN_ToolBarSetTitle(ToolBar* set, const char* title, int frame_bars)
{
    if (!set)
        return;
    bool retitled = false;
    for (ToolGroup* g : set->groups) {
        if ((g->group_class == QWTB_CLASS_FRAME) != (frame_bars != 0))
            continue;
        // Groups on one slot share the caption, so after the first has replaced it the others find
        // it equal and leave it alone.
        if (!g->slot->caption || strcmp(g->slot->caption, title ? title : "") != 0) {
            free_string(set, g->slot->caption);
            g->slot->caption = pool_string(set, title);
        }
        if (!retitled && g->window && g->slot->alignment == QWTB_ALIGN_FLOAT && IsWindowVisible(g->window)) {
            SetWindowTextA(g->window, g->slot->caption);
            RedrawWindow(g->window, nullptr, nullptr, RDW_FRAME | RDW_INVALIDATE | RDW_ERASE);
            retitled = true;
        }
    }
}

}  // extern "C"

namespace qw::controls {

// Returns a copy of the list, so a caller may loop over it while the group changes. The items
// still belong to the set, and their pointers hold until the items are freed. An unknown group
// gives an empty vector.
std::vector<ToolItem*> toolbar_group_items(ToolBar* set, int group)
{
    ToolGroup* g = find_group(set, group);
    return g ? std::vector<ToolItem*>(g->items.begin(), g->items.end()) : std::vector<ToolItem*>{};
}

}  // namespace qw::controls
