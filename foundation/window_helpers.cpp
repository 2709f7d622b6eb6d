// Window-side helpers of the foundation: a window centred over its parent (a child window in its
// parent's client area; a top-level window over its owner, or in the middle of the work area
// without one), kept inside the work area of its monitor; whether there is a printer at all; the
// clipboard opened though another window holds it for a moment.
//
// Relies on USER32, and on the print spooler for the printers.
#include "foundation/drawing.h"

namespace {

RECT work_area_of(const RECT& around)
{
    RECT work = {};
    MONITORINFO monitor = {};
    monitor.cbSize = sizeof monitor;
    if (HMONITOR m = MonitorFromRect(&around, MONITOR_DEFAULTTONEAREST); m && GetMonitorInfoA(m, &monitor))
        return monitor.rcWork;
    if (!SystemParametersInfoA(SPI_GETWORKAREA, 0, &work, 0))
        SetRect(&work, 0, 0, GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN));
    return work;
}

long clamp(long value, long low, long high) { return value > high ? high : value < low ? low : value; }

}  // namespace

QW_EXTERN_C void QWAPI shCenterWindow(HWND window)
{
    if (!window || !IsWindow(window))
        return;
    RECT own;
    GetWindowRect(window, &own);
    const long width = own.right - own.left, height = own.bottom - own.top;
    if (GetWindowLongA(window, GWL_STYLE) & WS_CHILD) {
        HWND parent = GetParent(window);
        RECT area;
        if (!parent || !GetClientRect(parent, &area))
            return;
        SetWindowPos(window, nullptr, (area.right - width) / 2, (area.bottom - height) / 2, 0, 0,
                     SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
        return;
    }
    HWND owner = GetWindow(window, GW_OWNER);
    RECT over;
    const bool has_owner = owner && IsWindowVisible(owner) && !IsIconic(owner) && GetWindowRect(owner, &over);
    const RECT work = work_area_of(has_owner ? over : own);
    if (!has_owner)
        over = work;
    const long x = over.left + ((over.right - over.left) - width) / 2;
    const long y = over.top + ((over.bottom - over.top) - height) / 2;
    SetWindowPos(window, nullptr, clamp(x, work.left, work.right - width), clamp(y, work.top, work.bottom - height), 0,
                 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
}

QW_EXTERN_C int QWAPI shIsThereAPrinter(void)
{
    char device[256] = "";
    if (GetProfileStringA("windows", "device", "", device, sizeof device) > 0)
        return 1;
    DWORD needed = 0, returned = 0;
    EnumPrintersA(PRINTER_ENUM_LOCAL | PRINTER_ENUM_CONNECTIONS, nullptr, 4, nullptr, 0, &needed, &returned);
    return needed > 0 ? 1 : 0;
}

QW_EXTERN_C int QWAPI shOpenClipboard(HWND owner)
{
    // Another window keeps the clipboard open only while it reads or renders a change: a few
    // milliseconds. Half a second is long past that and short of a hang a user would notice.
    for (int tries = 0; tries < 100; ++tries) {
        if (OpenClipboard(owner))
            return 1;
        Sleep(5);
    }
    return 0;
}
