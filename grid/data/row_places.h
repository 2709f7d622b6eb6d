/* The places of a row's fixed-size values: in the row's hot record (RF_ROW_HOT), a word of marks
 * of the originals the row keeps, then a place for the value of each column of a fixed-size type
 * among columns 1 to RF_SPOT_COLUMNS (RF_DEFINITION.spots); and the setters' direct road, which writes
 * a fixed-size value over the current one where that keeps the change marks and originals as the
 * row store's setters would. Shared by the row store and the item setters, which inline the road. */
#ifndef QW_GRID_DATA_ROW_PLACES_H
#define QW_GRID_DATA_ROW_PLACES_H

#include <string.h>
#include "grid/data/data.h"

namespace qw::grid::data {

/* The word offset of the column's place after the head of every row's hot record, or -1 where the rows have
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
    return w < 0 ? nullptr : reinterpret_cast<char*>(h->hot) + RF_HOT_HEAD + 4 * w;
}

/* The hot record of a row that has the places of its values, whose kept-original marks
 * (RF_ROW_HOT.kept) it keeps, in any storage mode (rows made in disk storage have none, and then
 * spots_missing is set), or null: the mark of column c (1 .. RF_SPOT_COLUMNS) set says that the
 * row keeps the original of column c, so that a setter that finds its value in its place needs
 * not read the originals array. A mark is set only while the original is kept, and cleared
 * wherever an original is dropped (rfRowKeptMarksClear); a clear mark says nothing. */
inline RF_ROW_HOT* keptMarks(const RF_DEFINITION* def, RF_ROW_HEADER* h)
{
    if (!def->spot_words || def->spots_missing || def->spots_columns != def->columns || !def->columns)
        return nullptr;
    return h->hot;
}

/* markChange's marks for a value written over in place: a row that is not new has its originals
 * already, and its key column marks the key changed. */
__attribute__((always_inline)) inline void markOverwrite(RF_INSTANCE* owner, const RF_DEFINITION* def,
                                                         RF_ROW_HEADER* h, int column, bool is_new)
{
    if (!is_new && (def->columns[column].flags & RF_COLF_KEY))
        h->status() |= RF_ROWF_KEY_CHANGED;
    h->status() |= RF_ROWF_MODIFIED;
    ++h->change_count();
    if (owner->state_table)
        rfStateTableCountStore(owner, h);
}

/* The setters' road for a value of a fixed-size type (size bytes at bytes, of the column's size)
 * of a primary row of the data owner (index and column valid) that the direct road leaves: a
 * value outside its place, or in a row without places. Written over the current value with the
 * change marks rfRowSetFixedItem makes, where that writes it in place (memory storage, a current
 * value that is not to become the original and lies in its place when the row has one). True
 * when done; false, with nothing changed, leaves it to rfRowSetFixedItem. */
__attribute__((noinline)) inline bool overwriteFixedElsewhere(RF_INSTANCE* owner, int32_t index, int column,
                                                              const void* bytes, size_t size)
{
    RF_DEFINITION* def = owner->definition;
    if (def->storage_mode == RF_STORAGE_DISK || rfFixedItemSize(def->columns[column].coltype) != size)
        return false;
    const int w = spotWords(def, column);
    RF_ROW* row = def->buffers[RF_PRIMARY].rows[index];
    RF_ROW_HEADER* h = rfRowHeader(row);
    const RF_ITEM_SLOT current = row->items[column];
    if (!current)
        return false;
    /* a value outside its free place moves there first (rfRowSetFixedItem) */
    char* spot = w < 0 ? nullptr : reinterpret_cast<char*>(h->hot) + RF_HOT_HEAD + 4 * w;
    const bool placed = spot && current == reinterpret_cast<RF_ITEM_SLOT>(spot);
    if (placed)
        rfItemInPlace(h, column);
    if (spot && !placed && !(h->originals && h->originals[column] == reinterpret_cast<RF_ITEM_SLOT>(spot)))
        return false;
    /* the current value is not to become the original: the row is new, or its original is kept,
     * as the row's marks say for a value in its place once a setter found it so */
    const bool is_new = h->status() & RF_ROWF_NEW;
    if (!is_new) {
        /* the places are there (keptMarks) */
        RF_ROW_HOT* const marks = placed ? h->hot : nullptr;
        if (!marks || !(marks->kept & RF_ROW_HOT::mark(column))) {
            if (!(h->originals && h->originals[column] != RF_NO_ORIGINAL))
                return false;
            if (marks)
                marks->keep(column);
        }
    }
    if (!placed && !rfFixedBlockHolds(owner, h, current, size))
        return false;
    markOverwrite(owner, def, h, column, is_new);
    memcpy(reinterpret_cast<void*>(current), bytes, size);
    return true;
}

} // namespace qw::grid::data

#endif
