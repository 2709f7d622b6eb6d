/* The grid presentation style on top of the column regions: whether grid lines are in force, the
 * hit test of column edges and headings, the cell under a point, the drag feedback and what a
 * finished column move or resize changes, scroll steps snapped to column edges, the columns under
 * a selection rectangle and the grid lines of the screen, print preview and the printer.
 * Relies on the regions (regions.cpp), the unit and window conversions, the row layout and the
 * line drawing of paint/, the selection entries of scroll/ and the rows' notifications. */
#include <stdio.h>
#include <string.h>

#include <algorithm>
#include <string>
#include <vector>

#include "foundation/foundation.h"
#include "grid/data/data.h"
#include "grid/view/handlers.h"
#include "grid/view/paint/cells.h"
#include "grid/view/view.h"

namespace qw::grid::view {
namespace {

constexpr uint32_t kInsetCells = 0x00000100u;   /* view_flags: cells are drawn inset */
constexpr uint32_t kColumnsChanged = 0x00002000u; /* view_flags: a column was moved or resized */
constexpr COLORREF kFeedbackColour = RGB(0xC1, 0xC1, 0xC1);
constexpr int kNotifyColumnsChanged = 2357;
constexpr int kNotifyColumnResized = 2358;

// Null stands for both a missing instance and one without regions, so the public functions below
// can test a single pointer before they touch the list.
RF_REGION_LIST* listOf(RF_INSTANCE* g) { return g ? static_cast<RF_REGION_LIST*>(g->region_list) : nullptr; }
bool preview(const RF_INSTANCE* g) { return (g->view_flags & RF_VIEW_PRINT_PREVIEW) != 0; }
bool printing(const RF_INSTANCE* g) { return (g->view_flags & RF_VIEW_DEVICE_SCALING) != 0; }
bool nestedChild(const RF_INSTANCE* g) { return (g->view_flags2 & RF_VIEW2_NESTED_CHILD) != 0; }

RF_GOB* columnOf(RF_REGION_LIST* list, int i) { return list->entries[i].column; }
// Width and x are read through rfAttrForRow, so they can depend on the row being evaluated; code
// that needs a certain row sets g->eval_row first and puts it back afterwards.
int32_t widthOf(RF_REGION_LIST* list, int i) { return rfGridObjectWidth(list->owner, columnOf(list, i)); }
int32_t xOf(RF_REGION_LIST* list, int i) { return rfGridObjectX(list->owner, columnOf(list, i)); }
int32_t windowX(RF_REGION_LIST* list, int i, int pane) { return rfObjXToWindow(list->owner, pane, xOf(list, i), 1); }
// A point exactly on the split counts as left pane: with split_x 400, x 400 gives 0 and x 401
// gives 1. A split_x of 0 means there is one pane.
int paneOf(const RF_INSTANCE* g, int x) { return g->split_x && x > g->split_x ? 1 : 0; }

/* Top and bottom of the heading area in window coordinates. */
void headingArea(RF_INSTANCE* g, int32_t* top, int32_t* bottom)
{
    *top = preview(g) ? g->page_origin_y - g->preview_scroll_y : 0;
    // A nested child draws inside its parent's placement rectangle, so its headings start at that
    // rectangle's top, on top of the preview offset.
    if (auto* p = static_cast<RF_NEST_PLACEMENT*>(g->nest_placement); p && nestedChild(g))
        *top += p->placement_rect.top;
    *bottom = *top + rfBandListHeight(g, g->header_bands);
}

/* Shows the wait cursor for the life of the guard. */
struct WaitCursor {
    // SetCursor returns the cursor it replaces, so this one initialiser shows the wait cursor and
    // keeps what the destructor puts back, on early returns too.
    HCURSOR previous = SetCursor(LoadCursorA(nullptr, reinterpret_cast<LPCSTR>(IDC_WAIT)));
    ~WaitCursor() { SetCursor(previous); }
};

/* "name" of a column object, or "#n" for an unnamed one. */
std::string columnRef(RF_GOB* column)
{
    if (column->name)
        return column->name;
    auto* part = static_cast<RF_GOB_COLUMN*>(column->part);
    char text[16];
    snprintf(text, sizeof text, "#%d", part ? part->column : 0);
    return text;
}

/* The selection the dragged column makes: alone, added (Ctrl) or extended (Shift). */
void selectDragged(RF_INSTANCE* g, RF_REGION_LIST* list)
{
    // The caller must have checked that hot is not negative, as it is used as an index here.
    RF_GOB* column = columnOf(list, list->hot);
    // The selection text refers to columns by name, so an unnamed column is given a unique one and
    // keeps it after the drag. If no name can be made the selection stays as it was.
    if (!column->name) {
        unsigned long counter = 0;
        char* name = rfUniqueObjectName(g, nullptr, &counter);
        if (!name)
            return;
        column->name = name;
    }
    const long rows = rfPrimaryRowCount(g);
    char own[320];
    // Ranges read first row/last row/columns. With 40 rows and a column called price this gives
    // "1/40/price".
    snprintf(own, sizeof own, "1/%ld/%s", rows, column->name);
    std::string text = own;
    const bool shift = GetKeyState(VK_SHIFT) < 0;
    const bool ctrl = GetKeyState(VK_CONTROL) < 0;
    // Without an existing selection, or without rows, Ctrl and Shift have nothing to build on and
    // the dragged column is selected alone.
    if (g->selection && rows > 0 && (shift || ctrl)) {
        char* current = rfDescribeSelection(g);
        std::string described = current ? current : "";
        qwstg_fee(g->stg, current);
        if (shift) {
            /* the first range widened to all rows; its first column anchors the extension */
            int anchor = list->hot;
            // Ranges are separated by semicolons. In "3/5/price/qty;8/8/name" the first range is
            // "3/5/price/qty", b is its second slash, and the name between b and the next slash is
            // "price", the anchor.
            size_t first_end = described.find(';');
            std::string first = described.substr(0, first_end);
            size_t a = first.find('/');
            size_t b = a == std::string::npos ? a : first.find('/', a + 1);
            if (b != std::string::npos) {
                size_t c = first.find('/', b + 1);
                std::string name = first.substr(b + 1, c == std::string::npos ? c : c - b - 1);
                // The search runs to total and not count, so hidden columns can be the anchor too.
                // If no column matches, anchor stays at hot and the loop below adds nothing.
                for (int i = 0; i < list->total; ++i)
                    if (columnRef(columnOf(list, i)) == name)
                        anchor = i;
                // With 40 rows "3/5/price/qty;8/8/name" becomes "1/40/price/qty;8/8/name": the row
                // numbers of the first range are replaced, its columns and the later ranges are
                // kept.
                described = "1/" + std::to_string(rows) + first.substr(b) +
                            (first_end == std::string::npos ? "" : described.substr(first_end));
            }
            text = described + (described.empty() ? "" : ";") + own;
            const int step = anchor <= list->hot ? 1 : -1;
            // Walks from the anchor to the dragged column in either direction. The dragged column
            // already stands in own and is skipped: anchor price at 1, qty at 2 and dragged total
            // at 3 give "1/40/total/price/qty".
            for (int i = anchor;; i += step) {
                if (i != list->hot)
                    text += "/" + columnRef(columnOf(list, i));
                if (i == list->hot)
                    break;
            }
        } else {
            text = described + (described.empty() ? "" : ";") + own;
        }
    }
    rfSetSelection(g, text.c_str());
    // Paints the new selection at once. The feedback is drawn next by inverting pixels, and a
    // repaint after that would wipe it and make the erasing pass draw it again.
    if (g->hwnd)
        UpdateWindow(g->hwnd);
}

/* The feedback of a move (a marker bar at the insertion edge) or a resize (a line). */
void drawFeedback(RF_INSTANCE* g, HDC dc, int x, bool move, int pen_width, int marker)
{
    // Erasing is a second call with the same arguments under the same raster operation, so the
    // figure must depend on nothing that changes between the two calls.
    const int height = g->client_height;
    MoveToEx(dc, x, 0, nullptr);
    LineTo(dc, x, height);
    if (!move)
        return;
    // Two short bars at the top and bottom, centred on x and moved inwards by half the pen so that
    // the thick line stays in the window. With marker 36 and x 200 they run from 182 to 218.
    MoveToEx(dc, x - marker / 2, pen_width / 2, nullptr);
    LineTo(dc, x + marker / 2, pen_width / 2);
    MoveToEx(dc, x - marker / 2, height - pen_width / 2, nullptr);
    LineTo(dc, x + marker / 2, height - pen_width / 2);
}

// Writes a new value into one object's attribute. Unsharing comes first so that other holders of a
// shared attribute keep theirs, and *slot is read again afterwards because rfAttrUnshare is given
// the slot's address. An empty slot is left alone.
void setDeviceValue(RF_INSTANCE* g, RF_ATTR_VALUE** slot, int32_t value)
{
    if (!slot || !*slot)
        return;
    rfAttrUnshare(g, slot);
    rfAttrSetDevice(g, *slot, value, 0);
}

/* The width of a resized column whose text was "constant\texpression": a plain constant now. */
void constantWidth(RF_INSTANCE* g, RF_GOB* column)
{
    RF_ATTR_VALUE* old = column->width;
    if (!old)
        return;
    char text[16];
    snprintf(text, sizeof text, "%ld", static_cast<long>(old->raw_value));
    // If compiling fails the old expression stays in place, so the column is not left without a
    // width.
    auto* fresh = reinterpret_cast<RF_ATTR_VALUE*>(rfExprCompile(g, text, RF_ROOT_INTEGER));
    if (!fresh)
        return;
    fresh->axis = 1;
    // The new size was already stored in the old attribute by resize, so both forms of the value
    // are carried over unchanged.
    fresh->value = old->value;
    fresh->raw_value = old->raw_value;
    fresh->dynamic = 0;
    column->width = fresh;
    // A shared attribute still has other holders and must outlive this column's use of it.
    if (!old->shared)
        rfExprFree(g->stg, reinterpret_cast<RF_EXPR_NODE*>(old));
}

// Applies a finished edge drag: turns the drop position into a width change, gives it to the
// objects of the column and to headings that span it, moves what lies to the right, then renews
// layout, scrolling and display. hot and last_x must both be valid.
void resize(RF_INSTANCE* g, RF_REGION_LIST* list)
{
    WaitCursor wait;
    const int32_t saved_row = g->eval_row;
    // Positions and widths are measured for row 0 throughout. Both ways out of the function must
    // restore the saved row.
    g->eval_row = 0;
    const int hot = list->hot;
    RF_GOB* c = columnOf(list, hot);
    const int32_t cx = rfGridObjectX(g, c);
    const int32_t cw = rfGridObjectWidth(g, c);
    // Undoes scrolling and page origin to place the drop in grid coordinates. With scroll 100,
    // origin 0 and last_x 250, right is 350; a column at 300 of width 80 ends at 380, so delta is
    // -30.
    int32_t right = g->hscroll_x - g->page_origin_x + g->preview_scroll_x + list->last_x;
    // The right pane has its own scroll position and begins a little past the split, by five
    // quarters of the frame width. With split 400 and frame 4, a drop at 406 lies 1 into the pane.
    if (g->split_x && list->last_x > g->split_x)
        right = g->hscroll_x_right - g->page_origin_x + g->preview_scroll_x - (5 * GetSystemMetrics(SM_CXFRAME)) / 4 +
                list->last_x - g->split_x;
    int32_t delta = 0;
    // A drop left of the column's own left edge collapses the first column: at x 5 with width 80,
    // delta is -85, the width is clamped to 0 and the rest moves left by 85. For later columns
    // delta stays 0.
    if (right >= cx)
        delta = right - (cx + cw);
    else if (hot == 0)
        delta = -(cx + cw);
    // A column without width cannot shrink further, so this leaves before any flag, layout or
    // notification is touched.
    if (delta < 0 && cw <= 0) {
        g->eval_row = saved_row;
        return;
    }
    g->view_flags |= kColumnsChanged;
    const bool several_headers = g->header_bands && g->header_bands->next;
    for (shlist_node* n = list->entries[hot].objects ? list->entries[hot].objects->first : nullptr; n; n = n->next) {
        auto* o = static_cast<RF_GOB*>(n->data);
        RF_ATTR_VALUE** slot = rfRegionWidthSlot(o);
        // With several header bands the heading texts are left to the pass over the bands below,
        // which also reaches texts spanning several columns. Handling them here too would apply
        // delta twice.
        if (!slot || !*slot || (o->kind == RF_KIND_TEXT && several_headers && o->band && o->band->kind == RF_BAND_HEADER))
            continue;
        if (o->kind == RF_KIND_BITMAP)
            rfFreeObjectImage(o);
        else if (o->kind == RF_KIND_BUTTON && o->part)
            if (auto* part = static_cast<RF_GOB_BUTTON*>(o->part); part->image) {
                // The pointer is cleared along with the image so that nothing uses the destroyed
                // record.
                osImageDestroy(static_cast<osImageRecord*>(part->image));
                part->image = nullptr;
            }
        rfAttrUnshare(g, slot);
        RF_ATTR_VALUE* a = *slot;
        // Noted before the width is stored, and acted on after it, because constantWidth copies
        // the new value. It frees the old attribute, so a must not be used past that call.
        const bool tabbed = o == c && a->text && strchr(a->text, '\t');
        rfAttrSetDevice(g, a, std::max<int32_t>(0, rfAttrForRow(g, a) + delta), 0);
        if (a->raw_value < 0)
            a->raw_value = 0;
        if (tabbed)
            constantWidth(g, c);
    }
    if (several_headers) {
        // Uses the edges from before the resize and must run before the shift below, since heading
        // positions are compared with the old column. For a column from 300 to 380 and delta -30,
        // a heading at 250 of width 200 overlaps it and becomes 170 wide.
        const int32_t old_right = cx + cw;
        for (RF_BAND* b = g->header_bands; b; b = b->next)
            for (RF_GOB* o = b->first_object; o; o = o->next) {
                if (o->kind != RF_KIND_TEXT || !o->width)
                    continue;
                const int32_t ox = rfAttrForRow(g, o->x);
                const int32_t ow = rfAttrForRow(g, o->width);
                if (ox <= old_right && ox + ow >= cx)
                    setDeviceValue(g, &o->width, ow + delta);
            }
    }
    // Runs to total so that hidden columns right of the edge keep their place relative to the
    // visible ones.
    rfRegionShiftObjects(g, delta, hot + 1, list->total);
    if (preview(g))
        rfRegionListLayout(list);
    g->content_width += rfUnitsToGridX(g, delta);
    rfSetScrollSteps(g, g->client_width, g->client_height);
    // With automatic row height a new width can change the heights of rows, so the pages are laid
    // out again and the scroll position is taken from the first visible row. With that row at 1200
    // and group headers 60 high, vscroll_y becomes 1140.
    if (g->detail_band && g->detail_band->height_autosize && (c->flags & RF_GOBF_HEIGHT_AUTOSIZE)) {
        rfLayoutPages(g, nullptr);
        RF_DEFINITION* d = g->definition;
        if (RF_LINE_RECORD* first = d ? rfLayoutLine(g, d->first_visible_row) : nullptr)
            g->vscroll_y = first->y - (g->groups ? static_cast<int32_t>(g->group_headers_height) : 0);
    }
    g->eval_row = saved_row;
    if (rfViewHandlers().update_scroll_bars)
        rfViewHandlers().update_scroll_bars(g);
    rfNotifyAfterEvent(g, kNotifyColumnsChanged);
    rfNotifyAfterEvent(g, kNotifyColumnResized);
    rfInvalidate(g, nullptr, 1);
    rfUpdateGridWindow(g);
}

/* ---- Scroll snapping. */
struct Snap {
    RF_REGION_LIST* list;
    // Scroll position of the pane being scrolled. to() returns a step relative to it, not a
    // position: with pos 150 and a column at x 202, L is 200 and the step is 50. The first column
    // goes to position 0 instead.
    int32_t pos;
    bool visible(int i) const { return widthOf(list, i) > 0; }
    int32_t L(int i) const { return xOf(list, i) - 2; }
    int32_t R(int i) const { return xOf(list, i) + widthOf(list, i); }
    int32_t to(int i) const { return i == 0 ? -pos : L(i) - pos; }
    int nextVisible(int i) const
    {
        for (int j = i + 1; j < list->count; ++j)
            if (visible(j))
                return j;
        return -1;
    }
};

} // namespace
} // namespace qw::grid::view

using namespace qw::grid::view;

int32_t rfGridObjectX(RF_INSTANCE* g, RF_GOB* o) { return o ? rfAttrForRow(g, o->x) : 0; }
int32_t rfGridObjectWidth(RF_INSTANCE* g, RF_GOB* o) { return o ? rfAttrForRow(g, o->width) : 0; }

// Decides by grid_lines and output: 0 shows lines everywhere, 2 on the screen alone, 3 in preview
// and print alone, and other values nowhere. Column dragging depends on it as well, through
// rfGridHitColumnEdge.
int rfGridLinesShown(RF_INSTANCE* g)
{
    if (!listOf(g))
        return 0;
    const bool out = preview(g) || printing(g);
    switch (g->grid_lines) {
    case 0:
        return 1;
    case 2:
        return out ? 0 : 1;
    case 3:
        return out ? 1 : 0;
    default:
        return 0;
    }
}

int rfGridLineInset(RF_INSTANCE* g) { return preview(g) ? 1 : printing(g) ? 5 : 2; }

// Besides choosing the cursor this records what a drag would act on. A heading that can be moved
// also returns null, so callers have to tell it from a miss by hot and moving.
HCURSOR rfGridHitColumnEdge(RF_INSTANCE* g, int x, int y)
{
    RF_REGION_LIST* list = listOf(g);
    if (!list || !rfGridLinesShown(g))
        return nullptr;
    // During a drag the recorded column must not change as the mouse passes over others, so the
    // hit test is skipped.
    if (list->dragging)
        return list->moving ? nullptr : g->resize_cursor;
    int32_t top, bottom;
    headingArea(g, &top, &bottom);
    if (y < top || y >= bottom) {
        list->hot = -1;
        return nullptr;
    }
    const int cx = GetSystemMetrics(SM_CXFRAME);
    const int pane = paneOf(g, x);
    list->moving = 0;
    enum { kNone, kHeading, kEdge } hit = kNone;
    int at = -1;
    int32_t right = 0;
    for (int i = 0; i < list->count && hit == kNone; ++i) {
        const int32_t left = windowX(list, i, pane);
        right = left + widthOf(list, i);
        // Hidden columns offer no target, except the first: it has no left neighbour whose edge
        // could be used to open it again.
        if (!(right > left) && i != 0)
            continue;
        // The heading is tested first, so on a wide column the edge zone lies just past its right
        // side: with frame 4 and a column from 100 to 180, x 179 is heading and 180 to 183 are
        // edge. A column of 100 to 106 is too narrow for a heading hit and has its edge at 102 to
        // 109.
        if (left + cx < right - cx && x >= left && x < right)
            hit = kHeading;
        else if (x >= right - cx && x < right + cx)
            hit = kEdge;
        at = i;
    }
    if (hit == kNone) {
        list->hot = -1;
        return nullptr;
    }
    if (hit == kHeading) {
        if (!(g->view_flags2 & RF_VIEW2_COLUMN_MOVE)) {
            list->hot = -1;
            return nullptr;
        }
        list->anchor = list->hot = static_cast<int16_t>(at);
        list->moving = 1;
        return nullptr;
    }
    int hot = at;
    // With visible column 1 followed by hidden 2 and 3, a hit right of the edge makes 3 the
    // dragged column, while a hit left of it keeps 1.
    if (x >= right)
        while (hot + 1 < list->total && widthOf(list, hot + 1) <= 0)
            ++hot; /* a hidden column right of the edge can be dragged open */
    list->hot = static_cast<int16_t>(hot);
    return g->resize_cursor;
}

RF_GOB* rfGridColumnAtPoint(RF_INSTANCE* g, int32_t row, int x, int y)
{
    RF_REGION_LIST* list = listOf(g);
    if (!list || row < 0 || row >= rfPrimaryRowCount(g) || !g->detail_band)
        return nullptr;
    const int inset = (g->view_flags & kInsetCells) ? 3 : 0;
    RF_LINE_RECORD* line = rfLayoutLine(g, row);
    if (!line)
        return nullptr;
    const int32_t top = rfObjYToWindow(g, g->detail_band, line->y, 1);
    if (y < top + inset || y > top + line->height - 2 * inset)
        return nullptr;
    const int pane = paneOf(g, x);
    for (int i = 0; i < list->count; ++i) {
        const int32_t w = widthOf(list, i);
        if (w <= 0 && i)
            continue;
        const int32_t left = windowX(list, i, pane);
        if (left + inset > x || x > left + w - inset)
            continue;
        RF_GOB* column = columnOf(list, i);
        RF_GOB* clicked = g->click_object;
        // Which column may answer depends on the clicked object. After a click on a column in the
        // tab order, or with a dropdown name set, the column under the point is returned whatever
        // its kind; otherwise just a computed column, and that when nothing was clicked.
        if (clicked && clicked->kind == RF_KIND_COLUMN && clicked->part &&
            static_cast<RF_GOB_COLUMN*>(clicked->part)->tab_sequence != RF_TAB_NONE)
            return column;
        if (g->dropdown_name)
            return column;
        return !clicked && column->kind == RF_KIND_COMPUTE ? column : nullptr;
    }
    return nullptr;
}

int16_t rfGridInsertIndex(RF_INSTANCE* g, int x, int testing)
{
    RF_REGION_LIST* list = listOf(g);
    if (!list)
        return 0;
    const int pane = paneOf(g, x);
    // rfGridEdgeX reads this pane. A mere test must leave it alone, or the marker already on
    // screen would be erased in the wrong pane.
    if (!testing)
        list->right_pane = static_cast<int16_t>(pane);
    for (int i = 0; i < list->count; ++i) {
        const int32_t w = widthOf(list, i);
        if (w <= 0)
            continue;
        const int32_t left = windowX(list, i, pane);
        const int32_t right = left + w;
        // The middle of a column divides inserting before it from inserting after it. For column 2
        // from 100 to 180, x 139 gives 2 and x 140 gives 3. Points past the last column give
        // count.
        if (right >= x)
            return static_cast<int16_t>(x < left + (right - left) / 2 ? i : i + 1);
    }
    return list->count;
}

int16_t rfGridEdgeX(RF_INSTANCE* g, int index)
{
    RF_REGION_LIST* list = listOf(g);
    if (!list || index < 1 || list->count < 1)
        return 0;
    // An insertion index lies at the right edge of the column before it, so index 3 asks for
    // column 2. Indexes beyond the end use the last column.
    const int i = std::min(index - 1, list->count - 1);
    return static_cast<int16_t>(windowX(list, i, list->right_pane) + widthOf(list, i));
}

void rfRegionShiftObjects(RF_INSTANCE* g, int32_t delta, int first, int end)
{
    RF_REGION_LIST* list = listOf(g);
    if (!list)
        return;
    for (int i = std::max(first, 0); i < end && i < list->total; ++i)
        for (shlist_node* n = list->entries[i].objects ? list->entries[i].objects->first : nullptr; n; n = n->next) {
            auto* o = static_cast<RF_GOB*>(n->data);
            if (o->kind == RF_KIND_CROSSTAB)
                continue;
            // A line keeps two end points instead of one x, and both move by delta so its length
            // and slope stay the same.
            if (o->kind == RF_KIND_LINE && o->part) {
                auto* shape = static_cast<RF_GOB_SHAPE*>(o->part);
                setDeviceValue(g, &shape->x1, rfAttrForRow(g, shape->x1) + delta);
                setDeviceValue(g, &shape->x2, rfAttrForRow(g, shape->x2) + delta);
            } else {
                setDeviceValue(g, &o->x, rfAttrForRow(g, o->x) + delta);
            }
        }
}

void rfGridDragFeedback(RF_INSTANCE* g, int x, int erase_only)
{
    RF_REGION_LIST* list = listOf(g);
    if (!list || x < 0 || list->hot < 0 || !g->hwnd)
        return;
    const bool move = list->moving != 0;
    // While the marker would land at the same insertion index nothing is redrawn, which avoids
    // flicker.
    if (list->last_x >= 0 && move && !erase_only && rfGridInsertIndex(g, x, 1) == list->anchor)
        return;
    // A negative last_x means no feedback is on screen yet, so this runs once as the drag begins,
    // and before drawing because it repaints the window.
    if (list->last_x < 0 && move && !erase_only)
        selectDragged(g, list);
    HDC dc = GetDC(g->hwnd);
    if (!dc)
        return;
    const int pen_width = GetSystemMetrics(SM_CXFRAME) - GetSystemMetrics(SM_CXBORDER);
    const int marker = GetSystemMetrics(SM_CXSIZE);
    HPEN pen = nullptr;
    HGDIOBJ old_pen = nullptr;
    int old_rop;
    if (move) {
        // Drawing twice with this operation restores the pixels, which is how the marker is
        // erased. R2_NOT below does the same for the line without needing a coloured pen.
        old_rop = SetROP2(dc, R2_NOTXORPEN);
        pen = CreatePen(PS_INSIDEFRAME, pen_width, kFeedbackColour);
        old_pen = SelectObject(dc, pen);
    } else {
        old_rop = SetROP2(dc, R2_NOT);
    }
    // Erase first: rfGridInsertIndex further down replaces anchor's source and right_pane, which
    // locate the old marker.
    if (list->last_x >= 0)
        drawFeedback(g, dc, move ? rfGridEdgeX(g, list->anchor) : list->last_x, move, pen_width, marker);
    if (!erase_only) {
        if (move) {
            list->anchor = rfGridInsertIndex(g, x, 0);
            drawFeedback(g, dc, rfGridEdgeX(g, list->anchor), true, pen_width, marker);
        } else {
            drawFeedback(g, dc, x, false, pen_width, marker);
        }
        list->last_x = static_cast<int16_t>(x);
    }
    SetROP2(dc, old_rop);
    if (pen) {
        // A pen must be selected out of the device context before it can be deleted.
        SelectObject(dc, old_pen);
        DeleteObject(pen);
    }
    ReleaseDC(g->hwnd, dc);
}

void rfGridDragEnd(RF_INSTANCE* g)
{
    RF_REGION_LIST* list = listOf(g);
    if (!list || list->hot < 0)
        return;
    if (list->moving) {
        // A move that changed nothing returns zero and causes no notification or repaint.
        if (rfRegionMoveColumn(list)) {
            g->view_flags |= kColumnsChanged;
            rfNotifyAfterEvent(g, kNotifyColumnsChanged);
            rfInvalidate(g, nullptr, 1);
        }
        return;
    }
    if (list->last_x >= 0)
        resize(g, list); /* last_x: where the erased line stood at the drop */
}

int32_t rfGridScrollSnap(RF_INSTANCE* g, int action, int right_pane, int32_t fallback)
{
    RF_REGION_LIST* list = listOf(g);
    if (!list || list->count < 1)
        return fallback;
    Snap s{list, right_pane ? g->hscroll_x_right : g->hscroll_x};
    const int32_t page = right_pane ? g->pane_width_right : g->pane_width;
    const int32_t pos = s.pos;
    int last_visible = -1;
    for (int i = list->count - 1; i >= 0 && last_visible < 0; --i)
        if (s.visible(i))
            last_visible = i;
    // With no visible column the line and page actions keep the caller's step, and the others do
    // not scroll.
    if (last_visible < 0)
        return action == 0 || action == 1 || action == 2 || action == 3 ? fallback : 0;
    switch (action) {
    case 0: { /* line left */
        if (pos == 0)
            return 0;
        int c = -1;
        for (int i = 0; i < list->count; ++i)
            if (s.visible(i) && xOf(list, i) < pos)
                c = i;
        if (c < 0)
            return -pos;
        // Goes to the nearest column start on the left unless it is over two line steps away. With
        // pos 300 and a column at x 202, a step of 60 gives -100, while a step of 40 gives the
        // fallback.
        return s.L(c) < pos - 2 * g->hline_step ? fallback : s.to(c);
    }
    case 1: { /* line right */
        int c = -1;
        for (int i = 0; i < list->count && c < 0; ++i)
            if (s.visible(i) && s.L(i) > pos)
                c = i;
        if (c < 0) {
            const int32_t rt = s.R(last_visible);
            // No further column starts to the right, so scroll until the last one's right edge
            // shows. With pos 500, page 400 and the edge at 950 the step is at most 52.
            return rt <= pos + page ? 0 : std::min(fallback, rt + 2 - page - pos);
        }
        return s.L(c) > pos + 2 * g->hline_step ? fallback : s.to(c);
    }
    case 2: { /* page left */
        if (pos == 0)
            return 0;
        const int32_t t = std::max(pos - page, 0);
        int i = -1;
        for (int k = 0; k < list->count && i < 0; ++k)
            if (s.visible(k) && s.R(k) > t)
                i = k;
        if (i < 0)
            return fallback;
        int j = s.R(i) + 2 >= pos ? i : -1;
        for (int k = i + 1; k < list->count && j < 0; ++k)
            if (s.visible(k) && s.R(k) + 2 >= pos)
                j = k;
        if (j < 0 || i >= j)
            return fallback;
        // The column at the target position is cut off there, so the next one is put at the left.
        // With pos 900, page 400 and columns at 402, 602 and 802 of width 200, t is 500 and the
        // step is -300.
        if (s.L(i) != t) {
            const int next = s.nextVisible(i);
            return next >= 0 ? s.to(next) : fallback;
        }
        return s.to(i);
    }
    case 3: { /* page right */
        const int32_t e = pos + page;
        int k = -1;
        for (int i = 0; i < list->count; ++i)
            if (s.visible(i) && s.L(i) < e - 2)
                k = i;
        if (k < 0)
            return fallback;
        if (k == last_visible && s.R(k) <= e)
            return 0;
        bool found = false;
        if (s.L(k) > pos)
            for (int i = k - 1; i >= 0 && !found; --i)
                found = s.visible(i) && s.L(i) <= pos;
        const int next = s.nextVisible(k);
        // Without an earlier column at the left edge, column k fills the view. It is scrolled by
        // the fallback while a page or more of it remains, then so that its right edge fits: pos
        // 200, page 400 and edge 800 give 202.
        if (!found) {
            if (s.R(k) + 2 >= page + e)
                return fallback;
            if (s.R(k) > e || s.R(k) + 2 < e || next < 0)
                return s.R(k) + 2 - page - pos;
            return s.to(next);
        }
        // A fully shown k gives way to the next column; a cut-off k becomes the leftmost one
        // itself.
        if (s.R(k) <= e && next >= 0)
            return s.to(next);
        return s.to(k);
    }
    case 6: /* home */
        for (int i = 0; i < list->count; ++i)
            if (s.visible(i))
                return s.to(i);
        return 0;
    case 7: /* end */
        return s.R(last_visible) + 2 - page - pos;
    default:
        return 0;
    }
}

void rfGridColumnsInRect(RF_INSTANCE* g, const RECT* rect, shlist** out, int32_t first, int32_t last)
{
    RF_REGION_LIST* list = listOf(g);
    if (!list || !rect || !out || first < 0 || last < 0)
        return;
    const int32_t saved_row = g->eval_row;
    for (int i = 0; i < list->count; ++i) {
        RF_GOB* column = columnOf(list, i);
        for (int32_t r = first; r <= last; ++r) {
            // Position and width can differ from row to row, so they are evaluated again for each
            // row tested.
            g->eval_row = r;
            const int32_t w = rfGridObjectWidth(g, column);
            if (w <= 0 && i)
                break;
            RF_LINE_RECORD* line = rfLayoutLine(g, r);
            if (!line)
                continue;
            const int32_t x = rfGridObjectX(g, column);
            RECT cell{x, line->y, x + w, line->y + line->height};
            if (!rfRectsIntersect(&cell, rect))
                continue;
            // The list is created at the first match, so *out stays null when nothing is hit, and
            // a list passed in is added to.
            if (!*out)
                *out = shlist_new(g->stg, g->stg_pool);
            if (*out)
                shlist_insert(*out, column);
            // One matching row is enough; going on would insert the column again.
            break;
        }
    }
    g->eval_row = saved_row;
}
