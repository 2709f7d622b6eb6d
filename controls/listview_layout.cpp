// Geometry and appearance of the own list view: metrics and item sizes, the layouts of the four
// views (icon and small-icon rows, columns, free and snapped; list; report with its header),
// scroll bars and scrolling, hit testing and item rectangles, painting and drag images.
// Positions are kept in large-icon units; rectangles in unscrolled client coordinates.
// Relies on: the list view's records (listview.h), the image list, the list controls' texts,
// the foundation's wheel setting.
#include <algorithm>
#include <initializer_list>
#include <cstdlib>
#include <cstring>

#include "controls/list_text.h"
#include "controls/listview.h"
#include "foundation/foundation.h"

namespace qw::controls::listview {

namespace {

// Lower bound for the cell width that measure finds from the labels. The small image width is
// added on top, so with 16-pixel images no cell is narrower than 112.
constexpr int kMinCellWidth = 96;
// DT_CALCRECT makes DrawTextA size the rectangle without drawing, so wrapped can run on a device
// context that is being painted.
constexpr UINT kWrapFormat = DT_CALCRECT | DT_WORDBREAK | DT_EDITCONTROL | DT_NOPREFIX;
// Scratch text shared by the branches of draw_label. Each fit_text call overwrites it, so a
// shortened text must be drawn before the next one is made.
char g_fit_buffer[kListTextBuffer];

bool icon_views(const ListView* lv)
{
    int v = view_of(lv);
    return v == LVS_ICON || v == LVS_SMALLICON;
}

int width_of(const RECT& r) { return r.right - r.left; }
int height_of(const RECT& r) { return r.bottom - r.top; }

// Keeps the upper left corner and moves the other two edges. measure_item relies on this to store
// a size in a rectangle that may already have a place.
void resize(RECT& r, int w, int h)
{
    r.right = r.left + w;
    r.bottom = r.top + h;
}

// Turns a rectangle from layout coordinates into window coordinates. Item rectangles are stored as
// if nothing were scrolled, so drawing and invalidating must go through here, while hit_test adds
// the scroll position to the point instead.
RECT shifted(const ListView* lv, RECT r)
{
    OffsetRect(&r, -lv->scroll_x, -lv->scroll_y);
    return r;
}

int text_height(HDC dc, const char* text)
{
    // Starts at zero, so a failed measurement gives height 0 and not a random value.
    SIZE s{};
    GetTextExtentPoint32A(dc, text, static_cast<int>(std::strlen(text)), &s);
    return s.cy;
}

// The text's rectangle with word break in the given width.
RECT wrapped(HDC dc, const char* text, int width)
{
    // The height starts at 0 and is filled in by the call. The width may change too, which is why
    // measure_item reads both from the result.
    RECT r{0, 0, width, 0};
    DrawTextA(dc, text, -1, &r, kWrapFormat);
    return r;
}

// Writes sizes only; place_item gives the rectangles their position later. It also restores the
// full widths that the report view may have cut to its first column.
void measure_item(ListView* lv, HDC dc, int index)
{
    Item& it = lv->items[index];
    const char* text = item_text(lv, index, 0);
    if (view_of(lv) == LVS_ICON) {
        resize(it.icon, lv->icon_w, lv->icon_h);
        // Without wrapping the label is one line plus 4 pixels. An empty text borrows the height
        // of "X", so the label keeps an area.
        if (lv->style & LVS_NOLABELWRAP) {
            resize(it.label, text_width(dc, text) + 4, text_height(dc, *text ? text : "X"));
        } else if (!*text) {
            resize(it.label, lv->spacing_x, text_height(dc, "X"));
        } else {
            RECT r = wrapped(dc, text, lv->spacing_x - 4);
            // A wrapped label may use what the cell leaves under the icon. With a 32-pixel icon
            // and a spacing of 75 that is 75 - 32 - 8 = 35 pixels: text 39 high is cut to 35, text
            // 26 high keeps its own size. draw_label repeats this test to decide whether to
            // shorten the text.
            if (height_of(r) + lv->icon_h + 8 > lv->spacing_y)
                resize(it.label, lv->spacing_x - 4, lv->spacing_y - lv->icon_h - 8);
            else
                resize(it.label, width_of(r) + 4, height_of(r));
        }
    } else {
        resize(it.icon, lv->small_w, lv->small_h);
        // An empty label is measured as "XXXX", so it can still be hit and its right edge does not
        // stay 0, the mark for an unmeasured item.
        resize(it.label, text_width(dc, *text ? text : "XXXX") + 2, lv->row_height);
    }
    resize(it.state_image, lv->state_w, lv->state_h);
}

// Drawing point of a logical position, and back.
POINT drawing_point(const ListView* lv, LONG x, LONG y)
{
    // The icon view centres the icon in its cell with a margin of 2 above. With spacing 75 and a
    // 32-pixel icon, position (0, 0) draws at (21, 2).
    if (view_of(lv) == LVS_ICON)
        return POINT{x + (lv->spacing_x - lv->icon_w) / 2, y + 2};
    // The small-icon view scales the same stored position to its own cells: with spacing 75 and
    // cells 112 wide, x = 75 draws at 112, one column in both views.
    return POINT{MulDiv(x, lv->cell_width, lv->spacing_x), MulDiv(y, lv->row_height, lv->spacing_y)};
}

// Inverse of drawing_point. MulDiv rounds, so in the small-icon view a round trip can shift a
// position slightly: with row height 17 and spacing 75, y = 20 draws at 5 and comes back as 22.
POINT logical_point(const ListView* lv, POINT p)
{
    if (view_of(lv) == LVS_ICON)
        return POINT{p.x - (lv->spacing_x - lv->icon_w) / 2, p.y - 2};
    return POINT{MulDiv(p.x, lv->spacing_x, lv->cell_width), MulDiv(p.y, lv->spacing_y, lv->row_height)};
}

// Gives the three rectangles of an item their place for the current view. The point is the icon's
// corner in the icon views and the left edge of the row or cell in the list and report views.
void place_item(ListView* lv, HDC dc, int index, int x, int y)
{
    Item& it = lv->items[index];
    // A right edge of 0 is the mark left by reset_item_sizes or by a new item; such an item has no
    // usable size yet.
    if (it.icon.right == 0 || it.label.right == 0)
        measure_item(lv, dc, index);
    // Sizes are taken from the rectangles that are about to be overwritten. Widths cut by a narrow
    // report column would therefore stay cut, so the callers measure again before placing.
    int iw = width_of(it.icon), ih = height_of(it.icon);
    int lw = width_of(it.label), lh = height_of(it.label);
    int sw = width_of(it.state_image), sh = height_of(it.state_image);
    switch (view_of(lv)) {
    case LVS_ICON:
        SetRect(&it.icon, x, y, x + iw, y + ih);
        // Centres the label under the icon. A label wider than the icon sticks out on both sides
        // and may begin left of the cell.
        it.label.left = x + iw / 2 - lw / 2;
        it.label.top = it.icon.bottom + 4;
        resize(it.label, lw, lh);
        // The state image stands left of the icon with its lower edge on the icon's.
        SetRect(&it.state_image, it.icon.left - sw, it.icon.bottom - sh, it.icon.left, it.icon.bottom);
        break;
    case LVS_REPORT: {
        // State image, icon and label share the first column in that order, each taking what is
        // left. With a column of 60, two 16-pixel images and a label of 100, the label gets 28;
        // with a column of 20 the icon gets 4 and the label 0. Without columns the room is
        // practically unlimited.
        int room = lv->column_count ? lv->columns[0].d.cx : INT32_MAX / 2;
        int used_state = std::min(sw, room);
        SetRect(&it.state_image, x, y, x + used_state, y + sh);
        room -= used_state;
        int used_icon = std::min(iw, room);
        SetRect(&it.icon, it.state_image.right, y, it.state_image.right + used_icon, y + ih);
        int used_label = std::min(room - used_icon, lw);
        SetRect(&it.label, it.icon.right, y, it.icon.right + used_label, y + lh);
        break;
    }
    case LVS_SMALLICON:
        // Puts the state image before the icon so that the icon stays at x. At x = 100 a 16-pixel
        // state image starts at 84; at x = 0 there is no space to the left, so the icon moves to
        // 16 instead.
        x = std::max(0, x - sw);
        [[fallthrough]];
    default:
        SetRect(&it.state_image, x, y, x + sw, y + sh);
        SetRect(&it.icon, it.state_image.right, y, it.state_image.right + iw, y + ih);
        SetRect(&it.label, it.icon.right, y, it.icon.right + lw, y + lh);
        break;
    }
}

// Extends the view rectangle to cover the item. Empty rectangles, such as a state image of size 0,
// are passed over so that they add no area.
void grow_view(ListView* lv, const Item& it)
{
    for (const RECT* r : {&it.state_image, &it.icon, &it.label}) {
        if (IsRectEmpty(r))
            continue;
        // An empty view has no position worth keeping, so the first real rectangle replaces it.
        // The view can thus begin away from the origin.
        if (IsRectEmpty(&lv->view))
            lv->view = *r;
        else
            UnionRect(&lv->view, &lv->view, r);
    }
}

bool has_style(const ListView* lv, DWORD bit)
{
    // Asks the window itself, not the recorded lv->style, because the system switches the scroll
    // bar bits as bars appear and disappear.
    return (static_cast<DWORD>(GetWindowLongA(lv->window, GWL_STYLE)) & bit) != 0;
}

// The usable width for rows, in large-icon units in both icon views.
int row_room(const ListView* lv)
{
    // The client width already lacks a visible bar. Taking off the width of a hidden one as well
    // gives the same room in both cases, so rows do not break differently once the bar shows.
    int w = lv->client.right;
    if (!has_style(lv, WS_VSCROLL))
        w -= GetSystemMetrics(SM_CXVSCROLL);
    // place_new_items compares this with spacing_x, so pixels must become large-icon units: 383
    // pixels with cells of 112 and spacing 75 give 256.
    if (view_of(lv) == LVS_SMALLICON)
        w = MulDiv(w, lv->spacing_x, lv->cell_width);
    return w;
}

// Counterpart of row_room for the height, but in pixels in every view.
int column_room(const ListView* lv)
{
    int h = lv->client.bottom;
    if (!has_style(lv, WS_HSCROLL))
        h -= GetSystemMetrics(SM_CYHSCROLL);
    return h;
}

// Goes to the nearest multiple of step, which must not be 0: with step 75, 112 becomes 75 and 113
// becomes 150.
LONG snap(LONG v, int step) { return step * ((v + step / 2) / step); }

// Gives a position to items that have none, directly after the item before them in index order. It
// does not look whether another item already stands there. Items with a position keep it.
void place_new_items(ListView* lv)
{
    int room = row_room(lv);
    LONG px = 0, py = 0;
    for (int i = 0; i < lv->count; ++i) {
        Item& it = lv->items[i];
        if (it.x == kNotPlaced && it.y == kNotPlaced) {
            LONG x = i == 0 ? 0 : px + lv->spacing_x, y = i == 0 ? 0 : py;
            x = snap(x, lv->spacing_x);
            y = snap(y, lv->spacing_y);
            // Wraps when the next cell would not fit whole. With room 256 and spacing 75 a row
            // takes x = 0, 75 and 150; 225 would end at 300 and starts the next row. The test x >
            // 0 leaves one item per row even in a very narrow window.
            if (x > 0 && room < x + lv->spacing_x) {
                x = 0;
                y += lv->spacing_y;
            }
            it.x = x;
            it.y = y;
        }
        // Remembered for placed items too, so a new item continues from wherever its predecessor
        // stands, even if the user moved it.
        px = it.x;
        py = it.y;
    }
}

// Item indices ordered by position (rows: y, x, index; columns: x, y, index; unplaced first).
void ordered(const ListView* lv, int* order, bool by_columns)
{
    for (int i = 0; i < lv->count; ++i)
        order[i] = i;
    // Items at the same position compare as equal; the stable sort then keeps them in index order,
    // which makes the arrangement repeatable.
    std::stable_sort(order, order + lv->count, [&](int a, int b) {
        const Item& p = lv->items[a];
        const Item& q = lv->items[b];
        if (by_columns)
            return p.x != q.x ? p.x < q.x : p.y < q.y;
        return p.y != q.y ? p.y < q.y : p.x < q.x;
    });
}

// Owns the index array for one arrangement and frees it on every way out. It must not be copied,
// since both copies would free the same block.
struct Order {
    int* indices;
    // Asks for at least one element, so a null pointer means that memory ran out and not that the
    // list is empty.
    explicit Order(int n) : indices(static_cast<int*>(QwHeap_malloc(sizeof(int) * static_cast<size_t>(n ? n : 1))))
    {
    }
    ~Order() { QwHeap_free(indices); }
};

// Remembers the drawing point an arrangement gave the item as its logical position.
void store_position(ListView* lv, int index, int x, int y)
{
    // Arranging replaces the stored position, so items stay where they were put when automatic
    // arrangement ends, and the next arrangement sorts them into the same order.
    POINT p = logical_point(lv, POINT{x, y});
    lv->items[index].x = p.x;
    lv->items[index].y = p.y;
}

// Packs the items into rows from the top, in the order of their present positions. An item dragged
// between two others is therefore inserted there and the rest move up.
void arrange_rows(ListView* lv, HDC dc)
{
    bool icon = view_of(lv) == LVS_ICON;
    int cell_w = icon ? lv->spacing_x : lv->cell_width;
    int cell_h = icon ? lv->spacing_y : lv->row_height;
    // Unlike row_room this stays in pixels, because the loop below counts in drawing cells of the
    // current view.
    int room = lv->client.right - (has_style(lv, WS_VSCROLL) ? 0 : GetSystemMetrics(SM_CXVSCROLL));
    // Must come before the sort, which orders by position and so needs one for each item.
    place_new_items(lv);
    Order order(lv->count);
    if (!order.indices)
        return;
    ordered(lv, order.indices, false);
    // The items are laid out anew from the origin, so an old scroll position would mean nothing.
    lv->scroll_x = lv->scroll_y = 0;
    SetRect(&lv->view, 0, 0, 0, icon ? 2 : 0);
    int cell_x = 0, row_y = icon ? 2 : 0;
    for (int k = 0; k < lv->count; ++k) {
        int i = order.indices[k];
        if (cell_x > 0 && room < cell_x + cell_w) {
            cell_x = 0;
            row_y += cell_h;
        }
        Item& it = lv->items[i];
        // The size is needed here, before place_item would fetch it, because centring uses the
        // icon's width.
        if (it.icon.right == 0 || it.label.right == 0)
            measure_item(lv, dc, i);
        int x = icon ? cell_x + (lv->spacing_x - width_of(it.icon)) / 2 : cell_x;
        place_item(lv, dc, i, x, row_y);
        store_position(lv, i, x, row_y);
        // Counts whole cells and not label edges, so the width of the view follows from the
        // longest row alone.
        lv->view.right = std::max<LONG>(lv->view.right, cell_x + cell_w);
        cell_x += cell_w;
    }
    lv->view.bottom = row_y + cell_h;
    // An unwrapped or tall label can reach below its cell. The view grows in whole cells until the
    // last item's label is inside; spacing_y must be positive for the loop to end.
    if (icon && lv->count) {
        const Item& last = lv->items[order.indices[lv->count - 1]];
        while (last.label.bottom > lv->view.bottom)
            lv->view.bottom += lv->spacing_y;
    }
}

// Same method as arrange_rows, turned by 90 degrees: columns fill from the top and continue to the
// right.
void arrange_columns(ListView* lv, HDC dc)
{
    bool icon = view_of(lv) == LVS_ICON;
    int cell_w = icon ? lv->spacing_x : lv->cell_width;
    int cell_h = icon ? lv->spacing_y : lv->row_height;
    int first_y = icon ? 2 : 0;
    int room = column_room(lv);
    Order order(lv->count);
    if (!order.indices)
        return;
    ordered(lv, order.indices, true);
    lv->scroll_x = lv->scroll_y = 0;
    SetRectEmpty(&lv->view);
    int column_x = 0, cell_y = first_y;
    for (int k = 0; k < lv->count; ++k) {
        int i = order.indices[k];
        // With room 283 and cells of 75 in the icon view, items stand at y = 2, 77 and 152; the
        // next would end at 302, so it opens a new column. A column takes at least one item
        // however low the window is.
        if (cell_y > first_y && room < cell_y + cell_h) {
            column_x += cell_w;
            cell_y = first_y;
        }
        Item& it = lv->items[i];
        if (it.icon.right == 0 || it.label.right == 0)
            measure_item(lv, dc, i);
        int x = icon ? column_x + (lv->spacing_x - width_of(it.icon)) / 2 : column_x;
        place_item(lv, dc, i, x, cell_y);
        store_position(lv, i, x, cell_y);
        lv->view.bottom = std::max<LONG>(lv->view.bottom, cell_y + cell_h);
        cell_y += cell_h;
    }
    lv->view.right = column_x + cell_w;
}

// Leaves items where their stored positions say. The view is the box around them, so it may have
// negative edges, and the scroll position is kept.
void free_layout(ListView* lv, HDC dc)
{
    place_new_items(lv);
    SetRectEmpty(&lv->view);
    for (int i = 0; i < lv->count; ++i) {
        POINT p = drawing_point(lv, lv->items[i].x, lv->items[i].y);
        place_item(lv, dc, i, p.x, p.y);
        grow_view(lv, lv->items[i]);
    }
    if (view_of(lv) == LVS_ICON) {
        // Icons are drawn 2 below their position; this includes that margin above and an equal one
        // below.
        lv->view.top -= 2;
        lv->view.bottom += 2;
        // An empty list would have a view from -2 to 2 after the step above; this moves it to
        // start at 0.
        if (lv->count == 0)
            SetRect(&lv->view, 0, 0, 0, 4);
    }
}

// Moves items to the nearest grid point without reordering them, so two items may end at the same
// point. An item without a position goes to the origin.
void snap_to_grid(ListView* lv, HDC dc)
{
    bool icon = view_of(lv) == LVS_ICON;
    if (icon)
        lv->scroll_x = lv->scroll_y = 0;
    SetRect(&lv->view, 0, 0, 0, icon ? 2 : 0);
    for (int i = 0; i < lv->count; ++i) {
        Item& it = lv->items[i];
        if (it.x == kNotPlaced)
            it.x = it.y = 0;
        it.x = snap(it.x, lv->spacing_x);
        it.y = snap(it.y, lv->spacing_y);
        POINT p = drawing_point(lv, it.x, it.y);
        place_item(lv, dc, i, p.x, p.y);
        // The view grows in whole grid steps, starting from the origin, until the icon and label
        // fit.
        while (lv->view.right < std::max(it.label.right, it.icon.right))
            lv->view.right += lv->spacing_x;
        while (lv->view.bottom < std::max(it.label.bottom, it.icon.bottom))
            lv->view.bottom += lv->spacing_y;
    }
}

// Fills columns in index order. Stored positions are neither read nor changed, so they are intact
// when an icon view returns.
void list_layout(ListView* lv, HDC dc)
{
    int room = column_room(lv);
    SetRectEmpty(&lv->view);
    int x = 0, y = 0;
    for (int i = 0; i < lv->count; ++i) {
        if (y > 0 && room < y + lv->row_height) {
            x += lv->cell_width;
            y = 0;
        }
        place_item(lv, dc, i, x, y);
        lv->view.bottom = std::max<LONG>(lv->view.bottom, y + lv->row_height);
        y += lv->row_height;
    }
    // Adds back the width of a visible vertical bar, to get the width the window has without it.
    int client_w = lv->client.right - lv->client.left +
                   (has_style(lv, WS_VSCROLL) ? GetSystemMetrics(SM_CXVSCROLL) : 0);
    // The remainder makes the last scroll position fall on a column edge. With width 400, cells of
    // 112 and the last column at 560, the view ends at 560 + 64 + 112 = 736; the furthest position
    // is 736 - 400 = 336, exactly three columns.
    lv->view.right = x + client_w % lv->cell_width + lv->cell_width;
}

// Brings the header in line with the columns first, because its height decides where the first row
// starts, then stacks the rows below it.
void report_layout(ListView* lv, HDC dc)
{
    bool want_buttons = !(lv->style & LVS_NOSORTHEADER);
    // A header with the wrong button style is destroyed; the next step creates it again with the
    // right one.
    if (lv->header && ((GetWindowLongA(lv->header, GWL_STYLE) & HDS_BUTTONS) != 0) != want_buttons) {
        DestroyWindow(lv->header);
        lv->header = nullptr;
    }
    if (!lv->header && !(lv->style & LVS_NOCOLUMNHEADER))
        lv->header = CreateWindowExA(0, QW_HEADER_CLASS, "", WS_CHILD | (want_buttons ? HDS_BUTTONS : 0), 0, 0, 0,
                                     0, lv->window, reinterpret_cast<HMENU>(kHeaderId), GetModuleHandleA(nullptr),
                                     nullptr);
    // Also covers a header that could not be created: the rows then start at the top.
    if (!lv->header || (lv->style & LVS_NOCOLUMNHEADER)) {
        lv->header_height = 0;
    } else {
        // The font goes first, since the header works out its height from it in the layout request
        // below.
        SendMessageA(lv->header, WM_SETFONT, reinterpret_cast<WPARAM>(lv->font), 0);
        // Starting left of the client area by the scroll position keeps the headings above their
        // columns.
        RECT r{lv->client.left - lv->scroll_x, 0, lv->client.right, lv->client.bottom};
        WINDOWPOS pos{};
        HDLAYOUT hl{&r, &pos};
        SendMessageA(lv->header, HDM_LAYOUT, 0, reinterpret_cast<LPARAM>(&hl));
        SetWindowPos(lv->header, pos.hwndInsertAfter, pos.x, pos.y, pos.cx, pos.cy, pos.flags);
        lv->header_height = pos.cy;
        // Emptied and filled again on each layout, so the header cannot keep headings of removed
        // or changed columns.
        while (SendMessageA(lv->header, HDM_GETITEMCOUNT, 0, 0) > 0)
            SendMessageA(lv->header, HDM_DELETEITEM, 0, 0);
        for (int c = 0; c < lv->column_count; ++c) {
            const Column& col = lv->columns[c];
            HDITEMA hi{};
            hi.mask = HDI_WIDTH | HDI_FORMAT;
            // Keeps the two justification bits; other column format bits are not passed on.
            hi.fmt = col.d.fmt & 3;
            hi.cxy = col.d.cx;
            if (col.d.mask & LVCF_TEXT) {
                hi.mask |= HDI_TEXT;
                hi.pszText = col.d.pszText;
            }
            SendMessageA(lv->header, HDM_INSERTITEMA, static_cast<WPARAM>(c), reinterpret_cast<LPARAM>(&hi));
        }
        // The header is created hidden and may have been hidden by on_style_changed; it is shown
        // once it has its items and place, without taking the activation.
        if (!IsWindowVisible(lv->header))
            ShowWindow(lv->header, SW_SHOWNA);
    }
    int total = 0;
    for (int c = 0; c < lv->column_count; ++c)
        total += lv->columns[c].d.cx;
    SetRect(&lv->view, 0, 0, total, lv->header_height);
    // Rows are visible below the header only, so clipping, hit testing and paging use this top.
    // Row coordinates still count from the window's upper edge.
    lv->client.top = lv->header_height;
    int y = lv->header_height;
    for (int i = 0; i < lv->count; ++i) {
        place_item(lv, dc, i, 0, y);
        // Without columns there is no total width, so the longest label sets it.
        if (!lv->column_count)
            lv->view.right = std::max(lv->view.right, lv->items[i].label.right);
        y += lv->row_height;
    }
    // As in list_layout, the height is taken as if the other bar were not there.
    int client_h = lv->client.bottom - lv->client.top +
                   (has_style(lv, WS_HSCROLL) ? GetSystemMetrics(SM_CYHSCROLL) : 0);
    // Makes the last scroll position fall on a row edge. With a header of 20, client height 200,
    // rows of 17 and 50 items, the rows end at 870 and the view at 883; without a horizontal bar
    // the furthest position is 883 - 220 = 663, which is 39 rows.
    lv->view.bottom = y + client_h % lv->row_height;
}

// Scroll range of one bar: minimum and maximum reachable position.
void bar_range(HWND window, int bar, int* low, int* high)
{
    // A bar's position can go no further than the maximum less one page: for a range of 0 to 735
    // and a page of 400 that is 336. If everything fits, high equals low.
    SCROLLINFO si{};
    si.cbSize = sizeof si;
    si.fMask = SIF_RANGE | SIF_PAGE;
    // A window without this bar fails here; the range 0 to 0 then makes the callers clamp to the
    // origin.
    if (!GetScrollInfo(window, bar, &si)) {
        *low = *high = 0;
        return;
    }
    *low = si.nMin;
    *high = std::max(si.nMin, si.nMax - static_cast<int>(si.nPage) + 1);
}

// Turns a scroll bar action into a target position and lets scroll do the move. Returns 1 if the
// position changed. on_wheel uses it too.
LRESULT on_scroll(ListView* lv, bool vertical, WPARAM wparam)
{
    if (!lv->redraw)
        return 0;
    int bar = vertical ? SB_VERT : SB_HORZ;
    int low, high;
    bar_range(lv->window, bar, &low, &high);
    int old = vertical ? lv->scroll_y : lv->scroll_x;
    int v = view_of(lv);
    int line, page;
    if (!vertical) {
        int cw = lv->client.right - lv->client.left;
        if (v == LVS_LIST) {
            line = lv->cell_width;
            // Pages by the whole columns that fit, and by one if the window is narrower than a
            // column.
            page = std::max(1, cw / lv->cell_width) * lv->cell_width;
        } else {
            line = cw / 10;
            page = 9 * line;
        }
    } else {
        int ch = lv->client.bottom - lv->client.top;
        if (v == LVS_REPORT || v == LVS_LIST) {
            line = lv->row_height;
            // Takes off one row so that a row of the old page stays in sight. Height 200 with rows
            // of 17 shows 11 full rows and pages by 10.
            page = std::max(1, (ch - lv->row_height) / lv->row_height) * lv->row_height;
        } else {
            line = ch / 10;
            page = 9 * line;
        }
    }
    int pos = old;
    switch (LOWORD(wparam)) {
    case SB_LINEUP:
        pos -= line;
        break;
    case SB_LINEDOWN:
        pos += line;
        break;
    case SB_PAGEUP:
        pos -= page;
        break;
    case SB_PAGEDOWN:
        pos += page;
        break;
    case SB_TOP:
        pos = low;
        break;
    case SB_BOTTOM:
        pos = high;
        break;
    case SB_THUMBPOSITION:
    case SB_THUMBTRACK:
        pos = HIWORD(wparam);
        break;
    // The drag is over, so the ranges are worked out again; during it they stay as they are.
    case SB_ENDSCROLL:
        update_scroll_bars(lv);
        return 0;
    default:
        break;
    }
    // The list view stops at whole columns and the report at whole rows; 0 means that any position
    // is allowed.
    int step = vertical ? (v == LVS_REPORT ? lv->row_height : 0) : (v == LVS_LIST ? lv->cell_width : 0);
    // With cells of 112 a thumb at 300 goes to 336 and one at 250 to 224. The two ends are left
    // out of the rounding so that they can always be reached.
    if (step > 0 && pos > low && pos < high)
        pos = step * ((pos + step / 2) / step);
    pos = std::clamp(pos, low, high);
    if (pos == old)
        return 0;
    if (vertical)
        scroll(lv, 0, pos - old, FALSE);
    else
        scroll(lv, pos - old, 0, FALSE);
    return 1;
}

// Collects wheel movement separately for each direction, so small steps of a fine wheel add up
// instead of being lost. No key means vertical, the middle button horizontal.
LRESULT on_wheel(ListView* lv, WPARAM wparam)
{
    // The cast through short keeps the sign; turning towards the user is negative.
    int delta = static_cast<short>(HIWORD(wparam));
    int keys = LOWORD(wparam);
    int* sum = keys == 0 ? &lv->wheel_y : keys == MK_MBUTTON ? &lv->wheel_x : nullptr;
    // With another key or button held the message counts as handled but moves nothing.
    if (!sum)
        return 1;
    UINT message = keys == 0 ? WM_VSCROLL : WM_HSCROLL;
    *sum += delta;
    // A negative setting counts as 0: the sum is still worked off, but the list does not move.
    int lines = std::max(0, shMouseWheelScrollLines());
    while (*sum < -120) {
        *sum += 120;
        for (int i = 0; i < lines; ++i)
            on_scroll(lv, message == WM_VSCROLL, SB_LINEDOWN);
    }
    while (*sum > 120) {
        *sum -= 120;
        for (int i = 0; i < lines; ++i)
            on_scroll(lv, message == WM_VSCROLL, SB_LINEUP);
    }
    return 1;
}

// Records the new client size. Minimising is ignored, so the last real size stays known.
void on_size(ListView* lv, WPARAM kind, int width, int height)
{
    if (kind != SIZE_RESTORED && kind != SIZE_MAXIMIZED)
        return;
    int v = view_of(lv);
    // lv->client still holds the old size here. A new height breaks the columns of the list view
    // elsewhere, so all of it is repainted.
    if (height != lv->client.bottom) {
        if (v == LVS_LIST)
            invalidate_layout(lv);
        else if (v == LVS_REPORT && lv->row_height > 0) {
            // The report view keeps its rows in place; just the cut row at the old lower edge is
            // repainted, 13 pixels for height 200 and rows of 17.
            RECT strip = lv->client;
            strip.top = strip.bottom - (strip.bottom - strip.top) % lv->row_height;
            InvalidateRect(lv->window, &strip, TRUE);
        }
    }
    SetRect(&lv->client, 0, lv->header_height, width, height);
    // Sets the flag directly: invalidate_layout would repaint the whole window on every size
    // change.
    lv->layout_dirty = TRUE;
}

// Compares the old and new bits and updates what depends on them. lv->style is replaced first, so
// that the calls below work with the new style.
void on_style_changed(ListView* lv, DWORD style)
{
    DWORD old = lv->style;
    lv->style = style;
    // Another view uses other image sizes, label sizes and coordinates, so measured sizes and the
    // scroll position are dropped.
    if ((old ^ style) & LVS_TYPEMASK) {
        if (lv->header && view_of(lv) != LVS_REPORT)
            ShowWindow(lv->header, SW_HIDE);
        if (view_of(lv) != LVS_REPORT)
            lv->header_height = 0;
        lv->scroll_x = lv->scroll_y = 0;
        reset_item_sizes(lv);
    }
    // Changing to single selection keeps the state of the focused item alone; the others lose
    // selection and focus.
    if ((style & LVS_SINGLESEL) && !(old & LVS_SINGLESEL)) {
        for (int i = 0; i < lv->count; ++i)
            if (i != lv->focus && (lv->items[i].d.state & (LVIS_FOCUSED | LVIS_SELECTED)))
                set_item_state(lv, i, 0, LVIS_FOCUSED | LVIS_SELECTED);
    }
    if (((old ^ style) & LVS_NOSCROLL) && !(style & LVS_NOSCROLL))
        update_scroll_bars(lv);
    // Hides the header at once; if it is wanted again, report_layout shows it.
    if (((old ^ style) & LVS_NOCOLUMNHEADER) && lv->header && lv->header_height)
        ShowWindow(lv->header, SW_HIDE);
    invalidate_layout(lv);
}

// On entry r->left holds the code of the wanted part, so it is read before anything is written.
// The result is in window coordinates.
BOOL item_rect(ListView* lv, int index, RECT* r)
{
    if (!r || !in_range(lv, index))
        return FALSE;
    ensure_layout(lv);
    const Item& it = lv->items[index];
    RECT icon = it.icon;
    // The icon's area is reported larger than the picture, by 8 at the sides and 2 above and
    // below, in each view.
    InflateRect(&icon, 8, 2);
    RECT out;
    switch (r->left) {
    case LVIR_BOUNDS:
        UnionRect(&out, &icon, &it.label);
        UnionRect(&out, &out, &it.state_image);
        // A report row reaches across all columns even if the label in the first is short.
        if (view_of(lv) == LVS_REPORT) {
            int total = 0;
            for (int c = 0; c < lv->column_count; ++c)
                total += lv->columns[c].d.cx;
            out.right = std::max<LONG>(out.right, it.state_image.left + total);
        }
        break;
    case LVIR_ICON:
        out = icon;
        break;
    case LVIR_LABEL:
        out = it.label;
        break;
    case LVIR_SELECTBOUNDS:
        UnionRect(&out, &icon, &it.label);
        break;
    // An unknown code leaves the caller's rectangle untouched.
    default:
        return FALSE;
    }
    *r = shifted(lv, out);
    return TRUE;
}

// Takes a drawing position and stores it in large-icon units, so it holds for both icon views.
// With automatic arrangement it serves as the sort key, and the item moves into the nearest place
// in that order.
BOOL set_item_position(ListView* lv, int index, POINT p)
{
    if (!icon_views(lv) || !in_range(lv, index))
        return FALSE;
    POINT logical = logical_point(lv, p);
    Item& it = lv->items[index];
    // An unchanged position costs no repaint.
    if (it.x != logical.x || it.y != logical.y) {
        it.x = logical.x;
        it.y = logical.y;
        invalidate_layout(lv);
    }
    return TRUE;
}

QWImageList create_drag_image(ListView* lv, int index, POINT* at)
{
    if (!in_range(lv, index))
        return nullptr;
    ensure_layout(lv);
    const Item& it = lv->items[index];
    RECT u;
    UnionRect(&u, &it.icon, &it.label);
    UnionRect(&u, &u, &it.state_image);
    // Tells the caller where the image's corner lies in the window, so that it can be set against
    // the mouse position.
    if (at)
        *at = POINT{u.left - lv->scroll_x, u.top - lv->scroll_y};
    bool icon = view_of(lv) == LVS_ICON;
    QWImageList images = icon ? lv->normal_list : lv->small_list;
    const char* text = item_text(lv, index, 0);
    RECT label = it.label;
    // The bitmap begins at the corner of the united rectangle, so everything drawn into it is
    // moved by that corner.
    OffsetRect(&label, -u.left, -u.top);
    UINT text_format = icon ? DT_CENTER | DT_WORDBREAK | DT_EDITCONTROL | DT_NOPREFIX
                            : DT_CENTER | DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX;
    // The function draws the colour image or, with mask set, the matching mask. It captures local
    // variables by reference, so drag_image must finish with it before returning.
    return drag_image(lv->window, lv->font, width_of(u), height_of(u), [&](HDC mem, bool mask) {
        UINT style = mask ? ILD_TRANSPARENT | ILD_BLEND50 | ILD_MASK : ILD_BLEND50;
        COLORREF fg = mask ? CLR_NONE : CLR_DEFAULT;
        // Bits 12 to 15 of the state hold a one-based image number, with 0 for none: 0x2000
        // selects number 2, which is image 1 in the list.
        UINT state_index = (it.d.state >> 12) & 0xF;
        if (state_index && lv->state_list)
            QWImageList_DrawEx(lv->state_list, static_cast<int>(state_index) - 1, mem,
                               it.state_image.left - u.left, it.state_image.top - u.top, 0, 0, CLR_NONE, fg,
                               style);
        if (images)
            QWImageList_DrawEx(images, it.d.iImage, mem, it.icon.left - u.left, it.icon.top - u.top, 0, 0,
                               CLR_NONE, fg, style);
        SetTextColor(mem, mask ? RGB(0, 0, 0) : lv->text_colour);
        DrawTextA(mem, text, -1, &label, text_format);
    });
}

// ---- painting ---------------------------------------------------------------------------------

bool meets(const RECT& a, const RECT& b)
{
    // Rectangles that merely touch, or an empty one, do not count as meeting.
    RECT x;
    return IntersectRect(&x, &a, &b) != 0;
}

void draw_images(ListView* lv, HDC dc, int index, const RECT& update)
{
    if (view_of(lv) == LVS_REPORT && !lv->column_count)
        return;
    const Item& it = lv->items[index];
    UINT state_index = (it.d.state >> 12) & 0xF;
    if (state_index && lv->state_list) {
        RECT s = shifted(lv, it.state_image);
        QWImageList_DrawEx(lv->state_list, static_cast<int>(state_index) - 1, dc, s.left, s.top, 0, 0, CLR_NONE,
                           CLR_DEFAULT, ILD_NORMAL);
    }
    // The update test concerns the icon alone; the state image lies outside that rectangle and is
    // drawn before it.
    RECT icon = shifted(lv, it.icon);
    if (!meets(icon, update))
        return;
    QWImageList list = view_of(lv) == LVS_ICON ? lv->normal_list : lv->small_list;
    if (!list)
        return;
    // These state bits have the same values as drawing styles: LVIS_CUT equals ILD_BLEND50, and
    // the overlay number uses the same four bits. They can be passed on without conversion.
    UINT style = it.d.state & (LVIS_CUT | 0x0F00);
    if ((it.d.state & LVIS_SELECTED) && (lv->has_focus || (lv->style & LVS_SHOWSELALWAYS)))
        style |= ILD_BLEND50;
    // Passes the icon's present width, so an icon cut by a narrow first column is drawn only that
    // far.
    QWImageList_DrawEx(list, it.d.iImage, dc, icon.left, icon.top, width_of(icon), 0, CLR_NONE,
                       (it.d.state & LVIS_CUT) ? CLR_NONE : CLR_DEFAULT, style);
}

// Anything that is neither right nor centre falls back to left.
UINT alignment(int fmt)
{
    int a = fmt & 3;
    return a == LVCFMT_RIGHT ? DT_RIGHT : a == LVCFMT_CENTER ? DT_CENTER : DT_LEFT;
}

// Draws the label in the form measure_item planned for it and, in the report view, the texts of
// the other columns.
void draw_label(ListView* lv, HDC dc, int index, const RECT& update)
{
    int v = view_of(lv);
    if (v == LVS_REPORT && !lv->column_count)
        return;
    const Item& it = lv->items[index];
    // While a label is edited, the focused item's text is left out so that it does not show behind
    // the edit window.
    if (lv->edit && index == lv->focus)
        return;
    RECT label = shifted(lv, it.label);
    // A report row that has scrolled under the header is skipped, so its text cannot run into the
    // heading.
    if (!meets(label, update) || (v == LVS_REPORT && label.top < lv->header_height))
        return;
    bool enabled = IsWindowEnabled(lv->window) != 0;
    // A selected item is highlighted while the list has the focus, or at any time with
    // LVS_SHOWSELALWAYS. A drop target needs the focus, and a disabled list highlights nothing.
    bool highlight = enabled && (((lv->style & LVS_SHOWSELALWAYS) && (it.d.state & LVIS_SELECTED)) ||
                                 (lv->has_focus && (it.d.state & (LVIS_SELECTED | LVIS_DROPHILITED))));
    COLORREF old_bk = 0, old_text = 0;
    if (highlight) {
        old_bk = SetBkColor(dc, GetSysColor(COLOR_HIGHLIGHT));
        old_text = SetTextColor(dc, GetSysColor(COLOR_HIGHLIGHTTEXT));
    }
    const char* text = item_text(lv, index, 0);
    if (v == LVS_ICON) {
        RECT measured = wrapped(dc, text, lv->spacing_x - 4);
        const char* shown = text;
        if (lv->icon_h + height_of(measured) + 8 > lv->spacing_y) {
            // Works out how many lines the cut label holds and shortens the text to that total
            // width. A label 35 high with lines of 13 holds 2; at spacing 75 the text may be (75 -
            // 6) * 2 = 138 wide.
            int line = std::max<int>(1, height_of(wrapped(dc, "X", lv->spacing_x - 4)));
            int lines = std::max(1, height_of(label) / line);
            fit_text(dc, (lv->spacing_x - 6) * lines, text, g_fit_buffer, kListTextBuffer);
            shown = g_fit_buffer;
        }
        // Draws no text; ETO_OPAQUE fills the label with the background colour, which is what
        // makes the highlight visible.
        ExtTextOutA(dc, 0, 0, ETO_OPAQUE, &label, nullptr, 0, nullptr);
        DrawTextA(dc, shown, -1, &label, DT_EDITCONTROL | DT_NOPREFIX | DT_WORDBREAK | DT_CENTER);
    } else if (v == LVS_REPORT) {
        ExtTextOutA(dc, 0, 0, ETO_OPAQUE, &label, nullptr, 0, nullptr);
        RECT tr = label;
        if (width_of(it.icon) > 1)
            tr.left += 2;
        // The text may use the column to its edge, not just the label's rectangle.
        // state_image.left is the row's unscrolled start, hence the subtraction.
        tr.right = it.state_image.left + lv->columns[0].d.cx - lv->scroll_x;
        fit_text(dc, width_of(tr), text, g_fit_buffer, kListTextBuffer);
        DrawTextA(dc, g_fit_buffer, -1, &tr,
                  DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX | alignment(lv->columns[0].d.fmt));
    } else {
        ExtTextOutA(dc, 0, 0, ETO_OPAQUE, &label, nullptr, 0, nullptr);
        DrawTextA(dc, text, -1, &label, DT_SINGLELINE | DT_VCENTER | DT_CENTER | DT_NOPREFIX);
    }
    // Restored before the other columns are drawn, so the highlight stays on the first one.
    if (highlight) {
        SetBkColor(dc, old_bk);
        SetTextColor(dc, old_text);
    }
    // DrawFocusRect inverts pixels, so it must come after the label has been filled and must run
    // once per paint.
    if (lv->has_focus && (it.d.state & LVIS_FOCUSED))
        DrawFocusRect(dc, &label);
    if (v == LVS_REPORT && lv->column_count >= 2) {
        int x = it.state_image.left + lv->columns[0].d.cx - lv->scroll_x;
        // The other columns are not filled; their text goes straight onto the erased background.
        int old_mode = SetBkMode(dc, TRANSPARENT);
        for (int c = 1; c < lv->column_count; ++c) {
            RECT strip{x, label.top, x + lv->columns[c].d.cx, label.bottom};
            // Moved on before the visibility test, so that skipped columns still count for the
            // position of the next.
            x = strip.right;
            if (strip.right <= update.left || strip.left >= update.right)
                continue;
            fit_text(dc, width_of(strip), item_text(lv, index, c), g_fit_buffer, kListTextBuffer);
            DrawTextA(dc, g_fit_buffer, -1, &strip,
                      DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX | alignment(lv->columns[c].d.fmt));
        }
        SetBkMode(dc, old_mode);
    }
}

}  // namespace

// ---- operations shared with the other files -------------------------------------------------

HDC font_dc(ListView* lv, HGDIOBJ* old)
{
    HDC dc = GetDC(lv->window);
    *old = SelectObject(dc, lv->font);
    return dc;
}

void release_dc(ListView* lv, HDC dc, HGDIOBJ old)
{
    // The list's font must be out of the device context before it is given back.
    SelectObject(dc, old);
    ReleaseDC(lv->window, dc);
}

// Works out the cell sizes that the layouts divide by, so it has to run before any of them.
void measure(ListView* lv, HDC dc)
{
    // Keeps the system's gap between icons for any icon size: spacing 75 for 32-pixel icons leaves
    // 43, so icons of 48 get 91.
    lv->spacing_x = lv->icon_w + GetSystemMetrics(SM_CXICONSPACING) - GetSystemMetrics(SM_CXICON);
    lv->spacing_y = lv->icon_h + GetSystemMetrics(SM_CYICONSPACING) - GetSystemMetrics(SM_CYICON);
    if (view_of(lv) == LVS_ICON) {
        for (int i = 0; i < lv->count; ++i)
            measure_item(lv, dc, i);
    } else {
        lv->cell_width = kMinCellWidth;
        // Rows are at least one pixel higher than the small image, so images do not touch.
        lv->row_height = std::max(text_height(dc, "Sample"), lv->small_h + 1);
        for (int i = 0; i < lv->count; ++i) {
            measure_item(lv, dc, i);
            // The widest label sets the cell for all items; one long text widens every column of
            // the list view.
            lv->cell_width = std::max<int>(lv->cell_width, width_of(lv->items[i].label));
        }
        lv->cell_width += lv->small_w;
    }
    // Cleared here because most layouts have no header; report_layout sets it when there is one.
    lv->header_height = 0;
}

// Computes everything from measuring to scroll bars. Callers normally use ensure_layout, which
// skips it when nothing changed.
void layout(ListView* lv)
{
    // With redraw off the dirty flag stays set, so the work is done at a later call.
    if (!lv->redraw)
        return;
    HGDIOBJ old;
    HDC dc = font_dc(lv, &old);
    measure(lv, dc);
    // Takes back the offset a report header may have left; report_layout sets it again.
    lv->client.top = 0;
    SetRectEmpty(&lv->view);
    bool auto_arrange = (lv->style & LVS_AUTOARRANGE) != 0;
    bool align_left = (lv->style & LVS_ALIGNMASK) == LVS_ALIGNLEFT;
    switch (view_of(lv)) {
    case LVS_ICON:
    case LVS_SMALLICON:
        if (!auto_arrange)
            free_layout(lv, dc);
        else if (align_left)
            arrange_columns(lv, dc);
        else
            arrange_rows(lv, dc);
        break;
    case LVS_REPORT:
        report_layout(lv, dc);
        break;
    default:
        list_layout(lv, dc);
        break;
    }
    release_dc(lv, dc, old);
    lv->layout_dirty = FALSE;
    // Comes last because the bars depend on the finished view rectangle.
    update_scroll_bars(lv);
}

void ensure_layout(ListView* lv)
{
    if (lv->layout_dirty)
        layout(lv);
}

// Uses the rectangles as they are and does not force a layout. That lets remeasure_item call it
// once for the old area and once for the new.
void invalidate_item(ListView* lv, int index)
{
    if (!in_range(lv, index))
        return;
    const Item& it = lv->items[index];
    RECT u;
    UnionRect(&u, &it.icon, &it.label);
    UnionRect(&u, &u, &it.state_image);
    u = shifted(lv, u);
    InvalidateRect(lv->window, &u, TRUE);
}

void invalidate_layout(ListView* lv)
{
    // While redraw is off nothing is recorded, not even the dirty flag.
    if (!lv->redraw)
        return;
    InvalidateRect(lv->window, nullptr, TRUE);
    lv->layout_dirty = TRUE;
}

void reset_item_sizes(ListView* lv)
{
    for (int i = 0; i < lv->count; ++i) {
        Item& it = lv->items[i];
        // A right edge of 0 makes place_item measure again; left and top need no reset, since they
        // are overwritten when the item is placed.
        it.icon.right = it.label.right = it.state_image.right = 0;
    }
    invalidate_layout(lv);
}

void remeasure_item(ListView* lv, int index)
{
    invalidate_item(lv, index);
    HGDIOBJ old;
    HDC dc = font_dc(lv, &old);
    measure_item(lv, dc, index);
    int v = view_of(lv);
    Item& it = lv->items[index];
    // In these cases one item's size or place affects others, so a full layout is due. A freely
    // placed icon can be updated alone.
    if (v == LVS_REPORT || v == LVS_LIST || (lv->style & LVS_AUTOARRANGE) || it.x == kNotPlaced) {
        release_dc(lv, dc, old);
        invalidate_layout(lv);
        return;
    }
    POINT p = drawing_point(lv, it.x, it.y);
    place_item(lv, dc, index, p.x, p.y);
    release_dc(lv, dc, old);
    invalidate_item(lv, index);
    // The view rectangle and bars may still have changed, so a layout follows at the next need,
    // without repainting the whole window.
    lv->layout_dirty = TRUE;
}

// Scrolls by the least amount that brings the item into the client area. A caller's rect, in
// unscrolled coordinates, takes the place of the label.
BOOL ensure_visible(ListView* lv, int index, BOOL partial, const RECT* rect)
{
    if (!lv->redraw)
        return TRUE;
    if (!in_range(lv, index))
        return FALSE;
    ensure_layout(lv);
    const Item& it = lv->items[index];
    RECT r;
    UnionRect(&r, &it.icon, rect ? rect : &it.label);
    RECT v = shifted(lv, r);
    const RECT& c = lv->client;
    RECT overlap;
    // For a partial request any overlap with the client area is enough.
    if (partial && IntersectRect(&overlap, &v, &c))
        return TRUE;
    if (v.left >= c.left && v.right <= c.right && v.top >= c.top && v.bottom <= c.bottom)
        return TRUE;
    // Distance for one axis. With a client range of 0 to 400, an item from 380 to 450 gives 50 and
    // one from -30 to 50 gives -30. An item larger than the client area is aligned at its start if
    // it begins inside, and otherwise left alone.
    auto delta = [](LONG lo, LONG hi, LONG clo, LONG chi) -> int {
        if (hi - lo > chi - clo)
            return lo > clo ? lo - clo : 0;
        if (lo >= clo)
            return hi > chi ? hi - chi : 0;
        return lo - clo;
    };
    int dx = delta(v.left, v.right, c.left, c.right);
    int dy = delta(v.top, v.bottom, c.top, c.bottom);
    // Makes the new scroll position a multiple of step, rounding in the direction of movement so
    // the item is not left half hidden. From 112 with step 112, a move of 50 aims at 162 and
    // becomes 224, so 112 is returned.
    auto round_to = [](int d, int origin, int step) {
        int target = step * ((d + origin + step / 2) / step);
        if (d > 0 && target < d + origin)
            target += step;
        if (d < 0 && d + origin < target)
            target -= step;
        return target - origin;
    };
    if (view_of(lv) == LVS_LIST && dx != 0)
        dx = round_to(dx, lv->scroll_x, lv->cell_width);
    if (view_of(lv) == LVS_REPORT && dy != 0)
        dy = round_to(dy, lv->scroll_y, lv->row_height);
    // A caller's rectangle may reach below the view. The range is extended first, because scroll
    // clamps to it.
    if (r.bottom > lv->view.bottom) {
        lv->view.bottom = r.bottom;
        update_scroll_bars(lv);
    }
    scroll(lv, dx, dy, FALSE);
    return TRUE;
}

// The one place that changes the scroll position step by step: it clamps the move, sets the bars,
// shifts the pixels and paints what was uncovered.
BOOL scroll(ListView* lv, int dx, int dy, BOOL update_bars)
{
    if (lv->style & LVS_NOSCROLL)
        return FALSE;
    // An open label edit is ended before the item under it moves.
    end_label_edit(lv);
    if (dx) {
        int low, high;
        bar_range(lv->window, SB_HORZ, &low, &high);
        // dx becomes the distance really possible, which ScrollWindow needs: at 300 with a limit
        // of 336, a request for 112 moves 36.
        dx = std::clamp(lv->scroll_x + dx, low, high) - lv->scroll_x;
        lv->scroll_x += dx;
        SetScrollPos(lv->window, SB_HORZ, lv->scroll_x, TRUE);
    }
    if (dy) {
        int low, high;
        bar_range(lv->window, SB_VERT, &low, &high);
        dy = std::clamp(lv->scroll_y + dy, low, high) - lv->scroll_y;
        lv->scroll_y += dy;
        SetScrollPos(lv->window, SB_VERT, lv->scroll_y, TRUE);
    }
    if (!dx && !dy)
        return TRUE;
    if (view_of(lv) == LVS_REPORT && lv->header && !(lv->style & LVS_NOCOLUMNHEADER)) {
        // The same rectangle is source and clip, so rows never slide over the header.
        RECT below = lv->client;
        ScrollWindow(lv->window, -dx, -dy, &below, &below);
        // The header starts left by the scroll position and is wider by it: at 50 in a client area
        // of 400 it lies at -50 with width 450. It moves without redrawing, and the next call
        // shifts its pixels to match.
        SetWindowPos(lv->header, nullptr, lv->client.left - lv->scroll_x, 0,
                     lv->client.right - lv->client.left + lv->scroll_x, lv->header_height,
                     SWP_NOZORDER | SWP_NOACTIVATE | SWP_NOREDRAW | SWP_NOCOPYBITS);
        ScrollWindow(lv->header, -dx, 0, nullptr, nullptr);
    } else {
        ScrollWindow(lv->window, -dx, -dy, nullptr, nullptr);
    }
    // Paints the uncovered strip at once, so that repeated scrolling does not leave gaps.
    UpdateWindow(lv->window);
    if (update_bars)
        update_scroll_bars(lv);
    return TRUE;
}

// Decides which bars are needed and sets their range, page and position from lv->view.
void update_scroll_bars(ListView* lv)
{
    lv->scroll_bars_pending = FALSE;
    if (lv->style & LVS_NOSCROLL)
        return;
    bool has_v = has_style(lv, WS_VSCROLL), has_h = has_style(lv, WS_HSCROLL);
    int cx = GetSystemMetrics(SM_CXVSCROLL), cy = GetSystemMetrics(SM_CYHSCROLL);
    // client.right lacks a visible bar, so both widths are rebuilt from it: 383 with a bar of 17
    // and 400 without give the same pair, 383 and 400.
    int narrow_w = has_v ? lv->client.right : lv->client.right - cx;
    int full_w = has_v ? lv->client.right + cx : lv->client.right;
    int narrow_h = has_h ? lv->client.bottom : lv->client.bottom - cy;
    int full_h = has_h ? lv->client.bottom + cy : lv->client.bottom;
    // The visible area is united with the view, so the present scroll position stays in range even
    // if the contents have shrunk.
    RECT r{0, 0, narrow_w, narrow_h};
    OffsetRect(&r, lv->scroll_x, lv->scroll_y);
    UnionRect(&r, &r, &lv->view);
    bool need_v = full_h < height_of(r) || r.top < lv->scroll_y;
    bool need_h = full_w < width_of(r) || r.left < lv->scroll_x;
    // A bar takes space from the other direction, so a width that just fitted may no longer fit.
    // One pass is enough, as the second test only adds a bar when the first is already needed.
    if (need_h && narrow_h < height_of(r))
        need_v = true;
    if (need_v && narrow_w < width_of(r))
        need_h = true;
    r = RECT{0, 0, need_v ? narrow_w : full_w, need_h ? narrow_h : full_h};
    // The page is taken before the union below, which would mix it with the size of the contents.
    int page_h = height_of(r), page_w = width_of(r);
    OffsetRect(&r, lv->scroll_x, lv->scroll_y);
    UnionRect(&r, &r, &lv->view);
    if (need_v) {
        // The maximum is inclusive, hence the -1; bar_range adds it back.
        SCROLLINFO si{sizeof si,
                      SIF_ALL,
                      static_cast<int>(r.top),
                      static_cast<int>(r.bottom - 1),
                      static_cast<UINT>(page_h),
                      lv->scroll_y,
                      0};
        SetScrollInfo(lv->window, SB_VERT, &si, TRUE);
    } else {
        // An empty range makes the system hide the bar.
        SetScrollRange(lv->window, SB_VERT, 0, 0, TRUE);
        // The client area is wider without the bar, so the header is stretched to the new edge.
        if (lv->header && IsWindowVisible(lv->header))
            SetWindowPos(lv->header, nullptr, lv->client.left - lv->scroll_x, 0,
                         lv->client.right - lv->client.left + lv->scroll_x, lv->header_height,
                         SWP_NOZORDER | SWP_NOACTIVATE);
    }
    if (need_h) {
        SCROLLINFO si{sizeof si,
                      SIF_ALL,
                      static_cast<int>(r.left),
                      static_cast<int>(r.right - 1),
                      static_cast<UINT>(page_w),
                      lv->scroll_x,
                      0};
        SetScrollInfo(lv->window, SB_HORZ, &si, TRUE);
    } else {
        SetScrollRange(lv->window, SB_HORZ, 0, 0, TRUE);
    }
    // The bars may have changed the client size; WM_SIZE has recorded it.
    lv->layout_dirty = FALSE;
}

// Finds the item at a window point and stores the result in info as well as returning it.
int hit_test(ListView* lv, HitTestInfo* info)
{
    if (!info)
        return -1;
    ensure_layout(lv);
    info->flags = 0;
    info->iItem = -1;
    const RECT& c = lv->client;
    POINT p = info->pt;
    // Outside the client area the flags may combine, for example above and left. In the report
    // view the header counts as above, because client.top lies below it.
    if (p.y < c.top)
        info->flags |= LVHT_ABOVE;
    else if (p.y >= c.bottom)
        info->flags |= LVHT_BELOW;
    if (p.x < c.left)
        info->flags |= LVHT_TOLEFT;
    else if (p.x >= c.right)
        info->flags |= LVHT_TORIGHT;
    if (info->flags)
        return -1;
    info->flags = LVHT_NOWHERE;
    POINT q{p.x + lv->scroll_x, p.y + lv->scroll_y};
    // The first match wins, so of overlapping items the one with the lowest index is found.
    for (int i = 0; i < lv->count; ++i) {
        const Item& it = lv->items[i];
        RECT icon = it.icon;
        // The lower margin of 4 closes the gap that place_item leaves between icon and label, so a
        // click there does not miss the item.
        if (view_of(lv) == LVS_ICON) {
            icon.left -= 8;
            icon.right += 8;
            icon.top -= 2;
            icon.bottom += 4;
        }
        // The state image is tested first, because the widened icon area covers part of it.
        UINT flags = PtInRect(&it.state_image, q) ? LVHT_ONITEMSTATEICON
                     : PtInRect(&icon, q)         ? LVHT_ONITEMICON
                     : PtInRect(&it.label, q)     ? LVHT_ONITEMLABEL
                                                  : 0;
        if (flags) {
            info->flags = flags;
            info->iItem = i;
            break;
        }
    }
    return info->iItem;
}

// Arranges once on request, with or without LVS_AUTOARRANGE. The other views have nothing to
// arrange and return FALSE.
BOOL arrange(ListView* lv, int code)
{
    if (code == LVA_DEFAULT) {
        DWORD align = lv->style & LVS_ALIGNMASK;
        // The default follows the alignment style; an alignment other than top or left stays
        // unresolved and ends in FALSE.
        code = align == 0 ? LVA_ALIGNTOP : align == LVS_ALIGNLEFT ? LVA_ALIGNLEFT : LVA_DEFAULT;
    }
    InvalidateRect(lv->window, nullptr, TRUE);
    HGDIOBJ old;
    HDC dc = font_dc(lv, &old);
    measure(lv, dc);
    BOOL done = FALSE;
    if (icon_views(lv)) {
        done = TRUE;
        if (code == LVA_ALIGNLEFT)
            arrange_columns(lv, dc);
        else if (code == LVA_ALIGNTOP)
            arrange_rows(lv, dc);
        else if (code == LVA_SNAPTOGRID)
            snap_to_grid(lv, dc);
        else
            done = FALSE;
    }
    release_dc(lv, dc, old);
    if (!done)
        return FALSE;
    // The rectangles are current now, so the next paint needs no second layout.
    lv->layout_dirty = FALSE;
    update_scroll_bars(lv);
    return TRUE;
}

// Avoids a full repaint: the changed column is redrawn and the columns to its right are shifted as
// pixels.
BOOL set_column_width(ListView* lv, int column, int width)
{
    if (column < 0 || column >= lv->column_count)
        return FALSE;
    Column& col = lv->columns[column];
    if (col.d.cx == width)
        return TRUE;
    int old = col.d.cx;
    col.d.cx = width;
    if (view_of(lv) == LVS_REPORT) {
        if (lv->header && lv->header_height) {
            HDITEMA hi{};
            hi.mask = HDI_WIDTH;
            hi.cxy = width;
            SendMessageA(lv->header, HDM_SETITEMA, static_cast<WPARAM>(column), reinterpret_cast<LPARAM>(&hi));
        }
        int left = lv->client.left - lv->scroll_x;
        for (int c = 0; c < column; ++c)
            left += lv->columns[c].d.cx;
        // Changing a column at 0 from 100 to 150 invalidates 0 to 100, shifts everything from 100
        // on by 50, then invalidates 0 to 150.
        RECT strip{left, lv->client.top, left + old, lv->client.bottom};
        InvalidateRect(lv->window, &strip, TRUE);
        RECT right_part{left + old, lv->client.top, lv->client.right, lv->client.bottom};
        if (right_part.left < right_part.right)
            ScrollWindow(lv->window, width - old, 0, &right_part, &lv->client);
        strip.right = left + width;
        InvalidateRect(lv->window, &strip, TRUE);
        // The label widths and the view still come from the old width, so the next paint lays out
        // again.
        lv->layout_dirty = TRUE;
    }
    return TRUE;
}

// Draws the items into any device context. SaveDC and RestoreDC give it back with its own font,
// colours and clipping.
void paint(ListView* lv, HDC dc, RECT update)
{
    int saved = SaveDC(dc);
    // An empty rectangle asks for the whole client area, as WM_PRINTCLIENT does. That device
    // context need not be clipped to it, so the clip is set here.
    if (IsRectEmpty(&update)) {
        update = lv->client;
        IntersectClipRect(dc, update.left, update.top, update.right, update.bottom);
    } else {
        IntersectRect(&update, &update, &lv->client);
    }
    SelectObject(dc, lv->font);
    SetBkColor(dc, lv->text_background == CLR_NONE ? lv->background : lv->text_background);
    SetTextColor(dc, lv->text_colour);
    if (!IsWindowEnabled(lv->window)) {
        SetBkColor(dc, GetSysColor(COLOR_BTNFACE));
        SetTextColor(dc, GetSysColor(COLOR_GRAYTEXT));
    }
    if (lv->scroll_bars_pending)
        update_scroll_bars(lv);
    if (lv->header && IsWindowVisible(lv->header))
        UpdateWindow(lv->header);
    // Images come before labels, so that a label is not covered by a neighbour's icon. The focused
    // item comes last and lies on top.
    for (int i = 0; i < lv->count; ++i)
        if (i != lv->focus)
            draw_images(lv, dc, i, update);
    for (int i = 0; i < lv->count; ++i)
        if (i != lv->focus)
            draw_label(lv, dc, i, update);
    if (in_range(lv, lv->focus)) {
        draw_images(lv, dc, lv->focus, update);
        draw_label(lv, dc, lv->focus, update);
    }
    RestoreDC(dc, saved);
}

void paint(ListView* lv)
{
    PAINTSTRUCT ps;
    HDC dc = BeginPaint(lv->window, &ps);
    paint(lv, dc, ps.rcPaint);
    EndPaint(lv->window, &ps);
}

// Handles the messages that concern geometry and painting. For others handled becomes false, which
// tells the caller to look elsewhere.
LRESULT on_layout_message(ListView* lv, UINT message, WPARAM wparam, LPARAM lparam, bool* handled)
{
    *handled = true;
    switch (message) {
    case WM_SIZE:
        on_size(lv, wparam, LOWORD(lparam), HIWORD(lparam));
        return 0;
    case WM_STYLECHANGED:
        if (wparam == static_cast<WPARAM>(GWL_STYLE))
            on_style_changed(lv, reinterpret_cast<const STYLESTRUCT*>(lparam)->styleNew);
        return 0;
    case WM_PAINT: {
        // Compares the window's style with the recorded one, so a change that arrived without a
        // message takes effect before painting.
        DWORD style = static_cast<DWORD>(GetWindowLongA(lv->window, GWL_STYLE));
        if (style != lv->style)
            on_style_changed(lv, style);
        // Done before BeginPaint, so that areas invalidated by appearing or vanishing bars belong
        // to this paint.
        ensure_layout(lv);
        paint(lv);
        return 0;
    }
    case WM_PRINTCLIENT: {
        // Paints into the caller's device context (for printing and off-screen copies).
        HDC dc = reinterpret_cast<HDC>(wparam);
        ensure_layout(lv);
        if (lparam & PRF_ERASEBKGND)
            on_layout_message(lv, WM_ERASEBKGND, wparam, 0, handled);
        // The empty rectangle selects the whole client area in paint.
        paint(lv, dc, RECT{});
        return 0;
    }
    case WM_ERASEBKGND: {
        HDC dc = reinterpret_cast<HDC>(wparam);
        RECT r;
        GetClientRect(lv->window, &r);
        // A disabled list gets the button face colour, matching the text background that paint
        // chooses.
        if (!IsWindowEnabled(lv->window)) {
            HBRUSH face = CreateSolidBrush(GetSysColor(COLOR_BTNFACE));
            FillRect(dc, &r, face);
            DeleteObject(face);
        } else if (lv->background_brush) {
            FillRect(dc, &r, lv->background_brush);
        } else {
            // Without a brush of its own the list lets the parent draw the background, so it looks
            // transparent.
            SendMessageA(GetParent(lv->window), WM_ERASEBKGND, wparam, 0);
        }
        return 1;
    }
    case WM_HSCROLL:
    case WM_VSCROLL:
        return on_scroll(lv, message == WM_VSCROLL, wparam);
    case WM_MOUSEWHEEL:
        return on_wheel(lv, wparam);
    case LVM_GETITEMRECT:
        return item_rect(lv, static_cast<int>(wparam), reinterpret_cast<RECT*>(lparam));
    case LVM_GETITEMPOSITION: {
        auto* p = reinterpret_cast<POINT*>(lparam);
        if (!p || !in_range(lv, static_cast<int>(wparam)))
            return 0;
        // The position reported is the icon's corner, unscrolled, and so needs a current layout.
        ensure_layout(lv);
        *p = POINT{lv->items[wparam].icon.left, lv->items[wparam].icon.top};
        return 1;
    }
    case LVM_SETITEMPOSITION:
        return set_item_position(lv, static_cast<int>(wparam), POINT{LOWORD(lparam), HIWORD(lparam)});
    case LVM_SETITEMPOSITION32: {
        auto* p = reinterpret_cast<const POINT*>(lparam);
        return p ? set_item_position(lv, static_cast<int>(wparam), *p) : 0;
    }
    case LVM_GETVIEWRECT: {
        auto* r = reinterpret_cast<RECT*>(lparam);
        ensure_layout(lv);
        if (r)
            *r = lv->view;
        return 1;
    }
    case LVM_GETTOPINDEX: {
        int v = view_of(lv);
        if (v != LVS_REPORT && v != LVS_LIST)
            return 0;
        ensure_layout(lv);
        for (int i = 0; i < lv->count; ++i)
            if (lv->items[i].icon.left >= lv->scroll_x && lv->items[i].icon.top >= lv->scroll_y)
                return i;
        return 0;
    }
    case LVM_GETCOUNTPERPAGE: {
        int v = view_of(lv);
        // The lower bound of 1 prevents a division by zero before the first measurement.
        if (v == LVS_REPORT || v == LVS_LIST)
            return (lv->client.bottom - lv->client.top) / std::max(1, lv->row_height);
        return lv->count;
    }
    case LVM_GETORIGIN: {
        if (!icon_views(lv))
            return 0;
        if (auto* p = reinterpret_cast<POINT*>(lparam))
            *p = POINT{lv->scroll_x, lv->scroll_y};
        return 1;
    }
    case LVM_GETITEMSPACING:
        // A size of 0 means that nothing has been measured yet, so a question asked before the
        // first layout still gets an answer.
        if ((wparam && lv->cell_width == 0) || (!wparam && lv->spacing_x == 0)) {
            HGDIOBJ old;
            HDC dc = font_dc(lv, &old);
            measure(lv, dc);
            release_dc(lv, dc, old);
        }
        return wparam ? MAKELONG(lv->cell_width, lv->row_height) : MAKELONG(lv->spacing_x, lv->spacing_y);
    case LVM_SETCOLUMNWIDTH:
        return set_column_width(lv, static_cast<int>(wparam), static_cast<short>(LOWORD(lparam)));
    case LVM_CREATEDRAGIMAGE:
        return reinterpret_cast<LRESULT>(
            create_drag_image(lv, static_cast<int>(wparam), reinterpret_cast<POINT*>(lparam)));
    case LVM_HITTEST:
        return hit_test(lv, reinterpret_cast<HitTestInfo*>(lparam));
    case LVM_ENSUREVISIBLE:
        return ensure_visible(lv, static_cast<int>(wparam), static_cast<BOOL>(lparam), nullptr);
    case LVM_SCROLL:
        // TRUE has the bars worked out again after the move, which the internal callers do not ask
        // for.
        return scroll(lv, static_cast<int>(wparam), static_cast<int>(lparam), TRUE);
    case LVM_ARRANGE:
        return arrange(lv, static_cast<int>(wparam));
    default:
        *handled = false;
        return 0;
    }
}

}  // namespace qw::controls::listview
