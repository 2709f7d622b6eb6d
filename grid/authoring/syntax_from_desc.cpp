/* Grid syntax generated from a caller's column description (rfSyntaxFromDesc): the release line
 * and the rowframe clause, the table block of the described columns, the tabular layout of one
 * column and one heading per entry, and the closing htmltable clause. The presentation-style
 * string is read in full; of the layouts the tabular and the crosstab ones are made, with the
 * fonts, colours and heights of a style header and the captured look of columns and computed
 * fields.
 * Relies on the grid's message table, the storage contexts and the screen's font metrics. */
#include <ctype.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <algorithm>
#include <string>
#include <vector>
#include <windows.h>

#include "grid/authoring/authoring.h"
#include "grid/data/data.h"
#include "grid/view/view.h"

namespace {

constexpr long kDefaultColor = 1073741824;
constexpr int kMaxColumns = 1000;
constexpr uint16_t kMsgStyleInvalid = 98;
constexpr uint16_t kMsgTooManyColumns = 92;
/* Why a valid request is still refused: its writers are not here. */
constexpr const char kNotGenerated[] = "A description with an empty captured look or the '%s' style cannot be generated.";

enum StyleCode { kTabular = 1, kForm, kLabel, kGraph, kCrosstab, kGroup, kNested, kOle, kRichText };

/* A font as LOGFONT keeps it, with the metrics measured for it. */
struct Font {
    LOGFONTA lf{};
    int line = 13;   /* pixels: tmHeight + tmExternalLeading */
    int points = 8;
    int average = 5; /* pixels */
    HFONT device = nullptr;
};

struct Gen {
    qwstg_context* stg = nullptr;
    qwstg_subpool* pool = nullptr;
    const RF_SYNTAX_DESC* desc = nullptr;
    const char* source = nullptr;
    const RF_ARG_ROWS* args = nullptr;
    char* error = nullptr;
    std::string out;
    /* the screen */
    int screen_average = 16, screen_height = 10, dpi_x = 96, dpi_y = 96;
    /* the style */
    int style = kTabular, processing = 0, units = 0, rows_per_detail = 1, row_resize = 0, headers = 0;
    long color = kDefaultColor, timer = 0;
    std::string title, message_title;
    bool has_message_title = false;
    long left_margin = 0, header_top = 0, header_bottom = 0, detail_top = 0, detail_bottom = 0, hspread = 0,
         vspread = 0, vsize = 0;
    bool given_left = false, given_header_top = false, given_header_bottom = false, given_detail_top = false,
         given_detail_bottom = false, given_hspread = false;
    bool report = false, qualify = false, query = false, dynamic_crosstab = false, group_clause = false;
    Font column_font, text_font;
    long column_color = 0, column_bg_color = 0, text_color = 0, text_bg_color = 0;
    int column_bg_mode = 1, column_border = 0, text_bg_mode = 1, text_border = 0, text_alignment = 2;
    bool autoselect = true, autohscroll = true, autovscroll = false, focusrect = false;
    long print_left = 0, print_right = 0, print_top = 0, print_bottom = 0;
    bool preview_buttons = false;
    long html_border = 0, html_padding = 1, html_spacing = 1;
    bool html_css = false, html_nowrap = false;
    long max_width = 0;
    std::string column_clause, text_clause; /* built once per generation */
    /* the crosstab clause */
    bool crosstab_texts = false;
    std::string xt_columns, xt_rows, xt_values, xt_source_names;
    long xt_rows_count = 0, xt_values_count = 0, xt_columns_count = 0;
    std::vector<std::string> computations;
    /* the look the description brings, or null */
    const RF_SYNTAX_DESC_STYLE* look = nullptr;
};

long sign(long v) { return v < 0 ? -1 : 1; }

long pixelsToUnitsX(const Gen& g, long v)
{
    switch (g.units) {
    case 1: return v;
    case 2: return 1000 * v / g.dpi_x;
    case 3: return 2540 * v / g.dpi_x;
    default: return (6144 * v + sign(v) * 7 * g.dpi_x) / (14 * g.dpi_x);
    }
}

long pixelsToUnitsY(const Gen& g, long v)
{
    switch (g.units) {
    case 1: return v;
    case 2: return 1000 * v / g.dpi_y;
    case 3: return 2540 * v / g.dpi_y;
    default: return (768 * v + sign(v) * g.dpi_y) / (2 * g.dpi_y);
    }
}

long unitsToPixelsY(const Gen& g, long v)
{
    switch (g.units) {
    case 1: return v;
    case 2: return (g.dpi_y * v + 499) / 1000;
    case 3: return (g.dpi_y * v + 1269) / 2540;
    default: return (g.dpi_y * v + sign(v) * 192) / 384;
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
    std::string out;
    const bool dbcs = IsDBCS() != 0;
    for (const auto* p = reinterpret_cast<const unsigned char*>(text); p && *p; ++p) {
        if (dbcs && IsDBCSLeadByte(*p) && p[1]) {
            out += static_cast<char>(*p++);
            out += static_cast<char>(*p);
            continue;
        }
        switch (*p) {
        case '"': out += "~\""; break;
        case '\n': out += "~n"; break;
        case '\r': out += "~r"; break;
        case '~': out += "~~"; break;
        default: out += static_cast<char>(*p);
        }
    }
    return out;
}

void appendEscaped(Gen& g, const char* text) { g.out += escaped(text); }

void fail(Gen& g, uint16_t number, const char* argument)
{
    char* text = rfLoadMessageText(g.stg, g.pool, number, nullptr, argument);
    if (g.error && text) {
        strncpy(g.error, text, 255);
        g.error[255] = 0;
    }
}

/* ---- the presentation-style string */

enum class Tok { word, number, string, open, close, equals, minus, end, other };
struct Token {
    Tok kind = Tok::end;
    std::string text;
};

class Tokens {
public:
    explicit Tokens(const char* text) : p_(text) {}
    Token next()
    {
        if (held_) {
            held_ = false;
            return last_;
        }
        while (*p_ && isspace(static_cast<unsigned char>(*p_)))
            ++p_;
        Token t;
        const unsigned char c = static_cast<unsigned char>(*p_);
        if (!c) {
            t.kind = Tok::end;
        } else if (isdigit(c)) {
            t.kind = Tok::number;
            while (isdigit(static_cast<unsigned char>(*p_)))
                t.text += *p_++;
        } else if (isalpha(c) || c == '_' || c == '#' || c == '$' || c == '.' || c >= 0x80) {
            t.kind = Tok::word;
            while (*p_ && (isalnum(static_cast<unsigned char>(*p_)) || strchr("._#$", *p_) ||
                           static_cast<unsigned char>(*p_) >= 0x80))
                t.text += *p_++;
        } else if (c == '"' || c == '\'') {
            t.kind = Tok::string;
            const char quote = *p_++;
            while (*p_ && *p_ != quote) {
                if (*p_ == '~' && p_[1]) {
                    ++p_;
                    t.text += *p_ == 'n' ? '\n' : *p_ == 'r' ? '\r' : *p_ == 't' ? '\t' : *p_;
                    ++p_;
                } else {
                    t.text += *p_++;
                }
            }
            if (*p_ != quote)
                t.kind = Tok::other; /* an unended text */
            else
                ++p_;
        } else {
            ++p_;
            t.kind = c == '(' ? Tok::open : c == ')' ? Tok::close : c == '=' ? Tok::equals : c == '-' ? Tok::minus : Tok::other;
            t.text = static_cast<char>(c);
        }
        last_ = t;
        return t;
    }
    void reject() { held_ = true; }

private:
    const char* p_;
    Token last_;
    bool held_ = false;
};

struct Parser {
    Gen& g;
    Tokens tokens;

    bool equals()
    {
        if (tokens.next().kind == Tok::equals)
            return true;
        tokens.reject();
        return false;
    }
    bool number(long& value)
    {
        Token t = tokens.next();
        const bool open = t.kind == Tok::open;
        if (open)
            t = tokens.next();
        const bool negative = t.kind == Tok::minus;
        if (negative)
            t = tokens.next();
        if (t.kind != Tok::number)
            return false;
        value = atol(t.text.c_str()) * (negative ? -1 : 1);
        if (open && tokens.next().kind != Tok::close)
            tokens.reject();
        return true;
    }
    bool yesNo(bool& value)
    {
        Token t = tokens.next();
        if (t.kind != Tok::word)
            return false;
        if (_stricmp(t.text.c_str(), "yes") == 0 || _stricmp(t.text.c_str(), "true") == 0)
            value = true;
        else if (_stricmp(t.text.c_str(), "no") == 0 || _stricmp(t.text.c_str(), "false") == 0)
            value = false;
        else
            return false;
        return true;
    }
    bool string(std::string& value)
    {
        Token t = tokens.next();
        if (t.kind != Tok::string)
            return false;
        value = t.text;
        return true;
    }

    /* A font option into the record: 1 read, 0 an error, -1 not a font option (handed back). */
    int fontOption(const std::string& name, LOGFONTA& f)
    {
        static const char* const kOptions[] = {"font.height", "font.width", "font.weight", "font.italic",
                                               "font.underline", "font.strikethrough", "font.charset",
                                               "font.pitch", "font.family", "font.face"};
        int which = -1;
        for (int i = 0; i < 10; ++i)
            if (_stricmp(name.c_str(), kOptions[i]) == 0)
                which = i;
        if (which < 0)
            return -1;
        if (!equals())
            return 0;
        if (which == 9) {
            std::string face;
            if (!string(face))
                return 0;
            strncpy(f.lfFaceName, face.c_str(), LF_FACESIZE - 1);
            f.lfFaceName[LF_FACESIZE - 1] = 0;
            return 1;
        }
        long v = 0;
        if (!number(v))
            return 0;
        switch (which) {
        case 0: f.lfHeight = v < 0 ? -MulDiv(-v, g.dpi_y, 72) : unitsToPixelsY(g, v); break;
        case 1: f.lfWidth = v; break;
        case 2: f.lfWeight = v; break;
        case 3: f.lfItalic = static_cast<BYTE>(v); break;
        case 4: f.lfUnderline = static_cast<BYTE>(v); break;
        case 5: f.lfStrikeOut = static_cast<BYTE>(v); break;
        case 6: f.lfCharSet = static_cast<BYTE>(v); break;
        case 7:
            if (v == 1)
                f.lfPitchAndFamily |= FIXED_PITCH;
            else if (v == 2)
                f.lfPitchAndFamily |= VARIABLE_PITCH;
            break;
        case 8:
            if (v >= 1 && v <= 5)
                f.lfPitchAndFamily = static_cast<BYTE>((f.lfPitchAndFamily & 0x0F) | (16 * v));
            break;
        }
        return 1;
    }

    /* Options of a clause: word "=" value, until the next token is no word. The handler answers
     * false for an unknown word or a bad value. */
    template <class Handler>
    bool options(Handler handle)
    {
        for (;;) {
            Token t = tokens.next();
            if (t.kind != Tok::word) {
                tokens.reject();
                return true;
            }
            if (!handle(t.text))
                return false;
        }
    }

    bool typeWord(const std::string& word)
    {
        const char* w = word.c_str();
        auto set = [&](int style, int processing) {
            g.style = style;
            g.processing = processing;
        };
        if (!_stricmp(w, "tabular")) {
            set(kTabular, 0);
            g.focusrect = true;
        } else if (!_stricmp(w, "grid") || !_stricmp(w, "spreadsheet") || !_stricmp(w, "query")) {
            set(kTabular, 1);
            g.left_margin = g.hspread = pixelsToUnitsX(g, 3);
            g.header_top = g.header_bottom = g.detail_top = g.detail_bottom = pixelsToUnitsY(g, 2);
            g.query = g.query || !_stricmp(w, "query");
        } else if (!_stricmp(w, "richtext")) {
            set(kRichText, 7);
        } else if (!_stricmp(w, "form")) {
            if (g.style != kForm) {
                set(kForm, 0);
                g.text_alignment = 1;
                g.column_border = 1;
                g.text_bg_mode = g.column_bg_mode = 0;
                g.text_bg_color = g.column_bg_color = kDefaultColor;
                g.hspread = pixelsToUnitsX(g, 6);
                g.focusrect = false;
            }
        } else if (!_stricmp(w, "label")) {
            if (g.style != kLabel) {
                set(kLabel, 2);
                g.units = 2;
                g.text_alignment = 1;
                g.column_border = 0;
                g.text_bg_mode = g.column_bg_mode = 0;
                g.text_bg_color = g.column_bg_color = kDefaultColor;
                g.hspread = pixelsToUnitsX(g, 6);
            }
        } else {
            static const struct { const char* word; int style, processing; } kOthers[] = {
                {"graph", kGraph, 3}, {"ole", kOle, 6}, {"group", kGroup, 0}, {"crosstab", kCrosstab, 4}, {"nested", kNested, 5}};
            bool known = false;
            for (const auto& o : kOthers)
                if (!_stricmp(w, o.word)) {
                    known = true;
                    if (g.style != o.style)
                        set(o.style, o.processing);
                }
            return known;
        }
        return true;
    }

    bool styleClause()
    {
        return options([&](const std::string& name) {
            const char* n = name.c_str();
            if (!equals())
                return false;
            if (!_stricmp(n, "type")) {
                Token t = tokens.next();
                return t.kind == Tok::word && typeWord(t.text);
            }
            if (!_stricmp(n, "report")) {
                if (!yesNo(g.report))
                    return false;
                if (g.report)
                    g.autohscroll = false;
                return true;
            }
            if (!_stricmp(n, "table_qualify_names"))
                return yesNo(g.qualify);
            if (!_stricmp(n, "headers")) {
                long v = 0;
                const bool ok = number(v);
                g.headers = static_cast<int>(v);
                return ok;
            }
            struct Size { const char* name; long* value; bool* given; };
            bool dummy = false;
            const Size sizes[] = {{"horizontal_spread", &g.hspread, &g.given_hspread},
                                  {"vertical_spread", &g.vspread, &dummy},
                                  {"vertical_size", &g.vsize, &dummy},
                                  {"left_margin", &g.left_margin, &g.given_left},
                                  {"header_top_margin", &g.header_top, &g.given_header_top},
                                  {"header_bottom_margin", &g.header_bottom, &g.given_header_bottom},
                                  {"detail_top_margin", &g.detail_top, &g.given_detail_top},
                                  {"detail_bottom_margin", &g.detail_bottom, &g.given_detail_bottom}};
            for (const Size& s : sizes)
                if (!_stricmp(n, s.name)) {
                    *s.given = true;
                    return number(*s.value);
                }
            return false;
        });
    }

    bool rowframeClause()
    {
        long color = g.color, processing = g.processing, rows = g.rows_per_detail, units = 0, timer = 0, resize = 0;
        bool ok = options([&](const std::string& name) {
            const char* n = name.c_str();
            if (!equals())
                return false;
            struct Number { const char* name; long* value; };
            long ignored = 0;
            const Number numbers[] = {{"color", &color}, {"processing", &processing}, {"rows_per_detail", &rows},
                                      {"units", &units}, {"timer_interval", &timer}, {"row.resize", &resize},
                                      {"print.margin.left", &g.print_left}, {"print.margin.right", &g.print_right},
                                      {"print.margin.top", &g.print_top}, {"print.margin.bottom", &g.print_bottom},
                                      {"label.width", &ignored}, {"label.height", &ignored}, {"label.rows", &ignored},
                                      {"label.rows.spacing", &ignored}, {"label.columns", &ignored},
                                      {"label.columns.spacing", &ignored}, {"label.ellipse_height", &ignored},
                                      {"label.ellipse_width", &ignored}, {"richtext.backcolor", &ignored},
                                      {"richtext.inputfieldbackcolor", &ignored}};
            for (const Number& x : numbers)
                if (!_stricmp(n, x.name)) {
                    if (!number(*x.value))
                        return false;
                    return x.value != &units || (units >= 0 && units <= 3);
                }
            bool flag = false;
            static const char* const kFlags[] = {
                "label.topdown", "label.sheet", "richtext.headerfooter", "richtext.wordwrap", "richtext.popmenu",
                "richtext.pictureframe", "richtext.inputfieldnamesvisible", "richtext.inputfieldsvisible",
                "richtext.tabsvisible", "richtext.spacesvisible", "richtext.returnsvisible", "richtext.toolbar",
                "richtext.tabbar", "richtext.rulerbar", "richtext.displayonly", "richtext.readonly"};
            for (const char* f : kFlags)
                if (!_stricmp(n, f))
                    return yesNo(flag);
            if (!_stricmp(n, "print.preview.buttons"))
                return yesNo(g.preview_buttons);
            if (!_stricmp(n, "crosstab.dynamic"))
                return yesNo(g.dynamic_crosstab);
            std::string text;
            if (!_stricmp(n, "message.title")) {
                g.has_message_title = string(g.message_title);
                return g.has_message_title;
            }
            if (!_stricmp(n, "label.name") || !_stricmp(n, "richtext.initialfile"))
                return string(text);
            if (!_stricmp(n, "label.shape")) {
                Token t = tokens.next();
                return t.kind == Tok::word;
            }
            return false;
        });
        if (!ok)
            return false;
        g.color = color;
        g.processing = static_cast<int>(processing);
        g.rows_per_detail = static_cast<int>(rows);
        g.units = static_cast<int>(units);
        g.timer = timer;
        g.row_resize = static_cast<int>(resize);
        g.max_width = pixelsToUnitsX(g, GetSystemMetrics(SM_CXSCREEN) * 3 / 4); /* in the units now in force */
        return true;
    }

    bool fontClause(Font& font, long& color, long& bg_color, int& bg_mode, int& border, int* alignment,
                    bool column)
    {
        LOGFONTA read{};
        bool any_font = false;
        bool ok = options([&](const std::string& name) {
            const int f = fontOption(name, read);
            if (f == 0)
                return false;
            if (f == 1) {
                any_font = true;
                return true;
            }
            const char* n = name.c_str();
            if (!equals())
                return false;
            long v = 0;
            if (!_stricmp(n, "color"))
                return number(color);
            if (!_stricmp(n, "background.color"))
                return number(bg_color);
            if (!_stricmp(n, "background.mode") || !_stricmp(n, "border") || (alignment && !_stricmp(n, "alignment"))) {
                if (!number(v))
                    return false;
                (!_stricmp(n, "border") ? border : !_stricmp(n, "alignment") ? *alignment : bg_mode) = static_cast<int>(v);
                return true;
            }
            if (column) {
                bool* flags[] = {&g.autoselect, &g.autohscroll, &g.autovscroll, &g.focusrect};
                static const char* const kEdit[] = {"edit.autoselect", "edit.autohscroll", "edit.autovscroll",
                                                    "edit.focusrectangle"};
                for (int i = 0; i < 4; ++i)
                    if (!_stricmp(n, kEdit[i]))
                        return yesNo(*flags[i]);
            }
            return false;
        });
        if (ok && any_font)
            font.lf = read;
        return ok;
    }

    bool groupClause()
    {
        for (;;) {
            Token t = tokens.next();
            if (t.kind == Tok::number) {
                g.group_clause = true;
                continue;
            }
            if (t.kind == Tok::word && (!_stricmp(t.text.c_str(), "newpage") || !_stricmp(t.text.c_str(), "resetpagecount")))
                continue;
            if (t.kind == Tok::word)
                return false;
            tokens.reject();
            return true;
        }
    }

    bool crosstabClause()
    {
        return options([&](const std::string& name) {
            const char* n = name.c_str();
            if (!equals())
                return false;
            std::string text;
            bool flag = false;
            static const struct { const char* word; std::string Gen::*field; } kTexts[] = {
                {"columns", &Gen::xt_columns}, {"rows", &Gen::xt_rows}, {"values", &Gen::xt_values},
                {"sourcenames", &Gen::xt_source_names}};
            for (const auto& t : kTexts)
                if (!_stricmp(n, t.word)) {
                    g.crosstab_texts = true;
                    return string(g.*t.field);
                }
            if (!_stricmp(n, "crosstabonly"))
                return yesNo(flag);
            if (!_stricmp(n, "numrows"))
                return number(g.xt_rows_count);
            if (!_stricmp(n, "numvalues"))
                return number(g.xt_values_count);
            if (!_stricmp(n, "numcolumns"))
                return number(g.xt_columns_count);
            if (!_stricmp(n, "computations")) {
                if (!string(text))
                    return false;
                g.computations.assign(1, text);
                for (Token t = tokens.next(); t.kind == Tok::string && !t.text.empty(); t = tokens.next())
                    g.computations.push_back(t.text);
                tokens.reject();
                return true;
            }
            return false;
        });
    }

    bool htmlClause()
    {
        return options([&](const std::string& name) {
            const char* n = name.c_str();
            if (!equals())
                return false;
            if (!_stricmp(n, "border"))
                return number(g.html_border);
            if (!_stricmp(n, "cellpadding"))
                return number(g.html_padding);
            if (!_stricmp(n, "cellspacing"))
                return number(g.html_spacing);
            if (!_stricmp(n, "generatecss"))
                return yesNo(g.html_css);
            if (!_stricmp(n, "nowrap"))
                return yesNo(g.html_nowrap);
            return false;
        });
    }

    bool parse()
    {
        for (;;) {
            Token word = tokens.next();
            if (word.kind != Tok::word)
                return true;
            if (tokens.next().kind != Tok::open)
                return false;
            const char* w = word.text.c_str();
            bool ok = false;
            if (!_stricmp(w, "style"))
                ok = styleClause();
            else if (!_stricmp(w, "rowframe"))
                ok = rowframeClause();
            else if (!_stricmp(w, "column"))
                ok = fontClause(g.column_font, g.column_color, g.column_bg_color, g.column_bg_mode, g.column_border,
                                nullptr, true);
            else if (!_stricmp(w, "text"))
                ok = fontClause(g.text_font, g.text_color, g.text_bg_color, g.text_bg_mode, g.text_border,
                                &g.text_alignment, false);
            else if (!_stricmp(w, "group"))
                ok = groupClause();
            else if (!_stricmp(w, "crosstab"))
                ok = crosstabClause();
            else if (!_stricmp(w, "htmltable"))
                ok = htmlClause();
            else if (!_stricmp(w, "title"))
                ok = string(g.title);
            if (!ok || tokens.next().kind != Tok::close)
                return false;
        }
    }
};

void styleDefaults(Gen& g)
{
    g.left_margin = g.hspread = pixelsToUnitsX(g, 1);
    g.header_top = g.header_bottom = g.detail_top = g.detail_bottom = pixelsToUnitsY(g, 1);
    g.vspread = pixelsToUnitsY(g, 15);
    for (Font* f : {&g.column_font, &g.text_font}) {
        f->lf = LOGFONTA{};
        strcpy(f->lf.lfFaceName, "MS Sans Serif");
        f->lf.lfHeight = 13;
        f->lf.lfWeight = 400;
        f->lf.lfPitchAndFamily = VARIABLE_PITCH | FF_SWISS;
    }
    g.max_width = pixelsToUnitsX(g, GetSystemMetrics(SM_CXSCREEN) * 3 / 4);
}

void styleAfterDefaults(Gen& g)
{
    if ((g.style == kTabular && g.processing == 0 && (g.column_border || g.text_border)) || g.style == kGroup) {
        if (!g.given_hspread)
            g.hspread = pixelsToUnitsX(g, 4);
        if (!g.given_left)
            g.left_margin = g.hspread;
        if (!g.given_header_top)
            g.header_top = pixelsToUnitsY(g, 4);
        if (!g.given_header_bottom)
            g.header_bottom = pixelsToUnitsY(g, 4);
        if (!g.given_detail_top)
            g.detail_top = pixelsToUnitsY(g, 4);
        if (!g.given_detail_bottom)
            g.detail_bottom = pixelsToUnitsY(g, 4);
    }
    if (g.style == kForm) {
        if (!g.given_left)
            g.left_margin = pixelsToUnitsX(g, 8);
        if (!g.given_hspread)
            g.hspread = pixelsToUnitsX(g, 8);
    }
    if (g.print_left == 0)
        g.print_left = pixelsToUnitsX(g, g.dpi_x / 4);
    if (g.print_right == 0)
        g.print_right = pixelsToUnitsX(g, g.dpi_x / 4);
    if (g.print_top == 0)
        g.print_top = pixelsToUnitsY(g, g.dpi_y / 4);
    if (g.print_bottom == 0)
        g.print_bottom = pixelsToUnitsY(g, g.dpi_y / 4);
}

bool parseStyle(Gen& g, const char* style)
{
    /* the look's grid gives the colour and units, unless the style string names its own */
    if (g.look && rfIsInstance(g.look->grid)) {
        g.color = static_cast<long>(g.look->grid->background_color);
        g.units = g.look->grid->units;
    }
    styleDefaults(g);
    if (!style || !*style)
        return true;
    Parser parser{g, Tokens(style)};
    const bool ok = parser.parse();
    if (g.style == kGroup && !g.group_clause)
        g.style = kTabular;
    if (!ok) {
        fail(g, kMsgStyleInvalid, style);
        return false;
    }
    styleAfterDefaults(g);
    return true;
}

/* ---- fonts and the attribute clauses */

void measure(Gen& g, Font& f)
{
    if (!f.lf.lfFaceName[0]) {
        f.lf = LOGFONTA{};
        f.lf.lfHeight = g.screen_height;
        f.lf.lfWeight = 400;
        f.lf.lfPitchAndFamily = VARIABLE_PITCH | FF_SWISS;
        strcpy(f.lf.lfFaceName, "System");
    }
    f.device = CreateFontIndirectA(&f.lf);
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
            f.points = MulDiv(tm.tmHeight - tm.tmInternalLeading, 72, g.dpi_y);
        }
        SelectObject(dc, old);
    }
    if (dc)
        ReleaseDC(nullptr, dc);
}

int pitchOf(const LOGFONTA& f) { return (f.lfPitchAndFamily & FIXED_PITCH) ? 1 : (f.lfPitchAndFamily & VARIABLE_PITCH) ? 2 : 0; }
int familyOf(const LOGFONTA& f) { return (f.lfPitchAndFamily >> 4) & 0x0F; }

std::string fontClause(const Font& f, int border, long color, int bg_mode, long bg_color, bool strike, int weight)
{
    char text[512];
    const LOGFONTA& lf = f.lf;
    const int w = weight ? weight : static_cast<int>(lf.lfWeight);
    if (strike)
        snprintf(text, sizeof text,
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
    if (background && background->mode && background->color)
        out += std::string(" background.mode=\"") + background->mode + "\" background.color=\"" + background->color + "\" ";
    if (color)
        out += std::string("color =\"") + color + "\" ";
    if (border)
        out += std::string("border =\"") + border + "\" ";
    return out;
}

void writeColumnAttrs(Gen& g)
{
    if (g.column_clause.empty() && g.look && g.look->column_font)
        g.column_clause = descFont(*g.look->column_font, false) +
                          descLook(g.look->column_background, g.look->column_color, g.look->column_border);
    if (g.column_clause.empty())
        g.column_clause = fontClause(g.column_font, g.column_border, g.column_color, g.column_bg_mode,
                                     g.column_bg_color, true, 0);
    g.out += g.column_clause;
    append(g, " edit.autoselect=%s edit.autohscroll=%s edit.autovscroll=%s edit.focusrectangle=%s ",
           g.autoselect ? "yes" : "no", g.autohscroll ? "yes" : "no", g.autovscroll ? "yes" : "no",
           g.focusrect ? "yes" : "no");
}

void writeTextAttrs(Gen& g)
{
    if (g.text_clause.empty() && g.look && g.look->text_font)
        g.text_clause = descFont(*g.look->text_font, false) +
                        descLook(g.look->text_background, g.look->text_color, g.look->text_border);
    if (g.text_clause.empty())
        g.text_clause = fontClause(g.text_font, g.text_border, g.text_color, g.text_bg_mode, g.text_bg_color, true, 0);
    g.out += g.text_clause;
    append(g, "alignment=\"%d\" ", g.text_alignment);
}

/* Width and height of a text in the text font, in units: a carriage return ends a line. */
void textExtent(Gen& g, const char* text, long& height, long& width)
{
    HDC dc = GetDC(nullptr);
    HGDIOBJ old = dc && g.text_font.device ? SelectObject(dc, g.text_font.device) : nullptr;
    long widest = 0, line = 0, lines = 1;
    for (const char* p = text; *p; ++p) {
        if (*p == '\r') {
            widest = line > widest ? line : widest;
            line = 0;
            ++lines;
        } else if (*p != '\n') {
            SIZE size{6, 0};
            if (dc)
                GetTextExtentPointA(dc, p, 1, &size);
            line += size.cx;
        }
    }
    widest = line > widest ? line : widest;
    if (dc) {
        if (old)
            SelectObject(dc, old);
        ReleaseDC(nullptr, dc);
    }
    width = pixelsToUnitsX(g, widest);
    height = pixelsToUnitsY(g, lines * g.text_font.line);
}

/* ---- the pieces of the text */

void writeHeader(Gen& g)
{
    g.out += "release 9;\r\n";
    append(g,
           "rowframe(units=%d timer_interval=%ld color=%ld processing=%d print.margin.bottom=%ld "
           "print.margin.left=%ld print.margin.right=%ld print.margin.top=%ld print.preview.buttons=%s ",
           g.units, g.timer, g.color, g.processing, g.print_bottom, g.print_left, g.print_right, g.print_top,
           g.preview_buttons ? "yes" : "no");
    if (g.has_message_title) {
        g.out += " message.title=\"";
        appendEscaped(g, g.message_title.c_str());
        g.out += "\"";
    }
    if (g.row_resize > 0)
        append(g, " row.resize=%d ", g.row_resize);
    if (g.dynamic_crosstab)
        g.out += g.processing == 4 ? " crosstab.dynamic= yes)" : ")";
    else if (g.rows_per_detail != 1)
        append(g, " rows_per_detail=%d)", g.rows_per_detail);
    else
        g.out += ")";
}

const RF_SYNTAX_DESC_COLUMN& entry(const Gen& g, int i) { return g.desc->columns[i]; }

bool writeTable(Gen& g)
{
    const int count = g.desc->count;
    if (count > kMaxColumns) {
        fail(g, kMsgTooManyColumns, "1000");
        return false;
    }
    g.out += "\r\ntable(";
    for (int i = 0; i < count; ++i) {
        const RF_SYNTAX_DESC_COLUMN& c = entry(g, i);
        if (c.expression)
            continue;
        char name[42];
        memcpy(name, c.name, 41);
        name[41] = 0;
        g.out += "\r\n\tcolumn=(type=";
        switch (c.type) {
        case RF_COLTYPE_NUMBER: g.out += "number"; break;
        case RF_COLTYPE_DATETIME: g.out += "datetime"; break;
        case RF_COLTYPE_DATE: g.out += "date"; break;
        case RF_COLTYPE_TIME: g.out += "time"; break;
        case RF_COLTYPE_BLOB: g.out += "blob"; break;
        case RF_COLTYPE_DECIMAL: append(g, "decimal(%d)", c.scale); break;
        case RF_COLTYPE_REAL: g.out += "real"; break;
        case RF_COLTYPE_LONG: g.out += "long"; break;
        case RF_COLTYPE_ULONG: g.out += "ulong"; break;
        case RF_COLTYPE_BLOB_UNTYPED: break;
        default: append(g, "char(%ld)", static_cast<long>(c.length)); break;
        }
        append(g, " name=%s dbname=\"%s\")", name, name);
    }
    if (g.source) {
        const char* p = g.source;
        while (*p == ' ' || *p == '\t' || *p == '(')
            ++p;
        const bool select = !_strnicmp(p, "QWSELECT", 8) || !_strnicmp(p, "SELECT", 6);
        g.out += select ? "\r\n\tretrieve=\"" : "\r\n\tprocedure=\"";
        appendEscaped(g, g.source);
        g.out += "\"";
    } else if (g.style == kNested) {
        g.out += "\r\n\tunbound=\"yes\"";
    }
    if (g.args) {
        static const char* const kWords[] = {"", "number", "numberlist", "string", "stringlist", "datetime",
                                             "datetimelist", "date", "datelist", "time", "timelist"};
        g.out += "\r\narguments=(";
        for (int i = 0; i < g.args->count; ++i) {
            char name[42];
            memcpy(name, g.args->rows[i].name, 41);
            name[41] = 0;
            const uint8_t type = g.args->rows[i].type;
            append(g, "(\"%s\", %s", name, type <= 10 ? kWords[type] : "");
            g.out += i + 1 < g.args->count ? "), " : "))";
        }
    }
    g.out += ")";
    if (g.crosstab_texts) {
        g.out += "\r\ncrosstab(crosstabonly = yes band = foreground columns = \"";
        appendEscaped(g, g.xt_columns.c_str());
        g.out += "\" rows = \"";
        appendEscaped(g, g.xt_rows.c_str());
        g.out += "\" values = \"";
        appendEscaped(g, g.xt_values.c_str());
        g.out += "\" sourcenames = \"";
        appendEscaped(g, g.xt_source_names.c_str());
        g.out += "\")";
    }
    return true;
}

bool numberLike(uint8_t type)
{
    return type == RF_COLTYPE_NUMBER || type == RF_COLTYPE_DECIMAL || type == RF_COLTYPE_REAL ||
           type == RF_COLTYPE_LONG || type == RF_COLTYPE_ULONG;
}

long entryWidth(const Gen& g, const RF_SYNTAX_DESC_COLUMN& c)
{
    long w = c.width;
    if (w == 0)
        w = pixelsToUnitsX(g, static_cast<long>(g.column_font.average) * c.length);
    return w > g.max_width ? g.max_width : w;
}

/* The captured column record of an entry without an expression, or null. */
const RF_INFO_COLUMN_OBJECT* capturedColumn(const RF_SYNTAX_DESC_COLUMN& c)
{
    return c.attributes && !c.expression ? static_cast<const RF_INFO_COLUMN_OBJECT*>(*c.attributes) : nullptr;
}

/* A text for use inside double quotes with only its quotes and tildes escaped. */
void appendQuotesEscaped(Gen& g, const char* text)
{
    for (const char* p = text; p && *p; ++p) {
        if (*p == '"' || *p == '~')
            g.out += '~';
        g.out += *p;
    }
}

/* The edit style of a captured column: the first kind bit set, tested in the order edit,
 * drop-down list, check box, drop-down grid, radio buttons, edit mask, decides; a check box or
 * no kind bit writes nothing. The option bits are those of the column's own edit-style word. */
void writeCellEditStyle(Gen& g, const RF_INFO_COLUMN_OBJECT& r)
{
    const uint32_t f = r.edit_style;
    auto on = [&](uint32_t bit, const char* text) {
        if (f & bit)
            g.out += text;
    };
    auto either = [&](uint32_t bit, const char* yes, const char* no) { g.out += (f & bit) ? yes : no; };
    auto quoted = [&](const char* name, const char* text) {
        g.out += name;
        g.out += "=\"";
        appendQuotesEscaped(g, text);
        g.out += "\" ";
    };
    static const uint32_t kOrder[] = {RF_EDIT_EDIT, RF_EDIT_DDLB, RF_EDIT_CHECKBOX, RF_EDIT_DDRF, RF_EDIT_RADIOBUTTONS,
                                      RF_EDIT_EDITMASK};
    uint32_t kind = 0;
    for (uint32_t k : kOrder)
        if (f & k) {
            kind = k;
            break;
        }
    switch (kind) {
    case RF_EDIT_EDIT:
        append(g, "edit.limit=%d ", r.limit);
        g.out += (f & 0x80000000u) ? "edit.case=upper " : (f & 0x40000000u) ? "edit.case=lower " : "edit.case=any ";
        if (r.edit_format)
            quoted("edit.format", r.edit_format);
        g.out += "edit.focusrectangle=no edit.autoselect=no ";
        on(0x10000000u, "edit.password=yes ");
        on(0x80000u, "edit.required=yes ");
        on(0x100000u, "edit.nilisnull=yes ");
        on(0x8000000u, "edit.autohscroll=yes ");
        on(0x4000000u, "edit.autovscroll=yes ");
        on(0x2000000u, "edit.hscrollbar=yes ");
        on(0x1000000u, "edit.vscrollbar=yes ");
        on(0x200000u, "edit.displayonly=yes ");
        on(0x800000u, "edit.codetable=yes ");
        on(0x400000u, "edit.validatecode=yes ");
        break;
    case RF_EDIT_DDLB:
        append(g, "ddlb.limit=%d ", r.limit);
        on(0x80000000u, "ddlb.sorted=yes ");
        either(0x40000000u, "ddlb.allowedit=yes ", "ddlb.allowedit=no ");
        g.out += (f & 0x2000000u) ? "ddlb.case=upper " : (f & 0x1000000u) ? "ddlb.case=lower " : "ddlb.case=any ";
        on(0x400000u, "ddlb.required=yes ");
        on(0x800000u, "ddlb.nilisnull=yes ");
        on(0x20000000u, "ddlb.autohscroll=yes ");
        on(0x10000000u, "ddlb.vscrollbar=yes ");
        on(0x8000000u, "ddlb.showlist=yes ");
        on(0x4000000u, "ddlb.useasborder=yes ");
        break;
    case RF_EDIT_DDRF:
        if (r.ddrf_name)
            append(g, "ddrf.name=%s ", r.ddrf_name);
        if (r.display_column)
            append(g, "ddrf.displaycolumn=%s ", r.display_column);
        if (r.data_column)
            append(g, "ddrf.datacolumn=%s ", r.data_column);
        append(g, "ddrf.percentwidth=%d ddrf.limit=%d ", r.percent_width, r.limit);
        either(0x80000000u, "ddrf.allowedit=yes ", "ddrf.allowedit=no ");
        either(0x200000u, "ddrf.useasborder=yes ", "ddrf.useasborder=no ");
        g.out += (f & 0x8000000u) ? "ddrf.case=upper " : (f & 0x4000000u) ? "ddrf.case=lower " : "ddrf.case=any ";
        on(0x400000u, "ddrf.required=yes ");
        on(0x800000u, "ddrf.nilisnull=yes ");
        on(0x40000000u, "ddrf.autohscroll=yes ");
        either(0x100000u, "ddrf.autoretrieve=yes ", "ddrf.autoretrieve=no ");
        on(0x1000000u, "ddrf.hsplitscroll=yes ");
        on(0x2000000u, "ddrf.hscrollbar=yes ");
        on(0x20000000u, "ddrf.vscrollbar=yes ");
        on(0x10000000u, "ddrf.showlist=yes ");
        break;
    case RF_EDIT_RADIOBUTTONS:
        append(g, "radiobuttons.columns=%d ", r.limit);
        on(0x80000000u, "radiobuttons.lefttext=yes ");
        either(0x20000000u, "radiobuttons.scale=yes ", "radiobuttons.scale=no ");
        either(0x40000000u, "radiobuttons.3d=yes ", "radiobuttons.3d=no ");
        break;
    case RF_EDIT_EDITMASK:
        on(0x80000000u, "editmask.required=yes ");
        on(0x40000000u, "editmask.autoskip=yes ");
        on(0x10000000u, "editmask.readonly=yes ");
        on(0x8000000u, "editmask.codetable=yes ");
        on(0x20000000u, "editmask.spin=yes ");
        on(0x4000000u, "editmask.useformat=yes ");
        if (r.edit_format)
            quoted("editmask.mask", r.edit_format);
        else
            g.out += "editmask.mask=\" \" ";
        if (r.display_column)
            quoted("editmask.spinrange", r.display_column);
        if (f & 0x20000000u)
            append(g, "editmask.spinincr=%d ", r.limit);
        g.out += "editmask.focusrectangle=no ";
        break;
    default: /* a check box, or no edit style */
        break;
    }
}

/* The rest of a column object whose look was captured: its place with the captured y and height,
 * at least as wide as the captured width, its heading and (for the first entry) the sample text,
 * then its format, edit style, font, border, alignment, colour and background. The width used. */
long writeCellColumn(Gen& g, int i, const RF_INFO_COLUMN_OBJECT& r, int id, long x, long heading_width)
{
    long w = r.width ? atol(r.width) : 0;
    w = std::max(w, heading_width);
    if (i == 0) {
        long th = 0, tw = 0;
        textExtent(g, "GrandWWWTotal", th, tw);
        w = std::max(w, tw);
    }
    append(g, "id=%d x=\"%ld\" y=\"%s\" height=\"%s\" width=\"%ld\" ", id, x, r.y ? r.y : "0", r.height ? r.height : "0", w);
    if (r.format) {
        g.out += "format=\"";
        appendEscaped(g, r.format);
        g.out += "\" ";
    }
    writeCellEditStyle(g, r);
    g.out += descFont(r.font, false);
    auto put = [&](const char* name, const char* value) {
        if (value)
            g.out += std::string(name) + "=\"" + value + "\" ";
    };
    put("border", r.border);
    put("alignment", r.alignment);
    put("color", r.color);
    put("background.mode", r.background_mode);
    put("background.color", r.background_color);
    char name[42];
    memcpy(name, entry(g, i).name, 41);
    name[41] = 0;
    append(g, " name=%s )", name);
    return w;
}

/* The captured look of an entry with an expression, or null. */
const RF_SYNTAX_DESC_COMPUTE* capturedCompute(const RF_SYNTAX_DESC_COLUMN& c)
{
    return c.attributes && c.expression ? static_cast<const RF_SYNTAX_DESC_COMPUTE*>(*c.attributes) : nullptr;
}

/* The rest of a computed field whose look was captured (its expression written): its place with
 * the captured y and height, at least as wide as the captured width, the width given, its heading
 * and (for the last entry) the sample text, then its format, font, border, alignment and colours.
 * The width used. */
long writeCellCompute(Gen& g, int i, const RF_SYNTAX_DESC_COMPUTE& r, long x, long width, long heading_width)
{
    long w = std::max(r.width ? atol(r.width) : 0L, std::max(width, heading_width));
    if (i == g.desc->count - 1) {
        long th = 0, tw = 0;
        textExtent(g, "GrandWWWTotal", th, tw);
        w = std::max(w, tw);
    }
    append(g, "x=\"%ld\" y=\"%s\" height=\"%s\"  width= \"%ld\" ", x, r.y ? r.y : "0", r.height ? r.height : "0", w);
    if (r.format) {
        g.out += "format=\"";
        appendEscaped(g, r.format);
        g.out += "\" ";
    }
    if (r.font)
        g.out += descFont(*r.font, r.bold != 0);
    auto put = [&](const char* name, const char* value) {
        if (value)
            g.out += std::string(name) + "=\"" + value + "\" ";
    };
    put("border", r.border);
    put("alignment", r.alignment);
    put("color", r.color);
    put("background.mode", r.background.mode);
    put("background.color", r.background.color);
    char name[42];
    memcpy(name, entry(g, i).name, 41);
    name[41] = 0;
    append(g, " name=%s )", name);
    return w;
}

bool writeTabular(Gen& g)
{
    if (!writeTable(g))
        return false;
    measure(g, g.column_font);
    measure(g, g.text_font);
    const int count = g.desc->count;
    long lines = 1;
    for (int i = 0; i < count; ++i)
        if (const char* h = entry(g, i).heading) {
            long n = 1;
            for (const char* p = h; *p; ++p)
                n += *p == '\n';
            lines = n > lines ? n : lines;
        }
    const long r = pixelsToUnitsY(g, g.column_font.line + 3);
    const long tl = pixelsToUnitsY(g, g.text_font.line);
    RF_INSTANCE* G = g.look ? g.look->grid : nullptr;
    const RF_CROSSTAB_MODEL* model = g.look ? g.look->model : nullptr;
    if (g.headers > 1) {
        for (int k = 1; k <= g.headers; ++k) {
            long height = tl + g.header_top + g.header_bottom;
            if (G && G->header_bands) {
                RF_BAND* same = model && !model->columns_changed && !model->values_changed
                                    ? rfFindHeaderBand(G->header_bands, k)
                                    : nullptr;
                height = same ? same->height : G->header_bands->height;
            }
            append(g, "\r\nheader[%d](height=%ld)", k, height);
        }
    } else {
        append(g, "\r\nheader(height=%ld)",
               G && G->header_bands ? static_cast<long>(G->header_bands->height)
                                    : pixelsToUnitsY(g, g.text_font.line * lines) + g.header_top + g.header_bottom);
    }
    append(g, "\r\ndetail(height=%ld)",
           G && G->detail_band ? static_cast<long>(G->detail_band->height) : g.detail_top + r + g.detail_bottom);
    const long column_height = g.look && g.look->column_height ? g.look->column_height : r;
    long x = g.left_margin;
    int id = 1;
    long tab = 10;
    for (int n = 1; n <= g.rows_per_detail; ++n) {
        for (int i = 0; i < count; ++i) {
            const RF_SYNTAX_DESC_COLUMN& c = entry(g, i);
            char name[42];
            memcpy(name, c.name, 41);
            name[41] = 0;
            std::string heading;
            if (c.heading) {
                heading = c.heading;
            } else {
                heading = name;
                qwstg_str_wordcap(&heading[0]);
            }
            if (c.expression) {
                g.out += "\r\ncompute(band=detail expression = \"";
                g.out += c.expression;
                g.out += "\" ";
            } else {
                g.out += "\r\ncolumn(band=detail ";
            }
            long th = 0, tw = 0;
            textExtent(g, heading.c_str(), th, tw);
            long w = entryWidth(g, c);
            if ((g.processing == 1 || g.processing == 4) && w < tw)
                w = tw;
            const int alignment = numberLike(c.type) ? 1 : 0;
            if (const RF_SYNTAX_DESC_COMPUTE* look = capturedCompute(c)) {
                w = writeCellCompute(g, i, *look, x, w, tw);
            } else if (c.expression) {
                append(g, "x=\"%ld\" y=\"%ld\" height=\"%ld\" width=\"%ld\" ", x, g.detail_top, column_height, w);
                append(g, "alignment=\"%d\" ", alignment);
                g.out += fontClause(g.column_font, g.column_border, g.column_color, g.column_bg_mode, g.column_bg_color,
                                    false, 700);
                append(g, " name=%s )", name);
            } else if (const RF_INFO_COLUMN_OBJECT* captured = capturedColumn(c)) {
                w = writeCellColumn(g, i, *captured, id, x, tw);
            } else {
                append(g, "id=%d x=\"%ld\" y=\"%ld\" height=\"%ld\" width=\"%ld\" ", id, x, g.detail_top, column_height, w);
                if (g.rows_per_detail != 1)
                    append(g, "row_in_detail=%d ", n);
                if (!g.report && g.style != kCrosstab) {
                    append(g, "tabsequence=%ld ", tab);
                    tab += 10;
                }
                append(g, "alignment=\"%d\" ", alignment);
                writeColumnAttrs(g);
                if (g.rows_per_detail != 1)
                    append(g, "name=%s_%d )", name, n);
                else
                    append(g, "name=%s )", name);
            }
            const long text_width = tw > w ? tw : w;
            if (g.headers < 2)
                g.out += "\r\ntext(band=header text=\"";
            else
                append(g, "\r\ntext(band=header[%d] text=\"", g.headers);
            appendEscaped(g, heading.c_str());
            append(g, "\" x=\"%ld\" y=\"%ld\" height=\"%ld\" width=\"%ld\" ", x, g.header_top,
                   g.look && g.look->text_height ? static_cast<long>(g.look->text_height) : th, text_width);
            writeTextAttrs(g);
            if (g.style == kCrosstab)
                g.out += " alignment=\"0\" ";
            if (g.rows_per_detail != 1)
                append(g, " name=%s_t_%d)", name, n);
            else
                append(g, " name=%s_t)", name);
            x += text_width + g.hspread;
            if (!c.expression)
                ++id;
        }
        x += g.left_margin;
        id = 1; /* every row of the detail shows the same columns of its own data row */
    }
    return true;
}

/* The crosstab layout: the tabular one, then per row level but the last a group whose trailer
 * totals the values under a "<key> Total" text, and the summary with "Grand Total" under the
 * first entry and the totals of all rows under the value entries (a count is summed again). */
bool writeCrosstab(Gen& g)
{
    if (!writeTabular(g))
        return false;
    if (g.computations.empty() || g.computations[0].empty())
        return true;
    const int count = g.desc->count;
    const long r = pixelsToUnitsY(g, g.column_font.line + 3);
    const long tl = pixelsToUnitsY(g, g.text_font.line);
    long h = g.look ? g.look->column_height : 0;
    if (g.look && g.look->text_height > h)
        h = g.look->text_height;
    RF_INSTANCE* G = g.look ? g.look->grid : nullptr;
    append(g, "\r\nsummary(height=%ld)",
           G && G->summary_band && G->summary_band->height > 1 ? static_cast<long>(G->summary_band->height)
           : h                                                   ? h * 3 / 2
                                                                 : tl * 3 / 2);
    const RF_SYNTAX_DESC_STYLE* look = g.look;
    const std::string group_font =
        fontClause(g.column_font, g.column_border, g.column_color, g.column_bg_mode, g.column_bg_color, false, 700);
    /* the description's font in bold (the text font first when asked), else the group font */
    auto boldFont = [&](bool text_first) {
        if (look && text_first && look->text_font)
            return descFont(*look->text_font, true);
        return look && look->column_font ? descFont(*look->column_font, true) : group_font;
    };
    /* the "<key> Total" text: the description's column background and colour */
    const std::string total_text =
        boldFont(true) + (look ? descLook(look->column_background, look->column_color, nullptr) : std::string());
    /* "Grand Total": its text background and colour, else its column ones */
    const std::string grand_text =
        boldFont(true) +
        (look ? descLook(look->text_background ? look->text_background : look->column_background,
                         look->text_color ? look->text_color : look->column_color, nullptr)
              : std::string());
    /* a value total: the look captured for its entry, else the description's column look */
    auto valueLook = [&](const RF_SYNTAX_DESC_COLUMN& c, bool summary) {
        std::string out;
        auto put = [&](const char* name, const char* value) {
            if (value)
                out += std::string(name) + "=\"" + value + "\" ";
        };
        auto format = [&](const char* value) {
            if (value)
                out += "format=\"" + escaped(value) + "\" ";
        };
        if (const RF_SYNTAX_DESC_COMPUTE* r = capturedCompute(c)) {
            if (r->font)
                out += descFont(*r->font, true);
            out += descLook(&r->background, nullptr, nullptr);
            format(r->format);
            put("alignment", r->alignment);
            out += descLook(nullptr, r->color, r->border);
        } else if (const RF_INFO_COLUMN_OBJECT* r = capturedColumn(c)) {
            out += descFont(r->font, true);
            const RF_SYNTAX_DESC_BACKGROUND ground{r->background_mode, r->background_color};
            out += descLook(&ground, nullptr, nullptr);
            format(r->format);
            put("alignment", r->alignment);
            out += descLook(nullptr, r->color, r->border);
        } else {
            out += boldFont(false);
            if (look)
                out += descLook(look->column_background, look->column_color, summary ? look->column_border : nullptr);
        }
        return out;
    };
    auto nameOf = [&](int i) {
        char name[42];
        memcpy(name, entry(g, i).name, 41);
        name[41] = 0;
        return std::string(name);
    };
    for (long level = 0; level < g.xt_rows_count && level < count; ++level) {
        const bool grouped = level < g.xt_rows_count - 1;
        if (grouped) {
            append(g, "\r\ngroup(level=%ld header.height=1 trailer.height=%ld  by=(", level + 1, (h ? h : tl) * 3 / 2);
            g.out += " \"" + nameOf(static_cast<int>(level)) + "\"))";
        }
        long x = g.left_margin;
        size_t k = 0;
        for (int i = 0; i < count; ++i) {
            const RF_SYNTAX_DESC_COLUMN& c = entry(g, i);
            std::string heading = c.heading ? c.heading : nameOf(i);
            if (!c.heading)
                qwstg_str_wordcap(&heading[0]);
            long th = 0, tw = 0;
            textExtent(g, heading.c_str(), th, tw);
            long w = entryWidth(g, c);
            if (w < tw)
                w = tw;
            char place[160];
            snprintf(place, sizeof place, "x=\"%ld\" y=\"%ld\" height=\"%ld\" width=\"%ld\" ", x, g.detail_top, h ? h : r, w);
            const std::string name = nameOf(i);
            if (i == level && grouped) {
                /* a row key that is no text is made one before the word is joined to it */
                const std::string key = c.type == RF_COLTYPE_CHAR ? name : "string(" + name + ")";
                append(g, "\r\ncompute(band=trailer.%ld ", level + 1);
                g.out += std::string(place) + "alignment=\"1\" expression=\"" + key + " + ~\" Total~\"\" " + total_text + ")";
            }
            if (i == 0 && level == 0)
                g.out += "\r\ncompute(band=summary " + std::string(place) +
                         "alignment=\"1\" expression=\"~\"Grand Total~\"\"" + grand_text + ")";
            if (i >= g.xt_rows_count) {
                const std::string f = k < g.computations.size() ? g.computations[k] : std::string();
                k = g.xt_values_count > 0 && static_cast<long>(k + 1) >= g.xt_values_count ? 0 : k + 1;
                static const char* const kFunctions[] = {"sum", "max", "min", "count", "avg"};
                bool known = false;
                for (const char* fn : kFunctions)
                    known = known || f == fn;
                if (known) {
                    const bool counted = f == "count";
                    if (grouped) {
                        append(g, "\r\ncompute(band=trailer.%ld ", level + 1);
                        g.out += place;
                        if (counted)
                            append(g, "expression=\"sum(%s for group %ld )\" ", name.c_str(), level + 1);
                        else
                            append(g, "expression=\"%s(%s for group %ld)\" ", f.c_str(), name.c_str(), level + 1);
                        g.out += valueLook(c, false) + ")";
                    }
                    if (level == 0) {
                        g.out += "\r\ncompute(band=summary " + std::string(place);
                        if (counted)
                            append(g, "expression=\"sum(%s for all )\" ", name.c_str());
                        else
                            append(g, "expression=\"%s(%s for all )\" ", f.c_str(), name.c_str());
                        g.out += valueLook(c, true) + ")";
                    }
                }
            }
            x += w + g.hspread;
        }
    }
    return true;
}

const char* styleName(int style)
{
    static const char* const kNames[] = {"", "tabular", "form", "label", "graph", "crosstab", "group", "nested", "ole", "richtext"};
    return style >= 1 && style <= 9 ? kNames[style] : "";
}

char* generate(qwstg_context* stg, qwstg_subpool* result_pool, const RF_SYNTAX_DESC* desc, const char* source,
               const RF_ARG_ROWS* args, const char* style, char* error)
{
    Gen g;
    g.stg = stg;
    g.desc = desc;
    g.source = source;
    g.args = args && args->count2 != 0 ? args : nullptr;
    g.error = error;
    g.pool = qwstg_new_pool(stg);
    if (!g.pool)
        return nullptr;
    qwstg_set_pool_name(stg, g.pool, "rfSyntaxFromDesc");
    struct Release {
        Gen& g;
        ~Release()
        {
            for (Font* f : {&g.column_font, &g.text_font})
                if (f->device)
                    DeleteObject(f->device);
            qwstg_free_pool(g.stg, g.pool);
        }
    } release{g};
    if (HDC dc = GetDC(nullptr)) {
        TEXTMETRICA tm{};
        if (GetTextMetricsA(dc, &tm)) {
            g.screen_height = tm.tmHeight;
            g.screen_average = tm.tmAveCharWidth;
        }
        g.dpi_x = GetDeviceCaps(dc, LOGPIXELSX);
        g.dpi_y = GetDeviceCaps(dc, LOGPIXELSY);
        ReleaseDC(nullptr, dc);
    }
    g.look = static_cast<const RF_SYNTAX_DESC_STYLE*>(desc->style);
    if (!parseStyle(g, style))
        return nullptr;
    /* a captured look must be there */
    bool captured = false;
    for (int i = 0; i < desc->count; ++i)
        captured = captured || (desc->columns[i].attributes != nullptr && !*desc->columns[i].attributes);
    if (captured || (g.style != kTabular && g.style != kCrosstab)) {
        if (error)
            snprintf(error, 256, kNotGenerated, styleName(g.style));
        return nullptr;
    }
    writeHeader(g);
    if (!(g.style == kCrosstab ? writeCrosstab(g) : writeTabular(g)))
        return nullptr;
    append(g, "\r\nhtmltable(border=\"%li\" cellpadding=\"%li\" cellspacing=\"%li\" generatecss=\"%s\" nowrap=\"%s\")",
           g.html_border, g.html_padding, g.html_spacing, g.html_css ? "yes" : "no", g.html_nowrap ? "yes" : "no");
    return qwstg_strdup(stg, g.out.c_str(), result_pool);
}

}  // namespace

char* QWAPI rfSyntaxFromDesc(qwstg_context* stg, qwstg_subpool* result_pool, const RF_SYNTAX_DESC* desc,
                             const char* source, const RF_ARG_ROWS* args, const char* style, char* error)
{
    if (error)
        error[0] = 0;
    if (!stg || !desc)
        return nullptr;
    try {
        return generate(stg, result_pool, desc, source, args, style, error);
    } catch (...) {
        return nullptr;
    }
}
