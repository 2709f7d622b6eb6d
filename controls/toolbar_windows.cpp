// The toolbar windows: the side window class "FNFIXEDBAR90" and the floating window class
// "FNFLOATBAR90", their procedures, the mouse (hot item, press, click, drop parts), the drag of a
// bar to a side or into a floating window, the context menu, and the drop-down lists. Relies on
// the layout to place groups and on the painter.
#include <string.h>

#include <algorithm>

#include "controls/class_registry.h"
#include "controls/hooks.h"
#include "controls/later_classes.h"
#include "controls/toolbar.h"
#include "foundation/foundation.h"

using namespace qw::controls::toolbar;

namespace {

// Registration, window creation and QWToolBar_Unregister all go by these two names, so they must
// stay the same in all three places.
constexpr const char* kFixedClass = "FNFIXEDBAR90";
constexpr const char* kFloatClass = "FNFLOATBAR90";
// A pointer that leaves the window sends it no further mouse moves, so a timer of this length
// checks whether the hot look must be taken off.
constexpr UINT kHotTimerMs = 300;
constexpr long kSizeEvent = 499;  // qwm_size
// Width in pixels of the close box at the left of the old-look caption. Painting, the hit test,
// the press and the release all measure with it. The same value in g->pressed marks a press that
// began on the box.
constexpr int kCloseBox = 13;
// A private hit code, apart from HTCAPTION, with which OnNcHitTest tells OnNcLButtonDown that the
// hand-drawn caption was hit.
constexpr LRESULT kCaptionHit = 0x1000;

bool g_classes_registered = false;
// Held in screen coordinates: begin_drag sets it and end_drag measures the distance moved from it.
POINT g_press_start;  // the drag's start point, process-wide

// Apart from kNoZone, each value is one more than its index in set->zones. The order matters too:
// track_drag treats values up to kBottom as rows and values up to kRight as columns.
enum Zone { kNoZone = 0, kTop = 1, kBottom = 2, kLeft = 3, kRight = 4, kMiddle = 5 };

int zone_of_alignment(int alignment)
{
    switch (alignment) {
    case QWTB_ALIGN_LEFT: return kLeft;
    case QWTB_ALIGN_TOP: return kTop;
    case QWTB_ALIGN_RIGHT: return kRight;
    case QWTB_ALIGN_BOTTOM: return kBottom;
    default: return kMiddle;
    }
}

// The inverse of zone_of_alignment; whatever is not a side, kNoZone included, comes back as
// floating.
int alignment_of_zone(int zone)
{
    switch (zone) {
    case kLeft: return QWTB_ALIGN_LEFT;
    case kTop: return QWTB_ALIGN_TOP;
    case kRight: return QWTB_ALIGN_RIGHT;
    case kBottom: return QWTB_ALIGN_BOTTOM;
    default: return QWTB_ALIGN_FLOAT;
    }
}

// The alignment is the index into the table, so the table's order must follow the alignment values
// 0 to 3. Values outside that range give the floated code.
int side_code(int alignment)
{
    static const int codes[] = {QWTBN_LEFT, QWTBN_TOP, QWTBN_RIGHT, QWTBN_BOTTOM};
    return alignment >= 0 && alignment < 4 ? codes[alignment] : QWTBN_FLOATED;
}

bool horizontal(int alignment) { return alignment == QWTB_ALIGN_TOP || alignment == QWTB_ALIGN_BOTTOM; }

// An item's rect keeps its width in right and its height in bottom. For example {10, 4, 24, 22}
// becomes the true rectangle {10, 4, 34, 26}, which PtInRect can use.
RECT item_rect(const ToolItem* item)
{
    return {item->rect.left, item->rect.top, item->rect.left + item->rect.right, item->rect.top + item->rect.bottom};
}

// A wide item that shows its drop part spans both parts; otherwise the stored width counts.
int item_width(const ToolBar* set, const ToolItem* item)
{
    return item->drop_shown && item_is_wide(item) ? set->m.button_width + set->m.drop_width : item->rect.right;
}

// Looks at the x position alone, so callers first make sure that the point is inside the item. A
// wide item without a shown drop part is drop part all over. With left 10 and a button width of
// 24, x = 33 is still the button and x = 34 is the drop part.
bool in_drop_part(const ToolBar* set, const ToolItem* item, POINT p)
{
    if (!item_is_wide(item))
        return false;
    if (!item->drop_shown)
        return true;
    return p.x >= item->rect.left + set->m.button_width;
}

// Takes client coordinates and returns the first match. Hidden items, separators and entries that
// live in a drop-down list are passed over, so a press on a separator counts as a press on the
// bar's background and can start a drag.
ToolItem* item_at(ToolGroup* g, POINT p)
{
    for (ToolItem* item : g->items) {
        if (!item->visible || item->parent_dropdown || item->id == QWTI_SEPARATOR_ID)
            continue;
        if (item->kind == QWTI_CONTROL && item->drop_shown)
            continue;
        RECT r = item_rect(item);
        if (PtInRect(&r, p))
            return item;
    }
    return nullptr;
}

bool user_control(ToolBar*)
{
    // The application's user-control field is read with a session; without one the user may
    // always move bars.
    return true;
}

// The last group whose row band holds the point and that starts at or before it; else the first.
ToolGroup* band_group(ToolBar*, PoolList<ToolGroup>* list, POINT p)
{
    if (!list || list->empty())
        return nullptr;
    if (list->count < 2)
        return list->at(0);
    // Later matches overwrite earlier ones. With groups starting at x = 0 and x = 200 in one row,
    // listed in that order, a point at x = 500 belongs to the second, although it lies to the
    // right of both.
    ToolGroup* found = nullptr;
    for (ToolGroup* g : *list) {
        const RECT& r = g->slot->docked;
        bool across = horizontal(g->slot->alignment);
        bool in_band = across ? p.y >= r.top && p.y < r.bottom : p.x >= r.left && p.x < r.right;
        bool starts = across ? r.left <= p.x : r.top <= p.y;
        if (in_band && starts)
            found = g;
    }
    return found ? found : list->at(0);
}

// Stricter than band_group: the point must be inside the group's own rectangle, else the result is
// null.
ToolGroup* group_at(PoolList<ToolGroup>* list, HWND window, POINT p)
{
    if (!list)
        return nullptr;
    for (ToolGroup* g : *list) {
        RECT r = g->slot->docked;
        // The docked rectangle says nothing about a floating group, which takes up the whole
        // client area of its window.
        if (g->slot->alignment == QWTB_ALIGN_FLOAT)
            GetClientRect(window, &r);
        if (PtInRect(&r, p))
            return g;
    }
    return nullptr;
}

void update_item_menus(ToolBar* set, ToolItem* item)
{
    if (!set->frame || !item->menu)
        return;
    // Sent rather than posted, so that the frame's handler has run before the callers read the
    // item's state to decide on a press or a hot look.
    SendMessageA(set->frame, WM_INITMENUPOPUP, reinterpret_cast<WPARAM>(item->menu), 0);
}

// A group without a window has nothing to repaint, but the new state must still be kept for when
// it is shown.
void paint(ToolBar* set, ToolGroup* g, ToolItem* item, int state)
{
    if (g->window)
        repaint_item(set, item, state, g->window);
    else
        item->state = static_cast<WORD>(state);
}

// ---- dragging ----

void draw_drag_frame(ToolBar* set)
{
    // The frame is drawn by inverting pixels, so a second call with the same rectangle and zone
    // erases the first. Calls must therefore come in pairs: begin_drag draws, track_drag erases
    // and draws again, end_drag erases.
    HDC dc = GetDCEx(set->frame, nullptr, DCX_CACHE | DCX_CLIPSIBLINGS | DCX_LOCKWINDOWUPDATE);
    if (!dc)
        dc = GetDC(set->frame);
    RECT r = set->drag_rect;
    if (set->drag_zone == kMiddle) {
        // The strips keep a width of at least one pixel, even when the two metrics are equal.
        int width = std::max(set->frame_width - set->border_width, 1);
        HGDIOBJ old = SelectObject(dc, set->hatch_brush);
        PatBlt(dc, r.left, r.top, r.right - r.left, width, PATINVERT);
        PatBlt(dc, r.left, r.bottom - width, r.right - r.left, width, PATINVERT);
        // The side strips start below the top strip and end above the bottom one. If they
        // overlapped, the corners would be inverted twice and vanish.
        PatBlt(dc, r.left, r.top + width, width, r.bottom - r.top - 2 * width, PATINVERT);
        PatBlt(dc, r.right - width, r.top + width, width, r.bottom - r.top - 2 * width, PATINVERT);
        SelectObject(dc, old);
    } else {
        // With a black pen this mode inverts the pixels under the line, and the hollow brush
        // leaves the inside alone.
        int rop = SetROP2(dc, R2_NOTXORPEN);
        HGDIOBJ pen = SelectObject(dc, GetStockObject(BLACK_PEN));
        HGDIOBJ brush = SelectObject(dc, GetStockObject(HOLLOW_BRUSH));
        Rectangle(dc, r.left - 1, r.top - 1, r.right + 1, r.bottom + 1);
        SelectObject(dc, brush);
        SelectObject(dc, pen);
        SetROP2(dc, rop);
    }
    ReleaseDC(set->frame, dc);
}

// Prepares all that track_drag and end_drag rely on: the drop zones, the group's size in each
// form, the starting frame and the anchor. The callers set the capture and mark the group with
// kDragging.
void begin_drag(ToolBar* set, ToolGroup* g, POINT screen_point)
{
    const Metrics& m = set->m;
    RECT client;
    GetClientRect(set->frame, &client);
    // The inner area is what is left of the frame's client area once the bottom reserve and the
    // space taken by the docked bars are removed.
    RECT inner = client;
    inner.bottom -= set->bottom_reserve;
    RECT space;
    FN_ToolBarBorderSpace(set, &space);
    inner.left += space.left;
    inner.top += space.top;
    inner.right -= space.right;
    inner.bottom -= space.bottom;
    set->inner = inner;
    RECT* z = set->zones;
    // Each side zone reaches one row or column into the inner area, so a side without bars can
    // still be hit. With no bars on top and a row height of 28, the top zone covers y = 0 to 27.
    // Top and bottom overlap the left and right zones near the corners; zone_at settles that by
    // its order.
    z[0] = {client.left, client.top, client.right, inner.top + m.row_height};
    z[1] = {client.left, inner.bottom - m.row_height, client.right, client.bottom};
    z[2] = {client.left, inner.top, inner.left + m.column_width, inner.bottom};
    z[3] = {inner.right - m.column_width, inner.top, client.right, inner.bottom};
    z[4] = {z[2].right, z[0].bottom, z[3].left, z[1].top};
    // Adds up the group's length twice, once laid out as a row and once as a column.
    int across = 0, down = 0;
    for (ToolItem* item : g->items) {
        if (!item->visible || item->parent_dropdown)
            continue;
        if (item->id == QWTI_SEPARATOR_ID) {
            across += m.separator_width;
            down += m.separator_height;
        } else if (item->kind == QWTI_CONTROL && item->control) {
            // A control counts with the real width of its window in a row, but as one button
            // height in a column.
            RECT wr;
            GetWindowRect(item->control, &wr);
            across += wr.right - wr.left;
            down += m.button_height;
        } else {
            across += item_is_wide(item) ? m.button_width + m.drop_width : m.button_width;
            down += m.button_height;
        }
    }
    // Shape 0 is the row form, shape 1 the column form and shape 2 the floating form; track_drag
    // picks by these indexes. Three buttons of 24 and a separator of 8 give 80 across; with an
    // inset of 2 the row is 80 + 2 * (2 + 8) = 100 long.
    set->shapes[0] = {across + 2 * (m.inset + m.separator_width), m.row_height};
    set->shapes[1] = {m.column_width, down + 2 * m.separator_height + 2 * m.inset};
    // The slot keeps the floating width and height in right and bottom. A size from an earlier
    // float is used again; without one, float_extent supplies it with the width in the low word
    // and the height in the high word.
    const RECT& f = g->slot->floating;
    if (f.right > 0 && f.bottom > 0) {
        set->shapes[2] = {f.right, f.bottom};
    } else {
        long extent = float_extent(set, g, 0);
        set->shapes[2] = {LOWORD(extent), HIWORD(extent)};
    }
    RECT r;
    // Both branches end in the frame's client coordinates, the same system as the zones: a
    // floating window is mapped from the screen, a docked group from its side window.
    if (g->slot->alignment == QWTB_ALIGN_FLOAT) {
        GetWindowRect(g->window, &r);
        MapWindowPoints(nullptr, set->frame, reinterpret_cast<POINT*>(&r), 2);
    } else {
        r = g->slot->docked;
        MapWindowPoints(g->window, set->frame, reinterpret_cast<POINT*>(&r), 2);
    }
    set->drag_rect = r;
    // Starting in the group's present zone keeps the frame's shape until the pointer enters
    // another one.
    set->drag_zone = zone_of_alignment(g->slot->alignment);
    POINT p = screen_point;
    ScreenToClient(set->frame, &p);
    set->anchor = p;
    g_press_start = screen_point;
    draw_drag_frame(set);
}

// Returns the index plus one, so that 0 can mean outside all zones. The first hit wins, which
// gives top and bottom the corners they share with left and right.
int zone_at(ToolBar* set, POINT p)
{
    for (int i = 0; i < 5; ++i)
        if (PtInRect(&set->zones[i], p))
            return i + 1;
    return kNoZone;
}

void track_drag(ToolBar* set, POINT screen_point)
{
    POINT p = screen_point;
    ScreenToClient(set->frame, &p);
    // The old frame has to be erased before the zone or the rectangle changes, since both decide
    // which pixels are inverted.
    draw_drag_frame(set);
    int zone = zone_at(set, p);
    // Outside all zones the frame keeps its last shape and still follows the pointer.
    if (zone && zone != set->drag_zone) {
        set->drag_zone = zone;
        SIZE shape = set->shapes[zone <= kBottom ? 0 : zone <= kRight ? 1 : 2];
        RECT& r = set->drag_rect;
        int cx = (r.left + r.right) / 2, cy = (r.top + r.bottom) / 2;
        // The new shape is centred on the old one, and the anchor moves to that centre, so the
        // offset below puts the centre under the pointer. Centre (100, 50) and shape 80 by 20 give
        // {60, 40, 140, 60}; a pointer at (110, 55) then shifts it by 10 and 5. Adding the full
        // size to the left and top edges keeps odd sizes exact.
        r = {cx - shape.cx / 2, cy - shape.cy / 2, cx - shape.cx / 2 + shape.cx, cy - shape.cy / 2 + shape.cy};
        set->anchor = {cx, cy};
    }
    OffsetRect(&set->drag_rect, p.x - set->anchor.x, p.y - set->anchor.y);
    set->anchor = p;
    draw_drag_frame(set);
}

// Erases the last frame, then decides by the zone under the pointer: the middle floats the group,
// a side docks it with a row and an offset worked out here.
void end_drag(ToolBar* set, ToolGroup* g, POINT screen_point)
{
    draw_drag_frame(set);
    int dx = std::abs(screen_point.x - g_press_start.x), dy = std::abs(screen_point.y - g_press_start.y);
    // A movement below the system's drag distance in both directions is a plain click and leaves
    // the group where it is.
    if (dx < GetSystemMetrics(SM_CXDRAG) && dy < GetSystemMetrics(SM_CYDRAG))
        return;
    POINT p = screen_point;
    ScreenToClient(set->frame, &p);
    int zone = zone_at(set, p);
    if (!zone) {
        MessageBeep(0);
        return;
    }
    const RECT& r = set->drag_rect;
    if (zone == kMiddle) {
        // A group that already floats is just moved. Its window is a child of the frame, so the
        // drag rectangle's client coordinates fit as they are.
        if (g->slot->alignment == QWTB_ALIGN_FLOAT && g->window) {
            SetWindowPos(g->window, nullptr, r.left, r.top, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
        } else {
            // The slot wants left, top, width and height, and must be filled before float_group
            // creates and sizes the window.
            g->slot->floating = {r.left, r.top, r.right - r.left, r.bottom - r.top};
            float_group(set, g);
        }
        return;
    }
    int alignment = alignment_of_zone(zone);
    const RECT& zr = set->zones[zone - 1];
    bool across = horizontal(alignment);
    // The offset is the distance from the zone's start along the side, held at 0 when the frame
    // sticks out before it.
    long offset = std::max(0L, across ? r.left - zr.left : r.top - zr.top);
    long row = 0;
    HWND side = side_window(set, alignment);
    if (side) {
        PoolList<ToolGroup>* list = window_groups(side);
        // The docked rectangles are in the side window's coordinates, so a copy of the drag
        // rectangle is mapped there; the original is still tied to the frame.
        RECT dr = r;
        MapWindowPoints(set->frame, side, reinterpret_cast<POINT*>(&dr), 2);
        // The middle of the dragged frame, measured across the rows, chooses the row.
        long middle = across ? (dr.top + dr.bottom) / 2 : (dr.left + dr.right) / 2;
        RECT sr;
        GetClientRect(side, &sr);
        long length = across ? sr.right : sr.bottom;
        bool joined = false;
        // The candidate is the highest row that lies before the dragged frame; -1 means that the
        // frame comes before all rows.
        long candidate = -1;
        long last_row = -1;
        for (ToolGroup* other : *list) {
            last_row = std::max(last_row, other->slot->row);
            const RECT& o = other->slot->docked;
            long a = across ? o.top : o.left, b = across ? o.bottom : o.right;
            // The middle half of a band joins its row; the outer quarters mean a new row before or
            // after it. For a band from 0 to 28 the limits are 7 and 21: a middle of 8 to 20
            // joins, and 21 or more makes this row a candidate to go after.
            if (middle > (b + 3 * a) / 4 && middle < (a + 3 * b) / 4) {
                if (!joined) {
                    joined = true;
                    row = other->slot->row;
                }
                long start = across ? o.left : o.top, end = across ? o.right : o.bottom;
                // An offset that falls inside another group of the row moves on to that group's
                // end. If this runs past the side's length, the join is given up and the row
                // becomes the one to go after.
                if (other != g && other->slot->row == row && offset >= start && offset < end) {
                    offset = end;
                    if (offset >= length) {
                        joined = false;
                        candidate = row;
                    }
                }
            } else if (middle >= (a + 3 * b) / 4) {
                candidate = std::max(candidate, other->slot->row);
            }
        }
        if (!joined) {
            // The two ends of the side: before all rows the group takes row 0 and the others move
            // up by one; behind the last row it takes the next number. An empty side has last_row
            // -1 and also gives row 0.
            if (candidate < 0 || candidate >= last_row) {
                row = candidate < 0 ? 0 : last_row + 1;
                if (candidate < 0)
                    for (ToolGroup* other : *list)
                        if (other != g) {
                            ++other->slot->row;
                            // Each group whose row number changes is reported, as its stored place
                            // is no longer the same.
                            notify(set, side_code(alignment), other->id, side);
                        }
            } else {
                // Row numbers may have holes. With rows 0 and 2 and candidate 0, row 1 is free and
                // can be taken without renumbering.
                bool gap = true;
                for (ToolGroup* other : *list)
                    if (other->slot->row == candidate + 1)
                        gap = false;
                if (gap) {
                    row = candidate + 1;
                } else {
                    // With rows 0, 1 and 2 and candidate 0, rows 1 and 2 become 2 and 3, which
                    // frees row 1 for the dragged group.
                    for (ToolGroup* other : *list)
                        if (other != g && other->slot->row > candidate) {
                            ++other->slot->row;
                            notify(set, side_code(alignment), other->id, side);
                        }
                    row = candidate + 1;
                }
            }
        }
    }
    dock_group(set, g, alignment, row, offset);
}

// ---- the context menu ----

void show_context_menu(ToolBar* set, HWND window, POINT screen_point)
{
    if (!set->menu)
        return;
    // The first submenu is for bars that can be customized, the second for the others. The menu
    // belongs to the set and is used again, so the entries and the alignment check mark added
    // below are removed after it closes.
    HMENU menu = GetSubMenu(set->menu, (set->flags & QWTB_CUSTOMIZABLE) ? 0 : 1);
    if (!menu)
        return;
    int inserted = 0;
    // Entries go in from position 0 in the order of the groups. The group's id is the command id,
    // and that is how context_command finds the group again.
    for (ToolGroup* g : set->groups) {
        if (!g->shown)
            continue;
        UINT flags = MF_BYPOSITION | MF_STRING | (g->slot->visible ? MF_CHECKED : MF_UNCHECKED);
        InsertMenuA(menu, inserted++, flags, g->id, g->slot->caption ? g->slot->caption : "");
    }
    // The alignment commands apply to the group that mouse() stored for the right click; without
    // one, no alignment is checked. Alignments 0 to 4 match the menu ids 300 to 304.
    ToolGroup* pressed = find_group(set, set->pressed_group);
    int alignment_item = pressed ? 300 + pressed->slot->alignment : 0;
    if (alignment_item)
        CheckMenuItem(menu, alignment_item, MF_BYCOMMAND | MF_CHECKED);
    CheckMenuItem(menu, 305, MF_BYCOMMAND | ((set->flags & QWTB_TEXTMODE) ? MF_CHECKED : MF_UNCHECKED));
    CheckMenuItem(menu, 306, MF_BYCOMMAND | ((set->flags & QWTB_TIPSMODE) ? MF_CHECKED : MF_UNCHECKED));
    // Returns once the menu has closed. The chosen command is posted to the window and reaches
    // OnCommand after the clean-up below.
    TrackPopupMenu(menu, TPM_RIGHTBUTTON | TPM_LEFTALIGN, screen_point.x, screen_point.y, 0, window, nullptr);
    // The menu's own message loop takes the button release, so the tooltip, which was told of the
    // press, is handed a made-up release.
    if (set->tooltip) {
        MSG msg{window, WM_RBUTTONUP, 0, 0, 0, {}};
        SendMessageA(set->tooltip, TTM_RELAYEVENT, 0, reinterpret_cast<LPARAM>(&msg));
    }
    // Each deletion moves the next inserted entry to position 0, so the same position is deleted
    // as many times as entries were put in.
    for (int i = 0; i < inserted; ++i)
        DeleteMenu(menu, 0, MF_BYPOSITION);
    if (alignment_item)
        CheckMenuItem(menu, alignment_item, MF_BYCOMMAND | MF_UNCHECKED);
}

// The fixed commands 300 to 308 are compared first; any other value is looked up as a group id and
// shows or hides that group.
void context_command(ToolBar* set, int command)
{
    ToolGroup* pressed = find_group(set, set->pressed_group);
    if (command >= 300 && command <= 304) {
        if (pressed)
            FN_ToolGroupMove(set, pressed->id, command - 300);
    } else if (command == 305) {
        FN_ToolBarShowText(set, !(set->flags & QWTB_TEXTMODE));
    } else if (command == 306) {
        FN_ToolBarShowTips(set, !(set->flags & QWTB_TIPSMODE));
    } else if (command == 307) {
        notify(set, QWTBN_CUSTOMIZE, pressed ? pressed->id : 0, pressed ? pressed->window : nullptr);
    } else if (command == 308) {
        notify(set, QWTBN_NEW, 0, nullptr);
    } else if (ToolGroup* g = find_group(set, command)) {
        toggle_shown(set, g, 1);
    }
}

// ---- drop-down lists ----

void open_dropdown(ToolBar* set, ToolGroup* g, ToolItem* item)
{
    // The rectangle covers the drop part too and is turned into screen coordinates, so that a list
    // can be placed against it.
    RECT r = {item->rect.left, item->rect.top, item->rect.left + item_width(set, item),
              item->rect.top + item->rect.bottom};
    MapWindowPoints(g->window, nullptr, reinterpret_cast<POINT*>(&r), 2);
    // Without a session the list is the application's affair: it gets the group, the item, the
    // rectangle and the alignment in a notification, and no window is created here.
    if (!set->session) {
        QWTOOLBAR_NMDROPDOWN info{};
        info.hdr.hwndFrom = g->window;
        info.hdr.idFrom = g->id;
        info.hdr.code = static_cast<UINT>(QWTBN_DROPDOWN);
        info.owner = g->owner;
        info.group = g->id;
        info.item = item->id;
        info.rect = r;
        info.alignment = g->slot->alignment;
        SendMessageA(set->notify, WM_NOTIFY, g->id, reinterpret_cast<LPARAM>(&info));
        return;
    }
    // Posted, so the command waits in the queue instead of running before the list is built.
    PostMessageA(set->notify, WM_COMMAND, item->id, 0);
    int count = 0;
    // The list's entries are ordinary items of the same group that name this item as their parent.
    // They are counted first to size the array, then collected by the same test.
    for (ToolItem* other : g->items)
        if (other->visible && other->parent_dropdown == item)
            ++count;
    // The extra element keeps the request above zero bytes when the item has no visible entries.
    auto** items = static_cast<ToolItem**>(qwstg_alc(set->context, sizeof(ToolItem*) * (count + 1), set->pool));
    if (!items)
        return;
    int n = 0;
    for (ToolItem* other : g->items)
        if (other->visible && other->parent_dropdown == item)
            items[n++] = other;
    QWBUTTONDD_CREATE create{};
    create.count = count;
    // The menu item's field 24 gives the list its columns.
    auto int_field = controls_hooks().rows().int_field;
    create.columns = int_field && item->menu_item ? int_field(set->session, item->menu_item, 24) : 1;
    create.set = set;
    create.notify = set->notify;
    create.id = item->id;
    create.button = r;
    static const WORD placement[] = {3, 4, 1, 2, 4};
    // The alignment is the index into the table; the clamp keeps an odd value from reading outside
    // its five entries.
    create.placement = placement[std::clamp<int>(g->slot->alignment, 0, 4)];
    create.items = items;
    // The list window carries the item's id as its own. mouse() compares the two to see whether
    // the open list belongs to the pressed item.
    CreateWindowExA(0, QW_BUTTONDD_CLASS, "", WS_CHILD | WS_VISIBLE, 0, 0, 0, 0, set->frame,
                    reinterpret_cast<HMENU>(static_cast<UINT_PTR>(item->id)), qw::controls::module_instance(),
                    &create);
    // The array lives until CreateWindowExA has returned, so code that needs the entries for
    // longer must have its own copy.
    qwstg_fee(set->context, items);
}

// ---- the mouse ----

void hot_timer_ended(HWND window)
{
    HotItem& hot = hot_item();
    if (hot.timer)
        KillTimer(window, hot.timer);
    hot.timer = 0;
    // The window may have been destroyed since the item became hot; then no repaint is tried.
    if (!hot.item || !hot.window || !IsWindow(hot.window))
        return;
    POINT p;
    GetCursorPos(&p);
    RECT wr;
    GetWindowRect(hot.window, &wr);
    // While the pointer is still over the window, mouse moves decide about the hot item.
    if (PtInRect(&wr, p))
        return;
    ToolBar* set = window_set(hot.window);
    if (set) {
        // Item and group are copied out first, because clearing the record wipes them.
        ToolItem* item = hot.item;
        ToolGroup* g = hot.group;
        hot = {};
        paint(set, g, item, item->state & ~QWTIS_HOT);
        clear_menu_help(set);
    }
    hot = {};
}

// Finds the group the message is meant for, then acts by message. State is kept between calls:
// set->pressed_group names the group, g->pressed the item or a special mark, g->drop_pressed the
// part that was hit, and click_flag whether the last release was a click on an item.
LRESULT mouse(HWND window, UINT message, WPARAM wparam, LPARAM lparam)
{
    ToolBar* set = window_set(window);
    if (!set)
        return 0;
    if (message == WM_TIMER) {
        hot_timer_ended(window);
        return 0;
    }
    if (set->tooltip) {
        MSG msg{window, message, wparam, lparam, 0, {}};
        SendMessageA(set->tooltip, TTM_RELAYEVENT, 0, reinterpret_cast<LPARAM>(&msg));
    }
    // The coordinates are signed: with the capture set, the pointer can be left of or above the
    // window, and 0xFFFB must read as -5, not 65531.
    POINT p = {static_cast<short>(LOWORD(lparam)), static_cast<short>(HIWORD(lparam))};
    PoolList<ToolGroup>* list = window_groups(window);
    ToolGroup* band = band_group(set, list, p);
    bool captured = GetCapture() == window;
    ToolGroup* g = nullptr;
    // During a press the group stays the one that was pressed, even when the pointer is over
    // another, so its release can be finished or undone properly.
    if (captured && ((wparam & MK_LBUTTON) || message == WM_LBUTTONUP)) {
        g = find_group(set, set->pressed_group);
    } else {
        g = group_at(list, window, p);
        // Kept for the messages that follow, where find_group turns the id back into the group; -1
        // stands for none.
        set->pressed_group = g ? static_cast<short>(g->id) : -1;
        if (!g)
            drop_hot_item();
    }
    HotItem& hot = hot_item();
    switch (message) {
    case WM_LBUTTONDOWN: {
        // A press beside all groups is reported with the group whose row it lies in, or 0 when the
        // window has none.
        if (!g) {
            close_dropdown(set);
            notify(set, QWTBN_PRESSED, band ? band->id : 0, window);
            set->click_flag = 0;
            return 0;
        }
        if (g->slot->alignment == QWTB_ALIGN_FLOAT) {
            SetWindowPos(window, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
            UpdateWindow(window);
        }
        ToolItem* item = item_at(g, p);
        if (item) {
            // The menu update may change the item's state, so it comes before the tests for
            // disabled and greyed.
            update_item_menus(set, item);
            if (!(GetKeyState(VK_LBUTTON) & 0x8000) && !(wparam & MK_LBUTTON))
                return 0;
            // Disabled refuses the whole item. Greyed, tested further down, refuses just the
            // button part, so the list of a greyed item can still be opened.
            if (item->state & QWTIS_DISABLED) {
                close_dropdown(set);
                g->pressed = kNoItem;
                MessageBeep(0);
                return 0;
            }
            if (in_drop_part(set, item, p)) {
                // Remembered before close_dropdown clears it. If the open list is this item's own,
                // the press closes it and it isn't opened again, so a second press on the arrow
                // works as a toggle.
                HWND open = set->dropdown;
                int state = item->state & ~QWTIS_HOT;
                // An item with a separate drop part presses in that part alone; one that is drop
                // part all over goes down as a whole.
                state |= item->drop_shown ? QWTIS_DROPDOWN : QWTIS_DOWN;
                if (hot.item == item)
                    hot = {};
                g->pressed = item->id;
                g->drop_pressed = 1;
                paint(set, g, item, state);
                bool own_open = open && GetDlgCtrlID(open) == item->id;
                close_dropdown(set);
                if (!own_open)
                    open_dropdown(set, g, item);
            } else if (!(item->state & QWTIS_GREYED) && !(item->choice && (item->choice->state & QWTIS_DISABLED))) {
                close_dropdown(set);
                g->pressed = item->id;
                g->drop_pressed = 0;
                if (hot.item == item)
                    hot = {};
                paint(set, g, item, (item->state & ~QWTIS_HOT) | QWTIS_DOWN);
            } else {
                close_dropdown(set);
                g->pressed = kNoItem;
                MessageBeep(0);
                return 0;
            }
            menu_select(set, item);
            // With the capture, the release reaches this window even when the pointer has left it
            // by then.
            SetCapture(window);
            set->click_flag = 0;
            return 0;
        }
        // A press inside a group but on none of its items takes hold of the bar itself. g->pressed
        // then holds kDragging in place of an item id, and the move and release branches test for
        // that.
        if (user_control(set)) {
            close_dropdown(set);
            notify(set, QWTBN_PRESSED, g->id, window);
            SetCapture(window);
            g->pressed = kDragging;
            POINT screen = p;
            ClientToScreen(window, &screen);
            begin_drag(set, g, screen);
            set->click_flag = 0;
        }
        return 0;
    }
    case WM_LBUTTONUP: {
        if (hot.item) {
            ToolItem* item = hot.item;
            ToolGroup* hg = hot.group;
            hot = {};
            paint(set, hg, item, item->state & ~QWTIS_HOT);
        }
        // A release without the capture belongs to a press that started elsewhere or was
        // cancelled.
        if (!captured)
            return 0;
        // Let go before the notifications and commands below, so that a handler that opens a
        // window finds the mouse free.
        ReleaseCapture();
        if (!g)
            return 0;
        if (g->pressed == kCloseBox) {
            // The old look's close box: the group goes when the pointer is still inside it.
            g->pressed = kNoItem;
            g->close_pressed = 0;
            RECT wr;
            GetWindowRect(window, &wr);
            // The box lies in the caption, outside the client area, so the test is done in screen
            // coordinates.
            RECT box = {wr.left + set->frame_width, wr.top + set->frame_width, wr.left + set->frame_width + kCloseBox,
                        wr.top + set->frame_width + set->caption_height};
            POINT screen = p;
            ClientToScreen(window, &screen);
            RedrawWindow(window, nullptr, nullptr, RDW_FRAME | RDW_INVALIDATE);
            if (PtInRect(&box, screen) && g->slot->visible)
                toggle_shown(set, g, 1);
        } else if (g->pressed == kDragging) {
            // Cleared before end_drag, which can move the group to another window; that is also
            // why the notification takes g->window and not the window of this message.
            g->pressed = kNoItem;
            POINT screen = p;
            ClientToScreen(window, &screen);
            end_drag(set, g, screen);
            notify(set, QWTBN_DRAGGED, g->id, g->window);
        } else if (g->pressed != kNoItem) {
            ToolItem* item = nullptr;
            // Entries of drop-down lists are passed over, since the press can only have been on an
            // item of the bar.
            for (ToolItem* candidate : g->items)
                if (candidate->id == g->pressed && !candidate->parent_dropdown)
                    item = candidate;
            g->pressed = kNoItem;
            RECT r = item ? item_rect(item) : RECT{};
            if (item && item->drop_shown && item_is_wide(item))
                r.right = r.left + set->m.button_width + set->m.drop_width;
            if (item && PtInRect(&r, p)) {
                bool in_drop = in_drop_part(set, item, p);
                // A click counts when press and release are in the same part of the item. A press
                // on the button that ends on the arrow, or the other way round, sends nothing.
                if (g->drop_pressed) {
                    if (in_drop) {
                        // The down look is removed as well when the item has no separate drop
                        // part, because the press had set it for the whole item.
                        paint(set, g, item, item->state & ~(QWTIS_DROPDOWN | (item->drop_shown ? 0 : QWTIS_DOWN)));
                        set->click_flag = 1;
                    }
                } else if (!in_drop) {
                    // Items in momentary groups and colour items come up again at once; others
                    // keep their down look after the click.
                    if ((g->flags & QWTG_MOMENTARY) || item->kind == QWTI_COLOR)
                        paint(set, g, item, item->state & ~QWTIS_DOWN);
                    set->click_flag = 1;
                    if (item->kind == QWTI_COLOR) {
                        QWTOOLBAR_NMCOLOR info{};
                        info.hdr.hwndFrom = window;
                        info.hdr.idFrom = item->id;
                        info.hdr.code = static_cast<UINT>(QWTBN_COLORCLICK);
                        info.colour = item->colour;
                        SendMessageA(set->notify, WM_NOTIFY, item->id, reinterpret_cast<LPARAM>(&info));
                    } else if (item->kind == QWTI_VALUE) {
                        QWTOOLBAR_NMVALUE info{};
                        info.hdr.hwndFrom = window;
                        info.hdr.idFrom = item->id;
                        info.hdr.code = static_cast<UINT>(QWTBN_VALUECLICK);
                        lstrcpynA(info.text, item->value_text, sizeof info.text);
                        info.value = item->value;
                        SendMessageA(set->notify, WM_NOTIFY, item->id, reinterpret_cast<LPARAM>(&info));
                    } else {
                        // Posted, so the command runs after this release has been dealt with; the
                        // colour and value notices above are sent and have finished by the next
                        // line.
                        PostMessageA(set->notify, WM_COMMAND, item_command(item), 0);
                    }
                    // The handler of a sent notification may have destroyed this window. Its set
                    // is then gone from the window, and the group must not be touched any more.
                    if (window_set(window) != set)
                        return 0;
                }
            } else if (item) {
                // Released outside the item: the pressed look goes and no command follows.
                paint(set, g, item, item->state & ~(QWTIS_DOWN | QWTIS_DROPDOWN));
            }
            g->drop_pressed = 0;
        }
        // After a click the help text stays; otherwise it goes with the press.
        if (!set->click_flag)
            clear_menu_help(set);
        return 0;
    }
    case WM_MOUSEMOVE: {
        if (captured && (wparam & MK_LBUTTON)) {
            if (!g)
                return 0;
            if (g->pressed == kDragging) {
                POINT screen = p;
                ClientToScreen(window, &screen);
                track_drag(set, screen);
                return 0;
            }
            for (ToolItem* item : g->items) {
                if (item->id != g->pressed || item->parent_dropdown)
                    continue;
                RECT r = item_rect(item);
                // The pressed look shows just while the pointer is over the part that was pressed,
                // so the user sees whether letting go will count.
                bool over = PtInRect(&r, p) && in_drop_part(set, item, p) == (g->drop_pressed != 0);
                int bit = g->drop_pressed && item->drop_shown ? QWTIS_DROPDOWN : QWTIS_DOWN;
                int state = over ? item->state | bit : item->state & ~bit;
                if (state != item->state)
                    paint(set, g, item, state);
            }
            return 0;
        }
        // With the button down but no press of this window's own, items don't light up.
        if (captured || (wparam & MK_LBUTTON))
            return 0;
        ToolItem* item = g ? item_at(g, p) : nullptr;
        if (item) {
            // Moves within the same item change nothing and would just cause repaints.
            if (item == hot.item)
                return 0;
            update_item_menus(set, item);
            if (hot.item) {
                ToolItem* old = hot.item;
                ToolGroup* og = hot.group;
                hot = {};
                if (!(old->state & QWTIS_GREYED) && (!(old->state & QWTIS_DISABLED) || old->drop_shown))
                    paint(set, og, old, old->state & ~QWTIS_HOT);
            }
            // A disabled item never becomes the hot one.
            if (item->state & QWTIS_DISABLED) {
                hot = {};
                return 0;
            }
            hot.item = item;
            hot.group = g;
            hot.window = window;
            hot.timer = SetTimer(window, 0, kHotTimerMs, nullptr);
            paint(set, g, item, item->state | QWTIS_HOT);
            menu_select(set, item);
        } else if (hot.item) {
            ToolItem* old = hot.item;
            ToolGroup* og = hot.group;
            hot = {};
            if (old->state & QWTIS_HOT)
                paint(set, og, old, old->state & ~QWTIS_HOT);
            clear_menu_help(set);
        }
        return 0;
    }
    case WM_LBUTTONDBLCLK: {
        // Reported for the bar's background alone. A set click_flag means that the first click was
        // on an item, so quick clicks on a button aren't taken for a double click on the bar.
        if (!(set->flags & QWTB_PAINTER) && !set->click_flag && (set->flags & QWTB_CUSTOMIZABLE) &&
            (!g || !item_at(g, p)))
            notify(set, QWTBN_DOUBLECLICK, band ? band->id : 0, window);
        set->click_flag = 0;
        return 0;
    }
    case WM_RBUTTONDOWN: {
        if (captured && (wparam & MK_LBUTTON))
            return 0;
        if (!user_control(set) || (set->flags & QWTB_PAINTER))
            return 0;
        close_dropdown(set);
        // The group comes from the row band, so a right click beside a group in its row still
        // applies to it. It must be stored before the menu is built, since the menu and its
        // commands read it.
        set->pressed_group = band ? static_cast<short>(band->id) : -1;
        POINT screen = p;
        ClientToScreen(window, &screen);
        show_context_menu(set, window, screen);
        return 0;
    }
    default:
        return 0;
    }
}

// ---- the window procedures ----

LRESULT OnCreate(HWND window, const CREATESTRUCTA* create)
{
    // The set comes as the creation parameter. The window keeps it in its first extra slot and its
    // own list of groups in the second; returning -1 makes the creation fail.
    auto* set = static_cast<ToolBar*>(create->lpCreateParams);
    if (!set)
        return -1;
    auto* list = static_cast<PoolList<ToolGroup>*>(qwstg_alc(set->context, sizeof(PoolList<ToolGroup>), set->pool));
    if (!list)
        return -1;
    *list = PoolList<ToolGroup>{};
    SetWindowLongPtrA(window, 0, reinterpret_cast<LONG_PTR>(set));
    SetWindowLongPtrA(window, sizeof(LONG_PTR), reinterpret_cast<LONG_PTR>(list));
    return 0;
}

// Frees the list and its array, not the groups in it, which belong to the set. The slots are then
// emptied, so that later messages find no set and do nothing, and the hot item is forgotten if it
// was in this window.
void OnNcDestroy(HWND window)
{
    ToolBar* set = window_set(window);
    PoolList<ToolGroup>* list = window_groups(window);
    if (set && list) {
        if (list->data)
            qwstg_fee(set->context, list->data);
        qwstg_fee(set->context, list);
    }
    SetWindowLongPtrA(window, 0, 0);
    SetWindowLongPtrA(window, sizeof(LONG_PTR), 0);
    HotItem& hot = hot_item();
    if (hot.window == window)
        hot = {};
}

void OnCancelMode(HWND window)
{
    ToolBar* set = window_set(window);
    // Without the capture there is no press to cancel.
    if (!set || GetCapture() != window)
        return;
    ReleaseCapture();
    if (ToolGroup* g = find_group(set, set->pressed_group)) {
        for (ToolItem* item : g->items)
            if (item->id == g->pressed)
                paint(set, g, item, item->state & ~(QWTIS_DOWN | QWTIS_DROPDOWN));
        // With no item marked as pressed, nothing is left that a release could turn into a click.
        g->pressed = kNoItem;
    }
    clear_menu_help(set);
    set->pressed_group = -1;
}

LRESULT OnNotify(HWND window, const NMHDR* header)
{
    ToolBar* set = window_set(window);
    if (!set || header->hwndFrom != set->tooltip)
        return 0;
    if (header->code == TTN_POP) {
        clear_menu_help(set);
    } else if (header->code == TTN_SHOW) {
        PoolList<ToolGroup>* list = window_groups(window);
        for (ToolGroup* g : *list)
            for (ToolItem* item : g->items)
                if (item->id == header->idFrom || (item->control && reinterpret_cast<UINT_PTR>(item->control) == header->idFrom))
                    menu_select(set, item);
    }
    return 0;
}

LRESULT OnCommand(HWND window, WPARAM wparam, LPARAM lparam)
{
    ToolBar* set = window_set(window);
    if (!set)
        return 0;
    // A command with a window handle comes from a control on the bar and is passed on; one without
    // comes from the context menu.
    if (lparam)
        SendMessageA(set->notify, WM_COMMAND, wparam, lparam);
    else
        context_command(set, LOWORD(wparam));
    return 0;
}

// Turns the entry under the pointer into a help index, which goes out where other notifications
// carry a group id. 0 means that the menu closed or nothing is chosen, and 1 stays for the group
// entries, whose ids are in no fixed range.
void OnMenuSelect(HWND window, WPARAM wparam)
{
    ToolBar* set = window_set(window);
    if (!set)
        return;
    int command = LOWORD(wparam);
    int index = 1;
    if (HIWORD(wparam) == 0xFFFF || command == 0)
        index = 0;
    else if (command >= 300 && command <= 304)
        index = 2;
    else if (command == 305)
        index = 4;
    else if (command == 306)
        index = 6;
    else if (command == 307)
        index = 3;
    else if (command == 308)
        index = 5;
    notify(set, QWTBN_MENUHELP, index, window);
}

// The messages that both window classes treat alike. Cases that break out of the switch have done
// their work but leave handled false, so that DefWindowProcA still gets the message.
LRESULT common(HWND window, UINT message, WPARAM wparam, LPARAM lparam, bool& handled)
{
    handled = true;
    switch (message) {
    case WM_CREATE: return OnCreate(window, reinterpret_cast<CREATESTRUCTA*>(lparam));
    case WM_NCDESTROY: OnNcDestroy(window); break;
    case WM_SYSCOLORCHANGE: FN_ToolBarSysColorChange(window_set(window)); return 0;
    case WM_CANCELMODE: OnCancelMode(window); break;
    case WM_NOTIFY: return OnNotify(window, reinterpret_cast<NMHDR*>(lparam));
    case WM_COMMAND: return OnCommand(window, wparam, lparam);
    case WM_TIMER:
    case WM_MOUSEMOVE:
    case WM_LBUTTONDOWN:
    case WM_LBUTTONUP:
    case WM_LBUTTONDBLCLK:
    case WM_RBUTTONDOWN: return mouse(window, message, wparam, lparam);
    case WM_MENUSELECT: OnMenuSelect(window, wparam); break;
    default: break;
    }
    handled = false;
    return 0;
}

LRESULT OnFixedPaint(HWND window)
{
    PAINTSTRUCT ps;
    ToolBar* set = window_set(window);
    // The layout runs before BeginPaint, so that what it invalidates in this window is painted in
    // the same pass.
    if (set)
        FN_ToolBarSize(set, 10);
    HDC dc = BeginPaint(window, &ps);
    FN_ToolBarPaint(window, dc, 0);
    EndPaint(window, &ps);
    return 0;
}

// A floating window holds a single group, appended after the window has been created. Messages
// that arrive during creation therefore get null here, and the handlers ignore them.
ToolGroup* float_group_of(HWND window)
{
    PoolList<ToolGroup>* list = window_groups(window);
    return list && !list->empty() ? list->at(0) : nullptr;
}

void OnGetMinMaxInfo(HWND window, MINMAXINFO* info)
{
    ToolBar* set = window_set(window);
    if (!set)
        return;
    const Metrics& m = set->m;
    // Leaves room for one button with its gaps and the frame on both sides: a frame of 4, a gap of
    // 3 and a button of 24 give 8 + 6 + 24 = 38.
    info->ptMinTrackSize.x = 2 * set->frame_width + 2 * m.gap_x + m.button_width;
    info->ptMinTrackSize.y = 2 * set->frame_width + set->caption_height / 2 + 2 * m.gap_y + m.button_height;
}

void OnWindowPosChanging(HWND window, WINDOWPOS* pos)
{
    ToolBar* set = window_set(window);
    ToolGroup* g = float_group_of(window);
    // Without a size change cx and cy carry no meaning and must not be used for the layout.
    if (!set || !g || (pos->flags & SWP_NOSIZE))
        return;
    // The asked width alone counts: float_extent returns the width and height that the group's
    // rows need for it, so the window always fits its buttons.
    long extent = float_extent(set, g, pos->cx);
    pos->cx = LOWORD(extent);
    pos->cy = HIWORD(extent);
}

LRESULT OnSizing(HWND window, WPARAM edge, RECT* r)
{
    ToolBar* set = window_set(window);
    ToolGroup* g = float_group_of(window);
    if (!set || !g)
        return 1;
    long extent = float_extent(set, g, r->right - r->left);
    int w = LOWORD(extent), h = HIWORD(extent);
    // The edge opposite the dragged one stays put. With r from 100 to 300 and a width of 180,
    // dragging the left edge gives left = 120; dragging the right one gives right = 280.
    switch (edge) {
    case WMSZ_LEFT: case WMSZ_TOPLEFT: case WMSZ_BOTTOMLEFT: r->left = r->right - w; break;
    default: r->right = r->left + w; break;
    }
    switch (edge) {
    case WMSZ_TOP: case WMSZ_TOPLEFT: case WMSZ_TOPRIGHT: r->top = r->bottom - h; break;
    default: r->bottom = r->top + h; break;
    }
    return 1;
}

void OnWindowPosChanged(HWND window, const WINDOWPOS* pos)
{
    ToolBar* set = window_set(window);
    ToolGroup* g = float_group_of(window);
    if (!set || !g || ((pos->flags & SWP_NOMOVE) && (pos->flags & SWP_NOSIZE)))
        return;
    // The slot remembers the place as left, top, width and height, each pair just when it really
    // changed. begin_drag takes the floating shape from here.
    RECT& f = g->slot->floating;
    if (!(pos->flags & SWP_NOMOVE)) {
        f.left = pos->x;
        f.top = pos->y;
    }
    if (!(pos->flags & SWP_NOSIZE)) {
        f.right = pos->cx;
        f.bottom = pos->cy;
    }
    notify(set, QWTBN_FLOATED, g->id, window);
}

LRESULT OnNcHitTest(HWND window, WPARAM wparam, LPARAM lparam)
{
    LRESULT hit = DefWindowProcA(window, WM_NCHITTEST, wparam, lparam);
    // Borders and the client area keep the default answer; just the caption and spots that the
    // system doesn't know are looked at further.
    if (hit != HTNOWHERE && hit != HTCAPTION)
        return hit;
    ToolBar* set = window_set(window);
    if (!set)
        return hit;
    RECT wr;
    GetWindowRect(window, &wr);
    POINT p = {static_cast<short>(LOWORD(lparam)), static_cast<short>(HIWORD(lparam))};
    int frame = set->frame_width;
    int caption = osNewShell ? GetSystemMetrics(SM_CYSMCAPTION) : set->caption_height;
    RECT band = {wr.left + frame, wr.top + frame, wr.right - frame, wr.top + frame + caption};
    // The close box and the rest of the old caption give the same code; OnNcLButtonDown tells them
    // apart by the x position.
    if (!osNewShell && p.x < band.left + kCloseBox && PtInRect(&band, p))
        return kCaptionHit;
    if (osNewShell)
        return hit;
    band.left += kCloseBox;
    return PtInRect(&band, p) ? kCaptionHit : HTNOWHERE;
}

LRESULT OnNcLButtonDown(HWND window, WPARAM hit, LPARAM lparam)
{
    ToolBar* set = window_set(window);
    ToolGroup* g = float_group_of(window);
    if (!set || !g)
        return 0;
    close_dropdown(set);
    // Other hits, such as the sizing borders, keep their default behaviour.
    if (hit != static_cast<WPARAM>(kCaptionHit) && hit != HTCAPTION)
        return DefWindowProcA(window, WM_NCLBUTTONDOWN, hit, lparam);
    POINT screen = {static_cast<short>(LOWORD(lparam)), static_cast<short>(HIWORD(lparam))};
    RECT wr;
    GetWindowRect(window, &wr);
    // The press on the close box is finished in mouse(): the capture brings the release there, and
    // pressed_group leads it to this group.
    if (!osNewShell && screen.x < wr.left + set->frame_width + kCloseBox) {
        SetCapture(window);
        g->pressed = kCloseBox;
        g->close_pressed = 1;
        set->pressed_group = static_cast<short>(g->id);
        return 0;
    }
    notify(set, QWTBN_PRESSED, g->id, window);
    SetCapture(window);
    // A drag of its own replaces the system's move loop, so that the floating window can also be
    // dropped on a side and dock there.
    g->pressed = kDragging;
    set->pressed_group = static_cast<short>(g->id);
    begin_drag(set, g, screen);
    return 0;
}

void draw_old_caption(HWND window)
{
    ToolBar* set = window_set(window);
    if (!set || osNewShell)
        return;
    HDC dc = GetWindowDC(window);
    RECT wr;
    GetWindowRect(window, &wr);
    int frame = set->frame_width;
    // The window DC has its origin at the window's corner, so the rectangles start at 0 plus the
    // frame width.
    RECT band = {frame, frame, wr.right - wr.left - frame, frame + set->caption_height};
    RECT box = {band.left, band.top, band.left + kCloseBox, band.bottom};
    FillRect(dc, &box, GetSysColorBrush(COLOR_BTNFACE));
    // With a caption 16 high the bar is 13 * 6 / 10 = 7 wide and 16 * 3 / 10 = 4 high, placed 3
    // from the left and 6 from the top of the box.
    int bw = (box.right - box.left) * 6 / 10, bh = (box.bottom - box.top) * 3 / 10;
    RECT bar = {box.left + (kCloseBox - bw) / 2, box.top + (set->caption_height - bh) / 2, 0, 0};
    bar.right = bar.left + bw;
    bar.bottom = bar.top + bh;
    RECT white = bar;
    InflateRect(&white, 1, 1);
    FillRect(dc, &white, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
    // Inverting the inner part of the white rectangle leaves a black bar with a white line one
    // pixel wide around it.
    InvertRect(dc, &bar);
    RECT rest = {box.right, band.top, band.right, band.bottom};
    // The window's id serves as the active flag: create_float_window sets it to 0xFFFF when the
    // frame is active and to 0 otherwise.
    bool active = GetWindowLongPtrA(window, GWLP_ID) != 0;
    FillRect(dc, &rest, GetSysColorBrush(active ? COLOR_ACTIVECAPTION : COLOR_INACTIVECAPTION));
    char title[80];
    GetWindowTextA(window, title, sizeof title);
    HGDIOBJ old = SelectObject(dc, set->caption_font);
    SetBkMode(dc, TRANSPARENT);
    SetTextColor(dc, GetSysColor(active ? COLOR_CAPTIONTEXT : COLOR_INACTIVECAPTIONTEXT));
    DrawTextA(dc, title, -1, &rest, DT_CENTER | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX);
    SelectObject(dc, old);
    ReleaseDC(window, dc);
}

}  // namespace

namespace qw::controls::toolbar {

// There is one pointer, so one record serves all sets and windows of the process. Callers take it
// by reference and clear it by assigning an empty record.
HotItem& hot_item()
{
    static HotItem hot;
    return hot;
}

void drop_hot_item()
{
    HotItem& hot = hot_item();
    if (hot.item && hot.window && IsWindow(hot.window))
        if (ToolBar* set = window_set(hot.window)) {
            ToolItem* item = hot.item;
            ToolGroup* g = hot.group;
            hot = {};
            paint(set, g, item, item->state & ~QWTIS_HOT);
        }
    hot = {};
}

// Null before OnCreate has filled the slot and after OnNcDestroy has emptied it, so callers test
// the result. The handle must be of one of the two bar classes, as other windows may not have the
// extra slot.
ToolBar* window_set(HWND window)
{
    return window ? reinterpret_cast<ToolBar*>(GetWindowLongPtrA(window, 0)) : nullptr;
}

// Can be called again at no cost: once both classes are registered it returns at the flag. A
// failure of either one gives false.
bool register_bar_classes()
{
    if (g_classes_registered)
        return true;
    WNDCLASSA wc{};
    // Without CS_DBLCLKS the windows would never get WM_LBUTTONDBLCLK.
    wc.style = CS_DBLCLKS | CS_HREDRAW | CS_VREDRAW;
    wc.lpfnWndProc = FN_ToolBarFixedWnd;
    // Room for the two pointers that OnCreate stores.
    wc.cbWndExtra = 2 * sizeof(LONG_PTR);
    wc.hInstance = qw::controls::module_instance();
    wc.hCursor = LoadCursorA(nullptr, IDC_ARROW);
    wc.lpszClassName = kFixedClass;
    bool fixed = RegisterClassA(&wc) != 0;
    wc.lpfnWndProc = FN_ToolBarFloatWnd;
    // The floating class has its background erased by the system, while the side class above has
    // no brush and answers WM_ERASEBKGND itself.
    wc.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1);
    wc.lpszClassName = kFloatClass;
    bool floating = RegisterClassA(&wc) != 0;
    g_classes_registered = fixed && floating;
    return g_classes_registered;
}

HWND create_side_window(ToolBar* set)
{
    // The size of 1 by 1 is a placeholder until the layout runs.
    return CreateWindowExA(0, kFixedClass, "", WS_CHILD | WS_VISIBLE | WS_CLIPSIBLINGS, 0, 0, 1, 1, set->frame,
                           nullptr, qw::controls::module_instance(), set);
}

HWND create_float_window(ToolBar* set, ToolGroup* group)
{
    DWORD style = WS_CHILD | WS_CLIPSIBLINGS | WS_CAPTION | WS_SYSMENU | WS_THICKFRAME;
    // The old look has no system caption; WM_NCCALCSIZE makes room for one and draw_old_caption
    // paints it.
    if (!osNewShell)
        style = WS_CHILD | WS_CLIPSIBLINGS | WS_BORDER | WS_THICKFRAME;
    int id = GetActiveWindow() == set->frame ? 0xFFFF : 0;
    HWND window = CreateWindowExA(WS_EX_TOOLWINDOW, kFloatClass, group->slot->caption ? group->slot->caption : "",
                                  style, 0, 0, 100, 100, set->frame,
                                  reinterpret_cast<HMENU>(static_cast<UINT_PTR>(id)),
                                  qw::controls::module_instance(), set);
    // The list is made while the window handles WM_CREATE, so the group can be added no sooner
    // than here.
    if (window)
        if (PoolList<ToolGroup>* list = window_groups(window))
            list->append(set->context, set->pool, group);
    return window;
}

void fire_size_event(ToolBar* set)
{
    if (!(set->flags & QWTB_SCRIPTFRAME))
        return;
    if (auto hook = controls_hooks().rows().fire_event_hwnd)
        hook(set->frame, 0, 0, kSizeEvent);
}

// The group leaves its old window before the slot changes and enters the new one after, so each
// place_group call sees the alignment that goes with it. A group without a window just has its
// slot changed. The layout then runs before the notice goes out.
void dock_group(ToolBar* set, ToolGroup* g, int alignment, long row, long offset)
{
    ToolBarSlot* s = g->slot;
    bool placed = g->window != nullptr;
    if (placed)
        place_group(set, nullptr, g, 0);
    s->alignment = static_cast<short>(alignment);
    s->docked_alignment = static_cast<short>(alignment);
    s->row = row;
    s->offset = offset;
    if (placed)
        place_group(set, g, nullptr, kPlaceNow);
    FN_ToolBarSize(set, 2);
    notify(set, side_code(alignment), g->id, g->window);
    fire_size_event(set);
}

void float_group(ToolBar* set, ToolGroup* g)
{
    if (g->window)
        place_group(set, nullptr, g, 0);
    ToolBarSlot* s = g->slot;
    // The last side is remembered when the group leaves it; floating an already floating group
    // must not overwrite it.
    if (s->alignment != QWTB_ALIGN_FLOAT)
        s->docked_alignment = s->alignment;
    s->alignment = QWTB_ALIGN_FLOAT;
    g->pressed = kNoItem;
    g->window = create_float_window(set, g);
    if (g->window) {
        // The window is created hidden at a stand-by size, so it is sized before it is shown.
        // SW_SHOWNA shows it without taking the activation from the frame.
        FN_ToolBarSizeFloat(set, g->id);
        ShowWindow(g->window, SW_SHOWNA);
        UpdateWindow(g->window);
    }
    notify(set, QWTBN_FLOATED, g->id, g->window);
    fire_size_event(set);
}

// Flips the slot's visible flag. For a group that isn't shown nothing is placed, and with
// notify_frame 0 there is no notice, no new layout of the bars and no size event.
void toggle_shown(ToolBar* set, ToolGroup* g, int notify_frame)
{
    g->slot->visible = !g->slot->visible;
    if (g->shown) {
        if (g->slot->visible) {
            place_group(set, g, nullptr, notify_frame ? (kPlaceNotify | kPlaceNow) : 0);
            if (g->window && g->slot->alignment == QWTB_ALIGN_FLOAT) {
                FN_ToolBarSizeFloat(set, g->id);
                ShowWindow(g->window, SW_SHOWNA);
            }
        } else {
            place_group(set, nullptr, g, notify_frame ? kPlaceNotify : 0);
        }
        if (notify_frame)
            FN_ToolBarSize(set, 2);
    }
    if (notify_frame && g->slot->alignment != QWTB_ALIGN_FLOAT)
        fire_size_event(set);
}

void close_dropdown(ToolBar* set)
{
    HWND open = set->dropdown;
    if (!open)
        return;
    // Cleared before the window is closed, so that a call made during the closing finds no list
    // and returns.
    set->dropdown = nullptr;
    if (IsWindow(open)) {
        // A list with the focus is destroyed directly; otherwise it is asked to close by a sent
        // message, which has been handled when this returns.
        if (GetFocus() == open)
            DestroyWindow(open);
        else
            SendMessageA(open, WM_CLOSE, 0, 0);
    }
}

}  // namespace qw::controls::toolbar

extern "C" {

LRESULT CALLBACK FN_ToolBarFixedWnd(HWND window, UINT message, WPARAM wparam, LPARAM lparam)
{
    if (message == WM_PAINT)
        return OnFixedPaint(window);
    // Claims the background as erased, which avoids a flash before the painter draws.
    if (message == WM_ERASEBKGND)
        return 1;
    bool handled = false;
    LRESULT result = common(window, message, wparam, lparam, handled);
    if (handled && message != WM_NCDESTROY && message != WM_CANCELMODE && message != WM_MENUSELECT)
        return result;
    return DefWindowProcA(window, message, wparam, lparam);
}

LRESULT CALLBACK FN_ToolBarFloatWnd(HWND window, UINT message, WPARAM wparam, LPARAM lparam)
{
    switch (message) {
    case WM_PAINT: {
        // Has the caption redrawn in its active or inactive look, according to the window's id.
        SendMessageA(window, WM_NCACTIVATE, GetWindowLongPtrA(window, GWLP_ID) != 0, 0);
        PAINTSTRUCT ps;
        HDC dc = BeginPaint(window, &ps);
        FN_ToolBarPaint(window, dc, 0);
        EndPaint(window, &ps);
        return 0;
    }
    case WM_ERASEBKGND:
        // The group is laid out before the default handling erases the background.
        if (ToolBar* set = window_set(window))
            if (ToolGroup* g = float_group_of(window))
                layout_float(set, g);
        break;
    case WM_GETMINMAXINFO:
        OnGetMinMaxInfo(window, reinterpret_cast<MINMAXINFO*>(lparam));
        return 0;
    case WM_WINDOWPOSCHANGING:
        OnWindowPosChanging(window, reinterpret_cast<WINDOWPOS*>(lparam));
        break;
    case WM_SIZING:
        return OnSizing(window, wparam, reinterpret_cast<RECT*>(lparam));
    case WM_WINDOWPOSCHANGED:
        OnWindowPosChanged(window, reinterpret_cast<WINDOWPOS*>(lparam));
        break;
    case WM_NCCALCSIZE: {
        LRESULT result = DefWindowProcA(window, message, wparam, lparam);
        if (!osNewShell)
            if (ToolBar* set = window_set(window))
                reinterpret_cast<RECT*>(lparam)->top += set->caption_height - set->border_width;
        return result;
    }
    case WM_NCHITTEST:
        return OnNcHitTest(window, wparam, lparam);
    case WM_NCLBUTTONDOWN:
        return OnNcLButtonDown(window, wparam, lparam);
    case WM_NCPAINT:
    case WM_NCACTIVATE: {
        LRESULT result = DefWindowProcA(window, message, wparam, lparam);
        // Comes after the default handling, which would otherwise paint over the caption.
        draw_old_caption(window);
        return result;
    }
    case WM_SYSCOMMAND:
        // The system uses the low four bits itself, so they are masked off. Closing hides the
        // group through toggle_shown, and returning here keeps the default handling from closing
        // the window on its own.
        if ((wparam & 0xFFF0) == SC_CLOSE) {
            ToolBar* set = window_set(window);
            if (ToolGroup* g = float_group_of(window))
                if (set && g->slot->visible)
                    toggle_shown(set, g, 1);
            return 0;
        }
        break;
    default: {
        bool handled = false;
        LRESULT result = common(window, message, wparam, lparam, handled);
        if (handled && message != WM_NCDESTROY && message != WM_CANCELMODE && message != WM_MENUSELECT)
            return result;
        break;
    }
    }
    return DefWindowProcA(window, message, wparam, lparam);
}

// The windows of both classes must be gone by now, as Windows refuses to unregister a class still
// in use. Clearing the flag lets register_bar_classes register them anew.
void QWAPI QWToolBar_Unregister(void)
{
    if (!g_classes_registered)
        return;
    UnregisterClassA(kFixedClass, qw::controls::module_instance());
    UnregisterClassA(kFloatClass, qw::controls::module_instance());
    g_classes_registered = false;
}

}  // extern "C"
