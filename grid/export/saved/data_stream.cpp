/* The row-data stream of one buffer and the original-values stream: their writers and readers
 * over the buffered stream transfer (a 64000-byte block from the global heap). The readers take
 * the stream's size from Stat once and check every length and count against what is left, and
 * every value against the exact size and ranges of its column's type, before anything is
 * allocated or stored. Relies on the rows' front door (grid/data) for the buffers and item forms. */
#include <string.h>
#include <string>
#include <vector>
#include "foundation/foundation.h"
#include "grid/data/data.h"
#include "grid/export/saved/saved_internal.h"
#include "grid/view/view.h"

namespace qw::grid::exporting {

// Writers and readers keep the Transfer as a local and return early in many places, so the block
// is released here on each of those ways out. That includes an Open that failed after GlobalAlloc
// had set handle_. Buffered output is not flushed here.
Transfer::~Transfer()
{
    if (handle_) {
        GlobalUnlock(handle_);
        GlobalFree(handle_);
    }
}

// Call it once per object: handle_ is overwritten without freeing an earlier block. left_ is set
// only for reading, so a Transfer opened for writing has no use for Get.
bool Transfer::Open(IStream* stream, bool reading)
{
    if (!stream)
        return false;
    handle_ = GlobalAlloc(GMEM_MOVEABLE, OS_STG_TRANSFER_SIZE);
    t_.buffer = handle_ ? static_cast<unsigned char*>(GlobalLock(handle_)) : nullptr;
    if (!t_.buffer)
        return false;
    t_.stream = stream;
    t_.buffer_size = OS_STG_TRANSFER_SIZE;
    if (reading) {
        /* a stream is read from its start: what is left is its whole size */
        STATSTG stat{};
        // Only LowPart is kept as the size, so a stream of 4 GB or more is refused instead of
        // being taken for a shorter one.
        if (stream->Stat(&stat, STATFLAG_NONAME) != S_OK || stat.cbSize.HighPart)
            return false;
        left_ = stat.cbSize.LowPart;
    }
    return true;
}

// A failure sticks: once failed_ is set, later calls write nothing and return false, so callers
// can chain puts with &&. A length of 0 never reaches osStgFileWrite, because a call with length 0
// is the one Flush makes.
bool Transfer::Put(const void* data, unsigned long n)
{
    if (failed_)
        return false;
    if (n && osStgFileWrite(&t_, data, n) != n)
        failed_ = true;
    return !failed_;
}

// Numbers go out in the machine's own byte order. Byte 6 of the stream header is written as 0 for
// that, and a reader that finds it nonzero swaps.
bool Transfer::Put32(uint32_t v) { return Put(&v, 4); }
bool Transfer::Put16(uint16_t v) { return Put(&v, 2); }
bool Transfer::Put8(uint8_t v) { return Put(&v, 1); }

// Must be the last step of a writer, since the tail of the data may still sit in the block.
// Success is a result of 1 here, not a byte count as in Put.
bool Transfer::Flush()
{
    if (!failed_ && osStgFileWrite(&t_, nullptr, 0) != 1)
        failed_ = true;
    return !failed_;
}

// Reads all n bytes or reports failure, and left_ goes down only after a full read. With 3 bytes
// left, a Get of 4 fails before the stream is touched. The bytes come as stored; swapping is the
// caller's job.
bool Transfer::Get(void* data, unsigned long n)
{
    if (n > left_)
        return false;
    if (n && osStgFileRead(&t_, data, n) != n)
        return false;
    left_ -= n;
    return true;
}

bool Transfer::Get32(uint32_t* v) { return Get(v, 4); }
bool Transfer::Get16(uint16_t* v) { return Get(v, 2); }
bool Transfer::Get8(uint8_t* v) { return Get(v, 1); }

namespace {

// Both stand where a length would. In the originals stream they differ: kNull says that no
// original is kept for the item, kNullOriginal that one is kept and its value is null.
constexpr uint32_t kNull = 0xFFFFFFFFu;
constexpr uint32_t kNullOriginal = 0xFFFFFFFEu;
// Eight bytes of mark, version and flags, then the 4-byte column count.
constexpr unsigned kHeaderSize = 12;
// A descriptor is a name field, a 4-byte length, a type byte and a scale byte: 262 + 4 + 1 + 1 =
// 268 and 41 + 4 + 1 + 1 = 47. Change a name size and its descriptor size together.
constexpr unsigned kLongDescriptor = 268, kShortDescriptor = 47;
constexpr unsigned kLongName = 262, kShortName = 41;
/* Record 0's descriptor: no name, the row header's length and type code. */
constexpr uint32_t kRecordZeroLength = 26;
constexpr uint8_t kRecordZeroType = 16;
constexpr unsigned kTimestampSize = 32;
// The element count of an argument that holds one value. Only such arguments carry bytes in the
// stream.
constexpr uint16_t kSingle = 0xFFFF;
// These codes are stored in the stream. The three date kinds must stay adjacent, as they are
// tested as a range from kArgDateTime to kArgTime.
enum : uint8_t { kArgString = 1, kArgNumber = 2, kArgDateTime = 3, kArgDate = 4, kArgTime = 5 };

bool isBlob(int type) { return type == RF_COLTYPE_BLOB || type == RF_COLTYPE_BLOB_UNTYPED; }

/* The descriptor's length field: the declared character length n of char(n) (the column record
 * keeps n + 1), otherwise the value size the record keeps. */
uint32_t declaredLength(const RF_COLUMN& column)
{
    // A char(10) column keeps 11 and gives 10. A length of 0 or less gives 0, so the subtraction
    // cannot wrap to a huge unsigned number.
    if (column.coltype == RF_COLTYPE_CHAR)
        return column.length > 0 ? static_cast<uint32_t>(column.length - 1) : 0;
    return static_cast<uint32_t>(column.length);
}

/* One item: 0xFFFFFFFF for null (and for the types that are not stored), else length and bytes. */
bool putValue(Transfer& x, int type, const void* value)
{
    if (!value)
        return x.Put32(kNull);
    switch (type) {
    case RF_COLTYPE_CHAR: {
        // The stored length counts the NUL: "abc" goes out as 4 and four bytes, an empty text as 1
        // and one byte. That keeps an empty text apart from null.
        uint32_t n = static_cast<uint32_t>(strlen(static_cast<const char*>(value)) + 1);
        return x.Put32(n) && x.Put(value, n);
    }
    case RF_COLTYPE_TIMESTAMP: {
        /* the item is a text; it goes into a zeroed field of its own and must fit with its NUL */
        size_t n = strlen(static_cast<const char*>(value));
        // A text of 31 characters just fits; one of 32 fails the write instead of being cut short.
        if (n + 1 > kTimestampSize)
            return x.Fail();
        char field[kTimestampSize] = {};
        memcpy(field, value, n);
        return x.Put32(kTimestampSize) && x.Put(field, kTimestampSize);
    }
    case RF_COLTYPE_BLOB:
    case RF_COLTYPE_BLOB_UNTYPED: {
        // A blob item begins with the count of its data bytes, which leaves out the count itself.
        // Ten data bytes are written as the length 14, then the count 10, then the data.
        uint32_t n;
        memcpy(&n, value, 4);
        return x.Put32(n + 4) && x.Put(value, n + 4);
    }
    default: {
        uint32_t size = rfFixedItemSize(type);
        // A type without a fixed size that has no case above is written as null, so its value does
        // not come back on loading.
        if (!size)
            return x.Put32(kNull);
        return x.Put32(size) && x.Put(value, size);
    }
    }
}

// The date half and the time half can each be marked absent, and then its fields are not looked
// at; the microseconds are checked either way. Months run up to 11, counted from 0. The day is not
// matched to the month, so day 31 passes in a month of 30 days.
bool validTime(const PSH_TIME& t)
{
    if (t.usec < 0 || t.usec > 999999)
        return false;
    if (t.year != PSH_TIME_NO_DATE && (t.month > 11 || t.day < 1 || t.day > 31))
        return false;
    if (t.hour != PSH_TIME_NO_TIME && (t.hour > 23 || t.minute > 59 || t.second > 59))
        return false;
    return true;
}

/* Checks a value read for a column of the type (length bytes at bytes) and swaps it when the
 * stream has the other byte order. false when it does not have its type's exact form. */
bool checkValue(int type, unsigned char* bytes, uint32_t length, bool swap)
{
    switch (type) {
    // The length is tested first, since with 0 the index would wrap. A NUL before the last byte is
    // accepted and just ends the text earlier.
    case RF_COLTYPE_CHAR: return length >= 1 && bytes[length - 1] == 0;
    // The NUL may stand anywhere in the 32 bytes. getValue copies the text with a string copy,
    // which needs one inside the field.
    case RF_COLTYPE_TIMESTAMP: return length == kTimestampSize && memchr(bytes, 0, length) != nullptr;
    case RF_COLTYPE_BLOB:
    case RF_COLTYPE_BLOB_UNTYPED: {
        if (length < 4)
            return false;
        uint32_t n;
        memcpy(&n, bytes, 4);
        // The swapped count is written back because this block itself becomes the item.
        if (swap) {
            shFlipLong(&n);
            memcpy(bytes, &n, 4);
        }
        // A stored length of 14 needs a count of 10. The test for at least 4 bytes above keeps the
        // subtraction from wrapping.
        return n == length - 4;
    }
    default: break;
    }
    uint32_t size = rfFixedItemSize(type);
    if (!size || length != size)
        return false;
    if (swap) {
        switch (type) {
        case RF_COLTYPE_NUMBER: shFlipDouble(bytes); break;
        case RF_COLTYPE_DECIMAL: shFlipSHDEC(reinterpret_cast<PSH_DEC*>(bytes)); break;
        case RF_COLTYPE_REAL:
        case RF_COLTYPE_LONG:
        case RF_COLTYPE_ULONG: shFlipLong(bytes); break;
        // Each fixed-size type not named above is swapped as a PSH_TIME, so a new one with another
        // layout needs its own case.
        default: shFlipSHTime(reinterpret_cast<PSH_TIME*>(bytes), 0); break;
        }
    }
    if (type == RF_COLTYPE_DATETIME || type == RF_COLTYPE_DATE || type == RF_COLTYPE_TIME) {
        // The ranges are checked after the swap, as they mean something only in the machine's own
        // byte order.
        PSH_TIME t;
        memcpy(&t, bytes, sizeof t);
        return validTime(t);
    }
    return true;
}

/* Reads one value of the column's type into a new block of the grid's storage (*out null for
 * null). A timestamp becomes its text. false for damaged input or no memory. */
bool getValue(Transfer& x, RF_INSTANCE* grid, int type, bool swap, uint32_t length, void** out)
{
    *out = nullptr;
    if (length == kNull)
        return true;
    // Tested before the allocation, so a damaged length cannot ask for a block larger than the
    // rest of the stream.
    if (length > x.Left())
        return false;
    /* the writer stores every other type as null */
    if (!isBlob(type) && type != RF_COLTYPE_CHAR && type != RF_COLTYPE_TIMESTAMP && !rfFixedItemSize(type))
        return false;
    // A length of 0 still gets a block of one byte; checkValue then refuses it, because each type
    // that comes this far needs at least one byte.
    auto* bytes = static_cast<unsigned char*>(qwstg_alc(grid->stg, length ? length : 1, grid->stg_pool));
    if (!bytes)
        return false;
    if (!x.Get(bytes, length) || !checkValue(type, bytes, length, swap)) {
        qwstg_fee(grid->stg, bytes);
        return false;
    }
    // The item form of a timestamp is a text of its own size, so the 32-byte field is only a
    // stopover and is freed whether or not the copy succeeded.
    if (type == RF_COLTYPE_TIMESTAMP) {
        char* text = qwstg_strdup(grid->stg, reinterpret_cast<char*>(bytes), grid->stg_pool);
        qwstg_fee(grid->stg, bytes);
        if (!text)
            return false;
        *out = text;
        return true;
    }
    *out = bytes;
    return true;
}

bool putHeader(Transfer& x, uint8_t argument_flag, uint32_t columns)
{
    // The digits 090 make rfDataStreamVersion return 90, which selects the long descriptors on
    // reading. Byte 6 is the byte-order mark and byte 7 tells that arguments follow the rows.
    const unsigned char head[8] = {'D', 'A', 'T', '0', '9', '0', 0, argument_flag};
    return x.Put(head, sizeof head) && x.Put32(columns);
}

// column_limit counts record 0, so a grid with three columns writes four descriptors. The reader
// relies on this, using the same number for descriptors and for the length words of a row.
bool putDescriptors(Transfer& x, const RF_DEFINITION* def)
{
    for (int c = 0; c < def->column_limit; ++c) {
        // The zeroed array gives the name its end: at most 261 characters are copied, so the last
        // byte of the name field stays 0. It also fills the field behind a short name.
        unsigned char d[kLongDescriptor] = {};
        uint32_t length = kRecordZeroLength;
        uint8_t type = kRecordZeroType, scale = 0;
        if (c > 0) {
            const RF_COLUMN& column = def->columns[c];
            if (column.name)
                strncpy(reinterpret_cast<char*>(d), column.name, kLongName - 1);
            length = declaredLength(column);
            type = column.coltype;
            scale = static_cast<uint8_t>(column.scale);
        }
        memcpy(d + kLongName, &length, 4);
        d[kLongName + 4] = type;
        d[kLongName + 5] = scale;
        if (!x.Put(d, sizeof d))
            return false;
    }
    return true;
}

// Takes 18 bytes: the status and four 32-bit words, in the order rfDataStreamRead takes them. With
// state_slot 0 the row's own id is written as its origin, in place of the origin_row_id field.
bool putRowHeader(Transfer& x, const RF_ROW_HEADER* h)
{
    uint32_t origin = h->state_slot == 0 ? h->row_id : h->origin_row_id;
    return x.Put16(h->status()) && x.Put32(h->row_id) && x.Put32(origin) &&
           x.Put32(static_cast<uint32_t>(h->change_count())) && x.Put32(static_cast<uint32_t>(h->state_slot));
}

/* The argument values of the last retrieve: only single texts, numbers and date kinds carry bytes. */
bool putArguments(Transfer& x, const RF_RETRIEVE_ARGS* args)
{
    if (!x.Put16(args->count))
        return false;
    for (int i = 0; i < args->count; ++i) {
        const RF_RETRIEVE_ARG& a = args->entries[i];
        if (!x.Put8(a.type) || !x.Put16(a.elements))
            return false;
        // 0 stands for nothing to carry. It remains for a missing value, for an argument with
        // several elements and for an unknown type; these write type, element count and a null
        // length, so the list keeps its positions.
        uint32_t size = 0;
        if (a.elements == kSingle && a.value) {
            if (a.type == kArgString)
                size = static_cast<uint32_t>(strlen(static_cast<const char*>(a.value)) + 1);
            else if (a.type == kArgNumber)
                size = 8;
            else if (a.type >= kArgDateTime && a.type <= kArgTime)
                size = sizeof(PSH_TIME);
        }
        if (!size) {
            if (!x.Put32(kNull))
                return false;
            continue;
        }
        if (!x.Put32(size) || !x.Put(a.value, size))
            return false;
    }
    return true;
}

// Accepts null, for a definition that has no arguments yet. It walks count entries, so count must
// cover only entries that are filled or zeroed.
void freeArguments(RF_INSTANCE* grid, RF_RETRIEVE_ARGS* args)
{
    if (!args)
        return;
    for (int i = 0; i < args->count; ++i)
        if (args->entries[i].elements == kSingle && args->entries[i].value)
            qwstg_fee(grid->stg, args->entries[i].value);
    qwstg_fee(grid->stg, args);
}

// Builds the new list apart and puts it into the definition only when all of it has been read and
// checked. On failure the definition keeps its earlier arguments.
bool getArguments(Transfer& x, RF_INSTANCE* grid, bool swap)
{
    uint16_t raw;
    if (!x.Get16(&raw))
        return false;
    if (swap)
        shFlipShort(&raw);
    // Taken as signed, so 0xFFFF is -1 and is refused; the largest count accepted is 32767.
    int16_t count = static_cast<int16_t>(raw);
    /* each argument takes at least 7 bytes, so the count cannot exceed what is left */
    if (count < 0 || static_cast<unsigned long>(count) * 7 > x.Left())
        return false;
    size_t bytes = 2 + sizeof(RF_RETRIEVE_ARG) * static_cast<size_t>(count);
    auto* args = static_cast<RF_RETRIEVE_ARGS*>(qwstg_alc(grid->stg, bytes, grid->stg_pool));
    if (!args)
        return false;
    // The zeroed entries have null values, which lets freeArguments run over a list that is only
    // partly read.
    memset(args, 0, bytes);
    bool ok = true;
    for (int i = 0; ok && i < count; ++i) {
        RF_RETRIEVE_ARG& a = args->entries[i];
        uint32_t length = 0;
        uint16_t elements = 0;
        ok = x.Get8(&a.type) && x.Get16(&elements) && x.Get32(&length);
        if (!ok)
            break;
        if (swap) {
            shFlipShort(&elements);
            shFlipLong(&length);
        }
        a.elements = elements;
        // Raised entry by entry, so that on failure freeArguments visits just the entries read so
        // far.
        args->count = static_cast<uint16_t>(i + 1);
        if (length == kNull)
            continue;
        // The exact length for numbers and date kinds. It is 0 for a text, whose length is free,
        // and for an unknown type, which is then refused if it carries bytes.
        uint32_t want = a.type == kArgNumber ? 8 : a.type >= kArgDateTime && a.type <= kArgTime ? sizeof(PSH_TIME) : 0;
        if (elements != kSingle || length > x.Left() || (a.type != kArgString && length != want) ||
            (a.type == kArgString && length < 1) || (a.type != kArgString && !want)) {
            ok = false;
            break;
        }
        auto* value = static_cast<unsigned char*>(qwstg_alc(grid->stg, length, grid->stg_pool));
        ok = value && x.Get(value, length) && (a.type != kArgString || value[length - 1] == 0);
        if (ok && swap)
            a.type == kArgNumber ? shFlipDouble(value) : shFlipSHTime(reinterpret_cast<PSH_TIME*>(value), 0);
        if (ok && a.type != kArgString && a.type != kArgNumber) {
            PSH_TIME t;
            memcpy(&t, value, sizeof t);
            ok = validTime(t);
        }
        // The value is not in its entry yet, so freeArguments would not find it and it has to be
        // freed here.
        if (!ok) {
            if (value)
                qwstg_fee(grid->stg, value);
            break;
        }
        a.value = value;
    }
    if (!ok) {
        freeArguments(grid, args);
        return false;
    }
    args->count = static_cast<uint16_t>(count);
    RF_DEFINITION* def = grid->definition;
    freeArguments(grid, def->retrieve_args);
    def->retrieve_args = args;
    return true;
}

/* A kept original (ownership passes) in the form of the storage mode: a disk offset for the
 * non-blob kinds on disk. false when the disk storage could not take it (a full disk). */
bool originalSlot(RF_INSTANCE* grid, int column, void* value, RF_ITEM_SLOT* slot)
{
    RF_DEFINITION* def = grid->definition;
    *slot = reinterpret_cast<RF_ITEM_SLOT>(value);
    // A null value leaves the slot 0 in both storage modes, which is how the writer recognizes a
    // null original.
    if (!value || def->storage_mode != RF_STORAGE_DISK)
        return true;
    *slot = rfDiskValueWrite(grid, value, column);
    // Freed whether or not the disk took it: the caller must not use or free the value after this
    // call. An offset of 0 counts as failure, since 0 already stands for null.
    qwstg_fee(grid->stg, value);
    return *slot != 0;
}

} // namespace
} // namespace qw::grid::exporting

using namespace qw::grid::exporting;

// Reads up to three digits from byte 3 and stops at the first other character: "090" gives 90,
// "61" followed by a letter gives 61. No digit, or a null header, gives 0.
int rfDataStreamVersion(const unsigned char* header)
{
    if (!header)
        return 0;
    int version = 0;
    for (int i = 3; i < 6 && header[i] >= '0' && header[i] <= '9'; ++i)
        version = version * 10 + (header[i] - '0');
    return version;
}

// The order in the stream is header, descriptors, row count, rows, arguments. Descriptors and
// arguments belong to the primary buffer only. On an error the function stops where it is, and
// what has been written so far stays in the stream.
long rfDataStreamWrite(IStream* stream, IStorage* nested, RF_INSTANCE* grid, RF_ROW** rows, int32_t count,
                     const char* crosstab_name, int buffer)
{
    (void)crosstab_name;
    /* the mode is the caller's grid's; the rows are its data owner's */
    bool headers = grid && (grid->export_flags & RF_EXPORTF_ROW_HEADERS);
    grid = rfDataOwner(grid);
    Transfer x;
    if (!grid || !grid->definition || !x.Open(stream, false))
        return RF_STG_E_STORAGE;
    RF_DEFINITION* def = grid->definition;
    bool primary = buffer == RF_PRIMARY;
    // Taken before def may change to the source's definition: the arguments stay those of the
    // crosstab grid, and the reader gives them back to that grid.
    const RF_RETRIEVE_ARGS* args = primary ? def->retrieve_args : nullptr;
    /* the data of a dynamic crosstab are its source rows: the crosstab is computed from them again
       when they are loaded */
    const auto source_of = rfDataHooks().crosstab_source;
    RF_INSTANCE* source = primary && grid->presentation_style == RF_STYLE_CROSSTAB && source_of ? source_of(grid)
                                                                                                : nullptr;
    // From here grid may be the source, whose definition and storage mode fit the rows being
    // written. The drop-down data at the end still belong to the crosstab grid, kept in owner.
    RF_INSTANCE* owner = grid;
    if (source) {
        grid = source;
        def = source->definition;
        rows = rfBuffer(source, RF_PRIMARY)->rows;
        count = rfBuffer(source, RF_PRIMARY)->count;
    }
    bool ok = putHeader(x, args ? 1 : 0, static_cast<uint32_t>(def->column_limit));
    if (ok && primary)
        ok = putDescriptors(x, def);
    // A negative count is written as 0, and the loop below then runs for no row.
    ok = ok && x.Put32(static_cast<uint32_t>(count > 0 ? count : 0));
    for (int32_t r = 0; ok && r < count; ++r) {
        RF_ROW* row = rows[r];
        const RF_ROW_HEADER* h = rfRowHeader(row);
        if (headers)
            ok = putRowHeader(x, h);
        if (ok)
            ok = SaveNestedData(nested, grid, buffer, headers, row, r) == 0;
        // Record 0 has no value but still takes its word, so each row has one length word per
        // column counted in the header. The reader insists on this null.
        ok = ok && x.Put32(kNull);
        for (int c = 1; ok && c < def->column_limit; ++c) {
            int type = def->columns[c].coltype;
            void* value = rfItemValueFetch(grid, c, def->storage_mode, row->items[c]);
            ok = putValue(x, type, value);
            // Runs even when putValue failed, as the loop looks at ok only afterwards; each fetch
            // is paired with its release.
            rfItemValueRelease(grid, c, def->storage_mode, value);
        }
    }
    if (ok && args)
        ok = putArguments(x, args);
    ok = ok && x.Flush();
    if (ok && primary)
        ok = SaveDropDownData(owner, nested) == 0;
    return ok ? RF_STG_OK : RF_STG_E_STORAGE;
}

namespace {

/* The windowless grid that takes a crosstab's saved source rows; freed unless taken. */
struct SourceGrid {
    RF_INSTANCE* grid = nullptr;
    ~SourceGrid()
    {
        if (grid)
            rfFree(grid);
    }
    // Hands the grid over and clears the pointer, so the destructor no longer frees it.
    RF_INSTANCE* take()
    {
        RF_INSTANCE* g = grid;
        grid = nullptr;
        return g;
    }
};

/* A name the saved columns may carry: it becomes a name of the grid's syntax, so nothing but the
   characters of a name. */
bool columnName(const char* name)
{
    // The name must already be known to end inside its field, because strlen has no limit of its
    // own.
    if (!*name || strlen(name) > RF_NAME_MAX)
        return false;
    for (const char* c = name; *c; ++c)
        if (!((*c >= 'a' && *c <= 'z') || (*c >= 'A' && *c <= 'Z') || (*c >= '0' && *c <= '9') || *c == '_' ||
              *c == '$' || *c == '#' || *c == '%' || *c == '-'))
            return false;
    // "a1" and "_1" pass, "1a" does not.
    return !(name[0] >= '0' && name[0] <= '9');
}

/* A grid over the columns the descriptors describe (their names, types, lengths and scales), made
   in the crosstab grid's session; null when a descriptor does not describe a column. */
RF_INSTANCE* sourceGrid(RF_INSTANCE* owner, const unsigned char* descriptors, uint32_t columns, unsigned size,
                        unsigned name_size, bool swap)
{
    // Columns id and qty give "release 9;", then "table(column=(type=... name=id) column=(type=...
    // name=qty) )". Record 0 is left out of the text, though it counts in columns.
    std::string text = "release 9;\ntable(";
    for (uint32_t c = 1; c < columns; ++c) {
        const unsigned char* d = descriptors + static_cast<size_t>(c) * size;
        const char* name = reinterpret_cast<const char*>(d);
        // The search for the NUL must come first, since columnName would otherwise run past the
        // name field.
        if (!memchr(d, 0, name_size) || !columnName(name))
            return nullptr;
        uint32_t length;
        memcpy(&length, d + name_size, 4);
        if (swap)
            shFlipLong(&length);
        RF_COLUMN column{};
        column.coltype = d[name_size + 4];
        column.scale = d[name_size + 5];
        if (column.coltype == RF_COLTYPE_CHAR) {
            // The reverse of declaredLength: a stored 10 becomes 11 in the column record. The
            // upper limit keeps the sum within int32_t. For other types the length is not used
            // here; rfDataStreamRead compares it with the compiled column.
            if (length < 1 || length > 0x7FFFFFF)
                return nullptr;
            column.length = static_cast<int32_t>(length + 1);
        }
        char type[64];
        text += "column=(type=";
        text += rfColumnTypeWord(&column, type, sizeof type);
        text += " name=";
        text += name;
        text += ") ";
    }
    text += ")\n";
    char error[RF_COMPILE_ERROR_SIZE];
    RF_INSTANCE* source = rfCompile(text.c_str(), error, owner->session, 0);
    // The later loops index the compiled columns by the stream's numbers, so both counts must
    // agree, record 0 included. A failed compile passes through as null.
    if (source && (source->definition->column_limit != static_cast<int>(columns) || !rfSetupInstance(source))) {
        rfFree(source);
        return nullptr;
    }
    return source;
}

}  // namespace

// Appends to the rows the buffer already has and does not clear it. On an error the half-read row
// is dropped, but complete rows loaded before it stay in the buffer. For a crosstab they are in
// the source grid, which is freed.
long rfDataStreamRead(IStream* stream, RF_INSTANCE* grid, IStorage* nested, IStorage* outer, int buffer)
{
    bool headers = grid && (grid->export_flags & RF_EXPORTF_ROW_HEADERS);
    grid = rfDataOwner(grid);
    Transfer x;
    if (!grid || !grid->definition || !rfBuffer(grid, buffer) || !x.Open(stream, true))
        return RF_STG_E_STORAGE;
    RF_DEFINITION* def = grid->definition;
    unsigned char head[kHeaderSize];
    if (!x.Get(head, sizeof head))
        return RF_STG_E_STORAGE;
    int version = rfDataStreamVersion(head);
    // Versions 61, 71 and all from 81 up have long names: 90 takes 268 bytes per descriptor, 80
    // takes 47. A wrong choice would put everything after the header out of step.
    unsigned descriptor = version == 61 || version == 71 || version >= 81 ? kLongDescriptor : kShortDescriptor;
    unsigned name_size = descriptor == kLongDescriptor ? kLongName : kShortName;
    bool swap = head[6] != 0;
    bool arguments = head[7] != 0;
    uint32_t columns;
    memcpy(&columns, head + 8, 4);
    if (swap)
        shFlipLong(&columns);
    bool primary = buffer == RF_PRIMARY;
    /* a dynamic crosstab's data are its source rows, in columns of their own */
    const auto loaded = rfDataHooks().crosstab_loaded;
    const bool crosstab = primary && loaded && grid->presentation_style == RF_STYLE_CROSSTAB && rfCurrentCrosstab(grid);
    // A crosstab's source rows have columns of their own, so only the range is checked for it. The
    // upper limit also bounds the descriptors to 65535 * 268 bytes, which fits in 32 bits.
    if (columns < 1 || columns > 65535 || (!crosstab && columns != static_cast<uint32_t>(def->column_limit)))
        return RF_STG_E_STORAGE;
    RF_INSTANCE* owner = grid;
    SourceGrid source;
    if (primary) {
        std::vector<unsigned char> descriptors;
        // Divides instead of multiplying and comes before the resize, so the memory asked for is
        // never more than the stream still holds.
        if (x.Left() / descriptor < columns)
            return RF_STG_E_STORAGE;
        descriptors.resize(static_cast<size_t>(columns) * descriptor);
        if (!x.Get(descriptors.data(), static_cast<unsigned long>(descriptors.size())))
            return RF_STG_E_STORAGE;
        if (crosstab) {
            source.grid = sourceGrid(owner, descriptors.data(), columns, descriptor, name_size, swap);
            if (!source.grid)
                return RF_STG_E_STORAGE;
            grid = source.grid;
            def = grid->definition;
        }
        // For a crosstab this compares the descriptors with the grid just compiled from them,
        // which catches a column that came out with another type, length or scale.
        for (uint32_t c = 0; c < columns; ++c) {
            const unsigned char* d = descriptors.data() + static_cast<size_t>(c) * descriptor;
            if (!memchr(d, 0, name_size))
                return RF_STG_E_STORAGE;
            if (c == 0)
                continue;
            uint32_t length;
            memcpy(&length, d + name_size, 4);
            if (swap)
                shFlipLong(&length);
            const RF_COLUMN& column = def->columns[c];
            // Names are not compared, so a column that was only renamed still loads.
            if (d[name_size + 4] != column.coltype || length != declaredLength(column) ||
                d[name_size + 5] != column.scale)
                return RF_STG_E_STORAGE;
        }
    }
    uint32_t rows;
    if (!x.Get32(&rows))
        return RF_STG_E_STORAGE;
    // Looked up after grid may have changed to the source, so the rows go to the grid whose
    // columns were checked.
    RF_BUFFER* buf = rfBuffer(grid, buffer);
    for (uint32_t r = 0; r < rows; ++r) {
        int32_t index = buf->count;
        /* every row takes at least a length word per column: a count beyond that is damage */
        if (x.Left() / 4 < columns)
            return RF_STG_E_STORAGE;
        uint16_t status = 0;
        uint32_t words[4] = {};
        bool ok = true;
        // The stream does not record whether it has row headers, so the grid must be loaded with
        // the same RF_EXPORTF_ROW_HEADERS setting it was saved with.
        if (headers) {
            ok = x.Get16(&status) && x.Get(words, sizeof words);
            if (ok && swap) {
                shFlipShort(&status);
                for (uint32_t& w : words)
                    shFlipLong(&w);
            }
        }
        uint32_t zero_length = 0;
        ok = ok && x.Get32(&zero_length) && zero_length == kNull;
        // Set once an item has been stored, which is when the row exists. Without it, an error
        // before the first item would drop the complete row before this one.
        bool made = false;
        for (uint32_t c = 1; ok && c < columns; ++c) {
            uint32_t length;
            void* value = nullptr;
            ok = x.Get32(&length) && getValue(x, grid, def->columns[c].coltype, swap, length, &value);
            if (!ok)
                break;
            ok = rfBufferStoreItem(grid, buffer, index, static_cast<int>(c), value) == 1; /* takes the value */
            made = made || ok;
        }
        if (!ok) {
            if (made)
                rfBufferDropLastRow(grid, buffer);
            return RF_STG_E_STORAGE;
        }
        // The row appears only with its first stored item, so the header is filled afterwards.
        // With columns of 1 no item is stored and there is no row to fill.
        if (headers && index < buf->count) {
            RF_ROW_HEADER* h = rfRowHeader(buf->rows[index]);
            h->status() = status;
            h->row_id = words[0];
            h->origin_row_id = words[1];
            h->change_count() = static_cast<int32_t>(words[2]);
            // Set to 1 whatever the stream's fourth word says. A nonzero slot makes putRowHeader
            // use origin_row_id, so the origin loaded here survives another save.
            h->state_slot = 1;
            /* rows made after the load must not take an id a loaded row has */
            if (words[0] > def->row_id_counter)
                def->row_id_counter = words[0];
        }
    }
    // The arguments follow the last row, so they can be read only now, and they go to owner even
    // when the rows went to a source grid.
    if (primary && arguments && !getArguments(x, owner, swap))
        return RF_STG_E_STORAGE;
    grid = owner;
    // After take the source is no longer freed here, whatever loaded returns; the hook has it from
    // then on.
    if (source.grid && !loaded(grid, source.take()))
        return RF_STG_E_STORAGE;
    if (primary && LoadDropDownData(grid, rfIsNestedChild(grid) ? outer : nested) != 0)
        return RF_STG_E_STORAGE;
    if (grid->presentation_style == RF_STYLE_RICHTEXT && grid->hwnd)
        SendMessageA(grid->hwnd, kRichTextRefresh, 0, 0);
    return RF_STG_OK;
}

// Rows are matched by position alone, with no ids in the stream, so the rows must come in the
// order in which they will stand in the buffer on loading. There are no descriptors either: the
// header and row count are followed directly by one word or value per column.
long rfOriginalsStreamWrite(IStream* stream, RF_INSTANCE* grid, RF_ROW** rows, int32_t count)
{
    grid = rfDataOwner(grid);
    Transfer x;
    if (!grid || !grid->definition || !x.Open(stream, false))
        return RF_STG_E_STORAGE;
    RF_DEFINITION* def = grid->definition;
    bool ok = putHeader(x, 0, static_cast<uint32_t>(def->column_limit)) &&
              x.Put32(static_cast<uint32_t>(count > 0 ? count : 0));
    for (int32_t r = 0; ok && r < count; ++r) {
        const RF_ROW_HEADER* h = rfRowHeader(rows[r]);
        for (int c = 0; ok && c < def->column_limit; ++c) {
            int type = c ? def->columns[c].coltype : 0;
            // A row without an originals array has no original for any column and writes only null
            // words.
            RF_ITEM_SLOT slot = h->originals ? h->originals[c] : RF_NO_ORIGINAL;
            if (c == 0 || slot == RF_NO_ORIGINAL || isBlob(type) ||
                (!rfFixedItemSize(type) && type != RF_COLTYPE_CHAR && type != RF_COLTYPE_TIMESTAMP)) {
                ok = x.Put32(kNull);
                continue;
            }
            // Slot 0 is an original whose value was null, and needs its own mark so that it does
            // not come back as no original.
            if (!slot) {
                ok = x.Put32(kNullOriginal);
                continue;
            }
            void* value = rfItemValueFetch(grid, c, def->storage_mode, slot);
            ok = value ? putValue(x, type, value) : x.Put32(kNullOriginal);
            rfItemValueRelease(grid, c, def->storage_mode, value);
        }
    }
    return ok && x.Flush() ? RF_STG_OK : RF_STG_E_STORAGE;
}

// Run it after the rows are loaded, as row r of the stream belongs to row r of the buffer. An
// error leaves the originals set so far in place.
long rfOriginalsStreamRead(IStream* stream, RF_INSTANCE* grid, int buffer)
{
    grid = rfDataOwner(grid);
    Transfer x;
    RF_BUFFER* buf = rfBuffer(grid, buffer);
    if (!buf || !x.Open(stream, true))
        return RF_STG_E_STORAGE;
    RF_DEFINITION* def = grid->definition;
    unsigned char head[kHeaderSize];
    uint32_t columns, rows;
    if (!x.Get(head, sizeof head))
        return RF_STG_E_STORAGE;
    bool swap = head[6] != 0;
    memcpy(&columns, head + 8, 4);
    if (swap)
        shFlipLong(&columns);
    if (columns != static_cast<uint32_t>(def->column_limit) || !x.Get32(&rows))
        return RF_STG_E_STORAGE;
    for (uint32_t r = 0; r < rows; ++r) {
        /* never past the buffer's last row */
        if (r >= static_cast<uint32_t>(buf->count))
            return RF_STG_E_STORAGE;
        RF_ROW_HEADER* h = rfRowHeader(buf->rows[r]);
        for (uint32_t c = 0; c < columns; ++c) {
            uint32_t length;
            if (!x.Get32(&length))
                return RF_STG_E_STORAGE;
            if (length == kNull)
                continue;
            int type = c ? def->columns[c].coltype : 0;
            // The writer stores only kNull for record 0 and for blobs, so anything else here is
            // damage.
            if (c == 0 || isBlob(type))
                return RF_STG_E_STORAGE;
            void* value = nullptr;
            // The mark is tested first because getValue would take it for a length and refuse it.
            // The value then stays null and gives slot 0.
            if (length != kNullOriginal && !getValue(x, grid, type, swap, length, &value))
                return RF_STG_E_STORAGE;
            // The array is made at the first original of a row, so a row without originals keeps a
            // null pointer.
            if (!h->originals) {
                size_t bytes = sizeof(RF_ITEM_SLOT) * columns;
                h->originals = static_cast<RF_ITEM_SLOT*>(qwstg_alc(grid->stg, bytes, grid->stg_pool));
                if (!h->originals) {
                    if (value)
                        qwstg_fee(grid->stg, value);
                    return RF_STG_E_STORAGE;
                }
                // Each slot must start as RF_NO_ORIGINAL. Zeroes would turn the untouched columns
                // into null originals.
                memset(h->originals, 0xFF, bytes);
            }
            /* an original the disk storage refuses is no null original: the load fails */
            RF_ITEM_SLOT slot = 0;
            // originalSlot has taken the value even when it fails, so nothing is freed on this
            // return.
            if (!originalSlot(grid, static_cast<int>(c), value, &slot))
                return RF_STG_E_STORAGE;
            // Loading over a row that already has an original for this column frees the old one
            // before its slot is overwritten.
            if (h->originals[c] != RF_NO_ORIGINAL)
                rfItemValueFreeStored(grid, h, static_cast<int>(c), def->storage_mode, h->originals[c]);
            h->originals[c] = slot;
        }
    }
    return RF_STG_OK;
}

