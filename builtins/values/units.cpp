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

long convert_units(long value, long kind)
{
    const Resolution r = screen_resolution();
    const long long a = value;
    const long long sign = a < 0 ? -1 : 1;
    const long long negative = a < 0 ? 1 : 0;
    const long long x = r.x, y = r.y;
    switch (kind) {
    case FN_UNITS_FROM_PIXELS_X:
        return static_cast<long>((a * 6144 + sign * x * 7) / (x * 14));
    case FN_UNITS_FROM_PIXELS_Y:
        return static_cast<long>((a * 768 + sign * y) / (y * 2));
    case FN_PIXELS_FROM_UNITS_X:
        return static_cast<long>((a * x * 7 - negative * kUnitsAcrossTimes7 + kUnitsAcrossTimes7 / 2) /
                                 kUnitsAcrossTimes7);
    case FN_PIXELS_FROM_UNITS_Y:
        return static_cast<long>((a * y - negative * kUnitsDown + kUnitsDown / 2) / kUnitsDown);
    default:
        return 0;
    }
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
