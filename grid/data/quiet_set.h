/* The setters' quiet case, inline in their callers: a set of a long, a ulong, a double or a real
 * whose store and the row's change marks are all it has to do. The grid is the one the process
 * or this thread found live last (rfIsRecordFoundLast), its quiet_hot (the block of its rows' hot
 * records) says its state allows the case (out of query mode, outside a nested child, no state
 * table, its aggregates marked dirty already), the column's road word (for a column not a key,
 * its place in the grid's quiet_places) says the case may take the road of the value's kind
 * (RF_ROAD_QUIET), the row is in range and its value in its place, not to become the original
 * (the row is new, or its marks say the original is kept); nothing shows the item (a windowless
 * grid, or in a grid with a window a column without a display object off the current row). A
 * script or a page setting a column row after row takes it at every set but the first of each
 * row; it reads the grid's and the column's words and the row's hot record (RF_ROW_HOT), not the
 * row block, calls nothing and throws nothing.
 * Every other case calls the whole setter (item_access.cpp), which tests the grid again and opens
 * the case where it holds (rfQuietSetsOn). Included by data.h after the setters' declarations,
 * with grid/model's records and data.h's codes and flags. */
#ifndef QW_GRID_DATA_QUIET_SET_H
#define QW_GRID_DATA_QUIET_SET_H

#include <stdint.h>
#include <string.h>

namespace qw::grid::data {

/* Asks for the cache line at an address, for the memory of the rows a script setting a column row
 * after row reaches soon after (prefetchElsewhere). The quiet case asks for nothing: it reads the
 * buffer's array of hot records and the records, which lie one after another for rows made one
 * after another, where the processor finds them ahead by itself. The instruction is written out:
 * the compiler's built-in yields nothing for the base 32-bit processor. */
__attribute__((always_inline)) inline void prefetch(const void* at)
{
    asm volatile("prefetcht0 %0" : : "m"(*static_cast<const char*>(at)));
}

/* The setters' direct road for a value of a fixed-size type of a primary row of the data owner
 * (def its definition, index valid, column one its roads open, word its road word): where the
 * value lies in its place of a row in memory storage and is not to become the original (the row
 * is new, or its marks say the original is kept). Marks the change but for the state table's
 * count, which the caller makes where the grid has a table; the hot record takes the mark that
 * the value lies in its place, which the quiet case reads in place of the item slot. The place to
 * write the value in, or null where overwriteFixedElsewhere (row_places.h) decides. */
__attribute__((always_inline)) inline void* overwritePlace(RF_DEFINITION* def, uint32_t index, int column,
                                                           uint32_t word)
{
    RF_ROW* const row = def->buffers[RF_PRIMARY].rows[index];
    /* the header lies after the item slots in every row of the definition (the row store makes
     * them so): found from the word, without reading slot 0, which would make the marks wait for
     * one more read */
    auto* h = reinterpret_cast<RF_ROW_HEADER*>(row->items + (word >> RF_ROAD_HEADER_SHIFT));
    RF_ROW_HOT* const hot = h->hot;
    char* const place = reinterpret_cast<char*>(hot) + (word & RF_ROAD_PLACE);
    if (row->items[column] != reinterpret_cast<RF_ITEM_SLOT>(place))
        return nullptr;
    /* a row that keeps the original takes the mark of a change, and, if it is not new, a key
     * column's mark; one that does not keep it must be new */
    if (__builtin_expect(hot->kept & RF_ROW_HOT::mark(column), 1)) {
        if (__builtin_expect(word & RF_ROAD_KEY, 0) && !(hot->status & RF_ROWF_NEW))
            hot->status |= RF_ROWF_KEY_CHANGED;
    } else if (!(hot->status & RF_ROWF_NEW)) {
        return nullptr;
    }
    hot->placeIn(column);
    hot->status |= RF_ROWF_MODIFIED;
    ++hot->changes;
    if (!place)
        __builtin_unreachable(); /* a record's address and an offset: the caller tests no null */
    return place;
}

/* The quiet case's road (the state read as for overwritePlace): the row's hot record alone, found
 * in the grid's block of them (RF_INSTANCE.quiet_hot) in step with the buffer's rows, where it
 * says that the value lies in its place; the item slot and the row block are not read. A row in
 * step is in range (the block's count never passes the buffer's, which is not read); the place
 * offset bytes into the record. Checked: a key column's road, which marks the key changed. The
 * place, or null for the whole setter. */
template <bool Checked>
__attribute__((always_inline)) inline void* overwriteHot(const RF_HOT_ROWS* rows, uint32_t index, int column,
                                                         uint32_t word, uint32_t offset)
{
    if (index >= static_cast<uint32_t>(rows->count))
        return nullptr;
    /* a row of a caller's constant row number, seen past the largest block there may be, fails the
     * count above */
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Warray-bounds"
    RF_ROW_HOT* const hot = rows->rows[index];
#pragma GCC diagnostic pop
    /* the status and the quiet marks read in one word and tested at once for what a row set again
     * carries: the column's quiet mark (a value in its place whose original the row keeps) and the
     * marks the set makes (a change, and, a key column's of a row not new, its key's); where one
     * is missing, the value in its place of a new row (the word of marks) may stand for the
     * first, and the marks are written */
    static_assert(offsetof(RF_ROW_HOT, status) == 0 && offsetof(RF_ROW_HOT, quiet) == 2,
                  "the status and the quiet marks in the hot record's first word");
    uint32_t head;
    memcpy(&head, hot, sizeof head);
    const uint32_t quiet = 1u << (16 + column - 1);
    uint32_t marks = RF_ROWF_MODIFIED;
    if (Checked && (word & RF_ROAD_KEY) && !(head & RF_ROWF_NEW))
        marks |= RF_ROWF_KEY_CHANGED;
    if (__builtin_expect((head & (quiet | marks)) != (quiet | marks), 0)) {
        if (!(head & quiet) && (!(head & RF_ROWF_NEW) || !(hot->in_place & RF_ROW_HOT::mark(column))))
            return nullptr;
        /* written only when it changes: a row set again carries the marks already */
        if ((head & marks) != marks) {
            head |= marks;
            memcpy(hot, &head, sizeof head);
        }
    }
    ++hot->changes;
    char* const place = reinterpret_cast<char*>(hot) + offset;
    if (!place)
        __builtin_unreachable();
    return place;
}

/* The memory ahead of a set that leaves the direct road for the row store's (the first change of
 * a row keeps the original), asked for from the row's address alone, where rows made one after
 * another lie: some sixty rows of a few columns ahead. A set of a row in the cache takes a few
 * nanoseconds, memory answers in a hundred or more. Rows out of order (a sort's) make it ask for
 * memory of no use, which costs them less than reading the rows array ahead would cost every
 * set; an ask never faults. */
constexpr int32_t kSetAheadBytes = 8192;
__attribute__((always_inline)) inline void prefetchElsewhere(const RF_DEFINITION* def, uint32_t index)
{
    prefetch(reinterpret_cast<const char*>(def->buffers[RF_PRIMARY].rows[index]) + kSetAheadBytes);
}

/* The quiet case of a set of the road's kind (RF_ROAD_*), whose value write stores at a place:
 * true when done, the change marked; false, with nothing changed, leaves the set to the whole
 * setter. The grid is the one the process or this thread found live last: its record is an
 * instance record, of a live grid or one freed since (records are never given back to the
 * system), and its quiet_road and quiet_hot are the closed definition (every road word 0) and the
 * closed block (no row) where the grid's state does not allow the case, as in a freed record. */
template <int Road, class Write>
__attribute__((always_inline)) inline bool setQuietly(RF_INSTANCE* g, long row, int column, Write write)
{
    if (__builtin_expect(!rfIsRecordFoundLast(g), 0))
        return false;
    const uint32_t index = static_cast<uint32_t>(row) - 1u; /* rows 1 .. count */
    if (static_cast<uint32_t>(column) > RF_SPOT_COLUMNS)
        return false;
    /* the road open to a column not a key whose current row is not left out: its place. Else the
     * column's word in the definition: open, a key column, which marks the row's key changed, or
     * where the grid has a window (only the columns no display object shows) one that a column
     * object of the tab order shows, whose current row is left out. The places and the
     * definition are read through the grid's block of hot records alone: where it is closed
     * (count 0) they may be of a case closed since. */
    const uint32_t plain = g->quiet_places[Road][column];
    void* place;
    if (__builtin_expect(plain != 0, 1)) {
        place = overwriteHot<false>(g->quiet_hot, index, column, 0, plain);
    } else {
        const RF_DEFINITION* const def = g->quiet_road;
        const uint32_t word = def->road_words[column];
        if (!(word & RF_ROAD_QUIET[Road]))
            return false;
        if ((word & RF_ROAD_CURRENT_ROW) && def->current_row == static_cast<int32_t>(index))
            return false;
        place = overwriteHot<true>(g->quiet_hot, index, column, word, word & RF_ROAD_PLACE);
    }
    if (!place)
        return false;
    write(place);
    return true;
}

}  // namespace qw::grid::data

/* The setters of a long, a ulong, a double and a real: the quiet case here, every other case (a
 * null value too) in the whole setter. The 32-bit values are read before the marks are made, so
 * that the store needs not read them again, and go on to the whole setter as values (a caller's
 * variable needs no place in memory); a real goes through a double, as the whole setter takes
 * every argument; a double is copied as bytes from where it lies. */
__attribute__((always_inline)) inline long rfSetItemLongWorker(RF_INSTANCE* instance, long row, int column,
                                                               const long* value)
{
    if (!value)
        return rfSetItemLongWhole(instance, row, column, nullptr);
    const long v = *value;
    if (qw::grid::data::setQuietly<RF_ROAD_LONG>(instance, row, column,
                                                 [v](void* place) { memcpy(place, &v, sizeof v); }))
        return RF_OK;
    return rfSetItemLongValue(instance, row, column, v);
}
__attribute__((always_inline)) inline long rfSetItemULongWorker(RF_INSTANCE* instance, long row, int column,
                                                                const unsigned long* value)
{
    if (!value)
        return rfSetItemULongWhole(instance, row, column, nullptr);
    const unsigned long v = *value;
    if (qw::grid::data::setQuietly<RF_ROAD_LONG>(instance, row, column,
                                                 [v](void* place) { memcpy(place, &v, sizeof v); }))
        return RF_OK;
    return rfSetItemULongValue(instance, row, column, v);
}
__attribute__((always_inline)) inline long rfSetItemDoubleWorker(RF_INSTANCE* instance, long row, int column,
                                                                 const double* value)
{
    /* copied as bytes: a double through the floating-point unit could change a signalling NaN */
    if (value && qw::grid::data::setQuietly<RF_ROAD_NUMBER>(
                     instance, row, column, [value](void* place) { memcpy(place, value, sizeof(double)); }))
        return RF_OK;
    return rfSetItemDoubleWhole(instance, row, column, value);
}
__attribute__((always_inline)) inline long rfSetItemRealWorker(RF_INSTANCE* instance, long row, int column,
                                                               const float* value)
{
    if (value) {
        const float v = static_cast<float>(static_cast<double>(*value));
        if (qw::grid::data::setQuietly<RF_ROAD_REAL>(instance, row, column,
                                                     [v](void* place) { memcpy(place, &v, sizeof v); }))
            return RF_OK;
    }
    return rfSetItemRealWhole(instance, row, column, value);
}

#endif
