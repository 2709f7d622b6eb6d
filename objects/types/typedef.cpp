// Typedef tables in memory: making one, adding slots with their class entries and records,
// declaring and referencing types, resolving a class id to the group and slot that define it,
// and the class entry of a resolved id.
// Relies on the symbol blocks, constant pools, global symbol tables and the group table.
#include "objects/types/types.h"
#include "objects/groups/group_trace.h"
#include "objects/globals/glbsym.h"

#include <string.h>

namespace {

constexpr unsigned long kTypeLookupHash = 17;
constexpr unsigned long kTypePoolPerSlot = 12;
constexpr unsigned long kMemberHash = 11;
constexpr unsigned long kMemberStep = 16;
constexpr unsigned long kMemberPool = 50;
constexpr unsigned long kRoutineStep = 8;
constexpr long kTraceTypes = 22;
constexpr int kMaxIndirections = 8;  // a chain of indirect slots longer than this is a loop

// Entries hold raw pointers into the slot and record arrays, which go stale when either is
// reallocated. They are rebuilt here from the entry's position and its record_index; an index that
// is OB_NO_INDEX or not below records_used gives a null record.
void repoint(OB_TYPE_DESCRIPT& d)
{
    for (unsigned long i = 0; i < d.slots_used; ++i) {
        d.entries[i].slot = &d.slots[i];
        const unsigned short r = d.entries[i].record_index;
        d.entries[i].record = r != OB_NO_INDEX && r < d.records_used ? &d.records[r] : nullptr;
    }
}

// Clears only the added tail: going from 8 to 12 elements zeroes 8 to 11. On failure the caller's
// pointer is left as it was; on success the array may have moved, so repoint must run before entry
// pointers are followed.
template <class T>
bool grow(obthis* s, T*& array, unsigned long old_count, unsigned long new_count, qwstg_subpool* pool)
{
    auto* grown = static_cast<T*>(qwstg_realc(s->storage, array, new_count * sizeof(T), pool));
    if (!grown)
        return false;
    memset(grown + old_count, 0, (new_count - old_count) * sizeof(T));
    array = grown;
    ob_class_tables_changed();  // the class entries may have moved
    return true;
}

OB_LOOKUP_ENTRY* slot_entry(OB_TYPEDEF* t, unsigned short class_id)
{
    const unsigned slot = class_id & OB_CLASS_SLOT_MASK;
    OB_LOOKUP* lookup = t ? t->slot_lookup.lookup : nullptr;
    return lookup && slot < lookup->used ? &lookup->entries[slot] : nullptr;
}

// For a direct entry data is an index into entries, but for an indirect one it is a global symbol
// number, so that case must be turned away before the index is used.
OB_CLASS_ENTRY* entry_of(OB_TYPEDEF* t, const OB_LOOKUP_ENTRY* e)
{
    if (!t || !e || !(e->flags & OB_ENTRY_DECLARED) || (e->flags & OB_TYPE_REF_MASK) == OB_TYPE_REF_INDIRECT)
        return nullptr;
    if (e->data >= t->descript.slots_used)
        return nullptr;
    OB_CLASS_ENTRY* entry = &t->descript.entries[e->data];
    return entry->slot && (entry->slot->flags & OB_SLOT_PRESENT) ? entry : nullptr;
}

}  // namespace

QW_EXTERN_C_BEGIN

OB_TYPEDEF* QWAPI ob_init_typedef(obthis* s, unsigned long slot_step, unsigned long enum_capacity,
                                  qwstg_subpool* pool)
{
    try {
        if (!s)
            return nullptr;
        auto* t = static_cast<OB_TYPEDEF*>(qwstg_alc(s->storage, sizeof(OB_TYPEDEF), pool));
        if (!t)
            return nullptr;
        memset(t, 0, sizeof *t);
        t->pool = pool;
        // Growth adds the step to the current capacity, so a step of 0 would never make room.
        t->descript.step = slot_step ? slot_step : 1;
        t->descript.slots_growth = t->descript.step * sizeof(OB_TYPE_SLOT);
        t->descript.entries_growth = t->descript.step * sizeof(OB_CLASS_ENTRY);
        t->descript.records_growth = t->descript.step * sizeof(OB_CLASS_RECORD);
        const bool ok =
            ob_symblock_init(s, &t->slot_lookup, kTypeLookupHash, t->descript.step, kTypePoolPerSlot * t->descript.step,
                             pool) &&
            ob_symblock_init(s, &t->enum_lookup, kTypeLookupHash, enum_capacity, kTypePoolPerSlot * enum_capacity, pool);
        t->conpool = ob_init_conpool(s, OB_CONPOOL_ITEMS_TYPEDEF, pool);
        t->arg_pool = ob_init_conpool(s, OB_CONPOOL_ITEMS_TYPEDEF, pool);
        return ok && t->conpool && t->arg_pool ? t : nullptr;
    } catch (...) {
        return nullptr;
    }
}

// Returns a position in the descriptor arrays, not a class id. Nothing is entered in slot_lookup
// here; the caller must store the position in the data of the name's lookup entry, as
// ob_type_declare_class does.
unsigned short QWAPI ob_add_type_descript(obthis* s, OB_GROUP* group, unsigned long kind, unsigned short class_id)
{
    ob_declarations_changed();
    try {
        OB_TYPEDEF* t = group ? group->typedefs : nullptr;
        if (!s || !t)
            return OB_NO_INDEX;
        OB_TYPE_DESCRIPT& d = t->descript;
        if (d.slots_used >= OB_MAX_SLOTS)
            return OB_NO_INDEX;
        // slots and entries run in parallel and share one capacity, so they grow together: with 8
        // in use, capacity 8 and step 8, the ninth slot takes both to 16.
        if (d.slots_used >= d.slot_capacity) {
            const unsigned long capacity = d.slot_capacity + d.step;
            if (!grow(s, d.slots, d.slot_capacity, capacity, t->pool) ||
                !grow(s, d.entries, d.slot_capacity, capacity, t->pool))
                return OB_NO_INDEX;
            d.slot_capacity = static_cast<unsigned short>(capacity);
            d.slots_bytes = capacity * sizeof(OB_TYPE_SLOT);
            d.entries_bytes = capacity * sizeof(OB_CLASS_ENTRY);
            repoint(d);
        }
        const unsigned long index = d.slots_used;
        OB_TYPE_SLOT& slot = d.slots[index];
        memset(&slot, 0, sizeof slot);
        slot.flags = static_cast<unsigned short>(OB_SLOT_PRESENT | ((kind << OB_SLOT_KIND_SHIFT) & OB_SLOT_KIND_MASK));
        slot.class_id = class_id;
        OB_CLASS_ENTRY& e = d.entries[index];
        memset(&e, 0, sizeof e);
        e.slot = &slot;
        e.record_index = OB_NO_INDEX;
        if (kind == OB_SLOT_CLASS) {
            if (d.records_used >= d.record_capacity) {
                const unsigned long capacity = d.record_capacity + d.step;
                if (!grow(s, d.records, d.record_capacity, capacity, t->pool))
                    return OB_NO_INDEX;
                d.record_capacity = static_cast<unsigned short>(capacity);
                d.records_bytes = capacity * sizeof(OB_CLASS_RECORD);
            }
            // Records go to class slots only, in slot order: kinds class, enumeration, class get
            // record 0, none and 1. ob_typedef_read deals them out again by the same rule, so the
            // order is part of the stored form.
            e.record_index = static_cast<unsigned short>(d.records_used++);
            OB_CLASS_RECORD& r = d.records[e.record_index];
            memset(&r, 0, sizeof r);
            r.proto_mark = OB_NO_INDEX;
            ob_symblock_init(s, &e.fields, kMemberHash, kMemberStep, kMemberPool, t->pool);
            ob_symblock_init(s, &e.modules, kMemberHash, kMemberStep, kMemberPool, t->pool);
            e.routines = ob_init_routlist(s, kRoutineStep, t->pool);
            ob_routine_words_changed();
        }
        // The slot is counted only once it is complete. If growing the records failed above,
        // slots_used is unchanged and the next call overwrites the half-made slot at the same
        // index.
        ++d.slots_used;
        // Must follow the increment to take in the new entry; it also renews older record pointers
        // in case the records moved.
        repoint(d);
        return static_cast<unsigned short>(index);
    } catch (...) {
        return OB_NO_INDEX;
    }
}

unsigned short QWAPI ob_type_declare_class(obthis* s, OB_GROUP* group, const char* name, unsigned long space,
                                           unsigned long kind, unsigned short super, unsigned short nested,
                                           long autoinstantiate, unsigned long* status)
{
    // Declaring a name again reuses its class entry and overwrites what the kind stores there. The
    // status stays 1, with OB_NO_CLASS returned, until an entry is in hand.
    ob_declarations_changed();
    unsigned long local = 0;
    unsigned long& st = status ? *status : local;
    try {
        st = 1;
        OB_TYPEDEF* t = group ? group->typedefs : nullptr;
        if (!s || !t || !name)
            return OB_NO_CLASS;
        unsigned long sym = 0;
        const unsigned short slot = ob_looksym_declare(s, &t->slot_lookup, name, &sym);
        if (slot == OB_NO_INDEX || slot >= OB_MAX_SLOTS)
            return OB_NO_CLASS;
        // The top two bits carry the space and the rest the lookup slot: space 3 with slot 5 gives
        // 0xC005.
        const unsigned short class_id = static_cast<unsigned short>(((space & 3) << 14) | slot);
        OB_LOOKUP_ENTRY* e = &t->slot_lookup.lookup->entries[slot];
        OB_CLASS_ENTRY* entry = nullptr;
        // data is followed only for a bound, direct entry. Lookup slot and descriptor index can
        // differ, because an indirect name takes a lookup slot without a descriptor.
        if ((e->flags & OB_STYLE_BITS) && (e->flags & OB_TYPE_REF_MASK) != OB_TYPE_REF_INDIRECT)
            entry = e->data < t->descript.slots_used ? &t->descript.entries[e->data] : nullptr;
        if (!entry) {
            const unsigned short index = ob_add_type_descript(s, group, kind, class_id);
            if (index == OB_NO_INDEX)
                return OB_NO_CLASS;
            e = &t->slot_lookup.lookup->entries[slot];
            e->data = index;
            e->flags = OB_TYPE_ENTRY_FLAGS;
            e->type = 0;
            // Taken after the add, because that call may have moved the entries array.
            entry = &t->descript.entries[index];
        }
        st = 0;
        if (kind == OB_SLOT_INHERITED) {
            // For an inherited type the two words are a path, not a parent: ob_class_indirect
            // resolves word2 first to find the defining group, then looks up word1 as a class id
            // in that group.
            entry->slot->word1 = super;
            entry->slot->word2 = nested;
            return class_id;
        }
        if (kind == OB_SLOT_CLASS && entry->record) {
            entry->record->super = super;
            entry->record->nested = nested;
            bool autoinst = autoinstantiate != 0;
            // An explicit request wins; otherwise the flag is copied once from the resolved
            // superclass. Locals are passed because ob_get_class_entry rewrites group and id. With
            // neither, the flag is cleared even if an earlier declaration set it.
            if (!autoinst && super != OB_NO_CLASS) {
                OB_GROUP* g = group;
                unsigned short id = super;
                OB_CLASS_ENTRY* ancestor = ob_get_class_entry(s, &g, &id);
                autoinst = ancestor && ancestor->slot && (ancestor->slot->flags & OB_SLOT_AUTOINSTANTIATE);
            }
            entry->slot->flags = static_cast<unsigned short>(autoinst ? entry->slot->flags | OB_SLOT_AUTOINSTANTIATE
                                                                      : entry->slot->flags & ~OB_SLOT_AUTOINSTANTIATE);
        }
        return class_id;
    } catch (...) {
        st = 1;
        return OB_NO_CLASS;
    }
}

unsigned short QWAPI ob_indirect_type_declare(obthis* s, OB_GROUP* group, const char* name, unsigned short symbol,
                                              unsigned long* status)
{
    unsigned long local = 0;
    unsigned long& st = status ? *status : local;
    try {
        st = 1;
        OB_TYPEDEF* t = group ? group->typedefs : nullptr;
        if (!s || !t || !name)
            return OB_NO_CLASS;
        OB_SYMBLOCK& b = t->slot_lookup;
        // One name may stand for several global symbols, so its entries are walked and only one
        // with the same symbol is reused. A name held for symbol 4 and now declared for 9 gets a
        // second slot below.
        for (unsigned short i = ob_looksym_reference(s, &b, name); i != OB_NO_INDEX;
             i = ob_looksym_next_reference(s, &b, name)) {
            const OB_LOOKUP_ENTRY& e = b.lookup->entries[i];
            if ((e.flags & OB_TYPE_REF_MASK) == OB_TYPE_REF_INDIRECT && e.data == symbol) {
                st = 0;
                return static_cast<unsigned short>(OB_CLASS_GROUP | i);
            }
        }
        unsigned long sym = 0;
        const unsigned short slot = ob_looksym_dup_declare(s, &b, name, &sym);
        if (slot == OB_NO_INDEX || slot >= OB_MAX_SLOTS)
            return OB_NO_CLASS;
        OB_LOOKUP_ENTRY& e = b.lookup->entries[slot];
        // The symbol number goes in data and no descriptor is made; ob_class_indirect follows it
        // through the group's global symbols when the id is resolved.
        e.data = symbol;
        e.flags = OB_TYPE_ENTRY_FLAGS | OB_TYPE_REF_INDIRECT;
        e.type = 0;
        st = 0;
        return static_cast<unsigned short>(OB_CLASS_GROUP | slot);
    } catch (...) {
        st = 1;
        return OB_NO_CLASS;
    }
}

unsigned short QWAPI ob_type_reference(obthis* s, OB_GROUP* group, const char* name)
{
    try {
        OB_TYPEDEF* t = group ? group->typedefs : nullptr;
        if (!s || !t || !name)
            return OB_NO_CLASS;
        const unsigned short slot = ob_looksym_reference(s, &t->slot_lookup, name);
        if (slot == OB_NO_INDEX || slot >= t->slot_lookup.lookup->used)
            return OB_NO_CLASS;
        const OB_LOOKUP_ENTRY& e = t->slot_lookup.lookup->entries[slot];
        // An entry with reference bits is returned unresolved, as a group-space id built from its
        // lookup slot, for ob_class_indirect to follow. A direct type returns the id stored in its
        // slot, whose space was chosen at declaration.
        if (e.flags & OB_TYPE_REF_MASK)
            return static_cast<unsigned short>(OB_CLASS_GROUP | slot);
        OB_CLASS_ENTRY* entry = entry_of(t, &e);
        return entry ? entry->slot->class_id : OB_NO_CLASS;
    } catch (...) {
        return OB_NO_CLASS;
    }
}

long QWAPI ob_is_class_indirect(obthis* s, OB_GROUP* group, unsigned short class_id)
{
    if (!s || !group || (class_id & OB_CLASS_SPACE_MASK) != OB_CLASS_GROUP)
        return 0;
    const OB_LOOKUP_ENTRY* e = slot_entry(group->typedefs, class_id);
    return e && (e->flags & OB_TYPE_REF_MASK) == OB_TYPE_REF_INDIRECT ? 1 : 0;
}

long QWAPI ob_class_indirect(obthis* s, OB_GROUP** group, unsigned short* class_id)
{
    try {
        // Group and id are both in and out: a hop rewrites them to the next place to look. The
        // result is 1 when they name a present class slot, 2 when the id lies below
        // OB_CLASS_SYSTEM and no slot is looked up, and 0 when nothing was found.
        if (!s || !group || !class_id)
            return 0;
        // Nine ids are examined at most, so a chain of eight hops still resolves and a longer one
        // ends as OB_NO_CLASS.
        for (int hops = 0; hops <= kMaxIndirections; ++hops) {
            const unsigned short id = *class_id;
            if (id == OB_NO_CLASS)
                return 0;
            if (id < OB_CLASS_SYSTEM)
                return 2;
            if (id < OB_CLASS_GROUP)
                *group = s->system_group;  // the slot of a system class is one of the type group's
            OB_GROUP* g = *group;
            const OB_LOOKUP_ENTRY* e = g ? slot_entry(g->typedefs, id) : nullptr;
            if (!e || !(e->flags & OB_ENTRY_DECLARED)) {
                *class_id = OB_NO_CLASS;
                return 0;
            }
            switch (e->flags & OB_TYPE_REF_MASK) {
            case 0:
                if (entry_of(g->typedefs, e))
                    return 1;
                *class_id = OB_NO_CLASS;
                return 0;
            case OB_TYPE_REF_INDIRECT: {
                OB_GROUP* declaring = ob_get_glbsym_group(s, g, e->data);
                // The symbol number must be below the count: 7 needs at least 8 symbols. The next
                // id is word_b of that symbol in g, the group holding the reference, but it is
                // then looked up in the declaring group.
                if (!declaring || !g->glbsym || e->data >= g->glbsym->count) {
                    *class_id = OB_NO_CLASS;
                    return 0;
                }
                *group = declaring;
                *class_id = g->glbsym->records[e->data].word_b;
                continue;
            }
            default: {
                // An inherited secondary type: its defining group through kind word 2, then kind
                // word 1 as the class there.
                OB_CLASS_ENTRY* entry = entry_of(g->typedefs, e);
                if (!entry) {
                    *class_id = OB_NO_CLASS;
                    return 0;
                }
                // Locals keep the caller's pair untouched while a nested call resolves word2. Only
                // a result of 1 will do, because 2 brings no defining slot and so no group in
                // which to look up word1.
                OB_GROUP* defining = g;
                unsigned short via = entry->slot->word2;
                if (ob_class_indirect(s, &defining, &via) != 1) {
                    *class_id = OB_NO_CLASS;
                    return 0;
                }
                *group = defining;
                *class_id = entry->slot->word1;
                continue;
            }
            }
        }
        *class_id = OB_NO_CLASS;
        return 0;
    } catch (...) {
        return 0;
    }
}

OB_CLASS_ENTRY* QWAPI ob_get_class_entry(obthis* s, OB_GROUP** group, unsigned short* class_id)
{
    try {
        if (!s || !group || !*group || !class_id)
            return nullptr;
        // A result of 2 is refused too, as no class entry was looked up for it. On success the
        // caller's group and id name the defining place, so callers that need the originals must
        // pass copies.
        if (ob_class_indirect(s, group, class_id) != 1 || !*group)
            return nullptr;
        return entry_of((*group)->typedefs, slot_entry((*group)->typedefs, *class_id));
    } catch (...) {
        return nullptr;
    }
}

long QWAPI ob_set_class_entry_source(obthis* s, OB_GROUP* group, unsigned short class_id, char* text,
                                     unsigned long length)
{
    OB_GROUP* g = group;
    unsigned short id = class_id;
    OB_CLASS_ENTRY* e = s && group ? ob_get_class_entry(s, &g, &id) : nullptr;
    if (!e || !e->slot)
        return 0;
    // The entry owns its text: the old one goes back to s->storage, so the new one must come from
    // there. The same pointer set again must not be freed, as it is about to be stored. A null
    // text clears the source and its length.
    if (e->source && e->source != text)
        qwstg_fee(s->storage, e->source);
    e->source = text;
    e->source_length = text ? length : 0;
    e->slot->flags |= OB_SLOT_SOURCE_REPLACED;
    return 1;
}

const char* QWAPI ob_get_class_entry_source(obthis* s, OB_GROUP* group, unsigned short class_id,
                                            unsigned long* length)
{
    if (length)
        *length = 0;
    OB_GROUP* g = group;
    unsigned short id = class_id;
    const OB_CLASS_ENTRY* e = s && group ? ob_get_class_entry(s, &g, &id) : nullptr;
    if (!e || !e->source)
        return nullptr;
    if (length)
        *length = e->source_length;
    // The entry's own pointer is handed out; a later ob_set_class_entry_source with another text
    // frees it.
    return e->source;
}

const char* QWAPI ob_type_slot_name(obthis* s, OB_GROUP* group, unsigned short class_id)
{
    OB_TYPEDEF* t = s && group ? group->typedefs : nullptr;
    const OB_LOOKUP_ENTRY* e = slot_entry(t, class_id);
    return e ? ob_lookup_entry_name(t->slot_lookup.lookup, *e) : nullptr;
}

const char* QWAPI ob_class_name(obthis* s, unsigned long handle)
{
    try {
        if (!s)
            return nullptr;
        // The group id is in the low 16 bits and the class id in the high 16, as
        // ob_class_reference packs them: 0xC0050003 is class 0xC005 of group 3. An id that
        // resolves with 2 gets no name.
        OB_GROUP* g = ob_types_group(s, static_cast<unsigned short>(handle & 0xFFFF));
        unsigned short id = static_cast<unsigned short>(handle >> 16);
        if (ob_class_indirect(s, &g, &id) != 1)
            return nullptr;
        ObTraceScope scope(s, OB_TRACE_CLASSES, "ob_class_name");
        return ob_type_slot_name(s, g, id);
    } catch (...) {
        return nullptr;
    }
}

unsigned long QWAPI ob_class_reference(obthis* s, unsigned short group_id, const char* name)
{
    OB_GROUP* g = s ? ob_types_group(s, group_id) : nullptr;
    const unsigned short id = ob_type_reference(s, g, name);
    // The group id is packed in even when the name is not found, so a caller must look for
    // OB_NO_CLASS in the high half.
    return (static_cast<unsigned long>(id) << 16) | group_id;
}

QW_EXTERN_C_END
