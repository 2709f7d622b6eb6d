// The instance lists of the session group-table entries (positions with a free chain threaded
// through the freed ones), the list views for the debugger, and the group marks of a collection.
// Relies on the session group table and the instances layer's destroy operation.
#include "objects/groups/groups.h"
#include "objects/groups/group_trace.h"
#include "objects/instances/instances.h"

#include <string.h>

namespace {

constexpr int kTraceInstances = 23;
constexpr int kTraceCollection = 111;

void** items_of(OB_GROUP_ENTRY* e) { return static_cast<void**>(e->instances.items); }

// A position holds a live instance when its word is set and does not point into the list itself
// (free positions hold the address of the next free one).
bool is_live(OB_GROUP_ENTRY* e, void* word)
{
    if (!word)
        return false;
    void** first = items_of(e);
    void** last = first + (e->instances.count > 0 ? e->instances.count - 1 : 0);
    auto* p = static_cast<void**>(word);
    return !(first && e->instances.count > 0 && p >= first && p <= last);
}

const char* entry_label(OB_GROUP_ENTRY* e) { return e->entry_name ? e->entry_name : ""; }

// Keeps the session's collector out (as while it runs) for the life of the guard.
class CollectionHeld {
public:
    explicit CollectionHeld(obthis* s) : s_(s), was_(s->gc_collecting) { s_->gc_collecting = 1; }
    ~CollectionHeld() { s_->gc_collecting = was_; }
    CollectionHeld(const CollectionHeld&) = delete;
    CollectionHeld& operator=(const CollectionHeld&) = delete;

private:
    obthis* s_;
    decltype(obthis::gc_collecting) was_;
};

}  // namespace

QW_EXTERN_C_BEGIN

long QWAPI ob_add_group_instance(obthis* s, unsigned short id, OB_RTINST* instance)
{
    try {
        OB_GROUP_ENTRY* e = ob_group_entry(s, id);
        if (!e || !instance)
            return -1;
        long index;
        if (e->free_chain) {
            // The chain is empty whenever the array grows, so its addresses stay valid.
            auto* position = reinterpret_cast<void**>(e->free_chain);
            e->free_chain = reinterpret_cast<long>(*position);
            *position = instance;
            index = static_cast<long>(position - items_of(e));
        } else {
            void* item = instance;
            index = sh_add_to_grwblk(s->storage, &e->instances, &item, s->session_pool);
            if (index < 0)
                return -1;
        }
        ++e->live_instances;
        OB_GTRACE(s, kTraceInstances, "Adding object to group %d '%s' instlist: %#08lX\n", id, entry_label(e),
                  reinterpret_cast<unsigned long>(instance));
        return index;
    } catch (...) {
        return -1;
    }
}

void QWAPI ob_remove_group_instance(obthis* s, unsigned short id, unsigned long position)
{
    OB_GROUP_ENTRY* e = ob_group_entry(s, id);
    if (!e || position >= static_cast<unsigned long>(e->instances.count) || !is_live(e, items_of(e)[position]))
        return;
    void** slot = items_of(e) + position;
    void* instance = *slot;
    *slot = reinterpret_cast<void*>(e->free_chain);
    e->free_chain = reinterpret_cast<long>(slot);
    --e->live_instances;
    OB_GTRACE(s, kTraceInstances, "Removing object to group %d '%s' instlist: %#08lX\n", id, entry_label(e),
              reinterpret_cast<unsigned long>(instance));
}

void QWAPI ob_clear_instance_free_chain(obthis* s, OB_GROUP* group)
{
    OB_GROUP_ENTRY* e = group ? ob_group_entry(s, group->id) : nullptr;
    if (!e)
        return;
    auto* position = reinterpret_cast<void**>(e->free_chain);
    while (position) {
        auto* next = static_cast<void**>(*position);
        *position = nullptr;
        position = next;
    }
    e->free_chain = 0;
}

void QWAPI ob_free_group_instances(obthis* s, OB_GROUP* group)
{
    try {
        if (!s || !group)
            return;
        const unsigned short id = group->id;
        OB_GROUP_ENTRY* e = ob_group_entry(s, id);
        if (!e)
            return;
        if (e->live_instances != 0) {
            // The destructors run scripts that may end at call depth 0, where the timed collection
            // would remove unused groups, this one among them, while it is being emptied: no
            // collection until it is.
            CollectionHeld held(s);
            ob_clear_instance_free_chain(s, group);
            // A destruction takes the instance off the list (and may move the table): take the
            // entry and the array again after each one.
            for (long i = 0; (e = ob_group_entry(s, id)) && i < e->instances.count; ++i) {
                void* word = items_of(e)[i];
                if (!is_live(e, word))
                    continue;
                ob_rtinst_destroy(s, static_cast<OB_RTINST*>(word), 1, 0);
                ob_clear_instance_free_chain(s, group);
            }
        }
        e = ob_group_entry(s, id);
        if (!e)
            return;
        if (e->instances.items)
            qwstg_fee(s->storage, e->instances.items);
        sh_grwblk_init(&e->instances, OB_INSTLIST_STEP, sizeof(void*));
        e->free_chain = 0;
        e->live_instances = 0;
    } catch (...) {
    }
}

shlist* QWAPI ob_get_group_instlist_as_shlist(obthis* s, unsigned short id)
{
    try {
        if (!s || !ob_get_group(s, id))
            return nullptr;
        OB_GROUP_ENTRY* e = ob_group_entry(s, id);
        if (!e || e->live_instances == 0)
            return nullptr;
        shlist* list = shlist_new(s->storage, s->temp_pool);
        for (long i = 0; list && i < e->instances.count; ++i)
            if (is_live(e, items_of(e)[i]))
                shlist_insert(list, items_of(e)[i]);
        return list;
    } catch (...) {
        return nullptr;
    }
}

OB_RTINST* ob_group_live_instance(obthis* s, unsigned short id, long position)
{
    OB_GROUP_ENTRY* e = ob_group_entry(s, id);
    if (!e || position < 0 || position >= e->instances.count)
        return nullptr;
    void* word = items_of(e)[position];
    return is_live(e, word) ? static_cast<OB_RTINST*>(word) : nullptr;
}

void QWAPI ob_delete_instlist_shlist(obthis*, shlist* list)
{
    if (list)
        shlist_delete(list);
}

void QWAPI ob_mark_group_used(obthis* s, OB_GROUP* group)
{
    try {
        OB_GROUP_ENTRY* e = s && group ? ob_group_entry(s, group->id) : nullptr;
        if (!e || e->used_mark)
            return;
        e->used_mark = 1;
        if (!group->glbsym)
            return;
        for (unsigned long i = 0; i < group->glbsym->count; ++i) {
            const OB_GLBSYM sym = group->glbsym->records[i];
            const unsigned kind = ob_glbsym_kind(sym);
            // A resolved reference to a class (of the strongest level) or a function.
            const bool followed = ob_glbsym_mark(sym) == OB_GLBSYM_REFERENCE && ob_glbsym_resolved(sym) &&
                                  ((kind == OB_GLBSYM_CLASS && ob_glbsym_level(sym) == 0) ||
                                   kind == OB_GLBSYM_FUNCTION) &&
                                  sym.group_id != OB_NO_GROUP;
            if (!followed)
                continue;
            if (OB_GROUP* referenced = ob_get_group(s, sym.group_id))
                ob_mark_group_used(s, referenced);
        }
    } catch (...) {
    }
}

void QWAPI ob_clear_group_used_marks(obthis* s)
{
    for (unsigned long id = 0; s && s->group_table && id < s->group_count; ++id)
        s->group_table[id].used_mark = 0;
}

void QWAPI ob_remove_unused_groups(obthis* s)
{
    try {
        // By id: removing a group may run destructor scripts that move the table.
        for (unsigned long id = 0; s && id < s->group_count; ++id) {
            OB_GROUP_ENTRY* e = ob_group_entry(s, static_cast<unsigned short>(id));
            if (!e || e->used_mark || !e->slot || !e->slot->group || e->lock_state == OB_LOCK_SYSTEM)
                continue;
            OB_GTRACE(s, kTraceCollection, "Collecting unused group: %s\n", e->entry_name ? e->entry_name : "");
            ob_remove_group(s, e->slot->group);
        }
    } catch (...) {
    }
}

QW_EXTERN_C_END
