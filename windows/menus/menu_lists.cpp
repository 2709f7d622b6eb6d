// The session's menu lists: the menu-bar list (the records of the bars and their pop-ups) and the
// pop-up list (the records of pop-up menus being tracked, and meanwhile the set-aside bar list),
// the command-id counter, the lookups by command id, sub-menu and item object, and the menu
// information of the session's windows.
//
// The command-id counter lives in the session's window-layer record: sessions of helper
// applications build their menus on their own threads, and a process-wide counter could give two
// items of one menu the same id. A session's menus are built on its owner thread only.
//
// Relies on the window-layer record, the instance references of objects/instances and the global
// variables of objects/types.
#include "windows/windowlayer.h"

#include "interpreter/interpreter.h"
#include "objects/instances/local/local.h"
#include "windows/messages.h"

namespace qw::windows {

namespace {

constexpr long kReferenceLine = 1;
constexpr unsigned long kWindowMenuNameField = 11;

bool ordinary(const FN_MENU_ITEM* r) { return !(r->flags & (FN_MENU_HAS_ITEMS | FN_MENU_SEPARATOR)); }

template <class Match>
FN_MENU_ITEM* find_in(shlist* list, Match&& matches)
{
    for (shlist_node* node = list ? list->first : nullptr; node; node = node->next)
        if (auto* r = static_cast<FN_MENU_ITEM*>(node->data); r && matches(r))
            return r;
    return nullptr;
}

// The first record of the menu-bar list, then of the pop-up list, that matches.
template <class Match>
FN_MENU_ITEM* find(obthis* s, Match&& matches)
{
    FN_RUNTIME_REC* rec = record_of(s);
    if (!rec)
        return nullptr;
    if (FN_MENU_ITEM* r = find_in(rec->menubar_list, matches))
        return r;
    return find_in(rec->popup_list, matches);
}

long highest_command(shlist* list)
{
    long highest = 0;
    for (shlist_node* node = list ? list->first : nullptr; node; node = node->next)
        if (auto* r = static_cast<FN_MENU_ITEM*>(node->data); r && ordinary(r) && r->id > highest)
            highest = r->id;
    return highest;
}

}  // namespace

// The command id of the next ordinary item.
unsigned short next_menu_command(obthis* s)
{
    FN_RUNTIME_REC* rec = record_of(s);
    if (!rec)
        return 0;
    if (rec->next_menu_command < FN_FIRST_MENU_COMMAND)
        rec->next_menu_command = FN_FIRST_MENU_COMMAND;
    return static_cast<unsigned short>(rec->next_menu_command++);
}

}  // namespace qw::windows

using namespace qw::windows;

extern "C" {

long QWAPI FN_ActMenuAdd(obthis* s, FN_MENU_ITEM* record)
{
    FN_RUNTIME_REC* rec = record_of(s);
    if (!rec || !record)
        return 0;
    if (!rec->menubar_list && !(rec->menubar_list = shlist_new(rec->storage, nullptr)))
        return 0;
    if (record->object)
        ob_insert_inst_ref_dbg(s, record->object, &record->object, text::kActiveObjectReferenceSource,
                               kReferenceLine);
    return shlist_insert(rec->menubar_list, record) ? 1 : 0;
}

long QWAPI FN_ActMenuLast(obthis* s)
{
    FN_RUNTIME_REC* rec = record_of(s);
    if (!rec)
        return FN_FIRST_MENU_COMMAND;
    const long highest = highest_command(rec->menubar_list ? rec->menubar_list : rec->popup_list);
    rec->next_menu_command = highest + 1 < FN_FIRST_MENU_COMMAND ? FN_FIRST_MENU_COMMAND : highest + 1;
    return rec->next_menu_command;
}

FN_MENU_ITEM** QWAPI FN_ActMenuCollect(obthis* s, HWND owner, HMENU top_menu, long* count)
{
    if (count)
        *count = 0;
    FN_RUNTIME_REC* rec = record_of(s);
    if (!rec || !rec->menubar_list)
        return nullptr;
    auto wanted = [&](const FN_MENU_ITEM* r) { return owner ? r->owner == owner : r->top_menu == top_menu; };
    long n = 0;
    for (shlist_node* node = rec->menubar_list->first; node; node = node->next)
        if (node->data && wanted(static_cast<FN_MENU_ITEM*>(node->data)))
            ++n;
    if (n == 0)
        return nullptr;
    auto* array = static_cast<FN_MENU_ITEM**>(qwstg_alc(s->storage, n * sizeof(FN_MENU_ITEM*), nullptr));
    if (!array)
        return nullptr;
    long k = 0;
    for (shlist_node* node = rec->menubar_list->first; node; node = node->next)
        if (node->data && wanted(static_cast<FN_MENU_ITEM*>(node->data)))
            array[k++] = static_cast<FN_MENU_ITEM*>(node->data);
    if (count)
        *count = n;
    return array;
}

void QWAPI FN_ActMenuRemove(obthis* s, HWND window)
{
    FN_RUNTIME_REC* rec = record_of(s);
    if (!rec || !rec->menubar_list)
        return;
    FN_MenuDestroyPopups(s, window);
    shlist* list = rec->menubar_list;
    for (shlist_node* node = list->first; node;) {
        auto* r = static_cast<FN_MENU_ITEM*>(node->data);
        shlist_node* next = node->next;
        if (r && r->owner == window) {
            shlist_set_current(list, node);
            shlist_remove(list);
            if (r->object)
                ob_clear_instance_ref(s, &r->object);
            FN_MenuItemFree(s, r);
        }
        node = next;
    }
    if (shlist_get_count(list) == 0) {
        shlist_delete(list);
        rec->menubar_list = nullptr;
    }
}

FN_MENU_ITEM* QWAPI FN_ActMenuFindById(obthis* s, unsigned short id)
{
    return find(s, [&](const FN_MENU_ITEM* r) { return r->id == id; });
}

FN_MENU_ITEM* QWAPI FN_ActMenuFindBySubMenu(obthis* s, HWND window, HMENU sub_menu)
{
    return find(s, [&](const FN_MENU_ITEM* r) { return r->owner == window && r->sub_menu == sub_menu; });
}

FN_MENU_ITEM* QWAPI FN_ActMenuFindCmd(obthis* s, HWND window, HMENU sub_menu, unsigned short id)
{
    return find(
        s, [&](const FN_MENU_ITEM* r) { return r->owner == window && r->sub_menu == sub_menu && r->id == id; });
}

FN_MENU_ITEM* QWAPI FN_ActMenuFindByInst(obthis* s, OB_RTINST* object)
{
    if (!object)
        return nullptr;
    return find(s, [&](const FN_MENU_ITEM* r) { return r->object == object; });
}

// Repeated calls enumerate the records of one object: the bar list's current node marks the last
// record found there (none once the walk went on to the pop-up list), the pop-up list's the last
// found in it.
FN_MENU_ITEM* QWAPI FN_ActMenuFindByInstEx(obthis* s, OB_RTINST* object, long from_start)
{
    FN_RUNTIME_REC* rec = record_of(s);
    if (!rec || !object)
        return nullptr;
    shlist* bar = rec->menubar_list;
    shlist* popups = rec->popup_list;
    shlist_node* bar_from = nullptr;
    shlist_node* popup_from = popups ? popups->first : nullptr;
    if (from_start) {
        bar_from = bar ? bar->first : nullptr;
    } else if (bar && bar->current) {
        bar_from = bar->current->next;
    } else if (popups && popups->current) {
        popup_from = popups->current->next;
    }
    for (shlist_node* node = bar_from; node; node = node->next)
        if (auto* r = static_cast<FN_MENU_ITEM*>(node->data); r && r->object == object) {
            shlist_set_current(bar, node);
            return r;
        }
    if (bar)
        bar->current = nullptr;
    for (shlist_node* node = popup_from; node; node = node->next)
        if (auto* r = static_cast<FN_MENU_ITEM*>(node->data); r && r->object == object) {
            shlist_set_current(popups, node);
            return r;
        }
    if (popups)
        popups->current = nullptr;
    return nullptr;
}

void QWAPI FN_ActMenuMoveAll(obthis* s, shlist** slot)
{
    FN_RUNTIME_REC* rec = record_of(s);
    if (!rec || !slot || !rec->menubar_list)
        return;
    if (!*slot && !(*slot = shlist_new(rec->storage, nullptr)))
        return;
    for (shlist_node* node = rec->menubar_list->first; node; node = node->next)
        if (node->data)
            shlist_insert(*slot, node->data);
    shlist_delete(rec->menubar_list);
    rec->menubar_list = nullptr;
}

FN_MENU_INFO* QWAPI FN_ActMenuInfo(obthis* s, long* count)
{
    if (count)
        *count = 0;
    FN_RUNTIME_REC* rec = record_of(s);
    if (!rec || !rec->active_objects)
        return nullptr;
    struct Found {
        const char* name;
        OT_DATA_NODE* data;
    };
    Found* found = nullptr;
    long n = 0, capacity = 0;
    for (shlist_node* node = rec->active_objects->first; node; node = node->next) {
        auto* r = static_cast<CTLDATA*>(node->data);
        if (!r || (r->class_code & 0xFFFF) != FN_CLASS_WINDOW || !r->object)
            continue;
        const char* name = static_cast<const char*>(ob_get_ptr_field(s, r->object, kWindowMenuNameField));
        OT_DATA_NODE* data = name && *name ? ob_get_global_var_data(s, name) : nullptr;
        if (!data)
            continue;
        if (n == capacity) {
            capacity = capacity ? capacity * 2 : 8;
            auto* grown = static_cast<Found*>(qwstg_alc(s->storage, capacity * sizeof(Found), nullptr));
            if (!grown)
                break;
            for (long k = 0; k < n; ++k)
                grown[k] = found[k];
            qwstg_fee(s->storage, found);
            found = grown;
        }
        found[n++] = {name, data};
    }
    FN_MENU_INFO* info = n ? static_cast<FN_MENU_INFO*>(qwstg_alc(s->storage, n * sizeof(FN_MENU_INFO), nullptr))
                           : nullptr;
    if (info) {
        for (long k = 0; k < n; ++k) {
            info[k] = FN_MENU_INFO{};
            info[k].name = found[k].name;
            info[k].kind = text::kMenuInfoKind;
            const auto* words = reinterpret_cast<const unsigned long*>(found[k].data);
            info[k].data[0] = words[0];
            info[k].data[1] = words[1];
        }
        if (count)
            *count = n;
    }
    qwstg_fee(s->storage, found);
    return info;
}

}  // extern "C"
