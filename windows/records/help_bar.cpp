// The micro-help bar (class "FNHELP90"): a strip along the bottom of a window that shows the
// micro-help text of the window record. It paints itself and hands mouse messages to its parent in
// the parent's client coordinates.
#define OEMRESOURCE
#include "windows/windowlayer.h"

#include "windows/messages.h"
#include "windows/records/layer_state.h"

namespace {

constexpr UINT kFirstMouseMessage = 0x200;
constexpr UINT kLastMouseMessage = 0x209;
// The text's margins inside its 3D edge.
constexpr int kTextInsetX = 3, kTextInsetY = 1;

// The text the bar shows: the window text of the bar, which its owner sets.
void OnPaint(HWND window)
{
    PAINTSTRUCT ps;
    HDC dc = BeginPaint(window, &ps);
    RECT client;
    GetClientRect(window, &client);
    FillRect(dc, &client, GetSysColorBrush(COLOR_BTNFACE));
    HWND parent = GetParent(window);
    RECT area = client;
    if (!parent || !IsZoomed(parent)) {
        HBITMAP grip = LoadBitmapA(nullptr, MAKEINTRESOURCEA(OBM_SIZE));
        if (grip) {
            BITMAP info;
            GetObjectA(grip, sizeof info, &info);
            HDC memory = CreateCompatibleDC(dc);
            HGDIOBJ old = SelectObject(memory, grip);
            BitBlt(dc, client.right - info.bmWidth, client.bottom - info.bmHeight, info.bmWidth, info.bmHeight,
                   memory, 0, 0, SRCCOPY);
            SelectObject(memory, old);
            DeleteDC(memory);
            area.right -= info.bmWidth;
            DeleteObject(grip);
        }
    }
    area.top += 2;
    DrawEdge(dc, &area, BDR_SUNKENOUTER, BF_RECT);
    char buffer[512];
    const int length = GetWindowTextA(window, buffer, sizeof buffer);
    if (length > 0) {
        RECT text_area = area;
        InflateRect(&text_area, -kTextInsetX, -kTextInsetY);
        const LONG ex_style = parent ? GetWindowLongA(parent, GWL_EXSTYLE) : 0;
        SetBkMode(dc, TRANSPARENT);
        SetTextColor(dc, GetSysColor(COLOR_BTNTEXT));
        HGDIOBJ old_font = SelectObject(dc, reinterpret_cast<HGDIOBJ>(SendMessageA(window, WM_GETFONT, 0, 0)));
        DrawTextA(dc, buffer, length, &text_area,
                  DT_SINGLELINE | DT_NOPREFIX | DT_VCENTER | ((ex_style & WS_EX_RIGHT) ? DT_RIGHT : DT_LEFT));
        SelectObject(dc, old_font);
    }
    EndPaint(window, &ps);
}

LRESULT OnMouse(HWND window, UINT message, WPARAM wparam, LPARAM lparam)
{
    HWND parent = GetParent(window);
    if (!parent)
        return 0;
    POINT point = {static_cast<short>(LOWORD(lparam)), static_cast<short>(HIWORD(lparam))};
    MapWindowPoints(window, parent, &point, 1);
    return SendMessageA(parent, message, wparam, MAKELPARAM(point.x, point.y));
}

}  // namespace

// The bar's font: 8 points of "MS Sans Serif" at the screen's resolution.
namespace qw::windows {
HFONT create_help_bar_font(int* bar_height)
{
    HDC screen = GetDC(nullptr);
    LOGFONTA font = {};
    font.lfHeight = -MulDiv(text::kHelpBarPoints, GetDeviceCaps(screen, LOGPIXELSY), 72);
    font.lfWeight = FW_NORMAL;
    lstrcpynA(font.lfFaceName, text::kHelpBarFont, LF_FACESIZE);
    HFONT handle = CreateFontIndirectA(&font);
    if (bar_height) {
        TEXTMETRICA metrics = {};
        HGDIOBJ old = SelectObject(screen, handle);
        GetTextMetricsA(screen, &metrics);
        SelectObject(screen, old);
        *bar_height = metrics.tmHeight + 5;
    }
    ReleaseDC(nullptr, screen);
    return handle;
}
}  // namespace qw::windows

LRESULT CALLBACK FN_HelpWnd(HWND window, UINT message, WPARAM wparam, LPARAM lparam)
{
    switch (message) {
    case WM_PAINT:
        OnPaint(window);
        return 0;
    default:
        if (message >= kFirstMouseMessage && message <= kLastMouseMessage)
            return OnMouse(window, message, wparam, lparam);
        return DefWindowProcA(window, message, wparam, lparam);
    }
}
