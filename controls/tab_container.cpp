// The tab container "QWTabCtrl90": a row of equally wide tabs with chamfered corners above a framed
// body, one page window per tab shown while its tab is selected. The record lives in a movable
// global block under the property "QWStore", locked for each message; tabs and their texts live in
// the record's storage context, so ending it frees them all.
// Relies on: the foundation's storage contexts and lists; the class is registered in
// registration.cpp.
#include <windows.h>

#include <cstring>

#include "controls/controls.h"
#include "foundation/foundation.h"

namespace qw::controls {
namespace {

constexpr char kStoreProperty[] = "QWStore";
constexpr int kCreationWords = 5;
constexpr int kRowHeightWord = 2;
constexpr LONG kTabGap = 8;
constexpr LONG kWidthWithoutText = 10;
constexpr LONG kTabTop = 3;
constexpr LONG kTabBottomInset = 3;
constexpr int kChamfer = 4;
constexpr int kFontPoints = 8;
constexpr char kFontFace[] = "Arial";

struct Container {
    qwstg_context* context;
    LONG creation[kCreationWords];
    shlist* tabs;
    LONG count;
    LONG gap;
};

// The record of a window for the length of one message; empty when the window has none.
class Locked {
public:
    explicit Locked(HWND window) : handle_(GetPropA(window, kStoreProperty))
    {
        if (handle_)
            record_ = static_cast<Container*>(GlobalLock(handle_));
    }
    ~Locked()
    {
        if (record_)
            GlobalUnlock(handle_);
    }
    Locked(const Locked&) = delete;
    Locked& operator=(const Locked&) = delete;
    Container& operator*() const { return *record_; }
    explicit operator bool() const { return record_ != nullptr; }

private:
    HANDLE handle_;
    Container* record_ = nullptr;
};

// The tab font: 8-point Arial, bold for the selected tab and for measuring. The caller deletes it.
HFONT make_tab_font(HDC dc, bool bold)
{
    return CreateFontA(-MulDiv(kFontPoints, GetDeviceCaps(dc, LOGPIXELSY), 72), 0, 0, 0,
                       bold ? FW_BOLD : FW_NORMAL, FALSE, FALSE, FALSE, ANSI_CHARSET, OUT_DEFAULT_PRECIS,
                       CLIP_DEFAULT_PRECIS, PROOF_QUALITY, DEFAULT_PITCH, kFontFace);
}

// Walks the tabs in list order; the walk stops when visit answers true, and answers that tab.
template <typename Visit>
QWTABITEM* find_tab(Container& c, Visit visit)
{
    for (void* d = shlist_get_first(c.tabs); d; d = shlist_get_next(c.tabs))
        if (visit(*static_cast<QWTABITEM*>(d)))
            return static_cast<QWTABITEM*>(d);
    return nullptr;
}

QWTABITEM* tab_of_id(Container& c, LONG id)
{
    return find_tab(c, [id](const QWTABITEM& t) { return t.id == id; });
}

QWTABITEM* last_tab(Container& c) { return static_cast<QWTABITEM*>(shlist_get_last(c.tabs)); }

// Every tab is as wide as the longest text (in bytes, the first of equal lengths) in bold, plus
// the gap, and the tabs touch each other.
void lay_out(HWND window, Container& c)
{
    const char* longest = nullptr;
    size_t longest_length = 0;
    find_tab(c, [&](const QWTABITEM& t) {
        size_t n = t.text ? std::strlen(t.text) : 0;
        if (n > longest_length) {
            longest = t.text;
            longest_length = n;
        }
        return false;
    });
    LONG width = kWidthWithoutText;
    if (longest) {
        HDC dc = GetDC(window);
        HFONT font = make_tab_font(dc, true);
        HGDIOBJ old = SelectObject(dc, font);
        SIZE extent{};
        GetTextExtentPoint32A(dc, longest, static_cast<int>(longest_length), &extent);
        SelectObject(dc, old);
        DeleteObject(font);
        ReleaseDC(window, dc);
        width = extent.cx;
    }
    const LONG step = width + c.gap;
    const LONG bottom = c.creation[kRowHeightWord] - kTabBottomInset;
    LONG i = 0;
    find_tab(c, [&](QWTABITEM& t) {
        t.rect = RECT{i * step, kTabTop, (i + 1) * step, bottom};
        ++i;
        return false;
    });
}

// ---- painting ------------------------------------------------------------------------------------

struct Pens {
    HPEN white = CreatePen(PS_SOLID, 1, RGB(255, 255, 255));
    HPEN shadow = CreatePen(PS_SOLID, 1, GetSysColor(COLOR_BTNSHADOW));
    HPEN face = CreatePen(PS_SOLID, 1, GetSysColor(COLOR_BTNFACE));
    HBRUSH face_brush = CreateSolidBrush(GetSysColor(COLOR_BTNFACE));
    ~Pens()
    {
        DeleteObject(white);
        DeleteObject(shadow);
        DeleteObject(face);
        DeleteObject(face_brush);
    }
};

void line(HDC dc, int x0, int y0, int x1, int y1)
{
    MoveToEx(dc, x0, y0, nullptr);
    LineTo(dc, x1, y1);
}

// The body's top edge: twice, one pixel further inside each time, white up to the right edge of
// the last tab and in the shadow colour beyond. Without tabs the body starts at the client top
// and its edge is white throughout.
void paint_body_edge(HDC dc, const RECT& client, const QWTABITEM* last, const Pens& pens)
{
    const int top = last ? last->rect.bottom : client.top;
    for (int inside = 1; inside <= 2; ++inside) {
        const int y = top + inside;
        const int left = client.left + inside;
        const int right = client.right - inside;
        const int split = last ? static_cast<int>(last->rect.right) : right;
        SelectObject(dc, pens.white);
        line(dc, left, y, split, y);
        SelectObject(dc, pens.shadow);
        line(dc, split, y, right, y);
    }
}

void paint_tab(HDC dc, const QWTABITEM& tab, bool last, HPEN default_pen, const Pens& pens)
{
    const bool selected = (tab.flags & QWTABF_SELECTED) != 0;
    const int l = tab.rect.left;
    const int t = tab.rect.top;
    const int b = tab.rect.bottom;
    const int r = tab.rect.right - (last ? 1 : 0);
    RECT fill{tab.rect.left, t - 1, tab.rect.right, b + 1};
    FillRect(dc, &fill, pens.face_brush);

    SelectObject(dc, default_pen);
    MoveToEx(dc, l, b, nullptr);
    LineTo(dc, l, t + kChamfer);
    LineTo(dc, l + kChamfer, t);
    LineTo(dc, r - kChamfer, t);
    LineTo(dc, r, t + kChamfer);
    LineTo(dc, r, b);
    if (selected) {
        // Opens the body's top edge under the selected tab.
        SelectObject(dc, pens.face);
        for (int below = 1; below <= 3; ++below)
            line(dc, l + 2, b + below, r - 2, b + below);
    } else {
        line(dc, l, b, r, b);
    }
    for (int inside = 1; inside <= (selected ? 2 : 1); ++inside) {
        SelectObject(dc, pens.white);
        MoveToEx(dc, l + inside, b, nullptr);
        LineTo(dc, l + inside, t + kChamfer);
        LineTo(dc, l + kChamfer, t + inside);
        LineTo(dc, r - kChamfer, t + inside);
        SelectObject(dc, pens.shadow);
        LineTo(dc, r - inside, t + kChamfer);
        LineTo(dc, r - inside, b + 1);
    }

    if (tab.text && *tab.text) {
        HFONT font = make_tab_font(dc, selected);
        HGDIOBJ old = SelectObject(dc, font);
        SetBkMode(dc, TRANSPARENT);
        SetTextColor(dc, GetSysColor(COLOR_BTNTEXT));
        RECT text = tab.rect;
        DrawTextA(dc, tab.text, -1, &text, DT_CENTER | DT_VCENTER | DT_SINGLELINE);
        SelectObject(dc, old);
        DeleteObject(font);
    }
}

void on_paint(HWND window, Container& c)
{
    PAINTSTRUCT ps;
    HDC dc = BeginPaint(window, &ps);
    const Pens pens;
    HGDIOBJ default_pen = GetCurrentObject(dc, OBJ_PEN);
    RECT client;
    GetClientRect(window, &client);
    --client.right;
    --client.bottom;
    QWTABITEM* last = last_tab(c);
    paint_body_edge(dc, client, last, pens);
    find_tab(c, [&](const QWTABITEM& t) {
        paint_tab(dc, t, &t == last, static_cast<HPEN>(default_pen), pens);
        return false;
    });
    SelectObject(dc, default_pen);
    EndPaint(window, &ps);
}

// ---- selection -----------------------------------------------------------------------------------

// Selects the first tab that holds the point: 1 when no tab does, else 0.
LRESULT select_at(HWND window, Container& c, POINT point)
{
    QWTABITEM* chosen = find_tab(c, [point](const QWTABITEM& t) { return PtInRect(&t.rect, point) != 0; });
    if (!chosen)
        return 1;
    if (chosen->flags & QWTABF_SELECTED)
        return 0;
    HWND parent = GetParent(window);
    const WPARAM id = static_cast<WPARAM>(chosen->id);
    if (SendMessageA(parent, QWTABN_SELECTING, id, reinterpret_cast<LPARAM>(chosen)))
        return 0;
    if (!(chosen->flags & QWTABF_HASPAGE)) {
        SendMessageA(parent, QWTABN_SELECTED, id, reinterpret_cast<LPARAM>(chosen));
        SendMessageA(window, QWTABM_BROADCAST, 0, QWTABN_PAGECHANGED);
    }
    find_tab(c, [chosen](QWTABITEM& t) {
        const bool page = (t.flags & QWTABF_HASPAGE) && t.page;
        if (&t == chosen) {
            t.flags |= QWTABF_SELECTED;
            if (page) {
                EnumChildWindows(t.page, QWTabShowChildWindows, SW_SHOW);
                ShowWindow(t.page, SW_SHOW);
            }
        } else {
            t.flags &= ~QWTABF_SELECTED;
            if (page)
                ShowWindow(t.page, SW_HIDE);
        }
        return false;
    });
    InvalidateRect(window, nullptr, FALSE);
    UpdateWindow(window);
    return 0;
}

// Sends message to every descendant whose parent is a container.
void broadcast(HWND window, UINT message)
{
    MSG msg{};
    msg.message = message;
    EnumChildWindows(window, QWTabMsgAllChildren, reinterpret_cast<LPARAM>(&msg));
}

// ---- lifecycle -----------------------------------------------------------------------------------

LRESULT on_create(HWND window, const CREATESTRUCTA* create)
{
    HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, sizeof(Container));
    if (!block)
        return 1;
    auto* c = static_cast<Container*>(GlobalLock(block));
    if (!c) {
        GlobalFree(block);
        return 1;
    }
    c->context = qwstg_begin(0);
    if (create && create->lpCreateParams)
        std::memcpy(c->creation, create->lpCreateParams, sizeof c->creation);
    c->tabs = shlist_new(c->context, nullptr);
    c->gap = kTabGap;
    GlobalUnlock(block);
    SetPropA(window, kStoreProperty, block);
    return 0;
}

void on_destroy(HWND window)
{
    EnumChildWindows(window, QWTabCloseChildWindows, 0);
    HANDLE block = RemovePropA(window, kStoreProperty);
    if (!block)
        return;
    if (auto* c = static_cast<Container*>(GlobalLock(block))) {
        qwstg_end(c->context);
        GlobalUnlock(block);
    }
    GlobalFree(block);
}

LRESULT add_tab(HWND window, Container& c, LONG id, const QWTABITEM* given)
{
    if (!given || !c.tabs)
        return 0;
    auto* tab = static_cast<QWTABITEM*>(qwstg_alc(c.context, sizeof(QWTABITEM), nullptr));
    if (!tab)
        return 0;
    *tab = *given;
    tab->text = given->text ? qwstg_strdup(c.context, given->text, nullptr) : nullptr;
    tab->id = id;
    if (!shlist_insert(c.tabs, tab)) {
        qwstg_fee(c.context, tab->text);
        qwstg_fee(c.context, tab);
        return 0;
    }
    ++c.count;
    lay_out(window, c);
    return id;
}

LRESULT remove_tab(Container& c, LONG id)
{
    if (!tab_of_id(c, id))
        return 1;
    auto* tab = static_cast<QWTABITEM*>(shlist_remove(c.tabs));  // the found tab is current
    qwstg_fee(c.context, tab->text);
    qwstg_fee(c.context, tab);
    --c.count;
    return 0;
}

LRESULT on_container_message(HWND window, Container& c, UINT message, WPARAM wparam, LPARAM lparam)
{
    const LONG id = static_cast<LONG>(wparam);
    switch (message) {
    case QWTABM_ADDTAB:
        return add_tab(window, c, id, reinterpret_cast<const QWTABITEM*>(lparam));
    case QWTABM_REMOVETAB:
        return remove_tab(c, id);
    case QWTABM_SETPAGE: {
        HWND page = reinterpret_cast<HWND>(lparam);
        QWTABITEM* tab = page ? tab_of_id(c, id) : nullptr;
        if (!tab)
            return 1;
        tab->page = page;
        tab->flags |= QWTABF_HASPAGE;
        return 0;
    }
    case QWTABM_SELECTTAB:
        if (QWTABITEM* tab = tab_of_id(c, id))
            select_at(window, c, POINT{tab->rect.left + 1, tab->rect.top + 1});
        return 0;
    case QWTABM_GETSELPAGE: {
        QWTABITEM* tab = find_tab(
            c, [](const QWTABITEM& t) { return (t.flags & QWTABF_HASPAGE) && (t.flags & QWTABF_SELECTED); });
        return tab ? tab->id : 0;
    }
    case QWTABM_SENDTOPAGES: {
        const UINT sent = static_cast<UINT>(lparam);
        find_tab(c, [sent](const QWTABITEM& t) {
            if ((t.flags & QWTABF_SELECTED) && t.page)
                SendMessageA(t.page, sent, 0, 0);
            return false;
        });
        return 0;
    }
    case WM_LBUTTONDOWN:
        return select_at(window, c, POINT{LOWORD(lparam), HIWORD(lparam)});
    case WM_SIZE:
        if (LOWORD(lparam) || HIWORD(lparam)) {
            InvalidateRect(window, nullptr, TRUE);
            PostMessageA(window, QWTABM_BROADCAST, 0, QWTABN_PAGECHANGED);
        }
        return 0;
    case WM_PAINT:
        on_paint(window, c);
        return 0;
    default:
        return 0;
    }
}

}  // namespace
}  // namespace qw::controls

extern "C" {

LRESULT CALLBACK qwTabProc(HWND window, UINT message, WPARAM wparam, LPARAM lparam)
{
    using namespace qw::controls;
    switch (message) {
    case WM_CREATE:
        return on_create(window, reinterpret_cast<const CREATESTRUCTA*>(lparam));
    case WM_DESTROY:
        on_destroy(window);
        return 0;
    case WM_COMMAND:
    case WM_MOUSEMOVE:
        return 0;
    case QWTABM_PROPAGATE:
        broadcast(window, QWTABM_PROPAGATE);
        return 0;
    case QWTABM_BROADCAST:
        broadcast(window, static_cast<UINT>(lparam));
        return 0;
    case QWTABM_ADDTAB:
    case QWTABM_REMOVETAB:
    case QWTABM_SETPAGE:
    case QWTABM_SELECTTAB:
    case QWTABM_GETSELPAGE:
    case QWTABM_SENDTOPAGES:
    case WM_LBUTTONDOWN:
    case WM_SIZE:
    case WM_PAINT: {
        Locked c(window);
        if (!c) {
            // Without a record there is nothing to paint, but the update region must still be
            // validated, or the paint message would come back for ever.
            if (message == WM_PAINT)
                ValidateRect(window, nullptr);
            return 0;
        }
        return on_container_message(window, *c, message, wparam, lparam);
    }
    default:
        return DefWindowProcA(window, message, wparam, lparam);
    }
}

BOOL CALLBACK QWTabMsgAllChildren(HWND window, LPARAM message)
{
    const auto* msg = reinterpret_cast<const MSG*>(message);
    if (msg && GetPropA(GetParent(window), qw::controls::kStoreProperty))
        SendMessageA(window, msg->message, msg->wParam, msg->lParam);
    return TRUE;
}

BOOL CALLBACK QWTabShowChildWindows(HWND window, LPARAM command)
{
    ShowWindow(window, static_cast<int>(command));
    return TRUE;
}

BOOL CALLBACK QWTabCloseChildWindows(HWND window, LPARAM)
{
    DestroyWindow(window);
    return TRUE;
}

int QWAPI qwTabHardLink(void) { return 0; }

}  // extern "C"
