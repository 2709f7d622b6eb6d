/* The paint pass: one window's or page's worth of a grid into a device context, in the fixed
 * order background, header bands, the rows of the detail area (group headers, the row, group
 * trailers, then the summary), footer, foreground; every band and row clipped to its own
 * region and skipped where it misses the region being painted; on the screen the page
 * separators, row backgrounds, the current-row indicator and the current cell's focus frame.
 * Also the cell and item rectangles of the edit control and the mouse code.
 * Relies on the dispatch, the layout (row records, band areas, geometry, sliding) and the data
 * side's sparse marks; the preview sheet, grid lines, label extras and the cell focus frame are
 * their owners'. */
#include "grid/data/data.h"
#include "grid/view/rendering_engine.h"
#include "grid/view/view.h"

namespace {

constexpr uint32_t kPrintCancelled = 0x80000000u;
constexpr uint32_t kTransparentColour = 0x20000000u;
constexpr uint32_t kNoSeparators = 0x00200000u;
constexpr uint32_t kCurrentCellRightPane = 0x00010000u;
constexpr uint32_t kNestedChild = 0x01000000u;
constexpr uint32_t kComposite = 0x02000000u;
constexpr int kGridPresentation = 1;
constexpr int kLabelPresentation = 2;
constexpr int kCrosstabPresentation = 4;

// The rest of the pass polls this flag before a layer, between group bands and before a row's
// objects, so a cancelled print job stops at the next such point and still runs the cleanup.
bool cancelled(const RF_INSTANCE* g) { return (g->print_state & kPrintCancelled) != 0; }
bool metafile(const RF_INSTANCE* g) { return (g->view_flags2 & RF_VIEW2_METAFILE) != 0; }
bool nested(const RF_INSTANCE* g) { return (g->view_flags2 & kNestedChild) != 0; }
bool preview(const RF_INSTANCE* g) { return (g->view_flags & RF_VIEW_PRINT_PREVIEW) != 0; }
/* The screen: neither print preview nor another device's resolution. */
bool screen(const RF_INSTANCE* g) { return !(g->view_flags & (RF_VIEW_PRINT_PREVIEW | RF_VIEW_DEVICE_SCALING)); }
RF_DEFINITION* def(RF_INSTANCE* g) { return g->definition; }

// May return null. The callers that build a work region then skip the intersection, and
// SelectClipRgn with null removes clipping.
HRGN bandRegion(const RF_PAINT_CONTEXT* c, const RF_BAND* band)
{
    return c->pane ? band->clip_region_right : band->clip_region;
}

/* The left and right x of the pane being painted. */
LONG paneLeft(const RF_INSTANCE* g, const RF_PAINT_CONTEXT* c)
{
    // The right pane starts one and a quarter frame widths past the split, less one pixel. With a
    // frame width of 4 and split_x 200 that is 5 * 4 / 4 + 200 - 1 = 204. The multiplication comes
    // first so that integer division loses less.
    return c->pane ? 5 * GetSystemMetrics(SM_CXFRAME) / 4 + g->split_x - 1 : 0;
}
LONG paneRight(const RF_INSTANCE* g, const RF_PAINT_CONTEXT* c)
{
    // A split_x of 0 means the window is not split, so the left pane then runs to the full client
    // width.
    return c->pane || !g->split_x ? g->client_width : g->split_x;
}

// The region is recorded in the context as well as selected, because rfFillBandBackground paints
// c->clip_region rather than asking the device. For a metafile it is just recorded. SelectClipRgn
// works on a copy, so a caller may reshape its region afterwards, but must select it again for the
// change to count.
void selectClip(RF_INSTANCE* g, RF_PAINT_CONTEXT* c, HRGN region)
{
    c->clip_region = region;
    if (!metafile(g))
        SelectClipRgn(c->hdc, region);
}

/* The kind of a band for its place on the preview page. */
int previewKind(const RF_INSTANCE* g, const RF_BAND* band)
{
    if (band == g->footer_band)
        return RF_PREVIEW_FOOTER;
    if (band == g->detail_band)
        return RF_PREVIEW_DETAIL;
    if (band == g->foreground_band)
        return RF_PREVIEW_FOREGROUND;
    // The fallthrough is the header kind, so a band that is none of the four compared by pointer
    // is treated as a header.
    return band == g->background_band ? 0 : RF_PREVIEW_HEADER;
}

/* The band's rectangle on the page being painted meets the update region. */
bool bandMeetsUpdate(RF_INSTANCE* g, RF_PAINT_CONTEXT* c, const RF_BAND* band)
{
    // The shift is applied to a copy; band->rect keeps its unscrolled coordinates for the other
    // users.
    RECT r = band->rect;
    OffsetRect(&r, 0, g->page_origin_y - g->preview_scroll_y);
    return rfRectMeetsUpdate(g, c, &r) != 0;
}

/* A band that does not repeat per row, drawn in step order with its clip. */
void paintLayer(RF_INSTANCE* g, RF_PAINT_CONTEXT* c, RF_BAND* band, int32_t row)
{
    // A null band is accepted, which lets rfPaint pass optional bands without testing them.
    if (!band || cancelled(g))
        return;
    c->band = band;
    if (preview(g) && !nested(g))
        rfPreviewBandRegion(g, previewKind(g, band), band);
    selectClip(g, c, bandRegion(c, band));
    // Row and offset are set before rfPaintBand reads any attribute. The row loop leaves
    // row_offset where its last band ended, so without the reset the footer and foreground would
    // inherit that offset. eval_row is not restored afterwards.
    g->eval_row = row;
    c->row_offset = 0;
    rfPaintBand(g, c, band);
}

// True while a size-to-display graph or OLE object in the foreground is in the middle of its own
// drawing. rfPaint then draws nothing, so that the grid does not paint over it. A nested grid is
// exempt.
bool coveredBySizeToDisplay(RF_INSTANCE* g)
{
    if (!g->foreground_band || nested(g))
        return false;
    for (RF_GOB* o = g->foreground_band->first_object; o; o = o->next)
        if ((o->flags & RF_GOBF_SIZETODISPLAY) && rfObjectCoversGrid(g, o))
            return true;
    return false;
}

bool hasCrosstabObject(const RF_BAND* band)
{
    for (RF_GOB* o = band ? band->first_object : nullptr; o; o = o->next)
        if (o->kind == RF_KIND_CROSSTAB)
            return true;
    return false;
}

// Offset of a column's row within a detail that shows several rows; 0 for other kinds. With row 6
// and an offset of 2, rfCellRect works on data row 8.
int32_t rowInDetail(RF_GOB* object)
{
    auto* column = object->kind == RF_KIND_COLUMN ? static_cast<RF_GOB_COLUMN*>(object->part) : nullptr;
    return column ? column->row_in_detail : 0;
}

RF_GROUP_BREAK* breaksOf(RF_LINE_RECORD* line)
{
    return line ? static_cast<RF_GROUP_BREAK*>(line->group_break) : nullptr;
}

/* One group header or trailer band for the row at row_offset; row_offset grows by its height. */
void paintGroupBand(RF_INSTANCE* g, RF_PAINT_CONTEXT* c, RF_BAND* band, int32_t row, HRGN work, bool separator,
                    COLORREF detail_colour, LONG detail_bottom)
{
    // A group without this band takes no space, so row_offset stays as it is.
    if (!band)
        return;
    RF_BAND* detail = g->detail_band;
    const int32_t height = rfBandDeviceHeight(g, band);
    LONG top = rfObjYToWindow(g, detail, c->row_offset, 1);
    const LONG bottom = rfObjYToWindow(g, detail, c->row_offset + height, 1);
    // Makes room for the two separator lines. If the band would start at y 100, top becomes 98,
    // the update test starts at 96, the lines go to y 96 and 97, and the band's own clip begins at
    // 98.
    if (separator && top < detail_bottom)
        top -= 2;
    const LONG left = paneLeft(g, c), right = paneRight(g, c);
    const RECT test{left, top - 2, right, bottom};
    if (rfRectMeetsUpdate(g, c, &test)) {
        if (separator && !(g->view_flags3 & kNoSeparators)) {
            /* the lines lie in the rest of the page above, outside the last row's clip */
            selectClip(g, c, bandRegion(c, detail));
            // Each line colour has a substitute for when it equals the detail background, since
            // the line would otherwise vanish into it.
            const COLORREF light = detail_colour == GetSysColor(COLOR_3DLIGHT) ? GetSysColor(COLOR_BTNHIGHLIGHT)
                                                                               : GetSysColor(COLOR_3DLIGHT);
            const COLORREF shadow = detail_colour == GetSysColor(COLOR_BTNSHADOW) ? GetSysColor(COLOR_3DDKSHADOW)
                                                                                  : GetSysColor(COLOR_BTNSHADOW);
            const COLORREF colours[2] = {light, shadow};
            for (int i = 0; i < 2; ++i) {
                // Width 0 gives a one-pixel pen. The old pen goes back before DeleteObject because
                // a pen must not be deleted while it is selected.
                HPEN pen = CreatePen(PS_SOLID, 0, colours[i]);
                HGDIOBJ old = SelectObject(c->hdc, pen);
                MoveToEx(c->hdc, 0, top - 2 + i, nullptr);
                LineTo(c->hdc, right, top - 2 + i);
                SelectObject(c->hdc, old);
                DeleteObject(pen);
            }
        }
        SetRectRgn(work, left, top, right, bottom - 1);
        // Keeps the band inside the detail area, so a header or trailer that is partly scrolled
        // out cannot draw over the header bands or the footer.
        if (HRGN band_region = bandRegion(c, detail))
            CombineRgn(work, work, band_region, RGN_AND);
        selectClip(g, c, work);
        // Must follow selectClip: the fill covers the current clip region, not the band's
        // rectangle.
        if (band->color)
            rfFillBandBackground(g, c, band, 0);
        rfDrawBandObjects(g, c, row, band->first_object);
    }
    // Advances even when the band missed the update region, because the next band is placed from
    // here. From offset 300, a band 20 high puts the next one at 320 whether or not it was drawn.
    c->row_offset += height;
}

} // namespace

int rfObjectCoversGrid(RF_INSTANCE*, RF_GOB* object)
{
    /* while a graph or OLE object the size of the display is being drawn, it is all there is */
    if (!object || !object->part)
        return 0;
    if (object->kind == RF_KIND_GRAPH)
        return (static_cast<const RF_GOB_GRAPH*>(object->part)->graph_flags & RF_GRAPHF_DRAWING) ? 1 : 0;
    if (object->kind == RF_KIND_OLE)
        return (static_cast<const RF_GOB_OLE*>(object->part)->ole_flags & RF_OLEF_DRAWING) ? 1 : 0;
    return 0;
}

void rfPaint(RF_INSTANCE* g, RF_PAINT_CONTEXT* c)
{
    RF_DEFINITION* d = def(g);
    bool paint = !cancelled(g) && d;
    // A crosstab without rows paints nothing at all, unless its foreground holds a crosstab object
    // to draw.
    if (paint && g->presentation_style == kCrosstabPresentation && rfPrimaryRowCount(g) <= 0 &&
        !hasCrosstabObject(g->foreground_band))
        paint = false;
    if (paint && coveredBySizeToDisplay(g))
        paint = false;
    if (paint) {
        // Preview is left out because paintLayer and rfPaintRows set the region band by band
        // there. A nested grid neither rebuilds regions here nor frees them at the end.
        if (!preview(g) && !nested(g))
            rfRebuildBandRegions(g);
        // Without a paint struct, paint_rect stays as the caller set it.
        if (c->paint_struct)
            c->paint_rect = c->paint_struct->rcPaint;
        // At least one byte is requested, so the terminator fits even with a text_limit of 0. A
        // failed allocation leaves scratch null and the pass goes on. The buffer belongs to this
        // call and is freed after the foreground.
        const size_t limit = d->text_limit > 0 ? static_cast<size_t>(d->text_limit) : 1;
        c->scratch = static_cast<char*>(qwstg_alc(g->stg, limit, g->stg_pool));
        if (c->scratch)
            c->scratch[0] = 0;
        // Later snake columns share the sheet of the first; drawing it again would cover what is
        // already there.
        if (preview(g) && !nested(g) && g->snake_column < 2)
            rfDrawPreviewSheet(g, c);
        // Background, footer and foreground are evaluated for the last visible row, the headers
        // for the first, so a header shows the values of the row the page starts with.
        paintLayer(g, c, g->background_band, d->last_visible_row);
        for (RF_BAND* h = g->header_bands; h && !cancelled(g); h = h->next)
            paintLayer(g, c, h, d->first_visible_row);
        if (!cancelled(g))
            rfPaintRows(g, c);
        paintLayer(g, c, g->footer_band, d->last_visible_row);
        // Drawn after the rows, so that cell backgrounds do not hide the lines, and before the
        // foreground, so that its objects lie on top.
        if (!cancelled(g) && (g->presentation_style == kGridPresentation || g->presentation_style == kCrosstabPresentation))
            rfGridPaintLines(g, c);
        paintLayer(g, c, g->foreground_band, d->last_visible_row);
        if (c->scratch)
            qwstg_fee(g->stg, c->scratch);
        c->scratch = nullptr;
        if (!nested(g))
            rfFreeBandGdi(g);
        // The context must not keep a handle to a region that may just have been freed.
        c->clip_region = nullptr;
    }
    // Runs on the paths that painted nothing too.
    rfAnimationRestartTimers(g);
}

void rfPaintBand(RF_INSTANCE* g, RF_PAINT_CONTEXT* c, RF_BAND* band)
{
    // Crosstab bands are drawn even when their rectangle misses the update region.
    if (!bandMeetsUpdate(g, c, band) && g->presentation_style != kCrosstabPresentation)
        return;
    if (band->color)
        rfFillBandBackground(g, c, band, 0);
    if (!band->first_object)
        return;
    band->slide_state = 0;
    // The return value tells whether sliding was armed here and has to be disarmed below. The loop
    // leaves by break, not return, so that the disarming is reached on a print yield as well.
    const int armed = rfSlideArm(g, band, 1);
    for (RF_GOB* o = band->first_object; o; o = o->next) {
        // An object without a visible attribute is shown. The value is cut to its low 16 bits, so
        // 0x00010000 counts as hidden while 0x00010001 is visible.
        if (o->visible && static_cast<int16_t>(rfAttrForRow(g, o->visible)) == 0)
            continue;
        if ((g->view_flags & RF_VIEW_PRINTING) && rfPrintYield(g))
            break;
        if (g->snake_column > 1 && (o->flags & RF_GOBF_HIDESNAKED))
            continue;
        rfDrawObjectOfKind(g, c, o);
    }
    if (armed)
        rfSlideArm(g, band, 0);
}

void rfFillBandBackground(RF_INSTANCE* g, RF_PAINT_CONTEXT* c, RF_BAND* band, int selected)
{
    if (!screen(g))
        return;
    COLORREF colour;
    // Selection wins over the band's colour, and works for a band that has none or is transparent.
    if (selected) {
        colour = GetSysColor(COLOR_HIGHLIGHT);
    } else {
        if (!band || !band->color)
            return;
        const uint32_t stored = static_cast<uint32_t>(rfAttrForRow(g, band->color));
        if (stored & kTransparentColour)
            return;
        colour = rfResolveColor(stored);
    }
    // The clip region is the shape to fill, so without one there is nothing to paint.
    if (!c->clip_region)
        return;
    HBRUSH brush = CreateSolidBrush(colour);
    HGDIOBJ old = SelectObject(c->hdc, brush);
    PaintRgn(c->hdc, c->clip_region);
    SelectObject(c->hdc, old);
    DeleteObject(brush);
}

void rfFillSummaryBackground(RF_INSTANCE* g, RF_PAINT_CONTEXT* c)
{
    RF_BAND* summary = g->summary_band;
    if (!screen(g) || !summary || !summary->color)
        return;
    const uint32_t stored = static_cast<uint32_t>(rfAttrForRow(g, summary->color));
    if (stored & kTransparentColour)
        return;
    const LONG y = rfObjYToWindow(g, c->band, c->row_offset, 1);
    const RECT r{paneLeft(g, c), y - 1, paneRight(g, c), y + rfBandDeviceHeight(g, summary) + 1};
    HBRUSH brush = CreateSolidBrush(rfResolveColor(stored));
    FillRect(c->hdc, &r, brush);
    DeleteObject(brush);
}

void rfPaintRows(RF_INSTANCE* g, RF_PAINT_CONTEXT* c)
{
    RF_DEFINITION* d = def(g);
    const int32_t rows = rfPrimaryRowCount(g);
    RF_BAND* detail = g->detail_band;
    if (!detail || rows <= 0 || d->first_visible_row < 0 || d->last_visible_row < 0)
        return;
    // The layout's last visible row may lie past the data: with 10 rows and a last visible row of
    // 12, painting ends at row 9.
    int32_t last = d->last_visible_row < rows - 1 ? d->last_visible_row : rows - 1;
    if (last < 0)
        last = 0;
    c->band = detail;
    if (preview(g) && !nested(g))
        rfPreviewBandRegion(g, RF_PREVIEW_DETAIL, detail);
    if (screen(g) && !bandMeetsUpdate(g, c, detail))
        return;
    const LONG detail_bottom = detail->rect.bottom;
    // One region is reshaped for every row and band below and deleted after the loop. From here on
    // the loop must be left by break, since a return would leak it.
    HRGN work = CreateRectRgn(0, 0, 0, 0);
    // This colour serves the separator lines, which need a real one, so a transparent detail band
    // falls back to the grid's background.
    uint32_t stored = detail->color ? static_cast<uint32_t>(rfAttrForRow(g, detail->color)) : g->background_color;
    if (stored & kTransparentColour)
        stored = g->background_color;
    const COLORREF detail_colour = rfResolveColor(stored);

    for (RF_GROUP* group = g->groups; group; group = group->next) {
        if (group->header_band)
            group->header_band->slide_state = 0;
        if (group->trailer_band)
            group->trailer_band->slide_state = 0;
    }
    detail->slide_state = 0;
    if (g->summary_band)
        g->summary_band->slide_state = 0;

    /* one more row below the window when it shows on the same page, or on the screen when it
     * starts above the window's bottom */
    if (last < rows - 1) {
        RF_LINE_RECORD* a = rfLayoutLine(g, last);
        RF_LINE_RECORD* b = rfLayoutLine(g, last + 1);
        if (a && b) {
            // On the same page and column the extra row is taken at once. Otherwise its top is
            // compared with the scrolled window: with vscroll_y 500 and client_height 300, a top
            // of 780 adds the row and 800 does not.
            if (a->page == b->page && a->column == b->column) {
                ++last;
            } else if (screen(g) && !(g->view_flags & RF_VIEW_PIXEL_SCROLL)) {
                RF_ROW_PLACEMENT placement{};
                const int32_t top = rfRowPlacement(g, last + 1, &placement);
                if (top >= 0 && top < g->vscroll_y + g->client_height)
                    ++last;
            }
        }
    }

    const int step = g->rows_per_detail < 2 ? 1 : g->rows_per_detail;
    const bool plain = !nested(g) && !(g->view_flags2 & kComposite);
    int32_t previous_page = 0;
    bool first_drawn = true;
    int32_t r = d->first_visible_row;
    for (; r <= last; r += step) {
        if ((g->view_flags & RF_VIEW_PRINTING) && rfPrintYield(g))
            break;
        // Set before the sparse comparison and the drawing, which both work on this row.
        g->eval_row = r;
        if (g->sparse_count > 0)
            rfCompareForPaint(g, r);
        RF_LINE_RECORD* L = rfLayoutLine(g, r);
        if (!L)
            break;
        RF_GROUP_BREAK* B = breaksOf(L);
        const bool page_change = screen(g) && !first_drawn && L->page != previous_page;
        previous_page = L->page;

        RF_GROUP* walk = nullptr;
        // The first row drawn and the first row of a new page show the headers of all groups,
        // starting one total header height above the row: with L->y 240 and 60 of headers, at 180.
        // Elsewhere just the groups from the one that starts here inward are drawn, from the
        // break's own position.
        if (first_drawn || page_change) {
            walk = g->groups;
            c->row_offset = L->y - rfUnitsToDeviceY(g, static_cast<int32_t>(g->group_headers_height));
        } else if (B && B->starts) {
            walk = B->starts;
            c->row_offset = B->headers_y;
        }
        // The separator goes above the first group visited; the ones after it follow without a
        // gap.
        bool separator = page_change;
        for (RF_GROUP* group = walk; group && !cancelled(g); group = group->next) {
            paintGroupBand(g, c, group->header_band, r, work, separator, detail_colour, detail_bottom);
            separator = false;
        }
        first_drawn = false;

        RECT row{};
        int32_t shown = r;
        if (rfRowWindowPosition(g, &row, &shown) && !IsRectEmpty(&row) && rfRectMeetsUpdate(g, c, &row) &&
            !cancelled(g)) {
            // In a split window the row's clip runs to the pane's edge instead of the row's own
            // right end.
            const LONG right = g->split_x && screen(g) ? paneRight(g, c) : row.right;
            SetRectRgn(work, paneLeft(g, c), row.top ? row.top - 1 : 0, right, row.bottom);
            if (HRGN band_region = bandRegion(c, detail))
                CombineRgn(work, work, band_region, RGN_AND);
            selectClip(g, c, work);
            // The headers moved row_offset, so it is set back to the row's top. The summary code
            // below also compares it with L->y to see whether trailers followed.
            c->row_offset = L->y;
            if (plain && screen(g) && step == 1)
                rfFillBandBackground(g, c, detail, (L->flags & RF_LINEF_SELECTED) ? 1 : 0);
            rfDrawBandObjects(g, c, r, detail->first_object);
            c->clip_region = nullptr;
            // Mode 1 shows the indicator when the grid lines are off; other non-zero modes show it
            // regardless.
            if (plain && r == d->current_row && g->row_indicator_mode != 0 &&
                (g->row_indicator_mode != 1 || !rfGridLinesShown(g)))
                rfDrawRowIndicator(g, c);
            if (g->presentation_style == kLabelPresentation && (preview(g) || metafile(g)))
                rfDrawLabelExtras(g, c, r);
        }

        if (B && B->ends && !cancelled(g)) {
            c->row_offset = B->trailers_y;
            // Trailers run from the inside out, the reverse of the headers. With groups A, B, C
            // and a break ending B, the walk goes to C, paints C and then B, and stops. Trailers
            // are handled even when the row itself was outside the update region.
            RF_GROUP* innermost = g->groups;
            while (innermost && innermost->next)
                innermost = innermost->next;
            for (RF_GROUP* group = innermost; group; group = group->prev) {
                paintGroupBand(g, c, group->trailer_band, r, work, false, detail_colour, detail_bottom);
                if (group == B->ends)
                    break;
            }
        }
    }

    RF_BAND* summary = g->summary_band;
    // Tells whether the loop went past the last row. With 10 rows and step 1, r is 10 after row 9
    // and the summary follows; if painting ended at row 8, r is 9 and it does not.
    if (r + step - 1 >= rows && summary && summary->first_object && !cancelled(g)) {
        RF_LINE_RECORD* L = rfLayoutLine(g, rows - 1);
        const int32_t end = L ? L->y + L->height : 0;
        /* with groups the summary follows the last row's trailers */
        if (!g->groups || (L && c->row_offset == L->y))
            c->row_offset = end;
        const LONG top = rfObjYToWindow(g, detail, c->row_offset, 1);
        const RECT strip{paneLeft(g, c), top, paneRight(g, c), top + rfBandDeviceHeight(g, summary)};
        if (rfRectMeetsUpdate(g, c, &strip)) {
            SetRectRgn(work, strip.left, strip.top, strip.right, strip.bottom);
            if (HRGN band_region = bandRegion(c, detail))
                CombineRgn(work, work, band_region, RGN_AND);
            selectClip(g, c, work);
            /* the summary's objects are placed at row_offset below the detail band's top */
            c->band = detail;
            rfFillSummaryBackground(g, c);
            rfDrawBandObjects(g, c, rows - 1, summary->first_object);
        }
    }

    DeleteObject(work);
    // The recorded handle may be the work region deleted on the line above.
    c->clip_region = nullptr;
    if (!metafile(g))
        SelectClipRgn(c->hdc, nullptr);
    if (screen(g) && !metafile(g)) {
        // The focus frame gets one extra pixel above and below the detail area. The region can be
        // deleted right after selecting because the device keeps a copy; the detail clip is put
        // back afterwards.
        HRGN frame = CreateRectRgn(paneLeft(g, c), detail->rect.top - 1, paneRight(g, c), detail->rect.bottom + 1);
        SelectClipRgn(c->hdc, frame);
        DeleteObject(frame);
        rfDrawCellFocusFrame(g, c);
        selectClip(g, c, bandRegion(c, detail));
    }
}

// Returns 1 when some part of the cell is left after trimming to the pane and cutting by the
// foreground. Invalid or hidden cells give 0 and an empty rectangle at the origin; a fully covered
// cell gives 0 and a rectangle without width.
int rfCellRect(RF_INSTANCE* g, RECT* rect, int32_t row, int tab_index, int check_visible)
{
    *rect = RECT{0, 0, 0, 0};
    RF_DEFINITION* d = def(g);
    const int32_t rows = rfPrimaryRowCount(g);
    if (!d || rows <= 0 || tab_index < 0 || d->column_object_count == 0 || !d->tab_columns)
        return 0;
    if (check_visible && (row < d->first_visible_row || row > d->last_visible_row))
        return 0;
    if (row >= rows || tab_index >= d->column_object_count)
        return 0;
    RF_GOB* object = d->tab_columns[tab_index];
    if (!object)
        return 0;
    // The check is repeated for the shifted row, since a detail at the end of the data may be only
    // partly filled. It also rejects a negative row when check_visible is off.
    const int32_t data_row = row + rowInDetail(object);
    if (data_row < 0 || data_row >= rows)
        return 0;
    // eval_row is borrowed for the measuring; every exit after this point has to put it back.
    const int32_t saved = g->eval_row;
    g->eval_row = data_row;
    if (!rfObjectVisible(g, object)) {
        g->eval_row = saved;
        return 0;
    }
    RF_LINE_RECORD* L = rfLayoutLine(g, data_row);
    HDC dc = GetDC(g->hwnd);
    RF_PAINT_CONTEXT context;
    rfPaintContextInit(&context, dc);
    SetMapMode(dc, MM_TEXT);
    context.band = g->detail_band;
    // The font is selected before the position and height are asked for, as text heights depend on
    // it.
    rfGetControlFont(g, object->font, &context, 0);
    const int32_t y = rfObjectY(g, object, &context, data_row);
    rect->top = rfObjYToWindow(g, g->detail_band, (L ? L->y : 0) + y, 1);
    int32_t height = rfObjectHeight(g, object, &context, data_row, 1);
    // A cell with no height still gets 2 pixels.
    rect->bottom = rect->top + (height ? height : 2);
    const int right_pane = (g->view_flags & kCurrentCellRightPane) ? 1 : 0;
    rect->left = rfObjXToWindow(g, right_pane, rfObjectX(g, object, &context, data_row), 1);
    rect->right = rect->left + static_cast<int16_t>(rfAttrForRow(g, object->width));
    rfPaintContextEnd(&context);
    ReleaseDC(g->hwnd, dc);
    if (right_pane) {
        const LONG split = 5 * GetSystemMetrics(SM_CXFRAME) / 4 + g->split_x;
        if (rect->right > g->client_width)
            rect->right = g->client_width;
        if (rect->left < split)
            rect->left = split;
    } else if (g->split_x && rect->right > g->split_x) {
        rect->right = g->split_x;
    }
    /* foreground objects cut the cell */
    if (g->foreground_band) {
        // Each overlapping object narrows the rectangle left by the ones before. For a cell from
        // 100 to 200, an object at 80 to 130 moves left to 130; one at 150 to 170 moves right to
        // 150, giving up the piece beyond it; one at 90 to 210 leaves nothing.
        for (RF_GOB* o = g->foreground_band->first_object; o; o = o->next) {
            if (!rfObjectVisible(g, o))
                continue;
            RECT f{};
            if (o->flags & RF_GOBF_SIZETODISPLAY) {
                f = RECT{0, 0, g->client_width, g->client_height};
            } else {
                if (!rfObjectRect(g, o, &f, 0))
                    continue;
                // Size is taken first, because the origin alone is converted to window
                // coordinates.
                const LONG w = f.right - f.left, h = f.bottom - f.top;
                f.left = rfObjXToWindow(g, right_pane, f.left, 1);
                f.right = f.left + w;
                f.top = rfObjYToWindow(g, o->band, f.top, 1);
                f.bottom = f.top + h;
                rfInflateRectForBorder(g, o, &f);
            }
            if (f.right <= rect->left || f.left >= rect->right || f.bottom <= rect->top || f.top >= rect->bottom)
                continue;
            if (f.left <= rect->left) {
                if (f.right < rect->right)
                    rect->left = f.right;
                else
                    rect->left = rect->right;
            } else {
                rect->right = f.left;
            }
        }
    }
    g->eval_row = saved;
    if (rect->right <= rect->left) {
        rect->right = rect->left;
        return 0;
    }
    return 1;
}

// Without an object the result is the whole row's rectangle. Otherwise the object must be a column
// or a table blob on a row that has a window position. Unlike rfCellRect, nothing is trimmed to
// the pane or cut by the foreground.
int rfItemRect(RF_INSTANCE* g, RECT* rect, int32_t row, RF_GOB* object, int pane)
{
    if (!object) {
        int32_t r = row;
        return rfRowWindowPosition(g, rect, &r);
    }
    RECT line{};
    int32_t r = row;
    if (!rfRowWindowPosition(g, &line, &r))
        return 0;
    if (object->kind != RF_KIND_COLUMN && object->kind != RF_KIND_TABLEBLOB)
        return 0;
    const int32_t saved = g->eval_row;
    g->eval_row = row;
    HDC dc = GetDC(g->hwnd);
    RF_PAINT_CONTEXT context;
    rfPaintContextInit(&context, dc);
    SetMapMode(dc, MM_TEXT);
    context.band = object->band;
    if (object->kind == RF_KIND_COLUMN)
        rfGetControlFont(g, object->font, &context, 0);
    RF_LINE_RECORD* L = rfLayoutLine(g, row);
    // Objects outside the detail band do not move with the row, so their base is 0.
    const int32_t base = object->band == g->detail_band && L ? L->y : 0;
    int64_t top = rfObjYToWindow(g, object->band, base, 0) + static_cast<int64_t>(rfObjectY(g, object, &context, row));
    int32_t height;
    // An autosized object uses the height requested with the last argument 1, and falls back to
    // the other request when that gives 0.
    if (object->flags & RF_GOBF_HEIGHT_AUTOSIZE) {
        height = rfObjectHeight(g, object, &context, row, 1);
        if (height == 0)
            height = rfObjectHeight(g, object, &context, row, 0);
    } else {
        height = rfObjectHeight(g, object, &context, row, 0);
    }
    int64_t bottom = top + height;
    const int32_t left = rfObjXToWindow(g, pane, rfObjectX(g, object, &context, row), 0);
    const int32_t right = left + static_cast<int16_t>(rfAttrForRow(g, object->width));
    rfPaintContextEnd(&context);
    ReleaseDC(g->hwnd, dc);
    g->eval_row = saved;
    // Top and bottom are summed in 64 bits and then limited, so a top of 40000 becomes 32767
    // instead of wrapping to a negative value.
    auto clamp = [](int64_t v) { return static_cast<LONG>(v < -32767 ? -32767 : v > 32767 ? 32767 : v); };
    rect->top = clamp(top);
    rect->bottom = clamp(bottom);
    rect->left = static_cast<int16_t>(left);
    rect->right = static_cast<int16_t>(right);
    return 1;
}

// Needed just when the summary has objects: it is placed after the last row and moves when that
// row does.
void rfInvalidateBelowLastRow(RF_INSTANCE* g)
{
    const int32_t rows = rfPrimaryRowCount(g);
    if (!g->summary_band || !g->summary_band->first_object || rows <= 0)
        return;
    RF_LINE_RECORD* L = rfLayoutLine(g, rows - 1);
    if (!L)
        return;
    const LONG bottom = rfObjYToWindow(g, g->detail_band, L->y + L->height, 1);
    // When the last row reaches the bottom of the window, no strip is left below it to repaint.
    if (bottom >= g->client_height)
        return;
    const RECT r{0, bottom, g->client_width, g->client_height + 1};
    if (auto* renderer = static_cast<rf_rendering_engine*>(g->renderer))
        renderer->invalidateRect(g->hwnd, &r, TRUE);
    else
        InvalidateRect(g->hwnd, &r, TRUE);
}
