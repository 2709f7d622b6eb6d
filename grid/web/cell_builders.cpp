// The object cell builders: each object of a band becomes, for one row, its display text and an
// element style record (position, size, colours, alignment, font, tab index, read-only and line
// marks) that the tag writers write. One builder per object kind; kinds without an HTML form get
// an empty text. Texts are cut to the definition's text size.
// Relies on the presentation's formatting of items (the same texts the grid paints), the
// evaluator's attribute values and formatted values, and the generation context's browser flags.
#include "grid/web/web.h"

#include <stdio.h>
#include <string.h>

#include <string>

#include "grid/data/data.h"
#include "grid/data/item_text.h"
#include "grid/expr/eval/eval.h"
#include "grid/view/view.h"

namespace qw::grid::web {

namespace {

constexpr uint32_t kShowDefinition = 0x20; /* view_flags: the grid shows its definition */
constexpr uint32_t kQueryMode = 0x02;      /* view_flags: query mode */
constexpr uint32_t kQuerySortRow = 0x40000000u; /* view_flags2: row 0 of the criteria is the sort row */
// These two share one number space with coltype in rfHtmlColumnText, where kind starts as the
// column's type and is replaced by 15 or 17 when the edit flags ask for it.
constexpr int kCodeTableKind = 15;
constexpr int kEditMaskKind = 17;
// A column with this tab_sequence is left out of the computed tab order: buildColumn keeps the
// value on a dynamic page and writes -1 elsewhere, where it also makes the field read-only.
constexpr short kNoFocusTab = 0x7FFE;
constexpr short kClientComputeTab = 0x7FFD;
// Tested in fontStep on the object's own colour and on the fallback colour. A colour with this bit
// set is not used as a background.
constexpr uint32_t kTransparentBit = 0x20000000u;

int textLimit(RF_INSTANCE* g)
{
    // The limit counts the terminator, so the 1 returned without a usable definition makes
    // copyText produce an empty string.
    return g->definition && g->definition->text_limit > 0 ? g->definition->text_limit : 1;
}

// Null is read as an empty text. lstrcpynA includes the terminator in its count, so a limit of 256
// keeps 255 characters; out must hold textLimit(g) bytes.
void copyText(RF_INSTANCE* g, char* out, const char* text) { lstrcpynA(out, text ? text : "", textLimit(g)); }

// A constant attribute is its value in the current units; only an expression needs the row's
// evaluation context. Both leave the value in the attribute, as the evaluator does.
long attr(RF_INSTANCE* g, RF_ATTR_VALUE* a, long absent = 0)
{
    // The caller picks the answer for a missing attribute: position passes -1, while colours,
    // borders and font flags take 0.
    if (!a)
        return absent;
    if (a->expr)
        return rfEvalNumericAttr(g, a);
    // The result is written back into the shared attribute. A length is converted again on each
    // call because gridUnits and htmlUnits can change the units between two reads of the same
    // attribute, as columnLayout does with the height.
    a->dynamic = 0;
    /* only a length along an axis changes with the units */
    a->value = a->axis == 1 || a->axis == 2 ? rfConvertAttrUnits(g, a) : a->raw_value;
    return a->value;
}

// A constant text attribute keeps its text once evaluated; an expression is evaluated each time.
const char* textAttr(RF_INSTANCE* g, RF_ATTR_VALUE* a)
{
    // All three conditions are needed: an attribute that has an expression or is still marked
    // dynamic must go through the evaluator even when some text is cached.
    if (!a->expr && !a->dynamic && a->cached_text)
        return a->cached_text;
    return rfEvalStringAttr(g, a);
}

// Appends to a fixed text of size bytes, cutting at its end: the font text is made once a cell.
struct FixedText {
    char* text;
    // used is the number of characters before the terminator and stays below size. size must be at
    // least 1, since put writes a terminator even when nothing fits.
    size_t size, used;
    void put(const char* s)
    {
        // One byte is kept back for the terminator, so a size of 8 takes 7 characters. Later calls
        // on a full text add nothing.
        while (*s && used + 1 < size)
            text[used++] = *s++;
        text[used] = 0;
    }
    void put(long n)
    {
        char digits[16];
        int i = 0;
        // The negation is done in unsigned arithmetic because the most negative long has no
        // positive counterpart; negating it as signed would overflow.
        unsigned long u = n < 0 ? 0ul - static_cast<unsigned long>(n) : static_cast<unsigned long>(n);
        // The body runs before the test so that 0 still yields one digit. Digits come out lowest
        // first: -12 is gathered as "21-" and turned round by the copy below.
        do
            digits[i++] = static_cast<char>('0' + u % 10);
        while (u /= 10);
        if (n < 0)
            digits[i++] = '-';
        char out[17];
        for (int k = 0; k < i; ++k)
            out[k] = digits[i - 1 - k];
        out[i] = 0;
        put(out);
    }
};

bool netscape(const CrfHTMLRenderer* r) { return r->context && r->context->isNetscape; }

// The order matters: netscape also checks that there is a context, which the second operand then
// dereferences.
bool netscapeSpans(const CrfHTMLRenderer* r) { return netscape(r) && r->context->wrapInSpan; }

// Dynamic pages let the client library move the focus (and keep the no-focus tab index).
bool dynamicPage(const CrfHTMLRenderer* r)
{
    const CrfHTMLGenContext* c = r->context;
    if (!c)
        return false;
    // Without a context the page counts as static. Navigator is judged by its version, other
    // browsers by the JavaScript flag alone.
    return c->isNetscape ? c->browserVersion >= 5 : c->javaScript40 != 0;
}

// The text copied as a text object's: blanks as "&nbsp;" for Navigator with spans.
void copyDisplayText(CrfHTMLRenderer* r, RF_INSTANCE* g, char* out, const char* text)
{
    if (netscapeSpans(r))
        rfHtmlBlankText(g, out, text ? text : "", static_cast<long>(strlen(text ? text : "")));
    else
        copyText(g, out, text);
}

// The grid's units of kind 1 measure in pixels; the font is computed at the grid's own resolution.
void gridUnits(CrfHTMLRenderer* r)
{
    // This changes state of the shared tag writer, so the lengths read next are affected until
    // htmlUnits is called. htmlUnits sets its units outright and does not restore earlier ones, so
    // such pairs must not be nested.
    if (CrfHTML32* t = r->context ? r->context->tagWriter : nullptr)
        t->UseGridUnits();
}
void htmlUnits(CrfHTMLRenderer* r)
{
    if (CrfHTML32* t = r->context ? r->context->tagWriter : nullptr)
        t->UseHtmlUnits();
}

// How many breaks a text needs in lines of charsPerLine characters, broken at blanks.
long lineBreaks(const char* text, long charsPerLine)
{
    // The text "aaa bbb ccc" at 5 characters a line breaks after "aaa" and after "bbb", then "ccc"
    // fits, so the result is 2.
    if (!text || charsPerLine <= 0)
        return 0;
    long breaks = 0;
    const char* start = text;
    while (static_cast<long>(strlen(start)) > charsPerLine) {
        const char* end = nullptr;
        // The scan includes the character just past the line, because a blank there still lets a
        // full line stand: "abcde fgh" at 5 breaks after "abcde".
        for (const char* p = start; *p && p - start <= charsPerLine; ++p)
            if (*p == ' ')
                end = p;
        // A word longer than the line, or a blank at the very start, gives no useful break within
        // the line, so the next blank further on is taken. Starting at start + 1 also ensures that
        // the loop advances.
        if (!end || end == start)
            end = strchr(start + 1, ' ');
        // The rest is one long word with nowhere to break, so it adds no line.
        if (!end)
            break;
        ++breaks;
        start = end + 1;
    }
    return breaks;
}

// Raises the renderer's extraHeight for an autosize object in an autosize detail band. It needs
// s->width and s->charWidth, so it must run after the position and the font step.
void growthEstimate(CrfHTMLRenderer* r, RF_GOB* o, RF_HTML_STYLE* s, const char* text, long height)
{
    RF_INSTANCE* g = r->instance;
    if (o->band != g->detail_band || !g->detail_band->height_autosize || !(o->flags & RF_GOBF_HEIGHT_AUTOSIZE))
        return;
    if (s->charWidth <= 0)
        return;
    // A width of 120 with characters 6 wide gives 20 characters a line; two breaks at a height of
    // 15 then ask for 30 more.
    const long growth = lineBreaks(text, s->width / s->charWidth) * height;
    // The largest growth is kept, not the sum, so several long texts do not add up.
    if (growth > r->extraHeight)
        r->extraHeight = growth;
}

}  // namespace

// Fills the colours and the font of a cell.
namespace {

// A missing attribute counts as constant because attr returns the same absent value for it on
// every row.
inline bool constant(const RF_ATTR_VALUE* a) { return !a || !a->expr; }

// Whether the font step gives every row of the page the same answer: no expression among its
// attributes (the grid's zoom, resolution and colour do not change during a page).
bool constantFontStep(const RF_FONT_ATTRS* font, const RF_BACKGROUND* background, const RF_ATTR_VALUE* alignment)
{
    // font must not be null here; rfHtmlCellFontStyle tests it first. An attribute newly read by
    // fontStep has to join these tests, or its first value would be repeated for later rows.
    if (!(constant(font->face) && constant(font->family) && constant(font->pitch) &&
                  constant(font->italic) && constant(font->underline) && constant(font->strikethrough) &&
                  constant(font->weight) && constant(font->height)))
        return false;
    return constant(alignment) && (!background || (constant(background->mode) && constant(background->color)));
}

// The fields of the record the font step sets, from one record to another.
void copyFontStep(RF_HTML_STYLE* to, const RF_HTML_STYLE& from)
{
    // The list has to match what fontStep writes. A field set there but not copied here would be
    // lost whenever a remembered result is used.
    to->italic = from.italic;
    to->underline = from.underline;
    to->strikeOut = from.strikeOut;
    to->fontWeight = from.fontWeight;
    to->alignment = from.alignment;
    to->textColor = from.textColor;
    to->backColor = from.backColor;
    to->transparent = from.transparent;
    to->fontPixelHeight = from.fontPixelHeight;
    to->charWidth = from.charWidth;
    // Copies up to and including the terminator and leaves the rest of the buffer as it was.
    for (size_t i = 0; i < sizeof to->font && (to->font[i] = from.font[i]) != 0; ++i) {
    }
}

void fontStep(CrfHTMLRenderer* r, RF_HTML_STYLE* s, RF_FONT_ATTRS* font, RF_BACKGROUND* background,
              RF_ATTR_VALUE* alignment, unsigned long textColor, unsigned long fallback);

}  // namespace

// Results are remembered under the addresses of the attributes and the two colours, not under the
// attributes' contents. Callers pass s->backColor as fallback; it arrives by value, so the step
// may overwrite that field.
void rfHtmlCellFontStyle(CrfHTMLRenderer* r, RF_HTML_STYLE* s, RF_FONT_ATTRS* font, RF_BACKGROUND* background,
                         RF_ATTR_VALUE* alignment, unsigned long textColor, unsigned long fallback)
{
    /* only constant font steps are kept */
    for (const RF_HTML_FONT_MEMO& m : r->fontMemos)
        if (m.font == font && m.background == background && m.alignment == alignment && m.textColor == textColor &&
            m.fallback == fallback) {
            copyFontStep(s, m.result);
            return;
        }
    fontStep(r, s, font, background, alignment, textColor, fallback);
    // Without a font, fontStep leaves italic, underline, strikeout and weight as the caller had
    // them, so such a result belongs to that record only and is not kept.
    if (!font || !constantFontStep(font, background, alignment))
        return;
    RF_HTML_FONT_MEMO memo{font, background, alignment, textColor, fallback, {}};
    copyFontStep(&memo.result, *s);
    // The cap keeps the linear search above short. Once 64 results are held, further combinations
    // are worked out for each cell.
    if (r->fontMemos.size() < 64)
        r->fontMemos.push_back(memo);
}

namespace {

void fontStep(CrfHTMLRenderer* r, RF_HTML_STYLE* s, RF_FONT_ATTRS* font, RF_BACKGROUND* background,
              RF_ATTR_VALUE* alignment, unsigned long textColor, unsigned long fallback)
{
    RF_INSTANCE* g = r->instance;
    long height = 0, family = 0, pitch = 0;
    const char* face = nullptr;
    if (font) {
        face = font->face ? textAttr(g, font->face) : nullptr;
        family = attr(g, font->family);
        pitch = attr(g, font->pitch);
        s->italic = static_cast<int16_t>(attr(g, font->italic));
        s->underline = static_cast<int16_t>(attr(g, font->underline));
        s->strikeOut = static_cast<int16_t>(attr(g, font->strikethrough));
        s->fontWeight = static_cast<short>(attr(g, font->weight));
    }
    long a = attr(g, alignment);
    // Only 0 to 3 are accepted; any other number falls back to 0.
    s->alignment = static_cast<short>(a > 3 || a < 0 ? 0 : a);
    s->textColor = rfResolveColor(static_cast<uint32_t>(textColor));
    // An object without a background is treated as mode 1, which is transparent.
    const long mode = background ? attr(g, background->mode) : 1;
    const unsigned long back = background ? static_cast<unsigned long>(attr(g, background->color)) : 0;
    // The object's own colour is painted only when the mode is not 1 and the colour lacks the
    // transparent bit. Otherwise backColor still receives what lies behind the cell: the fallback,
    // or the grid's background when the fallback is itself transparent.
    if (mode != 1 && !(back & kTransparentBit)) {
        s->backColor = rfResolveColor(static_cast<uint32_t>(back));
        s->transparent = 0;
    } else {
        s->transparent = 1;
        s->backColor = (fallback & kTransparentBit) ? g->background_color : fallback;
    }
    gridUnits(r);
    if (font && font->height) {
        /* negative: a size in points */
        height = font->height->dynamic || font->height->expr ? rfEvalNumericAttr(g, font->height)
                                                             : font->height->raw_value;
        if (height > 0)
            height = rfUnitsToDeviceY(g, height);
    }
    const long dpi = g->device_dpi_y > 0 ? g->device_dpi_y : 96;
    // A height of -10 at 96 dpi gives 960 / 72 = 13 pixels. Division truncates here and in each
    // zoom step, so a zoom of 150 makes that 19.
    long pixels = -height * dpi / 72;
    htmlUnits(r);
    // A zoom of 0 means none is set. The print zoom applies on top of this one, and only in print
    // preview.
    if (g->zoom_percent)
        pixels = pixels * g->zoom_percent / 100;
    if ((g->view_flags & RF_VIEW_PRINT_PREVIEW) && g->print_zoom_percent)
        pixels = pixels * g->print_zoom_percent / 100;
    s->fontPixelHeight = pixels;
    // An estimated average character width, used for counting line breaks: 13 pixels give 7, or 11
    // for Navigator.
    s->charWidth = pixels * (netscape(r) ? 90 : 60) / 100;
    FixedText fontText{s->font, sizeof s->font, 0};
    // The text carries the point size before zooming; only fontPixelHeight and charWidth are
    // scaled. A typical result is 10pt "Arial", sans-serif, with the quotes left out for
    // Navigator.
    fontText.put(-height);
    fontText.put(netscape(r) ? "pt " : "pt \"");
    fontText.put(face ? face : "");
    if (!netscape(r))
        fontText.put("\"");
    const char* generic = "";
    switch (family) {
    case 1:
        generic = ", serif";
        break;
    case 2:
        generic = ", sans-serif";
        break;
    case 3:
        generic = ", cursive";
        break;
    case 4:
        generic = ", fantasy";
        break;
    default:
        generic = pitch == 1 ? ", monospaced" : "";
        break;
    }
    fontText.put(generic);
}

}  // namespace

// Writes the item's display text and returns the colour that formatting gave it, or 0 for none.
// text must hold textLimit(g) bytes; a missing part or a row out of range leaves it empty.
long rfHtmlColumnText(RF_INSTANCE* g, RF_GOB* o, int32_t row, char* text)
{
    auto* part = static_cast<RF_GOB_COLUMN*>(o->part);
    text[0] = 0;
    RF_DEFINITION* d = g->definition;
    if (!part || row < 0 || row >= rfPrimaryRowCount(g))
        return 0;
    const int column = part->column;
    const bool query = (g->view_flags & kQueryMode) != 0;
    const uint32_t flags = query ? rfControlEditFlags(g, row, column, o) : part->edit_flags;
    // Columns count from 1. A number outside the definition gets type 0 here and a null value
    // below.
    const int type = column >= 1 && column < d->column_limit ? d->columns[column].coltype : 0;
    int kind = type;
    // The code table is tested before the edit mask, so flags 0x30 choose the code table. Flag 0x1
    // counts only together with 0x800000, and 0x20 only when there is a mask.
    if ((flags & (0x2u | 0x8u | 0x10u)) || ((flags & 0x1u) && (flags & 0x800000u)))
        kind = kCodeTableKind;
    else if ((flags & 0x20u) && part->edit.mask)
        kind = kEditMaskKind;

    const int size = textLimit(g);
    long colour = 0;
    if (g->view_flags & kShowDefinition) {
        const char* name = o->name;
        if (!name && column >= 1 && column < d->column_limit)
            name = d->columns[column].db_name;
        copyText(g, text, name);
    } else {
        // The row buffers belong to the data owner, which may be another instance, while
        // formatting still goes through g and its own objects.
        RF_INSTANCE* owner = rfDataOwner(g);
        RF_DEFINITION* od = owner->definition;
        void* value = nullptr;
        const int mode = od->storage_mode;
        if (column >= 1 && column < od->column_limit)
            value = rfItemValueFetch(owner, column, mode, od->buffers[RF_PRIMARY].rows[row]->items[column]);
        if (query) {
            // In query mode the item is taken as a criterion's text whatever the column's type, so
            // no formatter is applied.
            copyText(g, text, static_cast<const char*>(value));
            /* the sort row's "(not sorted)" is no criterion the page shows */
            if (row == 0 && (g->view_flags2 & kQuerySortRow) && text[0] == '(')
                text[0] = 0;
        } else if (kind == kCodeTableKind) {
            if (flags & 0x10u)
                rfDisplayValueOfItem(g, text, static_cast<size_t>(size), row, column);
            else
                rfFormatItemForDisplay(g, text, static_cast<size_t>(size), row, column);
        } else if (kind == kEditMaskKind) {
            rfFormatEditMaskValue(g, nullptr, o, value, &colour, text);
        } else {
            colour = rfFormatValueWithObject(g, o, type, value, text, size);
        }
        // Released only after the text has been made, because the formatters above read from
        // value. The storage mode must be the one used for the fetch.
        rfItemValueRelease(owner, column, mode, value);
    }
    return colour;
}

namespace {

void position(RF_INSTANCE* g, RF_GOB* o, RF_HTML_STYLE* s, bool withHeight)
{
    s->x = attr(g, o->x, -1);
    s->y = attr(g, o->y, -1);
    s->width = attr(g, o->width, -1);
    // Without withHeight the record's height keeps its earlier value; computes and plain texts are
    // placed that way.
    if (withHeight)
        s->height = attr(g, o->height, -1);
}

// The column's layout attributes for the row, read once a page when none is an expression.
RF_HTML_LAYOUT_MEMO columnLayout(CrfHTMLRenderer* r, RF_GOB* o, RF_GOB_COLUMN* part)
{
    RF_INSTANCE* g = r->instance;
    /* only constant layouts are kept */
    for (const RF_HTML_LAYOUT_MEMO& m : r->layoutMemos)
        if (m.object == o)
            return m;
    // One expression among these attributes is enough to have the whole layout read afresh for
    // each row.
    const bool fixed = constant(o->x) && constant(o->y) && constant(o->width) && constant(o->border) &&
                       constant(part->protect) && constant(o->color) && constant(o->height);
    RF_HTML_LAYOUT_MEMO m{o,
                          attr(g, o->x, -1),
                          attr(g, o->y, -1),
                          attr(g, o->width, -1),
                          attr(g, o->border),
                          part->protect ? attr(g, part->protect) : 0,
                          attr(g, o->color),
                          0,
                          0};
    /* the line count compares pixels with pixels, whatever the writer's units */
    gridUnits(r);
    // The same height is read twice on purpose: in grid units for comparison with the font's pixel
    // height, then in HTML units for the growth estimate.
    m.gridHeight = attr(g, o->height);
    htmlUnits(r);
    m.height = attr(g, o->height);
    // When 256 layouts are held, further columns are simply read again for every row; none is
    // dropped.
    if (fixed && r->layoutMemos.size() < 256)
        r->layoutMemos.push_back(m);
    return m;
}

void buildColumn(CrfHTMLRenderer* r, RF_GOB* o, RF_HTML_STYLE* s, char* text, int32_t regionRow)
{
    RF_INSTANCE* g = r->instance;
    auto* part = static_cast<RF_GOB_COLUMN*>(o->part);
    text[0] = 0;
    if (!part)
        return;
    const int32_t row = regionRow + part->row_in_detail;
    if (row < 0 || row >= rfPrimaryRowCount(g))
        return;
    RF_DEFINITION* d = g->definition;
    // Both row positions are moved to this row so that formatting and attribute expressions see
    // it, and are put back at the end. A return added in between would leave the instance on the
    // wrong row.
    const int32_t keepRow = d->current_row, keepEval = g->eval_row;
    d->current_row = row;
    g->eval_row = row;
    const int column = part->column;
    const bool query = (g->view_flags & kQueryMode) != 0;
    // The same choice of flags as in rfHtmlColumnText; the two must agree, or the text and the
    // read-only and line marks would follow different edit styles.
    const uint32_t flags = query ? rfControlEditFlags(g, row, column, o) : part->edit_flags;
    const long colour = rfHtmlColumnText(g, o, row, text);
    const RF_HTML_LAYOUT_MEMO layout = columnLayout(r, o, part);
    s->x = layout.x;
    s->y = layout.y;
    s->width = layout.width;
    s->border = static_cast<short>(layout.border);
    const bool dynamic = dynamicPage(r);
    if (part->tab_sequence == kNoFocusTab) {
        s->tabIndex = dynamic ? kNoFocusTab : -1;
    } else {
        const long base = r->context ? r->context->tabIndexBase : 0;
        // Each row takes column_limit - 1 numbers, so tabbing finishes one row before the next.
        // With column_limit 6, row 2, base 0 and tab_sequence 30 the index is 5 * 2 + 0 + 3 = 13.
        s->tabIndex = static_cast<short>((d->column_limit - 1) * row + base + part->tab_sequence / 10);
    }
    s->readOnly = ((flags & 0x200000u) && !(flags & 0x10u)) || (part->protect && layout.protect != 0) ||
                  (part->tab_sequence == kNoFocusTab && !dynamic);
    // A colour from the formatting wins over the column's colour attribute; 0 means the formatting
    // set none.
    const unsigned long color = colour ? static_cast<unsigned long>(colour) : static_cast<unsigned long>(layout.color);
    rfHtmlCellFontStyle(r, s, o->font, &o->background, o->alignment, color, s->backColor);
    const long pixelHeight = layout.gridHeight;
    // The first test also guards the division. Height 45 with a 13 pixel font gives 3 lines, or 2
    // with flag 0x8000000; since at least two lines fit, the subtraction never goes below 1.
    if (s->fontPixelHeight > 0 && pixelHeight >= 2 * s->fontPixelHeight) {
        s->multiLine = 1;
        s->lines = static_cast<short>(pixelHeight / s->fontPixelHeight - ((flags & 0x8000000u) ? 1 : 0));
    } else {
        s->lines = 1;
        growthEstimate(r, o, s, text, layout.height);
    }
    d->current_row = keepRow;
    g->eval_row = keepEval;
}

// Takes no row: the expression is evaluated for the row the instance already stands on, so the
// caller has to set that beforehand.
void buildCompute(CrfHTMLRenderer* r, RF_GOB* o, RF_HTML_STYLE* s, char* text)
{
    RF_INSTANCE* g = r->instance;
    auto* part = static_cast<RF_GOB_COMPUTE*>(o->part);
    text[0] = 0;
    unsigned long color = static_cast<unsigned long>(attr(g, o->color));
    if (g->view_flags & kShowDefinition) {
        const RF_EXPR_ROOT* root = part ? reinterpret_cast<const RF_EXPR_ROOT*>(part->expression) : nullptr;
        copyText(g, text, root ? root->text : "");
        color = 0;
    } else if (part && part->expression) {
        long result = 0;
        char* value = rfFormatValue(g, o, &result);
        copyDisplayText(r, g, text, value);
        // The formatted value is owned here and goes back to the instance's storage once it has
        // been copied.
        if (value)
            qwstg_fee(g->stg, value);
    }
    position(g, o, s, false);
    s->border = static_cast<short>(attr(g, o->border));
    RF_OBJECT_CACHE* cache = static_cast<RF_OBJECT_CACHE*>(o->size_cache);
    if (cache && (cache->flags & RF_OCACHE_CLIENT_MARK))
        s->tabIndex = kClientComputeTab;
    rfHtmlCellFontStyle(r, s, o->font, &o->background, o->alignment, color, s->backColor);
    // With spans the blanks have become "&nbsp;", so the text has no plain blanks to break at and
    // its length no longer matches what is shown.
    if (!netscapeSpans(r))
        growthEstimate(r, o, s, text, attr(g, o->height));
}

void buildText(CrfHTMLRenderer* r, RF_GOB* o, RF_HTML_STYLE* s, char* text, bool groupBox)
{
    RF_INSTANCE* g = r->instance;
    auto* part = static_cast<RF_GOB_TEXT*>(o->part);
    const char* value = part && part->text ? rfEvalStringAttr(g, part->text) : "";
    // A group box caption is copied with its blanks unchanged. The box also takes a height and no
    // border, the reverse of a plain text.
    if (groupBox)
        copyText(g, text, value);
    else
        copyDisplayText(r, g, text, value);
    position(g, o, s, groupBox);
    if (!groupBox)
        s->border = static_cast<short>(attr(g, o->border));
    rfHtmlCellFontStyle(r, s, o->font, &o->background, o->alignment, static_cast<unsigned long>(attr(g, o->color)),
                        s->backColor);
}

void buildButton(CrfHTMLRenderer* r, RF_GOB* o, RF_HTML_STYLE* s, char* text)
{
    RF_INSTANCE* g = r->instance;
    auto* part = static_cast<RF_GOB_BUTTON*>(o->part);
    copyText(g, text, part && part->text ? rfEvalStringAttr(g, part->text) : "");
    position(g, o, s, true);
    rfHtmlCellFontStyle(r, s, o->font, &o->background, part ? part->htextalign : nullptr,
                        static_cast<unsigned long>(attr(g, o->color)), s->backColor);
    // Buttons number alignment differently: 1 becomes 0, 2 becomes 1, and both 0 and 3 become 2.
    // The change is made after the font step has stored its result, so the remembered alignment
    // stays unmapped.
    s->alignment = s->alignment == 1 ? 0 : s->alignment == 2 ? 1 : 2;
}

void buildBitmap(CrfHTMLRenderer* r, RF_GOB* o, RF_HTML_STYLE* s, char* text)
{
    RF_INSTANCE* g = r->instance;
    auto* part = static_cast<RF_GOB_BITMAP*>(o->part);
    copyText(g, text, part && part->filename ? rfEvalStringAttr(g, part->filename) : "");
    // Backslashes of a file path become the forward slashes a URL needs.
    for (char* p = text; *p; ++p)
        if (*p == '\\')
            *p = '/';
    s->x = attr(g, o->x, -1);
    s->y = attr(g, o->y, -1);
    // For Navigator only width and height are read in grid units; x and y are read before the
    // switch and stay in the units already in force.
    if (netscape(r))
        gridUnits(r);
    s->width = attr(g, o->width, -1);
    s->height = attr(g, o->height, -1);
    if (netscape(r))
        htmlUnits(r);
}

void buildShape(RF_INSTANCE* g, RF_GOB* o, RF_HTML_STYLE* s, char* text)
{
    text[0] = 0;
    if (o->kind == RF_KIND_LINE) {
        auto* part = static_cast<RF_GOB_SHAPE*>(o->part);
        if (!part)
            return;
        s->x = attr(g, part->x1);
        s->y = attr(g, part->y1);
        // For a line, width and height carry the second end point, not an extent: a line from
        // 10,20 to 110,20 gets width 110 and height 20. Missing coordinates read as 0 here, not
        // -1.
        s->width = attr(g, part->x2);
        s->height = attr(g, part->y2);
        return;
    }
    position(g, o, s, true);
}

}  // namespace

// Fills s and text for one object. The instance should already stand on the row wanted, as only
// the column builder receives the row number.
void rfHtmlRenderObject(CrfHTMLRenderer* r, RF_GOB* o, RF_HTML_STYLE* s, char* text, int32_t row,
                        unsigned long bandColor)
{
    text[0] = 0;
    if (!o || !r->instance)
        return;
    // Must come before the builders, which hand s->backColor to the font step as the colour behind
    // the object.
    s->backColor = bandColor;
    switch (o->kind) {
    case RF_KIND_COLUMN:
        buildColumn(r, o, s, text, row);
        break;
    case RF_KIND_COMPUTE:
        buildCompute(r, o, s, text);
        break;
    case RF_KIND_TEXT:
        buildText(r, o, s, text, false);
        break;
    case RF_KIND_GROUPBOX:
        buildText(r, o, s, text, true);
        break;
    case RF_KIND_BUTTON:
        buildButton(r, o, s, text);
        break;
    case RF_KIND_BITMAP:
        buildBitmap(r, o, s, text);
        break;
    case RF_KIND_ELLIPSE:
    case RF_KIND_LINE:
    case RF_KIND_RECTANGLE:
    case RF_KIND_ROUNDRECTANGLE:
        buildShape(r->instance, o, s, text);
        break;
    default:
        // Other kinds keep the empty text and a record in which only the band colour was set.
        break;
    }
}

}  // namespace qw::grid::web
