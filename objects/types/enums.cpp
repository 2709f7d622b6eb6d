// Enumerations: items collected while an enumeration is declared, attached sorted by name to its
// class entry, found by name (the group's enumeration block, then the system type group's),
// listed, and named by value.
// Relies on the typedef tables, symbol blocks and the foundation's heap sort.
#include "objects/types/types.h"

#include <mbstring.h>
#include <string.h>

#include <initializer_list>
#include <map>
#include <vector>

namespace {

constexpr unsigned long kPendingStep = 10;

// The items of the enumeration being declared: one process-wide list, as declarations of types
// happen in one session at a time.
struct PendingItems {
    OB_ENUM_ITEM* items = nullptr;
    unsigned long count = 0;
    unsigned long capacity = 0;
    OB_CONPOOL* names = nullptr;  // the pool the item names are in, for sorting
};
PendingItems g_pending;

OB_CLASS_ENTRY* enum_entry(obthis* s, OB_GROUP* group, unsigned short class_id)
{
    OB_GROUP* g = group;
    unsigned short id = class_id;
    OB_CLASS_ENTRY* e = ob_get_class_entry(s, &g, &id);
    return e && ob_slot_kind(*e->slot) == OB_SLOT_ENUM ? e : nullptr;
}

// The pool the group's item names live in.
OB_CONPOOL* enum_pool(OB_GROUP* group) { return group && group->typedefs ? group->typedefs->enum_lookup.conpool : nullptr; }

}  // namespace

QW_EXTERN_C_BEGIN

int QWAPI ob_field_sort_compare(void* pool, void* a, void* b)
{
    const auto* names = static_cast<const OB_CONPOOL*>(pool);
    const char* x = ob_conpool_text(names, reinterpret_cast<unsigned long>(a) & OB_CONST_OFFSET_MASK);
    const char* y = ob_conpool_text(names, reinterpret_cast<unsigned long>(b) & OB_CONST_OFFSET_MASK);
    if (!x || !y)
        return x ? 1 : y ? -1 : 0;
    return IsDBCS() ? _mbsicmp(reinterpret_cast<const unsigned char*>(x), reinterpret_cast<const unsigned char*>(y))
                    : lstrcmpiA(x, y);
}

void QWAPI ob_sort_pool_names(obthis* s, const OB_CONPOOL* pool, unsigned long* offsets, unsigned long count)
{
    static_assert(sizeof(unsigned long) == sizeof(void*), "offsets are sorted as the pointer array they fill");
    if (!s || !pool || !offsets || count < 2)
        return;
    sh_hugeheapsort_param_direct(const_cast<OB_CONPOOL*>(pool), reinterpret_cast<void**>(offsets),
                                 static_cast<long>(count), ob_field_sort_compare);
}

void QWAPI ob_enum_decl_reset(obthis*)
{
    g_pending.count = 0;
    g_pending.names = nullptr;
}

long QWAPI ob_enum_entry_decl(obthis* s, OB_GROUP* group, unsigned short class_id, const char* name,
                              long explicit_value, long value)
{
    try {
        if (!s || !group || !group->typedefs || !name)
            return 0;
        ObTraceScope scope(s, OB_TRACE_DECLARATIONS, "ob_enum_entry_decl");
        if (g_pending.count >= g_pending.capacity) {
            const unsigned long capacity = g_pending.capacity + kPendingStep;
            auto* grown = static_cast<OB_ENUM_ITEM*>(QwHeap_realloc(g_pending.items, capacity * sizeof(OB_ENUM_ITEM)));
            if (!grown)
                return 0;
            g_pending.items = grown;
            g_pending.capacity = capacity;
        }
        // An enumeration's item count is a 16-bit word of its slot.
        if (g_pending.count >= 0xFFFF)
            return 0;
        OB_SYMBLOCK& block = group->typedefs->enum_lookup;
        unsigned long status = 0;
        const unsigned short index = ob_looksym_declare(s, &block, name, &status);
        if (index == OB_NO_INDEX)
            return 0;
        OB_LOOKUP_ENTRY& e = block.lookup->entries[index];
        const short v = static_cast<short>(explicit_value ? value : static_cast<long>(g_pending.count));
        OB_ENUM_ITEM& item = g_pending.items[g_pending.count++];
        item.name = e.name;
        item.value = v;
        item.reserved = 0;
        e.type = class_id;
        e.data = static_cast<unsigned short>(v);
        g_pending.names = block.conpool;
        return 1;
    } catch (...) {
        return 0;
    }
}

void QWAPI ob_enum_decl_process(obthis* s, OB_GROUP* group, unsigned short class_id)
{
    try {
        if (!s || !group || !group->typedefs)
            return;
        ObTraceScope scope(s, OB_TRACE_DECLARATIONS, "ob_enum_decl_process");
        OB_CLASS_ENTRY* e = enum_entry(s, group, class_id);
        if (!e)
            return;
        qwstg_fee(s->storage, e->enum_items);
        e->enum_items = nullptr;
        const unsigned long n = g_pending.count;
        if (n) {
            e->enum_items = static_cast<OB_ENUM_ITEM*>(qwstg_alc(s->storage, n * sizeof(OB_ENUM_ITEM), group->typedefs->pool));
            if (!e->enum_items)
                return;
            memcpy(e->enum_items, g_pending.items, n * sizeof(OB_ENUM_ITEM));
            // The items' name offsets sorted by their names, then the items put in that order. A
            // name declared twice is one lookup entry, so two items share its offset: each sorted
            // offset takes one item of it.
            std::vector<unsigned long> names(n);
            for (unsigned long i = 0; i < n; ++i)
                names[i] = e->enum_items[i].name;
            ob_sort_pool_names(s, enum_pool(group), names.data(), n);
            std::multimap<unsigned long, OB_ENUM_ITEM> by_name;
            for (unsigned long i = 0; i < n; ++i)
                by_name.emplace(e->enum_items[i].name, e->enum_items[i]);
            for (unsigned long i = 0; i < n; ++i) {
                const auto item = by_name.find(names[i]);
                e->enum_items[i] = item->second;
                by_name.erase(item);
            }
        }
        e->slot->word1 = static_cast<unsigned short>(n);
        ob_enum_decl_reset(s);
    } catch (...) {
    }
}

long QWAPI ob_enum_reference(obthis* s, OB_GROUP* group, const char* name, long* value, unsigned short* class_id,
                             unsigned short* group_id)
{
    try {
        if (!s || !name)
            return 0;
        for (OB_GROUP* g : {group, s->system_group}) {
            if (!g || !g->typedefs)
                continue;
            OB_SYMBLOCK& block = g->typedefs->enum_lookup;
            const unsigned short index = ob_looksym_reference(s, &block, name);
            if (index == OB_NO_INDEX || index >= block.lookup->used)
                continue;
            const OB_LOOKUP_ENTRY& e = block.lookup->entries[index];
            if (value)
                *value = static_cast<short>(e.data & 0xFFFF);
            if (class_id)
                *class_id = e.type;
            if (group_id)
                *group_id = g->id;
            return 1;
        }
        return 0;
    } catch (...) {
        return 0;
    }
}

OB_ENUM_INFO* QWAPI ob_get_type_enum_info(obthis* s, OB_GROUP* group, unsigned short class_id, unsigned long* count)
{
    try {
        if (count)
            *count = 0;
        if (!s)
            return nullptr;
        OB_GROUP* g = group;
        unsigned short id = class_id;
        OB_CLASS_ENTRY* e = ob_get_class_entry(s, &g, &id);
        if (!e || ob_slot_kind(*e->slot) != OB_SLOT_ENUM || !e->slot->word1 || !e->enum_items)
            return nullptr;
        const unsigned long n = e->slot->word1;
        auto* rows = static_cast<OB_ENUM_INFO*>(qwstg_alc(s->storage, n * sizeof(OB_ENUM_INFO), nullptr));
        if (!rows)
            return nullptr;
        const OB_CONPOOL* pool = enum_pool(g);
        for (unsigned long i = 0; i < n; ++i) {
            rows[i].name = pool ? ob_conpool_text(pool, e->enum_items[i].name & OB_CONST_OFFSET_MASK) : nullptr;
            rows[i].value = e->enum_items[i].value;
        }
        if (count)
            *count = n;
        return rows;
    } catch (...) {
        return nullptr;
    }
}

const char* QWAPI ob_get_enum_name_by_value(obthis* s, OB_GROUP* group, unsigned short class_id, long value)
{
    unsigned long n = 0;
    OB_ENUM_INFO* rows = ob_get_type_enum_info(s, group, class_id, &n);
    const char* name = nullptr;
    for (unsigned long i = 0; i < n && !name; ++i)
        if (rows[i].value == value)
            name = rows[i].name;
    if (rows)
        qwstg_fee(s->storage, rows);
    return name;
}

long QWAPI ob_is_type_enum(obthis* s, OB_GROUP* group, unsigned short class_id)
{
    const unsigned space = class_id & OB_CLASS_SPACE_MASK;
    if (!s || (space != OB_CLASS_SYSTEM && space != OB_CLASS_GROUP))
        return 0;
    return enum_entry(s, group, class_id) ? 1 : 0;
}

QW_EXTERN_C_END
