// Pixels and the platform's logical units: the screen's horizontal and vertical resolution in
// pixels per logical inch, measured once per process on the desktop window's device context with
// the system font selected, and the four conversions with their rounding half away from zero.
// Relies on GDI (GetDeviceCaps) and the frame.
#include "builtins/values/builtins.h"

#include <windows.h>

#include "windows/hooks.h"

namespace {

// Units per logical inch: 3072/7 across, 384 down.
constexpr long long kUnitsAcrossTimes7 = 3072;
constexpr long long kUnitsDown = 384;

struct Resolution {
    long x, y;
};

// A coordinate's conversion sign(v) * floor((|v| * times + bias) / d) on one axis, for
// 0 <= |v| * times + bias < 2^31 and d >= 2: the quotient is the high word of the dividend times
// factor shifted right by shift - 32, with shift = 31 + ceil(log2 d) (at least 32) and
// factor = ceil(2^shift / d): factor * d exceeds 2^shift by less than d <= 2^(shift - 31), which
// keeps every such quotient exact, and factor stays below 2^32.
FN_UNITS_AXIS axis_of(unsigned long times, unsigned long bias, unsigned long d)
{
    unsigned l = 0;
    while ((1ull << l) < d)
        ++l;
    const unsigned shift = 31 + l;
    return {times, bias, static_cast<unsigned long>(((1ull << shift) + d - 1) / d), shift - 32};
}

// The resolution with the conversions from pixels whose divisors depend on it (which every event
// with a position makes), as the window layer's position scale.
struct Scale {
    Resolution r;
    FN_POSITION_SCALE position;
};

Scale g_scale = {{96, 96}, {}};
volatile LONG g_measured = 0;

// Measured on first use and kept; two threads racing here write the same values.
[[gnu::noinline, gnu::cold]] void measure_scale()
{
    Resolution r = {96, 96};
    HWND desktop = GetDesktopWindow();
    if (HDC dc = GetDC(desktop)) {
        HGDIOBJ previous = SelectObject(dc, GetStockObject(SYSTEM_FONT));
        const int x = GetDeviceCaps(dc, LOGPIXELSX);
        const int y = GetDeviceCaps(dc, LOGPIXELSY);
        if (x > 0)
            r.x = x;
        if (y > 0)
            r.y = y;
        if (previous)
            SelectObject(dc, previous);
        ReleaseDC(desktop, dc);
    }
    const auto x = static_cast<unsigned long>(r.x), y = static_cast<unsigned long>(r.y);
    g_scale = {r, {qw::builtins::convert_units, axis_of(6144, x * 7, x * 14), axis_of(768, y, y * 2)}};
    InterlockedExchange(&g_measured, 1);
}

inline const Scale& screen_scale()
{
    if (!g_measured)
        measure_scale();
    return g_scale;
}

// The four conversions in the width of T: 32 bits where no step can overflow, 64 bits otherwise;
// the quotients are the same in both.
template <typename T>
long convert_in(T a, T x, T y, long kind)
{
    const T sign = a < 0 ? -1 : 1;
    const T negative = a < 0 ? 1 : 0;
    const T across = static_cast<T>(kUnitsAcrossTimes7), down = static_cast<T>(kUnitsDown);
    switch (kind) {
    case FN_UNITS_FROM_PIXELS_X:
        return static_cast<long>((a * 6144 + sign * x * 7) / (x * 14));
    case FN_UNITS_FROM_PIXELS_Y:
        return static_cast<long>((a * 768 + sign * y) / (y * 2));
    case FN_PIXELS_FROM_UNITS_X:
        return static_cast<long>((a * x * 7 - negative * across + across / 2) / across);
    case FN_PIXELS_FROM_UNITS_Y:
        return static_cast<long>((a * y - negative * down + down / 2) / down);
    default:
        return 0;
    }
}

// Every event with a position converts it: below 2^18 in magnitude, at a resolution below 1024,
// the largest product (a * x * 7 < 2^18 * 2^10 * 7) and sum stay under 2^31, and a division is one
// 32-bit instruction in place of a call of the 64-bit one; from pixels, whose divisors depend on the
// resolution, the dividend's magnitude (below 2^31) is multiplied by the kept reciprocal instead,
// and the quotient takes the dividend's sign (the division's truncation toward zero).
constexpr long kNarrowValue = 1L << 18;
constexpr long kNarrowResolution = 1024;

// The 64-bit road, out of the way of the 32-bit one.
[[gnu::noinline]] long convert_wide(long value, Resolution r, long kind)
{
    return convert_in<long long>(value, r.x, r.y, kind);
}

bool narrow_resolution(Resolution r) { return r.x < kNarrowResolution && r.y < kNarrowResolution; }

}  // namespace

namespace qw::builtins {

long convert_units(long value, long kind)
{
    const Scale& scale = screen_scale();
    const Resolution r = scale.r;
    if (value <= -kNarrowValue || value >= kNarrowValue || !narrow_resolution(r))
        return convert_wide(value, r, kind);
    if (kind == FN_UNITS_FROM_PIXELS_X)
        return fn_axis_units(value, scale.position.across);
    if (kind == FN_UNITS_FROM_PIXELS_Y)
        return fn_axis_units(value, scale.position.down);
    return convert_in<long>(value, r.x, r.y, kind);
}

const FN_POSITION_SCALE* position_scale(long (*convert)(long, long))
{
    if (convert != convert_units)
        return nullptr;
    // A 16-bit value is always below 2^18.
    const Scale& scale = screen_scale();
    return narrow_resolution(scale.r) ? &scale.position : nullptr;
}

}  // namespace qw::builtins

namespace {

long script_conversion(obthis* s)
{
    int value_null = 0, kind_null = 0;
    const long value = ot_get_intarg(s, &value_null);
    const long kind = ot_get_simple_intarg(s, &kind_null);
    const bool null = value_null || kind_null;
    return qw::builtins::return_int(s, null ? 0 : qw::builtins::convert_units(value, kind), null);
}

}  // namespace

extern "C" {

long QWAPI FN_ConvertUnits(long value, long kind) { return qw::builtins::convert_units(value, kind); }

long QWAPI fnPixelsToUnits(obthis* s, unsigned long) { return s ? script_conversion(s) : 0; }
long QWAPI fnUnitsToPixels(obthis* s, unsigned long) { return s ? script_conversion(s) : 0; }

}  // extern "C"
