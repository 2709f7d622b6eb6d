// Pixels and the platform's logical units: the screen's horizontal and vertical resolution in
// pixels per logical inch, measured once per process on the desktop window's device context with
// the system font selected, and the four conversions with their rounding half away from zero.
// Relies on GDI (GetDeviceCaps) and the frame.
#include "builtins/values/builtins.h"

#include <windows.h>

namespace {

// Units per logical inch: 3072/7 across, 384 down.
constexpr long long kUnitsAcrossTimes7 = 3072;
constexpr long long kUnitsDown = 384;

struct Resolution {
    long x, y;
};

// Measured on first use and kept; two threads racing here write the same values.
Resolution screen_resolution()
{
    static volatile LONG measured = 0;
    static Resolution cached = {96, 96};
    if (!measured) {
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
        cached = r;
        InterlockedExchange(&measured, 1);
    }
    return cached;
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
// the largest product (a * x * 7 < 2^18 * 2^10 * 7) and sum stay under 2^31, and the division
// is one 32-bit instruction in place of a call of the 64-bit one.
constexpr long kNarrowValue = 1L << 18;
constexpr long kNarrowResolution = 1024;

long convert_units(long value, long kind)
{
    const Resolution r = screen_resolution();
    if (value > -kNarrowValue && value < kNarrowValue && r.x < kNarrowResolution && r.y < kNarrowResolution)
        return convert_in<long>(value, r.x, r.y, kind);
    return convert_in<long long>(value, r.x, r.y, kind);
}

long script_conversion(obthis* s)
{
    int value_null = 0, kind_null = 0;
    const long value = ot_get_intarg(s, &value_null);
    const long kind = ot_get_simple_intarg(s, &kind_null);
    const bool null = value_null || kind_null;
    return qw::builtins::return_int(s, null ? 0 : convert_units(value, kind), null);
}

}  // namespace

extern "C" {

long QWAPI FN_ConvertUnits(long value, long kind) { return convert_units(value, kind); }

long QWAPI fnPixelsToUnits(obthis* s, unsigned long) { return s ? script_conversion(s) : 0; }
long QWAPI fnUnitsToPixels(obthis* s, unsigned long) { return s ? script_conversion(s) : 0; }

}  // extern "C"
