// The session library list: setting it (picking the loader of the new list and handing over the
// groups that can be kept), extending and validating it, listing it, its records and the group
// ids they hold; walking a library's object names and finding the library of an entry.
// Relies on the loader (loader.cpp), the session group table and the library files' listings.
#include "objects/groups/groups.h"
#include "objects/groups/group_trace.h"
#include "objects/libfiles.h"
#include "objects/globals/glbsym.h"
#include "objects/types/types.h"

#include <string.h>

#include <string>
#include <vector>

namespace {

// Maintains the ordered list of libraries a session draws its groups from, and keeps that list in
// step with the session group table and the loader. Each record owns its name, the ids of its
// groups and a cached listing of its objects. Replacing the list goes in stages: records are
// carried over or freed, a loader is obtained for the result, kept groups move into it, and only
// then is the previous loader released. Searches by entry or function name share one walker, which
// hands object names to a callback until it returns 0.
constexpr long kListFailed = -2;
constexpr unsigned short kGlobalFunctionClass = 16481;  // the object kind of global functions

// Decodes the stored ids into a copy, so callers may change the record while looping over the
// result. Each id is stored as a pointer-sized number one higher than itself: id 0 is kept as 1
// rather than as a null pointer, and a cell holding 5 yields id 4. A null record, or one with no
// id list, gives an empty vector.
std::vector<unsigned short> ids_of(const LibraryListEntry* rec)
{
    std::vector<unsigned short> ids;
    for (shlist_node* n = rec && rec->group_ids ? rec->group_ids->first : nullptr; n; n = n->next)
        ids.push_back(static_cast<unsigned short>(reinterpret_cast<size_t>(n->data) - 1));
    return ids;
}

// Takes the record out of the list without freeing it.
bool unlink_record(shlist* list, LibraryListEntry* rec)
{
    for (shlist_node* n = list ? list->first : nullptr; n; n = n->next)
        if (n->data == rec) {
            // The removal acts on the list's current node, so the match is made current first. The
            // walk must end here because n is no longer part of the list.
            shlist_set_current(list, n);
            shlist_remove(list);
            return true;
        }
    return false;
}

// Returns the first match in list order, still owned by the list. A null list gives null, which
// lets ob_set_liblist search the old list even when the session had none.
LibraryListEntry* find_in(shlist* list, const char* name)
{
    for (shlist_node* n = list ? list->first : nullptr; n; n = n->next) {
        auto* rec = static_cast<LibraryListEntry*>(n->data);
        if (rec->name && ob_names_equal(rec->name, name))
            return rec;
    }
    return nullptr;
}

// Ties the critical section to a scope, so early returns and exceptions leave it as well.
struct RootLock {
    explicit RootLock(obthis* s) : s_(s) { ob_enter_critical_section(s_); }
    ~RootLock() { ob_leave_critical_section(s_); }
    obthis* s_;
};

// The slot is the loader's own for that id.
bool owned_by(const GroupLoader* loader, unsigned short id, const GroupSlot* slot)
{
    // The capacity is checked before indexing. Comparing the slot pointer matters because two
    // loaders can each have a slot for the same id.
    return loader && id < loader->slot_capacity && loader->slots && loader->slots[id] == slot;
}

// Moves a session entry that still holds a slot of another loader into the loader: the group
// record goes along when the session was that loader's only user or it is the system type group
// (shared by every loader); otherwise the entry is read again on its next use.
void move_entry(obthis* s, GroupLoader* fresh, unsigned short id, bool only_user, const char* library)
{
    // Entries without a slot, or already in the new loader, are left as they are. That lets the
    // table-wide pass in ob_set_liblist run over ids the record pass has already placed.
    OB_GROUP_ENTRY* e = ob_group_entry(s, id);
    if (!e || !e->slot || owned_by(fresh, id, e->slot))
        return;
    ob_declarations_changed();
    GroupSlot* slot = e->slot;
    OB_GROUP* group = nullptr;
    long state = OB_LOAD_NONE;
    if (only_user || e->lock_state == OB_LOCK_SYSTEM) {
        group = slot->group;
        state = slot->load_state;
        // The old slot is emptied before it is released below, so the group that moves on is no
        // longer reachable from the loader it leaves.
        slot->group = nullptr;
        slot->load_state = OB_LOAD_NONE;
        slot->source = 0;
    }
    // Copied into a string before the release, since the name may belong to the old slot's
    // library. A caller that passes no library gets the name recorded in the slot, if there is
    // one.
    const std::string name = library ? library : slot->library && slot->library->name ? slot->library->name : "";
    e->slot = nullptr;
    if (!group)
        ob_forget_current_group(s, slot->group);  // stays with the old loader, read again on use
    ob_loader_release_group(slot, s);
    // The entry is looked up again after the release instead of trusting the earlier pointer,
    // because the group table can move.
    e = ob_group_entry(s, id);
    // The group keeps its id and entry name in the new loader. Without a group to hand over, the
    // id is registered as not loaded.
    fresh->registerGroup(s, group, name.c_str(), e->entry_name, e->lock_state,
                         group ? state : static_cast<long>(OB_LOAD_NONE), 0, id);
}

// Passed through the walker's untyped data pointer. The sought name is borrowed from the caller
// and must outlive the walk.
struct EntrySearch {
    const char* sought;
    bool found;
};

}  // namespace

QW_EXTERN_C_BEGIN

LibraryListEntry* QWAPI ob_add_liblist_entry(obthis* s, shlist* list, const char* name, long kind)
{
    try {
        if (!s || !list || !name)
            return nullptr;
        ob_declarations_changed();
        // Duplicates are not looked for here; callers in this file search the list first.
        auto* rec = static_cast<LibraryListEntry*>(
            qwstg_alc(s->storage, sizeof(LibraryListEntry), s->session_pool));
        if (!rec)
            return nullptr;
        // Zeroing lets the failure path tell which members were allocated, and a null object_names
        // means the library has not been listed yet.
        memset(rec, 0, sizeof *rec);
        rec->kind = kind;
        rec->name = qwstg_strdup(s->storage, name, s->session_pool);
        rec->group_ids = shlist_new(s->storage, s->session_pool);
        // Any failed step undoes the others, so the caller gets either a complete record already
        // in the list or null with nothing left behind.
        if (!rec->name || !rec->group_ids || !shlist_insert(list, rec)) {
            if (rec->group_ids)
                shlist_delete(rec->group_ids);
            if (rec->name)
                qwstg_fee(s->storage, rec->name);
            qwstg_fee(s->storage, rec);
            return nullptr;
        }
        return rec;
    } catch (...) {
        return nullptr;
    }
}

// The result is borrowed: it stays valid only as long as the record is in use by the list.
LibraryListEntry* QWAPI ob_find_liblist_entry(obthis* s, const char* name, shlist* list)
{
    return s && name ? find_in(list, name) : nullptr;
}

void QWAPI ob_remove_group_from_liblist_entry(obthis*, LibraryListEntry* rec, unsigned short id)
{
    if (!rec || !rec->group_ids)
        return;
    ob_declarations_changed();
    // Uses the same one-higher encoding that ids_of undoes, so id 4 is sought as 5. Only the first
    // matching cell is removed.
    void* cell = reinterpret_cast<void*>(static_cast<size_t>(id) + 1);
    for (shlist_node* n = rec->group_ids->first; n; n = n->next)
        if (n->data == cell) {
            shlist_set_current(rec->group_ids, n);
            shlist_remove(rec->group_ids);
            return;
        }
}

// The record must already be out of its list, since it is freed here and no list is searched for
// it.
void QWAPI ob_free_liblist_entry(obthis* s, LibraryListEntry* rec, OB_GROUP_ENTRY* table)
{
    try {
        if (!s || !rec)
            return;
        ob_declarations_changed();
        // Freeing an entry takes its id out of the record: walk a copy.
        for (unsigned short id : ids_of(rec)) {
            // The system type group outlives the library that listed it: its entry stays in the
            // table and only loses its library, while other groups have their entries freed.
            if (id == s->system_group_id) {
                if (OB_GROUP_ENTRY* e = ob_group_entry(s, id))
                    e->library = nullptr;
            } else {
                ob_free_group_entry(s, table, id);
            }
        }
        if (rec->group_ids)
            shlist_delete(rec->group_ids);
        if (rec->object_names)
            ob_free_lib_object_list(s, rec->object_names);
        if (rec->name)
            qwstg_fee(s->storage, rec->name);
        qwstg_fee(s->storage, rec);
    } catch (...) {
    }
}

void QWAPI ob_free_liblist(obthis* s, shlist* list, OB_GROUP_ENTRY* table)
{
    try {
        if (!s || !list)
            return;
        ob_declarations_changed();
        // Taking the head anew each time avoids stepping from a node that was just removed, and
        // unlinking first keeps a freed record out of the list.
        while (list->first) {
            auto* rec = static_cast<LibraryListEntry*>(list->first->data);
            unlink_record(list, rec);
            ob_free_liblist_entry(s, rec, table);
        }
        if (list == s->liblist)
            s->liblist = nullptr;
        shlist_delete(list);
    } catch (...) {
    }
}

// Replaces the list while reusing records of libraries named again. With runtime library R, an old
// list of R, A, B and the names B, C, the new list is R, B, C: R and B keep their records, C gets
// a new one, and A is freed with its groups unless it was an outside library with a locked group.
// Every path returns 1, the early exits included.
long QWAPI ob_set_liblist(obthis* s, const char* const* names, unsigned long count)
{
    try {
        if (!s || (count && !names))
            return 1;
        GroupLoaderMgr* mgr = nullptr;
        if (ob_get_group_loader_mgr(&mgr) != 0 || !mgr)
            return 1;
        RootLock root(s);
        ObTraceScope scope(s, OB_TRACE_LOADER, "ob_set_liblist");
        ob_declarations_changed();
        // The old list is kept aside so that its records can be picked out one by one; if no new
        // list can be made, it is put back.
        shlist* old = s->liblist;
        s->liblist = shlist_new(s->storage, s->session_pool);
        if (!s->liblist) {
            s->liblist = old;
            return 1;
        }
        const char* runtime = ob_runtime_library_name(s);
        // Starts as the caller's names and later gains the outside libraries that stay, so the
        // loader is requested for those too.
        std::vector<const char*> working(names, names + count);
        bool carried = false;
        bool old_had_runtime = false;

        // The runtime library goes in first, whether or not the caller names it, so walks along
        // the list meet it before the application libraries. Carrying it over does not set
        // carried, which counts only other libraries.
        if (LibraryListEntry* rt = find_in(old, runtime)) {
            unlink_record(old, rt);
            rt->kind = OB_LIB_RUNTIME;
            shlist_insert(s->liblist, rt);
            old_had_runtime = true;
        } else {
            ob_add_liblist_entry(s, s->liblist, runtime, OB_LIB_RUNTIME);
        }
        for (unsigned long i = 0; i < count; ++i) {
            if (find_in(s->liblist, names[i]))
                continue;  // named twice, or the runtime library itself
            if (LibraryListEntry* rec = find_in(old, names[i])) {
                unlink_record(old, rec);
                rec->kind = OB_LIB_APPLICATION;
                shlist_insert(s->liblist, rec);
                carried = true;
            } else {
                ob_add_liblist_entry(s, s->liblist, names[i], OB_LIB_APPLICATION);
            }
        }
        // Libraries listed only for groups loaded from outside the list stay while one of their
        // groups is locked.
        while (old && old->first) {
            // Whatever is still in the old list was not named again. Each record is unlinked
            // before its fate is decided, so the loop always advances.
            auto* rec = static_cast<LibraryListEntry*>(old->first->data);
            unlink_record(old, rec);
            bool locked = false;
            if (rec->kind == OB_LIB_OUTSIDE)
                for (unsigned short id : ids_of(rec))
                    locked = locked || ob_is_group_locked(s, id);
            if (locked) {
                shlist_insert(s->liblist, rec);
                working.push_back(rec->name);
                carried = true;
            } else {
                ob_free_liblist_entry(s, rec, s->group_table);
            }
        }
        if (old)
            shlist_delete(old);

        GroupLoader* fresh = nullptr;
        mgr->getLoader(s, working.data(), working.size(), carried, &fresh);
        GroupLoader* previous = s->loader;
        // A result of 0 is taken to mean that no other session uses the previous loader, which
        // allows its loaded groups to be moved instead of read again.
        const bool only_user = previous && mgr->removeIfLast(previous) == 0;

        // The old list has been deleted by now, so old serves only as a sign that there was one
        // and must not be followed.
        if (old && carried && fresh) {
            for (shlist_node* n = s->liblist->first; n; n = n->next) {
                auto* rec = static_cast<LibraryListEntry*>(n->data);
                for (unsigned short id : ids_of(rec))
                    move_entry(s, fresh, id, only_user, rec->name);
            }
        } else if (old && old_had_runtime) {
            // No other library survived, so the runtime library's loaded groups are removed
            // instead of moved. The system type group is exempt. The ids are walked as a copy
            // because removing a group can change the record.
            LibraryListEntry* rt = find_in(s->liblist, runtime);
            for (unsigned short id : ids_of(rt))
                if (OB_GROUP_ENTRY* e = ob_group_entry(s, id))
                    if (e->slot && e->slot->group && e->lock_state != OB_LOCK_SYSTEM)
                        ob_remove_group(s, e->slot->group);
        }
        // An entry that no record of the new list names (the system type group whose library was
        // listed only for it) would keep a slot of the previous loader, which its last release
        // frees: every entry leaves that loader.
        if (fresh && previous && fresh != previous)
            for (unsigned short id = 0; id < s->group_count; ++id)
                move_entry(s, fresh, id, only_user, nullptr);
        s->loader = fresh;
        OB_GTRACE(s, OB_TRACE_LOADER, "SetLibList:Loader-New 0x%08x Old 0x%08x ObThis 0x%08x\n", fresh, previous,
                  s);
        // Released last, because the moves above still read slots that belong to this loader.
        if (previous)
            previous->Release();
        if (s->library_cache)
            LMI_RefreshRuntimeLibList(s);
        return 1;
    } catch (...) {
        return 1;
    }
}

// Appends the names not yet listed and makes each known to the current loader. Success is 1 and
// failure -2, so both are nonzero. It stops at the first failure, and names handled before that
// stay listed.
long QWAPI ob_add_liblist(obthis* s, const char* const* names, unsigned long count)
{
    try {
        if (!s || !s->loader || !names || !count || !s->liblist)
            return kListFailed;
        RootLock root(s);
        ObTraceScope scope(s, OB_TRACE_LOADER, "ob_add_liblist");
        ob_declarations_changed();
        for (unsigned long i = 0; i < count; ++i) {
            if (!names[i])
                return kListFailed;
            if (find_in(s->liblist, names[i]))
                continue;
            LoaderLibrary* lib = nullptr;
            if (!ob_add_liblist_entry(s, s->liblist, names[i], OB_LIB_APPLICATION))
                return kListFailed;
            unsigned long r = s->loader->findLibrary(names[i], &lib, 1);
            // Two results count as success: the plain 0 and the one reporting that the library was
            // added.
            if (r != 0 && r != OB_LOADER_S_LIBRARY_ADDED)
                return kListFailed;
        }
        return 1;
    } catch (...) {
        return kListFailed;
    }
}

// Tells whether the list could be replaced by these names without dropping a library whose groups
// have live instances. With A and B listed and only B named, one live instance in a group of A
// gives -2. The list itself stays unchanged; only the still_listed marks are rewritten.
long QWAPI ob_validate_liblist(obthis* s, const char* const* names, unsigned long count)
{
    try {
        if (!s || !s->liblist || (count && !names))
            return kListFailed;
        for (shlist_node* n = s->liblist->first; n; n = n->next) {
            auto* rec = static_cast<LibraryListEntry*>(n->data);
            rec->still_listed = 0;
            for (unsigned long i = 0; i < count && !rec->still_listed; ++i)
                rec->still_listed = names[i] && ob_names_equal(rec->name, names[i]);
        }
        for (shlist_node* n = s->liblist->first; n; n = n->next) {
            auto* rec = static_cast<LibraryListEntry*>(n->data);
            // The runtime library is exempt because ob_set_liblist carries it over even when it is
            // not named.
            if (rec->still_listed || rec->kind == OB_LIB_RUNTIME)
                continue;
            for (unsigned short id : ids_of(rec))
                if (OB_GROUP_ENTRY* e = ob_group_entry(s, id))
                    if (e->live_instances != 0)
                        return kListFailed;
        }
        return 1;
    } catch (...) {
        return kListFailed;
    }
}

// Returns the application libraries only, as one block holding the pointer array followed by the
// texts, so a single free releases it all. The count is zeroed first and set only on success.
char** QWAPI ob_get_liblist(obthis* s, unsigned long* count)
{
    try {
        if (count)
            *count = 0;
        if (!s || !s->liblist)
            return nullptr;
        unsigned long n = 0, text = 0;
        for (shlist_node* node = s->liblist->first; node; node = node->next) {
            auto* rec = static_cast<LibraryListEntry*>(node->data);
            if (rec->kind == OB_LIB_APPLICATION) {
                ++n;
                // Each name counts its terminator: "ab" and "cde" need 3 + 4 = 7 bytes after two
                // pointers.
                text += static_cast<unsigned long>(strlen(rec->name) + 1);
            }
        }
        if (n == 0)
            return nullptr;
        auto* block = static_cast<char**>(qwstg_alc(s->storage, n * sizeof(char*) + text, nullptr));
        if (!block)
            return nullptr;
        char* out = reinterpret_cast<char*>(block + n);
        unsigned long i = 0;
        for (shlist_node* node = s->liblist->first; node; node = node->next) {
            auto* rec = static_cast<LibraryListEntry*>(node->data);
            // This filter must match the one in the counting pass, or the copies would overrun the
            // block.
            if (rec->kind != OB_LIB_APPLICATION)
                continue;
            block[i++] = out;
            strcpy(out, rec->name);
            out += strlen(rec->name) + 1;
        }
        if (count)
            *count = n;
        return block;
    } catch (...) {
        return nullptr;
    }
}

void QWAPI ob_set_default_appl(obthis* s, const char* library, const char* application)
{
    try {
        if (!s || !library || !application)
            return;
        // Both copies are made before the old strings are freed, so a failed allocation keeps the
        // previous default and the arguments may even be the current strings. An application
        // "demo" is stored as "demo.apl".
        char* lib = qwstg_strdup(s->storage, library, s->session_pool);
        std::string entry = std::string(application) + ".apl";
        char* appl = qwstg_strdup(s->storage, entry.c_str(), s->session_pool);
        if (!lib || !appl) {
            ob_free_memory(s, lib);
            ob_free_memory(s, appl);
            return;
        }
        ob_free_memory(s, s->default_appl_library);
        ob_free_memory(s, s->default_appl_entry);
        s->default_appl_library = lib;
        s->default_appl_entry = appl;
        ob_declarations_changed();
    } catch (...) {
    }
}

void QWAPI ob_free_liblist_caches(obthis* s)
{
    if (!s || !s->liblist)
        return;
    ob_declarations_changed();
    for (shlist_node* n = s->liblist->first; n; n = n->next) {
        auto* rec = static_cast<LibraryListEntry*>(n->data);
        if (rec->object_names) {
            ob_free_lib_object_list(s, rec->object_names);
            // Cleared so that the next ob_for_each_lib_object lists the library again instead of
            // using a freed listing.
            rec->object_names = nullptr;
        }
    }
}

// The callback continues the walk with a nonzero result and stops it with 0. The last result is
// returned, or 1 when nothing was visited, so 1 does not prove that the library could be listed.
long QWAPI ob_for_each_lib_object(obthis* s, LibraryListEntry* rec, OB_LIB_OBJECT_CALLBACK callback, void* data)
{
    try {
        if (!s || !rec || !callback)
            return 1;
        shlist* list = rec->object_names;
        const bool fresh = !list;
        if (fresh)
            list = ob_list_lib_objects(s, rec->name, 1, 1);
        if (!list)
            return 1;
        long result = 1;
        for (shlist_node* n = list->first; n && result != 0; n = n->next)
            result = callback(s, rec->name, static_cast<const char*>(n->data), data);
        if (fresh) {
            const long m = s->mode;
            // A fresh listing is cached in the record only in these modes, in a runtime session or
            // for the runtime library; otherwise it is freed after this walk. A walk that stopped
            // early still caches the full listing.
            const bool keep = m == OB_MODE_BUILD || m == OB_MODE_SAVE_NATIVE || m == OB_MODE_RUN ||
                              m == OB_MODE_APPL_REPORT || m == OB_MODE_NO_EVENTS || s->runtime ||
                              rec->kind == OB_LIB_RUNTIME;
            if (keep)
                rec->object_names = list;
            else
                ob_free_lib_object_list(s, list);
        }
        return result;
    } catch (...) {
        return 1;
    }
}

// Expects data to point to an EntrySearch. Returning 0 on a match ends the walk, and the found
// flag carries the answer to ob_find_lib_of_entry.
long QWAPI ob_grp_srch_callback(obthis*, const char*, const char* object, void* data)
{
    auto* search = static_cast<EntrySearch*>(data);
    if (search && object && ob_names_equal(object, search->sought)) {
        search->found = true;
        return 0;
    }
    return 1;
}

const char* QWAPI ob_find_lib_of_entry(obthis* s, const char* entry)
{
    try {
        if (!s || !entry || !s->liblist)
            return nullptr;
        // List order decides when several libraries hold the entry: the first one wins. The
        // returned name belongs to the record and must not be freed by the caller.
        for (shlist_node* n = s->liblist->first; n; n = n->next) {
            auto* rec = static_cast<LibraryListEntry*>(n->data);
            EntrySearch search = {entry, false};
            ob_for_each_lib_object(s, rec, ob_grp_srch_callback, &search);
            if (search.found)
                return rec->name;
        }
        return nullptr;
    } catch (...) {
        return nullptr;
    }
}

unsigned short QWAPI ob_global_func_search_in_lib(obthis* s, const char* name, const char* library, long* group_id,
                                                  unsigned short* class_id, long* status)
{
    // The outputs get their "not found" values before any check, so they are defined on every
    // return.
    if (group_id)
        *group_id = -1;
    if (class_id)
        *class_id = OB_NO_CLASS;
    if (status)
        *status = 0;
    try {
        if (!s || !name || !library || !s->liblist)
            return 0xFFFF;
        // A library from outside the list is entered as such (kind 2), where the class and
        // global searches along the list pass it over.
        LibraryListEntry* rec = ob_find_liblist_entry(s, library, s->liblist);
        // The new record stays on the list after the search; a later ob_set_liblist drops it
        // unless the library is named or one of its groups is locked.
        if (!rec)
            rec = ob_add_liblist_entry(s, s->liblist, library, OB_LIB_OUTSIDE);
        char* qualified = rec ? ob_get_qualified_name(s, name, kGlobalFunctionClass) : nullptr;
        if (!qualified)
            return 0xFFFF;
        // Preset to "not found", so a walk that meets no match hands these values back. The search
        // borrows the qualified name, which is therefore freed only after the walk.
        OB_GLOBAL_SRCH search = {name, qualified, OB_GLBSYM_FUNCTION, -1, 0xFFFF, OB_NO_CLASS, 1, 0};
        ob_for_each_lib_object(s, rec, ob_global_srch_in_group, &search);
        qwstg_fee(s->storage, qualified);
        if (group_id)
            *group_id = search.group_id;
        if (class_id)
            *class_id = search.word_a;
        if (status)
            *status = search.status;
        return search.word;
    } catch (...) {
        return 0xFFFF;
    }
}

QW_EXTERN_C_END
