// The tab control's painting: off screen, then one copy to the screen. The background, the bands
// that suggest hidden rows, the display area's frame with its gap at the selected tab, each tab
// (owner drawn, or filled and framed with the classic lines, its image and its rotated,
// multi-line text, embossed when disabled, with the focus rectangle) and the scroll arrows.
// With the tab theme the frames and tabs are theme parts (the theme draws top tabs only: the other
// sides are turned from a top tab through world transforms), and with the arrow theme the arrows
// are spin parts.
// Relies on: the control records of tabctrl.h, the image list, the foundation's 3D edges, the
// theme part wrappers.
#include <windows.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

#include "controls/tabctrl.h"
#include "controls/theme/theme.h"
#include "controls/theme_parts.h"
#include "foundation/foundation.h"

namespace qw::controls {
namespace {

constexpr DWORD kMaskedBrush = 0x00B8074A;  // the brush where the mask is black, the target elsewhere
constexpr UINT kBandEdge = 5;               // raised outer and inner
constexpr int kDirectZoom = 100;
// Tab theme parts and states.
constexpr int kTabItem = 1, kTabLeftEdge = 2, kTabRightEdge = 3, kTabBothEdges = 4;
constexpr int kStateNormal = 1, kStateHot = 2, kStateSelected = 3, kStateDisabled = 4, kStateFocused = 5;
// Spin states of the arrows.
constexpr int kArrowNormal = 1, kArrowHot = 2, kArrowPressed = 3, kArrowDisabled = 4;
static_assert(kTabItem == 1 && kArrowNormal == 1);

// The side of the display area on which a tab sits. It selects the entries of kTabLines and,
// passed as an int, the case in turned_shape().
enum Shape { kLeft, kTop, kRight, kBottom };
enum Pen { kHighlight, kLight, kDark, kShadow, kPens };

struct Pens {
    HPEN pen[kPens];
    COLORREF colour[kPens];
};

// The caller owns the pens and releases them with delete_pens(), after selecting another pen into
// the context. Without the newer shell, the button face and window frame colours stand in for the
// 3D ones.
Pens make_pens()
{
    Pens p{};
    p.colour[kHighlight] = GetSysColor(COLOR_BTNHIGHLIGHT);
    p.colour[kLight] = GetSysColor(osNewShell ? COLOR_3DLIGHT : COLOR_BTNFACE);
    p.colour[kDark] = GetSysColor(osNewShell ? COLOR_3DDKSHADOW : COLOR_WINDOWFRAME);
    p.colour[kShadow] = GetSysColor(COLOR_BTNSHADOW);
    for (int i = 0; i < kPens; ++i)
        p.pen[i] = CreatePen(PS_SOLID, 1, p.colour[i]);
    return p;
}

void delete_pens(Pens& p)
{
    for (HPEN pen : p.pen)
        DeleteObject(pen);
}

// A line from a to b, not including b.
void line(HDC dc, int x0, int y0, int x1, int y1)
{
    MoveToEx(dc, x0, y0, nullptr);
    LineTo(dc, x1, y1);
}

// An axis-aligned line with a gap from g0 to g1 (along its own axis; no gap when g0 >= g1).
void line_with_gap(HDC dc, int x0, int y0, int x1, int y1, int g0, int g1)
{
    // A gap may reach beyond either end of the line, and the minimum and maximum below clip it. A
    // line from 0 to 100 with a gap from 30 to 60 sets pixels 0 to 29 and 60 to 99.
    if (g0 >= g1) {
        line(dc, x0, y0, x1, y1);
        return;
    }
    if (y0 == y1) {
        if (g0 > x0)
            line(dc, x0, y0, std::min(g0, x1), y1);
        if (g1 < x1)
            line(dc, std::max(g1, x0), y0, x1, y1);
    } else {
        if (g0 > y0)
            line(dc, x0, y0, x1, std::min(g0, y1));
        if (g1 < y1)
            line(dc, x0, std::max(g1, y0), x1, y1);
    }
}

// ---- the classic tab lines: per shape, selected or not, per pen, the points of the polyline as
// offsets from the tab rectangle's sides.
enum Base : char { L = 'L', T = 'T', R = 'R', B = 'B' };
// One point: a side of the rectangle plus an offset for x, and the same for y.
struct Pt {
    Base xb;
    int dx;
    Base yb;
    int dy;
};
// At most five points, which is also the size of the array in draw_tab_lines().
struct Polyline {
    Shape shape;
    bool selected;
    Pen pen;
    int count;
    Pt points[5];
};

// LineTo leaves out its end point, so the last point of an entry lies one pixel past the last one
// drawn. For the rectangle (10, 10, 70, 30) the first entry runs (10, 29), (10, 12), (12, 10),
// (68, 10) and ends at pixel 67, with a slanted corner. Selected entries reach up to 2 pixels
// outside the rectangle, which makes the tab look raised; the side facing the display area has no
// line.
constexpr Polyline kTabLines[] = {
    {kTop, false, kHighlight, 4, {{L, 0, B, -1}, {L, 0, T, 2}, {L, 2, T, 0}, {R, -2, T, 0}}},
    {kTop, false, kLight, 4, {{L, 1, B, -1}, {L, 1, T, 2}, {L, 2, T, 1}, {R, -2, T, 1}}},
    {kTop, false, kDark, 3, {{R, -2, T, 1}, {R, -1, T, 2}, {R, -1, B, 0}}},
    {kTop, false, kShadow, 2, {{R, -2, T, 2}, {R, -2, B, 0}}},
    {kTop, true, kHighlight, 4, {{L, -2, B, 0}, {L, -2, T, 0}, {L, 0, T, -2}, {R, 0, T, -2}}},
    {kTop, true, kLight, 4, {{L, -1, B, 0}, {L, -1, T, 0}, {L, 0, T, -1}, {R, 0, T, -1}}},
    {kTop, true, kDark, 3, {{R, 0, T, -1}, {R, 1, T, 0}, {R, 1, B, 1}}},
    {kTop, true, kShadow, 2, {{R, 0, T, 0}, {R, 0, B, 1}}},
    {kLeft, false, kHighlight, 4, {{R, -1, T, 0}, {L, 2, T, 0}, {L, 0, T, 2}, {L, 0, B, -2}}},
    {kLeft, false, kLight, 4, {{R, -1, T, 1}, {L, 2, T, 1}, {L, 1, T, 2}, {L, 1, B, -2}}},
    {kLeft, false, kDark, 3, {{R, -1, B, -1}, {L, 2, B, -1}, {L, 0, B, -3}}},
    {kLeft, false, kShadow, 2, {{R, -1, B, -2}, {L, 1, B, -2}}},
    {kLeft, true, kHighlight, 4, {{R, 0, T, -2}, {L, 0, T, -2}, {L, -2, T, 0}, {L, -2, B, 0}}},
    {kLeft, true, kLight, 4, {{R, 0, T, -1}, {L, 0, T, -1}, {L, -1, T, 0}, {L, -1, B, 0}}},
    {kLeft, true, kDark, 3, {{R, 0, B, 1}, {L, 0, B, 1}, {L, -2, B, -1}}},
    {kLeft, true, kShadow, 2, {{R, 0, B, 0}, {L, -1, B, 0}}},
    {kRight, false, kHighlight, 2, {{L, 0, T, 0}, {R, -1, T, 0}}},
    {kRight, false, kLight, 2, {{L, 0, T, 1}, {R, -1, T, 1}}},
    {kRight, false, kDark, 5, {{L, 0, B, -1}, {R, -3, B, -1}, {R, -1, B, -3}, {R, -1, T, 2}, {R, -3, T, 0}}},
    {kRight, false, kShadow, 4, {{L, 0, B, -2}, {R, -3, B, -2}, {R, -2, B, -3}, {R, -2, T, 1}}},
    {kRight, true, kHighlight, 2, {{L, -1, T, -2}, {R, 1, T, -2}}},
    {kRight, true, kLight, 2, {{L, -1, T, -1}, {R, 1, T, -1}}},
    {kRight, true, kDark, 5, {{L, -1, B, 1}, {R, -1, B, 1}, {R, 1, B, -1}, {R, 1, T, 0}, {R, -1, T, -2}}},
    {kRight, true, kShadow, 4, {{L, -1, B, 0}, {R, -1, B, 0}, {R, 0, B, -1}, {R, 0, T, -1}}},
    {kBottom, false, kHighlight, 2, {{L, 0, T, 0}, {L, 0, B, -2}}},
    {kBottom, false, kLight, 2, {{L, 1, T, 0}, {L, 1, B, -2}}},
    {kBottom, false, kDark, 5, {{R, -1, T, 0}, {R, -1, B, -3}, {R, -3, B, -1}, {L, 2, B, -1}, {L, 0, B, -3}}},
    {kBottom, false, kShadow, 4, {{R, -2, T, 0}, {R, -2, B, -3}, {R, -3, B, -2}, {L, 1, B, -2}}},
    {kBottom, true, kHighlight, 2, {{L, -2, T, -1}, {L, -2, B, 0}}},
    {kBottom, true, kLight, 2, {{L, -1, T, -1}, {L, -1, B, 0}}},
    {kBottom, true, kDark, 5, {{R, 1, T, -1}, {R, 1, B, -1}, {R, -1, B, 1}, {L, 0, B, 1}, {L, -2, B, -1}}},
    {kBottom, true, kShadow, 4, {{R, 0, T, -1}, {R, 0, B, -1}, {R, -1, B, 0}, {L, -1, B, 0}}},
};
static_assert(sizeof kTabLines / sizeof kTabLines[0] == 32, "four pens for each shape, selected and not");

int base_value(const RECT& r, Base b)
{
    switch (b) {
    case L: return r.left;
    case T: return r.top;
    case R: return r.right;
    default: return r.bottom;
    }
}

// Four entries match, one per pen, and are drawn in table order, so where lines touch the later
// pen wins.
void draw_tab_lines(HDC dc, const Pens& pens, Shape shape, bool selected, const RECT& r)
{
    for (const Polyline& p : kTabLines) {
        if (p.shape != shape || p.selected != selected)
            continue;
        POINT points[5];
        for (int i = 0; i < p.count; ++i)
            points[i] = {base_value(r, p.points[i].xb) + p.points[i].dx, base_value(r, p.points[i].yb) + p.points[i].dy};
        HGDIOBJ old = SelectObject(dc, pens.pen[p.pen]);
        MoveToEx(dc, points[0].x, points[0].y, nullptr);
        for (int i = 1; i < p.count; ++i)
            LineTo(dc, points[i].x, points[i].y);
        SelectObject(dc, old);
    }
}

// For positions 4 and 5 the shape follows near_side(), the same test that place() uses for the
// strip, so lines and placement agree.
Shape shape_of(const TabControl& c, int index)
{
    switch (c.position) {
    case 0: return kLeft;
    case 2: return kRight;
    case 3: return kBottom;
    case 4: return near_side(c, index) ? kLeft : kRight;
    case 5: return near_side(c, index) ? kTop : kBottom;
    default: return kTop;
    }
}

// The area inside the tab's lines. An unselected tab gives up 2 pixels on its three outer sides; a
// selected one keeps its whole rectangle and grows 2 pixels towards the display area, covering the
// frame's two lines there. A top tab (10, 10, 70, 30) fills (12, 12, 68, 30), or (10, 10, 70, 32)
// when selected.
RECT fill_rect(Shape shape, bool selected, RECT r)
{
    if (selected) {
        switch (shape) {
        case kLeft: r.right += 2; break;
        case kRight: r.left -= 2; break;
        case kTop: r.bottom += 2; break;
        default: r.top -= 2; break;
        }
        return r;
    }
    if (shape != kRight)
        r.left += 2;
    if (shape != kBottom)
        r.top += 2;
    if (shape != kLeft)
        r.right -= 2;
    if (shape != kTop)
        r.bottom -= 2;
    return r;
}

// ---- content ----

// The escapement of the font in the dc as a line direction: 0, 1 (900, upward) or 3 (2700).
int direction(HDC dc)
{
    LOGFONTA f{};
    GetObjectA(GetCurrentObject(dc, OBJ_FONT), sizeof f, &f);
    // The addition brings negative angles into range: -900 becomes 2700 and gives 3.
    return static_cast<int>(((f.lfEscapement % 3600) + 3600) % 3600 / 900);
}

// Draws the text line by line from the block's origin, following the direction of the font in dc.
// The block length comes from measure(), which used the selected tab's font, so lines in the
// normal font may come out shorter and are aligned within it.
void draw_lines(const TabControl& c, HDC dc, const char* text, int block_length, int x, int y)
{
    TEXTMETRICA tm{};
    GetTextMetricsA(dc, &tm);
    const int dir = direction(dc);
    const char* p = text;
    while (*p) {
        const char* end = p;
        while (*end && *end != '\r' && *end != '\n')
            ++end;
        const int n = static_cast<int>(end - p);
        SIZE extent{};
        GetTextExtentPoint32A(dc, p, n, &extent);
        // What the line leaves free in the block. In a block of 60, a line of 40 leaves 20 and is
        // moved by 0, 10 or 20 for left, centred or end alignment.
        const int d = block_length - (n ? extent.cx : 0);
        int shift = (c.flags & TCS_FORCELABELLEFT) ? 0 : (c.flags & QWTCS_ALIGNEND) ? d : d / 2;
        if (dir == 0)
            TextOutA(dc, x + shift, y, p, n);
        else if (dir == 1)
            TextOutA(dc, x, y - shift, p, n);
        else
            TextOutA(dc, x, y + shift, p, n);
        // The next line lies below the text as it reads: down for horizontal text, to the right
        // for upward text and to the left for downward text.
        if (dir == 0)
            y += tm.tmHeight;
        else if (dir == 1)
            x += tm.tmHeight;
        else
            x -= tm.tmHeight;
        p = end;
        while (*p == '\r' || *p == '\n')
            ++p;
    }
}

// Draws the image at (x, y) into dc, embossed in the light and dark colours when disabled.
void draw_image(const TabControl& c, const TabItem& t, HDC dc, int x, int y, bool embossed, COLORREF light,
                COLORREF dark)
{
    // Undoes the exchange made in measure(), because the image is drawn upright.
    const int w = vertical_content(c) ? t.image_depth : t.image_length;
    const int h = vertical_content(c) ? t.image_length : t.image_depth;
    auto draw = [&](HDC target, int tx, int ty) {
        if (t.bitmap) {
            HDC source = CreateCompatibleDC(target);
            HGDIOBJ old = SelectObject(source, t.bitmap);
            BitBlt(target, tx, ty, w, h, source, 0, 0, SRCCOPY);
            SelectObject(source, old);
            DeleteDC(source);
        } else if (c.image_list) {
            QWImageList_Draw(c.image_list, t.image, target, tx, ty, ILD_TRANSPARENT);
        }
    };
    if (!embossed) {
        draw(dc, x, y);
        return;
    }
    HDC memory = CreateCompatibleDC(dc);
    HBITMAP picture = CreateCompatibleBitmap(dc, w, h);
    HGDIOBJ old_picture = SelectObject(memory, picture);
    // A new compatible bitmap has undefined contents, and an image list draws transparently, so
    // the ground is set first.
    PatBlt(memory, 0, 0, w, h, BLACKNESS);
    draw(memory, 0, 0);
    // The mask: face and highlight pixels are background (white), every other pixel ink.
    HDC mask_dc = CreateCompatibleDC(dc);
    HBITMAP mask = CreateBitmap(w, h, 1, 1, nullptr);
    HGDIOBJ old_mask = SelectObject(mask_dc, mask);
    // GetPixel returns the colour the bitmap really holds, so the system colours are rounded to
    // the same device before the comparison.
    const COLORREF face = GetNearestColor(memory, GetSysColor(COLOR_BTNFACE));
    const COLORREF highlight = GetNearestColor(memory, GetSysColor(COLOR_BTNHIGHLIGHT));
    for (int py = 0; py < h; ++py)
        for (int px = 0; px < w; ++px) {
            const COLORREF p = GetPixel(memory, px, py);
            SetPixel(mask_dc, px, py, p == face || p == highlight ? RGB(255, 255, 255) : RGB(0, 0, 0));
        }
    // A monochrome source takes the target's text colour for 0 bits and its background colour for
    // 1 bits. Black and white keep the mask a pure mask for kMaskedBrush; with other colours the
    // raster operation would mix them into the result.
    const COLORREF old_text = SetTextColor(dc, RGB(0, 0, 0));
    const COLORREF old_back = SetBkColor(dc, RGB(255, 255, 255));
    // The light copy goes first, one pixel right and down, and the dark one over it, which leaves
    // a light rim along the ink.
    for (int pass = 0; pass < 2; ++pass) {
        HBRUSH brush = CreateSolidBrush(pass == 0 ? light : dark);
        HGDIOBJ old_brush = SelectObject(dc, brush);
        BitBlt(dc, x + (pass == 0 ? 1 : 0), y + (pass == 0 ? 1 : 0), w, h, mask_dc, 0, 0, kMaskedBrush);
        SelectObject(dc, old_brush);
        DeleteObject(brush);
    }
    SetTextColor(dc, old_text);
    SetBkColor(dc, old_back);
    // The old objects go back into the contexts first, since GDI does not delete a bitmap that is
    // still selected.
    SelectObject(mask_dc, old_mask);
    DeleteObject(mask);
    DeleteDC(mask_dc);
    SelectObject(memory, old_picture);
    DeleteObject(picture);
    DeleteDC(memory);
}

// Draws image and text at the places from content_rects(), the same rectangles that hit_test()
// uses. dc must already hold the font for this tab, as its escapement decides the text's origin.
void draw_content(const TabControl& c, int index, HDC dc, bool selected, COLORREF tab_colour)
{
    const TabItem& t = *c.items[index];
    RECT image, text;
    content_rects(c, index, &image, &text);
    // A selected tab's content moves 2 pixels away from the display area, along with its raised
    // lines. The stored rectangles do not change.
    POINT shift{};
    if (selected) {
        switch (c.position) {
        case 0:
        case 4: shift.x = -2; break;
        case 2: shift.x = 2; break;
        case 3: shift.y = 2; break;
        default: shift.y = -2; break;
        }
    }
    OffsetRect(&image, shift.x, shift.y);
    OffsetRect(&text, shift.x, shift.y);
    const COLORREF light = light_colour(dc, tab_colour), dark = dark_colour(dc, tab_colour);
    if (!IsRectEmpty(&image))
        draw_image(c, t, dc, image.left, image.top, t.disabled != 0, light, dark);
    if (IsRectEmpty(&text))
        return;
    const int dir = direction(dc);
    // The text origin: the block's top-left for horizontal text, top-right downward, bottom-left upward.
    const int x = dir == 3 ? text.right : text.left, y = dir == 1 ? text.bottom : text.top;
    const COLORREF old = GetTextColor(dc);
    // A disabled text is drawn twice, light and then dark. The light copy is offset one pixel
    // right and down as the text reads, which on screen means right and up for upward text and
    // left and down for downward text. The tab's own text colour is ignored here.
    if (t.disabled) {
        SetTextColor(dc, light);
        draw_lines(c, dc, t.text, t.text_length, x + (dir == 3 ? -1 : 1), y + (dir == 1 ? -1 : 1));
        SetTextColor(dc, dark);
    } else if (t.text_colour_set) {
        SetTextColor(dc, t.text_colour);
    } else {
        SetTextColor(dc, c.text_colour);
    }
    draw_lines(c, dc, t.text, t.text_length, x, y);
    SetTextColor(dc, old);
}

// Draws the tab's theme part into the fill rectangle, turned for the left, right and bottom sides.
// Turns a bitmap through the transform pixel by pixel, each pixel's centre mapped, onto the
// backdrop: a BitBlt under a world transform is not turned by every system's GDI (Wine's copies
// it unturned), so the turn is not left to it. Neither bitmap may be selected into a context.
void turn_bitmap(HDC dc, HBITMAP from, SIZE from_size, HBITMAP to, SIZE to_size, const XFORM& t, COLORREF backdrop)
{
    auto info = [](SIZE size) {
        BITMAPINFO bi{};
        bi.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
        bi.bmiHeader.biWidth = size.cx;
        // A negative height puts the top row first, so the row index below equals y. Rows of
        // 32-bit pixels have no padding, so the vectors can be indexed by width alone.
        bi.bmiHeader.biHeight = -size.cy;  // top-down
        bi.bmiHeader.biPlanes = 1;
        bi.bmiHeader.biBitCount = 32;
        bi.bmiHeader.biCompression = BI_RGB;
        return bi;
    };
    BITMAPINFO from_info = info(from_size), to_info = info(to_size);
    std::vector<uint32_t> source(static_cast<size_t>(from_size.cx) * static_cast<size_t>(from_size.cy));
    // A COLORREF keeps red in the low byte, a 32-bit DIB pixel in the third. RGB(255, 0, 0) is
    // 0x0000FF as a COLORREF and 0xFF0000 here.
    const uint32_t fill = (static_cast<uint32_t>(GetRValue(backdrop)) << 16) |
                          (static_cast<uint32_t>(GetGValue(backdrop)) << 8) | GetBValue(backdrop);
    std::vector<uint32_t> target(static_cast<size_t>(to_size.cx) * static_cast<size_t>(to_size.cy), fill);
    // With an empty size or a failed read the target bitmap is left untouched.
    if (source.empty() || target.empty() ||
        !GetDIBits(dc, from, 0, static_cast<UINT>(from_size.cy), source.data(), &from_info, DIB_RGB_COLORS))
        return;
    // Each source pixel is written to one target pixel. That leaves no holes for quarter turns and
    // flips, which are one to one; an enlarging transform would let the backdrop show through.
    for (int y = 0; y < from_size.cy; ++y)
        for (int x = 0; x < from_size.cx; ++x) {
            const float cx = static_cast<float>(x) + 0.5f, cy = static_cast<float>(y) + 0.5f;
            // Mapping the centre keeps the edges inside. With x' = 62 - y, row 0 gives 61.5 and so
            // column 61, whereas its corner would give 62 and fall off. Floor instead of a plain
            // cast also keeps -0.5 from landing in column 0.
            const int tx = static_cast<int>(std::floor(cx * t.eM11 + cy * t.eM21 + t.eDx));
            const int ty = static_cast<int>(std::floor(cx * t.eM12 + cy * t.eM22 + t.eDy));
            if (tx >= 0 && ty >= 0 && tx < to_size.cx && ty < to_size.cy)
                target[static_cast<size_t>(ty) * static_cast<size_t>(to_size.cx) + static_cast<size_t>(tx)] =
                    source[static_cast<size_t>(y) * static_cast<size_t>(from_size.cx) + static_cast<size_t>(x)];
        }
    SetDIBits(dc, to, 0, static_cast<UINT>(to_size.cy), target.data(), &to_info, DIB_RGB_COLORS);
}

// Reads the part and state that draw_tab() has just stored in the control. A top tab is drawn
// straight into dc; for the other sides a top tab is drawn off screen, turned and copied.
void draw_themed_tab(const TabControl& c, const TabItem& t, HDC dc, Shape shape, const RECT& fill)
{
    const TurnedShape ts = turned_shape(shape, fill);
    if (shape == kTop) {
        c.tab_theme->DrawBackground(dc, c.theme_part, c.theme_state, &ts.top, &ts.top, QW_THEME_NO_FILL, kDirectZoom);
        return;
    }
    // The final copy is opaque, so the backdrop is what shows wherever the theme part leaves
    // pixels undrawn, such as rounded corners.
    HBRUSH backdrop = CreateSolidBrush(t.backdrop);
    HDC drawn_dc = CreateCompatibleDC(dc);
    HBITMAP drawn = CreateCompatibleBitmap(dc, ts.drawn.cx, ts.drawn.cy);
    HGDIOBJ old_drawn = SelectObject(drawn_dc, drawn);
    const RECT drawn_rect{0, 0, ts.drawn.cx, ts.drawn.cy};
    FillRect(drawn_dc, &drawn_rect, backdrop);
    c.tab_theme->DrawBackground(drawn_dc, c.theme_part, c.theme_state, &ts.top, &ts.top, QW_THEME_NO_FILL,
                                kDirectZoom);
    // turn_bitmap() reads the bitmap with GetDIBits, which needs it out of the context. The freed
    // context then serves for the turned bitmap.
    SelectObject(drawn_dc, old_drawn);
    HBITMAP turned = CreateCompatibleBitmap(dc, ts.turned.cx, ts.turned.cy);
    turn_bitmap(dc, drawn, ts.drawn, turned, ts.turned, ts.turn, t.backdrop);
    HGDIOBJ old_turned = SelectObject(drawn_dc, turned);
    BitBlt(dc, ts.target.x, ts.target.y, ts.turned.cx, ts.turned.cy, drawn_dc, 0, 0, SRCCOPY);
    SelectObject(drawn_dc, old_turned);
    DeleteObject(turned);
    DeleteObject(drawn);
    DeleteDC(drawn_dc);
    DeleteObject(backdrop);
}

// Works from back to front: fill or owner drawing, then theme part or lines, then content, then
// focus rectangle. It expects the tab's font in dc and leaves the pen as it found it.
void draw_tab(TabControl& c, int index, HDC dc, const Pens& pens, bool selected, bool focused)
{
    const TabItem& t = *c.items[index];
    if (c.tab_theme)
        tab_theme_part(c, index, selected, focused, &c.theme_part, &c.theme_state);
    const Shape shape = shape_of(c, index);
    const RECT fill = fill_rect(shape, selected, t.rect);
    const COLORREF tab_colour = t.tab_colour_set ? t.tab_colour : c.tab_colour;
    const bool owner = (c.flags & TCS_OWNERDRAWFIXED) != 0;
    // The parent paints only the fill rectangle. The lines or the theme part still follow from
    // here, but the image and text do not.
    if (owner) {
        DRAWITEMSTRUCT d{};
        d.CtlType = kOwnerDrawTab;
        d.CtlID = static_cast<UINT>(control_id(c));
        d.itemID = static_cast<UINT>(index);
        d.itemAction = 0;
        d.itemState = (selected ? ODS_SELECTED : 0) | (index == c.focus ? ODS_FOCUS : 0) | (t.disabled ? ODS_DISABLED : 0);
        d.hwndItem = c.window;
        d.hDC = dc;
        d.rcItem = fill;
        d.itemData = static_cast<ULONG_PTR>(t.value);
        SendMessageA(GetParent(c.window), WM_DRAWITEM, static_cast<WPARAM>(control_id(c)), reinterpret_cast<LPARAM>(&d));
    } else {
        HBRUSH brush = CreateSolidBrush(tab_colour);
        FillRect(dc, &fill, brush);
        DeleteObject(brush);
    }
    if (c.tab_theme)
        draw_themed_tab(c, t, dc, shape, fill);
    else
        draw_tab_lines(dc, pens, shape, selected, t.rect);
    if (!owner)
        draw_content(c, index, dc, selected, tab_colour);
    // DrawFocusRect inverts pixels, so it has to come last; anything drawn later would break the
    // dotted line.
    if (focused) {
        RECT focus = t.rect;
        InflateRect(&focus, -1, -1);
        DrawFocusRect(dc, &focus);
    }
}

// The display area's frame, with the gap where the selected tab joins it.
void draw_frame(const TabControl& c, HDC dc, const Pens& pens)
{
    // The frame starts 2 pixels outside the display area on a side with tabs. One row of depth 20
    // gives a margin of 24 and a frame at 22, exactly where the tabs end. On sides without tabs it
    // runs along the client's edge.
    RECT f = c.client;
    const int p = c.position;
    if (p == 0 || p == 4)
        f.left += c.margins.left - 2;
    if (p == 1 || p == 5)
        f.top += c.margins.top - 2;
    if (p == 2 || p == 4)
        f.right -= c.margins.right - 2;
    if (p == 3 || p == 5)
        f.bottom -= c.margins.bottom - 2;
    // On the right and bottom the body grows 2 pixels under the tabs, which are painted over it
    // later. No gap is needed, because the selected tab covers the edge.
    if (c.tab_theme) {
        if (p == 2 || p == 4)
            f.right += 2;
        if (p == 3 || p == 5)
            f.bottom += 2;
        ThemeTab_DrawBodyAndPane(c.tab_theme, dc, &f);
        return;
    }
    const bool far_selected = (c.flags & QWTCS_SELECTEDFAR) != 0;
    // The gap belongs to the side that holds the selected tab, so for positions 4 and 5 the choice
    // has to follow the same flag as near_side().
    Shape gap_edge = kTop;
    switch (p) {
    case 0: gap_edge = kLeft; break;
    case 2: gap_edge = kRight; break;
    case 3: gap_edge = kBottom; break;
    case 4: gap_edge = far_selected ? kRight : kLeft; break;
    case 5: gap_edge = far_selected ? kBottom : kTop; break;
    default: break;
    }
    int g0 = 0, g1 = 0;  // the selected tab's extent along the gap's edge
    const int s = c.selection;
    // Without a selected tab in view both ends stay 0 and the frame is drawn closed.
    if (s >= 0 && s < c.count && s >= c.first_visible && c.items[s]->visible) {
        const RECT& r = c.items[s]->rect;
        const bool vertical_edge = gap_edge == kLeft || gap_edge == kRight;
        g0 = vertical_edge ? r.top : r.left;
        g1 = vertical_edge ? r.bottom : r.right;
    }
    // The selected tab's lines lie up to 2 pixels outside its rectangle, so the gap is wider than
    // the tab: for a tab from 42 to 102 the outer line is open from 40 to 104 and the inner one
    // from 41 to 103.
    auto gap = [&](Shape edge, bool outer, int* a, int* b) {
        *a = *b = 0;
        if (edge != gap_edge || g0 >= g1)
            return;
        *a = g0 - (outer ? 2 : 1);
        *b = g1 + (outer ? 2 : 1);
    };
    const int l = f.left, t = f.top, r = f.right, b = f.bottom;
    int a, z;
    // The pens selected here are not put back; paint() restores the original one before it deletes
    // them. The light lines stop one pixel short of the right and bottom edges, so the dark ones
    // own those corners.
    SelectObject(dc, pens.pen[kHighlight]);
    gap(kLeft, true, &a, &z);
    line_with_gap(dc, l, t, l, b - 1, a, z);
    gap(kTop, true, &a, &z);
    line_with_gap(dc, l, t, r - 1, t, a, z);
    SelectObject(dc, pens.pen[kLight]);
    gap(kLeft, false, &a, &z);
    line_with_gap(dc, l + 1, t + 1, l + 1, b - 2, a, z);
    gap(kTop, false, &a, &z);
    line_with_gap(dc, l + 1, t + 1, r - 2, t + 1, a, z);
    SelectObject(dc, pens.pen[kDark]);
    gap(kRight, true, &a, &z);
    line_with_gap(dc, r - 1, t, r - 1, b, a, z);
    gap(kBottom, true, &a, &z);
    line_with_gap(dc, l, b - 1, r, b - 1, a, z);
    SelectObject(dc, pens.pen[kShadow]);
    gap(kRight, false, &a, &z);
    line_with_gap(dc, r - 2, t + 1, r - 2, b - 1, a, z);
    gap(kBottom, false, &a, &z);
    line_with_gap(dc, l + 1, b - 2, r - 1, b - 2, a, z);
}

// Raised bands beside the display area, one per hidden row.
void draw_bands(const TabControl& c, HDC dc)
{
    if (c.rows <= 1 || c.tab_theme)
        return;
    const RECT& cl = c.client;
    const int p = c.position;
    const bool two_sides = p == 4 || p == 5;
    // With tabs on two sides the rows before the selected one lie on the near side and those after
    // it on the far side: 3 rows with row 1 selected give one band on each.
    const int near_count = two_sides ? c.selected_row : c.rows - 1;
    const int far_count = two_sides ? c.rows - c.selected_row - 1 : c.rows - 1;
    auto bands = [&](Shape side, int count) {
        const int margin = side == kLeft ? c.margins.left : side == kTop ? c.margins.top
                           : side == kRight ? c.margins.right : c.margins.bottom;
        // The margin is 4 more than the rows' total depth, so this gives the depth of one row.
        // Band 0 lies against the frame and the others follow outwards.
        const int d = (margin - 4) / c.rows;
        const UINT flags = side == kLeft ? 0x100B : side == kTop ? 0x1007 : side == kRight ? 0x100E : 0x100D;
        for (int k = 0; k < count && d > 0; ++k) {
            RECT band;
            switch (side) {
            case kLeft: band = {cl.left + margin - 2 - (k + 1) * d, cl.top + c.margins.top - 2, cl.left + margin - 2 - k * d, cl.bottom - c.margins.bottom + 2}; break;
            case kTop: band = {cl.left + c.margins.left - 2, cl.top + margin - 2 - (k + 1) * d, cl.right - c.margins.right + 2, cl.top + margin - 2 - k * d}; break;
            case kRight: band = {cl.right - margin + 2 + k * d, cl.top + c.margins.top - 2, cl.right - margin + 2 + (k + 1) * d, cl.bottom - c.margins.bottom + 2}; break;
            default: band = {cl.left + c.margins.left - 2, cl.bottom - margin + 2 + k * d, cl.right - c.margins.right + 2, cl.bottom - margin + 2 + (k + 1) * d}; break;
            }
            osDrawEdge3D(dc, &band, kBandEdge, flags);
        }
    };
    if (p == 0 || p == 4)
        bands(kLeft, near_count);
    if (p == 1 || p == 5)
        bands(kTop, near_count);
    if (p == 2 || p == 4)
        bands(kRight, p == 4 ? far_count : c.rows - 1);
    if (p == 3 || p == 5)
        bands(kBottom, p == 5 ? far_count : c.rows - 1);
}

// Draws the arrows that touch the paint rectangle, as spin parts with a theme and from the bitmaps
// without one.
void draw_arrows(const TabControl& c, HDC dc, const RECT& paint)
{
    if (!c.arrows_shown)
        return;
    const bool vertical = vertical_strip(c.position);
    const bool disabled = !IsWindowEnabled(c.window);
    auto themed = [&](const RECT& r, bool forward, bool held) {
        // Disabled comes before pressed and pressed before hot. An arrow shows as pressed only
        // while it is both held and marked pressed.
        const int state = disabled ? kArrowDisabled
                          : held && c.arrow_pressed ? kArrowPressed
                          : c.hot_arrow == (forward ? kForwardArrowHit : kBackArrowHit) ? kArrowHot
                                                                                        : kArrowNormal;
        if (forward)
            (vertical ? ThemeSpin_DrawDown : ThemeSpin_DrawUpHorz)(c.arrow_theme, dc, state, &r);
        else
            (vertical ? ThemeSpin_DrawUp : ThemeSpin_DrawDownHorz)(c.arrow_theme, dc, state, &r);
    };
    auto one = [&](const RECT& r, bool forward, bool held) {
        RECT meet;
        if (!IntersectRect(&meet, &r, &paint))
            return;
        if (c.arrow_theme) {
            themed(r, forward, held);
            return;
        }
        // The bitmaps are stored as forward, forward pressed, back, back pressed, so a pressed
        // back arrow is number 3.
        HBITMAP b = c.arrows[(forward ? 0 : 2) + (held && c.arrow_pressed ? 1 : 0)];
        BITMAP info{};
        if (!b || !GetObjectA(b, sizeof info, &info))
            return;
        HDC source = CreateCompatibleDC(dc);
        HGDIOBJ old = SelectObject(source, b);
        BitBlt(dc, r.left, r.top, info.bmWidth, info.bmHeight, source, 0, 0, SRCCOPY);
        SelectObject(source, old);
        DeleteDC(source);
    };
    one(c.forward_arrow, true, c.forward_held != 0);
    one(c.back_arrow, false, c.back_held != 0);
}

bool meets(const RECT& a, const RECT& b)
{
    RECT meet;
    return IntersectRect(&meet, &a, &b) != 0;
}

void draw_tabs(TabControl& c, HDC dc, const Pens& pens, const RECT& paint)
{
    LOGFONTA normal = c.normal_font, selected = c.selected_font;
    HFONT normal_font = shCreateFontIndirect(&normal);
    HFONT selected_font = shCreateFontIndirect(&selected);
    // In position 4 the two strips read in opposite directions, so the far tabs need a font of
    // their own. Elsewhere one font serves all tabs.
    const bool right_reads_down = c.position == 4 && !(c.flags & QWTCS_PERPENDICULAR);
    LOGFONTA down = normal;
    down.lfEscapement = down.lfOrientation = 2700;
    HFONT down_font = right_reads_down ? shCreateFontIndirect(&down) : nullptr;
    const int old_mode = SetBkMode(dc, TRANSPARENT);
    const COLORREF old_colour = SetTextColor(dc, c.text_colour);
    HGDIOBJ old_font = SelectObject(dc, normal_font);
    const int s = c.selection;
    // The far strip begins after the selection, and without a selection it holds every tab, as
    // near_side() also has it. The selected tab is handled separately below.
    const int far_from = std::max(s + 1, c.first_visible);
    for (int i = c.first_visible; i < c.count; ++i) {
        const TabItem& t = *c.items[i];
        if (i == s || !t.visible || !meets(t.rect, paint))
            continue;
        SelectObject(dc, down_font && i >= far_from ? down_font : normal_font);
        draw_tab(c, i, dc, pens, false, i == c.focus);
    }
    // The selected tab comes last because its raised lines overlap the neighbours by 2 pixels, and
    // a neighbour drawn later would cut them off.
    if (s >= c.first_visible && s < c.count && c.items[s]->visible && meets(c.items[s]->rect, paint)) {
        HFONT sel = selected_font, sel_down = nullptr;
        if (right_reads_down && (c.flags & QWTCS_SELECTEDFAR)) {
            LOGFONTA f = selected;
            f.lfEscapement = f.lfOrientation = 2700;
            sel = sel_down = shCreateFontIndirect(&f);
        }
        SelectObject(dc, sel);
        draw_tab(c, s, dc, pens, true, s == c.focus);
        // Takes the selected tab's font out of dc, so that it can be deleted.
        SelectObject(dc, normal_font);
        if (sel_down)
            DeleteObject(sel_down);
    }
    SelectObject(dc, old_font);
    SetTextColor(dc, old_colour);
    SetBkMode(dc, old_mode);
    DeleteObject(normal_font);
    DeleteObject(selected_font);
    if (down_font)
        DeleteObject(down_font);
}

}  // namespace

// Chooses the theme part and state for a tab. Only a selected tab can get an edge part, and one
// that touches both ends of the strip gets the left one.
void tab_theme_part(const TabControl& c, int index, bool selected, bool focused, int* part, int* state)
{
    const TabItem& t = *c.items[index];
    *part = kTabBothEdges;
    if (selected) {
        const bool vertical = vertical_strip(c.position);
        const int start = vertical ? t.rect.top : t.rect.left, end = vertical ? t.rect.bottom : t.rect.right;
        const int client_start = vertical ? c.client.top : c.client.left;
        const int client_end = vertical ? c.client.bottom : c.client.right;
        // The 2 pixels are the strip's start in layout(). Justified tabs meet both tests: in a
        // client 200 wide a row runs from 2 to 198.
        if (start == client_start + 2)
            *part = kTabLeftEdge;
        else if (end == client_end - 2)
            *part = kTabRightEdge;
    }
    *state = t.disabled ? kStateDisabled
             : selected ? kStateSelected
             : index == c.hot_tab ? kStateHot
             : focused ? kStateFocused
                       : kStateNormal;
}

// Describes how to get a tab for one side from a top tab: the rectangle to draw the part in, the
// size of that picture, the turn, the size afterwards and where to put it. The part reaches 2
// pixels past the fill rectangle on the outer sides and ends level with it towards the display
// area.
TurnedShape turned_shape(int shape, const RECT& f)
{
    const int w = f.right - f.left, h = f.bottom - f.top;
    TurnedShape ts{};
    switch (shape) {
    case kLeft:
        // A left tab's height becomes the top tab's width. The fill (2, 10, 62, 30) is 60 by 20,
        // so the picture is 24 by 62, turns into 62 by 24 and goes to (0, 8).
        ts.drawn = {h + 4, w + 2};
        ts.turn = XFORM{0, 1, 1, 0, 0, 0};  // x' = y, y' = x
        ts.turned = {w + 2, h + 4};
        ts.target = {f.left - 2, f.top - 2};
        break;
    case kRight:
        ts.drawn = {h + 4, w + 2};
        ts.turn = XFORM{0, 1, -1, 0, static_cast<FLOAT>(w + 2), 0};  // x' = (w + 2) - y, y' = x
        ts.turned = {w + 2, h + 4};
        ts.target = {f.left, f.top - 2};
        break;
    case kBottom:
        ts.drawn = {w + 4, h + 2};
        // x' = x, y' = (h + 2) - y: the bitmap's h + 2 rows upside down (with h + 1 its first row
        // would fall off the top and the last stay backdrop, a line under every bottom tab).
        ts.turn = XFORM{1, 0, 0, -1, 0, static_cast<FLOAT>(h + 2)};
        ts.turned = {w + 4, h + 2};
        ts.target = {f.left - 2, f.top};
        break;
    default:
        // A top tab needs no bitmap: its rectangle is already in client coordinates, and the turn
        // is the identity.
        ts.top = {f.left - 2, f.top - 2, f.right + 2, f.bottom};
        ts.drawn = ts.turned = {w + 4, h + 2};
        ts.turn = XFORM{1, 0, 0, 1, 0, 0};
        ts.target = {ts.top.left, ts.top.top};
        return ts;
    }
    // The turned sides are drawn into a bitmap of their own, so the rectangle starts at its
    // origin.
    ts.top = {0, 0, ts.drawn.cx, ts.drawn.cy};
    return ts;
}

// The light colour for embossing on a tab: 64 more per channel, held at 255, so a grey of 128
// gives 192 and one of 192 gives 255. If the device has no different colour to offer, white is
// used to keep the rim visible.
COLORREF light_colour(HDC dc, COLORREF colour)
{
    auto up = [](int v) { return v > 190 ? 255 : v + 64; };
    const COLORREF nearest = GetNearestColor(dc, RGB(up(GetRValue(colour)), up(GetGValue(colour)), up(GetBValue(colour))));
    return nearest == colour ? RGB(255, 255, 255) : nearest;
}

// The counterpart for the ink: 64 less per channel, held at 0, so 192 gives 128 and 50 gives 0.
// Black is used when the device rounds back to the tab's own colour.
COLORREF dark_colour(HDC dc, COLORREF colour)
{
    auto down = [](int v) { return v <= 64 ? 0 : v - 64; };
    const COLORREF nearest =
        GetNearestColor(dc, RGB(down(GetRValue(colour)), down(GetGValue(colour)), down(GetBValue(colour))));
    return nearest == colour ? RGB(0, 0, 0) : nearest;
}

void paint(TabControl& c)
{
    PAINTSTRUCT ps;
    HDC screen = BeginPaint(c.window, &ps);
    const RECT P = ps.rcPaint;
    // A change of a single arrow repaints just that arrow, straight to the screen and without
    // background or tabs.
    if (c.arrows_shown && (EqualRect(&P, &c.forward_arrow) || EqualRect(&P, &c.back_arrow))) {
        draw_arrows(c, screen, P);
        EndPaint(c.window, &ps);
        return;
    }
    // Only a full repaint with a pending erase goes directly to the screen. invalidate_strips()
    // asks for no erase, so its updates alone take the way through the bitmap, which avoids
    // flicker.
    const bool direct = ps.fErase && EqualRect(&P, &c.client);
    HDC dc = screen;
    HBITMAP memory = nullptr;
    HGDIOBJ old_memory = nullptr;
    if (!direct && P.right > 0 && P.bottom > 0) {
        dc = CreateCompatibleDC(screen);
        // The bitmap starts at the client's origin rather than at the paint rectangle, so all
        // drawing can use client coordinates unchanged. For a paint rectangle (50, 0, 120, 30) it
        // is 120 by 30, and only the part from 50 on is copied back.
        memory = CreateCompatibleBitmap(screen, P.right, P.bottom);
        old_memory = SelectObject(dc, memory);
    }
    HBRUSH background = CreateSolidBrush(c.background);
    FillRect(dc, &P, background);
    DeleteObject(background);
    if (c.count) {
        Pens pens = make_pens();
        HGDIOBJ old_pen = SelectObject(dc, pens.pen[kHighlight]);
        // The order matters, as each step covers part of the one before: tabs hide the bands, the
        // selected tab closes the frame's gap, and the arrows lie over the tabs.
        draw_bands(c, dc);
        draw_frame(c, dc, pens);
        draw_tabs(c, dc, pens, P);
        draw_arrows(c, dc, P);
        // draw_frame() leaves one of these pens selected, and a selected pen must not be deleted,
        // so the original goes back first.
        SelectObject(dc, old_pen);
        delete_pens(pens);
    } else {
        // Without tabs only the display area's frame, from the margins of an empty control.
        Pens pens = make_pens();
        HGDIOBJ old_pen = SelectObject(dc, pens.pen[kHighlight]);
        draw_frame(c, dc, pens);
        SelectObject(dc, old_pen);
        delete_pens(pens);
    }
    if (memory) {
        BitBlt(screen, P.left, P.top, P.right - P.left, P.bottom - P.top, dc, P.left, P.top, SRCCOPY);
        SelectObject(dc, old_memory);
        DeleteObject(memory);
        DeleteDC(dc);
    }
    EndPaint(c.window, &ps);
}

}  // namespace qw::controls
