/* Borders, lines and focus rectangles: the room each of the eight border styles takes (scaled for
 * the printer's resolution and the zoom, never below one pixel), rectangles grown by a border, the
 * drawing of the styles as frames and 3-D colour rings that widen with the output resolution, and
 * the three line primitives (dotted line, printer rule, focus rectangle). Rectangles are filled
 * with the null pen, which leaves out their right and bottom pixel: the "+ 2" terms make up for it.
 * Relies on units (the scale factors), the print device (the rule escape) and the engine's
 * bitmaps 1 and 2. */
#include <math.h>
#include <string.h>

#include "grid/view/view.h"

namespace qw::grid::view {
namespace {

bool zoomed(int16_t p) { return p != 0 && p != 100; }

// 600 over 96 gives 6.25. A resolution that is zero or negative yields 1.0, which also keeps a
// zero out of the divisor.
double scale(int16_t device, int16_t screen) { return screen > 0 && device > 0 ? double(device) / screen : 1.0; }

struct Scales {
    double x, y;
};
Scales scales(RF_INSTANCE* g)
{
    double z = rfZoomFactor(g);
    return {rfDeviceScaleX(g) * z, rfDeviceScaleY(g) * z};
}

int16_t clamp16(LONG v) { return static_cast<int16_t>(v > 32767 ? 32767 : v < -32768 ? -32768 : v); }

/* One channel of a colour (0 red, 1 green, 2 blue). */
int channel(COLORREF c, int i) { return (c >> (8 * i)) & 0xFF; }
COLORREF withChannels(const int v[3])
{
    auto b = [](int x) { return static_cast<COLORREF>(x < 0 ? 0 : x > 255 ? 255 : x); };
    return b(v[0]) | (b(v[1]) << 8) | (b(v[2]) << 16);
}

/* The colours of the rings from one end colour to the other: k steps of (to - from) / k, the
 * remainder one unit per ring over the first rings; never beyond the far end. */
class ColourSteps {
public:
    // With k of 2 or less the first step already lands on the far colour, which also covers k = 0
    // without a division. Otherwise the quotient truncates toward zero and the remainder keeps the
    // sign of the difference. A channel going from 0 to 10 with k = 4 gets step 2 and remainder 2,
    // and shows 0, 3, 6, 8, 10.
    ColourSteps(COLORREF from, COLORREF to, int k)
    {
        for (int i = 0; i < 3; ++i) {
            value_[i] = channel(from, i);
            target_[i] = channel(to, i);
            int diff = target_[i] - value_[i];
            if (k <= 2) {
                step_[i] = diff;
                rem_[i] = 0;
            } else {
                // k is at least 3 here, so the quotient stays within -85..85 and fits the signed
                // byte.
                step_[i] = static_cast<int8_t>(diff / k);
                rem_[i] = diff - step_[i] * k;
            }
        }
    }
    COLORREF current() const { return withChannels(value_); }
    void next()
    {
        for (int i = 0; i < 3; ++i) {
            int s = step_[i];
            if (rem_[i] != 0 && ring_ < (rem_[i] > 0 ? rem_[i] : -rem_[i]))
                s += rem_[i] > 0 ? 1 : -1;
            int v = value_[i] + s;
            /* not beyond the far end */
            if ((s > 0 && v > target_[i]) || (s < 0 && v < target_[i]))
                v = target_[i];
            value_[i] = v;
        }
        ++ring_;
    }

private:
    int ring_ = 0;
    int value_[3], target_[3], step_[3], rem_[3];
};

// The coordinates already allow for the null pen: l = 5 with r = 7 fills column 5 only.
void fill(HDC dc, COLORREF colour, const RECT* except, LONG l, LONG t, LONG r, LONG b)
{
    HGDIOBJ pen, brush;
    rfSelectFillBrush(dc, colour, &pen, &brush);
    rfRectangleExcept(dc, except, l, t, r, b);
    rfRestoreGdi(dc, pen, brush);
}

RECT shrunk(RECT r, int by) { return RECT{r.left + by, r.top + by, r.right - by, r.bottom - by}; }

} // namespace
} // namespace qw::grid::view

using namespace qw::grid::view;

double rfDeviceScaleX(RF_INSTANCE* grid)
{
    return (grid->view_flags & RF_VIEW_DEVICE_SCALING) ? scale(grid->device_dpi_x, grid->screen_dpi_x) : 1.0;
}
double rfDeviceScaleY(RF_INSTANCE* grid)
{
    return (grid->view_flags & RF_VIEW_DEVICE_SCALING) ? scale(grid->device_dpi_y, grid->screen_dpi_y) : 1.0;
}
double rfDeviceScaleMin(RF_INSTANCE* grid)
{
    double x = rfDeviceScaleX(grid), y = rfDeviceScaleY(grid);
    return x < y ? x : y;
}
// The preview zoom counts only in print preview and multiplies the grid's own: 200 and 50 cancel
// out to 1.0.
double rfZoomFactor(RF_INSTANCE* grid)
{
    double z = zoomed(grid->zoom_percent) ? grid->zoom_percent / 100.0 : 1.0;
    if ((grid->view_flags & RF_VIEW_PRINT_PREVIEW) && zoomed(grid->print_zoom_percent))
        z *= grid->print_zoom_percent / 100.0;
    return z;
}
// Truncates after scaling, so 2 * 3.125 gives 6. A value of 0 comes back as 1, so a side that must
// stay without a border has to bypass this function, as the zero sides in rfBorderInsets do.
int rfScaleAtLeastOne(int value, double factor)
{
    double v = value * factor;
    return v <= 1.0 ? 1 : static_cast<int>(trunc(v));
}

// Fills insets in the order left, top, right, bottom; an unknown style gives four zeros. The
// optional point is read as well as written: it enters with unscaled distances and comes back
// scaled, whatever the style.
void rfBorderInsets(RF_INSTANCE* grid, int style, int insets[4], POINT* point)
{
    const Scales s = scales(grid);
    auto both = [&](int v) {
        int x = rfScaleAtLeastOne(v, s.x), y = rfScaleAtLeastOne(v, s.y);
        return x < y ? x : y;
    };
    int l = 0, t = 0, r = 0, b = 0;
    switch (style) {
    // Left and top hold just the frame line, right and bottom the line plus the drop shadow. At
    // scale 1 that is 1, 1, 4, 4, and rfDrawBorder takes the shadow's depth from the difference,
    // 3.
    case 1: l = t = 1, r = rfScaleAtLeastOne(4, s.x), b = rfScaleAtLeastOne(4, s.y); break;
    case 2: l = t = r = b = 1; break;
    case 3: {
        int x = rfScaleAtLeastOne(GetSystemMetrics(SM_CXFRAME), s.x);
        int y = rfScaleAtLeastOne(GetSystemMetrics(SM_CYFRAME), s.y);
        l = t = r = b = x < y ? x : y;
        break;
    }
    case 4: b = 1; break;
    case 5: case 6: case 7: case 8: l = t = r = b = both(2); break;
    default: break;
    }
    insets[0] = l, insets[1] = t, insets[2] = r, insets[3] = b;
    if (point) {
        point->x = rfScaleAtLeastOne(point->x, s.x);
        point->y = rfScaleAtLeastOne(point->y, s.y);
    }
}

// Each edge is computed from the same edge of the source, after the insets are known, so out may
// be the same rectangle as rect. Edges beyond 16 bits stick at the limit instead of wrapping.
void rfRectWithBorder(RF_INSTANCE* grid, int style, const RECT* rect, RECT* out)
{
    int in[4];
    rfBorderInsets(grid, style, in, nullptr);
    out->left = clamp16(rect->left - in[0]);
    out->top = clamp16(rect->top - in[1]);
    out->right = clamp16(rect->right + in[2]);
    out->bottom = clamp16(rect->bottom + in[3]);
}

void rfSelectFillBrush(HDC dc, COLORREF colour, HGDIOBJ* old_pen, HGDIOBJ* old_brush)
{
    *old_pen = SelectObject(dc, CreatePen(PS_NULL, 1, 0));
    LOGBRUSH lb{BS_SOLID, colour & 0xFFFFFF, 0};
    *old_brush = SelectObject(dc, CreateBrushIndirect(&lb));
}

// SelectObject returns the object it replaces, here the temporary pen and brush, which are then
// out of the DC and can be deleted. The DC must still hold the pair from rfSelectFillBrush, or
// something else is deleted in its place.
void rfRestoreGdi(HDC dc, HGDIOBJ old_pen, HGDIOBJ old_brush)
{
    DeleteObject(SelectObject(dc, old_pen));
    DeleteObject(SelectObject(dc, old_brush));
}

// Draws at most two pieces around the hole. A strip 0,0,100,4 with a hole from x 20 to 60 across
// its height gives 0,0,20,4 and then 60,0,100,4.
void rfRectangleExcept(HDC dc, const RECT* except, LONG left, LONG top, LONG right, LONG bottom)
{
    RECT whole{left, top, right, bottom}, overlap;
    if (!except || !IntersectRect(&overlap, &whole, except)) {
        Rectangle(dc, left, top, right, bottom);
        return;
    }
    /* the part before the overlap: above it when the overlap starts at the left edge, else left */
    RECT before = overlap.left == left ? RECT{left, top, right, overlap.top} : RECT{left, top, overlap.left, bottom};
    if (!IsRectEmpty(&before))
        Rectangle(dc, before.left, before.top, before.right, before.bottom);
    RECT rest = whole, after;
    if (!IsRectEmpty(&before) && SubtractRect(&after, &rest, &before))
        rest = after;
    // SubtractRect cuts only where the removed rectangle spans the other completely in one
    // direction, and otherwise copies it unchanged. It returns zero when nothing is left, and the
    // second piece must then be emptied.
    if (SubtractRect(&after, &rest, &overlap))
        rest = after;
    else
        SetRectEmpty(&rest);
    if (!IsRectEmpty(&rest))
        Rectangle(dc, rest.left, rest.top, rest.right, rest.bottom);
}

// Both rectangles name pixel lines of the ring itself, so two equal rectangles give a ring one
// pixel thick. The left strip starts below the top one, and the bottom strip starts to the right
// of the left one.
void rfDrawFrameRing(HDC dc, const RECT* o, const RECT* i, const RECT* except, COLORREF colour)
{
    HGDIOBJ pen, brush;
    rfSelectFillBrush(dc, colour, &pen, &brush);
    rfRectangleExcept(dc, except, o->left, i->top + 1, i->left + 2, o->bottom + 2);
    rfRectangleExcept(dc, except, o->left, o->top, i->right + 2, i->top + 2);
    rfRectangleExcept(dc, except, i->right, o->top, o->right + 2, i->bottom + 2);
    rfRectangleExcept(dc, except, i->left + 1, i->bottom, o->right + 2, o->bottom + 2);
    rfRestoreGdi(dc, pen, brush);
}

// Colours a to b run inwards along the top and left, d to c inwards along the bottom and right, so
// a and d are outermost. The thickness n counts both edge lines: outer left 8 and inner left 9
// make n = 2.
void rfDrawBevel(HDC dc, int w, const RECT* outer, const RECT* inner, const RECT* except, COLORREF a, COLORREF b,
                 COLORREF c, COLORREF d)
{
    if (w < 1)
        w = 1;
    const int n = inner->left - outer->left + 1;
    if (n < 1)
        return;
    RECT o = *outer;
    // The top and left strips stop one short of the far edges, so the top right and bottom left
    // corners take the bottom-right colour.
    auto ring = [&](COLORREF top_left, COLORREF bottom_right) {
        fill(dc, bottom_right, except, o.left, o.bottom, o.right + w + 1, o.bottom + w + 1);
        fill(dc, bottom_right, except, o.right, o.top, o.right + w + 1, o.bottom + 1);
        fill(dc, top_left, except, o.left, o.top, o.left + w + 1, o.bottom + 1);
        fill(dc, top_left, except, o.left + w, o.top, o.right + 1, o.top + w + 1);
    };
    // A single ring cannot show a gradient, so each side gets the midpoint of its two colours:
    // channels 100 and 200 give 150.
    if (n == 1) {
        int ab[3], dc_[3];
        for (int i = 0; i < 3; ++i) {
            ab[i] = channel(a, i) + (channel(b, i) - channel(a, i)) / 2;
            dc_[i] = channel(d, i) + (channel(c, i) - channel(d, i)) / 2;
        }
        ring(withChannels(ab), withChannels(dc_));
        return;
    }
    // k counts the steps between rings, one fewer than the rings. With n = 6 and w = 1, six rings
    // need five steps to end on the far colour; with n = 7 and w = 2 the loop draws four rings and
    // 7 / 2 = 3 is already right. A k of 2 stays, because ColourSteps then jumps in one step.
    int k = n / w;
    if (k > 2 && n % w == 0)
        --k;
    ColourSteps top_left(a, b, k), bottom_right(d, c, k);
    for (int used = 0; used < n; used += w) {
        ring(top_left.current(), bottom_right.current());
        o = shrunk(o, w);
        top_left.next();
        bottom_right.next();
    }
}

// Splits the thickness t into a bevel, a band in the active border colour and an inner light line,
// in proportion to the system's sizing frame. With t = 8 and a system frame of 4, m is 2, bevel 4,
// light 2 and middle 2.
void rfDrawResizeFrame(HDC dc, int w, const RECT* outer, const RECT* inner, const RECT* except)
{
    const int t = inner->left - outer->left + 1;
    volatile float qx = static_cast<float>(t) / GetSystemMetrics(SM_CXFRAME);
    double qy = static_cast<double>(t) / GetSystemMetrics(SM_CYFRAME);
    double m = qx < qy ? qx : qy;
    int bevel, light;
    if (m < 1.0) {
        bevel = 2;
        light = t == 2 ? 0 : 1;
    } else {
        light = static_cast<int>(trunc(m));
        bevel = static_cast<int>(trunc(2 * m));
    }
    const int middle = t - bevel - light;
    RECT o = *outer;
    RECT i = shrunk(o, bevel - 1);
    rfDrawBevel(dc, w, &o, &i, except, GetSysColor(COLOR_3DLIGHT), GetSysColor(COLOR_BTNHIGHLIGHT),
                GetSysColor(COLOR_BTNSHADOW), GetSysColor(COLOR_3DDKSHADOW));
    o = shrunk(o, bevel);
    if (middle > 0) {
        i = shrunk(o, middle - 1);
        rfDrawFrameRing(dc, &o, &i, except, GetSysColor(COLOR_ACTIVEBORDER));
        o = shrunk(o, middle);
    }
    if (light > 0) {
        i = shrunk(o, light - 1);
        rfDrawFrameRing(dc, &o, &i, except, GetSysColor(COLOR_3DLIGHT));
    }
}

void rfDrawBorder(RF_INSTANCE* grid, RF_PAINT_CONTEXT* context, RF_GOB* object, const RECT* rect, int style,
                  const RECT* except)
{
    if (style < 1 || style > 8 || rect->bottom <= rect->top || rect->right <= rect->left)
        return;
    HDC dc = context->hdc;
    int in[4];
    rfBorderInsets(grid, style, in, nullptr);
    // The right and bottom of rect are exclusive, so the ring touching it lies at left - 1 but at
    // right itself. For 10,10,50,30 in style 2, inner and outer both come to 9,9,50,30, a ring one
    // pixel thick.
    RECT inner{rect->left - 1, rect->top - 1, rect->right, rect->bottom};
    RECT outer{rect->left - in[0], rect->top - in[1], rect->right - 1 + in[0], rect->bottom - 1 + in[1]};
    const double smaller = rfDeviceScaleMin(grid);
    // Rings are one unit wide below a scale of 3; at 6.25 they become (6 + 1) / 2 = 3. Zoom plays
    // no part here.
    const int w = smaller >= 3.0 ? (static_cast<int>(smaller) + 1) / 2 : 1;
    const bool group_box = object && object->kind == RF_KIND_GROUPBOX;
    const COLORREF highlight = GetSysColor(COLOR_BTNHIGHLIGHT), light = GetSysColor(COLOR_3DLIGHT),
                   shadow = GetSysColor(COLOR_BTNSHADOW), dark = GetSysColor(COLOR_3DDKSHADOW);
    switch (style) {
    case 1: {
        rfDrawFrameRing(dc, &outer, &inner, nullptr, 0);
        int dx = in[2] - in[0], dy = in[3] - in[1];
        if (dx < 1 && dy < 1)
            break;
        // Moves the frame by the shadow's depth, then fills only the two strips that stick out
        // below and to the right of the frame already drawn.
        OffsetRect(&outer, dx, dy);
        fill(dc, shadow, nullptr, outer.left, outer.bottom - dy + 1, outer.right + 2, outer.bottom + 2);
        fill(dc, shadow, nullptr, outer.right - dx + 1, outer.top, outer.right + 2, outer.bottom - dy + 2);
        break;
    }
    case 2: rfDrawFrameRing(dc, &outer, &inner, except, 0); break;
    case 3: rfDrawResizeFrame(dc, w, &outer, &inner, except); break;
    case 4:
        outer.bottom += in[3];
        fill(dc, 0, nullptr, inner.left + 1, inner.bottom, inner.right + 1, outer.bottom + 2);
        break;
    // A group box uses the same two colours in opposite order on the two sides, which gives an
    // etched line in place of a sunken edge.
    case 5:
        if (group_box)
            rfDrawBevel(dc, w, &outer, &inner, except, shadow, highlight, shadow, highlight);
        else
            rfDrawBevel(dc, w, &outer, &inner, except, shadow, dark, light, highlight);
        break;
    case 6:
        if (group_box)
            rfDrawBevel(dc, w, &outer, &inner, except, highlight, shadow, highlight, shadow);
        else
            rfDrawBevel(dc, w, &outer, &inner, except, light, highlight, shadow, dark);
        break;
    case 7: rfDrawBevel(dc, w, &outer, &inner, except, highlight, light, shadow, dark); break;
    case 8: rfDrawBevel(dc, w, &outer, &inner, except, shadow, light, light, shadow); break;
    default: break;
    }
}

// Meant for horizontal and vertical lines: on the screen any difference in y makes the line
// vertical, and x2 is then ignored. With device scaling a solid stock pen replaces the pattern.
void rfDrawDottedLine(RF_INSTANCE* grid, HDC dc, int x1, int y1, int x2, int y2)
{
    const bool black_window = GetSysColor(COLOR_WINDOW) == 0;
    if (grid->view_flags & RF_VIEW_DEVICE_SCALING) {
        HGDIOBJ old = SelectObject(dc, GetStockObject(black_window ? WHITE_PEN : BLACK_PEN));
        MoveToEx(dc, x1, y1, nullptr);
        LineTo(dc, x2, y2);
        SelectObject(dc, old);
        return;
    }
    const bool vertical = y1 != y2;
    HBITMAP pattern = LoadBitmapA(rfEngineModule(), MAKEINTRESOURCEA(vertical ? 2 : 1));
    if (!pattern)
        return;
    HBRUSH brush = CreatePatternBrush(pattern);
    // A monochrome pattern brush takes its two colours from the DC when it paints, so these must
    // be set before FillRect and put back afterwards.
    COLORREF text = SetTextColor(dc, black_window ? 0xFFFFFF : 0);
    COLORREF back = SetBkColor(dc, GetSysColor(COLOR_WINDOW));
    RECT r = vertical ? RECT{x1, y1, x1 + 1, y2} : RECT{x1, y1, x2, y1 + 1};
    FillRect(dc, &r, brush);
    DeleteObject(brush);
    DeleteObject(pattern);
    SetTextColor(dc, text);
    SetBkColor(dc, back);
}

int rfDrawRule(RF_INSTANCE*, HDC dc, int x1, int y1, int x2, int y2, COLORREF colour, int printer_escape)
{
    if (printer_escape) {
        RF_PATTERN_RECT rule{};
        rule.x = x1;
        rule.y = y1;
        rule.width = x2 - x1;
        rule.height = y2 - y1;
        // A rule without thickness gets 1 in the missing direction: 10 to 200 at one y gives 190
        // by 1. When both differences are zero it stays empty.
        if (rule.width == 0 && rule.height != 0)
            rule.width = 1;
        if (rule.height == 0 && rule.width != 0)
            rule.height = 1;
        return rfPrintDevice()->escape(dc, DRAWPATTERNRECT, sizeof rule, reinterpret_cast<const char*>(&rule),
                                       nullptr);
    }
    HPEN pen = CreatePen(PS_SOLID, 1, colour & 0xFFFFFF);
    HGDIOBJ old = SelectObject(dc, pen);
    MoveToEx(dc, x1, y1, nullptr);
    LineTo(dc, x2, y2);
    SelectObject(dc, old);
    return DeleteObject(pen);
}

// DrawFocusRect works by XOR, so a second call with the same rectangle removes it. That suits a
// window only, hence the early return for preview, scaled and metafile output.
void rfDrawFocusRect(RF_INSTANCE* grid, HDC dc, const RECT* rect)
{
    if ((grid->view_flags & (RF_VIEW_PRINT_PREVIEW | RF_VIEW_DEVICE_SCALING | RF_VIEW_NO_FOCUS_RECT)) ||
        (grid->view_flags2 & RF_VIEW2_METAFILE))
        return;
    int mode = SetBkMode(dc, OPAQUE);
    HGDIOBJ brush = SelectObject(dc, GetStockObject(WHITE_BRUSH));
    HGDIOBJ pen = SelectObject(dc, GetStockObject(BLACK_PEN));
    COLORREF back = SetBkColor(dc, 0xFFFFFF);
    COLORREF text = SetTextColor(dc, 0);
    DrawFocusRect(dc, rect);
    SetTextColor(dc, text);
    SetBkColor(dc, back);
    SelectObject(dc, pen);
    SelectObject(dc, brush);
    SetBkMode(dc, mode);
}
