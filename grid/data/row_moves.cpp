/* Moving and copying ranges of rows between the buffers of one grid or of two grids, discarding
 * rows without keeping them for an update, and fixing the height of detail rows. The rows are
 * the data owner's (a sharing grid moves its owner's rows); nested children are bound for the
 * call. The display is refreshed through the data side's presentation rows. */
#include <string.h>
#include <vector>
#include "grid/data/data.h"
#include "grid/data/error_frame.h"
#include "grid/data/hooks.h"
#include "grid/data/item_text.h"
#include "grid/data/routines.h"

namespace qw::grid::data {
namespace {

/* Modes of rfRowsMove. */
constexpr long kModeMove = 1, kModeCopy = 2;
/* The least a target buffer grows by. */
constexpr int32_t kMoveGrowth = 100;
/* The second flags word's mark: some rows have their own height. */
constexpr uint32_t kOwnRowHeights = 0x00800000u;

bool validBuffer(long buffer) { return buffer >= RF_PRIMARY && buffer < RF_BUFFER_COUNT; }

/* Room for extra more rows in a buffer of the owner: by the larger of extra and 100, plus one. */
bool makeRoom(RF_INSTANCE* owner, RF_BUFFER& buf, int32_t extra)
{
    if (buf.count + extra <= buf.capacity)
        return true;
    int32_t capacity = buf.capacity + (extra > kMoveGrowth ? extra : kMoveGrowth) + 1;
    auto* rows = static_cast<RF_ROW**>(
        qwstg_realc(owner->stg, buf.rows, sizeof(RF_ROW*) * static_cast<size_t>(capacity), owner->stg_pool));
    if (!rows)
        return false;
    memset(rows + buf.capacity, 0, sizeof(RF_ROW*) * static_cast<size_t>(capacity - buf.capacity));
    buf.rows = rows;
    buf.capacity = capacity;
    return true;
}

/* Opens a gap of n slots at index (the rows from index on move up). */
void openGap(RF_BUFFER& buf, int32_t index, int32_t n)
{
    memmove(buf.rows + index + n, buf.rows + index, sizeof(RF_ROW*) * static_cast<size_t>(buf.count - index));
    memset(buf.rows + index, 0, sizeof(RF_ROW*) * static_cast<size_t>(n));
    rfHotRowsCut(buf, index);
    buf.count += n;
}

/* Closes the gap of n slots at index; the freed slots at the end are zeroed. */
void closeGap(RF_BUFFER& buf, int32_t index, int32_t n)
{
    memmove(buf.rows + index, buf.rows + index + n, sizeof(RF_ROW*) * static_cast<size_t>(buf.count - index - n));
    rfHotRowsCut(buf, index);
    buf.count -= n;
    memset(buf.rows + buf.count, 0, sizeof(RF_ROW*) * static_cast<size_t>(n));
}

void countNestedRows(RF_INSTANCE* grid, int buffer, int32_t delta)
{
    if (buffer == RF_PRIMARY && (grid->view_flags2 & RF_VIEW2_NESTED_CHILD)) {
        int32_t& n = grid->definition->nested_row_count;
        n = n + delta > 0 ? n + delta : 0;
    }
}

/* How far the current row of a grid must move back when rows [first, last] (0-based) leave its
 * primary buffer: none before the range, to just before the range inside it, by the range's size
 * after it. */
int32_t currentRowBack(const RF_INSTANCE* grid, int32_t first, int32_t last)
{
    int32_t current = grid->definition->current_row;
    if (current < first)
        return 0;
    if (current <= last)
        return current - (first - 1);
    return last - first + 1;
}

/* The display after a grid's primary buffer changed: groups and table aggregates, then the
 * nested child's write-back, or the pages, row positions, scroll bars, sharing grids and the
 * window. */
void refreshPrimary(RF_INSTANCE* grid)
{
    if (grid->definition->buffers[RF_PRIMARY].count > 0)
        rfRegroup(grid);
    rfAggrRecalcTable(grid);
    if (rfIsNestedChild(grid)) {
        rfNestSyncChild(grid);
        return;
    }
    const auto& hooks = rfDataHooks();
    if (hooks.layout_pages)
        hooks.layout_pages(grid, 0);
    if (hooks.update_row_positions)
        hooks.update_row_positions(grid);
    if (hooks.update_scroll_bars)
        hooks.update_scroll_bars(grid);
    rfShareRowsChanged(grid, 1);
    if (hooks.screen_invalidate)
        hooks.screen_invalidate(grid, nullptr, 1);
}

/* Moves a grid's current row back by back rows (cut to the primary rows): the focus cell with a
 * current column, else the current row with its notification; a rich-text grid scrolls to it. */
void moveCurrentRow(RF_INSTANCE* grid, int32_t back)
{
    RF_DEFINITION* def = grid->definition;
    int32_t count = def->buffers[RF_PRIMARY].count;
    int32_t old = def->current_row;
    int32_t next = old - back;
    if (next > count - 1)
        next = count - 1;
    if (next < 0)
        next = count > 0 ? 0 : -1;
    if (next == old)
        return;
    if (grid->presentation_style == RF_STYLE_RICHTEXT) {
        def->current_row = next;
        rfOpScrollToRow(grid, next + 1);
        return;
    }
    const auto& hooks = rfDataHooks();
    if (def->current_column >= 0 && next >= 0) {
        def->current_row = next;
        if (hooks.set_focus_cell)
            hooks.set_focus_cell(grid, next, def->current_column, 1);
        return;
    }
    rfSetCurrentRow(grid, next, old, 1);
}

/* Frees rows [first, first + n) of a buffer and closes the gap. */
void freeRange(RF_INSTANCE* owner, RF_BUFFER& buf, int32_t first, int32_t n)
{
    for (int32_t i = first; i < first + n; ++i)
        rfRowFree(owner, buf.rows, i);
    closeGap(buf, first, n);
}

} // namespace
} // namespace qw::grid::data

using namespace qw::grid::data;

long rfRowsMoveWorker(RF_INSTANCE* source_grid, long first, long last, long source_buffer, RF_INSTANCE* target_grid,
                      long before, long target_buffer, long mode)
{
    if (mode == 0)
        mode = kModeMove;
    if (!validBuffer(source_buffer) || !validBuffer(target_buffer) || (mode != kModeMove && mode != kModeCopy))
        return RF_E_NO_GRID;
    if (!target_grid || !target_grid->definition)
        return RF_E_NO_GRID;
    RF_GRID_SCOPE source_scope(source_grid, true);
    RF_GRID_SCOPE target_scope(target_grid, true);
    RF_INSTANCE* src = source_scope.instance;
    RF_INSTANCE* dst = target_scope.instance;
    if (!src || !dst)
        return RF_E_NO_GRID;
    const bool same_grid = src == dst;
    if (!same_grid) {
        if (src->definition->column_limit != dst->definition->column_limit)
            return RF_E_COLUMN;
        if (!rfColumnsCompatible(src->definition, dst->definition))
            return RF_E_NO_GRID;
    }
    RF_BUFFER& from = src->definition->buffers[source_buffer];
    RF_BUFFER& to = dst->definition->buffers[target_buffer];
    if (last > from.count)
        last = from.count;
    if (before > to.count + 1)
        before = to.count + 1;
    if (first < 1 || last < 1 || before < 1 || first > last)
        return RF_E_NO_GRID;
    if (rfAcceptTextCore(source_grid, 0, 0) < 1 || (target_grid != source_grid && rfAcceptTextCore(target_grid, 0, 0) < 1))
        return RF_E_NO_GRID;
    /* the pending text may have changed the buffers (a rejected row is not dropped, but cut again) */
    if (last > from.count || before > to.count + 1)
        return RF_E_NO_GRID;
    const bool same_buffer = same_grid && source_buffer == target_buffer;
    if (same_buffer && mode == kModeMove && before >= first && before <= last)
        return 0;

    const int32_t f = static_cast<int32_t>(first - 1), n = static_cast<int32_t>(last - first + 1);
    int32_t at = static_cast<int32_t>(before - 1);
    const bool leaves_primary = source_buffer == RF_PRIMARY && mode == kModeMove;
    int32_t source_back = 0, target_on = 0;
    if (leaves_primary && !rfIsNestedChild(src))
        source_back = currentRowBack(src, f, f + n - 1);
    if (target_buffer == RF_PRIMARY && dst->definition->current_row >= 0 && at <= dst->definition->current_row)
        target_on = n;
    if (!makeRoom(dst, to, n))
        return RF_E_NO_GRID;

    ++src->definition->change_counter;
    if (!same_grid)
        ++dst->definition->change_counter;
    std::vector<RF_ROW*> range(from.rows + f, from.rows + f + n);
    bool not_kept = false; /* a copy the disk storage could not take */
    if (same_grid && mode == kModeMove) {
        /* the row records themselves move */
        closeGap(from, f, n);
        if (same_buffer && at > f)
            at -= n;
        openGap(to, at, n);
        const bool into_delete = target_buffer == RF_DELETE, out_of_delete = source_buffer == RF_DELETE;
        for (int32_t i = 0; i < n; ++i) {
            to.rows[at + i] = range[static_cast<size_t>(i)];
            RF_ROW_HEADER* h = rfRowHeader(range[static_cast<size_t>(i)]);
            if (into_delete && !out_of_delete)
                h->status() |= RF_ROWF_DELETED;
            else if (out_of_delete && !into_delete)
                h->status() &= static_cast<uint16_t>(~RF_ROWF_DELETED);
        }
    } else {
        openGap(to, at, n);
        int32_t made = 0;
        for (; made < n; ++made) {
            if (rfRowAlloc(dst, to.rows, at + made) < 0)
                break;
            RF_ROW* row = range[static_cast<size_t>(made)];
            RF_ROW* rows[1] = {row};
            if (!rfRowCopyValues(dst, to.rows, at + made, src, rows, 0)) {
                /* a full disk storage: the copy of this row goes, the rows made so far stay */
                rfRowFree(dst, to.rows, at + made);
                not_kept = true;
                break;
            }
            uint16_t status = RF_ROWF_NEW | RF_ROWF_MODIFIED;
            if (target_buffer == RF_DELETE)
                status |= RF_ROWF_DELETED;
            rfRowHeader(to.rows[at + made])->status() = status;
        }
        if (made < n) {
            closeGap(to, at + made, n - made); /* no memory: the rows made so far stay */
            /* the current rows move by the rows that did arrive and leave */
            if (target_on)
                target_on = made;
            if (source_back)
                source_back = currentRowBack(src, f, f + made - 1);
        }
        countNestedRows(dst, static_cast<int>(target_buffer), made);
        if (mode == kModeMove) { /* another grid's rows: the records of those copied go */
            freeRange(src, from, f, made);
            countNestedRows(src, static_cast<int>(source_buffer), -made);
        }
    }

    rfRowsMovedForBlobs(dst, 1);
    if (!same_grid)
        rfRowsMovedForBlobs(src, 1);
    if (target_buffer == RF_PRIMARY)
        refreshPrimary(dst);
    if (leaves_primary && !(same_grid && target_buffer == RF_PRIMARY))
        refreshPrimary(src);
    else if (source_buffer != RF_PRIMARY && target_buffer != RF_PRIMARY)
        rfShareRowsChanged(src, 1);

    if (source_back)
        moveCurrentRow(src, source_back);
    if (target_on)
        moveCurrentRow(dst, -target_on);
    if (target_buffer == RF_PRIMARY && to.count > 0 && dst->presentation_style != RF_STYLE_RICHTEXT &&
        dst->definition->current_row < 0) {
        /* a grid that had no current row gets its first cell */
        dst->definition->current_row = 0;
        dst->definition->current_column = 0;
        if (rfDataHooks().set_focus_cell)
            rfDataHooks().set_focus_cell(dst, 0, 0, 1);
    }
    const auto& hooks = rfDataHooks();
    if (hooks.screen_update) {
        hooks.screen_update(dst);
        if (!same_grid)
            hooks.screen_update(src);
    }
    return not_kept ? RF_E_ROW : 0;
}

long rfRowsDiscardWorker(RF_INSTANCE* grid, long first, long last, long buffer)
{
    if (!validBuffer(buffer))
        return RF_E_NO_GRID;
    RF_GRID_SCOPE scope(grid, true);
    RF_INSTANCE* g = scope.instance;
    if (!g)
        return RF_E_NO_GRID;
    RF_BUFFER& buf = g->definition->buffers[buffer];
    if (last > buf.count)
        last = buf.count;
    if (first < 1 || first > last)
        return RF_E_NO_GRID;
    const int32_t f = static_cast<int32_t>(first - 1), n = static_cast<int32_t>(last - first + 1);
    ++g->definition->change_counter;
    int32_t back = 0;
    if (buffer == RF_PRIMARY && !rfIsNestedChild(g))
        back = currentRowBack(g, f, f + n - 1);
    freeRange(g, buf, f, n);
    countNestedRows(g, static_cast<int>(buffer), -n);
    rfRowsMovedForBlobs(g, 1);
    if (buffer != RF_PRIMARY) {
        rfShareRowsChanged(g, 1);
        return 0;
    }
    refreshPrimary(g);
    if (rfIsNestedChild(g))
        return 0;
    if (g->definition->current_row >= buf.count || back)
        moveCurrentRow(g, back);
    if (rfDataHooks().screen_update)
        rfDataHooks().screen_update(g);
    return 0;
}

long rfSetDetailHeightWorker(RF_INSTANCE* grid, long first, long last, long height)
{
    RF_INSTANCE* owner = rfDataOwner(grid);
    RF_DEFINITION* def = grid->definition;
    RF_BUFFER& buf = owner->definition->buffers[RF_PRIMARY];
    if (!grid->detail_band || grid->detail_band->height_autosize)
        return RF_E_NO_GRID;
    if (first < 1 || first > buf.count || last < 1 || last < first)
        return RF_E_NO_GRID;
    if (last > buf.count)
        last = buf.count;
    grid->view_flags2 |= kOwnRowHeights;
    const auto& eval = rfEvalHooks();
    int32_t device = eval.units_to_device_y ? eval.units_to_device_y(grid, static_cast<int32_t>(height))
                                            : static_cast<int32_t>(height);
    int32_t units = static_cast<int32_t>(height);
    if (device < 0) {
        device = 0;
        units = 0; /* the grid units of 0 device units */
    }
    int32_t saved_row = grid->eval_row;
    for (long r = first; r <= last; ++r) {
        grid->eval_row = static_cast<int32_t>(r - 1);
        RF_LINE_RECORD* line = rfRowHeader(buf.rows[r - 1])->lines[def->line_record_index];
        if (!line)
            continue;
        line->flags |= RF_LINEF_OWN_HEIGHT;
        line->height = device;
        line->own_height = units;
    }
    grid->eval_row = saved_row;
    const auto& hooks = rfDataHooks();
    if (hooks.layout_pages)
        hooks.layout_pages(grid, 0);
    if (hooks.update_row_positions)
        hooks.update_row_positions(grid);
    if (hooks.update_scroll_bars)
        hooks.update_scroll_bars(grid);
    if (def->current_row >= 0 && hooks.set_focus_cell)
        hooks.set_focus_cell(grid, def->current_row, def->current_column, 1);
    if (hooks.screen_invalidate)
        hooks.screen_invalidate(grid, nullptr, 0);
    return 0;
}

namespace qw::grid::data {

/* ---- script routines: SetDetailHeight(first, last, height), RowsDiscard(first, last, buffer),
 *      RowsCopy and RowsMove(first, last, buffer, target grid, before, buffer). */
namespace {
long rowsMoveRoutine(RF_INSTANCE* g, RoutineCall& c, long mode)
{
    RF_INSTANCE* target = rfScriptGetGrid(c.s, reinterpret_cast<OB_RTINST*>(c.arg[3]));
    if (!target)
        return RF_E_NO_GRID;
    return rfRowsMoveWorker(g, c.arg[0], c.arg[1], c.arg[2], target, c.arg[4], c.arg[5], mode);
}
} // namespace

long rw_set_detail_height(RF_INSTANCE* g, RoutineCall& c) { return rfSetDetailHeightWorker(g, c.arg[0], c.arg[1], c.arg[2]); }
long rw_rows_discard(RF_INSTANCE* g, RoutineCall& c) { return rfRowsDiscardWorker(g, c.arg[0], c.arg[1], c.arg[2]); }
long rw_rows_copy(RF_INSTANCE* g, RoutineCall& c) { return rowsMoveRoutine(g, c, kModeCopy); }
long rw_rows_move(RF_INSTANCE* g, RoutineCall& c) { return rowsMoveRoutine(g, c, kModeMove); }

} // namespace qw::grid::data

long QWAPI rfRowsMove(HWND window, long first, long last, long buffer, HWND target, long before, long target_buffer,
                      long mode)
{
    RF_INSTANCE* g = rfInstanceFromWindow(window);
    RF_INSTANCE* t = rfInstanceFromWindow(target);
    if (!g || !t)
        return RF_E_NO_GRID;
    if (rfRowsChangeRefusedAtEntry(g) || rfRowsChangeRefusedAtEntry(t))
        return -1;
    return atEntryEdge(g, RF_E_NO_GRID,
                       [&]() -> long { return rfRowsMoveWorker(g, first, last, buffer, t, before, target_buffer, mode); });
}
