// Stored groups: the session's one open library and entry (an entry opened for reading is read
// whole into the read buffer), p-code blocks in memory and on disk, the read statistics, reading
// and writing whole groups (prefix, header, global symbols, constant pool, then the tables of the
// types layer), the global-symbols-only reader of old entries, saving a group to a library and
// its source entry.
// Everything taken from an entry is checked where it is read; a bad group answers status 2.
// Relies on the session's entry I/O, constant pools and global symbols, the library files and the
// types layer's symbol blocks and typedef tables.
#include "objects/groups/groups.h"
#include "objects/groups/group_trace.h"
#include "objects/libfiles.h"
#include "objects/types/types.h"

#include <string.h>

#include <string>

using namespace qw::groups;

namespace {

// Each pair is the offset and width of one field within the stored record; byte flipping works
// from these. The prefix has a 4-byte field at 0 and 2-byte fields at 4 and 6, which fills its 8
// bytes. The pairs must follow the structs below field by field, or a flipped record gets its
// bytes mixed between neighbours.
constexpr OB_SWAP_FIELD kPrefixFields[] = {{0, 4}, {4, 2}, {6, 2}};
constexpr OB_SWAP_FIELD kHeaderFields[] = {{0, 4}, {4, 4}, {8, 4}, {12, 2}};
// In the 12-byte header the first field is 2 bytes wide, so each later field sits 2 bytes earlier
// than in kHeaderFields. That is why it needs its own table.
constexpr OB_SWAP_FIELD kHeader12Fields[] = {{0, 2}, {2, 4}, {6, 4}, {10, 2}};
constexpr OB_SWAP_FIELD kPcodeHeaderFields[] = {{0, 2}, {2, 2}, {4, 2}};
constexpr OB_SWAP_FIELD kWordFields[] = {{0, 2}};
constexpr OB_SWAP_FIELD kLineFields[] = {{0, 2}, {2, 2}};

constexpr int kTraceStatistics = 29;
constexpr int kTraceDump = 46;
constexpr unsigned long kStatTypes = 12;
// A caller passes this type for a read that is to stay out of the statistics; ob_io_stat_count
// drops it.
constexpr unsigned long kStatUncounted = 999;

// Record types of the read statistics.
enum { kStatGroup = 0, kStatGlbsym = 1, kStatConpool = 2, kStatSymbols = 3, kStatTypedef = 5, kStatPcode = 10 };

struct StatCounter {
    unsigned short count;
    unsigned long bytes;
};
// One table for the whole process, indexed by record type and not kept per session. ob_group_read
// clears it at the start of each group while statistics are traced, so a report covers one group.
StatCounter g_stats[kStatTypes];

// `type` is an index into g_stats and must stay below kStatTypes. `format` receives the count, the
// bytes and the percentage in that order, so a new line needs the same three conversions.
struct StatLine {
    unsigned long type;
    const char* format;
};
constexpr StatLine kStatLines[] = {
    {0, "Group               %6u  %12lu  %2u%%\n"},  {1, "Global Symtab       %6u  %12lu  %2u%%\n"},
    {2, "Conpool\t\t\t\t%6u  %12lu  %2u%%\n"},       {3, "Symbol Table\t\t%6u  %12lu  %2u%%\n"},
    {5, "Typedef             %6u  %12lu  %2u%%\n"},  {6, "Class               %6u  %12lu  %2u%%\n"},
    {7, "VTable              %6u  %12lu  %2u%%\n"},  {8, "Instance image      %6u  %12lu  %2u%%\n"},
    {9, "Routine             %6u  %12lu  %2u%%\n"},  {10, "Pcode               %6u  %12lu  %2u%%\n"},
    {11, "Event Lookup        %6u  %12lu  %2u%%\n"},
};

bool statistics_on(obthis* s) { return s->trace && sh_dbg_query(s->trace, kTraceStatistics); }

// The readers here go through this gate, so with the statistics trace off nothing is added to
// g_stats. ob_io_stat_count itself does not look at the trace.
void count(obthis* s, unsigned long type, unsigned long bytes)
{
    if (statistics_on(s))
        ob_io_stat_count(s, type, bytes);
}

// The stored 16-byte header, as the first four fields of OB_GROUP.
struct StoredHeader {
    unsigned long name;
    unsigned long modified;
    unsigned long built;
    unsigned short flags;
    unsigned short reserved;
};
// The header is read straight into the struct, so its size must equal the stored size: three
// 4-byte longs and two shorts make 16. The assertion stops a build in which unsigned long is wider
// than 4 bytes.
static_assert(sizeof(StoredHeader) == 16, "stored group header");

// The header of versions up to 0x00030002.
#pragma pack(push, 1)
struct StoredHeader12 {
    // Only 16 bits wide here; take_header widens it. Without the packing, `modified` would move
    // from offset 2 to 4 and the struct would grow from 12 to 16 bytes, no longer matching the
    // stored record.
    unsigned short name;
    unsigned long modified;
    unsigned long built;
    unsigned short flags;
};
#pragma pack(pop)
static_assert(sizeof(StoredHeader12) == 12, "old stored group header");

// `code_length` counts bytes and must be even, since the code is stored as 2-byte words.
// `line_count` counts entries of 4 bytes each. Both are 16 bits wide, which sets the largest block
// that ob_pcode_write accepts.
struct StoredPcodeHeader {
    unsigned short code_length;
    unsigned short line_count;
    unsigned short stack_depth;
};
static_assert(sizeof(StoredPcodeHeader) == 6, "stored p-code header");

// Group records live in the loader manager's storage, not in a storage chosen by the session at
// hand. Null when the manager cannot be had, so callers that create or free records test for it.
qwstg_context* group_storage()
{
    GroupLoaderMgr* mgr = nullptr;
    return ob_get_group_loader_mgr(&mgr) == 0 && mgr ? mgr->storage : nullptr;
}

bool header_in(const OB_GROUP* group, unsigned long version, StoredHeader* out)
{
    (void)version;
    *out = {group->name, group->modified, group->built, group->flags, group->reserved};
    return true;
}

// Takes the header of an entry of the version into the widened form.
bool take_header(obthis* s, unsigned long version, StoredHeader* out)
{
    *out = {};
    // The version alone picks the stored form: 12 bytes up to the first limit, 14 up to the
    // second, 16 after that. ob_read_group_header works out the same sizes from the same limits,
    // so a change to one must be made in both. The two shorter forms have no reserved word, which
    // therefore stays 0.
    if (version <= OB_FORMAT_OLD_GLBSYM_MAX) {
        StoredHeader12 old;
        if (!ob_take_record(s, &old, ob_layout_group_header_12))
            return false;
        *out = {old.name, old.modified, old.built, old.flags, 0};
        return true;
    }
    return ob_take_record(
        s, out, version <= OB_FORMAT_POOL_OLD_MAP_MAX ? ob_layout_group_header_14 : ob_layout_group_header);
}

// A group record in a sub-pool of the manager's storage, named after the entry.
OB_GROUP* new_group_record(const char* entry, unsigned short id)
{
    // The order matters for cleanup: the sub-pool comes first, then the record is allocated inside
    // it. Freeing the pool thus releases the record and whatever was added to that pool later, and
    // a failed record allocation has just the pool to give back. Id 0 gets the system group's page
    // size.
    qwstg_context* storage = group_storage();
    if (!storage)
        return nullptr;
    qwstg_subpool* pool = qwstg_new_pool_sized_nofast(storage, id == 0 ? OB_GROUP_SUBPOOL_PAGE_SYSTEM
                                                                       : OB_GROUP_SUBPOOL_PAGE);
    if (!pool)
        return nullptr;
    if (entry)
        qwstg_set_pool_name(storage, pool, entry);
    auto* group = static_cast<OB_GROUP*>(qwstg_alc(storage, sizeof(OB_GROUP), pool));
    if (!group) {
        qwstg_free_pool(storage, pool);
        return nullptr;
    }
    // The zeroes are relied on later: tables_sound, has_shared_block and has_typedef take a null
    // pointer to mean that the table was not read, and `complete` stays 0 until a full read has
    // succeeded.
    memset(group, 0, sizeof *group);
    group->pool = pool;
    group->id = OB_NO_GROUP;
    ob_declarations_changed();
    return group;
}

// Releases the sub-pool, and with it the record itself, so `group` must not be touched afterwards.
// Used while a group is still being read and has no tables behind the constant pool.
void free_group_record(OB_GROUP* group)
{
    if (qwstg_context* storage = group_storage())
        qwstg_free_pool(storage, group->pool);
}

// The name must lie in the pool, and every global symbol's name too.
bool tables_sound(const OB_GROUP* group)
{
    // The null tests come first because the name lookup and the symbol check work on both tables.
    // The readers call this even after a failed table read, and a missing table then simply
    // answers false.
    return group->glbsym && group->conpool && ob_conpool_text(group->conpool, group->name) &&
           ob_glbsym_check(group->glbsym, group->conpool);
}

// ---- the tables behind the constant pool ----

int read_shared_block(obthis* s, OB_GROUP* group)
{
    // The block is attached to the group only once it has been read completely. On failure it
    // stays unattached in the group's sub-pool and goes when that pool is freed.
    auto* block = static_cast<OB_SYMBLOCK*>(qwstg_alc(group_storage(), sizeof(OB_SYMBLOCK), group->pool));
    if (!block)
        return 0;
    memset(block, 0, sizeof *block);
    if (ob_symblock_read(s, block, group->pool) != 0)
        return 0;
    group->shared_symbols = block;
    return 1;
}

long write_shared_block(obthis* s, OB_GROUP* group)
{
    // The writing session's values of the shared variables are what is stored.
    OB_GROUP_ENTRY* e = ob_group_entry(s, group->id);
    // The session's block is taken only if its slot still holds this very group record and the
    // block has a lookup. A record with the same id that is not the one in the slot, such as a
    // second copy read from a library, is written with its own block.
    OB_SYMBLOCK* block = e && e->slot && e->slot->group == group && e->shared_symbols && e->shared_symbols->lookup
                             ? e->shared_symbols
                             : group->shared_symbols;
    return ob_symblock_write(s, block);
}

bool has_shared_block(const OB_GROUP* group) { return group->shared_symbols != nullptr; }

// The typedef reader is given the group itself; the pointer it returns is used here just to tell
// success from failure.
int read_typedef(obthis* s, OB_GROUP* group) { return ob_typedef_read(s, 10, group, group->pool) != nullptr; }

long write_typedef(obthis* s, OB_GROUP* group) { return ob_typedef_write(s, group->typedefs, group); }
bool has_typedef(const OB_GROUP* group) { return group->typedefs != nullptr; }

// The order of the rows is the order in the stored form, for reading and writing alike. Each row
// gives a name, a reader answering nonzero on success, a writer answering an OB_IO status, and a
// test whether the group has the table. Swapping rows would make entries already stored
// unreadable.
constexpr OB_GROUP_TABLE_IO kTables[] = {
    {"shared variables", read_shared_block, write_shared_block, has_shared_block},
    {"typedef table", read_typedef, write_typedef, has_typedef},
};
// Runs parallel to kTables: ob_group_read uses the same index for both. A row added there needs
// its statistics type here, or the index runs past the end.
constexpr unsigned long kTableStat[] = {kStatSymbols, kStatTypedef};

// Stands in the session's `entry_write` while an entry is open for writing.
// ob_open_entry_for_write sets it, and ob_close_entry and ob_close_lib take it away again.
long QWAPI write_bytes_entry(LMI_LIBRARY* library, const void* data, long length)
{
    return LMI_WriteEntry(library, data, length);
}

// Opens the library and the entry, lets `read` take the group from the read buffer, closes both.
// Traces the opening failures; the status is 1 or 6 when the library or entry does not open.
template <class Read>
OB_GROUP* read_from_library(obthis* s, const char* library, const char* entry, unsigned long* status, Read read)
{
    unsigned long local = OB_IO_OK;
    unsigned long& st = status ? *status : local;
    try {
        // Set before any test, so that each early return, and an exception while opening, already
        // reports an open failure. `read` then replaces it with its own result.
        st = OB_IO_OPEN_FAILED;
        if (!s || !library || !entry)
            return nullptr;
        long r = ob_open_lib_for_read(s, library);
        if (r != OB_IO_OK) {
            _sh_dbg_out(0, "Error %d opening library %s\n", static_cast<int>(r), library);
            return nullptr;
        }
        r = ob_open_entry_for_read(s, entry);
        OB_GROUP* group = nullptr;
        // A failed entry open does not return at once: the library is open by now, and the entry
        // may be too if its bytes could not be read in full. Both closes below therefore run in
        // either case.
        if (r != OB_IO_OK) {
            _sh_dbg_out(0, "Error %d opening object entry %s\n", static_cast<int>(r), entry);
            st = static_cast<unsigned long>(r);
        } else {
            group = read(s, &st);
        }
        // The entry has to be closed first, because ob_close_entry reaches it through
        // s->open_library, which ob_close_lib sets to null.
        ob_close_entry(s);
        ob_close_lib(s);
        return group;
    } catch (...) {
        return nullptr;
    }
}

// The session's one open library: read through the session's cache when it is started.
long open_library(obthis* s, const char* library, long mode, const char* name)
{
    try {
        if (!s || !library)
            return OB_IO_OPEN_FAILED;
        ObTraceScope scope(s, OB_TRACE_STORED_FORMS, name);
        OB_GTRACE(s, OB_TRACE_STORED_FORMS, kTraceLibrary, library);
        // The session has one slot for an open library and this overwrites it, so a library opened
        // earlier must be closed with ob_close_lib before. Opening for write goes past the
        // session's cache even when there is one.
        s->open_library = mode == LMI_MODE_READ && s->library_cache
                              ? LMI_OpenRuntimeLibrary(s, s->storage, library)
                              : LMI_OpenLibrary(s->storage, library, mode, 0);
        if (!s->open_library) {
            _sh_dbg_out(0, kTraceLibraryOpenFailed, library);
            return OB_IO_OPEN_FAILED;
        }
        return OB_IO_OK;
    } catch (...) {
        return OB_IO_OPEN_FAILED;
    }
}

}  // namespace

const OB_RECORD_LAYOUT ob_layout_group_prefix = {"group prefix", 8, kPrefixFields, 3};
const OB_RECORD_LAYOUT ob_layout_group_header = {"group header", 16, kHeaderFields, 4};
// Shares kHeaderFields with the 16-byte form, because the first 14 bytes of both are laid out
// alike: the four fields end at offset 12 plus 2.
const OB_RECORD_LAYOUT ob_layout_group_header_14 = {"group header (14)", 14, kHeaderFields, 4};
const OB_RECORD_LAYOUT ob_layout_group_header_12 = {"group header (12)", 12, kHeader12Fields, 4};
const OB_RECORD_LAYOUT ob_layout_pcode_header = {"p-code block header", 6, kPcodeHeaderFields, 3};
const OB_RECORD_LAYOUT ob_layout_pcode_word = {"p-code word", 2, kWordFields, 1};
const OB_RECORD_LAYOUT ob_layout_line_entry = {"line-table entry", 4, kLineFields, 2};

// Reader and writer both fetch the table here, which keeps their order the same. `n` must not be
// null; it receives the number of rows.
const OB_GROUP_TABLE_IO* ob_group_table_io(unsigned long* n)
{
    *n = sizeof kTables / sizeof kTables[0];
    return kTables;
}

int ob_group_post_load(obthis* s, OB_GROUP* group, const char* entry, const char* library, long load_state)
{
    group->extension = nullptr;
    // A group loaded for its global symbols alone has no typedef table to work on, so the class
    // step is left out. If that step fails, the answer is 0 and no dump is made.
    if (load_state != OB_LOAD_GLBSYM && !ob_group_post_load_classes(s, group, entry, library, load_state))
        return 0;
    // The dump belongs to the diagnostics, a floor up: a row of the session hooks.
    if (s->trace && sh_dbg_query(s->trace, kTraceDump))
        if (auto dump = ob_session_hooks().dump_group)
            dump(s, group);
    return 1;
}

QW_EXTERN_C_BEGIN

// ---- the open library and entry ----

long QWAPI ob_open_lib_for_read(obthis* s, const char* library)
{
    return open_library(s, library, LMI_MODE_READ, "ob_open_lib_for_read");
}

long QWAPI ob_open_lib_for_write(obthis* s, const char* library)
{
    return open_library(s, library, LMI_MODE_WRITE, "ob_open_lib_for_write");
}

// Can be called again without harm: the first call clears the slot and the next one returns at
// once. Any entry should be closed before, since ob_close_entry needs the library to close it.
void QWAPI ob_close_lib(obthis* s)
{
    try {
        if (!s || !s->open_library)
            return;
        ObTraceScope scope(s, OB_TRACE_STORED_FORMS, "ob_close_lib");
        LMI_CloseLibrary(s->open_library);
        s->open_library = nullptr;
        s->entry_write = nullptr;
    } catch (...) {
    }
}

long QWAPI ob_open_entry_for_read(obthis* s, const char* entry)
{
    try {
        if (!s || !entry || !s->open_library)
            return OB_IO_OPEN_FAILED;
        ObTraceScope scope(s, OB_TRACE_STORED_FORMS, "ob_open_entry_for_read");
        OB_GTRACE(s, OB_TRACE_STORED_FORMS, kTraceEntry, entry);
        // The library calls get the name from a local field of fixed size. A name must be shorter
        // than the field, so that its terminating zero fits as well; a longer one is refused
        // rather than cut, which could open a different entry.
        char name[LMI_NAME_FIELD];
        if (strlen(entry) >= sizeof name)
            return OB_IO_OPEN_FAILED;
        strcpy(name, entry);
        LMI_ENTRY_INFO info;
        // The old buffer pointers are dropped here, not freed, so the previous entry must have
        // gone through ob_close_entry. Clearing them before the first library call means that a
        // failed open leaves no stale bytes to read.
        s->read_buffer = nullptr;
        s->read_buffer2 = nullptr;
        s->read_pos = 0;
        s->read_len = 0;
        long r = LMI_EntryInformation(s->open_library, name, &info);
        if (r == LMI_OK)
            r = LMI_OpenEntry(s->open_library, name, LMI_MODE_READ, nullptr);
        // A missing entry has its own status and is not traced as an error, so that a caller can
        // tell "not there" from "cannot be read".
        if (r == LMI_ERR_NO_ENTRY)
            return OB_IO_NO_ENTRY;
        if (r != LMI_OK) {
            _sh_dbg_out(0, kTraceEntryOpenFailed);
            return OB_IO_OPEN_FAILED;
        }
        // An empty entry still gets one byte, so a null buffer means that the allocation failed.
        // That case is turned into -1 below and shares the cleanup of a failed or short read.
        auto* buffer = static_cast<unsigned char*>(
            qwstg_alc(s->storage, info.length ? info.length : 1, s->temp_pool));
        long got = buffer ? LMI_ReadEntry(s->open_library, buffer, static_cast<long>(info.length)) : -1;
        // Anything but the full length is a failure. The library entry is left open on this path;
        // the caller is expected to call ob_close_entry after a failed open too, as
        // read_from_library does.
        if (got < 0 || static_cast<unsigned long>(got) != info.length) {
            if (buffer)
                qwstg_fee(s->storage, buffer);
            _sh_dbg_out(0, kTracePreReadFailed);
            return OB_IO_OPEN_FAILED;
        }
        s->read_buffer = buffer;
        s->read_len = info.length;
        return OB_IO_OK;
    } catch (...) {
        return OB_IO_OPEN_FAILED;
    }
}

// Reads the prefix straight into the caller's memory, which must hold an OB_GROUP_PREFIX, and
// leaves the entry open just behind it. The next ob_read_entry_into_buff therefore continues with
// the header. The session's read buffer is not filled.
long QWAPI ob_open_entry_header_for_read(obthis* s, const char* entry, void* prefix)
{
    try {
        if (!s || !entry || !prefix || !s->open_library)
            return OB_IO_OPEN_FAILED;
        ObTraceScope scope(s, OB_TRACE_STORED_FORMS, "ob_open_entry_header_for_read");
        OB_GTRACE(s, OB_TRACE_STORED_FORMS, kTraceEntry, entry);
        long r = LMI_OpenEntry(s->open_library, entry, LMI_MODE_READ, nullptr);
        if (r == LMI_ERR_NO_ENTRY)
            return OB_IO_NO_ENTRY;
        if (r != LMI_OK) {
            _sh_dbg_out(0, kTraceEntryOpenFailed);
            return OB_IO_OPEN_FAILED;
        }
        if (LMI_ReadEntry(s->open_library, prefix, sizeof(OB_GROUP_PREFIX)) != sizeof(OB_GROUP_PREFIX)) {
            _sh_dbg_out(0, kTracePreReadFailed);
            return OB_IO_OPEN_FAILED;
        }
        // This read does not pass through ob_take_record, so the byte order has to be put right
        // here before the caller compares the version.
        if (!shGetFlipDataNative())
            ob_flip_record(static_cast<unsigned char*>(prefix), ob_layout_group_prefix);
        return OB_IO_OK;
    } catch (...) {
        return OB_IO_OPEN_FAILED;
    }
}

long QWAPI ob_open_entry_for_write(obthis* s, const char* entry, const char* comment)
{
    try {
        if (!s || !entry || !s->open_library)
            return OB_IO_OPEN_FAILED;
        ObTraceScope scope(s, OB_TRACE_STORED_FORMS, "ob_open_entry_for_write");
        if (LMI_OpenEntry(s->open_library, entry, LMI_MODE_WRITE, comment) != LMI_OK) {
            _sh_dbg_out(0, "Failure opening library entry for write\n");
            return OB_IO_OPEN_FAILED;
        }
        s->entry_write = write_bytes_entry;
        return OB_IO_OK;
    } catch (...) {
        return OB_IO_OPEN_FAILED;
    }
}

// The caller gets a block from `pool` filled with exactly `length` bytes, or null; a short read
// gives the block back. A length of 0 still allocates a byte, so null means failure there too.
void* QWAPI ob_read_entry(obthis* s, unsigned long length, qwstg_subpool* pool)
{
    try {
        if (!s || !s->open_library)
            return nullptr;
        OB_GTRACE(s, OB_TRACE_STORED_FORMS, "Record length = %ld\n", static_cast<long>(length));
        void* block = qwstg_alc(s->storage, length ? length : 1, pool);
        if (!block)
            return nullptr;
        long got = LMI_ReadEntry(s->open_library, block, static_cast<long>(length));
        if (got < 0 || static_cast<unsigned long>(got) != length) {
            qwstg_fee(s->storage, block);
            _sh_dbg_out(0, "Failure reading library entry\n");
            return nullptr;
        }
        return block;
    } catch (...) {
        return nullptr;
    }
}

// Unlike ob_read_entry, a short read is not an error here: the number of bytes read is returned,
// and the caller must compare it with what it asked for. A failure answers 0.
unsigned long QWAPI ob_read_entry_into_buff(obthis* s, void* buffer, unsigned long length)
{
    try {
        if (!s || !s->open_library || !buffer)
            return 0;
        long got = LMI_ReadEntry(s->open_library, buffer, static_cast<long>(length));
        OB_GTRACE(s, OB_TRACE_STORED_FORMS, "Bytes read = %ld\n", got);
        return got > 0 ? static_cast<unsigned long>(got) : 0;
    } catch (...) {
        return 0;
    }
}

void QWAPI ob_close_entry(obthis* s)
{
    try {
        if (!s)
            return;
        if (s->open_library)
            LMI_CloseEntry(s->open_library);
        // A buffer installed in s->read_buffer is freed here, so it must come from s->storage.
        // ob_read_group_header, which lends its own local array, takes it out again before
        // closing.
        if (s->read_buffer)
            qwstg_fee(s->storage, s->read_buffer);
        else if (s->read_buffer2)
            qwstg_fee(s->storage, s->read_buffer2);
        s->read_buffer = nullptr;
        s->read_buffer2 = nullptr;
        s->read_pos = 0;
        s->read_len = 0;
        s->entry_write = nullptr;
    } catch (...) {
    }
}

// Answers 1 for deleted and 0 for anything else, which is the reverse of the OB_IO statuses around
// it, where OB_IO_OK is what the openers return on success.
long QWAPI ob_lib_entry_delete(obthis* s, const char* entry)
{
    try {
        if (!s || !entry || !s->open_library)
            return 0;
        OB_GTRACE(s, OB_TRACE_STORED_FORMS, kTraceEntry, entry);
        if (LMI_DeleteEntry(s->open_library, entry) != LMI_OK) {
            OB_GTRACE(s, OB_TRACE_STORED_FORMS, "Failure deleting library entry %s\n", entry);
            return 0;
        }
        return 1;
    } catch (...) {
        return 0;
    }
}

// ---- p-code blocks ----

OB_PCODE_BLK* QWAPI ob_init_pcode_blk(obthis* s, unsigned long code_step, unsigned long line_step,
                                      qwstg_subpool* pool)
{
    try {
        if (!s)
            return nullptr;
        ObTraceScope scope(s, OB_TRACE_DECLARATIONS, "ob_init_pcode_blk");
        auto* block = static_cast<OB_PCODE_BLK*>(qwstg_alc(s->storage, sizeof(OB_PCODE_BLK), pool));
        if (!block)
            return nullptr;
        memset(block, 0, sizeof *block);
        block->code_step = code_step;
        block->line_step = line_step;
        return block;
    } catch (...) {
        return nullptr;
    }
}

long QWAPI ob_clear_pcode_blk(obthis* s, OB_PCODE_BLK* block)
{
    if (!s || !block)
        return 1;
    // The block owns these four arrays. Each is freed before the memset below, which would
    // otherwise lose the pointers.
    void* owned[] = {block->code, block->lines, block->generator_ptr, block->decoded};
    for (void* p : owned)
        if (p)
            qwstg_fee(s->storage, p);
    // The two step sizes are the block's settings and not its contents, so they are carried across
    // the memset. The block can then be filled again as if it came from ob_init_pcode_blk.
    const unsigned long code_step = block->code_step, line_step = block->line_step;
    memset(block, 0, sizeof *block);
    block->code_step = code_step;
    block->line_step = line_step;
    return 1;
}

void QWAPI ob_del_pcode_blk(obthis* s, OB_PCODE_BLK* block)
{
    if (!s || !block)
        return;
    sh_dbg_enter(s->trace, OB_TRACE_DECLARATIONS, "ob_del_pcode_blk");
    // The arrays hang on the block, so they must go before it does.
    ob_clear_pcode_blk(s, block);
    qwstg_fee(s->storage, block);
    sh_dbg_leave(s->trace, OB_TRACE_DECLARATIONS, "ob_del_code_blk");
}

long QWAPI ob_pcode_write(obthis* s, OB_PCODE_BLK* block)
{
    try {
        if (!s || !block)
            return OB_IO_WRITE_FAILED;
        ObTraceScope scope(s, OB_TRACE_STORED_FORMS, "ob_pcode_write");
        // The working lengths are wider than the 16-bit stored ones, so too large a value is
        // refused instead of being cut. As the code length must also be even, the most is 65534
        // bytes, or 32767 words. A length without its array is refused as well.
        if (block->work_code_length > 0xFFFF || (block->work_code_length & 1) || block->work_line_count > 0xFFFF ||
            (block->work_code_length && !block->code) || (block->work_line_count && !block->lines))
            return OB_IO_WRITE_FAILED;
        block->code_length = static_cast<unsigned short>(block->work_code_length);
        block->line_count = static_cast<unsigned short>(block->work_line_count);
        StoredPcodeHeader header = {block->code_length, block->line_count, block->stack_depth};
        // Code and lines are written item by item so that each can be put into stored byte order.
        // The first failure ends both loops. A block with 10 code bytes and 2 lines takes 6 + 10 +
        // 8 = 24 bytes.
        long status = ob_write_record(s, &header, ob_layout_pcode_header);
        for (unsigned long w = 0; status == OB_IO_OK && w < block->code_length / 2u; ++w)
            status = ob_write_record(s, &block->code[w], ob_layout_pcode_word);
        for (unsigned long l = 0; status == OB_IO_OK && l < block->line_count; ++l)
            status = ob_write_record(s, &block->lines[l], ob_layout_line_entry);
        return status;
    } catch (...) {
        return OB_IO_WRITE_FAILED;
    }
}

OB_PCODE_BLK* QWAPI ob_pcode_read(obthis* s, unsigned long code_step, unsigned long line_step, qwstg_subpool* pool)
{
    try {
        if (!s)
            return nullptr;
        ObTraceScope scope(s, OB_TRACE_STORED_FORMS, "ob_pcode_read");
        const unsigned long start = s->read_pos;
        // As an example for the check below, a header with code_length 10 and line_count 3 needs
        // 10 + 12 = 22 more bytes in the read buffer; with 21 left the block is refused.
        StoredPcodeHeader header;
        // The lengths come from a file: an odd code length, or a block longer than what is left,
        // is refused before anything is allocated.
        if (!ob_take_record(s, &header, ob_layout_pcode_header) || (header.code_length & 1) ||
            header.code_length + 4ul * header.line_count > ob_read_remaining(s))
            return nullptr;
        OB_PCODE_BLK* block = ob_init_pcode_blk(s, code_step, line_step, pool);
        if (!block)
            return nullptr;
        block->code_length = header.code_length;
        block->line_count = header.line_count;
        block->stack_depth = header.stack_depth;
        // ob_pcode_write goes by the working lengths, so they are set along with the stored ones;
        // a block just read can be written back unchanged.
        block->work_code_length = header.code_length;
        block->work_line_count = header.line_count;
        bool ok = true;
        // With no code, or no lines, the array pointer stays null from ob_init_pcode_blk. The
        // writer accepts that pair of zero length and null array.
        if (header.code_length) {
            block->code = static_cast<unsigned short*>(qwstg_alc(s->storage, header.code_length, pool));
            ok = block->code != nullptr;
            for (unsigned long w = 0; ok && w < header.code_length / 2u; ++w)
                ok = ob_take_record(s, &block->code[w], ob_layout_pcode_word);
        }
        if (ok && header.line_count) {
            block->lines = static_cast<OB_LINE_ENTRY*>(qwstg_alc(s->storage, 4ul * header.line_count, pool));
            ok = block->lines != nullptr;
            // A line may start at the very end of the code but not beyond it: with 10 code bytes,
            // offset 10 passes and offset 12 makes the whole block fail.
            for (unsigned long l = 0; ok && l < header.line_count; ++l)
                ok = ob_take_record(s, &block->lines[l], ob_layout_line_entry) &&
                     block->lines[l].offset <= header.code_length;
        }
        // Partly filled arrays are already attached to the block, so deleting it frees them too.
        // The read position is not put back, so the caller cannot go on reading from here.
        if (!ok) {
            ob_del_pcode_blk(s, block);
            return nullptr;
        }
        count(s, kStatPcode, s->read_pos - start);
        return block;
    } catch (...) {
        return nullptr;
    }
}

OB_PCODE_BLK* QWAPI ob_get_curr_pcode_blk(obthis* s) { return s ? s->pcode : nullptr; }

// ---- read statistics ----

void QWAPI ob_io_stat_reset(obthis*) { memset(g_stats, 0, sizeof g_stats); }

long QWAPI ob_io_stat_count(obthis*, unsigned long type, unsigned long bytes)
{
    // An unknown type is ignored, which keeps the index inside g_stats. The answer is 0 whether or
    // not something was counted.
    if (type == kStatUncounted || type >= kStatTypes)
        return 0;
    ++g_stats[type].count;
    g_stats[type].bytes += bytes;
    return 0;
}

void QWAPI ob_io_stat_report(obthis* s)
{
    if (!s || !statistics_on(s))
        return;
    unsigned long total_count = 0, total_bytes = 0;
    for (unsigned long t = 0; t <= kStatPcode; ++t) {
        total_count += g_stats[t].count;
        total_bytes += g_stats[t].bytes;
    }
    _sh_dbg_out(kTraceStatistics, "IO Source           Count   Size           PCT\n\n");
    for (const StatLine& line : kStatLines) {
        const StatCounter& c = g_stats[line.type];
        // The product is formed in 64 bits because byte counts are 32 bits wide: 50,000,000 times
        // 100 would not fit. The division cuts off, so 1 byte of 3 shows as 33 and the column may
        // add up to less than 100. With no bytes at all the percentage is 0 and nothing is
        // divided.
        unsigned pct = total_bytes ? static_cast<unsigned>(c.bytes * 100ull / total_bytes) : 0;
        _sh_dbg_out(kTraceStatistics, line.format, static_cast<unsigned>(c.count), c.bytes, pct);
    }
    _sh_dbg_out(kTraceStatistics, "\n");
    _sh_dbg_out(kTraceStatistics, "Total               %6lu  %12lu\n\n\n", total_count, total_bytes);
}

// ---- whole groups ----

OB_GROUP* QWAPI ob_group_read(obthis* s, unsigned long* status, const char* entry, const char* library,
                              unsigned short id)
{
    unsigned long local = OB_IO_OK;
    unsigned long& st = status ? *status : local;
    OB_GROUP* group = nullptr;
    try {
        // The default for every return that sets nothing else, such as a prefix or header that
        // cannot be taken. Only the last step changes it to OB_IO_OK.
        st = OB_IO_BAD_TABLE;
        if (!s)
            return nullptr;
        ObTraceScope scope(s, OB_TRACE_STORED_FORMS, "ob_group_read");
        if (statistics_on(s)) {
            ob_io_stat_reset(s);
            _sh_dbg_out(kTraceStatistics, "Reading Object Group: %s\n\n", entry ? entry : "");
        }
        OB_GROUP_PREFIX prefix;
        if (!ob_take_record(s, &prefix, ob_layout_group_prefix))
            return nullptr;
        count(s, kStatGroup, sizeof prefix);
        // Version and flags are looked at before a record is created, so these refusals have
        // nothing to free.
        if (prefix.version < OB_FORMAT_FULL_READ_MIN) {
            st = OB_IO_TOO_OLD;
            return nullptr;
        }
        if (prefix.flags & OB_PREFIX_NO_GROUP) {
            st = OB_IO_NOT_LOADABLE;
            return nullptr;
        }
        group = new_group_record(entry, id);
        if (!group) {
            st = OB_IO_CANNOT_CREATE;
            return nullptr;
        }
        StoredHeader header;
        if (!take_header(s, prefix.version, &header)) {
            free_group_record(group);
            return nullptr;
        }
        count(s, kStatGroup, sizeof header);
        group->name = header.name;
        group->modified = header.modified;
        group->built = header.built;
        group->flags = header.flags;
        group->reserved = header.reserved;
        const unsigned kind = (group->flags & OB_GROUP_KIND_MASK) >> OB_GROUP_KIND_SHIFT;
        // The kind is known only after the header, so the record exists by now and has to be
        // freed. Groups of the native kind load just in the two modes named here.
        if (kind == OB_GROUP_KIND_NATIVE && s->mode != OB_MODE_SAVE_NATIVE && s->mode != OB_MODE_COMPILE_LIST) {
            free_group_record(group);
            st = OB_IO_WRONG_KIND;
            return nullptr;
        }
        group->version = prefix.version;
        group->prefix_word = prefix.prefix_word;
        group->is_new = 0;
        // A caller that has no id yet passes OB_NO_GROUP, and the id is then looked up by library
        // and entry. It is set before the tables are read, since their readers are handed the
        // group.
        group->id = id != OB_NO_GROUP ? id : ob_find_group_id(s, library, entry);
        unsigned long mark = s->read_pos;
        group->glbsym = ob_glbsym_read(s, prefix.version, group->pool);
        count(s, kStatGlbsym, s->read_pos - mark);
        mark = s->read_pos;
        // The pool is stored right behind the symbols. If those failed, the read position means
        // nothing for the pool, so it is not tried and tables_sound reports the failure.
        group->conpool = group->glbsym ? ob_const_read(s, OB_CONPOOL_ITEMS_GROUP, group->pool, 1) : nullptr;
        count(s, kStatConpool, s->read_pos - mark);
        bool ok = tables_sound(group);
        // The tables behind the pool, in stored order; an entry that ends here has none of them.
        unsigned long n = 0;
        const OB_GROUP_TABLE_IO* tables = ob_group_table_io(&n);
        // The remaining bytes are tested before each table, so an entry may end after the pool or
        // between two tables and is still good. One that ends within a table fails in that table's
        // reader.
        for (unsigned long t = 0; ok && t < n && ob_read_remaining(s) > 0; ++t) {
            mark = s->read_pos;
            ok = tables[t].read(s, group) != 0;
            count(s, kTableStat[t], s->read_pos - mark);
        }
        if (!ok) {
            // Tables may already be attached to the record, so it is taken down through
            // ob_del_group_structure and not with free_group_record as in the earlier returns. The
            // status is still OB_IO_BAD_TABLE.
            ob_del_group_structure(s, group);
            group = nullptr;
        } else {
            group->complete = 1;
            st = OB_IO_OK;
        }
        if (statistics_on(s))
            ob_io_stat_report(s);
        return group;
    } catch (...) {
        st = OB_IO_BAD_TABLE;
        return nullptr;
    }
}

OB_GROUP* QWAPI ob_group_glbsym_read(obthis* s, unsigned long* status)
{
    unsigned long local = OB_IO_OK;
    unsigned long& st = status ? *status : local;
    try {
        st = OB_IO_BAD_TABLE;
        if (!s)
            return nullptr;
        ObTraceScope scope(s, OB_TRACE_STORED_FORMS, "ob_group_glbsym_read");
        OB_GROUP_PREFIX prefix;
        if (!ob_take_record(s, &prefix, ob_layout_group_prefix))
            return nullptr;
        if (prefix.version < OB_FORMAT_OLDEST) {
            st = OB_IO_TOO_OLD;
            return nullptr;
        }
        if (prefix.flags & OB_PREFIX_NO_GROUP) {
            st = OB_IO_NOT_LOADABLE;
            return nullptr;
        }
        // No entry name is known here, so the sub-pool stays unnamed until
        // ob_read_group_glbsym_from_library names it, and the id stays OB_NO_GROUP.
        OB_GROUP* group = new_group_record(nullptr, OB_NO_GROUP);
        if (!group) {
            st = OB_IO_CANNOT_CREATE;
            return nullptr;
        }
        StoredHeader header;
        // The fields below are copied before `ok` is tested. That works because take_header clears
        // the header first, so after a failure they are zero and not random.
        bool ok = take_header(s, prefix.version, &header);
        group->name = header.name;
        group->modified = header.modified;
        group->built = header.built;
        group->flags = header.flags;
        group->reserved = header.reserved;
        group->version = prefix.version;
        group->prefix_word = prefix.prefix_word;
        group->glbsym = ok ? ob_glbsym_read(s, prefix.version, group->pool) : nullptr;
        // Only the texts of the pool are read, enough to look up names, and the tables behind it
        // are left alone. `complete` stays 0, which sets such a group apart from one read in full.
        group->conpool = group->glbsym ? ob_const_read_texts(s, prefix.version, group->pool) : nullptr;
        if (!ok || !tables_sound(group)) {
            free_group_record(group);
            return nullptr;
        }
        st = OB_IO_OK;
        return group;
    } catch (...) {
        st = OB_IO_BAD_TABLE;
        return nullptr;
    }
}

long QWAPI ob_group_write(obthis* s, OB_GROUP* group)
{
    try {
        if (!s || !group || !group->glbsym || !group->conpool)
            return OB_IO_WRITE_FAILED;
        ObTraceScope scope(s, OB_TRACE_STORED_FORMS, "ob_group_write");
        // The stored version is the current one, whatever version the group was read from; older
        // groups are thus brought to the present form when saved. group->version itself is not
        // changed.
        OB_GROUP_PREFIX prefix = {OB_FORMAT_VERSION, group->prefix_word, 0};
        long status = ob_write_record(s, &prefix, ob_layout_group_prefix);
        StoredHeader header;
        header_in(group, OB_FORMAT_VERSION, &header);
        if (status == OB_IO_OK)
            status = ob_write_record(s, &header, ob_layout_group_header);
        if (status == OB_IO_OK)
            status = ob_glbsym_write(s, group->glbsym);
        if (status == OB_IO_OK)
            status = ob_const_write(s, group->conpool);
        // The tables behind the pool are written up to the first one the group lacks: the
        // stored form then ends there, as the reader expects.
        unsigned long n = 0;
        const OB_GROUP_TABLE_IO* tables = ob_group_table_io(&n);
        for (unsigned long t = 0; status == OB_IO_OK && t < n && tables[t].present(group); ++t)
            status = tables[t].write(s, group);
        if (status != OB_IO_OK)
            return status;
        // Reached only when every part was written, so after a failure the group still counts as
        // new if it did before. The session's shared variables are then copied into the group, so
        // that it holds the values just stored.
        group->is_new = 0;
        ob_copy_group_shrsym_data(s, group);
        return OB_IO_OK;
    } catch (...) {
        return OB_IO_WRITE_FAILED;
    }
}

OB_LOOKUP* QWAPI ob_copy_group_shrsym_data(obthis* s, OB_GROUP* group)
{
    try {
        if (!s || !group)
            return nullptr;
        OB_LOOKUP* copy = nullptr;
        OB_GROUP_ENTRY* e = ob_group_entry(s, group->id);
        if (e && e->slot && e->slot->group == group && e->shared_symbols && e->shared_symbols->lookup &&
            group->shared_symbols) {
            // The copy is made in the group's sub-pool, so it lives as long as the group and no
            // longer depends on the session's own lookup.
            copy = ob_lookup_copy(s, e->shared_symbols->lookup, group->pool);
            group->shared_symbols->lookup = copy;
        }
        // Set even when there was nothing to copy. A null answer therefore does not by itself mean
        // that something failed.
        group->complete = 1;
        return copy;
    } catch (...) {
        return nullptr;
    }
}

OB_GROUP* QWAPI ob_read_group_from_library(obthis* s, const char* library, const char* entry, unsigned short id,
                                           unsigned long* status)
{
    return read_from_library(s, library, entry, status, [id, library, entry](obthis* s, unsigned long* st) {
        return ob_group_read(s, st, entry, library, id);
    });
}

OB_GROUP* QWAPI ob_read_group_glbsym_from_library(obthis* s, const char* library, const char* entry,
                                                  unsigned long* status)
{
    OB_GROUP* group = read_from_library(s, library, entry, status,
                                        [](obthis* s, unsigned long* st) { return ob_group_glbsym_read(s, st); });
    if (group)
        qwstg_set_pool_name(group_storage(), group->pool, entry);
    return group;
}

OB_GROUP_HEADER_INFO* QWAPI ob_read_group_header(obthis* s, const char* library, const char* entry, long* error)
{
    long local = 0;
    long& err = error ? *error : local;
    try {
        err = OB_IO_OPEN_FAILED;
        if (!s || !library || !entry || ob_open_lib_for_read(s, library) != OB_IO_OK)
            return nullptr;
        OB_GROUP_PREFIX prefix;
        OB_GROUP_HEADER_INFO* info = nullptr;
        err = ob_open_entry_header_for_read(s, entry, &prefix);
        if (err == OB_IO_OK && prefix.version < OB_FORMAT_OLDEST)
            err = OB_IO_TOO_OLD;
        if (err == OB_IO_OK) {
            // The header alone, through the read buffer so that the one header reader widens it.
            unsigned char bytes[sizeof(StoredHeader)];
            // Must equal the size that take_header picks for the same version: exactly this many
            // bytes are read and offered to it as the whole buffer.
            const unsigned long size = prefix.version <= OB_FORMAT_OLD_GLBSYM_MAX     ? 12ul
                                       : prefix.version <= OB_FORMAT_POOL_OLD_MAP_MAX ? 14ul
                                                                                      : 16ul;
            StoredHeader header;
            if (ob_read_entry_into_buff(s, bytes, size) != size) {
                err = OB_IO_BAD_TABLE;
            } else {
                s->read_buffer2 = nullptr;
                // The local array takes the place of the session's buffer only while take_header
                // runs. The old pointer must be back before ob_close_entry below, which would
                // otherwise hand stack memory to qwstg_fee.
                unsigned char* saved = s->read_buffer;
                s->read_buffer = bytes;
                s->read_pos = 0;
                s->read_len = size;
                bool ok = take_header(s, prefix.version, &header);
                s->read_buffer = saved;
                s->read_pos = s->read_len = 0;
                // The result is allocated in the session's temporary pool and lives no longer than
                // that pool's contents.
                info = ok ? static_cast<OB_GROUP_HEADER_INFO*>(
                                qwstg_alc(s->storage, sizeof(OB_GROUP_HEADER_INFO), s->temp_pool))
                          : nullptr;
                if (info)
                    *info = {prefix.version, header.name,  header.modified,
                             header.built,   header.flags, header.reserved};
                err = info ? OB_IO_OK : OB_IO_BAD_TABLE;
            }
        }
        ob_close_entry(s);
        ob_close_lib(s);
        return info;
    } catch (...) {
        return nullptr;
    }
}

long QWAPI ob_save_group_to_library(obthis* s, const char* library, unsigned short id, long with_source,
                                    const char* comment)
{
    try {
        if (!s || !library)
            return OB_IO_OPEN_FAILED;
        ObTraceScope scope(s, OB_TRACE_GROUPS, "ob_save_group_to_library");
        OB_GROUP* group = ob_get_group(s, id);
        OB_GROUP_ENTRY* e = ob_group_entry(s, id);
        // A status already set in the session is passed on, as it tells more about why the group
        // cannot be had; OB_IO_CANNOT_CREATE fills in when there is none.
        if (!group || !e || !e->entry_name)
            return s->status = s->status ? s->status : static_cast<unsigned long>(OB_IO_CANNOT_CREATE);
        const char* entry = e->entry_name;
        // During a build the target library may be open already: a held build library goes first,
        // then in build mode the executable's library. The entries are written into that one, and
        // `library` is not used.
        LMI_LIBRARY* held = s->build_library_held && s->build_library    ? s->build_library
                            : s->mode == OB_MODE_BUILD && s->exe_library ? s->exe_library
                                                                         : nullptr;
        long status = OB_IO_OK;
        if (held)
            s->open_library = held;
        else if ((status = ob_open_lib_for_write(s, library)) != OB_IO_OK)
            return s->status = static_cast<unsigned long>(status);
        status = ob_open_entry_for_write(s, entry, comment);
        if (status != OB_IO_OK) {
            _sh_dbg_out(0, "Error %d opening group entry %s\n", static_cast<int>(status), entry);
        } else {
            status = ob_group_write(s, group);
            if (status != OB_IO_OK)
                _sh_dbg_out(0, "Error %d writing group entry %s\n", static_cast<int>(status), entry);
            ob_close_entry(s);
        }
        if (status == OB_IO_OK && with_source) {
            // The name is released with ob_free_memory below, on success and failure alike. The
            // source is written only after the group entry went well.
            char* source = ob_get_source_entry_name(s, entry);
            long r = source ? ob_open_entry_for_write(s, source, comment) : static_cast<long>(OB_IO_OPEN_FAILED);
            if (r != OB_IO_OK) {
                _sh_dbg_out(0, "Error %d opening source entry %s\n", static_cast<int>(r), source ? source : entry);
            } else {
                const char* text = ob_group_main_source(s, group);
                if (!text)
                    text = "";
                // The terminating zero is stored too, so "abc" takes 4 bytes, and a group without
                // source gets an entry of one zero byte. ob_read_group_source cuts the text at
                // that zero.
                if (ob_write(s, text, static_cast<long>(strlen(text) + 1)) != OB_IO_OK) {
                    _sh_dbg_out(0, "Error writing source entry %s\n", source);
                    r = OB_IO_WRITE_FAILED;
                }
                ob_close_entry(s);
            }
            ob_free_memory(s, source);
            status = r;
        }
        if (status == OB_IO_OK) {
            // The property entry goes with the group's property object; without one it is deleted.
            const char* name = ob_conpool_text(group->conpool, group->name);
            // The property entry is named after the group's name in the constant pool, not after
            // the library entry name used above.
            const std::string property = std::string(name ? name : "") + OB_PROPERTY_EXT;
            if (name && (!group->property_object || group->property_object == OB_NO_PROPERTIES)) {
                // The result is not looked at, so a group that had no property entry to begin with
                // still saves successfully.
                LMI_DeleteEntry(s->open_library, property.c_str());
            } else if (name) {
                status = ob_open_entry_for_write(s, property.c_str(), comment);
                if (status == OB_IO_OK) {
                    // This call answers 1 for success, not an OB_IO status, so it is translated
                    // here.
                    if (ob_write_group_props(s, static_cast<OB_GROUP_PROPS*>(group->property_object)) != 1)
                        status = OB_IO_WRITE_FAILED;
                    ob_close_entry(s);
                }
                if (status != OB_IO_OK)
                    _sh_dbg_out(0, "Error %d writing property entry %s\n", static_cast<int>(status),
                                property.c_str());
            }
        }
        // A held library belongs to the build and must stay open for its next entries, so the
        // session just lets go of it. Closing it here would leave the build with a dead handle.
        if (held)
            s->open_library = nullptr;
        else
            ob_close_lib(s);
        s->status = static_cast<unsigned long>(status);
        return status;
    } catch (...) {
        return OB_IO_WRITE_FAILED;
    }
}

long QWAPI ob_read_group_source(obthis* s, const char* library, const char* entry, OB_GROUP* group,
                                unsigned long* status)
{
    unsigned long local = OB_IO_OK;
    unsigned long& st = status ? *status : local;
    try {
        st = OB_IO_OPEN_FAILED;
        if (!s || !library || !entry || !group)
            return 0;
        char* source = ob_get_source_entry_name(s, entry);
        if (!source || ob_open_lib_for_read(s, library) != OB_IO_OK) {
            ob_free_memory(s, source);
            return 0;
        }
        long r = ob_open_entry_for_read(s, source);
        long stored = 0;
        if (r != OB_IO_OK) {
            st = static_cast<unsigned long>(r);
        } else {
            // The length is given because the entry's bytes need not end in a zero. For an entry
            // of "ab" and a zero the string has 3 characters here and 2 after the next line.
            std::string text(reinterpret_cast<const char*>(s->read_buffer), s->read_len);
            text = text.c_str();  // up to the terminating zero
            stored = ob_store_group_main_source(s, group, text.c_str());
            st = OB_IO_OK;
        }
        ob_close_entry(s);
        ob_close_lib(s);
        ob_free_memory(s, source);
        // The answer and the status tell different things: the status is OB_IO_OK once the entry
        // was read, while the answer is 1 only if the group also took the text.
        return stored ? 1 : 0;
    } catch (...) {
        return 0;
    }
}

void QWAPI ob_free_group_pcode(obthis* s, OB_GROUP* group)
{
    if (s && group)
        ob_clear_routlist_pcode(s, group);
}

QW_EXTERN_C_END
