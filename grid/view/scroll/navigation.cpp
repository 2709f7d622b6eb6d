/* Keyboard navigation and the scroll commands: every move of the current cell by key or script
 * ends in rfNavigate, which finds the target cell (skipping cells that cannot take the focus,
 * wrapping across lines, fetching more rows of a retrieve-as-needed grid), makes it current and
 * scrolls just enough for it to show. Relies on the scroll ranges and scrolling, the rows'
 * accept, cell-change and notification calls, and the user-driven cell move. */
#include "grid/data/data.h"
#include "grid/data/item_text.h"
#include "grid/view/view.h"

namespace qw::grid::view {
namespace {

// Keys and scroll messages are turned into one action number for rfNavigate, whose result decides
// what the host is told. rfNavigate works in a fixed order: target cell, skipping, text acceptance
// and cell change, scroll deltas, clamping, window scroll, notification; a refused change returns
// before the deltas are worked out. Nav carries the row count and the focus columns through the
// helpers. The helpers that evaluate attributes for a row set the shared eval_row and restore it.
// Some calls can end with the grid destroyed, which is why rfIsInstance is tested between the
// stages.
constexpr int16_t kTabNone = 32766;
constexpr int kNotifyRowChanged = 2048;
constexpr int kNotifyRowMoved = 2049;
constexpr int kNotifyTabOut = 2304;
constexpr int kNotifyBackTabOut = 2305;
constexpr int kNotifyUpOut = 2306;
constexpr int kNotifyDownOut = 2307;

bool pixelMode(const RF_INSTANCE* g) { return (g->view_flags & RF_VIEW_PIXEL_SCROLL) != 0; }
bool fixedHeights(const RF_INSTANCE* g)
{
    return g->detail_band && !g->detail_band->height_autosize && !(g->view_flags2 & RF_VIEW2_OWN_HEIGHTS);
}
int perLine(const RF_INSTANCE* g) { return g->rows_per_detail > 1 ? g->rows_per_detail : 1; }

RF_GOB_COLUMN* columnOf(RF_GOB* o)
{
    return o && o->kind == RF_KIND_COLUMN ? static_cast<RF_GOB_COLUMN*>(o->part) : nullptr;
}

// Working set of one move. rows is a snapshot that must be renewed after a retrieval, and focus
// answers null for an index outside 0 to focus_count - 1, so -1 can stand for no column.
struct Nav {
    RF_INSTANCE* g;
    RF_DEFINITION* d;
    int32_t rows;
    int focus_count;
    RF_GOB* focus(int c) const { return c >= 0 && c < focus_count ? d->tab_columns[c] : nullptr; }
};

int32_t lineY(RF_INSTANCE* g, int32_t row)
{
    RF_LINE_RECORD* l = rfLayoutLine(g, row);
    return l ? l->y : 0;
}
int32_t lineHeight(RF_INSTANCE* g, int32_t row)
{
    // With fixed heights the band alone gives the answer, without asking for the line's layout
    // record.
    if (fixedHeights(g))
        return rfBandDeviceHeight(g, g->detail_band);
    RF_LINE_RECORD* l = rfLayoutLine(g, row);
    return l ? l->height : 0;
}

/* More rows of a retrieve-as-needed grid; true when the row count grew. */
bool fetchMore(Nav& n)
{
    const int32_t before = n.rows;
    if (rfRetrieveMore(n.g, 0) != 1 || !rfIsInstance(n.g))
        return false;
    n.rows = rfPrimaryRowCount(n.g);
    if (n.rows > before)
        rfUpdateScrollBars(n.g);
    // Only real growth counts as success, so loops of the form "row >= n.rows && fetchMore(n)" end
    // once a retrieval brings no rows.
    return n.rows > before;
}

/* Whether the cell of a focus column on a row cannot take the focus. */
bool skipped(Nav& n, RF_GOB* o, int32_t row)
{
    RF_GOB_COLUMN* part = columnOf(o);
    if (!part)
        return true;
    const int32_t saved = n.g->eval_row;
    // A line may hold several rows, and the column says which of them it shows: on a line starting
    // at row 6, a column with row_in_detail 2 is tested against row 8.
    n.g->eval_row = row + part->row_in_detail;
    bool skip = rfAttrForRow(n.g, o->width) <= 0 || !rfObjectVisible(n.g, o) ||
                (part->protect && rfEvalNumericAttr(n.g, part->protect) != 0);
    // With heights of their own, lines can have no height at all; a detail cell on such a line
    // would take the focus without being seen.
    if (!skip && (n.g->view_flags2 & RF_VIEW2_OWN_HEIGHTS) && o->band == n.g->detail_band) {
        RF_LINE_RECORD* l = rfLayoutLine(n.g, row);
        skip = l && l->height <= 0;
    }
    n.g->eval_row = saved;
    return skip;
}

/* The cell's rectangle in layout coordinates. */
RECT cellRect(Nav& n, int32_t row, RF_GOB* o)
{
    // Without an object the rectangle is the whole line across the client width, which is enough
    // for row moves in a grid without focus columns.
    RECT r{0, lineY(n.g, row), n.g->client_width, lineY(n.g, row) + lineHeight(n.g, row)};
    if (!o)
        return r;
    const int32_t saved = n.g->eval_row;
    RF_GOB_COLUMN* part = columnOf(o);
    n.g->eval_row = row + (part ? part->row_in_detail : 0);
    const int32_t y = rfAttrForRow(n.g, o->y);
    int32_t height = rfAttrForRow(n.g, o->height);
    r.top = lineY(n.g, row) + y;
    r.bottom = r.top + height;
    r.left = rfAttrForRow(n.g, o->x);
    r.right = r.left + rfAttrForRow(n.g, o->width);
    // These two styles get one more pixel on the left and right, so the horizontal scroll further
    // down brings that pixel into view too.
    if (n.g->presentation_style == 1 || n.g->presentation_style == RF_STYLE_CROSSTAB)
        InflateRect(&r, 1, 0);
    n.g->eval_row = saved;
    return r;
}

int32_t clampTo(int32_t v, int32_t low, int32_t high) { return v < low ? low : (v > high ? high : v); }

} // namespace
} // namespace qw::grid::view

using namespace qw::grid::view;

// Answers 1 when the move has nowhere to go, including a missing grid, no rows, or a grid
// destroyed on the way; rfOnNavigationKey turns that into an "out" notification. A change that was
// refused answers 0, as a completed one does, so 0 does not prove that the cell moved.
int rfNavigate(RF_INSTANCE* g, int action, long argument)
{
    if (!g || !g->definition)
        return 1;
    RF_DEFINITION* d = g->definition;
    const bool preview = (g->view_flags & RF_VIEW_PRINT_PREVIEW) != 0;
    Nav n{g, d, rfPrimaryRowCount(g), d->tab_columns ? d->tab_column_count : 0};
    if (!preview && n.rows <= 0)
        return 1;
    /* 2. a deferred layout that is owed comes first */
    if ((g->view_flags & RF_VIEW_LAYOUT_DEFERRED) && (g->view_flags & RF_VIEW_LAYOUT_OWED) && n.rows > 0) {
        // The deferral is lifted just for this layout and put back afterwards; the stages below
        // read line positions and scroll ranges that depend on it.
        g->view_flags &= ~RF_VIEW_LAYOUT_DEFERRED;
        rfLayoutPages(g, nullptr);
        rfUpdateRowPositions(g);
        rfUpdateScrollBars(g);
        g->view_flags |= RF_VIEW_LAYOUT_DEFERRED;
    }
    if (preview)
        return rfPreviewNavigate(g, action, argument);
    // Only the low 16 bits count, read as a signed number: 65537 becomes 1.
    action = static_cast<int16_t>(action);
    const int per = perLine(g);
    const int32_t old_row = d->current_row;
    int32_t r = d->current_row < 0 ? 0 : d->current_row;
    // A current column outside the focus list becomes -1. The single-column moves then fail, and
    // the other moves work on rows alone.
    int c = n.focus_count > 0 && d->current_column >= 0 && d->current_column < n.focus_count ? d->current_column : -1;
    int32_t row = r;
    int col = c;
    int result = 0;
    bool fail = false;
    // Actions 13 to 18 leave the current cell alone: they pass the default case, the skipping and
    // the cell change, and go straight to the deltas for the current cell.
    bool scroll_only = action >= 13 && action <= 18;
    int32_t dy = 0, dx = 0;
    bool have_dy = false;
    const int32_t page = pixelMode(g) ? rfBandDeviceHeight(g, g->detail_band) : g->detail_area_height;
    // While this flag is set, Go To Row is refused, so one issued from inside such a move does
    // nothing. An early return added below must clear the flag if the grid still exists.
    if (action == RF_NAV_PRIOR_ROW || action == RF_NAV_NEXT_ROW || action == RF_NAV_PRIOR_PAGE ||
        action == RF_NAV_NEXT_PAGE)
        g->view_flags3 |= RF_VIEW3_NAVIGATING;
    switch (action) {
    case RF_NAV_PRIOR_ROW:
        // Rows move by whole lines: with three rows per line, row 7 goes to row 4, and row 1 would
        // give -2 and fail.
        row = r - per;
        if (row < 0)
            fail = true, result = 1;
        break;
    case RF_NAV_NEXT_ROW:
        row = r + per;
        // Rows are fetched until the target exists or none arrive. On row 99 of 100, the target is
        // 100; a fetch that raises the count to 150 lets the move go on.
        while (row >= n.rows && fetchMore(n)) {
        }
        if (row >= n.rows)
            fail = true, result = 1;
        break;
    case RF_NAV_PRIOR_COLUMN:
        if (c < 0) {
            fail = true, result = 1;
        } else if (c - 1 >= 0) {
            col = c - 1;
        } else if (pixelMode(g) || r - per < 0) {
            fail = true, result = 1;
        } else {
            // Before the first column the move wraps to the last column of the line above: column
            // 0 of row 4 with five focus columns goes to column 4 of row 3. Pixel mode does not
            // wrap here.
            row = r - per;
            col = n.focus_count - 1;
        }
        break;
    case RF_NAV_NEXT_COLUMN:
        if (c < 0) {
            fail = true, result = 1;
        } else if (c + 1 < n.focus_count) {
            col = c + 1;
        } else if (pixelMode(g)) {
            fail = true, result = 1;
        } else {
            row = r + per;
            while (row >= n.rows && fetchMore(n)) {
            }
            if (row >= n.rows)
                fail = true, result = 1;
            else
                col = 0;
        }
        break;
    case RF_NAV_FIRST_COLUMN: col = c < 0 ? -1 : 0; break;
    case RF_NAV_FIRST_CELL:
        row = 0;
        col = c < 0 ? -1 : 0;
        // In pixel mode vscroll_y2 is the offset inside the row and vscroll_y the row's own
        // position, so both must return to 0; the vertical delta below takes care of the second.
        if (pixelMode(g))
            g->vscroll_y2 = 0;
        break;
    case RF_NAV_LAST_COLUMN: col = c < 0 ? -1 : n.focus_count - 1; break;
    case RF_NAV_LAST_CELL:
        rfRetrieveMore(g, 1);
        if (!rfIsInstance(g))
            return 1;
        n.rows = rfPrimaryRowCount(g);
        // Rounds down to the first row of the last line: 11 rows at three per line give 10 / 3 * 3
        // = 9. The count is read after the retrieval, or an old end would be used.
        row = (n.rows - 1) / per * per;
        col = c < 0 ? -1 : n.focus_count - 1;
        break;
    case RF_NAV_PRIOR_PAGE:
        if (fixedHeights(g) || g->groups) {
            row = rfFirstRowAt(g, g->vscroll_y - page);
            // Less than a page above the view means going right to the top: at position 300 with a
            // page of 500 the delta is -300.
            dy = g->vscroll_y < page ? -g->vscroll_y : rfRowPlacement(g, row, nullptr) - g->vscroll_y;
        } else {
            int32_t sum = 0, k = d->first_visible_row;
            // Steps back over as many whole lines as fit in the page. With a page of 100 and
            // heights 40, 30 and 50 going up, it stops after two, since 120 would not fit.
            while (k > 0 && sum + lineHeight(g, k - 1) <= page)
                sum += lineHeight(g, --k);
            row = k;
            dy = lineY(g, row) - g->vscroll_y;
        }
        have_dy = true;
        row = clampTo(row, 0, n.rows - 1);
        break;
    case RF_NAV_NEXT_PAGE:
        // Fetches ahead when two screens from the current row would reach the end: row 25 with ten
        // rows visible gives 45, which triggers a fetch in a grid of 40 rows.
        if (r + 2 * (d->last_visible_row - d->first_visible_row + 1) >= n.rows)
            fetchMore(n);
        if (fixedHeights(g) || g->groups) {
            row = rfFirstRowAt(g, g->vscroll_y + page);
            dy = rfRowPlacement(g, row, nullptr) - g->vscroll_y;
        } else {
            row = d->last_visible_row + 1 > n.rows - 1 ? n.rows - 1 : d->last_visible_row + 1;
            dy = lineY(g, row) - g->vscroll_y;
        }
        have_dy = true;
        if (row >= n.rows) {
            fetchMore(n);
            row = n.rows - 1;
        }
        break;
    case RF_NAV_GO_TO_ROW: {
        if (g->view_flags3 & RF_VIEW3_NAVIGATING)
            return 0;
        // The argument counts from 1, and zero or less means the first row. A row beyond what can
        // be fetched becomes the last one.
        row = argument > 0 ? static_cast<int32_t>(argument - 1) : 0;
        while (row >= n.rows && fetchMore(n)) {
        }
        if (row >= n.rows)
            row = n.rows - 1;
        // With several rows per line, the same data column has a separate focus entry for each row
        // of the line. At three per line, row 7 selects the entry with row_in_detail 1, and the
        // row is then rounded down to 6.
        if (per > 1 && c >= 0) {
            RF_GOB_COLUMN* part = columnOf(n.focus(c));
            const int32_t k = row % per;
            for (int i = 0; part && i < n.focus_count; ++i) {
                RF_GOB_COLUMN* other = columnOf(n.focus(i));
                if (other && other->column == part->column && other->row_in_detail == k) {
                    col = i;
                    break;
                }
            }
            row = row / per * per;
        }
        break;
    }
    case RF_NAV_GO_TO_COLUMN: {
        int found = -1;
        for (int i = 0; i < n.focus_count && found < 0; ++i) {
            RF_GOB_COLUMN* part = columnOf(n.focus(i));
            if (part && part->column == argument)
                found = i;
        }
        // found is set only for an entry with a column part, so the dereference cannot meet null.
        // A column whose tab sequence is kTabNone is refused.
        if (found < 0 || columnOf(n.focus(found))->tab_sequence == kTabNone) {
            g->view_flags3 &= ~RF_VIEW3_NAVIGATING;
            return 0;
        }
        col = found;
        break;
    }
    default:
        if (!scroll_only) {
            g->view_flags3 &= ~RF_VIEW3_NAVIGATING;
            return 0;
        }
        break;
    }
    // Returns before any text is accepted, so pending input stays in the editor when there is
    // nowhere to go.
    if (fail) {
        g->view_flags3 &= ~RF_VIEW3_NAVIGATING;
        return result;
    }
    /* 8. cells that cannot take the focus are passed over in the direction of the move */
    if (col >= 0 && !scroll_only) {
        // Bounds the steps above the number of cells: 4 rows and 3 focus columns allow 20 steps
        // for 12 cells.
        int guard = (n.rows + 1) * (n.focus_count + 1);
        while (skipped(n, n.focus(col), row) && guard-- > 0) {
            if (action == RF_NAV_NEXT_COLUMN) {
                if (++col >= n.focus_count) {
                    col = 0;
                    row += per;
                }
            } else if (action == RF_NAV_NEXT_ROW) {
                row += per;
            } else if (action == RF_NAV_PRIOR_ROW) {
                row -= per;
            } else if (--col < 0) {
                col = n.focus_count - 1;
                row -= per;
            }
            // Running off either end leaves the current cell unchanged. Prior Row answers 0 here,
            // so the key handler sends no "out" notification for it, while the other actions
            // answer 1.
            if (row < 0 || row >= n.rows) {
                g->view_flags3 &= ~RF_VIEW3_NAVIGATING;
                return action == RF_NAV_PRIOR_ROW ? 0 : 1;
            }
        }
    }
    /* 6, 7 and 9: the cell change, the pending text accepted first */
    if (!scroll_only && (row != d->current_row || col != c)) {
        if (d->current_row >= 0 && !rfAcceptText(g, nullptr)) {
            // Text that was not accepted keeps the user where they are: the focus returns to the
            // editor, or to the grid when there is none.
            SetFocus(g->edit_hwnd ? g->edit_hwnd : g->hwnd);
            g->view_flags3 &= ~RF_VIEW3_NAVIGATING;
            return 0;
        }
        if (!rfIsInstance(g))
            return 1;
        // Without a focus column only the row changes, so the host is asked here and a zero answer
        // stops the move; otherwise rfUserMoveCell carries out the whole change.
        if (col < 0) {
            if (row != d->current_row) {
                if (!rfNotifyCellChanging(g, d->current_row, row)) {
                    g->view_flags3 &= ~RF_VIEW3_NAVIGATING;
                    return 0;
                }
                rfSetCurrentRow(g, row, d->current_row, 1);
            }
        } else {
            rfUserMoveCell(g, row, col, 1);
        }
        if (!rfIsInstance(g))
            return 1;
        // The outcome is read from the current row itself; if it is not the requested one, the
        // move did not happen and nothing is scrolled.
        if (d->current_row != row) {
            g->view_flags3 &= ~RF_VIEW3_NAVIGATING;
            return 0;
        }
    }
    row = d->current_row < 0 ? row : d->current_row;
    RF_GOB* object = col >= 0 ? n.focus(col) : nullptr;
    const RECT cell = cellRect(n, row, object);
    /* 11. vertical delta */
    const int32_t first = d->first_visible_row, last = d->last_visible_row;
    const bool column_move = action == RF_NAV_PRIOR_COLUMN || action == RF_NAV_NEXT_COLUMN ||
                             action == RF_NAV_FIRST_COLUMN || action == RF_NAV_LAST_COLUMN ||
                             action == RF_NAV_GO_TO_COLUMN;
    int32_t dy2 = 0;
    if (!pixelMode(g) || !column_move) {
        // Page moves have already set dy, and the empty branch keeps the later cases from
        // replacing it.
        if (have_dy) {
        } else if (action == RF_NAV_FIRST_CELL) {
            dy = -g->vscroll_y;
        } else if ((action == RF_NAV_NEXT_ROW || action == RF_NAV_GO_TO_ROW) && !g->groups && row == last + 1) {
            if (fixedHeights(g)) {
                dy = pixelMode(g) ? rfBandDeviceHeight(g, g->detail_band) : g->vline_step;
            } else {
                const int32_t bottom = lineY(g, row) + lineHeight(g, row);
                // Drops whole lines off the top until the new one fits. At position 0 with an area
                // of 100, a line ending at 130 and top lines of 20 and 25 give dy = 45.
                for (int32_t k = first; k <= last && bottom > g->vscroll_y + dy + g->detail_area_height; ++k)
                    dy += lineHeight(g, k);
            }
        } else if ((action == RF_NAV_PRIOR_ROW || action == RF_NAV_GO_TO_ROW) && !g->groups && row == first - per &&
                   row >= 0) {
            dy = fixedHeights(g) ? -(pixelMode(g) ? rfBandDeviceHeight(g, g->detail_band) : g->vline_step)
                                 : -lineHeight(g, row);
        } else if (row < first || row > last) {
            if (!g->groups || page <= 0) {
                dy = lineY(g, row) - g->vscroll_y;
                if (fixedHeights(g) && !pixelMode(g) && g->vline_step > 0) {
                    // Keeps the position on whole line steps: a delta of 130 with a step of 50
                    // becomes 100. If that leaves 0, the page holding the row is used instead: a
                    // line at 1010 with a page of 400 scrolls to 800.
                    dy = dy / g->vline_step * g->vline_step;
                    if (dy == 0 && page > 0)
                        dy = lineY(g, row) / page * page - g->vscroll_y;
                }
            } else {
                int32_t top = rfRowPlacement(g, row, nullptr);
                // Grouped grids show whole pages outside pixel mode, so a row placed at 950 with a
                // page of 400 scrolls to 800.
                if (!pixelMode(g))
                    top = top / page * page;
                dy = top - g->vscroll_y;
            }
        }
    }
    if (pixelMode(g) && object) {
        /* within a row taller than the page: the cell is brought into the page */
        const int32_t top = cell.top - lineY(g, row), bottom = cell.bottom - lineY(g, row);
        if (top - 1 < g->vscroll_y2)
            dy2 = top - 1 - g->vscroll_y2;
        else if (bottom + 5 > g->vscroll_y2 + g->detail_area_height)
            dy2 = clampTo(bottom + 5 - (g->vscroll_y2 + g->detail_area_height), 0, top - 1 - g->vscroll_y2);
    }
    /* 12. horizontal delta in the pane that holds the focus */
    const bool right = g->split_x && (g->view_flags & RF_VIEW_FOCUS_RIGHT_PANE);
    // hx is a reference, so the later addition changes the scroll position of the pane with the
    // focus and leaves the other pane alone.
    int32_t& hx = right ? g->hscroll_x_right : g->hscroll_x;
    const int32_t hmax = right ? g->hscroll_max_right : g->hscroll_max;
    const int32_t width = right ? g->client_width - g->split_x - rfSplitBarWidth()
                                : (g->split_x ? g->split_x : g->client_width);
    if (object && !(g->style_flags & RF_WSF_NO_HSCROLL_TO_CELL) && hmax > 0) {
        if (cell.left < hx)
            dx = cell.left - hx;
        else if (cell.right > hx + width)
            dx = cell.right - (hx + width) < cell.left - hx ? cell.right - (hx + width) : cell.left - hx;
    }
    /* 13. the deltas applied within the ranges */
    int32_t vy = 0;
    if (g->vscroll_max > 0) {
        if (pixelMode(g)) {
            g->vscroll_y += dy;
            vy = clampTo(g->vscroll_y2 + dy2, 0, g->vscroll_max) - g->vscroll_y2;
            g->vscroll_y2 += vy;
            vy += dy;
        } else {
            // vy is the distance really covered, not the one asked for: from 950 with dy 100 and a
            // maximum of 1000 it is 50. The window must be scrolled by this value to stay in step
            // with the position.
            vy = clampTo(g->vscroll_y + dy, 0, g->vscroll_max) - g->vscroll_y;
            g->vscroll_y += vy;
        }
        if (vy) {
            SCROLLINFO si{};
            si.cbSize = sizeof si;
            si.fMask = SIF_POS;
            const int32_t pos = pixelMode(g) ? g->vscroll_y2 : g->vscroll_y;
            si.nPos = rfScrollThumbPos(pos, g->vscroll_max, rfScrollThumbSize(g->detail_area_height, g->vscroll_max));
            SetScrollInfo(g->vbar_child ? g->vbar_child : g->hwnd, g->vbar_child ? SB_CTL : SB_VERT, &si, TRUE);
        }
    }
    // Runs even when dx is 0, so a position beyond the present range is pulled back into it.
    const int32_t hx_delta = clampTo(hx + dx, 0, hmax) - hx;
    if (hx_delta) {
        hx += hx_delta;
        SCROLLINFO si{};
        si.cbSize = sizeof si;
        si.fMask = SIF_POS;
        si.nPos = rfScrollThumbPos(hx, hmax, rfScrollThumbSize(width, hmax));
        HWND bar = right ? g->hbar_right : (g->hbar_left ? g->hbar_left : g->hwnd);
        SetScrollInfo(bar, (right || g->hbar_left) ? SB_CTL : SB_HORZ, &si, TRUE);
    }
    /* 14. the window follows */
    if (vy || hx_delta) {
        if (object && g->hwnd) {
            RECT old{};
            if (g->edit_hwnd && IsWindowVisible(g->edit_hwnd)) {
                GetWindowRect(g->edit_hwnd, &old);
                // GetWindowRect answers in screen coordinates; both corners are mapped to the grid
                // window before they are shifted.
                MapWindowPoints(nullptr, g->hwnd, reinterpret_cast<POINT*>(&old), 2);
            } else {
                rfCellRect(g, &old, row, col, 0);
            }
            OffsetRect(&old, -hx_delta, -vy);
            rfInvalidate(g, &old, 0);
        }
        // Content moves against the position, hence the negated deltas. first and last are the
        // visible rows as they were before the scroll.
        rfScrollWindowArea(g, hx, g->vscroll_y, -hx_delta, -vy, right ? 2 : 1, first, last);
        if (pixelMode(g))
            rfUpdateScrollBars(g);
    }
    /* 15. the host hears of a row change */
    if (rfIsInstance(g) && d->current_row != old_row && !(g->view_flags2 & RF_VIEW2_ROW_CHANGE_GUARD) &&
        rfNotifyWanted(g, kNotifyRowChanged)) {
        // A handler that navigates again finds the guard set, so the nested move raises no second
        // row-change event.
        g->view_flags2 |= RF_VIEW2_ROW_CHANGE_GUARD;
        // The host counts rows from 1: row 4 is reported as 5.
        g->event_args[0] = static_cast<uint32_t>(d->current_row + 1);
        rfNotifyAfterEvent(g, kNotifyRowChanged);
        if (rfIsInstance(g))
            g->view_flags2 &= ~RF_VIEW2_ROW_CHANGE_GUARD;
    }
    if (rfIsInstance(g))
        g->view_flags3 &= ~RF_VIEW3_NAVIGATING;
    return 0;
}

// Answers 1 only when Tab leaves the grid; the other keys answer 0 even when their move failed.
int rfOnNavigationKey(RF_INSTANCE* g, WPARAM key, LPARAM, int shift, int control, int alt)
{
    RF_DEFINITION* d = g->definition;
    // Each of these demands that no other modifier is down, so Ctrl+Shift+Tab moves forward like a
    // plain Tab.
    const bool shift_alone = shift && !control && !alt;
    const bool control_alone = control && !shift && !alt;
    const bool alt_alone = alt && !shift && !control;
    const bool rows_mode = (g->style_flags & RF_WSF_HOME_END_ROWS) != 0;
    const int32_t before = d ? d->current_row : -1;
    auto notify = [&](int code) {
        if (rfIsInstance(g) && rfNotifyWanted(g, code))
            rfNotifyAfterEvent(g, code);
    };
    auto rowMoved = [&]() {
        if (rows_mode && rfIsInstance(g) && d->current_row != before)
            notify(kNotifyRowMoved);
    };
    switch (key) {
    case VK_TAB: {
        const int failed = rfNavigate(g, shift_alone ? RF_NAV_PRIOR_COLUMN : RF_NAV_NEXT_COLUMN);
        // A print preview can answer 0 without rows, so the row count is checked as well before
        // Tab is treated as handled.
        if (!failed && rfPrimaryRowCount(g) > 0)
            return 0;
        notify(shift_alone ? kNotifyBackTabOut : kNotifyTabOut);
        return 1;
    }
    case VK_RETURN:
        if (rfNavigate(g, shift_alone ? RF_NAV_PRIOR_ROW : RF_NAV_NEXT_ROW))
            notify(shift_alone ? kNotifyUpOut : kNotifyDownOut);
        return 0;
    case VK_PRIOR: rfNavigate(g, control_alone ? 17 : RF_NAV_PRIOR_PAGE); return 0;
    case VK_NEXT: rfNavigate(g, control_alone ? 18 : RF_NAV_NEXT_PAGE); return 0;
    case VK_END:
        rfNavigate(g, control_alone || rows_mode ? RF_NAV_LAST_CELL : RF_NAV_LAST_COLUMN);
        if (!control_alone)
            rowMoved();
        return 0;
    case VK_HOME:
        rfNavigate(g, control_alone || rows_mode ? RF_NAV_FIRST_CELL : RF_NAV_FIRST_COLUMN);
        if (!control_alone)
            rowMoved();
        return 0;
    case VK_LEFT:
    case VK_RIGHT:
        if (alt_alone) {
            rfNavigate(g, key == VK_LEFT ? 15 : 16);
        } else if (g->hwnd) {
            // SendMessageA returns after the scroll has been handled, and the grid may be gone by
            // then, hence the test before repainting.
            SendMessageA(g->hwnd, WM_HSCROLL, key == VK_LEFT ? SB_LINELEFT : SB_LINERIGHT, 0);
            if (rfIsInstance(g))
                rfInvalidate(g, nullptr, 0);
        }
        return 0;
    case VK_UP:
    case VK_DOWN:
        if (alt_alone) {
            rfNavigate(g, key == VK_UP ? 13 : 14);
            return 0;
        }
        if (rfNavigate(g, key == VK_UP ? RF_NAV_PRIOR_ROW : RF_NAV_NEXT_ROW))
            notify(key == VK_UP ? kNotifyUpOut : kNotifyDownOut);
        rowMoved();
        return 0;
    default: return 0;
    }
}

long rfScrollCommand(RF_INSTANCE* g, UINT message, WPARAM parameter)
{
    if (!g)
        return 0;
    if (rfIsNestedChild(g)) {
        auto* placement = static_cast<RF_NEST_PLACEMENT*>(g->nest_placement);
        RF_INSTANCE* host = placement ? (placement->composite ? placement->composite : placement->parent) : nullptr;
        // Climbs through nested grids to the outermost holder, taking the composite before the
        // parent at each level; the command then acts on that grid.
        while (host && rfIsNestedChild(host) && host->nest_placement) {
            auto* p = static_cast<RF_NEST_PLACEMENT*>(host->nest_placement);
            host = p->composite ? p->composite : p->parent;
        }
        if (!host)
            return 0;
        g = host;
    }
    static const struct {
        UINT message;
        int action;
    } kCommands[] = {
        {1315, RF_NAV_GO_TO_ROW}, {1316, RF_NAV_NEXT_ROW},    {1317, RF_NAV_PRIOR_ROW},
        {1318, RF_NAV_NEXT_PAGE}, {1319, RF_NAV_PRIOR_PAGE},  {1324, RF_NAV_FIRST_CELL},
        {1325, RF_NAV_FIRST_COLUMN}, {1326, RF_NAV_LAST_CELL}, {1327, RF_NAV_LAST_COLUMN},
        {1348, RF_NAV_GO_TO_COLUMN},
    };
    for (const auto& k : kCommands) {
        if (k.message != message)
            continue;
        const long argument = (k.action == RF_NAV_GO_TO_ROW || k.action == RF_NAV_GO_TO_COLUMN)
                                  ? static_cast<long>(parameter)
                                  : 0;
        rfNavigate(g, k.action, argument);
        if (!rfIsInstance(g) || !g->definition)
            return 0;
        // Answers the first visible row counted from 1, so row 0 gives 1, and 0 means that there
        // is none.
        return g->definition->first_visible_row >= 0 ? g->definition->first_visible_row + 1 : 0;
    }
    return 0;
}
