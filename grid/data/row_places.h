/* The places of a row's fixed-size values: right after the row header, a word of marks of the
 * originals the row keeps, then a place for the value of each column of a fixed-size type among
 * columns 1 to RF_SPOT_COLUMNS (RF_DEFINITION.spots); and the setters' direct road, which writes
 * a value over the current one where that keeps the change marks and originals as the row store's
 * setters would. Shared by the row store and the item setters, which inline the road. */
#ifndef QW_GRID_DATA_ROW_PLACES_H
#define QW_GRID_DATA_ROW_PLACES_H

#include "grid/data/data.h"

namespace qw::grid::data {

/* The word offset of the column's place after the header of every row, or -1 where the rows have
 * none (disk storage, no fixed-size type, beyond the first columns, a row made without them). */
inline int spotWords(const RF_DEFINITION* def, int column)
{
    if (column > RF_SPOT_COLUMNS || def->spots_missing || def->storage_mode == RF_STORAGE_DISK ||
        def->spots_columns != def->columns || !def->columns)
        return -1;
    const uint8_t w = def->spots[column];
    return w == RF_NO_SPOT ? -1 : w;
}

/* The place of the column's value in the row, or null. */
inline char* spotOf(const RF_DEFINITION* def, RF_ROW_HEADER* h, int column)
{
    const int w = spotWords(def, column);
    return w < 0 ? nullptr : reinterpret_cast<char*>(h + 1) + 4 * w;
}

/* A script that sets a column row after row reaches the rows this far ahead soon after. */
constexpr int32_t kSetAhead = 16;

/* Asks for what a setter of the column reads and writes in a row (its item slot, the header, the
 * value's place), as rfRowPrefetch does for a pass: rows of a large buffer have left the cache
 * since the last pass, and a setter called row after row otherwise waits for each in turn. */
inline void prefetchSetter(const RF_DEFINITION* def, const RF_ROW* row, int column, int spot_words)
{
    if (!row)
        return;
    const char* at = reinterpret_cast<const char*>(row);
    asm volatile("prefetcht0 %0" : : "m"(at[4 * column]));
    /* the header lies right after the item slots; its end with the first places */
    const char* header = at + sizeof(RF_ITEM_SLOT) * static_cast<size_t>(def->column_limit);
    asm volatile("prefetcht0 %0" : : "m"(header[0]));
    asm volatile("prefetcht0 %0" : : "m"(header[sizeof(RF_ROW_HEADER) + 4 * (spot_words > 0 ? spot_words : 0)]));
}

/* The kept-original marks of a row that has the places of its values, in any storage mode (rows
 * made in disk storage have none, and then spots_missing is set), or null: bit c set says that
 * the row keeps the original of column c (1 .. RF_SPOT_COLUMNS), so that a setter that finds its
 * value in its place needs not read the originals array. A bit is set only while the original is
 * kept, and cleared wherever an original is dropped (rfRowKeptMarksClear); a clear bit says
 * nothing. */
inline uint32_t* keptMarks(const RF_DEFINITION* def, RF_ROW_HEADER* h)
{
    if (!def->spot_words || def->spots_missing || def->spots_columns != def->columns || !def->columns)
        return nullptr;
    return reinterpret_cast<uint32_t*>(h + 1);
}

/* The setters' direct road for a 32-bit value of a primary row of the data owner (index and
 * column valid, the column of a 4-byte type): written over the current value with the change
 * marks rfRowSetFixedItem makes, where that writes it in place (memory storage, a current value
 * that is not to become the original and lies in its place when the row has one). True when
 * done; false leaves it to rfRowSetFixedItem. */
__attribute__((always_inline)) inline bool overwriteWord(RF_INSTANCE* owner, int32_t index, int column, uint32_t word)
{
    RF_DEFINITION* def = owner->definition;
    if (def->storage_mode == RF_STORAGE_DISK)
        return false;
    const int w = spotWords(def, column);
    const RF_BUFFER& buf = def->buffers[RF_PRIMARY];
    if (index + kSetAhead < buf.count)
        prefetchSetter(def, buf.rows[index + kSetAhead], column, w);
    RF_ROW* row = buf.rows[index];
    RF_ROW_HEADER* h = rfRowHeader(row);
    const RF_ITEM_SLOT current = row->items[column];
    if (!current)
        return false;
    /* a value outside its free place moves there first (rfRowSetFixedItem) */
    char* spot = w < 0 ? nullptr : reinterpret_cast<char*>(h + 1) + 4 * w;
    const bool placed = spot && current == reinterpret_cast<RF_ITEM_SLOT>(spot);
    if (spot && !placed && !(h->originals && h->originals[column] == reinterpret_cast<RF_ITEM_SLOT>(spot)))
        return false;
    /* the current value is not to become the original: the row is new, or its original is kept,
     * as the row's marks say for a value in its place once a setter found it so */
    const bool is_new = h->status & RF_ROWF_NEW;
    if (!is_new) {
        /* the places are there (keptMarks) */
        uint32_t* marks = placed ? reinterpret_cast<uint32_t*>(h + 1) : nullptr;
        const uint32_t bit = 1u << column;
        if (!marks || !(*marks & bit)) {
            if (!(h->originals && h->originals[column] != RF_NO_ORIGINAL))
                return false;
            if (marks)
                *marks |= bit;
        }
    }
    /* markChange's marks; a row that is not new has its originals already */
    if (!is_new && (def->columns[column].flags & RF_COLF_KEY))
        h->status |= RF_ROWF_KEY_CHANGED;
    h->status |= RF_ROWF_MODIFIED;
    ++h->change_count;
    if (owner->state_table)
        rfStateTableCountStore(owner, h);
    *reinterpret_cast<uint32_t*>(current) = word;
    return true;
}

} // namespace qw::grid::data

#endif
