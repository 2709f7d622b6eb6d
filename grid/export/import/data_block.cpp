/* Rows a program already holds as typed values, loaded into the grid: each value checked against
 * its column's type and stored in the grid's storage. */
#include "grid/export/import/import.h"

#include <math.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "grid/data/hooks.h"
#include "values/values.h"

namespace {

constexpr long kErrKind = -10;    /* a kind outside 1 to 8, or one its column's type does not take */
constexpr long kErrColumns = -11; /* a column count other than the grid's */
constexpr long kErrDate = -12;    /* a date or time text that does not parse */

// Text passes for every column type here, while the binary kinds fit number, date and time columns
// alone. A real, long, unsigned long or decimal column therefore takes its values only as text.
bool kindFits(uint8_t kind, uint8_t type)
{
    switch (kind) {
    case RF_BLOCK_TEXT:
        return true; /* refused by type while it is converted */
    case RF_BLOCK_DOUBLE:
    case RF_BLOCK_SHORT:
    case RF_BLOCK_LONG:
    case RF_BLOCK_LONG2:
        return type == RF_COLTYPE_NUMBER;
    case RF_BLOCK_DATETIME:
        return type == RF_COLTYPE_DATETIME || type == RF_COLTYPE_DATE || type == RF_COLTYPE_TIME;
    case RF_BLOCK_DATE:
        return type == RF_COLTYPE_DATE;
    case RF_BLOCK_TIME:
        return type == RF_COLTYPE_TIME;
    default:
        return false;
    }
}

// Copies the value into the grid's storage, or gives null when the allocation fails. The size
// stored is that of T, so the casts at the calls decide the item's layout: a float for a real
// column, a double for a number column.
template <typename T> void* stored(RF_INSTANCE* g, T value)
{
    void* v = qwstg_alc(g->stg, sizeof(T), g->stg_pool);
    if (v)
        memcpy(v, &value, sizeof(T));
    return v;
}

/* A text converted by the column's type: the value (null for a null text), or *error. */
void* fromText(RF_INSTANCE* g, const RF_COLUMN& col, const char* text, long* error)
{
    if (!text)
        return nullptr;
    char normal[256];
    // Runs only in the numeric cases, so character and date texts reach their own conversion
    // unchanged. The copy holds at most 255 characters, and the caller's text is not written to.
    auto normalized = [&] {
        snprintf(normal, sizeof normal, "%s", text);
        shNormalizeReal(normal, normal);
        return normal;
    };
    switch (col.coltype) {
    case RF_COLTYPE_CHAR: {
        size_t n = strlen(text);
        // The column's length counts the closing NUL: a length of 11 keeps at most 10 characters.
        // A length of 0 or less sets no limit.
        if (col.length > 0 && n > static_cast<size_t>(col.length - 1))
            n = static_cast<size_t>(col.length - 1);
        char* v = static_cast<char*>(qwstg_alc(g->stg, n + 1, g->stg_pool));
        if (v) {
            memcpy(v, text, n);
            v[n] = 0;
        }
        return v;
    }
    case RF_COLTYPE_NUMBER:
        return stored(g, strtod(normalized(), nullptr));
    case RF_COLTYPE_REAL:
        return stored(g, static_cast<float>(strtod(normalized(), nullptr)));
    case RF_COLTYPE_LONG:
        return stored(g, static_cast<int32_t>(atol(normalized())));
    case RF_COLTYPE_ULONG: {
        // The range is tested on the double because converting one outside 0 to 4294967295 to
        // uint32_t is undefined. So -5 and 4294967296 both become 0, and 3.7 becomes 3.
        const double d = strtod(normalized(), nullptr);
        return stored(g, static_cast<uint32_t>(d > 0 && d < 4294967296.0 ? d : 0));
    }
    case RF_COLTYPE_DATETIME:
    case RF_COLTYPE_DATE:
    case RF_COLTYPE_TIME: {
        PSH_TIME t{};
        const int mode = col.coltype == RF_COLTYPE_DATETIME ? SHDT_MODE_DATETIME
                         : col.coltype == RF_COLTYPE_DATE   ? SHDT_MODE_DATE
                                                            : SHDT_MODE_TIME;
        if (shdtParse(&t, text, mode) != 0) {
            *error = kErrDate;
            return nullptr;
        }
        return stored(g, t);
    }
    case RF_COLTYPE_DECIMAL: {
        PSH_DEC parsed{}, rounded{};
        ConvAsciiToDecimal(&parsed, normalized());
        RoundDecimal(&rounded, &parsed, col.scale);
        return stored(g, rounded);
    }
    default:
        *error = kErrKind; /* timestamps and blobs take no text */
        return nullptr;
    }
}

// A null pointer is a null item whatever the kind. Otherwise the kind selects how many bytes are
// read from the value, so it must already have passed kindFits; the default branch relies on that
// and takes what is left to be one of the three date and time kinds.
void* fromValue(RF_INSTANCE* g, const RF_COLUMN& col, uint8_t kind, const void* value, long* error)
{
    if (!value)
        return nullptr;
    switch (kind) {
    case RF_BLOCK_TEXT:
        return fromText(g, col, static_cast<const char*>(value), error);
    case RF_BLOCK_DOUBLE: {
        double d;
        // Copied bytewise because the caller's pointer need not be aligned for a double; the
        // integers below are read in the same way.
        memcpy(&d, value, sizeof d);
        return stored(g, d);
    }
    case RF_BLOCK_SHORT: {
        int16_t s;
        memcpy(&s, value, sizeof s);
        // Number columns hold doubles, as in fromText, so the integer kinds are widened before
        // they are stored.
        return stored(g, static_cast<double>(s));
    }
    case RF_BLOCK_LONG:
    case RF_BLOCK_LONG2: {
        int32_t l;
        memcpy(&l, value, sizeof l);
        return stored(g, static_cast<double>(l));
    }
    default: {
        /* 32-bit microseconds, 16-bit year, then month (1 to 12), day, hour, minute, second */
        const auto* b = static_cast<const uint8_t*>(value);
        PSH_TIME t{};
        memcpy(&t.usec, b, 4);
        memcpy(&t.year, b + 4, 2);
        // The stored month counts from 0: 12 becomes 11 and 1 becomes 0. A month of 0 stays 0,
        // where subtracting would wrap to 255.
        t.month = static_cast<uint8_t>(b[6] ? b[6] - 1 : 0);
        t.day = b[7];
        t.hour = b[8];
        t.minute = b[9];
        t.second = b[10];
        return stored(g, t);
    }
    }
}

// Brings everything derived from the rows up to date after a load. Sorting and filtering come
// first, then aggregates and groups, and only then the page layout and scroll bars that show the
// result.
void refresh(RF_INSTANCE* g)
{
    RF_DEFINITION* def = g->definition;
    if (def->sort)
        rfOpSort(g);
    if (def->filter)
        rfOpFilter(g);
    g->state_flags |= RF_STATE_AGGR_DIRTY;
    rfDataObjectsRefresh(g);
    if (g->groups)
        rfRegroup(g);
    const auto& hooks = rfDataHooks();
    // A grid without a window skips the display work, and each hook may be unset. The notice to
    // sharing grids below is sent either way.
    if (g->hwnd) {
        if (hooks.layout_pages)
            hooks.layout_pages(g, 0);
        if (hooks.update_row_positions)
            hooks.update_row_positions(g);
        if (hooks.update_scroll_bars)
            hooks.update_scroll_bars(g);
        if (hooks.screen_invalidate)
            hooks.screen_invalidate(g, nullptr, 1);
    }
    rfShareRowsChanged(g, 1);
}

} // namespace

// Checks the block's shape and all column kinds before the first row is added, then appends row by
// row, converting with fromValue. The first conversion error ends both loops through result.
long rfSetDataBlock(const RF_DATA_BLOCK* block, RF_INSTANCE* grid)
{
    if (!block || !grid || !grid->definition)
        return kErrColumns;
    RF_INSTANCE* g = rfDataOwner(grid);
    RF_DEFINITION* def = g->definition;
    if (block->flags & RF_BLOCK_REPLACE)
        rfResetData(g);
    // Grid column 0 is not loaded: with a column_limit of 4 the block must have 3 columns, and its
    // columns 0 to 2 go to grid columns 1 to 3.
    const int columns = def->column_limit - 1;
    if (block->column_count != columns)
        return kErrColumns;
    if (block->row_count < 0 || (block->row_count && !block->rows) || (columns && !block->columns))
        return kErrKind;
    for (int c = 0; c < columns; ++c)
        if (!kindFits(block->columns[c].kind, def->columns[c + 1].coltype))
            return kErrKind;
    long result = 0;
    RF_BUFFER& rows = def->buffers[RF_PRIMARY];
    for (int32_t r = 0; r < block->row_count && !result; ++r) {
        void* const* values = block->rows[r];
        const int32_t index = rows.count;
        rfRowAppendNew(g);
        // The count before the append is the new row's index. If the count has not moved, no row
        // exists at that index and loading stops.
        if (rows.count == index)
            break;
        for (int c = 0; c < columns && !result; ++c) {
            const RF_COLUMN& col = def->columns[c + 1];
            // A computed column keeps its place in the block, and its kind is still checked above,
            // but its values are ignored.
            if (col.compute)
                continue;
            // A null row pointer gives a row whose items are all null.
            void* value = fromValue(g, col, block->columns[c].kind, values ? values[c] : nullptr, &result);
            if (!result)
                rfRowSetItem(g, index, c + 1, value);
        }
        if (result)
            rfBufferDropLastRow(g, RF_PRIMARY); /* a row is loaded whole or not at all */
    }
    // Runs after a conversion error too, since the rows loaded before it stay in the grid.
    if (block->flags & RF_BLOCK_REFRESH)
        refresh(g);
    return result;
}
