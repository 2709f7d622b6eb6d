/* Nested reports in the drawing: where a report object's child grid goes in its parent's row
 * (its placement record: x offset, the rectangle last painted, the top of its detail band), the
 * child's output state taken over from the parent, the child laid out and painted inside the
 * report's rectangle and the areas of every grid it is nested in, the report object's border
 * round it, and the upkeep of the children (marked for rebuilding, discarded).
 * Relies on the paint pass (the child paints as any grid does, through its own band regions),
 * the layout, and the nest records of the data side (grid/data), which own the children's rows. */
#include <string.h>

#include <algorithm>
#include <initializer_list>

#include "grid/data/data.h"
#include "grid/view/view.h"

namespace qw::grid::view {
namespace {


bool metafile(const RF_INSTANCE* g) { return (g->view_flags2 & RF_VIEW2_METAFILE) != 0; }
bool printing(const RF_INSTANCE* g) { return (g->view_flags & RF_VIEW_PRINTING) != 0; }

/* Closes the nested access the scope was given on every way out. */
class NestAccess {
public:
    explicit NestAccess(RF_INSTANCE* child) : child_(child) {}
    ~NestAccess()
    {
        if (child_ && rfIsInstance(child_))
            rfNestRelease(child_);
    }
    NestAccess(const NestAccess&) = delete;
    NestAccess& operator=(const NestAccess&) = delete;

private:
    RF_INSTANCE* child_;
};

LONG clamp16(int64_t v) { return static_cast<LONG>(v > 32767 ? 32767 : v < -32767 ? -32767 : v); }

/* What a child shows below its rows' first line: its rows, then the summary, which the layout
 * counts only after a group's trailers. */
int32_t bodyHeight(RF_INSTANCE* child, HDC dc)
{
    int32_t body = rfLayoutPages(child, dc);
    RF_BAND* summary = child->summary_band;
    if (!child->groups && summary && summary->first_object)
        body += rfBandDeviceHeight(child, summary);
    return body;
}

/* The header bands stacked down from top; the bottom of the last. */
LONG placeHeaders(RF_INSTANCE* child, LONG left, LONG top, LONG right)
{
    LONG y = top, bottom = top;
    for (RF_BAND* b = child->header_bands; b; b = b->next) {
        b->rect = RECT{left, y, right, y + rfBandDeviceHeight(child, b)};
        bottom = b->rect.bottom;
        y = bottom + 1;
    }
    return bottom;
}

/* A band's clip in the child: its area, within the child's placement and the clip the parent
 * draws the report object in (which holds the areas of the grids further out). */
void makeClip(RF_PAINT_CONTEXT* c, RF_BAND* band, const RECT& placed)
{
    if (!band)
        return;
    RECT area{};
    IntersectRect(&area, &band->rect, &placed);
    HRGN region = CreateRectRgnIndirect(&area);
    if (region && c->clip_region)
        CombineRgn(region, region, c->clip_region, RGN_AND);
    HRGN& slot = c->pane ? band->clip_region_right : band->clip_region;
    if (slot)
        DeleteObject(slot);
    slot = region;
}

/* A y of the child's layout as it shows: in print preview scaled back to the screen as its
 * layout scales the rows it stores. */
int32_t shown(const RF_INSTANCE* child, int64_t v)
{
    if (!(child->view_flags & RF_VIEW_PRINT_PREVIEW))
        return static_cast<int32_t>(v);
    double s = static_cast<double>(child->screen_dpi_y > 0 ? child->screen_dpi_y : 96) /
               (child->device_dpi_y > 0 ? child->device_dpi_y : 96);
    if (child->print_zoom_percent != 0 && child->print_zoom_percent != 100)
        s = s * child->print_zoom_percent / 100;
    const volatile float scale = static_cast<float>(s);
    const volatile double product = static_cast<double>(v) * static_cast<double>(scale);
    return static_cast<int32_t>(product);
}

/* A child running over several of its parent's pages shows its header bands again at the top of
 * each further page that holds some of its rows (the layout kept their room there). */
void repeatHeaders(RF_INSTANCE* child, RF_PAINT_CONTEXT* parent_context, RF_PAINT_CONTEXT* inner,
                   const RF_NEST_PLACEMENT* p, const RECT& placed, LONG rows_bottom)
{
    if (p->page_height <= 0 || !child->header_bands)
        return;
    /* a child kept in its report's room has one page: its headers stand once */
    if (rfNestedAvailableHeight(child) > 0)
        return;
    const int32_t rows = rfPrimaryRowCount(child);
    for (int64_t k = 1; k < 100000; ++k) {
        const int64_t top = k * p->page_height - p->page_phase;
        if (top <= 0)
            continue;
        const int64_t y = int64_t{p->detail_top} + shown(child, top + p->enclosing_headers);
        if (y >= rows_bottom || y >= placed.bottom)
            break;
        /* the page's first row, for what the headers evaluate */
        int32_t first = rows - 1;
        for (int32_t r = 0; r < rows; ++r)
            if (RF_LINE_RECORD* line = rfLayoutLine(child, r); line && p->detail_top + line->y >= y) {
                first = r;
                break;
            }
        placeHeaders(child, placed.left, clamp16(y), placed.right);
        for (RF_BAND* b = child->header_bands; b; b = b->next) {
            makeClip(parent_context, b, placed);
            inner->band = b;
            inner->clip_region = b->clip_region;
            if (!metafile(child))
                SelectClipRgn(inner->hdc, b->clip_region);
            inner->row_offset = 0;
            child->eval_row = first;
            rfPaintBand(child, inner, b);
        }
    }
}

/* The child's rows; a child laid out in newspaper columns (of its own, or of a composite around
 * it that its rows go on in) paints each column's rows in turn, a column's width further right
 * for each column after the report's (the objects that hide in later columns stay away). A
 * column after the first shows the child's headers again above its first row, and may begin
 * above the report's top: its bands are clipped from there. The footer stands once, below the
 * last row in its column. Answers whether it painted columns (their headers then stand at every
 * column's and page's top already). */
bool paintColumns(RF_INSTANCE* child, RF_PAINT_CONTEXT* outer, RF_PAINT_CONTEXT* inner, int32_t rows,
                  const RECT& placed)
{
    RF_DEFINITION* d = child->definition;
    auto* p = static_cast<RF_NEST_PLACEMENT*>(child->nest_placement);
    const RF_LINE_RECORD* head = rfLayoutLine(child, 0);
    const RF_LINE_RECORD* last = rfLayoutLine(child, rows - 1);
    RF_INSTANCE* owner = p && p->snake_owner && rfIsInstance(p->snake_owner) ? p->snake_owner : child;
    /* the column the report lies in: a child of a composite's columns may begin in a later one */
    const int first_column = owner != child && p->snake_column >= 1 ? p->snake_column : head ? head->column : 0;
    if (!p || !head || !last || head->column == 0 ||
        (head->column == last->column && head->page == last->page && head->column == first_column)) {
        rfPaint(child, inner);
        return false;
    }
    const int16_t origin = child->page_origin_x, snake = child->snake_column;
    const int32_t step = rfUnitsToDeviceX(owner, owner->print_columns_width);
    RF_BAND* detail = child->detail_band;
    RF_BAND* footer = child->footer_band;
    const RECT detail_rect = detail->rect;
    const RECT footer_rect = footer ? footer->rect : RECT{};
    RF_BAND* summary = child->summary_band;
    const int32_t summary_room = !child->groups && summary && summary->first_object
                                     ? rfBandDeviceHeight(child, summary)
                                     : 0;
    const LONG header_top = placed.top;
    const int32_t group_room = rfUnitsToDeviceY(child, static_cast<int32_t>(child->group_headers_height));
    int32_t first = 0;
    while (first < rows && rfIsInstance(child)) {
        const RF_LINE_RECORD* L = rfLayoutLine(child, first);
        const uint16_t column = L ? L->column : 0;
        int32_t end = first;
        while (end + 1 < rows) {
            const RF_LINE_RECORD* next = rfLayoutLine(child, end + 1);
            if (!next || next->column != column)
                break;
            ++end;
        }
        const int n = column > 0 ? column : 1;
        child->snake_column = static_cast<int16_t>(n);
        child->page_origin_x = static_cast<int16_t>(clamp16(int64_t{origin} + int64_t{n - first_column} * step));
        /* a later column of a composite further out: its rows stand beside the report's row,
         * higher up the page, so they are clipped by the composite's area across (the clip
         * around the report) from the column's top down, not by the report's row */
        RF_PAINT_CONTEXT* clips = outer;
        RF_PAINT_CONTEXT widened;
        HRGN wide = nullptr;
        if ((first > 0 || n != first_column) && L) {
            /* the headers above the column's first row, the clips from their top; a column of
             * a composite further out lies beside the report, not inside it */
            const LONG top = clamp16(int64_t{p->detail_top} + L->y - group_room - p->header_height);
            const LONG dx = owner != child ? clamp16(int64_t{n - first_column} * step) : 0;
            RECT column_area = placed;
            OffsetRect(&column_area, dx, 0);
            column_area.top = std::min(placed.top, top);
            RECT box{};
            if (owner != child && n != first_column && outer->clip_region &&
                GetRgnBox(outer->clip_region, &box) != NULLREGION) {
                wide = CreateRectRgn(box.left, std::min(box.top, column_area.top), box.right, box.bottom);
                widened = *outer;
                widened.clip_region = wide;
                clips = &widened;
            }
            const LONG below = placeHeaders(child, column_area.left, top, column_area.right);
            detail->rect.left = column_area.left;
            detail->rect.right = column_area.right;
            detail->rect.top = std::min(detail_rect.top, child->header_bands ? below : top);
            for (RF_BAND* b = child->header_bands; b; b = b->next)
                makeClip(clips, b, column_area);
            makeClip(clips, detail, column_area);
        }
        if (footer) {
            const RF_LINE_RECORD* E = rfLayoutLine(child, end);
            RECT area = RECT{};
            if (end == rows - 1 && E) {
                const LONG dx = owner != child ? clamp16(int64_t{n - first_column} * step) : 0;
                const LONG top = clamp16(int64_t{p->detail_top} + E->y + E->height + summary_room);
                footer->rect = RECT{placed.left + dx, top, placed.right + dx,
                                    clamp16(int64_t{top} + rfBandDeviceHeight(child, footer))};
                area = footer->rect;
            } else {
                footer->rect = RECT{};
            }
            makeClip(clips, footer, area);
        }
        d->first_visible_row = first;
        d->last_visible_row = end;
        rfPaint(child, inner);
        if (wide)
            DeleteObject(wide);
        first = end + 1;
    }
    if (rfIsInstance(child)) {
        child->page_origin_x = origin;
        child->snake_column = snake;
        d->first_visible_row = 0;
        d->last_visible_row = rows - 1;
        placeHeaders(child, placed.left, header_top, placed.right);
        detail->rect = detail_rect;
        for (RF_BAND* b = child->header_bands; b; b = b->next)
            makeClip(outer, b, placed);
        makeClip(outer, detail, placed);
        if (footer) {
            footer->rect = footer_rect;
            makeClip(outer, footer, placed);
        }
    }
    return true;
}

/* Whether a report object asks to begin on a new page. */
bool newpageReport(RF_INSTANCE* parent, RF_GOB* report)
{
    auto* part = static_cast<RF_GOB_REPORT*>(report->part);
    return part && part->newpage && rfAttrForRow(parent, part->newpage) != 0;
}

/* Forgets the GDI state the context remembers: the child selected its own objects. */
void forgetSelections(RF_PAINT_CONTEXT* c)
{
    c->current_font = nullptr;
    c->current_brush = nullptr;
    c->current_pen = nullptr;
    c->bk_color = c->text_color = 0xFFFFFFFFu;
    c->transparent = -1;
}

} // namespace
} // namespace qw::grid::view

using namespace qw::grid::view;

RF_NEST_PLACEMENT* rfNestPlaceChild(RF_INSTANCE* parent, RF_GOB* report, RF_INSTANCE* child, int32_t row)
{
    if (!parent || !report || !child)
        return nullptr;
    auto* p = static_cast<RF_NEST_PLACEMENT*>(child->nest_placement);
    if (!p) {
        p = static_cast<RF_NEST_PLACEMENT*>(qwstg_alc(child->stg, sizeof(RF_NEST_PLACEMENT), child->stg_pool));
        if (!p)
            return nullptr;
        memset(p, 0, sizeof *p);
        child->nest_placement = p;
    }
    p->parent = parent;
    p->report = report;
    p->parent_row = row;
    const bool parent_nested = rfIsNestedChild(parent) != 0;
    auto* outer = parent_nested ? static_cast<RF_NEST_PLACEMENT*>(parent->nest_placement) : nullptr;
    p->composite = parent->presentation_style == RF_STYLE_COMPOSITE ? parent : outer ? outer->composite : nullptr;

    /* the row's words: while the parent's layout measures the row, where the report begins on
     * its page (the layout's units); the x the column layout gave the child */
    int32_t* words = rfNestLayoutWords(parent, row, report);
    auto* own = static_cast<RF_NEST_PLACEMENT*>(parent->nest_placement);
    if (words && own && (own->flags & RF_NESTPL_LAYING_OUT)) {
        const int32_t kept = parent->eval_row;
        parent->eval_row = row;
        /* where the report lies in the row: below what it slides up against */
        const int32_t y = (report->flags & (RF_GOBF_SLIDEUP_DIRECT | RF_GOBF_SLIDEUP_ALL))
                              ? rfSlideUpY(parent, report, nullptr, report->y, row)
                              : rfAttrForRow(parent, report->y);
        const int32_t H = own->layout_page_height;
        /* a report with newpage in a composite begins at the top of the next page, unless it
         * is at a page's top already */
        int32_t move = 0;
        if (H > 0 && parent->presentation_style == RF_STYLE_COMPOSITE && newpageReport(parent, report)) {
            const int32_t at = (own->layout_page_y + y) % H;
            if (at > 0)
                move = H - at;
        }
        words[RF_NESTW_FLAGS] |= RF_NESTW_HAS_PAGE;
        words[RF_NESTW_PAGE_Y] = own->layout_page_y + y + move;
        words[RF_NESTW_PAGE_HEIGHT] = H;
        words[RF_NESTW_NEWPAGE_MOVE] = move;
        /* the newspaper columns the parent's row goes on in, if any */
        const bool columns = H > 0 && own->layout_column_owner && own->layout_columns >= 2;
        words[RF_NESTW_COLUMN] = columns ? own->layout_column : 0;
        words[RF_NESTW_COLUMNS] = columns ? own->layout_columns : 0;
        words[RF_NESTW_COLUMN_TOP] = own->layout_column_top;
        parent->eval_row = kept;
    }
    /* x in the parent's layout, so that the child's window x follow the parent's scrolling */
    p->x_offset = words && (words[RF_NESTW_FLAGS] & RF_NESTW_HAS_X)
                      ? words[RF_NESTW_X]
                      : rfAttrForRow(parent, report->x) + (outer ? outer->x_offset : 0);
    /* on paper the child continues the parent's pages */
    const bool paper = (parent->view_flags & (RF_VIEW_PRINT_PREVIEW | RF_VIEW_DEVICE_SCALING)) != 0;
    if (paper && words && (words[RF_NESTW_FLAGS] & RF_NESTW_HAS_PAGE) && words[RF_NESTW_PAGE_HEIGHT] > 0) {
        p->page_height = words[RF_NESTW_PAGE_HEIGHT];
        p->parent_page_y = words[RF_NESTW_PAGE_Y];
        p->newpage_move = words[RF_NESTW_NEWPAGE_MOVE];
        p->snake_columns = own ? words[RF_NESTW_COLUMNS] : 0;
        p->snake_owner = p->snake_columns >= 2 ? own->layout_column_owner : nullptr;
        p->snake_column = p->snake_owner ? words[RF_NESTW_COLUMN] : 0;
        p->snake_top = words[RF_NESTW_COLUMN_TOP];
    } else {
        p->page_height = 0;
        p->parent_page_y = 0;
        p->first_page_y = 0;
        p->newpage_move = 0;
        p->enclosing_headers = p->enclosing_footers = 0;
        p->snake_owner = nullptr;
        p->snake_column = p->snake_columns = p->snake_top = 0;
    }

    /* the parent's device, resolution and zoom */
    const uint32_t output = RF_VIEW_PRINT_PREVIEW | RF_VIEW_DEVICE_SCALING;
    child->view_flags = (child->view_flags & ~output) | (parent->view_flags & output);
    child->view_flags2 = (child->view_flags2 & ~RF_VIEW2_METAFILE) | (parent->view_flags2 & RF_VIEW2_METAFILE);
    child->screen_dpi_x = parent->screen_dpi_x;
    child->screen_dpi_y = parent->screen_dpi_y;
    child->device_dpi_x = parent->device_dpi_x;
    child->device_dpi_y = parent->device_dpi_y;
    child->zoom_percent = parent->zoom_percent;
    child->print_zoom_percent = parent->print_zoom_percent;
    /* horizontally the parent's scrolling and panes; vertically the child's window positions are
     * its placement's, so its own scrolling stays at 0 */
    child->hscroll_x = parent->hscroll_x;
    child->hscroll_x_right = parent->hscroll_x_right;
    child->split_x = parent->split_x;
    child->page_origin_x = parent->page_origin_x;
    child->preview_scroll_x = parent->preview_scroll_x;
    child->vscroll_y = child->vscroll_y2 = child->page_offset_y = 0;
    child->page_origin_y = 0;
    child->preview_scroll_y = 0;
    child->client_width = parent->client_width;
    child->client_height = parent->client_height;
    rfNestCopyTopState(child, parent);
    return p;
}

void rfNestCopyTopState(RF_INSTANCE* child, RF_INSTANCE* parent)
{
    /* the zoom, the preview and the printing state came down with the parent's output state, the
     * page height and where the report lies on its page with the row's words; of the top grid's
     * newspaper columns the child takes the one being printed (the parent has it from its own
     * parent, or is the grid in columns), never their count */
    child->snake_column = parent->snake_column;
}

RF_INSTANCE* rfNestChildPlaced(RF_INSTANCE* parent, RF_GOB* report, int32_t row)
{
    RF_INSTANCE* child = rfNestResolve(parent, row, report);
    if (child && rfNestTakeRebuild(parent, row, report)) {
        rfNestRelease(child);
        child = nullptr;
    }
    if (!child) {
        if (rfNestUpdateChild(parent, report, row) <= 0)
            return nullptr;
        child = rfNestResolve(parent, row, report);
    }
    if (child && !rfNestPlaceChild(parent, report, child, row)) {
        rfNestRelease(child);
        return nullptr;
    }
    return child;
}

int32_t rfNestedReportMove(RF_INSTANCE* parent, RF_GOB* report, int32_t row, HDC dc)
{
    /* only a report on its parent's pages can move: on the screen nothing is laid out here */
    const int32_t* words = rfNestLayoutWords(parent, row, report);
    auto* own = static_cast<RF_NEST_PLACEMENT*>(parent->nest_placement);
    const bool measuring = own && (own->flags & RF_NESTPL_LAYING_OUT);
    const bool paper = (parent->view_flags & (RF_VIEW_PRINT_PREVIEW | RF_VIEW_DEVICE_SCALING)) != 0;
    if (!paper || (measuring ? own->layout_page_height <= 0
                             : !words || !(words[RF_NESTW_FLAGS] & RF_NESTW_HAS_PAGE) || words[RF_NESTW_PAGE_HEIGHT] <= 0))
        return 0;
    RF_INSTANCE* child = rfNestChildPlaced(parent, report, row);
    if (!child)
        return 0;
    NestAccess access(child);
    auto* p = static_cast<RF_NEST_PLACEMENT*>(child->nest_placement);
    if (!p || p->page_height <= 0 || rfPrimaryRowCount(child) <= 0)
        return 0;
    rfLayoutPages(child, dc);
    return p->newpage_move + p->first_page_y;
}

int32_t rfNestedAvailableHeight(RF_INSTANCE* child)
{
    auto* p = child ? static_cast<RF_NEST_PLACEMENT*>(child->nest_placement) : nullptr;
    RF_INSTANCE* parent = p ? p->parent : nullptr;
    RF_GOB* report = p ? p->report : nullptr;
    if (!parent || !report || !report->band || !parent->detail_band || !rfIsInstance(parent))
        return 0;
    const bool autosize = (report->flags & RF_GOBF_HEIGHT_AUTOSIZE) != 0;
    const bool in_detail = report->band == parent->detail_band;
    if (autosize && in_detail && parent->detail_band->height_autosize)
        return 0;
    /* measured as the parent lays out for paper: on the device, out of its preview */
    const uint32_t kept_flags = parent->view_flags;
    if (parent->view_flags & RF_VIEW_PRINT_PREVIEW)
        parent->view_flags = (parent->view_flags | RF_VIEW_DEVICE_SCALING) & ~RF_VIEW_PRINT_PREVIEW;
    const int32_t kept_row = parent->eval_row;
    parent->eval_row = p->parent_row;
    int64_t room = INT32_MAX;
    const int32_t y = rfAttrForRow(parent, report->y);
    if (!autosize && report->height) {
        report->height->dynamic = 1;
        room = rfAttrForRow(parent, report->height);
    }
    if (!in_detail || !parent->detail_band->height_autosize)
        room = std::min<int64_t>(room, int64_t{rfBandDeviceHeight(parent, report->band)} - y);
    parent->eval_row = kept_row;
    parent->view_flags = kept_flags;
    /* the fixed height is evaluated again for the device the parent draws on */
    if (!autosize && report->height)
        report->height->dynamic = 1;
    return room > 0 && room < INT32_MAX ? static_cast<int32_t>(room) : 0;
}

int32_t rfNestedHeadersHeight(RF_INSTANCE* child)
{
    /* stacked as the window's band areas are: one pixel between two */
    int32_t height = 0;
    for (RF_BAND* b = child ? child->header_bands : nullptr; b; b = b->next)
        height += rfBandDeviceHeight(child, b) + (b->next ? 1 : 0);
    return height;
}

void rfNestedEnclosingRoom(RF_INSTANCE* child, int32_t* headers, int32_t* footers)
{
    int32_t above = 0, below = 0;
    auto* p = child ? static_cast<RF_NEST_PLACEMENT*>(child->nest_placement) : nullptr;
    /* every nested grid around the child that runs on over the same pages, up to the top grid */
    for (int depth = 0; p && p->parent && rfIsNestedChild(p->parent) && depth < 64; ++depth) {
        RF_INSTANCE* parent = p->parent;
        auto* outer = static_cast<RF_NEST_PLACEMENT*>(parent->nest_placement);
        if (!outer || outer->page_height <= 0)
            break;
        above += rfNestedHeadersHeight(parent);
        below += rfBandDeviceHeight(parent, parent->footer_band);
        p = outer;
    }
    if (headers)
        *headers = above;
    if (footers)
        *footers = below;
}

int32_t rfNestedSummaryRoom(RF_INSTANCE* child)
{
    int32_t room = 0;
    auto* p = child ? static_cast<RF_NEST_PLACEMENT*>(child->nest_placement) : nullptr;
    /* up the chain while each grid's report lies in the last row of the grid around it: that
     * grid's summary follows right below */
    for (int depth = 0; p && p->parent && p->report && p->report->band && depth < 64; ++depth) {
        RF_INSTANCE* parent = p->parent;
        const int kind = p->report->band->kind;
        if (kind != RF_BAND_DETAIL && kind != RF_BAND_BACKGROUND && kind != RF_BAND_FOREGROUND)
            break;
        if (p->parent_row != rfPrimaryRowCount(parent) - 1)
            break;
        if (parent->summary_band && parent->summary_band->first_object)
            room += rfBandDeviceHeight(parent, parent->summary_band);
        if (!rfIsNestedChild(parent))
            break;
        p = static_cast<RF_NEST_PLACEMENT*>(parent->nest_placement);
    }
    return room;
}

int32_t rfNestedPadToPageEnd(RF_INSTANCE* child, int32_t page_y, int32_t page_height, int32_t below_rows)
{
    auto* p = child ? static_cast<RF_NEST_PLACEMENT*>(child->nest_placement) : nullptr;
    if (!p || !p->parent || !p->report || p->parent->presentation_style != RF_STYLE_COMPOSITE)
        return 0;
    RF_INSTANCE* owner = p->parent;
    auto* part = static_cast<RF_GOB_REPORT*>(p->report->part);
    /* the footer trails the rows unless the report says otherwise */
    const int32_t kept = owner->eval_row;
    owner->eval_row = p->parent_row;
    const bool trails = !part || !part->trail_footer || rfAttrForRow(owner, part->trail_footer) != 0;
    owner->eval_row = kept;
    int32_t pad = 0;
    if (!trails && page_height > 0) {
        pad = page_height - page_y - below_rows - rfBandDeviceHeight(child, child->footer_band) -
              p->enclosing_footers;
        if (pad < 0)
            pad = 0;
    }
    const bool padded = !trails;
    if (int32_t* words = rfNestLayoutWords(owner, p->parent_row, p->report))
        words[RF_NESTW_FLAGS] = padded ? words[RF_NESTW_FLAGS] | RF_NESTW_PADDED
                                       : words[RF_NESTW_FLAGS] & ~RF_NESTW_PADDED;
    if (auto* own = static_cast<RF_NEST_PLACEMENT*>(owner->nest_placement))
        own->owner_flags = padded ? own->owner_flags | RF_NESTPL_OWNER_PADDED
                                  : own->owner_flags & ~RF_NESTPL_OWNER_PADDED;
    return pad;
}

int rfNestedPaddedBefore(RF_INSTANCE* child)
{
    auto* p = child ? static_cast<RF_NEST_PLACEMENT*>(child->nest_placement) : nullptr;
    if (!p || !p->parent || !p->report || !p->report->band || p->parent->presentation_style != RF_STYLE_COMPOSITE)
        return 0;
    RF_INSTANCE* owner = p->parent;
    const int32_t kept = owner->eval_row;
    owner->eval_row = p->parent_row;
    /* the report that lies nearest above this one in the same band */
    const int32_t y = rfAttrForRow(owner, p->report->y);
    RF_GOB* above = nullptr;
    int32_t above_y = 0;
    for (RF_GOB* o = p->report->band->first_object; o; o = o->next) {
        if (o == p->report || o->kind != RF_KIND_REPORT)
            continue;
        const int32_t oy = rfAttrForRow(owner, o->y);
        if (oy < y && (!above || oy > above_y)) {
            above = o;
            above_y = oy;
        }
    }
    owner->eval_row = kept;
    const int32_t* words = above ? rfNestLayoutWords(owner, p->parent_row, above) : nullptr;
    return words && (words[RF_NESTW_FLAGS] & RF_NESTW_PADDED) ? 1 : 0;
}

int32_t rfNestedLaidOutHeight(RF_INSTANCE* child, HDC dc)
{
    if (!child)
        return 0;
    const int32_t body = bodyHeight(child, dc);
    return rfNestedHeadersHeight(child) + body + rfBandDeviceHeight(child, child->footer_band);
}

int rfNestPaintChild(RF_INSTANCE* parent, RF_GOB* report, int32_t row, const RECT* rect, RF_PAINT_CONTEXT* c)
{
    if (!parent || !report || !rect || !c)
        return 0;
    RF_INSTANCE* child = rfNestResolve(parent, row, report);
    if (!child)
        return 0;
    NestAccess access(child);
    const int32_t rows = rfPrimaryRowCount(child);
    RF_NEST_PLACEMENT* p = rows > 0 && child->detail_band ? rfNestPlaceChild(parent, report, child, row) : nullptr;
    if (!p)
        return 0;

    /* 1. laid out on the parent's measuring context; the bands from the rectangle's top down:
     *    headers, the rows with the summary, the footer */
    HDC measure = metafile(parent) && c->ref_hdc ? c->ref_hdc : c->hdc;
    const int32_t body = bodyHeight(child, measure);
    const LONG left = rect->left, right = rect->right;
    const LONG detail_top = placeHeaders(child, left, rect->top, right);
    RF_BAND* detail = child->detail_band;
    detail->rect = RECT{left, detail_top, right, clamp16(int64_t{detail_top} + body)};
    LONG bottom = detail->rect.bottom;
    if (RF_BAND* footer = child->footer_band) {
        footer->rect = RECT{left, bottom, right, clamp16(int64_t{bottom} + rfBandDeviceHeight(child, footer))};
        bottom = footer->rect.bottom;
    }

    /* 2. what shows: the rectangle, no lower than the child's own height (graph and OLE
     *    presentations fill the rectangle) */
    int64_t visible = int64_t{rect->bottom} - rect->top;
    const int16_t style = child->presentation_style;
    if (style != RF_STYLE_GRAPH && style != RF_STYLE_OLE && visible > int64_t{bottom} - rect->top)
        visible = int64_t{bottom} - rect->top;
    const RECT placed{left, rect->top, right, clamp16(rect->top + visible)};
    p->placement_rect = placed;
    p->detail_top = detail_top;
    p->header_height = detail_top - rect->top;
    p->extent = bottom - rect->top;
    if (IsRectEmpty(&placed) || !rfRectMeetsUpdate(parent, c, &placed))
        return 0;
    if (c->clip_region && !metafile(parent) && !RectInRegion(c->clip_region, &placed))
        return 0;
    for (RF_BAND* layer : {child->background_band, child->foreground_band})
        if (layer)
            layer->rect = placed;

    /* 3. each band's clip, then the child's paint pass over every row it has */
    for (RF_BAND* b = child->header_bands; b; b = b->next)
        makeClip(c, b, placed);
    for (RF_BAND* b : {child->footer_band, detail, child->background_band, child->foreground_band})
        makeClip(c, b, placed);
    child->definition->first_visible_row = 0;
    child->definition->last_visible_row = rows - 1;
    RF_PAINT_CONTEXT inner = *c;
    forgetSelections(&inner);
    inner.clip_region = nullptr;
    inner.band = nullptr;
    inner.row_offset = 0;
    inner.scratch = nullptr;
    inner.printer_hdc = nullptr;
    const bool columns = paintColumns(child, c, &inner, rows, placed);
    if (p->page_height > 0 && !columns && rfIsInstance(child)) {
        const size_t limit = child->definition->text_limit > 0 ? static_cast<size_t>(child->definition->text_limit) : 1;
        inner.scratch = static_cast<char*>(qwstg_alc(child->stg, limit, child->stg_pool));
        if (inner.scratch) {
            inner.scratch[0] = 0;
            repeatHeaders(child, c, &inner, p, placed, detail->rect.bottom);
            qwstg_fee(child->stg, inner.scratch);
            inner.scratch = nullptr;
        }
    }
    rfPaintContextEnd(&inner);
    if (rfIsInstance(child))
        rfFreeBandGdi(child);

    /* 4. the parent's clip again, and nothing of its selections assumed */
    forgetSelections(c);
    if (!(metafile(parent) && printing(parent)))
        SelectClipRgn(c->hdc, c->clip_region);
    return 1;
}

void rfDrawReportObject(RF_INSTANCE* g, RF_PAINT_CONTEXT* c, RF_GOB* o)
{
    if (!o->part || rfPrimaryRowCount(g) <= 0)
        return;
    const int32_t row = g->eval_row;
    RECT r{};
    {
        /* a child the layout has not made yet is made for its first draw */
        RF_INSTANCE* child = rfNestChildPlaced(g, o, row);
        if (!child)
            return;
        NestAccess access(child);
        const int16_t style = child->presentation_style;
        /* a grid-style child's columns on the pages: on paper its report may move to the next
         * page strip; the parent's window x of where the child went, in the pane being painted */
        if ((style == RF_STYLE_GRID || style == RF_STYLE_CROSSTAB) && child->region_list)
            rfNestedGridColumnsLayout(g, o, rfAttrForRow(g, o->x));
        auto* p = static_cast<RF_NEST_PLACEMENT*>(child->nest_placement);
        auto* outer = rfIsNestedChild(g) ? static_cast<RF_NEST_PLACEMENT*>(g->nest_placement) : nullptr;
        const int32_t x = p ? p->x_offset - (outer ? outer->x_offset : 0) : rfAttrForRow(g, o->x);
        const int32_t left = rfObjXToWindow(g, c->pane, x, 0);
        if (left > 32767)
            return;
        int32_t width = style == RF_STYLE_CROSSTAB ? rfUnitsToDeviceX(child, child->content_width)
                                                : rfAttrForRow(g, o->width);
        if (style == RF_STYLE_GRID || style == RF_STYLE_CROSSTAB)
            width += 2;
        const auto top = static_cast<int16_t>(rfObjYToWindow(g, c->band, c->row_offset + rfObjectY(g, o, c, row), 1));
        /* an autosized report is as high as its child laid out; a fixed height is evaluated
         * again, for the device the grid draws on now */
        int32_t height;
        if (o->flags & RF_GOBF_HEIGHT_AUTOSIZE) {
            height = rfObjectHeight(g, o, c, row, 1);
        } else {
            if (o->height)
                o->height->dynamic = 1;
            height = rfAttrForRow(g, o->height);
        }
        r = RECT{left, top, clamp16(int64_t{left} + width), clamp16(int64_t{top} + height)};
    }
    if (!rfNestPaintChild(g, o, row, &r, c))
        return;
    const auto border = static_cast<int16_t>(rfAttrForRow(g, o->border));
    if (!border)
        return;
    RF_INSTANCE* child = rfNestResolve(g, row, o);
    if (!child)
        return;
    NestAccess access(child);
    auto* p = static_cast<RF_NEST_PLACEMENT*>(child->nest_placement);
    if (!p)
        return;
    /* the border lies outside the child's area: drawn inside its own outer rectangle */
    const RECT placed = p->placement_rect;
    RECT outer;
    rfRectWithBorder(g, border, &placed, &outer);
    HRGN region = CreateRectRgnIndirect(&outer);
    if (!metafile(g))
        SelectClipRgn(c->hdc, region);
    rfDrawBorder(g, c, o, &placed, border, nullptr);
    if (!metafile(g))
        SelectClipRgn(c->hdc, c->clip_region);
    DeleteObject(region);
}

int32_t rfNestLayoutReport(RF_INSTANCE* grid, RF_GOB* report, void* data)
{
    /* a report outside the detail band shows the child of the row it is drawn for: made then */
    if (!grid || !report || report->kind != RF_KIND_REPORT || !report->band ||
        report->band != grid->detail_band)
        return 0;
    const auto row = static_cast<int32_t>(reinterpret_cast<intptr_t>(data));
    RF_INSTANCE* child = rfNestChildPlaced(grid, report, row);
    if (!child)
        return 0;
    NestAccess access(child);
    auto* own = static_cast<RF_NEST_PLACEMENT*>(grid->nest_placement);
    HDC dc = own && (own->flags & RF_NESTPL_HAS_DC) ? own->measure_dc : nullptr;
    if (auto* p = static_cast<RF_NEST_PLACEMENT*>(child->nest_placement)) {
        p->extent = rfNestedLaidOutHeight(child, dc);
        /* where its rows ended in the columns of a grid further out, for the parent's layout */
        if (int32_t* words = rfNestLayoutWords(grid, row, report)) {
            words[RF_NESTW_END_COLUMN] = p->end_column;
            words[RF_NESTW_END_PAGE_Y] = p->end_page_y;
            words[RF_NESTW_END_PAGES] = p->end_pages;
        }
    }
    /* measured on the printer for a preview layout, the child shows the preview as its parent */
    if (own && (own->flags & RF_NESTPL_PARENT_PREVIEW))
    {
        child->view_flags = (child->view_flags | RF_VIEW_PRINT_PREVIEW) & ~RF_VIEW_DEVICE_SCALING;
        child->laid_out_for_printer = 0;
        rfFreePictureCache(child);
    }
    return 0;
}

void rfNestedReportsWidth(RF_INSTANCE* grid, HDC dc)
{
    (void)dc;
    if (!grid || !grid->detail_band || rfPrimaryRowCount(grid) <= 0)
        return;
    /* the widest of the detail band's own objects and of the children its reports show, device
     * units */
    int32_t widest = -1;
    bool reports = false;
    for (RF_GOB* o = grid->detail_band->first_object; o; o = o->next) {
        if (o->kind == RF_KIND_REPORT)
            reports = true;
        else if (rfHasGeometry(o))
            widest = std::max(widest, rfAttrForRow(grid, o->x) + rfAttrForRow(grid, o->width));
    }
    if (!reports)
        return;
    auto* outer = rfIsNestedChild(grid) ? static_cast<RF_NEST_PLACEMENT*>(grid->nest_placement) : nullptr;
    const int32_t kept = grid->eval_row;
    bool found = false;
    const int32_t rows = rfPrimaryRowCount(grid);
    for (int32_t row = 0; row < rows && rfIsInstance(grid); ++row) {
        grid->eval_row = row;
        for (RF_GOB* o = grid->detail_band->first_object; o; o = o->next) {
            if (o->kind != RF_KIND_REPORT)
                continue;
            RF_INSTANCE* child = rfNestChildPlaced(grid, o, row);
            if (!child)
                continue;
            NestAccess access(child);
            const int16_t style = child->presentation_style;
            if (style == RF_STYLE_GRAPH || style == RF_STYLE_OLE)
                continue;
            if ((style == RF_STYLE_GRID || style == RF_STYLE_CROSSTAB) && child->region_list) {
                rfNestedGridColumnsLayout(grid, o, rfAttrForRow(grid, o->x));
            } else {
                /* a free-form child reaches as far as its objects do (its own reports included:
                 * a grandchild shows no wider than its report) */
                rfComputeReportWidth(child);
            }
            auto* p = static_cast<RF_NEST_PLACEMENT*>(child->nest_placement);
            const int32_t x = p ? p->x_offset - (outer ? outer->x_offset : 0) : rfAttrForRow(grid, o->x);
            /* the report cuts its child at its own width (a crosstab child and a sliding report
             * are as wide as the child): the pages across reach no further */
            int32_t reach = rfUnitsToDeviceX(child, child->content_width);
            if (style != RF_STYLE_CROSSTAB && !(o->flags & RF_GOBF_SLIDELEFT))
                reach = std::min(reach, rfAttrForRow(grid, o->width) + (style == RF_STYLE_GRID ? 2 : 0));
            widest = std::max(widest, reach + x);
            found = true;
        }
    }
    grid->eval_row = kept;
    if (found)
        grid->content_width = rfUnitsToGridX(grid, widest);
}

void rfMarkNestedReports(RF_INSTANCE* grid)
{
    if (!grid || !grid->detail_band)
        return;
    for (RF_GOB* o = grid->detail_band->first_object; o; o = o->next) {
        if (o->kind != RF_KIND_REPORT)
            continue;
        rfNestMarkRebuild(grid, o);
        /* the heights measured before are the children's old ones */
        if (auto* cache = static_cast<RF_OBJECT_CACHE*>(o->size_cache))
            cache->flags &= ~(RF_OCACHE_HEIGHT | RF_OCACHE_WIDTH);
    }
}

void rfResetNestedChildren(RF_INSTANCE* grid, RF_GOB* report, int release)
{
    if (!grid || !(grid->view_flags2 & RF_VIEW2_COMPOSITE))
        return;
    rfNestResetChildren(grid, report, release);
}
