/* The page functions PAGE, PAGEABS and PAGECOUNT, the horizontal PAGEACROSS and PAGECOUNTACROSS,
 * and ROWHEIGHT, read from the layout state the presentation keeps in the grid and in each row's
 * line record. During an export a page means something else: one page for a text export, a run
 * of rows per page for the HTML generation, the last row's page for the XSL-FO writer.
 * While the grid is printed or previewed the pages are the presentation's print pages (its page
 * records and the page printed or shown now); without them such a grid counts one page. On the
 * screen a page is what the window's detail area shows, the page the layout numbers the rows by;
 * a grid whose rows are taller than the window scrolls by pixels within a row, and then every
 * screen page is one row. */
#include <math.h>
#include "grid/expr/eval/eval_internal.h"

namespace qw::grid::eval {
namespace {

/* The rich-text control's current page and page count. */
constexpr UINT kRichTextPage = 0xBEF;
constexpr UINT kRichTextPageCount = 0xBC2;
constexpr int kRichTextStyle = 7;

int32_t rowCount(const RF_EVAL_CONTEXT* c) { return c->source ? c->source->buffers[RF_PRIMARY].count : 0; }

/* The HTML generation's rows per page; 0 for no paging. */
int32_t htmlRowsPerPage(const RF_INSTANCE* g)
{
    const RF_ATTR_VALUE* size = g->htmlgen ? g->htmlgen->page_size : nullptr;
    int32_t n = size ? size->raw_value : 0;
    return n == -1 ? 0 : n;
}

bool printLayout(const RF_INSTANCE* g)
{
    return g->laid_out_for_printer || (g->view_flags & RF_VIEW_PRINT_PREVIEW);
}

/* Every screen page shows one row: the rows are taller than the window. */
bool rowPerPage(const RF_INSTANCE* g) { return (g->view_flags & RF_VIEW_PIXEL_SCROLL) != 0; }

/* The height of a screen page in device units (0 without a window's detail area). */
int32_t screenPageHeight(const RF_INSTANCE* g) { return g->detail_area_height > 0 ? g->detail_area_height : 0; }

const RF_LINE_RECORD* line(const RF_EVAL_CONTEXT* c, int32_t row) { return lineOf(c, rowAt(c, row)); }

/* A count of newspaper-column pages as printed pages: divided by the columns, rounded up. */
double perColumns(const RF_INSTANCE* g, int32_t pages)
{
    const int columns = g->pages_across > 1 ? g->pages_across : 1;
    const int32_t printed = (pages + columns - 1) / columns;
    return printed < 1 ? 1 : printed;
}

/* With RESETPAGECOUNT on the first group level, the first row at or after the context row where
 * an instance of a level that restarts the count ends (the last row when none does); else -1. */
int32_t countReferenceRow(const RF_EVAL_CONTEXT* c)
{
    RF_INSTANCE* g = c->grid;
    const int32_t count = rowCount(c);
    if (!g->groups || !g->groups->resetpagecount || count == 0)
        return -1;
    int32_t r = c->row < 0 ? 0 : c->row;
    for (; r < count - 1; ++r) {
        const RF_LINE_RECORD* l = line(c, r);
        auto* b = l ? static_cast<const RF_GROUP* const*>(l->group_break) : nullptr;
        const RF_GROUP* ends = b ? b[2] : nullptr;
        bool resets = false;
        for (const RF_GROUP* grp = ends; grp && !resets; grp = grp->next)
            resets = grp->resetpagecount;
        if (resets)
            break;
    }
    return r;
}

/* A row's screen page from the layout: its page number when pagination gave it one, else from
 * its position. On the screen only a grid with groups breaks its rows into pages (and is laid
 * out again when its window changes height); the rows of any other lie one below the other, and
 * the window's pages are found from their positions. */
double layoutPage(const RF_EVAL_CONTEXT* c, int32_t row, bool absolute, int extra)
{
    const RF_LINE_RECORD* l = line(c, row);
    if (!l)
        return 1;
    int32_t page = absolute ? l->absolute_page : l->page;
    if (page && c->grid->groups)
        return page;
    return l->y / screenPageHeight(c->grid) + extra;
}

double pageCount(const RF_EVAL_CONTEXT* c)
{
    RF_INSTANCE* g = c->grid;
    int32_t count = rowCount(c);
    if (g->export_flags & RF_EXPORTF_TEXT)
        return 1;
    if (g->export_flags & RF_EXPORTF_HTML) {
        int32_t per_page = htmlRowsPerPage(g);
        return count > 0 && per_page > 0 ? (count + per_page - 1) / per_page : 1;
    }
    if (g->export_flags & RF_EXPORTF_XSLFO) {
        const RF_LINE_RECORD* l = count > 0 ? line(c, count - 1) : nullptr;
        return l && l->page ? l->page : 1;
    }
    if (g->presentation_style == kRichTextStyle)
        return g->hwnd ? static_cast<double>(SendMessageA(g->hwnd, kRichTextPageCount, 0, 0)) : 1;
    if (printLayout(g)) {
        /* the print pages of the report, or with RESETPAGECOUNT those of the reference row's group */
        const auto& pages = rfEvalHooks().print_page_count;
        const int32_t n = pages ? pages(g, countReferenceRow(c)) : 0;
        return n > 0 ? perColumns(g, n) : 1;
    }
    if (rowPerPage(g))
        return count > 0 ? count : 1;
    if (count == 0 || screenPageHeight(g) == 0)
        return 1;
    /* with RESETPAGECOUNT on the first level the count is the reference row's group's */
    if (const int32_t r = countReferenceRow(c); r >= 0)
        return layoutPage(c, r, false, 1);
    /* the rows' pages, or the summary's below them */
    const RF_LINE_RECORD* l = line(c, count - 1);
    if (l && l->page && g->groups)
        return l->page;
    if (g->summary_band && g->summary_band->first_object)
        return g->report_height / screenPageHeight(g) + 1;
    return layoutPage(c, count - 1, false, 1);
}

double page(const RF_EVAL_CONTEXT* c, bool absolute)
{
    RF_INSTANCE* g = c->grid;
    int32_t count = rowCount(c);
    bool in_buffer = c->row >= 0 && c->row < count;
    double result;
    if (g->export_flags & RF_EXPORTF_TEXT) {
        result = 1;
    } else if (g->export_flags & RF_EXPORTF_HTML) {
        int32_t per_page = htmlRowsPerPage(g);
        result = in_buffer && per_page > 0 ? c->row / per_page + 1 : 1;
    } else if (g->presentation_style == kRichTextStyle) {
        result = g->hwnd ? static_cast<double>(SendMessageA(g->hwnd, kRichTextPage, 0, 0)) : 1;
    } else if (printLayout(g)) {
        /* the page being printed or shown */
        const auto& current = rfEvalHooks().print_page;
        const int32_t n = current && !(c->row < 0 && count == 0) ? current(g, absolute) : 0;
        result = n > 0 ? perColumns(g, n) : 1;
    } else if (rowPerPage(g)) {
        result = g->definition && g->definition->first_visible_row >= 0 ? g->definition->first_visible_row + 1 : 1;
    } else if (c->row == count && g->definition && g->definition->first_visible_row == count &&
               screenPageHeight(g)) {
        result = count > 0 ? layoutPage(c, count - 1, absolute, 2) : 1;
    } else if (in_buffer && screenPageHeight(g)) {
        result = layoutPage(c, c->row, absolute, 1);
    } else {
        result = 1;
    }
    if (!absolute) {
        double limit = pageCount(c);
        if (result > limit)
            result = limit;
    }
    return result < 1 ? 1 : result;
}

/* The horizontal page previewed or printed now, or the pages across: one page during a text
 * export and the HTML generation, and without the presentation. */
double pageAcross(const RF_EVAL_CONTEXT* c, bool count)
{
    RF_INSTANCE* g = c->grid;
    if (g->export_flags & (RF_EXPORTF_TEXT | RF_EXPORTF_HTML))
        return 1;
    const auto& across = rfEvalHooks().page_across;
    if (!across)
        return 1;
    int32_t pages = 1;
    const int32_t page = across(g, &pages);
    return count ? pages : page;
}

/* ROWHEIGHT: a row's own height when it has one; the detail band's height when that is fixed; 0
 * while the layout measures the row (an object sized by the row's height would otherwise grow it
 * at every layout); else the height the layout gave the row, in the grid's units. Null outside
 * the buffer. */
double rowHeight(const RF_EVAL_CONTEXT* c)
{
    const RF_LINE_RECORD* l = line(c, c->row);
    if (!l)
        return RF_NULL_NUMBER;
    if (l->flags & RF_LINEF_OWN_HEIGHT)
        return l->own_height;
    const RF_BAND* detail = c->grid->detail_band;
    if (!detail || !detail->height_autosize)
        return detail ? detail->height : 0;
    if (c->grid->view_flags3 & RF_VIEW3_MEASURING)
        return 0;
    const auto& in_units = rfEvalHooks().row_height_in_units;
    return in_units ? in_units(c->grid, l->height) : detail->height;
}

}  // namespace

double pageFunction(const RF_EXPR_NODE* n, RF_EVAL_CONTEXT* c)
{
    switch (n->code) {
    case 168:
        return page(c, false);
    case 276:
        return page(c, true);
    case 169:
        return pageCount(c);
    case 243: /* PAGEACROSS */
    case 244: /* PAGECOUNTACROSS */
        return pageAcross(c, n->code == 244);
    case 208:
        return rowHeight(c);
    default:
        return RF_NULL_NUMBER;
    }
}

}  // namespace qw::grid::eval
