// The tooltip class "QWTooltips16_90": a global copy of the common-controls tooltip class, or the
// platform's own tooltip procedure, which answers the ANSI tooltip messages from TTM_ACTIVATE to
// TTM_WINDOWFROMPOINT with the 40-byte tool description of the interface's first form, waits
// with timer 1 before showing a tip, counts its display time down with timer 2, and notifies the
// tool's window with TTN_NEEDTEXTA, TTN_SHOW and TTN_POP.
// Relies on: the class registry, the foundation's heap and edges, shCreateFontIndirect.
#include <windows.h>

#include <commctrl.h>

#include <cstring>

#include "controls/class_registry.h"
#include "controls/controls.h"
#include "controls/later_classes.h"
#include "foundation/foundation.h"

namespace {

constexpr const char* kSystemTooltipClass = "tooltips_class32";
constexpr const char* kSubclassProp = "TOOLTIPSUBCLASS";
constexpr UINT kToolSize = 40;  // the first form of the tool description
// Milliseconds, in force until TTM_SETDELAYTIME changes them. The popup time is used up in steps
// of kShowTick, so 5000 lasts 20 ticks of 250.
constexpr int kInitialDelay = 750, kPopupTime = 5000, kReshowDelay = 250;
constexpr UINT_PTR kWaitTimer = 1, kShowTimer = 2;
constexpr int kShowTick = 250;
// While tools are only being added, the array is enlarged on the first, eleventh and twenty-first
// tool and so on.
constexpr int kToolsStep = 10;
// Characters without the terminator, so local buffers are one larger. TTM_GETTEXTA takes it as the
// whole size of the caller's buffer and hands back at most 79 characters.
constexpr int kTextMax = 80;
constexpr int kMargin = 3;          // text inset on each side
constexpr int kBelowPointer = 20;
constexpr int kAbovePointer = 5;
constexpr COLORREF kOldBackground = 0x0080FFFF;

// Travels in messages as raw memory, so order and sizes are fixed: 4+4+4+4+16+4+4 = 40 bytes with
// 4-byte pointers. lpszText may be a pointer, a string resource number or LPSTR_TEXTCALLBACKA.
// Tools are stored by plain copy, so a string passed by pointer must outlive the tool.
struct Tool {
    UINT cbSize;
    UINT uFlags;
    HWND hwnd;
    UINT_PTR uId;
    RECT rect;
    HINSTANCE hinst;
    LPSTR lpszText;
};
static_assert(sizeof(Tool) == kToolSize);

struct HitTest {
    HWND hwnd;
    POINT pt;
    Tool ti;
};

// One per tooltip window, kept in the window's extra bytes. current is an index into tools or -1.
// It stays set after a tip has timed out, which keeps the tip from returning while the pointer
// rests on the same tool. Of the capacity entries in tools, the first count are in use.
struct Tooltip {
    HWND window;
    HFONT font;
    // True only for the font made by create_record. A font set with WM_SETFONT stays the sender's
    // and is not deleted here.
    bool owns_font;
    bool active;
    int initial, popup, reshow;
    int current;
    int remaining;
    int count, capacity;
    Tool* tools;
    char* shown;
};

// The block kept on a subclassed tool window.
struct SubclassBlock {
    HWND tip;
    // The window's procedure before the subclassing. It is called after the relay and put back
    // when the subclassing ends.
    WNDPROC previous;
};

// Null before create_record and again after free_record.
Tooltip* record_of(HWND w) { return reinterpret_cast<Tooltip*>(GetWindowLongPtrA(w, 0)); }

// These pointers arrive as message parameters, so the memory is probed before use; null fails as
// well.
bool readable(const void* p, UINT size) { return p && !IsBadReadPtr(p, size); }
bool writable(void* p, UINT size) { return p && !IsBadWritePtr(p, size); }
// cbSize must be exactly 40. A caller that states a longer form of the description is refused, not
// read in part.
bool valid_tool(const Tool* t) { return readable(t, kToolSize) && t->cbSize == kToolSize; }

// A tool is known by its window and id together. add_tool does not look for duplicates, so of two
// equal pairs the one added first is found.
int find_tool(Tooltip* tt, HWND window, UINT_PTR id) {
    for (int i = 0; i < tt->count; ++i)
        if (tt->tools[i].hwnd == window && tt->tools[i].uId == id)
            return i;
    return -1;
}

// With TTF_IDISHWND the id is itself the tool's window, and hwnd is merely the window to notify.
// Otherwise the tool is a rectangle inside hwnd.
HWND tool_window(const Tool& t) { return (t.uFlags & TTF_IDISHWND) ? reinterpret_cast<HWND>(t.uId) : t.hwnd; }

// WPARAM carries the id cut to 16 bits and sign-extended, so 40000 arrives as -25536. The whole id
// is in idFrom.
void notify(Tooltip* tt, const Tool& t, UINT code) {
    NMHDR hdr{tt->window, t.uId, code};
    SendMessageA(t.hwnd, WM_NOTIFY, static_cast<WPARAM>(static_cast<short>(t.uId)), reinterpret_cast<LPARAM>(&hdr));
}

// The window property holds the block and also marks the window as subclassed. On a second call
// just the tip is replaced; hooking again would store QWTooltipSubclassProc as its own previous
// procedure, and calls would recurse without end.
void subclass_tool(Tooltip* tt, const Tool& t) {
    if (!(t.uFlags & TTF_SUBCLASS))
        return;
    HWND w = tool_window(t);
    if (!IsWindow(w))
        return;
    if (HLOCAL held = GetPropA(w, kSubclassProp)) {
        auto* block = static_cast<SubclassBlock*>(LocalLock(held));
        if (block)
            block->tip = tt->window;
        LocalUnlock(held);
        return;
    }
    HLOCAL held = LocalAlloc(LMEM_MOVEABLE | LMEM_ZEROINIT, sizeof(SubclassBlock));
    // LocalLock returns null for a null handle too, so this one test also covers a failed
    // allocation, and the window keeps its procedure.
    auto* block = static_cast<SubclassBlock*>(LocalLock(held));
    if (!block)
        return;
    block->tip = tt->window;
    block->previous = reinterpret_cast<WNDPROC>(
        SetWindowLongPtrA(w, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(QWTooltipSubclassProc)));
    LocalUnlock(held);
    SetPropA(w, kSubclassProp, held);
}

void unsubclass_tool(const Tool& t) {
    if (!(t.uFlags & TTF_SUBCLASS))
        return;
    HWND w = tool_window(t);
    HLOCAL held = IsWindow(w) ? GetPropA(w, kSubclassProp) : nullptr;
    if (!held)
        return;
    auto* block = static_cast<SubclassBlock*>(LocalLock(held));
    // The old procedure goes back only while ours is still the outermost. Had another subclass
    // been laid over it, writing previous here would cut that one out.
    if (block && GetWindowLongPtrA(w, GWLP_WNDPROC) == reinterpret_cast<LONG_PTR>(QWTooltipSubclassProc))
        SetWindowLongPtrA(w, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(block->previous));
    LocalUnlock(held);
    RemovePropA(w, kSubclassProp);
    LocalFree(held);
}

// Stops both timers and removes the tip but leaves current alone, so relay sees the same tool and
// starts no new wait. TTN_POP is sent only for a visible tip; a wait that is broken off ends
// without one.
void hide(Tooltip* tt) {
    if (tt->current < 0)
        return;
    KillTimer(tt->window, kWaitTimer);
    KillTimer(tt->window, kShowTimer);
    if (IsWindowVisible(tt->window)) {
        notify(tt, tt->tools[tt->current], TTN_POP);
        ShowWindow(tt->window, SW_HIDE);
    }
}

// Also clears current, so the next move over the same tool begins a fresh wait. hide has to come
// first because it needs current to address TTN_POP.
void forget(Tooltip* tt) {
    hide(tt);
    tt->current = -1;
}

// The tool at a point of a window's client area.
int tool_at(Tooltip* tt, HWND window, POINT client) {
    // Where rectangles overlap, the tool added first wins. PtInRect leaves out the right and
    // bottom edges: a rectangle from 0 to 10 holds x = 9 but not 10.
    for (int i = 0; i < tt->count; ++i) {
        const Tool& t = tt->tools[i];
        if ((t.uFlags & TTF_IDISHWND) && reinterpret_cast<HWND>(t.uId) == window)
            return i;
        if (!(t.uFlags & TTF_IDISHWND) && t.hwnd == window && PtInRect(&t.rect, client))
            return i;
    }
    return -1;
}

// The tool under the mouse pointer now.
int tool_under_pointer(Tooltip* tt) {
    POINT pt{};
    GetCursorPos(&pt);
    // Asked through the window's own message, not by a direct call, so a program that subclasses
    // the tip can name a different window.
    auto window = reinterpret_cast<HWND>(SendMessageA(tt->window, TTM_WINDOWFROMPOINT, 0, reinterpret_cast<LPARAM>(&pt)));
    if (!window)
        return -1;
    POINT client = pt;
    ScreenToClient(window, &client);
    return tool_at(tt, window, client);
}

// Setting a timer whose id is already running restarts it, so a quick pass over several tools
// leaves just the last one waiting.
void wait_for(Tooltip* tt, int tool, int delay) {
    tt->current = tool;
    SetTimer(tt->window, kWaitTimer, static_cast<UINT>(delay), nullptr);
}

// The tip's text: the tool's own, a string resource, or what its window answers.
void text_of(Tooltip* tt, const Tool& t, char (&out)[kTextMax + 1]) {
    // Stays empty when no text can be had, which show takes as nothing to display.
    out[0] = 0;
    if (t.lpszText == LPSTR_TEXTCALLBACKA) {
        NMTTDISPINFOA info{};
        info.hdr = {tt->window, t.uId, static_cast<UINT>(TTN_NEEDTEXTA)};
        // The window may fill szText, point lpszText at a string of its own, or store a resource
        // number there with its hinst. The branches below accept all three.
        info.lpszText = info.szText;
        info.uFlags = t.uFlags & TTF_IDISHWND;
        SendMessageA(t.hwnd, WM_NOTIFY, static_cast<WPARAM>(static_cast<short>(t.uId)), reinterpret_cast<LPARAM>(&info));
        // Values up to 0xFFFF are resource numbers, not addresses, as with MAKEINTRESOURCE.
        if (reinterpret_cast<UINT_PTR>(info.lpszText) > 0xFFFF)
            lstrcpynA(out, info.lpszText, sizeof out);
        else if (info.lpszText)
            LoadStringA(info.hinst, static_cast<UINT>(reinterpret_cast<UINT_PTR>(info.lpszText)), out, sizeof out);
    } else if (reinterpret_cast<UINT_PTR>(t.lpszText) > 0xFFFF) {
        lstrcpynA(out, t.lpszText, sizeof out);
    } else if (t.lpszText) {
        LoadStringA(t.hinst, static_cast<UINT>(reinterpret_cast<UINT_PTR>(t.lpszText)), out, sizeof out);
    }
}

// Each ampersand goes; two give one.
void drop_ampersands(char* text) {
    // Works in place, as the write position cannot pass the read position. "&Save && Exit" becomes
    // "Save & Exit", and a single ampersand at the end is dropped.
    char* out = text;
    for (const char* in = text; *in; ++in) {
        if (*in == '&') {
            if (in[1] != '&')
                continue;
            ++in;
        }
        *out++ = *in;
    }
    *out = 0;
}

// Needs a valid current, which on_timer checks first. An empty text returns before TTN_SHOW, so
// the window hears of a tip only when one appears.
void show(Tooltip* tt) {
    const Tool& t = tt->tools[tt->current];
    char text[kTextMax + 1];
    text_of(tt, t, text);
    if (!(GetWindowLongA(tt->window, GWL_STYLE) & TTS_NOPREFIX))
        drop_ampersands(text);
    if (!text[0])
        return;
    HDC dc = GetDC(tt->window);
    // Measured with the font on_paint draws with; a different one would clip the text or leave a
    // gap.
    HGDIOBJ old = SelectObject(dc, tt->font);
    SIZE extent{};
    GetTextExtentPoint32A(dc, text, lstrlenA(text), &extent);
    SelectObject(dc, old);
    ReleaseDC(tt->window, dc);
    const int w = extent.cx + 2 * kMargin, h = extent.cy + 2 * kMargin;
    POINT pt{};
    GetCursorPos(&pt);
    int x = (t.uFlags & TTF_CENTERTIP) ? pt.x - w / 2 : pt.x;
    int y = pt.y + kBelowPointer;
    const int screen_w = GetSystemMetrics(SM_CXSCREEN), screen_h = GetSystemMetrics(SM_CYSCREEN);
    // On a screen 1080 high, with the pointer at 1070 and a tip 19 high, y = 1090 would overflow,
    // so y becomes 1070 - 24 = 1046 and the tip ends 5 pixels above the pointer.
    if (y + h > screen_h)
        y = pt.y - (h + kAbovePointer);
    if (x + w > screen_w)
        x = screen_w - w;
    // Tested after the right edge, so a tip wider than the screen starts at 0 and loses its right
    // end, not its beginning.
    if (x < 0)
        x = 0;
    notify(tt, t, TTN_SHOW);
    const size_t n = strlen(text) + 1;
    if (tt->shown)
        QwHeap_free(tt->shown);
    tt->shown = static_cast<char*>(QwHeap_malloc(n));
    if (tt->shown)
        memcpy(tt->shown, text, n);
    SetWindowTextA(tt->window, text);
    // SWP_NOACTIVATE leaves the focus where the user is working.
    SetWindowPos(tt->window, HWND_TOPMOST, x, y, w, h, SWP_SHOWWINDOW | SWP_NOACTIVATE);
}

bool process_active() {
    HWND fg = GetForegroundWindow();
    DWORD pid = 0;
    if (fg)
        GetWindowThreadProcessId(fg, &pid);
    return fg && pid == GetCurrentProcessId();
}

// Receives the tools' mouse messages through TTM_RELAYEVENT. Moves choose the current tool and
// start its wait, and on_timer does the showing. Without TTS_ALWAYSTIP nothing happens while
// another process is in the foreground.
void relay(Tooltip* tt, const MSG* msg) {
    if (!tt->active || !(GetWindowLongA(tt->window, GWL_STYLE) & TTS_ALWAYSTIP || process_active()))
        return;
    switch (msg->message) {
    case WM_MOUSEMOVE: {
        if (msg->wParam & (MK_LBUTTON | MK_RBUTTON | MK_MBUTTON))
            return;
        // Read as signed: with the mouse captured, client coordinates can be negative.
        POINT client{static_cast<short>(LOWORD(msg->lParam)), static_cast<short>(HIWORD(msg->lParam))};
        int tool = tool_at(tt, msg->hwnd, client);
        if (tool == tt->current)
            return;
        if (tool < 0) {
            forget(tt);
            return;
        }
        const bool was_shown = IsWindowVisible(tt->window) != 0;
        if (was_shown)
            hide(tt);
        // Going straight from a visible tip to another tool takes the reshow delay, by default 250
        // instead of 750.
        wait_for(tt, tool, was_shown ? tt->reshow : tt->initial);
        return;
    }
    case WM_LBUTTONDBLCLK:
    case WM_RBUTTONDBLCLK:
    case WM_MBUTTONDBLCLK:
        return;
    default:
        // A button press, among others, lands here. current is kept, so the tip stays away until
        // the pointer reaches another tool or leaves this one.
        hide(tt);
        return;
    }
}

void on_timer(Tooltip* tt, UINT_PTR id) {
    if (id == kWaitTimer) {
        // Window timers repeat; killing it at once makes the wait a single shot.
        KillTimer(tt->window, kWaitTimer);
        // The pointer can leave without any relayed move, so its place is looked up again before
        // showing.
        if (tt->current >= 0 && tool_under_pointer(tt) == tt->current) {
            show(tt);
            tt->remaining = tt->popup;
            SetTimer(tt->window, kShowTimer, kShowTick, nullptr);
        } else {
            tt->current = -1;
        }
        return;
    }
    if (id != kShowTimer)
        return;
    tt->remaining -= kShowTick;
    if (tt->remaining <= 0) {
        hide(tt);
        return;
    }
    // Checked on each tick for the same reason: a pointer that has gone elsewhere ends the tip
    // even if no move was relayed.
    int tool = tool_under_pointer(tt);
    if (tool == tt->current)
        return;
    if (tool >= 0) {
        hide(tt);
        wait_for(tt, tool, tt->reshow);
    } else {
        forget(tt);
    }
}

void on_paint(Tooltip* tt) {
    PAINTSTRUCT ps{};
    HDC dc = BeginPaint(tt->window, &ps);
    RECT client{};
    GetClientRect(tt->window, &client);
    HBRUSH brush = CreateSolidBrush(osNewShell ? GetSysColor(COLOR_INFOBK) : kOldBackground);
    FillRect(dc, &client, brush);
    DeleteObject(brush);
    osDrawEdge3D(dc, &client, OS_EDGE_RAISEDOUTER, OS_SIDE_ALL);
    char text[kTextMax + 1] = "";
    // Read from the window, where show put it, so painting does not depend on the tool still being
    // in the list.
    GetWindowTextA(tt->window, text, sizeof text);
    HGDIOBJ old = SelectObject(dc, tt->font);
    SetTextColor(dc, osNewShell ? GetSysColor(COLOR_INFOTEXT) : RGB(0, 0, 0));
    SetBkMode(dc, TRANSPARENT);
    RECT r = client;
    InflateRect(&r, -kMargin, -kMargin);
    // DT_NOPREFIX because show has already dealt with the ampersands; a second pass would eat the
    // ones meant to be seen.
    DrawTextA(dc, text, -1, &r, DT_CENTER | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX);
    SelectObject(dc, old);
    EndPaint(tt->window, &ps);
}

// Sets every field, with the tip active and no tool current. Without the message font it falls
// back to a stock font, which is marked as not owned.
Tooltip* create_record(HWND window) {
    auto* tt = static_cast<Tooltip*>(QwHeap_malloc(sizeof(Tooltip)));
    if (!tt)
        return nullptr;
    *tt = Tooltip{window, nullptr, false, true, kInitialDelay, kPopupTime, kReshowDelay, -1, 0, 0, 0, nullptr, nullptr};
    NONCLIENTMETRICSA metrics{};
    metrics.cbSize = sizeof metrics;
    if (SystemParametersInfoA(SPI_GETNONCLIENTMETRICS, sizeof metrics, &metrics, 0))
        tt->font = shCreateFontIndirect(&metrics.lfMessageFont);
    tt->owns_font = tt->font != nullptr;
    if (!tt->font)
        tt->font = static_cast<HFONT>(GetStockObject(ANSI_VAR_FONT));
    SetWindowLongPtrA(window, 0, reinterpret_cast<LONG_PTR>(tt));
    return tt;
}

void free_record(HWND window, Tooltip* tt) {
    KillTimer(window, kWaitTimer);
    KillTimer(window, kShowTimer);
    // Must run while the tools still exist: their windows hold this tip's handle and our
    // procedure, and both have to go before the record does.
    for (int i = 0; i < tt->count; ++i)
        unsubclass_tool(tt->tools[i]);
    if (tt->owns_font)
        DeleteObject(tt->font);
    QwHeap_free(tt->tools);
    QwHeap_free(tt->shown);
    QwHeap_free(tt);
    SetWindowLongPtrA(window, 0, 0);
}

LRESULT add_tool(Tooltip* tt, const Tool* t) {
    if (!valid_tool(t))
        return 0;
    if (tt->count == tt->capacity) {
        const int capacity = tt->capacity + kToolsStep;
        auto* grown = static_cast<Tool*>(tt->tools ? QwHeap_realloc(tt->tools, capacity * sizeof(Tool))
                                                   : QwHeap_malloc(capacity * sizeof(Tool)));
        if (!grown)
            return 0;
        // tools and capacity change together and only after the allocation succeeded, so a refused
        // tool leaves both as they were.
        tt->tools = grown;
        tt->capacity = capacity;
    }
    tt->tools[tt->count++] = *t;
    subclass_tool(tt, *t);
    return 1;
}

// Later tools move down one place, and current has to follow. With three tools and current 2,
// deleting index 0 moves two entries and makes current 1. The current tool itself is forgotten
// before the move, while its entry can still receive TTN_POP.
void delete_tool(Tooltip* tt, int i) {
    if (tt->current == i)
        forget(tt);
    unsubclass_tool(tt->tools[i]);
    memmove(&tt->tools[i], &tt->tools[i + 1], static_cast<size_t>(tt->count - i - 1) * sizeof(Tool));
    --tt->count;
    if (tt->current > i)
        --tt->current;
}

// The tool a message's description names, or -1 (also for a bad description).
int named_tool(Tooltip* tt, LPARAM lparam) {
    const auto* t = reinterpret_cast<const Tool*>(lparam);
    return valid_tool(t) ? find_tool(tt, t->hwnd, t->uId) : -1;
}

// The caller must set cbSize to 40 beforehand, even for TTM_ENUMTOOLSA, which uses nothing else
// from the description. The text goes out as the stored pointer, not as characters.
bool copy_out(const Tool& tool, LPARAM lparam) {
    auto* out = reinterpret_cast<Tool*>(lparam);
    if (!writable(out, kToolSize) || out->cbSize != kToolSize)
        return false;
    *out = tool;
    return true;
}

LRESULT on_tool_message(Tooltip* tt, UINT message, WPARAM wparam, LPARAM lparam) {
    switch (message) {
    case TTM_ACTIVATE:
        tt->active = wparam != 0;
        if (!tt->active)
            forget(tt);
        return 0;
    case TTM_SETDELAYTIME: {
        const int value = static_cast<short>(LOWORD(lparam));
        switch (wparam) {
        case TTDT_AUTOMATIC:
            // A value of 500 gives an initial and reshow delay of 500 and a display time of 5000.
            tt->reshow = tt->initial = value;
            tt->popup = 10 * value;
            break;
        case TTDT_RESHOW:
            tt->reshow = value;
            break;
        case TTDT_AUTOPOP:
            tt->popup = value;
            break;
        case TTDT_INITIAL:
            tt->initial = value;
            break;
        default:
            break;
        }
        return 0;
    }
    case TTM_ADDTOOLA:
        return add_tool(tt, reinterpret_cast<const Tool*>(lparam));
    case TTM_DELTOOLA: {
        int i = named_tool(tt, lparam);
        if (i >= 0)
            delete_tool(tt, i);
        return 0;
    }
    case TTM_NEWTOOLRECTA: {
        int i = named_tool(tt, lparam);
        if (i >= 0)
            tt->tools[i].rect = reinterpret_cast<const Tool*>(lparam)->rect;
        return 0;
    }
    case TTM_RELAYEVENT:
        if (readable(reinterpret_cast<const MSG*>(lparam), sizeof(MSG)))
            relay(tt, reinterpret_cast<const MSG*>(lparam));
        return 0;
    case TTM_GETTOOLINFOA: {
        int i = named_tool(tt, lparam);
        return i >= 0 && copy_out(tt->tools[i], lparam);
    }
    case TTM_SETTOOLINFOA: {
        int i = named_tool(tt, lparam);
        if (i < 0)
            return 0;
        // Done with the old flags and window before they are overwritten; afterwards the old
        // window could no longer be found.
        unsubclass_tool(tt->tools[i]);
        tt->tools[i] = *reinterpret_cast<const Tool*>(lparam);
        subclass_tool(tt, tt->tools[i]);
        return 0;
    }
    case TTM_HITTESTA: {
        auto* hit = reinterpret_cast<HitTest*>(lparam);
        if (!writable(hit, sizeof(HitTest)))
            return 0;
        int i = tool_at(tt, hit->hwnd, hit->pt);
        if (i < 0)
            return 0;
        hit->ti = tt->tools[i];
        return 1;
    }
    case TTM_GETTEXTA: {
        int i = named_tool(tt, lparam);
        auto* t = reinterpret_cast<Tool*>(lparam);
        // The caller's text buffer has to be writable for the full 80 bytes, however short the
        // text is.
        if (i < 0 || !writable(t->lpszText, kTextMax))
            return 0;
        char text[kTextMax + 1];
        text_of(tt, tt->tools[i], text);
        lstrcpynA(t->lpszText, text, kTextMax);
        return 0;
    }
    case TTM_UPDATETIPTEXTA: {
        int i = named_tool(tt, lparam);
        if (i >= 0) {
            tt->tools[i].hinst = reinterpret_cast<const Tool*>(lparam)->hinst;
            tt->tools[i].lpszText = reinterpret_cast<const Tool*>(lparam)->lpszText;
        }
        return 0;
    }
    case TTM_GETTOOLCOUNT:
        return tt->count;
    case TTM_ENUMTOOLSA:
        return wparam < static_cast<WPARAM>(tt->count) && copy_out(tt->tools[wparam], lparam);
    case TTM_GETCURRENTTOOLA:
        if (tt->current < 0)
            return 0;
        // With no description to fill, the answer just tells whether a tool is current, visible or
        // not.
        return lparam ? copy_out(tt->tools[tt->current], lparam) : 1;
    case TTM_WINDOWFROMPOINT:
        if (!readable(reinterpret_cast<const POINT*>(lparam), sizeof(POINT)))
            return 0;
        return reinterpret_cast<LRESULT>(WindowFromPoint(*reinterpret_cast<const POINT*>(lparam)));
    default:
        return 0;
    }
}

}  // namespace

extern "C" {

LRESULT CALLBACK QWTooltipProc(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
    Tooltip* tt = record_of(window);
    // The first message to arrive, which comes before WM_CREATE, makes the record. WM_NCDESTROY is
    // excepted so that a window already going away gets no new one.
    if (!tt && message != WM_NCDESTROY)
        tt = create_record(window);
    if (!tt)
        return DefWindowProcA(window, message, wparam, lparam);
    switch (message) {
    case WM_CREATE: {
        LONG style = GetWindowLongA(window, GWL_STYLE);
        SetWindowLongA(window, GWL_STYLE, (style & ~(WS_CHILD | WS_CAPTION)) | WS_POPUP);
        SetWindowLongA(window, GWL_EXSTYLE, GetWindowLongA(window, GWL_EXSTYLE) | WS_EX_TOOLWINDOW | WS_EX_TOPMOST);
        return 0;
    }
    case WM_PAINT:
        on_paint(tt);
        return 0;
    case WM_SETFONT:
        // Deletes just the font made here; the new one remains the sender's property.
        if (tt->owns_font)
            DeleteObject(tt->font);
        tt->font = reinterpret_cast<HFONT>(wparam);
        tt->owns_font = false;
        if (LOWORD(lparam))
            InvalidateRect(window, nullptr, TRUE);
        return 0;
    case WM_GETFONT:
        return reinterpret_cast<LRESULT>(tt->font);
    case WM_TIMER:
        on_timer(tt, wparam);
        return 0;
    case WM_MOUSEMOVE:
        forget(tt);
        return 0;
    case WM_WININICHANGE:
        return 0;
    case WM_NCDESTROY:
        free_record(window, tt);
        return DefWindowProcA(window, message, wparam, lparam);
    default:
        if (message >= TTM_ACTIVATE && message <= TTM_WINDOWFROMPOINT)
            return on_tool_message(tt, message, wparam, lparam);
        return DefWindowProcA(window, message, wparam, lparam);
    }
}

LRESULT CALLBACK QWTooltipSubclassProc(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
    HLOCAL held = GetPropA(window, kSubclassProp);
    auto* block = held ? static_cast<SubclassBlock*>(LocalLock(held)) : nullptr;
    if (!block)
        return DefWindowProcA(window, message, wparam, lparam);
    // Copied so that the tip and the old procedure can still be used after the block is unlocked
    // and, on WM_NCDESTROY, freed.
    SubclassBlock copy = *block;
    LocalUnlock(held);
    if (message >= WM_MOUSEFIRST && message <= WM_MBUTTONDBLCLK) {
        MSG msg{window, message, wparam, lparam, static_cast<DWORD>(GetMessageTime()), {}};
        DWORD pos = GetMessagePos();
        // Screen coordinates are signed: a monitor to the left of or above the main one gives
        // negative values.
        msg.pt = {static_cast<short>(LOWORD(pos)), static_cast<short>(HIWORD(pos))};
        SendMessageA(copy.tip, TTM_RELAYEVENT, 0, reinterpret_cast<LPARAM>(&msg));
    } else if (message == WM_NCDESTROY) {
        // Last chance to release the block. The message itself still goes on to the old procedure
        // below.
        RemovePropA(window, kSubclassProp);
        LocalFree(held);
        SetWindowLongPtrA(window, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(copy.previous));
    }
    return CallWindowProcA(copy.previous, window, message, wparam, lparam);
}

int QWAPI QWTooltips_Register(void) {
    WNDCLASSA own{};
    own.style = CS_GLOBALCLASS;
    own.lpfnWndProc = QWTooltipProc;
    // Room for the record pointer that record_of reads at offset 0.
    own.cbWndExtra = sizeof(void*);
    own.hCursor = LoadCursorA(nullptr, reinterpret_cast<LPCSTR>(IDC_ARROW));
    own.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1);
    return qw::controls::register_copy_or_own(kSystemTooltipClass, QW_TOOLTIP_CLASS, own) != 0;
}

void QWAPI QWTooltips_Unregister(void) { qw::controls::unregister_class(QW_TOOLTIP_CLASS); }

}  // extern "C"
