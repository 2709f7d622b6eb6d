/* The GDI caches of a grid: fonts, brushes and pens, each a list in the grid's storage keyed by
 * what identifies the GDI object and shared by reference count, so that drawing thousands of cells
 * makes no GDI object per cell. A constant attribute block keeps its entry and selects it without
 * evaluating anything; the paint context remembers what is selected, so a repeated selection costs
 * one comparison. Also the device state helpers (background, text colour, mapping mode) and the
 * release of what depends on the output device. Relies on the evaluator for the attributes, the
 * print-device seam for device capabilities and the printer of print setup. */
#include <string.h>

#include <initializer_list>
#include <type_traits>

#include "controls/controls.h"
#include "grid/expr/eval/eval.h"
#include "grid/view/print/print_setup.h"
#include "grid/view/view.h"

namespace qw::grid::view {
namespace {

// The flag lies above the 24 colour bits, so a colour can carry it along; it is masked off with
// 0xFFFFFF before the value reaches GDI.
constexpr uint32_t kTransparentBit = 0x20000000u;
constexpr int kOutTrueTypeOnly = OUT_TT_ONLY_PRECIS;
constexpr int kFontBiasPrinter = 1;
// LOGFONTA holds a face name of 32 characters, so 31 leaves room for the terminating zero.
constexpr size_t kFaceCopy = 31;

// Appends a zeroed entry at the tail of the list and returns it, or null with the list unchanged
// when storage runs out. Zeroing matters: a null handle means "not made yet" to the select
// routines, and the reference count starts at 0.
template <class Entry> Entry* newEntry(RF_INSTANCE* g, void** list)
{
    auto* e = static_cast<Entry*>(qwstg_alc(g->stg, sizeof(Entry), g->stg_pool));
    if (!e)
        return nullptr;
    memset(e, 0, sizeof *e);
    auto** tail = reinterpret_cast<Entry**>(list);
    while (*tail)
        tail = &(*tail)->next;
    *tail = e;
    return e;
}

// Only lowers the count. An entry with no references stays in its list with its GDI handles, so
// the next search for the same key finds it ready; rfFreeGdiCaches is what frees the entries.
template <class Entry> void release(void* held)
{
    if (auto* e = static_cast<Entry*>(held); e && e->refs > 0)
        --e->refs;
}

/* The attribute read for the row: the cached value of a constant, else evaluated. */
int32_t attr(RF_INSTANCE* g, RF_ATTR_VALUE* a)
{
    if (!a)
        return 0;
    return a->dynamic ? rfEvalNumericAttr(g, a) : a->value;
}
bool isExpression(const RF_ATTR_VALUE* a) { return a && a->expr; }

bool isPrinter(HDC dc)
{
    int technology = rfDeviceCaps(dc, TECHNOLOGY);
    return technology == DT_PLOTTER || technology == DT_RASPRINTER;
}
bool metafileOutput(const RF_INSTANCE* g, const RF_PAINT_CONTEXT* c)
{
    return (g->view_flags2 & RF_VIEW2_METAFILE) && c->ref_hdc;
}
bool zoomedOutput(const RF_INSTANCE* g)
{
    // Both 0 and 100 count as unzoomed, 0 being a percentage that was not set.
    auto zoomed = [](int16_t p) { return p != 0 && p != 100; };
    return zoomed(g->zoom_percent) || ((g->view_flags & RF_VIEW_PRINT_PREVIEW) && zoomed(g->print_zoom_percent));
}
bool printZoomInPreview(const RF_INSTANCE* g)
{
    return (g->view_flags & RF_VIEW_PRINT_PREVIEW) && g->print_zoom_percent != 0 && g->print_zoom_percent != 100;
}

// The character extra is a setting of the device context and not of the font, so both are set
// together. For metafile output the reference context gets the same pair, so that text measured
// there agrees with text drawn.
void selectFont(RF_INSTANCE* g, RF_PAINT_CONTEXT* c, HFONT font, int32_t extra)
{
    SelectObject(c->hdc, font);
    SetTextCharacterExtra(c->hdc, extra);
    if (metafileOutput(g, c)) {
        SelectObject(c->ref_hdc, font);
        SetTextCharacterExtra(c->ref_hdc, extra);
    }
}

int pointsOf(HDC dc, const LOGFONTA& lf)
{
    // A negative height is the em height in pixels: -16 at 96 dpi gives 12 points. Other heights
    // do not state the em height directly and go to the helper.
    if (lf.lfHeight < 0)
        return -MulDiv(lf.lfHeight, 72, GetDeviceCaps(dc, LOGPIXELSY));
    return shFontLogfontToPoint(dc, &lf);
}

/* Makes the font for the device, with the "Arial" fallback of a zoomed face that did not scale. */
HFONT makeFont(HDC dc, LOGFONTA lf)
{
    HFONT font = shCreateFontIndirect(&lf);
    // The size check is meant for fonts forced to TrueType, which rfGetControlFont asks for when
    // the output is zoomed; other fonts are returned as made.
    if (!font || lf.lfOutPrecision != kOutTrueTypeOnly)
        return font;
    HGDIOBJ old = SelectObject(dc, font);
    TEXTMETRICA tm{};
    GetTextMetricsA(dc, &tm);
    // Cell height less internal leading is the em height, comparable with pointsOf: 20 - 4 = 16
    // pixels at 96 dpi is 12 points.
    int realised = MulDiv(tm.tmHeight - tm.tmInternalLeading, 72, GetDeviceCaps(dc, LOGPIXELSY));
    // The old font goes back in before a possible DeleteObject below, since GDI objects must not
    // be deleted while selected.
    SelectObject(dc, old);
    if (!rfZoomedFontFallsBack(pointsOf(dc, lf), realised))
        return font;
    strncpy(lf.lfFaceName, "Arial", kFaceCopy);
    lf.lfFaceName[kFaceCopy] = 0;
    // The first font is deleted only once the replacement exists, so a failure here still returns
    // a usable font.
    if (HFONT arial = shCreateFontIndirect(&lf)) {
        DeleteObject(font);
        return arial;
    }
    return font;
}

/* The character extra that makes screen text as wide as on the printer (print preview, font.bias
 * 1): 0 without a printer of print setup. */
int32_t printerMatchedExtra(RF_INSTANCE* g, RF_FONT_ATTRS* block, RF_PAINT_CONTEXT* c, const LOGFONTA& lf)
{
    // The printer context is fetched once per paint context and kept there until rfPaintContextEnd
    // gives it back.
    if (!c->printer_hdc)
        c->printer_hdc = rfPrintSetupPrinterDC(g);
    HDC printer = c->printer_hdc;
    if (!printer)
        return 0;
    TEXTMETRICA screen{};
    // Reads the font selected in the context, so the caller must have selected the new screen font
    // before calling.
    GetTextMetricsA(c->hdc, &screen);
    int screen_dpi = g->screen_dpi_x > 0 ? g->screen_dpi_x : 96;
    // Widths are compared in thousandths of an inch. A 7 pixel average at 96 dpi gives 72; 50 dots
    // at 600 dpi give 83. The return line then yields (11 * 96 + 499) / 1000 = 1 extra pixel per
    // character.
    int32_t s = screen.tmAveCharWidth * 1000 / screen_dpi;
    int32_t p = s;
    int32_t height = block->height ? attr(g, block->height) : 0;
    // The height is in points when negative: -10 at 600 dpi becomes -83 dots. For other heights p
    // stays equal to s, and the result is 0.
    if (height < 0) {
        LOGFONTA pl = lf;
        pl.lfHeight = -MulDiv(-height, rfDeviceCaps(printer, LOGPIXELSY), 72);
        if (g->zoom_percent)
            pl.lfHeight = pl.lfHeight * g->zoom_percent / 100;
        pl.lfWidth = 0;
        if (HFONT pf = shCreateFontIndirect(&pl)) {
            HGDIOBJ old = SelectObject(printer, pf);
            TEXTMETRICA tm{};
            GetTextMetricsA(printer, &tm);
            int printer_dpi = rfDeviceCaps(printer, LOGPIXELSX);
            p = tm.tmAveCharWidth * 1000 / (printer_dpi > 0 ? printer_dpi : 96);
            SelectObject(printer, old);
            DeleteObject(pf);
        }
    }
    return static_cast<int16_t>(((p - s) * screen_dpi + 499) / 1000);
}

// Returns the cache entry for the block's font without making a GDI font. A constant block answers
// from its kept entry; otherwise the old reference is dropped, the attributes are resolved and the
// list is searched. Null means that no entry could be stored.
RF_FONT_ENTRY* chooseFont(RF_INSTANCE* g, RF_FONT_ATTRS* block, HDC dc)
{
    if (block->entry && !block->dynamic)
        return static_cast<RF_FONT_ENTRY*>(block->entry);
    release<RF_FONT_ENTRY>(block->entry);
    block->entry = nullptr;
    LOGFONTA lf;
    int dynamic = rfFontAttrToLogFont(g, block, &lf, dc);
    RF_FONT_ENTRY* e = static_cast<RF_FONT_ENTRY*>(g->font_cache);
    // Every byte of the structure is compared, including those after the end of the face name, so
    // equal fonts share an entry only if the unused bytes agree too.
    while (e && memcmp(&e->logfont, &lf, sizeof lf) != 0)
        e = e->next;
    if (!e && (e = newEntry<RF_FONT_ENTRY>(g, &g->font_cache)))
        e->logfont = lf;
    if (!e)
        return nullptr;
    ++e->refs;
    block->entry = e;
    // This flag decides whether the next call may take the short way at the top or has to resolve
    // the attributes again.
    block->dynamic = static_cast<uint16_t>(dynamic ? 1 : 0);
    return e;
}

} // namespace
} // namespace qw::grid::view

using namespace qw::grid::view;

// The font belongs to the cache and the caller must not delete it. It sits in the same slot that
// rfGetControlFont uses for screen drawing, so both share one handle, and rfFreeBrushCache with
// keep_screen 0 ends its life.
HFONT rfCachedScreenFont(RF_INSTANCE* grid, const LOGFONTA* font)
{
    if (!grid || !font)
        return nullptr;
    auto* e = static_cast<RF_FONT_ENTRY*>(grid->font_cache);
    while (e && memcmp(&e->logfont, font, sizeof *font) != 0)
        e = e->next;
    if (!e && (e = newEntry<RF_FONT_ENTRY>(grid, &grid->font_cache)))
        e->logfont = *font;
    if (!e)
        return nullptr;
    ++e->refs;
    if (!e->screen_font)
        e->screen_font = shCreateFontIndirect(&e->logfont);
    return e->screen_font;
}

void rfPaintContextInit(RF_PAINT_CONTEXT* context, HDC dc)
{
    memset(context, 0, sizeof *context);
    context->hdc = dc;
    // The starting values match no ordinary colour or mode, so the first selection of each reaches
    // the device instead of being taken for a repeat.
    context->bk_color = context->text_color = 0xFFFFFFFFu;
    context->transparent = -1;
}

void rfPaintContextEnd(RF_PAINT_CONTEXT* context)
{
    rfPrintSetupReleaseDC(context->printer_hdc);
    context->printer_hdc = nullptr;
}

// Only a font that came out larger than requested is replaced: 8 points realised as 10 falls back,
// while 8 realised as 8 or 7 is kept.
int rfZoomedFontFallsBack(int requested_points, int realised_points) { return realised_points > requested_points; }

// Finds the block's entry, makes the device's font on first use and selects it. With measure set,
// the context's previous font is put back afterwards and current_font stays as it was. A returned
// entry does not prove that a font was selected, because creation may have failed.
RF_FONT_ENTRY* rfGetControlFont(RF_INSTANCE* grid, RF_FONT_ATTRS* font, RF_PAINT_CONTEXT* context, int measure)
{
    if (!grid || !font || !context || !context->hdc)
        return nullptr;
    HDC dc = context->hdc;
    RF_FONT_ENTRY* e = chooseFont(grid, font, dc);
    if (!e)
        return nullptr;
    if (!measure && e == context->current_font)
        return e;
    const bool printer = isPrinter(dc);
    // The printer test comes first, so on a printer measuring and drawing share one handle; on
    // other devices each has its own.
    HFONT* slot = printer ? &e->printer_font : measure ? &e->measure_font : &e->screen_font;
    HGDIOBJ before = GetCurrentObject(dc, OBJ_FONT);
    if (*slot) {
        selectFont(grid, context, *slot, e->char_extra);
    } else {
        LOGFONTA lf = e->logfont;
        if (zoomedOutput(grid))
            lf.lfOutPrecision = static_cast<BYTE>(kOutTrueTypeOnly);
        // PROOF_QUALITY keeps GDI from scaling raster fonts, whereas DRAFT_QUALITY allows it.
        lf.lfQuality = static_cast<BYTE>(printer || lf.lfOutPrecision == kOutTrueTypeOnly ? PROOF_QUALITY : DRAFT_QUALITY);
        HFONT made = makeFont(dc, lf);
        // The slot stays null and current_font is not changed, so the next call tries to make the
        // font again.
        if (!made)
            return e;
        SelectObject(dc, made);
        if (metafileOutput(grid, context))
            SelectObject(context->ref_hdc, made);
        e->char_extra = 0;
        // The extra applies to screen drawing in print preview and is stored in the entry, so
        // later selections reuse it without asking the printer. It must follow the SelectObject
        // above, whose font it measures.
        if (!printer && (grid->view_flags & RF_VIEW_PRINT_PREVIEW) && grid->font_bias == kFontBiasPrinter && !measure)
            e->char_extra = printerMatchedExtra(grid, font, context, e->logfont);
        if (!measure) {
            SetTextCharacterExtra(dc, e->char_extra);
            if (metafileOutput(grid, context))
                SetTextCharacterExtra(context->ref_hdc, e->char_extra);
        }
        *slot = made;
        TEXTMETRICA tm{};
        GetTextMetricsA(metafileOutput(grid, context) ? context->ref_hdc : dc, &tm);
        e->line_height = static_cast<int16_t>(tm.tmHeight + tm.tmExternalLeading);
        // Average character width per 100000 units of line height: 7 pixels wide on a 16 pixel
        // line gives 43750. The test for 0 prevents a division by zero.
        if (!printer && grid->font_bias == 0 && !printZoomInPreview(grid))
            font->width_ratio = e->line_height ? tm.tmAveCharWidth * 100000 / e->line_height : 0;
    }
    if (measure)
        SelectObject(dc, before);
    else
        context->current_font = e;
    return e;
}

// Selects the block's brush, going through the cache when the block has no entry yet or is marked
// dynamic. If no entry can be stored, the brush selected before stays in the device.
void rfSelectBrush(RF_INSTANCE* grid, RF_BRUSH* brush, RF_PAINT_CONTEXT* context)
{
    if (!grid || !brush || !context)
        return;
    auto* e = static_cast<RF_BRUSH_ENTRY*>(brush->entry);
    if (e && !brush->dynamic) {
        if (e == context->current_brush)
            return;
    } else {
        release<RF_BRUSH_ENTRY>(brush->entry);
        brush->entry = nullptr;
        COLORREF colour = rfResolveColor(static_cast<uint32_t>(attr(grid, brush->color)));
        auto hatch = static_cast<int16_t>(attr(grid, brush->hatch));
        e = static_cast<RF_BRUSH_ENTRY*>(grid->brush_cache);
        while (e && !(e->color == colour && e->hatch == hatch))
            e = e->next;
        if (!e && (e = newEntry<RF_BRUSH_ENTRY>(grid, &grid->brush_cache))) {
            e->color = colour;
            e->hatch = hatch;
        }
        if (!e)
            return;
        ++e->refs;
        brush->entry = e;
        // Looks for expressions and not at the attributes' own dynamic flags. A constant brush
        // marked by staleBrush is therefore looked up once more and then returns to the short way.
        brush->dynamic = isExpression(brush->color) || isExpression(brush->hatch) ? 1 : 0;
    }
    static constexpr int kHatches[] = {HS_HORIZONTAL, HS_BDIAGONAL, HS_VERTICAL, HS_CROSS, HS_FDIAGONAL, HS_DIAGCROSS};
    // Hatches 0 to 5 index the table and 6 is a solid fill: 1 gives HS_BDIAGONAL. Any other value
    // leaves the handle null, and the stock null brush below then leaves shapes unfilled.
    if (!e->brush && e->hatch >= 0 && e->hatch <= 6)
        e->brush = e->hatch == 6 ? CreateSolidBrush(e->color & 0xFFFFFF) : CreateHatchBrush(kHatches[e->hatch], e->color & 0xFFFFFF);
    SelectObject(context->hdc, e->brush ? static_cast<HGDIOBJ>(e->brush) : GetStockObject(NULL_BRUSH));
    context->current_brush = e;
}

// Works like rfSelectBrush, with style, width and colour as the key. The width in the key is the
// one after device scaling, so the same block can lead to different entries on screen and printer.
void rfSelectPen(RF_INSTANCE* grid, RF_PEN* pen, RF_PAINT_CONTEXT* context)
{
    if (!grid || !pen || !context)
        return;
    auto* e = static_cast<RF_PEN_ENTRY*>(pen->entry);
    if (e && !pen->dynamic) {
        if (e == context->current_pen)
            return;
    } else {
        release<RF_PEN_ENTRY>(pen->entry);
        pen->entry = nullptr;
        auto style = static_cast<int16_t>(attr(grid, pen->style));
        auto width = static_cast<int16_t>(attr(grid, pen->width));
        // Needed before the scaling below, which is for constant pens only: a width of 2 on a 600
        // dpi device with a 96 dpi screen becomes 2 * 600 / 96 = 12.
        const bool dynamic = isExpression(pen->style) || isExpression(pen->width) || isExpression(pen->color);
        /* a constant width without a unit axis is in pixels: scaled to the device */
        if (!dynamic && (grid->view_flags & RF_VIEW_DEVICE_SCALING) && pen->width && pen->width->axis == 0 &&
            grid->screen_dpi_x > 0)
            width = static_cast<int16_t>(width * grid->device_dpi_x / grid->screen_dpi_x);
        COLORREF colour = rfResolveColor(static_cast<uint32_t>(attr(grid, pen->color)));
        e = static_cast<RF_PEN_ENTRY*>(grid->pen_cache);
        while (e && !(e->style == style && e->width == width && e->color == colour))
            e = e->next;
        if (!e && (e = newEntry<RF_PEN_ENTRY>(grid, &grid->pen_cache))) {
            e->style = style;
            e->width = width;
            e->color = colour;
        }
        if (!e)
            return;
        ++e->refs;
        pen->entry = e;
        pen->dynamic = dynamic ? 1 : 0;
    }
    if (!e->pen) {
        static constexpr int kStyles[] = {PS_SOLID, PS_DASH, PS_DOT, PS_DASHDOT, PS_DASHDOTDOT, PS_NULL, PS_INSIDEFRAME};
        // Style 0 and values outside the table fall back to a solid line.
        int style = e->style >= 1 && e->style <= 6 ? kStyles[e->style] : PS_SOLID;
        // CreatePen draws broken lines only at a width of 1, so styles 1 to 4 ignore the stored
        // width: style 2 with width 5 gives a dotted line one pixel wide. Zero and negative widths
        // also become 1.
        int width = e->width <= 0 || (e->style >= 1 && e->style <= 4) ? 1 : e->width;
        e->pen = CreatePen(style, width, e->color & 0xFFFFFF);
    }
    SelectObject(context->hdc, e->pen);
    context->current_pen = e;
}

void rfSetBackground(RF_INSTANCE* grid, RF_BACKGROUND* background, RF_PAINT_CONTEXT* context)
{
    if (!grid || !background || !context)
        return;
    auto mode = static_cast<int16_t>(attr(grid, background->mode));
    // An object that names no background colour shows what lies behind it (not black).
    auto stored = background->color ? static_cast<uint32_t>(attr(grid, background->color)) : kTransparentBit;
    // A colour with the transparent flag is passed by unresolved so that the flag survives for the
    // test below.
    uint32_t colour = (stored & kTransparentBit) ? stored : rfResolveColor(stored);
    if (mode != context->transparent) {
        bool transparent = (colour & kTransparentBit) || mode == 1;
        context->transparent = transparent ? 1 : 0;
        SetBkMode(context->hdc, transparent ? TRANSPARENT : OPAQUE);
        if (metafileOutput(grid, context))
            SetBkMode(context->ref_hdc, transparent ? TRANSPARENT : OPAQUE);
    }
    // The comparison includes the flag bits, while the device receives only the 24 colour bits.
    if (colour != context->bk_color) {
        context->bk_color = colour;
        SetBkColor(context->hdc, colour & 0xFFFFFF);
    }
}

void rfSetTextColor(RF_INSTANCE* grid, uint32_t colour, RF_PAINT_CONTEXT* context)
{
    if (!grid || !context || colour == context->text_color)
        return;
    uint32_t shown = colour;
    if ((grid->view_flags & RF_VIEW_DEVICE_SCALING) && !(grid->view_flags2 & RF_VIEW2_NEW_SHELL)) {
        HDC dc = context->hdc;
        // Counts the device's colours: one bit on one plane gives 2. On such a device everything
        // except white is drawn black, so coloured text stays solid.
        long colours = (1L << rfDeviceCaps(dc, BITSPIXEL)) * rfDeviceCaps(dc, PLANES);
        if (colours < 3 && rfDeviceCaps(dc, NUMCOLORS) < 3 && rfResolveColor(colour) != 0xFFFFFF)
            shown = 0;
    }
    SetTextColor(context->hdc, rfResolveColor(shown));
    // Remembers the colour asked for, not the one shown. Otherwise a colour turned to black would
    // never match on the next call and would be set again each time.
    context->text_color = colour;
}

void rfSetMapModeText(RF_INSTANCE*, HDC dc) { SetMapMode(dc, MM_TEXT); }

// Deletes handles but keeps the entries, their keys and their counts, so each object is made again
// at its next use. Call it while no device context has these objects selected and no paint context
// still remembers an entry, since a remembered entry is not selected again.
void rfFreeBrushCache(RF_INSTANCE* grid, int keep_screen)
{
    if (!grid)
        return;
    auto drop = [](auto& handle) {
        if (handle)
            DeleteObject(handle);
        handle = nullptr;
    };
    for (auto* f = static_cast<RF_FONT_ENTRY*>(grid->font_cache); f; f = f->next) {
        // Printer fonts go in either case; keep_screen spares only the screen and measuring fonts.
        // Brushes and pens are dropped regardless, as their entries have a single handle for all
        // devices.
        drop(f->printer_font);
        if (!keep_screen) {
            drop(f->screen_font);
            drop(f->measure_font);
        }
    }
    for (auto* b = static_cast<RF_BRUSH_ENTRY*>(grid->brush_cache); b; b = b->next)
        drop(b->brush);
    for (auto* p = static_cast<RF_PEN_ENTRY*>(grid->pen_cache); p; p = p->next)
        drop(p->pen);
}

// Releases the handles first and then the records that hold them. Attribute blocks are not touched
// and may still point at freed entries, so they must not be used for selecting afterwards.
void rfFreeGdiCaches(RF_INSTANCE* grid)
{
    if (!grid)
        return;
    rfFreeBrushCache(grid, 0);
    // The second argument is always a null pointer and only carries the entry type. The next
    // pointer is read before the entry is freed.
    auto freeList = [grid](void*& list, auto* typed) {
        using Entry = std::remove_pointer_t<decltype(typed)>;
        for (auto* e = static_cast<Entry*>(list); e;) {
            Entry* next = e->next;
            qwstg_fee(grid->stg, e);
            e = next;
        }
        list = nullptr;
    };
    freeList(grid->font_cache, static_cast<RF_FONT_ENTRY*>(nullptr));
    freeList(grid->brush_cache, static_cast<RF_BRUSH_ENTRY*>(nullptr));
    freeList(grid->pen_cache, static_cast<RF_PEN_ENTRY*>(nullptr));
}

namespace qw::grid::view {
namespace {

// With the flag set, attr() evaluates the attribute instead of returning its stored value.
void stale(RF_ATTR_VALUE* a)
{
    if (a)
        a->dynamic = 1;
}
void staleFont(RF_FONT_ATTRS* font)
{
    if (!font)
        return;
    // Sends chooseFont past its short way. Height and face are marked as well, so that resolving
    // the font does not pick up their values from the previous device.
    font->dynamic = 1;
    stale(font->height);
    stale(font->face);
}
void stalePen(RF_PEN* pen) { pen->dynamic = 1; }
void staleBrush(RF_BRUSH* brush) { brush->dynamic = 1; }

} // namespace
} // namespace qw::grid::view

// Marks positions, sizes, fonts, pens and brushes as out of date, so that the next drawing works
// them out for its device. It evaluates nothing itself and follows the list from the given object
// to its end.
void rfResetObjectDeviceValues(RF_INSTANCE*, RF_GOB* first)
{
    for (RF_GOB* o = first; o; o = o->next) {
        if (o->kind > RF_KIND_GROUPBOX || o->kind == RF_KIND_CROSSTAB)
            continue;
        for (RF_ATTR_VALUE* a : {o->x, o->y, o->width, o->height})
            stale(a);
        switch (o->kind) {
        // A bitmap has its loaded image released here and not merely a flag set.
        case RF_KIND_BITMAP: rfFreeObjectImage(o); break;
        case RF_KIND_COLUMN:
        case RF_KIND_COMPUTE:
        case RF_KIND_TEXT:
        case RF_KIND_GROUPBOX:
        case RF_KIND_BUTTON: staleFont(o->font); break;
        case RF_KIND_RECTANGLE:
        case RF_KIND_ELLIPSE:
        case RF_KIND_ROUNDRECTANGLE:
        case RF_KIND_LINE:
            if (auto* shape = static_cast<RF_GOB_SHAPE*>(o->part)) {
                stalePen(&shape->pen);
                staleBrush(&shape->brush);
                for (RF_ATTR_VALUE* a : {shape->x1, shape->y1, shape->x2, shape->y2})
                    stale(a);
            }
            break;
        case RF_KIND_REPORT:
            if (auto* report = static_cast<RF_GOB_REPORT*>(o->part)) {
                stale(report->criteria);
                stale(report->newpage);
                stale(report->trail_footer);
            }
            break;
        default: break;
        }
    }
}

// Applies rfResetObjectDeviceValues to the objects of every band reached from the grid. The cached
// fonts, brushes and pens stay; rfFreeBrushCache handles those.
void rfFreePictureCache(RF_INSTANCE* grid)
{
    if (!grid)
        return;
    auto band = [grid](RF_BAND* b) {
        if (b)
            rfResetObjectDeviceValues(grid, b->first_object);
    };
    band(grid->background_band);
    for (RF_BAND* h = grid->header_bands; h; h = h->next)
        band(h);
    band(grid->detail_band);
    band(grid->footer_band);
    band(grid->summary_band);
    band(grid->foreground_band);
    // The header and trailer bands of groups hang on the group records and are not in the header
    // list, so they need a walk of their own.
    for (RF_GROUP* g = grid->groups; g; g = g->next) {
        band(g->header_band);
        band(g->trailer_band);
    }
}
