// The own list view's reactions to the user: focus, clicks with the selection rules of single-
// and multiple-selection lists, the marquee, the start of a drag, the keyboard, incremental search
// by typing (timer 1000), label editing in an "EDIT" child (timer 1001, QWListViewEditProc), and
// the notifications of the report view's header. States change only through set_item_state.
// Relies on: the list view's records (listview.h), the list controls' texts, QWXPSetSel.
#include <algorithm>
#include <cstdlib>
#include <initializer_list>
#include <cstring>

#include "controls/list_text.h"
#include "controls/listview.h"
#include "controls/theme/theme.h"
#include "foundation/foundation.h"

namespace qw::controls::listview {

namespace {

constexpr int kDragDistance = 4;
constexpr UINT kSearchTime = 2000, kEditDelay = 500;
constexpr int kAutoSizeMargin = 12;

WNDPROC g_edit_proc = nullptr;  // the label edit's own procedure, saved at subclassing

bool single(const ListView* lv) { return (lv->style & LVS_SINGLESEL) != 0; }
bool key_down(int key) { return (GetKeyState(key) & 0x8000) != 0; }
POINT point_of(LPARAM lparam)
{
    return POINT{static_cast<short>(LOWORD(lparam)), static_cast<short>(HIWORD(lparam))};
}

void clear_selection(ListView* lv)
{
    for (int i = 0; i < lv->count; ++i)
        if (lv->items[i].d.state & (LVIS_FOCUSED | LVIS_SELECTED))
            set_item_state(lv, i, 0, LVIS_FOCUSED | LVIS_SELECTED);
}

void select_only(ListView* lv, int target)
{
    clear_selection(lv);
    set_item_state(lv, target, LVIS_FOCUSED | LVIS_SELECTED, LVIS_FOCUSED | LVIS_SELECTED);
}

RECT icon_and_label(const Item& it)
{
    RECT r;
    UnionRect(&r, &it.icon, &it.label);
    return r;
}

void select_range(ListView* lv)
{
    if (!in_range(lv, lv->anchor) || !in_range(lv, lv->focus))
        return;
    int v = view_of(lv);
    bool by_index = v == LVS_REPORT || v == LVS_LIST;
    int low = std::min(lv->anchor, lv->focus), high = std::max(lv->anchor, lv->focus);
    RECT area;
    RECT a = icon_and_label(lv->items[lv->anchor]), f = icon_and_label(lv->items[lv->focus]);
    UnionRect(&area, &a, &f);
    for (int i = 0; i < lv->count; ++i) {
        bool in;
        if (by_index)
            in = i >= low && i <= high;
        else {
            RECT x;
            in = IntersectRect(&x, &lv->items[i].icon, &area) || IntersectRect(&x, &lv->items[i].label, &area);
        }
        bool selected = (lv->items[i].d.state & LVIS_SELECTED) != 0;
        if (in != selected)
            set_item_state(lv, i, in ? LVIS_SELECTED : 0, LVIS_SELECTED);
    }
}

// Moves the focus to the target by the keyboard's or the mouse's selection rules.
void move_to(ListView* lv, int target)
{
    if (target == -1 || target == lv->focus)
        return;
    if (!key_down(VK_SHIFT) || single(lv)) {
        lv->anchor = -1;
        if (!key_down(VK_CONTROL) || single(lv))
            select_only(lv, target);
        else
            set_item_state(lv, target, LVIS_FOCUSED, LVIS_FOCUSED);
    } else {
        if (lv->anchor == -1)
            lv->anchor = in_range(lv, lv->focus) ? lv->focus : target;
        set_item_state(lv, target, LVIS_FOCUSED, LVIS_FOCUSED);
        select_range(lv);
    }
}

RECT normalised_marquee(const ListView* lv)
{
    RECT m{std::min(lv->marquee.left, lv->marquee.right) - 1, std::min(lv->marquee.top, lv->marquee.bottom) - 1,
           std::max(lv->marquee.left, lv->marquee.right), std::max(lv->marquee.top, lv->marquee.bottom)};
    return m;
}

void draw_marquee(ListView* lv)
{
    RECT m = normalised_marquee(lv);
    if (lv->marquee.left == lv->marquee.right && lv->marquee.top == lv->marquee.bottom)
        return;
    HDC dc = GetDC(lv->window);
    DrawFocusRect(dc, &m);
    ReleaseDC(lv->window, dc);
}

void on_button_down(ListView* lv, bool right, POINT pt)
{
    end_label_edit(lv);
    lv->click_consumed = FALSE;
    HitTestInfo info{pt, 0, -1};
    int item = hit_test(lv, &info);
    bool shift = key_down(VK_SHIFT), ctrl = key_down(VK_CONTROL);
    if (GetFocus() != lv->window) {
        SetFocus(lv->window);
        lv->click_consumed = TRUE;
    }
    int code = right ? NM_RCLICK : NM_CLICK;
    if (item != -1 && (info.flags & LVHT_ONITEM)) {
        if (!shift || single(lv)) {
            if (!ctrl || single(lv)) {
                lv->anchor = -1;
                if (item != lv->focus)
                    lv->click_consumed = TRUE;
                bool keep = right && (lv->items[item].d.state & LVIS_SELECTED);
                if (!keep)
                    clear_selection(lv);
                set_item_state(lv, item, LVIS_FOCUSED | LVIS_SELECTED, LVIS_FOCUSED | LVIS_SELECTED);
            } else {
                lv->anchor = -1;
                lv->ctrl_click_pending = TRUE;
                lv->click_consumed = TRUE;
            }
        } else {
            if (lv->anchor == -1)
                lv->anchor = in_range(lv, lv->focus) ? lv->focus : item;
            set_item_state(lv, item, LVIS_FOCUSED, LVIS_FOCUSED);
            select_range(lv);
            lv->click_consumed = TRUE;
        }
        SetCapture(lv->window);
        lv->drag_pending = TRUE;
        lv->marquee = RECT{pt.x, pt.y, pt.x, pt.y};
        notify_plain(lv, code);
        return;
    }
    if (item == -1 && info.flags == LVHT_NOWHERE && !single(lv)) {
        clear_selection(lv);
        lv->marquee = RECT{pt.x, pt.y, pt.x, pt.y};
        SetCapture(lv->window);
        lv->marquee_active = TRUE;
        lv->click_consumed = TRUE;
    }
    notify_plain(lv, code);
}

void on_button_up(ListView* lv, POINT pt)
{
    HitTestInfo info{pt, 0, -1};
    int item = hit_test(lv, &info);
    if (lv->marquee_active) {
        ReleaseCapture();
        draw_marquee(lv);
        lv->marquee_active = FALSE;
    }
    if (lv->drag_pending) {
        ReleaseCapture();
        lv->drag_pending = FALSE;
        if (lv->ctrl_click_pending && item != -1) {
            if (lv->items[item].d.state & LVIS_SELECTED)
                set_item_state(lv, item, LVIS_FOCUSED, LVIS_FOCUSED | LVIS_SELECTED);
            else
                set_item_state(lv, item, LVIS_FOCUSED | LVIS_SELECTED, LVIS_FOCUSED | LVIS_SELECTED);
        }
        lv->ctrl_click_pending = FALSE;
    }
    if (item != -1 && item == lv->focus && (info.flags & LVHT_ONITEMLABEL) && !lv->click_consumed &&
        (lv->style & LVS_EDITLABELS)) {
        lv->edit_timer = kEditTimer;
        SetTimer(lv->window, kEditTimer, kEditDelay, nullptr);
    }
}

void on_mouse_move(ListView* lv, WPARAM keys, POINT pt)
{
    if (lv->marquee_active && (pt.x != lv->marquee.right || pt.y != lv->marquee.bottom)) {
        // The selection follows the marquee as it is now, not as it was drawn at the last move
        // (which would leave the selection one move behind the pointer when the button goes up).
        draw_marquee(lv);
        lv->marquee.right = pt.x;
        lv->marquee.bottom = pt.y;
        RECT area = normalised_marquee(lv);
        OffsetRect(&area, lv->scroll_x, lv->scroll_y);
        for (int i = 0; i < lv->count; ++i) {
            RECT x;
            bool in = IntersectRect(&x, &lv->items[i].icon, &area) ||
                      IntersectRect(&x, &lv->items[i].label, &area);
            bool selected = (lv->items[i].d.state & LVIS_SELECTED) != 0;
            if (in != selected)
                set_item_state(lv, i, in ? LVIS_SELECTED : 0, LVIS_SELECTED);
        }
        UpdateWindow(lv->window);
        draw_marquee(lv);
    }
    if (lv->drag_pending &&
        (std::abs(pt.x - lv->marquee.left) > kDragDistance || std::abs(pt.y - lv->marquee.top) > kDragDistance)) {
        ReleaseCapture();
        lv->drag_pending = lv->ctrl_click_pending = FALSE;
        lv->click_consumed = TRUE;
        notify_item(lv, (keys & MK_LBUTTON) ? LVN_BEGINDRAG : LVN_BEGINRDRAG, lv->focus, 0, pt);
    }
}

// ---- keyboard ---------------------------------------------------------------------------------

bool fully_visible(const ListView* lv, int index)
{
    const Item& it = lv->items[index];
    RECT c = lv->client;
    for (RECT r : {it.icon, it.label}) {
        OffsetRect(&r, -lv->scroll_x, -lv->scroll_y);
        if (r.left < c.left || r.top < c.top || r.right > c.right || r.bottom > c.bottom)
            return false;
    }
    return true;
}

// Whether b lies within one client height and width of a (top-left corners of icon and label).
bool within_page(const ListView* lv, int a, int b)
{
    int w = lv->client.right - lv->client.left, h = lv->client.bottom - lv->client.top;
    const Item& p = lv->items[a];
    const Item& q = lv->items[b];
    return std::abs(q.icon.left - p.icon.left) <= w && std::abs(q.icon.top - p.icon.top) <= h &&
           std::abs(q.label.left - p.label.left) <= w && std::abs(q.label.top - p.label.top) <= h;
}

// Distances are measured from the focused item the move starts at, so that a move from the last
// fully visible item goes one page of whole rows further.
int page_target(ListView* lv, UINT direction)
{
    int start = lv->focus;
    int first = next_item(lv, start, direction);
    if (first == -1)
        return -1;
    if (start < 0 || start >= lv->count)
        start = first;
    int at = first;
    bool visible = fully_visible(lv, first);
    for (;;) {
        int next = next_item(lv, at, direction);
        if (next == -1)
            break;
        if (visible ? !fully_visible(lv, next) : !within_page(lv, start, next))
            break;
        at = next;
    }
    return at;
}

int far_target(ListView* lv, UINT first, UINT second)
{
    int at = lv->focus;
    for (UINT d : {first, second})
        for (int next; (next = next_item(lv, at, d)) != -1 && next != at;)
            at = next;
    return at;
}

void on_key_down(ListView* lv, WPARAM key, LPARAM flags)
{
    int target = lv->focus;
    switch (key) {
    case VK_RETURN:
        notify_plain(lv, NM_RETURN);
        break;
    case VK_SPACE:
        if (in_range(lv, lv->focus))
            set_item_state(lv, lv->focus, LVIS_SELECTED, LVIS_SELECTED);
        break;
    case VK_LEFT:
        target = next_item(lv, lv->focus, LVNI_TOLEFT);
        break;
    case VK_UP:
        target = next_item(lv, lv->focus, LVNI_ABOVE);
        break;
    case VK_RIGHT:
        target = next_item(lv, lv->focus, LVNI_TORIGHT);
        break;
    case VK_DOWN:
        target = next_item(lv, lv->focus, LVNI_BELOW);
        break;
    case VK_HOME:
        target = far_target(lv, LVNI_TOLEFT, LVNI_ABOVE);
        break;
    case VK_END:
        target = far_target(lv, LVNI_TORIGHT, LVNI_BELOW);
        break;
    case VK_PRIOR:
        target = page_target(lv, LVNI_ABOVE);
        break;
    case VK_NEXT:
        target = page_target(lv, LVNI_BELOW);
        break;
    default:
        break;
    }
    move_to(lv, target);
    NMLVKEYDOWN kd{};
    kd.wVKey = static_cast<WORD>(key);
    kd.flags = static_cast<UINT>(flags);
    notify(lv, &kd.hdr, LVN_KEYDOWN);
}

// ---- incremental search -------------------------------------------------------------------

bool starts_with(const char* text, const char* prefix)
{
    size_t n = std::strlen(prefix);
    return _strnicmp(text, prefix, n) == 0;
}

// The first item in [from, to) whose label starts with the prefix, or -1.
int search_span(ListView* lv, int from, int to, const char* prefix)
{
    for (int i = from; i < to; ++i)
        if (starts_with(item_text(lv, i, 0), prefix))
            return i;
    return -1;
}

void select_found(ListView* lv, int item) { select_only(lv, item); }

void restart_search_timer(ListView* lv)
{
    lv->search_timer = kSearchTimer;
    SetTimer(lv->window, kSearchTimer, kSearchTime, nullptr);
}

bool append_search(ListView* lv, char c)
{
    int length = lv->search ? static_cast<int>(std::strlen(lv->search)) : 0;
    if (length + 2 > lv->search_size) {
        auto* grown = static_cast<char*>(
            QwHeap_realloc(lv->search, static_cast<size_t>(lv->search_size + kSearchGrowth)));
        if (!grown)
            return false;
        if (!lv->search)
            grown[0] = '\0';
        lv->search = grown;
        lv->search_size += kSearchGrowth;
    }
    lv->search[length] = c;
    lv->search[length + 1] = '\0';
    return true;
}

void on_char(ListView* lv, char c)
{
    if (lv->count == 0)
        return;
    int focus = in_range(lv, lv->focus) ? lv->focus : 0;
    if (lv->search_timer) {
        KillTimer(lv->window, kSearchTimer);
        append_search(lv, c);
        int found = search_span(lv, focus, lv->count, lv->search);
        if (found == -1)
            found = search_span(lv, 0, focus, lv->search);
        if (found != -1) {
            if (found != lv->focus)
                select_found(lv, found);
            restart_search_timer(lv);
            return;
        }
    }
    char first[2] = {c, '\0'};
    int start = in_range(lv, lv->focus) ? lv->focus + 1 : 0;
    int found = search_span(lv, start, lv->count, first);
    if (found == -1)
        found = search_span(lv, 0, std::min(start, lv->count), first);
    if (found == -1)
        return;
    select_found(lv, found);
    if (!lv->search) {
        lv->search = static_cast<char*>(QwHeap_malloc(kSearchGrowth));
        if (!lv->search)
            return;
        lv->search_size = kSearchGrowth;
    }
    lv->search[0] = c;
    lv->search[1] = '\0';
    restart_search_timer(lv);
}

// ---- label editing ----------------------------------------------------------------------------

int edit_margin() { return LOBYTE(LOWORD(GetVersion())) >= 4 ? 2 : 4; }

LRESULT on_command(ListView* lv, WPARAM wparam, LPARAM lparam)
{
    if (LOWORD(wparam) == kEditId && lv->edit) {
        UINT code = HIWORD(wparam);
        if (code == EN_KILLFOCUS) {
            PostMessageA(lv->window, WM_CANCELMODE, 0, 0);
            return 0;
        }
        if (code == EN_UPDATE && in_range(lv, lv->focus)) {
            if (char* text = window_text(lv->edit)) {
                HDC dc = GetDC(lv->edit);
                HGDIOBJ old = SelectObject(dc, lv->font);
                const Item& it = lv->items[lv->focus];
                RECT label = it.label;
                OffsetRect(&label, -lv->scroll_x, -lv->scroll_y);
                int margin = edit_margin();
                RECT r;
                if (view_of(lv) == LVS_ICON) {
                    RECT m{0, 0, lv->spacing_x - 4, 0};
                    DrawTextA(dc, *text ? text : "X", -1, &m,
                              DT_CALCRECT | DT_WORDBREAK | DT_EDITCONTROL | DT_NOPREFIX);
                    int width = (m.right - m.left) + 12;
                    r.left = (label.left + label.right - width) / 2;
                    r.right = r.left + width;
                    r.top = label.top - margin;
                    r.bottom = label.top + (m.bottom - m.top) + margin;
                } else {
                    int width = std::min<int>(text_width(dc, text) + 20, lv->client.right - label.left);
                    r = RECT{label.left, label.top - margin, label.left + width, label.bottom + margin};
                }
                SelectObject(dc, old);
                ReleaseDC(lv->edit, dc);
                QwHeap_free(text);
                SetWindowPos(lv->edit, nullptr, r.left, r.top, r.right - r.left, r.bottom - r.top,
                             SWP_NOZORDER | SWP_NOACTIVATE | SWP_NOCOPYBITS);
            }
        }
    }
    return SendMessageA(GetParent(lv->window), WM_COMMAND, wparam, lparam);
}

// ---- header notifications ---------------------------------------------------------------------

void xor_line(ListView* lv, int x) { xor_vertical_line(lv->window, x, lv->client.top, lv->client.bottom); }

void auto_size_column(ListView* lv, int column)
{
    if (view_of(lv) != LVS_REPORT || column < 0 || column >= lv->column_count)
        return;
    HGDIOBJ old;
    HDC dc = font_dc(lv, &old);
    int widest = 0;
    for (int i = 0; i < lv->count; ++i)
        widest = std::max(widest, text_width(dc, item_text(lv, i, column)));
    release_dc(lv, dc, old);
    if (column == 0)
        widest += lv->state_w + lv->small_w;
    set_column_width(lv, column, widest + kAutoSizeMargin);
}

LRESULT on_notify(ListView* lv, WPARAM wparam, LPARAM lparam)
{
    if (wparam != static_cast<WPARAM>(kHeaderId) || !lparam)
        return 0;
    auto* nm = reinterpret_cast<const NMHEADERA*>(lparam);
    UINT code = nm->hdr.code;
    switch (code) {
    case HDN_BEGINTRACKA:
    case HDN_TRACKA:
    case HDN_ENDTRACKA: {
        if (code != HDN_BEGINTRACKA)
            xor_line(lv, lv->marquee.left);
        if (code != HDN_ENDTRACKA && nm->pitem) {
            int x = nm->pitem->cxy - lv->scroll_x;
            for (int c = 0; c < nm->iItem && c < lv->column_count; ++c)
                x += lv->columns[c].d.cx;
            xor_line(lv, x);
            lv->marquee.left = x;
        }
        break;
    }
    case HDN_DIVIDERDBLCLICKA:
        if (nm->iButton == 0)
            auto_size_column(lv, nm->iItem);
        break;
    case HDN_ITEMCLICKA:
        if (nm->iItem >= 0 && nm->iItem < lv->column_count)
            notify_item(lv, LVN_COLUMNCLICK, -1, nm->iItem);
        break;
    case HDN_ITEMCHANGEDA:
        if (nm->pitem)
            set_column_width(lv, nm->iItem, nm->pitem->cxy);
        break;
    default:
        break;
    }
    return 0;
}

}  // namespace

// ---- shared with the other files ----------------------------------------------------------

void end_search(ListView* lv)
{
    KillTimer(lv->window, kSearchTimer);
    QwHeap_free(lv->search);
    lv->search = nullptr;
    lv->search_size = 0;
    lv->search_timer = 0;
}

HWND begin_label_edit(ListView* lv, int index)
{
    if (!in_range(lv, index))
        return nullptr;
    if (lv->focus != index)
        set_item_state(lv, index, LVIS_FOCUSED, LVIS_FOCUSED);
    ensure_layout(lv);
    const Item& it = lv->items[index];
    const char* text = item_text(lv, index, 0);
    RECT r = it.label;
    bool icon = view_of(lv) == LVS_ICON;
    if (icon) {
        HGDIOBJ old;
        HDC dc = font_dc(lv, &old);
        RECT m{0, 0, lv->spacing_x - 4, 0};
        DrawTextA(dc, *text ? text : "X", -1, &m, DT_CALCRECT | DT_WORDBREAK | DT_EDITCONTROL | DT_NOPREFIX);
        release_dc(lv, dc, old);
        r.right = r.left + (*text ? m.right - m.left : lv->spacing_x);
        r.bottom = r.top + (m.bottom - m.top);
        ensure_visible(lv, index, FALSE, &r);
    }
    OffsetRect(&r, -lv->scroll_x, -lv->scroll_y);
    int margin = icon ? edit_margin() : 2;
    if (icon) {
        r.left -= 4;
        r.right += 4;
    } else {
        r.right += 20;
    }
    r.top -= margin;
    r.bottom += margin;
    DWORD style = WS_CHILD | WS_BORDER | (icon ? ES_MULTILINE | ES_AUTOVSCROLL | ES_CENTER : ES_AUTOHSCROLL);
    HWND edit = CreateWindowExA(0, "EDIT", text, style, r.left, r.top, r.right - r.left, r.bottom - r.top,
                                lv->window, reinterpret_cast<HMENU>(kEditId), GetModuleHandleA(nullptr), nullptr);
    if (!edit)
        return nullptr;
    g_edit_proc = reinterpret_cast<WNDPROC>(
        SetWindowLongPtrA(edit, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(QWListViewEditProc)));
    SendMessageA(edit, WM_SETFONT, reinterpret_cast<WPARAM>(lv->font), 0);
    QWXPSetSel(edit, 0, -1);
    SendMessageA(edit, EM_SCROLLCARET, 0, 0);
    NMLVDISPINFOA di{};
    std::memcpy(&di.item, &lv->items[index].d, sizeof(ItemDescription));
    di.item.mask = LVIF_TEXT;
    if (notify(lv, &di.hdr, LVN_BEGINLABELEDITA)) {
        DestroyWindow(edit);
        return nullptr;
    }
    lv->edit = edit;
    ShowWindow(edit, SW_SHOW);
    SetFocus(edit);
    return edit;
}

void end_label_edit(ListView* lv)
{
    if (lv->edit_timer) {
        KillTimer(lv->window, kEditTimer);
        lv->edit_timer = 0;
    }
    if (!lv->edit)
        return;
    HWND edit = lv->edit;
    lv->edit = nullptr;  // ending is not re-entered by the edit's loss of focus
    char* text = window_text(edit);
    NMLVDISPINFOA di{};
    if (in_range(lv, lv->focus))
        std::memcpy(&di.item, &lv->items[lv->focus].d, sizeof(ItemDescription));
    di.item.mask = LVIF_TEXT;
    di.item.pszText = text;
    notify(lv, &di.hdr, LVN_ENDLABELEDITA);
    QwHeap_free(text);
    DestroyWindow(edit);
    invalidate_item(lv, lv->focus);
}

LRESULT on_input_message(ListView* lv, UINT message, WPARAM wparam, LPARAM lparam, bool* handled)
{
    *handled = true;
    switch (message) {
    case WM_SETFOCUS:
        notify_plain(lv, NM_SETFOCUS);
        if (lv->focus == -1 && lv->count > 0)
            lv->focus = 0;
        lv->has_focus = TRUE;
        invalidate_item(lv, lv->focus);
        return 0;
    case WM_KILLFOCUS:
        notify_plain(lv, NM_KILLFOCUS);
        lv->has_focus = FALSE;
        invalidate_item(lv, lv->focus);
        return 0;
    case WM_LBUTTONDOWN:
    case WM_RBUTTONDOWN:
        on_button_down(lv, message == WM_RBUTTONDOWN, point_of(lparam));
        return 0;
    case WM_LBUTTONUP:
    case WM_RBUTTONUP:
        on_button_up(lv, point_of(lparam));
        return 0;
    case WM_LBUTTONDBLCLK:
    case WM_RBUTTONDBLCLK:
        end_label_edit(lv);
        lv->click_consumed = TRUE;
        notify_plain(lv, message == WM_LBUTTONDBLCLK ? NM_DBLCLK : NM_RDBLCLK);
        return 0;
    case WM_MOUSEMOVE:
        on_mouse_move(lv, wparam, point_of(lparam));
        return 0;
    case WM_CAPTURECHANGED:
        lv->drag_pending = FALSE;
        return 0;
    case WM_KEYDOWN:
        on_key_down(lv, wparam, lparam);
        return 0;
    case WM_CHAR:
        on_char(lv, static_cast<char>(wparam));
        return 0;
    case WM_TIMER:
        if (wparam == kEditTimer) {
            KillTimer(lv->window, kEditTimer);
            lv->edit_timer = 0;
            begin_label_edit(lv, lv->focus);
        } else if (wparam == kSearchTimer) {
            end_search(lv);
        }
        return 0;
    case WM_COMMAND:
        return on_command(lv, wparam, lparam);
    case WM_CANCELMODE:
        end_label_edit(lv);
        return 0;
    case WM_NOTIFY:
        return on_notify(lv, wparam, lparam);
    case LVM_EDITLABELA:
        return reinterpret_cast<LRESULT>(begin_label_edit(lv, static_cast<int>(wparam)));
    case LVM_GETISEARCHSTRINGA: {
        if (!lv->search_timer || !lv->search)
            return 0;
        if (lparam)
            std::strcpy(reinterpret_cast<char*>(lparam), lv->search);
        return static_cast<LRESULT>(std::strlen(lv->search));
    }
    default:
        *handled = false;
        return 0;
    }
}

}  // namespace qw::controls::listview

extern "C" LRESULT CALLBACK QWListViewEditProc(HWND window, UINT message, WPARAM wparam, LPARAM lparam)
{
    using qw::controls::listview::g_edit_proc;
    if ((message == WM_KEYDOWN || message == WM_KEYUP || message == WM_CHAR) && wparam == VK_RETURN) {
        SetFocus(GetParent(window));
        return 0;
    }
    return CallWindowProcA(g_edit_proc, window, message, wparam, lparam);
}
