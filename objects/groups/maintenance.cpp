// Maintenance of groups for the development environment: saving a group to a library (under a new
// id when the library is another), moving it to another library of the list, replacing or
// restoring the loaded group of an entry, and the working group kept aside while its entry is read
// again. Relies on the session group table, the loader's slots and the group writer.
#include "objects/groups/maintenance.h"

#include "objects/groups/group_trace.h"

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
