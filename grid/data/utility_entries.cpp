/* Utility entries of a grid window for the design tools and diagnostics: the check that an
 * expression compiles, a column's width fitted to its texts, the window-style change with its
 * scroll bars, the dump of the grid's storage, and the grid behind a window. */
#include <stdio.h>
#include <windows.h>
#include "grid/data/data.h"
#include "grid/data/error_frame.h"
#include "grid/data/hooks.h"

namespace {
/* Style bits that change the grid's scroll bars: horizontal, vertical, split. */
constexpr unsigned long kHorizontalBar = 0x100000, kVerticalBar = 0x200000, kSplitBars = 0x1;
/* The second flags word's mark: no vertical child bar. */
constexpr uint32_t kNoVerticalChild = 0x80000000u;
/* The characters of an object name that count. */
constexpr size_t kObjectNameMax = 49;
} // namespace

// The expression is compiled only to learn whether that succeeds; the resulting tree is released
// at once and nothing is evaluated.
long rfExprValidateWorker(RF_INSTANCE* grid, const char* text)
{
    if (!text)
        return RF_E_NO_GRID;
    RF_EXPR_NODE* root = rfExprCompile(grid, text, RF_ANY_ROOT);
    if (!root)
        return RF_E_COMPILE;
    rfAttrRelease(grid, root);
    return 0;
}

// A missing dialog hook gives the same answer as a hook result below 1: cancelled. Any nonzero
// flags value reaches the hook as 1.
long rfExprDialogWorker(RF_INSTANCE* grid, HWND owner, char** text, long flags, int validation)
{
    if (!text)
        return RF_E_NO_GRID;
    const auto& dialog = rfDataHooks().expr_dialog;
    if (!dialog)
        return RF_E_CANCELLED;
    return dialog(grid, owner, nullptr, text, flags ? 1 : 0, validation) >= 1 ? 0 : RF_E_CANCELLED;
}

long rfFitColumnWorker(RF_INSTANCE* grid, int column, long rows, long printer, const char* extra)
{
    RF_DEFINITION* def = grid->definition;
    if (!def)
        return RF_E_NO_GRID;
    // Numbers from 1001 up skip this check. With a column_limit of 10, column 12 gives RF_E_COLUMN
    // here, while 1001 passes, finds no object below and gives RF_E_NO_GRID.
    if (column < 1001 && (column < 1 || column >= def->column_limit || !def->columns[column].object))
        return RF_E_COLUMN;
    const auto& fit = rfDataHooks().fit_column_width;
    RF_GOB* object = column < def->column_limit ? def->columns[column].object : nullptr;
    if (!fit || !object)
        return RF_E_NO_GRID;
    const long width = fit(grid, object, rows, printer, extra);
    char statement[48];
    // The width is set through a modify statement, not written to the object here: column 3 and
    // width 250 give "#3.width=250".
    snprintf(statement, sizeof statement, "#%d.width=%ld", column, width);
    rfPoolFree(grid, rfModifyCore(grid, statement));
    return 0;
}

long rfStyleChangeWorker(RF_INSTANCE* grid, unsigned long style)
{
    const unsigned long old = grid->style_flags;
    rfQuietSetsOff(grid);
    grid->style_flags = style;
    const auto& hooks = rfDataHooks();
    // Testing old and new together also catches a bar being taken away: 0x200000 changing to 0
    // still rebuilds.
    if ((old | style) & (kHorizontalBar | kVerticalBar | kSplitBars)) {
        if (hooks.rebuild_child_bars)
            hooks.rebuild_child_bars(grid);
        if (!(style & kVerticalBar))
            grid->view_flags2 &= ~kNoVerticalChild;
    }
    // Must follow the rebuild, which may change vbar_child. An empty range hides the window's own
    // vertical bar; it is left alone only when the style wants a vertical bar and a child bar
    // exists.
    if (grid->hwnd && !((style & kVerticalBar) && grid->vbar_child))
        SetScrollRange(grid->hwnd, SB_VERT, 0, 0, FALSE);
    if (hooks.update_scroll_bars)
        hooks.update_scroll_bars(grid);
    if (hooks.screen_invalidate)
        hooks.screen_invalidate(grid, nullptr, 0);
    return 0;
}

long rfClientToObjectWorker(RF_INSTANCE* grid, const char* name, POINT* point, long* row)
{
    if (!name || !point)
        return RF_E_NO_GRID;
    const int32_t count = rfDataOwner(grid)->definition->buffers[RF_PRIMARY].count;
    long r = row ? *row : 1;
    // The upper clamp comes first so that an empty buffer still yields row 1: 5 becomes 0, then 1.
    if (r > count)
        r = count;
    if (r < 1)
        r = 1;
    // The clamped row is stored before the name lookup, so the caller sees it even when a later
    // step fails.
    if (row)
        *row = r;
    RF_GOB* object = rfObjectByName(grid, name, kObjectNameMax);
    if (!object)
        return RF_E_NULL;
    const auto& hooks = rfDataHooks();
    if (!hooks.object_origin)
        return RF_E_NO_GRID;
    const int right_pane = grid->split_x && point->x >= grid->split_x;
    const int32_t saved = grid->eval_row;
    // eval_row counts from 0, so row 1 becomes 0. It is borrowed for the hook call and restored
    // before the result is tested, so both outcomes leave it unchanged.
    grid->eval_row = static_cast<int32_t>(r - 1);
    POINT origin{};
    const int placed = hooks.object_origin(grid, object, right_pane, &origin);
    grid->eval_row = saved;
    if (!placed)
        return RF_E_NO_GRID;
    // Reached only on success: point (130,45) with origin (100,40) becomes (30,5).
    point->x -= origin.x;
    point->y -= origin.y;
    return 0;
}

long rfStorageDumpWorker(RF_INSTANCE* grid, const char* file_name)
{
    if (!file_name)
        return RF_E_NO_GRID;
    qwstg_write_debug(grid->stg, nullptr, file_name);
    return 0;
}

RF_INSTANCE* QWAPI rfFromWindow(HWND window) { return rfInstanceFromWindow(window); }
