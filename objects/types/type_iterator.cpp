// The type iterator of the development tools: a group's types in slot order, each with its name,
// class id and slot kind. The position is kept per thread (one iteration under way per thread,
// any number of threads), where a single process-wide position would let two callers disturb
// each other. A slot without a present class entry (a deleted type) is passed over.
// Relies on the typedef tables.
#include "objects/types/types.h"

namespace {

struct TypeIteration {
    OB_GROUP* group = nullptr;
    unsigned long next = 0;
};
thread_local TypeIteration t_iteration;

// The next present slot from the iteration's position on: its name, or null at the end.
const char* next_type(unsigned short* class_id, unsigned short* kind)
{
    if (class_id)
        *class_id = OB_NO_CLASS;
    if (kind)
        *kind = 0;
    TypeIteration& it = t_iteration;
    OB_TYPEDEF* t = it.group ? it.group->typedefs : nullptr;
    OB_LOOKUP* lookup = t ? t->slot_lookup.lookup : nullptr;
    while (lookup && it.next < lookup->used) {
        const unsigned long slot = it.next++;
        const OB_LOOKUP_ENTRY& le = lookup->entries[slot];
        if (!(le.flags & OB_ENTRY_DECLARED))
            continue;
        unsigned short id = static_cast<unsigned short>(OB_CLASS_GROUP | slot);
        unsigned short slot_kind = OB_SLOT_INDIRECT;
        if ((le.flags & OB_TYPE_REF_MASK) != OB_TYPE_REF_INDIRECT) {
            const OB_CLASS_ENTRY* e = le.data < t->descript.slots_used && t->descript.entries
                                          ? &t->descript.entries[le.data]
                                          : nullptr;
            if (!e || !e->slot || !(e->slot->flags & OB_SLOT_PRESENT))
                continue;
            id = e->slot->class_id;
            slot_kind = static_cast<unsigned short>(ob_slot_kind(*e->slot));
        }
        if (class_id)
            *class_id = id;
        if (kind)
            *kind = slot_kind;
        return ob_lookup_entry_name(lookup, le);
    }
    it = {};
    return nullptr;
}

}  // namespace

QW_EXTERN_C_BEGIN

const char* QWAPI ob_get_first_type(unsigned long, OB_GROUP* group, unsigned short* class_id, unsigned short* kind)
{
    t_iteration = {group, 0};
    return next_type(class_id, kind);
}

const char* QWAPI ob_get_next_type(unsigned long, unsigned short* class_id, unsigned short* kind)
{
    return next_type(class_id, kind);
}

QW_EXTERN_C_END
