/* Objects whose content another component draws: OLE objects (an OLE control draws its
 * presentation) and table blobs (the OLE object of a blob column). This fixes their rectangles
 * (also the one of objects shown the size of the display), borders, update tests and the guard
 * against drawing one object twice at a time. Relies on the paint half of this folder, the OLE
 * presentation's entries and qwcore's control objects. */
#include <string.h>

#include "ole/ole.h"
#include "grid/view/paint/cells.h"

using namespace qw::grid::view;

namespace {

constexpr size_t kInplaceRecordBytes = 46;


void objectRect(RF_INSTANCE* g, RF_PAINT_CONTEXT* c, RF_GOB* o, RECT* r)
{
    const int32_t row = g->eval_row;
    r->left = rfObjXToWindow(g, c->pane, rfObjectX(g, o, c, row), 1);
    r->right = r->left + static_cast<int16_t>(rfAttrForRow(g, o->width));
    r->top = rfObjYToWindow(g, c->band, c->row_offset + rfObjectY(g, o, c, row), 1);
    r->bottom = r->top + static_cast<int16_t>(rfObjectHeight(g, o, c, row, 1));
}

} // namespace

void rfSizeToDisplayRect(RF_INSTANCE* g, RF_PAINT_CONTEXT* c, int ole, RECT* r)
{
    const int ox = g->page_origin_x, oy = g->page_origin_y;
    const int cw = g->client_width, ch = g->client_height;
    if ((g->view_flags2 & RF_VIEW2_NESTED_CHILD) && g->nest_placement) {
        *r = static_cast<RF_NEST_PLACEMENT*>(g->nest_placement)->placement_rect;
    } else if (g->view_flags & RF_VIEW_PRINT_PREVIEW) {
        r->left = rfObjXToWindow(g, c->pane, 0, 1);
        r->top = rfObjYToWindow(g, c->band, 0, 1);
        r->right = r->left + g->page_width - g->page_margin_right - ox;
        r->bottom = r->top + g->page_height - g->page_margin_bottom - oy;
    } else if (g->split_x && !c->pane) {
        *r = RECT{ox, oy, ox + g->split_x, ole ? oy + ch : ch};
    } else if (g->split_x) {
        /* the right pane begins past the split bar */
        const int right_pane = ox + g->split_x + (5 * GetSystemMetrics(SM_CXFRAME)) / 4 - 1;
        *r = RECT{right_pane, oy, ole ? right_pane + cw : cw, ole ? oy + ch : ch};
    } else {
        *r = RECT{ox, oy, ox + cw, oy + ch};
    }
}

void rfDrawOleObject(RF_INSTANCE* g, RF_PAINT_CONTEXT* c, RF_GOB* o)
{
    auto* part = static_cast<RF_GOB_OLE*>(o->part);
    if (!part)
        return;
    const bool to_display = (o->flags & RF_GOBF_SIZETODISPLAY) != 0;
    RECT r;
    if (to_display)
        rfSizeToDisplayRect(g, c, 1, &r);
    else
        objectRect(g, c, o, &r);
    if (!to_display) {
        const auto border = static_cast<int16_t>(rfAttrForRow(g, o->border));
        RECT outer;
        rfRectWithBorder(g, border, &r, &outer);
        if (!rfRectMeetsUpdate(g, c, &outer))
            return;
        if (border)
            rfDrawBorder(g, c, o, &r, border, nullptr);
    }
    if (!rfRectMeetsUpdate(g, c, &r) || (part->ole_flags & (RF_OLEF_DRAWING | RF_OLEF_DESTROYING)))
        return;
    if (!g->ole_inplace) {
        g->ole_inplace = qwstg_alc(g->stg, kInplaceRecordBytes, g->stg_pool);
        if (g->ole_inplace)
            memset(g->ole_inplace, 0, kInplaceRecordBytes);
    }
    part->ole_flags |= RF_OLEF_DRAWING;
    if (void* control = rfOleObjectControl(g, o, g->eval_row, &r)) {
        int has_binary = 0;
        QWROI_ControlHasBinary(control, &has_binary);
        if (has_binary) {
            QWROI_DRAW_RECORD record{};
            record.dc = c->hdc;
            record.rect = r;
            record.window = record.window_again = g->hwnd;
            QWROI_ControlShow(control, &record);
        }
        if (part->range && part->target)
            rfOleControlsDestroy(g, o, 1);
    }
    if (rfIsInstance(g))
        part->ole_flags &= ~RF_OLEF_DRAWING;
}

void rfDrawTableBlobObject(RF_INSTANCE* g, RF_PAINT_CONTEXT* c, RF_GOB* o)
{
    EvalRowScope scope(g);
    RF_OBJECT_BOX box;
    if (!rfObjectBox(g, c, o, 1, &box))
        return;
    if (!rfObjectBorderThenContent(g, c, o, &box))
        return;
    rfOleBlobPaint(g, c, g->eval_row, o);
}
