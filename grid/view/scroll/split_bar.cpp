/* The split bar of a split-scrolling grid: whether a point lies on it, the XOR tracker of a drag,
 * splitting and unsplitting the grid into two horizontally independent panes, and the stripe the
 * paint pass draws. Relies on the scroll ranges and the band areas. */
#include "grid/view/view.h"

namespace {

bool preview(const RF_INSTANCE* g) { return (g->view_flags & RF_VIEW_PRINT_PREVIEW) != 0; }

/* A gray rectangle without pen from (left, 0), width wide and client_height + 1 high, in the
 * DC's raster operation. */
void grayStripe(RF_INSTANCE* g, HDC dc, int left, int width)
{
    HGDIOBJ old_brush = SelectObject(dc, GetStockObject(GRAY_BRUSH));
    HGDIOBJ old_pen = SelectObject(dc, GetStockObject(NULL_PEN));
    /* without a pen Rectangle fills one pixel short of right and bottom */
    Rectangle(dc, left, 0, left + width + 1, g->client_height + 2);
    SelectObject(dc, old_pen);
    SelectObject(dc, old_brush);
}

void drawTracker(RF_INSTANCE* g, HDC dc, int x)
{
    const int old = SetROP2(dc, R2_NOTXORPEN);
    grayStripe(g, dc, x - 1, rfSplitBarWidth());
    SetROP2(dc, old);
}

} // namespace

int rfPointOnSplitBar(RF_INSTANCE* g, int x, int y)
{
    if (!(g->style_flags & RF_WSF_SPLIT_SCROLLING) || preview(g) || !g->split_bar || !g->hwnd)
        return 0;
    RECT r{};
    GetWindowRect(g->split_bar, &r);
    MapWindowPoints(nullptr, g->hwnd, reinterpret_cast<POINT*>(&r), 2);
    r.left += 1;
    r.right -= 1;
    const POINT p{x, y};
    return PtInRect(&r, p) ? 1 : 0;
}

void rfDrawSplitTracker(RF_INSTANCE* g, int x, int erase_only)
{
    if (!g->hwnd)
        return;
    HDC dc = GetDC(g->hwnd);
    if (!dc)
        return;
    if (g->split_tracker_x >= 0)
        drawTracker(g, dc, g->split_tracker_x);
    g->split_tracker_x = -1;
    if (!erase_only) {
        if (x >= g->client_width || x < 0)
            x = 0;
        drawTracker(g, dc, x);
        g->split_tracker_x = static_cast<int16_t>(x);
    }
    ReleaseDC(g->hwnd, dc);
}

void rfSetSplit(RF_INSTANCE* g, int x)
{
    if (x < 1 || x >= g->client_width) {
        g->split_x = 0;
        g->hscroll_x_right = 0;
        g->view_flags &= ~RF_VIEW_FOCUS_RIGHT_PANE;
    } else {
        if (g->split_x == 0 && x >= 2)
            g->hscroll_x_right = rfSplitBarWidth() + x - 1;
        g->split_x = static_cast<uint16_t>(x - 1);
    }
    rfUpdateScrollBars(g);
    rfSetScrollSteps(g, g->client_width, g->client_height);
    rfRebuildBandRegions(g);
    rfUpdateRowPositions(g);
    rfInvalidate(g, nullptr, 1);
}

void rfDrawSplitBar(RF_INSTANCE* g, HDC dc)
{
    if (!g->split_x || !dc)
        return;
    grayStripe(g, dc, g->split_x, rfSplitBarWidth());
}
