// The toolbar set's geometry: button metrics in plain and text mode, the frame layout that shares
// the frame's client area among the four side windows and the client window, the rows of a side
// window, the wrapping of a floating window, and putting groups into and out of windows. All in
// pixels of the frame's client area.
#include <string.h>

#include <algorithm>

#include "controls/hooks.h"
#include "controls/toolbar.h"
#include "foundation/foundation.h"

using namespace qw::controls::toolbar;

namespace {

// The client window's object answers this interface to adjust the rectangle it is given.
const GUID kClientAdjustIid = {0x00e541cd, 0xaf00, 0x11d1, {0xbb, 0x3e, 0x00, 0x00, 0x86, 0x09, 0x5d, 0xda}};

bool horizontal(int alignment) { return alignment == QWTB_ALIGN_TOP || alignment == QWTB_ALIGN_BOTTOM; }

// The side isn't kept with the window: it is read from the slot of the first group in the window's
// list. A window with no list, or an empty one, counts as top.
int window_alignment(HWND window)
{
    PoolList<ToolGroup>* list = window_groups(window);
    return list && !list->empty() ? list->at(0)->slot->alignment : QWTB_ALIGN_TOP;
}

// For a docked group this is the rectangle of its last layout in the side window's client
// coordinates. It is returned by reference because layout both compares against the old value and
// writes the new one through it.
RECT& group_rect(ToolGroup* g) { return g->slot->docked; }

// A control takes the width its window has now, so its size must be settled before this is called.
// The other widths come from the metrics.
int item_flow_width(const ToolBar* set, const ToolItem* item)
{
    if (item->kind == QWTI_CONTROL && item->control) {
        RECT r;
        GetWindowRect(item->control, &r);
        return r.right - r.left;
    }
    if (item_is_wide(item))
        return set->m.button_width + set->m.drop_width;
    if (item->id == QWTI_SEPARATOR_ID)
        return set->m.separator_width;
    return set->m.button_width;
}

bool laid_out_item(const ToolItem* item) { return item->visible && !item->parent_dropdown; }

// A control is shown only if a layout has already given it a place (drop_shown); otherwise it
// stays hidden until layout_side or layout_float positions and shows it. On the left and right
// sides drop_shown stays 0 for controls, so they remain hidden there.
void show_controls(ToolGroup* g, bool show)
{
    for (ToolItem* item : g->items)
        if (item->control)
            ShowWindow(item->control, show && item->drop_shown && laid_out_item(item) ? SW_SHOWNA : SW_HIDE);
}

void frame_client(ToolBar* set, RECT* r)
{
    GetClientRect(set->frame, r);
    r->bottom -= set->bottom_reserve;
}

}  // namespace

namespace qw::controls::toolbar {

PoolList<ToolGroup>* window_groups(HWND window)
{
    // The list pointer sits in the window's extra bytes, one pointer's width in. A window that
    // holds zero there gives null, so callers must test the result.
    return window ? reinterpret_cast<PoolList<ToolGroup>*>(GetWindowLongPtrA(window, sizeof(LONG_PTR))) : nullptr;
}

void sort_window(HWND window)
{
    // The sort is stable, so groups that compare equal keep their relative order and do not swap
    // places from one layout to the next.
    if (PoolList<ToolGroup>* list = window_groups(window))
        std::stable_sort(list->begin(), list->end(),
                         [](ToolGroup* a, ToolGroup* b) { return FN_ToolGroupComp(a, b) < 0; });
}

// Counts the changes of row number along the list, so groups of one row must be adjacent, as after
// sort_window. Gaps in the numbering take no space: rows 0, 0, 3 give two rows, not four.
int side_rows(PoolList<ToolGroup>* groups)
{
    if (!groups)
        return 0;
    int rows = 0;
    long last = 0;
    for (int i = 0; i < groups->count; ++i) {
        long row = groups->at(i)->slot->row;
        if (i == 0 || row != last)
            ++rows;
        last = row;
    }
    return rows;
}

// A side's window is found through a group that is shown and has a window on that side. Floating
// groups have a window each, so there is no shared one to return.
HWND side_window(ToolBar* set, int alignment)
{
    if (alignment == QWTB_ALIGN_FLOAT)
        return nullptr;
    for (ToolGroup* g : set->groups)
        if (g->shown && g->window && g->slot->alignment == alignment)
            return g->window;
    return nullptr;
}

void compute_metrics(ToolBar* set)
{
    Metrics& m = set->m;
    m.inset = 1;
    m.drop_width = 12;
    if (set->flags & QWTB_TEXTMODE) {
        int b = set->border_width;
        // Worked example with b = 1, text 30 by 12 and picture 16 by 16: the button is 5 + 30 = 35
        // wide and 16 + 12 + 8 + 5 = 41 high. The picture goes to x = 15 + 2 - 8 = 9 and y = 4 + 2
        // = 6. Divisions are whole-number ones, so a small font loses up to two pixels of its
        // thirds.
        int cx = m.sample_text.cx, cy = m.sample_text.cy;
        int pw = m.sample_picture.cx, ph = m.sample_picture.cy;
        m.button_width = 5 * b + std::max(cx, pw);
        m.button_height = ph + cy + 2 * (cy / 3) + 5 * b;
        m.column_width = m.button_width + 1;
        m.row_height = m.button_height + 2;
        m.gap_x = m.gap_y = 0;
        m.separator_width = m.separator_height = 0;
        m.picture_width = pw;
        m.picture_height = ph;
        m.picture_x = cx / 2 + 2 * b - pw / 2;
        m.picture_y = cy / 3 + 2 * b;
    } else {
        m.button_width = 23;
        m.button_height = 22;
        // Column and row are the button plus gap and inset on both sides: 23 + 2 * (1 + 1) = 27
        // and 22 + 2 * (1 + 1) = 26. Changing one of these figures means changing the others with
        // it.
        m.column_width = 27;
        m.row_height = 26;
        m.gap_x = m.gap_y = 1;
        m.separator_width = m.separator_height = 6;
        m.picture_width = m.picture_height = 16;
        m.picture_x = m.picture_y = 3;
    }
    m.drop_height = m.button_height;
}

// Works from the window's present list, so it must run before a group is taken out or exchanged;
// otherwise that group's tips would stay registered. Both forms of registration are deleted for an
// item with a control, because drop_shown may have changed since add_tips chose between them.
void remove_tips(ToolBar* set, HWND window)
{
    PoolList<ToolGroup>* list = window_groups(window);
    if (!set->tooltip || !list)
        return;
    for (ToolGroup* g : *list)
        for (ToolItem* item : g->items) {
            TOOLINFOA info{};
            info.cbSize = TTTOOLINFOA_V1_SIZE;
            info.hwnd = window;
            info.uId = item->id;
            SendMessageA(set->tooltip, TTM_DELTOOLA, 0, reinterpret_cast<LPARAM>(&info));
            if (item->control) {
                info.uFlags = TTF_IDISHWND;
                info.uId = reinterpret_cast<UINT_PTR>(item->control);
                SendMessageA(set->tooltip, TTM_DELTOOLA, 0, reinterpret_cast<LPARAM>(&info));
            }
        }
}

void add_tips(ToolBar* set, HWND window)
{
    PoolList<ToolGroup>* list = window_groups(window);
    if (!set->tooltip || !list)
        return;
    for (ToolGroup* g : *list)
        for (ToolItem* item : g->items) {
            if (!laid_out_item(item) || item->id == QWTI_SEPARATOR_ID)
                continue;
            TOOLINFOA info{};
            info.cbSize = TTTOOLINFOA_V1_SIZE;
            info.hwnd = window;
            info.lpszText = const_cast<char*>(item_tip(item));
            // A control that is on show covers the bar, so its own window is registered as the
            // tool and subclassed to let the tooltip see its mouse messages. Everything else is
            // registered as an area of the bar window.
            if (item->kind == QWTI_CONTROL && item->control && item->drop_shown) {
                info.uFlags = TTF_IDISHWND | TTF_SUBCLASS;
                info.uId = reinterpret_cast<UINT_PTR>(item->control);
            } else {
                info.uId = item->id;
                // Item rectangles hold x, y, width and height, while the tooltip wants edges: {10,
                // 2, 23, 22} becomes {10, 2, 33, 24}.
                info.rect = {item->rect.left, item->rect.top, item->rect.left + item->rect.right,
                             item->rect.top + item->rect.bottom};
            }
            SendMessageA(set->tooltip, TTM_ADDTOOLA, 0, reinterpret_cast<LPARAM>(&info));
        }
}

// Asks for a new layout rather than doing one. The pending flag stays set until FN_ToolBarSizeRect
// runs, and calls with flag 8 go ahead only while it is set. With no visible bar window there is
// nothing to invalidate, so the layout is run at once.
void relayout(ToolBar* set)
{
    set->flags |= QWTB_LAYOUTPENDING;
    if (!set->frame || !set->client)
        return;
    bool any_visible = false;
    for (ToolGroup* g : set->groups)
        if (g->window && IsWindowVisible(g->window)) {
            InvalidateRect(g->window, nullptr, TRUE);
            any_visible = true;
        }
    if (!any_visible)
        FN_ToolBarSize(set, 2);
}

// Places the groups of one side window at its present size, so the window must be sized first.
// Tips come off before anything moves and go back at the end, when the item rectangles are final.
// A group keeps its wanted offset unless the group before it in the row reaches past it. The shift
// moves the rows of top and bottom windows only.
void layout_side(ToolBar* set, HWND window, int shift)
{
    PoolList<ToolGroup>* list = window_groups(window);
    if (!list)
        return;
    const Metrics& m = set->m;
    int alignment = window_alignment(window);
    bool across = horizontal(alignment);
    bool text = (set->flags & QWTB_TEXTMODE) != 0;
    RECT client;
    GetClientRect(window, &client);
    remove_tips(set, window);
    sort_window(window);
    // Abutting: a group that starts where the previous one of its row ended.
    for (int i = 1; i < list->count; ++i) {
        // This needs the rectangles of the previous layout, so it has to finish before the main
        // loop overwrites them. The flag makes a group follow its neighbour both ways: if the
        // neighbour's end goes from 120 to 97, an abutting group moves to 97, while one without
        // the flag stays where it was.
        ToolGroup* prev = list->at(i - 1);
        ToolGroup* g = list->at(i);
        long end = across ? group_rect(prev).right : group_rect(prev).bottom;
        if (g->slot->row == prev->slot->row && g->slot->offset == end)
            g->flags |= QWTG_ABUTS;
    }
    int row_number = -1;
    long last_row = 0;
    long running = 0;
    for (int i = 0; i < list->count; ++i) {
        ToolGroup* g = list->at(i);
        ToolBarSlot* s = g->slot;
        // Rows are numbered by order of appearance, not by the slot's row value, which matches the
        // count side_rows gives for the window's thickness.
        if (i == 0 || s->row != last_row) {
            ++row_number;
            running = 0;
            last_row = s->row;
        }
        // The corrected offset is written back to the slot and reported, so the pushed position
        // becomes the group's own. As running starts at 0 in a row, a negative offset is also
        // brought to 0.
        if (s->offset < running || ((g->flags & QWTG_ABUTS) && s->offset != running)) {
            s->offset = running;
            static const int side_code[] = {QWTBN_LEFT, QWTBN_TOP, QWTBN_RIGHT, QWTBN_BOTTOM};
            notify(set, side_code[alignment & 3], g->id, window);
        }
        g->flags &= ~(QWTG_LAYOUTPENDING | QWTG_ABUTS);
        RECT r;
        int x, y;
        if (!across) {
            r.left = row_number * m.column_width;
            r.top = s->offset;
            r.right = r.left + m.column_width + (text ? 1 : 0);
            r.bottom = r.top;
            x = r.left + m.gap_x + m.inset;
            y = r.top + m.inset + 11;
        } else {
            r.top = shift + row_number * m.row_height + m.inset;
            r.bottom = r.top + m.row_height;
            r.left = s->offset;
            r.right = r.left;
            // Space is left at the head of the group before its first item. In plain mode a group
            // at offset 0 has its first button at x = 10; that button ends at 33 and, with 3 added
            // below, the group ends at 36.
            x = r.left + m.inset + 9 + (text ? 1 : 0);
            y = r.top + m.gap_y + m.inset;
        }
        bool any = false;
        bool after_button = false;
        for (ToolItem* item : g->items) {
            if (!laid_out_item(item)) {
                item->rect = {0, 0, 0, 0};
                if (item->control)
                    ShowWindow(item->control, SW_HIDE);
                continue;
            }
            any = true;
            // Cleared here and set again only where the item is laid out in full. In a left or
            // right window a control therefore falls through to a plain button, and a wide button
            // loses its drop part.
            item->drop_shown = 0;
            if (item->kind == QWTI_CONTROL && item->control && across) {
                // The position after a control already includes 6 pixels, so the gap is added only
                // after a button. A separator leaves after_button as it was.
                if (after_button)
                    x += 6;
                RECT wr;
                GetWindowRect(item->control, &wr);
                int w = wr.right - wr.left, h = wr.bottom - wr.top;
                int cx = x, cy;
                if (item->no_size) {
                    // Such a control is stretched over the whole window with 6 pixels free at each
                    // end: a client width of 400 gives 388, from 6 to 394. Its offset in the row
                    // is ignored.
                    w = client.right - 12;
                    h = 22;
                    cx = 6;
                    cy = r.top + m.row_height / 2 - h / 2;
                } else {
                    cy = r.top + m.row_height / 2 - item->centre_offset;
                }
                item->rect = {cx, cy, w, h};
                // item->rect stays in the bar window's coordinates, but the control is positioned
                // in the frame's, so the point is mapped first. HWND_TOP keeps the control above
                // the bar.
                POINT p{cx, cy};
                MapWindowPoints(window, set->frame, &p, 1);
                SetWindowPos(item->control, HWND_TOP, p.x, p.y, w, h, SWP_NOACTIVATE | SWP_SHOWWINDOW);
                item->drop_shown = 1;
                x = cx + w + 6;
                after_button = false;
                continue;
            }
            if (item->control)
                ShowWindow(item->control, SW_HIDE);
            if (item_is_wide(item) && across) {
                int w = m.button_width + m.drop_width;
                item->rect = {x, y, w, m.button_height};
                item->drop_shown = 1;
                x += w;
            } else if (item->id == QWTI_SEPARATOR_ID) {
                item->rect = {x, y, across ? m.separator_width : m.button_width,
                              across ? m.button_height : m.separator_height};
                if (across)
                    x += m.separator_width;
                else
                    y += m.separator_height;
                continue;
            } else {
                item->rect = {x, y, m.button_width, m.button_height};
                if (across)
                    x += m.button_width;
                else
                    y += m.button_height;
            }
            after_button = true;
        }
        // A group with no visible items keeps an empty rectangle and does not advance running, so
        // it takes no room in the row.
        if (any) {
            if (across)
                r.right = x + 3;
            else
                r.bottom = y + 3;
            running = across ? r.right : r.bottom;
        }
        RECT& old = group_rect(g);
        // Repaints only when the group moved or changed size. The union covers both the place it
        // left and the one it now takes. The keep-background flag suppresses erasing for one such
        // repaint and is then spent.
        if (!EqualRect(&old, &r)) {
            RECT both;
            UnionRect(&both, &old, &r);
            InvalidateRect(window, &both, (g->flags & QWTG_KEEPBACKGROUND) ? FALSE : TRUE);
            g->flags &= ~QWTG_KEEPBACKGROUND;
            old = r;
        }
    }
    add_tips(set, window);
}

// Gives the outer window size for a floating group wrapped to the given outer width, packed with
// the width in the low word and the height in the high word. A width of 0 means room for six
// buttons. The result can be narrower than asked, since it closes up to the widest row.
long float_extent(ToolBar* set, ToolGroup* group, int width)
{
    const Metrics& m = set->m;
    int ncw = 0, nch = 0;
    if (group->window) {
        RECT wr;
        GetWindowRect(group->window, &wr);
        NCCALCSIZE_PARAMS params{};
        params.rgrc[0] = wr;
        // With FALSE the message turns a window rectangle into the client rectangle in place, so
        // the differences give the real border and caption sizes. Without a window, or when either
        // difference is 0, they are estimated from the set's own figures below.
        SendMessageA(group->window, WM_NCCALCSIZE, FALSE, reinterpret_cast<LPARAM>(&params.rgrc[0]));
        ncw = (wr.right - wr.left) - (params.rgrc[0].right - params.rgrc[0].left);
        nch = (wr.bottom - wr.top) - (params.rgrc[0].bottom - params.rgrc[0].top);
    }
    if (ncw == 0 || nch == 0) {
        ncw = 2 * set->frame_width;
        nch = set->caption_height + 2 * set->frame_width - set->border_width;
    }
    if (width == 0)
        width = ncw + 6 * m.button_width + 2 * m.gap_x;
    int content = width - ncw - 2 * m.gap_x;
    // The line is made at least as wide as the widest single item, so that no item is cut off
    // however small the requested width.
    content = std::max(content, m.button_width);
    bool any = false;
    for (ToolItem* item : group->items) {
        if (!laid_out_item(item))
            continue;
        any = true;
        if (item->kind == QWTI_CONTROL && item->control)
            content = std::max(content, item_flow_width(set, item));
        if (item_is_wide(item))
            content = std::max(content, m.button_width + m.drop_width);
    }
    if (!any)
        return MAKELONG(m.gap_x + ncw, 6 + m.button_height + nch);
    int x = m.gap_x, widest = 0, rows = 1;
    for (ToolItem* item : group->items) {
        if (!laid_out_item(item))
            continue;
        int w = item_flow_width(set, item);
        // With 23-pixel buttons, gap 1 and content 46, two buttons end at x = 47; a third would
        // reach 70 and starts a second row. The second test keeps an item on an empty row from
        // wrapping again. A separator that falls on a break is dropped.
        if (x + w > content + m.gap_x && x > m.gap_x) {
            ++rows;
            x = m.gap_x;
            if (item->id == QWTI_SEPARATOR_ID)
                continue;
        }
        x += w;
        widest = std::max(widest, x);
    }
    int outer_w = widest + m.gap_x + ncw;
    int outer_h = (3 + (rows - 1) * (m.button_height + 8) + 3) + m.button_height + nch;
    return MAKELONG(outer_w, outer_h);
}

// Uses the same wrapping test as float_extent, against the client width, so a window sized from
// that result breaks its rows at the same items. The window must have its final size before this
// runs.
void layout_float(ToolBar* set, ToolGroup* group)
{
    if (!group->window)
        return;
    const Metrics& m = set->m;
    RECT client;
    GetClientRect(group->window, &client);
    remove_tips(set, group->window);
    group_rect(group) = client;
    int x = m.gap_x, y = m.gap_y + 3;
    for (ToolItem* item : group->items) {
        if (!laid_out_item(item)) {
            item->rect = {0, 0, 0, 0};
            if (item->control)
                ShowWindow(item->control, SW_HIDE);
            continue;
        }
        int w = item_flow_width(set, item);
        // A separator at a break gets an empty rectangle and no width, so the next item starts
        // flush at the left of the new row.
        if (x + w > client.right - m.gap_x && x > m.gap_x) {
            x = m.gap_x;
            y += m.button_height + m.gap_y + 5;
            if (item->id == QWTI_SEPARATOR_ID) {
                item->rect = {x, y, 0, 0};
                continue;
            }
        }
        item->rect = {x, y, w, m.button_height};
        item->drop_shown = 1;
        if (item->control) {
            RECT wr;
            GetWindowRect(item->control, &wr);
            int h = wr.bottom - wr.top;
            // A control lower than the button is centred in the row: height 16 in a 22-pixel row
            // moves it down 3. A taller one starts at the top of the row.
            int cy = h < m.button_height ? y + (m.button_height - h) / 2 : y;
            POINT p{x, cy};
            MapWindowPoints(group->window, set->frame, &p, 1);
            SetWindowPos(item->control, HWND_TOP, p.x, p.y, w, h, SWP_NOACTIVATE | SWP_SHOWWINDOW);
            UpdateWindow(item->control);
        }
        x += w;
    }
    add_tips(set, group->window);
    group->flags &= ~QWTG_LAYOUTPENDING;
}

// Has three cases: exchange two groups within the hidden one's window, show a group, or hide one.
// If both are given but the hidden one has no window, the call is treated as a plain show.
void place_group(ToolBar* set, ToolGroup* show, ToolGroup* hide, int flags)
{
    // In an exchange the window is handed over instead of being destroyed and made again. The new
    // group takes the old one's place in the list, then sorting puts it where its own slot
    // belongs.
    if (show && hide && hide->window) {
        HWND window = hide->window;
        remove_tips(set, window);
        show->flags |= QWTG_LAYOUTPENDING;
        hide->flags |= QWTG_LAYOUTPENDING;
        PoolList<ToolGroup>* list = window_groups(window);
        int at = list ? list->find(hide) : -1;
        if (at >= 0)
            list->data[at] = show;
        if (show->group_class == hide->group_class && show->bar == hide->bar && !set->session)
            show->flags |= QWTG_KEEPBACKGROUND;
        show_controls(hide, false);
        show->window = window;
        hide->window = nullptr;
        sort_window(window);
        if (show->slot->alignment == QWTB_ALIGN_FLOAT) {
            const RECT& f = show->slot->floating;
            // The floating rectangle holds left, top, width and height, which is why right and
            // bottom are passed as sizes.
            SetWindowPos(window, nullptr, f.left, f.top, f.right, f.bottom, SWP_NOZORDER | SWP_NOACTIVATE);
        }
        relayout(set);
        show_controls(show, true);
        return;
    }
    if (show) {
        ToolBarSlot* s = show->slot;
        if (s->alignment == QWTB_ALIGN_FLOAT) {
            show->window = create_float_window(set, show);
            if (show->window && IsWindowVisible(set->frame)) {
                RECT client;
                frame_client(set, &client);
                RECT r = {s->floating.left, s->floating.top, s->floating.left + s->floating.right,
                          s->floating.top + s->floating.bottom};
                // Pulls the bar back inside the frame. Right is corrected before left and bottom
                // before top, so a bar larger than the frame keeps its top left corner in view. In
                // a client 800 wide, a bar from 700 to 900 moves to 600; one 900 wide ends up at
                // 0.
                RECT moved = r;
                if (moved.right > client.right)
                    OffsetRect(&moved, client.right - moved.right, 0);
                if (moved.left < 0)
                    OffsetRect(&moved, -moved.left, 0);
                if (moved.bottom > client.bottom)
                    OffsetRect(&moved, 0, client.bottom - moved.bottom);
                if (moved.top < 0)
                    OffsetRect(&moved, 0, -moved.top);
                if (!EqualRect(&moved, &r))
                    SetWindowPos(show->window, nullptr, moved.left, moved.top, 0, 0,
                                 SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
            }
            // A child made after the frame's client lies below it: the floating bar goes on top.
            if (show->window)
                SetWindowPos(show->window, HWND_TOP, 0, 0, 0, 0,
                             SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE | SWP_SHOWWINDOW);
        } else {
            HWND window = side_window(set, s->alignment);
            if (!window)
                window = create_side_window(set);
            if (!window)
                return;
            PoolList<ToolGroup>* list = window_groups(window);
            if (IsWindowVisible(set->frame) && list) {
                RECT client;
                frame_client(set, &client);
                // Predicts where the group would be pushed by those before it in its row. With
                // offset 100, a neighbour from 0 to 300 carries it to 300, and another from 300 to
                // 620 carries it to 620. If the side is only 600 long, the group would lie out of
                // sight, so it gets a new last row. This relies on the list being sorted and on
                // the rectangles of the last layout.
                long carried = s->offset;
                long last_row = -1;
                for (ToolGroup* other : *list) {
                    last_row = std::max(last_row, other->slot->row);
                    if (other->slot->row != s->row || other->slot->offset > carried)
                        continue;
                    const RECT& o = group_rect(other);
                    carried = std::max(carried, horizontal(s->alignment) ? o.right : o.bottom);
                }
                long length = horizontal(s->alignment) ? client.right : client.bottom - client.top;
                if (carried >= length && !list->empty())
                    s->row = last_row + 1;
            }
            show->window = window;
            show->flags |= QWTG_LAYOUTPENDING;
            if (list)
                list->append(set->context, set->pool, show);
            sort_window(window);
        }
        // Immediate placing arranges the items within the side window's present size; it does not
        // resize the window or the client area. That takes a full FN_ToolBarSizeRect, which
        // relayout asks for.
        if (flags & kPlaceNow && show->window && s->alignment != QWTB_ALIGN_FLOAT)
            layout_side(set, show->window, 0);
        else
            relayout(set);
        show_controls(show, true);
        if (flags & kPlaceNotify)
            notify(set, QWTBN_SHOWN, show->id, show->window);
        return;
    }
    if (hide && hide->window) {
        HWND window = hide->window;
        remove_tips(set, window);
        // Sent while the group still has its window, so a handler can still find it there.
        if (flags & kPlaceNotify)
            notify(set, QWTBN_HIDDEN, hide->id, window);
        HotItem& hot = hot_item();
        // The hot item refers to this group, so it is reset before the group loses its window.
        if (hot.group == hide)
            hot = {};
        show_controls(hide, false);
        // Cleared before any DestroyWindow, so that messages sent during destruction find the
        // group already detached.
        hide->window = nullptr;
        if (hide->slot->alignment == QWTB_ALIGN_FLOAT) {
            DestroyWindow(window);
        } else {
            PoolList<ToolGroup>* list = window_groups(window);
            // The side window is shared: it goes when its last group leaves. Otherwise the vacated
            // area is repainted and the tips of the remaining groups, removed above with the rest,
            // are registered again.
            if (list)
                list->remove(hide);
            InvalidateRect(window, &group_rect(hide), TRUE);
            if (!list || list->empty())
                DestroyWindow(window);
            else
                add_tips(set, window);
        }
        relayout(set);
    }
}

}  // namespace qw::controls::toolbar

extern "C" {

void QWAPI FN_ToolBarSize(ToolBar* set, int flags) { FN_ToolBarSizeRect(set, flags & ~0x20, nullptr); }

// Each side window cuts its strip off the free rectangle, and what is left goes to the client
// window. Flag 8 runs it only when a layout is pending, 0x20 takes the given rectangle instead of
// the frame's client area, 2 repaints the bars, and 0x10 updates the frame's other children at the
// end.
void QWAPI FN_ToolBarSizeRect(ToolBar* set, int flags, RECT* rect)
{
    if (!set)
        return;
    if ((flags & 8) && !(set->flags & QWTB_LAYOUTPENDING))
        return;
    // Cleared before the work, so a relayout requested by a notification during it stays pending
    // for the next call.
    set->flags &= ~QWTB_LAYOUTPENDING;
    bool painter = (set->flags & QWTB_PAINTER) != 0;
    RECT free;
    if (painter) {
        // A painter set has its rectangle remembered, so later calls without one reuse it. The
        // bottom reserve is not taken off it.
        if ((flags & 0x20) && rect)
            set->painter_rect = *rect;
        free = set->painter_rect;
    } else {
        if ((flags & 0x20) && rect)
            free = *rect;
        else if (set->frame)
            GetClientRect(set->frame, &free);
        else
            return;
        free.bottom -= set->bottom_reserve;
    }
    const Metrics& m = set->m;
    bool old_look = !osNewShell;
    bool has_top = false;
    // Top and bottom come first and take the full width; left and right then fit between them.
    // Another order would change who owns the corners.
    static const int order[] = {QWTB_ALIGN_TOP, QWTB_ALIGN_BOTTOM, QWTB_ALIGN_LEFT, QWTB_ALIGN_RIGHT};
    for (int alignment : order) {
        HWND window = side_window(set, alignment);
        if (!window)
            continue;
        int rows = side_rows(window_groups(window));
        RECT r;
        switch (alignment) {
        case QWTB_ALIGN_TOP: {
            // In the old look, two rows of 26 make 50 instead of 52, and the free area starts one
            // pixel higher, at 49, so what follows overlaps the bar's last line. Left and right
            // windows add that pixel back and start at 50.
            int thick = rows * (old_look ? m.row_height - 1 : m.row_height);
            r = {free.left, free.top, free.right, free.top + thick};
            free.top = old_look ? r.bottom - 1 : r.bottom;
            has_top = true;
            break;
        }
        case QWTB_ALIGN_BOTTOM: {
            int thick = old_look ? rows * (m.row_height - 1) : rows * m.row_height + 2;
            r = {free.left, free.bottom - thick, free.right, free.bottom};
            free.bottom = r.top;
            break;
        }
        case QWTB_ALIGN_LEFT: {
            int top = old_look && has_top ? free.top + 1 : free.top;
            r = {free.left, top, free.left + rows * m.column_width, free.bottom};
            free.left = r.right;
            break;
        }
        default: {
            int top = old_look && has_top ? free.top + 1 : free.top;
            r = {free.right - rows * m.column_width, top, free.right, free.bottom};
            free.right = r.left;
            break;
        }
        }
        // The size is set first because layout_side reads the window's client rectangle.
        SetWindowPos(window, nullptr, r.left, r.top, r.right - r.left, r.bottom - r.top,
                     SWP_NOZORDER | SWP_NOACTIVATE);
        if (flags & 2)
            InvalidateRect(window, nullptr, TRUE);
        layout_side(set, window, 0);
    }
    if (!(set->flags & (QWTB_SCRIPTFRAME | QWTB_PAINTER)) && set->client && IsWindow(set->client)) {
        HWND client = set->client;
        auto hook = controls_hooks().rows().client_object;
        if (IUnknown* object = hook ? hook(client) : nullptr) {
            IQWClientAdjust* adjust = nullptr;
            if (SUCCEEDED(object->QueryInterface(kClientAdjustIid, reinterpret_cast<void**>(&adjust))) && adjust) {
                bool visible = IsWindowVisible(client) != 0;
                if (visible)
                    ShowWindow(client, SW_HIDE);
                // The client's object may alter the free rectangle before it is applied; the
                // client is hidden meanwhile and shown again afterwards if it was visible. Both
                // interface references are released here.
                adjust->AdjustRect(&free);
                adjust->Release();
                if (visible)
                    ShowWindow(client, SW_SHOWNA);
            }
            object->Release();
        }
        RECT old;
        GetWindowRect(client, &old);
        // The window rectangle comes in screen coordinates and must be mapped into the frame's
        // before it can be compared with the free rectangle. If they are equal, the client is left
        // alone without a redraw.
        MapWindowPoints(nullptr, set->frame, reinterpret_cast<POINT*>(&old), 2);
        if (!EqualRect(&old, &free)) {
            bool visible = IsWindowVisible(client) != 0;
            // Drawing is held back only for a visible client: turning WM_SETREDRAW on again for a
            // hidden window would make it visible.
            if (visible)
                SendMessageA(client, WM_SETREDRAW, FALSE, 0);
            RECT old_client;
            GetClientRect(client, &old_client);
            SetWindowPos(client, nullptr, free.left, free.top, free.right - free.left, free.bottom - free.top,
                         SWP_NOZORDER | SWP_NOREDRAW | SWP_NOACTIVATE | SWP_NOCOPYBITS);
            RECT new_client;
            GetClientRect(client, &new_client);
            bool arrange = false;
            for (HWND child = GetWindow(client, GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT)) {
                RECT cr;
                GetWindowRect(child, &cr);
                MapWindowPoints(nullptr, client, reinterpret_cast<POINT*>(&cr), 2);
                // A child that exactly filled the old client area is resized to fill the new one.
                // Other children keep their place, but a minimised one now outside the right or
                // bottom edge causes the icons to be arranged again.
                if (EqualRect(&cr, &old_client))
                    SetWindowPos(child, nullptr, 0, 0, new_client.right, new_client.bottom,
                                 SWP_NOZORDER | SWP_NOACTIVATE);
                else if (IsIconic(child) && (cr.right > new_client.right || cr.bottom > new_client.bottom))
                    arrange = true;
            }
            if (arrange)
                SendMessageA(client, WM_MDIICONARRANGE, 0, 0);
            if (visible) {
                SendMessageA(client, WM_SETREDRAW, TRUE, 0);
                // The move was made without redrawing or copying old pixels, so the frame,
                // background and all children have to be repainted here.
                RedrawWindow(client, nullptr, nullptr, RDW_FRAME | RDW_INVALIDATE | RDW_ALLCHILDREN | RDW_ERASE);
            }
        }
    }
    if ((flags & 0x10) && !painter && set->frame)
        for (HWND child = GetWindow(set->frame, GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT)) {
            bool ours = false;
            for (ToolGroup* g : set->groups)
                if (g->window == child)
                    ours = true;
            // Without an invalidate flag this paints only what is already invalid, and does so at
            // once. The bars and the client window are left out.
            if (!ours && child != set->client)
                RedrawWindow(child, nullptr, nullptr, RDW_UPDATENOW | RDW_ALLCHILDREN);
        }
}

void QWAPI FN_ToolBarSizeFloat(ToolBar* set, int group)
{
    ToolGroup* g = find_group(set, group);
    if (!g || !g->window || g->slot->alignment != QWTB_ALIGN_FLOAT)
        return;
    RECT& f = g->slot->floating;
    // Here right and bottom are a width and a height. A width of 200 with no height is taken as
    // the width to wrap to, and both are then replaced by the fitted size, which may be narrower.
    if (f.right <= 0 || f.bottom <= 0) {
        long extent = float_extent(set, g, f.right > 0 ? f.right : 0);
        f.right = LOWORD(extent);
        f.bottom = HIWORD(extent);
    }
    // A position of exactly 0, 0 counts as not yet chosen. In a client of 800 by 600, a bar of 200
    // by 60 goes to left 400 - 100 = 300 and top 200 - 30 = 170.
    if (f.left == 0 && f.top == 0) {
        RECT client;
        GetClientRect(set->frame, &client);
        f.left = client.right / 2 - f.right / 2;
        f.top = client.bottom / 3 - f.bottom / 2;
    }
    RECT wanted = f;
    SetWindowPos(g->window, nullptr, wanted.left, wanted.top, wanted.right, wanted.bottom,
                 SWP_NOZORDER | SWP_NOACTIVATE);
}

// Computes the space from rows and metrics without running a layout: two rows of 26 at the top
// give 52. A side without a window gives 0, and a null set leaves all four at 0.
void QWAPI FN_ToolBarBorderSpace(ToolBar* set, RECT* out)
{
    if (!out)
        return;
    *out = {0, 0, 0, 0};
    if (!set)
        return;
    auto thickness = [&](int alignment, int unit) {
        HWND window = side_window(set, alignment);
        return window ? side_rows(window_groups(window)) * unit : 0;
    };
    out->left = thickness(QWTB_ALIGN_LEFT, set->m.column_width);
    out->top = thickness(QWTB_ALIGN_TOP, set->m.row_height);
    out->right = thickness(QWTB_ALIGN_RIGHT, set->m.column_width);
    out->bottom = thickness(QWTB_ALIGN_BOTTOM, set->m.row_height);
}

}  // extern "C"
