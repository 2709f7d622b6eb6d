/* The column layout of a grid-style (or crosstab) report nested in another grid: where the child
 * starts in its parent (never left of the given start), its column strips laid out on the top
 * grid's page width, the room of the report's border added to its width, and the width carried
 * out to every composite grid it is nested in. Relies on the column regions (regions.cpp), the
 * nested children's placement (paint/nested_reports.cpp) and the nest records of the data side. */
#include <algorithm>

#include "grid/data/data.h"
#include "grid/view/view.h"

namespace {


RF_NEST_PLACEMENT* placementOf(RF_INSTANCE* g)
{
    return rfIsNestedChild(g) ? static_cast<RF_NEST_PLACEMENT*>(g->nest_placement) : nullptr;
}

/* The grid a nesting starts from. */
RF_INSTANCE* topOf(RF_INSTANCE* g)
{
    for (int depth = 0; depth < 1000; ++depth) {
        RF_NEST_PLACEMENT* p = placementOf(g);
        if (!p || !p->parent)
            break;
        g = p->parent;
    }
    return g;
}

/* The usable width of a page strip, as the column layout of the top grid has it. */
int32_t pageWidth(const RF_INSTANCE* top)
{
    if (top->view_flags & RF_VIEW_PRINT_PREVIEW)
        return top->page_width - top->page_margin_right - top->page_origin_x;
    return top->client_width - ((top->view_flags & RF_VIEW_DEVICE_SCALING) ? top->page_origin_x : 0);
}

/* The room the report's border takes beside the child. */
int32_t borderAllowance(int16_t style)
{
    switch (style) {
    case 1: return 8;
    case 3: return 2 * GetSystemMetrics(SM_CXFRAME);
    case 5:
    case 6: return 4;
    default: return 2;
    }
}

/* The width of the first strip that takes room, device units; 0 when there is none. */
int32_t firstStripWidth(RF_REGION_LIST* list)
{
    for (int i = 0; i < list->count; ++i) {
        const int32_t w = rfRegionEntryWidth(list, i);
        if (w > 0 && !rfRegionColumnHidden(list->owner, list->entries[i].column))
            return w;
    }
    return 0;
}

} // namespace

int32_t rfNestedGridColumnsLayout(RF_INSTANCE* grid, RF_GOB* report, int32_t start_x)
{
    if (!grid || !report || report->kind != RF_KIND_REPORT)
        return 0;
    RF_INSTANCE* child = rfNestResolve(grid, grid->eval_row, report);
    if (!child)
        return 0;
    const int32_t row = grid->eval_row;
    RF_NEST_PLACEMENT* p = rfNestPlaceChild(grid, report, child, row);
    if (!p) {
        rfNestRelease(child);
        return 0;
    }
    RF_INSTANCE* top = topOf(grid);
    const int32_t page = pageWidth(top);
    const bool paged = (top->view_flags & (RF_VIEW_PRINT_PREVIEW | RF_VIEW_DEVICE_SCALING)) != 0;
    /* from the report's own x each time: an x this layout stored before may be a page move */
    RF_NEST_PLACEMENT* outer = placementOf(grid);
    int32_t x = std::max(rfAttrForRow(grid, report->x) + (outer ? outer->x_offset : 0), start_x);
    const int32_t remainder = page > 0 ? start_x % page : 0;
    const int32_t allowance = borderAllowance(static_cast<int16_t>(rfAttrForRow(grid, report->border)));

    const int16_t style = child->presentation_style;
    auto* list = static_cast<RF_REGION_LIST*>(child->region_list);
    if ((style == RF_STYLE_GRID || style == RF_STYLE_CROSSTAB) && list) {
        /* the strips on the top grid's page; on paper the first one begins where the start lies
         * in its page, and one that does not fit there moves the report to the next page */
        child->page_width = top->page_width;
        child->page_margin_right = top->page_margin_right;
        rfRegionListLayout(list);
        if (paged && page > 0 && remainder > 0 && remainder + firstStripWidth(list) > page)
            x = x - x % page + page;
        child->content_width += rfUnitsToGridX(child, allowance);
    }

    /* every composite further out is at least as wide as the child reaches */
    if (style != RF_STYLE_GRAPH && style != RF_STYLE_OLE) {
        const int32_t reach = rfUnitsToDeviceX(child, child->content_width) + x;
        for (RF_INSTANCE* a = grid; a; a = placementOf(a) ? placementOf(a)->parent : nullptr) {
            if (a->presentation_style == RF_STYLE_COMPOSITE) {
                const int32_t from = placementOf(a) ? placementOf(a)->x_offset : 0;
                a->content_width = std::max(a->content_width, rfUnitsToGridX(a, reach - from));
            }
            if (!placementOf(a))
                break;
        }
    }
    /* kept for the row, so that its draws and measures place the child there too */
    p->x_offset = x;
    if (int32_t* words = rfNestLayoutWords(grid, row, report)) {
        words[RF_NESTW_FLAGS] |= RF_NESTW_HAS_X;
        words[RF_NESTW_X] = x;
    }
    rfNestRelease(child);
    return x;
}
