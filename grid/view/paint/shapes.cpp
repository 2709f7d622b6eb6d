/* The shapes: ellipses, rectangles and round rectangles in their object rectangle, and lines
 * between their two (slid) ends, each with its pen, background and brush from the caches.
 * Relies on the dispatch's object rectangle and update test, geometry, sliding and the caches. */
#include "grid/view/view.h"

namespace {

RF_GOB_SHAPE* shapeOf(RF_GOB* object) { return static_cast<RF_GOB_SHAPE*>(object->part); }

/* The rectangle of a closed shape with its pen, background and brush selected; false when it
 * misses the update region. */
bool prepareShape(RF_INSTANCE* grid, RF_PAINT_CONTEXT* context, RF_GOB* object, RF_OBJECT_BOX* box)
{
    RF_GOB_SHAPE* shape = shapeOf(object);
    if (!shape || !rfObjectBox(grid, context, object, 0, box))
        return false;
    rfSelectPen(grid, &shape->pen, context);
    rfSetBackground(grid, &object->background, context);
    rfSelectBrush(grid, &shape->brush, context);
    return true;
}

/* A line end moved as its partner slid: the slid value of the end the slide is computed for, and
 * the other end by the same amount. */
void slideEnds(int32_t* a, int32_t* b, int32_t slid_of_smaller)
{
    if (*b < *a) {
        *a += slid_of_smaller - *b;
        *b = slid_of_smaller;
    } else {
        *b += slid_of_smaller - *a;
        *a = slid_of_smaller;
    }
}

} // namespace

void rfDrawEllipseObject(RF_INSTANCE* grid, RF_PAINT_CONTEXT* context, RF_GOB* object)
{
    RF_OBJECT_BOX box;
    if (prepareShape(grid, context, object, &box))
        Ellipse(context->hdc, box.inner.left, box.inner.top, box.inner.right, box.inner.bottom);
}

void rfDrawRectangleObject(RF_INSTANCE* grid, RF_PAINT_CONTEXT* context, RF_GOB* object)
{
    RF_OBJECT_BOX box;
    if (prepareShape(grid, context, object, &box))
        Rectangle(context->hdc, box.inner.left, box.inner.top, box.inner.right, box.inner.bottom);
}

void rfDrawRoundRectObject(RF_INSTANCE* grid, RF_PAINT_CONTEXT* context, RF_GOB* object)
{
    RF_OBJECT_BOX box;
    if (!prepareShape(grid, context, object, &box))
        return;
    RF_GOB_SHAPE* shape = shapeOf(object);
    const int w = static_cast<int16_t>(rfAttrForRow(grid, shape->ellipse_width));
    const int h = static_cast<int16_t>(rfAttrForRow(grid, shape->ellipse_height));
    RoundRect(context->hdc, box.inner.left, box.inner.top, box.inner.right, box.inner.bottom, w, h);
}

void rfDrawLineObject(RF_INSTANCE* grid, RF_PAINT_CONTEXT* context, RF_GOB* object)
{
    RF_GOB_SHAPE* shape = shapeOf(object);
    if (!shape)
        return;
    const int32_t row = grid->eval_row;
    int32_t x1 = rfAttrForRow(grid, shape->x1), x2 = rfAttrForRow(grid, shape->x2);
    int32_t y1 = rfAttrForRow(grid, shape->y1), y2 = rfAttrForRow(grid, shape->y2);
    /* rfObjectX and rfObjectY slide the smaller end (the attribute value without the flags) */
    slideEnds(&x1, &x2, rfObjectX(grid, object, context, row));
    slideEnds(&y1, &y2, rfObjectY(grid, object, context, row));
    const int wx1 = static_cast<int16_t>(rfObjXToWindow(grid, context->pane, x1, 1));
    const int wx2 = static_cast<int16_t>(rfObjXToWindow(grid, context->pane, x2, 1));
    const int wy1 = static_cast<int16_t>(rfObjYToWindow(grid, context->band, context->row_offset + y1, 1));
    const int wy2 = static_cast<int16_t>(rfObjYToWindow(grid, context->band, context->row_offset + y2, 1));
    const RECT bounds{(wx1 < wx2 ? wx1 : wx2) - 1, (wy1 < wy2 ? wy1 : wy2) - 1, (wx1 < wx2 ? wx2 : wx1) + 1,
                      (wy1 < wy2 ? wy2 : wy1) + 1};
    if (!rfRectMeetsUpdate(grid, context, &bounds))
        return;
    rfSelectPen(grid, &shape->pen, context);
    rfSetBackground(grid, &object->background, context);
    MoveToEx(context->hdc, wx1, wy1, nullptr);
    LineTo(context->hdc, wx2, wy2);
}
