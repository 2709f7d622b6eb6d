/* Print preview's page: the sheet's geometry from the printer (or letter paper in the grid's
 * orientation without one), the zoom that fits it into the window, and the sheet drawn as white
 * paper with its margin rectangle and, when print.preview.rulers is on, the rulers with their
 * ticks, labels and margin marks; the margin handles on the rulers and their drag, which Modify the
 * print.margin.* settings. Relies on the printer device context of the grid, the print device's
 * capabilities and the device margins of the print job. */
#include <stdlib.h>

#include <algorithm>

#include <string>

#include "grid/data/data.h"
#include "grid/model/model.h"
#include "grid/view/view.h"

namespace {

// The kView values are bits of view_flags, while kStyleNoRulers is a bit of style_flags, so the
// two groups must be tested against different words.
constexpr uint32_t kViewRulers = 0x00000004u;
constexpr uint32_t kViewZoomToFit = 0x00000008u;
constexpr uint32_t kStyleNoRulers = 0x00000100u;
constexpr int16_t kCustomPaper = 256;
constexpr double kInchesPerMillimetre = 0.03937007874015748;
constexpr COLORREF kMarginColour = 0xFF0000;   /* stored as blue-green-red: blue */
constexpr COLORREF kMarkColour = 0x808080;

bool inPreview(const RF_INSTANCE* g) { return (g->view_flags & RF_VIEW_PRINT_PREVIEW) != 0; }

// A resolution of zero or less becomes 96, so a value passed through here can be used as a
// divisor.
int dpiOr96(int dpi) { return dpi > 0 ? dpi : 96; }

/* The ruler band's width along x (horizontal) or y: about 3/16 inch, 0 without rulers. */
int rulerBand(const RF_INSTANCE* g, bool horizontal)
{
    // The style bit wins over the view bit: with kStyleNoRulers set the band is 0 even when the
    // rulers are switched on.
    if (!(g->view_flags & kViewRulers) || (g->style_flags & kStyleNoRulers))
        return 0;
    // Integer steps in this order: 96 dpi gives 96 / 4 = 24, then 24 * 12 / 16 = 18 pixels.
    // Another order may round differently and shift what is laid out against the band.
    return (dpiOr96(horizontal ? g->screen_dpi_x : g->screen_dpi_y) / 4) * 12 / 16;
}

// A stored zoom of 0 means that no zoom is set and counts as 100 percent, so results can be
// multiplied by it directly.
int zoomOf(const RF_INSTANCE* g) { return g->print_zoom_percent ? g->print_zoom_percent : 100; }

/* A custom paper side in millimetres as device pixels. */
int customPixels(int32_t millimetres, int dpi)
{
    // Whole inches and the remaining fraction are converted and truncated separately. For 210 mm
    // at 300 dpi that is 8 * 300 = 2400 plus 0.2677 * 300, cut to 80, together 2480 pixels.
    const double inches = millimetres * kInchesPerMillimetre;
    const double whole = static_cast<double>(static_cast<int32_t>(inches));
    return static_cast<int>(whole * dpi) + static_cast<int>((inches - whole) * dpi);
}

/* Letter paper in screen pixels, on its side when the grid prints so (print.orientation 1). */
void letterPaper(const RF_INSTANCE* g, int sx, int sy, int* width, int* height)
{
    constexpr int16_t kLandscape = 1;
    const bool side = g->print_orientation == kLandscape;
    *width = side ? 11 * sx : static_cast<int>(8.5 * sx);
    *height = side ? static_cast<int>(8.5 * sy) : 11 * sy;
}

// Adds up the whole header chain, 0 when there is none. rfDeviceScale calls it while the view
// flags are switched to printing, so that the heights are taken in the same state as the print
// margins.
int32_t headerHeight(RF_INSTANCE* g)
{
    int32_t h = 0;
    for (RF_BAND* b = g->header_bands; b; b = b->next)
        h += rfBandDeviceHeight(g, b);
    return h;
}

// Units 3 and 2 decide by themselves. For other values the Windows regional setting does, where
// iMeasure 1 means U.S. units; a missing entry also reads as 1 and so gives inches.
bool metric(const RF_INSTANCE* g)
{
    if (g->units == 3)
        return true;
    if (g->units == 2)
        return false;
    return GetProfileIntA("intl", "iMeasure", 1) != 1;
}

} // namespace

// Must run after preview_page_width and preview_page_height are set and before the zoom is applied
// to them, which is the order rfDeviceScale keeps.
void rfPreviewZoomToFit(RF_INSTANCE* g)
{
    if (!(g->view_flags & kViewZoomToFit))
        return;
    // The bands are added at full size because the rulers are not zoomed with the sheet.
    const int w = g->preview_page_width + 2 * rulerBand(g, true);
    const int h = g->preview_page_height + 2 * rulerBand(g, false);
    // Truncated percentage for this direction: a width of 1000 in a window of 600 gives 60. A
    // width that already fits gives 0, the value zoomOf reads as full size.
    const int16_t zx = static_cast<int16_t>(w > g->client_width && w > 0 ? g->client_width * 100 / w : 0);
    const int16_t zy = static_cast<int16_t>(h > g->client_height && h > 0 ? g->client_height * 100 / h : 0);
    g->print_zoom_percent = zx < zy ? zx : zy;
}

// Works in three units: device pixels from the printer, screen pixels for the unzoomed sheet, and
// zoomed window pixels for the final page_ fields. Outside preview it changes nothing, so the
// fields of the normal view stay as they are.
void rfDeviceScale(RF_INSTANCE* g)
{
    if (!g || !inPreview(g))
        return;
    // Cleared before the device context is asked for, so that a failure to get one leaves zero
    // origins and margins and not those of an earlier page.
    g->page_origin_x = g->page_origin_y = g->page_margin_right = g->page_margin_bottom = 0;
    g->split_x = 0;
    HDC dc = rfCreatePrinterDC(g, 0);
    // Remembered because the two kinds of context are given back differently at the end: closeDC
    // for the printer's, ReleaseDC for the window's.
    const bool printer = dc != nullptr;
    HWND window = g->hwnd;
    if (!dc)
        dc = GetDC(window);
    if (!dc)
        return;
    const int sx = dpiOr96(g->screen_dpi_x), sy = dpiOr96(g->screen_dpi_y);
    const int dx = dpiOr96(rfDeviceCaps(dc, LOGPIXELSX)), dy = dpiOr96(rfDeviceCaps(dc, LOGPIXELSY));
    g->device_dpi_x = static_cast<int16_t>(dx);
    g->device_dpi_y = static_cast<int16_t>(dy);
    // The unprintable strip at the left, turned from device into screen pixels: 75 pixels at 300
    // dpi become 75 * 96 / 300 = 24 on a 96 dpi screen.
    const int ox = rfDeviceCaps(dc, PHYSICALOFFSETX) * sx / dx;
    const int oy = rfDeviceCaps(dc, PHYSICALOFFSETY) * sy / dy;
    int width = 0, detail = 0;
    int printable_w = 0, printable_h = 0; /* device pixels */
    if (printer) {
        printable_w = rfDeviceCaps(dc, HORZRES);
        printable_h = rfDeviceCaps(dc, VERTRES);
        // From here width is in screen pixels, while detail stays in device pixels until the
        // height is derived from it.
        width = printable_w * sx / dx;
        detail = printable_h;
    } else {
        letterPaper(g, sx, sy, &width, &detail);
        printable_w = width * dx / sx;
        printable_h = detail;
    }
    // Taken before the bands and margins are subtracted from detail, since the sheet needs the
    // full printable height.
    const int height = detail * sy / dy;
    /* the device margins, measured as for the printer */
    const uint32_t saved = g->view_flags;
    // The band heights and margins below are to be those of a print run, so the printing bit is
    // set and the preview bit cleared for these calls. The whole flag word is put back afterwards,
    // which also discards other changes made to it in between.
    g->view_flags = (g->view_flags | RF_VIEW_PRINTING) & ~RF_VIEW_PRINT_PREVIEW;
    rfPrintMargins(g, dc, printable_h, printable_w);
    // What remains for detail rows on one page, in device pixels: a printable height of 3000 less
    // headers of 200, a footer of 100 and margins of 300 at top and bottom leaves 2100. The paging
    // code multiplies this by the sub-page number.
    detail -= headerHeight(g) + rfBandDeviceHeight(g, g->footer_band) + g->page_origin_y + g->page_margin_bottom;
    g->view_flags = saved;
    int physical_w = rfDeviceCaps(dc, PHYSICALWIDTH), physical_h = rfDeviceCaps(dc, PHYSICALHEIGHT);
    // Both custom sides must be positive, otherwise the sheet keeps the size the device reports.
    if (g->print_paper_size == kCustomPaper && g->custom_page_width > 0 && g->custom_page_length > 0) {
        physical_w = customPixels(g->custom_page_width, dx);
        physical_h = customPixels(g->custom_page_length, dy);
    }
    // The unprintable strip at the far side: a sheet of 2550 device pixels at 300 dpi is 816
    // screen pixels, and less an offset of 24 and a printable width of 768 that leaves 24.
    int right_border = physical_w * sx / dx - (ox + width);
    int bottom_border = physical_h * sy / dy - (oy + height);
    // A device that reports less paper than offset plus printable area would give a negative
    // strip; at 0 the sheet is just those two together.
    right_border = right_border < 0 ? 0 : right_border;
    bottom_border = bottom_border < 0 ? 0 : bottom_border;
    g->page_detail_height = static_cast<int16_t>(detail);
    g->preview_page_width = static_cast<int16_t>(right_border + ox + width);
    g->preview_page_height = static_cast<int16_t>(bottom_border + oy + height);
    // The fitted zoom depends on the sheet size stored just above, and the lines below depend on
    // the zoom, so this call cannot move.
    rfPreviewZoomToFit(g);
    const int z = zoomOf(g);
    const int rx = rulerBand(g, true), ry = rulerBand(g, false);
    // Only the sheet is scaled, then a band is added on both sides: 816 pixels at 50 percent with
    // bands of 18 give 408 + 36 = 444.
    g->page_width = g->preview_page_width * z / 100 + 2 * rx;
    g->page_height = g->preview_page_height * z / 100 + 2 * ry;
    // Until now the origin was in device pixels; it becomes the distance from the outer edge of
    // the ruler. A margin of 300 at 300 dpi is 96, plus an offset of 24 is 120, at 50 percent 60,
    // plus a band of 18 is 78.
    g->page_origin_x = static_cast<int16_t>(rx + (g->page_origin_x * sx / dx + ox) * z / 100);
    g->page_origin_y = static_cast<int16_t>(ry + (g->page_origin_y * sy / dy + oy) * z / 100);
    // Right and bottom margins are distances inward from the far edge of the page, so users
    // subtract them from page_width and page_height.
    g->page_margin_right = static_cast<int16_t>(rx + (g->page_margin_right * sx / dx + right_border) * z / 100);
    g->page_margin_bottom = static_cast<int16_t>(ry + (g->page_margin_bottom * sy / dy + bottom_border) * z / 100);
    if (printer)
        rfPrintDevice()->closeDC(dc);
    else
        ReleaseDC(window, dc);
}

// The index counts millimetres or sixteenths of an inch, and its sign is ignored. With a band of
// 18, base is 13: a centimetre or inch tick is 15 long, a half inch 12, a quarter 9, an eighth 7,
// a sixteenth 4.
int rfRulerTickLength(int band, int index, int is_metric)
{
    const int base = band * 3 / 4;
    index = abs(index);
    if (is_metric) {
        if (index % 10 == 0)
            return band * 7 / 8;
        return index % 5 == 0 ? base * 12 / 16 : base * 6 / 16;
    }
    // Tested from the coarsest division down, because a multiple of 16 is also one of 8, 4 and 2
    // and would otherwise get a shorter tick.
    if (index % 16 == 0)
        return band * 7 / 8;
    if (index % 8 == 0)
        return base * 15 / 16;
    if (index % 4 == 0)
        return base * 12 / 16;
    return index % 2 == 0 ? base * 9 / 16 : base * 6 / 16;
}

// The caller selects the fill brush and the font beforehand: the brush colours the arrow and the
// font's letter width sets its size.
void rfRulerMarginMark(RF_INSTANCE* g, RF_PAINT_CONTEXT* c, int position, int horizontal, int offset)
{
    HDC dc = c->hdc;
    SIZE w{};
    GetTextExtentPoint32A(dc, "w", 1, &w);
    // Half the letter width, made even so that it can be halved again, and at least 4: a width of
    // 7 gives 3, then 4.
    int s = w.cx / 2;
    if (s & 1)
        ++s;
    if (s < 4)
        s = 4;
    /* an arrow of 15 points pointing at the margin across the band: a stem and two barbs */
    const int band = rulerBand(g, horizontal != 0);
    POINT p[15];
    const int half = s / 2;
    // Distances from offset across the band, paired with distances from the margin line in the
    // next table. The tip is at 0, the head reaches to half, the stem to s and a block fills the
    // rest up to the band's width. The last four points all fall on the tip.
    const int across[15] = {0, half, half, s, s, band, band, s, s, half, half, 0, 0, 0, 0};
    const int along[15] = {0, -half, -1, -1, -s, -s, s, s, 1, 1, half, 0, 0, 0, 0};
    for (int i = 0; i < 15; ++i) {
        const int a = offset + (i < 11 ? across[i] : 0);
        const int b = position + (i < 11 ? along[i] : 0);
        // For a horizontal ruler the margin position is an x and the band runs in y; for a
        // vertical ruler the two swap.
        p[i] = horizontal ? POINT{b, a} : POINT{a, b};
    }
    HGDIOBJ old_pen = SelectObject(dc, GetStockObject(WHITE_PEN));
    Polygon(dc, p, 15);
    SelectObject(dc, old_pen);
}

// Draws from back to front: paper, margin rectangle, ticks with labels, then the margin marks on
// top. The device context gets its pen, brush, font and background mode back at the end.
void rfPreviewRulers(RF_INSTANCE* g, RF_PAINT_CONTEXT* c)
{
    HDC dc = c->hdc;
    if (!dc)
        return;
    const int sx = dpiOr96(g->screen_dpi_x), sy = dpiOr96(g->screen_dpi_y);
    const bool is_metric = metric(g);
    const int z = g->print_zoom_percent;
    // The zoomed sheet without its ruler bands; the ticks are spread over this length.
    const int W = z ? g->preview_page_width * z / 100 : g->preview_page_width;
    const int H = z ? g->preview_page_height * z / 100 : g->preview_page_height;
    const int rx = rulerBand(g, true), ry = rulerBand(g, false);
    const bool rulers = rx > 0 || ry > 0;
    // Number of ticks along the width. For 816 pixels at 96 dpi that is 816 * 16 / 96 = 136
    // sixteenths, or 85 tenths of an inch and 85 * 254 / 100 = 215 millimetres.
    const int nx = rulers ? (is_metric ? (W * 10 / sx) * 254 / 100 : W * 16 / sx) : 0;
    const int ny = rulers ? (is_metric ? (H * 10 / sy) * 254 / 100 : H * 16 / sy) : 0;
    // Created at the first painting and kept in the grid, so later paintings reuse it and it is
    // not deleted here.
    if (!g->preview_font) {
        LOGFONTA lf{};
        // Seven points as pixels, at 96 dpi 7 * 96 / 72 = 9. The negative sign makes GDI match the
        // character height and not the cell height.
        lf.lfHeight = -(7 * sy / 72);
        lf.lfWeight = FW_NORMAL;
        lf.lfQuality = DRAFT_QUALITY;
        lf.lfPitchAndFamily = VARIABLE_PITCH | FF_SWISS;
        lstrcpyA(lf.lfFaceName, "Arial");
        g->preview_font = CreateFontIndirectA(&lf);
    }
    HGDIOBJ old_font = SelectObject(dc, g->preview_font);
    const int old_mode = SetBkMode(dc, TRANSPARENT);
    const int hs = c->pane ? g->hscroll_x_right : g->hscroll_x;
    const int vs = g->preview_scroll_y;
    /* the paper */
    HGDIOBJ old_pen = SelectObject(dc, GetStockObject(BLACK_PEN));
    HGDIOBJ old_brush = SelectObject(dc, GetStockObject(WHITE_BRUSH));
    // page_width and page_height include both bands, so taking one band off each side gives the
    // edges of the paper in window coordinates.
    const int left = rx - hs, top = ry - vs, right = g->page_width - hs - rx, bottom = g->page_height - ry - vs;
    // GDI leaves out the right and bottom edge of a rectangle, hence the added pixel.
    Rectangle(dc, left, top, right + 1, bottom + 1);
    /* the margin rectangle */
    if (!(g->style_flags & kStyleNoRulers)) {
        // Depends on the style bit alone, so the rectangle is also drawn when the rulers are
        // merely switched off in the view flags.
        HPEN blue = CreatePen(PS_SOLID, 1, kMarginColour);
        SelectObject(dc, blue);
        SelectObject(dc, GetStockObject(NULL_BRUSH));
        Rectangle(dc, g->page_origin_x - hs, g->page_origin_y - vs, g->page_width - g->page_margin_right - hs + 1,
                  g->page_height - g->page_margin_bottom - vs + 1);
        // The blue pen has to leave the device context before it is deleted, and the ticks that
        // follow need the black one.
        SelectObject(dc, GetStockObject(BLACK_PEN));
        DeleteObject(blue);
    }
    // Below 50 percent the odd ticks are left out. The label intervals of 10 and 16 are even, so
    // no label is lost.
    const bool sparse = z != 0 && z < 50;
    const int label_every = is_metric ? 10 : 16;
    char label[16];
    /* a sheet not measured yet has no ticks */
    for (int i = 0; nx > 0 && i <= nx; ++i) {
        if (sparse && (i & 1))
            continue;
        // Computed from the index each time and not by adding a step, so rounding does not build
        // up and the tick at nx falls on the far edge.
        const int x = rx + i * W / nx - hs;
        const int len = rfRulerTickLength(ry, i, is_metric);
        MoveToEx(dc, x, top, nullptr);
        LineTo(dc, x, top - len);
        MoveToEx(dc, x, bottom, nullptr);
        LineTo(dc, x, bottom + len);
        // The zero tick has no label; the others show whole centimetres or inches.
        if (i && i % label_every == 0) {
            wsprintfA(label, "%d", i / label_every);
            // The box ends one pixel before the tick, which puts the number to its left.
            RECT up{x - 1 - rx, top - len, x - 1, top};
            DrawTextA(dc, label, -1, &up, DT_RIGHT | DT_SINGLELINE | DT_NOCLIP | DT_NOPREFIX);
            RECT down{x - 1 - rx, bottom, x - 1, bottom + len};
            DrawTextA(dc, label, -1, &down, DT_RIGHT | DT_BOTTOM | DT_SINGLELINE | DT_NOCLIP | DT_NOPREFIX);
        }
    }
    for (int j = 0; ny > 0 && j <= ny; ++j) {
        if (sparse && (j & 1))
            continue;
        const int y = ry + j * H / ny - vs;
        const int len = rfRulerTickLength(rx, j, is_metric);
        MoveToEx(dc, left, y, nullptr);
        LineTo(dc, left - len, y);
        MoveToEx(dc, right, y, nullptr);
        LineTo(dc, right + len, y);
        if (j && j % label_every == 0) {
            wsprintfA(label, "%d", j / label_every);
            RECT l{left - len, y - 1 - ry, left, y - 1};
            DrawTextA(dc, label, -1, &l, DT_BOTTOM | DT_SINGLELINE | DT_NOCLIP | DT_NOPREFIX);
            RECT r{right, y - 1 - ry, right + len, y - 1};
            DrawTextA(dc, label, -1, &r, DT_RIGHT | DT_BOTTOM | DT_SINGLELINE | DT_NOCLIP | DT_NOPREFIX);
        }
    }
    if (rulers) {
        HBRUSH grey = CreateSolidBrush(kMarkColour);
        SelectObject(dc, grey);
        // The same positions as the margin rectangle, so that marks and lines meet.
        const int ml = g->page_origin_x - hs, mr = g->page_width - g->page_margin_right - hs;
        const int mt = g->page_origin_y - vs, mb = g->page_height - g->page_margin_bottom - vs;
        // Each margin is marked on both opposite rulers: first at the outer edge of the page, then
        // just past the paper.
        rfRulerMarginMark(g, c, ml, 1, -vs);
        rfRulerMarginMark(g, c, mr, 1, -vs);
        rfRulerMarginMark(g, c, ml, 1, bottom + 1);
        rfRulerMarginMark(g, c, mr, 1, bottom + 1);
        rfRulerMarginMark(g, c, mt, 0, -hs);
        rfRulerMarginMark(g, c, mb, 0, -hs);
        rfRulerMarginMark(g, c, mt, 0, right + 1);
        rfRulerMarginMark(g, c, mb, 0, right + 1);
        // Takes the grey brush out of the device context so that it can be deleted.
        SelectObject(dc, GetStockObject(WHITE_BRUSH));
        DeleteObject(grey);
    }
    SelectObject(dc, old_brush);
    SelectObject(dc, old_pen);
    SetBkMode(dc, old_mode);
    SelectObject(dc, old_font);
}

void rfDrawPreviewSheet(RF_INSTANCE* g, RF_PAINT_CONTEXT* c) { rfPreviewRulers(g, c); }

/* ---- the margin handles on the rulers and their drag */
namespace {

// Set while a drag has no line on the screen yet, so that nothing is erased that was never drawn.
constexpr uint32_t kView2NoDragLine = 0x00100000u;
// The values must stay consecutive from left to bottom: rfPreviewMarginDragEnd accepts a handle by
// this range and treats what its cases do not name as the bottom.
constexpr uint16_t kHandleLeft = 11, kHandleRight = 12, kHandleTop = 13, kHandleBottom = 14;
constexpr WORD kCursorHorizontal = 3, kCursorVertical = 5;
constexpr int kHandleReach = 2;
constexpr int kNotifyMarginDragged = 2329;

// Covers four pixels: a line at 100 is hit from 98 to 101.
bool nearLine(int value, int line) { return value >= line - kHandleReach && value < line + kHandleReach; }

/* The drag's screen pixels as grid units, measured on the screen with no zoom. */
struct ScreenMeasure {
    // Saves the grid's scale on construction and restores it on destruction, so the unit
    // conversions inside its scope work in plain screen pixels. Changes made to these fields
    // within the scope are lost.
    RF_INSTANCE* g;
    int16_t zoom, print_zoom, dpi_x, dpi_y;
    uint32_t view;
    explicit ScreenMeasure(RF_INSTANCE* grid)
        : g(grid), zoom(grid->zoom_percent), print_zoom(grid->print_zoom_percent), dpi_x(grid->device_dpi_x),
          dpi_y(grid->device_dpi_y), view(grid->view_flags)
    {
        g->zoom_percent = 100;
        g->print_zoom_percent = 0;
        g->device_dpi_x = g->screen_dpi_x;
        g->device_dpi_y = g->screen_dpi_y;
        g->view_flags &= ~(RF_VIEW_PRINTING | RF_VIEW_PRINT_PREVIEW);
    }
    ~ScreenMeasure()
    {
        g->zoom_percent = zoom;
        g->print_zoom_percent = print_zoom;
        g->device_dpi_x = dpi_x;
        g->device_dpi_y = dpi_y;
        g->view_flags = view;
    }
};

/* The printer's printable size in screen pixels (letter paper without a printer). */
void printableSize(RF_INSTANCE* g, int* width, int* height)
{
    const int sx = dpiOr96(g->screen_dpi_x), sy = dpiOr96(g->screen_dpi_y);
    if (HDC dc = rfCreatePrinterDC(g, 0)) {
        *width = rfDeviceCaps(dc, HORZRES) * sx / dpiOr96(rfDeviceCaps(dc, LOGPIXELSX));
        *height = rfDeviceCaps(dc, VERTRES) * sy / dpiOr96(rfDeviceCaps(dc, LOGPIXELSY));
        rfPrintDevice()->closeDC(dc);
        return;
    }
    letterPaper(g, sx, sy, width, height);
}

// Drawn with an inverting raster operation, so the same line drawn a second time restores the
// pixels. Erasing therefore needs the same position and an unchanged track_handle, which decides
// the direction.
void dragLine(RF_INSTANCE* g, int at)
{
    HDC dc = GetDC(g->hwnd);
    if (!dc)
        return;
    const int old = SetROP2(dc, R2_NOTXORPEN);
    HGDIOBJ pen = SelectObject(dc, GetStockObject(BLACK_PEN));
    if (g->track_handle == kHandleLeft || g->track_handle == kHandleRight) {
        MoveToEx(dc, at, 0, nullptr);
        LineTo(dc, at, g->client_height);
    } else {
        MoveToEx(dc, 0, at, nullptr);
        LineTo(dc, g->client_width, at);
    }
    SelectObject(dc, pen);
    SetROP2(dc, old);
    ReleaseDC(g->hwnd, dc);
}

} // namespace

// Besides choosing the cursor this records the handle under the pointer in track_handle, which the
// drag methods then use. Inside the margin rectangle it returns null and leaves track_handle
// alone.
HCURSOR rfPreviewMarginCursor(RF_INSTANCE* g, int x, int y)
{
    const int hs = g->hscroll_x, vs = g->preview_scroll_y;
    const int left = g->page_origin_x - hs, top = g->page_origin_y - vs;
    const int right = g->page_width - g->page_margin_right - hs, bottom = g->page_height - g->page_margin_bottom - vs;
    if (x >= left && x < right && y >= top && y < bottom)
        return nullptr;
    const int rx = rulerBand(g, true), ry = rulerBand(g, false);
    // Left and right margins are gripped on the top and bottom rulers, and top and bottom margins
    // on the side rulers.
    const bool top_or_bottom_band = (y >= -vs && y < ry - vs) || (y >= g->page_height - ry - vs && y < g->page_height - vs);
    const bool side_band = (x >= -hs && x < rx - hs) || (x >= g->page_width - rx - hs && x < g->page_width - hs);
    if (!g->resize_cursor)
        g->resize_cursor = rfLoadEngineCursor(kCursorHorizontal);
    // Loaded once and shared by all grids, while the horizontal cursor is kept in each grid.
    static HCURSOR vertical = rfLoadEngineCursor(kCursorVertical);
    if (top_or_bottom_band && nearLine(x, left)) {
        g->track_handle = kHandleLeft;
        return g->resize_cursor;
    }
    if (top_or_bottom_band && nearLine(x, right)) {
        g->track_handle = kHandleRight;
        return g->resize_cursor;
    }
    if (side_band && nearLine(y, top)) {
        g->track_handle = kHandleTop;
        return vertical;
    }
    if (side_band && nearLine(y, bottom)) {
        g->track_handle = kHandleBottom;
        return vertical;
    }
    // Off the handles the window class's cursor applies; track_handle keeps its former value.
    return g->hwnd ? reinterpret_cast<HCURSOR>(GetClassLongPtrA(g->hwnd, GCLP_HCURSOR)) : nullptr;
}

void rfPreviewMarginDragStart(RF_INSTANCE* g, int x, int y)
{
    // Despite their names the resize_ fields hold an x for the left and right handles and a y for
    // the others.
    const int at = (g->track_handle == kHandleLeft || g->track_handle == kHandleRight) ? x : y;
    g->resize_start_y = g->resize_last_y = static_cast<int16_t>(at);
    g->view_flags2 |= kView2NoDragLine;
}

void rfPreviewMarginDragLine(RF_INSTANCE* g, int x, int y)
{
    // The first move only clears the flag; each later one erases the line of the move before, then
    // draws the new one.
    if (g->view_flags2 & kView2NoDragLine)
        g->view_flags2 &= ~kView2NoDragLine;
    else
        dragLine(g, g->resize_last_y);
    const int at = (g->track_handle == kHandleLeft || g->track_handle == kHandleRight) ? x : y;
    dragLine(g, at);
    g->resize_last_y = static_cast<int16_t>(at);
}

void rfPreviewMarginDragEnd(RF_INSTANCE* g, int x, int y)
{
    /* the last line off the screen */
    if (!(g->view_flags2 & kView2NoDragLine))
        dragLine(g, g->resize_last_y);
    g->view_flags2 &= ~(kView2NoDragLine | RF_VIEW2_MARGIN_DRAG);
    const uint16_t handle = g->track_handle;
    if (handle < kHandleLeft || handle > kHandleBottom) {
        rfInvalidate(g, nullptr, 1);
        return;
    }
    int pw = 0, ph = 0;
    printableSize(g, &pw, &ph);
    // Read before ScreenMeasure sets the grid's print zoom to 0, since the pointer distances below
    // are still zoomed.
    const int z = g->print_zoom_percent;
    const int hs = g->hscroll_x;
    const int rx = rulerBand(g, true), ry = rulerBand(g, false);
    char text[80] = {};
    {
        // The block ends before rfModify is called, so the new setting is applied with the grid's
        // real scale and flags.
        ScreenMeasure screen(g);
        // Undoes the zoom: 60 pixels at 50 percent are 120 on the full sheet. A zoom of 0 leaves
        // the distance as it is.
        auto zoomed = [z](long m) { return z ? m * 100 / z : m; };
        long m = 0;
        switch (handle) {
        case kHandleLeft: {
            // Distance of the pointer from the paper's left edge: scrolling is added and the ruler
            // band taken off, and left of the paper counts as 0.
            m = zoomed(std::max(0L, static_cast<long>(x + hs - rx + 1)));
            const long other = rfUnitsToDeviceX(g, g->print_margin_right);
            // Keeps one pixel of printable width between the margins: with 768 printable, 96 on
            // the other side and 700 asked for, the margin becomes 671.
            if (other + m > pw)
                m = pw - other - 1;
            wsprintfA(text, "rowframe.print.margin.left=%ld", static_cast<long>(rfUnitsToGridX(g, m)));
            break;
        }
        case kHandleRight: {
            // Measured inward from the paper's right edge, so a pointer further left gives a
            // larger margin.
            m = std::max(0L, zoomed(static_cast<long>(g->page_width - (x + hs) - rx)));
            const long other = rfUnitsToDeviceX(g, g->print_margin_left);
            if (other + m > pw)
                m = pw - other - 1;
            wsprintfA(text, "rowframe.print.margin.right=%ld", static_cast<long>(rfUnitsToGridX(g, m)));
            break;
        }
        case kHandleTop: {
            m = zoomed(std::max(0L, static_cast<long>(g->preview_scroll_y + y - ry + 1)));
            const long other = rfUnitsToDeviceY(g, g->print_margin_bottom);
            if (other + m > ph)
                m = ph - other - 1;
            wsprintfA(text, "rowframe.print.margin.top=%ld", static_cast<long>(rfUnitsToGridY(g, m)));
            break;
        }
        // Only the bottom handle arrives here, because other values were turned away before the
        // switch.
        default: {
            m = std::max(0L, zoomed(static_cast<long>(g->page_height - (g->preview_scroll_y + y) - ry)));
            const long other = rfUnitsToDeviceY(g, g->print_margin_top);
            if (other + m > ph)
                m = ph - other - 1;
            wsprintfA(text, "rowframe.print.margin.bottom=%ld", static_cast<long>(rfUnitsToGridY(g, m)));
            break;
        }
        }
    }
    // A non-null result is an error text that has to be freed here; it is dropped without being
    // shown.
    if (char* error = rfModify(g->hwnd, text))
        rfStgFree(g->hwnd, error);
    if (rfNotifyWanted(g, kNotifyMarginDragged))
        rfNotifyAfterEvent(g, kNotifyMarginDragged);
}
