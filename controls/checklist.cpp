// The check list box "QWCheckList32_90": a superclass of the system "listbox" with a check box in
// front of every item. It keeps the list box's class data, adds the global-class style and four
// window bytes behind the list box's own (the control record), makes its items owner drawn with
// strings and extended selection, keeps per item a 12-byte record (checked flag, text width, the
// application's item data) as the list box's item data, and tells the parent about changed checks
// with WM_NOTIFY code QWCLN_CHECKCHANGED.
// Relies on: the class registry, the image list, the list controls' texts, the foundation's heap.
#include <windows.h>

#include <commctrl.h>

#include <algorithm>

#include "controls/class_registry.h"
#include "controls/controls.h"
#include "controls/later_classes.h"
#include "controls/list_text.h"
#include "foundation/foundation.h"

namespace {

constexpr const char* kSystemListBoxClass = "listbox";
constexpr DWORD kAddedStyles = LBS_OWNERDRAWFIXED | LBS_HASSTRINGS | LBS_EXTENDEDSEL;  // 0x850
constexpr int kCheckWidth = 13, kItemHeight = 13;
constexpr WORD kCheckImages = 11002;
constexpr int kUnchecked = 0, kChecked = 1, kCheckedDisabled = 2;

struct CheckItem {
    BOOL checked;
    int text_width;
    LPARAM data;  // the application's item data
};
static_assert(sizeof(CheckItem) == 12);

struct CheckList {
    HWND window;
    int widest;
};

// Class-wide: the list box's procedure and extra bytes, the live controls and their images.
WNDPROC g_listbox_proc = nullptr;
int g_listbox_extra = 0;
int g_live = 0;
QWImageList g_images = nullptr;

CheckList* record_of(HWND w) { return reinterpret_cast<CheckList*>(GetWindowLongPtrA(w, g_listbox_extra)); }

LRESULT base(HWND w, UINT m, WPARAM wp, LPARAM lp) { return CallWindowProcA(g_listbox_proc, w, m, wp, lp); }

CheckItem* item_of(HWND w, int index)
{
    LRESULT data = base(w, LB_GETITEMDATA, static_cast<WPARAM>(index), 0);
    return data == LB_ERR ? nullptr : reinterpret_cast<CheckItem*>(data);
}

int count_of(HWND w) { return static_cast<int>(base(w, LB_GETCOUNT, 0, 0)); }

bool no_selection(HWND w) { return (GetWindowLongA(w, GWL_STYLE) & LBS_NOSEL) != 0; }

// The item's text width in the control's font: its extent plus the average character width.
int measure_text(HWND w, int index)
{
    int length = static_cast<int>(base(w, LB_GETTEXTLEN, static_cast<WPARAM>(index), 0));
    if (length < 0)
        return 0;
    char* text = static_cast<char*>(QwHeap_malloc(static_cast<size_t>(length) + 1));
    if (!text)
        return 0;
    base(w, LB_GETTEXT, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(text));
    HDC dc = GetDC(w);
    HGDIOBJ old = SelectObject(dc, reinterpret_cast<HFONT>(SendMessageA(w, WM_GETFONT, 0, 0)));
    if (!SendMessageA(w, WM_GETFONT, 0, 0))
        SelectObject(dc, GetStockObject(SYSTEM_FONT));
    TEXTMETRICA tm{};
    GetTextMetricsA(dc, &tm);
    int width = qw::controls::text_width(dc, text, length) + tm.tmAveCharWidth;
    SelectObject(dc, old);
    ReleaseDC(w, dc);
    QwHeap_free(text);
    return width;
}

void set_extent(CheckList* cl)
{
    base(cl->window, LB_SETHORIZONTALEXTENT, static_cast<WPARAM>(cl->widest ? cl->widest + kCheckWidth : 0), 0);
}

LRESULT on_add(CheckList* cl, UINT message, WPARAM wparam, LPARAM lparam)
{
    LRESULT index = base(cl->window, message, wparam, lparam);
    if (index < 0)
        return index;
    auto* item = static_cast<CheckItem*>(QwHeap_calloc(1, sizeof(CheckItem)));
    if (!item) {
        base(cl->window, LB_DELETESTRING, static_cast<WPARAM>(index), 0);
        return LB_ERRSPACE;
    }
    base(cl->window, LB_SETITEMDATA, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(item));
    item->text_width = measure_text(cl->window, static_cast<int>(index));
    if (item->text_width > cl->widest) {
        cl->widest = item->text_width;
        set_extent(cl);
    }
    return index;
}

void free_item(HWND w, int index)
{
    if (CheckItem* item = item_of(w, index)) {
        base(w, LB_SETITEMDATA, static_cast<WPARAM>(index), 0);
        QwHeap_free(item);
    }
}

LRESULT on_delete(CheckList* cl, WPARAM wparam)
{
    int index = static_cast<int>(wparam);
    CheckItem* item = item_of(cl->window, index);
    int width = item ? item->text_width : 0;
    free_item(cl->window, index);
    LRESULT result = base(cl->window, LB_DELETESTRING, wparam, 0);
    if (result >= 0 && width >= cl->widest) {
        cl->widest = 0;
        for (int i = 0, n = count_of(cl->window); i < n; ++i)
            if (CheckItem* other = item_of(cl->window, i))
                cl->widest = std::max(cl->widest, other->text_width);
        set_extent(cl);
    }
    return result;
}

void free_all(HWND w)
{
    for (int i = 0, n = count_of(w); i < n; ++i)
        free_item(w, i);
}

void notify_changed(CheckList* cl)
{
    InvalidateRect(cl->window, nullptr, TRUE);
    NMHDR hdr{};
    hdr.hwndFrom = cl->window;
    hdr.idFrom = static_cast<UINT_PTR>(GetDlgCtrlID(cl->window));
    hdr.code = static_cast<UINT>(QWCLN_CHECKCHANGED);
    SendMessageA(GetParent(cl->window), WM_NOTIFY, hdr.idFrom, reinterpret_cast<LPARAM>(&hdr));
}

// The selected items (at most max), answering how many there are.
int selected_items(HWND w, int* out, int max)
{
    LRESULT n = base(w, LB_GETSELITEMS, static_cast<WPARAM>(max), reinterpret_cast<LPARAM>(out));
    return n < 0 ? 0 : static_cast<int>(n);
}

template <typename Each>
void for_selected(HWND w, Each each)
{
    int n = static_cast<int>(base(w, LB_GETSELCOUNT, 0, 0));
    if (n <= 0)
        return;
    int* items = static_cast<int*>(QwHeap_malloc(sizeof(int) * static_cast<size_t>(n)));
    if (!items)
        return;
    n = selected_items(w, items, n);
    for (int k = 0; k < n; ++k)
        if (CheckItem* item = item_of(w, items[k]))
            each(item);
    QwHeap_free(items);
}

bool on_button(CheckList* cl, LPARAM lparam)
{
    if (no_selection(cl->window))
        return false;
    int x = static_cast<short>(LOWORD(lparam));
    LRESULT hit = base(cl->window, LB_ITEMFROMPOINT, 0, lparam);
    if (x >= kCheckWidth || HIWORD(hit) != 0)
        return false;
    int index = LOWORD(hit);
    CheckItem* item = item_of(cl->window, index);
    if (!item)
        return false;
    BOOL now = !item->checked;
    item->checked = now;
    if (base(cl->window, LB_GETSEL, static_cast<WPARAM>(index), 0) > 0)
        for_selected(cl->window, [now](CheckItem* it) { it->checked = now; });
    notify_changed(cl);
    return true;
}

bool on_space(CheckList* cl)
{
    if (no_selection(cl->window))
        return false;
    if (base(cl->window, LB_GETSELCOUNT, 0, 0) <= 0)
        return true;
    bool all_checked = true;
    for_selected(cl->window, [&](CheckItem* it) { all_checked = all_checked && it->checked; });
    for_selected(cl->window, [&](CheckItem* it) { it->checked = !all_checked; });
    notify_changed(cl);
    return true;
}

void draw_item(CheckList* cl, const DRAWITEMSTRUCT* di)
{
    if (static_cast<int>(di->itemID) < 0)
        return;
    HDC dc = di->hDC;
    bool selected = (di->itemState & ODS_SELECTED) && !no_selection(cl->window);
    bool disabled = (di->itemState & ODS_DISABLED) != 0;
    COLORREF bk = GetSysColor(selected ? COLOR_HIGHLIGHT : COLOR_WINDOW);
    COLORREF fg = GetSysColor(selected ? COLOR_HIGHLIGHTTEXT : disabled ? COLOR_GRAYTEXT : COLOR_WINDOWTEXT);
    COLORREF old_bk = SetBkColor(dc, bk), old_fg = SetTextColor(dc, fg);
    const CheckItem* item = reinterpret_cast<const CheckItem*>(di->itemData);
    int image = item && item->checked ? (disabled ? kCheckedDisabled : kChecked) : kUnchecked;
    RECT text = di->rcItem;
    text.left += kCheckWidth;
    int length = static_cast<int>(base(cl->window, LB_GETTEXTLEN, di->itemID, 0));
    char* buffer = length >= 0 ? static_cast<char*>(QwHeap_malloc(static_cast<size_t>(length) + 1)) : nullptr;
    if (buffer)
        base(cl->window, LB_GETTEXT, di->itemID, reinterpret_cast<LPARAM>(buffer));
    ExtTextOutA(dc, text.left, text.top, ETO_OPAQUE, &text, nullptr, 0, nullptr);
    if (buffer)
        DrawTextA(dc, buffer, length, &text, DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX);
    QwHeap_free(buffer);
    if (g_images)
        QWImageList_Draw(g_images, image, dc, di->rcItem.left, di->rcItem.top, ILD_NORMAL);
    if (di->itemState & ODS_FOCUS)
        DrawFocusRect(dc, &di->rcItem);
    SetBkColor(dc, old_bk);
    SetTextColor(dc, old_fg);
}

LRESULT on_create(HWND w, WPARAM wparam, LPARAM lparam)
{
    auto* cs = reinterpret_cast<CREATESTRUCTA*>(lparam);
    SetWindowLongA(w, GWL_STYLE, GetWindowLongA(w, GWL_STYLE) | static_cast<LONG>(kAddedStyles));
    if (cs)
        cs->style |= static_cast<LONG>(kAddedStyles);
    auto* cl = static_cast<CheckList*>(QwHeap_calloc(1, sizeof(CheckList)));
    if (!cl)
        return -1;
    if (g_live == 0) {
        g_images = QWImageList_LoadImage(qw::controls::module_instance(), MAKEINTRESOURCEA(kCheckImages),
                                         kCheckWidth, 0, CLR_NONE, IMAGE_BITMAP, 0);
        if (!g_images) {
            QwHeap_free(cl);
            return -1;
        }
    }
    ++g_live;
    cl->window = w;
    SetWindowLongPtrA(w, g_listbox_extra, reinterpret_cast<LONG_PTR>(cl));
    LRESULT result = base(w, WM_CREATE, wparam, lparam);
    base(w, LB_SETITEMHEIGHT, 0, kItemHeight);
    return result;
}

}  // namespace

extern "C" {

LRESULT CALLBACK QWCheckListProc(HWND window, UINT message, WPARAM wparam, LPARAM lparam)
{
    if (message == WM_CREATE)
        return on_create(window, wparam, lparam);
    CheckList* cl = record_of(window);
    if (!cl)
        return base(window, message, wparam, lparam);
    switch (message) {
    case WM_MEASUREITEM:
        reinterpret_cast<MEASUREITEMSTRUCT*>(lparam)->itemHeight = kItemHeight;
        return TRUE;
    case WM_DRAWITEM:
        draw_item(cl, reinterpret_cast<const DRAWITEMSTRUCT*>(lparam));
        return TRUE;
    case WM_DELETEITEM: {
        auto* di = reinterpret_cast<const DELETEITEMSTRUCT*>(lparam);
        if (di && di->itemData)
            free_item(window, static_cast<int>(di->itemID));
        return TRUE;
    }
    case WM_DESTROY:
        free_all(window);
        return base(window, message, wparam, lparam);
    case WM_NCDESTROY: {
        LRESULT result = base(window, message, wparam, lparam);
        if (--g_live == 0 && g_images) {
            QWImageList_Destroy(g_images);
            g_images = nullptr;
        }
        SetWindowLongPtrA(window, g_listbox_extra, 0);
        QwHeap_free(cl);
        return result;
    }
    case LB_ADDSTRING:
    case LB_INSERTSTRING:
        return on_add(cl, message, wparam, lparam);
    case LB_DELETESTRING:
        return on_delete(cl, wparam);
    case LB_RESETCONTENT:
        free_all(window);
        cl->widest = 0;
        set_extent(cl);
        return base(window, message, wparam, lparam);
    case LB_GETITEMDATA: {
        CheckItem* item = item_of(window, static_cast<int>(wparam));
        return item ? item->data : LB_ERR;
    }
    case LB_SETITEMDATA: {
        CheckItem* item = item_of(window, static_cast<int>(wparam));
        if (!item)
            return LB_ERR;
        item->data = lparam;
        return TRUE;
    }
    case QWCL_SETCHECK: {
        CheckItem* item = item_of(window, static_cast<int>(wparam));
        if (!item)
            return -1;
        item->checked = lparam != 0;
        RECT r;
        if (base(window, LB_GETITEMRECT, wparam, reinterpret_cast<LPARAM>(&r)) != LB_ERR) {
            InvalidateRect(window, &r, TRUE);
            UpdateWindow(window);
        }
        return 0;
    }
    case QWCL_GETCHECK: {
        CheckItem* item = item_of(window, static_cast<int>(wparam));
        return item ? item->checked : -1;
    }
    case WM_LBUTTONDOWN:
    case WM_LBUTTONDBLCLK:
        if (on_button(cl, lparam))
            return 0;
        break;
    case WM_KEYDOWN:
        if (wparam == VK_SPACE && on_space(cl))
            return 0;
        break;
    default:
        break;
    }
    return base(window, message, wparam, lparam);
}

int QWAPI QWCheckList_Register(void)
{
    WNDCLASSA wc{};
    if (!GetClassInfoA(nullptr, kSystemListBoxClass, &wc))
        return 0;
    g_listbox_proc = wc.lpfnWndProc;
    g_listbox_extra = wc.cbWndExtra;
    wc.style |= CS_GLOBALCLASS;
    wc.lpfnWndProc = QWCheckListProc;
    wc.cbWndExtra += 4;
    wc.hInstance = qw::controls::module_instance();
    wc.lpszClassName = QW_CHECKLIST_CLASS;
    return RegisterClassA(&wc) != 0;
}

void QWAPI QWCheckList_Unregister(void) { UnregisterClassA(QW_CHECKLIST_CLASS, qw::controls::module_instance()); }

}  // extern "C"
