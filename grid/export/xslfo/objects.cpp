// The objects of an XSL-FO document and their cells: which objects produce output, what each kind
// and each column edit style becomes (text blocks in positioned containers, check boxes and radio
// buttons as SVG marks beside their labels, lines as SVG, pictures, picture buttons and graphs,
// drawn as pictures, in the flow), and the cell of an object for a row: lengths in thousandths of
// an inch, the font families an XSL-FO processor knows, and the lines a wrapping column or
// computed field needs. Relies on the writer of this folder, the column texts and label
// conversion of grid/web, the evaluator and the presentation's graph drawing.
#include "grid/export/xslfo/xslfo.h"

#include <stdio.h>
#include <string.h>

#include <mbstring.h>

#include <algorithm>
#include <string>

#include "grid/data/data.h"
#include "grid/expr/eval/eval.h"
#include "grid/view/view.h"

namespace qw::grid::xslfo {

namespace {

constexpr uint32_t kShowDefinition = 0x20; /* view_flags: the grid shows its definition */
constexpr uint32_t kTransparentBit = 0x20000000u;
constexpr uint32_t kLeftText = 0x80000000u;
// These bits are read from edit_flags and depend on the edit style: 0x20000000 means scale for
// radio buttons but three-D for a check box. Test them only once the style is known. kLeftText is
// shared by both styles.
constexpr uint32_t kRadioThreeD = 0x40000000u;
constexpr uint32_t kRadioScale = 0x20000000u;
constexpr uint32_t kCheckThreeD = 0x20000000u;
constexpr uint32_t kCheckScale = 0x10000000u;

// A missing attribute gives the caller's default, which lets position tell "not given" (-1) from a
// real 0.
long attr(RF_INSTANCE* g, RF_ATTR_VALUE* a, long absent = 0) { return a ? rfEvalNumericAttr(g, a) : absent; }

// A constant attribute is answered from raw_value without the evaluator; only a dynamic one or one
// with an expression is evaluated, for the row that is current at that moment. A missing attribute
// counts as 0.
long plain(RF_INSTANCE* g, RF_ATTR_VALUE* a)
{
    if (!a)
        return 0;
    return a->dynamic || a->expr ? rfEvalNumericAttr(g, a) : a->raw_value;
}

std::string label(const char* text)
{
    qw::grid::web::RF_HTML_SCRATCH b;
    qw::grid::web::rfHtmlLabelText(&b.b, text ? text : "");
    return b.text();
}

RF_GOB_COLUMN* columnPart(RF_GOB* o)
{
    return o->kind == RF_KIND_COLUMN ? static_cast<RF_GOB_COLUMN*>(o->part) : nullptr;
}

// Column numbers start at 1 and must stay below column_limit. A column out of that range, or an
// object that is not a column, has no table.
const RF_CODE_TABLE* codeTable(RF_INSTANCE* g, RF_GOB* o)
{
    RF_GOB_COLUMN* part = columnPart(o);
    RF_DEFINITION* d = g->definition;
    return part && part->column >= 1 && part->column < d->column_limit ? d->columns[part->column].code_table
                                                                       : nullptr;
}

// The font family list of a face: the families every XSL-FO processor knows.
const char* familyList(long dbcs, long family, const char* face)
{
    // A double-byte code page wins over the face. After that the family number decides before most
    // face names do: "Courier New" gives Courier with family 1 but Helvetica with family 2. Face
    // names are compared without regard to case.
    if (dbcs)
        return "Cyberbit";
    face = face ? face : "";
    if (family == 0 || family == 2)
        return _stricmp(face, "Wingdings") == 0 ? "ZapfDingbats" : "Helvetica";
    if (_strnicmp(face, "Courier", 7) == 0 || _stricmp(face, "Lucida Console") == 0)
        return "Courier";
    if (_stricmp(face, "Symbol") == 0)
        return "Symbol";
    if (_stricmp(face, "Webdings") == 0)
        return "ZapfDingbats";
    return "Times";
}

// Fills the font, colour and alignment part of the style. An object without font attributes leaves
// the italic, underline, strike-out and weight fields as the caller set them, and gets height 0
// and family 0, which is Helvetica unless a double-byte code page is set.
void fontStep(CrfXSLFORenderer* r, RF_GOB* o, RF_HTML_STYLE* s, RF_ATTR_VALUE* alignment, unsigned long textColour,
              unsigned long bandColour)
{
    RF_INSTANCE* g = r->grid;
    RF_FONT_ATTRS* font = o->font;
    long height = 0, family = 0, charset = 0;
    const char* face = nullptr;
    if (font) {
        s->italic = static_cast<int16_t>(plain(g, font->italic));
        s->underline = static_cast<int16_t>(plain(g, font->underline));
        s->strikeOut = static_cast<int16_t>(plain(g, font->strikethrough));
        s->fontWeight = static_cast<short>(plain(g, font->weight));
        height = plain(g, font->height);
        family = plain(g, font->family);
        charset = plain(g, font->charset);
        face = font->face ? rfEvalStringAttr(g, font->face) : nullptr;
    }
    const long a = plain(g, alignment);
    // Only 0 to 3 are alignments; other values fall back to 0.
    s->alignment = static_cast<short>(a > 3 || a < 0 ? 0 : a);
    s->textColor = rfResolveColor(static_cast<uint32_t>(textColour));
    const long mode = plain(g, o->background.mode);
    const unsigned long back = static_cast<unsigned long>(plain(g, o->background.color));
    if (mode != 1 && !(back & kTransparentBit)) {
        s->backColor = rfResolveColor(static_cast<uint32_t>(back));
        s->transparent = 0;
    } else {
        // A transparent object still gets a colour, the one that shows through: the band's, or the
        // grid's background when the band is transparent too. The transparent field tells the
        // writer that it is not the object's own.
        const unsigned long fallback = (bandColour & kTransparentBit) ? g->background_color : bandColour;
        s->backColor = rfResolveColor(static_cast<uint32_t>(fallback));
        s->transparent = 1;
    }
    if (height > 0)
        height = -rfUnitsToDeviceY(g, height);
    // A negative height holds points. With -10 at 96 dots an inch, points is 10 and pixels is 10 *
    // 96 / 72 = 13; a zoom of 200 percent makes that 26. The font string below keeps the 10
    // points, since zoom touches only the pixel measures.
    const long points = -height;
    const long dpi = g->device_dpi_y > 0 ? g->device_dpi_y : 1000;
    long pixels = points * dpi / 72;
    if (g->zoom_percent)
        pixels = pixels * g->zoom_percent / 100;
    if ((g->view_flags & RF_VIEW_PRINT_PREVIEW) && g->print_zoom_percent)
        pixels = pixels * g->print_zoom_percent / 100;
    s->fontPixelHeight = pixels;
    // The average character width is taken as 60 percent of the height, so 13 pixels give 7.
    // lineEstimate divides by it and skips a width of 0.
    s->charWidth = pixels * 60 / 100;
    snprintf(s->font, sizeof s->font, "%lipt %s", points,
             familyList(r->writer ? r->writer->dbcsCodePage : 0, family, face));
    CHARSETINFO info{};
    // With TCI_SRCCHARSET the function expects the character set number itself in the pointer
    // argument, hence the cast; it is not an address. A character set it does not know falls back
    // to code page 1252.
    s->codePage = TranslateCharsetInfo(reinterpret_cast<DWORD*>(static_cast<uintptr_t>(charset)), &info,
                                       TCI_SRCCHARSET)
                      ? info.ciACP
                      : 1252;
}

// -1 marks a coordinate or size the object does not give; RenderBitmap tests y for it.
void position(RF_INSTANCE* g, RF_GOB* o, RF_HTML_STYLE* s)
{
    s->x = attr(g, o->x, -1);
    s->y = attr(g, o->y, -1);
    s->width = attr(g, o->width, -1);
    s->height = attr(g, o->height, -1);
}

// The lines a wrapping text needs; the band grows to them.
void lineEstimate(CrfXSLFORenderer* r, const char* text, RF_HTML_STYLE* s)
{
    // Only a detail band with automatic height can grow. The test of charWidth also guards the
    // division below.
    if (!r->grid->detail_band || !r->grid->detail_band->height_autosize || s->charWidth <= 0)
        return;
    const long perLine = s->width / s->charWidth;
    std::string t = text ? text : "";
    // Trailing blanks, as in padded column values, must not cost a line.
    while (!t.empty() && t.back() == ' ')
        t.pop_back();
    long remaining = static_cast<long>(t.size());
    long lines = 1;
    size_t start = 0;
    while (remaining > perLine) {
        size_t end = std::string::npos;
        // Finds the last blank within perLine characters of start. With 10 a line, "aaaa bbbb
        // cccc" has blanks at 4 and 9, so the break is at 9, 5 characters remain and the estimate
        // is 2 lines. Searching from start + 1 skips the blank of the previous break, so each
        // round moves forward.
        for (size_t p = t.find(' ', start + 1); p != std::string::npos && static_cast<long>(p - start) <= perLine;
             p = t.find(' ', p + 1))
            end = p;
        // A word longer than the line runs on to the next blank. If there is none, one more line
        // is counted and the loop ends.
        if (end == std::string::npos)
            end = t.find(' ', start + 1);
        ++lines;
        if (end == std::string::npos)
            break;
        remaining -= static_cast<long>(end - start);
        start = end;
    }
    // The height of one line becomes that of the whole text, so call this once for each filled
    // style.
    s->height = lines * s->height;
    r->bandBottom = std::max(r->bandBottom, s->height);
}

/* The picture of a graph object as the grid draws it, of the object's size (thousandths of an
 * inch) at the screen's resolution: a data URL of a 24-bit BMP in base 64, so that the document
 * stays self-contained; empty when the graph cannot be drawn. */
std::string graphPicture(RF_INSTANCE* g, RF_GOB* o, int32_t row, long width, long height)
{
    const long dpi_x = g->screen_dpi_x > 0 ? g->screen_dpi_x : 96, dpi_y = g->screen_dpi_y > 0 ? g->screen_dpi_y : 96;
    // Adding 500 rounds to the nearest pixel: 2500 thousandths at 96 dots an inch give 240.
    const long w = (width * dpi_x + 500) / 1000, h = (height * dpi_y + 500) / 1000;
    const RF_GRAPH_ENGINE& engine = rfGraphEngine();
    // The limit of 4096 a side bounds the bitmap and the base 64 text made from it.
    if (w <= 0 || h <= 0 || w > 4096 || h > 4096 || !engine.show_graph_direct)
        return std::string();
    HDC screen = GetDC(nullptr);
    HDC dc = screen ? CreateCompatibleDC(screen) : nullptr;
    // The memory context does not depend on the screen context once created, so the screen's is
    // given back at once.
    if (screen)
        ReleaseDC(nullptr, screen);
    if (!dc)
        return std::string();
    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof info.bmiHeader;
    info.bmiHeader.biWidth = w;
    info.bmiHeader.biHeight = h; /* bottom-up, as a BMP file holds its rows */
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 24;
    info.bmiHeader.biCompression = BI_RGB;
    void* bits = nullptr;
    HBITMAP bitmap = CreateDIBSection(dc, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
    std::string url;
    if (bitmap && bits) {
        HGDIOBJ old = SelectObject(dc, bitmap);
        // A new bitmap is black; white is laid down first for the parts the graph does not paint.
        PatBlt(dc, 0, 0, w, h, WHITENESS);
        void* graph = rfGraphObjectBuild(g, o, row, w, h, dc);
        if (graph && rfIsInstance(g) && engine.show_graph_direct(graph, dc, dc, 0, 0, w, h) >= 0) {
            // GDI may hold drawing calls back in a batch; they must be carried out before the bits
            // are read directly.
            GdiFlush();
            // Rows of a bitmap are padded to four bytes: a width of 5 needs 15 bytes and takes 16.
            // The file must use the same stride as the DIB section, because the bits are copied in
            // one piece.
            const uint32_t stride = static_cast<uint32_t>((w * 3 + 3) & ~3L), image = stride * static_cast<uint32_t>(h);
            // The two headers are 14 and 40 bytes, so the pixels start at 54. The string starts
            // out as zeros, and header fields not written below rely on that.
            std::string file(14 + 40, '\0');
            // The file format is little-endian, so the low byte goes first, whatever the order of
            // the fields in memory.
            auto put16 = [&](size_t at, uint32_t v) { file[at] = static_cast<char>(v); file[at + 1] = static_cast<char>(v >> 8); };
            auto put32 = [&](size_t at, uint32_t v) { put16(at, v & 0xFFFF); put16(at + 2, v >> 16); };
            file[0] = 'B';
            file[1] = 'M';
            put32(2, 14 + 40 + image);
            put32(10, 14 + 40);
            put32(14, 40);
            put32(18, static_cast<uint32_t>(w));
            put32(22, static_cast<uint32_t>(h));
            put16(26, 1);
            put16(28, 24);
            put32(34, image);
            put32(38, 3780); /* 96 dots an inch, in dots a metre */
            put32(42, 3780);
            file.append(static_cast<const char*>(bits), image);
            static const char kDigits[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
            url = "data:image/bmp;base64,";
            url.reserve(url.size() + (file.size() + 2) / 3 * 4);
            for (size_t i = 0; i < file.size(); i += 3) {
                const size_t n = std::min<size_t>(3, file.size() - i);
                // The step through uint8_t matters where char is signed: a byte such as 0xFF would
                // otherwise spread ones over the upper bits. Three bytes become four digits; a
                // last group of one byte ends in two "=" and one of two bytes in a single "=".
                uint32_t v = static_cast<uint8_t>(file[i]) << 16;
                if (n > 1)
                    v |= static_cast<uint8_t>(file[i + 1]) << 8;
                if (n > 2)
                    v |= static_cast<uint8_t>(file[i + 2]);
                url += kDigits[(v >> 18) & 63];
                url += kDigits[(v >> 12) & 63];
                url += n > 1 ? kDigits[(v >> 6) & 63] : '=';
                url += n > 2 ? kDigits[v & 63] : '=';
            }
        }
        // A bitmap cannot be deleted while it is selected into a context, so the old one goes back
        // first.
        SelectObject(dc, old);
    }
    if (bitmap)
        DeleteObject(bitmap);
    DeleteDC(dc);
    return url;
}

// The count given to lstrcpynA includes the terminator. The output buffer must therefore hold the
// larger of text_limit and 256 bytes; with a small text_limit a text is cut to 255 bytes.
void copyCut(RF_INSTANCE* g, char* out, const char* text)
{
    const int limit = g->definition && g->definition->text_limit > 0 ? g->definition->text_limit : 1;
    lstrcpynA(out, text ? text : "", std::max(limit, 256));
}

}  // namespace

// Prepares one cell: text receives what to show and s its place and look, but nothing is written
// to the document. RenderCell takes both afterwards. The text is emptied first, so kinds without a
// text, and a null object, leave an empty string.
void rfXslfoRenderObject(CrfXSLFORenderer* r, RF_GOB* o, RF_HTML_STYLE* s, char* text, int32_t row,
                         unsigned long bandColour)
{
    RF_INSTANCE* g = r->grid;
    text[0] = 0;
    if (!o)
        return;
    switch (o->kind) {
    case RF_KIND_COLUMN: {
        auto* part = static_cast<RF_GOB_COLUMN*>(o->part);
        const int32_t itemRow = row + (part ? part->row_in_detail : 0);
        RF_DEFINITION* d = g->definition;
        const int32_t keepRow = d->current_row, keepEval = g->eval_row;
        if (itemRow >= 0 && itemRow < rfPrimaryRowCount(g)) {
            // The column's attribute expressions must see the row of this item, so both row
            // numbers are moved for the duration of the case and put back before it ends. A row
            // outside the primary rows leaves them as they are.
            d->current_row = itemRow;
            g->eval_row = itemRow;
        }
        const long colour = qw::grid::web::rfHtmlColumnText(g, o, itemRow, text);
        position(g, o, s);
        s->border = static_cast<short>(plain(g, o->border));
        // A colour that comes with the column text wins over the object's own; 0 means there is
        // none.
        fontStep(r, o, s, o->alignment, colour ? static_cast<unsigned long>(colour) : plain(g, o->color),
                 bandColour);
        // A box at least two lines high keeps its height and lets the text wrap: with a font of 13
        // pixels that starts at a height of 26. A lower box is treated as one line, and its height
        // may be multiplied by the estimate.
        if (!(s->fontPixelHeight > 0 && s->height >= 2 * s->fontPixelHeight))
            lineEstimate(r, text, s);
        else
            s->multiLine = 1;
        d->current_row = keepRow;
        g->eval_row = keepEval;
        break;
    }
    case RF_KIND_COMPUTE: {
        auto* part = static_cast<RF_GOB_COMPUTE*>(o->part);
        // When the grid shows its definition, the cell holds the text of the expression instead of
        // its value.
        if (g->view_flags & kShowDefinition) {
            const auto* root = part ? reinterpret_cast<const RF_EXPR_ROOT*>(part->expression) : nullptr;
            copyCut(g, text, root ? root->text : "");
        } else if (part && part->expression) {
            long result = 0;
            const int32_t keepEval = g->eval_row;
            if (row >= 0 && row < rfPrimaryRowCount(g))
                g->eval_row = row;
            // The formatted value belongs to this code, so it is copied into the cell's buffer and
            // then handed back to the storage of the grid.
            char* value = rfFormatValue(g, o, &result);
            g->eval_row = keepEval;
            copyCut(g, text, value);
            if (value)
                qwstg_fee(g->stg, value);
        }
        position(g, o, s);
        s->border = static_cast<short>(plain(g, o->border));
        fontStep(r, o, s, o->alignment, plain(g, o->color), bandColour);
        lineEstimate(r, text, s);
        break;
    }
    case RF_KIND_TEXT:
    // A group box gets its cell here without a border, although IsRenderable answers 0 for it.
    case RF_KIND_GROUPBOX: {
        auto* part = static_cast<RF_GOB_TEXT*>(o->part);
        copyCut(g, text, part && part->text ? rfEvalStringAttr(g, part->text) : "");
        position(g, o, s);
        if (o->kind == RF_KIND_TEXT)
            s->border = static_cast<short>(plain(g, o->border));
        fontStep(r, o, s, o->alignment, plain(g, o->color), bandColour);
        break;
    }
    case RF_KIND_BUTTON: {
        auto* part = static_cast<RF_GOB_BUTTON*>(o->part);
        copyCut(g, text, part && part->text ? rfEvalStringAttr(g, part->text) : "");
        position(g, o, s);
        fontStep(r, o, s, part ? part->htextalign : nullptr, plain(g, o->color), bandColour);
        // Buttons number their text alignment differently: 1 becomes 0, 2 becomes 1, and the
        // remaining values 0 and 3 become 2. fontStep must run first, as it stores the button's
        // value in s.
        s->alignment = s->alignment == 1 ? 0 : s->alignment == 2 ? 1 : 2;
        break;
    }
    case RF_KIND_BITMAP: {
        auto* part = static_cast<RF_GOB_BITMAP*>(o->part);
        copyCut(g, text, part && part->filename ? rfEvalStringAttr(g, part->filename) : "");
        for (char* p = text; *p; ++p)
            if (*p == '\\')
                *p = '/';
        position(g, o, s);
        break;
    }
    case RF_KIND_LINE: {
        auto* part = static_cast<RF_GOB_SHAPE*>(o->part);
        if (!part)
            break;
        // A line has end points instead of a size. Missing ones count as 0 here, not -1, so that
        // the differences stay meaningful. Width and height carry a sign: from x1 500 to x2 200
        // the width is -300.
        s->x = attr(g, part->x1);
        s->y = attr(g, part->y1);
        s->width = attr(g, part->x2) - s->x;
        s->height = attr(g, part->y2) - s->y;
        break;
    }
    case RF_KIND_ELLIPSE:
    case RF_KIND_RECTANGLE:
    case RF_KIND_ROUNDRECTANGLE:
    case RF_KIND_GRAPH:
        position(g, o, s);
        break;
    default:
        break;
    }
}

// Decides by kind first and by the visible attribute last; an object without that attribute is
// shown. The visible expression is evaluated for the row current at the call.
long CrfXSLFORenderer::IsRenderable(RF_GOB* o)
{
    if (!o)
        return 0;
    switch (o->kind) {
    case RF_KIND_BITMAP:
    case RF_KIND_COLUMN:
    case RF_KIND_COMPUTE:
    case RF_KIND_LINE:
    case RF_KIND_TEXT:
    case RF_KIND_GRAPH:
        break;
    case RF_KIND_BUTTON: {
        auto* part = static_cast<RF_GOB_BUTTON*>(o->part);
        const int action = part ? part->action : 0;
        // Buttons with these actions are left out of the document whatever their visible attribute
        // says.
        if (action == 3 || (action >= 8 && action <= 20))
            return 0;
        break;
    }
    default:
        return 0;
    }
    return o->visible ? plain(grid, o->visible) : 1;
}

void CrfXSLFORenderer::RenderCell(RF_GOB* o, RF_HTML_STYLE* s, const char* text)
{
    if (IsRenderable(o))
        RenderObject(o, s, text);
}

void CrfXSLFORenderer::RenderObject(RF_GOB* o, RF_HTML_STYLE* s, const char* text)
{
    switch (o->kind) {
    case RF_KIND_COLUMN:
        // Without a current row a column has no value to show, while texts, computed fields and
        // pictures are still written.
        if (currentRow >= 0)
            RenderColumn(o, s, text);
        break;
    case RF_KIND_COMPUTE:
        RenderCompute(o, s, text);
        break;
    case RF_KIND_TEXT:
        RenderTextObject(o, s, text);
        break;
    case RF_KIND_BITMAP:
        RenderBitmap(o, s, text);
        break;
    case RF_KIND_BUTTON:
        RenderButton(o, s, text);
        break;
    case RF_KIND_LINE:
        RenderLine(o, s, text);
        break;
    case RF_KIND_GRAPH: {
        /* a graph is drawn as the grid draws it and placed in the flow as a picture */
        const std::string picture = graphPicture(grid, o, currentRow < 0 ? 0 : currentRow, s->width, s->height);
        if (!picture.empty())
            RenderBitmap(o, s, picture.c_str());
        break;
    }
    default:
        break;
    }
}

void CrfXSLFORenderer::WriteTextBlock(RF_GOB*, RF_HTML_STYLE* s, const char* text, int mnemonics)
{
    // Inside a container the border and background belong to the container. The block gets border
    // -1 and is made transparent so that they are not drawn twice, and both values are put back
    // afterwards because the style is the caller's.
    const short border = s->border;
    const long transparent = s->transparent;
    if (wrapInContainer) {
        writer->BlockContainer(s);
        s->border = -1;
        s->transparent = 1;
    }
    const std::string shown = mnemonics ? label(text) : std::string(text ? text : "");
    writer->Block(shown.c_str(), s, 0, !mnemonics); /* without the mnemonic rule: a column's or compute's value */
    if (wrapInContainer) {
        s->border = border;
        s->transparent = transparent;
        writer->BlockContainerEnd();
    }
}

void CrfXSLFORenderer::RenderTextObject(RF_GOB* o, RF_HTML_STYLE* s, const char* text)
{
    WriteTextBlock(o, s, text, 1);
}

void CrfXSLFORenderer::RenderColumn(RF_GOB* o, RF_HTML_STYLE* s, const char* text)
{
    s->readOnly = 1;
    RF_GOB_COLUMN* part = columnPart(o);
    // An object without column data gets kind 0 and is written as text. The two special renderers
    // can therefore use their part without testing it.
    const uint32_t kind = part ? (part->edit_flags & RF_EDIT_KIND_MASK) : 0;
    if (kind == RF_EDIT_RADIOBUTTONS)
        RenderRadioButtons(o, s, text);
    else if (kind == RF_EDIT_CHECKBOX)
        RenderCheckBox(o, s, text);
    else
        WriteTextBlock(o, s, text, 0);
}

void CrfXSLFORenderer::RenderCheckBox(RF_GOB* o, RF_HTML_STYLE* s, const char* text)
{
    RF_GOB_COLUMN* part = columnPart(o);
    const uint32_t flags = part->edit_flags;
    const int threed = (flags & kCheckThreeD) ? 1 : 0, scale = (flags & kCheckScale) ? 1 : 0;
    const long mark = writer->MarkSize(s, threed, scale);
    const bool on = qw::grid::web::rfHtmlSameText(text, part->edit.check_on);
    const std::string shown = label(part->edit.check_text);
    const bool left = (flags & kLeftText) != 0;
    // Two containers stand side by side and are written from left to right: the label and then the
    // mark when the text is on the left, otherwise the mark and then the label. Between them s->x
    // moves to the second place, and it keeps that value on return.
    writer->BlockContainer(s);
    if (left) {
        writer->Block(shown.c_str(), s, 0);
        // The mark goes to the right edge of the object, its own size plus 100 back from it,
        // converted to the grid's lengths.
        s->x += s->width - writer->GridLength(mark + 100);
    } else {
        writer->CheckBox(s, on, threed, scale);
        s->x += writer->GridLength(mark + 100);
    }
    writer->BlockContainerEnd();
    writer->BlockContainer(s);
    if (left)
        writer->CheckBox(s, on, threed, scale);
    else
        writer->Block(shown.c_str(), s, 0);
    writer->BlockContainerEnd();
    writer->NewLine();
}

void CrfXSLFORenderer::RenderRadioButtons(RF_GOB* o, RF_HTML_STYLE* s, const char* text)
{
    RF_GOB_COLUMN* part = columnPart(o);
    const uint32_t flags = part->edit_flags;
    const int threed = (flags & kRadioThreeD) ? 1 : 0, scale = (flags & kRadioScale) ? 1 : 0;
    const long mark = writer->MarkSize(s, threed, scale);
    const long y = s->y;
    const bool left = (flags & kLeftText) != 0;
    // The number of buttons in a row; a value of 0 or less counts as 1, which also keeps the
    // remainder below from dividing by zero.
    const int columns = part->edit_limit > 0 ? part->edit_limit : 1;
    const RF_CODE_TABLE* table = codeTable(grid, o);
    for (int pass = 0; pass < 2; ++pass) {
        // One pass writes the marks and the other the labels. With the text on the left, pass 0
        // writes labels and pass 1 marks; otherwise it is the reverse.
        const bool labels = left == (pass == 0);
        for (uint16_t i = 0; table && i < table->count; ++i) {
            const int number = i + 1;
            // Mode 2 goes with the last button of a row, after which y moves down. With 3 columns
            // these are the buttons 3, 6 and so on.
            const int mode = number % columns == 0 ? 2 : 0;
            writer->BlockContainer(s);
            if (labels)
                writer->Block(label(table->entries[i].display).c_str(), s, mode);
            else
                writer->RadioButton(s, qw::grid::web::rfHtmlSameText(text, table->entries[i].display), threed,
                                    scale);
            writer->BlockContainerEnd();
            if (mode == 2)
                s->y += writer->GridLength(mark + 100);
        }
        if (pass == 0) {
            s->x += left ? s->width - writer->GridLength(mark + 100) : writer->GridLength(mark + 100);
            // The second pass starts again at the top, so that its rows line up with those of the
            // first.
            s->y = y;
        }
    }
}

void CrfXSLFORenderer::RenderCompute(RF_GOB* o, RF_HTML_STYLE* s, const char* text)
{
    auto* part = static_cast<RF_GOB_COMPUTE*>(o->part);
    // A bitmap expression yields the name of a picture. While the grid shows its definition the
    // text is the expression itself, so it is written as text.
    if (part && part->expression && part->expression->code == RF_ROOT_BITMAP &&
        !(grid->view_flags & kShowDefinition))
        RenderComputePicture(o, s, text);
    else
        WriteTextBlock(o, s, text, 0);
}

void CrfXSLFORenderer::RenderBitmap(RF_GOB*, RF_HTML_STYLE* s, const char* text)
{
    // Pictures stand in the flow, so y becomes the distance from the end of the previous picture,
    // which pictureY remembers. After one at 100 with height 500, pictureY is 600 and a picture at
    // 700 gets a y of 100. Pictures must therefore be written from top to bottom. A y of -1 stays
    // as it is.
    const long pageTop = s->y;
    if (s->y != -1)
        s->y -= pictureY;
    writer->Picture(text, s->height, s->width, s);
    pictureY = pageTop + (s->height > 0 ? s->height : 0);
    // In these two styles the next distance is measured from a little below the picture, by the
    // converted length of 40.
    if (grid->presentation_style == RF_STYLE_GRID || grid->presentation_style == RF_STYLE_CROSSTAB)
        pictureY += writer->GridLength(40);
}

void CrfXSLFORenderer::RenderButton(RF_GOB* o, RF_HTML_STYLE* s, const char* text)
{
    auto* part = static_cast<RF_GOB_BUTTON*>(o->part);
    if (!part)
        return;
    const char* picture = nullptr;
    switch (part->action) {
    case 1:
    case 2:
        picture = "Retrieve";
        break;
    case 4:
        picture = "PageNext";
        break;
    case 5:
        picture = "PagePrior";
        break;
    case 6:
        picture = "PageFirst";
        break;
    case 7:
        picture = "PageLast";
        break;
    default:
        break;
    }
    const char* file = part->filename ? rfEvalStringAttr(grid, part->filename) : nullptr;
    const std::string shown = label(text);
    // The default picture needs both its flag and an action with a picture name. Otherwise the
    // button's own file is used, and without one the label is written as a text button.
    if (picture && (part->button_flags & RF_BUTTONF_DEFAULT_PICTURE))
        writer->PictureButton((std::string(picture) + ".gif").c_str(), s);
    else if (file && *file)
        writer->PictureButton(file, s);
    else
        writer->Button(shown.c_str(), s);
}

void CrfXSLFORenderer::RenderLine(RF_GOB*, RF_HTML_STYLE* s, const char*)
{
    // The container would otherwise paint a background behind the line. The change to s is not
    // undone here.
    s->transparent = 1;
    writer->BlockContainer(s);
    writer->Line(s);
    writer->BlockContainerEnd();
}

}  // namespace qw::grid::xslfo
