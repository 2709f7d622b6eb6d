/* Units and coordinates: the one set of conversions between the grid's stored units and device
 * pixels (their rounding is part of the contract: a layout computed twice gives the same pixels),
 * the mapping of laid-out positions to window coordinates, stored colours and the line height of a
 * device context. Relies on the instance's resolution, zoom, scroll and page fields only. */
#include "grid/view/paint/paint.h"

#include <math.h>

namespace qw::grid::view {
namespace {

enum UnitKind { SCALED = 0, PIXELS = 1, INCH_1000 = 2, CM_1000 = 3 };

/* Any kind other than pixels, inches and centimetres counts as the scaled units. */
int unitKind(const RF_INSTANCE* g)
{
    return g->units == PIXELS || g->units == INCH_1000 || g->units == CM_1000 ? static_cast<int>(g->units) : static_cast<int>(SCALED);
}

/* A resolution from a driver may be 0: it counts as 96, so no conversion divides by zero. */
int64_t dpi(int16_t value) { return value > 0 ? value : 96; }

// Both values are above zero because they pass through dpi(), so either can be used as a divisor.
struct Resolutions {
    int64_t device, screen;
};
Resolutions resolutions(const RF_INSTANCE* g, bool horizontal)
{
    return horizontal ? Resolutions{dpi(g->device_dpi_x), dpi(g->screen_dpi_x)}
                      : Resolutions{dpi(g->device_dpi_y), dpi(g->screen_dpi_y)};
}

bool deviceScaling(const RF_INSTANCE* g) { return (g->view_flags & RF_VIEW_DEVICE_SCALING) != 0; }
bool printZoomInForce(const RF_INSTANCE* g)
{
    return (g->view_flags & RF_VIEW_PRINT_PREVIEW) && g->print_zoom_percent != 0 && g->print_zoom_percent != 100;
}
// Zero means "no zoom", just like 100. This test also keeps a zero percentage away from the
// division in zoomDown.
bool zoomed(int16_t percent) { return percent != 0 && percent != 100; }

// Zero counts as positive. The sign is applied to the rounding term, so that negative values round
// as mirror images of positive ones.
int64_t sgn(int64_t v) { return v >= 0 ? 1 : -1; }
/* Integer division truncating toward zero (C's), on 64 bits so that no product overflows. */
int32_t clampToInt(int64_t v) { return v > INT32_MAX ? INT32_MAX : v < INT32_MIN ? INT32_MIN : static_cast<int32_t>(v); }

/* The zoom step towards the device: ceiling(r * percent * 0.01) with 0.01 as the single-precision
 * constant the conversions have always used. */
int32_t zoomUp(int32_t r, int16_t percent)
{
    static constexpr double kHundredth = static_cast<double>(0.01f);
    // The volatile store forces the product to plain double precision before the ceiling, so extra
    // register precision cannot tip it to another pixel. 101 at 150 percent gives just under 151.5
    // and so 152.
    volatile double product = static_cast<double>(r) * percent * kHundredth;
    return clampToInt(static_cast<int64_t>(ceil(product)));
}
int32_t zoomDown(int32_t r, int16_t percent)
{
    // Truncates where zoomUp rounds up, so 152 at 150 percent gives 101.33 and returns to 101.
    volatile double quotient = static_cast<double>(r) * 100.0 / percent;
    return clampToInt(static_cast<int64_t>(trunc(quotient)));
}

// Converts the unit first, then applies the zoom and last the print zoom, rounding to whole pixels
// after each step. Merging the steps would change the resulting pixels.
int32_t toDevice(RF_INSTANCE* g, int32_t value, bool horizontal)
{
    const Resolutions res = resolutions(g, horizontal);
    const int64_t v = value;
    const int64_t r_dpi = deviceScaling(g) ? res.device : res.screen;
    int64_t r = 0;
    switch (unitKind(g)) {
    case PIXELS: r = deviceScaling(g) ? v * res.device / res.screen : v; break;
    // Adding 499 rounds to the nearest pixel: at 96 dpi, 5 units give 979 / 1000 = 0 and 6 give
    // 1075 / 1000 = 1. The centimetre case does the same with 2540 units to the inch.
    case INCH_1000: r = (v * r_dpi + 499) / 1000; break;
    case CM_1000: r = (v * r_dpi + 1269) / 2540; break;
    default:
        // The added term is half the divisor. At 96 dpi, 100 units across give (67200 + 1536) /
        // 3072 = 22 pixels, and 100 down give 25.
        r = horizontal ? (v * res.screen * 7 + sgn(v) * 1536) / 3072 : (v * res.screen + sgn(v) * 192) / 384;
        // Scales the already rounded screen pixels, so the device layout follows the screen's
        // rounding: 22 pixels from 96 to 600 dpi become 137.
        if (deviceScaling(g))
            r = r * res.device / res.screen;
        break;
    }
    int32_t out = clampToInt(r);
    if (zoomed(g->zoom_percent))
        out = zoomUp(out, g->zoom_percent);
    if (printZoomInForce(g))
        out = zoomUp(out, g->print_zoom_percent);
    return out;
}

// The reverse of toDevice, but not an exact one, since pixels are coarser than units. At 96 dpi,
// 100 scaled units become 22 pixels, and 22 pixels come back as (135168 + 672) / 1344 = 101.
int32_t toGrid(RF_INSTANCE* g, int32_t value, bool horizontal)
{
    const Resolutions res = resolutions(g, horizontal);
    const int64_t v = value;
    const int64_t r_dpi = deviceScaling(g) ? res.device : res.screen;
    int64_t r = 0;
    switch (unitKind(g)) {
    case PIXELS: r = deviceScaling(g) ? v * res.screen / res.device : v; break;
    case INCH_1000: r = v * 1000 / r_dpi; break;
    case CM_1000: r = v * 2540 / r_dpi; break;
    default:
        r = horizontal ? (v * 6144 + sgn(v) * 7 * res.screen) / (14 * res.screen)
                       : (v * 768 + sgn(v) * res.screen) / (2 * res.screen);
        if (deviceScaling(g))
            r = r * res.screen / res.device;
        break;
    }
    int32_t out = clampToInt(r);
    if (zoomed(g->zoom_percent))
        out = zoomDown(out, g->zoom_percent);
    if (printZoomInForce(g))
        out = zoomDown(out, g->print_zoom_percent);
    return out;
}

int32_t clampWindow(int64_t w, int clamp)
{
    // Clamping keeps coordinates within plus or minus 32767, which fits 16 bits. Without it the
    // value is only limited to 32 bits.
    if (clamp)
        return static_cast<int32_t>(w > 32767 ? 32767 : w < -32767 ? -32767 : w);
    return clampToInt(w);
}

// Null for a grid that is not a nested child, in which case the callers use the grid's own
// offsets.
const RF_NEST_PLACEMENT* nestedPlacement(const RF_INSTANCE* g)
{
    return (g->view_flags2 & RF_VIEW2_NESTED_CHILD) ? static_cast<const RF_NEST_PLACEMENT*>(g->nest_placement)
                                                     : nullptr;
}

} // namespace
} // namespace qw::grid::view

using namespace qw::grid::view;

int32_t rfUnitsToDeviceX(RF_INSTANCE* grid, int32_t value) { return toDevice(grid, value, true); }
int32_t rfUnitsToDeviceY(RF_INSTANCE* grid, int32_t value) { return toDevice(grid, value, false); }
int32_t rfUnitsToGridX(RF_INSTANCE* grid, int32_t value) { return toGrid(grid, value, true); }
int32_t rfUnitsToGridY(RF_INSTANCE* grid, int32_t value) { return toGrid(grid, value, false); }

int32_t rfObjXToWindow(RF_INSTANCE* grid, int right_pane, int32_t x, int clamp)
{
    int64_t xs = x;
    if (const RF_NEST_PLACEMENT* placement = nestedPlacement(grid))
        xs += placement->x_offset;
    // The right pane starts at split_x and has its own scroll position. The frame allowance is
    // five quarters of the system frame width in whole numbers, so a frame of 4 adds 5.
    int64_t w = right_pane ? grid->split_x + (xs - grid->hscroll_x_right) + (5 * GetSystemMetrics(SM_CXFRAME)) / 4
                           : xs - grid->hscroll_x;
    w += grid->page_origin_x - static_cast<int64_t>(grid->preview_scroll_x);
    return clampWindow(w, clamp);
}

int32_t rfObjYToWindow(RF_INSTANCE* grid, const RF_BAND* band, int32_t y, int clamp)
{
    const RF_NEST_PLACEMENT* placement = nestedPlacement(grid);
    // A nested placement replaces the top of the detail band only; other bands keep their own
    // rectangle.
    int64_t top = placement && band == grid->detail_band ? placement->detail_top : band->rect.top;
    int64_t w = top + y;
    // Bands that do not scroll ignore the scroll and page offsets, but the page origin and preview
    // scroll below apply to all of them.
    if (band->scrolls)
        w -= static_cast<int64_t>(grid->vscroll_y2) + grid->vscroll_y + grid->page_offset_y;
    w += grid->page_origin_y - static_cast<int64_t>(grid->preview_scroll_y);
    return clampWindow(w, clamp);
}

// The high bits mark symbolic colours and are tested in a fixed order, so the first match wins if
// several are set. A value with none of them is a plain colour with its high byte cleared.
COLORREF rfResolveColor(uint32_t colour)
{
    if (colour & 0x40000000u)
        return GetSysColor(COLOR_WINDOW);
    if (colour & 0x10000000u)
        return GetSysColor(COLOR_APPWORKSPACE);
    if (colour & 0x20000000u)
        return GetSysColor(COLOR_WINDOW);
    if (colour & 0x04000000u)
        return GetSysColor(COLOR_BTNFACE);
    if (colour & 0x02000000u)
        return GetSysColor(COLOR_WINDOWTEXT);
    if (colour & 0x08000000u) {
        // The low 16 bits are an index: below 128 it is a system colour number, so 0x08000005
        // gives GetSysColor(5). From 128 on, the switch gives fixed colours, with white for the
        // rest.
        const unsigned index = colour & 0xFFFFu;
        if (index < 128)
            return GetSysColor(static_cast<int>(index));
        switch (index) {
        case 128: return 0xFF0000;
        case 129: return 0x0000FF;
        case 130:
        case 131: return 0x800080;
        default: return 0xFFFFFF;
        }
    }
    return colour & 0x00FFFFFFu;
}

// Measures the font currently selected into dc and includes the spacing between lines. Returns 0
// if the metrics cannot be read.
int32_t rfTextLineHeight(RF_INSTANCE*, HDC dc)
{
    TEXTMETRICA metrics{};
    if (!GetTextMetricsA(dc, &metrics))
        return 0;
    return metrics.tmHeight + metrics.tmExternalLeading;
}
