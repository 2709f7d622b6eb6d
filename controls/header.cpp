// The header class "QWHeader32_90": a global copy of the common-controls header class, or the
// platform's own procedure QWHeaderProc, which answers HDM_GETITEMCOUNT to HDM_HITTEST with the
// first, 28-byte form of the item description, lets the user drag dividers and press items as
// buttons, and tells its parent through WM_NOTIFY as the system header does.
// Relies on: the class registry, the list controls' texts, the foundation's heap and edges.
#include <windows.h>

#include <commctrl.h>

#include <cstring>

#include "controls/class_registry.h"
#include "controls/controls.h"
#include "controls/later_classes.h"
#include "controls/list_text.h"
#include "foundation/foundation.h"

namespace {

using qw::controls::kListTextBuffer;

constexpr const char* kSystemHeaderClass = "SysHeader32";
// An item inserted without HDI_WIDTH keeps this width, since insert_item puts it in before
// set_item applies the description.
constexpr int kNewItemWidth = 10;
constexpr int kDividerReach = 4;  // pixels on each side of a right edge that count as its divider
constexpr int kMargin = 6;        // bitmap and text inset from the item's sides
constexpr int kTextInsetY = 2;
constexpr UINT kButtonEdge = OS_EDGE_RAISEDOUTER | OS_EDGE_RAISEDINNER;           // 5
constexpr UINT kFlatEdge = OS_EDGE_SUNKENOUTER | OS_EDGE_RAISEDINNER;             // 6
constexpr UINT kButtonSides = OS_EDGE_SOFT | OS_EDGE_MIDDLE | OS_SIDE_ALL;        // 0x180F
constexpr UINT kFlatItemSides = OS_EDGE_MIDDLE | OS_SIDE_RIGHT | OS_SIDE_BOTTOM;  // 0x80C
// The strip after the last item has no neighbour on its right, so its flat form draws the bottom
// line but no right divider.
constexpr UINT kFlatRestSides = OS_EDGE_MIDDLE | OS_SIDE_BOTTOM;                  // 0x808
constexpr UINT kPressedFrame = OS_DRAW_SYSCOLOR | OS_SIDE_ALL;                    // 0x4F
constexpr WORD kDividerCursor = 12000, kOpenDividerCursor = 12001;

// The first form of the item description: the fields this control reads and writes.
struct ItemDescription {
    UINT mask;
    int cxy;
    LPSTR pszText;
    HBITMAP hbm;
    // Capacity of the caller's buffer, read by get_item only; set_item copies pszText without
    // looking at it.
    int cchTextMax;
    int fmt;
    LPARAM lParam;
};
// Message parameters are cast straight to this type, and notify_item casts it to HDITEMA*, so the
// layout must match byte for byte. The size of 28 holds only with 4-byte pointers.
static_assert(sizeof(ItemDescription) == 28);

// Records are shifted with memmove and memcpy when items are inserted or deleted, so this type
// must stay movable as plain bytes.
struct HeaderItem {
    int width;
    // The item's own copy, made by copy_text and given back through free_text when it is replaced,
    // deleted or destroyed with the window.
    char* text;
    HBITMAP bitmap;  // the caller's
    UINT format;
    LPARAM value;
    // Derived from the widths by layout; it can be trusted only while layout_dirty is FALSE.
    RECT rect;
};

// One record per window, allocated zero-filled at WM_CREATE, reached through the window's extra
// bytes, and released at WM_NCDESTROY.
struct Header {
    HWND window;
    // Last style seen. on_paint compares it with the window's current style to notice a change.
    DWORD style;
    // Belongs to whoever sent WM_SETFONT, or is a stock font; it is never deleted here.
    HFONT font;
    BOOL layout_dirty;
    // Index of the item being dragged or pressed; it has a meaning only while tracking or pressing
    // is set.
    int active;
    BOOL tracking;
    // Position of the XOR line now on the screen, or -1 when none is drawn.
    int track_x;
    BOOL pressing;
    // Whether the active item is now drawn pressed, so that mouse moves redraw it only when the
    // pointer crosses its edge.
    BOOL shown_pressed;
    // Left and top stay 0 from the zero-filled allocation; WM_SIZE updates right and bottom only.
    RECT client;
    int count;
    // Never below count. Deleting an item leaves it as it is, so the next insertion needs no
    // allocation.
    int capacity;
    HeaderItem* items;
};

// Shared by every own header of the process.
int g_live_headers = 0;
// Both cursors are loaded with the first live record and destroyed with the last one.
HCURSOR g_divider_cursor = nullptr;
HCURSOR g_open_divider_cursor = nullptr;
// Scratch space for draw_item; its contents matter only between fit_text and the DrawTextA that
// follows.
char g_fit_buffer[kListTextBuffer];

// Null before create_record has run and after destroy_record has cleared the slot; QWHeaderProc
// relies on both.
Header* record_of(HWND window) { return reinterpret_cast<Header*>(GetWindowLongPtrA(window, 0)); }

// Keeps the low 16 bits as a signed number, which notify then extends: an id of 65535 is sent as
// -1.
short control_id(HWND window) { return static_cast<short>(GetWindowLongPtrA(window, GWL_ID)); }

// Fills in the common part and returns the parent's answer. For HDN_BEGINTRACKA and
// HDN_ITEMCHANGINGA the callers take a nonzero answer as a refusal.
LRESULT notify(Header* h, NMHDR* hdr, int code)
{
    hdr->hwndFrom = h->window;
    hdr->idFrom = static_cast<UINT_PTR>(static_cast<INT_PTR>(control_id(h->window)));
    hdr->code = static_cast<UINT>(code);
    return SendMessageA(GetParent(h->window), WM_NOTIFY, static_cast<WPARAM>(hdr->idFrom),
                        reinterpret_cast<LPARAM>(hdr));
}

LRESULT notify_plain(Header* h, int code)
{
    NMHDR hdr{};
    return notify(h, &hdr, code);
}

// An NMHEADER notification; with a width, the item description carries it with HDI_WIDTH.
LRESULT notify_item(Header* h, int code, int item, int button, const int* width = nullptr)
{
    NMHEADERA nm{};
    ItemDescription desc{};
    nm.iItem = item;
    nm.iButton = button;
    if (width) {
        desc.mask = HDI_WIDTH;
        desc.cxy = *width;
        // The description lives on this stack frame, so the parent may use it only during the
        // call; changes it makes there are not read back.
        nm.pitem = reinterpret_cast<HDITEMA*>(&desc);
    }
    return notify(h, &nm.hdr, code);
}

// Numbers as NMHEADER wants them: 0 left, 1 right, 2 middle. The argument must be one MK_ value,
// not a mask of several.
int button_index(UINT button) { return button == MK_RBUTTON ? 1 : button == MK_MBUTTON ? 2 : 0; }

// Uses the rectangle of the last layout, so it suits changes that move nothing. Whatever shifts
// items invalidates the whole window instead.
void invalidate_item(Header* h, int index) { InvalidateRect(h->window, &h->items[index].rect, TRUE); }

// ---- items ----------------------------------------------------------------------------------

void layout(Header* h)
{
    h->style = static_cast<DWORD>(GetWindowLongA(h->window, GWL_STYLE));
    int x = 0;
    // Items lie edge to edge: widths 50, 0 and 30 give 0 to 50, 50 to 50 and 50 to 80. A
    // zero-width item keeps its place as an empty rectangle.
    for (int i = 0; i < h->count; ++i) {
        HeaderItem& it = h->items[i];
        SetRect(&it.rect, x, h->client.top, x + it.width, h->client.bottom);
        x += it.width;
    }
    h->layout_dirty = FALSE;
}

// Changes only the fields named in the mask. A bad index or a null description returns FALSE with
// nothing changed.
BOOL set_item(Header* h, int index, const ItemDescription* desc)
{
    if (index < 0 || index >= h->count || !desc)
        return FALSE;
    HeaderItem& it = h->items[index];
    if (desc->mask & HDI_BITMAP) {
        // Only the handle is stored; the caller must keep the bitmap alive while the item refers
        // to it.
        it.bitmap = desc->hbm;
        invalidate_item(h, index);
    }
    if (desc->mask & HDI_FORMAT) {
        it.format = static_cast<UINT>(desc->fmt);
        invalidate_item(h, index);
    }
    if (desc->mask & HDI_LPARAM)
        it.value = desc->lParam;
    if (desc->mask & HDI_TEXT) {
        // The old text is given up before the new one is copied, so pszText must not point at the
        // item's own text.
        qw::controls::free_text(it.text);
        it.text = qw::controls::copy_text(desc->pszText);
        invalidate_item(h, index);
    }
    if (desc->mask & HDI_WIDTH) {
        it.width = desc->cxy;
        // A new width shifts every item to its right, so the rectangles are computed again and the
        // whole window is repainted.
        h->layout_dirty = TRUE;
        InvalidateRect(h->window, nullptr, TRUE);
    }
    return TRUE;
}

// Returns the index used, or -1 for a negative index or failed allocation. An index past the end
// appends: 10 in a header of 3 items becomes 3.
int insert_item(Header* h, int index, const ItemDescription* desc)
{
    if (index < 0)
        return -1;
    if (index > h->count)
        index = h->count;
    if (h->count >= h->capacity) {
        // The array grows by one record per insertion that finds it full.
        auto* grown = static_cast<HeaderItem*>(
            QwHeap_calloc(static_cast<size_t>(h->capacity) + 1, sizeof(HeaderItem)));
        // The old array is still in place here, so a failed allocation leaves the header as it
        // was.
        if (!grown)
            return -1;
        if (h->items)
            std::memcpy(grown, h->items, sizeof(HeaderItem) * static_cast<size_t>(h->count));
        QwHeap_free(h->items);
        h->items = grown;
        ++h->capacity;
    }
    // The growth above guarantees the extra slot. With 3 items and index 1, records 1 and 2 move
    // to 2 and 3.
    std::memmove(&h->items[index + 1], &h->items[index],
                 sizeof(HeaderItem) * static_cast<size_t>(h->count - index));
    // After the move this slot still holds the bits of the record now at index + 1, its text
    // pointer included. Without the reset, set_item would free a text its neighbour still owns.
    h->items[index] = HeaderItem{kNewItemWidth, nullptr, nullptr, 0, 0, {}};
    // set_item checks the index against count, so an appended item would be refused if count were
    // raised later.
    ++h->count;
    // The result is not used: with a null description a blank item of the default width stays
    // inserted.
    set_item(h, index, desc);
    h->layout_dirty = TRUE;
    InvalidateRect(h->window, nullptr, TRUE);
    return index;
}

BOOL delete_item(Header* h, int index)
{
    if (index < 0 || index >= h->count)
        return FALSE;
    // Must precede the move, which overwrites the only pointer to this text.
    qw::controls::free_text(h->items[index].text);
    // With 4 items and index 1, records 2 and 3 move down one. The slot behind the new count keeps
    // stale bits, which insert_item resets before it uses the slot again.
    std::memmove(&h->items[index], &h->items[index + 1],
                 sizeof(HeaderItem) * static_cast<size_t>(h->count - index - 1));
    --h->count;
    h->layout_dirty = TRUE;
    InvalidateRect(h->window, nullptr, TRUE);
    return TRUE;
}

// Fills only the fields named in the mask and copies text into the caller's buffer, so the item's
// own pointer never leaves the control.
BOOL get_item(Header* h, int index, ItemDescription* desc)
{
    if (index < 0 || index >= h->count || !desc)
        return FALSE;
    const HeaderItem& it = h->items[index];
    if (desc->mask & HDI_WIDTH)
        desc->cxy = it.width;
    if ((desc->mask & HDI_TEXT) && desc->pszText && desc->cchTextMax > 0) {
        // Clears the whole buffer, not just the end of the text, so cchTextMax must not exceed its
        // real size.
        std::memset(desc->pszText, 0, static_cast<size_t>(desc->cchTextMax));
        qw::controls::copy_to_buffer(desc->pszText, desc->cchTextMax, it.text);
    }
    if (desc->mask & HDI_FORMAT)
        desc->fmt = static_cast<int>(it.format);
    if (desc->mask & HDI_LPARAM)
        desc->lParam = it.value;
    if (desc->mask & HDI_BITMAP)
        desc->hbm = it.bitmap;
    return TRUE;
}

// Only proposes a position, and does not move the window: the caller applies the WINDOWPOS. The
// width is that of the given rectangle, the height comes from the font.
LRESULT on_layout(Header* h, HDLAYOUT* hl)
{
    if (!hl || !hl->prc || !hl->pwpos)
        return 0;
    HDC dc = GetDC(h->window);
    HGDIOBJ old = SelectObject(dc, h->font);
    TEXTMETRICA tm{};
    GetTextMetricsA(dc, &tm);
    SelectObject(dc, old);
    ReleaseDC(h->window, dc);
    WINDOWPOS* wp = hl->pwpos;
    wp->hwnd = h->window;
    wp->hwndInsertAfter = nullptr;
    wp->x = hl->prc->left;
    wp->y = hl->prc->top;
    wp->cx = hl->prc->right - hl->prc->left;
    // The 4 pixels are the text inset above and below: a font 16 high gives a header 20 high, of
    // which draw_item uses 2 to 18 for text.
    wp->cy = tm.tmHeight + 4;
    // SWP_NOZORDER makes the null hwndInsertAfter count for nothing.
    wp->flags = SWP_NOZORDER | SWP_NOACTIVATE;
    return 1;
}

// ---- hit testing ----------------------------------------------------------------------------

int hit_test(Header* h, POINT pt, UINT* flags)
{
    // The tests below read the item rectangles, which may be stale after an insertion, a resize or
    // a new width.
    if (h->layout_dirty)
        layout(h);
    // Outside flags combine: a point left of and above the client gives HHT_TOLEFT with HHT_ABOVE.
    // Right and bottom edges already count as outside.
    UINT f = 0;
    if (pt.x < h->client.left)
        f |= HHT_TOLEFT;
    else if (pt.x >= h->client.right)
        f |= HHT_TORIGHT;
    if (pt.y < h->client.top)
        f |= HHT_ABOVE;
    else if (pt.y >= h->client.bottom)
        f |= HHT_BELOW;
    if (f) {
        *flags = f;
        return -1;
    }
    // Zero-width items come first, or their edge would be taken for the divider of the item
    // before. With widths 50, 0 and 0, x from 50 to 53 opens item 2, the rightmost; x from 46 to
    // 49 still drags item 0.
    for (int i = h->count - 1; i >= 0; --i) {
        const HeaderItem& it = h->items[i];
        if (it.width == 0 && it.rect.right <= pt.x && pt.x < it.rect.right + kDividerReach) {
            *flags = HHT_ONDIVOPEN;
            return i;
        }
    }
    for (int i = 0; i < h->count; ++i) {
        const HeaderItem& it = h->items[i];
        // The divider is tested before the interior and reaches into the next item: with a right
        // edge at 100, x from 96 to 103 belongs to this item's divider.
        if (it.rect.right - kDividerReach <= pt.x && pt.x < it.rect.right + kDividerReach) {
            *flags = HHT_ONDIVIDER;
            return i;
        }
        if (it.rect.left <= pt.x && pt.x < it.rect.right) {
            *flags = HHT_ONHEADER;
            return i;
        }
    }
    *flags = HHT_NOWHERE;
    return -1;
}

POINT point_of(LPARAM lparam)
{
    // The casts to short keep the sign. During capture the pointer may be left of or above the
    // window, and 0xFFFE must read as -2.
    return POINT{static_cast<short>(LOWORD(lparam)), static_cast<short>(HIWORD(lparam))};
}

// ---- drawing --------------------------------------------------------------------------------

void draw_item(Header* h, HDC dc, int index, bool pressed)
{
    const HeaderItem& it = h->items[index];
    RECT r = it.rect;
    // An owner-drawn item is left wholly to the parent; no edge, bitmap or text is drawn for it
    // here.
    if (it.format & HDF_OWNERDRAW) {
        DRAWITEMSTRUCT di{};
        di.CtlType = ODT_HEADER;
        di.CtlID = static_cast<UINT>(control_id(h->window));
        di.itemID = static_cast<UINT>(index);
        di.itemAction = ODA_DRAWENTIRE;
        di.itemState = h->shown_pressed ? ODS_SELECTED : 0;
        di.hwndItem = h->window;
        di.hDC = dc;
        di.rcItem = r;
        di.itemData = static_cast<ULONG_PTR>(it.value);
        SendMessageA(GetParent(h->window), WM_DRAWITEM, di.CtlID, reinterpret_cast<LPARAM>(&di));
        return;
    }
    bool buttons = (h->style & HDS_BUTTONS) != 0;
    if (!buttons)
        osDrawEdge3D(dc, &r, kFlatEdge, kFlatItemSides);
    else if (pressed) {
        osDrawEdge2D(dc, &r, COLOR_BTNSHADOW, kPressedFrame);
        osDrawMiddle(dc, &r, COLOR_BTNFACE, kPressedFrame, 1);
    } else
        osDrawEdge3D(dc, &r, kButtonEdge, kButtonSides);
    // While pressed, bitmap and text move one pixel right and down.
    int shift = pressed ? 1 : 0;
    if (it.bitmap) {
        BITMAP bm{};
        GetObjectA(it.bitmap, sizeof bm, &bm);
        int align = static_cast<int>(it.format & HDF_JUSTIFYMASK);
        int x = align == HDF_RIGHT    ? r.right - kMargin - bm.bmWidth
                : align == HDF_CENTER ? (r.left + r.right - bm.bmWidth) / 2
                                      : r.left + kMargin;
        int y = (r.top + r.bottom - bm.bmHeight) / 2;
        // The bitmap is clipped by hand through source offset and size. In an item from 0 to 60, a
        // centred bitmap 100 wide starts at -20; sx becomes 26, x becomes 6 and the width ends at
        // 48, so its middle part shows.
        int clip_left = r.left + kMargin, clip_right = r.right - kMargin;
        int clip_top = h->client.top + (buttons ? 2 : 0), clip_bottom = h->client.bottom - 2;
        int sx = 0, sy = 0, w = bm.bmWidth, hgt = bm.bmHeight;
        if (x < clip_left) {
            sx = clip_left - x;
            w -= sx;
            x = clip_left;
        }
        if (y < clip_top) {
            sy = clip_top - y;
            hgt -= sy;
            y = clip_top;
        }
        if (x + w > clip_right)
            w = clip_right - x;
        if (y + hgt > clip_bottom)
            hgt = clip_bottom - y;
        // A narrow item can leave nothing to draw: 10 pixels wide, its clip runs from 6 to 4 and w
        // is -2 for a left-aligned bitmap.
        if (w > 0 && hgt > 0) {
            HDC mem = CreateCompatibleDC(dc);
            HGDIOBJ old = SelectObject(mem, it.bitmap);
            BitBlt(dc, x + shift, y + shift, w, hgt, mem, sx, sy, SRCCOPY);
            // The bitmap is the caller's and can be selected into one device context at a time, so
            // it is taken out at once.
            SelectObject(mem, old);
            DeleteDC(mem);
        }
    }
    if (it.text) {
        RECT tr{r.left + kMargin + shift, r.top + kTextInsetY + shift, r.right - kMargin + shift,
                r.bottom - kTextInsetY + shift};
        // The margins leave 48 pixels of text in an item 60 wide. The fitted text goes to the
        // shared buffer, and that is what gets drawn.
        qw::controls::fit_text(dc, tr.right - tr.left, it.text, g_fit_buffer, kListTextBuffer);
        int align = static_cast<int>(it.format & HDF_JUSTIFYMASK);
        UINT fmt = DT_SINGLELINE | DT_VCENTER |
                   (align == HDF_RIGHT    ? DT_RIGHT
                    : align == HDF_CENTER ? DT_CENTER
                                          : DT_LEFT);
        SetBkMode(dc, TRANSPARENT);
        DrawTextA(dc, g_fit_buffer, -1, &tr, fmt);
    }
}

// Draws without waiting for WM_PAINT, so a press shows at once. The rectangles must already be
// laid out, which hit_test does on button down.
void draw_item_now(Header* h, int index, bool pressed)
{
    HDC dc = GetDC(h->window);
    HGDIOBJ old = SelectObject(dc, h->font);
    SetBkColor(dc, GetSysColor(COLOR_BTNFACE));
    SetTextColor(dc, GetSysColor(COLOR_BTNTEXT));
    draw_item(h, dc, index, pressed);
    SelectObject(dc, old);
    ReleaseDC(h->window, dc);
}

void on_style_changed(Header* h, DWORD style)
{
    // Only HDS_BUTTONS changes the look of the items, so other style bits cause no repaint.
    bool buttons_changed = ((style ^ h->style) & HDS_BUTTONS) != 0;
    h->style = style;
    if (buttons_changed)
        InvalidateRect(h->window, nullptr, TRUE);
}

void on_paint(Header* h)
{
    DWORD style = static_cast<DWORD>(GetWindowLongA(h->window, GWL_STYLE));
    // Done before BeginPaint, so that the area it invalidates is still part of this paint.
    if (style != h->style)
        on_style_changed(h, style);
    PAINTSTRUCT ps;
    HDC dc = BeginPaint(h->window, &ps);
    // The matching RestoreDC undoes the font, the colours and the clip region together.
    int saved = SaveDC(dc);
    RECT paint = ps.rcPaint;
    // An empty update rectangle is taken as a request for the whole client area.
    if (IsRectEmpty(&paint)) {
        paint = h->client;
        IntersectClipRect(dc, paint.left, paint.top, paint.right, paint.bottom);
    }
    SelectObject(dc, h->font);
    SetBkColor(dc, GetSysColor(COLOR_BTNFACE));
    SetTextColor(dc, GetSysColor(COLOR_BTNTEXT));
    if (h->layout_dirty)
        layout(h);
    RECT overlap;
    for (int i = 0; i < h->count; ++i)
        if (IntersectRect(&overlap, &h->items[i].rect, &paint))
            draw_item(h, dc, i, false);
    // Covers the space after the last item, or the whole client without items. When the items
    // reach past the right edge, left is not below right and nothing is drawn.
    RECT rest = h->client;
    if (h->count > 0)
        rest.left = h->items[h->count - 1].rect.right;
    if (rest.left < rest.right && IntersectRect(&overlap, &rest, &paint)) {
        if (h->style & HDS_BUTTONS)
            osDrawEdge3D(dc, &rest, kButtonEdge, kButtonSides);
        else
            osDrawEdge3D(dc, &rest, kFlatEdge, kFlatRestSides);
    }
    RestoreDC(dc, saved);
    EndPaint(h->window, &ps);
}

// The tracking line, drawn and erased by the same XOR.
void xor_line(Header* h, int x) { qw::controls::xor_vertical_line(h->window, x, h->client.top, h->client.bottom); }

// ---- mouse ----------------------------------------------------------------------------------

void on_button_down(Header* h, UINT button, bool double_click, POINT pt)
{
    UINT flags = 0;
    int item = hit_test(h, pt, &flags);
    int b = button_index(button);
    // Only a double click on a divider ends here. Elsewhere the code goes on, so the second press
    // of a double click still presses a button.
    if (double_click) {
        if (button == MK_RBUTTON)
            notify_plain(h, NM_RDBLCLK);
        else if (button == MK_LBUTTON)
            notify_plain(h, NM_DBLCLK);
        if (flags == HHT_ONDIVIDER) {
            notify_item(h, HDN_DIVIDERDBLCLICKA, item, b);
            return;
        }
        notify_item(h, HDN_ITEMDBLCLICKA, item, b);
    }
    if (flags == HHT_ONDIVIDER || flags == HHT_ONDIVOPEN) {
        int width = h->items[item].width;
        // A nonzero answer from the parent forbids the drag, before any capture or state is set.
        if (notify_item(h, HDN_BEGINTRACKA, item, b, &width))
            return;
        SetCapture(h->window);
        h->tracking = TRUE;
        h->active = item;
        h->track_x = -1;
    } else if (flags == HHT_ONHEADER && (h->style & HDS_BUTTONS)) {
        // With the mouse captured, the release arrives even when the pointer has left the window.
        SetCapture(h->window);
        h->pressing = TRUE;
        h->active = item;
        // Set before drawing, because the owner-draw branch of draw_item reads this field and not
        // its argument. The other places that change it keep the same order.
        h->shown_pressed = TRUE;
        draw_item_now(h, item, true);
    }
}

void on_mouse_move(Header* h, WPARAM keys, POINT pt)
{
    if (h->tracking && pt.x != h->track_x) {
        // Drawing the line a second time at its old place restores the pixels there.
        if (h->track_x != -1)
            xor_line(h, h->track_x);
        xor_line(h, pt.x);
        h->track_x = pt.x;
        // An item starting at 50 with the pointer at 120 gets width 70; with the pointer at 30 the
        // result is -20, held at 0.
        int width = pt.x - h->items[h->active].rect.left;
        if (width < 0)
            width = 0;
        // Here several buttons may be down at once, so bits are tested, the middle button first.
        int b = (keys & MK_MBUTTON) ? 2 : (keys & MK_RBUTTON) ? 1 : 0;
        notify_item(h, HDN_TRACKA, h->active, b, &width);
    }
    if (h->pressing) {
        bool over = PtInRect(&h->items[h->active].rect, pt) != 0;
        if (over && !h->shown_pressed) {
            h->shown_pressed = TRUE;
            draw_item_now(h, h->active, true);
        } else if (!over && h->shown_pressed) {
            h->shown_pressed = FALSE;
            draw_item_now(h, h->active, false);
        }
    }
}

void on_button_up(Header* h, UINT button, POINT pt)
{
    int b = button_index(button);
    if (h->tracking) {
        ReleaseCapture();
        h->tracking = FALSE;
        // The line must go before the window is repainted, or a later XOR would leave a mark
        // instead of removing one.
        if (h->track_x != -1)
            xor_line(h, h->track_x);
        h->track_x = -1;
        int width = pt.x - h->items[h->active].rect.left;
        if (width < 0)
            width = 0;
        notify_item(h, HDN_ENDTRACKA, h->active, b, &width);
        // The width is stored only if the parent answers zero; HDN_ITEMCHANGEDA follows once the
        // new value is in place.
        if (!notify_item(h, HDN_ITEMCHANGINGA, h->active, b, &width)) {
            h->items[h->active].width = width;
            h->layout_dirty = TRUE;
            InvalidateRect(h->window, nullptr, TRUE);
            notify_item(h, HDN_ITEMCHANGEDA, h->active, b, &width);
        }
    } else if (h->pressing) {
        if (h->shown_pressed) {
            h->shown_pressed = FALSE;
            draw_item_now(h, h->active, false);
        }
        ReleaseCapture();
        h->pressing = FALSE;
        notify_item(h, HDN_ITEMCLICKA, h->active, b);
    }
    if (button == MK_RBUTTON)
        notify_plain(h, NM_RCLICK);
    else if (button == MK_LBUTTON)
        notify_plain(h, NM_CLICK);
}

LRESULT on_set_cursor(Header* h, WPARAM wparam, LPARAM lparam)
{
    if (LOWORD(lparam) == HTCLIENT) {
        // WM_SETCURSOR carries no coordinates, so the pointer position is fetched and converted.
        POINT pt;
        GetCursorPos(&pt);
        ScreenToClient(h->window, &pt);
        UINT flags = 0;
        hit_test(h, pt, &flags);
        if (flags == HHT_ONDIVOPEN) {
            SetCursor(g_open_divider_cursor);
            // Returning 1 stops further handling; otherwise the default procedure would put the
            // class arrow back.
            return 1;
        }
        if (flags == HHT_ONDIVIDER) {
            SetCursor(g_divider_cursor);
            return 1;
        }
    }
    return DefWindowProcA(h->window, WM_SETCURSOR, wparam, lparam);
}

// ---- lifetime -------------------------------------------------------------------------------

Header* create_record(HWND window)
{
    auto* h = static_cast<Header*>(QwHeap_calloc(1, sizeof(Header)));
    if (!h)
        return nullptr;
    h->window = window;
    h->style = static_cast<DWORD>(GetWindowLongA(window, GWL_STYLE));
    h->font = static_cast<HFONT>(GetStockObject(ANSI_VAR_FONT));
    h->layout_dirty = TRUE;
    h->track_x = -1;
    // Counted only after the allocation succeeded, so each count has a matching destroy_record.
    if (g_live_headers++ == 0) {
        HINSTANCE module = qw::controls::module_instance();
        g_divider_cursor = qw::controls::load_cursor(module, kDividerCursor);
        g_open_divider_cursor = qw::controls::load_cursor(module, kOpenDividerCursor);
    }
    SetWindowLongPtrA(window, 0, reinterpret_cast<LONG_PTR>(h));
    return h;
}

void destroy_record(HWND window, Header* h)
{
    for (int i = 0; i < h->count; ++i)
        qw::controls::free_text(h->items[i].text);
    QwHeap_free(h->items);
    if (--g_live_headers == 0) {
        DestroyCursor(g_divider_cursor);
        DestroyCursor(g_open_divider_cursor);
        g_divider_cursor = g_open_divider_cursor = nullptr;
    }
    // Cleared before the record is freed, so that a later message finds no record and takes the
    // default path.
    SetWindowLongPtrA(window, 0, 0);
    QwHeap_free(h);
}

LRESULT dispatch(Header* h, UINT message, WPARAM wparam, LPARAM lparam)
{
    switch (message) {
    case WM_CREATE:
        return 0;
    // No invalidation is needed for a new height, as CS_VREDRAW in the class redraws the window
    // then.
    case WM_SIZE:
        h->client.right = LOWORD(lparam);
        h->client.bottom = HIWORD(lparam);
        h->layout_dirty = TRUE;
        return 0;
    case WM_PAINT:
        on_paint(h);
        return 0;
    case WM_SETCURSOR:
        return on_set_cursor(h, wparam, lparam);
    case WM_SETFONT:
        h->font = reinterpret_cast<HFONT>(wparam);
        h->layout_dirty = TRUE;
        InvalidateRect(h->window, nullptr, TRUE);
        return 0;
    case WM_GETFONT:
        return reinterpret_cast<LRESULT>(h->font);
    case WM_STYLECHANGED:
        // Changes of the extended style come with another wparam and are ignored.
        if (wparam == static_cast<WPARAM>(GWL_STYLE))
            on_style_changed(h, reinterpret_cast<STYLESTRUCT*>(lparam)->styleNew);
        return 0;
    case WM_GETDLGCODE:
        // Keeps arrow keys and Tab from being used by a dialog for moving between controls.
        return DLGC_WANTARROWS | DLGC_WANTTAB;
    case WM_MOUSEMOVE:
        on_mouse_move(h, wparam, point_of(lparam));
        return 0;
    case WM_LBUTTONDOWN:
    case WM_LBUTTONDBLCLK:
        on_button_down(h, MK_LBUTTON, message == WM_LBUTTONDBLCLK, point_of(lparam));
        return 0;
    case WM_RBUTTONDOWN:
    case WM_RBUTTONDBLCLK:
        on_button_down(h, MK_RBUTTON, message == WM_RBUTTONDBLCLK, point_of(lparam));
        return 0;
    case WM_MBUTTONDOWN:
    case WM_MBUTTONDBLCLK:
        on_button_down(h, MK_MBUTTON, message == WM_MBUTTONDBLCLK, point_of(lparam));
        return 0;
    case WM_LBUTTONUP:
        on_button_up(h, MK_LBUTTON, point_of(lparam));
        return 0;
    case WM_RBUTTONUP:
        on_button_up(h, MK_RBUTTON, point_of(lparam));
        return 0;
    case WM_MBUTTONUP:
        on_button_up(h, MK_MBUTTON, point_of(lparam));
        return 0;
    case HDM_GETITEMCOUNT:
        return h->count;
    case HDM_INSERTITEMA:
        return insert_item(h, static_cast<int>(wparam), reinterpret_cast<const ItemDescription*>(lparam));
    case HDM_DELETEITEM:
        return delete_item(h, static_cast<int>(wparam));
    case HDM_GETITEMA:
        return get_item(h, static_cast<int>(wparam), reinterpret_cast<ItemDescription*>(lparam));
    case HDM_SETITEMA:
        return set_item(h, static_cast<int>(wparam), reinterpret_cast<const ItemDescription*>(lparam));
    case HDM_LAYOUT:
        return on_layout(h, reinterpret_cast<HDLAYOUT*>(lparam));
    case HDM_HITTEST: {
        auto* info = reinterpret_cast<HDHITTESTINFO*>(lparam);
        if (!info)
            return -1;
        info->iItem = hit_test(h, info->pt, &info->flags);
        return info->iItem;
    }
    default:
        return DefWindowProcA(h->window, message, wparam, lparam);
    }
}

}  // namespace

extern "C" {

LRESULT CALLBACK QWHeaderProc(HWND window, UINT message, WPARAM wparam, LPARAM lparam)
{
    Header* h = record_of(window);
    // Messages before WM_CREATE have no record and go to the default procedure; so does everything
    // if the allocation fails.
    if (message == WM_CREATE && !h)
        h = create_record(window);
    if (!h)
        return DefWindowProcA(window, message, wparam, lparam);
    if (message == WM_NCDESTROY) {
        // The default handling runs while the record still exists; the record goes last.
        DefWindowProcA(window, message, wparam, lparam);
        destroy_record(window, h);
        return 0;
    }
    return dispatch(h, message, wparam, lparam);
}

int QWAPI QWHeader_Register(void)
{
    WNDCLASSA own{};
    // CS_DBLCLKS is needed for the double-click messages that dispatch handles; CS_GLOBALCLASS
    // lets other modules of the process create the window.
    own.style = CS_GLOBALCLASS | CS_DBLCLKS | CS_VREDRAW;
    own.lpfnWndProc = QWHeaderProc;
    // Room for the Header pointer that record_of reads at offset 0.
    own.cbWndExtra = 4;
    own.hCursor = LoadCursorA(nullptr, reinterpret_cast<LPCSTR>(IDC_ARROW));
    return qw::controls::register_copy_or_own(kSystemHeaderClass, QW_HEADER_CLASS, own) != 0;
}

void QWAPI QWHeader_Unregister(void) { qw::controls::unregister_class(QW_HEADER_CLASS); }

}  // extern "C"
