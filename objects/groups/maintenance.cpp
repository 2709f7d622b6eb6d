// Maintenance of groups for the development environment: saving a group to a library (under a new
// id when the library is another), moving it to another library of the list, replacing or
// restoring the loaded group of an entry, and the working group kept aside while its entry is read
// again; renaming a group, and deleting, copying or moving a group's class entries through the
// build support's operations (rows of the session hooks, answering 0 while nobody fills them).
// Relies on the session group table, the loader's slots and the group writer.
#include "objects/groups/maintenance.h"

#include "objects/groups/group_trace.h"
#include "objects/libfiles.h"

#include <cstring>
#include <string>

namespace {

const char* name_of(const OB_GROUP* g) { return g ? ob_conpool_text(g->conpool, g->name) : ""; }

}  // namespace

QW_EXTERN_C_BEGIN

long QWAPI ob_group_save(obthis* s, unsigned short id, const char* library, const char* comment)
{
    try {
        if (!s || !library)
            return 0;
        ObTraceScope scope(s, OB_TRACE_GROUPS, "ob_group_save");
        s->status = 0;
        OB_GROUP* group = id == OB_NO_GROUP ? nullptr : ob_get_group(s, id);
        if (!group)
            return 0;
        OB_GTRACE(s, OB_TRACE_GROUPS, "Group : %s\n", name_of(group));
        OB_GROUP_ENTRY* e = ob_group_entry(s, id);
        GroupLoader* loader = ob_session_loader(s);
        if (e && e->slot && e->library && !ob_names_equal(e->library->name, library) && loader) {
            // Another library: the group is registered there under an id of its own, and the old
            // slot is given back.
            GroupSlot* slot = e->slot;
            e->slot = nullptr;
            if (loader->registerGroup(s, group, library, slot->entry_name, OB_LOCK_NONE, slot->load_state,
                                      e->source_loaded, OB_NO_GROUP) != 0) {
                e->slot = slot;
                return 0;
            }
            if (slot->group == group)
                slot->group = nullptr;
            ob_declarations_changed();
            ob_loader_release_group(slot, s);
        }
        return ob_save_group_to_library(s, library, group->id, 1, comment) == 0 ? 1 : 0;
    } catch (...) {
        return 0;
    }
}

long QWAPI ob_move_group(obthis* s, unsigned short id, const char* library)
{
    try {
        if (!s || !library)
            return 0;
        ObTraceScope scope(s, OB_TRACE_GROUPS, "ob_move_group");
        OB_GROUP_ENTRY* e = ob_group_entry(s, id);
        if (!e)
            return 0;
        OB_GTRACE(s, OB_TRACE_GROUPS, "Group ID: %d  TO: %s\n", id, library);
        if (e->library && ob_names_equal(e->library->name, library))
            return 1;
        // The target must be in the session's list; without it nothing moves.
        LibraryListEntry* to = ob_find_liblist_entry(s, library, s->liblist);
        if (!to || !to->group_ids)
            return 0;
        ob_remove_group_from_liblist_entry(s, e->library, id);
        e->library = to;
        shlist_insert(to->group_ids, reinterpret_cast<void*>(static_cast<size_t>(id) + 1));
        LoaderLibrary* lib = nullptr;
        GroupLoader* loader = ob_session_loader(s);
        if (e->slot && loader && static_cast<long>(loader->findLibrary(library, &lib, 1)) >= 0 && lib &&
            lib != e->slot->library) {
            if (e->slot->library)
                e->slot->library->removeSlot(e->slot);
            lib->addSlot(loader, e->slot);
            e->slot->library = lib;
        }
        return 1;
    } catch (...) {
        return 0;
    }
}

void QWAPI ob_replace_group(obthis* s, unsigned short id, OB_GROUP* group)
{
    try {
        if (!s || !group)
            return;
        ObTraceScope scope(s, OB_TRACE_DECLARATIONS, "ob_replace_group");
        OB_GROUP_ENTRY* e = ob_group_entry(s, id);
        if (!e || !e->slot)
            return;
        if (e->slot->group)
            ob_free_group_instances(s, e->slot->group);
        ob_declarations_changed();
        e->slot->group = group;
        e->slot->load_state = OB_LOAD_FULL;
        group->id = id;
        group->entry_name = e->slot->entry_name;
        ob_free_entry_shared_block(s, e);
        ob_copy_shared_symbol_table(s, group, 1);
    } catch (...) {
    }
}

void QWAPI ob_restore_group(obthis* s, unsigned short id)
{
    try {
        if (!s)
            return;
        ObTraceScope scope(s, OB_TRACE_GROUPS, "ob_restore_group");
        OB_GROUP_ENTRY* e = ob_group_entry(s, id);
        if (!e || !e->slot)
            return;
        OB_GTRACE(s, OB_TRACE_GROUPS, "Group : %s\n", e->slot->entry_name ? e->slot->entry_name : "");
        if (e->slot->group)
            ob_remove_group(s, e->slot->group);
    } catch (...) {
    }
}

void QWAPI ob_save_working_group(obthis* s, unsigned short id)
{
    try {
        if (!s)
            return;
        ObTraceScope scope(s, OB_TRACE_GROUPS, "ob_save_working_group");
        s->status = 0;
        OB_GROUP* group = ob_get_group(s, id);
        s->working_group = group;
        OB_GTRACE(s, OB_TRACE_GROUPS, "Group : %s\n", name_of(group));
        OB_GROUP_ENTRY* e = ob_group_entry(s, id);
        if (!group || !e || !e->slot)
            return;
        ob_free_group_instances(s, group);
        ob_declarations_changed();
        GroupSlot* slot = e->slot;
        slot->group = nullptr;
        slot->load_state = OB_LOAD_NONE;
        slot->source = 0;
        e->slot = nullptr;
        ob_loader_release_group(slot, s);
        if (e->shared_symbols)
            e->shared_symbols->lookup = nullptr;
    } catch (...) {
    }
}

void QWAPI ob_delete_working_group(obthis* s)
{
    try {
        if (!s || !s->working_group)
            return;
        ObTraceScope scope(s, OB_TRACE_GROUPS, "ob_delete_working_group");
        OB_GTRACE(s, OB_TRACE_GROUPS, "Group : %s\n", name_of(s->working_group));
        ob_del_group_structure(s, s->working_group);
        s->working_group = nullptr;
    } catch (...) {
    }
}

void QWAPI ob_restore_working_group(obthis* s)
{
    try {
        OB_GROUP* group = s ? s->working_group : nullptr;
        if (!group)
            return;
        ObTraceScope scope(s, OB_TRACE_GROUPS, "ob_restore_working_group");
        OB_GTRACE(s, OB_TRACE_GROUPS, "Group : %s\n", name_of(group));
        const unsigned short id = group->id;
        OB_GROUP_ENTRY* e = ob_group_entry(s, id);
        if (e && !e->slot)
            ob_get_group(s, id);  // read again, so that the entry has a slot
        e = ob_group_entry(s, id);
        if (!e || !e->slot)
            return;  // the entry cannot be read: the working group stays aside
        GroupSlot* slot = e->slot;
        if (slot->group && slot->group != group) {
            ob_free_group_instances(s, slot->group);
            ob_del_group_structure(s, slot->group);
        }
        ob_declarations_changed();
        slot->group = group;
        slot->load_state = OB_LOAD_FULL;
        slot->source = 1;
        if (e->shared_symbols) {
            qwstg_fee(s->storage, e->shared_symbols);
            e->shared_symbols = nullptr;
        }
        ob_copy_shared_symbol_table(s, group, 1);
        group->entry_name = slot->entry_name;
        s->working_group = nullptr;
    } catch (...) {
    }
}

QW_EXTERN_C_END

namespace {

// The extension of an entry name from its first ".", with the dot ("" without one).
std::string extension_of(const char* entry)
{
    const char* dot = entry ? std::strchr(entry, '.') : nullptr;
    return dot ? dot : "";
}

// The build support's copy or move of a library entry's class entries through its row, traced
// under the operation's name; 0 (failure) while no owner fills the row.
long forward_class_entries(obthis* s, const char* operation,
                           long (*row)(obthis*, const char*, const char*, const char*), const char* entry,
                           const char* from, const char* to)
{
    if (!s)
        return 0;
    ObTraceScope scope(s, OB_TRACE_GROUPS, operation);
    OB_GTRACE(s, OB_TRACE_GROUPS, "Group : %s\n", entry ? entry : "");
    return row ? row(s, entry, from, to) : 0;
}

}  // namespace

QW_EXTERN_C_BEGIN

long QWAPI ob_rename_group(obthis* s, unsigned short id, const char* name)
{
    try {
        if (!s || !name || !*name)
            return 0;
        ObTraceScope scope(s, OB_TRACE_GROUPS, "ob_rename_group");
        s->status = 0;
        OB_GROUP* group = id == OB_NO_GROUP ? nullptr : ob_get_group(s, id);
        OB_GROUP_ENTRY* e = group ? ob_group_entry(s, id) : nullptr;
        if (!group || !e)
            return 0;
        const std::string old_name = name_of(group);
        OB_GTRACE(s, OB_TRACE_GROUPS, "Old Group : %s, New Group : %s\n", old_name.c_str(), name);
        const unsigned long offset = ob_add_const_data(s, group->conpool, name, OB_MAP_STRING, 1,
                                                       static_cast<unsigned long>(std::strlen(name) + 1));
        if (offset == OB_CONPOOL_REFUSED) {
            s->status = 10;
            return 0;
        }
        group->name = offset;
        ob_declarations_changed();
        const std::string entry_name = name + extension_of(e->slot ? e->slot->entry_name : e->entry_name);
        const char* library = e->library ? e->library->name : nullptr;
        // Another group of the new name loses its session entry, unless it is an ancestor of this one.
        const unsigned short other = library ? ob_find_group_id(s, library, entry_name.c_str()) : OB_NO_GROUP;
        const unsigned short main = static_cast<unsigned short>(ob_class_reference(s, id, old_name.c_str()) >> 16);
        if (other != OB_NO_GROUP && other != id && main != OB_NO_CLASS) {
            OB_GROUP* og = ob_get_group(s, other);
            if (!og) {
                ob_delete_group_class_entries(s, library, entry_name.c_str(), OB_NO_GROUP);
                if (ob_group_entry(s, other))
                    ob_free_group_entry(s, s->group_table, other);
            } else {
                const unsigned short other_main = static_cast<unsigned short>(ob_class_reference(s, other, name) >>
                                                                              16);
                if (ob_find_type_ancestor(s, group, main, og, other_main) != 2)
                    ob_free_group_entry(s, s->group_table, other);
            }
        }
        if (e->slot) {
            char* copy = qwstg_strdup_malloc(entry_name.c_str());
            if (copy) {
                QwHeap_free(e->slot->entry_name);
                e->slot->entry_name = copy;
                group->entry_name = copy;
            }
        }
        if (char* copy = qwstg_strdup(s->storage, entry_name.c_str(), s->session_pool)) {
            if (e->entry_name)
                qwstg_fee(s->storage, e->entry_name);
            e->entry_name = copy;
        }
        return 1;
    } catch (...) {
        return 0;
    }
}

long QWAPI ob_delete_group_class_entries(obthis* s, const char* library, const char* entry, unsigned short id)
{
    try {
        if (!s)
            return 0;
        ObTraceScope scope(s, OB_TRACE_GROUPS, "ob_delete_group_class_entries");
        if (id != OB_NO_GROUP) {
            OB_GROUP_ENTRY* e = ob_group_entry(s, id);
            library = e && e->library ? e->library->name : nullptr;
            entry = e ? e->entry_name : nullptr;
        }
        if (!library || !entry)
            return 0;
        const auto row = ob_session_hooks().delete_class_entries;
        return row ? row(s, library, entry) : 0;
    } catch (...) {
        return 0;
    }
}

void QWAPI ob_delete_group(obthis* s, unsigned short id)
{
    if (!s)
        return;
    ObTraceScope scope(s, OB_TRACE_GROUPS, "ob_delete_group");
    OB_GTRACE(s, OB_TRACE_GROUPS, "Group ID: %d\n", id);
    ob_delete_group_class_entries(s, nullptr, nullptr, id);
}

long QWAPI ob_delete_group_with_name(obthis* s, const char* library, const char* name, unsigned short kind)
{
    try {
        if (!s || !library || !name)
            return 0;
        ObTraceScope scope(s, OB_TRACE_GROUPS, "ob_delete_group_with_name");
        OB_GTRACE(s, OB_TRACE_GROUPS, "Group : %s\n", name);
        char* entry = ob_get_qualified_name(s, name, kind);
        if (!entry)
            return 0;
        const long result = ob_delete_group_class_entries(s, library, entry, OB_NO_GROUP);
        const unsigned short id = ob_find_group_id(s, library, entry);
        if (id != OB_NO_GROUP && ob_group_entry(s, id))
            ob_free_group_entry(s, s->group_table, id);
        ob_free_memory(s, entry);
        return result;
    } catch (...) {
        return 0;
    }
}

long QWAPI ob_copy_group_with_name(obthis* s, const char* entry, const char* from_library, const char* to_library)
{
    return forward_class_entries(s, "ob_copy_group_with_name", ob_session_hooks().copy_class_entries, entry,
                                 from_library, to_library);
}

long QWAPI ob_move_group_with_name(obthis* s, const char* entry, const char* from_library, const char* to_library)
{
    return forward_class_entries(s, "ob_move_group_with_name", ob_session_hooks().move_class_entries, entry,
                                 from_library, to_library);
}

QW_EXTERN_C_END
