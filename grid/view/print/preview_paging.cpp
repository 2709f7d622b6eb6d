/* Print preview's paging: entering and leaving preview, the bands' rectangles and clips on the
 * page shown, the vertical range over the page table, WM_VSCROLL in preview with the page
 * indicator of a thumb drag, and the navigation actions as page moves (across the widths of a
 * wide report, through the physical pages of a record taller than a page, and through the records
 * shown side by side in newspaper columns). Relies on the layout's page table, the preview
 * geometry of rfDeviceScale and the scroll-bar mapping of grid/view/scroll. */
#include <stdio.h>

#include "grid/data/data.h"
#include "grid/model/model.h"
#include "grid/view/view.h"

namespace {

// Sent by rfPreviewVScroll to the grid's own window. The grid may be gone when such a call
// returns, which is why rfIsInstance is asked afterwards.
constexpr UINT kNextPage = 1318;
constexpr UINT kPriorPage = 1319;
constexpr UINT kFirstPage = 1324;
constexpr UINT kLastPage = 1326;
constexpr int kNotifyVScroll = 2318;
constexpr UINT kPageText = 262;
constexpr DWORD kIndicatorStyle = WS_CHILD | WS_VISIBLE | WS_BORDER | ES_READONLY;

enum BandKind { kHeader = RF_PREVIEW_HEADER, kFooter = RF_PREVIEW_FOOTER, kDetail = RF_PREVIEW_DETAIL };

bool inPreview(const RF_INSTANCE* g) { return (g->view_flags & RF_VIEW_PRINT_PREVIEW) != 0; }
bool dragging(const RF_INSTANCE* g) { return (g->view_flags2 & RF_VIEW2_VTHUMB_DRAG) != 0; }
// At least 1, so it can be used as a divisor.
int across(const RF_INSTANCE* g) { return g->pages_across > 1 ? g->pages_across : 1; }
RF_PAGE* table(RF_INSTANCE* g) { return static_cast<RF_PAGE*>(g->page_table); }
// Without a page table the last record is -1, so tests of an index against it fail and loops up to
// it do not start.
int32_t lastRecord(const RF_INSTANCE* g) { return g->page_table ? g->page_table_last : -1; }

/* A layout y (device units) in window units. */
int32_t scaled(const RF_INSTANCE* g, int32_t y)
{
    // Example: 3000 units at 300 device dpi on a 96 dpi screen are 960, and at 50 percent zoom
    // 480. The fraction is cut off only at the end, and a zoom of 0 means none.
    const int screen = g->screen_dpi_y > 0 ? g->screen_dpi_y : 96;
    const int device = g->device_dpi_y > 0 ? g->device_dpi_y : screen;
    double v = static_cast<double>(y) * screen / device;
    if (g->print_zoom_percent)
        v = v * g->print_zoom_percent / 100;
    return static_cast<int32_t>(v);
}

struct Widths {
    int32_t total; /* the report's width */
    int32_t page;  /* W: the usable page width */
    int16_t count; /* A: pages across one record */
};
Widths widths(RF_INSTANCE* g)
{
    Widths w{};
    rfHorzPageMetrics(g, &w.total, &w.page, &w.count);
    return w;
}

/* P: the position of the view over all pages, in window units. */
int32_t position(RF_INSTANCE* g)
{
    // The pages across a wide report count as if stacked below each other. With H 1000, two pages
    // across, three pages before, the second width shown and 200 scrolled, the position is 6000 +
    // 1000 + 200 = 7200.
    const Widths w = widths(g);
    const int n = across(g);
    const int32_t H = g->page_height;
    int32_t p = (g->preview_pages_before / n) * H * w.count + g->preview_scroll_y +
                (g->preview_sub_page * H * w.count) / n;
    if (w.page > 0)
        p += (g->preview_scroll_x / w.page) * H;
    return p;
}

struct Bar {
    HWND window;
    int kind;
};
// A separate scroll-bar child takes precedence over the window's own vertical bar, and the two
// need different kinds in the scroll calls.
Bar verticalBar(RF_INSTANCE* g) { return g->vbar_child ? Bar{g->vbar_child, SB_CTL} : Bar{g->hwnd, SB_VERT}; }

// Does nothing while the bar is hidden. The thumb's size is worked out first because the mapped
// position depends on it.
void setThumbAt(RF_INSTANCE* g, int32_t at)
{
    const Bar bar = verticalBar(g);
    if (!bar.window || !(g->view_flags2 & RF_VIEW2_VBAR_SHOWN))
        return;
    SCROLLINFO si{};
    si.cbSize = sizeof si;
    si.fMask = SIF_PAGE | SIF_POS;
    si.nPage = static_cast<UINT>(rfScrollThumbSize(g->page_height, g->vscroll_max));
    si.nPos = rfScrollThumbPos(at, g->vscroll_max, static_cast<int>(si.nPage));
    SetScrollInfo(bar.window, bar.kind, &si, TRUE);
}

// Reads the size back from the bar, so that a dragged thumb is converted with the size it really
// has; 0 when there is no bar to ask.
int thumbSize(RF_INSTANCE* g)
{
    const Bar bar = verticalBar(g);
    SCROLLINFO si{};
    si.cbSize = sizeof si;
    si.fMask = SIF_PAGE;
    if (!bar.window || !GetScrollInfo(bar.window, bar.kind, &si))
        return 0;
    return static_cast<int>(si.nPage);
}

/* The record preview_page names when a row is visible, else the first. */
int32_t currentRecord(RF_INSTANCE* g)
{
    // The callers index the page table with this result, so the table must exist. A preview_page
    // that no longer fits the table, or no visible row, falls back to record 0.
    const RF_DEFINITION* d = g->definition;
    const int32_t rows = rfPrimaryRowCount(g);
    if (d && d->first_visible_row >= 0 && d->first_visible_row < rows && g->preview_page >= 0 &&
        g->preview_page <= lastRecord(g))
        return g->preview_page;
    return 0;
}

// Distance from the top of the record to the shown sub-page, in window units; vscroll_y must
// already hold the record's top. With a detail height of 2400, top_y 6000, 300 to 96 dpi and no
// zoom, sub-page 1 gives 2688 - 1920 = 768.
void subPageOffset(RF_INSTANCE* g, const RF_PAGE& p)
{
    g->page_offset_y = g->preview_sub_page
                           ? scaled(g, g->preview_sub_page * g->page_detail_height + p.top_y) - g->vscroll_y
                           : 0;
}

/* Shows the record (its sub-page) as the current page. */
void showRecord(RF_INSTANCE* g, int32_t index, int32_t sub)
{
    RF_PAGE& p = table(g)[index];
    RF_DEFINITION* d = g->definition;
    // Compared before the rows are overwritten; the recalculation at the end runs only when the
    // visible range really changes.
    const bool rows_changed = d->first_visible_row != p.first_row || d->last_visible_row != p.last_row;
    d->first_visible_row = p.first_row;
    d->last_visible_row = p.last_row;
    // Set before subPageOffset, which subtracts it.
    g->vscroll_y = scaled(g, p.top_y);
    g->preview_page = index;
    g->preview_pages_before = p.pages_before;
    g->preview_sub_page = sub;
    subPageOffset(g, p);
    if (rows_changed)
        rfAggrRecalcRange(g);
}

// With several columns this is the first sub-page of the last group: a span of 5 in groups of 2
// gives 4, a span of 4 gives 2. With one column it is simply the last sub-page.
int32_t lastSubPage(const RF_INSTANCE* g, const RF_PAGE& p)
{
    const int n = across(g);
    if (n < 2)
        return p.page_span > 0 ? p.page_span - 1 : 0;
    int32_t groups = p.page_span / n;
    if (groups > 0 && p.page_span % n == 0)
        --groups;
    return groups * n;
}

/* One physical page on (false at the last page of the last record). */
bool stepForward(RF_INSTANCE* g)
{
    const int32_t index = currentRecord(g);
    const RF_PAGE& p = table(g)[index];
    // A record taller than a page is gone through first. Its rows stay the visible ones, so only
    // the offset changes.
    if (g->preview_sub_page + 1 < p.page_span) {
        ++g->preview_sub_page;
        subPageOffset(g, p);
        return true;
    }
    if (index >= lastRecord(g))
        return false;
    showRecord(g, index + 1, 0);
    return true;
}

/* One physical page back (false at the first). */
bool stepBack(RF_INSTANCE* g)
{
    const int32_t index = currentRecord(g);
    if (g->preview_sub_page > 0) {
        --g->preview_sub_page;
        subPageOffset(g, table(g)[index]);
        return true;
    }
    if (index <= 0)
        return false;
    // Going back enters the previous record at its last sub-page, which makes this the reverse of
    // stepForward.
    const RF_PAGE& previous = table(g)[index - 1];
    showRecord(g, index - 1, previous.page_span > 0 ? previous.page_span - 1 : 0);
    return true;
}

void refresh(RF_INSTANCE* g)
{
    // During a thumb drag rfPreviewVScroll repaints by itself, and the thumb belongs to the user
    // until it is released.
    if (dragging(g))
        return;
    rfInvalidate(g, nullptr, 1);
    setThumbAt(g, position(g));
}

void indicatorText(RF_INSTANCE* g)
{
    if (!g->page_indicator)
        return;
    char word[64] = "Page";
    LoadStringA(rfEngineModule(), kPageText, word, sizeof word);
    char text[96];
    // Counts from 1 in sheets, not records: four pages before with two side by side give 4 / 2 + 1
    // = 3.
    snprintf(text, sizeof text, "%s: %ld", word,
             static_cast<long>((g->preview_pages_before + g->preview_sub_page) / across(g) + 1));
    SetWindowTextA(g->page_indicator, text);
}

void notifyPosition(RF_INSTANCE* g)
{
    // The grid is checked first because the messages sent while paging may have destroyed it. The
    // position goes into event_args before the notification is sent.
    if (rfIsInstance(g) && rfNotifyWanted(g, kNotifyVScroll)) {
        g->event_args[0] = static_cast<uint32_t>(rfUnitsToGridY(g, position(g)));
        rfNotifyAfterEvent(g, kNotifyVScroll);
    }
}

// Stops at the given band; with null it adds up the whole header chain, which is where the detail
// starts.
int32_t headersAbove(RF_INSTANCE* g, const RF_BAND* band)
{
    int32_t h = 0;
    for (RF_BAND* b = g->header_bands; b && b != band; b = b->next)
        h += rfBandDeviceHeight(g, b);
    return h;
}

}  // namespace

// Expects the preview bit in view_flags to be switched already, since it tells entering from
// leaving by that bit. The scroll state is cleared in both directions because its units differ
// between the two views.
void rfPreviewModeChanged(RF_INSTANCE* g)
{
    if (!g)
        return;
    if (g->page_indicator) {
        DestroyWindow(g->page_indicator);
        g->page_indicator = nullptr;
    }
    g->view_flags2 &= ~RF_VIEW2_VTHUMB_DRAG;
    g->preview_scroll_x = g->preview_scroll_y = g->page_offset_y = 0;
    g->preview_page = g->preview_sub_page = g->preview_pages_before = g->preview_scroll_x_page = 0;
    g->vscroll_y = g->vscroll_y2 = 0;
    g->hscroll_x = g->hscroll_x_right = 0;
    // No visible row, which makes currentRecord start at the first record.
    if (g->definition)
        g->definition->first_visible_row = g->definition->last_visible_row = -1;
    if (inPreview(g)) {
        rfDeviceScale(g);
    } else {
        g->page_origin_x = g->page_origin_y = g->page_margin_right = g->page_margin_bottom = 0;
        g->device_dpi_x = g->screen_dpi_x;
        g->device_dpi_y = g->screen_dpi_y;
        // A zoom that was fitted to the window is dropped on leaving; one set as a fixed
        // percentage is kept for the next preview.
        g->print_zoom_percent = (g->view_flags & 0x8u) ? 0 : g->print_zoom_percent;
    }
    if (!g->hwnd || !g->definition)
        return;
    rfSetScrollSteps(g, g->client_width, g->client_height);
    if (!inPreview(g))
        rfRebuildBandRegions(g);
    rfFreePictureCache(g);
    // The preview's scroll range is computed from the page count, so the layout has to come before
    // the scroll bars, and repainting comes last.
    rfLayoutPages(g, nullptr);
    g->laid_out_for_printer = 0;
    rfUpdateRowPositions(g);
    rfUpdateScrollBars(g);
    rfInvalidate(g, nullptr, 1);
}

// The rectangle is counted from the top margin of the page, whereas the clip region is in window
// coordinates with scrolling included.
void rfPreviewBandRegion(RF_INSTANCE* g, int kind, RF_BAND* band)
{
    if (!g || !band)
        return;
    const int32_t hs = g->hscroll_x;
    const LONG left = g->page_origin_x - hs + (kind == kHeader ? 1 : 0);
    const int32_t footer = rfBandDeviceHeight(g, g->footer_band);
    // The lower margin line measured from the upper one; footer and detail are placed upward from
    // here.
    const int32_t page_bottom = g->page_height - g->page_margin_bottom - g->page_origin_y;
    LONG top, bottom;
    switch (kind) {
    case kHeader:
        top = headersAbove(g, band);
        bottom = top + rfBandDeviceHeight(g, band);
        break;
    case kFooter:
        bottom = page_bottom;
        top = bottom - footer;
        break;
    case kDetail:
        top = headersAbove(g, nullptr);
        bottom = page_bottom - footer;
        break;
    default:
        top = 0;
        bottom = g->page_height - g->page_margin_bottom;
        break;
    }
    // The rectangle reaches to the window's edge; only the clip below is cut at the right margin.
    band->rect = RECT{left, top, g->client_width, bottom};
    LONG right = g->page_width - g->page_margin_right - hs;
    if (right > g->client_width)
        right = g->client_width;
    // Turns page coordinates into window ones: with the origin at 78 and 20 scrolled, a top of 0
    // becomes 58, and the clip starts one pixel higher at 57.
    const LONG shift = g->page_origin_y - g->preview_scroll_y;
    // The band owns its region, so the previous one is deleted before it is replaced.
    if (band->clip_region)
        DeleteObject(band->clip_region);
    band->clip_region = CreateRectRgn(left, top + shift - 1, right, bottom + shift);
}

// Rounds up to the sheet that holds the page: page 5 with two side by side is on sheet 3. With
// columns the result is at least 1; without them the number comes back unchanged.
int rfPreviewPagesUp(RF_INSTANCE* g, int32_t number)
{
    const int n = across(g);
    if (n < 2)
        return number;
    const int32_t up = (number + n - 1) / n;
    return up < 1 ? 1 : up;
}

// Takes as many physical steps as there are columns and stops early at the end. Null means that
// nothing moved; a shortened move still returns the current record. The second parameter is not
// used.
RF_PAGE* rfPreviewForwardGroup(RF_INSTANCE* g, RF_PAGE*)
{
    bool moved = false;
    for (int i = 0; i < across(g); ++i) {
        if (!stepForward(g))
            break;
        moved = true;
    }
    return moved ? &table(g)[currentRecord(g)] : nullptr;
}

// Mirrors the forward move, with null when the view was already at the first page.
RF_PAGE* rfPreviewBackGroup(RF_INSTANCE* g, RF_PAGE*)
{
    bool moved = false;
    for (int i = 0; i < across(g); ++i) {
        if (!stepBack(g))
            break;
        moved = true;
    }
    return moved ? &table(g)[currentRecord(g)] : nullptr;
}

// Looks at the records in groups from 0: with three side by side and a last index of 7 these are 0
// to 2, 3 to 5 and 6 to 7. The result is the first record of the group, or null when no group
// holds the row.
RF_PAGE* rfPreviewFindRow(RF_INSTANCE* g, int32_t row)
{
    const int n = across(g);
    RF_PAGE* pages = table(g);
    for (int32_t start = 0; pages && start <= lastRecord(g); start += n) {
        const int32_t end = start + n - 1 < lastRecord(g) ? start + n - 1 : lastRecord(g);
        if (pages[start].first_row <= row && row <= pages[end].last_row)
            return &pages[start];
    }
    return nullptr;
}

int rfSetVScrollRangePreview(RF_INSTANCE* g)
{
    const int32_t H = g->page_height, C = g->client_height;
    // A fifth of the window when the page is taller than it, otherwise a whole page, because such
    // a page has nothing to scroll through. The step never falls below 1.
    g->vline_step = H > C ? (C / 5 > 0 ? C / 5 : 1) : H;
    if (g->vline_step <= 0)
        g->vline_step = 1;
    const int n = across(g);
    // Sheets rounded up: a last index of 4 is five pages, and with two side by side (4 + 2) / 2 =
    // 3.
    const int32_t N = n >= 2 ? (g->last_page_index + n) / n : g->last_page_index + 1;
    const Widths w = widths(g);
    // The part visible at the end is not scrollable: three pages of 1000 in a window of 600 give
    // 3000 - 600 = 2400.
    const int32_t max = N * w.count * H - (H < C ? H : C);
    g->vscroll_max = max > 0 ? max : 0;
    const bool was = (g->view_flags2 & RF_VIEW2_VBAR_SHOWN) != 0;
    const Bar bar = verticalBar(g);
    if ((C >= H && N < 2) || g->vscroll_max <= 0 || !(g->style_flags & WS_VSCROLL)) {
        // Only when the single page fits entirely is the scroll state cleared; a bar missing for
        // another reason leaves the position alone.
        if (C >= H && N < 2) {
            g->preview_scroll_x = g->preview_scroll_y = g->page_offset_y = g->vscroll_y = 0;
            g->preview_scroll_x_page = 0;
            g->view_flags &= ~RF_VIEW_PIXEL_SCROLL;
        }
        if (was || (g->style_flags & WS_VSCROLL))
            rfSetBarRange(bar.window, bar.kind, 0, 0, TRUE);
        g->view_flags2 &= ~RF_VIEW2_VBAR_SHOWN;
    } else {
        if (!was) {
            g->view_flags2 |= RF_VIEW2_VBAR_SHOWN;
            rfInvalidate(g, nullptr, 1);
        }
        // The bar has a fixed range, and setThumbAt maps window units onto it, so long reports do
        // not depend on the bar's own limits.
        rfSetBarRange(bar.window, bar.kind, 0, RF_SCROLL_RANGE, TRUE);
        setThumbAt(g, position(g));
    }
    // Tells the caller whether the bar appeared or vanished.
    return was != ((g->view_flags2 & RF_VIEW2_VBAR_SHOWN) != 0);
}

// Each code becomes a distance in window units. If the result stays on the page the window is
// scrolled, otherwise pages are turned through messages to the window.
LRESULT rfPreviewVScroll(RF_INSTANCE* g, int thumb, int code)
{
    if (!g->page_table || !g->definition)
        return 0;
    const int32_t H = g->page_height, C = g->client_height;
    const int32_t P = position(g);
    int32_t delta = 0;
    switch (code) {
    case SB_LINEUP:
        delta = -g->vline_step;
        break;
    case SB_LINEDOWN:
        delta = g->vline_step;
        break;
    case SB_PAGEUP:
        delta = -(C > g->vline_step ? C : g->vline_step);
        break;
    case SB_PAGEDOWN:
        delta = C > g->vline_step ? C : g->vline_step;
        break;
    case RF_SCROLL_TO_POSITION:
        // Here the thumb argument is a position on the current page and not one over the whole
        // report.
        delta = thumb - g->preview_scroll_y;
        break;
    case SB_TOP:
    case SB_BOTTOM:
        // The bottom distance is deliberately too large; the limits below cut it to what is left.
        delta = code == SB_TOP ? -P : g->vscroll_max;
        g->preview_scroll_x = g->preview_scroll_x_page = 0;
        g->vscroll_y = g->page_offset_y = 0;
        break;
    case SB_THUMBTRACK: {
        const int32_t target = static_cast<int32_t>(rfScrollThumbTarget(thumb, g->vscroll_max, thumbSize(g)));
        // The first message of a drag sets the flag and creates the page indicator; later ones
        // only supply a new target.
        if (!dragging(g)) {
            g->view_flags2 |= RF_VIEW2_VTHUMB_DRAG;
            if (!g->page_indicator) {
                g->page_indicator = CreateWindowExA(0, "edit", "", kIndicatorStyle, g->client_width - 100,
                                                    g->client_height / 2, 80, 25, g->hwnd, nullptr,
                                                    GetModuleHandleA(nullptr), nullptr);
                if (g->page_indicator)
                    ShowWindow(g->page_indicator, SW_SHOW);
            }
            indicatorText(g);
        }
        delta = target - P;
        break;
    }
    case SB_THUMBPOSITION:
        if (g->page_indicator) {
            DestroyWindow(g->page_indicator);
            g->page_indicator = nullptr;
        }
        break;
    default:
        return 0;
    }
    // Keeps position plus distance between 0 and vscroll_max: at 2300 of 2400 a step of 600
    // becomes 100.
    if (delta < -P)
        delta = -P;
    if (delta > g->vscroll_max - P)
        delta = g->vscroll_max - P;
    if (code == SB_THUMBPOSITION) {
        /* the end of a drag: the page reached becomes the current one */
        g->view_flags2 &= ~RF_VIEW2_VTHUMB_DRAG;
        const int32_t index = currentRecord(g);
        RF_PAGE& p = table(g)[index];
        g->definition->first_visible_row = p.first_row;
        g->definition->last_visible_row = p.last_row;
        g->preview_page = index;
        g->preview_pages_before = p.pages_before;
        subPageOffset(g, p);
        setThumbAt(g, position(g));
        rfInvalidate(g, nullptr, 1);
        notifyPosition(g);
        return 0;
    }
    if (delta == 0)
        return 0;
    rfUpdateGridWindow(g);
    // Scrolling up stops at the top of the page before it turns: from 50 a step of -600 becomes
    // -50.
    if ((code == SB_LINEUP || code == SB_PAGEUP) && g->preview_scroll_y > 0 && g->preview_scroll_y + delta < 0)
        delta = -g->preview_scroll_y;
    const int32_t old = g->preview_scroll_y;
    int32_t y = old + delta;
    const bool down = code == SB_LINEDOWN || code == SB_PAGEDOWN;
    // Scrolling down stops at the page's lower edge first, and the next step turns the page. With
    // H 1000 and C 600, a step from 0 to 600 ends at 400; from 400 any step goes to 1000, which is
    // past the page.
    if (y >= 0 && y < H && H > C && delta > 0 && y > H - C && down)
        y = old >= H - C ? old + C : H - C;
    g->preview_scroll_y = y;
    if (code != SB_THUMBTRACK)
        setThumbAt(g, position(g));
    if (y >= 0 && y < H) {
        if (y != old) {
            const RF_DEFINITION* d = g->definition;
            rfScrollWindowArea(g, g->hscroll_x, g->vscroll_y, 0, old - y, 1, d->first_visible_row,
                               d->last_visible_row);
        }
        return 0;
    }
    /* the page changes */
    const int32_t top = H - (C < H ? C : H);
    if (code == SB_LINEUP || code == SB_PAGEUP) {
        // Paging up continues at the bottom of the page before. It is set ahead of the message so
        // that navigation can still reset it, as rfPreviewNavigate does when there is no earlier
        // page.
        g->preview_scroll_y = top;
        SendMessageA(g->hwnd, kPriorPage, 0, 0);
    } else if (down) {
        g->preview_scroll_y = 0;
        SendMessageA(g->hwnd, kNextPage, 0, 0);
    } else if (code == SB_TOP) {
        g->preview_scroll_y = 0;
        SendMessageA(g->hwnd, kFirstPage, 0, 0);
    } else if (code == SB_BOTTOM) {
        g->preview_scroll_y = 0;
        SendMessageA(g->hwnd, kLastPage, 0, 0);
    } else {
        /* a thumb or a position: page by page to the target, the indicator following */
        while (rfIsInstance(g) && (g->preview_scroll_y < 0 || g->preview_scroll_y >= H)) {
            const bool back = g->preview_scroll_y < 0;
            // The position without the scroll part is where the current page starts; comparing it
            // after the message shows whether the page really turned.
            const int32_t before = position(g) - g->preview_scroll_y;
            SendMessageA(g->hwnd, back ? kPriorPage : kNextPage, 0, 0);
            if (!rfIsInstance(g))
                return 0;
            const int32_t moved = position(g) - g->preview_scroll_y - before;
            // No movement means the first or last page is reached; stopping at its edge also ends
            // a loop that could not finish otherwise.
            if (moved == 0) {
                g->preview_scroll_y = back ? 0 : top;
                break;
            }
            g->preview_scroll_y += back ? H : -H;
            indicatorText(g);
            if (code != SB_THUMBTRACK)
                notifyPosition(g);
            rfInvalidate(g, nullptr, 1);
            rfUpdateGridWindow(g);
        }
        if (g->preview_scroll_y > top)
            g->preview_scroll_y = top;
    }
    if (!rfIsInstance(g))
        return 0;
    if (code != SB_THUMBTRACK) {
        setThumbAt(g, position(g));
        notifyPosition(g);
    }
    rfInvalidate(g, nullptr, 1);
    return 0;
}

// Returns 0 for an action it handled and 1 for an unknown one or when there are no pages.
int rfPreviewNavigate(RF_INSTANCE* g, int action, long argument)
{
    if (!g->page_table || !g->definition || lastRecord(g) < 0) {
        rfInvalidate(g, nullptr, 1);
        return 1;
    }
    const Widths w = widths(g);
    const int n = across(g);
    const int32_t rows = rfPrimaryRowCount(g);
    int32_t index = currentRecord(g);
    if (index != g->preview_page)
        showRecord(g, index, 0);
    // Keeps the horizontal scroll and its page number in step: 1600 with a page width of 800 is
    // page 2, counted from 0.
    auto widthsTo = [&](int32_t x) {
        g->preview_scroll_x = x;
        g->preview_scroll_x_page = w.page > 0 ? x / w.page : 0;
    };
    switch (action) {
    case RF_NAV_PRIOR_ROW:
    case RF_NAV_NEXT_ROW:
        // Rows have no cursor movement here and become line scrolls through the window, which does
        // its own thumb update; hence the return without refresh.
        SendMessageA(g->hwnd, WM_VSCROLL, action == RF_NAV_PRIOR_ROW ? SB_LINEUP : SB_LINEDOWN, 0);
        if (rfIsInstance(g))
            rfInvalidate(g, nullptr, 1);
        return 0;
    case RF_NAV_FIRST_COLUMN:
        SendMessageA(g->hwnd, WM_HSCROLL, SB_LEFT, 0);
        widthsTo(0);
        rfInvalidate(g, nullptr, 1);
        return 0;
    case RF_NAV_FIRST_CELL:
        widthsTo(0);
        g->preview_scroll_y = g->page_offset_y = 0;
        showRecord(g, 0, 0);
        break;
    case RF_NAV_LAST_COLUMN:
        SendMessageA(g->hwnd, WM_HSCROLL, SB_RIGHT, 0);
        widthsTo((w.count - 1) * w.page);
        if (n > 1)
            rfPreviewForwardGroup(g, &table(g)[index]);
        g->page_offset_y = 0;
        break;
    case RF_NAV_LAST_CELL:
        widthsTo(0);
        g->preview_scroll_y = g->page_offset_y = 0;
        if (rows > 0)
            showRecord(g, lastRecord(g), lastSubPage(g, table(g)[lastRecord(g)]));
        break;
    case RF_NAV_PRIOR_PAGE:
        // A wide report is read across first, so going back moves left one width, and only from
        // the first width to the last width of the page before.
        if (w.count > 1 && g->preview_scroll_x >= w.page) {
            widthsTo(g->preview_scroll_x - w.page);
        } else {
            if (w.count > 1)
                widthsTo((w.count - 1) * w.page);
            if (n > 1) {
                if (!rfPreviewBackGroup(g, &table(g)[index]))
                    g->preview_scroll_y = 0;
            } else if (!stepBack(g)) {
                widthsTo(0);
                g->preview_scroll_y = 0;
            }
        }
        break;
    case RF_NAV_NEXT_PAGE:
        if (w.count > 1 && w.total > g->preview_scroll_x + w.page) {
            widthsTo(g->preview_scroll_x + w.page);
            break;
        }
        {
            const RF_PAGE& p = table(g)[index];
            // Worked out now because the layout below may replace the table that p refers to.
            const bool more_sub = n < 2 && g->preview_sub_page + 1 < p.page_span;
            if (!more_sub && index >= lastRecord(g) && rows > 0) {
                /* a retrieve as needed brings the next page's rows first */
                RF_LINE_RECORD* line = rfLayoutLine(g, rows - 1);
                // A missing line gives page 0, which passes the next test, so more rows are asked
                // for.
                const int32_t last_page = line ? rfPreviewPagesUp(g, line->absolute_page) : 0;
                const int32_t here = (g->preview_pages_before + g->preview_sub_page) / n + 1;
                // More rows are fetched when the last one lies at most one sheet ahead. The table
                // is laid out again at once so that the step below can reach the new pages.
                if (last_page <= here + 1 && rfRetrieveMore(g, 0) == 1 && rfIsInstance(g)) {
                    rfLayoutPages(g, nullptr);
                    rfUpdateScrollBars(g);
                }
            }
            if (!rfIsInstance(g))
                return 0;
            // The last record is read again, since the retrieve may have added pages behind this
            // one.
            if (!more_sub && index >= lastRecord(g))
                break; /* the last page: it stays as it is */
            widthsTo(0);
            if (n > 1)
                rfPreviewForwardGroup(g, &table(g)[index]);
            else
                stepForward(g);
        }
        break;
    case RF_NAV_GO_TO_ROW: {
        // Rows are counted from 1 in the argument and from 0 here; zero or less means the first
        // row.
        int32_t row = argument > 0 ? static_cast<int32_t>(argument - 1) : 0;
        // Fetches until the row exists or no more arrive, with a new layout after each batch so
        // that the page table covers the rows.
        while (row >= rfPrimaryRowCount(g) && rfRetrieveMore(g, 0) == 1 && rfIsInstance(g))
            rfLayoutPages(g, nullptr);
        if (!rfIsInstance(g))
            return 0;
        const int32_t count = rfPrimaryRowCount(g);
        if (count <= 0) {
            rfInvalidate(g, nullptr, 1);
            return 0;
        }
        widthsTo(0);
        g->preview_scroll_y = g->page_offset_y = 0;
        // A row past the end leads to the last page.
        if (row >= count) {
            showRecord(g, lastRecord(g), lastSubPage(g, table(g)[lastRecord(g)]));
            break;
        }
        RF_PAGE* found = n > 1 ? rfPreviewFindRow(g, row) : rfPrintPageOfRow(g, row);
        // The distance between the pointers is the record's index; a row found on no page shows
        // the first record.
        showRecord(g, found ? static_cast<int32_t>(found - table(g)) : 0, 0);
        break;
    }
    default:
        return 1;
    }
    refresh(g);
    return 0;
}
