/* Rows under a window y, the page records of the page table (at the current print or preview
 * position, and by row), the report's width and its pages across, and the mapping between the
 * display lines of an n-up detail band and data rows. Relies on the layout's line records and
 * page table and on the object walk. */
#include "grid/data/data.h"
#include "grid/view/view.h"

namespace qw::grid::view {
namespace {

constexpr uint16_t kNoColumn = 65535;

RF_GOB_COLUMN* columnOf(RF_GOB* o)
{
    return o && o->kind == RF_KIND_COLUMN ? static_cast<RF_GOB_COLUMN*>(o->part) : nullptr;
}

/* The group breaks a row's line record holds (null without groups). */
const RF_GROUP_BREAK* breakOf(RF_INSTANCE* g, int32_t row)
{
    RF_LINE_RECORD* line = rfLayoutLine(g, row);
    return line ? static_cast<const RF_GROUP_BREAK*>(line->group_break) : nullptr;
}

int perLine(const RF_INSTANCE* g) { return g->rows_per_detail > 1 ? g->rows_per_detail : 1; }

RF_PAGE* pages(RF_INSTANCE* g) { return static_cast<RF_PAGE*>(g->page_table); }

/* Bisection over the records by a key of the record that ascends with the index: the first record
 * for which below(record) is false and holds(record) is true. */
template <class Below, class Holds>
RF_PAGE* bisect(RF_INSTANCE* g, Below below, Holds holds)
{
    RF_PAGE* table = pages(g);
    if (!table || g->page_table_last < 0)
        return nullptr;
    int32_t low = 0, high = g->page_table_last;
    while (low < high) {
        const int32_t mid = low + (high - low) / 2;
        if (below(table[mid]))
            low = mid + 1;
        else
            high = mid;
    }
    return holds(table[low]) ? &table[low] : nullptr;
}

/* The physical page (from 1) a row starts on: page numbers that restart at a group, and a row
 * taller than a page, would make the count of the records' spans disagree with the position. */
int32_t pageOfRow(RF_INSTANCE* g, int32_t row)
{
    RF_LINE_RECORD* line = rfLayoutLine(g, row);
    return line ? line->absolute_page : 0;
}

struct WidthWalk {
    int32_t right;
};

int32_t widestObject(RF_INSTANCE* g, RF_GOB* o, void* data)
{
    auto* w = static_cast<WidthWalk*>(data);
    if (o->kind == RF_KIND_CROSSTAB || (o->flags & RF_GOBF_SIZETODISPLAY) || !rfObjectVisible(g, o))
        return 0;
    int32_t right;
    if (o->kind == RF_KIND_LINE) {
        auto* s = static_cast<RF_GOB_SHAPE*>(o->part);
        const int32_t x1 = s ? rfAttrForRow(g, s->x1) : 0, x2 = s ? rfAttrForRow(g, s->x2) : 0;
        right = x1 > x2 ? x1 : x2;
    } else {
        right = rfAttrForRow(g, o->x) + rfAttrForRow(g, o->width);
    }
    if (right > w->right)
        w->right = right;
    return 0;
}

/* The grid whose pages a grid prints on: a nested child's top grid (children keep no page table
 * of their own; their rows run on over the top grid's pages), else the grid itself. */
RF_INSTANCE* pageOwner(RF_INSTANCE* g)
{
    for (int depth = 0; g && rfIsNestedChild(g) && depth < 64; ++depth) {
        auto* p = static_cast<RF_NEST_PLACEMENT*>(g->nest_placement);
        if (!p || !p->parent)
            break;
        g = p->parent;
    }
    return g;
}

} // namespace
} // namespace qw::grid::view

using namespace qw::grid::view;

int32_t rfRowAtY(RF_INSTANCE* g, int, int y)
{
    RF_DEFINITION* d = g->definition;
    const int32_t rows = rfPrimaryRowCount(g);
    if (!d || rows <= 0)
        return -1;
    const int32_t first = d->first_visible_row < 0 ? 0 : d->first_visible_row;
    const int32_t last = d->last_visible_row < first ? first : d->last_visible_row;
    const int32_t headers = g->header_bands ? g->detail_band->rect.top : 0;
    if (y < 0 || y < headers)
        return first;
    if (y >= g->client_height || (g->footer_band && y >= g->footer_band->rect.top && g->footer_band->rect.bottom >
                                                                                      g->footer_band->rect.top))
        return last;
    const int32_t band = rfBandDeviceHeight(g, g->detail_band);
    const bool own = (g->detail_band && g->detail_band->height_autosize) || (g->view_flags2 & RF_VIEW2_OWN_HEIGHTS);
    for (int32_t r = last; r >= first; --r) {
        RF_LINE_RECORD* line = rfLayoutLine(g, r);
        if (!line)
            continue;
        const int32_t top = rfObjYToWindow(g, g->detail_band, line->y, 0);
        if (top > y)
            continue;
        const int32_t bottom = top + (own ? line->height : band);
        if (y <= bottom)
            return r;
        /* in the band space after the row: the trailers of the groups that end with it, innermost
         * first, then the headers of the groups that start with the next row, outermost first */
        int32_t at = bottom;
        const RF_GROUP_BREAK* ends = breakOf(g, r);
        if (ends && ends->ends) {
            RF_GROUP* innermost = g->groups;
            while (innermost && innermost->next)
                innermost = innermost->next;
            for (RF_GROUP* grp = innermost; grp; grp = grp->prev) {
                at += rfBandDeviceHeight(g, grp->trailer_band);
                if (y <= at)
                    return r;
                if (grp == ends->ends)
                    break;
            }
        }
        const RF_GROUP_BREAK* starts = r + 1 < rows ? breakOf(g, r + 1) : nullptr;
        if (starts && starts->starts)
            for (RF_GROUP* grp = starts->starts; grp; grp = grp->next) {
                at += rfBandDeviceHeight(g, grp->header_band);
                if (y <= at)
                    return r + 1;
            }
        return r;
    }
    return first;
}

RF_PAGE* rfFindPageRecord(RF_INSTANCE* g)
{
    if (!g || !g->page_table || g->page_table_last < 0)
        return nullptr;
    const bool printing = (g->view_flags & RF_VIEW_PRINTING) != 0;
    if ((g->view_flags & RF_VIEW_LAYOUT_OWED) && !printing)
        return pages(g);
    RF_PAGE* found;
    if (printing) {
        const int columns = g->pages_across > 1 ? g->pages_across : 1;
        const int32_t height = g->page_height / columns;
        if (height <= 0)
            return nullptr; /* no page can be told from a position without a page height */
        const int32_t wanted = (g->vscroll_y + g->page_offset_y) / height + 1;
        found = bisect(
            g, [&](const RF_PAGE& p) { return pageOfRow(g, p.first_row) + p.page_span <= wanted; },
            [&](const RF_PAGE& p) { return pageOfRow(g, p.first_row) <= wanted; });
    } else {
        /* preview names its record by index */
        const int32_t index = g->preview_page < 0 ? 0 : g->preview_page;
        found = &pages(g)[index > g->page_table_last ? g->page_table_last : index];
    }
    if (!found)
        return nullptr;
    g->preview_page = static_cast<int32_t>(found - pages(g));
    if (g->definition) {
        g->definition->first_visible_row = found->first_row;
        g->definition->last_visible_row = found->last_row;
    }
    if (rfIsNestedChild(g)) {
        if (rfPrimaryRowCount(g) <= 0) {
            g->vscroll_y = 0;
        } else if (!g->groups) {
            RF_LINE_RECORD* line = rfLayoutLine(g, found->first_row);
            g->vscroll_y = line ? line->y : 0;
        } else if (!printing) {
            int64_t y = static_cast<int64_t>(found->top_y) * (g->screen_dpi_y ? g->screen_dpi_y : 96) /
                        (g->device_dpi_y ? g->device_dpi_y : 96);
            if (g->print_zoom_percent)
                y = y * g->print_zoom_percent / 100;
            g->vscroll_y = static_cast<int32_t>(y);
        } else {
            RF_LINE_RECORD* line = rfLayoutLine(g, found->first_row);
            g->vscroll_y = (line ? line->y : 0) - rfUnitsToDeviceY(g, static_cast<int32_t>(g->group_headers_height));
        }
    }
    return found;
}

RF_PAGE* rfPrintPageOfRow(RF_INSTANCE* g, int32_t row)
{
    if (!g || row < 0)
        return nullptr;
    return bisect(
        g, [&](const RF_PAGE& p) { return p.last_row < row; },
        [&](const RF_PAGE& p) { return p.first_row <= row && row <= p.last_row; });
}

int32_t rfCurrentPrintPage(RF_INSTANCE* g, int absolute)
{
    g = pageOwner(g);
    RF_PAGE* table = g ? pages(g) : nullptr;
    if (!table || g->page_table_last < 0)
        return 0;
    const RF_PAGE* record;
    int32_t sheet;
    if (g->view_flags & RF_VIEW_PRINTING) {
        const int columns = g->pages_across > 1 ? g->pages_across : 1;
        const int32_t height = g->page_height / columns;
        if (height <= 0)
            return 0;
        /* the physical page (from 0) at the position, and the record whose pages hold it */
        const int32_t wanted = (g->vscroll_y + g->page_offset_y) / height;
        record = bisect(
            g, [&](const RF_PAGE& p) { return p.pages_before + p.page_span <= wanted; },
            [&](const RF_PAGE& p) { return p.pages_before <= wanted; });
        if (!record)
            return 0;
        sheet = wanted - record->pages_before;
    } else if (g->view_flags & RF_VIEW_PRINT_PREVIEW) {
        const int32_t index = g->preview_page < 0 ? 0 : g->preview_page;
        record = &table[index > g->page_table_last ? g->page_table_last : index];
        sheet = g->preview_sub_page;
    } else {
        return 0;
    }
    const int32_t span = record->page_span > 1 ? record->page_span : 1;
    sheet = sheet < 0 ? 0 : sheet >= span ? span - 1 : sheet;
    return (absolute ? record->pages_before : record->pages_before_in_group) + sheet + 1;
}

int32_t rfPrintPageCount(RF_INSTANCE* g, int32_t row)
{
    /* a nested child counts the pages of the report it is printed in */
    if (RF_INSTANCE* top = pageOwner(g); top != g) {
        g = top;
        row = -1;
    }
    if (!g || !pages(g) || g->page_table_last < 0)
        return 0;
    if (row < 0)
        return g->last_page_index + 1;
    const RF_PAGE* record = rfPrintPageOfRow(g, row);
    return record ? record->pages_before_in_group + (record->page_span > 1 ? record->page_span : 1) : 1;
}

namespace {
/* The grid whose pages a nested child is printed on: its parent report; else the grid itself. */
RF_INSTANCE* pageMeasuringGrid(RF_INSTANCE* g)
{
    if (auto* placement = static_cast<RF_NEST_PLACEMENT*>(g->nest_placement))
        if (rfIsNestedChild(g) && placement->parent)
            return placement->parent;
    return g;
}
} // namespace

int32_t rfCurrentPageAcross(RF_INSTANCE* g, int32_t* count_out)
{
    RF_INSTANCE* m = pageMeasuringGrid(g);
    const bool preview = (g->view_flags & RF_VIEW_PRINT_PREVIEW) != 0;
    const bool printer = m->laid_out_for_printer != 0;
    int32_t width = 0;
    int16_t pages = 1;
    rfHorzPageMetrics(g, nullptr, &width, &pages);
    const int32_t count = preview || printer ? pages : 1;
    int32_t across = 1;
    if (preview)
        across = count > 1 && m->preview_scroll_x != 0 && width > 0 ? m->preview_scroll_x / width + 1 : 1;
    else if (printer)
        across = m->print_across_index + 1;
    if (count_out)
        *count_out = count;
    return across;
}

void rfHorzPageMetrics(RF_INSTANCE* g, int32_t* total_out, int32_t* page_out, int16_t* count_out)
{
    RF_INSTANCE* grid = pageMeasuringGrid(g);
    const int32_t total = rfUnitsToDeviceX(g, g->content_width);
    int32_t page;
    if (grid->view_flags & RF_VIEW_PRINT_PREVIEW)
        page = grid->page_width - grid->page_origin_x - grid->page_margin_right;
    else
        page = grid->client_width - ((grid->view_flags & RF_VIEW_PRINTING) ? grid->page_origin_x : 0);
    int16_t count;
    if (grid->pages_across > 1 || page <= 0 || g->presentation_style == RF_STYLE_LABEL)
        count = 1;
    else
        count = static_cast<int16_t>(total / page + (total % page ? 1 : 0));
    if (count < 1)
        count = 1;
    if (total_out)
        *total_out = total;
    if (page_out)
        *page_out = page;
    if (count_out)
        *count_out = count;
}

void rfComputeReportWidth(RF_INSTANCE* g)
{
    g->content_width = 0;
    WidthWalk w{0};
    rfForEachObject(g, &w, widestObject, 0);
    g->content_width = rfUnitsToGridX(g, w.right);
}

void rfGridCellToRow(RF_INSTANCE* g, int32_t display_row, int tab_index, int32_t* row, int* column)
{
    RF_DEFINITION* d = g->definition;
    if (tab_index == kNoColumn || !d || !d->tab_columns || tab_index < 0 || tab_index > d->column_object_count) {
        *row = display_row;
        *column = tab_index;
        return;
    }
    RF_GOB_COLUMN* part = columnOf(d->tab_columns[tab_index]);
    if (perLine(g) < 2 || !part) {
        *row = display_row;
        *column = part ? part->column : tab_index;
        return;
    }
    *row = display_row + part->row_in_detail;
    *column = part->column;
}

int rfRowToGridCell(RF_INSTANCE* g, int32_t row, int column, int32_t* line_row, int* tab_index)
{
    const int n = perLine(g);
    if (n < 2 || column == kNoColumn) {
        *line_row = row;
        *tab_index = column;
        return 1;
    }
    const int32_t k = row % n;
    *line_row = row - k;
    *tab_index = 0;
    RF_DEFINITION* d = g->definition;
    if (!d || !d->tab_columns)
        return 0;
    for (int i = 0; i <= d->column_object_count; ++i) {
        RF_GOB_COLUMN* part = columnOf(d->tab_columns[i]);
        if (part && part->column == column && part->row_in_detail == k) {
            *tab_index = i;
            return 1;
        }
    }
    return 0;
}
