// What a group's class entries keep beside their stored tables and must let go of: the type
// information the reflection layer cached per class entry (dropped when the group leaves the
// session, before an entry at the same address can be handed its definitions), the entry
// address each prototype row caches for the call machinery (cleared at the end of a run), and
// the count of changes to the class tables that the call cache above checks its rows by.
// Relies on the typedef tables and the session's hook rows (the reflection layer is a floor up).
#include "objects/types/types.h"

unsigned long ob_class_tables_count = 1;

namespace {

// The class entry of each present class slot of the group, declared or category 3, to `visit`.
template <class Visit>
void each_class_entry(OB_GROUP* group, Visit visit)
{
    OB_TYPEDEF* t = group ? group->typedefs : nullptr;
    OB_LOOKUP* lookup = t ? t->slot_lookup.lookup : nullptr;
    if (!lookup || !t->descript.entries)
        return;
    for (unsigned long slot = 0; slot < lookup->used; ++slot) {
        const OB_LOOKUP_ENTRY& le = lookup->entries[slot];
        const unsigned category = (le.flags & OB_TYPE_REF_MASK) >> 6;
        if (!(le.flags & OB_ENTRY_DECLARED) || (category != 0 && category != 3) ||
            le.data >= t->descript.slots_used)
            continue;
        OB_CLASS_ENTRY& e = t->descript.entries[le.data];
        if (e.slot && (e.slot->flags & OB_SLOT_PRESENT) && ob_slot_kind(*e.slot) == OB_SLOT_CLASS)
            visit(e);
    }
}

}  // namespace

QW_EXTERN_C_BEGIN

void QWAPI ob_free_group_class_caches(obthis* s, OB_GROUP* group)
{
    try {
        const auto row = ob_session_hooks().free_class_caches;
        if (!s || !row)
            return;
        each_class_entry(group, [&](OB_CLASS_ENTRY& e) { row(s, &e); });
    } catch (...) {
    }
}

void QWAPI ob_reset_group_proto_cache(obthis* s, OB_GROUP* group)
{
    if (!s)
        return;
    each_class_entry(group, [](OB_CLASS_ENTRY& e) {
        if (!e.record || !e.proto_rows)
            return;
        for (unsigned i = 0; i < e.record->protos; ++i) {
            e.proto_rows[i].cached = 0;
            e.proto_rows[i].bound_by = nullptr;
        }
    });
}

QW_EXTERN_C_END

void ob_class_tables_changed()
{
    __atomic_fetch_add(&ob_class_tables_count, 1, __ATOMIC_ACQ_REL);
    ob_routine_words_changed();
}
