/* The writers every layout of generated syntax shares: the private sub-pool and the screen's
 * facts of a generation, the unit conversions, the escaping of quoted texts, the release line
 * and the rowframe clause, the fonts with their metrics and the attribute clauses of columns and
 * texts, text extents, and the closing htmltable clause. Relies on the grid's message table, the
 * storage contexts and the screen's device context. */
#include <stdarg.h>
#include <stdio.h>
#include <string.h>
#include <string>
#include <windows.h>

#include "grid/authoring/syntax_gen.h"
#include "grid/data/data.h"

namespace qw::grid::authoring::syntax {

namespace {
// Zero counts as positive here. The conversions multiply this by half their divisor before
// dividing, so that the truncating division rounds to the nearest unit on both sides of zero.
long sign(long v) { return v < 0 ? -1 : 1; }
}  // namespace

// Needs a nonzero g.dpi_x unless units is 1. Cases 2 and 3 truncate, the default rounds: 10 pixels
// at 96 dpi give (61440 + 672) / 1344 = 46. The products are formed in long, which has 32 bits on
// Windows, so the default case holds up to roughly 349,000 pixels.
long pixelsToUnitsX(const Gen& g, long v)
{
    switch (g.units) {
    case 1:
        return v;
    case 2:
        return 1000 * v / g.dpi_x;
    case 3:
        return 2540 * v / g.dpi_x;
    default:
        return (6144 * v + sign(v) * 7 * g.dpi_x) / (14 * g.dpi_x);
    }
}

long pixelsToUnitsY(const Gen& g, long v)
{
    switch (g.units) {
    case 1:
        return v;
    case 2:
        return 1000 * v / g.dpi_y;
    case 3:
        return 2540 * v / g.dpi_y;
    default:
        // Works out to 384 / dpi units per pixel, rounded: 10 pixels at 96 dpi give (7680 + 96) /
        // 192 = 40. The vertical factor differs from the horizontal one, so the two functions
        // can't stand in for each other.
        return (768 * v + sign(v) * g.dpi_y) / (2 * g.dpi_y);
    }
}

long unitsToPixelsX(const Gen& g, long v)
{
    switch (g.units) {
    case 1:
        return v;
    case 2:
        // The added 499 makes up for the truncation in pixelsToUnitsX. At 96 dpi 10 pixels become
        // 104 units, and 96 * 104 = 9984 would fall to 9 without it; with it the result is 10
        // again.
        return (g.dpi_x * v + 499) / 1000;
    case 3:
        return (g.dpi_x * v + 1269) / 2540;
    default:
        // Inverse of the default case above, with half the divisor added in the direction of the
        // sign: 46 units at 96 dpi give (30912 + 1536) / 3072 = 10 pixels.
        return (7 * g.dpi_x * v + sign(v) * 1536) / 3072;
    }
}

long unitsToPixelsY(const Gen& g, long v)
{
    switch (g.units) {
    case 1:
        return v;
    case 2:
        return (g.dpi_y * v + 499) / 1000;
    case 3:
        return (g.dpi_y * v + 1269) / 2540;
    default:
        return (g.dpi_y * v + sign(v) * 192) / 384;
    }
}

void append(Gen& g, const char* format, ...)
{
    char piece[1048];
    va_list list;
    va_start(list, format);
    vsnprintf(piece, sizeof piece, format, list);
    va_end(list);
    g.out += piece;
}

/* A text for use inside double quotes. */
std::string escaped(const char* text)
{
    // The tilde is the escape character, so it must be doubled itself: a"b~ becomes a~"b~~. A null
    // text gives an empty string.
    std::string out;
    const bool dbcs = IsDBCS() != 0;
    for (const auto* p = reinterpret_cast<const unsigned char*>(text); p && *p; ++p) {
        // A double-byte character is copied whole, because its second byte can have the value of a
        // tilde and must not be escaped. The test of p[1] keeps a lone lead byte at the end from
        // carrying the loop past the terminator.
        if (dbcs && IsDBCSLeadByte(*p) && p[1]) {
            out += static_cast<char>(*p++);
            out += static_cast<char>(*p);
            continue;
        }
        switch (*p) {
        case '"':
            out += "~\"";
            break;
        case '\n':
            out += "~n";
            break;
        case '\r':
            out += "~r";
            break;
        case '~':
            out += "~~";
            break;
        default:
            out += static_cast<char>(*p);
        }
    }
    return out;
}

void appendEscaped(Gen& g, const char* text) { g.out += escaped(text); }

void appendLabel(Gen& g, const char* text)
{
    std::string plain = text ? text : "";
    // Control characters such as tabs become blanks, while carriage returns and line feeds stay,
    // so that the escaping below can write them as ~r and ~n. The unsigned cast keeps bytes from
    // 0x80 up from comparing as negative and being blanked.
    for (char& c : plain)
        if (static_cast<unsigned char>(c) < 0x20 && c != '\r' && c != '\n')
            c = ' ';
    appendEscaped(g, plain.c_str());
}

void writeFormat(Gen& g, const char* format)
{
    // A null or empty format writes no clause at all. The trailing blank separates it from the
    // next attribute.
    if (format && *format) {
        g.out += "format=\"";
        appendEscaped(g, format);
        g.out += "\" ";
    }
}

std::string wordcap(std::string text)
{
    // The parameter is taken by value, so the call can edit the characters in place without
    // touching the caller's string.
    if (!text.empty())
        qwstg_str_wordcap(text.data());
    return text;
}

// Uses the storage context, pool and error buffer that begin stores, so it can only follow those
// assignments. The message is copied out because the pool is freed with the Gen, while the buffer
// belongs to the caller.
void fail(Gen& g, uint16_t number, const char* argument)
{
    char* text = rfLoadMessageText(g.stg, g.pool, number, nullptr, argument);
    if (g.error && text) {
        // The caller's buffer must hold 256 bytes. strncpy leaves no terminator when the message
        // has 255 characters or more, hence the explicit one.
        strncpy(g.error, text, 255);
        g.error[255] = 0;
    }
}

std::string resourceText(uint16_t id, const char* fallback)
{
    char text[256] = {};
    HMODULE self = nullptr;
    // Looks up the module that contains this very function, so the string comes from its own
    // resources even when the code runs as a DLL inside another program. The reference count is
    // left alone, so no FreeLibrary is due.
    GetModuleHandleExA(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                       reinterpret_cast<LPCSTR>(&resourceText), &self);
    // LoadStringA returns 0 for a missing string, which selects the fallback; that must not be
    // null. Longer strings are cut to 255 characters.
    return LoadStringA(self, id, text, sizeof text) > 0 ? std::string(text) : std::string(fallback);
}

// Fills the Gen before any writer runs. The argument rows and the error buffer are kept as
// pointers and must outlive the generation. A false result means that the pool could not be made
// or that parseStyle refused the style.
bool begin(Gen& g, qwstg_context* stg, const char* pool_name, const char* source, const RF_ARG_ROWS* args,
           const char* style, char* error)
{
    g.source = source;
    // A row set whose count2 is zero is treated as no arguments, so g.args must be tested before
    // writeArguments, which dereferences it.
    g.args = args && args->count2 != 0 ? args : nullptr;
    g.error = error;
    g.stg = stg;
    g.pool = qwstg_new_pool(stg);
    if (!g.pool)
        return false;
    qwstg_set_pool_name(stg, g.pool, pool_name);
    // Without a screen context, have_screen, the metrics and the resolution keep the values they
    // had before the call.
    if (HDC dc = GetDC(nullptr)) {
        g.have_screen = true;
        TEXTMETRICA tm{};
        if (GetTextMetricsA(dc, &tm)) {
            g.screen_height = tm.tmHeight;
            g.screen_average = tm.tmAveCharWidth;
        }
        g.dpi_x = GetDeviceCaps(dc, LOGPIXELSX);
        g.dpi_y = GetDeviceCaps(dc, LOGPIXELSY);
        ReleaseDC(nullptr, dc);
    }
    return parseStyle(g, style);
}

Gen::~Gen()
{
    // Deletes the fonts that measure created. This relies on measure and textExtent putting the
    // old font back into the device context, since a font must not be deleted while selected. The
    // storage context must still exist here for the pool to be freed.
    for (Font* f : {&column_font, &text_font})
        if (f->device)
            DeleteObject(f->device);
    if (pool)
        qwstg_free_pool(stg, pool);
}

/* ---- fonts and the attribute clauses */

void measure(Gen& g, Font& f)
{
    // An empty face name stands for no font chosen, and the whole LOGFONT is replaced by a System
    // font of the screen's text height.
    if (!f.lf.lfFaceName[0]) {
        f.lf = LOGFONTA{};
        f.lf.lfHeight = g.screen_height;
        f.lf.lfWeight = 400;
        f.lf.lfPitchAndFamily = VARIABLE_PITCH | FF_SWISS;
        strcpy(f.lf.lfFaceName, "System");
    }
    // Releasing the earlier handle first lets the same Font be measured again after its LOGFONT
    // has changed.
    if (f.device)
        DeleteObject(f.device);
    f.device = CreateFontIndirectA(&f.lf);
    // These values remain if the device context, the font or its metrics can't be had, so later
    // layout still has usable sizes.
    f.line = 13;
    f.average = 5;
    f.points = 8;
    HDC dc = GetDC(nullptr);
    if (dc && f.device) {
        HGDIOBJ old = SelectObject(dc, f.device);
        TEXTMETRICA tm{};
        if (GetTextMetricsA(dc, &tm)) {
            f.line = tm.tmHeight + tm.tmExternalLeading;
            f.average = tm.tmAveCharWidth;
            // Point size of the characters without their internal leading: a height of 16 with
            // leading 3 at 96 dpi gives 13 * 72 / 96 = 9.75, which MulDiv rounds to 10.
            f.points = MulDiv(tm.tmHeight - tm.tmInternalLeading, 72, g.dpi_y);
        }
        SelectObject(dc, old);
    }
    if (dc)
        ReleaseDC(nullptr, dc);
}

int pitchOf(const LOGFONTA& f)
{
    return (f.lfPitchAndFamily & FIXED_PITCH) ? 1 : (f.lfPitchAndFamily & VARIABLE_PITCH) ? 2 : 0;
}
// The family sits in the upper four bits of the byte: VARIABLE_PITCH | FF_SWISS is 0x22, which
// gives family 2 here and pitch 2 above.
int familyOf(const LOGFONTA& f) { return (f.lfPitchAndFamily >> 4) & 0x0F; }

// Takes the height from f.points, so measure must have run on the font. A weight of 0 means the
// font's own. The strike parameter only decides whether the strikethrough attribute is written;
// its value comes from the font.
std::string fontClause(const Font& f, int border, long color, int bg_mode, long bg_color, bool strike, int weight)
{
    char text[512];
    const LOGFONTA& lf = f.lf;
    const int w = weight ? weight : static_cast<int>(lf.lfWeight);
    if (strike)
        snprintf(
            text, sizeof text,
            "font.face=\"%s\" font.height=\"-%d\" font.weight=\"%d\" font.charset=\"%d\" font.pitch=\"%d\" "
            "font.family=\"%d\" font.underline=\"%d\" font.italic=\"%d\" font.strikethrough=\"%d\" border=\"%d\" "
            "color=\"%ld\" background.mode=\"%d\" background.color=\"%ld\" ",
            lf.lfFaceName, f.points, w, lf.lfCharSet, pitchOf(lf), familyOf(lf), lf.lfUnderline ? 1 : 0,
            lf.lfItalic ? 1 : 0, lf.lfStrikeOut ? 1 : 0, border, color, bg_mode, bg_color);
    else
        snprintf(text, sizeof text,
                 "font.face=\"%s\" font.height=\"-%d\" font.weight=\"%d\" font.charset=\"%d\" font.pitch=\"%d\" "
                 "font.family=\"%d\" font.underline=\"%d\" font.italic=\"%d\" border=\"%d\" color=\"%ld\" "
                 "background.mode=\"%d\" background.color=\"%ld\" ",
                 lf.lfFaceName, f.points, w, lf.lfCharSet, pitchOf(lf), familyOf(lf), lf.lfUnderline ? 1 : 0,
                 lf.lfItalic ? 1 : 0, border, color, bg_mode, bg_color);
    return text;
}

/* A captured font (the texts as the object information gives them; missing ones left out). */
std::string descFont(const RF_INFO_FONT& f, bool bold)
{
    std::string out;
    auto put = [&](const char* name, const char* value) {
        if (value)
            out += std::string(name) + "=\"" + value + "\" ";
    };
    put("font.face", f.face);
    put("font.height", f.height);
    // Bold writes 700 even when no weight was captured.
    put("font.weight", bold ? "700" : f.weight);
    put("font.charset", f.charset);
    put("font.pitch", f.pitch);
    put("font.family", f.family);
    if (f.underline && f.underline[0] != '0')
        out += "font.underline=\"1\" ";
    if (f.italic && f.italic[0] != '0')
        out += "font.italic=\"1\" ";
    return out;
}

/* The captured background, colour and border, each when given. */
std::string descLook(const RF_SYNTAX_DESC_BACKGROUND* background, const char* color, const char* border)
{
    std::string out;
    // Mode and colour are written as a pair; if either is missing, both are left out.
    if (background && background->mode && background->color)
        out += std::string(" background.mode=\"") + background->mode + "\" background.color=\"" +
               background->color + "\" ";
    if (color)
        out += std::string("color =\"") + color + "\" ";
    if (border)
        out += std::string("border =\"") + border + "\" ";
    return out;
}

void writeColumnAttrs(Gen& g, bool edit_flags)
{
    // The clause is built once and reused for each later column, so changes to the font, colours
    // or border after the first call have no effect. A captured look comes first; if it yields no
    // text, the measured font is used.
    if (g.column_clause.empty() && g.look && g.look->column_font)
        g.column_clause = descFont(*g.look->column_font, false) +
                          descLook(g.look->column_background, g.look->column_color, g.look->column_border);
    if (g.column_clause.empty())
        g.column_clause = fontClause(g.column_font, g.column_border, g.column_color, g.column_bg_mode,
                                     g.column_bg_color, true, 0);
    g.out += g.column_clause;
    // The edit flags stay outside the stored clause because they depend on the caller's parameter.
    if (edit_flags)
        append(g, " edit.autoselect=%s edit.autohscroll=%s edit.autovscroll=%s edit.focusrectangle=%s ",
               g.autoselect ? "yes" : "no", g.autohscroll ? "yes" : "no", g.autovscroll ? "yes" : "no",
               g.focusrect ? "yes" : "no");
}

void writeTextAttrs(Gen& g)
{
    // Same order as for columns: stored clause, captured look, measured font. The alignment is
    // added on each call and so may change between texts.
    if (g.text_clause.empty() && g.look && g.look->text_font)
        g.text_clause = descFont(*g.look->text_font, false) +
                        descLook(g.look->text_background, g.look->text_color, g.look->text_border);
    if (g.text_clause.empty())
        g.text_clause = fontClause(g.text_font, g.text_border, g.text_color, g.text_bg_mode, g.text_bg_color, true,
                                   0);
    g.out += g.text_clause;
    append(g, "alignment=\"%d\" ", g.text_alignment);
}

/* Width and height of a text in the text font, in units: a carriage return ends a line. */
long textExtent(Gen& g, const char* text, long& height, long& width, bool column_font)
{
    const Font& font = column_font ? g.column_font : g.text_font;
    HDC dc = GetDC(nullptr);
    HGDIOBJ old = dc && font.device ? SelectObject(dc, font.device) : nullptr;
    // Counting starts at 1, so an empty or null text still gets the height of one line. With a
    // line height of 13 pixels, "ab\r\ncd" gives 26 pixels, or 104 units high at 96 dpi in the
    // default unit.
    long widest = 0, line = 0, lines = 1;
    for (const char* p = text ? text : ""; *p; ++p) {
        if (*p == '\r') {
            widest = line > widest ? line : widest;
            line = 0;
            ++lines;
        } else if (*p != '\n') {
            // The preset width of 6 pixels counts when there is no device context to measure with.
            SIZE size{6, 0};
            if (dc)
                GetTextExtentPointA(dc, p, 1, &size);
            line += size.cx;
        }
    }
    // The last line has no carriage return after it, so it is compared here.
    widest = line > widest ? line : widest;
    if (dc) {
        if (old)
            SelectObject(dc, old);
        ReleaseDC(nullptr, dc);
    }
    width = pixelsToUnitsX(g, widest);
    height = pixelsToUnitsY(g, lines * font.line);
    return height;
}

void writeGroupFont(Gen& g)
{
    // Always bold and without the strikethrough attribute. It is built afresh from the measured
    // column font and passes over both the stored clause and the captured look.
    g.out += fontClause(g.column_font, g.column_border, g.column_color, g.column_bg_mode, g.column_bg_color, false,
                        700);
}

/* ---- the pieces of the text */

void writeHeader(Gen& g)
{
    // The rowframe clause opened below stays open until the last branch chain, where each branch
    // writes the closing parenthesis. Anything meant for inside the clause has to be added before
    // that.
    g.out += "release 9;\r\n";
    append(g,
           "rowframe(units=%d timer_interval=%ld color=%ld processing=%d print.margin.bottom=%ld "
           "print.margin.left=%ld print.margin.right=%ld print.margin.top=%ld print.preview.buttons=%s ",
           g.units, g.timer, g.color, g.processing, g.print_bottom, g.print_left, g.print_right, g.print_top,
           g.preview_buttons ? "yes" : "no");
    // Tested by a flag and not by the text, so an empty title can still be written.
    if (g.has_message_title) {
        g.out += " message.title=\"";
        appendEscaped(g, g.message_title.c_str());
        g.out += "\"";
    }
    if (g.row_resize > 0)
        append(g, " row.resize=%d ", g.row_resize);
    if (g.style == kGraph || g.style == kOle)
        g.out += " print.orientation=1 ";
    auto yes = [](bool v) { return v ? "yes" : "no"; };
    // The first matching branch wins, so the order matters: a rich text layout (processing 7) with
    // rows_per_detail other than 1 gets only the rows_per_detail clause.
    if (g.processing == 2) {
        const LabelOptions& l = g.label;
        append(
            g,
            " label.columns=%d label.columns.spacing=%d label.ellipse_height=%d label.ellipse_width=%d "
            "label.height=%d label.rows=%d label.rows.spacing=%d label.shape=%s label.sheet=%s label.topdown=%s "
            "label.width=%d",
            l.columns ? l.columns : 1, l.columns_spacing, l.ellipse_height, l.ellipse_width, l.height,
            l.rows ? l.rows : 1, l.rows_spacing, l.shape.c_str(), yes(l.sheet), yes(l.topdown), l.width);
        g.out += " label.name=\"";
        // Without a name a single blank is written between the quotes.
        g.out += l.has_name ? escaped(l.name.c_str()) : std::string(" ");
        g.out += "\")";
    } else if (g.dynamic_crosstab) {
        g.out += g.processing == 4 ? " crosstab.dynamic= yes)" : ")";
    } else if (g.rows_per_detail != 1) {
        append(g, " rows_per_detail=%d)", g.rows_per_detail);
    } else if (g.processing == 7) {
        const RichTextOptions& r = g.richtext;
        append(g,
               " richtext.headerfooter=%s richtext.wordwrap=%s richtext.popmenu=%s richtext.displayonly=%s "
               "richtext.rulerbar=%s richtext.tabbar=%s richtext.toolbar=%s richtext.pictureframe=%s "
               "richtext.inputfieldnamesvisible=%s richtext.inputfieldsvisible=%s richtext.tabsvisible=%s "
               "richtext.returnsvisible=%s richtext.spacesvisible=%s richtext.inputfieldbackcolor=%ld "
               "richtext.backcolor=%ld richtext.initialfile=\"",
               yes(r.headerfooter), yes(r.wordwrap), yes(r.popmenu), yes(r.displayonly), yes(r.rulerbar),
               yes(r.tabbar), yes(r.toolbar), yes(r.pictureframe), yes(r.inputfieldnamesvisible),
               yes(r.inputfieldsvisible), yes(r.tabsvisible), yes(r.returnsvisible), yes(r.spacesvisible),
               r.inputfieldbackcolor, r.backcolor);
        appendEscaped(g, r.initialfile.c_str());
        g.out += "\")";
    } else {
        g.out += ")";
    }
}

// Needs g.args set and at least one row, since the last row also closes the list. Two rows give
// arguments=(("id", number), ("name", string)).
void writeArguments(Gen& g)
{
    static const char* const kWords[] = {"",           "number",   "numberlist",   "string",
                                         "stringlist", "datetime", "datetimelist", "date",
                                         "datelist",   "time",     "timelist"};
    g.out += "\r\narguments=(";
    for (int i = 0; i < g.args->count; ++i) {
        char name[42];
        // Copies a fixed 41 bytes and adds the terminator, so a name that fills its field is still
        // ended properly.
        memcpy(name, g.args->rows[i].name, 41);
        name[41] = 0;
        const uint8_t type = g.args->rows[i].type;
        // The type indexes the word table directly; a value above 10 writes an empty word instead
        // of reading past its end.
        append(g, "(\"%s\", %s", name, type <= 10 ? kWords[type] : "");
        g.out += i + 1 < g.args->count ? "), " : "))";
    }
}

void writeHtmlTable(Gen& g)
{
    // Brings its own leading line break, as writeArguments does, because the clauses before it end
    // without one.
    append(
        g,
        "\r\nhtmltable(border=\"%li\" cellpadding=\"%li\" cellspacing=\"%li\" generatecss=\"%s\" nowrap=\"%s\")",
        g.html_border, g.html_padding, g.html_spacing, g.html_css ? "yes" : "no", g.html_nowrap ? "yes" : "no");
}
}  // namespace qw::grid::authoring::syntax
