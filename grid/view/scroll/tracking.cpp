/* Object move and resize and row-height tracking: the tracking record of an object drag, the XOR
 * outline drawn on the window while it runs, the new geometry written back into the object's
 * attributes as grid-unit values; the XOR line of a row-border drag and the row's own height, with
 * the first resize turning the detail band's cells into row-height expressions.
 * Relies on the hit test, object rectangles, unit and window conversions and layout of paint/, the
 * attribute helpers of styles/regions.cpp and the rows' notifications. */
#include <stdio.h>
#include <string.h>

#include <initializer_list>

#include "foundation/foundation.h"
#include "grid/data/data.h"
#include "grid/view/handlers.h"
#include "grid/view/view.h"

namespace qw::grid::view {
namespace {

// Runs two mouse drags that show an XOR outline or line on the window and write the new geometry
// only at the end. An object drag keeps its state in g->track_record, made by rfTrackObjectBegin,
// updated by rfTrackObjectMove, then turned into new attributes and released by rfTrackObjectEnd;
// without that record the later two do nothing. A row drag uses the resize fields and a pending
// flag of the instance, and rfTrackRowEnd writes the row's height. Both ends repaint the grid,
// which also removes the last outline or line drawn.
constexpr uint32_t kUserChanged = 0x00002000u; /* view_flags: the user changed the presentation */
constexpr COLORREF kOutlineColour = 0x00C1C1C1u;
constexpr int kNotifyChanged = 2357;
constexpr uint16_t kAxisX = 1, kAxisY = 2;

RF_TRACK_RECORD* recordOf(RF_INSTANCE* g) { return static_cast<RF_TRACK_RECORD*>(g->track_record); }

bool has(uint16_t handle, std::initializer_list<uint16_t> codes)
{
    for (uint16_t c : codes)
        if (c == handle)
            return true;
    return false;
}

/* One geometry attribute: unshared, its device value, its grid-unit value and that as "%ld". */
void store(RF_INSTANCE* g, RF_ATTR_VALUE** slot, int32_t value, uint16_t axis)
{
    // A shared value also serves other objects, so writing into it would change them too; the slot
    // first gets a record of its own. An attribute the object does not have is skipped.
    if (!slot || !*slot)
        return;
    RF_ATTR_VALUE* old = *slot;
    if (!old->shared) {
        rfAttrKeepOwn(g, old);
    } else {
        rfDetachAttrValue(g, slot, axis);
        if (*slot != old)
            rfAttrRelease(g, reinterpret_cast<RF_EXPR_NODE*>(old)); /* one owner fewer */
    }
    rfAttrSetDevice(g, *slot, value, axis == kAxisY);
}

void repaint(RF_INSTANCE* g)
{
    rfInvalidate(g, nullptr, 1);
    rfUpdateGridWindow(g);
}

void rowLine(RF_INSTANCE* g, HDC dc, int y)
{
    MoveToEx(dc, 0, y, nullptr);
    LineTo(dc, g->client_width, y);
}

/* The first own row height: the detail band's cells keep their bottom gap from now on. */
void rowHeightExpressions(RF_INSTANCE* g)
{
    RF_BAND* band = g->detail_band;
    for (RF_GOB* o = band ? band->first_object : nullptr; o; o = o->next) {
        bool cell = o->kind == RF_KIND_COMPUTE;
        if (o->kind == RF_KIND_COLUMN && o->part) {
            const uint32_t kind = static_cast<RF_GOB_COLUMN*>(o->part)->edit_flags & RF_EDIT_KIND_MASK;
            cell = kind == RF_EDIT_EDIT || kind == RF_EDIT_CHECKBOX || kind == RF_EDIT_RADIOBUTTONS;
        }
        if (!cell || !o->height)
            continue;
        // With band height 100, y 10 and height 70 the gap is 20 and the text
        // "70\trowheight()-(20)". The brackets keep a negative gap readable, as in
        // "rowheight()-(-5)" for a cell that reaches below the band.
        const long height = o->height->raw_value;
        const long gap = band->height - (o->y ? o->y->raw_value : 0) - height;
        char text[64];
        snprintf(text, sizeof text, "%ld\trowheight()-(%ld)", height, gap);
        auto* root = reinterpret_cast<RF_ATTR_VALUE*>(rfExprCompile(g, text, RF_ROOT_INTEGER));
        if (!root)
            continue;
        root->axis = kAxisY; /* the cell's own record: the release of its slot frees it */
        /* the old record stays with the other objects that hold it, one fewer */
        rfAttrRelease(g, reinterpret_cast<RF_EXPR_NODE*>(o->height));
        o->height = root;
    }
}

} // namespace
} // namespace qw::grid::view

using namespace qw::grid::view;

void rfDrawTrackOutline(RF_INSTANCE*, HDC dc, int left, int top, int right, int bottom)
{
    const int fx = GetSystemMetrics(SM_CXFRAME);
    const int fy = GetSystemMetrics(SM_CYFRAME);
    HPEN pen = CreatePen(PS_INSIDEFRAME, fx - GetSystemMetrics(SM_CXBORDER), kOutlineColour);
    HGDIOBJ old_pen = SelectObject(dc, pen);
    HGDIOBJ old_brush = SelectObject(dc, GetStockObject(HOLLOW_BRUSH));
    Rectangle(dc, left - fx, top - fy, right + fx, bottom + fy);
    SelectObject(dc, old_brush);
    SelectObject(dc, old_pen);
    DeleteObject(pen);
}

void rfTrackObjectBegin(RF_INSTANCE* g, int x, int y, int32_t row)
{
    if (!g || !g->track_object)
        return;
    g->eval_row = row;
    if (!g->track_record) {
        auto* rec = static_cast<RF_TRACK_RECORD*>(qwstg_alc(g->stg, sizeof(RF_TRACK_RECORD), g->stg_pool));
        if (!rec)
            return;
        memset(rec, 0, sizeof *rec);
        g->track_record = rec;
    }
    RF_TRACK_RECORD* rec = recordOf(g);
    rec->press_x = x;
    rec->press_y = y;
    rec->row = row;
    RF_GOB* hit = nullptr;
    int32_t hit_row = 0;
    RF_BAND* band = nullptr;
    int16_t band_top = 0;
    rfHitTest(g, x, y, &hit, &hit_row, &band, &band_top);
    g->eval_row = row;
    RECT r{};
    rfObjectRect(g, g->track_object, &r, band_top);
    const int pane = g->split_x && x > g->split_x ? 1 : 0;
    rec->start.left = rfObjXToWindow(g, pane, r.left, 0);
    rec->start.right = rfObjXToWindow(g, pane, r.right, 0);
    if (band && band == g->summary_band) {
        rec->start.top = r.top;
        rec->start.bottom = r.bottom;
    } else {
        rec->start.top = rfObjYToWindow(g, g->track_object->band, r.top, 0);
        rec->start.bottom = rfObjYToWindow(g, g->track_object->band, r.bottom, 0);
    }
}

void rfTrackObjectMove(RF_INSTANCE* g, int x, int y)
{
    RF_TRACK_RECORD* rec = g ? recordOf(g) : nullptr;
    if (!rec || !g->hwnd)
        return;
    // Differences run from pointer to press, so they are subtracted from the edges. Handle 5
    // pressed at x 200 and dragged to 230 gives dx -30: the right edge moves 30 out, the others
    // stay. Handle 9 shifts all four edges.
    const int dx = rec->press_x - x;
    const int dy = rec->press_y - y;
    const uint16_t h = g->track_handle;
    const int top = has(h, {1, 2, 3, 9}) ? dy : 0;
    const int left = has(h, {2, 4, 7, 9}) ? dx : 0;
    const int right = has(h, {3, 5, 8, 9}) ? dx : 0;
    const int bottom = has(h, {6, 7, 8, 9}) ? dy : 0;
    RECT c{rec->start.left - left, rec->start.top - top, rec->start.right - right, rec->start.bottom - bottom};
    const LONG w = c.right - c.left, ht = c.bottom - c.top;
    // A moved object may have no width or height, as a horizontal or vertical line has; a resized
    // one must keep at least one pixel each way. A refused position returns before the deltas are
    // stored, so the drop uses the last accepted one.
    if (h == RF_TRACK_MOVE ? (w < 0 || ht < 0) : (w <= 0 || ht <= 0))
        return;
    if ((c.left < 0 && c.left < rec->start.left) || (c.top < 0 && c.top < rec->start.top))
        return;
    HDC dc = GetDC(g->hwnd);
    if (!dc)
        return;
    const int rop = SetROP2(dc, R2_NOTXORPEN);
    rec->deltas[0] = static_cast<int16_t>(left);
    rec->deltas[1] = static_cast<int16_t>(top);
    rec->deltas[2] = static_cast<int16_t>(right);
    rec->deltas[3] = static_cast<int16_t>(bottom);
    if (rec->drawn)
        rfDrawTrackOutline(g, dc, rec->last.left, rec->last.top, rec->last.right, rec->last.bottom);
    rfDrawTrackOutline(g, dc, c.left, c.top, c.right, c.bottom);
    rec->last = c;
    rec->drawn = 1;
    SetROP2(dc, rop);
    ReleaseDC(g->hwnd, dc);
}

void rfTrackObjectEnd(RF_INSTANCE* g)
{
    RF_TRACK_RECORD* rec = g ? recordOf(g) : nullptr;
    if (!rec)
        return;
    RF_GOB* o = g->track_object;
    const bool moved = rec->deltas[0] || rec->deltas[1] || rec->deltas[2] || rec->deltas[3];
    if (o && moved && o->kind <= RF_KIND_GROUPBOX && o->kind != RF_KIND_CROSSTAB) {
        g->view_flags |= kUserChanged;
        RF_ATTR_VALUE **xs = &o->x, **ys = &o->y, **ws = &o->width, **hs = &o->height;
        const bool line = o->kind == RF_KIND_LINE;
        if (line) {
            // A line is stored as two end points, so ws and hs stand for the far end here and not
            // for an extent.
            auto* shape = static_cast<RF_GOB_SHAPE*>(o->part);
            xs = &shape->x1;
            ys = &shape->y1;
            ws = &shape->x2;
            hs = &shape->y2;
        } else if (o->kind == RF_KIND_BITMAP) {
            rfFreeObjectImage(o);
        } else if (o->kind == RF_KIND_BUTTON && o->part) {
            auto* part = static_cast<RF_GOB_BUTTON*>(o->part);
            if (part->image) {
                osImageDestroy(static_cast<osImageRecord*>(part->image));
                part->image = nullptr;
            }
        }
        g->eval_row = rec->row;
        // All edges are read before the first store, since a stored x would falsify the right edge
        // computed from it. With x 100, width 50 and a right delta of -30, right 150 becomes 180
        // and the width 80; a move changes both edges alike and keeps the width.
        const int32_t x = rfAttrForRow(g, *xs);
        const int32_t y = rfAttrForRow(g, *ys);
        const int32_t right = line ? rfAttrForRow(g, *ws) : x + rfAttrForRow(g, *ws);
        const int32_t bottom = line ? rfAttrForRow(g, *hs) : y + rfAttrForRow(g, *hs);
        const int32_t nx = x - rec->deltas[0], ny = y - rec->deltas[1];
        const int32_t nr = right - rec->deltas[2], nb = bottom - rec->deltas[3];
        store(g, xs, nx, kAxisX);
        store(g, ws, line ? nr : nr - nx, kAxisX);
        if (!(o->kind == RF_KIND_REPORT && (o->flags & RF_GOBF_HEIGHT_AUTOSIZE))) {
            store(g, ys, ny, kAxisY);
            store(g, hs, line ? nb : nb - ny, kAxisY);
        }
        if (o->kind == RF_KIND_REPORT) {
            g->autosize_margin = -1;
            rfLayoutPages(g, nullptr);
        }
    }
    // Reached without a change too, so the record does not outlive the drag. The drag state is
    // cleared before the notification, whose receiver then sees no drag running.
    qwstg_fee(g->stg, rec);
    g->track_record = nullptr;
    g->track_object = nullptr;
    g->track_handle = 0;
    repaint(g);
    rfNotifyAfterEvent(g, kNotifyChanged);
}

void rfTrackRowBegin(RF_INSTANCE* g, int y, int32_t row)
{
    if (!g)
        return;
    g->resize_start_y = static_cast<int16_t>(y);
    g->resize_last_y = static_cast<int16_t>(y);
    g->resize_row = row;
    // Tells the first rfTrackRowMove that no line is on the window yet; without it that call would
    // draw one at the start position instead of erasing.
    g->view_flags2 |= RF_VIEW2_ROW_LINE_PENDING;
}

void rfTrackRowMove(RF_INSTANCE* g, int y)
{
    RF_LINE_RECORD* line = g ? rfLayoutLine(g, g->resize_row) : nullptr;
    // The row may shrink to nothing but not further: height 40 pressed at 100 allows y 60 and
    // refuses 59.
    if (!line || !g->hwnd || line->height - (g->resize_start_y - y) < 0)
        return;
    HDC dc = GetDC(g->hwnd);
    if (!dc)
        return;
    const int rop = SetROP2(dc, R2_NOTXORPEN);
    if (g->view_flags2 & RF_VIEW2_ROW_LINE_PENDING)
        g->view_flags2 &= ~RF_VIEW2_ROW_LINE_PENDING;
    else
        rowLine(g, dc, g->resize_last_y);
    rowLine(g, dc, y);
    g->resize_last_y = static_cast<int16_t>(y);
    SetROP2(dc, rop);
    ReleaseDC(g->hwnd, dc);
}

void rfTrackRowEnd(RF_INSTANCE* g, int y)
{
    if (!g)
        return;
    g->track_handle = 0;
    g->eval_row = g->resize_row;
    RF_LINE_RECORD* line = rfLayoutLine(g, g->resize_row);
    if (line && y != g->resize_start_y && g->detail_band) {
        if (!(line->flags & RF_LINEF_OWN_HEIGHT)) {
            line->flags |= RF_LINEF_OWN_HEIGHT;
            line->own_height = g->detail_band->height;
        }
        // Done once per grid and before the new layout, so the cells already follow rowheight()
        // when the rows are laid out.
        if (!(g->view_flags2 & RF_VIEW2_OWN_HEIGHTS)) {
            g->view_flags2 |= RF_VIEW2_OWN_HEIGHTS;
            rowHeightExpressions(g);
        }
        // The grid-unit height is the kept value and the device height is derived from it: if 10
        // pixels make 8 units, own_height 80 becomes 88.
        line->own_height += rfUnitsToGridY(g, y - g->resize_start_y);
        line->height = rfUnitsToDeviceY(g, line->own_height);
        rfLayoutPages(g, nullptr);
        if (rfViewHandlers().update_scroll_bars)
            rfViewHandlers().update_scroll_bars(g);
        rfUpdateRowPositions(g);
    }
    repaint(g);
}
