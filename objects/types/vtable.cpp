// Vtables and event maps: built from the root down (a descendant's vtable starts as a copy of its
// Super's, and an overriding prototype takes the slot of the first declaration of its name and
// arguments), the dispatch tables of a loaded group's classes, and what the call machinery, the
// window layer and the debugger read from them.
// Relies on the typedef tables, class resolution, the lineage of a class and the routine lists.
#include "objects/types/types.h"
#include "objects/types/class_chain.h"
#include "objects/instances/rtinst.h"

#include <string.h>

#include <algorithm>
#include <string>
#include <vector>

namespace {

using qw::types::ClassLink;

bool build_vtable(obthis* s, OB_GROUP* g, OB_CLASS_ENTRY* e, int depth);
bool dispatch_tables(obthis* s, OB_GROUP* g, OB_CLASS_ENTRY* e, int depth);

// The four fields are routine, prototype index, group id and class id, the order in which the rows
// are filled below. Readers test proto or routine for 0xFFFF to tell a hole from a filled slot.
constexpr OB_VTABLE_ROW kEmptyRow = {0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF};
constexpr int kMaxBuildDepth = 64;  // Super chains deeper than this come from a damaged library

bool is_event(const OB_PROTO& p) { return (p.flags & OB_PROTO_EVENT) != 0; }
unsigned arg_count(const OB_PROTO& p) { return p.flags & OB_PROTO_ARG_COUNT_MASK; }
// System event ids run from 0; 0xFFFF marks an event bound to none.
bool has_event_id(const OB_PROTO& p) { return is_event(p) && p.event_id != 0xFFFF; }

const char* proto_name(const OB_GROUP* g, const OB_PROTO& p)
{
    return g && g->typedefs ? ob_conpool_text(g->typedefs->conpool, p.name) : nullptr;
}

// Null covers both "takes no arguments" and "the pool cannot hold them", so a caller must look at
// the argument count before reading meaning into it.
const OB_PROTO_ARG* proto_args(const OB_GROUP* g, const OB_PROTO& p)
{
    const OB_CONPOOL* pool = g && g->typedefs ? g->typedefs->arg_pool : nullptr;
    const unsigned long n = arg_count(p);
    // The offset is compared with the pool size first, so the unsigned subtraction after it cannot
    // wrap. Dividing the remaining bytes, rather than multiplying the count, keeps the test free
    // of overflow too.
    if (!pool || !n || p.args > pool->size || (pool->size - p.args) / sizeof(OB_PROTO_ARG) < n)
        return nullptr;
    return reinterpret_cast<const OB_PROTO_ARG*>(pool->data + p.args);
}

// Same routine: same kind and name; a function also the same argument types and modes.
bool same_routine(const OB_GROUP* ga, const OB_PROTO& a, const OB_GROUP* gb, const OB_PROTO& b)
{
    if (is_event(a) != is_event(b))
        return false;
    const char* na = proto_name(ga, a);
    const char* nb = proto_name(gb, b);
    if (!na || !nb || !ob_names_equal(na, nb))
        return false;
    // Events match on name alone. A descendant that declares an event of the same name with other
    // arguments still takes the ancestor's slot, whereas a function with other arguments is an
    // overload and gets its own.
    if (is_event(a))
        return true;
    if (arg_count(a) != arg_count(b))
        return false;
    const OB_PROTO_ARG* x = proto_args(ga, a);
    const OB_PROTO_ARG* y = proto_args(gb, b);
    // Without arguments the loop does not run, so the null arrays are harmless and the routines
    // match. With arguments, a null array on either side means no match. Of the argument flags
    // only the low three bits count.
    for (unsigned i = 0; i < arg_count(a); ++i)
        if (!x || !y || x[i].type != y[i].type || (x[i].flags & 7u) != (y[i].flags & 7u))
            return false;
    return true;
}

// A zero capacity gives null without allocating, so null alone does not mean failure: the caller
// has to compare it with the row count it asked for. Rows from count up to capacity are not
// written here.
template <class T>
T* copy_rows(obthis* s, const T* from, unsigned long count, unsigned long capacity, qwstg_subpool* pool)
{
    if (!capacity)
        return nullptr;
    auto* rows = static_cast<T*>(qwstg_alc(s->storage, capacity * sizeof(T), pool));
    if (rows && from && count)
        memcpy(rows, from, count * sizeof(T));
    return rows;
}

void insert_event(std::vector<OB_EVENT_MAP_ROW>& map, unsigned short event_id, unsigned short vtable_id)
{
    // The map stays sorted by event id with one row per id, which ob_find_event_vtable_id depends
    // on. A row already there wins: with 3 and 7 mapped, 5 goes between them, while a second 7 is
    // dropped and the first slot stays.
    auto at = std::lower_bound(map.begin(), map.end(), event_id,
                               [](const OB_EVENT_MAP_ROW& r, unsigned short id) { return r.event_id < id; });
    if (at == map.end() || at->event_id != event_id)
        map.insert(at, {event_id, vtable_id});
}

// Row counts of a vtable by the kind of the slot's first declaration: the Super's, then one per
// new slot of the class.
struct RowCounts {
    unsigned short functions = 0;
    unsigned short events = 0;
};

// Replaces the class's vtable and event map by the built ones, in the group's sub-pool.
bool install(obthis* s, OB_GROUP* g, OB_CLASS_ENTRY& e, const std::vector<OB_VTABLE_ROW>& rows,
             const std::vector<OB_EVENT_MAP_ROW>& map, RowCounts counts)
{
    // Both copies are made before either old table is released, so when storage runs out the class
    // keeps its former vtable and event map along with their matching row counts.
    OB_VTABLE_ROW* vt = copy_rows(s, rows.data(), rows.size(), rows.size(), g->pool);
    OB_EVENT_MAP_ROW* em = copy_rows(s, map.data(), map.size(), map.size(), g->pool);
    if ((!rows.empty() && !vt) || (!map.empty() && !em)) {
        qwstg_fee(s->storage, vt);
        qwstg_fee(s->storage, em);
        return false;
    }
    if (e.vtable)
        qwstg_fee(s->storage, e.vtable);
    if (e.event_map)
        qwstg_fee(s->storage, e.event_map);
    e.vtable = vt;
    e.event_map = em;
    ob_class_tables_changed();
    OB_CLASS_RECORD& r = *e.record;
    r.vtable_rows = static_cast<unsigned short>(rows.size());
    r.event_map_rows = static_cast<unsigned short>(map.size());
    // 0xFFFF in functions is a marker from dispatch_tables, not a count: it leaves both stored
    // counts of the record as they are.
    if (counts.functions != 0xFFFF) {
        r.vtable_functions = counts.functions;
        r.vtable_events = counts.events;
    }
    return true;
}

// The Super's vtable and event map, built first when the Super has none yet.
bool super_tables(obthis* s, OB_GROUP* g, OB_CLASS_ENTRY& e, std::vector<OB_VTABLE_ROW>& rows,
                  std::vector<OB_EVENT_MAP_ROW>& map, RowCounts& counts, int depth)
{
    rows.clear();
    map.clear();
    counts = {};
    // A root class starts from empty tables, and so does a class whose Super does not resolve.
    // Both are successes; only a class that is its own Super, a chain that is too deep or a failed
    // build of the Super returns false.
    if (e.record->super == OB_NO_CLASS)
        return true;
    OB_GROUP* sg = g;
    unsigned short sid = e.record->super;
    OB_CLASS_ENTRY* sup = ob_get_class_entry(s, &sg, &sid);
    if (!sup || !sup->record)
        return true;
    if (sup == &e || depth > kMaxBuildDepth)
        return false;
    // The recursion climbs until it meets a class that has a vtable, then fills in on the way back
    // down. An existing table is taken as it stands, and because the rows are copied, a later
    // change to the Super reaches this class only when its own tables are built again. A Super
    // with no prototypes and no Super of its own has nothing to build.
    if (!sup->vtable && (sup->record->protos || sup->record->super != OB_NO_CLASS)) {
        if (!dispatch_tables(s, sg, sup, depth + 1))
            return false;
    }
    // A Super may still have no vtable, or a vtable without an event map. The added count is then
    // zero, which makes an empty range.
    rows.assign(sup->vtable, sup->vtable + (sup->vtable ? sup->record->vtable_rows : 0));
    map.assign(sup->event_map, sup->event_map + (sup->event_map ? sup->record->event_map_rows : 0));
    counts = {sup->record->vtable_functions, sup->record->vtable_events};
    return true;
}

// The compiler's pending patches; a build from the compiler consumes them, the dispatch table of a
// class read from a library applies them and keeps them, so that the group is written back as read.
void apply_patches(obthis* s, OB_GROUP* g, OB_CLASS_ENTRY& e, std::vector<OB_VTABLE_ROW>& rows, bool consume)
{
    const unsigned short id = ob_class_entry_id(&e);
    for (unsigned i = 0; e.patches && i < e.record->patches; ++i) {
        const OB_VTABLE_PATCH& p = e.patches[i];
        if (p.proto >= e.record->protos)
            continue;
        // A patch may name a slot past the end, and the gap is filled with empty rows. With 4 rows
        // and a patch for slot 6 the table grows to 7: rows 4 and 5 stay empty and row 6 is
        // written next.
        if (p.vtable_index >= rows.size())
            rows.resize(p.vtable_index + 1u, kEmptyRow);
        // The row and the prototype's vtable_id are written together, since lookups go both ways:
        // from slot to prototype and from prototype to slot. Patches run after the ordinary
        // assignment, so the patched slot is the one the prototype ends up with.
        rows[p.vtable_index] = {e.protos[p.proto].routine_id, p.proto, g->id, id};
        e.protos[p.proto].vtable_id = p.vtable_index;
    }
    if (!consume)
        return;
    if (e.patches)
        qwstg_fee(s->storage, e.patches);
    e.patches = nullptr;
    e.record->patches = 0;
}

// The vtable build proper: each own prototype takes the slot its first declaration in the
// lineage (root first) took, else a new one at the end.
bool build_vtable(obthis* s, OB_GROUP* g, OB_CLASS_ENTRY* e, int depth)
{
    std::vector<OB_VTABLE_ROW> rows;
    std::vector<OB_EVENT_MAP_ROW> map;
    RowCounts counts;
    if (!super_tables(s, g, *e, rows, map, counts, depth))
        return false;
    const unsigned short id = ob_class_entry_id(e);
    std::vector<ClassLink> chain;
    if (e->record->super != OB_NO_CLASS)
        chain = qw::types::lineage(s, g, e->record->super);
    // Slots follow declaration order. If the Super has 3 rows and the class declares an override
    // of slot 1 and then two new functions, they get slots 1, 3 and 4; the table ends with 5 rows
    // and the function count grows by two. Reordering the prototypes therefore renumbers the new
    // slots.
    for (unsigned i = 0; i < e->record->protos; ++i) {
        OB_PROTO& p = e->protos[i];
        unsigned short slot = 0xFFFF;
        for (const ClassLink& a : chain) {
            // A matching prototype whose own vtable_id is 0xFFFF does not end the search; the loop
            // goes on to later prototypes and then to nearer ancestors.
            for (unsigned j = 0; slot == 0xFFFF && a.entry->record && j < a.entry->record->protos; ++j)
                if (same_routine(a.group, a.entry->protos[j], g, p))
                    slot = a.entry->protos[j].vtable_id;
            if (slot != 0xFFFF)
                break;
        }
        // A slot outside the inherited rows is handled like no match, so the write below stays
        // inside the table.
        if (slot == 0xFFFF || slot >= rows.size()) {
            // 0xFFFF means "no slot", so the highest slot that can be given out is 0xFFFE and a
            // table already holding 0xFFFF rows cannot grow.
            if (rows.size() >= 0xFFFF)
                return false;
            slot = static_cast<unsigned short>(rows.size());
            rows.push_back(kEmptyRow);
            // Only a new slot is counted. An override reuses a row that was already counted with
            // the ancestor's tables.
            ++(is_event(p) ? counts.events : counts.functions);
        }
        // An override replaces the whole row, so the slot now leads to this class. Rows that are
        // not overridden keep the group and class of the ancestor that supplied them, and readers
        // must resolve ids against those.
        rows[slot] = {p.routine_id, static_cast<unsigned short>(i), g->id, id};
        p.vtable_id = slot;
        if (has_event_id(p))
            insert_event(map, p.event_id, slot);
    }
    apply_patches(s, g, *e, rows, true);
    return install(s, g, *e, rows, map, counts);
}

// The tables of a class read from a library: its prototypes carry their slots, filled in over the
// Super's tables (built first the same way); a prototype without a slot needs the full build.
bool dispatch_tables(obthis* s, OB_GROUP* group, OB_CLASS_ENTRY* entry, int depth)
{
    // One prototype without a slot sends the whole class to build_vtable, which assigns every slot
    // afresh. A class with no prototypes counts as stored and simply receives a copy of its
    // Super's tables.
    bool stored = true;
    for (unsigned i = 0; i < entry->record->protos; ++i)
        stored = stored && entry->protos[i].vtable_id != 0xFFFF;
    std::vector<OB_VTABLE_ROW> rows;
    std::vector<OB_EVENT_MAP_ROW> map;
    RowCounts counts;
    if (!stored)
        return build_vtable(s, group, entry, depth);
    if (!super_tables(s, group, *entry, rows, map, counts, depth))
        return false;
    const unsigned short id = ob_class_entry_id(entry);
    for (unsigned i = 0; i < entry->record->protos; ++i) {
        const OB_PROTO& p = entry->protos[i];
        // The stored slots need not arrive in order or follow on from the Super's rows, so the
        // table grows as needed and slots nobody fills stay empty.
        if (p.vtable_id >= rows.size())
            rows.resize(p.vtable_id + 1u, kEmptyRow);
        rows[p.vtable_id] = {p.routine_id, static_cast<unsigned short>(i), group->id, id};
        if (has_event_id(p))
            insert_event(map, p.event_id, p.vtable_id);
    }
    apply_patches(s, group, *entry, rows, false);
    // The stored counts of function and event rows stand as read.
    counts.functions = 0xFFFF;
    return install(s, group, *entry, rows, map, counts);
}

}  // namespace

QW_EXTERN_C_BEGIN

void* QWAPI ob_get_func_vtable_entry(OB_RTINST* instance, unsigned long vtable_id)
{
    try {
        OB_RUNTIME_CLASS* cls = nullptr;
        if (!instance || instance->getClassRef(&cls) != 0 || !cls || !cls->native_table ||
            vtable_id >= cls->native_slots)
            return nullptr;
        return cls->native_table[vtable_id];
    } catch (...) {
        return nullptr;
    }
}

// Builds even when the class already has a vtable, and replaces it; ob_build_class_dispatch_table
// leaves an existing one alone. Pending patches are used up here.
long QWAPI ob_build_proto_vtable(obthis* s, OB_GROUP* group, OB_CLASS_ENTRY* entry)
{
    try {
        if (!s || !group || !entry || !entry->record)
            return 0;
        ObTraceScope scope(s, OB_TRACE_DECLARATIONS, "ob_build_proto_vtable");
        const long mode = s->mode;
        if (mode == OB_MODE_BUILD)
            s->mode = OB_MODE_DEBUG;
        const bool ok = build_vtable(s, group, entry, 0);
        s->mode = mode;
        return ok ? 1 : 0;
    } catch (...) {
        return 0;
    }
}

// A failure is not reported: the class is left without a vtable, and the lookups below then answer
// "none". A class whose table came out with no rows also keeps a null vtable, so a further call
// builds it again.
void QWAPI ob_build_class_dispatch_table(obthis* s, OB_GROUP* group, OB_CLASS_ENTRY* entry)
{
    try {
        if (s && group && entry && entry->record && !entry->vtable)
            dispatch_tables(s, group, entry, 0);
    } catch (...) {
    }
}

void QWAPI ob_build_group_class_tables(obthis* s, OB_GROUP* group)
{
    OB_TYPEDEF* t = s && group ? group->typedefs : nullptr;
    if (!t)
        return;
    // The order of the slots does not matter. If slot 0 inherits from slot 3, building slot 0
    // first builds slot 3 through super_tables, and the later turn of slot 3 finds its vtable and
    // does nothing.
    for (unsigned long i = 0; i < t->descript.slots_used; ++i) {
        OB_CLASS_ENTRY& e = t->descript.entries[i];
        if (e.slot && (e.slot->flags & OB_SLOT_PRESENT) && ob_slot_kind(*e.slot) == OB_SLOT_CLASS)
            ob_build_class_dispatch_table(s, group, &e);
    }
}

// Returns the prototype index within the class that fills the slot, and redirects group and class
// to that class. The failures differ: an unresolved class leaves both as passed, a slot out of
// range sets only the class to 0xFFFF, and an empty row gives a null group and class 0xFFFF.
unsigned short QWAPI ob_type_vtable_module_srch(obthis* s, OB_GROUP** group, unsigned short* class_id,
                                                unsigned short vtable_id)
{
    if (!s || !group || !class_id)
        return 0xFFFF;
    OB_GROUP* g = *group;
    unsigned short id = *class_id;
    OB_CLASS_ENTRY* e = ob_get_class_entry(s, &g, &id);
    if (!e || !e->record)
        return 0xFFFF;
    if (!e->vtable || vtable_id >= e->record->vtable_rows) {
        *class_id = 0xFFFF;
        return 0xFFFF;
    }
    const OB_VTABLE_ROW& row = e->vtable[vtable_id];
    *group = row.proto == 0xFFFF ? nullptr : ob_types_group(s, row.group_id);
    *class_id = row.class_id;
    return row.proto;
}

OB_PROTO_ROW* QWAPI ob_get_prototype(obthis* s, OB_GROUP** group, unsigned short* class_id, unsigned short vtable_id)
{
    try {
        if (!s || !group || !class_id)
            return nullptr;
        OB_GROUP* g = *group;
        unsigned short id = *class_id;
        OB_CLASS_ENTRY* e = ob_get_class_entry(s, &g, &id);
        if (!e || !e->record || !e->vtable || vtable_id >= e->record->vtable_rows)
            return nullptr;
        // This row names the class whose override is in force. It decides whether the prototype is
        // Local, and it is the answer if no ancestor's row can be used. The caller's group and
        // class change only when a prototype is returned.
        const OB_VTABLE_ROW& row = e->vtable[vtable_id];
        if (row.proto == 0xFFFF)
            return nullptr;
        OB_GROUP* dg = ob_types_group(s, row.group_id);
        unsigned short did = row.class_id;
        OB_CLASS_ENTRY* d = ob_get_class_entry(s, &dg, &did);
        if (!d || !d->record || row.proto >= d->record->protos)
            return nullptr;
        if (!(d->protos[row.proto].flags2 & 2)) {
            // Not Local: the prototype of the slot's first declaration, the root-most class whose
            // vtable reaches the slot.
            for (const ClassLink& a : qw::types::lineage(s, g, id)) {
                // Say A has 3 rows, B adds slot 4 and C overrides it. Asked about slot 4 of C, the
                // walk skips A because 4 is beyond its rows, and returns B's prototype although
                // C's routine is the one in the slot.
                const OB_CLASS_RECORD* r = a.entry->record;
                if (!r || !a.entry->vtable || vtable_id >= r->vtable_rows)
                    continue;
                const OB_VTABLE_ROW& top = a.entry->vtable[vtable_id];
                OB_GROUP* tg = ob_types_group(s, top.group_id);
                unsigned short tid = top.class_id;
                OB_CLASS_ENTRY* te = top.proto == 0xFFFF ? nullptr : ob_get_class_entry(s, &tg, &tid);
                if (!te || !te->record || top.proto >= te->record->protos)
                    continue;
                *group = tg;
                *class_id = tid;
                return &te->proto_rows[top.proto];
            }
        }
        *group = dg;
        *class_id = did;
        return &d->proto_rows[row.proto];
    } catch (...) {
        return nullptr;
    }
}

// The routine id belongs to the class named in the row. For an inherited slot that is an ancestor,
// so the id must not be looked up in the class of the handle.
unsigned short QWAPI ob_get_routid_from_vtable_id(obthis* s, unsigned long handle, unsigned short vtable_id)
{
    const ClassLink c = s ? qw::types::from_handle(s, handle) : ClassLink{};
    if (!c.entry || !c.entry->record || !c.entry->vtable || vtable_id >= c.entry->record->vtable_rows)
        return 0xFFFF;
    return c.entry->vtable[vtable_id].routine;
}

// The index counts the class's own prototypes; ancestors are not searched. 0xFFFF also comes back
// for a prototype that has not been given a slot.
unsigned short QWAPI ob_get_vtable_id_from_proto_id(obthis* s, unsigned long handle, unsigned short proto)
{
    const ClassLink c = s ? qw::types::from_handle(s, handle) : ClassLink{};
    if (!c.entry || !c.entry->record || proto >= c.entry->record->protos)
        return 0xFFFF;
    return c.entry->protos[proto].vtable_id;
}

// Answers 0 for a function, 1 for an event and 2 when the slot has no prototype. A handle holds
// the group id in its low 16 bits and the class id above them: 0x00120003 is class 0x12 of group
// 3.
long QWAPI ob_get_routine_type(obthis* s, unsigned long handle, unsigned short vtable_id)
{
    OB_GROUP* g = s ? ob_types_group(s, static_cast<unsigned short>(handle & 0xFFFF)) : nullptr;
    unsigned short id = static_cast<unsigned short>(handle >> 16);
    const OB_PROTO_ROW* row = s ? ob_get_prototype(s, &g, &id, vtable_id) : nullptr;
    if (!row)
        return 2;
    return is_event(*row->proto) ? 1 : 0;
}

unsigned short QWAPI ob_find_event_vtable_id(obthis* s, OB_GROUP* group, unsigned short class_id,
                                             unsigned short event_id)
{
    OB_GROUP* g = group;
    unsigned short id = class_id;
    OB_CLASS_ENTRY* e = s ? ob_get_class_entry(s, &g, &id) : nullptr;
    if (!e || !e->record || !e->event_map || !e->record->event_map_rows)
        return 0xFFFF;
    const unsigned n = e->record->event_map_rows;
    // Both ends can be read because an empty map was turned away above. With ids 2, 5 and 9, a
    // search for 12 ends here, while one for 6 passes 2 and 5 in the loop and stops at 9.
    // Inherited events are already in the map, so no ancestor is visited.
    if (event_id < e->event_map[0].event_id || event_id > e->event_map[n - 1].event_id)
        return 0xFFFF;
    for (unsigned i = 0; i < n && e->event_map[i].event_id <= event_id; ++i)
        if (e->event_map[i].event_id == event_id)
            return e->event_map[i].vtable_id;
    return 0xFFFF;
}

unsigned short QWAPI ob_find_first_event(obthis* s, unsigned long* handle, const char* name)
{
    try {
        if (!s || !handle || !name)
            return 0xFFFF;
        // Event modules are looked up with a leading plus sign, so "open" is searched as "+open";
        // a name that already has the sign is used unchanged.
        const std::string key = name[0] == '+' ? std::string(name) : std::string("+") + name;
        OB_GROUP* g = ob_types_group(s, static_cast<unsigned short>(*handle & 0xFFFF));
        // The lineage runs from the root, so the class that first declares the event is found, not
        // the nearest one. The handle is rewritten to that class on success and left alone
        // otherwise.
        for (const ClassLink& a : qw::types::lineage(s, g, static_cast<unsigned short>(*handle >> 16))) {
            const unsigned short m = ob_looksym_reference(s, &a.entry->modules, key.c_str());
            if (m == OB_NO_INDEX || !a.entry->record)
                continue;
            // For an event module the lookup entry's data is the index of its prototype in the
            // same class, checked before use because it comes from the table.
            const unsigned long proto = a.entry->modules.lookup->entries[m].data;
            if (proto >= a.entry->record->protos)
                continue;
            *handle = (static_cast<unsigned long>(a.id) << 16) | a.group->id;
            return a.entry->protos[proto].vtable_id;
        }
        return 0xFFFF;
    } catch (...) {
        return 0xFFFF;
    }
}

// Searches from the class upwards, so the nearest script wins, the opposite of
// ob_find_first_event, and the result is a module index rather than a slot. A result of -1 with ok
// at 1 means no such script was found; with ok at 0 a class on the way did not resolve.
long QWAPI ob_type_event_script_srch(obthis* s, OB_GROUP** group, unsigned short* class_id, const char* name,
                                     long* ok)
{
    try {
        if (ok)
            *ok = 1;
        if (!s || !group || !class_id || !name)
            return -1;
        const std::string key = name[0] == '+' ? std::string(name) : std::string("+") + name;
        OB_GROUP* g = *group;
        unsigned short id = *class_id;
        // The step limit ends the walk even if damaged Super links form a loop.
        for (int n = 0; id != OB_NO_CLASS && n < kMaxBuildDepth; ++n) {
            OB_CLASS_ENTRY* e = ob_get_class_entry(s, &g, &id);
            if (!e || !e->record) {
                if (ok)
                    *ok = 0;
                return -1;
            }
            const unsigned short m = ob_looksym_reference(s, &e->modules, key.c_str());
            if (m != OB_NO_INDEX) {
                *group = g;
                *class_id = id;
                return m;
            }
            id = e->record->super;
        }
        return -1;
    } catch (...) {
        return -1;
    }
}

const char* QWAPI ob_event_module_name(obthis*, OB_GROUP*, OB_CLASS_ENTRY* entry, unsigned short module_id)
{
    OB_LOOKUP* l = entry ? entry->modules.lookup : nullptr;
    if (!l || module_id >= l->used)
        return nullptr;
    const char* name = ob_lookup_entry_name(l, l->entries[module_id]);
    // Skips the leading sign of the stored name without copying, so the result points into the
    // string just obtained. A name of one character gives an empty string, not null.
    return name && name[0] ? name + 1 : nullptr;
}

// Reads this class's own record only; events of its ancestors are not looked up.
long QWAPI ob_has_events(obthis* s, unsigned long handle)
{
    const ClassLink c = s ? qw::types::from_handle(s, handle) : ClassLink{};
    return c.entry && c.entry->record && c.entry->record->local_events ? 1 : 0;
}

long QWAPI ob_has_scripts(obthis* s, unsigned long handle)
{
    const ClassLink c = s ? qw::types::from_handle(s, handle) : ClassLink{};
    const OB_CLASS_ENTRY* e = c.entry;
    if (!e || !e->record || !e->record->event_protos || !e->vtable)
        return 0;
    for (unsigned i = 2; i < e->record->vtable_rows; ++i) {
        const OB_VTABLE_ROW& row = e->vtable[i];
        // 0xFFFF has the event bit set as well, so it must be ruled out before the bit is tested.
        // Rows of another group or class are inherited and do not count, which is also why the
        // routine can be fetched from this entry directly.
        if (row.routine == 0xFFFF || !(row.routine & OB_ROUTINE_EVENT) || row.group_id != c.group->id ||
            row.class_id != c.id)
            continue;
        const OB_ROUTINE_REC* r = ob_fetch_routine(const_cast<OB_CLASS_ENTRY*>(e), row.routine, nullptr);
        if (r && r->source_length)
            return 1;
    }
    return 0;
}

long QWAPI ob_does_event_script_exist(obthis* s, unsigned long handle, unsigned short vtable_id)
{
    const ClassLink c = s ? qw::types::from_handle(s, handle) : ClassLink{};
    if (!c.entry || !c.entry->record || !c.entry->vtable || vtable_id >= c.entry->record->vtable_rows)
        return 0;
    const OB_VTABLE_ROW& row = c.entry->vtable[vtable_id];
    if (row.routine == 0xFFFF || row.proto == 0xFFFF)
        return 0;
    // The routine is fetched from the class the row names, because routine ids are local to a
    // class. An inherited script therefore counts as existing here, unlike in ob_has_scripts.
    OB_GROUP* dg = ob_types_group(s, row.group_id);
    unsigned short did = row.class_id;
    OB_CLASS_ENTRY* d = ob_get_class_entry(s, &dg, &did);
    const OB_ROUTINE_REC* r = d ? ob_fetch_routine(d, row.routine, nullptr) : nullptr;
    return r && r->header && r->header->state == 1 ? 1 : 0;
}

long QWAPI ob_is_routine_implemented(obthis* s, unsigned long handle, unsigned short vtable_id)
{
    if (!s)
        return 0;
    OB_GROUP* g = ob_types_group(s, static_cast<unsigned short>(handle & 0xFFFF));
    unsigned short id = static_cast<unsigned short>(handle >> 16);
    if (!g)
        return 0;
    // The call moves g and id to the class that fills the slot, so the index must be checked
    // against that class's prototypes and not those of the handle's class.
    const unsigned short index = ob_type_vtable_module_srch(s, &g, &id, vtable_id);
    OB_CLASS_ENTRY* e = index != OB_NO_INDEX && g ? ob_get_class_entry(s, &g, &id) : nullptr;
    if (!e || !e->record || !e->protos || index >= e->record->protos)
        return 0;
    const OB_PROTO& p = e->proto_rows && e->proto_rows[index].proto ? *e->proto_rows[index].proto : e->protos[index];
    const unsigned kind = ob_proto_kind(p);
    // Any kind other than the two script kinds counts as implemented without looking further. For
    // a script the original handle is passed on, since that function reads the slot from the
    // vtable of the class asked about.
    if (kind != OB_IMPL_SCRIPT && kind != OB_IMPL_SCRIPT_1)
        return 1;
    return ob_does_event_script_exist(s, handle, vtable_id);
}

QW_EXTERN_C_END
