// Menu bars and pop-ups built from script menu objects: the item record filled from a menu
// object's fields, the item order of inherited menu classes, the Windows menus with one record per
// item in the session's menu-bar list (command ids from the session's counter), the window's
// accelerator table from the items' shortcuts, and the release of records and of the pop-ups of
// invisible items.
//
// Relies on the menu lists (menu_lists.cpp), the local objects' field interface and the class
// queries of objects/types.
#include "windows/windowlayer.h"

#include <string.h>

#include <algorithm>
#include <vector>

#include "diagnostics/ide/ide.h"
#include "objects/instances/local/local.h"
#include "windows/messages.h"
#include "windows/procedure/window_record.h"

namespace qw::windows {

// Reads script menu objects into item records and builds Windows menus from them. FN_MenuBarCreate
// builds the top row and calls FN_MenuPopupCreate for an item with sub-items, which recurses down
// the tree; both get a record's fields from FN_FieldGetMN and its item order from the reorder
// step. With an owner, a finished record goes to the session's menu-bar list; without one it is
// freed. FN_MenuBarAttach builds under a placeholder owner, FN_MenuBuildAccelerators then writes
// the real window into those records, and FN_MenuFreeItems comes last because it drops the array
// the accelerator step reads.
unsigned short next_menu_command(obthis* s);

namespace {

// Fields of a menu object.
constexpr unsigned long kTagField = 1, kVisibleField = 2, kTextField = 4, kEnabledField = 5, kCheckedField = 6,
                        kDefaultField = 7, kShortcutField = 8, kItemsField = 9, kMergeLastField = 20;

FN_MENU_ITEM* new_record(obthis* s)
{
    auto* r = static_cast<FN_MENU_ITEM*>(qwstg_alc(s->storage, sizeof(FN_MENU_ITEM), nullptr));
    if (r)
        memset(r, 0, sizeof *r);
    return r;
}

long class_inherited(obthis* s, OB_RTINST* menu)
{
    // A null menu counts as not inherited, so its items keep their declared order.
    return menu ? ob_is_class_inherited(s, ob_get_obinst_class_hndl(s, menu)) : 0;
}

// The item's type and state as the item information of InsertMenuItemA.
MENUITEMINFOA item_info(const FN_MENU_ITEM* r, HMENU sub_menu, unsigned short id)
{
    MENUITEMINFOA info = {};
    info.cbSize = sizeof info;
    // The mask picks either the sub-menu or the id, so the id passed for an item that opens a
    // pop-up is ignored by Windows.
    info.fMask = MIIM_DATA | MIIM_TYPE | MIIM_STATE | (sub_menu ? MIIM_SUBMENU : MIIM_ID);
    info.fType = r->flags & FN_MENU_TYPE_MASK;
    info.fState = r->flags & FN_MENU_STATE_MASK;
    info.dwItemData = reinterpret_cast<ULONG_PTR>(r);
    info.hSubMenu = sub_menu;
    info.wID = id;
    if (!(info.fType & MFT_SEPARATOR))
        info.dwTypeData = const_cast<char*>(r->text ? r->text : "");
    return info;
}

// The record completed for its place and entered in the menu-bar list (owner given), or freed.
void enter_or_free(obthis* s, FN_MENU_ITEM* r, HWND owner, OB_RTINST* object)
{
    if (!owner) {
        FN_MenuItemFree(s, r);
        return;
    }
    r->owner = owner;
    r->object = object;
    if (!FN_ActMenuAdd(s, r)) {
        r->object = nullptr;
        FN_MenuItemFree(s, r);
    }
}

// The items of a record, in the order the class gives them.
std::vector<OB_RTINST*> ordered_items(obthis* s, const FN_MENU_ITEM* r, long inherited)
{
    std::vector<OB_RTINST*> items;
    for (OB_RTINST** item = r->items; item && *item; ++item)
        items.push_back(*item);
    // FN_MenuItemsReorder walks to a null entry, so the terminator is there for that call and is
    // taken off again before the list is returned.
    items.push_back(nullptr);
    FN_MenuItemsReorder(s, items.data(), inherited);
    items.pop_back();
    return items;
}

}  // namespace

}  // namespace qw::windows

using namespace qw::windows;

extern "C" {

// Returns the number of child menu objects, which is 0 for a plain item as well as for a failure.
// The text and tag pointers are stored as the field getters return them, while the items array is
// allocated here and belongs to the caller. The record is cleared before the other checks, so an
// early return leaves it empty rather than undefined.
long QWAPI FN_FieldGetMN(obthis* s, OB_RTINST* object, FN_MENU_ITEM* record)
{
    if (!record)
        return 0;
    memset(record, 0, sizeof *record);
    if (!s || !object)
        return 0;
    record->text = static_cast<char*>(ob_get_ptr_field(s, object, kTextField));
    record->visible = ob_get_int_field(s, object, kVisibleField) ? 1 : 0;
    record->shortcut = ob_get_int_field(s, object, kShortcutField) & 0xFFFF;
    record->tag = static_cast<char*>(ob_get_ptr_field(s, object, kTagField));
    record->enabled = ob_get_int_field(s, object, kEnabledField) ? 1 : 0;
    if (!record->enabled)
        record->flags |= FN_MENU_DISABLED;
    if (ob_get_int_field(s, object, kCheckedField))
        record->flags |= FN_MENU_CHECKED;
    if (ob_get_int_field(s, object, kDefaultField))
        record->flags |= FN_MENU_DEFAULT;
    unsigned long count = 0;
    OB_NARRAY* array = ob_get_array_field(s, object, kItemsField, &count);
    if (!array || count == 0)
        return 0;
    // One slot more than the count leaves room for the closing null even when no node is skipped.
    auto* items = static_cast<OB_RTINST**>(qwstg_alc(s->storage, (count + 1) * sizeof(OB_RTINST*), nullptr));
    if (!items)
        return 0;
    long n = 0;
    for (unsigned long k = 0; k < count; ++k) {
        auto* node = static_cast<OT_DATA_NODE*>(ob_narray_item(s, array, k, false));
        // Null nodes and nodes that are not objects are left out and the rest close up: of three
        // nodes with the second one null, two are stored, items[2] is the terminator and the
        // result is 2.
        if (node && !ot_node_is_null(node) && node->data && ot_type_is_class(node->type))
            items[n++] = static_cast<OB_RTINST*>(ot_node_ptr(node));
    }
    items[n] = nullptr;
    record->items = items;
    // An array with no usable node is still kept in the record and must be freed, but without this
    // flag the builders treat the item as a command.
    if (n)
        record->flags |= FN_MENU_HAS_ITEMS;
    return n;
}

void QWAPI FN_MenuItemsReorder(obthis* s, OB_RTINST** items, long inherited)
{
    if (!s || !items || !inherited)
        return;
    OB_RTINST** end = items;
    while (*end)
        ++end;
    // Items whose merge field is 0 move to the front and both groups keep their own order: A(0),
    // B(1), C(0) becomes A, C, B.
    std::stable_partition(items, end,
                          [&](OB_RTINST* item) { return ob_get_int_field(s, item, kMergeLastField) == 0; });
}

HMENU QWAPI FN_MenuNewBar(obthis* s)
{
    FN_ActMenuLast(s);
    return CreateMenu();
}

HMENU QWAPI FN_MenuBarCreate(obthis* s, OB_RTINST* menu, HWND owner)
{
    if (!s || !menu)
        return nullptr;
    HMENU bar = FN_MenuNewBar(s);
    if (!bar)
        return nullptr;
    FN_MENU_ITEM top;
    FN_FieldGetMN(s, menu, &top);
    const long inherited = class_inherited(s, menu);
    long position = -1;
    FN_MENU_ITEM* first = nullptr;
    FN_MENU_ITEM* last = nullptr;
    for (OB_RTINST* item : ordered_items(s, &top, inherited)) {
        FN_MENU_ITEM* r = new_record(s);
        if (!r)
            break;
        FN_FieldGetMN(s, item, r);
        HMENU sub_menu = nullptr;
        unsigned short id = 0;
        if (r->flags & FN_MENU_HAS_ITEMS) {
            // The new record serves both as the source of the sub-items and as their parent. The
            // inherited flag is the one of the top menu, not of the item's own class.
            FN_MENU_POPUP_BLOCK block = {r, owner, bar, inherited, r};
            sub_menu = FN_MenuPopupCreate(s, &block, nullptr);
        } else {
            id = next_menu_command(s);
        }
        if (r->visible) {
            MENUITEMINFOA info = item_info(r, sub_menu, id);
            InsertMenuItemA(bar, static_cast<UINT>(++position), TRUE, &info);
        }
        r->top_menu = r->menu = bar;
        r->sub_menu = sub_menu;
        // Hidden items use up no position: visible, hidden, visible gives 0, -1, 1.
        // FN_MenuRenumber counts the same way when visibility changes later.
        r->position = r->visible ? position : -1;
        // An item with sub-items has its position as id, so a hidden one gets 0xFFFF; other items
        // keep their command id.
        r->id = sub_menu || (r->flags & FN_MENU_HAS_ITEMS) ? static_cast<unsigned short>(r->position) : id;
        r->top_level = 1;
        if (!owner) {
            FN_MenuItemFree(s, r);
            continue;
        }
        // The records of one menu form a chain in item order, hidden ones included, and the first
        // record points to itself. FN_MenuRenumber walks this chain.
        r->first_in_menu = first ? first : r;
        if (last)
            last->next_in_menu = r;
        if (!first)
            first = r;
        last = r;
        enter_or_free(s, r, owner, item);
    }
    // The top record lives on the stack, so its array is freed alone; FN_MenuItemFree would also
    // try to free the record.
    qwstg_fee(s->storage, top.items);
    return bar;
}

// Sub-menus are built before their own item is entered, so the records of children reach the list
// ahead of their parent's. The existing menu may be null; otherwise it supplies item types and
// states.
HMENU QWAPI FN_MenuPopupCreate(obthis* s, FN_MENU_POPUP_BLOCK* block, HMENU existing)
{
    if (!s || !block || !block->record)
        return nullptr;
    HMENU popup = CreatePopupMenu();
    if (!popup)
        return nullptr;
    FN_RUNTIME_REC* rec = record_of(s);
    long position = -1;
    FN_MENU_ITEM* first = nullptr;
    FN_MENU_ITEM* last = nullptr;
    for (OB_RTINST* item : ordered_items(s, block->record, block->inherited)) {
        FN_MENU_ITEM* r = new_record(s);
        if (!r)
            break;
        FN_FieldGetMN(s, item, r);
        HMENU sub_menu = nullptr;
        unsigned short id = 0;
        if (r->flags & FN_MENU_HAS_ITEMS) {
            // A pop-up being rebuilt keeps the states of its current items.
            FN_MENU_ITEM* tracked = nullptr;
            // While fnPopMenu runs, popup_list holds what was the menu-bar list, so this finds the
            // record the live menu already has for the same object.
            for (shlist_node* node = rec && rec->popup_list ? rec->popup_list->first : nullptr; node && !tracked;
                 node = node->next)
                if (auto* other = static_cast<FN_MENU_ITEM*>(node->data); other && other->object == item)
                    tracked = other;
            FN_MENU_POPUP_BLOCK inner = {r, block->owner, block->top_menu, block->inherited, r};
            sub_menu = FN_MenuPopupCreate(s, &inner, tracked ? tracked->sub_menu : nullptr);
        } else if (r->text && strcmp(r->text, text::kSeparatorText) == 0) {
            // Assigning the flags drops any disabled, checked or default bit read from the fields.
            // A separator also takes no command id and keeps 0.
            r->flags = FN_MENU_SEPARATOR;
            r->text = nullptr;
        } else {
            id = next_menu_command(s);
        }
        if (r->visible) {
            MENUITEMINFOA info = item_info(r, sub_menu, id);
            ++position;
            if (existing) {
                MENUITEMINFOA now = {};
                now.cbSize = sizeof now;
                now.fMask = MIIM_FTYPE | MIIM_STATE;
                // The match is by position among visible items. Where the existing menu has no
                // item at that position, the values from the object's fields stay.
                if (GetMenuItemInfoA(existing, static_cast<UINT>(position), TRUE, &now)) {
                    info.fType = now.fType;
                    info.fState = now.fState;
                }
            }
            InsertMenuItemA(popup, static_cast<UINT>(position), TRUE, &info);
        }
        r->menu = popup;
        r->top_menu = sub_menu ? popup : block->top_menu;
        r->sub_menu = sub_menu;
        r->position = r->visible ? position : -1;
        r->id = (r->flags & FN_MENU_HAS_ITEMS) ? static_cast<unsigned short>(r->position) : id;
        r->top_level = 0;
        r->parent = block->parent;
        if (!block->owner) {
            FN_MenuItemFree(s, r);
            continue;
        }
        // Runs for the first record only, so the parent points to the head of the chain even if
        // that item is hidden. fnPopMenu passes no parent for its outermost level.
        if (!first && block->parent)
            block->parent->first_sub = r;
        r->first_in_menu = first ? first : r;
        if (last)
            last->next_in_menu = r;
        if (!first)
            first = r;
        last = r;
        enter_or_free(s, r, block->owner, item);
    }
    return popup;
}

HMENU QWAPI FN_MenuBarAttach(obthis* s, FN_WINDOW_CREATION* block, OB_RTINST* menu)
{
    if (!s || !block || !menu)
        return nullptr;
    // The placeholder owner marks the new records, so the collect call below can find them;
    // drop_window_menu removes them by the same mark if the window is never made.
    HMENU bar = FN_MenuBarCreate(s, menu, FN_MENU_NO_OWNER);
    long count = 0;
    block->menu_bar = bar;
    block->menu_items = bar ? FN_ActMenuCollect(s, FN_MENU_NO_OWNER, nullptr, &count) : nullptr;
    block->item_count = count;
    return bar;
}

HACCEL QWAPI FN_MenuBuildAccelerators(obthis* s, FN_WINDOW_CREATION* block, HWND window)
{
    if (!s || !block)
        return nullptr;
    auto** items = static_cast<FN_MENU_ITEM**>(block->menu_items);
    long with_shortcut = 0;
    for (long k = 0; k < block->item_count; ++k) {
        // Every collected record gets its window here, before the early return, so this call is
        // needed even for a menu without shortcuts.
        items[k]->owner = window;
        // The low byte is the virtual key and modifier bits alone do not count. The filling loop
        // must use the same test, as this count sizes its buffer.
        if (items[k]->shortcut & 0xFF)
            ++with_shortcut;
    }
    if (with_shortcut == 0)
        return nullptr;
    HGLOBAL memory = GlobalAlloc(GMEM_MOVEABLE, with_shortcut * sizeof(ACCEL));
    auto* entries = memory ? static_cast<ACCEL*>(GlobalLock(memory)) : nullptr;
    if (!entries) {
        if (memory)
            GlobalFree(memory);
        return nullptr;
    }
    long n = 0;
    for (long k = 0; k < block->item_count; ++k) {
        const long shortcut = items[k]->shortcut;
        if (!(shortcut & 0xFF))
            continue;
        BYTE flags = FVIRTKEY | FNOINVERT;
        if (shortcut & FN_SHORTCUT_SHIFT)
            flags |= FSHIFT;
        if (shortcut & FN_SHORTCUT_CTRL)
            flags |= FCONTROL;
        if (shortcut & FN_SHORTCUT_ALT)
            flags |= FALT;
        // A shortcut with low byte 0x53 and the Ctrl bit becomes FVIRTKEY, FNOINVERT and FCONTROL
        // with key 0x53. For a command item the id is the one its menu entry sends, so
        // FN_MenuEvent finds the same record either way.
        entries[n++] = ACCEL{flags, static_cast<WORD>(shortcut & 0xFF), items[k]->id};
    }
    // Windows copies the entries, so the buffer can go at once. The table itself lasts until
    // release_window_menu destroys it.
    HACCEL table = CreateAcceleratorTableA(entries, n);
    GlobalUnlock(memory);
    GlobalFree(memory);
    return table;
}

void QWAPI FN_MenuFreeItems(obthis* s, FN_WINDOW_CREATION* block)
{
    if (!s || !block)
        return;
    // Just the array of pointers is freed; the records it points to stay in the menu-bar list.
    qwstg_fee(s->storage, block->menu_items);
    block->menu_items = nullptr;
    block->item_count = 0;
}

void QWAPI FN_MenuItemFree(obthis* s, FN_MENU_ITEM* record)
{
    if (!s || !record)
        return;
    // The items array goes first because its pointer is read from the record. Neither the list nor
    // the sibling chain is updated here.
    qwstg_fee(s->storage, record->items);
    qwstg_fee(s->storage, record);
}

void QWAPI FN_MenuDestroyPopups(obthis* s, HWND window)
{
    FN_RUNTIME_REC* rec = record_of(s);
    for (shlist_node* node = rec && rec->menubar_list ? rec->menubar_list->first : nullptr; node;
         node = node->next) {
        auto* r = static_cast<FN_MENU_ITEM*>(node->data);
        // Destroying a bar also destroys the pop-ups attached to it, but a hidden item's pop-up is
        // attached to no menu and has to be destroyed by itself. The handle is cleared so that a
        // second pass skips it.
        if (r && r->owner == window && !r->visible && r->sub_menu) {
            DestroyMenu(r->sub_menu);
            r->sub_menu = nullptr;
        }
    }
}

}  // extern "C"
