// The colour well: "Well32_90", the owner-made window beside a toolbar's colour button that keeps
// the focus, and "QWWellChild90", its pop-up grid of 66 colour cells (plain, custom, named and
// system colours, "Transparent" when the owner allows it) with a tip per cell. A choice sets the
// button's colour and notifies the owner. Relies on the toolbar set and the controls' texts.
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <algorithm>

#include "controls/class_registry.h"
#include "controls/hooks.h"
#include "controls/later_classes.h"
#include "controls/messages.h"
#include "controls/toolbar.h"
#include "foundation/foundation.h"

using namespace qw::controls::toolbar;

namespace {

constexpr int kCells = 66;
constexpr int kTransparentCell = 65;
constexpr int kFirstCustom = 20, kCustomCount = 16;
constexpr UINT kHoverTimerMs = 300;
constexpr int kTipSize = 80;
constexpr unsigned long kCustomBit = 0x1000000UL;

struct Cell {
    unsigned long value;
    WORD tip;
};

// The stored colour of every cell and the id of its tip.
constexpr Cell kTable[kCells] = {
    {0x000000, 600}, {0xFFFFFF, 601}, {0x0000FF, 602}, {0xFF00FF, 603}, {0x00FF00, 604}, {0x00FFFF, 605},
    {0xFF0000, 606}, {0xFFFF00, 607}, {0x000080, 608}, {0x800080, 609}, {0x008000, 610}, {0x008080, 611},
    {0x800000, 612}, {0x808000, 613}, {0x808080, 614}, {0xC0C0C0, 615}, {0xC0DCC0, 616}, {0xF0CAA6, 617},
    {0xF0FBFF, 618}, {0xA4A0A0, 619},
    {kCustomBit, 620}, {kCustomBit, 620}, {kCustomBit, 620}, {kCustomBit, 620}, {kCustomBit, 620},
    {kCustomBit, 620}, {kCustomBit, 620}, {kCustomBit, 620}, {kCustomBit, 620}, {kCustomBit, 620},
    {kCustomBit, 620}, {kCustomBit, 620}, {kCustomBit, 620}, {kCustomBit, 620}, {kCustomBit, 620},
    {kCustomBit, 620},
    {0x40000000, 621}, {0x2000000, 622}, {0x10000000, 623}, {0x4000000, 624},
    {0x8000000 + 0, 625}, {0x8000000 + 1, 626}, {0x8000000 + 2, 627}, {0x8000000 + 3, 628},
    {0x8000000 + 4, 629}, {0x8000000 + 6, 630}, {0x8000000 + 7, 631}, {0x8000000 + 9, 632},
    {0x8000000 + 10, 633}, {0x8000000 + 11, 634}, {0x8000000 + 13, 635}, {0x8000000 + 14, 636},
    {0x8000000 + 16, 637}, {0x8000000 + 17, 638}, {0x8000000 + 18, 639}, {0x8000000 + 19, 640},
    {0x8000000 + 20, 641}, {0x8000000 + 21, 642}, {0x8000000 + 22, 643}, {0x8000000 + 23, 644},
    {0x8000000 + 24, 645},
    {0x8000000 + 128, 646}, {0x8000000 + 129, 647}, {0x8000000 + 130, 648}, {0x8000000 + 131, 649},
    {0x20FFFFFF, 650},
};

char g_letters[kCells + 1];  // string 1022, loaded at registration
int g_hot_cell = -1;          // process-wide, as the pop-up's hover
int g_hot_flag = 0;
int g_last_selected = -1;

struct Well {
    HWND window, popup, tooltip;
    HFONT font;
    RECT cells[kCells];
    SIZE popup_size;
    int selected;
    int capture;
    int offer_transparent;
    ToolBar* set;
    HWND owner;
    WORD id;
    RECT button;
    WORD alignment;
    unsigned long colour;
    unsigned long custom[kCustomCount];
    char tip[kTipSize];
};

Well* well_of(HWND window) { return reinterpret_cast<Well*>(GetWindowLongPtrA(window, 0)); }

int offered(const Well* w) { return w->offer_transparent ? kCells : kCells - 1; }

unsigned long cell_value(const Well* w, int i)
{
    if (i >= kFirstCustom && i < kFirstCustom + kCustomCount)
        return kCustomBit | (w->custom[i - kFirstCustom] & 0xFFFFFF);
    return kTable[i].value;
}

COLORREF resolve(unsigned long value)
{
    if (auto hook = controls_hooks().rows().color_resolve)
        return hook(value);
    if (value & 0x8000000UL)
        return GetSysColor(static_cast<int>(value & 0xFFFFFF) & 0x1F);
    if (value & 0x40000000UL)
        return GetSysColor(COLOR_WINDOW);
    if (value & 0x2000000UL)
        return GetSysColor(COLOR_WINDOWTEXT);
    if (value & 0x10000000UL)
        return GetSysColor(COLOR_APPWORKSPACE);
    if (value & 0x4000000UL)
        return GetSysColor(COLOR_BTNFACE);
    return value & 0xFFFFFF;
}

void read_custom_colours(Well* w)
{
    for (int i = 0; i < kCustomCount; ++i) {
        char key[16], text[32];
        snprintf(key, sizeof key, "color%d", i + 1);
        GetProfileStringA("colors", key, "16777215", text, sizeof text);
        w->custom[i] = strtoul(text, nullptr, 10) & 0xFFFFFF;
    }
}

int cell_at(const Well* w, POINT p)
{
    for (int i = 0; i < offered(w); ++i)
        if (PtInRect(&w->cells[i], p))
            return i;
    return -1;
}

int cell_of_colour(const Well* w, unsigned long colour)
{
    for (int i = 0; i < offered(w); ++i)
        if (cell_value(w, i) == colour)
            return i;
    return -1;
}

void paint_cell(Well* w, HDC dc, int i)
{
    RECT r = w->cells[i];
    RECT frame = r;
    InflateRect(&frame, -1, -1);
    FrameRect(dc, &frame, GetSysColorBrush(COLOR_BTNSHADOW));
    RECT middle = frame;
    InflateRect(&middle, -1, -1);
    COLORREF colour = resolve(cell_value(w, i));
    HBRUSH brush = CreateSolidBrush(colour);
    FillRect(dc, &middle, brush);
    DeleteObject(brush);
    char letter = g_letters[i];
    if (letter && letter != ' ') {
        HGDIOBJ old = SelectObject(dc, w->font);
        SetBkMode(dc, TRANSPARENT);
        bool light = GetRValue(colour) > 128 || GetGValue(colour) > 128 || GetBValue(colour) > 128;
        SetTextColor(dc, light ? RGB(0, 0, 0) : RGB(255, 255, 255));
        DrawTextA(dc, &letter, 1, &middle, DT_CENTER | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX);
        SelectObject(dc, old);
    }
    if (i == w->selected) {
        RECT outer = r;
        InflateRect(&outer, 2, 2);
        HBRUSH pattern = w->set && w->set->checked_brush ? w->set->checked_brush : GetSysColorBrush(COLOR_BTNHIGHLIGHT);
        FrameRect(dc, &outer, pattern);
        InflateRect(&outer, -1, -1);
        FrameRect(dc, &outer, pattern);
        osDrawEdge3D(dc, &r, OS_EDGE_SUNKENOUTER, OS_SIDE_ALL);
    }
}

void paint_hot(Well* w, int i, bool on)
{
    if (i < 0 || !w->popup)
        return;
    HDC dc = GetDC(w->popup);
    RECT r = w->cells[i];
    InflateRect(&r, 2, 2);
    if (on) {
        FrameRect(dc, &r, GetSysColorBrush(i == w->selected ? COLOR_BTNFACE : COLOR_BTNHIGHLIGHT));
        RECT edge = w->cells[i];
        osDrawEdge3D(dc, &edge, OS_EDGE_RAISEDINNER, OS_SIDE_ALL);
    } else {
        FrameRect(dc, &r, GetSysColorBrush(COLOR_BTNFACE));
        paint_cell(w, dc, i);
    }
    ReleaseDC(w->popup, dc);
}

void select_cell(Well* w, int i)
{
    if (i == w->selected)
        return;
    int old = w->selected;
    w->selected = i;
    if (w->popup) {
        RECT r;
        if (old >= 0) {
            r = w->cells[old];
            InflateRect(&r, 3, 3);
            InvalidateRect(w->popup, &r, TRUE);
        }
        r = w->cells[i];
        InflateRect(&r, 3, 3);
        InvalidateRect(w->popup, &r, TRUE);
    }
}

LRESULT OnWellCreate(HWND window, const CREATESTRUCTA* create)
{
    const auto* description = static_cast<const QWWELL_CREATE*>(create->lpCreateParams);
    auto* w = static_cast<Well*>(HeapAlloc(GetProcessHeap(), HEAP_ZERO_MEMORY, sizeof(Well)));
    if (!w || !description) {
        if (w)
            HeapFree(GetProcessHeap(), 0, w);
        return -1;
    }
    SetWindowLongPtrA(window, 0, reinterpret_cast<LONG_PTR>(w));
    w->window = window;
    w->set = description->set;
    w->owner = description->owner;
    w->id = description->id;
    w->button = description->button;
    w->alignment = description->alignment;
    w->offer_transparent = 1;
    w->selected = -1;
    read_custom_colours(w);
    long colour = FN_ToolItemGetColor(w->set, w->owner, w->id);
    w->colour = colour == -1 ? description->colour : static_cast<unsigned long>(colour);
    NMHDR open{window, static_cast<UINT_PTR>(GetDlgCtrlID(window)), static_cast<UINT>(QWTBN_WELLOPEN)};
    if (w->owner && SendMessageA(w->owner, WM_NOTIFY, open.idFrom, reinterpret_cast<LPARAM>(&open)))
        w->offer_transparent = 0;
    w->selected = cell_of_colour(w, w->colour);
    g_last_selected = w->selected;
    LOGFONTA font{};
    HDC screen = GetDC(nullptr);
    font.lfHeight = -MulDiv(6, GetDeviceCaps(screen, LOGPIXELSY), 72);
    strcpy(font.lfFaceName, "Small Fonts");
    w->font = shCreateFontIndirect(&font);
    // a: the largest extent of the letters in that font.
    HGDIOBJ old = SelectObject(screen, w->font);
    int a = 0;
    for (int i = 0; i < kCells; ++i) {
        SIZE s{};
        GetTextExtentPoint32A(screen, &g_letters[i], 1, &s);
        a = std::max({a, static_cast<int>(s.cx), static_cast<int>(s.cy)});
    }
    SelectObject(screen, old);
    ReleaseDC(nullptr, screen);
    for (int i = 0; i < kCells; ++i) {
        int x = 4 + (i % 10) * (a + 10), y = 4 + (i / 10) * (a + 10);
        w->cells[i] = {x, y, x + a + 6, y + a + 6};
    }
    w->popup_size = {10 * a + 104, 7 * a + 74};
    w->popup = CreateWindowExA(WS_EX_TOOLWINDOW, QW_WELL_CHILD_CLASS, "", WS_POPUP, 0, 0, w->popup_size.cx,
                               w->popup_size.cy, nullptr, nullptr, qw::controls::module_instance(), w);
    if (!w->popup)
        return -1;
    POINT at = qw::controls::toolbar::popup_position(w->button, w->popup_size, w->alignment);
    SetWindowPos(w->popup, HWND_TOP, at.x, at.y, 0, 0, SWP_NOSIZE | SWP_NOACTIVATE | SWP_SHOWWINDOW);
    SetFocus(window);
    FN_ToolBarSetDropDown(w->set, window);
    w->tooltip = CreateWindowExA(0, QW_TOOLTIP_CLASS, "", WS_POPUP | TTS_ALWAYSTIP, 0, 0, 0, 0, w->popup, nullptr,
                                 qw::controls::module_instance(), nullptr);
    if (w->tooltip)
        for (int i = 0; i < offered(w); ++i) {
            TOOLINFOA info{};
            info.cbSize = TTTOOLINFOA_V1_SIZE;
            info.hwnd = w->popup;
            info.uId = i;
            info.rect = w->cells[i];
            info.lpszText = LPSTR_TEXTCALLBACKA;
            SendMessageA(w->tooltip, TTM_ADDTOOLA, 0, reinterpret_cast<LPARAM>(&info));
        }
    return 0;
}

void close_well(HWND window)
{
    DestroyWindow(window);
}

void choose(Well* w, int i)
{
    unsigned long value = cell_value(w, i);
    w->selected = i;
    g_last_selected = i;
    FN_ToolItemSetColor(w->set, w->owner, w->id, value);
    QWTOOLBAR_NMCOLOR note{};
    note.hdr.hwndFrom = w->window;
    note.hdr.idFrom = GetDlgCtrlID(w->window);
    note.hdr.code = static_cast<UINT>(QWTBN_COLORCLICK);
    note.colour = value;
    if (w->owner)
        SendMessageA(w->owner, WM_NOTIFY, note.hdr.idFrom, reinterpret_cast<LPARAM>(&note));
}

LRESULT popup_mouse(HWND popup, Well* w, UINT message, WPARAM wparam, LPARAM lparam)
{
    if (w->tooltip) {
        MSG msg{popup, message, wparam, lparam, 0, {}};
        SendMessageA(w->tooltip, TTM_RELAYEVENT, 0, reinterpret_cast<LPARAM>(&msg));
    }
    POINT p = {static_cast<short>(LOWORD(lparam)), static_cast<short>(HIWORD(lparam))};
    int i = cell_at(w, p);
    switch (message) {
    case WM_MOUSEMOVE:
        if (w->capture) {
            if (i >= 0)
                select_cell(w, i);
        } else if (i != g_hot_cell) {
            if (g_hot_flag)
                paint_hot(w, g_hot_cell, false);
            g_hot_cell = i;
            g_hot_flag = i >= 0;
            if (i >= 0) {
                paint_hot(w, i, true);
                SetTimer(popup, 0, kHoverTimerMs, nullptr);
            }
        }
        return 0;
    case WM_LBUTTONDOWN:
        if (i >= 0) {
            select_cell(w, i);
            SetCapture(popup);
            w->capture = 1;
        }
        return 0;
    case WM_LBUTTONUP:
        if (w->capture) {
            w->capture = 0;
            ReleaseCapture();
        }
        if (i >= 0)
            choose(w, i);
        PostMessageA(w->window, WM_CLOSE, 0, 0);
        return 0;
    default:
        return 0;
    }
}

}  // namespace

extern "C" {

int QWAPI QWColorWell_Register(void)
{
    HINSTANCE module = qw::controls::module_instance();
    memset(g_letters, ' ', kCells);
    char letters[kCells + 2] = "";
    if (LoadStringA(module, QWC_STRING_CELL_LETTERS, letters, sizeof letters) > 0)
        memcpy(g_letters, letters, std::min<size_t>(strlen(letters), kCells));
    g_letters[kCells] = 0;
    return register_popup_classes(QW_WELL_CLASS, QWWellProc, QW_WELL_CHILD_CLASS, QWWellChildProc) ? 1 : 0;
}

void QWAPI QWColorWell_Unregister(void) { unregister_popup_classes(QW_WELL_CLASS, QW_WELL_CHILD_CLASS); }

LRESULT CALLBACK QWWellProc(HWND window, UINT message, WPARAM wparam, LPARAM lparam)
{
    Well* w = well_of(window);
    switch (message) {
    case WM_CREATE:
        return OnWellCreate(window, reinterpret_cast<CREATESTRUCTA*>(lparam));
    case WM_KILLFOCUS:
        if (w && reinterpret_cast<HWND>(wparam) != window) {
            if (w->capture && GetCapture() == w->popup)
                ReleaseCapture();
            close_well(window);
        }
        return 0;
    case WM_CLOSE:
        close_well(window);
        return 0;
    case WM_DESTROY:
        if (w) {
            FN_ToolBarSetDropDown(w->set, nullptr);
            if (w->popup)
                DestroyWindow(w->popup);
            if (w->tooltip)
                DestroyWindow(w->tooltip);
            w->popup = w->tooltip = nullptr;
        }
        return 0;
    case WM_NCDESTROY:
        if (w) {
            if (w->font)
                DeleteObject(w->font);
            HeapFree(GetProcessHeap(), 0, w);
            SetWindowLongPtrA(window, 0, 0);
        }
        break;
    default:
        break;
    }
    return DefWindowProcA(window, message, wparam, lparam);
}

LRESULT CALLBACK QWWellChildProc(HWND window, UINT message, WPARAM wparam, LPARAM lparam)
{
    if (message == WM_CREATE) {
        auto* create = reinterpret_cast<CREATESTRUCTA*>(lparam);
        SetWindowLongPtrA(window, 0, reinterpret_cast<LONG_PTR>(create->lpCreateParams));
        return 0;
    }
    Well* w = well_of(window);
    if (!w)
        return DefWindowProcA(window, message, wparam, lparam);
    switch (message) {
    case WM_PAINT: {
        PAINTSTRUCT ps;
        HDC dc = BeginPaint(window, &ps);
        for (int i = 0; i < offered(w); ++i)
            paint_cell(w, dc, i);
        RECT client;
        GetClientRect(window, &client);
        osDrawEdge3D(dc, &client, OS_EDGE_RAISEDINNER, OS_SIDE_ALL);
        EndPaint(window, &ps);
        return 0;
    }
    case WM_MOUSEMOVE:
    case WM_LBUTTONDOWN:
    case WM_LBUTTONUP:
        return popup_mouse(window, w, message, wparam, lparam);
    case WM_TIMER: {
        POINT p;
        GetCursorPos(&p);
        RECT r;
        GetWindowRect(window, &r);
        if (!PtInRect(&r, p)) {
            KillTimer(window, 0);
            if (g_hot_flag)
                paint_hot(w, g_hot_cell, false);
            g_hot_cell = -1;
            g_hot_flag = 0;
        }
        return 0;
    }
    case WM_NOTIFY: {
        auto* info = reinterpret_cast<NMTTDISPINFOA*>(lparam);
        if (info->hdr.code == TTN_NEEDTEXTA && info->hdr.idFrom < kCells) {
            w->tip[0] = 0;
            LoadStringA(qw::controls::module_instance(), kTable[info->hdr.idFrom].tip, w->tip, kTipSize);
            info->lpszText = w->tip;
        }
        return 0;
    }
    case WM_DESTROY:
        KillTimer(window, 0);
        g_hot_cell = -1;
        g_hot_flag = 0;
        SetWindowLongPtrA(window, 0, 0);
        return 0;
    default:
        break;
    }
    return DefWindowProcA(window, message, wparam, lparam);
}

}  // extern "C"
