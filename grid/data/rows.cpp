/* The row store: the three buffers of the definition, the row record with its header and line
 * records, appending, setting, deleting, copying and freeing rows and items, row and item status
 * and row-id lookups. Values are read and written through the item-value forms of the storage
 * mode (item_values.cpp); rows live in the storage context of the grid that owns the data. */
#include <string.h>
#include <algorithm>
#include <new>
#include <vector>
#include "foundation/foundation.h"
#include "grid/data/database.h"
#include "grid/data/item_kinds.h"
#include "grid/data/item_text.h"
#include "grid/data/row_places.h"
#include "grid/data/update.h"
#include "grid/model/hooks.h"

using namespace qw::grid::data;

namespace {

/* Growth of the primary array: a tenth of the capacity, at least 100 slots. */
constexpr int32_t kMinGrowth = 100;
/* Growth of the delete array. */
constexpr int32_t kDeleteGrowth = 10;

size_t rowBytes(const RF_DEFINITION* def)
{
    return sizeof(RF_ITEM_SLOT) * static_cast<size_t>(def->column_limit) + sizeof(RF_ROW_HEADER);
}

/* The capacity grows as the growth rules say; the array's block grows by half of what it holds
 * at least, so that a buffer filled row by row is copied a few times, not at every tenth. Slots
 * beyond the capacity are zero too. */
bool growBuffer(RF_INSTANCE* inst, RF_BUFFER& buf, int32_t capacity)
{
    RF_ROW** rows = buf.rows;
    size_t held = rows ? qwstg_sz(inst->stg, rows) / sizeof(RF_ROW*) : 0;
    size_t wanted = static_cast<size_t>(capacity);
    if (wanted > held) {
        size_t slots = held + held / 2 > wanted ? held + held / 2 : wanted;
        rows = static_cast<RF_ROW**>(qwstg_realc(inst->stg, buf.rows, sizeof(RF_ROW*) * slots, inst->stg_pool));
        if (!rows && slots > wanted)
            rows = static_cast<RF_ROW**>(
                qwstg_realc(inst->stg, buf.rows, sizeof(RF_ROW*) * (slots = wanted), inst->stg_pool));
        if (!rows)
            return false;
        memset(rows + buf.capacity, 0, sizeof(RF_ROW*) * (slots - static_cast<size_t>(buf.capacity)));
    } else {
        memset(rows + buf.capacity, 0, sizeof(RF_ROW*) * (wanted - static_cast<size_t>(buf.capacity)));
    }
    buf.rows = rows;
    buf.capacity = capacity;
    return true;
}

size_t lineRecordBytes(const RF_INSTANCE* grid)
{
    int levels = grid->group_levels > 0 ? grid->group_levels : 0;
    return offsetof(RF_LINE_RECORD, aggregates) + sizeof(void*) * static_cast<size_t>(levels ? levels : 1);
}

void initLineRecord(RF_INSTANCE* grid, RF_LINE_RECORD* line)
{
    /* the presentation converts the detail height to device units when it lays the rows out */
    line->height = grid->detail_band ? grid->detail_band->height : 0;
    line->owner = grid;
}

RF_LINE_RECORD* newLineRecord(RF_INSTANCE* grid)
{
    size_t bytes = lineRecordBytes(grid);
    auto* line = static_cast<RF_LINE_RECORD*>(qwstg_alc(grid->stg, bytes, grid->stg_pool));
    if (!line)
        return nullptr;
    memset(line, 0, bytes);
    initLineRecord(grid, line);
    return line;
}

/* Values stored with the row start on 4 bytes within the block: what every kind needs on this
 * machine, and a fetched 4-column row then fits the 128-byte size of the storage. */
constexpr size_t kValueAlign = 4;
size_t aligned(size_t n) { return (n + kValueAlign - 1) & ~(kValueAlign - 1); }

/* Small copies and clears of the row store, done inline: a fetched row's head and values are a
 * few dozen bytes, which the C library's memset and memcpy, called through the import table,
 * cost more to reach than to write. The loops stay loops (not calls of those functions again). */
__attribute__((optimize("no-tree-loop-distribute-patterns"))) void clearWords(void* at, size_t bytes)
{
    auto* word = static_cast<uint32_t*>(at);
    for (size_t i = 0; i < bytes / sizeof(uint32_t); ++i)
        word[i] = 0;
    auto* rest = reinterpret_cast<char*>(word + bytes / sizeof(uint32_t));
    for (size_t i = 0; i < bytes % sizeof(uint32_t); ++i)
        rest[i] = 0;
}

/* Values up to this size are copied inline. */
constexpr size_t kInlineCopy = 64;

__attribute__((optimize("no-tree-loop-distribute-patterns"))) void copyBytes(char* to, const char* from,
                                                                             size_t bytes)
{
    size_t i = 0;
    for (; i + sizeof(uint32_t) <= bytes; i += sizeof(uint32_t)) {
        uint32_t word;
        memcpy(&word, from + i, sizeof word);
        memcpy(to + i, &word, sizeof word);
    }
    for (; i < bytes; ++i)
        to[i] = from[i];
}

/* Row blocks are asked for in the size the storage makes the block in, so that the block says it
 * holds what it does and the row of the next retrieve that takes it may be a few bytes longer;
 * larger rows, heap blocks of their own, in steps of 32 bytes. Blocks of 56, 120 and 184 bytes
 * begin a cache line, and a row's slots, header and first values then lie in one. */
size_t blockBytes(size_t bytes)
{
    if (bytes <= qw::storage::kLargestSmall)
        return qw::storage::small_block_bytes(bytes);
    return (bytes + 31) & ~size_t{31};
}

void freeRowParts(RF_INSTANCE* inst, RF_ROW** rows, int32_t index);

/* The last retrieve's rows are made ready for refilling this many at a time, in one pass that
 * asks for their memory ahead: one row at a time, between two fetches, each would wait for memory
 * on its own. The rows of a batch stay in the cache until the fetch reaches them. */
constexpr int32_t kReuseBatch = 64;

/* Asks for every cache line of a row block of about bytes (with the storage's record of the block
 * just before it), which the refill reads and then writes whole; see rfRowPrefetch. */
inline void prefetchRowBlock(const RF_ROW* row, size_t bytes)
{
    constexpr int kLine = 64;
    constexpr int kStorageRecord = static_cast<int>(qw::storage::kSmallRecordBytes);
    if (!row)
        return;
    const char* at = reinterpret_cast<const char*>(row);
    for (int offset = -kStorageRecord; offset < static_cast<int>(bytes); offset += kLine)
        asm volatile("prefetcht0 %0" : : "m"(at[offset]));
    asm volatile("prefetcht0 %0" : : "m"(at[bytes - 1]));
}

/* Frees the parts of the last retrieve's rows [first, first + kReuseBatch) and clears their item
 * slots, so that freeing their parts again finds none; bytes is about the size of a row block. */
void prepareReuseRows(RF_INSTANCE* inst, int32_t first, size_t bytes)
{
    RF_BUFFER& last = inst->definition->reuse;
    const int32_t end = first + kReuseBatch < last.count ? first + kReuseBatch : last.count;
    const int limit = inst->definition->column_limit;
    for (int32_t r = first; r < end; ++r) {
        if (r + kRowPrefetchDistance < end)
            prefetchRowBlock(last.rows[r + kRowPrefetchDistance], bytes);
        RF_ROW* row = last.rows[r];
        if (!row)
            continue;
        freeRowParts(inst, last.rows, r);
        for (int c = 1; c < limit; ++c)
            row->items[c] = 0;
    }
}

/* Frees rows [first, end) of the last retrieve that no new row took; their slots become null. */
void freeReuseRows(RF_INSTANCE* inst, int32_t first, int32_t end);

/* The block of the next row of the last retrieve, its parts freed, when it holds bytes; null
 * when no such row is left or it is too small (then freed). */
RF_ROW* takeReusedRow(RF_INSTANCE* inst, size_t bytes)
{
    RF_DEFINITION* def = inst->definition;
    RF_BUFFER& last = def->reuse;
    while (def->reuse_next < last.count) {
        int32_t index = def->reuse_next++;
        if (index % kReuseBatch == 0)
            prepareReuseRows(inst, index, bytes);
        RF_ROW* row = last.rows[index];
        if (!row)
            continue;
        last.rows[index] = nullptr;
        if (qwstg_sz(inst->stg, row) >= bytes)
            return row;
        qwstg_fee(inst->stg, row);
        return nullptr;
    }
    return nullptr;
}

/* The next block of the fetch's run when it has the size (a new run when the last is used up);
 * null for a row of another size or when memory ran out. */
RF_ROW* takeRunBlock(RF_INSTANCE* inst, RF_ROW_RUN& run, size_t size)
{
    if (run.next >= run.count) {
        run.size = size;
        run.next = 0;
        run.count = qwstg_alc_run(inst->stg, size, kRowRunBlocks, inst->stg_pool, run.blocks);
    }
    return run.next < run.count && run.size == size ? static_cast<RF_ROW*>(run.blocks[run.next++]) : nullptr;
}

/* ---- The rows' hot records (RF_ROW_HOT): chunks of the data owner's storage that never move,
 * records of one size (hot_record) taken in order and given back to a free list, so that the
 * records of rows made one after another lie one after another. */
constexpr int32_t kHotChunkFirst = 64;
constexpr int32_t kHotChunkMost = 16384;
constexpr size_t kLineBytes = 64;

/* A freed row's record (its header points here once the record went back): zero, written by none. */
RF_ROW_HOT noHot;

/* The bytes of the hot record of a row made now: its head, the marks and the places. */
size_t hotBytesWanted(const RF_DEFINITION* def)
{
    const size_t bytes = RF_HOT_HEAD + 4u * def->spot_words;
    return bytes < sizeof(RF_ROW_HOT) ? sizeof(RF_ROW_HOT) : bytes;
}

/* Gives the chunks back to the storage once no record of them is in use. */
void hotChunksFree(RF_INSTANCE* owner)
{
    RF_DEFINITION* def = owner->definition;
    if (def->hot_live)
        return;
    for (void* chunk = def->hot_chunks; chunk;) {
        void* next = *static_cast<void**>(chunk);
        qwstg_fee(owner->stg, chunk);
        chunk = next;
    }
    def->hot_chunks = def->hot_free = nullptr;
    def->hot_next = def->hot_end = nullptr;
    def->hot_chunk_records = 0;
    def->hot_record = 0;
}

/* The first record of a chunk. */
char* hotChunkRecords(void* chunk)
{
    return reinterpret_cast<char*>((reinterpret_cast<uintptr_t>(chunk) + 2 * sizeof(void*) + kLineBytes - 1) &
                                   ~(kLineBytes - 1));
}

/* Gives back the chunks none of whose records is in use (after a retrieve that made fewer rows
 * than the last, whose records went to the free list): the free list then holds the records of
 * the chunks kept, in the order it had. */
void hotChunksTrim(RF_INSTANCE* owner)
{
    RF_DEFINITION* def = owner->definition;
    if (!def->hot_live) {
        hotChunksFree(owner);
        return;
    }
    if (!def->hot_chunks || !def->hot_record)
        return;
    struct Chunk {
        char* chunk;
        char* first;
        char* end;
        int32_t unused;
    };
    try {
        std::vector<Chunk> chunks;
        for (void* c = def->hot_chunks; c; c = *static_cast<void**>(c)) {
            char* first = hotChunkRecords(c);
            chunks.push_back({static_cast<char*>(c), first,
                              first + def->hot_record * static_cast<size_t>(static_cast<int32_t*>(c)[1]), 0});
        }
        if (chunks.size() < 2)
            return;
        std::sort(chunks.begin(), chunks.end(), [](const Chunk& a, const Chunk& b) { return a.first < b.first; });
        /* a chunk none of whose records is in use */
        auto unused = [&](const Chunk& c) { return c.unused == (c.end - c.first) / def->hot_record; };
        auto chunkOf = [&](const char* at) -> Chunk* {
            auto it = std::upper_bound(chunks.begin(), chunks.end(), at,
                                       [](const char* a, const Chunk& c) { return a < c.first; });
            return it == chunks.begin() || at >= (it - 1)->end ? nullptr : &*(it - 1);
        };
        for (void* f = def->hot_free; f; f = *static_cast<void**>(f))
            if (Chunk* c = chunkOf(static_cast<char*>(f)))
                ++c->unused;
        Chunk* tail = def->hot_next ? chunkOf(def->hot_next) : nullptr;
        if (tail)
            tail->unused += static_cast<int32_t>((tail->end - def->hot_next) / def->hot_record);
        bool any = false;
        for (Chunk& c : chunks)
            if (unused(c))
                any = true;
        if (!any)
            return;
        /* the free list without the records of the chunks that go, then the chunks */
        void** link = &def->hot_free;
        for (void* f = def->hot_free; f; f = *static_cast<void**>(f)) {
            const Chunk* c = chunkOf(static_cast<char*>(f));
            if (c && unused(*c))
                continue;
            *link = f;
            link = static_cast<void**>(f);
        }
        *link = nullptr;
        if (tail && unused(*tail))
            def->hot_next = def->hot_end = nullptr;
        def->hot_chunks = nullptr;
        for (auto c = chunks.rbegin(); c != chunks.rend(); ++c) {
            if (unused(*c)) {
                qwstg_fee(owner->stg, c->chunk);
                continue;
            }
            *reinterpret_cast<void**>(c->chunk) = def->hot_chunks;
            def->hot_chunks = c->chunk;
        }
    } catch (const std::bad_alloc&) {
        /* the chunks stay */
    }
}

/* A zeroed hot record of the definition's size for a new row of the data owner, or null. */
RF_ROW_HOT* newHot(RF_INSTANCE* owner)
{
    RF_DEFINITION* def = owner->definition;
    const size_t bytes = def->hot_record;
    char* at;
    if (def->hot_free) {
        at = static_cast<char*>(def->hot_free);
        def->hot_free = *reinterpret_cast<void**>(at);
    } else {
        if (def->hot_next + bytes > def->hot_end || !def->hot_next) {
            const int32_t records = def->hot_chunk_records ? (def->hot_chunk_records < kHotChunkMost
                                                                  ? def->hot_chunk_records * 2
                                                                  : kHotChunkMost)
                                                           : kHotChunkFirst;
            /* the chunk's link and count of records, then the records from a cache line's start */
            char* chunk = static_cast<char*>(
                qwstg_alc(owner->stg, 2 * kLineBytes + bytes * static_cast<size_t>(records), owner->stg_pool));
            if (!chunk)
                return nullptr;
            *reinterpret_cast<void**>(chunk) = def->hot_chunks;
            reinterpret_cast<int32_t*>(chunk)[1] = records;
            def->hot_chunks = chunk;
            def->hot_chunk_records = records;
            def->hot_next = hotChunkRecords(chunk);
            def->hot_end = def->hot_next + bytes * static_cast<size_t>(records);
        }
        at = def->hot_next;
        def->hot_next += bytes;
    }
    clearWords(at, bytes);
    ++def->hot_live;
    return reinterpret_cast<RF_ROW_HOT*>(at);
}

/* The row's hot record goes back to the definition's free list (once: its header then points at
 * a record of none, of no bytes). */
void freeHot(RF_INSTANCE* owner, RF_ROW_HEADER* h)
{
    if (!h || h->hot == &noHot || !h->hot)
        return;
    RF_DEFINITION* def = owner->definition;
    *reinterpret_cast<void**>(h->hot) = def->hot_free;
    def->hot_free = h->hot;
    --def->hot_live;
    h->hot = &noHot;
    h->hot_bytes = 0;
}

/* The places of the fixed-size values in the rows (RF_DEFINITION.spots), made for the columns
 * when they were not yet. The first word of the places is the row's word of marks: the values in
 * their places and the originals kept (see keptMarks). */
void makeSpots(RF_DEFINITION* def)
{
    if (def->spots_columns == def->columns)
        return;
    rfDirectRoadsClose(def);
    unsigned words = 1;
    for (int c = 0; c <= RF_SPOT_COLUMNS; ++c) {
        def->spots[c] = RF_NO_SPOT;
        size_t bytes = c >= 1 && c < def->column_limit ? rfFixedItemSize(def->columns[c].coltype) : 0;
        if (bytes) {
            def->spots[c] = static_cast<uint8_t>(words);
            words += static_cast<unsigned>(bytes / 4);
        }
    }
    def->spot_words = static_cast<uint8_t>(words > 1 ? words : 0);
    def->spots_columns = def->columns;
}

/* The definition's hot records are of the size its rows' places need: chunks of another size go
 * once no record of them is in use; while rows of the old size live, rows made now have no places
 * (spots_missing) where theirs would not fit. */
void fitHotRecords(RF_INSTANCE* owner)
{
    RF_DEFINITION* def = owner->definition;
    const size_t wanted = hotBytesWanted(def);
    if (def->hot_record == wanted)
        return;
    if (!def->hot_live)
        hotChunksFree(owner);
    if (!def->hot_record) {
        def->hot_record = static_cast<uint16_t>(wanted);
    } else if (def->hot_record < wanted && !def->spots_missing) {
        def->spots_missing = 1;
        rfDirectRoadsClose(def);
    }
}

} // namespace

void rfDirectRoadsMake(RF_DEFINITION* def)
{
    rfDirectRoadsClose(def);
    def->roads_made = 1;
    /* rows shared with another grid are written through the setters' frame, rows on disk or made
     * without the places have none to write into */
    if (def->share_owner || def->share_list || def->storage_mode == RF_STORAGE_DISK || def->spots_missing ||
        !def->columns || def->spots_columns != def->columns)
        return;
    for (int c = 1; c <= RF_SPOT_COLUMNS && c < def->column_limit; ++c) {
        const RF_COLUMN& col = def->columns[c];
        if (def->spots[c] == RF_NO_SPOT)
            continue;
        int kind;
        switch (col.coltype) {
        case RF_COLTYPE_LONG:
        case RF_COLTYPE_ULONG: kind = RF_ROAD_LONG; break;
        case RF_COLTYPE_NUMBER: kind = RF_ROAD_NUMBER; break;
        case RF_COLTYPE_REAL: kind = RF_ROAD_REAL; break;
        case RF_COLTYPE_DECIMAL: kind = RF_ROAD_DECIMAL; break;
        case RF_COLTYPE_DATE:
        case RF_COLTYPE_TIME:
        case RF_COLTYPE_DATETIME: kind = RF_ROAD_TIME; break;
        default: continue;
        }
        /* a row made here has its header after the slots and its places in its hot record */
        static_assert(RF_HOT_HEAD + 4 * (1 + 4 * RF_SPOT_COLUMNS) <= RF_ROAD_PLACE,
                      "a road's word holds the farthest place");
        const size_t header_words = static_cast<size_t>(def->column_limit);
        if (header_words >> (32 - RF_ROAD_HEADER_SHIFT))
            break; /* rows of some sixteen thousand columns: beyond what the road's word holds */
        def->roads[kind] |= 1u << c;
        /* shown also where no display object shows it but a computed field reads it (its objects) */
        const bool shown = col.object || (col.objects && col.objects->count);
        def->road_words[c] = static_cast<uint32_t>(header_words) << RF_ROAD_HEADER_SHIFT |
                             (col.flags & RF_COLF_KEY ? RF_ROAD_KEY : 0u) | (shown ? RF_ROAD_SHOWN : 0u) |
                             static_cast<uint32_t>(RF_HOT_HEAD + 4u * def->spots[c]);
    }
}

namespace {
/* Whether a column object of the tab order shows the column: a set of it on the current row,
 * where that object is the current column, reloads the in-place editor's text (rfAfterSetItem).
 * A column no such object shows has nothing on the current row that a set there would change
 * beyond the other rows' (no display object to repaint, no editor's text). */
bool tabColumnShows(const RF_DEFINITION* def, int column)
{
    for (int16_t i = 0; def->tab_columns && i < def->tab_column_count; ++i)
        if (const RF_GOB_COLUMN* part = rfColumnPart(def->tab_columns[i]); part && part->column == column)
            return true;
    return false;
}
} // namespace

void rfQuietSetsOn(RF_INSTANCE* inst, uint8_t kind)
{
    RF_DEFINITION* def = inst->definition;
    for (int c = 0; c <= RF_SPOT_COLUMNS; ++c) {
        uint32_t word = def->road_words[c] & ~(RF_ROAD_QUIET_ALL | RF_ROAD_CURRENT_ROW);
        /* in a grid with a window the current row is left out where the editor may show the column */
        const uint32_t current = kind == RF_QUIET_UNSHOWN && tabColumnShows(def, c) ? RF_ROAD_CURRENT_ROW : 0u;
        for (int k = 0; k < RF_ROAD_KINDS; ++k)
            if (((def->roads[k] >> c) & 1) && (kind == RF_QUIET_WINDOWLESS || !(word & RF_ROAD_SHOWN)))
                word |= RF_ROAD_QUIET[k] | current;
        def->road_words[c] = word;
        /* a key column and one whose current row is left out take the word's road */
        for (int k = 0; k < RF_ROAD_KINDS; ++k)
            inst->quiet_places[k][c] = static_cast<uint16_t>(
                (word & RF_ROAD_QUIET[k]) && !(word & (RF_ROAD_KEY | RF_ROAD_CURRENT_ROW)) ? word & RF_ROAD_PLACE
                                                                                           : 0u);
    }
    def->quiet_kind = kind;
    inst->quiet_definition = def;
    inst->quiet_road = def;
    /* the rows' hot records, where the buffer has them (the set that opens the case makes them):
     * whatever moves the block from the buffer or frees it closes the case (RF_HOT_LINK) */
    RF_HOT_ROWS* const hot = def->buffers[RF_PRIMARY].hot.block;
    if (hot && hot->road != inst) {
        rfHotRoadClose(hot);
        hot->road = inst;
    }
    inst->quiet_hot = hot ? hot : &rfHotRowsClosed;
}

namespace {

/* Copies a value of one of the fixed sizes (4, 8, 12 or 16 bytes) without a call. */
inline void copyFixed(void* to, const void* from, size_t size)
{
    switch (size) {
    case 4: memcpy(to, from, 4); break;
    case 8: memcpy(to, from, 8); break;
    case 12: memcpy(to, from, 12); break;
    case 16: memcpy(to, from, 16); break;
    default: memcpy(to, from, size); break;
    }
}

/* A zeroed row with a line-record array of the definition's count and the next row id, in one
 * block with the grid's own line record and `extra` bytes for values, which *values points at;
 * other grids' line records are made by data sharing. With reuse the block of the next row of
 * the last retrieve is taken when it is large enough. */
RF_ROW* newRow(RF_INSTANCE* inst, size_t extra = 0, char** values = nullptr, bool reuse = false)
{
    RF_DEFINITION* def = inst->definition;
    uint16_t lines = def->line_record_count ? def->line_record_count : 1;
    size_t head = rowBytes(def);
    /* the places of the fixed-size values lie in the row's hot record */
    makeSpots(def);
    fitHotRecords(inst);
    const size_t spots = def->storage_mode != RF_STORAGE_DISK ? 4u * def->spot_words : 0;
    if (!spots && def->spot_words && !def->spots_missing) {
        def->spots_missing = 1;
        rfDirectRoadsClose(def);
    }
    RF_ROW_HOT* hot = newHot(inst);
    if (!hot)
        return nullptr;
    size_t parts = sizeof(RF_LINE_RECORD*) * lines + lineRecordBytes(inst);
    size_t value_at = extra ? aligned(head + parts) : head + parts;
    size_t bytes = value_at + extra;
    RF_ROW* row = nullptr;
    if (reuse && def->reuse_next < def->reuse.count)
        row = takeReusedRow(inst, bytes);
    else if (reuse && def->row_run)
        row = takeRunBlock(inst, *def->row_run, blockBytes(bytes));
    if (!row)
        row = static_cast<RF_ROW*>(qwstg_alc(inst->stg, blockBytes(bytes), inst->stg_pool));
    if (!row) {
        RF_ROW_HEADER none{};
        none.hot = hot;
        freeHot(inst, &none);
        return nullptr;
    }
    clearWords(row, value_at);
    auto* h = reinterpret_cast<RF_ROW_HEADER*>(row->items + def->column_limit);
    row->items[0] = reinterpret_cast<RF_ITEM_SLOT>(h);
    h->inner_bytes = static_cast<uint16_t>(bytes - head);
    h->hot = hot;
    h->hot_bytes = def->hot_record;
    h->lines = reinterpret_cast<RF_LINE_RECORD**>(h + 1);
    h->lines[0] = reinterpret_cast<RF_LINE_RECORD*>(h->lines + lines);
    initLineRecord(inst, h->lines[0]);
    h->row_id = ++def->row_id_counter;
    if (values)
        *values = reinterpret_cast<char*>(row) + value_at;
    return row;
}

bool validColumn(const RF_DEFINITION* def, int column) { return column >= 1 && column < def->column_limit; }

/* Frees a row's header parts and its items; the row block stays. */
void freeRowParts(RF_INSTANCE* inst, RF_ROW** rows, int32_t index)
{
    if (__atomic_load_n(&rfReadBackRuns, __ATOMIC_RELAXED))
        rfUpdateReadBackRowGone(rows[index]);
    RF_DEFINITION* def = inst->definition;
    rfRowHeaderFree(inst, rows, index);
    RF_ROW* row = rows[index];
    const RF_ROW_HEADER* h = rfRowHeader(row);
    for (int c = 1; c < def->column_limit; ++c)
        if (row->items[c] && !rfRowHolds(h, row->items[c]))
            rfItemValueFreeStored(inst, h, c, def->storage_mode, row->items[c]);
    freeHot(inst, rfRowHeader(row));
}

/* The hot records of the definition's buffer whose array rows is are in step below index at most
 * (a slot of rows[] changes at index), for the callers that hand the row store an array alone. */
void cutHotOf(RF_DEFINITION* def, RF_ROW** rows, int32_t index)
{
    for (RF_BUFFER& buf : def->buffers)
        if (buf.rows == rows)
            rfHotRowsCut(buf, index);
}

/* Frees a row's header parts, its items and the row block. */
void freeRow(RF_INSTANCE* inst, RF_ROW** rows, int32_t index)
{
    cutHotOf(inst->definition, rows, index);
    freeRowParts(inst, rows, index);
    qwstg_fee(inst->stg, rows[index]);
    rows[index] = nullptr;
}

/* Rows freed with one call of the storage, while their blocks are still at hand. */
constexpr int32_t kFreeRun = 64;

/* Frees the rows of a buffer and its array, or keeps the array (its slots zeroed, its capacity
 * kept) for rows that are stored again at once: a retrieve of many rows then grows no array. */
void freeBuffer(RF_INSTANCE* inst, RF_BUFFER& buf, bool keep_array = false)
{
    for (int32_t first = 0; first < buf.count; first += kFreeRun) {
        const int32_t end = first + kFreeRun < buf.count ? first + kFreeRun : buf.count;
        for (int32_t r = first; r < end; ++r) {
            if (r + kRowPrefetchDistance < buf.count)
                rfRowPrefetch(buf.rows[r + kRowPrefetchDistance]);
            if (buf.rows[r])
                freeRowParts(inst, buf.rows, r);
        }
        qwstg_fee_list(inst->stg, reinterpret_cast<void* const*>(buf.rows + first),
                       static_cast<unsigned long>(end - first));
    }
    rfHotRowsCut(buf, 0);
    if (keep_array && buf.rows) {
        memset(buf.rows, 0, sizeof(RF_ROW*) * static_cast<size_t>(buf.count));
        buf.count = 0;
        return;
    }
    if (buf.rows)
        qwstg_fee(inst->stg, buf.rows);
    rfHotRowsFree(inst, buf);
    buf = RF_BUFFER{};
}

/* A block for a row's originals array, of bytes, from the data owner's run of them
 * (RF_DEFINITION.originals_run; a new run when it is used up or of another size), or null when
 * memory ran out: a pass over rows just retrieved changes each first, and its arrays then cost
 * one lock of the storage per run, not one per row. The blocks no row took go back as soon as a
 * row's originals go (rfRowOriginalsFree), so that no spare block is left once no row keeps
 * originals. */
RF_ITEM_SLOT* takeOriginalsBlock(RF_INSTANCE* owner, size_t bytes)
{
    RF_ROW_RUN& run = owner->definition->originals_run;
    if (run.next >= run.count || run.size != bytes) {
        rfRowRunEnd(owner, &run);
        run.size = bytes;
        run.count = qwstg_alc_run(owner->stg, bytes, kRowRunBlocks, owner->stg_pool, run.blocks);
    }
    return run.next < run.count ? static_cast<RF_ITEM_SLOT*>(run.blocks[run.next++]) : nullptr;
}

/* The row's originals array, one entry per item slot, none kept; in a row with the places of its
 * fixed-size values (keptMarks), followed by places for their kept originals laid out as the row's
 * (originalPlace), so that the first change of a value in its place makes one block, not two. The
 * places laid (null for none, or without memory). The entries are written inline: a row's few
 * words cost the C library's memset, called through the import table, more to reach than to
 * write. */
__attribute__((optimize("no-tree-loop-distribute-patterns"))) char* makeOriginals(RF_INSTANCE* inst,
                                                                                  RF_ROW_HEADER* h)
{
    const RF_DEFINITION* def = inst->definition;
    const size_t entries = sizeof(RF_ITEM_SLOT) * static_cast<size_t>(def->column_limit);
    const size_t places = def->storage_mode != RF_STORAGE_DISK && keptMarks(def, h) ? 4u * (def->spot_words - 1u) : 0;
    RF_ITEM_SLOT* originals = h->originals = takeOriginalsBlock(inst, entries + places);
    if (!originals)
        return nullptr;
    for (int c = 0; c < def->column_limit; ++c)
        originals[c] = RF_NO_ORIGINAL;
    return places ? reinterpret_cast<char*>(originals) + entries : nullptr;
}

/* The place of the column's kept original in the row's originals array (makeOriginals), or null
 * where the array has none (it was made otherwise, or the column's value has no place). */
char* originalPlace(RF_INSTANCE* inst, RF_ROW_HEADER* h, int column)
{
    const RF_DEFINITION* def = inst->definition;
    const int w = spotWords(def, column);
    if (w < 1 || !h->originals || !keptMarks(def, h))
        return nullptr;
    const size_t entries = sizeof(RF_ITEM_SLOT) * static_cast<size_t>(def->column_limit);
    if (qwstg_sz(inst->stg, h->originals) < entries + 4u * (def->spot_words - 1u))
        return nullptr;
    return reinterpret_cast<char*>(h->originals) + entries + 4 * (w - 1);
}

/* The item change shared by the set operations: key-changed bit, the originals array, modified
 * bit and the change counter; the caller places the value. */
void markChange(RF_INSTANCE* inst, RF_ROW_HEADER* h, int column)
{
    RF_DEFINITION* def = inst->definition;
    bool is_new = h->status() & RF_ROWF_NEW;
    if (!is_new && (def->columns[column].flags & RF_COLF_KEY))
        h->status() |= RF_ROWF_KEY_CHANGED;
    if (!is_new && !h->originals)
        makeOriginals(inst, h);
    h->status() |= RF_ROWF_MODIFIED;
    ++h->change_count();
    if (inst->state_table)
        rfStateTableCountStore(inst, h);
}

/* Appends a new row to the buffer of the owner inst (see newRow), placed below the last one. */
RF_ROW* appendRow(RF_INSTANCE* inst, RF_BUFFER& buf, int buffer, size_t extra = 0, char** values = nullptr)
{
    RF_DEFINITION* def = inst->definition;
    int32_t index = buf.count;
    if (index >= buf.capacity) {
        int32_t growth = buffer != RF_PRIMARY           ? kDeleteGrowth
                         : buf.capacity / 10 > kMinGrowth ? buf.capacity / 10
                                                          : kMinGrowth;
        if (!growBuffer(inst, buf, buf.capacity + growth))
            return nullptr;
    }
    RF_ROW* row = newRow(inst, extra, values, buffer == RF_PRIMARY);
    if (!row)
        return nullptr;
    RF_LINE_RECORD* line = rfRowHeader(row)->lines[0];
    if (index > 0) {
        RF_LINE_RECORD* previous = rfRowHeader(buf.rows[index - 1])->lines[0];
        int per_line = inst->rows_per_detail > 1 ? inst->rows_per_detail : 1;
        line->y = previous->y + (per_line == 1 || index % per_line == 0 ? previous->height : 0);
    }
    buf.rows[index] = row;
    if (RF_HOT_ROWS* hot = buf.hot.block; hot && hot->count == index && index < hot->capacity)
        hot->rows[hot->count++] = rfRowHeader(row)->hot;
    ++buf.count;
    if (buffer == RF_PRIMARY && (inst->view_flags2 & RF_VIEW2_NESTED_CHILD))
        ++def->nested_row_count;
    return row;
}

/* Values larger than this together are stored in blocks of their own. */
constexpr size_t kMaxInnerValues = 32768;

RF_ROW* rowOf(RF_INSTANCE* inst, int buffer, int32_t index)
{
    RF_BUFFER* buf = rfBuffer(inst, buffer);
    return buf && index >= 0 && index < buf->count ? buf->rows[index] : nullptr;
}

} // namespace

RF_LINE_RECORD* rfLineRecordNew(RF_INSTANCE* grid) { return newLineRecord(grid); }

bool rfHotRowsMake(RF_INSTANCE* owner, RF_BUFFER& buf)
{
    if (buf.hot.count() >= buf.count)
        return true;
    /* not for rows that stand in the buffer's own (a graph's load, a comparison of rows): the pass
     * puts the count of the buffer's own records back when it ends */
    if (owner->rows_lent || owner->row_stand_in)
        return false;
    if (buf.hot.capacity() < buf.capacity) {
        /* a block that moves closes the quiet case reading it first (its grid's record keeps no
         * address of a block gone) */
        RF_HOT_ROWS* const old = buf.hot.block;
        rfHotRoadClose(old);
        auto* hot = static_cast<RF_HOT_ROWS*>(
            qwstg_realc(owner->stg, old, rfHotRowsBytes(buf.capacity), owner->stg_pool));
        if (!hot)
            return false;
        if (!old)
            hot->count = 0;
        hot->capacity = buf.capacity;
        hot->road = nullptr;
        buf.hot.block = hot; /* the old block's case closed above, the new one read by none */
    }
    RF_HOT_ROWS* const hot = buf.hot.block;
    for (int32_t r = hot->count; r < buf.count; ++r) {
        if (r + kRowPrefetchDistance < buf.count)
            rfRowPrefetch(buf.rows[r + kRowPrefetchDistance]);
        const RF_ROW_HEADER* h = rfRowHeader(buf.rows[r]);
        hot->rows[r] = h ? h->hot : &noHot;
    }
    hot->count = buf.count;
    return true;
}

void rfHotRowsFree(RF_INSTANCE* owner, RF_BUFFER& buf)
{
    RF_HOT_ROWS* const hot = buf.hot.block;
    buf.hot = nullptr; /* closes the quiet case reading it, before it goes */
    if (hot)
        qwstg_fee(owner->stg, hot);
}

void rfRowFree(RF_INSTANCE* inst, RF_ROW** rows, int32_t index) { freeRow(rfDataOwner(inst), rows, index); }

RF_QUERY_ASIDE::RF_QUERY_ASIDE(RF_INSTANCE* inst) : instance(inst), active(false)
{
    if (!inst || !rfIsInstance(inst))
        return;
    RF_QUERY_ASIDE checked(inst, RF_CHECKED);
    active = checked.active;
    checked.active = false;
}

RF_QUERY_ASIDE::RF_QUERY_ASIDE(RF_INSTANCE* inst, RF_CHECKED_GRID) : instance(inst), active(false)
{
    const RF_MODEL_HOOKS& hooks = rfModelHooks();
    if (!(inst->state_flags & RF_STATE_QUERY_MODE) || !hooks.query_mode)
        return;
    hooks.query_mode(inst, 0, 0);
    active = !(inst->state_flags & RF_STATE_QUERY_MODE);
}

RF_QUERY_ASIDE::~RF_QUERY_ASIDE()
{
    if (active && rfIsInstance(instance) && !(instance->state_flags & RF_STATE_QUERY_MODE))
        rfModelHooks().query_mode(instance, 1, 0);
}

RF_BUFFER* rfBuffer(RF_INSTANCE* inst, int buffer)
{
    if (!inst || !inst->definition || buffer < RF_PRIMARY || buffer >= RF_BUFFER_COUNT)
        return nullptr;
    return &rfDataOwner(inst)->definition->buffers[buffer];
}

RF_ROW** rfPrimaryRowArray(RF_DEFINITION* def) { return def ? def->buffers[RF_PRIMARY].rows : nullptr; }

int32_t rfRowAlloc(RF_INSTANCE* inst, RF_ROW** rows, int32_t index)
{
    inst = rfDataOwner(inst);
    RF_ROW* row = newRow(inst);
    if (!row)
        return -1;
    cutHotOf(inst->definition, rows, index);
    rows[index] = row;
    return index;
}

int rfRowStoreItem(RF_INSTANCE* inst, int32_t index, int column, void* value)
{
    return rfBufferStoreItem(inst, RF_PRIMARY, index, column, value);
}

int rfBufferStoreItem(RF_INSTANCE* inst, int buffer, int32_t index, int column, void* value)
{
    /* the rows of query mode's criteria are stored while the grid is in query mode or switching */
    const bool criteria = (inst->state_flags | rfDataOwner(inst)->state_flags) &
                          (RF_STATE_QUERY_MODE | RF_STATE_QUERY_ROWS);
    inst = rfDataOwner(inst);
    RF_DEFINITION* def = inst->definition;
    /* a refusal frees the value, as the disk storage's refusal does (rfItemValueStore) */
    auto refuse = [&] {
        if (value)
            qwstg_fee(inst->stg, value);
        return 0;
    };
    if (buffer < RF_PRIMARY || buffer >= RF_BUFFER_COUNT)
        return refuse();
    RF_BUFFER& buf = def->buffers[buffer];
    /* a row beyond the count would leave rows missing in between */
    if (index < 0 || index > buf.count || !validColumn(def, column))
        return refuse();
    if (index == buf.count && !appendRow(inst, buf, buffer))
        return refuse();
    RF_ROW* row = buf.rows[index];
    RF_ROW_HEADER* h = rfRowHeader(row);
    const RF_ITEM_SLOT old = row->items[column];
    /* a fixed-size value of a data row moves into its place in the hot record, as a whole row's
     * would lie, and its block is freed; the rows of query mode's criteria hold texts in columns
     * of any type, so there the block is stored as it is */
    char* spot = value && !criteria ? spotOf(def, h, column) : nullptr;
    const size_t size = spot ? rfFixedItemSize(def->columns[column].coltype) : 0;
    const bool kept_there = spot && h->originals && h->originals[column] == reinterpret_cast<RF_ITEM_SLOT>(spot);
    if (spot && !kept_there && !rfRowHolds(h, value) && qwstg_sz(inst->stg, value) >= size) {
        copyFixed(spot, value, size);
        qwstg_fee(inst->stg, value);
        row->items[column] = reinterpret_cast<RF_ITEM_SLOT>(spot); /* in memory */
        rfItemInPlace(h, column);
    } else if (!rfItemValueStore(inst, def->storage_mode, buf.rows, index, column, value)) {
        return 0; /* a full disk: the item keeps what it held */
    }
    /* the value stored over goes, unless it is the row's kept original */
    if (old && old != row->items[column] && old != reinterpret_cast<RF_ITEM_SLOT>(value) &&
        !(h->originals && h->originals[column] == old))
        rfItemValueFreeStored(inst, h, column, def->storage_mode, old);
    ++h->change_count();
    rfStateTableCountStore(inst, rfRowHeader(row));
    return 1;
}

int rfBufferAppendRow(RF_INSTANCE* inst, int buffer, const RF_ROW_VALUE* values, int count)
{
    inst = rfDataOwner(inst);
    RF_DEFINITION* def = inst->definition;
    if (buffer < RF_PRIMARY || buffer >= RF_BUFFER_COUNT || count <= 0)
        return 0;
    makeSpots(def);
    /* a fixed-size value goes into its place in the hot record */
    auto spotted = [def](const RF_ROW_VALUE& v) {
        return v.data && !v.text && spotWords(def, v.column) >= 0 && v.size == rfFixedItemSize(def->columns[v.column].coltype);
    };
    size_t extra = 0;
    for (int i = 0; i < count; ++i) {
        if (!validColumn(def, values[i].column))
            return 0;
        /* a value of a fixed-size column is of that size (see rfBufferStoreItem) */
        const unsigned fixed = rfFixedItemSize(def->columns[values[i].column].coltype);
        if (values[i].data && fixed && (values[i].text || values[i].size != fixed))
            return 0;
        if (values[i].data && !spotted(values[i]))
            extra += aligned(values[i].size + (values[i].text ? 1 : 0));
    }
    RF_BUFFER& buf = def->buffers[buffer];
    bool inner = def->storage_mode != RF_STORAGE_DISK && extra <= kMaxInnerValues;
    char* at = nullptr;
    RF_ROW* row = appendRow(inst, buf, buffer, inner ? extra : 0, &at);
    if (!row)
        return 0;
    RF_ROW_HEADER* h = rfRowHeader(row);
    int32_t index = buf.count - 1;
    for (int i = 0; i < count; ++i) {
        const RF_ROW_VALUE& v = values[i];
        char* value = nullptr;
        if (spotted(v)) {
            value = spotOf(def, h, v.column);
            copyFixed(value, v.data, v.size);
            row->items[v.column] = reinterpret_cast<RF_ITEM_SLOT>(value); /* in memory */
            rfItemInPlace(h, v.column);
            continue;
        }
        if (v.data) {
            size_t bytes = v.size + (v.text ? 1 : 0);
            if (inner) {
                value = at;
                at += aligned(bytes);
            } else {
                /* without memory the item stays null */
                value = static_cast<char*>(qwstg_alc(inst->stg, bytes, inst->stg_pool));
            }
            if (value) {
                switch (v.size) { /* the fixed kinds without a call */
                case 4: memcpy(value, v.data, 4); break;
                case 8: memcpy(value, v.data, 8); break;
                case 12: memcpy(value, v.data, 12); break;
                default:
                    if (v.size <= kInlineCopy)
                        copyBytes(value, static_cast<const char*>(v.data), v.size);
                    else
                        memcpy(value, v.data, v.size);
                    break;
                }
                if (v.text)
                    value[v.size] = 0;
            }
        }
        if (inner) {
            row->items[v.column] = reinterpret_cast<RF_ITEM_SLOT>(value); /* in memory */
        } else if (!rfItemValueStore(inst, def->storage_mode, buf.rows, index, v.column, value)) {
            /* a full disk: no row rather than one with a value missing */
            rfBufferDropLastRow(inst, buffer);
            return 0;
        }
    }
    h->change_count() += count; /* one change per item stored, as rfBufferStoreItem counts */
    if (inst->state_table)
        for (int i = 0; i < count; ++i)
            rfStateTableCountStore(inst, h);
    return 1;
}

int32_t rfBufferMoveRow(RF_INSTANCE* inst, int from, int32_t index, int to)
{
    inst = rfDataOwner(inst);
    RF_BUFFER* source = rfBuffer(inst, from);
    RF_BUFFER* target = rfBuffer(inst, to);
    if (!source || !target || index < 0 || index >= source->count)
        return -1;
    if (source == target)
        return index;
    if (target->count >= target->capacity && !growBuffer(inst, *target, target->capacity + kDeleteGrowth))
        return -1;
    RF_ROW* row = source->rows[index];
    memmove(source->rows + index, source->rows + index + 1, sizeof(RF_ROW*) * static_cast<size_t>(source->count - index - 1));
    source->rows[--source->count] = nullptr;
    rfHotRowRemoved(*source, index);
    RF_ROW_HEADER* h = rfRowHeader(row);
    if (to == RF_DELETE)
        h->status() |= RF_ROWF_DELETED;
    else if (from == RF_DELETE)
        h->status() &= static_cast<uint16_t>(~RF_ROWF_DELETED);
    target->rows[target->count] = row;
    rfHotRowInserted(*target, target->count, h);
    return target->count++;
}

void rfBufferDropLastRow(RF_INSTANCE* inst, int buffer)
{
    RF_BUFFER* buf = rfBuffer(inst, buffer);
    if (!buf || buf->count <= 0)
        return;
    inst = rfDataOwner(inst);
    if (buf->rows[buf->count - 1])
        freeRow(inst, buf->rows, buf->count - 1);
    --buf->count;
    rfHotRowsCut(*buf, buf->count);
    if (buffer == RF_PRIMARY && (inst->view_flags2 & RF_VIEW2_NESTED_CHILD) && inst->definition->nested_row_count > 0)
        --inst->definition->nested_row_count;
}

int rfRowSetItem(RF_INSTANCE* inst, int32_t index, int column, void* value)
{
    RF_INSTANCE* owner = rfDataOwner(inst);
    RF_DEFINITION* def = owner->definition;
    RF_BUFFER& buf = def->buffers[RF_PRIMARY];
    if (index < 0 || index >= buf.count || !validColumn(def, column))
        return 0;
    if (owner != inst && value) {
        /* the value belongs in the storage of the grid that holds the rows */
        void* copy = rfItemValueCopy(owner, column, value);
        qwstg_fee(inst->stg, value);
        value = copy;
    }
    RF_ROW* row = buf.rows[index];
    RF_ROW_HEADER* h = rfRowHeader(row);
    /* the first change of a row not new makes its originals array first: without memory for it
     * the row and its value stay as they were */
    if (!h->originals && !(h->status() & RF_ROWF_NEW) && (makeOriginals(owner, h), !h->originals)) {
        if (value && !rfRowHolds(h, value))
            qwstg_fee(owner->stg, value);
        return 0;
    }
    /* with disk storage the value is written before the row changes: a failed write (a full disk)
     * leaves the row, its change marks and its original as they were */
    RF_ITEM_SLOT written = 0;
    if (value && onDisk(owner, column, def->storage_mode)) {
        written = rfDiskValueWrite(owner, value, column);
        if (!rfRowHolds(h, value))
            qwstg_fee(owner->stg, value);
        if (!written)
            return 0;
    }
    markChange(owner, h, column);
    if (!(h->status() & RF_ROWF_NEW) && h->originals && h->originals[column] == RF_NO_ORIGINAL)
        h->originals[column] = row->items[column]; /* the first original, in its stored form */
    else
        rfItemValueFreeStored(owner, h, column, def->storage_mode, row->items[column]);
    if (written) {
        row->items[column] = written;
        rfItemLeavesPlace(h, column);
    } else {
        rfItemValueStore(owner, def->storage_mode, buf.rows, index, column, value);
    }
    return 1;
}

int rfRowSetFixedItem(RF_INSTANCE* inst, int32_t index, int column, const void* bytes, size_t size)
{
    RF_INSTANCE* owner = rfDataOwner(inst);
    RF_DEFINITION* def = owner->definition;
    RF_BUFFER& buf = def->buffers[RF_PRIMARY];
    if (index < 0 || index >= buf.count || !validColumn(def, column))
        return 0;
    RF_ROW* row = buf.rows[index];
    RF_ROW_HEADER* h = rfRowHeader(row);
    const RF_ITEM_SLOT current = row->items[column];
    /* the first change of a retrieved row keeps the current value as the original */
    const bool keeps_current = !(h->status() & RF_ROWF_NEW) &&
                               (!h->originals || h->originals[column] == RF_NO_ORIGINAL);
    /* the value goes into its place in the row (RF_DEFINITION.spots) unless a kept original lies
     * there: the current value is kept as the original or freed, as rfRowSetItem does, and a first
     * original that lies in the place moves into a block of its own */
    char* spot = size == rfFixedItemSize(def->columns[column].coltype) ? spotOf(def, h, column) : nullptr;
    /* a value left in its place of a row not new whose original is kept: the row's marks say so
     * (keptMarks), and the next set of the column takes the setters' direct road */
    auto markKept = [&] {
        if (!(h->status() & RF_ROWF_NEW) && h->originals && h->originals[column] != RF_NO_ORIGINAL)
            if (RF_ROW_HOT* marks = keptMarks(def, h))
                marks->keep(column);
    };
    if (spot && current == reinterpret_cast<RF_ITEM_SLOT>(spot) && keeps_current) {
        /* the original goes into its place in the originals array where that has one (made here
         * when the row has none yet), else into a block of its own */
        char* place;
        if (!h->originals) {
            /* the places of a value in its place lie from its word after the marks' (spots);
             * without memory for the array the row stays as it was */
            char* places = makeOriginals(owner, h);
            if (!h->originals)
                return 0;
            place = places ? places + 4 * (spotWords(def, column) - 1) : nullptr;
        } else {
            place = originalPlace(owner, h, column);
        }
        if (void* kept = place ? place : qwstg_alc(owner->stg, size, owner->stg_pool)) {
            copyFixed(kept, spot, size);
            markChange(owner, h, column);
            if (h->originals) {
                h->originals[column] = reinterpret_cast<RF_ITEM_SLOT>(kept);
                markKept();
            } else {
                qwstg_fee(owner->stg, kept); /* no memory for the originals: none is kept */
            }
            copyFixed(spot, bytes, size);
            return 1;
        }
        spot = nullptr; /* without memory the value goes where it went before */
    }
    if (spot) {
        const auto at = reinterpret_cast<RF_ITEM_SLOT>(spot);
        if (current != at && !(h->originals && h->originals[column] == at)) {
            markChange(owner, h, column);
            if (!(h->status() & RF_ROWF_NEW) && h->originals && h->originals[column] == RF_NO_ORIGINAL)
                h->originals[column] = current; /* the first original, in its stored form */
            else
                rfItemValueFreeStored(owner, h, column, def->storage_mode, current);
            copyFixed(spot, bytes, size);
            row->items[column] = at;
            rfItemInPlace(h, column);
            markKept();
            return 1;
        }
    }
    if (current && !keeps_current && def->storage_mode != RF_STORAGE_DISK &&
        size == rfFixedItemSize(def->columns[column].coltype) && rfFixedBlockHolds(owner, h, current, size)) {
        markChange(owner, h, column);
        /* a block of the column's size, its own or within the row block */
        copyFixed(reinterpret_cast<void*>(current), bytes, size);
        return 1;
    }
    /* without memory for the value the item stays as it was (a null would be stored) */
    void* value = qwstg_alc(owner->stg, size, owner->stg_pool);
    if (!value)
        return 0;
    memcpy(value, bytes, size);
    return rfRowSetItem(owner, index, column, value);
}

int rfBufferSetItem(RF_INSTANCE* inst, int buffer, int32_t index, int column, void* value, void* original)
{
    RF_INSTANCE* owner = rfDataOwner(inst);
    RF_DEFINITION* def = owner->definition;
    RF_BUFFER* buf = rfBuffer(owner, buffer);
    if (!buf || index < 0 || index >= buf->count || !validColumn(def, column))
        return 0;
    RF_ROW* row = buf->rows[index];
    RF_ROW_HEADER* h = rfRowHeader(row);
    const bool keeps_original = !(h->status() & RF_ROWF_NEW) && original;
    auto original_slot = reinterpret_cast<RF_ITEM_SLOT>(original);
    auto value_slot = reinterpret_cast<RF_ITEM_SLOT>(value);
    if (onDisk(owner, column, def->storage_mode)) {
        /* both are written before the row changes: a full disk leaves the row as it was */
        original_slot = keeps_original ? rfDiskValueWrite(owner, original, column) : 0;
        value_slot = value ? rfDiskValueWrite(owner, value, column) : 0;
        if (keeps_original)
            qwstg_fee(owner->stg, original);
        if (value && !rfRowHolds(h, value))
            qwstg_fee(owner->stg, value);
        if ((keeps_original && !original_slot) || (value && !value_slot))
            return 0;
    }
    markChange(owner, h, column); /* makes the originals of the row */
    if (keeps_original && h->originals)
        h->originals[column] = original_slot;
    rfItemValueFreeStored(owner, h, column, def->storage_mode, row->items[column]);
    row->items[column] = value_slot;
    rfItemLeavesPlace(h, column);
    return 1;
}

RF_LINE_RECORD** rfRowLinesGrow(RF_INSTANCE* owner, RF_ROW_HEADER* h, uint16_t count)
{
    if (!rfRowHolds(h, h->lines)) {
        auto* lines = static_cast<RF_LINE_RECORD**>(
            qwstg_realc(owner->stg, h->lines, sizeof(RF_LINE_RECORD*) * count, owner->stg_pool));
        if (lines)
            h->lines = lines;
        return lines;
    }
    /* the array made with the row ends where the row's own line record begins */
    auto held = static_cast<uint16_t>(reinterpret_cast<char*>(h->lines[0]) - reinterpret_cast<char*>(h->lines)) /
                sizeof(RF_LINE_RECORD*);
    if (count <= held)
        return h->lines;
    auto* lines = static_cast<RF_LINE_RECORD**>(qwstg_alc(owner->stg, sizeof(RF_LINE_RECORD*) * count, owner->stg_pool));
    if (!lines)
        return nullptr;
    memcpy(lines, h->lines, sizeof(RF_LINE_RECORD*) * held);
    memset(lines + held, 0, sizeof(RF_LINE_RECORD*) * (count - held));
    return h->lines = lines;
}

void rfRowHeaderFree(RF_INSTANCE* inst, RF_ROW** rows, int32_t index)
{
    inst = rfDataOwner(inst);
    RF_DEFINITION* def = inst->definition;
    RF_ROW_HEADER* h = rfRowHeader(rows[index]);
    if (!h)
        return;
    if (h->lines) {
        for (uint16_t k = 0; k < (def->line_record_count ? def->line_record_count : 1); ++k)
            if (RF_LINE_RECORD* line = h->lines[k]) {
                /* the group data is the showing grid's, in its storage (gone with a freed grid) */
                RF_INSTANCE* shower = line->owner ? line->owner : inst;
                if (shower == inst || rfIsInstance(shower)) {
                    if (line->nest)
                        rfNestLineFree(shower, line);
                    if (line->group_break || shower->group_levels > 0)
                        rfGroupLineFree(shower, line);
                    if (!rfRowHolds(h, line))
                        qwstg_fee(shower->stg, line);
                }
            }
        if (!rfRowHolds(h, h->lines))
            qwstg_fee(inst->stg, h->lines);
        h->lines = nullptr;
    }
    if (h->originals)
        rfRowOriginalsFree(inst, h);
}

void rfRowKeptMarksClear(RF_INSTANCE* owner, RF_ROW_HEADER* h, int column)
{
    if (column > RF_SPOT_COLUMNS)
        return; /* no mark */
    if (RF_ROW_HOT* marks = keptMarks(rfDataOwner(owner)->definition, h))
        marks->keptClear(column);
}

void rfRowOriginalsFree(RF_INSTANCE* inst, RF_ROW_HEADER* h)
{
    if (!h->originals)
        return;
    RF_DEFINITION* def = inst->definition;
    rfRowKeptMarksClear(inst, h, 0);
    for (int c = 1; c < def->column_limit; ++c)
        if (h->originals[c] != RF_NO_ORIGINAL)
            rfItemValueFreeStored(inst, h, c, def->storage_mode, h->originals[c]);
    qwstg_fee(inst->stg, h->originals);
    h->originals = nullptr;
    /* the changes are being dropped: the spare blocks of the first changes' run go too */
    RF_INSTANCE* owner = rfDataOwner(inst);
    if (owner->definition->originals_run.count)
        rfRowRunEnd(owner, &owner->definition->originals_run);
}

void rfRowsMovedForBlobs(RF_INSTANCE* inst, int include_filter)
{
    RF_INSTANCE* owner = inst ? rfDataOwner(inst) : nullptr;
    if (owner && owner->definition && owner->definition->has_blob_columns && rfDataHooks().ole_blob_renumber_rows)
        rfDataHooks().ole_blob_renumber_rows(owner, include_filter);
}

int32_t rfRowDelete(RF_INSTANCE* inst, int32_t index, int keep_slot)
{
    inst = rfDataOwner(inst);
    RF_DEFINITION* def = inst->definition;
    RF_BUFFER& primary = def->buffers[RF_PRIMARY];
    if (index < 0 || index >= primary.count)
        return -1;
    RF_ROW* row = primary.rows[index];
    RF_ROW_HEADER* h = rfRowHeader(row);
    bool can_update = def->update_table != nullptr;
    if (!(h->status() & RF_ROWF_NEW) && can_update) {
        RF_BUFFER& deleted = def->buffers[RF_DELETE];
        if (deleted.count >= deleted.capacity && !growBuffer(inst, deleted, deleted.capacity + kDeleteGrowth))
            return -1;
        /* the delete buffer holds no blob objects */
        for (int c = 1; c < def->column_limit; ++c)
            if (isBlobKind(columnType(inst, c)) && row->items[c]) {
                rfItemValueFreeStored(inst, h, c, def->storage_mode, row->items[c]);
                row->items[c] = 0;
                rfItemLeavesPlace(h, c);
            }
        h->status() |= RF_ROWF_DELETED;
        rfHotRowInserted(deleted, deleted.count, h);
        deleted.rows[deleted.count++] = row;
        primary.rows[index] = nullptr;
    } else {
        freeRow(inst, primary.rows, index);
    }
    if (keep_slot) {
        rfHotRowsCut(primary, index);
        return keep_slot;
    }
    memmove(primary.rows + index, primary.rows + index + 1, sizeof(RF_ROW*) * static_cast<size_t>(primary.count - index - 1));
    primary.rows[--primary.count] = nullptr;
    rfHotRowRemoved(primary, index);
    rfRowsMovedForBlobs(inst, 0);
    return primary.count;
}

int rfRowCopyValues(RF_INSTANCE* inst, RF_ROW** rows, int32_t index, RF_INSTANCE* source, RF_ROW** source_rows,
                    int32_t source_index)
{
    inst = rfDataOwner(inst);
    source = rfDataOwner(source);
    RF_DEFINITION* def = inst->definition;
    RF_DEFINITION* sdef = source->definition;
    RF_ROW* from = source_rows[source_index];
    for (int c = 1; c < def->column_limit && c < sdef->column_limit; ++c) {
        if (isBlobKind(columnType(source, c))) {
            rfItemValueStore(inst, def->storage_mode, rows, index, c, nullptr);
            continue;
        }
        void* v = rfItemValueFetch(source, c, sdef->storage_mode, from->items[c]);
        void* copy = rfItemValueCopy(inst, c, v);
        rfItemValueRelease(source, c, sdef->storage_mode, v);
        if (!rfItemValueStore(inst, def->storage_mode, rows, index, c, copy))
            return 0;
    }
    ++rfRowHeader(rows[index])->change_count();
    return 1;
}

namespace {

void freeReuseRows(RF_INSTANCE* inst, int32_t first, int32_t end)
{
    RF_BUFFER& last = inst->definition->reuse;
    for (int32_t run = first; run < end; run += kFreeRun) {
        const int32_t run_end = run + kFreeRun < end ? run + kFreeRun : end;
        for (int32_t r = run; r < run_end; ++r) {
            if (r + kRowPrefetchDistance < end)
                rfRowPrefetch(last.rows[r + kRowPrefetchDistance]);
            if (last.rows[r])
                freeRowParts(inst, last.rows, r);
        }
        qwstg_fee_list(inst->stg, reinterpret_cast<void* const*>(last.rows + run),
                       static_cast<unsigned long>(run_end - run));
        memset(last.rows + run, 0, sizeof(RF_ROW*) * static_cast<size_t>(run_end - run));
    }
}

/* The rows of the last retrieve that no new row took are freed; the array stays for the next. */
void endReuse(RF_INSTANCE* inst)
{
    RF_DEFINITION* def = inst->definition;
    if (def->reuse_next < def->reuse.count)
        freeReuseRows(inst, def->reuse_next, def->reuse.count);
    def->reuse.count = 0;
    def->reuse_next = 0;
    hotChunksTrim(inst);
}

/* The rows of the last retrieve and the array kept for them go. */
void dropReuse(RF_INSTANCE* inst)
{
    endReuse(inst);
    RF_DEFINITION* def = inst->definition;
    if (def->reuse.rows)
        qwstg_fee(inst->stg, def->reuse.rows);
    rfHotRowsFree(inst, def->reuse);
    def->reuse = RF_BUFFER{};
}

/* Whether a retrieve may refill the blocks of the last one's rows: not for a crosstab, which
 * builds its definition anew from the rows it reads. */
bool reusesRows(const RF_INSTANCE* inst) { return inst->presentation_style != RF_STYLE_CROSSTAB; }

void discardAllRows(RF_INSTANCE* inst, bool keep_primary_array)
{
    inst = rfDataOwner(inst);
    RF_DEFINITION* def = inst->definition;
    freeBuffer(inst, def->buffers[RF_DELETE]);
    freeBuffer(inst, def->buffers[RF_FILTER]);
    RF_BUFFER& primary = def->buffers[RF_PRIMARY];
    if (keep_primary_array && reusesRows(inst)) {
        /* the rows stay for the retrieve to refill; the buffer takes the array they left empty
           last time, or a new one as large as theirs */
        endReuse(inst);
        RF_BUFFER empty = def->reuse;
        def->reuse = primary;
        rfHotRowsCut(def->reuse, 0);
        def->reuse_next = 0;
        primary = empty;
        primary.count = 0;
        rfHotRowsCut(primary, 0);
        if (!primary.rows && def->reuse.capacity > 0 && !growBuffer(inst, primary, def->reuse.capacity)) {
            rfHotRowsFree(inst, primary);
            primary = RF_BUFFER{};
        }
    } else {
        dropReuse(inst);
        freeBuffer(inst, primary, keep_primary_array);
    }
    rfStateTableFree(inst);
    hotChunksFree(inst);
    rfRowRunEnd(inst, &def->originals_run);
    def->nested_row_count = 0;
    def->row_id_counter = 0;
    rfDiskStorageTruncate(inst);
    if (inst->presentation_style != RF_STYLE_RICHTEXT)
        rfGraphObjectsDiscard(inst);
}

}  // namespace

void rfDiscardAllRows(RF_INSTANCE* inst, int /*repaint*/) { discardAllRows(inst, false); }

void rfDiscardRowsForRetrieve(RF_INSTANCE* inst) { discardAllRows(inst, true); }

void rfRowRunEnd(RF_INSTANCE* inst, RF_ROW_RUN* run)
{
    if (run->next < run->count)
        qwstg_fee_list(inst->stg, run->blocks + run->next, run->count - run->next);
    run->next = run->count = 0;
}

void rfEndRowReuse(RF_INSTANCE* inst)
{
    inst = rfDataOwner(inst);
    if (inst && inst->definition)
        endReuse(inst);
}

void rfGraphObjectsDiscard(RF_INSTANCE* inst)
{
    /* a nested child's graphs are built at every draw of its report anyway */
    const RF_DATA_HOOKS& hooks = rfDataHooks();
    if ((inst->state_flags & RF_STATE_GRAPH_OBJECTS) && !rfIsNestedChild(inst) && hooks.destroy_graph_objects)
        hooks.destroy_graph_objects(inst);
}

void rfDataObjectsRefresh(RF_INSTANCE* inst)
{
    rfGraphObjectsDiscard(inst);
    const RF_DATA_HOOKS& hooks = rfDataHooks();
    if ((inst->view_flags2 & RF_VIEW2_OLE_OBJECTS) && hooks.ole_reset)
        hooks.ole_reset(inst);
}

int rfRowStatus(RF_INSTANCE* inst, int buffer, int32_t index)
{
    RF_ROW* row = rowOf(inst, buffer, index);
    if (!row)
        return -1;
    uint16_t s = rfRowHeader(row)->status();
    int modified = s & RF_ROWF_MODIFIED ? 1 : 0;
    return s & RF_ROWF_NEW ? RF_NEW + modified : modified;
}

int rfItemStatus(RF_INSTANCE* inst, int buffer, int32_t index, int column)
{
    RF_ROW* row = rowOf(inst, buffer, index);
    if (!row || !validColumn(rfDataOwner(inst)->definition, column))
        return -1;
    RF_ROW_HEADER* h = rfRowHeader(row);
    if (h->status() & RF_ROWF_NEW)
        return (h->status() & RF_ROWF_MODIFIED) && row->items[column] ? 1 : 0;
    return h->originals && h->originals[column] != RF_NO_ORIGINAL ? 1 : 0;
}

long rfRowIdFromRowInBuffer(RF_INSTANCE* inst, long row, int buffer)
{
    RF_BUFFER* buf = rfBuffer(inst, buffer);
    if (!buf)
        return -5;
    if (row < 1 || row > buf->count)
        return -1;
    return static_cast<long>(rfRowHeader(buf->rows[row - 1])->row_id);
}

long rfRowFromRowIdInBuffer(RF_INSTANCE* inst, unsigned long id, int buffer)
{
    RF_BUFFER* buf = rfBuffer(inst, buffer);
    if (!buf)
        return -5;
    uint32_t counter = rfDataOwner(inst)->definition->row_id_counter;
    if (id < 1 || id > counter)
        return -1;
    /* ids grow with the rows made: a low id is likely near the front */
    if (id <= counter / 2) {
        for (int32_t r = 0; r < buf->count; ++r)
            if (rfRowHeader(buf->rows[r])->row_id == id)
                return r + 1;
    } else {
        for (int32_t r = buf->count - 1; r >= 0; --r)
            if (rfRowHeader(buf->rows[r])->row_id == id)
                return r + 1;
    }
    return 0;
}

void rfDataModelRows(RF_MODEL_HOOKS* rows)
{
    rows->release_rows = [](RF_INSTANCE* inst) {
        /* a grid that goes ends the sharing it takes part in first */
        rfShareDataOffWorker(inst);
        rfRetrieveRelease(inst);
        RF_DEFINITION* def = inst->definition;
        dropReuse(inst);
        for (RF_BUFFER& buf : def->buffers)
            freeBuffer(inst, buf);
        rfRowRunEnd(inst, &def->originals_run);
        rfDiskStorageClose(inst);
        rfNestFree(inst);
    };
    rows->describe_data = rfDescribeDataText;
    rows->nest_bind = rfNestBindSelf;
    rows->nest_release = rfNestRelease;
    rows->get_item = rfItemToScriptValue;
    rows->set_item = [](RF_INSTANCE* inst, obthis* s, long row, int column, OT_DATA_NODE* value) {
        bool mismatch = false;
        long answer = rfSetItemFromScriptValue(inst, s, row, column, value, &mismatch);
        return mismatch ? -1 : answer == RF_OK ? 1 : 0;
    };
}
