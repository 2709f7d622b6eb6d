/* The layouts of generated grid syntax: the statement's tabular layout (also grid, query and the
 * crosstab source), and the form, group, column-list (label, and any style without a layout of
 * its own), graph, OLE and rich-text layouts that both entries share, each over a Source (the
 * statement's described columns, here, or a description's entries). Each writes the table block
 * first and stops when it fails, then the bands and objects of its style; the style's layout is
 * chosen by writeLayout. Relies on the table block and the shared writers of syntax_gen.h, the
 * catalog attributes of the described columns, and for rich text on the rich-text control
 * library and the system clipboard. */
#include <limits.h>
#include <mbstring.h>
#include <stdio.h>
#include <string.h>
#include <algorithm>
#include <string>
#include <vector>
#include <windows.h>

#include "grid/authoring/syntax_gen.h"
#include "grid/data/data.h"
#include "foundation/foundation.h"

namespace qw::grid::authoring::syntax {

namespace {

// Builds the text of a presentation by appending bands and positioned objects to one string in the
// generation context. writeLayout picks the layout by style; the layout has its table block
// written first, then chooses and measures the fonts, and derives positions and heights from those
// metrics. In the shared layouts the layout decides where an object stands, while the Source
// answers for its size and label and writes the attributes after its place, so both sides append
// to the same string in turn. The context also carries the text alignment, which is swapped for
// single headings and put back. A failing table block ends the layout, and the caller then gets
// null instead of a partial text.
constexpr char kRichTextLibrary[] = "qwrtc90.dll";
constexpr char kRichTextClass[] = "QWRTC80";
constexpr UINT kRtcSelectField = 3056;
constexpr UINT kRtcPaste = 3011;
constexpr UINT kRtcInsertField = 3006;
constexpr UINT kRtcTextLength = 3049;
constexpr UINT kRtcGetText = 3048;
// Measured for its extent and not written out: it stands in for a long date, and the trailing
// blanks add spare width to the date field of the group header.
constexpr char kDateSample[] = "January 16, 1992         ";

/* The fixed graph object, piece by piece: its title is "%s" in the second piece, the axis labels
 * "%s" in the pieces 8, 15 and 22; every other "%s" is the face, every "%d" the character set. */
constexpr const char* kGraphPieces[] = {
    "graph(band=background x='1' y='1' height='1' width='1' graphtype='7' perspective='2' rotation='-20' "
    "color='0' backcolor='16777215' shadecolor='8355711' range= 0 border='3' overlappercent='0' spacing='100' "
    "elevation='20' depth='100' name=gr_1  resizeable=0 moveable=0 sizetodisplay=1 ",
    " category='' values='' title='%s'",
    " title.dispattr.backcolor='553648127' title.dispattr.alignment='2' title.dispattr.autosize='1' "
    "title.dispattr.font.charset='%d' title.dispattr.font.escapement='0' title.dispattr.font.face='%s' "
    "title.dispattr.font.family='2' title.dispattr.font.height='1'",
    " title.dispattr.font.italic='0' title.dispattr.font.orientation='0' title.dispattr.font.pitch='2' "
    "title.dispattr.font.strikethrough='0' title.dispattr.font.underline='0' title.dispattr.font.weight='700' "
    "title.dispattr.format='[general]' title.dispattr.textcolor='0'",
    " legend='4' legend.dispattr.backcolor='536870912' legend.dispattr.alignment='0' legend.dispattr.autosize='1' "
    "legend.dispattr.font.charset='%d' legend.dispattr.font.escapement='0' legend.dispattr.font.face='%s' "
    "legend.dispattr.font.family='2' legend.dispattr.font.height='1' legend.dispattr.font.italic='0'",
    " legend.dispattr.font.orientation='0' legend.dispattr.font.pitch='2' legend.dispattr.font.strikethrough='0' "
    "legend.dispattr.font.underline='0' legend.dispattr.font.weight='400' legend.dispattr.format='[general]' "
    "legend.dispattr.textcolor='0'",
    " series.autoscale='1' series.droplines='0' series.frame='1'",
    " series.label='%s' series.majordivisions='0' series.majorgridline='0'",
    " series.majortic='3' series.maximumvalue='0' series.minimumvalue='0' series.minordivisions='0' "
    "series.minorgridline='0' series.minortic='1' series.originline='1' series.primaryline='1' series.roundto='0'",
    " series.scaletype='1' series.scalevalue='1' series.secondaryline='0' series.shadebackedge='0' "
    "series.dispattr.backcolor='536870912' series.dispattr.alignment='0' series.dispattr.autosize='1'  "
    "series.dispattr.font.charset='%d' series.dispattr.font.escapement='0' series.dispattr.font.face='%s' "
    "series.dispattr.font.family='2' series.dispattr.font.height='1' series.dispattr.font.italic='0'",
    " series.dispattr.font.orientation='0' series.dispattr.font.pitch='2' series.dispattr.font.strikethrough='0' "
    "series.dispattr.font.underline='0' series.dispattr.font.weight='400' series.dispattr.format='[general]' "
    "series.dispattr.textcolor='0' series.labeldispattr.backcolor='553648127'",
    " series.labeldispattr.alignment='2' series.labeldispattr.autosize='1' series.labeldispattr.font.charset='%d' "
    "series.labeldispattr.font.escapement='0' series.labeldispattr.font.face='%s' "
    "series.labeldispattr.font.family='2'",
    " series.labeldispattr.font.height='1' series.labeldispattr.font.italic='0' "
    "series.labeldispattr.font.orientation='0' series.labeldispattr.font.pitch='2' "
    "series.labeldispattr.font.strikethrough='0' series.labeldispattr.font.underline='0' "
    "series.labeldispattr.font.weight='400' series.labeldispattr.format='[general]' "
    "series.labeldispattr.textcolor='0'",
    " category.autoscale='1' category.droplines='0' category.frame='1'",
    " category.label='%s' category.majordivisions='0' category.majorgridline='0'",
    " category.majortic='3' category.maximumvalue='5' category.minimumvalue='0' category.minordivisions='0' "
    "category.minorgridline='0' category.minortic='1' category.originline='0'",
    " category.primaryline='1' category.roundto='0'  category.scaletype='1' category.scalevalue='1' "
    "category.secondaryline='0' category.shadebackedge='1' category.dispattr.backcolor='556870912' "
    "category.dispattr.alignment='2' category.dispattr.autosize='1' category.dispattr.font.charset='%d' "
    "category.dispattr.font.escapement='0' category.dispattr.font.face='%s' category.dispattr.font.family='2'",
    " category.dispattr.font.height='1' category.dispattr.font.italic='0' category.dispattr.font.orientation='0' "
    "category.dispattr.font.pitch='2' category.dispattr.font.strikethrough='0' "
    "category.dispattr.font.underline='0' category.dispattr.font.weight='400' "
    "category.dispattr.format='[general]' category.dispattr.textcolor='0' "
    "category.labeldispattr.backcolor='556870912' category.labeldispattr.alignment='2' "
    "category.labeldispattr.autosize='1'",
    " category.labeldispattr.font.charset='%d' category.labeldispattr.font.escapement='0' "
    "category.labeldispattr.font.face='%s' category.labeldispattr.font.family='2' "
    "category.labeldispattr.font.height='1' category.labeldispattr.font.italic='0' "
    "category.labeldispattr.font.orientation='0' category.labeldispattr.font.pitch='2'",
    " category.labeldispattr.font.strikethrough='0' category.labeldispattr.font.underline='0' "
    "category.labeldispattr.font.weight='400' category.labeldispattr.format='[general]' "
    "category.labeldispattr.textcolor='0'",
    " values.autoscale='1' values.droplines='0' values.frame='1'",
    " values.label='%s' values.majordivisions='0' values.majorgridline='0'",
    " values.majortic='3' values.minordivisions='0' values.minorgridline='0' values.minortic='1' "
    "values.originline='1' values.primaryline='1' values.roundto='0'",
    " values.scaletype='1' values.scalevalue='1' values.secondaryline='0' values.shadebackedge='0' "
    "values.dispattr.backcolor='556870912' values.dispattr.alignment='1' values.dispattr.autosize='1' "
    "values.dispattr.font.charset='%d' values.dispattr.font.escapement='0'",
    " values.dispattr.font.face='%s' values.dispattr.font.family='2' values.dispattr.font.height='1' "
    "values.dispattr.font.italic='0' values.dispattr.font.orientation='0' values.dispattr.font.pitch='2'",
    " values.dispattr.font.strikethrough='0' values.dispattr.font.underline='0' values.dispattr.font.weight='400' "
    "values.dispattr.format='[General]' values.dispattr.textcolor='0' values.labeldispattr.backcolor='553648127' "
    "values.labeldispattr.alignment='2' values.labeldispattr.autosize='1'  values.labeldispattr.font.charset='%d' "
    "values.labeldispattr.font.escapement='900'",
    " values.labeldispattr.font.face='%s' values.labeldispattr.font.family='2' "
    "values.labeldispattr.font.height='1' values.labeldispattr.font.italic='0' "
    "values.labeldispattr.font.orientation='0' values.labeldispattr.font.pitch='2' "
    "values.labeldispattr.font.strikethrough='0' values.labeldispattr.font.underline='0' "
    "values.labeldispattr.font.weight='400' values.labeldispattr.format='[general]' "
    "values.labeldispattr.textcolor='0' )"};

bool isIdentity(const DBI_COLUMN& c) { return c.identity != 0; }

/* The catalog tag of a column, before its other attributes. */
void writeTag(Gen& g, const DBI_COLUMN& c)
{
    if (c.tag == nullptr || !*c.tag)
        return;
    // The tilde escapes are resolved before appendEscaped puts them back. Escaping the raw tag
    // would double its tildes, so a stored ~n would come out as ~~n and no longer be a line break.
    // The raw tag is the fallback when the conversion gives nothing.
    char* converted = nullptr;
    DBI_Text2CtrlChars(g.session, c.tag, &converted);
    g.out += "tag=\"";
    appendEscaped(g, converted ? converted : c.tag);
    g.out += "\" ";
    // The converted text belongs to the session's storage and goes back there once it has been
    // copied into the output.
    if (converted)
        qwstg_fee(g.session->storage, converted);
}

/* A catalog font as the device font: a positive height is 1/64 of the screen font's height, a
 * negative one points. */
LOGFONTA catalogFont(const Gen& g, const DBI_FONT& f)
{
    LOGFONTA lf{};
    // With a screen font 16 pixels high, a catalog height of 64 gives 16 * 64 * 2 / 128 = 16. A
    // height of -10 at 96 dpi gives -MulDiv(10, 96, 72) = -13; the minus sign makes Windows match
    // the character height instead of the cell height.
    lf.lfHeight = f.height >= 0 ? (g.screen_height * f.height * 2) / 128 : -MulDiv(-f.height, g.dpi_y, 72);
    lf.lfWeight = f.weight;
    lf.lfItalic = f.italic;
    lf.lfUnderline = f.underline;
    lf.lfStrikeOut = f.strike_out;
    lf.lfCharSet = f.char_set;
    lf.lfPitchAndFamily = f.pitch_and_family;
    // The last byte keeps the zero from the initialisation, so a name that fills the field is
    // still terminated. The source field must have as many readable bytes as are copied.
    memcpy(lf.lfFaceName, f.face, sizeof lf.lfFaceName - 1);
    return lf;
}

/* The fonts of columns and texts measured for the layout. The first column's table record brings
 * the catalog fonts for all columns: its data font for the columns, its heading font (kind 0) or
 * label font (kind 1) for the texts; a font of height 0 is none. In query mode a style font with
 * a face wins. */
void fontMetrics(Gen& g, int kind)
{
    // Without described columns, or without a table record on the first one, there is no catalog
    // font and the fonts of the style stay as they are.
    const DBI_TABLE* table = !g.columns.empty() && g.columns[0] ? g.columns[0]->table_record : nullptr;
    const auto choose = [&](Font& f, const DBI_FONT* catalog) {
        if (g.query && f.lf.lfFaceName[0])
            return;
        if (catalog != nullptr && catalog->height != 0)
            f.lf = catalogFont(g, *catalog);
    };
    choose(g.column_font, table ? &table->data_font : nullptr);
    choose(g.text_font, table ? (kind == 1 ? &table->label_font : &table->heading_font) : nullptr);
    // Measuring comes after the choice, because it fills in the line height and average width of
    // the font finally chosen. Row heights and text extents depend on these numbers, so a layout
    // calls this before it computes either.
    measure(g, g.column_font);
    measure(g, g.text_font);
}

/* A catalog text with its tilde escapes made control characters. */
std::string controlChars(Gen& g, const char* text)
{
    char* converted = nullptr;
    DBI_Text2CtrlChars(g.session, text, &converted);
    // The text is copied into the string before the converted buffer is returned to the session's
    // storage. Without a conversion the text is taken unchanged.
    std::string out = converted ? converted : text;
    if (converted)
        qwstg_fee(g.session->storage, converted);
    return out;
}

/* The heading of a column in the tabular and group layouts. */
std::string headingLabel(Gen& g, const DBI_COLUMN& c)
{
    // A catalog heading wins, except in query mode, where headings are made from the names.
    if (c.text_44 && *c.text_44 && !g.query)
        return controlChars(g, c.text_44);
    /* each line capitalised by itself */
    const std::string table = tableName(c);
    // With several tables the table's name becomes a line of its own above the column's:
    // dept.dept_id turns into "Dept", a line break and "Dept Id". With one table, or for a column
    // without a qualifier, the heading is just "Dept Id".
    const std::string label = g.table_count > 1 && !table.empty() ? wordcap(table) + "\r\n" : std::string();
    return label + wordcap(ownName(c));
}

// The largest number of heading lines over the described columns, at least 1 even without columns.
// The header band's height is computed from it, so it has to follow the same choice between
// catalog and generated heading as headingLabel.
int countHeadingLines(Gen& g)
{
    int lines = 1;
    for (const DBI_COLUMN* c : g.columns) {
        int n;
        if (c->text_44 && *c->text_44 && !g.query) {
            const std::string h = controlChars(g, c->text_44);
            // Line feeds are counted after the escapes are resolved; one line feed makes two
            // lines.
            n = 1 + static_cast<int>(std::count(h.begin(), h.end(), '\n'));
        } else {
            // Two lines are reserved for a generated heading as soon as the statement has several
            // tables, also for an unqualified column whose heading gets no table line. The count
            // may therefore exceed what is written.
            n = g.table_count > 1 ? 2 : 1;
        }
        lines = std::max(lines, n);
    }
    return lines;
}

// The line height of the column font plus 3 pixels, in units: a line of 13 pixels gives a row of
// 16. Valid after fontMetrics, which measures that font.
long defaultRowHeight(Gen& g) { return pixelsToUnitsY(g, g.column_font.line + 3); }

// The catalog's display height, or the default row height when the catalog gives 0. Query mode
// passes over the catalog.
long columnHeight(Gen& g, const DBI_COLUMN& c)
{
    const long h = g.query ? 0 : catalogHeight(g, c);
    return h ? h : defaultRowHeight(g);
}

/* The alignment of a text by the column's catalog heading or label position, else the style's. */
int positionAlignment(Gen& g, int position)
{
    // Positions 23, 24 and 25 give the alignments 0, 1 and 2. Another value, such as the 0 that
    // layoutTabular passes in query mode, keeps the alignment of the style.
    switch (position) {
    case 23:
        return 0;
    case 24:
        return 1;
    case 25:
        return 2;
    default:
        return g.text_alignment;
    }
}

/* The edit style of the catalog, or the edit limit and case of a text column. */
bool writeEdit(Gen& g, const DBI_COLUMN& c, bool limits)
{
    // A catalog edit style replaces the limit and the case. The answer true tells the caller to
    // leave out the edit flags as well, which it does by passing the negated result to
    // writeColumnAttrs.
    if (writeEditStyle(g, c.text_271))
        return true;
    if (limits && isCharType(c.type)) {
        // The limit is one less than the described length, so a length of 21 writes 20; query mode
        // writes 0.
        append(g, "edit.limit=%ld ", g.query ? 0L : static_cast<long>(c.length) - 1);
        if (c.letter_case == 27 || c.letter_case == 28)
            append(g, "edit.case=%s ", c.letter_case == 27 ? "upper" : "lower");
    }
    return false;
}

// Height comes before width in the parameters, as in the text written. The closing blank lets the
// next attribute follow directly.
void writePlace(Gen& g, long x, long y, long height, long width)
{
    append(g, "x=\"%ld\" y=\"%ld\" height=\"%ld\" width=\"%ld\" ", x, y, height, width);
}

/* The page number of the group layout's footer, the title and the date of its header. */
void writeGroupTexts(Gen& g, int title_count, long header_height, long final_x)
{
    // The two bars are a twentieth of an inch high, 4 pixels at 96 dpi. One lies just below the
    // title lines; the other starts 5 pixels above the end of the header, which leaves about one
    // pixel under it. Both run from 0 to the x position reached after the last entry.
    const long bar = pixelsToUnitsY(g, g.dpi_y / 20);
    for (long y : {pixelsToUnitsY(g, title_count * g.text_font.line) + pixelsToUnitsX(g, 1),
                   header_height - pixelsToUnitsY(g, g.dpi_y / 20 + 1)})
        append(
            g,
            "\r\nrectangle(band=header x='%ld' y='%ld' height='%ld' width='%ld' brush.hatch='6' brush.color='0' "
            "pen.style='5' pen.width='10' pen.color='553648127' background.mode='1' background.color='553648127')",
            0L, y, bar, final_x);
    long h = 0, w = 0;
    if (g.has_title) {
        textExtent(g, g.title.c_str(), h, w);
        g.out += "\r\ntext(band=header text=\"";
        appendLabel(g, g.title.c_str());
        // The extent was measured in the text font, but the title is written in the bold column
        // font; the doubled width leaves room for the difference.
        append(g, "\" x=\"%ld\" y=\"%ld\" height=\"%ld\" width=\"%ld\" alignment=\"0\" ", 0L, pixelsToUnitsY(g, 1),
               h, 2 * w);
        writeGroupFont(g);
        g.out += ")";
    }
    textExtent(g, kDateSample, h, w);
    g.out += "\r\ncompute(band=header ";
    // The date takes the last of the title lines. A one-line title makes title_count 2, so the
    // date starts one text line and one pixel down; without a title the count is 1 and the date
    // starts at one pixel.
    append(g, "x=\"%ld\" y=\"%ld\" height=\"%ld\" width=\"%ld\" alignment=\"0\" format='[shortdate]'", 0L,
           pixelsToUnitsY(g, (title_count - 1) * g.text_font.line + 1), h, w);
    g.out += "expression=\"today()\" ";
    writeGroupFont(g);
    g.out += ")";
}

/* Puts the text on the clipboard for the window. */
void clipboardText(HWND window, const std::string& text)
{
    // If the clipboard cannot be opened, nothing is put there and the caller is not told.
    if (!shOpenClipboard(window))
        return;
    // Emptying drops the former contents and makes the window the clipboard's owner, which has to
    // happen before data is set.
    EmptyClipboard();
    // The clipboard needs a movable block, and CF_TEXT ends at a zero byte, hence the one extra
    // byte.
    if (HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE | GMEM_DDESHARE, text.size() + 1)) {
        if (void* p = GlobalLock(block)) {
            memcpy(p, text.c_str(), text.size() + 1);
            GlobalUnlock(block);
            // After a successful call the system owns the block and it must not be freed here. It
            // is released only when the clipboard refused it.
            if (!SetClipboardData(CF_TEXT, block))
                GlobalFree(block);
        } else {
            GlobalFree(block);
        }
    }
    CloseClipboard();
}

/* The document of the rich-text layout: per entry its label and an input field named by its
 * upper-cased name, one line each; empty when the control gives no text. */
std::string richTextDocument(Gen& g, Source& source)
{
#pragma pack(push, 1)
    // The control's creation data is filled in by byte offset. The fields go in through memcpy
    // because an offset such as 138 is not aligned for a 4-byte value.
    struct Create {
        uint8_t bytes[142];
    } create{};
#pragma pack(pop)
    const int32_t one = 1;
    memcpy(create.bytes + 16, &one, sizeof one);
    memcpy(create.bytes + 138, &one, sizeof one);
    const int16_t per_inch = g.units == 2 ? 1000 : 2540;
    memcpy(create.bytes + 108, &per_inch, sizeof per_inch);
    HMODULE self = nullptr;
    // The module is found from the address of this function, so the window gets the instance of
    // the binary that holds this code, be it a DLL or the program. The reference count is left
    // alone, so there is no handle to release.
    GetModuleHandleExA(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                       reinterpret_cast<LPCSTR>(&richTextDocument), &self);
    // The window has no size, no parent and no visible bit: it serves only to assemble the
    // document. The library is already open at this point, since layoutRichText loads it before
    // calling here. If the window cannot be created the document is empty, and the columns are
    // still written.
    HWND window = CreateWindowExA(0, kRichTextClass, "", 0x80800000, 0, 0, 0, 0, nullptr, nullptr, self, &create);
    if (!window)
        return std::string();
    // The order of the messages builds the line: set the insertion point, paste the label, set the
    // point behind it, insert the field, paste the line break. Pasting takes whatever the
    // clipboard holds at that moment, so the text has to be put there just before.
    for (int i = 0; i < source.count(g); ++i) {
        const RichTextEntry e = source.richText(g, i);
        SendMessageA(window, kRtcSelectField, 0, e.first);
        clipboardText(window, e.label);
        SendMessageA(window, kRtcPaste, 0, 0);
        SendMessageA(window, kRtcSelectField, e.after_label, e.second);
        // Upper-casing works in place, so it is done on a copy of the entry's field name.
        std::string field = e.field;
        // In a double-byte code page the second byte of a character can have the value of a
        // lower-case letter. _mbsupr steps over whole characters and leaves such bytes alone.
        if (rfIsMultibyteCP())
            _mbsupr(reinterpret_cast<unsigned char*>(field.data()));
        else
            CharUpperA(field.data());
        SendMessageA(window, kRtcInsertField, 32, reinterpret_cast<LPARAM>(field.c_str()));
        clipboardText(window, "\r\n");
        if (e.select_before_break)
            SendMessageA(window, kRtcSelectField, 256, e.second);
        SendMessageA(window, kRtcPaste, 0, 0);
    }
    const long length = static_cast<long>(SendMessageA(window, kRtcTextLength, 0, 0));
    std::string text;
    if (length > 0) {
        // One byte more than the reported length leaves room for the terminating zero. The string
        // is then cut at its first zero, so an answer shorter than reported leaves no zero bytes
        // at its end.
        text.assign(static_cast<size_t>(length) + 1, '\0');
        SendMessageA(window, kRtcGetText, 0, reinterpret_cast<LPARAM>(text.data()));
        text.resize(strnlen(text.c_str(), static_cast<size_t>(length)));
    }
    DestroyWindow(window);
    return text;
}

// Writes the constant graph object with its placeholders filled in. The object stands in the
// background band, so the detail band gets height 0.
void writeGraph(Gen& g)
{
    append(g, "\r\ndetail(height=%ld)", 0L);
    const std::string title = resourceText(kStrTitle, "Title"), none = resourceText(kStrNone, "(None)");
    int index = 0;
    for (const char* piece : kGraphPieces) {
        // Pieces are counted from 1, and the number decides what a %s stands for: the title in
        // piece 2, the "none" text in 8, 15 and 22, the face elsewhere. Inserting, joining or
        // splitting pieces shifts these numbers, and the test below has to follow.
        ++index;
        std::string text;
        // The placeholders are replaced by hand and the inserted text is not scanned again, so a
        // percent sign in a resource text is copied as it is.
        for (const char* p = piece; *p; ++p) {
            if (p[0] == '%' && p[1] == 's') {
                text += index == 2                                   ? title
                        : (index == 8 || index == 15 || index == 22) ? none
                                                                     : std::string("Arial");
                ++p;
            } else if (p[0] == '%' && p[1] == 'd') {
                text += '0';
                ++p;
            } else {
                text += *p;
            }
        }
        g.out += text;
    }
}

// As with the graph, the object stands in the background band and the detail band has height 0.
void writeOle(Gen& g)
{
    append(g, "\r\ndetail(height=%ld)", 0L);
    g.out += "ole(band=background x='1' y='1' height='1' width='1' sizetodisplay=1)";
}

/* The described columns of a statement, with their catalog attributes. */
class StatementSource final : public Source {
public:
    // The flags go by position in LayoutRules: a panel is measured over its own entries, a row is
    // at least as high as its label, half the spread separates label and column, empty labels get
    // no text, and a detail column of the group layout starts on a new line.
    StatementSource() : Source(LayoutRules{false, true, true, true, true}) {}
    bool table(Gen& g) override { return tableFromSQL(g); }
    int count(const Gen& g) const override { return static_cast<int>(g.columns.size()); }
    bool tabular(Gen& g) override { return layoutTabular(g); }
    // Crosstab shares the tabular layout, which works on the described columns directly and does
    // not go through the Source interface.
    bool crosstab(Gen& g) override { return layoutTabular(g); }
    bool nested(Gen& g) override { return layoutColumnList(g, *this); }
    std::string name(Gen& g, int i) override { return plainName(g, column(g, i), i + 1); }
    long width(Gen& g, int i, Layout) override { return columnWidth(g, column(g, i)); }
    long height(Gen& g, int i) override { return columnHeight(g, column(g, i)); }
    // The qualification is needed: inside the class the plain name would find this member, not the
    // function that reads the catalog.
    long catalogHeight(Gen& g, int i) override { return g.query ? 0 : syntax::catalogHeight(g, column(g, i)); }
    FormLabel formLabel(Gen& g, int i) override
    {
        const DBI_COLUMN& c = column(g, i);
        FormLabel label;
        // Without a catalog label the column's own name is used with a colon: emp_name gives "Emp
        // Name:".
        label.text = c.text_8 && *c.text_8 ? std::string(c.text_8) : wordcap(ownName(c)) + ":";
        label.right = c.label_position == 24;
        textExtent(g, label.text.c_str(), label.height, label.width);
        return label;
    }
    std::string heading(Gen& g, int i) override { return headingLabel(g, column(g, i)); }
    int headingLines(Gen& g) override { return countHeadingLines(g); }
    bool totalled(const Gen& g, int i) override { return isNumericType(g.columns[i]->type); }
    RichTextEntry richText(Gen& g, int i) override
    {
        const DBI_COLUMN& c = column(g, i);
        RichTextEntry e;
        e.label = c.text_8 && *c.text_8 ? std::string(c.text_8) + " " : wordcap(c.name ? c.name : "") + ": ";
        // The input field and the column object get the same plain name; richTextDocument
        // upper-cases its own copy for the document.
        e.field = e.column = plainName(g, c, i + 1);
        e.first = e.second = i + 1;
        e.after_label = e.label.size();
        e.id = i + 1;
        // Columns that can be edited get 1 here, not a rising sequence. Identity and timestamp
        // columns, and the columns of a result that is not updatable, get 0.
        e.tab = g.updatable && !isIdentity(c) && c.type != DBI_TYPE_TIMESTAMP ? 1 : 0;
        e.format = c.format ? c.format : "";
        return e;
    }
    std::string columnHead(Gen&, int i, const char* band) override
    {
        return std::string("column(band=") + band + " id=" + std::to_string(i + 1) + " ";
    }
    void columnTail(Gen& g, int i, Layout layout, int rep, long& tab) override
    {
        const DBI_COLUMN& c = column(g, i);
        // The counter belongs to the layout and moves on only when a number is written, so
        // identity and timestamp columns leave no gap: the editable ones get 10, 20, 30 and so on,
        // continuing through repeated rows.
        if (layout == Layout::kForm && g.updatable && !isIdentity(c) && c.type != DBI_TYPE_TIMESTAMP) {
            append(g, "tabsequence=%ld ", tab);
            tab += 10;
        }
        if (c.bitmap)
            g.out += "bitmapname=yes ";
        writeFormat(g, c.format);
        /* the column list writes the catalog's edit style alone */
        const bool styled = writeEdit(g, c, layout != Layout::kColumnList);
        // The layouts differ in their default. A code other than 23, 24 and 25 gives 0 in the
        // group layout but 2 in the form and the column list; the three codes themselves give 0, 1
        // and 2 in both.
        const int alignment = layout == Layout::kGroup ? (c.alignment == 25   ? 2
                                                          : c.alignment == 24 ? 1
                                                                              : 0)
                                                       : (c.alignment == 23   ? 0
                                                          : c.alignment == 24 ? 1
                                                                              : 2);
        append(g, "alignment=\"%d\" ", alignment);
        writeTag(g, c);
        writeColumnAttrs(g, !styled);
        writeColumnName(g, c, false, rep, i + 1, false);
        g.out += ")";
    }
    void textTail(Gen& g, int i, Layout layout, int rep) override
    {
        // writeTextAttrs takes the alignment from the context, so the heading's own is set there
        // for the call. It must be put back, because the next heading without a position of its
        // own falls back on the style's value.
        const int saved = g.text_alignment;
        if (layout == Layout::kGroup)
            g.text_alignment = positionAlignment(g, column(g, i).heading_position);
        writeTextAttrs(g);
        g.text_alignment = saved;
        writeColumnName(g, column(g, i), true, rep, i + 1, false);
        g.out += ")";
    }
    void totalTail(Gen& g, int i) override { writeFormat(g, column(g, i).format); }

private:
    // There is no range check: the index counts from 0 and must stay below count(), while ids and
    // the numbers passed to the name writers count from 1.
    static const DBI_COLUMN& column(const Gen& g, int i) { return *g.columns[static_cast<size_t>(i)]; }
};

}  // namespace

// Writes both bands first and then, column by column from left to right, the detail object and its
// heading. Band heights are settled beforehand from the largest catalog height and the largest
// number of heading lines.
bool layoutTabular(Gen& g)
{
    if (!tableFromSQL(g))
        return false;
    fontMetrics(g, 0);
    const long r = defaultRowHeight(g);
    const int lines = countHeadingLines(g);
    long detail = r;
    for (const DBI_COLUMN* c : g.columns)
        detail = std::max(detail, g.query ? 0L : catalogHeight(g, *c));
    append(g, "\r\nheader(height=%ld)",
           pixelsToUnitsY(g, g.text_font.line * lines) + g.header_top + g.header_bottom);
    append(g, "\r\ndetail(height=%ld)", g.detail_top + detail + g.detail_bottom);
    // The tab counter runs on over the repeated rows, so the second row of a band continues where
    // the first one ended.
    long x = g.left_margin, tab = 10;
    // With several rows per detail the whole set of columns is repeated to the right, and
    // row_in_detail, counted from 1, says which row a copy shows.
    for (int rep = 0; rep < g.rows_per_detail; ++rep) {
        for (size_t i = 0; i < g.columns.size(); ++i) {
            const DBI_COLUMN& c = *g.columns[i];
            const int id = static_cast<int>(i) + 1;
            const std::string label = headingLabel(g, c);
            g.out += "\r\ncolumn(band=detail ";
            const long height = columnHeight(g, c);
            long width = columnWidth(g, c);
            long lh = 0, lw = 0;
            if (!label.empty())
                textExtent(g, label.c_str(), lh, lw);
            // In these two processing modes the column is as wide as its heading. With a column of
            // 100 and a heading of 150, both become 150; in the other modes the column stays 100
            // and the heading takes 150. The next column starts at the same x either way.
            if (g.processing == 1 || g.processing == 4)
                width = std::max(width, lw);
            append(g, "id=%d ", id);
            writePlace(g, x, g.detail_top, height, width);
            if (g.rows_per_detail != 1)
                append(g, "row_in_detail=%d ", rep + 1);
            // Query mode gives a tab position even to identity columns and to results that cannot
            // be updated. A timestamp column gets none in either mode.
            if ((g.updatable || g.query) && (g.query || !isIdentity(c)) && c.type != DBI_TYPE_TIMESTAMP) {
                append(g, "tabsequence=%ld ", tab);
                tab += 10;
            }
            if (!g.query) {
                if (c.bitmap)
                    g.out += "bitmapname=yes ";
                writeFormat(g, c.format);
            }
            const bool styled = writeEdit(g, c, true);
            append(g, "alignment=\"%d\" ", g.query ? 0 : c.alignment == 25 ? 2 : c.alignment == 24 ? 1 : 0);
            writeTag(g, c);
            writeColumnAttrs(g, !styled);
            writeColumnName(g, c, false, rep, id, false);
            g.out += ")";
            long advance = width;
            if (!label.empty()) {
                // The heading is at least as wide as its column, so its alignment works over the
                // column's full width, and the wider of the two decides where the next column
                // begins.
                const long text_width = std::max(lw, width);
                advance = text_width;
                g.out += "\r\ntext(band=header text=\"";
                appendLabel(g, label.c_str());
                g.out += "\" ";
                writePlace(g, x, g.header_top, lh, text_width);
                const int saved = g.text_alignment;
                g.text_alignment = positionAlignment(g, g.query ? 0 : c.heading_position);
                writeTextAttrs(g);
                g.text_alignment = saved;
                writeColumnName(g, c, true, rep, id, false);
                g.out += ")";
            }
            x += advance + g.hspread;
        }
        x += g.left_margin;
    }
    return true;
}

// One object serves successive generations, since what belongs to a generation is passed in with
// the context.
Source& statementSource()
{
    static StatementSource source; /* holds no state of a generation */
    return source;
}

// Stacks label and column pairs downwards and opens a new panel to the right once the vertical
// limit is reached. Panel widths have to be known before the first object is placed, so entries
// are measured first and each panel is sized before it is written.
bool layoutForm(Gen& g, Source& source)
{
    if (!source.table(g))
        return false;
    // Without a limit the largest long stands in, which keeps the entries in a single panel.
    const long vsize = g.vsize < 1 ? LONG_MAX : g.vsize;
    fontMetrics(g, 1);
    if (g.style == kNested)
        return true; /* a nested report of a description is its table alone */
    const LayoutRules& rules = source.rules;
    const int n = source.count(g);
    /* every entry measured once: its label, height, width and row height; and, for panels that
     * are as wide as everything after them, the widest label and column from each entry on */
    struct Pair {
        FormLabel label;
        long height, width, row;
    };
    std::vector<Pair> pairs(static_cast<size_t>(n));
    for (int i = 0; i < n; ++i) {
        Pair& p = pairs[i];
        p.label = source.formLabel(g, i);
        p.height = source.height(g, i);
        p.width = source.width(g, i, Layout::kForm);
        p.row = rules.form_row_takes_label ? std::max(p.height, p.label.height) : p.height;
    }
    // The extra zero element at the end spares the backward loop a special case. Column widths of
    // 50, 80 and 30 give 80, 80, 30 and 0.
    std::vector<long> left_from(static_cast<size_t>(n) + 1, 0), widest_from(static_cast<size_t>(n) + 1, 0);
    for (int i = n - 1; i >= 0; --i) {
        left_from[i] = std::max(left_from[i + 1], pairs[i].label.width);
        widest_from[i] = std::max(widest_from[i + 1], pairs[i].width);
    }
    long x = g.left_margin, tab = 10, largest_y = 0;
    for (int rep = 0; rep < g.rows_per_detail; ++rep) {
        int first = 0;
        while (first < n) {
            /* the panel's widest left label, right label and column */
            long left = 0, right = 0, widest = 0, y = g.detail_top;
            if (rules.form_measures_to_end) {
                left = left_from[first];
                widest = widest_from[first];
            } else {
                // A dry run of the placing loop below: condition and step must stay the same in
                // both, or the widths would belong to other entries than those placed. The limit
                // applies to where an entry starts. With top 0, rows of 80, spread 8 and limit
                // 200, entries start at 0, 88 and 176, and 264 ends the panel. The test for the
                // first entry puts at least one into a panel, so the outer loop advances even when
                // the top margin exceeds the limit.
                for (int i = first; i < n && (y < vsize || i == first); ++i) {
                    long& side = pairs[i].label.right ? right : left;
                    side = std::max(side, pairs[i].label.width);
                    widest = std::max(widest, pairs[i].width);
                    y += pairs[i].row + g.vspread;
                }
            }
            y = g.detail_top;
            int i = first;
            for (; i < n && (y < vsize || i == first); ++i) {
                const Pair& p = pairs[i];
                if (!p.label.text.empty() || !rules.form_skips_empty_labels) {
                    g.out += "\r\ntext(band=detail text=\"";
                    appendLabel(g, p.label.text.c_str());
                    g.out += "\" ";
                    if (p.label.right)
                        writePlace(g, x + left + 2 * g.hspread + widest, y, p.label.height, right);
                    else
                        writePlace(g, x, y, p.label.height, left);
                    source.textTail(g, i, Layout::kForm, rep);
                }
                g.out += "\r\n" + source.columnHead(g, i, "detail");
                // With x 10, left labels of 100, a widest column of 200 and a spread of 20, the
                // half gap puts the column at 120. If there are no right-hand labels, the next
                // panel begins at 330.
                writePlace(g, x + left + (rules.form_half_gap ? g.hspread / 2 : g.hspread), y, p.height, p.width);
                source.columnTail(g, i, Layout::kForm, rep, tab);
                y += p.row + g.vspread;
            }
            largest_y = std::max(largest_y, y);
            x += g.hspread + widest + left + right;
            first = i;
        }
        x += g.left_margin;
    }
    // The band comes after its objects because its height, that of the tallest panel, is known
    // only now.
    append(g, "\r\ndetail(height=%ld)", largest_y + g.detail_bottom);
    return true;
}

// Writes a report grouped on one level: grouped entries go into the group header, the others into
// the detail band, with their headings in the page header. Numeric or otherwise totalled entries
// also get a sum per group and one over everything.
bool layoutGroup(Gen& g, Source& source)
{
    if (!source.table(g))
        return false;
    fontMetrics(g, 0);
    // Counts the title's lines plus one for the date: a one-line title gives 2, no title gives 1.
    // writeGroupTexts relies on this when it places the date on the last of these lines.
    const int title_count = g.has_title ? 2 + static_cast<int>(std::count(g.title.begin(), g.title.end(), '\n'))
                                        : 1;
    const long tl = pixelsToUnitsY(g, g.text_font.line);
    const long r = defaultRowHeight(g);
    const int n = source.count(g);
    // Group columns are numbered from 1, hence the i + 1 in the calls.
    auto grouped = [&](int number) {
        return std::find(g.group_columns.begin(), g.group_columns.end(), number) != g.group_columns.end();
    };
    const int lines = source.headingLines(g);
    long detail = r, group_header = tl;
    bool sums = false;
    for (int i = 0; i < n; ++i) {
        detail = std::max(detail, source.height(g, i));
        if (grouped(i + 1))
            group_header = std::max(group_header, source.catalogHeight(g, i));
        // One totalled entry outside the group is enough to call for the summary band and a group
        // trailer with a height.
        sums = sums || (!grouped(i + 1) && source.totalled(g, i));
    }
    if (sums)
        append(g, "\r\nsummary(height=%ld)", tl * 3 / 2);
    append(g, "\r\nfooter(height=%ld)", tl * 3 / 2);
    const std::string page = resourceText(kStrPage, "Page"), of = resourceText(kStrOf, "of");
    char sample[128];
    // The footer is measured with five-digit numbers, since the real page numbers are not known
    // while the text is generated.
    snprintf(sample, sizeof sample, "%s 99999 %s 99999", page.c_str(), of.c_str());
    long h = 0, w = 0;
    textExtent(g, sample, h, w);
    g.out += "\r\ncompute(band=footer ";
    append(g, "x=\"%ld\" y=\"%ld\" height=\"%ld\" width=\"%ld\" alignment=\"0\" ", pixelsToUnitsX(g, 1),
           pixelsToUnitsY(g, 1), h, w);
    // With the texts "Page" and "of" the expression reads 'Page ' + page() + ' of ' + pagecount().
    append(g, "expression=\"'%s ' + page() + ' %s ' + pagecount()\" ", page.c_str(), of.c_str());
    writeGroupFont(g);
    g.out += ")";
    // At 96 dpi the added space is 96 * 8 / 100 = 7 pixels. A one-line title, one heading line and
    // a text line of 13 pixels make (2 + 1) * 13 + 7 = 46 pixels, plus the two header margins.
    const long header = pixelsToUnitsY(g, (title_count + lines) * g.text_font.line) +
                        pixelsToUnitsY(g, g.dpi_y * 8 / 100) + g.header_top + g.header_bottom;
    append(g, "\r\nheader(height=%ld)", header);
    append(g, "\r\ngroup(level=1 header.height=%ld trailer.height=%ld ", group_header + g.header_top + g.header_bottom,
           sums ? tl * 3 / 2 : 0L);
    append(g, "newpage=%s resetpagecount=%s by=(", g.newpage ? "yes" : "no", g.resetpagecount ? "yes" : "no");
    for (int number : g.group_columns) {
        g.out += " \"";
        // A number outside the entries leaves an empty pair of quotes in the list; the test keeps
        // it from being used as an index.
        if (number >= 1 && number <= n)
            g.out += source.name(g, number - 1);
        g.out += "\"";
    }
    g.out += "))";
    append(g, "\r\ndetail(height=%ld)", g.detail_top + detail + g.detail_bottom);
    long x = g.left_margin, tab = 10;
    // The sixteenth of an inch, 6 pixels at 96 dpi, brings the headings below the upper bar that
    // writeGroupTexts draws under the title lines.
    const long heading_y = pixelsToUnitsY(g, title_count * g.text_font.line) + pixelsToUnitsY(g, g.dpi_y / 16) +
                           g.header_top;
    for (int i = 0; i < n; ++i) {
        const bool group = grouped(i + 1);
        const long height = source.height(g, i), width = source.width(g, i, Layout::kGroup);
        if (group || source.rules.group_breaks_detail)
            g.out += "\r\n";
        // Grouped and detail entries advance the same x, so a value in the group header stands
        // under its own heading just as a detail column does.
        g.out += source.columnHead(g, i, group ? "header.1" : "detail");
        writePlace(g, x, g.detail_top, height, width);
        source.columnTail(g, i, Layout::kGroup, 0, tab);
        if (!group && source.totalled(g, i)) {
            const std::string name = source.name(g, i);
            for (const char* band : {"trailer.1", "summary"}) {
                append(g, "\r\ncompute(band=%s ", band);
                append(g, "x=\"%ld\" y=\"%ld\" height=\"%ld\" width=\"%ld\" alignment=\"1\" ", x, g.detail_top, r,
                       width);
                // strcmp answers nonzero for the trailer, which therefore gets the sum for group
                // 1; the summary gets the sum over all rows.
                append(g,
                       strcmp(band, "summary") ? "expression=\"sum(%s for group 1)\" "
                                               : "expression=\"sum(%s for all)\" ",
                       name.c_str());
                writeGroupFont(g);
                // totalTail leaves the object open, unlike the tails of columns and texts, so the
                // parenthesis is closed here.
                source.totalTail(g, i);
                g.out += ")";
            }
        }
        const std::string label = source.heading(g, i);
        long lh = 0, lw = 0;
        textExtent(g, label.c_str(), lh, lw);
        g.out += "\r\ntext(band=header text=\"";
        appendLabel(g, label.c_str());
        g.out += "\" ";
        writePlace(g, x, heading_y, lh, std::max(lw, width));
        source.textTail(g, i, Layout::kGroup, 0);
        x += std::max(lw, width) + g.hspread;
    }
    // Comes last because the bars take their width from the x position reached after the final
    // entry.
    writeGroupTexts(g, title_count, header, x);
    return true;
}

// Puts the columns below one another at the left margin, without label texts. Each step down is
// the height of the entry plus the vertical spread.
bool layoutColumnList(Gen& g, Source& source)
{
    if (!source.table(g))
        return false;
    if (g.vsize < 1)
        g.vsize = LONG_MAX;
    fontMetrics(g, 1);
    long y = 0, tab = 10;
    for (int i = 0; i < source.count(g); ++i) {
        const long height = source.height(g, i);
        g.out += "\r\n" + source.columnHead(g, i, "detail");
        writePlace(g, g.left_margin, y + g.detail_top, height, source.width(g, i, Layout::kColumnList));
        source.columnTail(g, i, Layout::kColumnList, 0, tab);
        y += height + g.vspread;
    }
    append(g, "\r\ndetail(height=%ld)", y);
    return true;
}

// Lets the rich-text control assemble the document, writes it as the text of the detail band and
// then adds a column object per entry. The library is opened first, so without it the layout fails
// before anything is written.
bool layoutRichText(Gen& g, Source& source)
{
    HMODULE library = os_open_companion(kRichTextLibrary);
    if (!library)
        return false;
    // Releases the library on each way out of the function. The control's window is destroyed
    // inside richTextDocument, so its code is not unloaded while the window still exists.
    struct Release {
        HMODULE library;
        ~Release() { FreeLibrary(library); }
    } release{library};
    if (!source.table(g))
        return false;
    fontMetrics(g, 0);
    const std::string document = richTextDocument(g, source);
    if (!document.empty()) {
        g.out += "\r\ndetail(text=\"";
        appendEscaped(g, document.c_str());
        g.out += "\" )";
    }
    for (int i = 0; i < source.count(g); ++i) {
        // The source is asked a second time for the same entry, after richTextDocument did so. Its
        // answers must agree, or the column names would no longer match the input fields in the
        // document.
        const RichTextEntry e = source.richText(g, i);
        append(g,
               "\r\ncolumn(name=%s id=%d visible=\"%d\" lineremove=%s multiline=%s width.autosize=%s width=\"%d\" "
               "alignment=\"%d\" tabsequence=%d ",
               e.column.c_str(), e.id, 1, "no", "no", "yes", 0, 0, e.tab);
        /* escaped like every other quoted value, so a quote in a catalog format cannot end it */
        if (!e.format.empty()) {
            g.out += "format=\"";
            appendEscaped(g, e.format.c_str());
            g.out += "\" ";
        }
        g.out += ")";
    }
    return true;
}

// Runs the layout of the style and finishes the text. After a failure what was already appended
// stays behind in the context and the caller gets null.
char* writeLayout(Gen& g, Source& source, qwstg_subpool* result_pool)
{
    bool ok;
    switch (g.style) {
    case kTabular:
        ok = source.tabular(g);
        break;
    case kCrosstab:
        ok = source.crosstab(g);
        break;
    case kForm:
        ok = layoutForm(g, source);
        break;
    case kNested:
        ok = source.nested(g);
        break;
    case kGraph:
        // The table block has to succeed before the graph is written. writeGraph returns nothing,
        // so the comma supplies the true.
        ok = source.table(g) && (writeGraph(g), true);
        break;
    case kGroup:
        ok = layoutGroup(g, source);
        break;
    case kOle:
        ok = source.table(g) && (writeOle(g), true);
        break;
    case kRichText:
        ok = layoutRichText(g, source);
        break;
    default: /* the label style, and any other without a layout of its own */
        ok = layoutColumnList(g, source);
        break;
    }
    if (!ok)
        return nullptr;
    writeHtmlTable(g);
    // The result is copied into the caller's pool because the string it was built in ends with the
    // context.
    return qwstg_strdup(g.stg, g.out.c_str(), result_pool);
}

}  // namespace qw::grid::authoring::syntax
