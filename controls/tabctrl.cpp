// The tab control "QWTabControl32_90" and QWTCProc: the flags word kept equal to the style's low
// word, the tabs and their extended item structure, selection with its notifications, the
// keyboard, the mouse (selection, the scroll arrows with their repeat timer, hot tracking), the
// tooltip texts, the colours and the stored sizes. The geometry and the drawing of the strips are
// in tab_layout.cpp and tab_paint.cpp.
// Relies on: the image list, the font creation of fonts.cpp, the list controls' text copies.
#define OEMRESOURCE  // the system's arrow bitmaps
#include <windows.h>

#include <cstring>
#include <initializer_list>

#include "controls/class_registry.h"
#include "controls/controls.h"
#include "controls/tabctrl.h"
#include "controls/later_classes.h"
#include "controls/list_text.h"
#include "controls/testing.h"
#include "controls/theme/theme.h"
#include "controls/theme_parts.h"
#include "foundation/foundation.h"

namespace qw::controls {
namespace {

constexpr int kItemsGrowth = 16;
constexpr int kPaddingAlong = 6;
constexpr int kPaddingAcross = 4;
constexpr int kItemExtra = 4;
constexpr DWORD kExtendedMask = 0xFFFFFE00;  // any bit from QWTCIF_VISIBLE up reads past TCITEMA
constexpr UINT_PTR kArrowTimer = 1000;
constexpr UINT kArrowInterval = 125;
constexpr UINT kTtmRelayEvent = 0x407;

int position_of(DWORD flags)
{
    if (flags & QWTCS_LEFT)
        return 0;
    if (flags & QWTCS_RIGHT)
        return 2;
    if (flags & QWTCS_BOTTOM)
        return 3;
    if (flags & QWTCS_LEFTANDRIGHT)
        return 4;
    if (flags & QWTCS_TOPANDBOTTOM)
        return 5;
    return 1;
}

bool bad_index(const TabControl& c, WPARAM index)
{
    return static_cast<int>(index) < 0 || static_cast<int>(index) >= c.count;
}

bool selectable(const TabControl& c, int i) { return c.items[i]->visible && !c.items[i]->disabled; }

int x_of(LPARAM l) { return static_cast<short>(LOWORD(l)); }
int y_of(LPARAM l) { return static_cast<short>(HIWORD(l)); }

// Hot tracking and the themed look go with the tab theme helper.
bool tab_theme_active(const TabControl& c) { return c.tab_theme != nullptr; }

// A helper is kept only while themed drawing is in effect, for the process and for this window
// (whose theme may have been switched off: then its data cannot be opened and the classic drawing
// takes over).
template <class Part>
void drop_unless_themed(Part*& part)
{
    if (part && (!QWXPThemeHelp::IsThemed() || !part->GetTheme())) {
        ThemePart_Destroy(part);
        part = nullptr;
    }
}

// WM_THEMECHANGED: an existing helper reopens its theme data, a missing one is made (whatever
// the version said at creation), and either is dropped when themed drawing is off now.
template <class Part>
void renew(Part*& part, Part* (QWAPI* construct)(void*, HWND), HWND window)
{
    if (part)
        part->OnMessage(WM_THEMECHANGED);
    else
        part = construct(nullptr, window);
    drop_unless_themed(part);
}

// ---- notifications -------------------------------------------------------------------------------

LRESULT notify(const TabControl& c, NMHDR& header, UINT code)
{
    const int id = static_cast<SHORT>(GetWindowLongA(c.window, GWL_ID));
    header.hwndFrom = c.window;
    header.idFrom = static_cast<UINT_PTR>(id);
    header.code = code;
    return SendMessageA(GetParent(c.window), WM_NOTIFY, static_cast<WPARAM>(id),
                        reinterpret_cast<LPARAM>(&header));
}

LRESULT notify(const TabControl& c, UINT code)
{
    NMHDR header{};
    return notify(c, header, code);
}

LRESULT notify_selection(const TabControl& c, UINT code, int previous, int next)
{
    QWNMTCSELECTION note{};
    note.previous = previous;
    note.next = next;
    return notify(c, note.hdr, code);
}

// ---- flags and fonts -----------------------------------------------------------------------------

void rebuild_fonts(TabControl& c)
{
    LOGFONTA f{};
    GetObjectA(c.font, sizeof f, &f);
    LONG escapement;
    if (c.flags & QWTCS_PERPENDICULAR)
        escapement = vertical_strip(c.position) ? 0 : 900;
    else if (c.position == 0 || c.position == 4)
        escapement = 900;
    else
        escapement = c.position == 2 ? 2700 : 0;
    f.lfEscapement = f.lfOrientation = escapement;
    c.normal_font = c.selected_font = f;
    if (c.flags & QWTCS_BOLDSELECTED)
        c.selected_font.lfWeight = f.lfWeight < FW_BOLD ? FW_BOLD : FW_HEAVY;
}

void load_arrows(TabControl& c)
{
    for (HBITMAP& b : c.arrows)
        if (b) {
            DeleteObject(b);
            b = nullptr;
        }
    static constexpr int kVertical[4] = {OBM_DNARROW, OBM_DNARROWD, OBM_UPARROW, OBM_UPARROWD};
    static constexpr int kHorizontal[4] = {OBM_RGARROW, OBM_RGARROWD, OBM_LFARROW, OBM_LFARROWD};
    const int* ids = vertical_strip(c.position) ? kVertical : kHorizontal;
    for (int i = 0; i < 4; ++i)
        c.arrows[i] = LoadBitmapA(nullptr, MAKEINTRESOURCEA(ids[i]));
}

void set_flags(TabControl& c, DWORD flags)
{
    c.flags = flags;
    const LONG style = GetWindowLongA(c.window, GWL_STYLE);
    // The style change comes back as WM_STYLECHANGED with equal low words and stops there.
    SetWindowLongA(c.window, GWL_STYLE,
                   static_cast<LONG>((static_cast<DWORD>(style) & 0xFFFF0000) | (flags & 0xFFFF)));
    c.position = position_of(flags);
    load_arrows(c);
    c.first_visible = 0;
    rebuild_fonts(c);
    remove_tools(c);
    if ((flags & (TCS_TOOLTIPS | QWTCS_TOOLTIPS)) && !c.tooltip)
        c.tooltip = CreateWindowExA(0, QW_TOOLTIP_CLASS, nullptr, WS_POPUP | TTS_ALWAYSTIP, 0, 0, 0, 0, c.window,
                                    nullptr, module_instance(), nullptr);
    layout(c, Reason::general);
}

// ---- tabs ----------------------------------------------------------------------------------------

size_t item_size(const QWTCITEM* item)
{
    return (item->mask & kExtendedMask) ? sizeof(QWTCITEM) : QWTCITEM_FIRST_FORM_SIZE;
}

// The structure must be readable for its mask: 28 bytes of the first form, the whole 60 when an
// extended field is named.
bool readable(const QWTCITEM* item)
{
    return item && !IsBadReadPtr(item, QWTCITEM_FIRST_FORM_SIZE) && !IsBadReadPtr(item, item_size(item));
}

bool writable(QWTCITEM* item) { return readable(item) && !IsBadWritePtr(item, item_size(item)); }

void replace_text(char*& text, const char* with)
{
    free_text(text);
    text = with ? copy_text(with) : nullptr;
}

void set_fields(TabItem& t, const QWTCITEM& item)
{
    const UINT m = item.mask;
    if (m & TCIF_TEXT)
        replace_text(t.text, item.pszText);
    if (m & TCIF_PARAM)
        t.value = item.lParam;
    if (m & TCIF_IMAGE)
        t.image = item.iImage;
    if (m & QWTCIF_BITMAP)
        t.bitmap = item.bitmap;
    if (m & QWTCIF_BACKCOLOR) {
        t.backdrop = item.backdrop;
        t.backdrop_set = TRUE;
    }
    if (m & QWTCIF_TABCOLOR) {
        t.tab_colour = item.tab_colour;
        t.tab_colour_set = TRUE;
    }
    if (m & QWTCIF_TEXTCOLOR) {
        t.text_colour = item.text_colour;
        t.text_colour_set = TRUE;
    }
    if (m & QWTCIF_TIPTEXT)
        replace_text(t.tip, item.pszTipText);
    if (m & QWTCIF_DISABLED)
        t.disabled = item.disabled;
    if (m & QWTCIF_VISIBLE)
        t.visible = item.visible;
}

// Clears the caller's buffer and copies at most size - 1 bytes; a tab without text gives the
// caller a null pointer. A size of 0 or less copies nothing.
void get_text(const char* text, LPSTR& buffer, int size)
{
    if (!text) {
        buffer = nullptr;
        return;
    }
    if (size <= 0 || !buffer || IsBadWritePtr(buffer, static_cast<UINT_PTR>(size)))
        return;
    std::memset(buffer, 0, static_cast<size_t>(size));
    copy_to_buffer(buffer, size, text);
}

void get_fields(const TabControl& c, const TabItem& t, QWTCITEM& item)
{
    const UINT m = item.mask;
    if (m & TCIF_TEXT)
        get_text(t.text, item.pszText, item.cchTextMax);
    if (m & TCIF_IMAGE)
        item.iImage = t.image;
    if (m & TCIF_PARAM)
        item.lParam = t.value;
    if (m & QWTCIF_BITMAP)
        item.bitmap = t.bitmap;
    if (m & QWTCIF_BACKCOLOR)
        item.backdrop = t.backdrop_set ? t.backdrop : c.background;
    if (m & QWTCIF_TABCOLOR)
        item.tab_colour = t.tab_colour_set ? t.tab_colour : c.tab_colour;
    if (m & QWTCIF_TEXTCOLOR)
        item.text_colour = t.text_colour_set ? t.text_colour : c.text_colour;
    if (m & QWTCIF_TIPTEXT)
        get_text(t.tip, item.pszTipText, item.cchTipTextMax);
    if (m & QWTCIF_DISABLED)
        item.disabled = t.disabled;
    if (m & QWTCIF_VISIBLE)
        item.visible = t.visible;
}

LRESULT insert_tab(TabControl& c, WPARAM where, const QWTCITEM* item)
{
    const int index = static_cast<int>(where);
    if (index < 0 || index > c.count || !readable(item))
        return -1;
    if (c.count == c.capacity) {
        auto* grown = static_cast<TabItem**>(
            QwHeap_realloc(c.items, sizeof(TabItem*) * static_cast<size_t>(c.capacity + kItemsGrowth)));
        if (!grown)
            return -1;
        c.items = grown;
        c.capacity += kItemsGrowth;
    }
    auto* t = static_cast<TabItem*>(QwHeap_calloc(1, sizeof(TabItem)));
    if (!t)
        return -1;
    remove_tools(c);
    t->control = &c;
    t->visible = TRUE;
    t->image = -1;
    set_fields(*t, *item);
    std::memmove(c.items + index + 1, c.items + index, sizeof(TabItem*) * static_cast<size_t>(c.count - index));
    c.items[index] = t;
    if (c.selection >= index)
        ++c.selection;
    if (c.focus >= index)
        ++c.focus;
    ++c.count;
    layout(c, Reason::general);
    return index;
}

void free_tab(TabItem* t)
{
    free_text(t->text);
    free_text(t->tip);
    QwHeap_free(t);
}

LRESULT delete_tab(TabControl& c, WPARAM where)
{
    if (bad_index(c, where))
        return 0;
    const int index = static_cast<int>(where);
    for (int* i : {&c.selection, &c.focus}) {
        if (*i == index)
            *i = -1;
        else if (*i > index)
            --*i;
    }
    remove_tools(c);
    free_tab(c.items[index]);
    std::memmove(c.items + index, c.items + index + 1,
                 sizeof(TabItem*) * static_cast<size_t>(c.count - index - 1));
    --c.count;
    c.first_visible = 0;
    layout(c, Reason::general);
    return 1;
}

void delete_all(TabControl& c)
{
    remove_tools(c);
    for (int i = 0; i < c.count; ++i)
        free_tab(c.items[i]);
    c.count = 0;
    c.selection = c.focus = -1;
    c.first_visible = 0;
}

// ---- selection and keys --------------------------------------------------------------------------

LRESULT select(TabControl& c, WPARAM where, bool notifications)
{
    const int index = static_cast<int>(where);
    if (index < -1 || index >= c.count)
        return -1;
    if (index == c.selection)
        return c.selection;
    const int previous = c.selection;
    if (notifications && notify_selection(c, TCN_SELCHANGING, previous, index) == 1)
        return -1;
    c.selection = index;
    if (GetFocus() == c.window)
        c.focus = index;
    layout(c, Reason::selection);
    if (notifications)
        notify_selection(c, TCN_SELCHANGE, previous, index);
    return previous;
}

// The tab the key moves to, or -1.
int key_target(const TabControl& c, WPARAM key)
{
    const int s = c.selection;
    switch (key) {
    case VK_END:
        for (int i = c.count - 1; i > s; --i)
            if (selectable(c, i))
                return i;
        return -1;
    case VK_HOME:
        for (int i = 0; i < s; ++i)
            if (selectable(c, i))
                return i;
        return -1;
    case VK_RIGHT:
    case VK_DOWN:
        for (int i = s + 1; i < c.count; ++i)
            if (selectable(c, i))
                return i;
        return -1;
    case VK_LEFT:
    case VK_UP:
        for (int i = s - 1; i >= 0; --i)
            if (selectable(c, i))
                return i;
        return -1;
    default:
        return -1;
    }
}

void on_key_down(TabControl& c, WPARAM key, LPARAM key_flags)
{
    if (key == VK_RETURN)
        notify(c, NM_RETURN);
    QWNMTCKEYDOWN note{};
    note.wVKey = static_cast<WORD>(key);
    note.flags = static_cast<UINT>(key_flags);
    notify(c, note.hdr, TCN_KEYDOWN);
    if (c.count == 0)
        return;
    const int target = key_target(c, key);
    if (target >= 0)
        select(c, static_cast<WPARAM>(target), true);
}

// ---- the remaining messages ----------------------------------------------------------------------

LRESULT remove_image(TabControl& c, WPARAM which)
{
    const int image = static_cast<int>(which);
    if (!c.image_list || image < 0)
        return 0;
    for (int i = 0; i < c.count; ++i) {
        int& own = c.items[i]->image;
        if (own == image)
            own = -1;
        else if (own > image)
            --own;
    }
    QWImageList_Remove(c.image_list, image);
    layout(c, Reason::general);
    return 0;
}

// ---- the mouse -----------------------------------------------------------------------------------

void invalidate_tab(const TabControl& c, int index)
{
    if (index < 0 || index >= c.count)
        return;
    RECT r = c.items[index]->rect;
    InflateRect(&r, 2, 2);
    InvalidateRect(c.window, &r, FALSE);
}

void invalidate_arrow(const TabControl& c, UINT which)
{
    if (which == kForwardArrowHit)
        InvalidateRect(c.window, &c.forward_arrow, FALSE);
    else if (which == kBackArrowHit)
        InvalidateRect(c.window, &c.back_arrow, FALSE);
}

// Scrolls the row by one tab forward or back.
void scroll(TabControl& c, bool forward)
{
    if (forward && c.first_visible < c.count - 1)
        ++c.first_visible;
    else if (!forward && c.first_visible > 0)
        --c.first_visible;
    else
        return;
    layout(c, Reason::scrolling);
}

void release_arrow(TabControl& c, bool release_capture)
{
    if (!c.forward_held && !c.back_held)
        return;
    const UINT which = c.forward_held ? kForwardArrowHit : kBackArrowHit;
    const bool was_pressed = c.arrow_pressed != 0;
    c.forward_held = c.back_held = FALSE;
    c.arrow_pressed = FALSE;
    if (c.timer) {
        KillTimer(c.window, c.timer);
        c.timer = 0;
    }
    if (release_capture && GetCapture() == c.window)
        ReleaseCapture();
    if (was_pressed)
        invalidate_arrow(c, which);
}

void on_button_down(TabControl& c, LPARAM point)
{
    if ((c.flags & TCS_FOCUSONBUTTONDOWN) && !(c.flags & TCS_FOCUSNEVER))
        SetFocus(c.window);
    release_arrow(c, true);
    UINT flags = 0;
    const int hit = hit_test(c, POINT{x_of(point), y_of(point)}, &flags);
    if (flags & (kForwardArrowHit | kBackArrowHit)) {
        (flags & kForwardArrowHit ? c.forward_held : c.back_held) = TRUE;
        c.arrow_pressed = TRUE;
        SetCapture(c.window);
        invalidate_arrow(c, flags & (kForwardArrowHit | kBackArrowHit));
        c.timer = SetTimer(c.window, kArrowTimer, kArrowInterval, nullptr);
        c.skip_tick = TRUE;
        return;
    }
    if (hit < 0)
        return;
    if (hit != c.selection || (c.flags & TCS_FOCUSNEVER)) {
        if (!c.items[hit]->disabled)
            select(c, static_cast<WPARAM>(hit), true);
    } else if (!(c.flags & TCS_FOCUSNEVER)) {
        SetFocus(c.window);
    }
}

void on_button_up(TabControl& c)
{
    notify(c, NM_CLICK);
    if (c.arrow_pressed && (c.forward_held || c.back_held))
        scroll(c, c.forward_held != 0);
    release_arrow(c, true);
}

void on_timer(TabControl& c, WPARAM id)
{
    if (id != kArrowTimer)
        return;
    if (c.skip_tick) {
        c.skip_tick = FALSE;
        return;
    }
    if (c.arrow_pressed && (c.forward_held || c.back_held))
        scroll(c, c.forward_held != 0);
}

void on_mouse_move(TabControl& c, LPARAM lparam)
{
    const POINT point{x_of(lparam), y_of(lparam)};
    if (c.forward_held || c.back_held) {
        const RECT& arrow = c.forward_held ? c.forward_arrow : c.back_arrow;
        const BOOL over = PtInRect(&arrow, point);
        if (over != c.arrow_pressed) {
            c.arrow_pressed = over;
            invalidate_arrow(c, c.forward_held ? kForwardArrowHit : kBackArrowHit);
        }
        c.hot_arrow = 0;
        return;
    }
    if (!tab_theme_active(c))
        return;  // hot tracking goes with the tab theme
    UINT flags = 0;
    const int hit = hit_test(c, point, &flags);
    const UINT arrow = flags & (kForwardArrowHit | kBackArrowHit);
    auto clear = [&] {
        invalidate_tab(c, c.hot_tab);
        invalidate_arrow(c, c.hot_arrow);
        c.hot_tab = -1;
        c.hot_arrow = 0;
    };
    if (arrow) {
        if (arrow != c.hot_arrow) {
            clear();
            c.hot_arrow = arrow;
            invalidate_arrow(c, arrow);
        }
    } else if (hit >= 0) {
        if (hit != c.hot_tab) {
            clear();
            if (hit != c.selection) {
                c.hot_tab = hit;
                invalidate_tab(c, hit);
            }
        }
    } else {
        clear();
    }
    if ((c.hot_tab >= 0 || c.hot_arrow) && !c.leave_tracking) {
        TRACKMOUSEEVENT track{sizeof track, TME_LEAVE, c.window, 0};
        c.leave_tracking = TrackMouseEvent(&track);
    }
}

void relay_to_tooltip(const TabControl& c, UINT message, WPARAM wparam, LPARAM lparam)
{
    MSG m{};
    m.hwnd = c.window;
    m.message = message;
    m.wParam = wparam;
    m.lParam = lparam;
    SendMessageA(c.tooltip, kTtmRelayEvent, 0, reinterpret_cast<LPARAM>(&m));
}

// A tab's tooltip text, or the request passed to the parent with the tab index.
LRESULT on_notify(TabControl& c, LPARAM lparam)
{
    auto* header = reinterpret_cast<NMHDR*>(lparam);
    if (!header || header->code != TTN_NEEDTEXTA)
        return 0;
    auto* info = reinterpret_cast<NMTTDISPINFOA*>(lparam);
    std::memset(info->szText, 0, 4);
    const int index = static_cast<int>(info->hdr.idFrom);
    if (index < 0 || index >= c.count)
        return 0;
    if (c.items[index]->tip)
        info->lpszText = c.items[index]->tip;
    else
        SendMessageA(GetParent(c.window), WM_NOTIFY, static_cast<WPARAM>(index), lparam);
    return 0;
}

LRESULT set_colour(TabControl& c, COLORREF& which, LPARAM colour)
{
    which = static_cast<COLORREF>(colour);
    InvalidateRect(c.window, nullptr, TRUE);
    return 1;
}

TabControl* create(HWND window, const CREATESTRUCTA* cs)
{
    auto* c = static_cast<TabControl*>(QwHeap_calloc(1, sizeof(TabControl)));
    if (!c)
        return nullptr;
    c->window = window;
    c->position = 1;
    c->background = GetSysColor(COLOR_BTNFACE);
    c->tab_colour = GetSysColor(COLOR_BTNFACE);
    c->text_colour = GetSysColor(COLOR_BTNTEXT);
    c->font = static_cast<HFONT>(GetStockObject(SYSTEM_FONT));
    c->redraw = TRUE;
    c->selection = c->focus = -1;
    c->rows = 1;
    c->item_extra = kItemExtra;
    c->padding_along = kPaddingAlong;
    c->padding_across = kPaddingAcross;
    c->hot_tab = -1;
    OSVERSIONINFOA version{};
    version.dwOSVersionInfoSize = sizeof version;
    GetVersionExA(&version);
    c->themes_allowed = tab_themes_allowed(version.dwPlatformId, version.dwMajorVersion, version.dwMinorVersion);
    if (c->themes_allowed) {
        c->tab_theme = ThemeTab_Construct(nullptr, window);
        drop_unless_themed(c->tab_theme);
    }
    SetWindowLongPtrA(window, 0, reinterpret_cast<LONG_PTR>(c));
    DWORD flags = static_cast<DWORD>(cs->style) & 0xFFFF;
    const auto param = static_cast<DWORD>(reinterpret_cast<UINT_PTR>(cs->lpCreateParams));
    if (LOWORD(param) == 0)
        flags |= param & 0xFFFF0000;
    set_flags(*c, flags);
    return c;
}

void destroy(TabControl* c)
{
    if (c->timer)
        KillTimer(c->window, c->timer);
    delete_all(*c);
    QwHeap_free(c->items);
    for (HBITMAP b : c->arrows)
        if (b)
            DeleteObject(b);
    if (c->image_list)
        QWImageList_Destroy(c->image_list);
    if (c->tooltip)
        DestroyWindow(c->tooltip);
    ThemePart_Destroy(c->tab_theme);
    ThemePart_Destroy(c->arrow_theme);
    QwHeap_free(c);
}

LRESULT dispatch(TabControl& c, UINT message, WPARAM wparam, LPARAM lparam)
{
    HWND w = c.window;
    if (c.tooltip && message >= WM_MOUSEMOVE && message <= WM_MBUTTONDBLCLK)
        relay_to_tooltip(c, message, wparam, lparam);
    switch (message) {
    case WM_SIZE:
        if (wparam == SIZE_RESTORED || wparam == SIZE_MAXIMIZED) {
            c.client = RECT{0, 0, LOWORD(lparam), HIWORD(lparam)};
            c.first_visible = 0;
            layout(c, Reason::general);
        }
        return 0;
    case WM_SETFOCUS:
        notify(c, NM_SETFOCUS);
        c.focus = c.selection;
        invalidate_strips(c, Reason::focus);
        return 0;
    case WM_KILLFOCUS:
        notify(c, NM_KILLFOCUS);
        c.focus = -1;
        invalidate_strips(c, Reason::focus);
        return 0;
    case WM_SETREDRAW:
        c.redraw = wparam != 0;
        layout(c, Reason::general);
        return 0;
    case WM_PAINT:
        if ((static_cast<DWORD>(GetWindowLongA(w, GWL_STYLE)) & 0xFFFF) != (c.flags & 0xFFFF))
            set_flags(c, (c.flags & 0xFFFF0000) | (static_cast<DWORD>(GetWindowLongA(w, GWL_STYLE)) & 0xFFFF));
        paint(c);
        return 0;
    case WM_NOTIFY:
        return on_notify(c, lparam);
    case WM_TIMER:
        on_timer(c, wparam);
        return 0;
    case WM_MOUSEMOVE:
        on_mouse_move(c, lparam);
        return 0;
    case WM_LBUTTONDOWN:
        on_button_down(c, lparam);
        return 0;
    case WM_RBUTTONDOWN:
        release_arrow(c, true);
        return 0;
    case WM_CAPTURECHANGED:
        release_arrow(c, false);
        return 0;
    case WM_MOUSELEAVE:
        if (tab_theme_active(c)) {
            invalidate_tab(c, c.hot_tab);
            invalidate_arrow(c, c.hot_arrow);
        }
        c.hot_tab = -1;
        c.hot_arrow = 0;
        c.leave_tracking = FALSE;
        return DefWindowProcA(w, message, wparam, lparam);
    case WM_THEMECHANGED:
        renew(c.tab_theme, ThemeTab_Construct, w);
        if (c.arrows_shown)
            renew(c.arrow_theme, ThemeSpin_Construct, w);
        return DefWindowProcA(w, message, wparam, lparam);
    case WM_SETFONT:
        c.font = reinterpret_cast<HFONT>(wparam);
        rebuild_fonts(c);
        layout(c, Reason::general);
        return 0;
    case WM_GETFONT:
        return reinterpret_cast<LRESULT>(c.font);
    case WM_STYLECHANGED:
        if (wparam == static_cast<WPARAM>(GWL_STYLE)) {
            const DWORD low = reinterpret_cast<const STYLESTRUCT*>(lparam)->styleNew & 0xFFFF;
            if (low != (c.flags & 0xFFFF))
                set_flags(c, (c.flags & 0xFFFF0000) | low);
        }
        return 0;
    case WM_GETDLGCODE:
        return DLGC_WANTARROWS | DLGC_WANTCHARS;
    case WM_KEYDOWN:
        on_key_down(c, wparam, lparam);
        return 0;
    case WM_LBUTTONUP:
        on_button_up(c);
        return 0;
    case WM_LBUTTONDBLCLK:
        notify(c, NM_DBLCLK);
        on_button_down(c, lparam);
        return 0;
    case WM_RBUTTONUP:
        notify(c, NM_RCLICK);
        return DefWindowProcA(w, message, wparam, lparam);
    case WM_RBUTTONDBLCLK:
        notify(c, NM_RDBLCLK);
        return 0;
    case QWTCM_GETBKCOLOR:
        return static_cast<LRESULT>(c.background);
    case QWTCM_SETBKCOLOR:
        return set_colour(c, c.background, lparam);
    case QWTCM_GETTEXTCOLOR:
        return static_cast<LRESULT>(c.text_colour);
    case QWTCM_SETTEXTCOLOR:
        return set_colour(c, c.text_colour, lparam);
    case QWTCM_GETTABCOLOR:
        return static_cast<LRESULT>(c.tab_colour);
    case QWTCM_SETTABCOLOR:
        return set_colour(c, c.tab_colour, lparam);
    case TCM_GETIMAGELIST:
        return reinterpret_cast<LRESULT>(c.image_list);
    case TCM_SETIMAGELIST: {
        QWImageList previous = c.image_list;
        c.image_list = reinterpret_cast<QWImageList>(lparam);
        layout(c, Reason::general);
        return reinterpret_cast<LRESULT>(previous);
    }
    case TCM_GETITEMCOUNT:
        return c.count;
    case TCM_GETITEMA: {
        auto* item = reinterpret_cast<QWTCITEM*>(lparam);
        if (bad_index(c, wparam) || !writable(item))
            return 0;
        get_fields(c, *c.items[wparam], *item);
        return 1;
    }
    case TCM_SETITEMA: {
        const auto* item = reinterpret_cast<const QWTCITEM*>(lparam);
        if (bad_index(c, wparam) || !readable(item))
            return 0;
        set_fields(*c.items[wparam], *item);
        layout(c, Reason::general);
        return 1;
    }
    case TCM_INSERTITEMA:
        return insert_tab(c, wparam, reinterpret_cast<const QWTCITEM*>(lparam));
    case TCM_DELETEITEM:
        return delete_tab(c, wparam);
    case TCM_DELETEALLITEMS:
        delete_all(c);
        layout(c, Reason::general);
        return 1;
    case TCM_GETITEMRECT: {
        auto* r = reinterpret_cast<RECT*>(lparam);
        if (bad_index(c, wparam) || !r || IsBadWritePtr(r, sizeof(RECT)))
            return 0;
        *r = c.items[wparam]->rect;
        return 1;
    }
    case TCM_GETCURSEL:
    case TCM_GETCURFOCUS:
        return c.selection;
    case TCM_SETCURSEL:
    case TCM_SETCURFOCUS:
        return select(c, wparam, false);
    case TCM_HITTEST: {
        auto* info = reinterpret_cast<TCHITTESTINFO*>(lparam);
        if (!info || IsBadWritePtr(info, sizeof *info))
            return -1;
        return hit_test(c, info->pt, &info->flags);
    }
    case TCM_SETITEMEXTRA:
        c.item_extra = static_cast<int>(wparam);
        return 1;
    case TCM_ADJUSTRECT: {
        auto* r = reinterpret_cast<RECT*>(lparam);
        if (r && !IsBadWritePtr(r, sizeof(RECT))) {
            const int sign = wparam ? 1 : -1;
            r->left -= sign * c.margins.left;
            r->top -= sign * c.margins.top;
            r->right += sign * c.margins.right;
            r->bottom += sign * c.margins.bottom;
        }
        return 0;
    }
    case TCM_SETITEMSIZE: {
        const LRESULT previous = MAKELONG(c.fixed_width, c.fixed_height);
        c.fixed_width = LOWORD(lparam);
        c.fixed_height = HIWORD(lparam);
        c.fixed_size_set = TRUE;
        return previous;
    }
    case TCM_REMOVEIMAGE:
        return remove_image(c, wparam);
    case TCM_SETPADDING: {
        const int x = LOWORD(lparam);
        const int y = HIWORD(lparam);
        const bool vertical = vertical_strip(c.position);
        c.padding_along = vertical ? y : x;
        c.padding_across = vertical ? x : y;
        layout(c, Reason::general);
        return 0;
    }
    case TCM_GETROWCOUNT:
        return c.rows;
    case TCM_GETTOOLTIPS:
        return reinterpret_cast<LRESULT>(c.tooltip);
    case TCM_SETTOOLTIPS:
        remove_tools(c);
        c.tooltip = reinterpret_cast<HWND>(wparam);
        return 0;
    case QWTCM_SETFLAGS:
        set_flags(c, static_cast<DWORD>(lparam));
        return 0;
    default:
        return DefWindowProcA(w, message, wparam, lparam);
    }
}

}  // namespace

void ensure_arrow_theme(TabControl& c)
{
    if (!c.themes_allowed)
        return;
    if (!c.arrow_theme)
        c.arrow_theme = ThemeSpin_Construct(nullptr, c.window);
    drop_unless_themed(c.arrow_theme);
}

// NT 5.1 or later: the themed drawing of the tabs is possible there.
bool tab_themes_allowed(DWORD platform, DWORD major, DWORD minor)
{
    return platform == VER_PLATFORM_WIN32_NT && (major > 5 || (major == 5 && minor >= 1));
}

// Test view of a control's paddings (along, across).
POINT tab_padding(HWND window)
{
    const TabControl* c = record_of(window);
    return c ? POINT{c->padding_along, c->padding_across} : POINT{0, 0};
}

TabThemeView tab_theme_view(HWND window)
{
    const TabControl* c = record_of(window);
    if (!c)
        return TabThemeView{};
    return TabThemeView{c->tab_theme != nullptr, c->arrow_theme != nullptr, c->hot_tab, c->hot_arrow,
                        c->leave_tracking != 0, c->theme_part, c->theme_state};
}

bool tab_theme_part_of(HWND window, int index, bool selected, bool focused, int* part, int* state)
{
    const TabControl* c = record_of(window);
    if (!c || index < 0 || index >= c->count)
        return false;
    tab_theme_part(*c, index, selected, focused, part, state);
    return true;
}

void tab_turned_shape(int shape, const RECT& fill, SIZE* drawn, XFORM* turn, SIZE* turned, POINT* target)
{
    const TurnedShape ts = turned_shape(shape, fill);
    *drawn = ts.drawn;
    *turn = ts.turn;
    *turned = ts.turned;
    *target = ts.target;
}

COLORREF tab_light_colour(HDC dc, COLORREF colour) { return light_colour(dc, colour); }
COLORREF tab_dark_colour(HDC dc, COLORREF colour) { return dark_colour(dc, colour); }

}  // namespace qw::controls

extern "C" {

LRESULT CALLBACK QWTCProc(HWND window, UINT message, WPARAM wparam, LPARAM lparam)
{
    using namespace qw::controls;
    if (message == WM_CREATE) {
        if (!create(window, reinterpret_cast<const CREATESTRUCTA*>(lparam)))
            return DefWindowProcA(window, message, wparam, lparam);
        return 0;
    }
    TabControl* c = record_of(window);
    if (!c)
        return DefWindowProcA(window, message, wparam, lparam);
    if (message == WM_NCDESTROY) {
        DefWindowProcA(window, message, wparam, lparam);
        SetWindowLongPtrA(window, 0, 0);
        destroy(c);
        return 0;
    }
    return dispatch(*c, message, wparam, lparam);
}

int QWAPI QWTabControl_Register(void)
{
    WNDCLASSA wc{};
    wc.style = CS_GLOBALCLASS | CS_DBLCLKS | CS_HREDRAW | CS_VREDRAW;
    wc.lpfnWndProc = QWTCProc;
    wc.cbWndExtra = sizeof(LONG_PTR);
    wc.hInstance = qw::controls::module_instance();
    wc.hCursor = LoadCursorA(nullptr, reinterpret_cast<LPCSTR>(IDC_ARROW));
    wc.lpszClassName = QW_TABCONTROL_CLASS;
    return RegisterClassA(&wc) ? 1 : 0;
}

void QWAPI QWTabControl_Unregister(void)
{
    UnregisterClassA(QW_TABCONTROL_CLASS, qw::controls::module_instance());
}

}  // extern "C"
