/* Object geometry and text measuring: the one place that turns an object's position and size
 * attributes into device units for a row (slid positions through sliding.cpp), the design values,
 * the height of an object that grows with its text or its nested report, the width of its actual
 * content, its rectangle with and without its border, band-list heights, the height of an
 * autosized detail row and the extent of a text with line breaks and mnemonic markers. Nothing
 * here draws or changes the definition. Relies on the evaluator (attributes, computed values), the
 * rows (formatted items, line records, nested children) and the font cache. */
#include <string.h>

#include <initializer_list>

#include "foundation/foundation.h"
#include "grid/data/data.h"
#include "grid/data/item_text.h"
#include "grid/expr/eval/eval.h"
#include "grid/view/view.h"

namespace qw::grid::view {
namespace {

// The measurement wraps at the rectangle's width and draws nothing. With the no-prefix flag an
// ampersand counts as an ordinary character.
constexpr UINT kMeasureFlags = SH_DT_WORDBREAK | SH_DT_NOCLIP | SH_DT_CALCRECT | SH_DT_NOPREFIX; /* 0xD10 */
// Longest text in bytes whose mnemonic markers rfTextExtent strips before measuring. Its buffer is
// one byte larger for the terminator.
constexpr size_t kMnemonicCopy = 255;

// Valid only for an object whose part is a shape, so callers test for a line first. The part may
// be null and they test for that as well.
RF_GOB_SHAPE* shapeOf(RF_GOB* o) { return static_cast<RF_GOB_SHAPE*>(o->part); }
bool toDisplay(const RF_GOB* o) { return (o->flags & RF_GOBF_SIZETODISPLAY) != 0; }


/* eval_row set to a row for one computation, and put back. */
class RowScope {
public:
    // Dynamic attributes are evaluated against eval_row, so a scope has to be open before they are
    // read. Scopes nest: rfObjectHeight opens one for the detail row and rfAutosizeHeight another
    // for the column's own row, and each puts back the value it found, on early returns too.
    RowScope(RF_INSTANCE* g, int32_t row) : g_(g), saved_(g->eval_row) { g->eval_row = row; }
    ~RowScope() { g_->eval_row = saved_; }

private:
    RF_INSTANCE* g_;
    int32_t saved_;
};

/* A measuring context on the screen for callers that give none. */
class ScreenContext {
public:
    explicit ScreenContext(RF_PAINT_CONTEXT* given)
    {
        // A context without a device context counts as none given. The memory DC made instead
        // belongs to this object, so the pointer from get() must not outlive it.
        if (given && given->hdc) {
            context_ = given;
            return;
        }
        dc_ = CreateCompatibleDC(nullptr);
        rfPaintContextInit(&own_, dc_);
        context_ = &own_;
    }
    ~ScreenContext()
    {
        if (dc_) {
            // A font has to leave the DC before it can be deleted elsewhere, so the stock font is
            // selected in its place before the DC goes.
            SelectObject(dc_, GetStockObject(SYSTEM_FONT));
            DeleteDC(dc_);
        }
    }
    RF_PAINT_CONTEXT* get() { return context_; }

private:
    RF_PAINT_CONTEXT own_{};
    RF_PAINT_CONTEXT* context_ = nullptr;
    HDC dc_ = nullptr;
};

// A detail row can show several data rows, and row_in_detail is the column's offset among them:
// row 10 with offset 2 reads data row 12. The result can lie past the last row, which
// rfObjectHeight and rfObjectContentWidth check for themselves.
int32_t columnRow(RF_GOB* o, int32_t row)
{
    auto* part = o->kind == RF_KIND_COLUMN ? static_cast<RF_GOB_COLUMN*>(o->part) : nullptr;
    return part ? row + part->row_in_detail : row;
}

// As used below, 1 is right, 2 centred and 3 justified. Other values, and a missing attribute,
// which reads as 0, mean left.
int16_t alignmentOf(RF_INSTANCE* g, RF_GOB* o) { return static_cast<int16_t>(rfAttrForRow(g, o->alignment)); }

/* The text of a column, compute or text object for eval_row, in the grid's storage (freed by the
 * caller); null when there is none. */
char* objectText(RF_INSTANCE* g, RF_GOB* o, int32_t row)
{
    // Only the column case uses the row argument. The compute and text cases depend on eval_row,
    // so the caller must have a RowScope open.
    switch (o->kind) {
    case RF_KIND_COLUMN: return rfItemFormattedText(g, row, o);
    case RF_KIND_COMPUTE: {
        long colour = 0;
        return rfFormatValue(g, o, &colour);
    }
    case RF_KIND_TEXT: {
        auto* part = static_cast<RF_GOB_TEXT*>(o->part);
        const char* text = part ? rfEvalStringAttr(g, part->text) : nullptr;
        // The evaluated text is duplicated so that the result can be freed with qwstg_fee, like
        // that of the other kinds.
        return text ? qwstg_strdup(g->stg, text, g->stg_pool) : nullptr;
    }
    default: return nullptr;
    }
}

RF_OBJECT_CACHE* cacheOf(RF_GOB* o) { return static_cast<RF_OBJECT_CACHE*>(o->size_cache); }
// Width and height have separate valid bits, so one can be known without the other. The row is not
// part of the test: a stored value answers for whichever row is asked until its bit is cleared or
// the cache is switched off.
bool cached(RF_GOB* o, uint16_t valid)
{
    RF_OBJECT_CACHE* c = cacheOf(o);
    return c && (c->flags & RF_OCACHE_ON) && (c->flags & valid);
}
// The member pointer picks the field that belongs to the valid bit, and the two must match. With
// the cache off nothing is kept and the next call computes again.
void store(RF_GOB* o, uint16_t valid, int32_t RF_OBJECT_CACHE::*field, int32_t value)
{
    RF_OBJECT_CACHE* c = cacheOf(o);
    if (c && (c->flags & RF_OCACHE_ON)) {
        c->*field = value;
        c->flags |= valid;
    }
}

// A metafile view measures on the reference device when the context has one, otherwise on the
// context's own DC.
HDC measuringDC(RF_INSTANCE* g, RF_PAINT_CONTEXT* c)
{
    return (g->view_flags2 & RF_VIEW2_METAFILE) && c->ref_hdc ? c->ref_hdc : c->hdc;
}

// The font is set up before measuring because the extent depends on it. The text stays the
// caller's to free, and null text has width 0.
int32_t textWidth(RF_INSTANCE* g, RF_GOB* o, RF_PAINT_CONTEXT* given, char* text, int mnemonic)
{
    if (!text)
        return 0;
    ScreenContext screen(given);
    RF_PAINT_CONTEXT* c = screen.get();
    rfGetControlFont(g, o->font, c, 0);
    SIZE size{};
    rfTextExtent(g, measuringDC(g, c), text, &size, mnemonic);
    return size.cx;
}

/* A child's laid-out value scaled back to the screen in print preview. */
int32_t previewScaled(RF_INSTANCE* g, RF_INSTANCE* child, int32_t v)
{
    // Outside print preview, or when the child has no usable device resolution to divide by, the
    // value passes unchanged.
    if (!(g->view_flags & RF_VIEW_PRINT_PREVIEW) || child->device_dpi_y <= 0)
        return v;
    double s = static_cast<double>(v) * child->screen_dpi_y / child->device_dpi_y;
    // A zoom of 0 means no zoom. For example, 600 at 600 device dpi and 96 screen dpi gives 96,
    // and a zoom of 50 makes that 48. The fraction is cut off only at the end.
    if (g->print_zoom_percent)
        s = s * g->print_zoom_percent / 100;
    return static_cast<int32_t>(s);
}

// A line may be drawn in either direction, so its top is the smaller of the two ends. The
// attribute that supplied it is handed back through which, because the sliding code needs the
// attribute and not just its value. Without a shape, which is left untouched, so callers preset it
// to null.
int32_t lineSmallerY(RF_INSTANCE* g, RF_GOB* o, RF_ATTR_VALUE** which)
{
    RF_GOB_SHAPE* s = shapeOf(o);
    if (!s)
        return 0;
    int32_t y1 = rfAttrForRow(g, s->y1), y2 = rfAttrForRow(g, s->y2);
    if (which)
        *which = y1 <= y2 ? s->y1 : s->y2;
    return y1 <= y2 ? y1 : y2;
}
int32_t lineSmallerX(RF_INSTANCE* g, RF_GOB* o, RF_ATTR_VALUE** which)
{
    RF_GOB_SHAPE* s = shapeOf(o);
    if (!s)
        return 0;
    int32_t x1 = rfAttrForRow(g, s->x1), x2 = rfAttrForRow(g, s->x2);
    if (which)
        *which = x1 <= x2 ? s->x1 : s->x2;
    return x1 <= x2 ? x1 : x2;
}
int32_t distance(int32_t a, int32_t b) { return a > b ? a - b : b - a; }

// The visible attribute can be an expression, so it is evaluated with eval_row set to the row in
// question.
bool visibleForRow(RF_INSTANCE* g, RF_GOB* o, int32_t row)
{
    RowScope scope(g, row);
    return rfObjectVisible(g, o);
}

} // namespace
} // namespace qw::grid::view

using namespace qw::grid::view;

// The caller must have set eval_row when the attribute may be dynamic. A static value is returned
// as stored, and a missing attribute counts as 0.
int32_t rfAttrForRow(RF_INSTANCE* grid, RF_ATTR_VALUE* attribute)
{
    if (!attribute)
        return 0;
    return attribute->dynamic ? rfEvalNumericAttr(grid, attribute) : attribute->value;
}

int32_t rfAttrDesign(RF_INSTANCE* grid, RF_ATTR_VALUE* attribute)
{
    return attribute ? rfConvertAttrUnits(grid, attribute) : 0;
}

int rfObjectVisible(RF_INSTANCE* grid, RF_GOB* object)
{
    // An object without the attribute is visible. This needs its own test, since rfAttrForRow
    // answers 0 for a missing attribute and would hide the object.
    return !object->visible || static_cast<int16_t>(rfAttrForRow(grid, object->visible)) != 0;
}

int rfHasGeometry(const RF_GOB* object)
{
    // This relies on the numeric order of the kinds: those up to the group box have geometry,
    // except the crosstab. A new kind's place in that order decides its answer here.
    return object && object->kind <= RF_KIND_GROUPBOX && object->kind != RF_KIND_CROSSTAB;
}

// An object sized to the display starts at 0, whatever its attributes say. A sliding one gets its
// position from rfSlideLeftX, which for a line receives the attribute of its left end.
int32_t rfObjectX(RF_INSTANCE* grid, RF_GOB* object, RF_PAINT_CONTEXT* context, int32_t row)
{
    if (!rfHasGeometry(object) || toDisplay(object))
        return 0;
    RowScope scope(grid, row);
    const bool slides = (object->flags & RF_GOBF_SLIDELEFT) != 0;
    if (object->kind == RF_KIND_LINE) {
        RF_ATTR_VALUE* which = nullptr;
        int32_t x = lineSmallerX(grid, object, &which);
        return slides ? rfSlideLeftX(grid, object, context, which, row) : x;
    }
    return slides ? rfSlideLeftX(grid, object, context, object->x, row) : rfAttrForRow(grid, object->x);
}

// Works like rfObjectX, but either slide-up flag is enough to slide, and a nested report can also
// be moved down on top of that.
int32_t rfObjectY(RF_INSTANCE* grid, RF_GOB* object, RF_PAINT_CONTEXT* context, int32_t row)
{
    if (!rfHasGeometry(object) || toDisplay(object))
        return 0;
    RowScope scope(grid, row);
    const bool slides = (object->flags & (RF_GOBF_SLIDEUP_DIRECT | RF_GOBF_SLIDEUP_ALL)) != 0;
    if (object->kind == RF_KIND_LINE) {
        RF_ATTR_VALUE* which = nullptr;
        int32_t y = lineSmallerY(grid, object, &which);
        return slides ? rfSlideUpY(grid, object, context, which, row) : y;
    }
    const int32_t y = slides ? rfSlideUpY(grid, object, context, object->y, row) : rfAttrForRow(grid, object->y);
    if (object->kind != RF_KIND_REPORT)
        return y;
    /* a report whose child cannot begin on the rest of its page begins on the next one */
    int32_t move = rfNestedReportMove(grid, object, row, context ? context->hdc : nullptr);
    // The move is in the child's units, so the child is needed for its resolutions. If it cannot
    // be resolved, the move is added unscaled. Each resolved child must be released again.
    if (move) {
        RF_INSTANCE* child = rfNestResolve(grid, row, object);
        if (child) {
            move = previewScaled(grid, child, move);
            rfNestRelease(child);
        }
    }
    return y + move;
}

// The position before any sliding or page move. It opens no RowScope, so the caller must have set
// eval_row.
int32_t rfObjectBaseY(RF_INSTANCE* grid, RF_GOB* object)
{
    if (!rfHasGeometry(object) || toDisplay(object))
        return 0;
    if (object->kind == RF_KIND_LINE)
        return lineSmallerY(grid, object, nullptr);
    return rfAttrForRow(grid, object->y);
}

int32_t rfObjectHeight(RF_INSTANCE* grid, RF_GOB* object, RF_PAINT_CONTEXT* context, int32_t row, int autosize)
{
    if (!rfHasGeometry(object))
        return 0;
    if (toDisplay(object))
        return grid->client_height;
    RowScope scope(grid, row);
    if (object->kind == RF_KIND_LINE) {
        RF_GOB_SHAPE* s = shapeOf(object);
        // Both end points belong to the line: from 10 to 14 it is 5 high. rfObjectRect leaves out
        // this extra unit.
        return s ? distance(rfAttrForRow(grid, s->y1), rfAttrForRow(grid, s->y2)) + 1 : 0;
    }
    if (autosize && (object->flags & RF_GOBF_HEIGHT_AUTOSIZE)) {
        // The last detail row may have fewer data rows than places for them. A column in an
        // unfilled place has no text to measure and takes no height.
        int32_t r = columnRow(object, row);
        if (object->kind == RF_KIND_COLUMN && r >= rfPrimaryRowCount(grid))
            return 0;
        return rfAutosizeHeight(grid, object, context, r);
    }
    return rfAttrForRow(grid, object->height);
}

// The design position takes no sliding into account. For a line it is the smaller converted end.
int32_t rfObjectDesignX(RF_INSTANCE* grid, RF_GOB* object)
{
    if (!rfHasGeometry(object) || toDisplay(object))
        return 0;
    if (object->kind == RF_KIND_LINE) {
        RF_GOB_SHAPE* s = shapeOf(object);
        if (!s)
            return 0;
        int32_t a = rfAttrDesign(grid, s->x1), b = rfAttrDesign(grid, s->x2);
        return a < b ? a : b;
    }
    return rfAttrDesign(grid, object->x);
}

int32_t rfObjectDesignWidth(RF_INSTANCE* grid, RF_GOB* object)
{
    if (!rfHasGeometry(object) || toDisplay(object))
        return 0;
    if (object->kind == RF_KIND_LINE) {
        RF_GOB_SHAPE* s = shapeOf(object);
        return s ? distance(rfAttrDesign(grid, s->x1), rfAttrDesign(grid, s->x2)) + 1 : 0;
    }
    return rfAttrDesign(grid, object->width);
}

// The last parameter is unused. Lines and objects sized to the display return before the cache is
// consulted, so their widths are never stored.
int32_t rfObjectContentWidth(RF_INSTANCE* grid, RF_GOB* object, RF_PAINT_CONTEXT* context, int32_t row, int)
{
    if (!rfHasGeometry(object))
        return 0;
    if (toDisplay(object))
        return grid->client_width;
    RowScope scope(grid, row);
    if (object->kind == RF_KIND_LINE) {
        RF_GOB_SHAPE* s = shapeOf(object);
        return s ? distance(rfAttrForRow(grid, s->x1), rfAttrForRow(grid, s->x2)) + 1 : 0;
    }
    if (cached(object, RF_OCACHE_WIDTH))
        return cacheOf(object)->content_width;
    int32_t width = rfAttrForRow(grid, object->width);
    const int16_t align = alignmentOf(grid, object);
    // Only left-aligned text can be narrower than its object. With alignment 1 to 3 the text is
    // placed relative to the full width, so that width is kept.
    const bool left = align < 1 || align > 3;
    switch (object->kind) {
    case RF_KIND_COLUMN: {
        auto* part = static_cast<RF_GOB_COLUMN*>(object->part);
        int32_t r = columnRow(object, row);
        if (!left || r >= rfPrimaryRowCount(grid))
            break;
        uint32_t kind = part ? (part->edit_flags & RF_EDIT_KIND_MASK) : 0;
        // These edit styles show controls, so the length of the item's text says nothing about the
        // space they take.
        if (kind == RF_EDIT_CHECKBOX || kind == RF_EDIT_RADIOBUTTONS) {
            width = rfObjectDesignWidth(grid, object);
            break;
        }
        char* text = rfItemFormattedText(grid, r, object);
        width = textWidth(grid, object, context, text, 0);
        qwstg_fee(grid->stg, text);
        break;
    }
    case RF_KIND_COMPUTE:
    case RF_KIND_TEXT:
        if (left) {
            char* text = objectText(grid, object, row);
            // Ampersands are treated as mnemonic markers in text objects only. In a computed value
            // they are data and are measured.
            width = textWidth(grid, object, context, text, object->kind == RF_KIND_TEXT);
            qwstg_fee(grid->stg, text);
        }
        break;
    case RF_KIND_REPORT:
        /* a sliding report is as wide as its grid-style child's columns */
        if (object->flags & RF_GOBF_SLIDELEFT)
            if (RF_INSTANCE* child = rfNestResolve(grid, row, object)) {
                const int16_t style = child->presentation_style;
                // The columns are laid out before content_width is read, so the width follows the
                // current layout. The conversion uses the child's units, not the parent's.
                if (style == 1 || style == 4) {
                    rfNestedGridColumnsLayout(grid, object, rfAttrForRow(grid, object->x));
                    width = rfUnitsToDeviceX(child, child->content_width);
                }
                rfNestRelease(child);
            }
        break;
    default: break;
    }
    // Widths that were not measured are stored too, so the next call skips the switch altogether.
    store(object, RF_OCACHE_WIDTH, &RF_OBJECT_CACHE::content_width, width);
    return width;
}

// For a column, row is already the data row from columnRow, so the offset must not be added again
// here.
int32_t rfAutosizeHeight(RF_INSTANCE* grid, RF_GOB* object, RF_PAINT_CONTEXT* context, int32_t row)
{
    // Passing 0 for autosize keeps rfObjectHeight from calling back into this function.
    if (!(object->flags & RF_GOBF_HEIGHT_AUTOSIZE))
        return rfObjectHeight(grid, object, context, row, 0);
    if (cached(object, RF_OCACHE_HEIGHT))
        return cacheOf(object)->autosize_height;
    RowScope scope(grid, row);
    int32_t height = 0;
    switch (object->kind) {
    case RF_KIND_COLUMN:
    case RF_KIND_COMPUTE:
    case RF_KIND_TEXT: {
        // The rectangle's width is where the text wraps, so a narrower object gives a taller
        // result.
        RECT r{0, 0, static_cast<int16_t>(rfAttrForRow(grid, object->width)),
               static_cast<int16_t>(rfAttrForRow(grid, object->height))};
        const int16_t align = alignmentOf(grid, object);
        UINT flags = kMeasureFlags | (align == 1 ? SH_DT_RIGHT : align == 2 ? SH_DT_CENTER : align == 3 ? SH_DT_JUSTIFY : 0);
        char* text = objectText(grid, object, row);
        // Blank text gives height 0, so the object takes no room in the row. The break skips the
        // free further down, so the text is freed here.
        if (rfIsBlank(text)) {
            qwstg_fee(grid->stg, text);
            break;
        }
        if (object->kind == RF_KIND_COLUMN) {
            auto* part = static_cast<RF_GOB_COLUMN*>(object->part);
            if (part && (part->column_options & RF_COLOPT_EXTERNAL_LEADING))
                flags |= SH_DT_LINESPACING;
            const auto& hooks = rfViewHooks();
            // Each tab becomes four blanks before measuring. The hook is optional and may return
            // null, in which case the original text is kept and measured. Only after a successful
            // replacement is the old text freed.
            if ((grid->view_flags3 & RF_VIEW3_TABS_AS_BLANKS) && hooks.str_replace_char && strchr(text, '\t'))
                if (char* blanks = hooks.str_replace_char(grid->stg, grid->stg_pool, text, '\t', "    ")) {
                    qwstg_fee(grid->stg, text);
                    text = blanks;
                }
        }
        ScreenContext screen(context);
        rfGetControlFont(grid, object->font, screen.get(), 0);
        height = shWinDrawText(screen.get()->hdc, text, -1, &r, flags, nullptr);
        qwstg_fee(grid->stg, text);
        break;
    }
    case RF_KIND_REPORT: {
        auto* own = static_cast<RF_NEST_PLACEMENT*>(grid->nest_placement);
        // With this flag set the nested report contributes no height at all, and that 0 is stored
        // as well.
        if (own && (own->flags & RF_NESTPL_NO_AUTOSIZE))
            break;
        if (RF_INSTANCE* child = rfNestChildPlaced(grid, object, row)) {
            HDC dc = context ? context->hdc : nullptr;
            /* a child in the preview itself stores its heights scaled back to the screen */
            const int32_t laid_out = rfNestedLaidOutHeight(child, dc);
            height = (child->view_flags & RF_VIEW_PRINT_PREVIEW) ? laid_out : previewScaled(grid, child, laid_out);
            rfNestRelease(child);
        }
        break;
    }
    default: break;
    }
    store(object, RF_OCACHE_HEIGHT, &RF_OBJECT_CACHE::autosize_height, height);
    return height;
}

// Opens no RowScope: attributes and the row's line record are taken for the eval_row the caller
// has set. It also leaves out sliding, autosizing and borders.
int rfObjectRect(RF_INSTANCE* grid, RF_GOB* object, RECT* rect, int32_t y_offset)
{
    if (toDisplay(object)) {
        *rect = RECT{0, 0, grid->client_width, grid->client_height};
        return 1;
    }
    int32_t top, height;
    if (!rfHasGeometry(object)) {
        *rect = RECT{-1, -1, -1, -1};
        top = -1;
        height = -1;
    } else if (object->kind == RF_KIND_LINE) {
        RF_GOB_SHAPE* s = shapeOf(object);
        int32_t x1 = s ? rfAttrForRow(grid, s->x1) : 0, x2 = s ? rfAttrForRow(grid, s->x2) : 0;
        int32_t y1 = s ? rfAttrForRow(grid, s->y1) : 0, y2 = s ? rfAttrForRow(grid, s->y2) : 0;
        rect->left = x1 < x2 ? x1 : x2;
        rect->right = x1 < x2 ? x2 : x1;
        top = y1 < y2 ? y1 : y2;
        // Here the far end is the edge itself: a line from 10 to 14 has height 4, where
        // rfObjectHeight answers 5.
        height = distance(y1, y2);
    } else {
        rect->left = rfAttrForRow(grid, object->x);
        rect->right = rect->left + rfAttrForRow(grid, object->width);
        top = rfAttrForRow(grid, object->y);
        height = rfAttrForRow(grid, object->height);
    }
    // Positions in the detail band are relative to the row, so the row's own top is added: y 5 in
    // a row at 200 with an offset of 10 gives 215. Outside the valid rows the position stays
    // relative to the band.
    if (object->band && object->band == grid->detail_band && grid->eval_row >= 0 && grid->eval_row < rfPrimaryRowCount(grid))
        if (RF_LINE_RECORD* line = rfLayoutLine(grid, grid->eval_row))
            top += line->y;
    top += y_offset;
    rect->top = top;
    rect->bottom = top + height;
    return 1;
}

void rfInflateRectForBorder(RF_INSTANCE* grid, RF_GOB* object, RECT* rect)
{
    // The border is applied to these kinds only. For others the rectangle is left as it is.
    switch (object->kind) {
    case RF_KIND_BITMAP: case RF_KIND_COLUMN: case RF_KIND_COMPUTE: case RF_KIND_TEXT: case RF_KIND_GRAPH:
    case RF_KIND_OLE: break;
    default: return;
    }
    // The rectangle is widened in place: border 1 turns 10, 10, 50, 30 into 9, 9, 54, 34. Border 3
    // follows the system's window frame size, so its result depends on the user's settings.
    switch (static_cast<int16_t>(rfAttrForRow(grid, object->border))) {
    case 1: rect->left -= 1, rect->top -= 1, rect->right += 4, rect->bottom += 4; break;
    case 2: InflateRect(rect, 1, 1); break;
    case 3: InflateRect(rect, GetSystemMetrics(SM_CXFRAME), GetSystemMetrics(SM_CYFRAME)); break;
    case 4: rect->bottom += 2; break;
    case 5: case 6: InflateRect(rect, 2, 2); break;
    default: break;
    }
}

int rfTextExtent(RF_INSTANCE*, HDC dc, const char* text, SIZE* size, int mnemonic)
{
    *size = SIZE{0, 0};
    if (!text)
        return 0;
    const size_t n = strlen(text);
    const char* cr = rfFindCharMb(text, '\r');
    // Ampersands are looked for only in single-line text. Once there is a line break, markers are
    // measured like other characters.
    const char* amp = cr ? nullptr : rfFindCharMb(text, '&');
    if (n <= 1 || (!cr && !amp)) {
        GetTextExtentPoint32A(dc, text, static_cast<int>(n), size);
        return 1;
    }
    if (cr) {
        int lines = 0;
        LONG widest = 0, tallest = 0;
        for (const char* line = text;; ++lines) {
            const char* end = rfFindCharMb(line, '\r');
            size_t length = end ? static_cast<size_t>(end - line) : strlen(line);
            SIZE s{};
            // An empty line still needs a height, so a blank is measured in its place and its
            // width dropped.
            if (length)
                GetTextExtentPoint32A(dc, line, static_cast<int>(length), &s);
            else
                GetTextExtentPoint32A(dc, " ", 1, &s), s.cx = 0;
            widest = s.cx > widest ? s.cx : widest;
            tallest = s.cy > tallest ? s.cy : tallest;
            // The break skips the loop's own increment, so the last line is counted here. "ab",
            // two carriage returns and "cd" make 3 lines, at 16 each 48 high. A carriage return at
            // the very end adds an empty line.
            if (!end) {
                ++lines;
                break;
            }
            line = end + 1;
        }
        *size = SIZE{widest, tallest * lines};
        return 1;
    }
    if (mnemonic && n <= kMnemonicCopy) {
        char copy[kMnemonicCopy + 1];
        size_t k = 0;
        for (size_t i = 0; i < n; ++i) {
            // A single marker is dropped and a doubled one becomes one ampersand: "&Save && Exit"
            // is measured as "Save & Exit". A marker at the very end is dropped too.
            if (text[i] == '&') {
                if (i + 1 < n && text[i + 1] == '&')
                    copy[k++] = text[++i];
                continue;
            }
            copy[k++] = text[i];
        }
        copy[k] = 0;
        GetTextExtentPoint32A(dc, copy, static_cast<int>(k), size);
        if (k == 0)
            size->cx = 0;
        return 1;
    }
    // Reached for text with ampersands when they are not markers, or when it is too long for the
    // copy. They are then measured in full.
    GetTextExtentPoint32A(dc, text, static_cast<int>(n), size);
    return 1;
}

int32_t rfDetailRowHeight(RF_INSTANCE* grid, int32_t row, HDC dc)
{
    RF_BAND* band = grid->detail_band;
    if (!band)
        return 0;
    const int32_t band_height = rfUnitsToDeviceY(grid, band->height);
    // Without autosizing the objects are not looked at: the row has the band's height unless it
    // carries a height of its own and the view allows that.
    if (!band->height_autosize) {
        if (grid->view_flags2 & RF_VIEW2_OWN_HEIGHTS)
            if (RF_LINE_RECORD* line = rfLayoutLine(grid, row); line && (line->flags & RF_LINEF_OWN_HEIGHT))
                return rfUnitsToDeviceY(grid, line->own_height);
        return band_height;
    }
    RF_PAINT_CONTEXT context;
    rfPaintContextInit(&context, dc);
    ScreenContext screen(dc ? &context : nullptr);
    RF_PAINT_CONTEXT* c = screen.get();
    // The answer tells whether this call armed the sliding. Only then is it disarmed at the end,
    // so an outer caller's arming survives.
    const int armed = rfSlideArm(grid, band, 1);
    /* ROWHEIGHT() answers 0 while the row is measured, in the margin's measure too */
    const uint32_t was_measuring = grid->view_flags3 & RF_VIEW3_MEASURING;
    grid->view_flags3 |= RF_VIEW3_MEASURING;
    auto* placement = static_cast<RF_NEST_PLACEMENT*>(grid->nest_placement);
    // The flag is remembered and taken off, then raised again only around each nested report, so
    // other objects are measured without it. It is put back at the end.
    const uint16_t measuring = placement ? (placement->flags & RF_NESTPL_MEASURING_ROW) : 0;
    if (placement)
        placement->flags &= ~RF_NESTPL_MEASURING_ROW;

    // A negative margin means not yet known. It is the gap between the lowest visible object, at
    // its unslid position and unautosized height, and the bottom of the band. It is worked out
    // from the first row measured and then kept for later rows.
    if (grid->autosize_margin < 0) {
        int32_t lowest = 0;
        bool seen = false;
        for (RF_GOB* o = band->first_object; o; o = o->next) {
            if (!visibleForRow(grid, o, row))
                continue;
            RowScope scope(grid, row);
            int32_t bottom = rfObjectBaseY(grid, o) + rfObjectHeight(grid, o, c, row, 0);
            // The first object sets the value even when its bottom is negative, so the starting 0
            // never competes.
            lowest = !seen || bottom > lowest ? bottom : lowest;
            seen = true;
        }
        int32_t margin = seen ? band_height - lowest : 0;
        grid->autosize_margin = margin > 0 ? margin : 0;
    }
    const int32_t margin = grid->autosize_margin;
    // The band's height is the minimum, and objects can only push the row further down. With a
    // band of 100 and a margin of 10, an object at 20 that grows to 120 gives a row of 150.
    int32_t height = band_height;
    for (RF_GOB* o = band->first_object; o; o = o->next) {
        if (!visibleForRow(grid, o, row) || !rfHasGeometry(o))
            continue;
        RowScope scope(grid, row);
        int32_t bottom;
        const bool slides = (o->flags & (RF_GOBF_SLIDEUP_DIRECT | RF_GOBF_SLIDEUP_ALL)) != 0;
        switch (o->kind) {
        case RF_KIND_LINE: {
            RF_GOB_SHAPE* s = shapeOf(o);
            int32_t y = slides ? rfObjectY(grid, o, c, row) : lineSmallerY(grid, o, nullptr);
            bottom = y + (s ? distance(rfAttrForRow(grid, s->y1), rfAttrForRow(grid, s->y2)) : 0) + margin;
            break;
        }
        case RF_KIND_REPORT:
            // A height stored while the flag was off would be returned without measuring, so its
            // valid bit is cleared when the flag goes up.
            if (placement && measuring) {
                placement->flags |= RF_NESTPL_MEASURING_ROW;
                if (RF_OBJECT_CACHE* oc = cacheOf(o))
                    oc->flags &= ~RF_OCACHE_HEIGHT;
            }
            // Reports use rfObjectY even when they do not slide, because it also adds the move to
            // the next page.
            bottom = rfObjectY(grid, o, c, row) + rfObjectHeight(grid, o, c, row, 1) + margin;
            if (placement)
                placement->flags &= ~RF_NESTPL_MEASURING_ROW;
            break;
        // These kinds keep the height of their attribute, whatever their autosize flag says.
        case RF_KIND_OLE:
        case RF_KIND_BUTTON:
        case RF_KIND_GROUPBOX:
            bottom = (slides ? rfObjectY(grid, o, c, row) : rfAttrForRow(grid, o->y)) + margin +
                     rfAttrForRow(grid, o->height);
            break;
        default: {
            int32_t y = slides ? rfObjectY(grid, o, c, row) : rfAttrForRow(grid, o->y);
            int32_t h = (o->flags & RF_GOBF_HEIGHT_AUTOSIZE) ? rfAutosizeHeight(grid, o, c, columnRow(o, row))
                                                             : rfAttrForRow(grid, o->height);
            bottom = y + margin + h;
            break;
        }
        }
        height = bottom > height ? bottom : height;
    }
    // The measuring bit returns to what it was on entry, so a measurement running inside another
    // does not end the outer one.
    grid->view_flags3 = (grid->view_flags3 & ~RF_VIEW3_MEASURING) | was_measuring;
    if (placement)
        placement->flags |= measuring;
    grid->last_row_height = height;
    if (armed)
        rfSlideArm(grid, band, 0);
    return height;
}

// Each band takes one extra unit after it: heights of 20 and 30 give 52. The sum is cut to 16 bits
// on return.
int16_t rfBandListHeight(RF_INSTANCE* grid, RF_BAND* list)
{
    int32_t sum = 0;
    for (RF_BAND* b = list; b; b = b->next)
        sum += rfUnitsToDeviceY(grid, b->height) + 1;
    return static_cast<int16_t>(sum);
}

// The distance from the top of the list to the band, counted as in rfBandListHeight. A band that
// is not in the list, or null, gives the height of the whole list.
int16_t rfBandOffset(RF_INSTANCE* grid, RF_BAND* list, RF_BAND* band)
{
    int32_t sum = 0;
    for (RF_BAND* b = list; b && b != band; b = b->next)
        sum += rfUnitsToDeviceY(grid, b->height) + 1;
    return static_cast<int16_t>(sum);
}

// The height of the bands that follow the given one, without the band itself. An unknown band
// gives 0, unlike in rfBandOffset.
int16_t rfBandOffsetAfter(RF_INSTANCE* grid, RF_BAND* list, RF_BAND* band)
{
    RF_BAND* b = list;
    while (b && b != band)
        b = b->next;
    if (!b)
        return 0;
    return rfBandListHeight(grid, b->next);
}

// Only spaces count as blank. A tab or line break makes the text non-blank, while null and empty
// text are blank.
int rfIsBlank(const char* text)
{
    if (!text)
        return 1;
    for (; *text; ++text)
        if (*text != ' ')
            return 0;
    return 1;
}

// The rows are counted in the buffer of the grid's data owner, which need not be the grid itself.
// Without an owner or a definition there are none.
int32_t rfPrimaryRowCount(RF_INSTANCE* grid)
{
    RF_INSTANCE* owner = rfDataOwner(grid);
    return owner && owner->definition ? rfBufferRowCount(owner->definition, RF_PRIMARY) : 0;
}

int32_t rfBandDeviceHeight(RF_INSTANCE* grid, const RF_BAND* band)
{
    return band ? rfUnitsToDeviceY(grid, band->height) : 0;
}

// Takes the widest of the column's first rows and its headings, then returns the width in the
// grid's own units. If no printer DC can be had, it measures on the window's DC.
int32_t rfFitColumnWidth(RF_INSTANCE* grid, RF_GOB* column_object, int32_t rows, int printer, const char* extra)
{
    auto* part = static_cast<RF_GOB_COLUMN*>(column_object->part);
    HDC dc = printer ? rfCreatePrinterDC(grid, 0) : nullptr;
    const bool printer_dc = dc != nullptr;
    if (!dc)
        dc = GetDC(grid->hwnd);
    if (!dc)
        return rfUnitsToGridX(grid, 4);
    // The mapping mode is set before anything is measured, since text extents come back in the
    // DC's logical units.
    rfSetMapModeText(grid, dc);
    // Remembered before the column's font is set up, so that it can be selected again before the
    // DC is given back.
    HGDIOBJ font_before = GetCurrentObject(dc, OBJ_FONT);
    RF_PAINT_CONTEXT context;
    rfPaintContextInit(&context, dc);
    rfGetControlFont(grid, column_object->font, &context, 0);
    auto extent = [&](const char* text) -> int32_t {
        SIZE size{};
        if (text && *text)
            GetTextExtentPoint32A(dc, text, static_cast<int>(strlen(text)), &size);
        return size.cx;
    };
    // The width never falls below 4, even with no rows and no headings, which matches the answer
    // given when there is no DC.
    int32_t width = 4;
    const int32_t count = rows < rfPrimaryRowCount(grid) ? rows : rfPrimaryRowCount(grid);
    char text[513];
    // Rows are numbered from 1 for this call, while eval_row counts from 0. That is why the
    // headings below use count - 1 for the last row measured. Rows whose text cannot be fetched
    // are left out.
    for (int32_t r = 1; part && r <= count; ++r)
        if (rfGetItemTextWorker(grid, r, part->column, text, 512, RF_PRIMARY, 0) == 0) {
            const int32_t w = extent(text);
            width = w > width ? w : width;
        }
    // Tabular and crosstab: the headings standing over the column, computed ones for the last row measured.
    auto* regions = static_cast<RF_REGION_LIST*>(grid->region_list);
    const int16_t style = grid->presentation_style;
    for (int i = 0; regions && (style == 1 || style == 4) && i < regions->total; ++i) {
        if (regions->entries[i].column != column_object || !regions->entries[i].objects)
            continue;
        shlist* list = regions->entries[i].objects;
        for (void* d = shlist_get_first(list); d; d = shlist_get_next(list)) {
            auto* o = static_cast<RF_GOB*>(d);
            // Only text and computed objects in a header band count as headings. Anything else in
            // the region is ignored.
            if (!o->band || o->band->kind != RF_BAND_HEADER || (o->kind != RF_KIND_TEXT && o->kind != RF_KIND_COMPUTE))
                continue;
            RowScope scope(grid, count > 0 ? count - 1 : 0);
            char* heading = objectText(grid, o, count > 0 ? count - 1 : 0);
            const int32_t w = extent(heading);
            width = w > width ? w : width;
            qwstg_fee(grid->stg, heading);
        }
    }
    // The extra text widens the result instead of competing with it: a widest text of 80 and an
    // extra of 20 give 100. Null or empty extra adds nothing.
    width += extent(extra);
    SelectObject(dc, font_before);
    // The DC has to go back the way it came: a printer DC through the print device, a window DC
    // through ReleaseDC.
    if (printer_dc)
        rfPrintDevice()->closeDC(dc);
    else
        ReleaseDC(grid->hwnd, dc);
    return rfUnitsToGridX(grid, width);
}
