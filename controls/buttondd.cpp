// The drop-down button: "ButtonDD32_90", an invisible owner window that keeps the focus and closes
// the palette when the focus leaves, and "QWButtonDDChild90", the palette of toolbar buttons that
// opens beside a toolbar's drop-down button. A choice becomes the toolbar item's command and is
// sent to the notify window; menu help follows the pressed item. Relies on the toolbar set for
// the button size, the painter and the item operations.
#include <string.h>

#include <algorithm>

#include "controls/class_registry.h"
#include "controls/later_classes.h"
#include "controls/toolbar.h"
#include "foundation/foundation.h"

using namespace qw::controls::toolbar;

namespace {

constexpr UINT kHoverTimerMs = 300;
constexpr int kItemTextSize = 40;     // an item text with its terminator
constexpr int kCommandStringSize = 260;
constexpr int kTipTextSize = 80;
constexpr WORD kFirstTipId = 600, kLastTipId = 1256;

// The palette's content comes either as items or as ids, and the other pointer stays null; rects
// runs parallel to it with count elements. The three arrays belong to the record, but the
// ToolItems that items points to belong to the caller. The owner window frees the record; the
// palette window only borrows it. pressed and hover are indices, with -1 for none.
struct DropDown {
    HWND owner, palette, tooltip;
    RECT size;
    RECT* rects;
    WORD* ids;
    ToolItem** items;
    int count, columns;
    int pressed;
    int tracking, closing;
    ToolBar* set;
    HWND notify;
    WORD id;
    HINSTANCE texts, tip_texts;
    RECT button;
    WORD placement;
    int hover, hover_frame;
    char tip[kTipTextSize];
};

DropDown* record_of(HWND window) { return reinterpret_cast<DropDown*>(GetWindowLongPtrA(window, 0)); }

// Zeroed memory leaves the fields not yet set as null or 0. At least one byte is requested, so an
// empty palette gets its blocks too and null means a failed allocation.
void* heap_alloc(size_t size) { return HeapAlloc(GetProcessHeap(), HEAP_ZERO_MEMORY, size ? size : 1); }
void heap_free(void* block)
{
    if (block)
        HeapFree(GetProcessHeap(), 0, block);
}

int command_of(const DropDown* d, int i) { return d->items ? d->items[i]->id : d->ids[i]; }

// Copies text into a buffer of the given size, cut at a character boundary so that it fits with
// its terminator.
void copy_cut(char* out, int size, const char* text)
{
    int n = 0;
    const char* p = text;
    while (*p) {
        // CharNextA steps over a double-byte character as a whole. With a size of 40, a two-byte
        // character that would start at offset 38 is left out, since 38 + 2 exceeds the 39 bytes
        // before the terminator.
        const char* next = CharNextA(p);
        int length = static_cast<int>(next - p);
        if (n + length > size - 1)
            break;
        memcpy(out + n, p, length);
        n += length;
        p = next;
    }
    out[n] = 0;
}

HINSTANCE text_instance(const DropDown* d, int id)
{
    // Both limits belong to the range. Callers ask again for id + 1 because the neighbour can be
    // in the other module: 1256 is read from tip_texts, 1257 from texts.
    HINSTANCE instance = id >= kFirstTipId && id <= kLastTipId ? d->tip_texts : d->texts;
    return instance ? instance : qw::controls::module_instance();
}

// The item text of a command: the part behind the first line break of its string, else the
// string of id + 1; at most 39 bytes.
void command_text(const DropDown* d, int id, char* out)
{
    char text[kCommandStringSize] = "";
    LoadStringA(text_instance(d, id), id, text, sizeof text);
    const char* line_break = strchr(text, '\n');
    const char* behind = line_break ? line_break + 1 : "";
    // "Opens a file\nOpen" gives "Open". A string without a line break, or with nothing behind it,
    // sends the search on to the next id.
    if (!*behind) {
        LoadStringA(text_instance(d, id + 1), id + 1, text, sizeof text);
        behind = text;
    }
    copy_cut(out, kItemTextSize, behind);
}

// Three places can disable a command: the item's own state, the frame's menu and the toolbar's
// item of that id. One of them is enough.
bool disabled(const DropDown* d, int i)
{
    if (d->items && (d->items[i]->state & QWTIS_DISABLED))
        return true;
    int id = command_of(d, i);
    if (d->set && d->set->frame)
        if (HMENU menu = GetMenu(d->set->frame)) {
            UINT state = GetMenuState(menu, id, MF_BYCOMMAND);
            // The menu answers -1 for an unknown command, which would otherwise look greyed
            // because its bits are all set.
            if (state != static_cast<UINT>(-1) && (state & (MF_GRAYED | MF_DISABLED)))
                return true;
        }
    int state = FN_ToolItemGetState(d->set, d->notify, id);
    // A negative state is an answer without flags, so its bits must not be tested; the command
    // then counts as enabled.
    return state >= 0 && (state & QWTIS_DISABLED);
}

// -1 stands for a miss and for a disabled button alike, so the mouse handlers need one test to
// ignore both.
int hit(const DropDown* d, POINT p)
{
    for (int i = 0; i < d->count; ++i)
        if (PtInRect(&d->rects[i], p))
            return disabled(d, i) ? -1 : i;
    return -1;
}

void paint_item(DropDown* d, HDC dc, int i)
{
    if (d->items) {
        ToolItem* item = d->items[i];
        // The item is the caller's, not a copy. The pressed look is lent to it for this one paint
        // and the saved state put back, or the item would stay down after the palette has closed.
        WORD saved = item->state;
        if (i == d->pressed)
            item->state |= QWTIS_DOWN;
        FN_ToolBarPaintItem(d->set, item, dc, nullptr, nullptr);
        item->state = saved;
        return;
    }
    char text[kItemTextSize];
    command_text(d, d->ids[i], text);
    int state = (i == d->pressed ? QWTIS_DOWN : 0) | (disabled(d, i) ? QWTIS_DISABLED : 0);
    paint_command_button(d->set, dc, d->ids[i], d->rects[i], state, text);
}

void repaint_item(DropDown* d, int i)
{
    // Lets the mouse handlers pass the previous pressed index without a check, though it is -1 at
    // first.
    if (i < 0 || i >= d->count || !d->palette)
        return;
    HDC dc = GetDC(d->palette);
    paint_item(d, dc, i);
    ReleaseDC(d->palette, dc);
}

void menu_select(DropDown* d, int i)
{
    if (d->notify)
        SendMessageA(d->notify, WM_MENUSELECT, MAKEWPARAM(command_of(d, i), 0x8000), 0);
}

void erase_hover(DropDown* d)
{
    // The hover index can outlive its frame, so the flag decides whether there is something to
    // wipe; a repeated call does nothing.
    if (!d->hover_frame || d->hover < 0 || d->hover >= d->count)
        return;
    HDC dc = GetDC(d->palette);
    FrameRect(dc, &d->rects[d->hover], GetSysColorBrush(COLOR_BTNFACE));
    ReleaseDC(d->palette, dc);
    d->hover_frame = 0;
}

// ---- the owner ----

LRESULT OnOwnerCreate(HWND window, DropDown* d, const CREATESTRUCTA* create)
{
    const auto* description = static_cast<const QWBUTTONDD_CREATE*>(create->lpCreateParams);
    if (!description || description->count < 0)
        return -1;
    d->owner = window;
    d->count = description->count;
    // With 0 columns the palette would be just 4 pixels wide and the row would never wrap.
    d->columns = std::max<long>(description->columns, 1);
    d->set = description->set;
    d->notify = description->notify;
    d->id = description->id;
    d->texts = description->texts;
    d->tip_texts = description->tip_texts;
    d->button = description->button;
    d->placement = description->placement;
    d->pressed = -1;
    d->hover = -1;
    if (description->items) {
        // Copies the pointers, not the items, so the caller's items must live as long as the
        // palette.
        d->items = static_cast<ToolItem**>(heap_alloc(sizeof(ToolItem*) * d->count));
        if (d->items)
            memcpy(d->items, description->items, sizeof(ToolItem*) * d->count);
    } else {
        d->ids = static_cast<WORD*>(heap_alloc(sizeof(WORD) * d->count));
        if (d->ids && description->ids)
            memcpy(d->ids, description->ids, sizeof(WORD) * d->count);
    }
    d->rects = static_cast<RECT*>(heap_alloc(sizeof(RECT) * d->count));
    // A failure from here on needs no cleanup: returning -1 destroys the window, and WM_NCDESTROY
    // frees whatever was allocated.
    if (!d->rects || (!d->items && !d->ids))
        return -1;
    // The palette is a top-level window of its own, shown beside the button once it has its size.
    // It is made one from the start: a child that leaves its parent ends up the same, but the test
    // display's window manager then keeps its destruction waiting seconds for a state change.
    POINT own = {0, 0};
    ClientToScreen(window, &own);
    // The window starts with no size; OnPaletteCreate runs inside this call, lays out the buttons,
    // then sizes, places and shows it. It also stores the handle in d->palette, which is what the
    // next test reads.
    CreateWindowExA(WS_EX_TOOLWINDOW | WS_EX_TOPMOST, QW_BUTTONDD_CHILD_CLASS, "", WS_POPUP, own.x, own.y, 0, 0,
                    nullptr, nullptr, qw::controls::module_instance(), d);
    if (!d->palette)
        return -1;
    // The focus is taken last, when the palette is up; from then on losing it closes both windows.
    SetFocus(window);
    FN_ToolBarSetDropDown(d->set, window);
    return 0;
}

// The flag comes before DestroyWindow because that call takes the focus away, and the WM_KILLFOCUS
// it causes would come back here. The record is freed by the time DestroyWindow returns.
void close_owner(HWND window, DropDown* d)
{
    if (d->closing)
        return;
    d->closing = 1;
    DestroyWindow(window);
}

// ---- the palette ----

LRESULT OnPaletteCreate(HWND window, const CREATESTRUCTA* create)
{
    auto* d = static_cast<DropDown*>(create->lpCreateParams);
    if (!d)
        return -1;
    SetWindowLongPtrA(window, 0, reinterpret_cast<LONG_PTR>(d));
    d->palette = window;
    d->tooltip = FN_ToolBarTipsControl(d->set);
    long extents = FN_ToolItemGetExtents(d->set);
    int w = LOWORD(extents), h = HIWORD(extents);
    if (w <= 0 || h <= 0)
        w = 23, h = 22;
    int x = 2, y = 2, rows = 0;
    for (int i = 0; i < d->count; ++i) {
        // A row is counted when its first button is placed, so a full last row adds no empty one.
        if (x == 2)
            ++rows;
        d->rects[i] = {x, y, x + w, y + h};
        if (d->items)
            d->items[i]->rect = d->rects[i];
        x += w;
        // With 2 columns of 23 by 22, x runs 2, 25 and then 48 = 2 * 23 + 2, which wraps to x = 2,
        // y = 24. Three buttons take 2 rows and a window of 50 by 48.
        if (x == d->columns * w + 2) {
            x = 2;
            y += h;
        }
    }
    d->size = {0, 0, d->columns * w + 4, rows * h + 4};
    if (d->tooltip)
        for (int i = 0; i < d->count; ++i) {
            TOOLINFOA info{};
            info.cbSize = TTTOOLINFOA_V1_SIZE;
            info.hwnd = window;
            info.uId = command_of(d, i);
            info.rect = d->rects[i];
            if (d->items) {
                // An item's text holds the tip behind its first comma: "Open,Open a file" shows
                // "Open a file". Without a comma the whole text is shown.
                const char* name = d->items[i]->text ? d->items[i]->text : "";
                const char* comma = strchr(name, ',');
                info.lpszText = const_cast<char*>(comma ? comma + 1 : name);
            } else {
                // The tooltip asks for this text with TTN_NEEDTEXTA when it is about to show it,
                // and OnPaletteNeedText answers.
                info.lpszText = LPSTR_TEXTCALLBACKA;
            }
            SendMessageA(d->tooltip, TTM_ADDTOOLA, 0, reinterpret_cast<LPARAM>(&info));
        }
    POINT at = popup_position(d->button, {d->size.right, d->size.bottom}, d->placement);
    SetWindowPos(window, HWND_TOP, at.x, at.y, d->size.right, d->size.bottom, SWP_NOACTIVATE | SWP_SHOWWINDOW);
    return 0;
}

void OnPalettePaint(HWND window, DropDown* d)
{
    // The palette is created topmost so that it comes up in front; painting takes that rank away
    // again without moving or activating it.
    SetWindowPos(window, HWND_NOTOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
    PAINTSTRUCT ps;
    HDC dc = BeginPaint(window, &ps);
    RECT update = ps.rcPaint;
    RECT client;
    GetClientRect(window, &client);
    // An empty update rectangle is taken as a request to paint the whole palette.
    if (IsRectEmpty(&update))
        update = client;
    for (int i = 0; i < d->count; ++i) {
        RECT meet;
        if (IntersectRect(&meet, &update, &d->rects[i]))
            paint_item(d, dc, i);
    }
    osDrawEdge3D(dc, &client, OS_EDGE_RAISEDINNER, OS_SIDE_ALL);
    EndPaint(window, &ps);
}

void OnPaletteLButtonDown(HWND window, DropDown* d, POINT p)
{
    int i = hit(d, p);
    if (i < 0)
        return;
    int old = d->pressed;
    d->pressed = i;
    repaint_item(d, old);
    repaint_item(d, i);
    // With the capture set, the release arrives here even when the button is let go outside the
    // palette, so tracking is sure to see it.
    SetCapture(window);
    d->tracking = 1;
    menu_select(d, i);
}

void OnPaletteMouseMove(HWND window, DropDown* d, POINT p)
{
    int i = hit(d, p);
    if (d->tracking) {
        if (i >= 0 && i != d->pressed) {
            int old = d->pressed;
            d->pressed = i;
            repaint_item(d, old);
            repaint_item(d, i);
            menu_select(d, i);
        }
        return;
    }
    // Moving onto a gap or a disabled button leaves the old frame in place; it goes when another
    // button is entered or the timer finds the cursor outside.
    if (i < 0 || (i == d->hover && d->hover_frame))
        return;
    erase_hover(d);
    HDC dc = GetDC(window);
    osDrawEdge3D(dc, &d->rects[i], OS_EDGE_RAISEDINNER, OS_SIDE_ALL);
    ReleaseDC(window, dc);
    SetTimer(window, 0, kHoverTimerMs, nullptr);
    d->hover = i;
    d->hover_frame = 1;
}

// The timer runs on until the palette is destroyed. Once the frame is wiped, further ticks find
// nothing to do.
void OnPaletteTimer(HWND window, DropDown* d)
{
    POINT p;
    GetCursorPos(&p);
    RECT r;
    GetWindowRect(window, &r);
    if (PtInRect(&r, p))
        return;
    erase_hover(d);
    d->hover = -1;
}

void OnPaletteLButtonUp(DropDown* d, POINT p)
{
    // A release without a press on an enabled button, for example after a press on a disabled one,
    // is ignored and the palette stays open.
    if (!d->tracking)
        return;
    ReleaseCapture();
    d->tracking = 0;
    // The high word 0xFFFF without a menu handle is the WM_MENUSELECT form for a closed menu,
    // which lets the notify window drop its help text.
    if (d->notify)
        SendMessageA(d->notify, WM_MENUSELECT, 0xFFFF0000, 0);
    int i = hit(d, p);
    if (i < 0) {
        PostMessageA(d->owner, WM_CLOSE, 0, 0);
        return;
    }
    d->pressed = i;
    int command = command_of(d, i);
    if (d->items) {
        FN_ToolItemSetItem(d->set, d->notify, d->id, command, nullptr);
    } else {
        char text[kItemTextSize];
        command_text(d, command, text);
        FN_ToolItemSetItem(d->set, d->notify, d->id, command, text);
    }
    FN_ToolItemSetState(d->set, d->notify, d->id, QWTIS_DOWN);
    // Closing is posted, not done at once, so the record remains valid for the lines below. If
    // both windows belong to one thread, the close is handled before the command.
    PostMessageA(d->owner, WM_CLOSE, 0, 0);
    if (d->notify)
        PostMessageA(d->notify, WM_COMMAND, command, 0);
}

LRESULT OnPaletteNeedText(DropDown* d, NMTTDISPINFOA* info)
{
    if (d->items)
        return 0;
    int id = static_cast<int>(info->hdr.idFrom);
    char text[kCommandStringSize] = "";
    LoadStringA(text_instance(d, id), id, text, sizeof text);
    // "Opens a file\nOpen,Open a file" shows "Open a file"; without a comma it is the part behind
    // the line break, and without a line break the whole string. An empty string is replaced by
    // that of id + 1, from behind its first comma.
    const char* shown = text;
    if (*text) {
        if (const char* line_break = strchr(text, '\n')) {
            shown = line_break + 1;
            if (const char* comma = strchr(shown, ','))
                shown = comma + 1;
        }
    } else {
        LoadStringA(text_instance(d, id + 1), id + 1, text, sizeof text);
        const char* comma = strchr(text, ',');
        shown = comma ? comma + 1 : text;
    }
    // The tooltip reads the text after this function has returned, so it must be in the record and
    // not in the local buffer. At most 79 bytes fit.
    copy_cut(d->tip, sizeof d->tip, shown);
    info->lpszText = d->tip;
    return 0;
}

}  // namespace

namespace qw::controls::toolbar {

// Placement 1 is left of the button, 3 right, 2 above, and other values below. If the popup would
// pass the area's edge, it is aligned with the button's far side: a button from 750 to 773 and a
// popup 96 wide in an area ending at 800 give 773 - 96 = 677. The rectangle must be in screen
// coordinates.
POINT popup_position(const RECT& b, SIZE size, int placement)
{
    RECT area;
    if (osNewShell)
        SystemParametersInfoA(SPI_GETWORKAREA, 0, &area, 0);
    else
        area = {0, 0, GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN)};
    int w = size.cx, h = size.cy;
    switch (placement) {
    case 1:
    case 3:
        return {placement == 1 ? b.left - w : b.right, b.top + h > area.bottom ? b.bottom - h : b.top};
    case 2:
        return {b.left + w > area.right ? b.right - w : b.left, b.top - h};
    default:
        return {b.left + w > area.right ? b.right - w : b.left, b.bottom};
    }
}

bool register_popup_classes(const char* owner, WNDPROC owner_proc, const char* popup, WNDPROC popup_proc)
{
    WNDCLASSA wc{};
    wc.style = CS_GLOBALCLASS;
    wc.lpfnWndProc = owner_proc;
    // Room for the record pointer at offset 0. Windows clears it for a new window, which is why
    // the window procedures can take null as "no record yet".
    wc.cbWndExtra = sizeof(LONG_PTR);
    wc.hInstance = qw::controls::module_instance();
    wc.hCursor = LoadCursorA(nullptr, IDC_ARROW);
    wc.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1);
    wc.lpszClassName = owner;
    bool first = RegisterClassA(&wc) != 0;
    wc.style = CS_GLOBALCLASS | CS_SAVEBITS;
    wc.lpfnWndProc = popup_proc;
    wc.lpszClassName = popup;
    bool second = RegisterClassA(&wc) != 0;
    return first && second;
}

// Paints a command that has no toolbar item by building one on the stack for the call. The picture
// that is in the item after loading is deleted here, since the item ends with the function.
void paint_command_button(ToolBar* set, HDC dc, int id, const RECT& rect, int state, char* text)
{
    ToolItem item{};
    item.id = static_cast<WORD>(id);
    item.visible = 1;
    // The last two members carry width and height here, not right and bottom: {25, 2, 48, 24}
    // becomes {25, 2, 23, 22}.
    item.rect = {rect.left, rect.top, rect.right - rect.left, rect.bottom - rect.top};
    item.state = static_cast<WORD>(state);
    item.text = text;
    FN_ToolItemLoad(set, &item, id);
    FN_ToolBarPaintItem(set, &item, dc, nullptr, nullptr);
    if (item.picture)
        DeleteObject(item.picture);
}

void unregister_popup_classes(const char* owner, const char* popup)
{
    UnregisterClassA(owner, qw::controls::module_instance());
    UnregisterClassA(popup, qw::controls::module_instance());
}

}  // namespace qw::controls::toolbar

extern "C" {

int QWAPI QWButtonDD_Register(void)
{
    return register_popup_classes(QW_BUTTONDD_CLASS, QWButtonDDProc, QW_BUTTONDD_CHILD_CLASS, QWButtonDDChildProc) ? 1 : 0;
}

void QWAPI QWButtonDD_Unregister(void) { unregister_popup_classes(QW_BUTTONDD_CLASS, QW_BUTTONDD_CHILD_CLASS); }

LRESULT CALLBACK QWButtonDDProc(HWND window, UINT message, WPARAM wparam, LPARAM lparam)
{
    DropDown* d = record_of(window);
    // The record is made by the first message to arrive, before WM_CREATE, so the cases below can
    // use d unchecked. WM_NCDESTROY is left out, as a record made there would serve no purpose;
    // its case tests for null instead.
    if (!d && message != WM_NCDESTROY) {
        d = static_cast<DropDown*>(heap_alloc(sizeof(DropDown)));
        if (!d)
            return message == WM_NCCREATE ? FALSE : DefWindowProcA(window, message, wparam, lparam);
        d->columns = 1;
        d->pressed = -1;
        SetWindowLongPtrA(window, 0, reinterpret_cast<LONG_PTR>(d));
    }
    switch (message) {
    case WM_CREATE:
        return OnOwnerCreate(window, d, reinterpret_cast<CREATESTRUCTA*>(lparam));
    case WM_KILLFOCUS:
        if (reinterpret_cast<HWND>(wparam) != window) {
            if (d->tracking && GetCapture() == d->palette)
                ReleaseCapture();
            close_owner(window, d);
        }
        return 0;
    case WM_CLOSE:
        close_owner(window, d);
        return 0;
    case WM_DESTROY:
        d->closing = 1;
        FN_ToolBarSetDropDown(d->set, nullptr);
        // The palette has no owner window, so Windows does not take it down with this one. It must
        // go before WM_NCDESTROY, because its own WM_DESTROY still reads the record.
        if (d->palette && IsWindow(d->palette))
            DestroyWindow(d->palette);
        d->palette = nullptr;
        return 0;
    case WM_NCDESTROY:
        if (d) {
            heap_free(d->rects);
            heap_free(d->ids);
            // Frees the array of pointers; the items themselves stay with the caller.
            heap_free(d->items);
            heap_free(d);
            SetWindowLongPtrA(window, 0, 0);
        }
        break;
    case WM_PAINT: {
        PAINTSTRUCT ps;
        // Nothing is drawn, but the pair validates the update region; without it WM_PAINT would
        // keep coming.
        BeginPaint(window, &ps);
        EndPaint(window, &ps);
        return 0;
    }
    default:
        break;
    }
    return DefWindowProcA(window, message, wparam, lparam);
}

LRESULT CALLBACK QWButtonDDChildProc(HWND window, UINT message, WPARAM wparam, LPARAM lparam)
{
    if (message == WM_CREATE)
        return OnPaletteCreate(window, reinterpret_cast<CREATESTRUCTA*>(lparam));
    DropDown* d = record_of(window);
    if (!d)
        return DefWindowProcA(window, message, wparam, lparam);
    // The tooltip has not subclassed the palette, so it is handed the mouse messages here, before
    // they are handled.
    if (message >= WM_MOUSEMOVE && message <= WM_MBUTTONDBLCLK && d->tooltip) {
        MSG msg{window, message, wparam, lparam, 0, {}};
        SendMessageA(d->tooltip, TTM_RELAYEVENT, 0, reinterpret_cast<LPARAM>(&msg));
    }
    // Meaningful for the mouse messages only. The signed casts matter during capture, when points
    // left of or above the palette are negative.
    POINT p = {static_cast<short>(LOWORD(lparam)), static_cast<short>(HIWORD(lparam))};
    switch (message) {
    case WM_PAINT:
        OnPalettePaint(window, d);
        return 0;
    case WM_LBUTTONDOWN:
        OnPaletteLButtonDown(window, d, p);
        return 0;
    case WM_MOUSEMOVE:
        OnPaletteMouseMove(window, d, p);
        return 0;
    case WM_TIMER:
        OnPaletteTimer(window, d);
        return 0;
    case WM_LBUTTONUP:
        OnPaletteLButtonUp(d, p);
        return 0;
    case WM_NOTIFY: {
        auto* header = reinterpret_cast<NMHDR*>(lparam);
        if (header->code == TTN_NEEDTEXTA)
            return OnPaletteNeedText(d, reinterpret_cast<NMTTDISPINFOA*>(lparam));
        return 0;
    }
    case WM_DESTROY:
        if (d->tooltip && IsWindow(d->tooltip))
            for (int i = 0; i < d->count; ++i) {
                TOOLINFOA info{};
                info.cbSize = TTTOOLINFOA_V1_SIZE;
                info.hwnd = window;
                info.uId = command_of(d, i);
                SendMessageA(d->tooltip, TTM_DELTOOLA, 0, reinterpret_cast<LPARAM>(&info));
            }
        KillTimer(window, 0);
        // Tells the owner and repaint_item that the window is gone. The record itself is left for
        // the owner window to free.
        d->palette = nullptr;
        SetWindowLongPtrA(window, 0, 0);
        return 0;
    default:
        break;
    }
    return DefWindowProcA(window, message, wparam, lparam);
}

}  // extern "C"
