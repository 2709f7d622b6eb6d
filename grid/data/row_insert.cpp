/* InsertRow: a new row with the columns' initial values appended to the primary buffer and moved
 * in front of the requested row, the current row kept on the same data, and the display told.
 * Initial values are the INITIAL keywords ("null", "spaces", "empty", "today" and their long
 * forms) or literals converted by column type. */
#include <mbstring.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include "grid/data/hooks.h"
#include "grid/data/item_kinds.h"
#include "grid/data/item_text.h"
#include "values/values.h"

using namespace qw::grid::data;

namespace {

enum class Initial { NUL, SPACES, EMPTY, TODAY, LITERAL };

struct InitialKeyword {
    const char* text;
    Initial kind;
};
// The keywords are matched against the whole initial text for every column type, so a text column
// cannot start with the literal word "today" or "null".
constexpr InitialKeyword kInitialKeywords[] = {
    {"null", Initial::NUL},       {"set to null", Initial::NUL},          {"spaces", Initial::SPACES},
    {"fill with spaces", Initial::SPACES}, {"empty", Initial::EMPTY}, {"set to empty string", Initial::EMPTY},
    {"today", Initial::TODAY},    {"set to today", Initial::TODAY},
};

/* Number texts are normalised in a bounded work copy. */
constexpr size_t kNumberWork = 256;

// The comparison ignores case but not surrounding blanks: "TODAY" is the keyword, while "today "
// with a trailing blank is a literal.
Initial initialKind(const char* text)
{
    for (const InitialKeyword& k : kInitialKeywords)
        if (_mbsicmp(reinterpret_cast<const unsigned char*>(text), reinterpret_cast<const unsigned char*>(k.text)) == 0)
            return k.kind;
    return Initial::LITERAL;
}

// Text beyond 255 characters is cut. Where strtod finds no number it yields 0, so an unreadable
// literal gives the value 0 and not a null item.
double numberOfText(const char* text)
{
    char work[kNumberWork];
    snprintf(work, sizeof work, "%s", text);
    shNormalizeReal(work, work);
    return strtod(work, nullptr);
}

// T must be exactly the type the column stores, since only its bytes are kept. The copy belongs to
// the caller, and null means that no memory was left.
template <class T> void* made(RF_INSTANCE* g, T v)
{
    auto* p = static_cast<T*>(qwstg_alc(g->stg, sizeof(T), g->stg_pool));
    if (p)
        *p = v;
    return p;
}

int32_t detailHeight(RF_INSTANCE* g)
{
    // Without the conversion hook the band's height is used as it is, and without a detail band it
    // is 0.
    const auto& rows = rfEvalHooks();
    int32_t height = g->detail_band ? g->detail_band->height : 0;
    return rows.units_to_device_y ? rows.units_to_device_y(g, height) : height;
}

RF_LINE_RECORD* detailLine(RF_ROW* row) { return rfRowHeader(row)->lines[0]; }

} // namespace

// The value is allocated in g's storage and belongs to the caller. Null stands alike for a null
// initial, a keyword that does not suit the column type, an unreadable date and a failed
// allocation; callers cannot tell them apart.
void* rfInitialItemValue(RF_INSTANCE* g, int column)
{
    const RF_COLUMN& col = g->definition->columns[column];
    if (!col.initial)
        return nullptr;
    int type = col.coltype;
    switch (initialKind(col.initial)) {
    case Initial::NUL: return nullptr;
    case Initial::SPACES: {
        if (type != RF_COLTYPE_CHAR)
            return nullptr;
        // The column length counts the terminating zero: length 11 gives ten spaces, and length 0
        // or 1 gives an empty text.
        size_t n = col.length > 1 ? static_cast<size_t>(col.length - 1) : 0;
        auto* text = static_cast<char*>(qwstg_alc(g->stg, n + 1, g->stg_pool));
        if (text) {
            memset(text, ' ', n);
            text[n] = 0;
        }
        return text;
    }
    case Initial::EMPTY: return type == RF_COLTYPE_CHAR ? qwstg_strdup(g->stg, "", g->stg_pool) : nullptr;
    case Initial::TODAY: {
        if (type != RF_COLTYPE_DATETIME && type != RF_COLTYPE_DATE && type != RF_COLTYPE_TIME)
            return nullptr;
        PSH_TIME now{};
        shdtNow(&now);
        // A date or time column stores the same structure as a datetime, with the unused half
        // marked as absent; a datetime column keeps both halves.
        if (type == RF_COLTYPE_DATE)
            now.hour = PSH_TIME_NO_TIME;
        else if (type == RF_COLTYPE_TIME)
            now.year = PSH_TIME_NO_DATE, now.spare = 0;
        return made(g, now);
    }
    case Initial::LITERAL: break;
    }
    switch (type) {
    case RF_COLTYPE_CHAR: return qwstg_strdup(g->stg, col.initial, g->stg_pool);
    case RF_COLTYPE_NUMBER: return made(g, numberOfText(col.initial));
    case RF_COLTYPE_DATETIME:
    case RF_COLTYPE_DATE:
    case RF_COLTYPE_TIME: {
        PSH_TIME t{};
        int mode = type == RF_COLTYPE_DATETIME ? SHDT_MODE_DATETIME : type == RF_COLTYPE_DATE ? SHDT_MODE_DATE : SHDT_MODE_TIME;
        // A literal that does not parse in the column's own mode leaves the item null.
        return shdtParse(&t, col.initial, mode) == 0 ? made(g, t) : nullptr;
    }
    case RF_COLTYPE_DECIMAL: {
        PSH_DEC parsed{}, rounded{};
        ConvAsciiToDecimal(&parsed, col.initial);
        // The parsed number is brought to the column's scale before it is stored.
        RoundDecimal(&rounded, &parsed, col.scale);
        return made(g, rounded);
    }
    case RF_COLTYPE_REAL: return made(g, static_cast<float>(numberOfText(col.initial)));
    // The step through 64 bits keeps values beyond 32 bits, and negative ones for the unsigned
    // column, from being converted directly out of a double, which is undefined. Fractions are
    // cut: 2.9 becomes 2, and -1 in an unsigned column becomes 4294967295.
    case RF_COLTYPE_LONG: return made(g, static_cast<int32_t>(static_cast<int64_t>(numberOfText(col.initial))));
    case RF_COLTYPE_ULONG: return made(g, static_cast<uint32_t>(static_cast<int64_t>(numberOfText(col.initial))));
    default: return nullptr;
    }
}

// Rows are stored with the data owner, while initial values and line layout come from g, which may
// be a grid sharing those rows. The new row is always the last; rfInsertRow moves it afterwards.
void rfRowAppendNew(RF_INSTANCE* g)
{
    RF_INSTANCE* owner = rfDataOwner(g);
    RF_DEFINITION* def = owner->definition;
    RF_BUFFER& buf = def->buffers[RF_PRIMARY];
    int32_t n = buf.count;
    int32_t y = 0;
    if (n > 0) {
        int per_line = g->rows_per_detail > 0 ? g->rows_per_detail : 1;
        // A new line starts only when the last one is full. With three rows a line, the row added
        // after three goes one detail height lower, and the one added after four keeps the y of
        // the fourth.
        y = detailLine(buf.rows[n - 1])->y + (n % per_line == 0 ? detailHeight(g) : 0);
    }
    // In query mode every item starts as null, so no initial value turns up among the criteria.
    bool query = g->state_flags & RF_STATE_QUERY_MODE;
    for (int c = 1; c < def->column_limit; ++c) {
        if (def->columns[c].compute)
            continue; /* a computed column holds no stored value */
        void* value = query ? nullptr : rfInitialItemValue(g, c);
        // The value was allocated in g's storage, but the owner's row will hold it, so it is
        // copied into the owner's storage and the first one freed where it came from.
        if (value && owner != g) {
            void* copy = rfItemValueCopy(owner, c, value);
            qwstg_fee(g->stg, value);
            value = copy;
        }
        // Null values are stored too, so the row comes into being even when no column has an
        // initial value.
        rfRowStoreItem(owner, n, c, value);
    }
    /* a grid whose every column is computed appended nothing */
    if (buf.count > n) {
        rfRowHeader(buf.rows[n])->status() |= RF_ROWF_NEW;
        detailLine(buf.rows[n])->y = y;
    }
}

// Both before and the result count rows from 1. A before of 0, below 0 or beyond the end leaves
// the new row last, and -1 means that no row was made.
long rfInsertRow(RF_INSTANCE* g, int32_t before)
{
    RF_DEFINITION* def = g ? g->definition : nullptr;
    if (!def)
        return -1;
    RF_BUFFER& buf = rfDataOwner(g)->definition->buffers[RF_PRIMARY];
    // Taken before the pending text is accepted and the row is added, so that the later
    // current-row calls can pass on the row that was current at the start.
    int32_t old_current = def->current_row;
    bool rich = g->presentation_style == RF_STYLE_RICHTEXT;
    int32_t height = before;
    if (!rich) {
        height = detailHeight(g);
        // Pending edit text belongs to the present rows, so it is accepted before they shift.
        // Accepting may change the buffer, which is why the count is read only afterwards.
        rfAcceptText(g, nullptr);
    }
    int32_t n = buf.count;
    int32_t i = n;
    rfRowAppendNew(g);
    if (buf.count == n)
        return -1; /* no row was made: every column is computed */
    int32_t count = buf.count;
    if (before >= 1 && before <= count && count != 1) {
        RF_ROW* added = buf.rows[n];
        // The y of the requested place is saved here because the loop below pushes that row down.
        int32_t y = detailLine(buf.rows[before - 1])->y;
        // Going from the end downwards overwrites no row before it is moved. Inserting before row
        // 2 of three rows at y 0, 20 and 40 with height 20 puts the old second and third at 40 and
        // 60, and the new row at 20.
        for (int32_t k = n; k > before - 1; --k) {
            buf.rows[k] = buf.rows[k - 1];
            detailLine(buf.rows[k])->y += height;
        }
        buf.rows[before - 1] = added;
        // The hot-row record follows the same move as the row pointer: out at the end, in at the
        // new place.
        rfHotRowRemoved(buf, n);
        rfHotRowInserted(buf, before - 1, rfRowHeader(added));
        detailLine(added)->y = y;
        i = before - 1;
        rfRowsMovedForBlobs(g, 0);
    }
    if (rich)
        return i + 1;
    g->state_flags |= RF_STATE_AGGR_DIRTY;
    const auto& hooks = rfDataHooks();
    bool moved = false;
    // Rows from i on have moved up by one index, so a current row among them must follow its data:
    // index 2 becomes 3 after an insert at index 1. If the notification answers false, the index
    // stays as it was.
    if (def->current_column != -1 && def->tab_column_count && def->current_row >= i && count > 1) {
        if (rfNotifyCellChanging(g, def->current_row, i)) {
            ++def->current_row;
            moved = true;
        }
    }
    if (g->hwnd && !rfIsNestedChild(g)) {
        /* rows of their own height, several rows a line, a self-sizing detail band or groups (whose
         * headers and trailers stay with the rows they were computed for, the new row among them):
         * the pages are laid out again */
        auto ownHeight = [&](int32_t r) { return r >= 0 && r < count && detailLine(buf.rows[r])->own_height != 0; };
        int per_line = g->rows_per_detail > 0 ? g->rows_per_detail : 1;
        bool relayout = (g->detail_band && g->detail_band->height_autosize) || per_line != 1 || ownHeight(i - 1) ||
                        ownHeight(i + 1) || g->groups;
        RECT area;
        if (relayout && hooks.layout_pages) {
            hooks.layout_pages(g, 0);
            RECT client;
            if (hooks.row_rect && hooks.screen_invalidate && hooks.row_rect(g, i, &area) && GetClientRect(g->hwnd, &client)) {
                area = RECT{client.left, area.top, client.right, client.bottom}; /* from the new row down */
                hooks.screen_invalidate(g, &area, 1);
            }
        }
        if (hooks.update_row_positions)
            hooks.update_row_positions(g);
        if (hooks.update_scroll_bars)
            hooks.update_scroll_bars(g);
        /* the new row (the first of its line) and every row after it on the page */
        int32_t last = def->last_visible_row >= i ? def->last_visible_row : i;
        // Drawing starts at the first row of the line: with three rows a line, index 7 starts at
        // 6.
        for (int32_t r = i - i % per_line; r <= last && r < count && hooks.row_rect && hooks.screen_invalidate; ++r)
            if (hooks.row_rect(g, r, &area))
                hooks.screen_invalidate(g, &area, 1);
    }
    for (int c = 1; c < def->column_limit; ++c)
        if (def->columns[c].object && rfEvalHooks().invalidate_object)
            rfEvalHooks().invalidate_object(g, def->columns[c].object, i);
    g->edit_rect = RECT{-1, -1, -1, -1}; /* the editor's remembered place is gone */
    if (count == 1) {
        /* the first row: drop-down children that take the grid's transaction retrieve now */
        if (rfModelHooks().share_parent_transaction) {
            // This call can end the grid, so g is checked before it is touched again; the inserted
            // row's number is still returned.
            rfModelHooks().share_parent_transaction(g, nullptr);
            if (!rfIsInstance(g))
                return i + 1;
        }
        if (hooks.set_focus_cell) {
            g->state_flags |= RF_STATE_EDIT_BLOCKED;
            hooks.set_focus_cell(g, 0, 0, 0);
            g->state_flags &= ~RF_STATE_EDIT_BLOCKED;
        }
        rfSetCurrentRow(g, 0, old_current, 1);
    } else if (moved) {
        rfSetCurrentRow(g, def->current_row, old_current, 1);
        rfNotifyItemFocusChanged(g);
    }
    // Grids that share rows are left to rfOpInsertRow, which tells the whole sharing group once
    // the insert is done.
    if (hooks.screen_update && !(def->share_owner || def->share_list))
        hooks.screen_update(g);
    return i + 1;
}

long rfOpInsertRow(RF_INSTANCE* g, int32_t before)
{
    RF_GRID_SCOPE scope(g, false);
    RF_INSTANCE* inst = scope.instance;
    if (!inst || !inst->definition || inst->presentation_style == RF_STYLE_CROSSTAB)
        return -1;
    long row = rfInsertRow(inst, before);
    RF_DEFINITION* def = rfDataOwner(inst)->definition;
    // This holds when the grid borrows its rows from an owner and also when it is the owner with
    // others sharing from it; in both cases the notice starts at the owner.
    if (row > 0 && (inst->definition->share_owner || def->share_list))
        rfShareRowsChanged(rfDataOwner(inst), 1);
    return row;
}
