/* The frame around the paint pass: the paint request honoured while a print job owns the layout,
 * the update region (the caller's rectangle or the window's), the double buffer, a composite laid
 * out first, the split panes painted one after the other, the newspaper columns of a preview page,
 * and the copy back to the target. Also rfPaintDC, which paints a grid into any device context,
 * and the background fill. Relies on the paint pass, the layout, the page table and the split
 * bar's drawing. */
#include <algorithm>

#include "grid/data/error_frame.h"
#include "grid/view/handlers.h"
#include "grid/view/scroll/page_records.h"
#include "grid/view/view.h"

namespace {

constexpr uint32_t kTransparentColour = 0x20000000u;
constexpr int kBatchLimit = 100;
/* processing=4: a crosstab */
constexpr int16_t kCrosstabStyle = 4;

bool printing(const RF_INSTANCE* g) { return (g->view_flags & RF_VIEW_PRINTING) != 0; }
bool preview(const RF_INSTANCE* g) { return (g->view_flags & RF_VIEW_PRINT_PREVIEW) != 0; }

/* Ends the paint request: EndPaint, or for a caller's DC the whole window validated. */
void endRequest(RF_INSTANCE* g, HDC given, PAINTSTRUCT* ps)
{
    if (given)
        ValidateRgn(g->hwnd, nullptr);
    else
        EndPaint(g->hwnd, ps);
}

/* While printing (or without a client area): the background and the print snapshot only. */
void paintWithoutGrid(RF_INSTANCE* g, HDC given, const RECT* rect)
{
    PAINTSTRUCT ps{};
    HDC dc = given;
    if (given) {
        if (rect)
            ps.rcPaint = *rect;
        else
            GetUpdateRect(g->hwnd, &ps.rcPaint, FALSE);
    } else {
        dc = BeginPaint(g->hwnd, &ps);
    }
    if (dc) {
        rfFillBackground(g, dc, &ps.rcPaint);
        if (g->print_snapshot) {
            HDC memory = CreateCompatibleDC(dc);
            HGDIOBJ old = SelectObject(memory, g->print_snapshot);
            const int width = std::min<int>(g->client_width, GetDeviceCaps(dc, HORZRES));
            const int height = std::min<int>(g->client_height, GetDeviceCaps(dc, VERTRES));
            if (width > 0 && height > 0)
                BitBlt(dc, 0, 0, width, height, memory, 0, 0, SRCCOPY);
            SelectObject(memory, old);
            DeleteDC(memory);
        }
    }
    endRequest(g, given, &ps);
}

/* A report y of the printer as a y of the screen: the resolutions' ratio, then the print zoom. */
int32_t deviceToScreenY(RF_INSTANCE* g, int32_t y)
{
    const int device = g->device_dpi_y > 0 ? g->device_dpi_y : 96;
    const int screen = g->screen_dpi_y > 0 ? g->screen_dpi_y : 96;
    double v = static_cast<double>(y) * screen / device;
    if (g->print_zoom_percent > 0)
        v = v * g->print_zoom_percent / 100.0;
    return static_cast<int32_t>(v);
}

/* The page record being previewed: the page-record lookup's, else the one holding the first
 * visible row. */
RF_PAGE* currentPageRecord(RF_INSTANCE* g)
{
    if (RF_PAGE* found = rfFindPageRecord(g))
        return found;
    auto* pages = static_cast<RF_PAGE*>(g->page_table);
    const int32_t first = g->definition->first_visible_row;
    for (int32_t i = 0; i <= g->page_table_last; ++i)
        if (first >= pages[i].first_row && first <= pages[i].last_row)
            return &pages[i];
    return pages;
}

/* The newspaper columns of a preview page, one after another, from the page record on: a record
 * spanning several pages goes on within itself before the next record starts. */
void paintNewspaperColumns(RF_INSTANCE* g, RF_PAINT_CONTEXT* c)
{
    RF_DEFINITION* d = g->definition;
    auto* pages = static_cast<RF_PAGE*>(g->page_table);
    RF_PAGE* record = currentPageRecord(g);
    RF_PAGE* last = pages + g->page_table_last;
    const int32_t saved_vscroll = g->vscroll_y, saved_offset = g->page_offset_y, saved_preview = g->preview_page;
    const int32_t saved_first = d->first_visible_row, saved_last = d->last_visible_row;
    const int32_t saved_pages_before = g->print_across_index;
    const int16_t saved_origin = g->page_origin_x, saved_snake = g->snake_column;
    const int32_t step = rfUnitsToDeviceX(g, g->print_columns_width);
    /* the layout's lines are in screen units already, the page records' tops in the device's */
    int32_t report_bottom = 0;
    const int32_t rows = rfPrimaryRowCount(g);
    if (RF_LINE_RECORD* l = rows > 0 ? rfLayoutLine(g, rows - 1) : nullptr)
        report_bottom = l->y + l->height;
    int32_t counter = 1; /* pages of the record shown so far */
    for (int n = 1; n <= g->pages_across; ++n) {
        g->snake_column = static_cast<int16_t>(n);
        g->page_origin_x = static_cast<int16_t>(saved_origin + (n - 1) * step);
        if (n > 1) {
            if (counter >= record->page_span) {
                if (record >= last)
                    break;
                ++record;
                g->page_offset_y = 0;
                g->vscroll_y = deviceToScreenY(g, record->top_y);
                d->first_visible_row = record->first_row;
                d->last_visible_row = record->last_row;
                g->preview_page = record->index;
                g->print_across_index = record->pages_before;
                counter = 1;
            } else {
                g->page_offset_y = deviceToScreenY(g, g->page_detail_height * counter + record->top_y) - g->vscroll_y;
                ++counter;
            }
            if (g->vscroll_y > report_bottom)
                break;
        }
        rfPaint(g, c);
    }
    g->vscroll_y = saved_vscroll;
    g->page_offset_y = saved_offset;
    g->preview_page = saved_preview;
    d->first_visible_row = saved_first;
    d->last_visible_row = saved_last;
    g->print_across_index = saved_pages_before;
    g->page_origin_x = saved_origin;
    g->snake_column = saved_snake;
}

void paintPane(RF_INSTANCE* g, RF_PAINT_CONTEXT* c)
{
    if (preview(g) && g->pages_across >= 2 && g->page_table && g->definition)
        paintNewspaperColumns(g, c);
    else
        rfPaint(g, c);
}

} // namespace

int rfFillBackground(RF_INSTANCE* g, HDC dc, const RECT* rect)
{
    HBRUSH brush = nullptr;
    if (g->background_color & kTransparentColour)
        brush = static_cast<HBRUSH>(GetStockObject(NULL_BRUSH));
    else if (preview(g))
        brush = CreateSolidBrush(GetSysColor(COLOR_BTNFACE));
    else
        brush = CreateSolidBrush(rfResolveColor(g->background_color));
    HGDIOBJ old = SelectObject(dc, brush);
    PatBlt(dc, rect->left, rect->top, rect->right - rect->left, rect->bottom - rect->top, PATCOPY);
    SelectObject(dc, old);
    if (!(g->background_color & kTransparentColour))
        DeleteObject(brush);
    return 1;
}

LRESULT rfOnPaint(RF_INSTANCE* g, HDC given, const RECT* rect)
{
    HWND window = g->hwnd;
    /* 1. a print job owns the layout, or there is nothing to paint */
    if (printing(g) || g->client_width <= 0 || g->client_height <= 0) {
        paintWithoutGrid(g, given, rect);
        return 0;
    }
    /* 2. the context and the region to paint */
    PAINTSTRUCT ps{};
    RF_PAINT_CONTEXT c;
    rfPaintContextInit(&c, nullptr);
    c.paint_struct = &ps;
    c.caller_dc = given ? 1 : 0;
    HRGN region = nullptr;
    if (rect) {
        region = CreateRectRgnIndirect(rect);
    } else {
        region = CreateRectRgn(0, 0, 0, 0);
        GetUpdateRgn(window, region, FALSE);
    }
    /* 3. the device context */
    HDC target = given;
    if (given) {
        if (rect)
            ps.rcPaint = *rect;
        else
            GetUpdateRect(window, &ps.rcPaint, FALSE);
        ValidateRgn(window, nullptr);
    } else {
        target = BeginPaint(window, &ps);
    }
    if (!target) {
        DeleteObject(region);
        return 0;
    }
    c.paint_rect = ps.rcPaint;
    /* 4. a crosstab being rebuilt shows its last picture */
    if (g->presentation_style == kCrosstabStyle && g->crosstab_image) {
        rfFillBackground(g, target, &c.paint_rect);
        HDC memory = CreateCompatibleDC(target);
        HGDIOBJ old = memory ? SelectObject(memory, g->crosstab_image) : nullptr;
        if (memory)
            BitBlt(target, 0, 0, g->client_width, g->client_height, memory, 0, 0, SRCCOPY);
        if (memory) {
            SelectObject(memory, old);
            DeleteDC(memory);
        }
        endRequest(g, given, &ps);
        DeleteObject(region);
        return 0;
    }
    /* 5. the double buffer, or the target itself when no bitmap can be made */
    const DWORD old_limit = GdiSetBatchLimit(kBatchLimit);
    HDC memory = CreateCompatibleDC(target);
    HBITMAP bitmap = memory ? CreateCompatibleBitmap(target, g->client_width, g->client_height) : nullptr;
    HGDIOBJ old_bitmap = nullptr;
    if (memory && !bitmap) {
        DeleteDC(memory);
        memory = nullptr;
    }
    if (memory)
        old_bitmap = SelectObject(memory, bitmap);
    HDC dc = memory ? memory : target;
    c.hdc = dc;
    /* 6. the mapping mode; a composite not laid out yet is laid out first */
    rfSetMapModeText(g, dc);
    auto* placement = static_cast<RF_NEST_PLACEMENT*>(g->nest_placement);
    if (placement && placement->children && !(g->view_flags2 & RF_VIEW2_COMPOSITE_LAID_OUT)) {
        rfLayoutPages(g, nullptr);
        g->view_flags2 |= RF_VIEW2_COMPOSITE_LAID_OUT;
        if (rfViewHandlers().update_scroll_bars)
            rfViewHandlers().update_scroll_bars(g);
    }
    /* 7. a complex update region left on the window narrows the region and widens the rectangle */
    HRGN pending = CreateRectRgn(0, 0, 0, 0);
    const int complexity = GetUpdateRgn(window, pending, FALSE);
    if (complexity != NULLREGION && complexity != ERROR) {
        CombineRgn(region, region, pending, RGN_AND);
        RECT box{};
        GetRgnBox(region, &box);
        UnionRect(&c.paint_rect, &c.paint_rect, &box);
        c.paint_rect.left = std::max<LONG>(c.paint_rect.left, 0);
        c.paint_rect.top = std::max<LONG>(c.paint_rect.top, 0);
        ps.rcPaint = c.paint_rect;
    }
    DeleteObject(pending);
    /* 8. the clip and the background */
    SelectClipRgn(dc, region);
    rfFillBackground(g, dc, &c.paint_rect);
    c.update_region = region;
    if (g->split_x) {
        /* 9 and 11. the left pane, then the right one with its own clip, then the split bar */
        HRGN pane = CreateRectRgn(0, 0, g->split_x, g->client_height);
        CombineRgn(pane, pane, region, RGN_AND);
        SelectClipRgn(dc, pane);
        c.update_region = pane;
        c.pane = 0;
        paintPane(g, &c);
        SetRectRgn(pane, g->split_x, 0, g->client_width, g->client_height);
        CombineRgn(pane, pane, region, RGN_AND);
        SelectClipRgn(dc, pane);
        c.pane = 1;
        paintPane(g, &c);
        c.pane = 0;
        c.update_region = region;
        SelectClipRgn(dc, region);
        DeleteObject(pane);
        rfDrawSplitBar(g, dc);
    } else {
        /* 10. one pass, or the newspaper columns of a preview page */
        paintPane(g, &c);
    }
    /* 12. the copy to the target and the cleanup */
    if (given)
        SelectClipRgn(given, region);
    if (memory) {
        BitBlt(target, 0, 0, g->client_width, g->client_height, memory, 0, 0, SRCCOPY);
        SelectObject(memory, old_bitmap);
        DeleteObject(bitmap);
        DeleteDC(memory);
    }
    if (c.ref_hdc)
        DeleteDC(c.ref_hdc);
    rfPaintContextEnd(&c);
    /* the edit control follows its cell */
    rfPlaceEditControl(g, &c);
    if (!given)
        EndPaint(window, &ps);
    DeleteObject(region);
    GdiSetBatchLimit(old_limit);
    return 0;
}

void QWAPI rfPaintDC(HWND window, HDC dc, const RECT* rect)
{
    RF_INSTANCE* g = window ? rfFromWindow(window) : nullptr;
    if (!g || !dc || !rfIsInstance(g))
        return;
    qw::grid::data::atEntryEdge(g, 0, [&]() -> long { return rfOnPaint(g, dc, rect); });
}
