// Routine lists of classes: reserving, adding, re-using and deleting routines, fetching one by
// routine id, their stored form, and routine instances (a copy with locals of its own).
// Relies on the symbol blocks, constant pools and the group layer's p-code blocks.
#include "objects/types/types.h"
#include "objects/types/routine_parts.h"
#include "objects/globals/glbsym.h"

#include <string.h>

namespace {

constexpr unsigned long kLocalsHash = 8;
constexpr unsigned long kLocalsStep = 16;
constexpr unsigned long kLocalsPool = 100;
// The pool size here, and the code and line steps below, serve both a routine made new in
// init_record and one read back by ob_routlist_read.
constexpr unsigned long kRoutinePool = 100;
constexpr unsigned long kCodeStep = 100;
constexpr unsigned long kLineStep = 32;

constexpr OB_SWAP_FIELD kCountFields[] = {{0, 2}};
// Each pair is an offset and a width, matching the two 16-bit words of OB_ROUTINE_HEADER: state at
// 0, proto at 2. If that struct changes, these fields and the size of 4 in its layout must change
// with it, and stored lists no longer read the same.
constexpr OB_SWAP_FIELD kHeaderFields[] = {{0, 2}, {2, 2}};
const OB_RECORD_LAYOUT kCountLayout = {"routine count", 2, kCountFields, 1};
const OB_RECORD_LAYOUT kHeaderLayout = {"routine header", 4, kHeaderFields, 2};

// Every write of a record's words below raises the routine words generation (session.h): frames
// kept for the record are made again.
void init_record(obthis* s, OB_ROUTINE_REC& r, unsigned short proto, qwstg_subpool* pool, bool with_code)
{
    ob_routine_words_changed();
    r.header->state = 1;
    r.header->proto = proto;
    // The old locals and pools are overwritten here, not freed, so a record that was defined must
    // have given up its parts before it comes here.
    memset(&r.locals, 0, sizeof r.locals);
    ob_symblock_init(s, &r.locals, kLocalsHash, kLocalsStep, kLocalsPool, pool);
    r.conpool = ob_init_conpool(s, kRoutinePool, pool);
    // Without with_code the record's p-code pointer is left as it was, so a routine declared again
    // can keep its compiled block.
    if (with_code)
        r.pcode = ob_types_group_rows().pcode_init ? ob_types_group_rows().pcode_init(s, kCodeStep, kLineStep, pool) : nullptr;
}

void free_parts(obthis* s, OB_ROUTINE_REC& r, bool with_code)
{
    ob_routine_words_changed();
    ob_symblock_free(s, &r.locals);
    ob_del_conpool(s, r.conpool);
    r.conpool = nullptr;
    // The same with_code rule as in init_record: when it is false the p-code block survives and
    // the record still points to it.
    if (with_code) {
        if (r.pcode && ob_types_group_rows().pcode_delete)
            ob_types_group_rows().pcode_delete(s, r.pcode);
        r.pcode = nullptr;
    }
}

// The parts a record gives up when it is declared again or deleted: a routine that runs meanwhile
// (its script stored again from the debugger's stop in it, its function deleted from a call it
// makes) runs on in them, so a frame running them keeps them until it closes.
void give_up_parts(obthis* s, OB_ROUTINE_REC& r, bool with_code)
{
    // A nonzero answer means a running frame has taken the parts over. The record must then only
    // forget its pointers, because freeing them would pull code and locals from under that frame.
    if (!ob_frames_keep_routine_parts(s, &r, with_code ? 1 : 0)) {
        free_parts(s, r, with_code);
        return;
    }
    ob_routine_words_changed();
    memset(&r.locals, 0, sizeof r.locals);
    r.conpool = nullptr;
    if (with_code)
        r.pcode = nullptr;
}

// A routine deleted, by itself or with its class's list, may be running. (A group that goes
// frees its pool, its routines' parts with it, without its lists: ob_del_group_structure.)
void delete_routine(obthis* s, OB_ROUTINE_REC& r)
{
    // State 0 means the parts were given up already or never made, so deleting the same routine
    // twice does nothing the second time.
    if (r.header->state == 1) {
        r.header->state = 0;
        give_up_parts(s, r, true);
        ob_class_tables_changed();  // an event of the routine has no script from here on
    }
    // The source text is not one of the parts a frame can keep, so it is freed here whatever the
    // state. Clearing the length is what stops a second free.
    if (r.source_length) {
        ob_routine_words_changed();
        qwstg_fee(s->storage, r.source);
        r.source = nullptr;
        r.source_length = 0;
    }
}

}  // namespace

QW_EXTERN_C_BEGIN

void ob_free_routine_parts(obthis* s, OB_ROUTINE_REC* r, long with_code)
{
    // Frees at once, without asking whether a frame still runs the parts as give_up_parts does.
    // The header's state and the source text stay as they are.
    if (s && r)
        free_parts(s, *r, with_code != 0);
}

// Makes an empty list: both arrays are null until ob_reserve_routines or ob_routlist_read
// allocates them. The step only sets the growth figures; a step of 4 gives a headers_growth of 16
// bytes, at 4 bytes a header.
OB_ROUTLIST* QWAPI ob_init_routlist(obthis* s, unsigned long step, qwstg_subpool* pool)
{
    if (!s)
        return nullptr;
    ObTraceScope scope(s, OB_TRACE_DECLARATIONS, "ob_init_routlist");
    auto* list = static_cast<OB_ROUTLIST*>(qwstg_alc(s->storage, sizeof(OB_ROUTLIST), pool));
    if (!list)
        return nullptr;
    memset(list, 0, sizeof *list);
    list->step = step;
    list->records_growth = step * sizeof(OB_ROUTINE_REC);
    list->headers_growth = step * sizeof(OB_ROUTINE_HEADER);
    return list;
}

// Takes a run of count indexes at the end of the list and returns the first. With used 3, capacity
// 4 and count 3, only one place is free, so both arrays grow to 6, used becomes 6 and the answer
// is 3. Growth is to the exact size needed, not rounded up to the step. The new records are still
// undefined (state 0).
unsigned short QWAPI ob_reserve_routines(obthis* s, OB_ROUTLIST* list, unsigned long count, qwstg_subpool* pool)
{
    try {
        if (!s || !list)
            return OB_NO_INDEX;
        ObTraceScope scope(s, OB_TRACE_DECLARATIONS, "ob_reserve_routines");
        // Routine ids keep 15 bits for the index: a list never passes that.
        if (count > OB_MAX_ROUTINES || list->used + count > OB_MAX_ROUTINES)
            return OB_NO_INDEX;
        const unsigned long free = list->capacity - list->used;
        if (count > free) {
            const unsigned long capacity = list->used + count;
            auto* records = static_cast<OB_ROUTINE_REC*>(
                qwstg_realc(s->storage, list->records, capacity * sizeof(OB_ROUTINE_REC), pool));
            if (!records)
                return OB_NO_INDEX;
            // Stored before the second allocation, which can fail: by then the old block may be
            // gone. Capacity is raised only when both arrays have grown, so a failure in between
            // leaves the list at its old size.
            list->records = records;
            // The records may have moved: what calls found of them is looked up again.
            ob_class_tables_changed();
            auto* headers = static_cast<OB_ROUTINE_HEADER*>(
                qwstg_realc(s->storage, list->headers, capacity * sizeof(OB_ROUTINE_HEADER), pool));
            if (!headers)
                return OB_NO_INDEX;
            list->headers = headers;
            // Each record points into the headers array, which may have moved, so the old records
            // need their pointers set again as well as the new ones.
            for (unsigned long i = 0; i < capacity; ++i)
                records[i].header = &headers[i];
            for (unsigned long i = list->capacity; i < capacity; ++i) {
                memset(&records[i], 0, sizeof records[i]);
                // The memset above has just wiped the pointer set in the first loop, so it is set
                // once more.
                records[i].header = &headers[i];
                headers[i].state = 0;
                headers[i].proto = OB_NO_INDEX;
            }
            list->capacity = static_cast<unsigned short>(capacity);
            list->records_bytes = capacity * sizeof(OB_ROUTINE_REC);
            list->headers_bytes = capacity * sizeof(OB_ROUTINE_HEADER);
        }
        const unsigned long first = list->used;
        list->used += count;
        return static_cast<unsigned short>(first);
    } catch (...) {
        return OB_NO_INDEX;
    }
}

unsigned short QWAPI ob_add_routine(obthis* s, OB_ROUTLIST* list, long is_event, unsigned short proto,
                                    qwstg_subpool* pool)
{
    if (!s || !list)
        return OB_NO_INDEX;
    ObTraceScope scope(s, OB_TRACE_DECLARATIONS, "ob_add_routine");
    unsigned short index = ob_reserve_routines(s, list, 1, pool);
    if (index == OB_NO_INDEX)
        return OB_NO_INDEX;
    // The reserved record becomes a defined one, with fresh locals, constants and p-code and its
    // prototype index.
    init_record(s, list->records[index], proto, pool, true);
    // The top bit of a routine id marks an event and the low 15 bits are the index: index 5 gives
    // 0x0005 for a function and 0x8005 for an event.
    return static_cast<unsigned short>(index | (is_event ? OB_ROUTINE_EVENT : 0));
}

// Returns a pointer into the list's records array. It holds only until the list next grows, since
// ob_reserve_routines may move the array.
OB_ROUTINE_REC* QWAPI ob_fetch_routine(OB_CLASS_ENTRY* entry, unsigned short routine_id, long* is_event)
{
    // Filled in from the id alone, so the caller gets it even when no routine is found.
    if (is_event)
        *is_event = (routine_id & OB_ROUTINE_EVENT) ? 1 : 0;
    if (!entry || !entry->routines)
        return nullptr;
    const unsigned index = routine_id & OB_ROUTINE_INDEX_MASK;
    return index < entry->routines->used ? &entry->routines->records[index] : nullptr;
}

// Declares an existing routine anew under the same index, so ids held elsewhere stay valid. The
// event bit is ignored, an index beyond the used ones is passed over, and the source text is kept.
void QWAPI ob_reuse_routine(obthis* s, OB_ROUTLIST* list, unsigned short routine_id, unsigned short proto,
                            qwstg_subpool* pool, long with_code)
{
    if (!s || !list)
        return;
    ObTraceScope scope(s, OB_TRACE_DECLARATIONS, "ob_reuse_routine");
    const unsigned index = routine_id & OB_ROUTINE_INDEX_MASK;
    if (index >= list->used)
        return;
    OB_ROUTINE_REC& r = list->records[index];
    // This has to come before init_record, which overwrites the pointers. An undefined record has
    // no parts to give up.
    if (r.header->state == 1)
        give_up_parts(s, r, with_code != 0);
    init_record(s, r, proto, pool, with_code != 0);
    ob_class_tables_changed();  // what calls and events found for the routine is looked up again
}

void QWAPI ob_del_routine(obthis* s, OB_ROUTINE_REC* r)
{
    if (!s || !r || !r->header)
        return;
    ObTraceScope scope(s, OB_TRACE_DECLARATIONS, "ob_del_routine");
    delete_routine(s, *r);
}

void QWAPI ob_del_routlist(obthis* s, OB_ROUTLIST* list)
{
    if (!s || !list)
        return;
    if (list->headers) {
        // Runs over the capacity, not just the used count; records never handed out have state 0
        // and no source, so delete_routine does nothing to them.
        for (unsigned long i = 0; i < list->capacity; ++i)
            if (list->records[i].header) {
                ObTraceScope scope(s, OB_TRACE_DECLARATIONS, "ob_del_routine");
                delete_routine(s, list->records[i]);
            }
        // The arrays go only after the loop, because delete_routine reads each routine's state
        // through its header.
        qwstg_fee(s->storage, list->records);
        qwstg_fee(s->storage, list->headers);
    }
    qwstg_fee(s->storage, list);
}

// Empties the p-code of the defined routines but keeps the blocks and the records' pointers to
// them. The answer is 1 in every case, a null list included.
long QWAPI ob_routlist_clear_pcode(obthis* s, OB_ROUTLIST* list)
{
    if (!s || !list || !list->headers)
        return 1;
    for (unsigned long i = 0; i < list->capacity; ++i)
        if (list->headers[i].state == 1 && list->records[i].pcode)
            if (ob_types_group_rows().pcode_clear)
                ob_types_group_rows().pcode_clear(s, list->records[i].pcode);
    return 1;
}

void QWAPI ob_clear_routlist_pcode(obthis* s, OB_GROUP* group)
{
    OB_TYPEDEF* t = s && group ? group->typedefs : nullptr;
    if (!t)
        return;
    // Slots and entries share one index. Entries without a routine list need no test here, as
    // ob_routlist_clear_pcode accepts null.
    for (unsigned long i = 0; i < t->descript.slots_used; ++i)
        if (t->descript.entries && (t->descript.slots[i].flags & OB_SLOT_PRESENT))
            ob_routlist_clear_pcode(s, t->descript.entries[i].routines);
}

// The stored order is the count, then every header, then p-code, locals and constants for each
// defined routine. With states 1, 0, 1 that is a count of 3, three headers, and the parts of
// routines 0 and 2. ob_routlist_read depends on this order, so the two must change together.
long QWAPI ob_routlist_write(obthis* s, OB_ROUTLIST* list)
{
    try {
        if (!s || !list)
            return OB_IO_WRITE_FAILED;
        ObTraceScope scope(s, OB_TRACE_STORED_FORMS, "ob_routlist_write");
        // Spare places are dropped from the count before anything is written, so the list changes
        // even if the write then fails, and the next reserve of a routine has to reallocate.
        list->capacity = static_cast<unsigned short>(list->used);
        list->headers_bytes = list->used * sizeof(OB_ROUTINE_HEADER);
        unsigned short count = static_cast<unsigned short>(list->used);
        long status = ob_write_record(s, &count, kCountLayout);
        for (unsigned long i = 0; status == OB_IO_OK && i < list->used; ++i)
            status = ob_write_record(s, &list->headers[i], kHeaderLayout);
        for (unsigned long i = 0; status == OB_IO_OK && i < list->used; ++i) {
            OB_ROUTINE_REC& r = list->records[i];
            if (r.header->state != 1)
                continue;
            // A defined routine without p-code, or without a hook to write it, fails the whole
            // write, since the reader expects a block for every header with state 1.
            status = r.pcode && ob_types_group_rows().pcode_write ? ob_types_group_rows().pcode_write(s, r.pcode)
                                                                  : static_cast<long>(OB_IO_WRITE_FAILED);
            if (status == OB_IO_OK)
                status = ob_symblock_write(s, &r.locals);
            if (status == OB_IO_OK)
                status = ob_const_write(s, r.conpool);
        }
        return status;
    } catch (...) {
        return OB_IO_WRITE_FAILED;
    }
}

OB_ROUTLIST* QWAPI ob_routlist_read(obthis* s, unsigned long step, qwstg_subpool* pool)
{
    try {
        if (!s)
            return nullptr;
        ObTraceScope scope(s, OB_TRACE_STORED_FORMS, "ob_routlist_read");
        unsigned short count = 0;
        // The count is checked against the bytes left before anything is allocated: 100 routines
        // need at least 400 bytes of headers. A damaged count is refused here instead of leading
        // to a large allocation.
        if (!ob_take_record(s, &count, kCountLayout) || count > OB_MAX_ROUTINES ||
            count * sizeof(OB_ROUTINE_HEADER) > ob_read_remaining(s))
            return nullptr;
        OB_ROUTLIST* list = ob_init_routlist(s, step, pool);
        if (!list)
            return nullptr;
        if (count == 0)
            return list;
        list->headers = static_cast<OB_ROUTINE_HEADER*>(qwstg_alc(s->storage, count * sizeof(OB_ROUTINE_HEADER), pool));
        list->records = static_cast<OB_ROUTINE_REC*>(qwstg_alc(s->storage, count * sizeof(OB_ROUTINE_REC), pool));
        if (!list->headers || !list->records)
            return nullptr;
        // The list is read without spare places, so the first routine added afterwards makes it
        // grow.
        list->capacity = count;
        list->used = count;
        list->headers_bytes = count * sizeof(OB_ROUTINE_HEADER);
        list->records_bytes = count * sizeof(OB_ROUTINE_REC);
        for (unsigned i = 0; i < count; ++i) {
            ob_take_record(s, &list->headers[i], kHeaderLayout);
            // The state decides what follows in the entry: anything but 0 or 1 is damage.
            if (list->headers[i].state > 1)
                return nullptr;
        }
        // A second pass, because all the headers come before the first routine's parts. An
        // undefined routine gets a zeroed record with just its header pointer.
        for (unsigned i = 0; i < count; ++i) {
            OB_ROUTINE_REC& r = list->records[i];
            memset(&r, 0, sizeof r);
            r.header = &list->headers[i];
            if (r.header->state != 1)
                continue;
            r.pcode = ob_types_group_rows().pcode_read ? ob_types_group_rows().pcode_read(s, kCodeStep, kLineStep, pool)
                                                        : nullptr;
            if (!r.pcode || ob_symblock_read(s, &r.locals, pool) != 0)
                return nullptr;
            r.conpool = ob_const_read(s, kRoutinePool, pool, 1);
            if (!r.conpool)
                return nullptr;
        }
        // New records, perhaps where freed ones lay.
        ob_routine_words_changed();
        return list;
    } catch (...) {
        return nullptr;
    }
}

// Makes the copy of a routine that a call runs on. Header, source, p-code and constants are shared
// with the record; only the lookup of locals is the instance's own, and without that two calls of
// one routine would write to the same variables.
OB_ROUTINE_INST* QWAPI ob_make_routine_inst(obthis* s, OB_GROUP* group, OB_ROUTINE_REC* record, qwstg_subpool* pool)
{
    if (!s || !record)
        return nullptr;
    auto* inst = static_cast<OB_ROUTINE_INST*>(qwstg_alc(s->storage, sizeof(OB_ROUTINE_INST), pool));
    if (!inst)
        return nullptr;
    static_cast<OB_ROUTINE_REC&>(*inst) = *record;
    inst->locals.lookup = record->locals.lookup ? ob_lookup_copy(s, record->locals.lookup, pool) : nullptr;
    OB_ROUTINE_INST* previous = s->routine_inst;
    // The new instance is the session's current one only while its variables are set up. The
    // previous one is put back afterwards, so an instance can be made while another is current.
    s->routine_inst = inst;
    ob_init_symblock_vars(s, group, &inst->locals, inst);
    s->routine_inst = previous;
    return inst;
}

// Gives back only what the instance owns: the values of its locals and their lookup. The shared
// parts belong to the record and must not be freed here, and the memory of the instance itself is
// not returned either.
long QWAPI ob_release_routine_inst(obthis* s, OB_ROUTINE_INST* inst)
{
    if (!s || !inst)
        return 1;
    // The values are held in the lookup's entries, so they have to be freed before the lookup
    // goes.
    ob_symblock_free_values(s, &inst->locals);
    ob_del_lookup(s, inst->locals.lookup);
    inst->locals.lookup = nullptr;
    return 1;
}

QW_EXTERN_C_END
