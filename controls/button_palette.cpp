// The button palette: "CPalette32_90", the owner-made window beside a toolbar's drop-down button
// that keeps the focus, and "QWCPaletteChild90", its pop-up of toolbar buttons read from the
// creator's settings ("Palettes\Palette1", values "000" upwards). A choice puts its command and
// caption on the drop-down button, presses it and sends the command to the owner. Relies on the
// toolbar set's painter, tooltip and item operations.
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <algorithm>

#include "controls/class_registry.h"
#include "controls/later_classes.h"
#include "controls/toolbar.h"
#include "foundation/foundation.h"

using namespace qw::controls::toolbar;

namespace {

const GUID kSettingsIid = {0x00E541AC, 0xAF00, 0x11D1, {0xBB, 0x3E, 0x00, 0x00, 0x86, 0x09, 0x5D, 0xDA}};
constexpr const char* kPaletteKey = "Palettes\\Palette1";
constexpr DWORD kReadAccess = 0x20019;  // KEY_READ
constexpr int kMaxEntries = 1000;
constexpr int kGrowth = 16;
constexpr int kColumns = 4;
constexpr int kValueSize = 1024;
constexpr UINT kHoverTimerMs = 300;

// The four strings are copies on the process heap, released with free_text when the owner window
// goes. rect is the button's place in the popup's client area, filled in by OnPaletteCreate once
// the number of entries is known.
struct Entry {
    char* marker;
    char* name;
    char* command;
    char* text;
    RECT rect;
};

// Both windows keep the address of this one record in their extra bytes, and the owner window
// frees it in WM_NCDESTROY. settings is a counted reference and entries a heap block, both given
// up there; set, owner and tooltip are borrowed. selected is the pressed button and hot the one
// with the hover edge, -1 for none.
struct Palette {
    IUnknown* settings;
    ToolBar* set;
    HWND window, popup, tooltip, owner;
    int count, capacity;
    int columns;
    int selected, hot, hot_flag;
    int capture, closing;
    WORD id;
    RECT button;
    WORD alignment;
    char name[41];
    Entry* entries;
};

Palette* palette_of(HWND window) { return reinterpret_cast<Palette*>(GetWindowLongPtrA(window, 0)); }

char* copy_text(const char* begin, const char* end)
{
    size_t n = static_cast<size_t>(end - begin);
    auto* text = static_cast<char*>(HeapAlloc(GetProcessHeap(), 0, n + 1));
    if (text) {
        memcpy(text, begin, n);
        text[n] = 0;
    }
    return text;
}

void free_text(char* text)
{
    if (text)
        HeapFree(GetProcessHeap(), 0, text);
}

// The next comma-separated field of a settings value; an exhausted value gives empty fields.
const char* next_field(const char* p, const char** end)
{
    const char* comma = strchr(p, ',');
    *end = comma ? comma : p + strlen(p);
    return p;
}

// A value is outside input: fields it lacks are empty, and a command that is not a number is 0.
bool parse_entry(const char* value, Entry* entry)
{
    const char* end;
    const char* marker = next_field(value, &end);
    entry->marker = copy_text(marker, end);
    // Step over the comma only if there was one; at the terminator rest stays put, so later fields
    // come out empty instead of reading past the string. "2,New,100,New file" gives marker "2",
    // name "New", command "100" and text "New file".
    const char* rest = *end ? end + 1 : end;
    // A marker that could not be copied compares as empty here; the return at the end then rejects
    // the entry.
    if (strcmp(entry->marker ? entry->marker : "", "2") == 0) {
        const char* name = next_field(rest, &end);
        entry->name = copy_text(name, end);
        rest = *end ? end + 1 : end;
        const char* command = next_field(rest, &end);
        entry->command = copy_text(command, end);
        rest = *end ? end + 1 : end;
        const char* text = next_field(rest, &end);
        entry->text = copy_text(text, end);
    } else {
        // With another marker the whole rest is the name, commas included: "1,A,B" gives the name
        // "A,B".
        entry->name = copy_text(rest, rest + strlen(rest));
        entry->command = copy_text("0", "0" + 1);
        entry->text = copy_text("", "");
    }
    return entry->marker && entry->name && entry->command && entry->text;
}

// The result has to fit the 16 bits that MAKEWPARAM and a toolbar item's id leave for it. "100"
// gives 100; "12a", "-5" and "70000" give 0, as does a number too large for long, which strtol
// clamps.
int command_of(const Entry& e)
{
    if (!e.command || !*e.command)
        return 0;
    char* end = nullptr;
    long value = strtol(e.command, &end, 10);
    if (*end || value < 0 || value > 0xFFFF)
        return 0;
    return static_cast<int>(value);
}

void read_entries(Palette* p)
{
    if (!p->settings)
        return;
    // This interface pointer lives only for the reading and is released below whether or not the
    // key opens; the record's own reference is separate.
    IQWSettings* settings = nullptr;
    if (FAILED(p->settings->QueryInterface(kSettingsIid, reinterpret_cast<void**>(&settings))) || !settings)
        return;
    if (SUCCEEDED(settings->OpenKey(kPaletteKey, kReadAccess))) {
        char value[kValueSize];
        for (int i = 0; i < kMaxEntries; ++i) {
            char name[8];
            snprintf(name, sizeof name, "%03d", i);
            value[0] = 0;
            // The first name that cannot be read ends the list, so a gap hides what follows: with
            // "000", "001" and "003" present, two entries are read.
            if (FAILED(settings->ReadString(name, value, sizeof value)))
                break;
            value[sizeof value - 1] = 0;
            if (p->count == p->capacity) {
                int grown = p->capacity + kGrowth;
                // The block grows by 16 entries at a time and the added part is zeroed. The result
                // goes to a local first, because a failed HeapReAlloc leaves the old block valid
                // and the entries read so far must stay reachable.
                void* block = p->entries
                                  ? HeapReAlloc(GetProcessHeap(), HEAP_ZERO_MEMORY, p->entries, sizeof(Entry) * grown)
                                  : HeapAlloc(GetProcessHeap(), HEAP_ZERO_MEMORY, sizeof(Entry) * grown);
                if (!block)
                    break;
                p->entries = static_cast<Entry*>(block);
                p->capacity = grown;
            }
            if (!parse_entry(value, &p->entries[p->count]))
                break;
            // Counting after a successful parse means that the entries below count have four
            // non-null strings, which the painting, tooltip and release code uses without a check.
            ++p->count;
        }
    }
    settings->Release();
}

// The frame's menu is asked first, and a greyed command there settles it; otherwise the toolbar
// decides. Both are asked at the time of the call, so a change of state shows at the next paint or
// mouse message.
bool disabled(const Palette* p, int i)
{
    int id = command_of(p->entries[i]);
    if (p->set && p->set->frame)
        if (HMENU menu = GetMenu(p->set->frame)) {
            UINT state = GetMenuState(menu, id, MF_BYCOMMAND);
            // GetMenuState answers -1 for a command the menu lacks. That value has all bits set
            // and would pass for greyed without the first test.
            if (state != static_cast<UINT>(-1) && (state & (MF_GRAYED | MF_DISABLED)))
                return true;
        }
    return FN_ToolItemDisabled(p->set, p->owner, id) != 0;
}

// Gives -1 for a disabled button as well as for empty space, so a disabled one takes no hover edge
// or press, and a release over it closes the palette without a command. PtInRect leaves out the
// right and bottom edges, so neighbours sharing an edge do not both match.
int entry_at(const Palette* p, POINT pt)
{
    for (int i = 0; i < p->count; ++i)
        if (PtInRect(&p->entries[i].rect, pt))
            return disabled(p, i) ? -1 : i;
    return -1;
}

void paint_entry(Palette* p, HDC dc, int i)
{
    const Entry& e = p->entries[i];
    int state = (i == p->selected ? QWTIS_DOWN : 0) | (disabled(p, i) ? QWTIS_DISABLED : 0);
    paint_command_button(p->set, dc, command_of(e), e.rect, state, e.text);
}

void repaint_entry(Palette* p, int i)
{
    // Callers pass the previous selection unchecked, which is -1 before the first press.
    if (i < 0 || i >= p->count || !p->popup)
        return;
    HDC dc = GetDC(p->popup);
    paint_entry(p, dc, i);
    ReleaseDC(p->popup, dc);
}

void menu_select(Palette* p, int i)
{
    if (p->owner)
        SendMessageA(p->owner, WM_MENUSELECT, MAKEWPARAM(command_of(p->entries[i]), 0x8000), 0);
}

// DestroyWindow runs WM_DESTROY and WM_NCDESTROY before it returns, so p is freed memory after
// this call. The flag is set first because destroying the window that has the focus sends
// WM_KILLFOCUS, which leads back here.
void close_palette(Palette* p)
{
    if (p->closing)
        return;
    p->closing = 1;
    DestroyWindow(p->window);
}

LRESULT OnPaletteCreate(HWND window, const CREATESTRUCTA* create)
{
    const auto* description = static_cast<const QWPALETTE_CREATE*>(create->lpCreateParams);
    auto* p = static_cast<Palette*>(HeapAlloc(GetProcessHeap(), HEAP_ZERO_MEMORY, sizeof(Palette)));
    // The record is not yet attached to the window here, so WM_NCDESTROY would not free it. Later
    // failures can simply return -1, as the window's destruction then cleans up.
    if (!p || !description) {
        if (p)
            HeapFree(GetProcessHeap(), 0, p);
        return -1;
    }
    SetWindowLongPtrA(window, 0, reinterpret_cast<LONG_PTR>(p));
    p->window = window;
    p->set = description->set;
    p->owner = description->owner;
    p->id = description->id;
    p->button = description->button;
    p->alignment = description->alignment;
    p->settings = description->settings;
    if (p->settings)
        p->settings->AddRef();
    p->columns = kColumns;
    p->selected = p->hot = -1;
    lstrcpynA(p->name, description->name, sizeof description->name);
    read_entries(p);
    long extents = FN_ToolItemGetExtents(p->set);
    int w = LOWORD(extents), h = HIWORD(extents);
    // The toolbar packs the width in the low word and the height in the high word; if either is
    // missing, both are replaced.
    if (w <= 0 || h <= 0)
        w = 23, h = 22;
    for (int i = 0; i < p->count; ++i) {
        // Row by row, with a margin of 2 for the edge. With buttons of 23 by 22, entry 5 is in
        // column 1 of row 1 and gets {25, 24, 48, 46}.
        int x = 2 + (i % kColumns) * w, y = 2 + (i / kColumns) * h;
        p->entries[i].rect = {x, y, x + w, y + h};
    }
    // Rounds up: 5 entries need (5 + 3) / 4 = 2 rows, which at 23 by 22 makes a popup of 96 by 48.
    int rows = (p->count + kColumns - 1) / kColumns;
    SIZE size = {kColumns * w + 4, rows * h + 4};
    // OnPopupCreate runs inside this call and registers the tooltips, so the entries and their
    // rectangles must be complete by now. The popup has no owner window, so WM_DESTROY has to
    // destroy it explicitly.
    p->popup = CreateWindowExA(WS_EX_TOOLWINDOW, QW_PALETTE_CHILD_CLASS, "", WS_POPUP, 0, 0, size.cx, size.cy,
                               nullptr, nullptr, qw::controls::module_instance(), p);
    if (!p->popup)
        return -1;
    POINT at = popup_position(p->button, size, p->alignment);
    // The popup is shown without activation, as the focus belongs to the owner window; its loss is
    // the signal to close.
    SetWindowPos(p->popup, HWND_TOP, at.x, at.y, 0, 0, SWP_NOSIZE | SWP_NOACTIVATE | SWP_SHOWWINDOW);
    SetFocus(window);
    FN_ToolBarSetDropDown(p->set, window);
    return 0;
}

// Runs before CreateWindowExA has returned, when p->popup is still null; hence the window is
// passed in.
void OnPopupCreate(HWND popup, Palette* p)
{
    p->tooltip = FN_ToolBarTipsControl(p->set);
    if (!p->tooltip)
        return;
    for (int i = 0; i < p->count; ++i) {
        TOOLINFOA info{};
        info.cbSize = TTTOOLINFOA_V1_SIZE;
        info.hwnd = popup;
        info.uId = command_of(p->entries[i]);
        info.rect = p->entries[i].rect;
        info.lpszText = p->entries[i].text;
        SendMessageA(p->tooltip, TTM_ADDTOOLA, 0, reinterpret_cast<LPARAM>(&info));
    }
}

LRESULT popup_mouse(HWND popup, Palette* p, UINT message, WPARAM wparam, LPARAM lparam)
{
    // The tools are added without TTF_SUBCLASS, so the tooltip learns of the mouse only through
    // this relay.
    if (p->tooltip) {
        MSG msg{popup, message, wparam, lparam, 0, {}};
        SendMessageA(p->tooltip, TTM_RELAYEVENT, 0, reinterpret_cast<LPARAM>(&msg));
    }
    // The casts keep the sign: while the mouse is captured, a point left of the popup can arrive
    // as 0xFFFB and must read as -5, not 65531.
    POINT pt = {static_cast<short>(LOWORD(lparam)), static_cast<short>(HIWORD(lparam))};
    int i = entry_at(p, pt);
    switch (message) {
    case WM_MOUSEMOVE:
        if (p->capture) {
            // Off the enabled buttons the last selection stays pressed during a drag.
            if (i >= 0 && i != p->selected) {
                int old = p->selected;
                p->selected = i;
                repaint_entry(p, old);
                repaint_entry(p, i);
                menu_select(p, i);
            }
        } else if (i >= 0 && i != p->hot) {
            HDC dc = GetDC(popup);
            // A frame in the button face colour covers the old hover edge, which saves repainting
            // the button.
            if (p->hot_flag && p->hot >= 0)
                FrameRect(dc, &p->entries[p->hot].rect, GetSysColorBrush(COLOR_BTNFACE));
            osDrawEdge3D(dc, &p->entries[i].rect, OS_EDGE_RAISEDINNER, OS_SIDE_ALL);
            ReleaseDC(popup, dc);
            p->hot = i;
            p->hot_flag = 1;
            // The popup does not ask for a leave message; the timer looks for the cursor instead
            // and takes the edge away once it is outside the window.
            SetTimer(popup, 0, kHoverTimerMs, nullptr);
        }
        return 0;
    case WM_LBUTTONDOWN:
        if (i >= 0) {
            int old = p->selected;
            p->selected = i;
            repaint_entry(p, old);
            repaint_entry(p, i);
            SetCapture(popup);
            p->capture = 1;
            menu_select(p, i);
        }
        return 0;
    case WM_LBUTTONUP:
        if (!p->capture)
            return 0;
        p->capture = 0;
        ReleaseCapture();
        if (p->owner)
            SendMessageA(p->owner, WM_MENUSELECT, 0xFFFF0000, 0);
        if (i < 0) {
            close_palette(p);
            return 0;
        }
        {
            int command = command_of(p->entries[i]);
            // Command and owner are copied because close_palette frees the record; the entry's
            // text is used before that for the same reason. The command is posted, so the owner
            // handles it after this message is done.
            HWND owner = p->owner;
            FN_ToolItemSetItem(p->set, owner, p->id, command, p->entries[i].text);
            FN_ToolItemSetState(p->set, owner, p->id, QWTIS_DOWN);
            close_palette(p);
            if (owner)
                PostMessageA(owner, WM_COMMAND, command, 0);
        }
        return 0;
    default:
        return 0;
    }
}

}  // namespace

extern "C" {

int QWAPI QWButtonPalette_Register(void)
{
    return register_popup_classes(QW_PALETTE_CLASS, QWCPaletteProc, QW_PALETTE_CHILD_CLASS, QWCPaletteChildProc) ? 1 : 0;
}

void QWAPI QWButtonPalette_Unregister(void) { unregister_popup_classes(QW_PALETTE_CLASS, QW_PALETTE_CHILD_CLASS); }

LRESULT CALLBACK QWCPaletteProc(HWND window, UINT message, WPARAM wparam, LPARAM lparam)
{
    Palette* p = palette_of(window);
    switch (message) {
    case WM_CREATE:
        return OnPaletteCreate(window, reinterpret_cast<CREATESTRUCTA*>(lparam));
    case WM_KILLFOCUS:
        if (p && reinterpret_cast<HWND>(wparam) != window) {
            if (p->capture && GetCapture() == p->popup)
                ReleaseCapture();
            close_palette(p);
        }
        return 0;
    case WM_CLOSE:
        if (p)
            close_palette(p);
        return 0;
    case WM_DESTROY:
        if (p) {
            // Also covers a destruction that did not start in close_palette, so that a loss of
            // focus on the way does not start a second one.
            p->closing = 1;
            FN_ToolBarSetDropDown(p->set, nullptr);
            // The popup's WM_DESTROY still reads the entries to remove its tooltips, so it has to
            // go before WM_NCDESTROY frees them.
            if (p->popup)
                DestroyWindow(p->popup);
            p->popup = nullptr;
        }
        return 0;
    case WM_NCDESTROY:
        if (p) {
            for (int i = 0; i < p->count; ++i) {
                free_text(p->entries[i].marker);
                free_text(p->entries[i].name);
                free_text(p->entries[i].command);
                free_text(p->entries[i].text);
            }
            if (p->entries)
                HeapFree(GetProcessHeap(), 0, p->entries);
            if (p->settings)
                p->settings->Release();
            HeapFree(GetProcessHeap(), 0, p);
            SetWindowLongPtrA(window, 0, 0);
        }
        break;
    default:
        break;
    }
    return DefWindowProcA(window, message, wparam, lparam);
}

LRESULT CALLBACK QWCPaletteChildProc(HWND window, UINT message, WPARAM wparam, LPARAM lparam)
{
    if (message == WM_CREATE) {
        auto* p = static_cast<Palette*>(reinterpret_cast<CREATESTRUCTA*>(lparam)->lpCreateParams);
        // The popup shares the owner's record and does not free it; messages that come before this
        // one find null and go to DefWindowProcA.
        SetWindowLongPtrA(window, 0, reinterpret_cast<LONG_PTR>(p));
        if (p)
            OnPopupCreate(window, p);
        return 0;
    }
    Palette* p = palette_of(window);
    if (!p)
        return DefWindowProcA(window, message, wparam, lparam);
    switch (message) {
    case WM_PAINT: {
        SetWindowPos(window, HWND_NOTOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
        PAINTSTRUCT ps;
        HDC dc = BeginPaint(window, &ps);
        for (int i = 0; i < p->count; ++i) {
            RECT meet;
            if (IntersectRect(&meet, &ps.rcPaint, &p->entries[i].rect))
                paint_entry(p, dc, i);
        }
        RECT client;
        GetClientRect(window, &client);
        osDrawEdge3D(dc, &client, OS_EDGE_RAISEDINNER, OS_SIDE_ALL);
        EndPaint(window, &ps);
        return 0;
    }
    case WM_MOUSEMOVE:
    case WM_LBUTTONDOWN:
    case WM_LBUTTONUP:
        return popup_mouse(window, p, message, wparam, lparam);
    case WM_TIMER: {
        POINT pt;
        GetCursorPos(&pt);
        RECT r;
        GetWindowRect(window, &r);
        if (!PtInRect(&r, pt) && p->hot_flag) {
            HDC dc = GetDC(window);
            FrameRect(dc, &p->entries[p->hot].rect, GetSysColorBrush(COLOR_BTNFACE));
            ReleaseDC(window, dc);
            p->hot_flag = 0;
            p->hot = -1;
            KillTimer(window, 0);
        }
        return 0;
    }
    case WM_DESTROY:
        // The tooltip window comes from the toolbar and may already be gone. A tool is found again
        // by window and id, so these must match what OnPopupCreate added.
        if (p->tooltip && IsWindow(p->tooltip))
            for (int i = 0; i < p->count; ++i) {
                TOOLINFOA info{};
                info.cbSize = TTTOOLINFOA_V1_SIZE;
                info.hwnd = window;
                info.uId = command_of(p->entries[i]);
                SendMessageA(p->tooltip, TTM_DELTOOLA, 0, reinterpret_cast<LPARAM>(&info));
            }
        KillTimer(window, 0);
        SetWindowLongPtrA(window, 0, 0);
        return 0;
    default:
        break;
    }
    return DefWindowProcA(window, message, wparam, lparam);
}

}  // extern "C"
