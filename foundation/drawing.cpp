// Edges, middles and transparent bitmaps in the manner of the system's own drawing, recolouring of
// bitmaps to the system colours, and the wheel's lines per notch.
// Relies on: GDI only; pens and brushes made here are deleted before returning.
#include "foundation/drawing.h"

namespace {

// The two colours of one edge line: the top and left sides, and the bottom and right sides.
struct EdgeColours {
    int top_left;
    int bottom_right;
};

EdgeColours outer_colours(UINT edge, bool soft) {
    if (edge & OS_EDGE_RAISEDOUTER)
        return {soft ? COLOR_BTNHIGHLIGHT : COLOR_3DLIGHT, COLOR_3DDKSHADOW};
    return {soft ? COLOR_3DDKSHADOW : COLOR_BTNSHADOW, COLOR_BTNHIGHLIGHT};
}

EdgeColours inner_colours(UINT edge, bool soft) {
    if (edge & OS_EDGE_RAISEDINNER)
        return {soft ? COLOR_3DLIGHT : COLOR_BTNHIGHLIGHT, COLOR_BTNSHADOW};
    return {soft ? COLOR_BTNSHADOW : COLOR_3DDKSHADOW, COLOR_3DLIGHT};
}

void fill(HDC dc, int left, int top, int right, int bottom, COLORREF colour) {
    if (right <= left || bottom <= top)
        return;
    RECT r{left, top, right, bottom};
    HBRUSH brush = CreateSolidBrush(colour);
    FillRect(dc, &r, brush);
    DeleteObject(brush);
}

// One ring of an edge: the left and top lines first, then the right and bottom lines over the
// full length, so the two far corners take the bottom-right colour. The drawn sides move in.
void draw_ring(HDC dc, RECT& r, EdgeColours colours, UINT sides) {
    COLORREF tl = GetSysColor(colours.top_left);
    COLORREF br = GetSysColor(colours.bottom_right);
    if (sides & OS_SIDE_LEFT)
        fill(dc, r.left, r.top, r.left + 1, r.bottom, tl);
    if (sides & OS_SIDE_TOP)
        fill(dc, r.left, r.top, r.right, r.top + 1, tl);
    if (sides & OS_SIDE_RIGHT)
        fill(dc, r.right - 1, r.top, r.right, r.bottom, br);
    if (sides & OS_SIDE_BOTTOM)
        fill(dc, r.left, r.bottom - 1, r.right, r.bottom, br);
    if (sides & OS_SIDE_LEFT)
        ++r.left;
    if (sides & OS_SIDE_TOP)
        ++r.top;
    if (sides & OS_SIDE_RIGHT)
        --r.right;
    if (sides & OS_SIDE_BOTTOM)
        --r.bottom;
}

COLORREF draw_colour(COLORREF colour, UINT flags) {
    if (flags & OS_DRAW_BLACK)
        return RGB(0, 0, 0);
    if (flags & OS_DRAW_WHITE)
        return RGB(255, 255, 255);
    if (flags & OS_DRAW_SYSCOLOR)
        return GetSysColor(static_cast<int>(colour));
    return colour;
}

bool is_palette_dib(HBITMAP bitmap, DIBSECTION& dib) {
    return GetObjectA(bitmap, sizeof dib, &dib) == sizeof dib && dib.dsBm.bmBitsPixel <= 8;
}

// Recolours through the colour table of a palette DIB section, or through 32-bit pixels.
void recolour(HBITMAP bitmap, const COLORREF* from, const COLORREF* to, int count) {
    if (!bitmap || count <= 0)
        return;
    HDC screen = GetDC(nullptr);
    DIBSECTION dib{};
    if (is_palette_dib(bitmap, dib)) {
        HDC mem = CreateCompatibleDC(screen);
        HGDIOBJ old = SelectObject(mem, bitmap);
        RGBQUAD table[256];
        UINT n = GetDIBColorTable(mem, 0, 256, table);
        for (UINT e = 0; e < n; ++e) {
            COLORREF c = RGB(table[e].rgbRed, table[e].rgbGreen, table[e].rgbBlue);
            for (int i = 0; i < count; ++i) {
                if (c == from[i]) {
                    table[e] = {GetBValue(to[i]), GetGValue(to[i]), GetRValue(to[i]), 0};
                    break;
                }
            }
        }
        SetDIBColorTable(mem, 0, n, table);
        SelectObject(mem, old);
        DeleteDC(mem);
        ReleaseDC(nullptr, screen);
        return;
    }
    BITMAP bm{};
    if (!GetObjectA(bitmap, sizeof bm, &bm) || bm.bmWidth <= 0 || bm.bmHeight <= 0) {
        ReleaseDC(nullptr, screen);
        return;
    }
    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof info.bmiHeader;
    info.bmiHeader.biWidth = bm.bmWidth;
    info.bmiHeader.biHeight = -bm.bmHeight;
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    info.bmiHeader.biCompression = BI_RGB;
    const size_t pixels = static_cast<size_t>(bm.bmWidth) * static_cast<size_t>(bm.bmHeight);
    auto* bits = static_cast<DWORD*>(HeapAlloc(GetProcessHeap(), 0, pixels * 4));
    if (bits && GetDIBits(screen, bitmap, 0, bm.bmHeight, bits, &info, DIB_RGB_COLORS)) {
        for (size_t p = 0; p < pixels; ++p) {
            DWORD px = bits[p] & 0x00FFFFFF;  // 0x00RRGGBB
            COLORREF c = RGB((px >> 16) & 0xFF, (px >> 8) & 0xFF, px & 0xFF);
            for (int i = 0; i < count; ++i) {
                if (c == from[i]) {
                    bits[p] = (GetRValue(to[i]) << 16) | (GetGValue(to[i]) << 8) | GetBValue(to[i]);
                    break;
                }
            }
        }
        SetDIBits(screen, bitmap, 0, bm.bmHeight, bits, &info, DIB_RGB_COLORS);
    }
    if (bits)
        HeapFree(GetProcessHeap(), 0, bits);
    ReleaseDC(nullptr, screen);
}

// The old wheel driver's window and its registered message.
constexpr const char* kWheelDriverClass = "MouseZ";
constexpr const char* kWheelDriverTitle = "Magellan MSWHEEL";
constexpr const char* kWheelScrollLinesMessage = "MSH_SCROLL_LINES_MSG";
constexpr const char* kWheelRollMessage = "MSWHEEL_ROLLMSG";

}  // namespace

extern "C" {

void QWAPI osDrawEdge3D(HDC dc, const RECT* rect, UINT edge, UINT sides) {
    if (!dc || !rect)
        return;
    RECT r = *rect;
    const bool soft = (sides & OS_EDGE_SOFT) != 0;
    const UINT which = sides & OS_SIDE_ALL;
    if (edge & (OS_EDGE_RAISEDOUTER | OS_EDGE_SUNKENOUTER))
        draw_ring(dc, r, outer_colours(edge, soft), which);
    if (edge & (OS_EDGE_RAISEDINNER | OS_EDGE_SUNKENINNER))
        draw_ring(dc, r, inner_colours(edge, soft), which);
    if (sides & OS_EDGE_MIDDLE)
        fill(dc, r.left, r.top, r.right, r.bottom, GetSysColor(COLOR_BTNFACE));
}

void QWAPI osDrawEdge2D(HDC dc, const RECT* rect, COLORREF colour, UINT flags) {
    if (!dc || !rect)
        return;
    HPEN made = nullptr;
    HGDIOBJ pen;
    if (flags & OS_DRAW_BLACK)
        pen = GetStockObject(BLACK_PEN);
    else if (flags & OS_DRAW_WHITE)
        pen = GetStockObject(WHITE_PEN);
    else
        pen = made = CreatePen(PS_SOLID, 1, draw_colour(colour, flags));
    HGDIOBJ old = SelectObject(dc, pen);
    const RECT& r = *rect;
    POINT prev;
    if ((flags & OS_SIDE_ALL) == OS_SIDE_ALL) {
        POINT frame[5] = {{r.left, r.top}, {r.right - 1, r.top}, {r.right - 1, r.bottom - 1},
                          {r.left, r.bottom - 1}, {r.left, r.top}};
        Polyline(dc, frame, 5);
    } else {
        // LineTo leaves out its last point, so each line ends one past the far side.
        if (flags & OS_SIDE_LEFT) {
            MoveToEx(dc, r.left, r.top, &prev);
            LineTo(dc, r.left, r.bottom);
        }
        if (flags & OS_SIDE_TOP) {
            MoveToEx(dc, r.left, r.top, &prev);
            LineTo(dc, r.right, r.top);
        }
        if (flags & OS_SIDE_RIGHT) {
            MoveToEx(dc, r.right - 1, r.top, &prev);
            LineTo(dc, r.right - 1, r.bottom);
        }
        if (flags & OS_SIDE_BOTTOM) {
            MoveToEx(dc, r.left, r.bottom - 1, &prev);
            LineTo(dc, r.right, r.bottom - 1);
        }
    }
    SelectObject(dc, old);
    if (made)
        DeleteObject(made);
}

void QWAPI osDrawMiddle(HDC dc, const RECT* rect, COLORREF colour, UINT flags, int inset) {
    if (!dc || !rect)
        return;
    RECT r = *rect;
    if (flags & OS_SIDE_LEFT)
        r.left += inset;
    if (flags & OS_SIDE_TOP)
        r.top += inset;
    if (flags & OS_SIDE_RIGHT)
        r.right -= inset;
    if (flags & OS_SIDE_BOTTOM)
        r.bottom -= inset;
    fill(dc, r.left, r.top, r.right, r.bottom, draw_colour(colour, flags));
}

void QWAPI osDrawTransparentBitmap(HDC dc, HBITMAP bitmap, int x, int y, COLORREF transparent) {
    BITMAP bm{};
    if (!dc || !bitmap || !GetObjectA(bitmap, sizeof bm, &bm))
        return;
    HDC src = CreateCompatibleDC(dc);
    HDC mask_dc = CreateCompatibleDC(dc);
    HBITMAP mask = CreateBitmap(bm.bmWidth, bm.bmHeight, 1, 1, nullptr);
    HGDIOBJ old_src = SelectObject(src, bitmap);
    HGDIOBJ old_mask = SelectObject(mask_dc, mask);
    // The mask is white where the bitmap has the transparent colour.
    COLORREF old_src_bk = SetBkColor(src, transparent);
    BitBlt(mask_dc, 0, 0, bm.bmWidth, bm.bmHeight, src, 0, 0, SRCCOPY);
    SetBkColor(src, old_src_bk);
    // dest ^ src, AND mask (opaque part to black), ^ src: the opaque part becomes src, the rest
    // stays dest. A monochrome source maps 1 to the target's background and 0 to its text colour.
    COLORREF old_bk = SetBkColor(dc, RGB(255, 255, 255));
    COLORREF old_text = SetTextColor(dc, RGB(0, 0, 0));
    BitBlt(dc, x, y, bm.bmWidth, bm.bmHeight, src, 0, 0, SRCINVERT);
    BitBlt(dc, x, y, bm.bmWidth, bm.bmHeight, mask_dc, 0, 0, SRCAND);
    BitBlt(dc, x, y, bm.bmWidth, bm.bmHeight, src, 0, 0, SRCINVERT);
    SetBkColor(dc, old_bk);
    SetTextColor(dc, old_text);
    SelectObject(mask_dc, old_mask);
    SelectObject(src, old_src);
    DeleteObject(mask);
    DeleteDC(mask_dc);
    DeleteDC(src);
}

int QWAPI shBitmapColor(void*, void*, HBITMAP bitmap, int index, int sys_colour) {
    HDC screen = GetDC(nullptr);
    DIBSECTION dib{};
    if (bitmap && index >= 0 && index < 256 && is_palette_dib(bitmap, dib)) {
        HDC mem = CreateCompatibleDC(screen);
        HGDIOBJ old = SelectObject(mem, bitmap);
        COLORREF c = GetSysColor(sys_colour);
        RGBQUAD entry{GetBValue(c), GetGValue(c), GetRValue(c), 0};
        SetDIBColorTable(mem, static_cast<UINT>(index), 1, &entry);
        SelectObject(mem, old);
        DeleteDC(mem);
    }
    return ReleaseDC(nullptr, screen);
}

void QWAPI shBitmapColorMap(void*, void*, HBITMAP bitmap, const COLORREF* from, const COLORREF* to,
                            int count) {
    if (from && to)
        recolour(bitmap, from, to, count);
}

void QWAPI shBitmapColorMap3D(void*, void*, HBITMAP bitmap) {
    const COLORREF from[3] = {RGB(0x80, 0x80, 0x80), RGB(0xC0, 0xC0, 0xC0), RGB(0xDF, 0xDF, 0xDF)};
    const COLORREF to[3] = {GetSysColor(COLOR_BTNSHADOW), GetSysColor(COLOR_BTNFACE),
                            GetSysColor(COLOR_BTNHIGHLIGHT)};
    recolour(bitmap, from, to, 3);
}

int QWAPI shMouseWheelScrollLines(void) {
    if (GetSystemMetrics(SM_MOUSEWHEELPRESENT)) {
        UINT lines = 0;
        if (SystemParametersInfoA(SPI_GETWHEELSCROLLLINES, 0, &lines, 0))
            return static_cast<int>(lines);
    }
    HWND driver = FindWindowA(kWheelDriverClass, kWheelDriverTitle);
    UINT message = RegisterWindowMessageA(kWheelScrollLinesMessage);
    if (driver && message)
        return static_cast<int>(SendMessageA(driver, message, 0, 0));
    return -1;
}

// The wheel driver of older systems posts its own registered message; it reaches the window
// with the focus as the standard wheel message, the delta in the high word.
int QWAPI shMouseWheelMessageFilter(MSG* msg)
{
    static const UINT roll = RegisterWindowMessageA(kWheelRollMessage);
    if (!msg || !roll || msg->message != roll)
        return 0;
    HWND target = GetFocus();
    if (!target)
        target = msg->hwnd;
    if (!target)
        return 0;
    WORD keys = 0;
    if (GetKeyState(VK_CONTROL) < 0)
        keys |= MK_CONTROL;
    if (GetKeyState(VK_SHIFT) < 0)
        keys |= MK_SHIFT;
    SendMessageA(target, WM_MOUSEWHEEL, MAKEWPARAM(keys, static_cast<WORD>(static_cast<short>(msg->wParam))),
                 msg->lParam);
    return 1;
}

}  // extern "C"
