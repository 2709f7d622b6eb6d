// The stored form of a typedef table: header, the two pools, the class-slot and enumeration
// lookups, slot descriptors, class records, then per present slot its class body (routine list,
// patches, event map, module and field lookups, instance image, indirect rows, prototypes) or
// its enumeration items. Everything read is checked against the arrays it indexes, once, here;
// the code of every routine goes through the interpreter's check (the verify_pcode row).
// Relies on the symbol blocks, constant pools, routine lists and the session's entry I/O.
#include "objects/types/types.h"
#include "objects/groups/group_trace.h"
#include "objects/globals/glbsym.h"

#include <string.h>

namespace {

constexpr unsigned long kRoutineStep = 8;

// The pairs are byte offset and width. A slot descriptor has 2-byte fields at 0, 2, 4 and 6 and
// 4-byte ones at 8 and 12, ending at its size of 16. In kProtoFields bytes 34 and 35 belong to no
// field.
constexpr OB_SWAP_FIELD kHeaderFields[] = {{0, 2}, {2, 2}};
constexpr OB_SWAP_FIELD kSlotFields[] = {{0, 2}, {2, 2}, {4, 2}, {6, 2}, {8, 4}, {12, 4}};
constexpr OB_SWAP_FIELD kRecordFields[] = {{0, 2},  {2, 2},  {4, 2},  {6, 2},  {8, 2},  {10, 2}, {12, 2}, {14, 2},
                                           {16, 2}, {18, 2}, {20, 2}, {22, 2}, {24, 2}, {26, 2}, {28, 2}, {30, 2}};
constexpr OB_SWAP_FIELD kProtoFields[] = {{0, 4},  {4, 4},  {8, 4},  {12, 4}, {16, 4}, {20, 2}, {22, 2},
                                          {24, 2}, {26, 2}, {28, 2}, {30, 2}, {32, 2}, {36, 4}, {40, 4}, {44, 4}};
constexpr OB_SWAP_FIELD kEventFields[] = {{0, 2}, {2, 2}};
constexpr OB_SWAP_FIELD kPatchFields[] = {{0, 2}, {2, 2}, {4, 2}};
constexpr OB_SWAP_FIELD kImageFields[] = {{0, 4}, {4, 2}, {6, 2}};
constexpr OB_SWAP_FIELD kIndirectFields[] = {{0, 4}, {4, 4}, {8, 2}, {10, 2}, {12, 4}};
constexpr OB_SWAP_FIELD kEnumFields[] = {{0, 4}, {4, 2}, {6, 2}};

const OB_RECORD_LAYOUT kHeaderLayout = {"typedef header", 4, kHeaderFields, 2};

// Taking the length from the array type keeps a layout's field count in step when a table is
// edited.
template <size_t N>
constexpr unsigned long count_of(const OB_SWAP_FIELD (&)[N])
{
    return N;
}

// Bits outside OB_CONST_OFFSET_MASK are dropped before the lookup. Callers here use the result
// only as a test: null means the offset names no text.
const char* text_in(const OB_CONPOOL* pool, unsigned long offset)
{
    return pool ? ob_conpool_text(pool, offset & OB_CONST_OFFSET_MASK) : nullptr;
}

// Takes `count` records of one layout into a new array of the sub-pool (null for 0).
template <class T>
bool take_array(obthis* s, T*& out, unsigned long count, const OB_RECORD_LAYOUT& layout, qwstg_subpool* pool)
{
    out = nullptr;
    if (!count)
        return true;
    // The stored size is compared with what is left to read before memory is asked for: 100
    // prototypes of 48 bytes need 4800 bytes remaining. A count too large for the input fails here
    // and not in a huge allocation.
    if (count * layout.size > ob_read_remaining(s))
        return false;
    out = static_cast<T*>(qwstg_alc(s->storage, count * sizeof(T), pool));
    if (!out)
        return false;
    for (unsigned long i = 0; i < count; ++i)
        if (!ob_take_record(s, &out[i], layout))
            return false;
    return true;
}

// Ends at the first status other than OB_IO_OK and returns it. A null array writes nothing and
// counts as success.
template <class T>
long write_array(obthis* s, T* rows, unsigned long count, const OB_RECORD_LAYOUT& layout)
{
    long status = OB_IO_OK;
    for (unsigned long i = 0; status == OB_IO_OK && rows && i < count; ++i)
        status = ob_write_record(s, &rows[i], layout);
    return status;
}

// The prototypes of a class, checked against the typedef's pools and the class's own arrays.
bool protos_sound(const OB_TYPEDEF& t, const OB_CLASS_ENTRY& e)
{
    const OB_CLASS_RECORD& r = *e.record;
    const unsigned long routines = e.routines ? e.routines->used : 0;
    const unsigned long modules = e.modules.lookup ? e.modules.lookup->used : 0;
    for (unsigned i = 0; i < r.protos; ++i) {
        const OB_PROTO& p = e.protos[i];
        if (!text_in(t.conpool, p.name) || !text_in(t.arg_pool, p.signature))
            return false;
        // The id is masked down to its index before the comparison; OB_NO_INDEX is let through as
        // no routine.
        if (p.routine_id != OB_NO_INDEX && (p.routine_id & OB_ROUTINE_INDEX_MASK) >= routines)
            return false;
        if (p.module_id != OB_NO_INDEX && p.module_id >= modules)
            return false;
        const unsigned long args = p.flags & OB_PROTO_ARG_COUNT_MASK;
        // args is an offset into the argument pool. Subtracting and dividing avoids a sum or
        // product that could wrap. If an argument took 8 bytes, offset 80 in a pool of 100 would
        // leave room for 2, and a count of 3 would fail. With no arguments the offset is not
        // looked at.
        if (args && (p.args > t.arg_pool->size || (t.arg_pool->size - p.args) / sizeof(OB_PROTO_ARG) < args))
            return false;
    }
    return true;
}

// The arrays of a class body index each other: every index must fall inside its array.
bool body_sound(const OB_TYPEDEF& t, const OB_CLASS_ENTRY& e)
{
    const OB_CLASS_RECORD& r = *e.record;
    for (unsigned long i = 0; e.routines && i < e.routines->used; ++i)
        if (e.routines->headers[i].state == 1 && e.routines->headers[i].proto >= r.protos)
            return false;
    // Rows must rise strictly by event_id, so duplicates are refused: 3, 7, 7 fails at the third
    // row.
    for (unsigned i = 0; i < r.event_map_rows; ++i)
        if (e.event_map[i].vtable_id >= r.vtable_rows || (i && e.event_map[i].event_id <= e.event_map[i - 1].event_id))
            return false;
    for (unsigned i = 0; i < r.patches; ++i)
        if (e.patches[i].proto >= r.protos)
            return false;
    // Functions and events together must fit in the rows. The first test keeps the subtraction
    // from going below zero; 10 rows with 6 functions leave 4, so 5 events are refused.
    if (r.vtable_functions > r.vtable_rows || r.vtable_events > r.vtable_rows - r.vtable_functions)
        return false;
    return protos_sound(t, e);
}

// Every routine's code that the engine will run trusted: checked against the opcode table, its
// own locals and constant pool, and the group's shared variables and pool (read before the
// typedef table).
bool code_sound(obthis* s, const OB_GROUP* group, const OB_ROUTLIST& list)
{
    const auto verify = ob_types_value_rows().verify_pcode;
    if (!verify)
        return true;
    // An absent group, symbol table or pool is passed to the check as size 0.
    const OB_LOOKUP* shared = group && group->shared_symbols ? group->shared_symbols->lookup : nullptr;
    for (unsigned long i = 0; i < list.used; ++i) {
        const OB_ROUTINE_REC& r = list.records[i];
        if (r.header && r.header->state == 1 &&
            !verify(s, r.pcode, r.locals.lookup ? r.locals.lookup->used : 0, shared ? shared->used : 0,
                    r.conpool ? r.conpool->size : 0, group && group->conpool ? group->conpool->size : 0))
            return false;
    }
    return true;
}

bool read_class_body(obthis* s, const OB_GROUP* group, OB_TYPEDEF& t, OB_CLASS_ENTRY& e, qwstg_subpool* pool)
{
    // The || chain is the reading order and must match write_class_body step for step, or later
    // arrays are read from the wrong place. The counts come from the class record, which has to be
    // loaded already.
    const OB_CLASS_RECORD& r = *e.record;
    e.routines = ob_routlist_read(s, kRoutineStep, pool);
    ob_routine_words_changed();
    if (!e.routines || !code_sound(s, group, *e.routines) ||
        !take_array(s, e.patches, r.patches, ob_layout_vtable_patch, pool) ||
        !take_array(s, e.event_map, r.event_map_rows, ob_layout_event_map_row, pool) ||
        ob_symblock_read(s, &e.modules, pool) != 0 || ob_symblock_read(s, &e.fields, pool) != 0 ||
        !take_array(s, e.image, r.image_items, ob_layout_image_node, pool) ||
        !take_array(s, e.indirect, r.indirect_rows, ob_layout_indirect_row, pool) ||
        !take_array(s, e.protos, r.protos, ob_layout_proto, pool))
        return false;
    if (r.protos) {
        // Built in memory and not stored. A row points at its prototype in e.protos, so that array
        // must not move afterwards.
        e.proto_rows = static_cast<OB_PROTO_ROW*>(qwstg_alc(s->storage, r.protos * sizeof(OB_PROTO_ROW), pool));
        if (!e.proto_rows)
            return false;
        for (unsigned i = 0; i < r.protos; ++i)
            e.proto_rows[i] = {&e.protos[i], 0, nullptr, 0};
    }
    // Left to the end because the checks compare arrays with each other and need them loaded.
    return body_sound(t, e);
}

long write_class_body(obthis* s, OB_CLASS_ENTRY& e)
{
    // A part is written only while the status is still OB_IO_OK, so the first failure is what the
    // caller gets. The sequence is the one read_class_body expects.
    OB_CLASS_RECORD& r = *e.record;
    long status = ob_routlist_write(s, e.routines);
    if (status == OB_IO_OK)
        status = write_array(s, e.patches, r.patches, ob_layout_vtable_patch);
    if (status == OB_IO_OK && e.patches) {
        // Written patches are the stored form's: the class keeps only their count.
        qwstg_fee(s->storage, e.patches);
        e.patches = nullptr;
    }
    if (status == OB_IO_OK)
        status = write_array(s, e.event_map, r.event_map_rows, ob_layout_event_map_row);
    if (status == OB_IO_OK)
        status = ob_symblock_write(s, &e.modules);
    if (status == OB_IO_OK)
        status = ob_symblock_write(s, &e.fields);
    if (status == OB_IO_OK)
        status = write_array(s, e.image, r.image_items, ob_layout_image_node);
    if (status == OB_IO_OK)
        status = write_array(s, e.indirect, r.indirect_rows, ob_layout_indirect_row);
    if (status == OB_IO_OK)
        status = write_array(s, e.protos, r.protos, ob_layout_proto);
    return status;
}

// The class-slot lookup's declared entries name a class entry (or, indirect, a global symbol).
bool slot_lookup_sound(const OB_TYPEDEF& t, const OB_GROUP* group)
{
    const OB_LOOKUP* lookup = t.slot_lookup.lookup;
    if (lookup->used > OB_MAX_SLOTS)
        return false;
    // With no global symbol table the limit is 0 and a bound indirect entry fails, so the group's
    // symbols must be in place before its typedef is read.
    const unsigned long symbols = group && group->glbsym ? group->glbsym->count : 0;
    for (unsigned long i = 0; i < lookup->used; ++i) {
        const OB_LOOKUP_ENTRY& e = lookup->entries[i];
        if (!(e.flags & OB_ENTRY_DECLARED) || !(e.flags & OB_STYLE_BITS))
            continue;
        const bool indirect = (e.flags & OB_TYPE_REF_MASK) == OB_TYPE_REF_INDIRECT;
        // data must be below the count of whatever it indexes: with 5 slots used, 4 is the last
        // accepted value for a direct entry.
        if (e.data >= (indirect ? symbols : t.descript.slots_used))
            return false;
    }
    return true;
}

}  // namespace

// In these layouts the size is that of the stored record and matches the end of its last field;
// take_array also uses it to judge whether enough input is left.
const OB_RECORD_LAYOUT ob_layout_type_slot = {"slot descriptor", 16, kSlotFields, count_of(kSlotFields)};
const OB_RECORD_LAYOUT ob_layout_class_record = {"class record", 32, kRecordFields, count_of(kRecordFields)};
const OB_RECORD_LAYOUT ob_layout_proto = {"prototype", 48, kProtoFields, count_of(kProtoFields)};
const OB_RECORD_LAYOUT ob_layout_event_map_row = {"event-map row", 4, kEventFields, count_of(kEventFields)};
const OB_RECORD_LAYOUT ob_layout_vtable_patch = {"vtable patch", 6, kPatchFields, count_of(kPatchFields)};
const OB_RECORD_LAYOUT ob_layout_image_node = {"instance-image node", 8, kImageFields, count_of(kImageFields)};
const OB_RECORD_LAYOUT ob_layout_indirect_row = {"indirect-attribute row", 16, kIndirectFields,
                                                 count_of(kIndirectFields)};
const OB_RECORD_LAYOUT ob_layout_enum_item = {"enumeration item", 8, kEnumFields, count_of(kEnumFields)};

QW_EXTERN_C_BEGIN

long QWAPI ob_typedef_write(obthis* s, OB_TYPEDEF* t, OB_GROUP*)
{
    try {
        if (!s || !t)
            return OB_IO_WRITE_FAILED;
        ObTraceScope scope(s, OB_TRACE_STORED_FORMS, "ob_typedef_write");
        OB_TYPE_DESCRIPT& d = t->descript;
        unsigned short header[2] = {static_cast<unsigned short>(d.slots_used),
                                    static_cast<unsigned short>(d.records_used)};
        long status = ob_write_record(s, header, kHeaderLayout);
        if (status == OB_IO_OK)
            status = ob_const_write(s, t->conpool);
        if (status == OB_IO_OK)
            status = ob_const_write(s, t->arg_pool);
        if (status == OB_IO_OK)
            status = ob_symblock_write(s, &t->slot_lookup);
        if (status == OB_IO_OK)
            status = ob_symblock_write(s, &t->enum_lookup);
        if (status == OB_IO_OK)
            status = write_array(s, d.slots, d.slots_used, ob_layout_type_slot);
        if (status == OB_IO_OK)
            status = write_array(s, d.records, d.records_used, ob_layout_class_record);
        OB_GTRACE(s, OB_TRACE_STORED_FORMS, "Begin class entry loop, no_slots = %d, no_def_slots = %d\n",
                  static_cast<int>(d.slots_used), static_cast<int>(d.records_used));
        for (unsigned long i = 0; status == OB_IO_OK && i < d.slots_used; ++i) {
            OB_CLASS_ENTRY& e = d.entries[i];
            // The descriptor of an absent slot has been written with the others, but no body
            // follows for it; the reader skips it by the same flag.
            if (!(d.slots[i].flags & OB_SLOT_PRESENT))
                continue;
            OB_GTRACE(s, OB_TRACE_STORED_FORMS, "Class slot = %d\n", static_cast<int>(i));
            switch (ob_slot_kind(d.slots[i])) {
            case OB_SLOT_CLASS:
                // The record holds the counts of the body's arrays, so a class slot without one
                // can't be written.
                status = e.record ? write_class_body(s, e) : static_cast<long>(OB_IO_WRITE_FAILED);
                break;
            case OB_SLOT_ENUM:
                status = write_array(s, e.enum_items, d.slots[i].word1, ob_layout_enum_item);
                break;
            default:
                break;
            }
        }
        // The capacity drops to the slots in use, also after a failed write, so the next
        // ob_add_type_descript grows the arrays first: 5 used with a step of 8 go to 13.
        d.slot_capacity = static_cast<unsigned short>(d.slots_used);
        return status;
    } catch (...) {
        return OB_IO_WRITE_FAILED;
    }
}

OB_TYPEDEF* QWAPI ob_typedef_read(obthis* s, unsigned long step, OB_GROUP* group, qwstg_subpool* pool)
{
    try {
        if (!s || !group)
            return nullptr;
        ObTraceScope scope(s, OB_TRACE_STORED_FORMS, "ob_typedef_read");
        auto* t = static_cast<OB_TYPEDEF*>(qwstg_alc(s->storage, sizeof(OB_TYPEDEF), pool));
        if (!t)
            return nullptr;
        memset(t, 0, sizeof *t);
        t->pool = pool;
        group->typedefs = t;
        ob_class_tables_changed();
        OB_TYPE_DESCRIPT& d = t->descript;
        unsigned short header[2];
        // A record belongs to one class slot, so a header with more records than slots is refused.
        // Both limits are applied before the counts size anything.
        if (!ob_take_record(s, header, kHeaderLayout) || header[0] > OB_MAX_SLOTS || header[1] > header[0])
            return nullptr;
        // Capacity is set equal to use below, so the first slot added later goes through the
        // growth path, which needs a step above 0 to make room.
        d.step = step ? step : 1;
        d.slot_capacity = header[0];
        d.record_capacity = header[1];
        d.slots_used = header[0];
        d.records_used = header[1];
        d.slots_bytes = d.slots_used * sizeof(OB_TYPE_SLOT);
        d.entries_bytes = d.slots_used * sizeof(OB_CLASS_ENTRY);
        d.records_bytes = d.records_used * sizeof(OB_CLASS_RECORD);
        d.slots_growth = d.step * sizeof(OB_TYPE_SLOT);
        d.entries_growth = d.step * sizeof(OB_CLASS_ENTRY);
        d.records_growth = d.step * sizeof(OB_CLASS_RECORD);
        // Pools and lookups are read in the order ob_typedef_write puts them out, and a failed
        // first pool keeps the second from being read.
        t->conpool = ob_const_read(s, OB_CONPOOL_ITEMS_TYPEDEF, pool, 1);
        t->arg_pool = t->conpool ? ob_const_read(s, OB_CONPOOL_ITEMS_TYPEDEF, pool, 1) : nullptr;
        if (!t->arg_pool || ob_symblock_read(s, &t->slot_lookup, pool) != 0 ||
            ob_symblock_read(s, &t->enum_lookup, pool) != 0)
            return nullptr;
        // An empty table ends here, with no slots, records or bodies to read. Its lookup may still
        // hold indirect entries; a bound direct one fails, as its data can't be below 0.
        if (!d.slots_used)
            return slot_lookup_sound(*t, group) ? t : nullptr;
        // Descriptors and records must be loaded before the first body, since the array counts are
        // kept in the record and, for an enumeration, in word1.
        if (!take_array(s, d.slots, d.slots_used, ob_layout_type_slot, pool) ||
            !take_array(s, d.records, d.records_used, ob_layout_class_record, pool))
            return nullptr;
        d.entries = static_cast<OB_CLASS_ENTRY*>(qwstg_alc(s->storage, d.slots_used * sizeof(OB_CLASS_ENTRY), pool));
        if (!d.entries)
            return nullptr;
        memset(d.entries, 0, d.slots_used * sizeof(OB_CLASS_ENTRY));
        unsigned long next_record = 0;
        for (unsigned long i = 0; i < d.slots_used; ++i) {
            OB_CLASS_ENTRY& e = d.entries[i];
            e.slot = &d.slots[i];
            e.record_index = OB_NO_INDEX;
            if (!(e.slot->flags & OB_SLOT_PRESENT))
                continue;
            OB_GTRACE(s, OB_TRACE_STORED_FORMS, "Class slot = %d\n", static_cast<int>(i));
            switch (ob_slot_kind(*e.slot)) {
            case OB_SLOT_CLASS:
                // Records are matched to class slots by order alone. With kinds class,
                // enumeration, class and 2 records, slots 0 and 2 take records 0 and 1; a third
                // class slot would find none and fail the read.
                if (next_record >= d.records_used)
                    return nullptr;
                e.record_index = static_cast<unsigned short>(next_record);
                e.record = &d.records[next_record++];
                if (!read_class_body(s, group, *t, e, pool))
                    return nullptr;
                break;
            case OB_SLOT_ENUM:
                if (!take_array(s, e.enum_items, e.slot->word1, ob_layout_enum_item, pool))
                    return nullptr;
                // Item names are offsets into the pool of the enumeration lookup, not the
                // typedef's own constant pool.
                for (unsigned k = 0; k < e.slot->word1; ++k)
                    if (!text_in(t->enum_lookup.conpool, e.enum_items[k].name))
                        return nullptr;
                break;
            default:
                break;
            }
        }
        // A leftover record means slots and records disagree, which fails the read just as a
        // shortage does.
        return next_record == d.records_used && slot_lookup_sound(*t, group) ? t : nullptr;
    } catch (...) {
        return nullptr;
    }
}

QW_EXTERN_C_END
