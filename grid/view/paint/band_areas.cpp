/* Band areas, band clip regions and the visible row range: the header bands at the top, the footer
 * at the bottom and the detail area between them (cut to whole rows when rows have one height),
 * one clip region per band and pane for the paint pass, where a row's display starts when rows
 * share a detail line or group headers precede it, and the first and last rows the window shows.
 * Relies on units, the rows' line records and group breaks, page records and the aggregates. */
#include <initializer_list>

#include "grid/data/data.h"
#include "grid/view/scroll/page_records.h"
#include "grid/view/view.h"

namespace qw::grid::view {
namespace {

bool otherDevice(const RF_INSTANCE* g) { return (g->view_flags & RF_VIEW_DEVICE_SCALING) != 0; }
bool ownHeights(const RF_INSTANCE* g) { return (g->view_flags2 & RF_VIEW2_OWN_HEIGHTS) != 0; }

// Clears each handle after deleting it, so a second call on the same band does nothing and a later
// replace() won't delete a dead region.
void freeRegions(RF_BAND* b)
{
    if (!b)
        return;
    for (HRGN* r : {&b->clip_region, &b->clip_region_right}) {
        if (*r)
            DeleteObject(*r);
        *r = nullptr;
    }
}

// Takes ownership of made and deletes the region that slot held; a null made simply leaves the
// slot empty.
void replace(HRGN& slot, HRGN made)
{
    if (slot)
        DeleteObject(slot);
    slot = made;
}

// A row without a line record reads as y 0, the same value as a row on the top line.
int32_t lineY(RF_INSTANCE* g, int32_t row)
{
    RF_LINE_RECORD* l = rfLayoutLine(g, row);
    return l ? l->y : 0;
}
int32_t lineHeight(RF_INSTANCE* g, int32_t row)
{
    RF_LINE_RECORD* l = rfLayoutLine(g, row);
    return l ? l->height : 0;
}

} // namespace
} // namespace qw::grid::view

using namespace qw::grid::view;

// Lays the bands out from the client size. Headers come first, because the footer's lowest allowed
// top and the detail rectangle both depend on where they end. Clip regions are not touched here,
// and rfMakeBandRegions reads these rectangles, so regions built earlier keep the old geometry
// until they are rebuilt.
void rfSetScrollSteps(RF_INSTANCE* grid, int width, int height)
{
    grid->client_width = static_cast<int16_t>(width < 0 ? 0 : width);
    grid->client_height = static_cast<int16_t>(height);
    // An eighth of the width, but at least 10: a width of 87 gives 10, 88 gives 11.
    grid->hline_step = grid->client_width / 8 < 11 ? 10 : grid->client_width / 8;
    const LONG x0 = otherDevice(grid) ? grid->page_origin_x : 0;
    LONG y = 0, headers = 0;
    for (RF_BAND* b = grid->header_bands; b; b = b->next) {
        b->rect = RECT{x0, y, grid->client_width, y + rfBandDeviceHeight(grid, b)};
        headers = b->rect.bottom;
        // One pixel is left free between header bands. Heights 20 and 15 give 0..20 and 21..36,
        // and headers ends at 36, without the gap.
        y = b->rect.bottom + 1;
    }
    const LONG footer = rfBandDeviceHeight(grid, grid->footer_band);
    if (grid->footer_band) {
        LONG top = grid->client_height - footer;
        // In a short window the footer stays below the headers and runs past the client edge:
        // client 100, headers 36 and footer 80 give 36..116 rather than 20..100.
        top = top < headers ? headers : top;
        grid->footer_band->rect = RECT{x0, top, grid->client_width, top + footer};
    }
    // Each height is subtracted only if something remains. With client 100 and headers 36 the area
    // is 64; a footer of 80 is then not subtracted.
    int32_t area = grid->client_height;
    if (area > headers)
        area -= headers;
    if (area > footer)
        area -= footer;
    const int32_t d = rfBandDeviceHeight(grid, grid->detail_band);
    // Cuts the area to whole rows, for example 64 with rows of 15 becomes 60. This holds only
    // while rows share one height and no group headers come between them; d > 0 also guards the
    // division.
    if (!grid->groups && grid->detail_band && !grid->detail_band->height_autosize && !ownHeights(grid) && d > 0 &&
        d < area)
        area = area / d * d;
    grid->detail_area_height = area;
    if (grid->detail_band)
        grid->detail_band->rect = RECT{x0, headers, grid->client_width, headers + area};
    for (RF_BAND* layer : {grid->background_band, grid->foreground_band})
        if (layer)
            layer->rect = RECT{x0, 0, grid->client_width, grid->client_height};
}

void rfFreeBandGdi(RF_INSTANCE* grid)
{
    if (!grid)
        return;
    freeRegions(grid->detail_band);
    for (RF_BAND* b = grid->header_bands; b; b = b->next)
        freeRegions(b);
    freeRegions(grid->footer_band);
    freeRegions(grid->foreground_band);
    freeRegions(grid->background_band);
}

void rfMakeBandRegions(RF_INSTANCE* grid, RF_BAND* band)
{
    if (!band)
        return;
    // The page origin is added to y only, since the band rectangles already start at the
    // horizontal origin.
    const LONG dy = otherDevice(grid) ? grid->page_origin_y : 0;
    const bool split = grid->split_x != 0;
    const LONG left_right = split ? grid->split_x : grid->client_width;
    // The region starts one pixel above the band, which takes in the gap left between headers. GDI
    // excludes the bottom edge, so a band at 21..36 clips to pixel rows 20 to 35.
    replace(band->clip_region,
            CreateRectRgn(band->rect.left, dy + band->rect.top - 1, left_right, dy + band->rect.bottom));
    // The right pane starts beyond the split bar: with a frame width of 4 and split_x 200 the left
    // edge is 5 + 200 - 1 = 204.
    if (split)
        replace(band->clip_region_right, CreateRectRgn(5 * GetSystemMetrics(SM_CXFRAME) / 4 + grid->split_x - 1,
                                                       dy + band->rect.top - 1, grid->client_width,
                                                       dy + band->rect.bottom));
}

void rfRebuildBandRegions(RF_INSTANCE* grid)
{
    // Everything is freed first because rfMakeBandRegions leaves clip_region_right alone when
    // there is no split; a removed split would otherwise leave its old right region behind.
    rfFreeBandGdi(grid);
    for (RF_BAND* b = grid->header_bands; b; b = b->next)
        rfMakeBandRegions(grid, b);
    for (RF_BAND* b : {grid->footer_band, grid->detail_band, grid->background_band, grid->foreground_band})
        rfMakeBandRegions(grid, b);
}

// Walks from row towards limit (inclusive, in either direction) and reports the furthest row on
// the line at y, and the furthest one with a height, or -1 if none has. Rows of one line must be
// adjacent, and both indexes must be valid, since the final walk reads the row buffer unchecked.
void rfRowLineRange(RF_INSTANCE* grid, int32_t y, int32_t row, int32_t limit, int32_t* last, int32_t* shown)
{
    *last = row;
    *shown = lineHeight(grid, row) > 0 ? row : -1;
    if (limit == row)
        return;
    const int32_t step = limit < row ? -1 : 1;
    // Quick exit when the neighbour is already on another line. A neighbour that is the limit
    // itself is left to the test below.
    if (row + step != limit && lineY(grid, row + step) != y)
        return;
    const bool store = (grid->style_flags & RF_WSF_WINDOWLESS) &&
                       !(grid->view_flags & (RF_VIEW_PRINT_PREVIEW | RF_VIEW_DEVICE_SCALING));
    if (lineY(grid, limit) == y) {
        if (store && lineHeight(grid, limit) <= 0)
            return;
        *last = limit;
        if (lineHeight(grid, limit) > 0)
            *shown = limit;
    } else {
        /* bisection for the last row of the line between row and limit */
        int32_t inner = row, outer = limit;
        // inner stays on the line and outer off it; step lets the same loop run backwards. From
        // row 4 with limit 9 and a line ending at 6: mid 6 moves inner, mid 7 moves outer, and the
        // result is 6.
        while ((outer - inner) * step > 1) {
            int32_t mid = inner + (outer - inner) / 2;
            if (lineY(grid, mid) != y) {
                outer = mid;
            } else {
                inner = mid;
                if (lineHeight(grid, mid) > 0)
                    *shown = mid;
            }
        }
        *last = inner;
    }
    /* the last row of the run with a height: the first met walking back from the run's end to
     * where the walk above left off (a run of hidden rows is walked whole, the rows asked for
     * ahead) */
    const int32_t from = *shown < 0 ? row : *shown;
    // The rows belong to the data owner, but the line record is picked by this grid's own index.
    const RF_DEFINITION* owner = rfDataOwner(grid)->definition;
    if (!owner || !grid->definition)
        return;
    const RF_BUFFER& rows = owner->buffers[RF_PRIMARY];
    const uint16_t index = grid->definition->line_record_index;
    for (int32_t r = *last; r != from - step; r -= step) {
        const int32_t ahead = r - step * kRowPassPrefetchDistance;
        if (ahead >= 0 && ahead < rows.count)
            rfRowPrefetch(rows.rows[ahead]);
        rfLinePrefetch(grid, r - step * (kRowPassPrefetchDistance / 2));
        const RF_ROW_HEADER* h = rfRowHeader(rows.rows[r]);
        const RF_LINE_RECORD* l = h && h->lines ? h->lines[index] : nullptr;
        if (l && l->height > 0) {
            *shown = r;
            break;
        }
    }
}

// Returns the y where the row's display starts, including group headers above it, or -1 for a row
// out of range. A null record skips the line range searches, which keeps the repeated calls of
// rfFirstRowAt cheap.
int32_t rfRowPlacement(RF_INSTANCE* grid, int32_t row, RF_ROW_PLACEMENT* record)
{
    if (record) {
        *record = RF_ROW_PLACEMENT{row, -1, -1, -1, -1, -1, 0, 0, 0, -1};
    }
    const int32_t rows = rfPrimaryRowCount(grid);
    if (rows <= 0 || row < 0 || row >= rows)
        return -1;
    RF_LINE_RECORD* line = rfLayoutLine(grid, row);
    const int32_t y = line ? line->y : 0;
    if (!grid->groups && !record)
        return y;
    if (record) {
        rfRowLineRange(grid, y, row, 0, &record->line_first, &record->line_first_shown);
        rfRowLineRange(grid, y, row, rows - 1, &record->line_last, &record->line_last_shown);
        record->line_y = y;
        record->top = y;
        record->above_line = 0;
    }
    // Row 0 is compared with itself and so does not count as a new page.
    RF_LINE_RECORD* previous = rfLayoutLine(grid, row > 0 ? row - 1 : row);
    const bool new_page = line && previous && line->page != previous->page;
    if (record)
        record->new_page = new_page ? 1 : 0;
    if (!grid->groups)
        return y;
    auto* b = line ? static_cast<RF_GROUP_BREAK*>(line->group_break) : nullptr;
    int32_t top = y;
    if (b && b->starts) {
        top = b->headers_y;
        if (record)
            record->group_start = 1;
    } else if (new_page) {
        // Group headers are repeated at the top of a page: a line at y 500 with headers 40 pixels
        // high starts at 460.
        top = y - rfUnitsToDeviceY(grid, static_cast<int32_t>(grid->group_headers_height));
    } else {
        return y;
    }
    if (record) {
        record->top = top;
        record->above_line = top < record->line_y ? 1 : 0;
    }
    return top;
}

// Bisects for the last row whose display starts at or above y, so tops must not decrease with the
// row number. Tops 0, 20, 40, 60 and y 50 find row 2. Negative y counts as 0, and no rows gives
// -1.
int32_t rfFirstRowAt(RF_INSTANCE* grid, int32_t y)
{
    const int32_t rows = rfPrimaryRowCount(grid);
    if (rows <= 0)
        return -1;
    y = y < 0 ? 0 : y;
    int32_t low = 0, high = rows - 1, found = 0;
    while (low <= high) {
        int32_t mid = low + (high - low) / 2;
        int32_t top = rfRowPlacement(grid, mid, nullptr);
        if (top == y) {
            found = mid;
            break;
        }
        if (top < y) {
            found = mid;
            low = mid + 1;
        } else {
            high = mid - 1;
        }
    }
    /* the first row of found's line, or the first of it with a height up to found */
    int32_t first = found, first_shown = -1;
    rfRowLineRange(grid, lineY(grid, found), found, 0, &first, &first_shown);
    // first_shown is -1 when no row up to found has a height, and then the line's first row wins.
    return first > first_shown ? first : first_shown;
}

// Needs current line records and the detail_area_height set by rfSetScrollSteps. A nested child
// with rows keeps its range unchanged.
void rfUpdateRowPositions(RF_INSTANCE* grid)
{
    if (!grid || !grid->definition)
        return;
    RF_DEFINITION* def = grid->definition;
    const int32_t old_first = def->first_visible_row, old_last = def->last_visible_row;
    const int32_t rows = rfPrimaryRowCount(grid);
    if (rows <= 0) {
        def->first_visible_row = def->last_visible_row = -1;
    } else if (rfIsNestedChild(grid)) {
        return;
    } else if (grid->view_flags & (RF_VIEW_PRINT_PREVIEW | RF_VIEW_DEVICE_SCALING)) {
        // Both ends are -1 after the grid was empty, so the preview restarts at its first page.
        if (def->first_visible_row < 0 && def->last_visible_row < 0) {
            def->first_visible_row = def->last_visible_row = 0;
            grid->page_offset_y = grid->vscroll_y = 0;
            grid->preview_page = 0;
        }
        RF_PAGE* page = rfFindPageRecord(grid);
        if (page) {
            def->first_visible_row = page->first_row;
            def->last_visible_row = page->last_row;
        }
    } else {
        int32_t first = rfFirstRowAt(grid, grid->vscroll_y);
        int32_t last;
        if (first < rows) {
            const int32_t d = rfBandDeviceHeight(grid, grid->detail_band);
            const int rows_per_detail = grid->rows_per_detail >= 2 ? grid->rows_per_detail : 1;
            // Starts from an estimate that is deliberately high, which the loop below trims. Area
            // 60, rows of 15 and first 10 give 15; with vscroll_y 150 and row 10 at y 150, rows 15
            // and 14 end below 210, so last becomes 13.
            if (d != 0 && !ownHeights(grid))
                last = grid->detail_area_height / d * rows_per_detail + first + 1;
            else
                last = rows - 1;
            last = last > rows - 1 ? rows - 1 : last;
            const bool own = grid->detail_band->height_autosize || ownHeights(grid);
            // Stops at first, so a row taller than the detail area still counts as visible.
            while (last > first) {
                int32_t bottom = lineY(grid, last) + (own ? lineHeight(grid, last) : d);
                if (bottom <= grid->vscroll_y + grid->detail_area_height)
                    break;
                --last;
            }
        } else {
            first = last = rows - 1;
        }
        def->first_visible_row = first;
        def->last_visible_row = last;
    }
    // Aggregates over the visible range are recalculated only when one of its ends moved.
    if (def->first_visible_row != old_first || def->last_visible_row != old_last)
        rfAggrRecalcRange(grid);
}

int rfHasTableOrPageAggregates(RF_INSTANCE* grid)
{
    auto nonEmpty = [](const RF_AGGR_LIST* list) { return list && list->count > 0; };
    return nonEmpty(grid->definition ? grid->definition->table_aggregates : nullptr) || nonEmpty(grid->page_aggregates);
}
