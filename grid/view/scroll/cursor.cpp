/* The mouse cursor of a grid window (WM_SETCURSOR): the cursor of the drag under way, else of what
 * lies under the point: the grid-style columns, the preview margins, the borders and corners of
 * a resizeable object, a moveable object, the resizable border of a row, the split bar, and the
 * pointer attributes. It also chooses the drag a button press there would start (track_object,
 * track_handle). Relies on the hit test and the pointer attributes of the evaluator. */
#include "grid/data/data.h"
#include "grid/view/view.h"

namespace qw::grid::view {
namespace {

constexpr WORD kRowResizeCursor = 5;

enum Handle : uint16_t {
    kNone = 0,
    kTop = 1,
    kTopLeft = 2,
    kTopRight = 3,
    kLeft = 4,
    kRight = 5,
    kBottom = 6,
    kBottomLeft = 7,
    kBottomRight = 8,
    kMove = 9,
    kRowHeight = 10
};

HCURSOR rowResizeCursor(RF_INSTANCE* g)
{
    if (!g->row_resize_cursor)
        g->row_resize_cursor = rfLoadEngineCursor(kRowResizeCursor);
    return g->row_resize_cursor;
}

/* The cursor of a handle: the system's sizing cursors, the object's pointer for a move, the
 * engine's row cursor, and the preview margin cursors. */
HCURSOR handleCursor(RF_INSTANCE* g, uint16_t handle)
{
    switch (handle) {
    case kTop:
    case kBottom: return LoadCursor(nullptr, IDC_SIZENS);
    case kTopLeft:
    case kBottomRight: return LoadCursor(nullptr, IDC_SIZENWSE);
    case kTopRight:
    case kBottomLeft: return LoadCursor(nullptr, IDC_SIZENESW);
    case kLeft:
    case kRight: return LoadCursor(nullptr, IDC_SIZEWE);
    case kMove:
        if (g->track_object && g->track_object->pointer)
            return rfEvalPointerAttr(g, g->track_object->pointer);
        return LoadCursor(nullptr, IDC_ARROW);
    case kRowHeight:
    case 13:
    case 14: return rowResizeCursor(g);
    case 11:
    case 12: return g->resize_cursor ? g->resize_cursor : LoadCursor(nullptr, IDC_SIZEWE);
    default: return nullptr;
    }
}

/* The handle of a point round an object's window rectangle: corners within the caption-button
 * size of the ends of each border. */
uint16_t borderHandle(const RECT& r, int x, int y)
{
    const int cx = GetSystemMetrics(SM_CXSIZE), cy = GetSystemMetrics(SM_CYSIZE);
    if (x < r.left) {
        if (y > r.bottom - cy)
            return kBottomLeft;
        if (y < r.top + cy)
            return kTopLeft;
        return kLeft;
    }
    if (x >= r.right) {
        if (y > r.bottom - cy)
            return kBottomRight;
        if (y < r.top + cy)
            return kTopRight;
        return kRight;
    }
    if (y < r.top) {
        if (x < r.left + cx)
            return kTopLeft;
        if (x >= r.right - cx)
            return kTopRight;
        return kTop;
    }
    if (y >= r.bottom) {
        if (x < r.left + cx)
            return kBottomLeft;
        if (x >= r.right - cx)
            return kBottomRight;
        return kBottom;
    }
    return kNone;
}

/* The object's rectangle for eval_row in window coordinates. */
bool windowRect(RF_INSTANCE* g, RF_GOB* o, RECT* out)
{
    RECT r{};
    if (!rfObjectRect(g, o, &r, 0))
        return false;
    const LONG w = r.right - r.left, h = r.bottom - r.top;
    const int right_pane = g->split_x && (g->view_flags & RF_VIEW_FOCUS_RIGHT_PANE) ? 1 : 0;
    out->left = rfObjXToWindow(g, right_pane, r.left, 1);
    out->top = rfObjYToWindow(g, o->band, r.top, 1);
    out->right = out->left + w;
    out->bottom = out->top + h;
    return true;
}

HCURSOR cursorUnderPoint(RF_INSTANCE* g, int x, int y)
{
    if (g->presentation_style == 1 || g->presentation_style == RF_STYLE_CROSSTAB)
        if (HCURSOR c = rfGridHitColumnEdge(g, x, y))
            return c;
    if (g->view_flags & RF_VIEW_PRINT_PREVIEW)
        if (HCURSOR c = rfPreviewMarginCursor(g, x, y))
            return c;
    const bool inside = x >= 0 && y >= 0 && x < g->client_width && y < g->client_height;
    if (inside && ((g->view_flags & RF_VIEW_OBJECTS_MOVEABLE) || g->row_resize)) {
        RF_GOB* object = nullptr;
        int32_t row = -1;
        RF_BAND* band = nullptr;
        int16_t top = 0;
        const int hit = rfHitTest(g, x, y, &object, &row, &band, &top);
        if (hit < 0) {
            g->track_handle = kRowHeight;
            return rowResizeCursor(g);
        }
        if (object) {
            g->eval_row = row;
            uint16_t handle = kNone;
            RECT r{};
            if ((object->flags & RF_GOBF_RESIZEABLE) && windowRect(g, object, &r))
                handle = borderHandle(r, x, y);
            g->track_object = object;
            if (handle) {
                g->track_handle = handle;
                return handleCursor(g, handle);
            }
            if (object->flags & RF_GOBF_MOVEABLE)
                g->track_handle = kMove;
            if (object->pointer)
                return rfEvalPointerAttr(g, object->pointer);
            if (object->band && object->band->pointer)
                return rfEvalPointerAttr(g, object->band->pointer);
        } else if (band && band->pointer) {
            return rfEvalPointerAttr(g, band->pointer);
        }
    }
    if (!inside && rfPointOnSplitBar(g, x, y) && g->split_cursor)
        return g->split_cursor;
    if (inside) {
        g->eval_row = g->definition ? g->definition->current_row : -1;
        return rfEvalPointerAttr(g, nullptr);
    }
    return nullptr;
}

} // namespace
} // namespace qw::grid::view

using namespace qw::grid::view;

HCURSOR rfSetGridCursor(RF_INSTANCE* g, int x, int y)
{
    if ((g->view_flags & RF_VIEW_MOUSE_CAPTURE) && g->track_handle)
        return SetCursor(handleCursor(g, g->track_handle));
    g->track_object = nullptr;
    g->track_handle = kNone;
    HCURSOR cursor = cursorUnderPoint(g, x, y);
    if (!cursor && g->hwnd)
        cursor = reinterpret_cast<HCURSOR>(GetClassLongPtrA(g->hwnd, GCLP_HCURSOR));
    return SetCursor(cursor);
}
