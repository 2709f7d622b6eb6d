/* The scroll ranges of a grid window: the value mapping every bar shares (0 to 10000), the
 * horizontal range of both panes, the vertical range by rows or, for rows taller than the page, by
 * pixels, and the placement of the child bars of a split-scrolling grid. Relies on the band
 * areas and the row positions of the layout, and on the window's own or child scroll bars. */
#include "grid/data/data.h"
#include "grid/view/view.h"

namespace qw::grid::view {
namespace {

// rfUpdateScrollBars returns at once for a grid with this style bit, so the ranges of such a grid
// are left untouched.
constexpr uint32_t kStyleStore = RF_WSF_WINDOWLESS;
// With RF_STYLE_CROSSTAB, the style whose content width gets one extra pixel; neither of the two
// nor kGraphStyle has its report width recomputed from the objects.
constexpr int kGridStyle = 1;
constexpr int kGraphStyle = 3;

bool preview(const RF_INSTANCE* g) { return (g->view_flags & RF_VIEW_PRINT_PREVIEW) != 0; }
// One child bar of either direction is enough, so a grid with just a vertical child bar also takes
// the child bar paths for its horizontal range.
bool childBars(const RF_INSTANCE* g) { return g->hbar_left || g->vbar_child; }

/* The bar of the left (or only) pane and of the rows: a child bar (SB_CTL) or the window's own. */
struct Bar {
    HWND window;
    int kind;
};
// Window and kind travel together because SB_CTL addresses the control itself, while SB_HORZ and
// SB_VERT address a part of the grid window.
Bar horizontalBar(RF_INSTANCE* g) { return g->hbar_left ? Bar{g->hbar_left, SB_CTL} : Bar{g->hwnd, SB_HORZ}; }
Bar verticalBar(RF_INSTANCE* g) { return g->vbar_child ? Bar{g->vbar_child, SB_CTL} : Bar{g->hwnd, SB_VERT}; }

/* Thumb size and position of a bar from a position and a page, set only where they differ. */
void setThumb(Bar bar, int32_t position, int32_t max, int32_t page)
{
    if (!bar.window)
        return;
    // The size comes first because the position is scaled to the room the thumb leaves: range less
    // size.
    const int size = rfScrollThumbSize(page, max);
    const int pos = rfScrollThumbPos(position, max, size);
    SCROLLINFO si{};
    si.cbSize = sizeof si;
    si.fMask = SIF_PAGE | SIF_POS;
    GetScrollInfo(bar.window, bar.kind, &si);
    // An unchanged thumb is not sent again, which spares a redraw on each of the repeated passes
    // of rfUpdateScrollBars.
    if (static_cast<int>(si.nPage) == size && si.nPos == pos)
        return;
    si.fMask = SIF_PAGE | SIF_POS;
    si.nPage = static_cast<UINT>(size);
    si.nPos = pos;
    SetScrollInfo(bar.window, bar.kind, &si, TRUE);
}

/* The child bars live inside the client rectangle: the grid's client is what they leave. */
bool fitClientToChildBars(RF_INSTANCE* g)
{
    // Returns true only when the size really changed; rfUpdateScrollBars takes that as a reason
    // for another pass, so a settled size lets its loop end.
    if (!childBars(g) || !g->hwnd)
        return false;
    RECT client{};
    GetClientRect(g->hwnd, &client);
    int width = client.right;
    int height = client.bottom;
    // Each bar takes its room only while it is in use: the vertical one by its shown flag, the
    // horizontal one by a range above zero. A client of 800 by 600 with bars 17 thick leaves 783
    // by 583.
    if (g->vbar_child && (g->view_flags2 & RF_VIEW2_VBAR_SHOWN))
        width -= GetSystemMetrics(SM_CXVSCROLL);
    if (g->hbar_left && g->hscroll_max > 0)
        height -= GetSystemMetrics(SM_CYHSCROLL);
    if (width == g->client_width && height == g->client_height)
        return false;
    rfSetScrollSteps(g, width, height);
    return true;
}

int32_t rowTop(RF_INSTANCE* g, int32_t row) { return rfRowPlacement(g, row, nullptr); }

// The bottom is the row's y plus its own recorded height where rows size themselves, and plus the
// common band height otherwise. A row without a line record gives 0.
int32_t rowBottom(RF_INSTANCE* g, int32_t row)
{
    RF_LINE_RECORD* line = rfLayoutLine(g, row);
    if (!line)
        return 0;
    const bool own = (g->detail_band && g->detail_band->height_autosize) || (g->view_flags2 & RF_VIEW2_OWN_HEIGHTS);
    return line->y + (own ? line->height : rfBandDeviceHeight(g, g->detail_band));
}

// A summary band without objects adds nothing to the scroll range.
bool summaryHasObjects(const RF_INSTANCE* g) { return g->summary_band && g->summary_band->first_object; }

/* Shows the vertical bar with its range and thumb, or switches it off; 1 when it appeared or went. */
int showVerticalBar(RF_INSTANCE* g, int32_t position)
{
    const Bar bar = verticalBar(g);
    const bool was = (g->view_flags2 & RF_VIEW2_VBAR_SHOWN) != 0;
    // A client without height gets no bar, unless the grid is a dropdown child.
    const bool empty = g->client_height <= 0 && !(g->style_flags & RF_WSF_DROPDOWN_CHILD);
    if (g->vscroll_max > 0 && (g->style_flags & WS_VSCROLL) && !empty) {
        if (!was) {
            g->view_flags2 |= RF_VIEW2_VBAR_SHOWN;
            rfInvalidate(g, nullptr, 1);
        }
        // The range is set before the thumb, since Windows limits a thumb position to the range in
        // force.
        rfSetBarRange(bar.window, bar.kind, 0, RF_SCROLL_RANGE, TRUE);
        setThumb(bar, position, g->vscroll_max, g->detail_area_height);
    } else {
        // An empty range also hides the window's own bar, through ShowScrollBar in rfSetBarRange.
        if (was || (g->style_flags & WS_VSCROLL))
            rfSetBarRange(bar.window, bar.kind, 0, 0, TRUE);
        g->view_flags2 &= ~RF_VIEW2_VBAR_SHOWN;
    }
    // A bar that came or went changes the room for the contents, so the caller must compute the
    // ranges once more.
    return was != ((g->view_flags2 & RF_VIEW2_VBAR_SHOWN) != 0);
}

/* The vertical range by rows: the end moved so that the last position is a row start. */
int verticalRowRange(RF_INSTANCE* g)
{
    // Flag and pixel offset are reset together, because rfVScrollPosition and rfOnVScroll choose
    // between vscroll_y and vscroll_y2 by this flag.
    g->view_flags &= ~RF_VIEW_PIXEL_SCROLL;
    g->vscroll_y2 = 0;
    const int32_t band = rfBandDeviceHeight(g, g->detail_band);
    const int32_t page = g->detail_area_height;
    // With groups a line step is a whole page, otherwise one band height. The fallback of 10 keeps
    // the step above zero when the height is not.
    g->vline_step = g->groups ? page : band;
    if (g->vline_step <= 0)
        g->vline_step = 10;
    const int32_t rows = rfPrimaryRowCount(g);
    int32_t max = 0;
    if (rows > 0 && page > 0) {
        int32_t total = rowBottom(g, rows - 1);
        if (total < g->report_height)
            total = g->report_height;
        if (g->groups)
            total += rfGroupChainHeight(g, g->groups, 0);
        if (summaryHasObjects(g))
            total += rfBandDeviceHeight(g, g->summary_band);
        if (total > page) {
            // The last row starts inside the last page, so a plain total less page could stop in
            // the middle of a row. A last row that fills a page or more skips this and keeps the
            // plain difference.
            if (total - rowTop(g, rows - 1) < page) {
                if (g->groups) {
                    // With groups the total is rounded up to whole pages: 1050 with a page of 400
                    // becomes 1200, which gives a maximum of 800.
                    total = (total + page - 1) / page * page;
                } else {
                    /* the first row whose rest of the report fits in one page */
                    int32_t low = 0, high = rows - 1;
                    // The search needs row tops that never decrease, and the last row is known to
                    // pass the test. Twenty rows of 30 make 600; with a page of 100 the first row
                    // that passes is 17, at 510, so the maximum becomes 510 instead of 500, which
                    // lies inside row 16.
                    while (low < high) {
                        const int32_t mid = low + (high - low) / 2;
                        if (total - rowTop(g, mid) <= page)
                            high = mid;
                        else
                            low = mid + 1;
                    }
                    total = rowTop(g, low) + page;
                }
            }
            max = total - page;
        }
    }
    g->vscroll_max = max > 0 ? max : 0;
    // A shorter range pulls the position back, and the row positions must then be computed again
    // from it.
    if (g->vscroll_y > g->vscroll_max) {
        g->vscroll_y = g->vscroll_max;
        rfUpdateRowPositions(g);
    }
    return showVerticalBar(g, g->vscroll_y);
}

/* The vertical range by pixels within the current row, which is taller than the page. */
int verticalPixelRange(RF_INSTANCE* g)
{
    g->view_flags |= RF_VIEW_PIXEL_SCROLL;
    const int32_t page = g->detail_area_height;
    // A line step is a fifth of the page but at least one pixel: 120 gives 24, and 3 gives 1.
    g->vline_step = page / 5 > 0 ? page / 5 : 1;
    const int32_t rows = rfPrimaryRowCount(g);
    // Without rows or client height there is nothing to scroll within, so both positions and the
    // range go to zero and the bar is switched off.
    if (rows <= 0 || g->client_height <= 0) {
        g->vscroll_y = g->vscroll_y2 = g->vscroll_max = 0;
        return showVerticalBar(g, 0);
    }
    const int32_t band = rfBandDeviceHeight(g, g->detail_band);
    // The taller of the band and the last row height is the extent to scroll through. A height of
    // 500 over a page of 300 gives a maximum of 200.
    int32_t total = band > g->last_row_height ? band : g->last_row_height;
    const int32_t current = g->definition->current_row;
    if (g->groups && current >= 0)
        total += rfGroupChainHeight(g, g->groups, 1);
    // The summary follows the last row, so it adds to the extent only while that row is current.
    if (current == rows - 1 && summaryHasObjects(g))
        total += rfBandDeviceHeight(g, g->summary_band);
    g->vscroll_max = total - page > 0 ? total - page : 0;
    if (g->vscroll_y2 > g->vscroll_max)
        g->vscroll_y2 = g->vscroll_max;
    const int32_t last_top = rowTop(g, rows - 1);
    // vscroll_y still tells which row is in view while vscroll_y2 moves inside it; a value past
    // the last row's extent returns to that row's top.
    if (g->vscroll_y > last_top + g->vscroll_max - 1)
        g->vscroll_y = last_top;
    return showVerticalBar(g, g->vscroll_y2);
}

// A missing window is skipped, and a negative width, as in a client narrower than the split bar,
// becomes zero. Showing a bar changes neither the focus nor the stacking order.
void place(HWND window, int x, int y, int width, int height, bool shown)
{
    if (!window)
        return;
    if (shown)
        SetWindowPos(window, nullptr, x, y, width > 0 ? width : 0, height, SWP_NOZORDER | SWP_NOACTIVATE | SWP_SHOWWINDOW);
    else
        ShowWindow(window, SW_HIDE);
}

/* The child bars by the table: the split bar, the two horizontal bars, the vertical bar and the
 * corner between them. */
void placeChildBars(RF_INSTANCE* g)
{
    const int B = rfSplitBarWidth();
    const int H = GetSystemMetrics(SM_CYHSCROLL);
    const int V = GetSystemMetrics(SM_CXVSCROLL);
    // The client size is already less the child bars, so h is the top edge of the horizontal bars
    // and w the left edge of the vertical one.
    const int w = g->client_width, h = g->client_height;
    const bool horizontal = g->hscroll_max > 0;
    place(g->split_bar, g->split_x, h, B, H, horizontal);
    if (g->split_x > 0) {
        place(g->hbar_left, 0, h, g->split_x, H, true);
        // The right bar takes what the left pane and the split bar leave: a width of 783 with the
        // split at 200 and a split bar of 5 gives 578, starting at 205.
        place(g->hbar_right, g->split_x + B, h, w - B - g->split_x, H, true);
    } else if (horizontal) {
        // Without a split the split bar sits at the left end, so the left bar begins after it.
        place(g->hbar_left, B, h, w - B, H, true);
        place(g->hbar_right, 0, 0, 0, 0, false);
    } else {
        place(g->hbar_left, 0, 0, 0, 0, false);
        place(g->hbar_right, 0, 0, 0, 0, false);
    }
    const bool vertical = (g->view_flags2 & RF_VIEW2_VBAR_SHOWN) != 0;
    place(g->vbar_child, w, 0, V, h, vertical);
    // The corner is a gap only when both bars are there.
    place(g->corner_static, w, h, V, H, vertical && horizontal);
}

} // namespace
} // namespace qw::grid::view

using namespace qw::grid::view;

// The thumb takes the page's share of the whole extent: page 300 and maximum 900 give 300 * 10000
// / 1200 = 2500. The product is formed in 64 bits because it can pass the 32-bit limit.
int rfScrollThumbSize(int32_t page, int32_t max)
{
    if (max <= 0 || page + max <= 0)
        return 0;
    return static_cast<int>(static_cast<int64_t>(page) * RF_SCROLL_RANGE / (page + max));
}

// Scales a position to the room beside the thumb, rounding down: position 450 of 900 with a thumb
// of 2500 gives 7500 * 450 / 900 = 3750. Positions outside the range stop at either end.
int rfScrollThumbPos(int32_t position, int32_t max, int thumb_size)
{
    if (max <= 0)
        return 0;
    const int64_t room = RF_SCROLL_RANGE - thumb_size;
    int64_t pos = room * position / max;
    if (pos < 0)
        pos = 0;
    if (pos > room)
        pos = room;
    return static_cast<int>(pos);
}

// Inverse of rfScrollThumbPos. The added fraction makes up for its rounding down once the result
// is cut to an integer: with maximum 900 and room 7500, position 451 becomes thumb 3758, which
// maps back to 450.96; with the fraction it cuts to 451, without it to 450.
double rfScrollThumbTarget(int thumb, int32_t max, int thumb_size)
{
    const int room = RF_SCROLL_RANGE - thumb_size;
    if (max <= 0 || room <= 0)
        return 0;
    return static_cast<double>(max) * thumb / room + 0.99999;
}

// Five quarters of the window frame width in whole pixels, so a frame of 4 gives 5.
int rfSplitBarWidth() { return 5 * GetSystemMetrics(SM_CXFRAME) / 4; }

void rfSetBarRange(HWND bar, int kind, int min, int max, BOOL redraw)
{
    if (!bar)
        return;
    int old_min = 0, old_max = 0;
    GetScrollRange(bar, kind, &old_min, &old_max);
    // Only a range that differs is sent, and SIF_RANGE alone leaves page and position out of the
    // request.
    if (old_min != min || old_max != max) {
        SCROLLINFO si{};
        si.cbSize = sizeof si;
        si.fMask = SIF_RANGE;
        si.nMin = min;
        si.nMax = max;
        SetScrollInfo(bar, kind, &si, redraw);
    }
    /* a control bar is shown by its placement; the window's own bars come and go with the range */
    if (kind != SB_CTL)
        ShowScrollBar(bar, kind, min != max);
}

int32_t rfVScrollPosition(RF_INSTANCE* grid)
{
    // A preview without a page table has no position to report yet.
    if (preview(grid) && !grid->page_table)
        return 0;
    return rfUnitsToGridY(grid, (grid->view_flags & RF_VIEW_PIXEL_SCROLL) ? grid->vscroll_y2 : grid->vscroll_y);
}

// Works out pane width, range and position for the left pane and, if there is a right bar, for the
// right pane. The result tells the caller that the client height or the rows' area changed on the
// way, so row positions must be redone; in preview it is always 0.
int rfSetHScrollRange(RF_INSTANCE* g, int32_t content)
{
    const int16_t entry_height = g->client_height;
    const int32_t entry_page = g->detail_area_height;
    const bool split = g->split_x > 0;
    if (content <= g->client_width && !childBars(g)) {
        g->hscroll_x = g->hscroll_max = 0;
        g->pane_width = g->client_width;
        if (g->style_flags & WS_HSCROLL) {
            rfSetBarRange(g->hwnd, SB_HORZ, 0, 0, TRUE);
            // Clearing the flag makes the next content that is too wide set the bar's range again.
            g->view_flags2 &= ~RF_VIEW2_HRANGE_SET;
        }
    } else if (!(g->style_flags & WS_HSCROLL)) {
        // Without the scroll style the range is still kept for scrolling by code, but no bar is
        // touched.
        g->pane_width = g->client_width;
        g->hscroll_max = content - g->client_width > 0 ? content - g->client_width : 0;
    } else {
        g->pane_width = split ? g->split_x : g->client_width;
        g->hscroll_max = content - g->pane_width > 0 ? content - g->pane_width : 0;
        // In the right-to-left style the position goes to the far end each time the range is
        // computed: content 1000 in a pane of 400 gives 600.
        if (g->hscroll_x > g->hscroll_max || (g->style_flags & RF_WSF_RIGHT_TO_LEFT))
            g->hscroll_x = g->hscroll_max;
        if (g->hscroll_x < 0)
            g->hscroll_x = 0;
        const Bar bar = horizontalBar(g);
        if (!(g->view_flags2 & RF_VIEW2_HRANGE_SET)) {
            g->view_flags2 |= RF_VIEW2_HRANGE_SET;
            rfSetBarRange(bar.window, bar.kind, 0, RF_SCROLL_RANGE, TRUE);
        }
        setThumb(bar, g->hscroll_x, g->hscroll_max, g->pane_width);
    }
    if (g->hbar_right) {
        if (split) {
            // The right pane is what the left pane and split bar leave. With 578 of it and content
            // of 1000, its maximum is 422.
            g->pane_width_right = g->client_width - rfSplitBarWidth() - g->split_x;
            const int32_t max = content - g->pane_width_right;
            g->hscroll_max_right = max > 0 ? max : 0;
            if (g->hscroll_x_right > g->hscroll_max_right || (g->style_flags & RF_WSF_RIGHT_TO_LEFT))
                g->hscroll_x_right = g->hscroll_max_right;
            if (g->hscroll_x_right < 0)
                g->hscroll_x_right = 0;
            rfSetBarRange(g->hbar_right, SB_CTL, 0, RF_SCROLL_RANGE, TRUE);
            setThumb(Bar{g->hbar_right, SB_CTL}, g->hscroll_x_right, g->hscroll_max_right, g->pane_width_right);
        } else {
            g->pane_width_right = g->client_width;
            g->hscroll_max_right = g->hscroll_x_right = 0;
        }
    }
    fitClientToChildBars(g);
    return !preview(g) && (entry_height != g->client_height || entry_page != g->detail_area_height);
}

void rfUpdateScrollBars(RF_INSTANCE* g)
{
    // The flag turns away nested calls: changing a bar can resize the client area, and the
    // messages this causes may lead back here.
    if (!g || !g->hwnd || (g->style_flags & (kStyleStore | RF_WSF_NO_SCROLLING)) ||
        (g->view_flags3 & RF_VIEW3_UPDATING_BARS))
        return;
    g->view_flags3 |= RF_VIEW3_UPDATING_BARS;
    /* child bars take the place of the window's own */
    if ((g->style_flags & WS_VSCROLL) && g->vbar_child) {
        rfSetBarRange(g->hwnd, SB_VERT, 0, 0, TRUE);
        if ((g->style_flags & WS_HSCROLL) && g->hbar_left)
            rfSetBarRange(g->hwnd, SB_HORZ, 0, 0, TRUE);
    } else if ((g->style_flags & WS_HSCROLL) && g->hbar_left) {
        rfSetBarRange(g->hwnd, SB_HORZ, 0, 0, TRUE);
    }
    /* the report's width from its objects (the grid styles keep theirs from the column regions,
     * the graph style from the window) */
    if (g->presentation_style != kGridStyle && g->presentation_style != RF_STYLE_CROSSTAB &&
        g->presentation_style != kGraphStyle && !preview(g))
        rfComputeReportWidth(g);
    bool changed = false;
    // One bar takes room and can thereby call for the other, so the ranges are computed again
    // until the vertical side stays the same. Three passes are the limit, which stops a bar that
    // would come and go forever.
    for (int pass = 0; pass < 3; ++pass) {
        int32_t content;
        if (preview(g)) {
            content = g->page_width;
        } else {
            content = rfUnitsToDeviceX(g, g->content_width);
            if (g->presentation_style == kGridStyle || g->presentation_style == RF_STYLE_CROSSTAB)
                content += 1;
            g->preview_scroll_y = g->page_offset_y = g->preview_scroll_x = 0;
        }
        if (rfSetHScrollRange(g, content)) {
            changed = true;
            rfUpdateRowPositions(g);
        }
        int vertical;
        const int32_t band = rfBandDeviceHeight(g, g->detail_band);
        const bool fixed = g->detail_band && !g->detail_band->height_autosize && !(g->view_flags2 & RF_VIEW2_OWN_HEIGHTS);
        if (preview(g))
            vertical = rfSetVScrollRangePreview(g);
        else if (fixed && (g->detail_area_height < band || g->detail_area_height < g->last_row_height))
            vertical = verticalPixelRange(g);
        else
            vertical = verticalRowRange(g);
        if (fitClientToChildBars(g))
            vertical = 1;
        if (!vertical)
            break;
        changed = true;
        rfUpdateRowPositions(g);
    }
    if (childBars(g)) {
        // The pages are laid out again only after a change, but the bars are placed each time,
        // since the split may have moved alone.
        if (changed) {
            rfLayoutPages(g, nullptr);
            rfUpdateRowPositions(g);
        }
        placeChildBars(g);
    }
    if (rfIsInstance(g))
        g->view_flags3 &= ~RF_VIEW3_UPDATING_BARS;
}
