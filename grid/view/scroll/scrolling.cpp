/* WM_HSCROLL and WM_VSCROLL of a grid window and the move of its contents: the deltas of each
 * scroll code by rows or pixels, the retrieve-as-needed fetch at the end, ScrollDC band by band
 * with the fixed foreground and background objects cut out of the clip, and the scroll
 * notifications. Relies on the scroll ranges (scroll_bars.cpp), the band areas and row positions
 * of the layout, and the rows' notifications and retrieve. */
#include "grid/data/data.h"
#include "grid/view/view.h"

namespace qw::grid::view {
namespace {

constexpr int kGridStyle = 1;
constexpr int kNotifyHScroll = 2317;
constexpr int kNotifyVScroll = 2318;

bool preview(const RF_INSTANCE* g) { return (g->view_flags & RF_VIEW_PRINT_PREVIEW) != 0; }
// The flag is set and cleared by the range computation, so it tells how the last update of the
// scroll bars decided.
bool pixelMode(const RF_INSTANCE* g) { return (g->view_flags & RF_VIEW_PIXEL_SCROLL) != 0; }

int32_t clampTo(int32_t v, int32_t low, int32_t high) { return v < low ? low : (v > high ? high : v); }

// Reads the thumb size from the bar itself, because a thumb position must be turned back with the
// size it was dragged with. A missing window or a failed query gives 0, which treats the whole
// range as room.
int thumbSizeOf(HWND window, int kind)
{
    SCROLLINFO si{};
    si.cbSize = sizeof si;
    si.fMask = SIF_PAGE;
    if (!window || !GetScrollInfo(window, kind, &si))
        return 0;
    return static_cast<int>(si.nPage);
}

// Sends the position alone; range and page size stay as the last range update set them.
void setThumb(HWND window, int kind, int32_t position, int32_t max, int32_t page)
{
    if (!window)
        return;
    SCROLLINFO si{};
    si.cbSize = sizeof si;
    si.fMask = SIF_POS;
    si.nPos = rfScrollThumbPos(position, max, rfScrollThumbSize(page, max));
    SetScrollInfo(window, kind, &si, TRUE);
}

// True only where rows may differ in height and the scrolling goes by rows without groups. These
// are the cases where a row can be taller than the page and where newly shown rows are redrawn one
// by one.
bool variableHeights(const RF_INSTANCE* g)
{
    return ((g->detail_band && g->detail_band->height_autosize) || (g->view_flags2 & RF_VIEW2_OWN_HEIGHTS)) &&
           !pixelMode(g) && !g->groups;
}

int32_t rowTop(RF_INSTANCE* g, int32_t row) { return rfRowPlacement(g, row, nullptr); }

/* Bits that keep a vertical scroll off the single-row path: query mode's own row-0 windows, the
 * view's own refusal, and the definition's. */
constexpr uint32_t kQueryOwnWindows = 0x40000000u;
constexpr uint32_t kViewNoSingleRow = 0x00000080u;
constexpr uint32_t kDefinitionNoSingleRow = 0x20000000u;
constexpr uint32_t kSlidesOrGrows =
    RF_GOBF_SLIDEUP_DIRECT | RF_GOBF_SLIDEUP_ALL | RF_GOBF_SLIDELEFT | RF_GOBF_SIZETODISPLAY | RF_GOBF_HEIGHT_AUTOSIZE;

/* A page that shows one row of fixed height at a time (a form): scrolling it changes only what
 * depends on the row, so nothing needs to move on the screen. */
bool singleRowPath(RF_INSTANCE* g, int dy)
{
    const RF_DEFINITION* d = g->definition;
    if (!dy || !d || pixelMode(g) || preview(g) || (g->view_flags2 & kQueryOwnWindows) ||
        (g->view_flags & kViewNoSingleRow) || (d->flags & kDefinitionNoSingleRow))
        return false;
    // The page must be lower than two bands and show exactly one row: with a band of 300, a page
    // of 500 qualifies and one of 600 does not.
    const int32_t band = rfBandDeviceHeight(g, g->detail_band);
    const int32_t rows = rfPrimaryRowCount(g);
    if (band <= 0 || g->detail_area_height >= 2 * band || rows <= 0 || d->first_visible_row < 0 ||
        d->first_visible_row != d->last_visible_row)
        return false;
    // Each of these lets the picture depend on more than the one row's data, or lets its height
    // vary, so the usual scrolling is used instead.
    if (g->detail_band->height_autosize || g->groups || (g->view_flags2 & RF_VIEW2_OWN_HEIGHTS) ||
        g->presentation_style == RF_STYLE_CROSSTAB || g->row_indicator_mode != 0 ||
        (g->presentation_style == kGridStyle && g->sparse_count > 0))
        return false;
    const int32_t per_line = g->rows_per_detail > 1 ? g->rows_per_detail : 1;
    // Rows are counted in lines, rounded up: 7 rows at 3 a line make 3 lines, 900 pixels with a
    // band of 300. The 64-bit product keeps a large row count from overflowing.
    const int64_t all = static_cast<int64_t>((rows + per_line - 1) / per_line) * band;
    return g->vscroll_y >= 0 && g->vscroll_y < all;
}

// Carries the row number through the untyped argument of rfForEachObject.
struct RowRedraw {
    int32_t row;
};

/* What shows the row's data is redrawn for it; an object whose place or size follows its data
 * redraws the whole window and ends the walk. */
int32_t redrawForRow(RF_INSTANCE* g, RF_GOB* o, void* data)
{
    const int32_t row = static_cast<RowRedraw*>(data)->row;
    // Tested before the band, so such an object in any band visited causes the full redraw. The 1
    // ends the walk, as nothing is left to add.
    if (o->flags & kSlidesOrGrows) {
        rfInvalidate(g, nullptr, 0);
        return 1;
    }
    // Objects of other bands are passed over here.
    if (o->band != g->detail_band)
        return 0;
    if (o->kind == RF_KIND_COMPUTE || o->kind == RF_KIND_TABLEBLOB) {
        rfObjectInvalidate(g, o, row, 0);
        return 0;
    }
    auto* column = o->kind == RF_KIND_COLUMN ? static_cast<RF_GOB_COLUMN*>(o->part) : nullptr;
    if (!column)
        return 0;
    // With a split the same column can be visible in both panes, and each has its own rectangle.
    for (int pane = 0; pane < (g->split_x ? 2 : 1); ++pane) {
        RECT cell{};
        if (!rfItemRect(g, &cell, row, o, pane))
            continue;
        const uint32_t kind = column->edit_flags & RF_EDIT_KIND_MASK;
        if (kind == RF_EDIT_CHECKBOX) {
            rfInvalidateCheckBox(g, &cell, o, 0);
        } else if (kind == RF_EDIT_RADIOBUTTONS) {
            rfInvalidateRadioButtons(g, &cell, o, 0);
        } else {
            // One pixel more on every side takes in what is drawn right at the cell's edge.
            InflateRect(&cell, 1, 1);
            rfInvalidate(g, &cell, 0);
        }
    }
    return 0;
}

/* The vertical position a scroll code asks for, by rows (before the range clamp). */
int32_t rowTarget(RF_INSTANCE* g, int code, int position)
{
    RF_DEFINITION* d = g->definition;
    const int32_t rows = rfPrimaryRowCount(g);
    const int32_t y = g->vscroll_y;
    const int32_t page = g->detail_area_height;
    const int per_line = g->rows_per_detail > 1 ? g->rows_per_detail : 1;
    // A negative first visible row counts as row 0, so the walks below start from a valid index.
    const int32_t first = d->first_visible_row < 0 ? 0 : d->first_visible_row;
    switch (code) {
    case SB_LINEUP: {
        if (rows <= 0)
            return y - g->vline_step;
        // Rows beside each other share a top, so the walk goes back past all that are level with
        // the first visible row. With 3 rows a line and row 7 first, row 6 is skipped and row 5
        // gives the line above.
        int32_t r = first - 1;
        const int32_t top = rowTop(g, first);
        while (r > 0 && rowTop(g, r) == top)
            --r;
        return r < 0 ? 0 : rowTop(g, r);
    }
    case SB_LINEDOWN: {
        int32_t r = first + per_line;
        // Past the last row the plain step is returned; it may exceed the range, which also lets
        // rfOnVScroll try to fetch more rows.
        if (rows <= 0 || r >= rows)
            return y + g->vline_step;
        // Rows that start at or above the current position would not move the view, so they are
        // passed over.
        while (r < rows - 1 && rowTop(g, r) <= y)
            ++r;
        return rowTop(g, r);
    }
    case SB_PAGEUP: {
        if (rows <= 0)
            return y - (page > g->vline_step ? page : g->vline_step);
        int32_t r = first, target = -1;
        // Goes back to the earliest row that still starts within one page above. With rows of 30,
        // position 300 and a page of 100, row 7 at 210 is taken, as row 6 at 180 lies below the
        // limit of 200.
        while (r > 0 && rowTop(g, r - 1) >= y - page) {
            --r;
            target = rowTop(g, r);
        }
        // No row qualified when the previous row is taller than the page; the view then goes to
        // that row's top, so that the scroll still moves.
        return target >= 0 ? target : (first > 0 ? rowTop(g, first - 1) : 0);
    }
    case SB_PAGEDOWN: {
        if (rows <= 0)
            return y + (page > g->vline_step ? page : g->vline_step);
        // Begins with the row after the last visible one, held to the last row, and goes on while
        // the next row also starts within a page of the current position.
        int32_t r = d->last_visible_row + 1;
        r = r > rows - 1 ? rows - 1 : r;
        int32_t target = rowTop(g, r);
        while (r + 1 < rows && rowTop(g, r + 1) <= y + page)
            target = rowTop(g, ++r);
        return target;
    }
    case SB_TOP:
        return 0;
    case SB_BOTTOM:
        return g->vscroll_max;
    case RF_SCROLL_TO_POSITION: {
        // The asked position is held to the range first, then moved to the top of the row that
        // contains it, unless that row is taller than the page.
        const int32_t t = clampTo(position, 0, g->vscroll_max);
        if (rows <= 0)
            return t;
        const int32_t r = rfFirstRowAt(g, t);
        const int32_t top = rowTop(g, r);
        if (variableHeights(g)) {
            RF_LINE_RECORD* line = rfLayoutLine(g, r);
            if (line && line->height > page) {
                // In a row taller than the page a position more than a page below its top goes
                // back by one page: top 600, page 300 and position 1000 give 700. Nearer positions
                // go to the row's top, except in the last row, where they stay.
                if (t - top > page)
                    return t - page;
                return r == rows - 1 ? t : top;
            }
        }
        return top;
    }
    default: { /* the thumb */
        const int size = thumbSizeOf(g->vbar_child ? g->vbar_child : g->hwnd, g->vbar_child ? SB_CTL : SB_VERT);
        const int32_t p = static_cast<int32_t>(rfScrollThumbTarget(position, g->vscroll_max, size));
        if (rows <= 0)
            return p;
        const int32_t r = rfFirstRowAt(g, p);
        const int32_t top = rowTop(g, r);
        RF_LINE_RECORD* line = rfLayoutLine(g, r);
        const int32_t height = line ? line->height : 0;
        // Beyond the last row's height comes what follows the rows, such as the summary; moving to
        // the row's top would make that unreachable with the thumb.
        if (r == rows - 1 && p - top > height)
            return p;
        // Inside a tall row the thumb may stop between row tops as long as the row still fills the
        // page: height 900 with a page of 300 keeps offsets up to 600.
        if (variableHeights(g) && height > page && p - top <= height - page)
            return p;
        return top;
    }
    }
}

} // namespace
} // namespace qw::grid::view

using namespace qw::grid::view;

// Turns a scroll code into a delta for one pane, holds it to that pane's range and only then
// changes the position, the thumb and the picture, in this order. With a zero delta nothing is
// drawn and no notification is sent.
LRESULT rfOnHScroll(RF_INSTANCE* g, LPARAM bar_param, int position, WPARAM wparam)
{
    if (!g || (g->style_flags & RF_WSF_NO_SCROLLING))
        return 0;
    const HWND bar = reinterpret_cast<HWND>(bar_param);
    // Only a message from the right child bar addresses the right pane; the left bar, the window's
    // own bar and calls without a bar all mean the left one.
    const bool right = bar && bar == g->hbar_right;
    // The whole wparam is compared before it is cut to its low word, so the private code is
    // recognised at its full value.
    const int code = static_cast<int>(wparam == RF_SCROLL_TO_POSITION ? RF_SCROLL_TO_POSITION : LOWORD(wparam));
    // A reference, so the assignment further down writes to the position of the chosen pane.
    int32_t& x = right ? g->hscroll_x_right : g->hscroll_x;
    const int32_t max = right ? g->hscroll_max_right : g->hscroll_max;
    const int32_t width = right ? g->pane_width_right : (g->split_x ? g->split_x : g->client_width);
    HWND bar_window = right ? g->hbar_right : (g->hbar_left ? g->hbar_left : g->hwnd);
    const int bar_kind = (right || g->hbar_left) ? SB_CTL : SB_HORZ;
    int32_t delta = 0;
    switch (code) {
    case SB_LINELEFT: delta = -g->hline_step; break;
    case SB_LINERIGHT: delta = g->hline_step; break;
    case SB_PAGELEFT: delta = -width; break;
    case SB_PAGERIGHT: delta = width; break;
    // Without the live thumb style dragging moves nothing until the thumb is released, except in
    // preview; the delta stays 0 and the function ends early.
    case SB_THUMBTRACK:
        if (!(g->style_flags & RF_WSF_LIVE_THUMB) && !preview(g))
            break;
        [[fallthrough]];
    case SB_THUMBPOSITION:
        delta = static_cast<int32_t>(rfScrollThumbTarget(position, max, thumbSizeOf(bar_window, bar_kind)) - x);
        break;
    case RF_SCROLL_TO_POSITION: delta = clampTo(position, 0, max) - x; break;
    default: break;
    }
    // Line and page steps of the grid styles pass through rfGridScrollSnap, while explicit
    // positions and the thumb keep their exact delta.
    if ((g->presentation_style == kGridStyle || g->presentation_style == RF_STYLE_CROSSTAB) && !preview(g) &&
        code != RF_SCROLL_TO_POSITION && code != SB_THUMBPOSITION && code != SB_THUMBTRACK)
        delta = rfGridScrollSnap(g, code, right ? 1 : 0, delta);
    // The delta is cut to what the range allows: at 580 of 600, a step of 50 becomes 20.
    delta = clampTo(x + delta, 0, max) - x;
    if (delta == 0)
        return 0;
    // Must come before the position changes: ScrollDC later moves the pixels on screen, so
    // anything painted here has to match the old position.
    rfUpdateGridWindow(g);
    x += delta;
    setThumb(bar_window, bar_kind, x, max, width);
    const RF_DEFINITION* d = g->definition;
    // The contents move against the position, hence the negated delta. Without a definition the
    // visible rows are given as -1.
    rfScrollWindowArea(g, x, g->vscroll_y, -delta, 0, right ? 2 : 1, d ? d->first_visible_row : -1,
                       d ? d->last_visible_row : -1);
    return 0;
}

// The bar argument is not used, because one vertical bar serves both panes. A preview is handed
// over whole; otherwise the code becomes a target by rows or by pixels, is held to the range, may
// cause a fetch, and ends in rfScrollWindowArea.
LRESULT rfOnVScroll(RF_INSTANCE* g, LPARAM, int position, WPARAM wparam)
{
    if (!g || !g->definition || (g->style_flags & RF_WSF_NO_SCROLLING))
        return 0;
    const int code = static_cast<int>(wparam == RF_SCROLL_TO_POSITION ? RF_SCROLL_TO_POSITION : LOWORD(wparam));
    if (preview(g))
        return rfPreviewVScroll(g, position, code);
    // The drag flag lasts as long as live thumb messages arrive and any other code clears it.
    // SB_ENDSCROLL is therefore tested after this, so that it clears the flag too.
    if (code == SB_THUMBTRACK) {
        if (!(g->style_flags & RF_WSF_LIVE_THUMB))
            return 0;
        g->view_flags2 |= RF_VIEW2_VTHUMB_DRAG;
    } else {
        g->view_flags2 &= ~RF_VIEW2_VTHUMB_DRAG;
    }
    if (code == SB_ENDSCROLL)
        return 0;
    const bool pixels = pixelMode(g);
    // A reference to the position of the current mode: the offset inside the tall row, or the
    // position among all rows.
    int32_t& y = pixels ? g->vscroll_y2 : g->vscroll_y;
    int32_t target;
    if (pixels) {
        // A page step is never smaller than a line step.
        const int32_t page = g->detail_area_height > g->vline_step ? g->detail_area_height : g->vline_step;
        switch (code) {
        case SB_LINEUP: target = y - g->vline_step; break;
        case SB_LINEDOWN: target = y + g->vline_step; break;
        case SB_PAGEUP: target = y - page; break;
        case SB_PAGEDOWN: target = y + page; break;
        case SB_TOP: target = 0; break;
        case SB_BOTTOM: target = g->vscroll_max; break;
        case RF_SCROLL_TO_POSITION: target = clampTo(position, 0, g->vscroll_max); break;
        default: {
            const int size = thumbSizeOf(g->vbar_child ? g->vbar_child : g->hwnd, g->vbar_child ? SB_CTL : SB_VERT);
            target = y + static_cast<int32_t>(rfScrollThumbTarget(position, g->vscroll_max, size) - y);
            break;
        }
        }
    } else {
        target = rowTarget(g, code, position);
    }
    int32_t next = clampTo(target, 0, g->vscroll_max);
    /* a retrieve as needed fetches at the end (all the rest for Bottom), then clamps again */
    if (!pixels && (next >= g->vscroll_max || target > g->vscroll_max) && code != SB_TOP && code != SB_LINEUP &&
        code != SB_PAGEUP) {
        // After a fetch the range is new, so the target is worked out again: Bottom takes the new
        // maximum and steps go by the new rows. Asked positions and thumb positions keep their
        // target, and only the clamp is repeated.
        const long fetched = rfRetrieveMore(g, code == SB_BOTTOM ? 1 : 0);
        if (fetched == 1 && rfIsInstance(g)) {
            rfUpdateScrollBars(g);
            if (code == SB_BOTTOM)
                target = g->vscroll_max;
            else if (code != RF_SCROLL_TO_POSITION && code != SB_THUMBPOSITION && code != SB_THUMBTRACK)
                target = rowTarget(g, code, position);
            next = clampTo(target, 0, g->vscroll_max);
        }
    }
    const int32_t delta = next - y;
    HWND bar = g->vbar_child ? g->vbar_child : g->hwnd;
    const int kind = g->vbar_child ? SB_CTL : SB_VERT;
    if (delta == 0) {
        // A thumb released where no row change results still stands where the user dropped it, so
        // it is set back to match the unchanged position.
        if (code == SB_THUMBPOSITION)
            setThumb(bar, kind, y, g->vscroll_max, g->detail_area_height);
        return 0;
    }
    rfUpdateGridWindow(g);
    // Taken before the move, because rfScrollWindowArea updates the row positions and then
    // compares the newly visible rows with these.
    const int32_t first = g->definition->first_visible_row, last = g->definition->last_visible_row;
    y = next;
    // During a live drag the thumb follows the mouse, and setting it to a row's place would pull
    // it away.
    if (code != SB_THUMBTRACK)
        setThumb(bar, kind, y, g->vscroll_max, g->detail_area_height);
    rfScrollWindowArea(g, g->hscroll_x, g->vscroll_y, 0, -delta, 1, first, last);
    return 0;
}

// Expects the position to be changed already; it brings the rows, the picture and the edit control
// in line with it, then sends the notifications. The picture is handled in one of three ways:
// redraw of the row's objects, full redraw of a window that is not visible, or scrolling of each
// band.
void rfScrollWindowArea(RF_INSTANCE* g, int32_t x, int32_t, int dx, int dy, int pane, int32_t first, int32_t last)
{
    // While the layout is deferred nothing is drawn or notified; only the row positions follow the
    // vertical move.
    if (g->view_flags & RF_VIEW_LAYOUT_DEFERRED) {
        if (dy)
            rfUpdateRowPositions(g);
        return;
    }
    RF_DEFINITION* d = g->definition;
    /* the current cell on the first visible row would be left half drawn: noted before the move */
    RECT stale{};
    bool stale_cell = false;
    // The cell's rectangle has to be read before rfUpdateRowPositions, which changes the rows it
    // depends on.
    if (dy && d && d->current_row >= 0 && d->current_row == d->first_visible_row)
        stale_cell = rfCellRect(g, &stale, d->current_row, d->current_column, 0) != 0;
    if (dy)
        rfUpdateRowPositions(g);
    if (singleRowPath(g, dy)) {
        // First and last visible row are the same on this path, so either names the row to redraw.
        RowRedraw walk{d->last_visible_row};
        rfForEachObject(g, &walk, redrawForRow, 0);
        rfPlaceEditControl(g, nullptr);
    } else if (!g->hwnd || !IsWindowVisible(g->hwnd)) {
        if (g->hwnd)
            rfInvalidate(g, nullptr, 0);
    } else if (HDC dc = GetDC(g->hwnd)) {
        // In MM_TEXT one unit is one pixel, which the deltas and band rectangles rely on.
        SetMapMode(dc, MM_TEXT);
        for (RF_BAND* b = g->header_bands; b; b = b->next) {
            rfScrollBandArea(g, dc, b, dx, dy, pane);
            // In preview rfScrollBandArea moves the full client height, so a second band would
            // move the same pixels again.
            if (preview(g))
                break;
        }
        if (!preview(g)) {
            rfScrollBandArea(g, dc, g->detail_band, dx, dy, pane);
            rfScrollBandArea(g, dc, g->footer_band, dx, dy, pane);
        }
        ReleaseDC(g->hwnd, dc);
        if (stale_cell) {
            // Grown by a pixel above and below, then shifted by the same amount as the picture,
            // the old rectangle covers the place where the cell's pixels now are.
            InflateRect(&stale, 0, 1);
            OffsetRect(&stale, 0, dy);
            rfInvalidate(g, &stale, 0);
        }
        /* ScrollDC leaves child windows where they are: the edit control follows its cell */
        if (dy)
            rfPlaceEditControl(g, nullptr);
        if (dy && variableHeights(g) && d) {
            /* rows that came into view are drawn whole */
            for (int32_t r = d->first_visible_row; r >= 0 && r <= d->last_visible_row; ++r) {
                // Rows visible before the move were carried along by ScrollDC. If rows 10 to 14
                // were visible and now 12 to 16 are, just 15 and 16 are invalidated.
                if (r >= first && r <= last)
                    continue;
                RECT row{};
                int32_t shown = r;
                if (rfRowWindowPosition(g, &row, &shown))
                    rfInvalidate(g, &row, 0);
            }
        }
        if (g->ole_inplace && (g->view_flags2 & 0x200u))
            rfInvalidate(g, nullptr, 0);
    }
    // The arguments are filled only when the event is wanted: the new position in grid units, then
    // the pane, 1 for the left and 2 for the right.
    if (dx && rfNotifyWanted(g, kNotifyHScroll)) {
        g->event_args[0] = static_cast<uint32_t>(rfUnitsToGridX(g, x));
        g->event_args[1] = static_cast<uint32_t>(pane);
        rfNotifyAfterEvent(g, kNotifyHScroll);
    }
    // The instance is checked again because the steps above, a horizontal notification among them,
    // have run in between.
    if (dy && rfIsInstance(g) && rfNotifyWanted(g, kNotifyVScroll)) {
        g->event_args[0] = static_cast<uint32_t>(rfVScrollPosition(g));
        rfNotifyAfterEvent(g, kNotifyVScroll);
    }
}

namespace qw::grid::view {
namespace {

// State of one walk over the fixed layers: the region starts as the band's rectangle and shrinks
// with each object, the rectangle itself stays for the overlap test, and removed records whether
// anything was cut.
struct ClipWalk {
    RF_INSTANCE* grid;
    HRGN region;
    RECT band;
    bool size_to_display_only;
    bool removed;
};

void cutLayer(ClipWalk& w, RF_BAND* layer)
{
    if (!layer)
        return;
    for (RF_GOB* o = layer->first_object; o; o = o->next) {
        // Hidden objects and those without geometry cover no pixels, so the band may scroll
        // through their place.
        if (!rfHasGeometry(o) || !rfObjectVisible(w.grid, o))
            continue;
        const bool whole = (o->flags & RF_GOBF_SIZETODISPLAY) != 0;
        if (w.size_to_display_only && !whole)
            continue;
        RECT r{};
        if (whole) {
            // An object sized to the display covers the whole client area, whatever its own
            // rectangle says.
            r = RECT{0, 0, w.grid->client_width, w.grid->client_height};
        } else {
            if (!rfObjectRect(w.grid, o, &r, 0))
                continue;
            rfInflateRectForBorder(w.grid, o, &r);
            // The size is measured before the corner is converted to window coordinates, because
            // the right and bottom edges are then rebuilt from the new corner.
            const LONG width = r.right - r.left, height = r.bottom - r.top;
            r.left = rfObjXToWindow(w.grid, 0, r.left, 1);
            r.top = rfObjYToWindow(w.grid, layer, r.top, 1);
            r.right = r.left + width;
            r.bottom = r.top + height;
        }
        RECT meet{};
        // An object that misses the band leaves removed unset, which lets the caller go without a
        // clip.
        if (!IntersectRect(&meet, &r, &w.band))
            continue;
        HRGN cut = CreateRectRgnIndirect(&r);
        CombineRgn(w.region, w.region, cut, RGN_DIFF);
        DeleteObject(cut);
        w.removed = true;
    }
}

/* The band's rectangle less the fixed layers' objects over it, selected as the DC's clip; 0 when
 * nothing was cut out (the clip then stays as it is). */
bool selectLayerClip(RF_INSTANCE* g, HDC dc, const RECT& band, bool size_to_display_only)
{
    ClipWalk w{g, CreateRectRgnIndirect(&band), band, size_to_display_only, false};
    cutLayer(w, g->foreground_band);
    cutLayer(w, g->background_band);
    // SelectClipRgn works on a copy of the region, so the original can be deleted straight after.
    if (w.removed)
        SelectClipRgn(dc, w.region);
    DeleteObject(w.region);
    return w.removed;
}

void invalidateGrown(RF_INSTANCE* g, const RECT& r, int by)
{
    // An empty rectangle has to be dropped before growing: by 2 on each side, one of zero size
    // would become a 4 by 4 area and cause a needless redraw.
    if (IsRectEmpty(&r))
        return;
    RECT grown = r;
    InflateRect(&grown, by, by);
    rfInvalidate(g, &grown, 0);
}

} // namespace
} // namespace qw::grid::view

// Moves one band's pixels with ScrollDC, then invalidates the uncovered part so that it is painted
// from the new position. A band that does not scroll in the asked direction stays as it is, apart
// from the crosstab redraw.
void rfScrollBandArea(RF_INSTANCE* g, HDC dc, RF_BAND* band, int dx, int dy, int pane)
{
    if (!band || (!dx && !dy))
        return;
    RECT rect = band->rect;
    const int B = rfSplitBarWidth();
    // A horizontal move concerns one pane, so the rectangle is cut at the split; the right pane
    // begins after the split bar.
    if (g->split_x && dx) {
        if (pane == 2)
            rect.left = g->split_x + B;
        else
            rect.right = g->split_x;
    }
    RECT update{};
    bool clipped = false;
    if (preview(g)) {
        // The preview scrolls as one picture over the full client height, without regard to bands
        // or fixed layers.
        rect.top = 0;
        rect.bottom = g->client_height;
        ScrollDC(dc, dx, dy, &rect, &rect, nullptr, &update);
        invalidateGrown(g, update, 1);
        return;
    }
    if (band->scrolls && dx && dy) {
        // The fixed objects are cut out so that their pixels stay in place while the rows move
        // around them.
        clipped = selectLayerClip(g, dc, rect, false);
        ScrollDC(dc, dx, dy, &rect, &rect, nullptr, &update);
        RECT strip{rect.left - 1, rect.top - 1, rect.right + 1, rect.top};
        rfInvalidate(g, &strip, 0);
    } else if (band->scrolls && dy) {
        clipped = selectLayerClip(g, dc, rect, false);
        ScrollDC(dc, 0, dy, &rect, &rect, nullptr, &update);
        if (g->split_x) {
            /* the other pane's part of the rows moves too */
            RECT other = band->rect;
            other.left = g->split_x + B;
            RECT more{};
            ScrollDC(dc, 0, dy, &other, &other, nullptr, &more);
            invalidateGrown(g, more, 2);
        }
    } else if (band->scrolls_horizontally && dx && !dy) {
        // The detail area is stretched down to the footer, so that what lies below the last row
        // moves too. A client of 600 with 40 of headers, a band top of 40 and a footer of 30 gives
        // a bottom of 570.
        if (band == g->detail_band)
            rect.bottom = g->client_height + rect.top - rfBandDeviceHeight(g, g->footer_band) -
                          rfBandListHeight(g, g->header_bands);
        // For a purely horizontal move only the objects sized to the display are cut out; the
        // other objects of the fixed layers are left in the clip.
        clipped = selectLayerClip(g, dc, rect, true);
        ScrollDC(dc, dx, 0, &rect, &rect, nullptr, &update);
        invalidateGrown(g, rect, 1);
    } else {
        // In a crosstab a band that cannot scroll this way is still redrawn whole, while in other
        // styles nothing happens to it.
        if (g->presentation_style == RF_STYLE_CROSSTAB)
            rfInvalidate(g, &band->rect, 0);
        return;
    }
    // When the contents move down, the area to redraw reaches one line step further in these
    // cases: an uncovered strip from 0 to 30 with a step of 30 becomes 0 to 60, which takes in the
    // row that was at the top before.
    if (dy > 0 && (g->sparse_count > 0 || g->presentation_style == 1 || g->presentation_style == RF_STYLE_CROSSTAB))
        update.bottom += g->vline_step;
    invalidateGrown(g, update, 2);
    // The clip is lifted because the caller uses the same DC for the next band, which would
    // otherwise be confined to this band's area.
    if (clipped)
        SelectClipRgn(dc, nullptr);
}
