/* The hit test: the band, the row and the topmost object under a window point of a grid, and
 * whether the point lies on the draggable bottom border of a row; the test of one object list;
 * and the two small geometry helpers the engine shares. Relies on the layout half of this folder
 * (line records, band areas, object geometry, slides) and the rows' group-break records. */
#include "grid/data/data.h"
#include "grid/view/view.h"

namespace {

constexpr int kLineSlack = 9;  /* a line is hit closer than this */
constexpr int kLineBoxMin = 8; /* a line's box narrower than this grows by half of it */

bool inRect(const RECT& r, int x, int y) { return x >= r.left && x < r.right && y >= r.top && y < r.bottom; }

bool visible(RF_INSTANCE* g, RF_GOB* o) { return !o->visible || static_cast<int16_t>(rfAttrForRow(g, o->visible)) != 0; }

/* A line is hit within its widened box when the point lies closer than kLineSlack to it,
 * measured across (horizontally, then vertically) in window units. */
bool hitLine(RF_INSTANCE* g, RF_BAND* band, RF_GOB* o, int x, int y, int pane, int32_t y_offset)
{
    auto* shape = static_cast<RF_GOB_SHAPE*>(o->part);
    if (!shape)
        return false;
    const int x1 = rfObjXToWindow(g, pane, rfAttrForRow(g, shape->x1), 1);
    const int x2 = rfObjXToWindow(g, pane, rfAttrForRow(g, shape->x2), 1);
    const int y1 = rfObjYToWindow(g, band, y_offset + rfAttrForRow(g, shape->y1), 1);
    const int y2 = rfObjYToWindow(g, band, y_offset + rfAttrForRow(g, shape->y2), 1);
    RECT box{x1 < x2 ? x1 : x2, y1 < y2 ? y1 : y2, x1 < x2 ? x2 : x1, y1 < y2 ? y2 : y1};
    if (box.left == box.right)
        --box.left, ++box.right;
    if (box.top == box.bottom)
        --box.top, ++box.bottom;
    if (box.right - box.left < kLineBoxMin) {
        box.left = box.left - 4 < 0 ? 0 : box.left - 4;
        box.right += 4;
    }
    if (box.bottom - box.top < kLineBoxMin) {
        box.top = box.top - 4 < 0 ? 0 : box.top - 4;
        box.bottom += 4;
    }
    if (!inRect(box, x, y))
        return false;
    int16_t dx = static_cast<int16_t>(x2 - x1), dy = static_cast<int16_t>(y1 - y2);
    if (dx == 0)
        dx = 1;
    if (dy == 0)
        dy = 1;
    const auto across = static_cast<int16_t>(x1 + (y1 - y) * dx / dy - x);
    if (across > -kLineSlack && across < kLineSlack)
        return true;
    const auto down = static_cast<int16_t>(y1 - (x - x1) * dy / dx - y);
    return down > -kLineSlack && down < kLineSlack;
}

/* The window rectangle of an object for the hit test on a screen context (slid positions, the
 * autosized height only when the point lies under the object's top), grown by the frame for a
 * resizeable object. */
RECT hitRect(RF_INSTANCE* g, RF_PAINT_CONTEXT* c, RF_BAND* band, RF_GOB* o, int x, int y, int pane, int32_t y_offset,
             int32_t row, int32_t report_height, bool plain_height)
{
    const bool report = o->kind == RF_KIND_REPORT;
    RECT r;
    const int32_t ox = report ? rfAttrForRow(g, o->x) : rfObjectX(g, o, c, row);
    r.left = rfObjXToWindow(g, pane, ox, 1);
    r.right = r.left + rfAttrForRow(g, o->width);
    /* a report lies at its y attribute in the row, never slid */
    r.top = report ? rfObjYToWindow(g, band, y_offset + rfAttrForRow(g, o->y), 1)
                   : rfObjYToWindow(g, band, y_offset + rfObjectY(g, o, c, row), 1);
    if (report && report_height >= 0) {
        r.bottom = r.top + report_height;
    } else if (!plain_height && (o->flags & RF_GOBF_HEIGHT_AUTOSIZE)) {
        const RECT open{r.left, r.top, r.right, 32767};
        r.bottom = r.top + (inRect(open, x, y) ? rfAutosizeHeight(g, o, c, row) : rfAttrForRow(g, o->height));
    } else {
        r.bottom = r.top + rfAttrForRow(g, o->height);
    }
    if (o->flags & RF_GOBF_RESIZEABLE)
        InflateRect(&r, GetSystemMetrics(SM_CXFRAME), GetSystemMetrics(SM_CYFRAME));
    return r;
}

/* A band's device height as the row stacking counts it. */
int32_t bandHeight(RF_INSTANCE* g, RF_BAND* band) { return rfBandDeviceHeight(g, band); }

struct Stack {
    RF_BAND* band = nullptr;
    int32_t top = 0;      /* the band's window top */
    int32_t y_offset = 0; /* where it starts in the detail band's layout */
};

/* Stacks bands from a layout y down; the first whose window bottom passes y. */
template <class Next>
bool stackBands(RF_INSTANCE* g, int32_t& layout_y, int y, Next next, Stack* out)
{
    for (RF_BAND* band = next(nullptr); band; band = next(band)) {
        const int32_t h = bandHeight(g, band);
        const int32_t top = rfObjYToWindow(g, g->detail_band, layout_y, 0);
        if (y < top + h) {
            *out = Stack{band, top, layout_y};
            return true;
        }
        layout_y += h;
    }
    return false;
}

RF_GROUP* innermostGroup(RF_INSTANCE* g)
{
    RF_GROUP* group = g->groups;
    while (group && group->next)
        group = group->next;
    return group;
}

/* The group headers of every group (from outermost), the trailers from the innermost up to the
 * ending group, or the headers from the starting group inwards. */
bool stackHeaders(RF_INSTANCE* g, RF_GROUP* first, int32_t& layout_y, int y, Stack* out)
{
    RF_GROUP* group = first;
    return stackBands(g, layout_y, y, [&](RF_BAND* previous) -> RF_BAND* {
        if (previous)
            group = group->next;
        while (group && !group->header_band)
            group = group->next;
        return group ? group->header_band : nullptr;
    }, out);
}

bool stackTrailers(RF_INSTANCE* g, RF_GROUP* last, int32_t& layout_y, int y, Stack* out)
{
    RF_GROUP* group = innermostGroup(g);
    bool done = false;
    return stackBands(g, layout_y, y, [&](RF_BAND* previous) -> RF_BAND* {
        if (previous) {
            if (done || group == last)
                return nullptr;
            group = group->prev;
        }
        while (group && !group->trailer_band && group != last)
            group = group->prev;
        if (!group)
            return nullptr;
        done = group == last;
        return group->trailer_band;
    }, out);
}

struct RowFind {
    RF_BAND* band = nullptr;
    int32_t row = -1;
    int32_t y_offset = 0;
    int32_t band_top = 0;
    bool resize = false;
    bool test_band = true;
};

int32_t rowHeight(RF_INSTANCE* g, RF_LINE_RECORD* line)
{
    RF_BAND* detail = g->detail_band;
    if (detail->height_autosize || (g->view_flags2 & RF_VIEW2_OWN_HEIGHTS))
        return line->height;
    return bandHeight(g, detail);
}

/* The detail area between the headers and the footer. */
void findInRows(RF_INSTANCE* g, int y, RowFind* f)
{
    RF_DEFINITION* d = g->definition;
    const int32_t rows = rfPrimaryRowCount(g);
    RF_BAND* detail = g->detail_band;
    f->band = detail;
    if (rows <= 0 || d->first_visible_row < 0)
        return;
    const int32_t last = d->last_visible_row < rows - 1 ? d->last_visible_row : rows - 1;
    for (int32_t r = last; r >= d->first_visible_row; --r) {
        RF_LINE_RECORD* line = rfLayoutLine(g, r);
        if (!line)
            continue;
        const int32_t top = rfObjYToWindow(g, detail, line->y, 0);
        if (top >= y)
            continue; /* a point on a row's top belongs to the row above */
        const int32_t height = rowHeight(g, line);
        const int32_t bottom = rfObjYToWindow(g, detail, line->y + height, 0);
        if (y <= bottom) { /* the bottom edge is the next row's top, which belongs to this row */
            f->row = r;
            f->y_offset = line->y;
            f->resize = g->row_resize && bottom <= y + GetSystemMetrics(SM_CYFRAME);
            return;
        }
        Stack s;
        int32_t layout_y = line->y + height;
        auto* breaks = static_cast<RF_GROUP_BREAK*>(line->group_break);
        bool found = false;
        if (breaks && breaks->ends) {
            layout_y = breaks->trailers_y;
            found = stackTrailers(g, breaks->ends, layout_y, y, &s);
        }
        if (!found && r + 1 < rows) {
            RF_LINE_RECORD* next = rfLayoutLine(g, r + 1);
            auto* next_breaks = next ? static_cast<RF_GROUP_BREAK*>(next->group_break) : nullptr;
            if (next && next->page == line->page && next_breaks && next_breaks->starts) {
                found = stackHeaders(g, next_breaks->starts, layout_y, y, &s);
            } else if (next && next->page != line->page && g->groups) {
                int32_t headers_y = next->y - rfUnitsToDeviceY(g, static_cast<int32_t>(g->group_headers_height)) - 1;
                found = stackHeaders(g, g->groups, headers_y, y, &s);
            }
        }
        if (!found && r == rows - 1 && g->summary_band && r == d->last_visible_row) {
            found = stackBands(g, layout_y, y, [&](RF_BAND* previous) { return previous ? nullptr : g->summary_band; }, &s);
        }
        if (found) {
            f->band = s.band;
            f->row = r;
            f->y_offset = s.y_offset;
            f->band_top = s.top;
        } else {
            f->test_band = false;
        }
        return;
    }
    /* above the first visible row: the group headers laid out before it */
    RF_LINE_RECORD* first = rfLayoutLine(g, d->first_visible_row);
    if (first && g->groups) {
        Stack s;
        int32_t layout_y = first->y - rfUnitsToDeviceY(g, static_cast<int32_t>(g->group_headers_height));
        if (stackHeaders(g, g->groups, layout_y, y, &s)) {
            f->band = s.band;
            f->y_offset = s.y_offset;
            f->band_top = s.top;
        }
    }
    f->row = d->first_visible_row;
}

} // namespace

int rfIsHeaderBand(RF_INSTANCE* g, RF_BAND* band)
{
    for (RF_BAND* h = g ? g->header_bands : nullptr; h; h = h->next)
        if (h == band)
            return 1;
    return 0;
}

int rfRectsIntersect(const RECT* a, const RECT* b)
{
    return a->left <= b->right && b->left <= a->right && a->top <= b->bottom && b->top <= a->bottom ? 1 : 0;
}

RF_GOB* rfHitObjectInBand(RF_INSTANCE* g, RF_BAND* band, RF_GOB* last, int x, int y, int pane, int32_t y_offset,
                          int32_t row)
{
    if (!last)
        return nullptr;
    HDC dc = GetDC(g->hwnd);
    RF_PAINT_CONTEXT c;
    rfPaintContextInit(&c, dc);
    c.band = band;
    SetMapMode(dc, MM_TEXT);
    RF_GOB* hit = nullptr;
    bool ended = false;
    for (RF_GOB* o = last; o && !hit && !ended; o = o->prev) {
        if (o->kind == RF_KIND_CROSSTAB || o->kind == RF_KIND_GROUPBOX || !visible(g, o))
            continue;
        if (o->kind == RF_KIND_LINE) {
            if (hitLine(g, band, o, x, y, pane, y_offset))
                hit = o;
            continue;
        }
        if (o->flags & RF_GOBF_SIZETODISPLAY) {
            hit = o;
            continue;
        }
        int32_t report_height = -1;
        if (o->kind == RF_KIND_REPORT) {
            RF_INSTANCE* child = (o->flags & RF_GOBF_HEIGHT_AUTOSIZE) ? rfNestResolve(g, row, o) : nullptr;
            /* a report without a laid-out child, or one still retrieving, hides the list's objects */
            const bool laid_out = child && !rfRetrieveRunning(child) && rfNestPlaceChild(g, o, child, row);
            if (laid_out)
                report_height = rfNestedLaidOutHeight(child, dc);
            if (child)
                rfNestRelease(child);
            if (!laid_out) {
                ended = true;
                continue;
            }
        }
        if (inRect(hitRect(g, &c, band, o, x, y, pane, y_offset, row, report_height, false), x, y))
            hit = o;
    }
    for (RF_GOB* o = last; o && !hit && !ended; o = o->prev)
        if (o->kind == RF_KIND_GROUPBOX && visible(g, o) &&
            inRect(hitRect(g, &c, band, o, x, y, pane, y_offset, row, -1, true), x, y))
            hit = o;
    rfPaintContextEnd(&c);
    ReleaseDC(g->hwnd, dc);
    return hit;
}

int rfHitTest(RF_INSTANCE* g, int x, int y, RF_GOB** object, int32_t* row, RF_BAND** band, int16_t* band_top)
{
    RF_GOB* hit = nullptr;
    RowFind f;
    const int pane = g->split_x && x > g->split_x ? 1 : 0;
    const bool outside = x < 0 || y < 0 || x > g->client_width || y > g->client_height;
    RF_DEFINITION* d = g->definition;
    if (!outside && d && g->detail_band) {
        const int32_t rows_end = g->client_height - bandHeight(g, g->footer_band);
        bool header = false;
        for (RF_BAND* h = g->header_bands; h && !header; h = h->next)
            if (y >= h->rect.top && y < h->rect.bottom) {
                f.band = h;
                f.row = d->first_visible_row;
                header = true;
            }
        if (!header && y >= rows_end && g->footer_band) {
            f.band = g->footer_band;
            f.row = d->last_visible_row;
        } else if (!header) {
            findInRows(g, y, &f);
        }
    }
    g->eval_row = f.row;
    if (g->foreground_band)
        if ((hit = rfHitObjectInBand(g, g->foreground_band, g->foreground_band->last_object, x, y, pane, 0, f.row))) {
            f.band = g->foreground_band;
            f.band_top = 0;
        }
    if (!hit && f.band && f.test_band) {
        RF_BAND* through = rfIsHeaderBand(g, f.band) || f.band == g->footer_band ? f.band : g->detail_band;
        hit = rfHitObjectInBand(g, through, f.band->last_object, x, y, pane, f.y_offset, f.row);
    }
    if (!hit && g->background_band)
        if ((hit = rfHitObjectInBand(g, g->background_band, g->background_band->last_object, x, y, pane, 0, f.row))) {
            f.band = g->background_band;
            f.band_top = 0;
        }
    if (hit && hit->kind == RF_KIND_COLUMN && g->rows_per_detail > 1 && f.row >= 0) {
        auto* part = static_cast<RF_GOB_COLUMN*>(hit->part);
        f.row = (f.row / g->rows_per_detail) * g->rows_per_detail + (part ? part->row_in_detail : 0);
    }
    if (object)
        *object = hit;
    if (row)
        *row = f.row;
    if (band)
        *band = f.band;
    if (band_top)
        *band_top = static_cast<int16_t>(f.band_top);
    return hit ? 1 : (f.resize ? -1 : 0);
}
