// The group loader: the process-wide manager (created once, under a guard), one loader per
// library list, its libraries and slots; loading by name and by id, registering groups, binding
// slots into a session's group table and giving slot and loader references back.
// Relies on the session group table (group_table.cpp), whole-group reading (group_io.cpp), the
// library list (liblist.cpp) and the foundation's storage contexts and critical sections.
#include "objects/groups/groups.h"
#include "objects/groups/maintenance.h"
#include "objects/groups/group_trace.h"
#include "objects/libfiles.h"

#include <new>
#include <string.h>

using namespace qw::groups;

namespace {

// Keeps one shared record per loaded group and counts the session entries that refer to it. A load
// finds or adds the library in the loader, finds or makes a slot, reads the group under the
// library's lock, binds it to the slot and registers it in the session, whose table entry then
// holds a reference on the slot. Slots belong to the loader and outlive their groups: the last
// reference takes the group, while the slot stays for a later load. A library lists its slots but
// does not own them. Manager, loader and library each have a critical section; the manager pointer
// has a separate spin guard.
GroupLoaderMgr* volatile g_mgr = nullptr;
// 0 means free and 1 means held; MgrGuard is what changes it.
volatile long g_mgr_guard = 0;

// A spin guard for the rare creation and destruction of the manager.
struct MgrGuard {
    MgrGuard()
    {
        while (InterlockedCompareExchange(&g_mgr_guard, 1, 0) != 0)
            Sleep(0);
    }
    ~MgrGuard() { InterlockedExchange(&g_mgr_guard, 0); }
};

// Holds a critical section for a scope, early returns included. Critical sections are recursive,
// so a method that already holds a library's lock can still call addSlot() or findSlot(), which
// take it again. The section must outlive this object.
struct Lock {
    explicit Lock(CRITICAL_SECTION* cs) : cs_(cs) { EnterCriticalSection(cs_); }
    ~Lock() { LeaveCriticalSection(cs_); }
    CRITICAL_SECTION* cs_;
};

// The out pointer is cleared as well, so a caller that ignores the status does not go on with a
// stale pointer.
unsigned long no_interface(void** out)
{
    if (out)
        *out = nullptr;
    return OB_LOADER_E_NOINTERFACE;
}

// The copy comes from the heap, not from a storage context, so its owner must give it back with
// QwHeap_free and not with qwstg_fee.
char* heap_copy(const char* text) { return text ? qwstg_strdup_malloc(text) : nullptr; }

// Grows an array of pointers in the storage context by whole steps so that it holds `index`.
template <class T>
bool grow_pointers(qwstg_context* storage, T**& items, unsigned long& capacity, unsigned long index)
{
    if (index < capacity)
        return true;
    // Rounds up to the next whole step above the index. Were the step 8, index 7 would give 8 and
    // index 8 would give (8 / 8 + 1) * 8 = 16.
    unsigned long wanted = (index / OB_LOADER_STEP + 1) * OB_LOADER_STEP;
    auto* grown = static_cast<T**>(qwstg_realc(storage, items, wanted * sizeof(T*), nullptr));
    // On failure the caller's array and capacity are left as they were, so the old contents stay
    // usable.
    if (!grown)
        return false;
    // The new cells are zeroed because a null cell is how slotOf() and the searches recognise an
    // id without a slot.
    memset(grown + capacity, 0, (wanted - capacity) * sizeof(T*));
    items = grown;
    capacity = wanted;
    return true;
}

LoaderLibrary* new_library(const char* name)
{
    auto* lib = new (std::nothrow) LoaderLibrary;
    if (!lib)
        return nullptr;
    lib->name = heap_copy(name);
    // Initialised before the name is checked, so the failure path below has to delete the section
    // again before it frees the library.
    InitializeCriticalSection(&lib->lock);
    if (!lib->name) {
        DeleteCriticalSection(&lib->lock);
        delete lib;
        return nullptr;
    }
    return lib;
}

// Frees the library's own name, pointer array and lock. The slots in the array are left alone,
// since GroupLoader::destroy() deletes them through the loader's table.
void delete_library(qwstg_context* storage, LoaderLibrary* lib)
{
    if (!lib)
        return;
    QwHeap_free(lib->name);
    if (lib->slots)
        qwstg_fee(storage, lib->slots);
    DeleteCriticalSection(&lib->lock);
    delete lib;
}

// Drops a group that failed its post-load work: the slot is empty again and the entry keeps only
// its name, so a later access reads the entry anew. The record is deleted here (nobody else can
// hold it yet).
void drop_group(obthis* s, GroupSlot* slot)
{
    OB_GROUP* group = slot->group;
    // The slot is emptied before its reference is given back: ob_loader_release_group() deletes
    // whatever group it still finds in the slot at the last reference, and the record would then
    // be deleted a second time at the end of this function.
    slot->group = nullptr;
    slot->load_state = OB_LOAD_NONE;
    slot->source = 0;
    // The reference is given back only if the session's entry really points at this slot, because
    // it is that entry which took it.
    if (OB_GROUP_ENTRY* e = ob_group_entry(s, slot->id))
        if (e->slot == slot) {
            e->slot = nullptr;
            ob_loader_release_group(slot, s);
        }
    if (group)
        ob_del_group_structure(s, group);
}

// Post-load work, then attaching; 1 when the group stays in the slot. A slot without a library
// (none to bind the group's routines from) fails as a failed post-load does: no group.
bool finish_load(obthis* s, GroupSlot* slot, OB_GROUP* group, long lock_state, long load_state)
{
    group->entry_name = slot->entry_name;
    // Registered without attaching (the last argument is 0): the shared symbols are copied only
    // once the post-load work has succeeded, at the end of this function.
    ob_register_group_in_session(s, slot, lock_state, 0);
    const LoaderLibrary* lib = slot->library;
    if (!lib || !ob_group_post_load(s, group, slot->entry_name, lib->name, load_state)) {
        if (slot->group == group)
            drop_group(s, slot);
        return false;
    }
    // The slot is checked again after the post-load work: if it holds another group by now, this
    // one is not attached and the load counts as failed.
    if (slot->group != group)
        return false;
    // The last argument is false for a group read with its global symbols alone, and true for one
    // read whole.
    ob_copy_shared_symbol_table(s, group, load_state != OB_LOAD_GLBSYM);
    return true;
}

long load_state_of(const OB_GROUP* group, long lock_state)
{
    // The system lock decides first: a group loaded under it counts as fully loaded even if its
    // flags say it is native.
    if (lock_state == OB_LOCK_SYSTEM)
        return OB_LOAD_FULL;
    unsigned kind = (group->flags & OB_GROUP_KIND_MASK) >> OB_GROUP_KIND_SHIFT;
    return kind == OB_GROUP_KIND_NATIVE ? OB_LOAD_NATIVE : OB_LOAD_FULL;
}

void trace_loading(obthis* s, GroupLoader* loader, unsigned short id)
{
    OB_GTRACE(s, OB_TRACE_LOADER, "Loading Group: Loader: 0x%08x ObThis: 0x%08x  Group ID: %d\n", loader, s, id);
}

}  // namespace

// ---- slots ----

unsigned long QWAPI GroupSlot::QueryInterface(const void*, void** out) { return no_interface(out); }

// The count is raised under the library's lock because ob_loader_release_group() tests it again
// under that lock before it deletes the group. Without the lock, a reference could be taken
// between that test and the deletion. A slot without a library has just the atomic increment.
unsigned long QWAPI GroupSlot::AddRef()
{
    if (library) {
        Lock lock(&library->lock);
        return static_cast<unsigned long>(InterlockedIncrement(&refs));
    }
    return static_cast<unsigned long>(InterlockedIncrement(&refs));
}

// Gives nothing back. Deleting a group needs the session, which this signature cannot pass, so
// references are returned through ob_loader_release_group().
unsigned long QWAPI GroupSlot::Release() { return 0; }

// Makes the slot blank but does not delete the group or touch the reference count. Callers must
// take the slot out of its library's list first, since the library pointer is lost here.
void GroupSlot::reset()
{
    QwHeap_free(entry_name);
    id = OB_NO_GROUP;
    entry_name = nullptr;
    group = nullptr;
    load_state = OB_LOAD_NONE;
    reg_lock_state = OB_LOCK_NONE;
    library = nullptr;
    source = 0;
}

// Overwrites all that the slot records, apart from its reference count. The name is copied and
// owned by the slot; group and library are plain pointers, and a group held before is not deleted
// here.
void GroupSlot::bind(unsigned short new_id, const char* name, OB_GROUP* new_group, long state, long reg_lock,
                     LoaderLibrary* lib, long src)
{
    // A caller may pass the slot's own name. Freeing it first would then leave heap_copy() reading
    // released memory.
    if (name != entry_name) {
        QwHeap_free(entry_name);
        entry_name = heap_copy(name);
    }
    id = new_id;
    group = new_group;
    load_state = state;
    reg_lock_state = reg_lock;
    library = lib;
    source = src;
}

GroupSlot::~GroupSlot() { QwHeap_free(entry_name); }

// Adding a slot that is already listed succeeds and changes nothing, so callers can bind and add
// without looking first. The list takes no reference on the slot.
unsigned long LoaderLibrary::addSlot(GroupLoader* loader, GroupSlot* slot)
{
    Lock lock(&this->lock);
    for (unsigned short i = 0; i < slot_count; ++i)
        if (slots[i] == slot)
            return 0;
    unsigned long capacity = slot_capacity;
    // The stored capacity has 16 bits: a capacity of 65536 would be cut to 0, so growth that far
    // is refused and the old capacity stays recorded.
    if (!grow_pointers(loader->storage, slots, capacity, slot_count) || capacity > 0xFFFF)
        return OB_LOADER_E_FAIL;
    slot_capacity = static_cast<unsigned short>(capacity);
    slots[slot_count++] = slot;
    return 0;
}

unsigned long LoaderLibrary::removeSlot(GroupSlot* slot)
{
    Lock lock(&this->lock);
    for (unsigned short i = 0; i < slot_count; ++i)
        if (slots[i] == slot) {
            // Closes the gap and keeps the order, which findSlot() depends on when it stops at a
            // low id. With 5 slots and i = 1, the 5 - 1 - 1 = 3 pointers behind the removed one
            // move down.
            memmove(slots + i, slots + i + 1, (slot_count - i - 1) * sizeof(GroupSlot*));
            --slot_count;
            return 0;
        }
    return OB_LOADER_E_FAIL;
}

// Searches from the newest slot back and compares names without regard to case. The slot found
// carries a reference that the caller must give back; when nothing is found, out is not written.
unsigned long LoaderLibrary::findSlot(obthis*, unsigned short lowest, const char* entry, GroupSlot** out)
{
    Lock lock(&this->lock);
    for (long i = static_cast<long>(slot_count) - 1; i >= 0; --i) {
        GroupSlot* slot = slots[i];
        // Ends the search at the first slot below the lowest id wanted. With ids 2, 7, 9 in the
        // list and lowest 5, it looks at 9 and 7 and stops at 2. Slots without an id do not end
        // it.
        if (slot->id != OB_NO_GROUP && slot->id < lowest)
            break;
        if (slot->entry_name && lstrcmpiA(slot->entry_name, entry) == 0) {
            slot->AddRef();
            *out = slot;
            return 0;
        }
    }
    return OB_LOADER_E_FAIL;
}

// ---- loaders ----

unsigned long QWAPI GroupLoader::QueryInterface(const void*, void** out) { return no_interface(out); }
unsigned long QWAPI GroupLoader::AddRef() { return static_cast<unsigned long>(InterlockedIncrement(&refs)); }

unsigned long QWAPI GroupLoader::Release()
{
    long left = InterlockedDecrement(&refs);
    if (left > 0)
        return static_cast<unsigned long>(left);
    GroupLoaderMgr* mgr = nullptr;
    // The getter can return 0 and still hand out a null manager, so both are tested.
    if (ob_get_group_loader_mgr(&mgr) != 0 || !mgr)
        return 0;
    Lock lock(&mgr->lock);
    // The count is read again under the manager's lock, because getLoader() may have found this
    // loader and taken a reference after the decrement above. In that case the loader stays.
    if (refs == 0) {
        // The last loader takes the process's system group with it. The group goes first: the
        // ending session's entry for it still points at this loader's slot, which destroy() frees.
        if (mgr->loader_count == 1 && mgr->loaders[0] == this && mgr->system_group) {
            ob_del_group_structure(static_cast<obthis*>(rt_get_current_this()), mgr->system_group);
            mgr->system_group = nullptr;
            if (mgr->system_library)
                qwstg_fee(mgr->storage, mgr->system_library);
            if (mgr->system_entry)
                qwstg_fee(mgr->storage, mgr->system_entry);
            // Both names are cleared so that the next openTypedefGroup() stores fresh copies; it
            // copies a name only where none is kept.
            mgr->system_library = mgr->system_entry = nullptr;
        }
        mgr->removeLoader(this);
    }
    return 0;
}

// Returns the loader's slot for the id and creates it on first use, growing the table as needed;
// null means out of memory. A new slot is not yet bound, so callers must bind it before use.
GroupSlot* GroupLoader::slotOf(unsigned short id)
{
    Lock lock(&this->lock);
    if (!grow_pointers(storage, slots, slot_capacity, id))
        return nullptr;
    if (!slots[id])
        slots[id] = new (std::nothrow) GroupSlot;
    return slots[id];
}

// Returns 0 for a library already listed and OB_LOADER_S_LIBRARY_ADDED for one just appended.
// Callers that pass create must therefore accept both codes as success.
unsigned long GroupLoader::findLibrary(const char* name, LoaderLibrary** out, long create)
{
    if (!name)
        return OB_LOADER_E_FAIL;
    // Under the loader lock: another session of the loader may be appending (and moving) the array.
    Lock lock(&this->lock);
    for (unsigned short i = 0; i < lib_count; ++i)
        if (ob_names_equal(libraries[i]->name, name)) {
            *out = libraries[i];
            return 0;
        }
    if (!create)
        return OB_LOADER_E_FAIL;
    // No capacity is stored for this array, so the count stands in for it. The index then always
    // equals the capacity, and each added library goes through a reallocation to whole steps.
    unsigned long capacity = lib_count;
    if (!grow_pointers(storage, libraries, capacity, lib_count))
        return OB_LOADER_E_FAIL;
    LoaderLibrary* lib = new_library(name);
    if (!lib)
        return OB_LOADER_E_FAIL;
    libraries[lib_count++] = lib;
    *out = lib;
    OB_GTRACE(static_cast<obthis*>(rt_get_current_this()), OB_TRACE_LOADER, kTraceLibraryAdded, lib, name);
    return OB_LOADER_S_LIBRARY_ADDED;
}

// An id whose slot has this name but no library is used again instead of a new one.
// initSessionTable() leaves such slots for names it could not tie to a library. If id 4 was listed
// as such a name, loading that entry gives 4 with is_new 0, and next_id does not move.
unsigned short GroupLoader::allocateId(const char* entry, long* is_new)
{
    Lock lock(&this->lock);
    for (unsigned short id = 0; id < next_id; ++id) {
        GroupSlot* slot = id < slot_capacity ? slots[id] : nullptr;
        if (slot && slot->entry_name && !slot->library && ob_names_equal(slot->entry_name, entry)) {
            *is_new = 0;
            return id;
        }
    }
    *is_new = 1;
    return next_id++;
}

// On success the slot carries the reference findSlot() took, which the caller must give back. The
// library is only looked up here, never added.
unsigned long GroupLoader::findEntrySlot(obthis* s, unsigned short lowest, const char* library, const char* entry,
                                         GroupSlot** out)
{
    LoaderLibrary* lib = nullptr;
    if (findLibrary(library, &lib, 0) != 0)
        return OB_LOADER_E_FAIL;
    return lib->findSlot(s, lowest, entry, out);
}

// Looks by name through the whole slot table, whatever the library, and the lowest matching id
// wins. No reference is taken for the caller; if the slot holds a group, registering it lets the
// session's entry take one. The loader's lock is released before that registration.
unsigned long GroupLoader::findSlotByName(obthis* s, const char* entry, GroupSlot** out)
{
    GroupSlot* found = nullptr;
    {
        Lock lock(&this->lock);
        for (unsigned short id = 0; id < next_id && id < slot_capacity && !found; ++id)
            if (slots[id] && slots[id]->entry_name && ob_names_equal(slots[id]->entry_name, entry))
                found = slots[id];
    }
    if (!found)
        return OB_LOADER_E_FAIL;
    ob_register_group_in_session(s, found, OB_LOCK_NONE, 1);
    *out = found;
    return 0;
}

// When this returns true, the library's lock is held and the caller must leave it. A slot that was
// found also carries a reference to be given back; a null slot means the entry has none in this
// library yet.
bool GroupLoader::lockEntrySlot(obthis* s, const char* library, const char* entry, LoaderLibrary** lib,
                                GroupSlot** slot)
{
    // The next id is noted before the library lock is taken; the ids handed out meanwhile are
    // searched again under the lock.
    const unsigned short noted = next_id;
    unsigned long found = findLibrary(library, lib, 1);
    if (found != 0 && found != OB_LOADER_S_LIBRARY_ADDED)
        return false;
    *slot = nullptr;
    if (found == 0)
        (*lib)->findSlot(s, 0, entry, slot);
    EnterCriticalSection(&(*lib)->lock);
    // Looks again only if ids were handed out since next_id was noted, and only from just below
    // that mark. With 5 noted and next_id now 7, lowest is 4, so the newer ids 5 and 6 are covered
    // without walking the whole list.
    if (!*slot && next_id != noted)
        (*lib)->findSlot(s, noted ? noted - 1 : 0, entry, slot);
    return true;
}

// Finds or makes the entry's slot and reads the group unless the slot already has one. The slot is
// held by a temporary reference throughout; what keeps the group after the return is the reference
// of the session's entry, so the caller gets no reference of its own.
unsigned long GroupLoader::loadByName(obthis* s, const char* library, const char* entry, long lock_state,
                                      long create, OB_GROUP** out)
{
    *out = nullptr;
    LoaderLibrary* lib = nullptr;
    GroupSlot* slot = nullptr;
    if (!lockEntrySlot(s, library, entry, &lib, &slot))
        return OB_LOADER_E_FAIL;
    bool locked = true;
    unsigned long status = OB_IO_OK;
    // Any loaded state will do here, global symbols alone included; loadGroup() is the one that
    // reads such a slot again in full.
    if (slot && slot->load_state != OB_LOAD_NONE) {
        LeaveCriticalSection(&lib->lock);
        locked = false;
        ob_register_group_in_session(s, slot, lock_state, 1);
    } else {
        long is_new = 0;
        const unsigned short id = slot ? slot->id : allocateId(entry, &is_new);
        trace_loading(s, this, id);
        OB_GROUP* group = nullptr;
        long state = OB_LOAD_NONE;
        if (s->mode == OB_MODE_OBJECT_REPORT) {
            group = ob_read_group_glbsym_from_library(s, lib->name, entry, &status);
            state = OB_LOAD_GLBSYM;
        } else {
            group = ob_read_group_from_library(s, lib->name, entry, id, &status);
            if (group)
                state = load_state_of(group, lock_state);
        }
        // Takes back an unused id only while it is still the last one handed out. With id 7 and
        // next_id 8, next_id returns to 7; if another load has already taken 8, next_id is 9 and 7
        // is left unused.
        auto give_back_id = [&] {
            Lock lock(&this->lock);
            if (is_new && next_id == id + 1)
                next_id = id;
        };
        if (group) {
            group->id = id;
            if (!slot) {
                slot = slotOf(id);
                if (!slot) {
                    ob_del_group_structure(s, group);
                    give_back_id();
                    status = OB_IO_CANNOT_CREATE;
                } else {
                    // This matches the reference that lockEntrySlot() takes on a slot it finds, so
                    // the release at the end of the method suits both cases.
                    slot->AddRef();
                    slot->bind(id, entry, group, state, lock_state, lib, 0);
                    lib->addSlot(this, slot);
                }
            } else {
                slot->group = group;
                slot->load_state = state;
                slot->source = 0;
            }
            if (slot && slot->group == group)
                finish_load(s, slot, group, lock_state, state);
        } else if (status == OB_IO_NO_ENTRY && create) {
            // The id goes back before the group is created, so that registerGroup() can draw the
            // same one: id 12 is returned, next_id is 12 again, and the new group becomes 12. The
            // library's lock is left too, since registerGroup() enters it itself.
            give_back_id();
            LeaveCriticalSection(&lib->lock);
            locked = false;
            OB_GROUP* made = nullptr;
            createGroup(s, library, entry, lock_state, OB_LOAD_FULL, &made);
            // The group itself is tested, not the returned status, because createGroup() returns 0
            // with a null group when no structure could be made.
            status = made ? OB_IO_OK : OB_IO_CANNOT_CREATE;
            *out = made;
        } else if (status == OB_IO_NOT_LOADABLE) {
            // An entry that exists but cannot be loaded still gets a slot with its name and
            // library but no group. The session then knows its id, and a later access can try to
            // read it again.
            if (!slot) {
                slot = slotOf(id);
                if (slot) {
                    slot->AddRef();
                    slot->bind(id, entry, nullptr, OB_LOAD_NONE, OB_LOCK_NONE, lib, 0);
                    lib->addSlot(this, slot);
                }
            } else {
                slot->group = nullptr;
                slot->load_state = OB_LOAD_NONE;
                slot->source = 0;
                ob_declarations_changed();
            }
            if (slot)
                ob_register_group_in_session(s, slot, OB_LOCK_NONE, 0);
        } else {
            give_back_id();
        }
    }
    s->status = status;
    if (locked)
        LeaveCriticalSection(&lib->lock);
    // The group is fetched before the temporary reference goes, and from the slot rather than from
    // the local variable, since finish_load() may have emptied the slot.
    if (slot) {
        *out = slot->group;
        ob_loader_release_group(slot, s);
    }
    return status == OB_IO_OK ? 0 : OB_LOADER_E_FAIL;
}

// Works by id: it first completes a slot that has no library yet, then reads the group unless a
// usable one is loaded. A set full flag also overrides the object report mode, in which only
// global symbols would be read.
unsigned long GroupLoader::loadGroup(obthis* s, unsigned short id, OB_GROUP** out, long full)
{
    *out = nullptr;
    // An id the loader never handed out and the session does not name stays unknown: no slot is
    // made for it.
    OB_GROUP_ENTRY* e = ob_group_entry(s, id);
    bool known = false;
    {
        Lock lock(&this->lock);
        known = id < slot_capacity && slots[id] && slots[id]->entry_name;
    }
    if (!known && (!e || !e->entry_name))
        return OB_LOADER_E_FAIL;
    GroupSlot* slot = slotOf(id);
    if (!slot)
        return OB_LOADER_E_FAIL;
    if (slot->id == OB_NO_GROUP || !slot->library) {
        if (!ob_grow_group_table(s, id))
            return OB_LOADER_E_FAIL;
        // The entry is fetched again because it was null if the id lay beyond the table, and
        // growing the table may have moved it.
        e = ob_group_entry(s, id);
        const char* library = e->library ? e->library->name : nullptr;
        // Without a library in the session's entry, the entry is first given the slot's name if it
        // has none, and the library is then searched for by that name.
        if (!library) {
            if (!e->entry_name && !ob_prepare_group_entry(s, e, slot->entry_name, nullptr, OB_LOCK_NONE))
                return OB_LOADER_E_FAIL;
            library = ob_find_lib_of_entry(s, e->entry_name);
        }
        LoaderLibrary* lib = nullptr;
        unsigned long r = library ? findLibrary(library, &lib, 1) : OB_LOADER_E_FAIL;
        if (r != 0 && r != OB_LOADER_S_LIBRARY_ADDED) {
            s->status = OB_IO_NO_ENTRY;
            return OB_LOADER_E_FAIL;
        }
        Lock lock(&lib->lock);
        slot->bind(id, e->entry_name, nullptr, OB_LOAD_NONE, OB_LOCK_NONE, lib, 0);
        lib->addSlot(this, slot);
        Lock table(&this->lock);
        // Moves next_id past an id that came from the session, so allocateId() cannot hand it out
        // again: loading id 9 while next_id is 4 sets it to 10.
        if (next_id < id + 1)
            next_id = static_cast<unsigned short>(id + 1);
    }
    Lock lock(&slot->library->lock);
    // A loaded group is taken as it is; a slot of global symbols alone is read again in full.
    if (slot->group && slot->load_state != OB_LOAD_GLBSYM &&
        (slot->load_state == OB_LOAD_FULL || slot->load_state == OB_LOAD_NATIVE || !full)) {
        ob_register_group_in_session(s, slot, OB_LOCK_NONE, 1);
        *out = slot->group;
        return 0;
    }
    trace_loading(s, this, id);
    unsigned long status = OB_IO_OK;
    OB_GROUP* group = nullptr;
    long state = OB_LOAD_NONE;
    if (s->mode == OB_MODE_OBJECT_REPORT && !full) {
        group = ob_read_group_glbsym_from_library(s, slot->library->name, slot->entry_name, &status);
        state = OB_LOAD_GLBSYM;
    } else {
        group = ob_read_group_from_library(s, slot->library->name, slot->entry_name, id, &status);
        if (group)
            state = load_state_of(group, OB_LOCK_NONE);
    }
    if (group) {
        group->id = id;
        slot->group = group;
        slot->load_state = state;
        slot->source = 0;
        finish_load(s, slot, group, OB_LOCK_NONE, state);
    }
    s->status = status;
    *out = slot->group;
    // Success means that the group read just now is still in the slot. After a failed read, out
    // may show an older group with global symbols although the status is a failure.
    return group && slot->group == group ? 0 : OB_LOADER_E_FAIL;
}

// The structure is named after the entry up to its first dot, while the slot keeps the whole
// entry: "tools.grp" makes a group named "tools" registered under "tools.grp".
unsigned long GroupLoader::createGroup(obthis* s, const char* library, const char* entry, long lock_state,
                                       long load_state, OB_GROUP** out)
{
    *out = nullptr;
    const char* dot = strchr(entry, '.');
    size_t length = dot ? static_cast<size_t>(dot - entry) : strlen(entry);
    char name[LMI_NAME_FIELD];
    // The name must be shorter than the buffer, because the terminating zero needs one byte of it.
    if (length >= sizeof name)
        return OB_LOADER_E_FAIL;
    memcpy(name, entry, length);
    name[length] = 0;
    OB_GROUP* group = ob_create_group_structure(s, name);
    if (group) {
        registerGroup(s, group, library, entry, lock_state, load_state, 1, OB_NO_GROUP);
        ob_touch_group(s, group);
        group->is_new = 1;
    }
    *out = group;
    return 0;
}

// Puts a group that is already in memory into a slot. An entry with a slot keeps its id, and the
// given id is then ignored; otherwise the given id is used, or a new one when OB_NO_GROUP is
// passed.
unsigned long GroupLoader::registerGroup(obthis* s, OB_GROUP* group, const char* library, const char* entry,
                                         long lock_state, long load_state, long source, unsigned short given)
{
    ob_declarations_changed();
    LoaderLibrary* lib = nullptr;
    GroupSlot* slot = nullptr;
    if (!lockEntrySlot(s, library, entry, &lib, &slot))
        return OB_LOADER_E_FAIL;
    if (slot) {
        // A different group under the same entry is removed before the pointer is replaced;
        // registering the same group again leaves it in place.
        if (slot->group && slot->group != group)
            ob_remove_group(s, slot->group);
        slot->group = group;
        slot->load_state = load_state;
        slot->source = source;
        LeaveCriticalSection(&lib->lock);
        if (group) {
            group->id = slot->id;
            group->entry_name = slot->entry_name;
        }
        ob_register_group_in_session(s, slot, lock_state, 1);
        // The reference from lockEntrySlot() goes back only after the registration, which lets the
        // session's entry take its own. In the other order the count could reach zero and the
        // group just stored would be deleted.
        ob_loader_release_group(slot, s);
        return 0;
    }
    long is_new = 0;
    unsigned short id = given;
    if (given == OB_NO_GROUP) {
        id = allocateId(entry, &is_new);
    } else {
        Lock table(&this->lock);
        // A given id may lie beyond next_id. With given 9 and next_id 4, next_id becomes 10 and
        // ids 4 to 8 have no slot yet, which allocateId() allows for.
        if (next_id < given + 1)
            next_id = static_cast<unsigned short>(given + 1);
    }
    slot = slotOf(id);
    if (!slot) {
        LeaveCriticalSection(&lib->lock);
        return OB_LOADER_E_FAIL;
    }
    slot->bind(id, entry, group, load_state, lock_state, lib, source);
    lib->addSlot(this, slot);
    if (group) {
        group->id = id;
        group->entry_name = slot->entry_name;
    }
    ob_register_group_in_session(s, slot, lock_state, 1);
    LeaveCriticalSection(&lib->lock);
    return 0;
}

// Builds a session's table from count names packed one after another, each ended by a zero byte; a
// name's position is its group id. Names that start with an underscore belong to the first library
// of the session's list, while the others stay without one until loadGroup() looks it up.
unsigned long GroupLoader::initSessionTable(obthis* s, const char* names, unsigned long count)
{
    LibraryListEntry* first = s->liblist && s->liblist->first
                                  ? static_cast<LibraryListEntry*>(s->liblist->first->data)
                                  : nullptr;
    LoaderLibrary* lib = nullptr;
    unsigned long r = first ? findLibrary(first->name, &lib, 1) : OB_LOADER_E_FAIL;
    if (r != 0 && r != OB_LOADER_S_LIBRARY_ADDED)
        return OB_LOADER_E_FAIL;
    // The new table is allocated before the old one is touched, so a failed allocation leaves the
    // session with its present table. A count of 0 still allocates one entry.
    auto* table = static_cast<OB_GROUP_ENTRY*>(
        qwstg_alc(s->storage, (count ? count : 1) * sizeof(OB_GROUP_ENTRY), s->session_pool));
    if (!table)
        return OB_LOADER_E_FAIL;
    memset(table, 0, (count ? count : 1) * sizeof(OB_GROUP_ENTRY));
    // The entries of the table that goes give back what they hold, as a cleared table's do: a
    // group loaded before that no other session holds goes with its last reference. The system
    // type group is opened again on the new table.
    for (unsigned long id = 0; s->group_table && id < s->group_count; ++id)
        if (id != s->system_group_id)
            ob_free_group_entry(s, s->group_table, static_cast<unsigned short>(id));
    if (s->group_table)
        qwstg_fee(s->storage, s->group_table);
    s->group_table = table;
    s->group_count = count;
    s->group_step = OB_GROUP_TABLE_STEP;
    const char* name = names;
    for (unsigned long i = 0; i < count; ++i, name += strlen(name) + 1) {
        const bool own = name[0] == '_';
        {
            Lock table_lock(&this->lock);
            if (next_id < i + 1)
                next_id = static_cast<unsigned short>(i + 1);
        }
        GroupSlot* slot = slotOf(static_cast<unsigned short>(i));
        if (!slot)
            return OB_LOADER_E_FAIL;
        // A slot listed under another library (a group loaded there by name before) leaves that list
        // with its library: a load by the name must not find it there without one.
        LoaderLibrary* const bound = own ? lib : nullptr;
        if (slot->library && slot->library != bound)
            slot->library->removeSlot(slot);
        slot->bind(static_cast<unsigned short>(i), name, nullptr, OB_LOAD_NONE, OB_LOCK_NONE, bound, 0);
        if (own)
            lib->addSlot(this, slot);
        OB_GROUP_ENTRY* e = &s->group_table[i];
        ob_prepare_group_entry(s, e, name, own ? first : nullptr, OB_LOCK_NONE);
        // The cell holds the id plus one, so that id 0 is not stored as a null pointer;
        // ob_register_group_in_session() compares cells in the same form.
        if (own)
            shlist_insert(first->group_ids, reinterpret_cast<void*>(i + 1));
    }
    return 0;
}

namespace {

// The session table cleared but for the system type group (when asked) and up to two groups; the
// next new id follows the highest id kept.
void clear_table(GroupLoader& loader, obthis* s, long keep_system, unsigned short keep, unsigned short also_keep,
                 long only_unlocked)
{
    ob_declarations_changed();
    const unsigned short system = keep_system ? s->system_group_id : OB_NO_GROUP;
    unsigned long new_next = 0;
    // Finds the lowest next_id that still lies above all the groups to keep: with system group 20
    // and keep 3 it is 21. Cleared ids below that have no name left, so allocateId() does not hand
    // them out again.
    for (unsigned short kept : {system, keep, also_keep})
        if (kept != OB_NO_GROUP && new_next < kept + 1ul)
            new_next = kept + 1ul;
    for (unsigned long id = 0; id < loader.next_id; ++id) {
        if (id == system || id == keep || id == also_keep)
            continue;
        OB_GROUP_ENTRY* e = ob_group_entry(s, static_cast<unsigned short>(id));
        // With only_unlocked set, entries locked for reading or writing are passed over, and
        // next_id is kept above them as well.
        if (only_unlocked && e && (e->lock_state == OB_LOCK_READ || e->lock_state == OB_LOCK_WRITE)) {
            if (new_next < id + 1)
                new_next = id + 1;
            continue;
        }
        if (e)
            ob_free_group_entry(s, s->group_table, static_cast<unsigned short>(id));
        Lock lock(&loader.lock);
        if (id < loader.slot_capacity && loader.slots[id]) {
            // The slot leaves its library's list before the reset, which clears the library
            // pointer needed to find that list.
            if (loader.slots[id]->library)
                loader.slots[id]->library->removeSlot(loader.slots[id]);
            loader.slots[id]->reset();
        }
    }
    loader.next_id = static_cast<unsigned short>(new_next);
}

}  // namespace

void GroupLoader::clearSessionTable(obthis* s, long keep_system, unsigned short keep, long only_unlocked)
{
    clear_table(*this, s, keep_system, keep, OB_NO_GROUP, only_unlocked);
}

// Frees the loader with its libraries and slots, whatever the reference count says. The groups in
// the slots are not deleted, and the object is gone on return. The arrays live in the manager's
// storage, so this must run before that storage is ended.
void GroupLoader::destroy()
{
    for (unsigned short i = 0; i < lib_count; ++i)
        delete_library(storage, libraries[i]);
    if (libraries)
        qwstg_fee(storage, libraries);
    for (unsigned long id = 0; id < slot_capacity; ++id)
        delete slots[id];
    if (slots)
        qwstg_fee(storage, slots);
    if (extensions)
        if (const auto row = ob_session_hooks().ext_registry_free)
            row(extensions);
    extensions = nullptr;
    DeleteCriticalSection(&lock);
    delete this;
}

// ---- the manager ----

unsigned long QWAPI GroupLoaderMgr::QueryInterface(const void*, void** out) { return no_interface(out); }
// The manager is not reference counted, so both calls just return 1; it lives until one of the two
// free functions takes it away.
unsigned long QWAPI GroupLoaderMgr::AddRef() { return 1; }
unsigned long QWAPI GroupLoaderMgr::Release() { return 1; }

unsigned long GroupLoaderMgr::findLoader(obthis*, const char* runtime, const char* const* names,
                                         unsigned long count, GroupLoader** out)
{
    for (unsigned short i = 0; i < loader_count; ++i) {
        GroupLoader* loader = loaders[i];
        Lock libraries(&loader->lock);
        // The runtime library sits at index 0 ahead of the named ones, so a list of 2 names
        // matches a loader with 3 libraries in the same order. The count is compared first, which
        // ensures that index 0 exists. A loader to which findLibrary() has added a library no
        // longer matches its first list.
        if (loader->lib_count != count + 1 || !ob_names_equal(loader->libraries[0]->name, runtime))
            continue;
        bool same = true;
        for (unsigned long k = 0; k < count && same; ++k)
            same = ob_names_equal(loader->libraries[k + 1]->name, names[k]);
        if (same) {
            *out = loader;
            return 0;
        }
    }
    return OB_LOADER_E_FAIL;
}

// Reuses a loader with the same library list, or builds one. Either way the caller receives one
// reference, to be given back with Release(). The manager's lock is held throughout, so two
// sessions asking for the same list at once do not each build a loader.
unsigned long GroupLoaderMgr::getLoader(obthis* s, const char* const* names, unsigned long count, long force_new,
                                        GroupLoader** out)
{
    *out = nullptr;
    Lock lock(&this->lock);
    // The session's own runtime library comes first, then the library of the process's system
    // group, and the built-in name last.
    const char* runtime = s->runtime_library ? s->runtime_library
                          : system_library   ? system_library
                                             : OB_RUNTIME_LIBRARY;
    GroupLoader* found = nullptr;
    if (!force_new && findLoader(s, runtime, names, count, &found) == 0) {
        found->AddRef();
        OB_GTRACE(s, OB_TRACE_LOADER, "GroupLoader Reused  : 0x%08x ObThis : 0x%08x\n", found, s);
        *out = found;
        return 0;
    }
    auto* loader = new (std::nothrow) GroupLoader;
    if (!loader)
        return OB_LOADER_E_FAIL;
    loader->storage = storage;
    InitializeCriticalSection(&loader->lock);
    unsigned long capacity = 0;
    if (!grow_pointers(storage, loader->libraries, capacity, count)) {
        loader->destroy();
        return OB_LOADER_E_FAIL;
    }
    OB_GTRACE(s, OB_TRACE_LOADER, "GroupLoader Created : 0x%08x NumLibs : %d ObThis : 0x%08x\n", loader,
              static_cast<int>(count + 1), s);
    if (s->trace)
        sh_dbg_start_indent(s->trace);
    for (unsigned long i = 0; i <= count; ++i) {
        const char* name = i == 0 ? runtime : names[i - 1];
        LoaderLibrary* lib = new_library(name);
        if (!lib) {
            loader->destroy();
            if (s->trace)
                sh_dbg_end_indent(s->trace);
            return OB_LOADER_E_FAIL;
        }
        // The count rises library by library, so that destroy() after a failure frees exactly
        // those made so far.
        loader->libraries[loader->lib_count++] = lib;
        OB_GTRACE(s, OB_TRACE_LOADER, kTraceLibraryAdded, lib, name);
    }
    if (s->trace)
        sh_dbg_end_indent(s->trace);
    unsigned long loader_capacity_now = loader_capacity;
    if (!grow_pointers(storage, loaders, loader_capacity_now, loader_count)) {
        loader->destroy();
        return OB_LOADER_E_FAIL;
    }
    loader_capacity = loader_capacity_now;
    loader->AddRef();
    loaders[loader_count++] = loader;
    // The shared system group is registered in a new loader only if both have the same runtime
    // library. The system lock recorded in the slot keeps ob_loader_release_group() from deleting
    // the group while other loaders still point at it.
    if (system_group && system_library && ob_names_equal(system_library, runtime)) {
        // Under the id it has: the record is shared by every loader, and so is its id.
        loader->registerGroup(s, system_group, system_library, system_entry, OB_LOCK_SYSTEM, OB_LOAD_FULL, 0,
                              system_group->id);
        s->system_group = system_group;
        s->system_group_id = system_group->id;
    }
    *out = loader;
    return 0;
}

// The caller must hold the manager's lock, as this method does not take it. A loader that still
// has references stays.
unsigned long GroupLoaderMgr::removeLoader(GroupLoader* loader)
{
    for (unsigned short i = 0; i < loader_count; ++i)
        if (loaders[i] == loader) {
            if (loader->refs != 0)
                return 0;
            // The last loader moves into the gap, so the order is not kept: removing the first of
            // three puts the third in its place. The search in findLoader() does not depend on the
            // order.
            loaders[i] = loaders[--loader_count];
            loaders[loader_count] = nullptr;
            loader->destroy();
            return 0;
        }
    return 0;
}

unsigned long GroupLoaderMgr::removeIfLast(GroupLoader* loader)
{
    Lock lock(&this->lock);
    if (loader->refs != 1)
        return OB_LOADER_E_FAIL;
    removeLoader(loader);
    return 0;
}

// The group is found before the manager's lock is taken. The library and entry names are copied
// into the manager's storage only the first time and kept for getLoader(), which registers the
// group in new loaders under them.
unsigned long GroupLoaderMgr::openTypedefGroup(obthis* s, const char* library, const char* entry, long create)
{
    OB_GROUP* group = ob_loader_find_group(s, library, entry, OB_LOCK_SYSTEM, create);
    if (!group)
        return OB_LOADER_E_FAIL;
    Lock lock(&this->lock);
    system_group = group;
    ob_declarations_changed();
    if (!system_library)
        system_library = qwstg_strdup(storage, library, nullptr);
    if (!system_entry)
        system_entry = qwstg_strdup(storage, entry, nullptr);
    s->system_group = group;
    s->system_group_id = group->id;
    return 0;
}

// ---- session side ----

GroupLoader* ob_session_loader(obthis* s)
{
    if (s->loader)
        return s->loader;
    GroupLoaderMgr* mgr = nullptr;
    if (ob_get_group_loader_mgr(&mgr) != 0 || !mgr)
        return nullptr;
    GroupLoader* loader = nullptr;
    mgr->getLoader(s, nullptr, 0, 0, &loader);
    // The session keeps the reference getLoader() took. If no loader could be made the pointer
    // stays null, and the next call tries again.
    s->loader = loader;
    return loader;
}

const char* ob_runtime_library_name(const obthis* s)
{
    return s->runtime_library ? s->runtime_library : OB_RUNTIME_LIBRARY;
}

namespace {

// Frees the manager and the loaders it holds, with the manager's guard held.
void free_mgr_guarded()
{
    GroupLoaderMgr* mgr = g_mgr;
    if (!mgr)
        return;
    // Cleared before anything is freed: ob_get_group_loader_mgr() then sees null and waits on the
    // guard instead of handing out a manager that is being taken down.
    g_mgr = nullptr;
    for (unsigned short i = 0; i < mgr->loader_count; ++i)
        mgr->loaders[i]->destroy();
    qwstg_end(mgr->storage);
    DeleteCriticalSection(&mgr->lock);
    delete mgr;
}

}  // namespace

bool ob_free_unused_group_loader_mgr()
{
    try {
        MgrGuard guard;
        if (GroupLoaderMgr* mgr = g_mgr) {
            // The lock has a scope of its own so that it is left before free_mgr_guarded() deletes
            // the critical section. Without a manager there is nothing to free, and the function
            // returns true.
            Lock lock(&mgr->lock);
            if (mgr->loader_count != 0)
                return false;
        }
        free_mgr_guarded();
        return true;
    } catch (...) {
        return false;
    }
}

QW_EXTERN_C_BEGIN

unsigned long QWAPI ob_get_group_loader_mgr(GroupLoaderMgr** out)
{
    try {
        if (!out)
            return OB_LOADER_E_FAIL;
        if (!g_mgr) {
            MgrGuard guard;
            // Tested again under the guard, because another thread may have created the manager
            // while this one waited; the outer test spares later calls the guard.
            if (!g_mgr) {
                auto* mgr = new (std::nothrow) GroupLoaderMgr;
                if (mgr) {
                    mgr->storage = qwstg_begin_nofast(0);
                    InitializeCriticalSection(&mgr->lock);
                    if (!mgr->storage) {
                        DeleteCriticalSection(&mgr->lock);
                        delete mgr;
                        mgr = nullptr;
                    }
                }
                // Published only when complete. If creation failed this stores null, the function
                // still returns 0, and the next call tries again; callers therefore test the
                // pointer as well as the status.
                g_mgr = mgr;
            }
        }
        *out = g_mgr;
        return 0;
    } catch (...) {
        return OB_LOADER_E_FAIL;
    }
}

void QWAPI ob_free_group_loader_mgr(void)
{
    try {
        MgrGuard guard;
        free_mgr_guarded();
    } catch (...) {
    }
}

long QWAPI ob_get_group_load_state(GroupSlot* slot)
{
    return slot ? slot->load_state : static_cast<long>(OB_LOAD_NONE);
}
OB_GROUP* QWAPI ob_get_groupref_group(GroupSlot* slot) { return slot ? slot->group : nullptr; }

// Gives back one reference on a slot. The last one deletes the group but leaves the slot, whose
// state goes back to not loaded so that a later access reads the group again. A null slot is
// ignored.
unsigned long QWAPI ob_loader_release_group(GroupSlot* slot, obthis* s)
{
    try {
        if (!slot || InterlockedDecrement(&slot->refs) > 0)
            return 0;
        LoaderLibrary* lib = slot->library;
        if (lib)
            EnterCriticalSection(&lib->lock);
        // The count is tested again under the library's lock, since AddRef() may have raised it
        // after the decrement. A slot registered with the system lock keeps its group even at
        // zero.
        if (slot->refs <= 0 && slot->group && slot->reg_lock_state != OB_LOCK_SYSTEM) {
            OB_GROUP* group = slot->group;
            slot->group = nullptr;
            slot->load_state = OB_LOAD_NONE;
            ob_del_group_structure(s, group);
        }
        if (lib)
            LeaveCriticalSection(&lib->lock);
        return 0;
    } catch (...) {
        return 0;
    }
}

void QWAPI ob_register_group_in_session(obthis* s, GroupSlot* slot, long lock_state, long attach)
{
    try {
        if (!s || !slot || slot->id == OB_NO_GROUP || !ob_grow_group_table(s, slot->id))
            return;
        OB_GROUP_ENTRY* e = &s->group_table[slot->id];
        // An entry that already has a slot holds its reference, so registering twice does not
        // count twice.
        if (e->slot)
            return;
        ob_declarations_changed();
        const char* how = "Update";
        const char* library = slot->library ? slot->library->name : "";
        if (!e->library) {
            LibraryListEntry* rec = ob_find_liblist_entry(s, library, s->liblist);
            if (!rec)
                rec = ob_add_liblist_entry(s, s->liblist, library, OB_LIB_OUTSIDE);
            if (!rec)
                return;
            void* cell = reinterpret_cast<void*>(static_cast<size_t>(slot->id) + 1);
            bool listed = false;
            for (shlist_node* n = rec->group_ids ? rec->group_ids->first : nullptr; n && !listed; n = n->next)
                listed = n->data == cell;
            if (!listed && rec->group_ids)
                shlist_insert(rec->group_ids, cell);
            // A system lock already on the entry is carried through its preparation, and the
            // assignment further down leaves it alone too.
            const long keep = e->lock_state == OB_LOCK_SYSTEM ? OB_LOCK_SYSTEM : OB_LOCK_NONE;
            if (!ob_prepare_group_entry(s, e, slot->entry_name, rec, keep))
                return;
            how = "Adding";
        }
        if (OB_GROUP* group = slot->group) {
            if (attach)
                ob_copy_shared_symbol_table(s, group, slot->load_state != OB_LOAD_GLBSYM);
            // The entry is fetched again by id, so the code does not rely on the table having
            // stayed in place during the copy.
            e = &s->group_table[slot->id];
            slot->AddRef();
            // The entry points at a slot only when there is a group. Without one it just gets its
            // name and library, and a later registration comes back here to attach the group.
            e->slot = slot;
            e->modified = group->modified;
        }
        if (e->lock_state != OB_LOCK_SYSTEM)
            e->lock_state = lock_state;
        e->source_loaded = slot->source;
        OB_GTRACE(s, OB_TRACE_LOADER,
                  "%s Group : %s (%s)\n                 GroupPtr:0x%08x ObThis:0x%08x Group ID : %d\n", how,
                  e->entry_name ? e->entry_name : "", library, slot->group, s, slot->id);
    } catch (...) {
    }
}

void QWAPI ob_clear_loaded_groups(obthis* s, unsigned short keep, unsigned short also_keep)
{
    try {
        if (GroupLoader* loader = s ? ob_session_loader(s) : nullptr)
            clear_table(*loader, s, 1, keep, also_keep, 0);
    } catch (...) {
    }
}

OB_GROUP* QWAPI ob_loader_get_group(obthis* s, const char* entry)
{
    try {
        if (!s || !entry)
            return nullptr;
        GroupLoader* loader = ob_session_loader(s);
        GroupSlot* slot = nullptr;
        if (!loader || loader->findSlotByName(s, entry, &slot) != 0)
            return nullptr;
        // A slot can be known by name before its group is loaded; the group is then fetched by id
        // instead.
        return slot->group ? slot->group : ob_get_group(s, slot->id);
    } catch (...) {
        return nullptr;
    }
}

QW_EXTERN_C_END
