// The session group table: the road from a group id to its group (ob_group_data_srch behind the
// inline accessor), loading and creating groups by name through the session's loader, group
// locks, creating, deleting and removing group structures, the session entry's copy of the
// shared variables, and the entry points that give an id or a name.
// Relies on the loader (loader.cpp), the constant pools and global symbols, and the types
// layer's symbol blocks and typedef tables.
#include "objects/groups/groups.h"
#include "objects/groups/maintenance.h"
#include "objects/groups/group_trace.h"
#include "objects/libfiles.h"
#include "objects/types/types.h"
#include "objects/types/routine_parts.h"

#include <string.h>
#include <time.h>

namespace {

// Sizes of the tables of a group made in memory.
constexpr unsigned long kSharedHashSize = 8;
constexpr unsigned long kSharedLookupStep = 16;
constexpr unsigned long kSharedPoolSize = 50;
constexpr unsigned long kTypedefSlotStep = 10;
constexpr unsigned long kTypedefEnumCapacity = 20;
constexpr unsigned long kGlbsymEntries = 10;

// Shared by all sessions of the process and changed only by the interlocked increment in
// ob_group_get_next_index. It holds the next index to hand out, so the first caller gets 0.
volatile long g_next_module_index = 0;

}  // namespace

// Frees the entry's own part of the block: values, lookup table and header. The constant pool and
// symbol table are left alone, because ob_copy_shared_symbol_table copies those pointers from the
// group's block and they still belong to the group. A null block is accepted and the pointer is
// cleared at the end, so repeated calls do nothing more.
void ob_free_entry_shared_block(obthis* s, OB_GROUP_ENTRY* e)
{
    if (!e->shared_symbols)
        return;
    // The values go first, while the lookup table that holds their entries still exists.
    ob_symblock_free_values(s, e->shared_symbols);
    if (e->shared_symbols->lookup)
        ob_del_lookup(s, e->shared_symbols->lookup);
    qwstg_fee(s->storage, e->shared_symbols);
    e->shared_symbols = nullptr;
}

namespace {

// Runs a loader call on the session's loader (made when needed) for a library and an entry.
template <class Call>
OB_GROUP* with_loader(obthis* s, const char* library, const char* entry, Call call)
{
    // The loader's answer is judged by the group pointer alone: the call's own result is not
    // looked at. A null argument, a session without a loader and an exception all end as null.
    try {
        GroupLoader* loader = s && library && entry ? ob_session_loader(s) : nullptr;
        OB_GROUP* group = nullptr;
        if (loader)
            call(loader, &group);
        return group;
    } catch (...) {
        return nullptr;
    }
}

}  // namespace

// Makes id a usable index, growing by at least one step. With 10 entries, a step of 10 and id 35,
// the first count of 20 is too small, so the table gets 36 entries. Growth may move the table, so
// an OB_GROUP_ENTRY pointer taken earlier must be fetched again. On failure the session's table
// pointer and count stay as they were.
int ob_grow_group_table(obthis* s, unsigned long id)
{
    if (id < s->group_count)
        return 1;
    const unsigned long step = s->group_step ? s->group_step : OB_GROUP_TABLE_STEP;
    unsigned long count = s->group_count + step;
    if (count < id + 1)
        count = id + 1;
    auto* table = static_cast<OB_GROUP_ENTRY*>(
        qwstg_realc(s->storage, s->group_table, count * sizeof(OB_GROUP_ENTRY), s->session_pool));
    if (!table)
        return 0;
    // Only the new tail is cleared. A null name marks these entries as free, but a lock_state of 0
    // reads as OB_LOCK_READ, so an entry needs ob_prepare_group_entry before its lock state means
    // anything.
    memset(table + s->group_count, 0, (count - s->group_count) * sizeof(OB_GROUP_ENTRY));
    s->group_table = table;
    s->group_count = count;
    return 1;
}

// Resets the per-session state of an entry before a group is bound to it. The slot, the
// shared-variable block and source_loaded are not touched. The instance list is started afresh
// without visiting what it held, so the entry's instances must be dealt with beforehand. A null
// name keeps the present one.
int ob_prepare_group_entry(obthis* s, OB_GROUP_ENTRY* e, const char* name, LibraryListEntry* lib, long lock_state)
{
    ob_declarations_changed();
    // This compares pointers, not text: passing the entry's own name back keeps it without a copy.
    // For any other name the copy is made before the old text is freed, so a failed allocation
    // leaves the old name in place.
    if (name && e->entry_name != name) {
        char* copy = qwstg_strdup(s->storage, name, s->session_pool);
        if (!copy)
            return 0;
        if (e->entry_name)
            qwstg_fee(s->storage, e->entry_name);
        e->entry_name = copy;
    }
    e->library = lib;
    e->lock_state = lock_state;
    e->lock_count = 0;
    e->link_mark = 0;
    e->shared_initialised = 0;
    sh_grwblk_init(&e->instances, OB_INSTLIST_STEP, sizeof(void*));
    e->free_chain = 0;
    e->live_instances = 0;
    return 1;
}

// Many of the entry points below catch everything and turn it into a plain return value, so that
// no C++ exception crosses the C interface.
QW_EXTERN_C_BEGIN

OB_GROUP* QWAPI ob_group_data_srch(obthis* s, unsigned short id)
{
    try {
        if (!s || id == OB_NO_GROUP)
            return nullptr;
        // The quick road needs a fully loaded group. One registered with its global symbols only,
        // as ob_get_group_by_name does, falls through to the loader, which is asked for the rest.
        if (OB_GROUP_ENTRY* e = ob_group_entry(s, id))
            if (e->slot && e->slot->group && e->slot->load_state == OB_LOAD_FULL)
                return e->slot->group;
        GroupLoader* loader = ob_session_loader(s);
        if (!loader)
            return nullptr;
        OB_GROUP* group = nullptr;
        loader->loadGroup(s, id, &group, 1);
        return group;
    } catch (...) {
        return nullptr;
    }
}

// The create flag decides what happens to a name the loader does not know: ob_group_declare passes
// 1, ob_group_reference passes 0.
OB_GROUP* QWAPI ob_loader_find_group(obthis* s, const char* library, const char* entry, long lock_state,
                                     long create)
{
    return with_loader(s, library, entry, [&](GroupLoader* loader, OB_GROUP** group) {
        loader->loadByName(s, library, entry, lock_state, create, group);
    });
}

OB_GROUP* QWAPI ob_new_group(obthis* s, const char* library, const char* entry, long lock_state, long load_state)
{
    return with_loader(s, library, entry, [&](GroupLoader* loader, OB_GROUP** group) {
        loader->createGroup(s, library, entry, lock_state, load_state, group);
    });
}

// Gives the id of a group that is made if it does not exist yet. The qualified entry name built
// from name and kind is a temporary of this call and is freed once the loader has used it.
unsigned short QWAPI ob_group_declare(obthis* s, const char* library, const char* name, unsigned short kind)
{
    try {
        if (!s || !library || !name)
            return OB_NO_GROUP;
        ObTraceScope scope(s, OB_TRACE_GROUPS, "ob_group_declare");
        OB_GTRACE(s, OB_TRACE_GROUPS, "Group : %s\n", name);
        char* entry = ob_get_qualified_name(s, name, kind);
        if (!entry)
            return OB_NO_GROUP;
        OB_GROUP* group = ob_loader_find_group(s, library, entry, OB_LOCK_NONE, 1);
        ob_free_memory(s, entry);
        return group ? group->id : OB_NO_GROUP;
    } catch (...) {
        return OB_NO_GROUP;
    }
}

// Gives the id of an existing group and never asks for one to be created. Unlike ob_group_declare
// it accepts a null library.
unsigned short QWAPI ob_group_reference(obthis* s, const char* library, const char* name, unsigned short kind)
{
    try {
        if (!s || !name)
            return OB_NO_GROUP;
        ObTraceScope scope(s, OB_TRACE_GROUPS, "ob_group_reference");
        if (library)
            OB_GTRACE(s, OB_TRACE_GROUPS, "Group : %s (%s) OBThis : %x\n", name, library, s);
        else
            OB_GTRACE(s, OB_TRACE_GROUPS, "Group : %s (?] OBThis : %x\n", name, s);
        char* entry = ob_get_qualified_name(s, name, kind);
        if (!entry)
            return OB_NO_GROUP;
        // Without a library the entry is first looked for in the libraries. If none is found, the
        // loader is asked by entry name alone.
        const char* lib = library ? library : ob_find_lib_of_entry(s, entry);
        OB_GROUP* group = lib ? ob_loader_find_group(s, lib, entry, OB_LOCK_NONE, 0)
                              : ob_loader_get_group(s, entry);
        ob_free_memory(s, entry);
        return group ? group->id : OB_NO_GROUP;
    } catch (...) {
        return OB_NO_GROUP;
    }
}

// Scans the table in id order and answers the first entry whose name and library both match.
// Entries without a name or a library are passed over, and nothing is loaded. Since 0 is a valid
// id, callers must compare the answer with OB_NO_GROUP and not test it for zero.
unsigned short QWAPI ob_find_group_id(obthis* s, const char* library, const char* entry)
{
    try {
        if (!s || !library || !entry)
            return OB_NO_GROUP;
        for (unsigned long id = 0; id < s->group_count && s->group_table; ++id) {
            const OB_GROUP_ENTRY& e = s->group_table[id];
            if (e.entry_name && e.library && e.library->name && ob_names_equal(e.entry_name, entry) &&
                ob_names_equal(e.library->name, library))
                return static_cast<unsigned short>(id);
        }
        return OB_NO_GROUP;
    } catch (...) {
        return OB_NO_GROUP;
    }
}

// Gives a group that may hold no more than its global symbols, which is cheaper than a full load
// when only those are wanted. Code that needs the whole group has to go through its id.
OB_GROUP* QWAPI ob_get_group_by_name(obthis* s, const char* library, const char* entry)
{
    try {
        if (!s || !library || !entry)
            return nullptr;
        unsigned short id = ob_find_group_id(s, library, entry);
        // Any load state will do here, whereas ob_group_data_srch insists on OB_LOAD_FULL.
        if (OB_GROUP_ENTRY* e = ob_group_entry(s, id))
            if (e->slot && e->slot->group)
                return e->slot->group;
        unsigned long status = OB_IO_OK;
        OB_GROUP* group = ob_read_group_glbsym_from_library(s, library, entry, &status);
        // The session status takes the result of the read, whether it succeeded or not. A group
        // found in the table above leaves the status as it was.
        s->status = status;
        if (group) {
            GroupLoader* loader = ob_session_loader(s);
            if (!loader) {
                // The group is not registered yet, so no slot holds it and it must be deleted here
                // or its pool would be lost.
                ob_del_group_structure(s, group);
                return nullptr;
            }
            // OB_LOAD_GLBSYM records that the group is incomplete, which makes a later
            // ob_group_data_srch load it fully. OB_NO_GROUP asks for no particular id;
            // ob_share_typedef_group passes a fixed one instead.
            loader->registerGroup(s, group, library, entry, OB_LOCK_NONE, OB_LOAD_GLBSYM, 0, OB_NO_GROUP);
        }
        return group;
    } catch (...) {
        return nullptr;
    }
}

// The name is matched only against entries the session already has, but ob_get_group may then load
// the group of a matching entry. An unknown name answers null without touching the library.
OB_GROUP* QWAPI ob_find_loaded_group(obthis* s, const char* library, const char* entry)
{
    try {
        if (!s)
            return nullptr;
        unsigned short id = ob_find_group_id(s, library, entry);
        return id == OB_NO_GROUP ? nullptr : ob_get_group(s, id);
    } catch (...) {
        return nullptr;
    }
}

// Answers from the entry's name and library alone. The slot is not examined, so an entry that is
// not bound to a group yet is reported too.
unsigned short QWAPI ob_is_group_in_memory(obthis* s, const char* library, const char* entry)
{
    if (!s)
        return OB_NO_GROUP;
    OB_GTRACE(s, OB_TRACE_DECLARATIONS, "In ob_is_group_in_memory : %s\n", entry ? entry : "");
    return ob_find_group_id(s, library, entry);
}

// The text comes from the group's own constant pool, so it must not be kept beyond the life of the
// group. Asking for the name may load the group, unlike ob_get_group_lib, which reads only the
// entry.
const char* QWAPI ob_get_group_name(obthis* s, unsigned short id)
{
    try {
        if (!s)
            return nullptr;
        OB_GROUP* group = ob_get_group(s, id);
        return group ? ob_conpool_text(group->conpool, group->name) : nullptr;
    } catch (...) {
        return nullptr;
    }
}

const char* QWAPI ob_get_group_lib(obthis* s, unsigned short id)
{
    if (!s)
        return nullptr;
    OB_GTRACE(s, OB_TRACE_GROUPS, "In ob_get_group_lib\n");
    OB_GROUP_ENTRY* e = ob_group_entry(s, id);
    return e && e->library ? e->library->name : nullptr;
}

// Builds an empty, unregistered group. The record and its tables live in one subpool of the loader
// manager's storage, not the session's, because sessions share groups and a group may outlive the
// session that made it. Freeing that pool therefore undoes everything at once. The id stays
// OB_NO_GROUP until a loader registers the group.
OB_GROUP* QWAPI ob_create_group_structure(obthis* s, const char* name)
{
    try {
        GroupLoaderMgr* mgr = nullptr;
        if (!s || !name || ob_get_group_loader_mgr(&mgr) != 0 || !mgr)
            return nullptr;
        ObTraceScope scope(s, OB_TRACE_GROUPS, "ob_create_group_structure");
        qwstg_subpool* pool = qwstg_new_pool_nofast(mgr->storage);
        if (!pool)
            return nullptr;
        OB_GTRACE(s, OB_TRACE_SUBPOOLS, "GetSubPool  : SP = %4ld\n", (long)(size_t)pool);
        OB_GTRACE(s, OB_TRACE_SUBPOOLS, "Object group subpool:\n");
        qwstg_set_pool_name(mgr->storage, pool, name);
        auto* group = static_cast<OB_GROUP*>(qwstg_alc(mgr->storage, sizeof(OB_GROUP), pool));
        if (!group) {
            qwstg_free_pool(mgr->storage, pool);
            return nullptr;
        }
        memset(group, 0, sizeof *group);
        group->pool = pool;
        // The symbol block and the typedef table come from the types layer; a group made while
        // that layer cannot make them has none (and its stored form ends with the pool).
        auto* block = static_cast<OB_SYMBLOCK*>(qwstg_alc(mgr->storage, sizeof(OB_SYMBLOCK), pool));
        if (block) {
            memset(block, 0, sizeof *block);
            // The group takes the block only once it is initialised, so shared_symbols is either
            // usable or null. A failure here does not fail the whole call.
            if (ob_symblock_init(s, block, kSharedHashSize, kSharedLookupStep, kSharedPoolSize, pool))
                group->shared_symbols = block;
            else
                qwstg_fee(mgr->storage, block);
        }
        group->conpool = ob_init_conpool(s, OB_CONPOOL_ITEMS_GROUP, pool);
        group->typedefs = ob_init_typedef(s, kTypedefSlotStep, kTypedefEnumCapacity, pool);
        group->glbsym = ob_init_glbsym(s, kGlbsymEntries, pool);
        group->flags &= static_cast<unsigned short>(~OB_GROUP_KIND_MASK);
        group->version = OB_FORMAT_VERSION;
        group->id = OB_NO_GROUP;
        // The stored length includes the terminating zero: the name "orders" takes 7 bytes. A
        // missing constant pool is treated like a refused name, so the one test below covers both.
        unsigned long name_offset = group->conpool
                                        ? ob_add_const_data(s, group->conpool, name, OB_MAP_STRING, 1,
                                                            static_cast<unsigned long>(strlen(name) + 1))
                                        : OB_CONPOOL_REFUSED;
        // Global symbols, constant pool and name are indispensable. Typedefs and shared symbols
        // may be null, and users of the group must allow for that.
        if (!group->glbsym || name_offset == OB_CONPOOL_REFUSED) {
            qwstg_free_pool(mgr->storage, pool);
            return nullptr;
        }
        group->name = name_offset;
        ob_declarations_changed();
        return group;
    } catch (...) {
        return nullptr;
    }
}

// Undoes what refers to the group and then frees its pool. The record lives in that pool, so
// everything that reads the group has to come first. A null session skips the session's own
// clean-up but still frees the group.
long QWAPI ob_del_group_structure(obthis* s, OB_GROUP* group)
{
    try {
        GroupLoaderMgr* mgr = nullptr;
        if (!group || ob_get_group_loader_mgr(&mgr) != 0 || !mgr)
            return 0;
        ob_declarations_changed();
        if (s) {
            const char* name = ob_conpool_text(group->conpool, group->name);
            OB_GTRACE(s, OB_TRACE_LOADER, "Delete Group: %s (0x%08x) ObThis: 0x%08x ID: %d\n", name ? name : "",
                      group, s, group->id);
            OB_GROUP_ENTRY* e = ob_group_entry(s, group->id);
            // The shared block is freed only if the entry is bound to this very record. Another
            // group bound under the same id keeps its variables.
            if (e && e->slot && e->slot->group == group)
                ob_free_entry_shared_block(s, e);
            ob_del_instance_image_ptrs(s, group);
            ob_forget_current_group(s, group);
        }
        ob_class_tables_changed();
        ob_free_group_props(s, group);
        if (group->extension)
            if (const auto row = ob_session_hooks().ext_remove_group)
                row(s, group);
        // Cleared because the record may survive this call, when running frames keep the pool.
        group->extension = nullptr;
        // A routine of the group that runs meanwhile (a library list changed from a call it
        // makes) runs on in the group's code, constants and class records until its call is over.
        if (s && ob_frames_keep_group_pool(s, mgr->storage, group->pool, group->id))
            return 1;
        return qwstg_free_pool(mgr->storage, group->pool);
    } catch (...) {
        return 0;
    }
}

// Detaches the group from this session only. The record is given up through the slot's reference,
// so other sessions that hold it are not cut off here. The entry keeps its name, library and lock
// state; ob_free_group_entry clears those as well.
void QWAPI ob_remove_group(obthis* s, OB_GROUP* group)
{
    try {
        if (!s || !group)
            return;
        OB_GROUP_ENTRY* e = ob_group_entry(s, group->id);
        if (!e)
            return;
        const char* name = ob_conpool_text(group->conpool, group->name);
        OB_GTRACE(s, OB_TRACE_LOADER, "*** Removing Group : %s OBTHIS : %x\n", name ? name : "", s);
        ob_declarations_changed();
        ob_free_group_instances(s, group);
        e = ob_group_entry(s, group->id);  // destructor scripts may have moved the table
        if (!e)
            return;
        sh_grwblk_init(&e->instances, OB_INSTLIST_STEP, sizeof(void*));
        e->free_chain = 0;
        e->live_instances = 0;
        ob_free_group_class_caches(s, group);
        ob_class_tables_changed();
        if (GroupSlot* slot = e->slot) {
            // The session's block goes while the group is still held, because it borrows the
            // group's constant pool and its lookup copy was made with the group's pool. The slot
            // pointer is cleared before the release so that the entry never refers to a slot
            // already given back.
            ob_free_entry_shared_block(s, e);
            e->slot = nullptr;
            ob_loader_release_group(slot, s);
        }
        e->shared_initialised = 0;
        ob_forget_current_group(s, group);
    } catch (...) {
    }
}

// Stamps the group with the current time in seconds and keeps the entry's copy in step, provided
// the entry is bound to this record. The session may be null; a null group answers 0.
unsigned long QWAPI ob_touch_group(obthis* s, OB_GROUP* group)
{
    if (!group)
        return 0;
    group->modified = static_cast<unsigned long>(time(nullptr));
    if (s)
        if (OB_GROUP_ENTRY* e = ob_group_entry(s, group->id))
            if (e->slot && e->slot->group == group)
                e->modified = group->modified;
    return group->modified;
}

// ---- locks: the transitions of the lock-state table; anything else answers 0 ----

long QWAPI ob_lock_group(obthis* s, unsigned short id, long write)
{
    OB_GROUP_ENTRY* e = ob_group_entry(s, id);
    if (!e)
        return 0;
    // A write lock is granted only from the unlocked state. Even a single read lock held by this
    // session refuses it, and so does an existing write lock.
    if (write) {
        if (e->lock_state != OB_LOCK_NONE)
            return 0;
        e->lock_state = OB_LOCK_WRITE;
        return 1;
    }
    if (e->lock_state == OB_LOCK_NONE) {
        e->lock_state = OB_LOCK_READ;
        e->lock_count = 1;
        return 1;
    }
    if (e->lock_state == OB_LOCK_READ) {
        ++e->lock_count;
        return 1;
    }
    return 0;
}

// Unlike ob_lock_group, this also succeeds under a write lock: it counts a read lock inside it and
// leaves the state at OB_LOCK_WRITE. ob_unlock_group_readlock gives such a lock back.
long QWAPI ob_lock_group_readwrite(obthis* s, unsigned short id)
{
    OB_GROUP_ENTRY* e = ob_group_entry(s, id);
    if (!e)
        return 0;
    if (e->lock_state == OB_LOCK_READ || e->lock_state == OB_LOCK_WRITE) {
        ++e->lock_count;
        return 1;
    }
    if (e->lock_state == OB_LOCK_NONE) {
        e->lock_state = OB_LOCK_READ;
        e->lock_count = 1;
        return 1;
    }
    return 0;
}

long QWAPI ob_unlock_group(obthis* s, unsigned short id)
{
    OB_GROUP_ENTRY* e = ob_group_entry(s, id);
    if (!e)
        return 0;
    if (e->lock_state == OB_LOCK_READ) {
        // The test is for zero or below because ob_prepare_group_entry can set OB_LOCK_READ with a
        // count of 0. The first unlock then reaches -1, and the count is put back to 0.
        if (--e->lock_count <= 0) {
            e->lock_count = 0;
            e->lock_state = OB_LOCK_NONE;
        }
        return 1;
    }
    if (e->lock_state == OB_LOCK_WRITE) {
        // Example: a write lock followed by ob_lock_group_readwrite has a count of 1. The first
        // unlock turns the entry into a read lock and answers 0, as the group is still locked; the
        // second brings the count to 0, unlocks and answers 1.
        if (e->lock_count > 0) {
            e->lock_state = OB_LOCK_READ;  // the read locks taken inside remain
            return 0;
        }
        e->lock_state = OB_LOCK_NONE;
        return 1;
    }
    return 0;
}

// Gives back exactly one read lock. Under a write lock only the count drops and the write lock
// stays; with a count of 0 nothing changes and the answer is 0.
long QWAPI ob_unlock_group_readlock(obthis* s, unsigned short id)
{
    OB_GROUP_ENTRY* e = ob_group_entry(s, id);
    if (!e || e->lock_count <= 0)
        return 0;
    if (e->lock_state == OB_LOCK_READ) {
        if (--e->lock_count == 0)
            e->lock_state = OB_LOCK_NONE;
        return 1;
    }
    if (e->lock_state == OB_LOCK_WRITE) {
        --e->lock_count;
        return 1;
    }
    return 0;
}

long QWAPI ob_is_group_locked(obthis* s, unsigned short id)
{
    OB_GROUP_ENTRY* e = ob_group_entry(s, id);
    return e && (e->lock_state == OB_LOCK_READ || e->lock_state == OB_LOCK_WRITE);
}

long QWAPI ob_is_group_write_locked(obthis* s, unsigned short id)
{
    OB_GROUP_ENTRY* e = ob_group_entry(s, id);
    return e && e->lock_state == OB_LOCK_WRITE;
}

// Not the opposite of ob_is_group_locked: the system type group in state OB_LOCK_SYSTEM, and an id
// without an entry, answer 0 to both.
long QWAPI ob_is_group_unlocked(obthis* s, unsigned short id)
{
    OB_GROUP_ENTRY* e = ob_group_entry(s, id);
    return e && e->lock_state == OB_LOCK_NONE;
}

// ---- the system type group ----

long QWAPI ob_open_typedef_group(obthis* s, const char* library, const char* entry, long create)
{
    try {
        GroupLoaderMgr* mgr = nullptr;
        if (!s || !library || !entry || ob_get_group_loader_mgr(&mgr) != 0 || !mgr)
            return 0;
        ObTraceScope scope(s, OB_TRACE_DECLARATIONS, "ob_open_typedef_group");
        // The manager reports success as 0, while callers of this function expect 1.
        return mgr->openTypedefGroup(s, library, entry, create) == 0 ? 1 : 0;
    } catch (...) {
        return 0;
    }
}

// Lets s use the system type group of another session and lays out matching entries for that
// session's other groups. Ids must agree in both sessions, because the group record carries a
// single id and the tables are indexed by it. ob_unshare_typedef_group ends the sharing of the
// system group.
long QWAPI ob_share_typedef_group(obthis* s, obthis* other)
{
    try {
        if (!s || !other || !other->system_group)
            return 0;
        ObTraceScope scope(s, OB_TRACE_DECLARATIONS, "ob_share_typedef_group");
        const unsigned short id = other->system_group_id;
        OB_GROUP_ENTRY* theirs = ob_group_entry(other, id);
        GroupLoader* loader = ob_session_loader(s);
        if (!loader || !theirs || !theirs->slot || !theirs->slot->library)
            return 0;
        // Under the same id as in the other session: the record's id is shared by both.
        loader->registerGroup(s, other->system_group, theirs->slot->library->name, theirs->slot->entry_name,
                              theirs->lock_state, theirs->slot->load_state, 0, id);
        s->system_group = other->system_group;
        s->system_group_id = id;
        ob_declarations_changed();
        // This mark is what tells ob_unshare_typedef_group that the system group is borrowed.
        s->system_group_from = other;
        // Copies the module-to-group assignments of one group at the same positions: if module 3
        // of the other session belongs to the group, item 3 is set here too. Other items are left
        // alone.
        auto copy_modules_of = [&](unsigned short group_id) {
            const auto* from = other->module_groups
                                   ? static_cast<const unsigned short*>(other->module_groups->items)
                                   : nullptr;
            for (long i = 0; from && i < other->module_groups->count; ++i)
                if (from[i] == group_id)
                    sh_set_grwblk_item(s->storage, s->module_groups, i, &from[i], s->session_pool);
        };
        copy_modules_of(id);
        // When the other session is validating, only the system group is shared and the remaining
        // groups get no entries.
        if (other->validate)
            return 1;
        // The other session's groups get entries here, bound when first used.
        if (!ob_grow_group_table(s, other->group_count ? other->group_count - 1 : 0))
            return 0;
        for (unsigned long g = 0; g < other->group_count; ++g) {
            if (g == id)
                continue;
            GroupSlot* slot = other->group_table[g].slot;
            // Groups whose entry name starts with an underscore are not carried over: neither
            // their modules nor an entry are prepared.
            if (slot && slot->entry_name && slot->entry_name[0] == '_')
                continue;
            if (slot && slot->entry_name)
                copy_modules_of(static_cast<unsigned short>(g));
            OB_GROUP_ENTRY* e = &s->group_table[g];
            // An entry already bound in this session keeps its state. For the others the null name
            // and the entry's own library leave both fields unchanged while the rest is reset.
            if (!e->slot)
                ob_prepare_group_entry(s, e, nullptr, e->library, OB_LOCK_NONE);
        }
        return 1;
    } catch (...) {
        return 0;
    }
}

// Answers 1 in every case, also when nothing was shared, so it can be called without checking
// first.
long QWAPI ob_unshare_typedef_group(obthis* s)
{
    try {
        if (!s || !s->system_group_from || !s->system_group)
            return 1;
        OB_GROUP_ENTRY* e = ob_group_entry(s, s->system_group_id);
        ob_free_group_instances(s, s->system_group);
        // Fetched again for the same reason as in ob_remove_group: freeing instances may have
        // moved the table.
        e = ob_group_entry(s, s->system_group_id);
        if (e && e->slot) {
            GroupSlot* slot = e->slot;
            e->slot = nullptr;
            ob_loader_release_group(slot, s);
        }
        ob_forget_current_group(s, s->system_group);
        // Only the lookup table is dropped and the header stays. A null lookup is what allows
        // ob_copy_shared_symbol_table to fill the block again later.
        if (e && e->shared_symbols && e->shared_symbols->lookup) {
            ob_del_lookup(s, e->shared_symbols->lookup);
            e->shared_symbols->lookup = nullptr;
        }
        s->system_group_from = nullptr;
        return 1;
    } catch (...) {
        return 1;
    }
}

void QWAPI ob_close_typedef_group(obthis* s)
{
    if (!s)
        return;
    OB_GTRACE(s, OB_TRACE_DECLARATIONS, "In ob_close_typedef_group\n");
}

// Reads a group's source once per session entry, with source_loaded as the guard. An answer of 1
// means there is nothing left to do, which includes an id without a group or entry, so it is no
// proof that text was read.
long QWAPI ob_load_group_source(obthis* s, unsigned short id)
{
    try {
        if (!s)
            return 0;
        if (id == OB_NO_GROUP) {
            s->status = OB_IO_OK;
            return 0;
        }
        OB_GROUP* group = ob_get_group(s, id);
        OB_GROUP_ENTRY* e = ob_group_entry(s, id);
        if (!group || !e || e->source_loaded)
            return 1;
        unsigned long status = OB_IO_OK;
        const char* library = e->slot && e->slot->library ? e->slot->library->name : nullptr;
        const char* entry = e->slot ? e->slot->entry_name : e->entry_name;
        if (!library || !entry || !ob_read_group_source(s, library, entry, group, &status)) {
            // Names that are missing, or a read that gives no reason, leave the status at 0. The
            // open failure is put in its place so that an answer of 0 comes with an error status.
            s->status = status ? status : static_cast<unsigned long>(OB_IO_OPEN_FAILED);
            return 0;
        }
        // The entry is looked up again after the read rather than trusting a pointer into a table
        // that may have grown.
        e = ob_group_entry(s, id);
        if (e)
            e->source_loaded = 1;
        return 1;
    } catch (...) {
        return 0;
    }
}

// The increment returns the new value, so subtracting 1 gives the value before it: 0, then 1, then
// 2. Concurrent callers get different numbers, whatever session they pass.
unsigned long QWAPI ob_group_get_next_index(obthis*)
{
    return static_cast<unsigned long>(InterlockedIncrement(&g_next_module_index) - 1);
}

long QWAPI ob_group_init(obthis* s)
{
    if (!s)
        return 0;
    ObTraceScope scope(s, OB_TRACE_DECLARATIONS, "ob_group_init");
    // The key function of lookup symbols comes with the symbol tables of the types layer.
    return 1;
}

// Empties one entry but leaves its place in the table, where the null name marks it as free. The
// table argument must be the session's current one, so a pointer kept from before a growth is
// turned away.
void QWAPI ob_free_group_entry(obthis* s, OB_GROUP_ENTRY* table, unsigned short id)
{
    try {
        if (!s || !table || table != s->group_table || id >= s->group_count)
            return;
        ob_declarations_changed();
        OB_GROUP_ENTRY* e = &table[id];
        if (e->slot && e->slot->group)
            ob_remove_group(s, e->slot->group);
        e = ob_group_entry(s, id);
        if (!e)
            return;
        if (e->slot) {  // a slot without a group still holds the entry's reference
            GroupSlot* slot = e->slot;
            e->slot = nullptr;
            ob_loader_release_group(slot, s);
        }
        if (e->entry_name) {
            qwstg_fee(s->storage, e->entry_name);
            e->entry_name = nullptr;
        }
        if (e->library) {
            ob_remove_group_from_liblist_entry(s, e->library, id);
            e->library = nullptr;
        }
        // ob_remove_group has already freed the block of a bound group. This call covers entries
        // that had a block without a group and does nothing otherwise.
        ob_free_entry_shared_block(s, e);
        e->lock_state = OB_LOCK_NONE;
        e->lock_count = 0;
        e->link_mark = 0;
    } catch (...) {
    }
}

// Gives the session its own values for the group's shared variables. An entry that already has a
// lookup table is left as it is, so existing values are not overwritten; ob_reset_group_shared
// frees them first to start again.
void QWAPI ob_copy_shared_symbol_table(obthis* s, OB_GROUP* group, long initialise)
{
    try {
        if (!s || !group)
            return;
        OB_GROUP_ENTRY* e = ob_group_entry(s, group->id);
        if (!e || (e->shared_symbols && e->shared_symbols->lookup) || !group->shared_symbols)
            return;
        if (!e->shared_symbols) {
            e->shared_symbols = static_cast<OB_SYMBLOCK*>(
                qwstg_alc(s->storage, sizeof(OB_SYMBLOCK), s->session_pool));
            if (!e->shared_symbols)
                return;
        }
        const OB_SYMBLOCK& from = *group->shared_symbols;
        *e->shared_symbols = from;
        OB_GTRACE(s, OB_TRACE_LOADER,
                  "Copying shared symbol table Group : %s\n                 GroupPtr:0x%08x ObThis:0x%08x Group "
                  "ID : %d\n",
                  e->entry_name ? e->entry_name : "", group, s, group->id);
        // The header copied just above still points to the group's lookup table. Replacing it here
        // is essential: otherwise sessions would write to the same values, and
        // ob_free_entry_shared_block would delete the group's table.
        e->shared_symbols->lookup = from.lookup ? ob_lookup_copy(s, from.lookup, group->pool) : nullptr;
        // In the two compile modes the variables are copied but not initialised, and
        // shared_initialised stays as it was.
        if (initialise && s->mode != OB_MODE_COMPILE_LIST && s->mode != OB_MODE_BUILD) {
            ob_init_symblock_vars(s, group, e->shared_symbols, nullptr);
            e->shared_initialised = 1;
        }
    } catch (...) {
    }
}

void QWAPI ob_reset_group_shared(obthis* s, OB_GROUP* group)
{
    try {
        OB_GROUP_ENTRY* e = s && group ? ob_group_entry(s, group->id) : nullptr;
        if (!e)
            return;
        // Must come before the copy, which returns at once while the entry still has a lookup
        // table.
        ob_free_entry_shared_block(s, e);
        e->shared_initialised = 0;
        ob_copy_shared_symbol_table(s, group, 1);
        ob_reset_group_proto_cache(s, group);
    } catch (...) {
    }
}

// Gives up the loader and then the table array itself. Names, shared blocks and slots of the
// entries are not visited here, so they have to be freed through ob_free_group_entry beforehand.
void QWAPI ob_release_group_table(obthis* s)
{
    try {
        if (!s)
            return;
        void* previous = rt_get_current_this();
        const bool switched = previous != s;
        // The session is made current for the duration of the clean-up, and the previous one, if
        // there was one, is put back at the end.
        if (switched)
            rt_add_task(s);
        ob_declarations_changed();
        if (GroupLoader* loader = s->loader) {
            // Cleared before the release so that nothing running during it can pick up the
            // outgoing loader from the session.
            s->loader = nullptr;
            loader->Release();
        }
        if (s->group_table)
            qwstg_fee(s->storage, s->group_table);
        s->group_table = nullptr;
        s->group_count = 0;
        if (switched && previous)
            rt_add_task(previous);
    } catch (...) {
    }
}

QW_EXTERN_C_END
