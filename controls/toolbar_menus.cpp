// The toolbar set's doors for the window layer that build bars from the menus of MDI frames and
// sheets, keep their items in step with the menu items' script fields, write bar 1's position
// back to the window objects and answer the built-ins' questions about a frame's bars. Everything
// of the window layer (the window's group table, the menu item records, the objects and their
// script fields) is reached through the controls' rows; a set without session is left alone.
#include <stdio.h>
#include <string.h>

#include "controls/class_registry.h"
#include "controls/hooks.h"
#include "controls/messages.h"
#include "controls/toolbar.h"

using namespace qw::controls::toolbar;

namespace {

// Turns menu item records, read through hook rows, into tool groups and buttons. Entry points
// start from a window: session_set finds its set and group_table its 16-entry array of group ids,
// which together name a bar. FN_ToolBarFromMenu first creates groups and items, then links
// drop-downs and sorts, because linking needs the finished lists. Later changes come through
// FN_ToolBarSyncMenu one field at a time, and positions flow back to the window objects in
// store_bar_position. A group id is held by both the set and the window's table, so code here that
// destroys a group also zeroes its table entry.
constexpr int kBars = 16;
constexpr long kMdiFrameKind = 4;
constexpr int kTitleLength = 61;  // characters of a bar title before its number
constexpr long kBarMovedEvent = 510;

// Script fields by index of their system class.
enum MenuItemField : unsigned long {
    kItemEnabled = 5,
    kItemChecked = 6,
    kItemVisible = 12,
    kItemPicture = 13,
    kItemText = 15,
    kItemBar = 16,
    kItemOrder = 17,
    kItemSpace = 18,
    kItemDown = 19,
    kItemDownPicture = 14,
    kItemDropDown = 23,
    kItemChoice = 25
};
constexpr unsigned short kCascadingMenuItemClass = 16537;
constexpr const char* kNotFoundPicture = "NotFound!";
constexpr const char* kReferenceSource = "fntool6";  // the source name of the items' menu item references
enum WindowField : unsigned long { kBarVisible = 31, kBarAlignment = 32, kBarX = 33, kBarY = 34, kBarWidth = 35, kBarHeight = 36 };
enum ApplicationField : unsigned long { kShowText = 1, kFrameTitle = 3, kSheetTitle = 4 };
enum MessageField : unsigned long { kMovedSheetBar = 3, kMovedAlignment = 4 };
// Unit conversion kinds: units across and down from pixels, and back.
constexpr long kUnitsFromPixelsX = 1, kUnitsFromPixelsY = 2, kPixelsFromUnitsX = 3, kPixelsFromUnitsY = 4;

// Each row is a function pointer that may be null, so the wrappers below test it before the call
// and fall back to a neutral answer.
const CONTROLS_HOOKS& rows() { return controls_hooks().rows(); }

// Gives 0 for a missing row or a null object, so callers see an unreadable field as unset: an item
// without a readable enabled field, for instance, ends up disabled in item_state.
long int_field(obthis* s, void* object, unsigned long index)
{
    auto hook = rows().int_field;
    return hook && object ? hook(s, object, index) : 0;
}

// The result is never null, so callers test for a missing name with *text alone and may pass it
// straight to strcmp.
const char* text_field(obthis* s, void* object, unsigned long index)
{
    auto hook = rows().ptr_field;
    const char* text = hook && object ? static_cast<const char*>(hook(s, object, index)) : nullptr;
    return text ? text : "";
}

void set_int_field(obthis* s, void* object, unsigned long index, long value)
{
    if (auto hook = rows().set_int_field; hook && object)
        hook(s, object, index, value);
}

void set_text_field(obthis* s, void* object, unsigned long index, const char* text)
{
    if (auto hook = rows().set_text_field; hook && object)
        hook(s, object, index, text);
}

bool cascading(obthis* s, void* object)
{
    auto hook = rows().system_class;
    return hook && object && hook(s, object) == kCascadingMenuItemClass;
}

// Without the conversion row the value passes through unchanged, so pixels then count as units.
long convert(long value, long kind)
{
    auto hook = rows().convert_units;
    return hook ? hook(value, kind) : value;
}

// The set of a window with a session (for a sheet, its frame's), with the window's procedure kind.
ToolBar* session_set(HWND window, long* kind)
{
    // Lets callers that do not need the kind pass null while the row still gets a valid address.
    // The kind is reset to -1 first, so it is defined even when no row or window answers.
    long own = -1;
    if (!kind)
        kind = &own;
    *kind = -1;
    auto hook = rows().window_toolbar;
    auto* set = hook && window ? static_cast<ToolBar*>(hook(window, kind)) : nullptr;
    // A set without session counts as no set at all, so code past this check may use set->session
    // without testing it again.
    return set && set->session ? set : nullptr;
}

short* group_table(HWND window)
{
    auto hook = rows().window_groups;
    return hook && window ? hook(window) : nullptr;
}

// The output is cleared before the row runs, so a failed read leaves no stale fields. A record
// without an object is refused too; that keeps item_of_object from matching items whose menu_item
// is null.
bool read_record(void* record, QW_TOOLBAR_MENU_ITEM* out)
{
    auto hook = rows().menu_item;
    *out = {};
    return hook && record && hook(record, out) && out->object;
}

// The bar of a frame's bar index, when the window is an MDI frame with a session.
ToolGroup* frame_bar(HWND frame, int bar, ToolBar** set_out)
{
    long kind;
    ToolBar* set = session_set(frame, &kind);
    short* groups = group_table(frame);
    // The index is zero-based here, 0 to 15, while the menu item's bar field counts from 1. The
    // range test must come before groups[bar] is read.
    if (!set || kind != kMdiFrameKind || !groups || bar < 0 || bar >= kBars || !groups[bar])
        return nullptr;
    *set_out = set;
    // This can still be null when the table names a group the set no longer has, so callers test
    // the group and not the set they were handed.
    return find_group(set, groups[bar]);
}

// A text cut to at most `limit` bytes at a character boundary.
void copy_cut(char* out, const char* text, int limit)
{
    int n = 0;
    while (text[n] && n < limit) {
        // A lead byte counts together with its trail byte. With a limit of 61 and a double-byte
        // character starting at offset 60, n + step is 62, so the copy stops at 60 bytes instead
        // of keeping half a character. The output needs limit + 1 bytes.
        int step = IsDBCSLeadByte(static_cast<BYTE>(text[n])) && text[n + 1] ? 2 : 1;
        if (n + step > limit)
            break;
        n += step;
    }
    memcpy(out, text, n);
    out[n] = 0;
}

// The title of a window's bar: the application's frame or sheet bar title or the default text,
// numbered from the second bar on.
void bar_title(ToolBar* set, bool frame_bar, int bar, char* out, size_t size)
{
    void* app = rows().application_object ? rows().application_object(set->session) : nullptr;
    const char* title = text_field(set->session, app, frame_bar ? kFrameTitle : kSheetTitle);
    char loaded[kTitleLength + 3];
    if (!*title) {
        LoadStringA(set->module, frame_bar ? QWC_STRING_FRAME_BAR : QWC_STRING_SHEET_BAR, loaded, sizeof loaded);
        title = loaded;
    }
    char cut[kTitleLength + 1];
    copy_cut(cut, title, kTitleLength);
    // Bar index 0 gets the plain title and index 1 the title followed by 2. The cut text has at
    // most 61 bytes and the largest number is 16, so the result fits the caller's buffer of
    // kTitleLength + 8.
    if (bar >= 1)
        snprintf(out, size, "%s%d", cut, bar + 1);
    else
        snprintf(out, size, "%s", cut);
}

void* window_object(HWND window)
{
    auto hook = rows().window_object;
    return hook ? hook(window) : nullptr;
}

// Makes the group for one table entry, with its start values read from the window object's bar
// fields. When other groups already use the slot, FN_ToolGroupCreate keeps the slot's place,
// visibility and caption, and those values have no effect.
ToolGroup* create_menu_bar(ToolBar* set, HWND window, long kind, int bar, short* groups)
{
    void* object = window_object(window);
    obthis* s = set->session;
    bool frame = kind == kMdiFrameKind;
    char title[kTitleLength + 8];
    bar_title(set, frame, bar, title, sizeof title);
    long alignment = int_field(s, object, kBarAlignment);
    // A field value outside the known sides, including one from a script, would select no valid
    // place, so it falls back to the top.
    if (alignment < QWTB_ALIGN_LEFT || alignment > QWTB_ALIGN_FLOAT)
        alignment = QWTB_ALIGN_TOP;
    if (!frame)  // a sheet's bar takes the side of a shown bar of the same title
        for (ToolGroup* g : set->groups)
            if (g->shown && g->slot->caption && strcmp(g->slot->caption, title) == 0) {
                alignment = g->slot->alignment;
                // The side taken over is written back, so that the sheet object's field agrees
                // with where its bar really appears.
                set_int_field(s, object, kBarAlignment, alignment);
                break;
            }
    ToolGroupInfo info{};
    info.group_class = frame ? QWTB_CLASS_FRAME : QWTB_CLASS_SHEET;
    info.bar = static_cast<WORD>(bar);
    info.owner = window;
    info.visible = int_field(s, object, kBarVisible) ? 1 : 0;
    info.alignment = static_cast<WORD>(alignment);
    // A negative row asks FN_ToolGroupCreate to open a new row behind the last one on that side.
    info.row = -1;
    info.float_left = convert(int_field(s, object, kBarX), kPixelsFromUnitsX);
    info.float_top = convert(int_field(s, object, kBarY), kPixelsFromUnitsY);
    info.float_width = convert(int_field(s, object, kBarWidth), kPixelsFromUnitsX);
    info.float_height = convert(int_field(s, object, kBarHeight), kPixelsFromUnitsY);
    // The title lives on this function's stack; that is enough because FN_ToolGroupCreate copies
    // the caption into the set's pool.
    info.caption = title;
    info.flags = QWTG_MOMENTARY | QWTG_EXCLUSIVE;
    long id = FN_ToolGroupCreate(set, &info);
    if (!id)
        return nullptr;  // all hundred ids in use: the bar is left out
    // Later lookups by window and bar depend on this entry. It is written after the group exists,
    // so a failed creation leaves the table as it was.
    groups[bar] = static_cast<short>(id);
    return find_group(set, id);
}

// Builds the state from nothing, so bits without a script field, such as the hot and greyed looks,
// are not carried over. Enabled is stored inverted: enabled 1, checked 1 and down 0 give
// QWTIS_CHECKED alone.
int item_state(obthis* s, void* object)
{
    int state = 0;
    if (int_field(s, object, kItemDown))
        state |= QWTIS_DOWN;
    if (!int_field(s, object, kItemEnabled))
        state |= QWTIS_DISABLED;
    if (int_field(s, object, kItemChecked))
        state |= QWTIS_CHECKED;
    return state;
}

// A shared picture of the name, as a picture or else from an icon; null when neither loads.
HBITMAP shared_picture(obthis* s, HWND window, const char* name, unsigned long* transparency)
{
    const CONTROLS_HOOKS& r = rows();
    // The picture belongs to the session and must go back through release_picture with its shared
    // mark set, not through DeleteObject.
    HBITMAP picture = r.picture_3d && *name ? r.picture_3d(s, window, name) : nullptr;
    if (!picture && r.picture_from_icon && *name)
        picture = r.picture_from_icon(s, window, name);
    *transparency = picture && r.picture_transparency ? r.picture_transparency(s, window, name) : 0;
    return picture;
}

// The item's pictures from the menu item's picture names: one that does not load shows the stock
// "NotFound!" picture, and the field says so; a down picture that does not load is cleared.
void load_menu_pictures(ToolBar* set, ToolItem* item, HWND window)
{
    obthis* s = set->session;
    if (!rows().picture_3d)
        return;  // without the session's pictures the command id's picture stays
    // Both old pictures are given back before the new ones are fetched. release_picture also
    // clears the transparency values, so it may not run after they are filled.
    release_picture(set, item, false);
    release_picture(set, item, true);
    void* object = item->menu_item;
    item->picture = shared_picture(s, window, text_field(s, object, kItemPicture), &item->transparency);
    if (!item->picture) {
        item->picture = shared_picture(s, window, kNotFoundPicture, &item->transparency);
        set_text_field(s, object, kItemPicture, kNotFoundPicture);
    }
    // The mark decides how release_picture disposes of the bitmap later: shared ones are handed to
    // the release row, others are deleted.
    item->picture_shared = item->picture != nullptr;
    if (const char* down = text_field(s, object, kItemDownPicture); *down) {
        item->down_picture = shared_picture(s, window, down, &item->down_transparency);
        item->down_picture_shared = item->down_picture != nullptr;
        if (!item->down_picture)
            set_text_field(s, object, kItemDownPicture, "");
    }
}

// Adds one button and fills it from the script fields. The item comes from append_button zeroed
// and visible, so what is not set here stays at zero.
void add_menu_item(ToolBar* set, ToolGroup* group, const QW_TOOLBAR_MENU_ITEM& record)
{
    obthis* s = set->session;
    ToolItem* item = append_button(set, group, record.id, text_field(s, record.object, kItemText));
    if (!item)
        return;
    // The reference row counts the slot's reference; the slot itself is ours to fill.
    item->menu_item = record.object;
    // The row gets the address of the item's own slot, and free_item passes the same address when
    // the reference is cleared. The item therefore has to stay where it is in memory.
    if (auto insert = rows().insert_instance_ref)
        insert(s, record.object, &item->menu_item, kReferenceSource);
    const bool dropdown = cascading(s, record.object);
    if (dropdown)
        item->kind = QWTI_DROPDOWN;
    item->state = static_cast<WORD>(item_state(s, record.object));
    item->menu = record.menu;
    // A drop-down needs its drop-down field set as well as the visible field; with that field off
    // it stays hidden even if visible is 1.
    item->visible = int_field(s, record.object, kItemVisible) &&
                    (!dropdown || int_field(s, record.object, kItemDropDown));
    item->order = static_cast<WORD>(int_field(s, record.object, kItemOrder));
    item->space = static_cast<WORD>(int_field(s, record.object, kItemSpace));
    load_menu_pictures(set, item, record.owner);
    // Used when the menu picture gave nothing, not even the stock one. The shared mark is still 0
    // here, so release_picture will delete this bitmap.
    if (!item->picture)
        item->picture = load_picture(set, record.id, group->owner);
    // append_button laid the window out while the picture and fields were still empty, so the bar
    // has to be painted once more.
    if (group->window)
        InvalidateRect(group->window, nullptr, TRUE);
    item_tip_update(set, group, item);
}

// Writes the present choice to the script field, or null when there is none, so the field follows
// the model and not the other way round.
void set_choice_field(obthis* s, ToolItem* button)
{
    if (auto hook = rows().set_object_field; hook && button->menu_item)
        hook(s, button->menu_item, kItemChoice, button->choice ? button->choice->menu_item : nullptr);
}

// The plain buttons of the group that belong to descendants of the menu item become the list of
// the drop-down button; the first one found is the choice when it has none.
void link_descendants(ToolBar* set, ToolGroup* group, ToolItem* button, void* object, int depth)
{
    obthis* s = set->session;
    auto find = rows().menu_item_of_object;
    QW_TOOLBAR_MENU_ITEM record;
    // The depth limit ends the recursion if the menu objects should refer back to each other. An
    // object without a child list is a leaf and ends it as well.
    if (!find || depth > 32 || !read_record(find(s, object), &record) || !record.children)
        return;
    // The child list ends with a null pointer.
    for (void** child = record.children; *child; ++child) {
        for (ToolItem* item : group->items)
            if (item != button && item->kind == QWTI_BUTTON && item->menu_item == *child) {
                item->parent_dropdown = button;
                if (!button->choice) {
                    button->choice = item;
                    // choice and shown_id change together: item_command sends shown_id when it is
                    // set, so a click then acts as the chosen list item.
                    button->shown_id = item->id;
                    set_choice_field(s, button);
                }
            }
        link_descendants(set, group, button, *child, depth + 1);
    }
}

void link_dropdown(ToolBar* set, ToolGroup* group, ToolItem* button)
{
    link_descendants(set, group, button, button->menu_item, 0);
}

// Frees the list items to stand as buttons of their own again and empties the button. With
// shown_id at 0, item_command falls back to the button's own id.
void unlink_dropdown(ToolBar* set, ToolGroup* group, ToolItem* button)
{
    for (ToolItem* item : group->items)
        if (item->parent_dropdown == button)
            item->parent_dropdown = nullptr;
    button->choice = nullptr;
    button->shown_id = 0;
    set_choice_field(set->session, button);
}

void replace_text(ToolBar* set, ToolItem* item, const char* text)
{
    // The text is the set's own pool copy. The new text is read before this point, so it must not
    // be the item's old string, which is freed first.
    if (item->text)
        qwstg_fee(set->context, item->text);
    item->text = qwstg_strdup(set->context, text ? text : "", set->pool);
}

// An item in a drop-down list is not drawn by itself, so the button that carries the list is
// repaired in its place. The state passed is the present one, so the look changes and the state
// does not.
void repaint(ToolBar* set, ToolGroup* group, ToolItem* item)
{
    ToolItem* shown = item->parent_dropdown ? item->parent_dropdown : item;
    if (group->shown && group->window)
        repaint_item(set, shown, shown->state, group->window);
}

// Searches the groups of all owners in the set and also reports the group, which callers need for
// the owner and the window.
ToolItem* item_of_object(ToolBar* set, void* object, ToolGroup** group)
{
    for (ToolGroup* g : set->groups)
        for (ToolItem* item : g->items)
            if (item->menu_item == object) {
                *group = g;
                return item;
            }
    return nullptr;
}

// A floating bar is resized first, because its window must fit the new contents before they are
// placed. A bar without a window keeps the pending flag for its next layout.
void relayout_group(ToolBar* set, ToolGroup* group)
{
    group->flags |= QWTG_LAYOUTPENDING;
    if (group->slot->alignment == QWTB_ALIGN_FLOAT)
        FN_ToolBarSizeFloat(set, group->id);
    if (group->window) {
        relayout(set);
        InvalidateRect(group->window, nullptr, TRUE);
    }
}

// Bar 1's position into the window objects of every bar sharing its slot, then the Message
// object's two fields and the frame's "bar moved" event.
void store_bar_position(ToolBar* set, ToolGroup* group)
{
    // Bars are counted from 0 in the group, so this lets the first bar through and ignores the
    // others.
    if (!set->session || group->bar != 0)
        return;
    obthis* s = set->session;
    const ToolBarSlot& slot = *group->slot;
    // With shared slots a frame and its sheets can have groups on the same slot, and each owner's
    // object gets the position.
    for (ToolGroup* g : set->groups) {
        if (g->slot != group->slot)
            continue;
        void* object = window_object(g->owner);
        if (!object)
            continue;
        const RECT& f = slot.floating;
        // In the floating rectangle right and bottom hold width and height, not edges. A pair with
        // both values zero is stored unconverted; with left 0 and top 40 the pair counts as placed
        // and both values are converted.
        bool placed = f.left || f.top, sized = f.right || f.bottom;
        set_int_field(s, object, kBarX, placed ? convert(f.left, kUnitsFromPixelsX) : f.left);
        set_int_field(s, object, kBarWidth, sized ? convert(f.right, kUnitsFromPixelsX) : f.right);
        set_int_field(s, object, kBarY, placed ? convert(f.top, kUnitsFromPixelsY) : f.top);
        set_int_field(s, object, kBarHeight, sized ? convert(f.bottom, kUnitsFromPixelsY) : f.bottom);
        set_int_field(s, object, kBarVisible, slot.visible ? 1 : 0);
        set_int_field(s, object, kBarAlignment, slot.alignment);
    }
    // The same 0 for a frame's bar and 1 for a sheet's goes into the Message object and into the
    // event's first argument. The fields are filled before the event fires, so a script that
    // handles it can read them.
    long sheet_bar = group->group_class == QWTB_CLASS_FRAME ? 0 : 1;
    if (auto message = rows().message_object ? rows().message_object(s) : nullptr) {
        if (auto hook = rows().set_long_field) {
            hook(s, message, kMovedSheetBar, sheet_bar);
            hook(s, message, kMovedAlignment, slot.alignment);
        }
    }
    if (auto fire = rows().fire_event_hwnd; fire && set->frame)
        fire(set->frame, static_cast<WPARAM>(sheet_bar), slot.alignment, kBarMovedEvent);
    // The bars' windows were placed over the frame's status line: it goes back on top.
    if (auto status = rows().status_window; status && set->frame)
        if (HWND line = status(set->frame))
            SetWindowPos(line, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
}

}  // namespace

extern "C" {

int QWAPI FN_ToolBarFromMenu(obthis*, HWND window, const QW_TOOLBAR_MENU* menu)
{
    long kind;
    ToolBar* set = session_set(window, &kind);
    short* groups = group_table(window);
    if (!set || !groups || !menu)
        return 0;
    obthis* s = set->session;
    // The slot choice of a group is fixed when it is created, so sharing can only be decided while
    // the set has no groups. Equal, non-empty frame and sheet titles select it.
    if (set->groups.empty()) {
        void* app = rows().application_object ? rows().application_object(s) : nullptr;
        const char* frame_title = text_field(s, app, kFrameTitle);
        if (*frame_title && strcmp(frame_title, text_field(s, app, kSheetTitle)) == 0)
            FN_ToolBarSetFlags(set, QWTB_SHAREDSLOTS);
    }
    for (long i = 0; i < menu->count && menu->items; ++i) {
        QW_TOOLBAR_MENU_ITEM record;
        if (!read_record(menu->items[i], &record))
            continue;
        const char* picture = text_field(s, record.object, kItemPicture);
        // A plain entry needs a picture to become a button; a cascading one may come without and
        // show its choice.
        if (!cascading(s, record.object) && !*picture)
            continue;
        // Entries made for pop-up menus come only with a picture of their own.
        if (record.kind == QW_MENU_ENTRY_POPUP && (!*picture || *picture == ' '))
            continue;
        long bar = int_field(s, record.object, kItemBar);
        if (bar < 1 || bar > kBars)
            continue;
        // The field counts from 1 and the table from 0, so bar 3 uses groups[2]. An id whose group
        // is gone is replaced by a new bar.
        ToolGroup* group = groups[bar - 1] ? find_group(set, groups[bar - 1]) : nullptr;
        if (!group)
            group = create_menu_bar(set, window, kind, static_cast<int>(bar - 1), groups);
        if (group)
            add_menu_item(set, group, record);
    }
    for (int bar = 0; bar < kBars; ++bar)
        if (ToolGroup* group = groups[bar] ? find_group(set, groups[bar]) : nullptr) {
            // Done after the loop above because a drop-down's descendants may come later in the
            // menu than the button itself.
            for (ToolItem* item : group->items)
                if (item->kind == QWTI_DROPDOWN && int_field(s, item->menu_item, kItemDropDown))
                    link_dropdown(set, group, item);
            // Sorting adds the separators, which change the bar's size, so a floating bar is sized
            // after it.
            FN_ToolbarSortItems(set, group->id, 0);
            if (group->slot->alignment == QWTB_ALIGN_FLOAT)
                FN_ToolBarSizeFloat(set, group->id);
        }
    if (ToolGroup* first = groups[0] ? find_group(set, groups[0]) : nullptr)
        store_bar_position(set, first);
    return 1;
}

void QWAPI FN_ToolBarSyncMenu(obthis*, void* menu_item_record, int field)
{
    QW_TOOLBAR_MENU_ITEM record;
    if (!read_record(menu_item_record, &record))
        return;
    ToolBar* set = session_set(record.owner, nullptr);
    ToolGroup* group = nullptr;
    ToolItem* item = set ? item_of_object(set, record.object, &group) : nullptr;
    if (!item)
        return;
    obthis* s = set->session;
    // Changes one bit and keeps the others, then goes through FN_ToolItemSetState so that
    // exclusive groups pop their other buttons and the item is repainted.
    auto follow = [&](int bit, bool on) {
        int state = on ? (item->state | bit) : (item->state & ~bit);
        FN_ToolItemSetState(set, group->owner, item->id, state);
    };
    switch (field) {
    case kItemEnabled:
        // The command id is refreshed before the state, because FN_ToolItemSetState looks the item
        // up by id.
        item->id = record.id;
        follow(QWTIS_DISABLED, !int_field(s, record.object, kItemEnabled));
        break;
    case kItemChecked: follow(QWTIS_CHECKED, int_field(s, record.object, kItemChecked) != 0); break;
    case kItemDown: follow(QWTIS_DOWN, int_field(s, record.object, kItemDown) != 0); break;
    case kItemVisible:
        item->visible = int_field(s, record.object, kItemVisible) ? 1 : 0;
        // A drop-down with no choice has nothing to show and stays hidden whatever the field says.
        if (item->kind == QWTI_DROPDOWN && !item->shown_id)
            item->visible = 0;
        // A hidden item gets no separators, so the generated ones are purged and made again for
        // the new visibility.
        FN_ToolbarSortItems(set, group->id, 1);
        relayout_group(set, group);
        break;
    case kItemText:
        replace_text(set, item, text_field(s, record.object, kItemText));
        item_tip_update(set, group, item);
        if (set->flags & QWTB_TEXTMODE)
            relayout_group(set, group);
        break;
    case kItemPicture:
    case kItemDownPicture:
        load_menu_pictures(set, item, record.owner);
        // A changed down picture matters on screen when the item is down and has no other state
        // bit; the normal picture is repainted in each case.
        if (field == kItemPicture || item->state == QWTIS_DOWN)
            repaint(set, group, item);
        break;
    case kItemDropDown:
        if (item->kind != QWTI_DROPDOWN)
            break;
        if (int_field(s, record.object, kItemDropDown)) {
            // Visibility is set again from the field, since switching the drop-down off had forced
            // it to 0.
            item->visible = int_field(s, record.object, kItemVisible) ? 1 : 0;
            link_dropdown(set, group, item);
        } else {
            item->visible = 0;
            unlink_dropdown(set, group, item);
        }
        FN_ToolbarSortItems(set, group->id, 1);
        relayout_group(set, group);
        break;
    case kItemChoice: {
        if (item->kind != QWTI_DROPDOWN)
            break;
        // The script may name an object that is not in this button's list. Then nothing is chosen
        // and the field is put back to the present choice.
        void* chosen = rows().ptr_field ? rows().ptr_field(s, record.object, kItemChoice) : nullptr;
        ToolItem* found = nullptr;
        for (ToolItem* other : group->items)
            if (other->parent_dropdown == item && chosen && other->menu_item == chosen)
                found = other;
        if (found)
            FN_ToolItemSetItem(set, group->owner, found->id, found->id, nullptr);
        else
            set_choice_field(s, item);
        repaint(set, group, item);
        break;
    }
    case kItemOrder:
    case kItemSpace:
        item->order = static_cast<WORD>(int_field(s, record.object, kItemOrder));
        item->space = static_cast<WORD>(int_field(s, record.object, kItemSpace));
        // A hidden item just keeps the values; the sort that follows when it becomes visible uses
        // them.
        if (item->visible) {
            FN_ToolbarSortItems(set, group->id, 1);
            relayout_group(set, group);
        }
        break;
    case kItemBar: {
        long bar = int_field(s, record.object, kItemBar);
        if (bar < 1 || bar > kBars) {
            // An impossible bar number is answered by writing back the real one: a group with bar
            // 2 puts 3 into the field.
            set_int_field(s, record.object, kItemBar, group->bar + 1);
            break;
        }
        short* groups = group_table(group->owner);
        if (!groups || groups[bar - 1] == group->id)
            break;
        long kind = -1;
        session_set(group->owner, &kind);
        ToolGroup* target = groups[bar - 1] ? find_group(set, groups[bar - 1]) : nullptr;
        if (!target)
            target = create_menu_bar(set, group->owner, kind, static_cast<int>(bar - 1), groups);
        // The item is added to the target before it leaves the old group, so running out of memory
        // leaves it where it was.
        if (!target || !target->items.append(set->context, set->pool, item))
            break;
        group->items.remove(item);
        if (ToolItem* button = item->parent_dropdown) {
            item->parent_dropdown = nullptr;
            if (button->choice == item) {  // another item of the list becomes the choice
                button->choice = nullptr;
                button->shown_id = 0;
                for (ToolItem* other : group->items)
                    if (other->parent_dropdown == button) {
                        // Picking through FN_ToolItemSetItem sets choice and shown_id together. If
                        // no list item is left, both stay cleared and the field below becomes
                        // null.
                        FN_ToolItemSetItem(set, group->owner, other->id, other->id, nullptr);
                        break;
                    }
                set_choice_field(s, button);
            }
        }
        FN_ToolbarSortItems(set, target->id, 1);  // its generated separators made again, not doubled
        relayout_group(set, target);
        bool empty = true;
        for (ToolItem* left : group->items)
            if (left->id != QWTI_SEPARATOR_ID)
                empty = false;
        if (empty) {
            FN_ToolGroupRemove(set, group->id);  // generated separators go with the bar
            // FN_ToolGroupRemove empties the bar but keeps the group and its id; the purge then
            // destroys it and zeroes the table entry.
            FN_ToolBarPurgeGroups(set->session, group->owner);
        } else {
            FN_ToolbarSortItems(set, group->id, 1);
            relayout_group(set, group);
        }
        break;
    }
    default: break;
    }
}

void QWAPI FN_ToolBarDestroyGroups(void*, HWND window)
{
    ToolBar* set = session_set(window, nullptr);
    short* groups = group_table(window);
    if (!set || !groups)
        return;
    for (int bar = 0; bar < kBars; ++bar)
        if (groups[bar]) {
            FN_ToolGroupDestroy(set, groups[bar]);
            // Ids are handed out again by FN_ToolGroupCreate, so an entry left behind could later
            // name another window's bar.
            groups[bar] = 0;
        }
}

// Empties the bars but keeps the groups, their ids and places, so that the window's bars can be
// filled again in the same position.
void QWAPI FN_ToolBarRemoveGroups(obthis*, HWND window)
{
    ToolBar* set = session_set(window, nullptr);
    short* groups = group_table(window);
    if (!set || !groups)
        return;
    for (int bar = 0; bar < kBars; ++bar)
        if (groups[bar])
            FN_ToolGroupRemove(set, groups[bar]);
}

void QWAPI FN_ToolBarPurgeGroups(obthis*, HWND window)
{
    ToolBar* set = session_set(window, nullptr);
    short* groups = group_table(window);
    if (!set || !groups)
        return;
    for (int bar = 0; bar < kBars; ++bar) {
        ToolGroup* g = groups[bar] ? find_group(set, groups[bar]) : nullptr;
        // A table id without a group is cleared as well; FN_ToolGroupDestroy does nothing for an
        // unknown id.
        if (groups[bar] && (!g || g->items.empty())) {
            FN_ToolGroupDestroy(set, groups[bar]);
            groups[bar] = 0;
        }
    }
}

int QWAPI FN_ToolBarGetInfo(obthis*, HWND frame, int bar, long* visible, long* alignment, char** title)
{
    ToolBar* set = nullptr;
    ToolGroup* g = frame_bar(frame, bar, &set);
    if (!g)
        return 0;
    if (visible)
        *visible = g->slot->visible ? 1 : 0;
    if (alignment)
        *alignment = g->slot->alignment;
    // The caller gets the slot's own string: it must not free it, and it holds until the caption
    // is replaced or the slot's last group goes.
    if (title)
        *title = g->slot->caption;
    return 1;
}

int QWAPI FN_ToolBarGetFloatPos(obthis*, HWND frame, int bar, RECT* out)
{
    ToolBar* set = nullptr;
    ToolGroup* g = frame_bar(frame, bar, &set);
    if (!g || !out)
        return 0;
    const RECT& f = g->slot->floating;
    *out = {convert(f.left, kUnitsFromPixelsX), convert(f.top, kUnitsFromPixelsY), convert(f.right, kUnitsFromPixelsX),
            convert(f.bottom, kUnitsFromPixelsY)};
    return 1;
}

int QWAPI FN_ToolBarGetFixedPos(obthis*, HWND frame, int bar, long* row, long* offset)
{
    ToolBar* set = nullptr;
    ToolGroup* g = frame_bar(frame, bar, &set);
    if (!g)
        return 0;
    if (row)
        *row = g->slot->row;
    if (offset)
        *offset = g->slot->offset;
    return 1;
}

void QWAPI FN_ToolBarNotify(HWND window, int code, int value)
{
    // The bar windows are the frame's children; the mode changes carry the frame itself.
    ToolBar* set = session_set(GetParent(window), nullptr);
    if (!set && code == QWTBN_TEXTMODE)
        set = session_set(window, nullptr);
    if (!set)
        return;
    // The range test relies on the codes from QWTBN_SHOWN to QWTBN_FLOATED being consecutive. For
    // these the value is a group id, for the text mode it is the on or off state.
    if (code >= QWTBN_SHOWN && code <= QWTBN_FLOATED) {
        if (ToolGroup* g = find_group(set, value))
            store_bar_position(set, g);
    } else if (code == QWTBN_TEXTMODE) {
        if (void* app = rows().application_object ? rows().application_object(set->session) : nullptr)
            set_int_field(set->session, app, kShowText, value);
    }
}

}  // extern "C"
