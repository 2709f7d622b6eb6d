/* The grid lines of the grid and crosstab styles, drawn after the rows' objects: a line under
 * every shown row (in pieces where columns suppress repeating values) and under every group header
 * and trailer band shown with it (a crosstab's trailer lines painted over under a row heading that
 * repeats in the next row), under the summary band
 * after the last row, a vertical line at every strip's right edge (with the header bands' own
 * segments, none between crosstab columns under one heading), and the frame lines of the page.
 * The colour is the button face, its shadow over a detail band of that colour, black on the
 * printer. Relies on the regions, the window conversions, band rectangles and rows of paint/. */
#include <string.h>

#include <algorithm>
#include <vector>

#include "grid/data/data.h"
#include "grid/view/view.h"

namespace qw::grid::view {
namespace {

constexpr uint32_t kTransparent = 0x20000000u;

bool preview(const RF_INSTANCE* g) { return (g->view_flags & RF_VIEW_PRINT_PREVIEW) != 0; }
bool printing(const RF_INSTANCE* g) { return (g->view_flags & RF_VIEW_DEVICE_SCALING) != 0; }
bool nestedChild(const RF_INSTANCE* g) { return (g->view_flags2 & RF_VIEW2_NESTED_CHILD) != 0; }

struct Painter {
    RF_INSTANCE* g;
    RF_PAINT_CONTEXT* c;
    RF_REGION_LIST* list;
    COLORREF colour;
    int escape;
    HRGN paint_region;

    void line(int x1, int y1, int x2, int y2) const { lineIn(colour, x1, y1, x2, y2); }
    void lineIn(COLORREF in, int x1, int y1, int x2, int y2) const
    {
        RECT test{std::min(x1, x2), std::min(y1, y2), std::max(x1, x2) + 1, std::max(y1, y2) + 1};
        if (!rfRectMeetsUpdate(g, c, &test))
            return;
        rfDrawRule(g, c->hdc, x1, y1, x2, y2, in, escape);
    }
    /* The piece of a horizontal line at y under strip i, from its left - the inset, not left of the
     * line's left end, to its right, not right of the line's right end; nothing when that leaves
     * no extent (a strip beyond the line's right end, on a later page strip). */
    void piece(COLORREF in, int i, int32_t y, int32_t line_left, int32_t line_right) const
    {
        const int32_t x1 = std::max(line_left, left(i) - rfGridLineInset(g));
        const int32_t x2 = std::min(line_right, left(i) + width(i));
        if (x1 < x2)
            lineIn(in, x1, y, x2, y);
    }
    int32_t left(int i) const { return rfObjXToWindow(g, c->pane, rfGridObjectX(g, list->entries[i].column), 1); }
    int32_t width(int i) const { return rfGridObjectWidth(g, list->entries[i].column); }
};

/* The lines' colour for the grid's detail band. */
COLORREF lineColour(RF_INSTANCE* g)
{
    if (printing(g))
        return RGB(0, 0, 0);
    uint32_t stored = g->detail_band && g->detail_band->color ? static_cast<uint32_t>(rfAttrForRow(g, g->detail_band->color))
                                                              : g->background_color;
    if (stored & kTransparent)
        stored = g->background_color;
    const COLORREF band = rfResolveColor(stored);
    const COLORREF face = GetSysColor(COLOR_BTNFACE);
    return band != face ? face : GetSysColor(COLOR_BTNSHADOW);
}

/* The text of the heading object that a strip holds in the header band, or null. */
const char* headingText(RF_INSTANCE* g, RF_REGION_LIST* list, int i, RF_BAND* band)
{
    shlist* objects = list->entries[i].objects;
    for (shlist_node* n = objects ? objects->first : nullptr; n; n = n->next) {
        auto* o = static_cast<RF_GOB*>(n->data);
        if (o->band == band && o->kind == RF_KIND_TEXT && o->part)
            return rfEvalStringAttr(g, static_cast<RF_GOB_TEXT*>(o->part)->text);
    }
    return nullptr;
}

bool sameHeading(RF_INSTANCE* g, RF_REGION_LIST* list, int i, RF_BAND* band)
{
    if (i + 1 >= list->count)
        return false;
    const char* a = headingText(g, list, i, band);
    if (!a)
        return false;
    char* kept = qwstg_strdup(g->stg, a, g->stg_pool); /* the next evaluation may reuse the text */
    const char* b = headingText(g, list, i + 1, band);
    const bool same = kept && b && lstrcmpA(kept, b) == 0;
    qwstg_fee(g->stg, kept);
    return same;
}

/* The pieces of a line at y under the strips whose repeat mark (set by rfCompareForPaint for the
 * next row) is as asked, in the colour given. */
void piecesUnder(const Painter& p, bool repeating, COLORREF in, int32_t y, int32_t left, int32_t right)
{
    for (int i = 0; i < p.list->count; ++i)
        if (p.width(i) > 0 && ((p.list->entries[i].column->flags & RF_GOBF_SUPPRESSED) != 0) == repeating)
            p.piece(in, i, y, left, right);
}

/* The bottom line of a row when columns suppress repeating values: one piece under every strip
 * whose value in the next row does not repeat (rfCompareForPaint marks the repeating ones). */
void rfGridRowLineSegments(const Painter& p, int32_t next_row, int32_t y, int32_t left, int32_t right)
{
    rfCompareForPaint(p.g, next_row);
    piecesUnder(p, false, p.colour, y, left, right);
}

/* What a line over the band is painted out with: the band's colour (the grid's when the band has
 * none or a transparent one), white on paper and in print preview. */
COLORREF backgroundColour(RF_INSTANCE* g, RF_BAND* band)
{
    if (preview(g) || printing(g))
        return RGB(255, 255, 255);
    uint32_t stored = band && band->color ? static_cast<uint32_t>(rfAttrForRow(g, band->color)) : g->background_color;
    if (stored & kTransparent)
        stored = g->background_color;
    return rfResolveColor(stored);
}

/* A crosstab's trailer line at y under suppressed repeating values, with the marks of the next row
 * in force: painted out in the band's background under every strip whose value repeats, then
 * drawn again in the line colour under the others, whose pieces the ones painted out may reach
 * into (the inset runs left of a strip's left edge). */
void rfGridTrailerSegmentsErase(const Painter& p, int32_t y, int32_t left, int32_t right, COLORREF background)
{
    piecesUnder(p, true, background, y, left, right);
}

void rfGridTrailerSegmentsDraw(const Painter& p, int32_t y, int32_t left, int32_t right)
{
    piecesUnder(p, false, p.colour, y, left, right);
}

} // namespace
} // namespace qw::grid::view

using namespace qw::grid::view;

void rfGridPaintLines(RF_INSTANCE* g, RF_PAINT_CONTEXT* c)
{
    auto* list = g ? static_cast<RF_REGION_LIST*>(g->region_list) : nullptr;
    if (!list || list->count == 0 || !c || !c->hdc || !rfGridLinesShown(g))
        return;
    RF_DEFINITION* d = g->definition;
    const bool out = preview(g) || printing(g);
    HDC dc = c->hdc;
    Painter p{g, c, list, lineColour(g), 0, nullptr};
    const int32_t saved_row = g->eval_row;
    g->eval_row = d && d->first_visible_row >= 0 ? d->first_visible_row : 0;

    /* the ends of the horizontal lines */
    const int32_t page_left = out ? g->page_origin_x : 0;
    /* the printable page's right: in preview from the preview's page width; on the printer the
     * client width, which the job sets to the printable width less the right margin (page_width
     * is the preview's and 0 for a job started from the screen) */
    const int32_t page_right = printing(g) && !preview(g) ? g->client_width : g->page_width - g->page_margin_right;
    int32_t right = -1;
    for (int i = 0; i < list->count; ++i) {
        if (out && p.left(i) >= page_right)
            break;
        right = p.left(i) + p.width(i);
    }
    if (!out)
        right = std::min<int32_t>(right, g->client_width);
    if (right < 0) {
        g->eval_row = saved_row;
        return;
    }
    const int32_t left = page_left - (printing(g) ? 0 : g->hscroll_x);

    HRGN saved_clip = CreateRectRgn(0, 0, 0, 0);
    const bool had_clip = GetClipRgn(dc, saved_clip) == 1;
    HGDIOBJ old_pen = SelectObject(dc, GetStockObject(BLACK_PEN));

    /* rows */
    const int32_t header_top = preview(g) ? g->page_origin_y - g->preview_scroll_y : 0;
    const int32_t header_bottom = header_top + rfBandListHeight(g, g->header_bands);
    int32_t last_row_y = header_bottom;
    if (g->detail_band && g->detail_band->clip_region)
        SelectClipRgn(dc, g->detail_band->clip_region);
    /* the bottom of a group band shown at layout y top (bands under 2 units get none); the line's
     * window y, or -1 without one */
    auto bandLine = [&](RF_BAND* band, int32_t top, int32_t* drawn = nullptr) -> int32_t {
        const int32_t h = band ? rfBandDeviceHeight(g, band) : 0;
        if (drawn)
            *drawn = -1;
        if (band && band->height >= 2) {
            const int32_t y = rfObjYToWindow(g, g->detail_band, top + h, 1) - 1;
            p.line(left, y, right, y);
            last_row_y = std::max(last_row_y, y);
            if (drawn)
                *drawn = y;
        }
        return top + h;
    };
    if (d && d->first_visible_row >= 0) {
        int32_t previous_page = 0;
        for (int32_t r = d->first_visible_row; r <= d->last_visible_row; ++r) {
            RF_LINE_RECORD* line = rfLayoutLine(g, r);
            if (!line)
                continue;
            /* the group headers above the row: all of them over the first row and, on the screen,
             * after a page change, as the paint pass shows them */
            auto* breaks = static_cast<RF_GROUP_BREAK*>(line->group_break);
            const bool page_change = !out && r > d->first_visible_row && line->page != previous_page;
            previous_page = line->page;
            RF_GROUP* walk = nullptr;
            int32_t top = 0;
            if (r == d->first_visible_row || page_change) {
                walk = g->groups;
                top = line->y - rfUnitsToDeviceY(g, static_cast<int32_t>(g->group_headers_height));
            } else if (breaks && breaks->starts) {
                walk = breaks->starts;
                top = breaks->headers_y;
            }
            for (RF_GROUP* group = walk; group; group = group->next)
                top = bandLine(group->header_band, top);
            const int32_t y = rfObjYToWindow(g, g->detail_band, line->y + line->height, 1) - 1;
            const bool pieces = g->sparse_count > 0 && r < d->last_visible_row;
            if (pieces)
                rfGridRowLineSegments(p, r + 1, y, left, right); /* marks the next row's repeats */
            else
                p.line(left, y, right, y);
            last_row_y = std::max(last_row_y, y);
            /* the trailers after the row, innermost first, out to the outermost group ending here */
            if (breaks && breaks->ends) {
                RF_GROUP* innermost = g->groups;
                while (innermost && innermost->next)
                    innermost = innermost->next;
                int32_t trailer_top = breaks->trailers_y;
                const bool crosstab_pieces = pieces && g->presentation_style == RF_STYLE_CROSSTAB;
                for (RF_GROUP* group = innermost; group; group = group->prev) {
                    int32_t trailer_y = -1;
                    trailer_top = bandLine(group->trailer_band, trailer_top, &trailer_y);
                    if (crosstab_pieces && trailer_y >= 0) {
                        rfGridTrailerSegmentsErase(p, trailer_y, left, right,
                                                   backgroundColour(g, group->trailer_band));
                        rfGridTrailerSegmentsDraw(p, trailer_y, left, right);
                    }
                    if (group == breaks->ends)
                        break;
                }
            }
        }
        if (g->sparse_count > 0)
            rfCompareForPaint(g, saved_row); /* the marks as the row being painted has them */
    }
    /* the rest within the printable page in preview and on the printer (a nested child's also
     * within its placement, which the caller clipped to), else within what the caller clipped to */
    HRGN page_clip = out ? CreateRectRgn(g->page_origin_x, 0, page_right, 0x7FFF) : nullptr;
    if (page_clip && nestedChild(g) && had_clip)
        CombineRgn(page_clip, page_clip, saved_clip, RGN_AND);
    SelectClipRgn(dc, page_clip ? page_clip : had_clip ? saved_clip : nullptr);
    if (d && g->summary_band && d->last_visible_row >= 0 && d->last_visible_row == rfPrimaryRowCount(g) - 1) {
        const int32_t h = rfBandDeviceHeight(g, g->summary_band);
        if (h > 0) {
            const int32_t y = rfObjYToWindow(g, g->summary_band, h, 1);
            p.line(left, y, right, y);
        }
    }

    /* vertical lines */
    for (int i = 0; i < list->count; ++i) {
        const int32_t w = p.width(i);
        if (w <= 0)
            continue;
        const int32_t x = p.left(i) + w;
        if (out && p.left(i) >= page_right && i != list->count - 1)
            continue;
        const bool last = i == list->count - 1;
        if (last || (g->presentation_style == RF_STYLE_CROSSTAB && list->entries[i].column->kind == RF_KIND_COLUMN &&
                     !headingText(g, list, i, g->header_bands))) {
            p.line(x, header_top, x, last_row_y);
            continue;
        }
        p.line(x, header_bottom, x, last_row_y);
        int32_t band_top = header_top;
        for (RF_BAND* b = g->header_bands; b && b->next; b = b->next) {
            const int32_t band_bottom = band_top + rfBandDeviceHeight(g, b) + 1;
            if (!(g->presentation_style == RF_STYLE_CROSSTAB && sameHeading(g, list, i, b)))
                p.line(x, band_top, x, band_bottom);
            band_top = band_bottom;
        }
    }

    /* frame lines */
    if (out || nestedChild(g))
        p.line(left, header_top, left, last_row_y);
    p.line(left, header_bottom - 1, right, header_bottom - 1);
    if (out || nestedChild(g) || (g->header_bands && g->header_bands->next))
        p.line(left, header_top, right, header_top);
    if (g->header_bands && g->header_bands->next) {
        for (RF_BAND* b = g->header_bands->next; b; b = b->next) {
            const int32_t y = header_top + rfBandOffset(g, g->header_bands, b);
            for (int i = 0; i < list->count; ++i) {
                if (p.width(i) <= 0 || list->entries[i].column->kind == RF_KIND_COMPUTE)
                    continue;
                p.piece(p.colour, i, y, left, right);
            }
        }
    }

    SelectObject(dc, old_pen);
    SelectClipRgn(dc, had_clip ? saved_clip : nullptr);
    DeleteObject(saved_clip);
    if (page_clip)
        DeleteObject(page_clip);
    g->eval_row = saved_row;
    if (!out && d && d->current_row >= d->first_visible_row && d->current_row <= d->last_visible_row &&
        g->row_indicator_mode == 1)
        if (RF_LINE_RECORD* line = rfLayoutLine(g, d->current_row)) {
            const int32_t offset = c->row_offset;
            RF_BAND* band = c->band;
            c->row_offset = line->y;
            c->band = g->detail_band;
            rfDrawRowIndicator(g, c);
            c->row_offset = offset;
            c->band = band;
        }
}
