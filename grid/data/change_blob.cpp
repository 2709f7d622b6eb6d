/* The change blob: a grid's rows that carry any status, with their current and kept original
 * values, written into a machine-independent data blob, and such a blob applied to a grid of the
 * same column layout (rows found again by their origin, updated, created or moved to the buffer
 * they came from). The state table that two exchanging grids keep of each other's identity lives
 * here too, written into change blobs and into the report file's stream.
 *
 * A blob from outside is read whole before anything is applied: every value read is checked,
 * every state slot must name an entry of the blob's table, and a blob that ends early is refused,
 * so a damaged blob changes nothing. Grids with blob columns do not take part (the layout check
 * refuses them). Participants are named by a 32-bit id made once per state table from the process
 * id and a counter, never by an address. */
#include <string.h>
#include <algorithm>
#include <atomic>
#include <memory>
#include <new>
#include <string>
#include <vector>
#include <objidl.h>
#include "foundation/services.h"
#include "grid/data/error_frame.h"
#include "grid/data/hooks.h"
#include "grid/data/update.h"

using namespace qw::grid::data;

/* One participant of the exchange. */
struct RF_STATE_ENTRY {
    uint32_t participant; /* 0: a free entry */
    uint32_t change_count;
    uint32_t exchanged;
    uint32_t reserved;
};
constexpr int RF_STATE_ENTRIES = 2;
struct RF_STATE_TABLE {
    int32_t count;
    RF_STATE_ENTRY entries[RF_STATE_ENTRIES];
};
static_assert(sizeof(RF_STATE_ENTRY) == 16, "state-table entry");

namespace {

constexpr char kHeader[] = "Quillenworks ChangeBlob";
constexpr char kVersionWritten[] = "Version 9.0";
struct Version {
    const char* text;
    int number;
};
constexpr Version kVersions[] = {
    {"Vestrel 7.0", 70}, {"Version 7.5", 75}, {"Version 8.0", 80}, {"Version 9.0", 90}};
constexpr const char* kSections[RF_BUFFER_COUNT] = {"DATA", "DELETE", "FILTER"};
constexpr uint32_t kSlotZero[2] = {16, 4};
/* Item markers. */
constexpr uint8_t kValue = 0, kNull = 1, kOriginal = 2, kOriginalNull = 3, kNoOriginal = 4, kSaved = 5;
/* Kinds of the state-table reader and writer. */
/* the reader's answer when a value could not be kept (a full disk storage) */
constexpr long kValueNotKept = -8;
constexpr int kBlobWrite = 4, kStreamWrite = 5, kBlobRead = 14, kStreamRead = 15;

/* A participant id: the process id mixed with a counter, never 0. */
uint32_t newParticipant()
{
    static std::atomic<uint32_t> counter{0};
    uint32_t id = (GetCurrentProcessId() << 16) ^ (GetCurrentProcessId() >> 16) ^ (++counter * 2654435761u);
    return id ? id : 1;
}

RF_STATE_TABLE* stateTable(RF_INSTANCE* g) { return static_cast<RF_STATE_TABLE*>(rfDataOwner(g)->state_table); }

RF_STATE_TABLE* makeStateTable(RF_INSTANCE* g)
{
    g = rfDataOwner(g);
    auto* t = static_cast<RF_STATE_TABLE*>(qwstg_alc(g->stg, sizeof(RF_STATE_TABLE), g->stg_pool));
    if (t)
        memset(t, 0, sizeof *t);
    rfQuietSetsOff(g);
    g->state_table = t;
    return t;
}

bool columnTypesTravel(const RF_DEFINITION* def)
{
    for (int c = 1; c < def->column_limit; c++)
        if (def->columns[c].coltype == RF_COLTYPE_BLOB || def->columns[c].coltype == RF_COLTYPE_BLOB_UNTYPED)
            return false;
    return true;
}

bool ok(long hr) { return hr == 0; }

/* ---- writing */

bool writeValue(DataBlob* b, int type, const void* v)
{
    switch (type) {
    case RF_COLTYPE_CHAR:
        return ok(b->AddString(static_cast<const char*>(v)));
    case RF_COLTYPE_NUMBER:
        return ok(b->AddDouble(*static_cast<const double*>(v)));
    case RF_COLTYPE_DATETIME:
    case RF_COLTYPE_DATE:
    case RF_COLTYPE_TIME:
        return ok(b->AddDateTime(static_cast<const PSH_TIME*>(v)));
    case RF_COLTYPE_DECIMAL:
        return ok(b->AddDecimal(static_cast<const PSH_DEC*>(v)));
    case RF_COLTYPE_REAL:
        return ok(b->AddFloat(*static_cast<const float*>(v)));
    case RF_COLTYPE_LONG:
    case RF_COLTYPE_ULONG:
        return ok(b->AddULong(*static_cast<const uint32_t*>(v)));
    case 9:
        return ok(b->AddByte(*static_cast<const uint32_t*>(v) ? 1 : 0));
    default:
        return true;
    }
}

bool writeRows(RF_INSTANCE* g, int buffer, DataBlob* b)
{
    RF_DEFINITION* def = g->definition;
    RF_BUFFER& buf = def->buffers[buffer];
    for (int32_t r = 0; r < buf.count; r++) {
        RF_ROW* row = buf.rows[r];
        RF_ROW_HEADER* h = rfRowHeader(row);
        if (!h->status())
            continue;
        if (h->state_slot == 0)
            h->origin_row_id = h->row_id;
        if (!ok(b->AddUShort(h->status())) || !ok(b->AddULong(h->row_id)) || !ok(b->AddULong(h->origin_row_id)) ||
            !ok(b->AddULong(static_cast<uint32_t>(h->change_count()))) ||
            !ok(b->AddULong(static_cast<uint32_t>(h->state_slot))))
            return false;
        if (h->status() & RF_ROWF_WRITTEN) {
            if (!ok(b->AddByte(kSaved)))
                return false;
            if (buffer != RF_DELETE)
                h->status() &= static_cast<uint16_t>(~RF_ROWF_WRITTEN);
            continue;
        }
        for (int c = 1; c < def->column_limit; c++) {
            int type = def->columns[c].coltype;
            if (type == RF_COLTYPE_TIMESTAMP)
                continue;
            void* v = rfItemValueFetch(g, c, def->storage_mode, row->items[c]);
            bool written = v ? ok(b->AddByte(kValue)) && writeValue(b, type, v) : ok(b->AddByte(kNull));
            rfItemValueRelease(g, c, def->storage_mode, v);
            if (!written)
                return false;
            RF_ITEM_SLOT slot = h->originals ? h->originals[c] : RF_NO_ORIGINAL;
            if (slot == RF_NO_ORIGINAL) {
                written = ok(b->AddByte(kNoOriginal));
            } else {
                void* o = rfItemValueFetch(g, c, def->storage_mode, slot);
                written = o ? ok(b->AddByte(kOriginal)) && writeValue(b, type, o) : ok(b->AddByte(kOriginalNull));
                rfItemValueRelease(g, c, def->storage_mode, o);
            }
            if (!written)
                return false;
        }
    }
    return true;
}

int32_t changedRows(const RF_BUFFER& buf)
{
    int32_t n = 0;
    for (int32_t r = 0; r < buf.count; r++)
        n += rfRowHeader(buf.rows[r])->status() != 0;
    return n;
}

/* ---- reading */

struct ParsedItem {
    void* value = nullptr;
    uint8_t marker = kNoOriginal;
    void* original = nullptr;
};
struct ParsedRow {
    uint16_t status = 0;
    uint32_t row_id = 0, origin = 0, change_count = 0, slot = 0;
    std::vector<ParsedItem> items; /* per column; empty for a saved row */
};
struct ParsedBlob {
    int version = 0;
    std::vector<RF_STATE_ENTRY> entries;
    std::vector<ParsedRow> sections[RF_BUFFER_COUNT];
};

/* The values read are the grid's until they are applied; a refused blob gives them back. */
void freeParsed(RF_INSTANCE* g, ParsedBlob& p)
{
    for (auto& section : p.sections)
        for (ParsedRow& r : section)
            for (ParsedItem& i : r.items) {
                if (i.value)
                    qwstg_fee(g->stg, i.value);
                if (i.original)
                    qwstg_fee(g->stg, i.original);
            }
}

bool readText(DataIter* it, RF_INSTANCE* g, std::string& out)
{
    char* text = nullptr;
    if (!ok(it->GetString(g->stg, g->stg_pool, &text)))
        return false;
    out = text ? text : "";
    if (text)
        qwstg_fee(g->stg, text);
    return text != nullptr;
}

bool readU32(DataIter* it, uint32_t* v)
{
    unsigned long value = 0;
    if (!ok(it->GetULong(&value)))
        return false;
    *v = static_cast<uint32_t>(value);
    return true;
}

/* A value of the column type, in the grid's storage; false on a short read, or when no memory
 * was left for the value (a value read as null would be lost). */
bool readValue(DataIter* it, RF_INSTANCE* g, int column, int type, void** out)
{
    *out = nullptr;
    switch (type) {
    case RF_COLTYPE_CHAR: {
        char* text = nullptr;
        if (!ok(it->GetString(g->stg, g->stg_pool, &text)))
            return false;
        *out = text;
        return true;
    }
    case RF_COLTYPE_NUMBER: {
        double d;
        if (!ok(it->GetDouble(&d)))
            return false;
        *out = rfItemValueCopy(g, column, &d);
        return *out != nullptr;
    }
    case RF_COLTYPE_DATETIME:
    case RF_COLTYPE_DATE:
    case RF_COLTYPE_TIME: {
        PSH_TIME t{};
        if (!ok(it->GetDateTime(&t)))
            return false;
        *out = rfItemValueCopy(g, column, &t);
        return *out != nullptr;
    }
    case RF_COLTYPE_DECIMAL: {
        PSH_DEC d{};
        if (!ok(it->GetDecimal(&d)))
            return false;
        *out = rfItemValueCopy(g, column, &d);
        return *out != nullptr;
    }
    case RF_COLTYPE_REAL: {
        float f;
        if (!ok(it->GetFloat(&f)))
            return false;
        *out = rfItemValueCopy(g, column, &f);
        return *out != nullptr;
    }
    case RF_COLTYPE_LONG:
    case RF_COLTYPE_ULONG: {
        unsigned long v;
        if (!ok(it->GetULong(&v)))
            return false;
        uint32_t value = static_cast<uint32_t>(v);
        *out = rfItemValueCopy(g, column, &value);
        return *out != nullptr;
    }
    case 9: {
        unsigned char b;
        if (!ok(it->GetByte(&b)))
            return false;
        auto* v = static_cast<uint32_t*>(qwstg_alc(g->stg, sizeof(uint32_t), g->stg_pool));
        if (v)
            *v = b ? 1 : 0;
        *out = v;
        return v != nullptr;
    }
    default:
        return true;
    }
}

/* One row's items in the format of the version; false on a short read. */
bool readItems(DataIter* it, RF_INSTANCE* g, int version, ParsedRow& row)
{
    RF_DEFINITION* def = g->definition;
    row.items.resize(static_cast<size_t>(def->column_limit));
    for (int c = 1; c < def->column_limit; c++) {
        ParsedItem& item = row.items[static_cast<size_t>(c)];
        int type = def->columns[c].coltype;
        unsigned char flag;
        if (version == 70) {
            if (!ok(it->GetByte(&flag)))
                return false;
            if (type == RF_COLTYPE_TIMESTAMP)
                continue;
            if (flag == 0 && !readValue(it, g, c, type, &item.value))
                return false;
            if (!ok(it->GetByte(&flag)))
                return false;
            if (flag == 0) {
                item.marker = kOriginal;
                if (!readValue(it, g, c, type, &item.original))
                    return false;
            }
            continue;
        }
        if (type == RF_COLTYPE_TIMESTAMP)
            continue;
        if (!ok(it->GetByte(&flag)) || (flag != kValue && flag != kNull))
            return false;
        if (flag == kValue && !readValue(it, g, c, type, &item.value))
            return false;
        if (!ok(it->GetByte(&item.marker)) || item.marker < kOriginal || item.marker > kNoOriginal)
            return false;
        if (item.marker == kOriginal && !readValue(it, g, c, type, &item.original))
            return false;
    }
    return true;
}

/* Reads the whole blob: 0, or the refusal (-1 damaged or not a change blob, -3 other columns). */
int parseBlob(RF_INSTANCE* g, DataIter* it, ParsedBlob& p)
{
    RF_DEFINITION* def = g->definition;
    std::string text;
    if (!readText(it, g, text) || _stricmp(text.c_str(), kHeader) != 0)
        return -1;
    if (!readText(it, g, text))
        return -1;
    for (const Version& v : kVersions)
        if (_stricmp(text.c_str(), v.text) == 0)
            p.version = v.number;
    if (!p.version)
        return -1;
    uint32_t slots, first, second;
    if (!readU32(it, &slots) || !readU32(it, &first) || !readU32(it, &second))
        return -1;
    if (slots != static_cast<uint32_t>(def->column_limit) || first != kSlotZero[0] || second != kSlotZero[1])
        return -3;
    for (int c = 1; c < def->column_limit; c++) {
        uint32_t type;
        if (!readU32(it, &type))
            return -1;
        uint32_t own = def->columns[c].coltype;
        bool dates = (type == RF_COLTYPE_DATETIME || type == RF_COLTYPE_DATE) &&
                     (own == RF_COLTYPE_DATETIME || own == RF_COLTYPE_DATE);
        if (type != own && !dates)
            return -3;
    }
    if (!columnTypesTravel(def))
        return -3;
    uint32_t count;
    if (!readU32(it, &count))
        return -1;
    if (count > RF_STATE_ENTRIES)
        return -2;
    for (uint32_t i = 0; i < count; i++) {
        RF_STATE_ENTRY e{};
        if (!readU32(it, &e.participant) || !readU32(it, &e.change_count) || !readU32(it, &e.exchanged))
            return -1;
        p.entries.push_back(e);
    }
    for (int b = 0; b < RF_BUFFER_COUNT; b++) {
        uint32_t rows;
        if (!readText(it, g, text) || _stricmp(text.c_str(), kSections[b]) != 0 || !readU32(it, &rows))
            return -1;
        /* every row takes at least its 18 header bytes */
        if (rows > (shmi_DataIter_GetSize(it) - shmi_DataIter_GetCurrentPosition(it)) / 18)
            return -1;
        for (uint32_t r = 0; r < rows; r++) {
            ParsedRow row;
            unsigned short status;
            if (!ok(it->GetUShort(&status)) || !readU32(it, &row.row_id) || !readU32(it, &row.origin) ||
                !readU32(it, &row.change_count) || !readU32(it, &row.slot))
                return -1;
            row.status = status;
            if (row.slot >= count)
                return -1;
            p.sections[b].push_back(std::move(row));
            ParsedRow& kept = p.sections[b].back();
            if (kept.status & RF_ROWF_WRITTEN) {
                unsigned char marker;
                if (!ok(it->GetByte(&marker)))
                    return -1;
                continue;
            }
            if (!readItems(it, g, p.version, kept))
                return -1;
        }
    }
    return 0;
}

/* Merges the blob's entries into the grid's table: the mapping from the blob's slots to the
 * grid's entries, or -2 when the grid has stores no exchange took yet or a third participant
 * would join. Nothing changes on -2. */
int mergeStateTable(RF_INSTANCE* g, const std::vector<RF_STATE_ENTRY>& incoming, bool empty,
                    std::vector<uint32_t>& mapping)
{
    RF_STATE_TABLE merged{};
    if (RF_STATE_TABLE* t = stateTable(g))
        merged = *t;
    else
        merged.entries[0].participant = empty ? 0 : newParticipant();
    int32_t n = static_cast<int32_t>(incoming.size());
    if (merged.count < n)
        merged.count = n;
    for (int32_t i = 0; i < n; i++)
        if (merged.entries[i].change_count != merged.entries[i].exchanged)
            return -2;
    mapping.assign(incoming.size(), 0);
    for (int32_t i = 0; i < n; i++) {
        int free_entry = -1, match = -1;
        for (int32_t k = 0; k < merged.count && match < 0; k++) {
            if (merged.entries[k].participant == incoming[i].participant)
                match = k;
            else if (merged.entries[k].participant == 0 && free_entry < 0)
                free_entry = k;
        }
        if (match >= 0) {
            mapping[i] = static_cast<uint32_t>(match);
            continue;
        }
        int slot = free_entry >= 0 ? free_entry : merged.count < RF_STATE_ENTRIES ? merged.count++ : -1;
        if (slot < 0)
            return -2;
        merged.entries[slot] = incoming[i];
        merged.entries[slot].reserved = 0;
        mapping[i] = static_cast<uint32_t>(slot);
    }
    RF_STATE_TABLE* t = stateTable(g) ? stateTable(g) : makeStateTable(g);
    if (!t)
        return -2;
    *t = merged;
    return 0;
}

/* The row of a buffer (all three unless only is set) that an incoming row stands for. */
int32_t findRowByOrigin(RF_DEFINITION* def, uint32_t row_id, uint32_t origin, uint32_t slot, int* found,
                        int buffer, bool only)
{
    for (int b = only ? buffer : 0; b < (only ? buffer + 1 : RF_BUFFER_COUNT); b++) {
        const RF_BUFFER& buf = def->buffers[b];
        for (int32_t r = 0; r < buf.count; r++) {
            RF_ROW_HEADER* h = rfRowHeader(buf.rows[r]);
            bool match = slot == 0 ? h->row_id == origin
                                   : static_cast<uint32_t>(h->state_slot) == slot && h->origin_row_id == row_id;
            if (match) {
                *found = b;
                return r;
            }
        }
    }
    *found = -1;
    return -1;
}

/* Stores a kept original of a row (null for a null original), releasing the one it replaces.
 * false when it cannot be kept (no memory, a full disk storage): the row keeps the original it had. */
bool setOriginal(RF_INSTANCE* g, RF_ROW_HEADER* h, int column, void* value)
{
    RF_DEFINITION* def = g->definition;
    if (!h->originals) {
        size_t bytes = sizeof(RF_ITEM_SLOT) * static_cast<size_t>(def->column_limit);
        h->originals = static_cast<RF_ITEM_SLOT*>(qwstg_alc(g->stg, bytes, g->stg_pool));
        if (!h->originals) {
            if (value)
                qwstg_fee(g->stg, value);
            return false;
        }
        memset(h->originals, 0xFF, bytes);
    }
    auto slot = reinterpret_cast<RF_ITEM_SLOT>(value);
    if (value && def->storage_mode == RF_STORAGE_DISK) {
        /* written before the old one goes: offset 0 would read as a null original */
        slot = rfDiskValueWrite(g, value, column);
        qwstg_fee(g->stg, value);
        if (!slot)
            return false;
    }
    if (h->originals[column] != RF_NO_ORIGINAL)
        rfItemValueFreeStored(g, h, column, def->storage_mode, h->originals[column]);
    h->originals[column] = slot;
    return true;
}

/* Moves the last row of buffer b to index at, the rows from there on one place up. */
void placeLastAt(RF_DEFINITION* def, int b, int32_t at)
{
    RF_BUFFER& buf = def->buffers[b];
    if (at < 0 || at >= buf.count - 1)
        return;
    RF_ROW* last = buf.rows[buf.count - 1];
    memmove(&buf.rows[at + 1], &buf.rows[at], sizeof(RF_ROW*) * static_cast<size_t>(buf.count - 1 - at));
    buf.rows[at] = last;
    rfHotRowRemoved(buf, buf.count - 1);
    rfHotRowInserted(buf, at, rfRowHeader(last));
}

/* The change counters of the state table, kept before a new row is made and put back when it is
 * dropped: a row that never arrived is no change to hand on. */
struct CountersKept {
    explicit CountersKept(RF_INSTANCE* g) : table(stateTable(g))
    {
        for (int32_t i = 0; table && i < table->count && i < RF_STATE_ENTRIES; i++)
            counts[i] = table->entries[i].change_count;
    }
    void restore() const
    {
        for (int32_t i = 0; table && i < table->count && i < RF_STATE_ENTRIES; i++)
            table->entries[i].change_count = counts[i];
    }
    RF_STATE_TABLE* table;
    uint32_t counts[RF_STATE_ENTRIES] = {};
};

/* Applies one parsed section to buffer b; its items pass to the rows (or are freed). A row that
 * arrives in the delete or filter buffer goes in front of the rows this section brought before
 * it, at the place where the buffer ended when the section began, so that they end up in reverse
 * order; the primary buffer is sorted once the rows are in. false when a value or an original
 * could not be kept (a full disk storage): applying stops there, a new row it belonged to is
 * dropped (and its stores uncounted), and a found row keeps the old value of that item. */
bool applyRows(RF_INSTANCE* g, int b, std::vector<ParsedRow>& rows, const std::vector<uint32_t>& mapping,
               bool empty, bool* saved)
{
    RF_DEFINITION* def = g->definition;
    const int32_t section_end = def->buffers[b].count;
    for (ParsedRow& in : rows) {
        bool is_saved = in.status & RF_ROWF_WRITTEN;
        *saved = *saved || is_saved;
        uint32_t slot = mapping[in.slot];
        int found_buffer = -1;
        int32_t index = -1;
        if (!empty)
            index = findRowByOrigin(def, in.row_id, in.origin, slot, &found_buffer, b, is_saved);
        if (index < 0) {
            /* a new row at the end of its buffer */
            if (is_saved)
                continue;
            index = def->buffers[b].count;
            const CountersKept counters(g);
            if (!rfBufferStoreItem(g, b, index, 1, nullptr))
                continue;
            RF_ROW_HEADER* h = rfRowHeader(def->buffers[b].rows[index]);
            h->origin_row_id = in.origin;
            h->state_slot = static_cast<int32_t>(slot);
            for (int c = 1; c < def->column_limit; c++) {
                ParsedItem& item = in.items[static_cast<size_t>(c)];
                bool kept = rfBufferStoreItem(g, b, index, c, item.value);
                item.value = nullptr;
                if (kept && (item.marker == kOriginal || item.marker == kOriginalNull))
                    kept = setOriginal(g, h, c, item.original);
                item.original = nullptr;
                if (!kept) {
                    rfBufferDropLastRow(g, b);
                    counters.restore();
                    return false;
                }
            }
            h->status() = static_cast<uint16_t>(in.status & ~RF_ROWF_WRITTEN);
            if (b != RF_PRIMARY)
                placeLastAt(def, b, section_end);
            continue;
        }
        if (found_buffer != b) {
            index = rfBufferMoveRow(g, found_buffer, index, b);
            if (index < 0)
                continue;
            if (b != RF_PRIMARY && index == def->buffers[b].count - 1) {
                placeLastAt(def, b, section_end);
                index = std::min(index, section_end);
            }
        }
        RF_ROW_HEADER* h = rfRowHeader(def->buffers[b].rows[index]);
        if (!is_saved)
            for (int c = 1; c < def->column_limit; c++) {
                ParsedItem& item = in.items[static_cast<size_t>(c)];
                bool kept = rfBufferSetItem(g, b, index, c, item.value, nullptr);
                item.value = nullptr;
                if (kept && (item.marker == kOriginal || item.marker == kOriginalNull))
                    kept = setOriginal(g, h, c, item.original);
                item.original = nullptr;
                if (!kept)
                    return false;
            }
        h->status() = static_cast<uint16_t>(in.status & ~RF_ROWF_WRITTEN);
    }
    return true;
}

/* The displays after rows arrived: sort, filter, aggregates, groups, positions, sharing grids. */
void refreshAfterApply(RF_INSTANCE* g)
{
    rfRowsArrived(g);
    RF_DEFINITION* def = g->definition;
    const RF_DATA_HOOKS& hooks = rfDataHooks();
    if (hooks.update_row_positions)
        hooks.update_row_positions(g);
    if (hooks.update_scroll_bars)
        hooks.update_scroll_bars(g);
    rfGraphObjectsDiscard(g);
    if (def->share_list)
        rfShareRowsChanged(g, 1);
    if (g->hwnd)
        InvalidateRect(g->hwnd, nullptr, TRUE);
}

}  // namespace

/* ---- the state table */

void rfStateTableCountStore(RF_INSTANCE* owner, const RF_ROW_HEADER* h)
{
    auto* t = static_cast<RF_STATE_TABLE*>(owner->state_table);
    if (t && h->state_slot >= 0 && h->state_slot < t->count)
        t->entries[h->state_slot].change_count++;
}

int rfStateTableKept(RF_INSTANCE* g) { return g && stateTable(g) ? 1 : 0; }

void rfStateTableSettle(RF_INSTANCE* g)
{
    if (RF_STATE_TABLE* t = stateTable(g))
        for (int32_t i = 0; i < t->count; i++)
            t->entries[i].exchanged = t->entries[i].change_count;
}

void rfStateTableFree(RF_INSTANCE* g)
{
    g = rfDataOwner(g);
    if (g->state_table)
        qwstg_fee(g->stg, g->state_table);
    g->state_table = nullptr;
}

int rfStateTableWrite(RF_INSTANCE* g, void* target, int kind)
{
    if ((kind != kBlobWrite && kind != kStreamWrite) || !target)
        return 0;
    RF_STATE_TABLE one{1, {{newParticipant(), 0, 0, 0}, {}}};
    RF_STATE_TABLE* t = stateTable(g);
    if (!t && kind == kBlobWrite && (t = makeStateTable(g)) != nullptr) {
        t->count = 1;
        t->entries[0].participant = newParticipant();
    }
    if (t) {
        rfStateTableSettle(g);
    } else {
        t = &one;
    }
    std::vector<uint32_t> words{static_cast<uint32_t>(t->count)};
    for (int32_t i = 0; i < t->count; i++) {
        words.push_back(t->entries[i].participant);
        words.push_back(t->entries[i].change_count);
        words.push_back(t->entries[i].exchanged);
    }
    if (kind == kBlobWrite) {
        for (uint32_t w : words)
            if (!ok(static_cast<DataBlob*>(target)->AddULong(w)))
                return 0;
        return 1;
    }
    ULONG written = 0;
    ULONG bytes = static_cast<ULONG>(words.size() * sizeof(uint32_t));
    return static_cast<IStream*>(target)->Write(words.data(), bytes, &written) == S_OK && written == bytes;
}

int rfStateTableRead(RF_INSTANCE* g, void* source, uint32_t* mapping, int kind, int, int empty)
{
    if ((kind != kBlobRead && kind != kStreamRead) || !source)
        return 0;
    auto next = [&](uint32_t* v) -> bool {
        if (kind == kBlobRead)
            return readU32(static_cast<DataIter*>(source), v);
        ULONG read = 0;
        return static_cast<IStream*>(source)->Read(v, sizeof *v, &read) == S_OK && read == sizeof *v;
    };
    uint32_t n;
    if (!next(&n))
        return -2;
    if (n > RF_STATE_ENTRIES)
        return -2;
    std::vector<RF_STATE_ENTRY> incoming(n);
    for (RF_STATE_ENTRY& e : incoming)
        if (!next(&e.participant) || !next(&e.change_count) || !next(&e.exchanged))
            return -2;
    std::vector<uint32_t> map;
    if (mergeStateTable(g, incoming, empty != 0, map) != 0)
        return -2;
    if (mapping)
        for (size_t i = 0; i < map.size(); i++)
            mapping[i] = map[i];
    return 1;
}

/* ---- the change blob */

long rfGetChangesBlobWorker(RF_INSTANCE* grid, char** bytes, const char*, long* row_count)
{
    *bytes = nullptr;
    *row_count = 0;
    RF_GRID_SCOPE scope(grid, true);
    RF_INSTANCE* g = scope.instance;
    if (!g)
        return RF_E_NO_GRID;
    RF_QUERY_ASIDE aside(g); /* the changes of the data rows, not of the criteria rows */
    RF_DEFINITION* def = g->definition;
    int32_t counts[RF_BUFFER_COUNT];
    for (int b = 0; b < RF_BUFFER_COUNT; b++)
        counts[b] = changedRows(def->buffers[b]);
    if (counts[0] + counts[1] + counts[2] == 0)
        return -1;
    if (!columnTypesTravel(def))
        return -3;
    struct Release {
        DataBlob* blob;
        ~Release()
        {
            if (blob)
                blob->Release();
        }
    } blob{shmi_CreateDataBlob()};
    DataBlob* b = blob.blob;
    if (!b)
        return -8;
    bool written = ok(b->AddString(kHeader)) && ok(b->AddString(kVersionWritten)) &&
                   ok(b->AddULong(static_cast<unsigned long>(def->column_limit))) &&
                   ok(b->AddULong(kSlotZero[0])) && ok(b->AddULong(kSlotZero[1]));
    for (int c = 1; written && c < def->column_limit; c++)
        written = ok(b->AddULong(def->columns[c].coltype));
    if (!written || !rfStateTableWrite(g, b, kBlobWrite))
        return -8;
    for (int i = 0; written && i < RF_BUFFER_COUNT; i++)
        written = ok(b->AddString(kSections[i])) && ok(b->AddULong(static_cast<unsigned long>(counts[i]))) &&
                  (counts[i] == 0 || writeRows(g, i, b));
    if (!written)
        return -8;
    unsigned long size = b->GetSize() - SHMI_HEADER_SIZE;
    char* out = static_cast<char*>(qwstg_alc(g->stg, size, g->stg_pool));
    if (!out)
        return -8;
    memcpy(out, b->Buffer() + SHMI_HEADER_SIZE, size);
    *bytes = out;
    /* the rows the last update saved leave the delete buffer now */
    bool saved = false;
    RF_BUFFER& deleted = def->buffers[RF_DELETE];
    for (int32_t r = 0; r < deleted.count; r++) {
        RF_ROW_HEADER* h = rfRowHeader(deleted.rows[r]);
        if (h->status() & RF_ROWF_WRITTEN) {
            h->status() &= static_cast<uint16_t>(~RF_ROWF_WRITTEN);
            saved = true;
        }
    }
    if (saved)
        rfResetUpdateFlags(g);
    *row_count = counts[0] + counts[1] + counts[2];
    return static_cast<long>(size);
}

long rfSetChangesBlobWorker(RF_INSTANCE* grid, const void* block, size_t size, long)
{
    RF_GRID_SCOPE scope(grid, true);
    RF_INSTANCE* g = scope.instance;
    if (!g || !block)
        return RF_E_NO_GRID;
    RF_DEFINITION* def = g->definition;
    bool empty = def->buffers[0].count + def->buffers[1].count + def->buffers[2].count == 0;
    uint32_t length = 0;
    if (size < sizeof length)
        return -1;
    memcpy(&length, block, sizeof length);
    /* the length word comes with the blob: it may say more than the caller holds */
    if (length == 0 || length > size - sizeof length)
        return -1;
    struct Release {
        DataBlob* blob = nullptr;
        DataIter* it = nullptr;
        ~Release()
        {
            if (it)
                it->Release();
            if (blob)
                blob->Release();
        }
    } held;
    held.blob = shmi_CreateDataBlob();
    if (!held.blob || !ok(held.blob->AddBytes(static_cast<const char*>(block) + sizeof length, length)))
        return -1;
    held.it = held.blob->GetBlobIterator();
    if (!held.it)
        return -1;
    ParsedBlob parsed;
    int refused;
    try {
        refused = parseBlob(g, held.it, parsed);
    } catch (const std::bad_alloc&) {
        refused = -1;
    }
    std::vector<uint32_t> mapping;
    if (refused == 0)
        refused = mergeStateTable(g, parsed.entries, empty, mapping);
    if (refused != 0) {
        freeParsed(g, parsed);
        return refused;
    }
    bool saved = false;
    bool kept = true;
    for (int b = 0; kept && b < RF_BUFFER_COUNT; b++)
        kept = applyRows(g, b, parsed.sections[b], mapping, empty, &saved);
    freeParsed(g, parsed); /* what no row took */
    if (saved)
        rfResetUpdateFlags(g);
    refreshAfterApply(g);
    return kept ? 0 : kValueNotKept;
}

long rfFreeBlobWorker(RF_INSTANCE* g, void* bytes)
{
    if (bytes)
        qwstg_fee(rfDataOwner(g)->stg, bytes);
    return 0;
}

/* ---- the window entries */

namespace {

/* How many of the wanted bytes at p the process can read. The window entry's caller passes no
 * size, only the blob's own length word; a word that runs past the caller's memory is refused
 * here rather than read into a fault. */
size_t readableBytes(const void* p, size_t wanted)
{
    constexpr DWORD kReadable = PAGE_READONLY | PAGE_READWRITE | PAGE_WRITECOPY | PAGE_EXECUTE_READ |
                                PAGE_EXECUTE_READWRITE | PAGE_EXECUTE_WRITECOPY;
    const auto* start = static_cast<const unsigned char*>(p);
    size_t held = 0;
    while (held < wanted) {
        MEMORY_BASIC_INFORMATION region{};
        if (VirtualQuery(start + held, &region, sizeof region) != sizeof region || region.State != MEM_COMMIT ||
            !(region.Protect & kReadable) || (region.Protect & PAGE_GUARD))
            break;
        const auto* end = static_cast<const unsigned char*>(region.BaseAddress) + region.RegionSize;
        held = static_cast<size_t>(end - start);
    }
    return std::min(held, wanted);
}

}  // namespace

long QWAPI rfGetChangesBlob(HWND window, char** bytes, const char* passed, long* row_count)
{
    if (bytes)
        *bytes = nullptr;
    if (row_count)
        *row_count = 0;
    RF_INSTANCE* g = rfInstanceFromWindow(window);
    if (!g || !bytes || !row_count)
        return RF_E_NO_GRID;
    return atEntryEdge(g, RF_E_NO_GRID,
                       [&]() -> long { return rfGetChangesBlobWorker(g, bytes, passed, row_count); });
}

long QWAPI rfSetChangesBlob(HWND window, const void* block, long mode)
{
    RF_INSTANCE* g = rfInstanceFromWindow(window);
    if (!g)
        return RF_E_NO_GRID;
    if (!block || rfRowsChangeRefusedAtEntry(g))
        return -1;
    uint32_t length = 0;
    size_t held = readableBytes(block, sizeof length);
    if (held == sizeof length) {
        memcpy(&length, block, sizeof length);
        held = readableBytes(block, sizeof length + static_cast<size_t>(length));
    }
    return atEntryEdge(g, RF_E_NO_GRID, [&]() -> long { return rfSetChangesBlobWorker(g, block, held, mode); });
}

long QWAPI rfFreeBlob(HWND window, void* bytes)
{
    RF_INSTANCE* g = rfInstanceFromWindow(window);
    if (!g)
        return RF_E_NO_GRID;
    return atEntryEdge(g, RF_E_NO_GRID, [&]() -> long { return rfFreeBlobWorker(g, bytes); });
}
