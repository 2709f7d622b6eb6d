// Global symbol tables: declaring symbols (their names go into the group's constant pool),
// searching them by kind and name, walking and copying tables, and their stored form with the
// checks on read.
// Relies on the constant pools and the session's entry I/O.
#include "objects/globals/glbsym.h"

#include <string.h>

namespace {

// Each pair is the byte offset and width of one field, so a flip swaps field by field. The widths
// add up to the record size: 4 + 2 + 2 + 2 + 2 = 12 for the current form, 5 x 2 = 10 for the old
// one.
constexpr OB_SWAP_FIELD kCountFields[] = {{0, 2}};
constexpr OB_RECORD_LAYOUT kCountLayout = {"global symbol count", 2, kCountFields, 1};
constexpr OB_SWAP_FIELD kRecordFields[] = {{0, 4}, {4, 2}, {6, 2}, {8, 2}, {10, 2}};
constexpr OB_RECORD_LAYOUT kRecordLayout = {"global symbol record", 12, kRecordFields, 5};
constexpr OB_SWAP_FIELD kOldRecordFields[] = {{0, 2}, {2, 2}, {4, 2}, {6, 2}, {8, 2}};
constexpr OB_RECORD_LAYOUT kOldRecordLayout = {"old global symbol record", 10, kOldRecordFields, 5};
// Current records are read and written as one block straight from the array, so a change to
// OB_GLBSYM also changes the stored form.
static_assert(kRecordLayout.size == sizeof(OB_GLBSYM), "stored and memory records agree");
static_assert(offsetof(OB_GLBSYM, group_id) == 4 && offsetof(OB_GLBSYM, flags) == 10,
              "record fields as the layout says");

// The record of versions up to 0x00030002: five u16, the name offset 16 bits wide.
struct OldGlbsym {
    unsigned short name;
    unsigned short group_id;
    unsigned short word_a;
    unsigned short word_b;
    unsigned short flags;
};
static_assert(sizeof(OldGlbsym) == 10, "old global symbol record");

// Replaces a step of 0, which would leave reserve unable to add room.
constexpr unsigned long kDefaultStep = 10;
// The mark has two bits of the flags and the level three; a larger value would spill into the
// neighbouring bits.
constexpr unsigned long kMaxMark = 3;
constexpr unsigned long kMaxLevel = 7;

// Starts with count 0; the caller sets the count once it has filled the records. With capacity 0
// no array is allocated and records stays null until reserve grows it. If the array can't be
// allocated the header is freed again, so the result is either complete or null.
OB_GLBSYM_TABLE* new_table(obthis* s, unsigned long capacity, unsigned long step, qwstg_subpool* pool)
{
    auto* t = static_cast<OB_GLBSYM_TABLE*>(qwstg_alc(s->storage, sizeof(OB_GLBSYM_TABLE), pool));
    if (!t)
        return nullptr;
    memset(t, 0, sizeof *t);
    t->step = step ? step : kDefaultStep;
    t->pool = pool;
    if (capacity) {
        t->records = static_cast<OB_GLBSYM*>(qwstg_alc(s->storage, capacity * sizeof(OB_GLBSYM), pool));
        if (!t->records) {
            qwstg_fee(s->storage, t);
            return nullptr;
        }
        t->capacity = capacity;
    }
    return t;
}

// Makes room for one more record. A full table of 10 with step 10 grows to 20 records, 240 bytes.
// Growing may move the array, so record pointers handed out by ob_glbsym_decl_search or
// ob_next_glbsym_ref must not be kept across an add. On failure the table keeps its old array and
// capacity.
bool reserve(obthis* s, OB_GLBSYM_TABLE* t)
{
    if (t->count < t->capacity)
        return true;
    unsigned long capacity = t->capacity + t->step;
    void* grown = qwstg_realc(s->storage, t->records, capacity * sizeof(OB_GLBSYM), t->pool);
    if (!grown)
        return false;
    t->records = static_cast<OB_GLBSYM*>(grown);
    t->capacity = capacity;
    return true;
}

// Appends a symbol of the group: its name into the group's pool, then the record. The index,
// or OB_NO_INDEX when the name or the record is refused.
unsigned short add_symbol(obthis* s, OB_GROUP* group, const char* name, unsigned kind,
                          unsigned long mark, unsigned long level, unsigned short group_id,
                          unsigned short word_a, unsigned short word_b)
{
    // Arguments are checked before the pool or the table is touched, so a refusal here changes
    // neither.
    if (!s || !group || !group->conpool || !group->glbsym || !name || mark > kMaxMark ||
        level > kMaxLevel)
        return OB_NO_INDEX;
    OB_GLBSYM_TABLE* t = group->glbsym;
    // Keeps the highest index at 0xFFFD, distinct from OB_NO_INDEX, and lets the count fit the u16
    // of the stored form.
    if (t->count >= OB_GLBSYM_MAX_COUNT)
        return OB_NO_INDEX;
    // The name goes first because the record needs its offset. The length includes the terminator,
    // without which ob_conpool_text would not accept the text.
    unsigned long offset = ob_add_const_data(s, group->conpool, name, OB_MAP_STRING, 1,
                                             static_cast<unsigned long>(strlen(name)) + 1);
    if (offset == OB_CONPOOL_REFUSED || !reserve(s, t))
        return OB_NO_INDEX;
    // A class (1) with mark 1 and level 2 in a known group gives 0x0001 | 0x0008 | 0x0100 | 0x0020
    // = 0x0129; with OB_NO_GROUP the resolved bit stays clear and the result is 0x0109.
    unsigned short flags = static_cast<unsigned short>(
        kind | (mark << OB_GLBSYM_MARK_SHIFT) | (level << OB_GLBSYM_LEVEL_SHIFT) |
        (group_id != OB_NO_GROUP ? OB_GLBSYM_RESOLVED : 0));
    // No search for an equal name is made here: adding the same symbol twice gives two records,
    // and a caller wanting one must search first.
    t->records[t->count] = OB_GLBSYM{offset, group_id, word_a, word_b, flags};
    return static_cast<unsigned short>(t->count++);
}

// The variable and function declarations answer -1 for a refusal.
long add_indexed(obthis* s, const char* routine, OB_GROUP* group, const char* name, unsigned kind,
                 unsigned long mark, unsigned long level, unsigned short group_id,
                 unsigned short word_a, unsigned short word_b)
{
    try {
        ObTraceScope scope(s, OB_TRACE_DECLARATIONS, routine);
        unsigned short index = add_symbol(s, group, name, kind, mark, level, group_id, word_a, word_b);
        // The index is unsigned 16-bit, so valid ones widen to non-negative values and can't be
        // mistaken for -1.
        return index == OB_NO_INDEX ? -1 : index;
    } catch (...) {
        return -1;
    }
}

// Swapping is its own inverse, so the same call serves both directions.
void flip_records(OB_GLBSYM* records, unsigned long count)
{
    for (unsigned long i = 0; i < count; ++i)
        ob_flip_record(reinterpret_cast<unsigned char*>(&records[i]), kRecordLayout);
}

}  // namespace

// The second half of the validation after ob_glbsym_read, which has no pool at hand and can check
// kinds only. A null table passes, as there is nothing to check. The kind field can hold 0 to 7,
// so 3 to 7 are refused.
int ob_glbsym_check(const OB_GLBSYM_TABLE* table, const OB_CONPOOL* pool)
{
    if (!table)
        return 1;
    for (unsigned long i = 0; i < table->count; ++i) {
        const OB_GLBSYM& g = table->records[i];
        if (ob_glbsym_kind(g) > OB_GLBSYM_FUNCTION || !ob_conpool_text(pool, g.name))
            return 0;
    }
    return 1;
}

OB_GLBVAR_ROW* ob_glbvars_of_class(obthis* s, OB_GROUP* group, unsigned short class_id,
                                   unsigned long* count)
{
    if (count)
        *count = 0;
    if (!s || !group || !group->glbsym || !count)
        return nullptr;
    ObTraceScope scope(s, OB_TRACE_DECLARATIONS, "ob_glbvars_of_class");
    // One predicate serves both passes, so the filling pass writes exactly the n rows that the
    // first pass counted.
    auto is_row = [class_id](const OB_GLBSYM& g) {
        return ob_glbsym_kind(g) == OB_GLBSYM_VARIABLE && ob_glbsym_mark(g) == OB_GLBSYM_DECLARATION &&
               g.word_b != OB_NO_INDEX && g.word_a == class_id;
    };
    const OB_GLBSYM_TABLE* t = group->glbsym;
    unsigned long n = 0;
    for (unsigned long i = 0; i < t->count; ++i)
        n += is_row(t->records[i]);
    if (n == 0)
        return nullptr;
    // A failed allocation looks the same to the caller as no match: null, with *count still 0.
    auto* rows = static_cast<OB_GLBVAR_ROW*>(qwstg_alc(s->storage, n * sizeof(OB_GLBVAR_ROW), s->temp_pool));
    if (!rows)
        return nullptr;
    unsigned long k = 0;
    for (unsigned long i = 0; i < t->count; ++i) {
        const OB_GLBSYM& g = t->records[i];
        // The row takes word B before word A, the reverse of the record. Its name points into the
        // pool's data, so the rows must be used before the pool grows.
        if (is_row(g))
            rows[k++] = OB_GLBVAR_ROW{ob_conpool_text(group->conpool, g.name), group->id, g.word_b, g.word_a};
    }
    *count = n;
    return rows;
}

// The entry count serves as both the initial capacity and the growth step. With 0 nothing is
// reserved and the step becomes kDefaultStep.
OB_GLBSYM_TABLE* QWAPI ob_init_glbsym(obthis* s, unsigned long entries, qwstg_subpool* pool)
{
    try {
        if (!s)
            return nullptr;
        ObTraceScope scope(s, OB_TRACE_DECLARATIONS, "ob_init_glbsym");
        if (entries > OB_GLBSYM_MAX_COUNT)
            entries = OB_GLBSYM_MAX_COUNT;
        return new_table(s, entries, entries, pool);
    } catch (...) {
        return nullptr;
    }
}

// The change is announced even when there is no table to free. Only the table goes; the names stay
// in the group's pool.
void QWAPI ob_del_glbsym(obthis* s, OB_GLBSYM_TABLE* table)
{
    ob_declarations_changed();
    if (!s || !table)
        return;
    qwstg_fee(s->storage, table->records);
    qwstg_fee(s->storage, table);
}

// Linear search that returns the first match in the order of adding. The mark is not looked at, so
// a reference can be returned as well as a declaration; callers that care must test
// ob_glbsym_mark.
OB_GLBSYM* QWAPI ob_glbsym_decl_search(obthis* s, OB_GROUP* group, const char* name, unsigned long kind)
{
    try {
        if (!s || !group || !group->glbsym || !name)
            return nullptr;
        ObTraceScope scope(s, OB_TRACE_DECLARATIONS, "ob_glbsym_decl_search");
        OB_GLBSYM_TABLE* t = group->glbsym;
        for (unsigned long i = 0; i < t->count; ++i) {
            OB_GLBSYM& g = t->records[i];
            if (ob_glbsym_kind(g) == kind && ob_names_equal(ob_conpool_text(group->conpool, g.name), name))
                return &g;
        }
        return nullptr;
    } catch (...) {
        return nullptr;
    }
}

unsigned short QWAPI ob_add_glbsym_class(obthis* s, OB_GROUP* group, const char* name,
                                         unsigned long mark, unsigned long level,
                                         unsigned short group_id, unsigned short word_a,
                                         unsigned long class_handle)
{
    // Announced before the arguments are checked, so a refused add counts as a change too; the
    // other two adders do the same.
    ob_declarations_changed();
    try {
        ObTraceScope scope(s, OB_TRACE_DECLARATIONS, "ob_add_glbsym_class");
        // Word B takes the upper half of the handle: 0x00050003 gives 5.
        return add_symbol(s, group, name, OB_GLBSYM_CLASS, mark, level, group_id, word_a,
                          static_cast<unsigned short>(class_handle >> 16));
    } catch (...) {
        return OB_NO_INDEX;
    }
}

long QWAPI ob_add_glbsym_var(obthis* s, OB_GROUP* group, const char* name, unsigned long mark,
                             unsigned long level, unsigned short group_id, unsigned short word_a,
                             unsigned short word_b)
{
    ob_declarations_changed();
    return add_indexed(s, "ob_add_glbsym_var", group, name, OB_GLBSYM_VARIABLE, mark, level,
                       group_id, word_a, word_b);
}

long QWAPI ob_add_glbsym_func(obthis* s, OB_GROUP* group, const char* name, unsigned long mark,
                              unsigned long level, unsigned short group_id, unsigned short word_a,
                              unsigned short word_b)
{
    ob_declarations_changed();
    return add_indexed(s, "ob_add_glbsym_func", group, name, OB_GLBSYM_FUNCTION, mark, level,
                       group_id, word_a, word_b);
}

// The caller starts the cursor at 0. At the end the cursor stays put, so further calls keep
// answering null unless records are added.
OB_GLBSYM* QWAPI ob_next_glbsym_ref(obthis*, OB_GLBSYM_TABLE* table, unsigned long* cursor)
{
    if (!table || !cursor || *cursor >= table->count)
        return nullptr;
    return &table->records[(*cursor)++];
}

// Copies the records but not the names: the offsets still refer to the original group's pool, so
// the copy needs that pool or one with the same texts at the same offsets. Capacity is cut to the
// count, so the first add to the copy grows it.
OB_GLBSYM_TABLE* QWAPI ob_dup_glbsym_table(obthis* s, const OB_GLBSYM_TABLE* table, qwstg_subpool* pool)
{
    try {
        if (!s || !table)
            return nullptr;
        OB_GLBSYM_TABLE* copy = new_table(s, table->count, table->step, pool);
        if (!copy)
            return nullptr;
        if (table->count)
            memcpy(copy->records, table->records, table->count * sizeof(OB_GLBSYM));
        copy->count = table->count;
        return copy;
    } catch (...) {
        return nullptr;
    }
}

long QWAPI ob_glbsym_write(obthis* s, const OB_GLBSYM_TABLE* table)
{
    try {
        if (!s)
            return OB_IO_WRITE_FAILED;
        ObTraceScope scope(s, OB_TRACE_STORED_FORMS, "ob_glbsym_write");
        // A missing table is stored like an empty one, as a count of 0 with nothing after it.
        unsigned short count = table ? static_cast<unsigned short>(table->count) : 0;
        long status = ob_write_record(s, &count, kCountLayout);
        if (status != OB_IO_OK || count == 0)
            return status;
        // The records are swapped in place rather than in a copy, so despite the const parameter
        // the table can't be used by others during the write. They are swapped back whatever
        // status ob_write returns.
        bool swap = !shGetFlipDataNative();
        if (swap)
            flip_records(table->records, table->count);
        status = ob_write(s, table->records, static_cast<long>(table->count * sizeof(OB_GLBSYM)));
        if (swap)
            flip_records(table->records, table->count);
        return status;
    } catch (...) {
        return OB_IO_WRITE_FAILED;
    }
}

OB_GLBSYM_TABLE* QWAPI ob_glbsym_read(obthis* s, unsigned long version, qwstg_subpool* pool)
{
    try {
        if (!s || version < OB_FORMAT_OLDEST)
            return nullptr;
        ObTraceScope scope(s, OB_TRACE_STORED_FORMS, "ob_glbsym_read");
        unsigned short count = 0;
        if (!ob_take_record(s, &count, kCountLayout))
            return nullptr;
        bool old = version <= OB_FORMAT_OLD_GLBSYM_MAX;
        unsigned long record_size = old ? kOldRecordLayout.size : kRecordLayout.size;
        // Bounds the count by the bytes left before allocating. With 100 bytes left, at most 8
        // current or 10 old records are accepted.
        if (count > ob_read_remaining(s) / record_size)
            return nullptr;
        // The stored form carries no step, so a read table grows by the default.
        OB_GLBSYM_TABLE* t = new_table(s, count, kDefaultStep, pool);
        if (!t)
            return nullptr;
        bool ok = true;
        if (old) {
            for (unsigned long i = 0; ok && i < count; ++i) {
                OldGlbsym r;
                ok = ob_take_record(s, &r, kOldRecordLayout);
                // Old records differ in size from those in memory, so they are taken one at a time
                // and widened field by field.
                t->records[i] = OB_GLBSYM{r.name, r.group_id, r.word_a, r.word_b, r.flags};
            }
        } else {
            ok = ob_take_bytes(s, t->records, count * sizeof(OB_GLBSYM));
            if (ok && !shGetFlipDataNative())
                flip_records(t->records, count);
        }
        // Set before the kinds are checked; a table that fails is discarded whole below, so no
        // caller sees a partly valid one.
        t->count = count;
        for (unsigned long i = 0; ok && i < count; ++i)
            ok = ob_glbsym_kind(t->records[i]) <= OB_GLBSYM_FUNCTION;
        if (!ok) {
            ob_del_glbsym(s, t);
            return nullptr;
        }
        return t;
    } catch (...) {
        return nullptr;
    }
}
