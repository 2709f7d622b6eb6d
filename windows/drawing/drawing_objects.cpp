// Drawing objects: lines, ovals, rectangles and round rectangles, which have no window of their
// own. Their records sit among the controls of the window (user object, tab page) they lie on,
// take its window handle, and are painted by it in control order (later objects over earlier
// ones); showing, hiding, moving and resizing invalidate the old and the new area of the parent.
//
// Relies on the records of windows/records, the stored colours of windows/resources and
// FN_ConvertUnits through the layer's convert-units row.
#include "windows/windowlayer.h"

#include "windows/records/layer_state.h"

namespace qw::windows {

namespace {

// A flag bit tested on stored colours. The drawing code checks it before calling FN_ColorResolve,
// so a colour carrying it selects a null pen or brush and is not resolved.
constexpr unsigned long kTransparent = 0x20000000;
constexpr int kInsideFrame = PS_INSIDEFRAME;
constexpr unsigned long kVisibleField = 2;
// Each constant is the first of two consecutive fields, since place() writes the second value to
// the field after it. A line's begin point goes to 7 and 8 and its end point to 9 and 10; a
// shape's position goes to 9 and 10 and its size to 11 and 12. The class must therefore be known
// before a field is chosen.
constexpr unsigned long kLineBeginField = 7, kLineEndField = 9, kShapeXField = 9, kShapeWidthField = 11;
enum { kPixelsToUnitsX = 1, kPixelsToUnitsY = 2 };
// Class-data words.
enum {
    // These are indexes into class_data read as an array of long, so their values are the record
    // layout and cannot be reordered freely.
    kThickness = 0,
    kPenStyle = 1,
    kLineColour = 2,
    kFillColour = 3,
    kFillPattern = 4,
    kCornerHeight = 5,
    kCornerWidth = 6
};

unsigned short code_of(const CTLDATA* r) { return static_cast<unsigned short>(r->class_code & 0xFFFF); }

// Must be true before word() is used with the indexes above, because siblings of other classes lay
// out their class data differently.
bool is_drawing(const CTLDATA* r)
{
    const unsigned short code = code_of(r);
    return code == FN_CLASS_LINE || code == FN_CLASS_OVAL || code == FN_CLASS_RECTANGLE ||
           code == FN_CLASS_ROUND_RECTANGLE;
}

// Without class data every word reads as 0, which gives a solid hairline pen, colour value 0 and
// no fill pattern.
long word(const CTLDATA* r, int k) { return r->class_data ? static_cast<const long*>(r->class_data)[k] : 0; }

bool transparent(unsigned long colour) { return (colour & kTransparent) != 0; }

// The record's pen, and whether it was made (stock pens are not deleted).
HPEN make_pen(const CTLDATA* r, bool* made)
{
    const unsigned long colour = static_cast<unsigned long>(word(r, kLineColour));
    *made = false;
    if (transparent(colour))
        return static_cast<HPEN>(GetStockObject(NULL_PEN));
    const long thickness = word(r, kThickness);
    // CreatePen honours dashed and dotted styles only at widths up to 1. Wider pens use the
    // inside-frame style, which keeps a shape's thick outline within its bounding rectangle.
    const int style = thickness > 1 ? kInsideFrame : static_cast<int>(word(r, kPenStyle));
    HPEN pen = CreatePen(style, thickness, FN_ColorResolve(colour));
    *made = pen != nullptr;
    // The stock fallback leaves made false, so callers can always select the result and must
    // delete it only when made is true.
    return pen ? pen : static_cast<HPEN>(GetStockObject(BLACK_PEN));
}

RECT area(const CTLDATA* r)
{
    // For a line, width and height hold the end point, not an extent. The two points may come in
    // either order, so the smaller and larger coordinates are sorted out here.
    if (code_of(r) == FN_CLASS_LINE) {
        const long half = word(r, kThickness) / 2;
        return RECT{(r->x < r->width ? r->x : r->width) - half, (r->y < r->height ? r->y : r->height) - half,
                    (r->x > r->width ? r->x : r->width) + half, (r->y > r->height ? r->y : r->height) + half};
    }
    return RECT{r->x, r->y, r->x + r->width, r->y + r->height};
}

bool visible(const CTLDATA* r) { return (r->style & WS_VISIBLE) != 0; }

long units(long pixels, long mode)
{
    const auto convert = fn_layer_hooks().convert_units;
    return convert ? convert(pixels, mode) : pixels;
}

void invalidate(const CTLDATA* r, bool erase)
{
    // InvalidateRect with a null window would invalidate every window on the desktop, so a record
    // without a handle is left alone.
    if (!r->hwnd)
        return;
    RECT rect = area(r);
    InvalidateRect(r->hwnd, &rect, erase ? TRUE : FALSE);
}

// Moves a point pair (a line's begin or end point, or a shape's position or size).
void place(obthis* s, CTLDATA* r, long* a, long* b, long new_a, long new_b, unsigned long first_field, bool write)
{
    if (*a == new_a && *b == new_b)
        return;
    // The object's fields take converted units while the record stays in pixels. With write false
    // only the record changes.
    if (write && r->object && s) {
        set_object_long_field(r->object, first_field, units(new_a, kPixelsToUnitsX));
        set_object_long_field(r->object, first_field + 1, units(new_b, kPixelsToUnitsY));
    }
    // area() reads the record, so the old place has to be invalidated before the new values are
    // stored and the new place after.
    invalidate(r, true);
    *a = new_a;
    *b = new_b;
    invalidate(r, false);
    if (r->hwnd)
        UpdateWindow(r->hwnd);
}

void show(obthis* s, CTLDATA* r, bool on, bool write)
{
    // An unchanged state returns early, so neither the object's field nor the screen is touched.
    if (!r || visible(r) == on)
        return;
    if (write && r->object && s)
        set_object_long_field(r->object, kVisibleField, on ? 1 : 0);
    if (on)
        r->style |= WS_VISIBLE;
    else
        r->style &= ~WS_VISIBLE;
    // Hiding erases the background to remove the old pixels; showing only paints over it.
    // invalidate() ignores visibility, so it still works once the style bit is cleared.
    invalidate(r, !on);
    if (r->hwnd)
        UpdateWindow(r->hwnd);
}

}  // namespace

}  // namespace qw::windows

using namespace qw::windows;

extern "C" {

void QWAPI FN_DrawLine(CTLDATA* record, HDC dc)
{
    if (!record || !dc)
        return;
    bool made = false;
    HPEN pen = make_pen(record, &made);
    HGDIOBJ old_pen = SelectObject(dc, pen);
    const POINT points[2] = {{record->x, record->y}, {record->width, record->height}};
    Polyline(dc, points, 2);
    // The pen must be out of the device context before DeleteObject can free it.
    SelectObject(dc, old_pen);
    if (made)
        DeleteObject(pen);
}

void QWAPI FN_DrawRectangle(CTLDATA* record, HDC dc)
{
    if (!record || !dc)
        return;
    const unsigned long fill = static_cast<unsigned long>(word(record, kFillColour));
    const unsigned long line = static_cast<unsigned long>(word(record, kLineColour));
    const long pattern = word(record, kFillPattern);
    HBRUSH brush = nullptr;
    bool brush_made = false;
    int saved_mode = 0;
    COLORREF saved_background = 0;
    if (pattern == 0) {
        if (!transparent(fill)) {
            brush = CreateSolidBrush(FN_ColorResolve(fill));
            brush_made = brush != nullptr;
        }
    } else {
        if (!transparent(line)) {
            // Patterns count from 1 and GDI hatch styles from 0, so pattern 1 becomes style 0,
            // horizontal lines. The hatch is drawn in the line colour.
            brush = CreateHatchBrush(static_cast<int>(pattern - 1), FN_ColorResolve(line));
            brush_made = brush != nullptr;
        }
        // The gaps of the hatch show the fill colour.
        saved_mode = SetBkMode(dc, transparent(fill) ? TRANSPARENT : OPAQUE);
        if (!transparent(fill))
            saved_background = SetBkColor(dc, FN_ColorResolve(fill));
    }
    // The null brush leaves the interior unpainted, so whatever lies beneath the shape shows
    // through.
    if (!brush)
        brush = static_cast<HBRUSH>(GetStockObject(NULL_BRUSH));
    bool pen_made = false;
    HPEN pen = make_pen(record, &pen_made);
    HGDIOBJ old_pen = SelectObject(dc, pen);
    HGDIOBJ old_brush = SelectObject(dc, brush);
    const long right = record->x + record->width, bottom = record->y + record->height;
    switch (code_of(record)) {
    case FN_CLASS_OVAL:
        Ellipse(dc, record->x, record->y, right, bottom);
        break;
    case FN_CLASS_ROUND_RECTANGLE:
        // RoundRect takes the corner width first, though class data stores the height first.
        RoundRect(dc, record->x, record->y, right, bottom, word(record, kCornerWidth),
                  word(record, kCornerHeight));
        break;
    default:
        Rectangle(dc, record->x, record->y, right, bottom);
        break;
    }
    SelectObject(dc, old_brush);
    SelectObject(dc, old_pen);
    // Repeats the conditions under which the mode and colour were saved; otherwise the saved
    // values are just their initial zeros.
    if (pattern != 0) {
        SetBkMode(dc, saved_mode);
        if (!transparent(fill))
            SetBkColor(dc, saved_background);
    }
    if (brush_made)
        DeleteObject(brush);
    if (pen_made)
        DeleteObject(pen);
}

void QWAPI FN_DrawObjPaintAll(HWND window, HDC dc)
{
    CTLDATA* parent = FN_CtlFromHwnd(window);
    if (!parent || !dc)
        return;
    for (CTLDATA* r = parent->first_child; r; r = r->next_sibling) {
        // With no window to hide, the style bit is the only thing that keeps a hidden object from
        // being painted.
        if (!is_drawing(r) || !visible(r))
            continue;
        if (code_of(r) == FN_CLASS_LINE)
            FN_DrawLine(r, dc);
        else
            FN_DrawRectangle(r, dc);
    }
}

void QWAPI FN_DrawObjShiftAll(HWND window, long horizontal, long distance)
{
    CTLDATA* parent = FN_CtlFromHwnd(window);
    if (!parent || distance == 0)
        return;
    for (CTLDATA* r = parent->first_child; r; r = r->next_sibling) {
        if (!is_drawing(r) || !visible(r))
            continue;
        invalidate(r, true);
        const bool line = code_of(r) == FN_CLASS_LINE;
        if (horizontal) {
            r->x += distance;
            // A line's end point is absolute and must travel along, while a shape's width is an
            // extent and stays. Shifting by -16, x 40 and width 90 become 24 and 74 for a line,
            // but 24 and 90 for a rectangle.
            if (line)
                r->width += distance;
        } else {
            r->y += distance;
            if (line)
                r->height += distance;
        }
        // The object's fields are not written and no immediate repaint is forced; the areas wait
        // for the window's next paint.
        invalidate(r, false);
    }
}

void QWAPI FN_DrawObjInvalidate(CTLDATA* record, long erase)
{
    if (record)
        invalidate(record, erase != 0);
}

void QWAPI FN_DrawObjShow(obthis* s, CTLDATA* record, long write) { show(s, record, true, write != 0); }

void QWAPI FN_DrawObjHide(obthis* s, CTLDATA* record, long write) { show(s, record, false, write != 0); }

void QWAPI FN_DrawObjMove(obthis* s, CTLDATA* record, long x, long y, long write)
{
    if (!record)
        return;
    // Moving a line moves only its begin point: a line from 10,10 to 50,10 moved to 20,30 then
    // runs from 20,30 to 50,10.
    const unsigned long field = code_of(record) == FN_CLASS_LINE ? kLineBeginField : kShapeXField;
    place(s, record, &record->x, &record->y, x, y, field, write != 0);
}

void QWAPI FN_DrawObjResize(obthis* s, CTLDATA* record, long width, long height, long write)
{
    if (!record)
        return;
    // For a line, the width and height passed in are the new end point's coordinates.
    const unsigned long field = code_of(record) == FN_CLASS_LINE ? kLineEndField : kShapeWidthField;
    place(s, record, &record->width, &record->height, width, height, field, write != 0);
}

}  // extern "C"
