/* The presentation-style string of generated syntax: the defaults put into the generation
 * context, the reading of its clauses (STYLE, ROWFRAME, COLUMN, TEXT, GROUP, CROSSTAB, HTMLTABLE,
 * TITLE) with their options, and the completion of the values that depend on the style chosen.
 * Relies on the context's unit conversions and the grid's message table. */
#include <ctype.h>
#include <stdlib.h>
#include <string.h>
#include <string>
#include <windows.h>

#include "grid/authoring/syntax_gen.h"

namespace qw::grid::authoring::syntax {

namespace {

// A character with no role of its own, such as a comma, becomes other, and so does a quoted text
// whose closing quote is not found. Neither is accepted as a value or a separator, so the clause
// readers stop or fail on them.
enum class Tok { word, number, string, open, close, equals, minus, end, other };
struct Token {
    Tok kind = Tok::end;
    std::string text;
};

// Splits the style string into tokens with one token of push-back. It keeps only a pointer into
// the caller's text, which must stay alive and unchanged while tokens are read.
class Tokens {
public:
    explicit Tokens(const char* text) : p_(text) {}
    // Skips white space, reads one token and remembers it in last_ so that reject() can hand it
    // back. At the terminating null it does not advance, so further calls keep answering end.
    Token next()
    {
        if (held_) {
            held_ = false;
            return last_;
        }
        // The cast to unsigned char matters here and in the tests below: the ctype functions are
        // undefined for negative values, which a plain char can hold for bytes from 0x80 up.
        while (*p_ && isspace(static_cast<unsigned char>(*p_)))
            ++p_;
        Token t;
        const unsigned char c = static_cast<unsigned char>(*p_);
        if (!c) {
            t.kind = Tok::end;
        } else if (isdigit(c)) {
            // Digits only. A sign is a token of its own, which number() puts together with the
            // digits.
            t.kind = Tok::number;
            while (isdigit(static_cast<unsigned char>(*p_)))
                t.text += *p_++;
        } else if (isalpha(c) || c == '_' || c == '#' || c == '$' || c == '.' || c >= 0x80) {
            t.kind = Tok::word;
            // The test of *p_ must come first, because strchr also finds the terminating null of
            // its set and the loop would otherwise run past the end. Bytes from 0x80 up count as
            // letters, so words in a non-ASCII code page stay whole. Dots belong to the word:
            // font.height is one token.
            while (*p_ && (isalnum(static_cast<unsigned char>(*p_)) || strchr("._#$", *p_) ||
                           static_cast<unsigned char>(*p_) >= 0x80))
                t.text += *p_++;
        } else if (c == '"' || c == '\'') {
            t.kind = Tok::string;
            const char quote = *p_++;
            while (*p_ && *p_ != quote) {
                // A tilde escapes the next character: ~n, ~r and ~t become control characters and
                // anything else stands for itself. So ~" puts a quote into the text without ending
                // it, and ~~ gives one tilde. The p_[1] test keeps a tilde that ends the input
                // from skipping over the null.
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
            t.kind = c == '('   ? Tok::open
                     : c == ')' ? Tok::close
                     : c == '=' ? Tok::equals
                     : c == '-' ? Tok::minus
                                : Tok::other;
            t.text = static_cast<char>(c);
        }
        last_ = t;
        return t;
    }
    // Makes the next call of next() answer the last token again. There is room for one token only:
    // a reader that has gone two tokens ahead cannot return to the first.
    void reject() { held_ = true; }

private:
    const char* p_;
    Token last_;
    bool held_ = false;
};

// Recursive-descent reader of the clauses. It writes most values into g as they are read, so a
// failed parse leaves g partly changed. The order of the two members matters, since parseStyle()
// initialises them by position.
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
    // Reads a number with an optional minus sign, optionally in parentheses: 5, -5, (5) and (-5)
    // are taken, while -(5) is not. On failure value is unchanged, but the tokens already read are
    // not handed back.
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
        // The parenthesis opened before the number is closed here if it can be. Any other token
        // goes back to the caller, and the number still counts as read.
        if (open && tokens.next().kind != Tok::close)
            tokens.reject();
        return true;
    }
    // Takes the words yes, true, no and false in any case. The digits 1 and 0 are number tokens
    // and are refused; value is unchanged on failure.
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
        // The position in this table is the case number in the switch below, and the loop bound is
        // its length. A new option must be added to all three; index 9, the face, is handled apart
        // because it is the one that takes a text.
        static const char* const kOptions[] = {
            "font.height",        "font.width",   "font.weight", "font.italic", "font.underline",
            "font.strikethrough", "font.charset", "font.pitch",  "font.family", "font.face"};
        int which = -1;
        for (int i = 0; i < 10; ++i)
            if (_stricmp(name.c_str(), kOptions[i]) == 0)
                which = i;
        // Nothing has been read from the tokens at this point, so the caller can go on to test the
        // name against its own options and read the "=" itself.
        if (which < 0)
            return -1;
        if (!equals())
            return 0;
        if (which == 9) {
            std::string face;
            if (!string(face))
                return 0;
            // strncpy writes no terminator when the name fills the field, so the last byte is set
            // by hand. Longer names are cut to LF_FACESIZE - 1 characters.
            strncpy(f.lfFaceName, face.c_str(), LF_FACESIZE - 1);
            f.lfFaceName[LF_FACESIZE - 1] = 0;
            return 1;
        }
        long v = 0;
        if (!number(v))
            return 0;
        switch (which) {
        case 0:
            // A negative height is in points and is turned into a negative LOGFONT height, which
            // GDI takes as character height: -10 at 96 dpi gives -MulDiv(10, 96, 72) = -13. A
            // positive height is in the context's units and is converted to pixels.
            f.lfHeight = v < 0 ? -MulDiv(-v, g.dpi_y, 72) : unitsToPixelsY(g, v);
            break;
        case 1:
            f.lfWidth = v;
            break;
        case 2:
            f.lfWeight = v;
            break;
        case 3:
            f.lfItalic = static_cast<BYTE>(v);
            break;
        case 4:
            f.lfUnderline = static_cast<BYTE>(v);
            break;
        case 5:
            f.lfStrikeOut = static_cast<BYTE>(v);
            break;
        case 6:
            f.lfCharSet = static_cast<BYTE>(v);
            break;
        case 7:
            if (v == 1)
                f.lfPitchAndFamily |= FIXED_PITCH;
            else if (v == 2)
                f.lfPitchAndFamily |= VARIABLE_PITCH;
            break;
        case 8:
            // The family sits in the high four bits of the byte and the pitch in the low ones,
            // which are kept. Family 2 with a variable pitch gives 0x02 | 0x20 = 0x22, that is
            // VARIABLE_PITCH | FF_SWISS. Numbers outside 1 to 5 are read but change nothing.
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
        // The token that ends the list is handed back because parse() still has to see the closing
        // parenthesis. An empty list is accepted. The handler must consume exactly its "=" and
        // value, or the rest would be taken for the next option name.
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

    // Applies a presentation style: the style and processing codes, plus the look that goes with
    // it. The values are set at the moment the word is read, so options that come later in the
    // string override them. Answers false for an unknown word.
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
            // These replace the one-pixel values of styleDefaults(). styleAfterDefaults() leaves
            // them alone, as its wider spacing for tabular styles asks for processing 0 and this
            // one has 1.
            g.left_margin = g.hspread = pixelsToUnitsX(g, 3);
            g.header_top = g.header_bottom = g.detail_top = g.detail_bottom = pixelsToUnitsY(g, 2);
            // Once set, query stays set, even if a later type word is grid.
            g.query = g.query || !_stricmp(w, "query");
        } else if (!_stricmp(w, "richtext")) {
            set(kRichText, 7);
        } else if (!_stricmp(w, "form")) {
            // The look is applied only on a change of style. Naming form again, or naming it when
            // the context already has it, keeps the borders, colours and alignment in force.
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
                // The units must be changed before the spread is computed below, because the
                // conversion works in the context's current units.
                g.units = 2;
                g.text_alignment = 1;
                g.column_border = 0;
                g.text_bg_mode = g.column_bg_mode = 0;
                g.text_bg_color = g.column_bg_color = kDefaultColor;
                g.hspread = pixelsToUnitsX(g, 6);
            }
        } else {
            static const struct {
                const char* word;
                int style, processing;
            } kOthers[] = {{"graph", kGraph, 3},
                           {"ole", kOle, 6},
                           {"group", kGroup, 0},
                           {"crosstab", kCrosstab, 4},
                           {"nested", kNested, 5}};
            bool known = false;
            for (const auto& o : kOthers)
                if (!_stricmp(w, o.word)) {
                    known = true;
                    // A context that already has this style keeps its processing code, which may
                    // have been set by ROWFRAME; the word still counts as known.
                    if (g.style != o.style)
                        set(o.style, o.processing);
                }
            return known;
        }
        return true;
    }

    // Each option needs its "=", which is read before the name is looked at, so an unknown name
    // and a missing sign both fail the clause.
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
                // A report switches horizontal auto-scroll off. A COLUMN clause further on can
                // switch it on again with edit.autohscroll.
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
            // Each size is paired with a flag that tells styleAfterDefaults() not to put its own
            // value in. The flag is needed because a size of zero given in the string could not be
            // told from one that was not given.
            struct Size {
                const char* name;
                long* value;
                bool* given;
            };
            const Size sizes[] = {{"horizontal_spread", &g.hspread, &g.given_hspread},
                                  {"vertical_spread", &g.vspread, &g.given_vspread},
                                  {"vertical_size", &g.vsize, &g.given_vsize},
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

    // The basic values go through locals, but the print margins, label options, crosstab.dynamic,
    // message title and preview buttons go straight into g and stay there even if a later option
    // fails. Processing, colour and rows per detail start from g, so leaving them out keeps what
    // an earlier clause set.
    bool rowframeClause()
    {
        /* these are kept only when the whole clause reads without an error */
        long color = g.color, processing = g.processing, rows = g.rows_per_detail, units = 0, timer = 0,
             resize = 0;
        RichTextOptions rt;
        rt.headerfooter = rt.wordwrap = rt.popmenu = false;
        rt.inputfieldsvisible = true;
        rt.inputfieldbackcolor = rt.backcolor = 0;
        LabelOptions& lb = g.label;
        bool ok = options([&](const std::string& name) {
            const char* n = name.c_str();
            if (!equals())
                return false;
            struct Number {
                const char* name;
                long* value;
            };
            const Number numbers[] = {{"color", &color},
                                      {"processing", &processing},
                                      {"rows_per_detail", &rows},
                                      {"units", &units},
                                      {"timer_interval", &timer},
                                      {"row.resize", &resize},
                                      {"print.margin.left", &g.print_left},
                                      {"print.margin.right", &g.print_right},
                                      {"print.margin.top", &g.print_top},
                                      {"print.margin.bottom", &g.print_bottom},
                                      {"richtext.backcolor", &rt.backcolor},
                                      {"richtext.inputfieldbackcolor", &rt.inputfieldbackcolor}};
            for (const Number& x : numbers)
                if (!_stricmp(n, x.name)) {
                    if (!number(*x.value))
                        return false;
                    // Units is the one number here with a range check. Comparing the address picks
                    // it out of the table: units=4 fails the clause, while the other numbers pass
                    // as read.
                    return x.value != &units || (units >= 0 && units <= 3);
                }
            struct Short {
                const char* name;
                int16_t* value;
            };
            const Short sizes[] = {{"label.width", &lb.width},
                                   {"label.height", &lb.height},
                                   {"label.rows", &lb.rows},
                                   {"label.rows.spacing", &lb.rows_spacing},
                                   {"label.columns", &lb.columns},
                                   {"label.columns.spacing", &lb.columns_spacing},
                                   {"label.ellipse_height", &lb.ellipse_height},
                                   {"label.ellipse_width", &lb.ellipse_width}};
            for (const Short& x : sizes)
                if (!_stricmp(n, x.name)) {
                    long v = 0;
                    if (!number(v))
                        return false;
                    *x.value = static_cast<int16_t>(v);
                    return true;
                }
            struct Flag {
                const char* name;
                bool* value;
            };
            const Flag flags[] = {{"label.topdown", &lb.topdown},
                                  {"label.sheet", &lb.sheet},
                                  {"print.preview.buttons", &g.preview_buttons},
                                  {"crosstab.dynamic", &g.dynamic_crosstab},
                                  {"richtext.headerfooter", &rt.headerfooter},
                                  {"richtext.wordwrap", &rt.wordwrap},
                                  {"richtext.popmenu", &rt.popmenu},
                                  {"richtext.pictureframe", &rt.pictureframe},
                                  {"richtext.inputfieldnamesvisible", &rt.inputfieldnamesvisible},
                                  {"richtext.inputfieldsvisible", &rt.inputfieldsvisible},
                                  {"richtext.tabsvisible", &rt.tabsvisible},
                                  {"richtext.spacesvisible", &rt.spacesvisible},
                                  {"richtext.returnsvisible", &rt.returnsvisible},
                                  {"richtext.toolbar", &rt.toolbar},
                                  {"richtext.tabbar", &rt.tabbar},
                                  {"richtext.rulerbar", &rt.rulerbar},
                                  {"richtext.displayonly", &rt.displayonly},
                                  {"richtext.readonly", &rt.displayonly}};
            for (const Flag& x : flags)
                if (!_stricmp(n, x.name))
                    return yesNo(*x.value);
            if (!_stricmp(n, "message.title")) {
                g.has_message_title = string(g.message_title);
                return g.has_message_title;
            }
            if (!_stricmp(n, "label.name")) {
                lb.has_name = string(lb.name);
                return lb.has_name;
            }
            if (!_stricmp(n, "richtext.initialfile"))
                return string(rt.initialfile);
            if (!_stricmp(n, "label.shape")) {
                Token t = tokens.next();
                if (t.kind != Tok::word)
                    return false;
                const char* w = t.text.c_str();
                if (!_stricmp(w, "oval") || !_stricmp(w, "ellipse"))
                    lb.shape = "oval";
                else if (!_stricmp(w, "rectangle") || !_stricmp(w, "roundrectangle"))
                    lb.shape = _stricmp(w, "rectangle") ? "roundrectangle" : "rectangle";
                return true; /* another shape word is ignored */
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
        // The rich text options are copied only if processing is 7 by now, through a type=richtext
        // read earlier or processing=7 in this clause. Otherwise they are read, checked and
        // dropped.
        if (g.processing == 7)
            g.richtext = rt;
        return true;
    }

    bool fontClause(Font& font, long& color, long& bg_color, int& bg_mode, int& border, int* alignment,
                    bool column)
    {
        // The font is built from an empty record, not from the current one. As soon as one font
        // option is given the whole record replaces the old font: with only font.weight=700, the
        // face and height from styleDefaults() are gone and their fields are zero.
        LOGFONTA read{};
        bool any_font = false;
        bool ok = options([&](const std::string& name) {
            // This has to come before equals(): fontOption() reads the "=" itself for a font
            // option and reads nothing for any other name.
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
            if (!_stricmp(n, "background.mode") || !_stricmp(n, "border") ||
                (alignment && !_stricmp(n, "alignment"))) {
                // The condition lets "alignment" in only when the pointer is set, so the
                // dereference below is never reached with null. COLUMN passes null and therefore
                // refuses the option.
                if (!number(v))
                    return false;
                (!_stricmp(n, "border")      ? border
                 : !_stricmp(n, "alignment") ? *alignment
                                             : bg_mode) = static_cast<int>(v);
                return true;
            }
            if (column) {
                // The flags and the names in kEdit go together by position. TEXT passes column as
                // false, so the edit options are errors there.
                bool* flags[] = {&g.autoselect, &g.autohscroll, &g.autovscroll, &g.focusrect};
                static const char* const kEdit[] = {"edit.autoselect", "edit.autohscroll", "edit.autovscroll",
                                                    "edit.focusrectangle"};
                for (int i = 0; i < 4; ++i)
                    if (!_stricmp(n, kEdit[i]))
                        return yesNo(*flags[i]);
            }
            return false;
        });
        // The font is stored only when the whole clause was read; colours, border and background
        // mode have been written by then in any case.
        if (ok && any_font)
            font.lf = read;
        return ok;
    }

    /* Column numbers and the words NEWPAGE and RESETPAGECOUNT up to the first other token. */
    bool groupClause()
    {
        for (;;) {
            Token t = tokens.next();
            if (t.kind == Tok::number) {
                // Only a column number marks the clause as present. GROUP(newpage) leaves
                // group_clause false, and parseStyle() then turns a group style into a tabular
                // one.
                g.group_clause = true;
                g.group_columns.push_back(static_cast<int16_t>(atol(t.text.c_str())));
                continue;
            }
            if (t.kind == Tok::word && !_stricmp(t.text.c_str(), "newpage")) {
                g.newpage = true;
                continue;
            }
            if (t.kind == Tok::word && !_stricmp(t.text.c_str(), "resetpagecount")) {
                g.resetpagecount = true;
                continue;
            }
            if (t.kind == Tok::word)
                return false;
            // The token is handed back for parse(), which accepts nothing but the closing
            // parenthesis. Numbers are thus separated by white space: GROUP(1 2 newpage) gives
            // columns 1 and 2 and a page break.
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
            static const struct {
                const char* word;
                std::string Gen::*field;
            } kTexts[] = {{"columns", &Gen::xt_columns},
                          {"rows", &Gen::xt_rows},
                          {"values", &Gen::xt_values},
                          {"sourcenames", &Gen::xt_source_names}};
            for (const auto& t : kTexts)
                if (!_stricmp(n, t.word)) {
                    // Set by any of the four texts, before the value is read.
                    g.crosstab_texts = true;
                    return string(g.*t.field);
                }
            // The value must be a proper yes or no, but it is not kept.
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
                // The first text replaces the list of an earlier clause, and further texts follow
                // it directly: computations="a" "b" gives two entries. The first token that is no
                // text, or an empty text, ends the list and is handed back so that options() can
                // go on from it.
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

    // Reads clauses of the form word "(" ... ")" until something other than a word stands where a
    // clause should begin, which counts as the regular end. A clause may come more than once; its
    // values are then applied on top of the earlier ones.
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
                ok = fontClause(g.column_font, g.column_color, g.column_bg_color, g.column_bg_mode,
                                g.column_border, nullptr, true);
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
                ok = g.has_title = string(g.title);
            // The clause readers leave the closing parenthesis unread, so it is checked here once
            // for all of them. An unknown clause word leaves ok false and fails as well.
            if (!ok || tokens.next().kind != Tok::close)
                return false;
        }
    }
};

// Spacing is given in pixels and converted to the context's units, so the units of the look must
// be in place before this runs.
void styleDefaults(Gen& g)
{
    g.left_margin = g.hspread = pixelsToUnitsX(g, 1);
    g.header_top = g.header_bottom = g.detail_top = g.detail_bottom = pixelsToUnitsY(g, 1);
    g.vspread = pixelsToUnitsY(g, 15);
    for (Font* f : {&g.column_font, &g.text_font}) {
        f->lf = LOGFONTA{};
        strcpy(f->lf.lfFaceName, "MS Sans Serif");
        // A positive LOGFONT height is a cell height in pixels, unlike the negative character
        // height that fontOption() makes from points.
        f->lf.lfHeight = 13;
        f->lf.lfWeight = 400;
        f->lf.lfPitchAndFamily = VARIABLE_PITCH | FF_SWISS;
    }
    g.max_width = pixelsToUnitsX(g, GetSystemMetrics(SM_CXSCREEN) * 3 / 4);
}

// Fills in what depends on the final style, so it must run after the whole string has been read.
// The first block widens the spacing of bordered plain tabular styles and of groups, sparing sizes
// that were given.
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
        // The spread replaces the six pixels set when the type word was read.
        if (!g.given_left)
            g.left_margin = pixelsToUnitsX(g, 8);
        if (!g.given_hspread)
            g.hspread = pixelsToUnitsX(g, 8);
    }
    // For print margins zero means not given, so an explicit 0 also becomes a quarter of an inch:
    // at 96 dpi that is 24 pixels, converted to the units in force.
    if (g.print_left == 0)
        g.print_left = pixelsToUnitsX(g, g.dpi_x / 4);
    if (g.print_right == 0)
        g.print_right = pixelsToUnitsX(g, g.dpi_x / 4);
    if (g.print_top == 0)
        g.print_top = pixelsToUnitsY(g, g.dpi_y / 4);
    if (g.print_bottom == 0)
        g.print_bottom = pixelsToUnitsY(g, g.dpi_y / 4);
}

}  // namespace

// Prepares g from the look and the defaults, reads the string over them and then completes the
// values. A null or empty string succeeds with the defaults alone, without the completion step. On
// a syntax error the whole string goes into the message and g keeps what was read up to there.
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
    // Done before styleAfterDefaults(), so a group style without group columns gets the group
    // spacing only if it has a border and processing 0, as any tabular style does.
    if (g.style == kGroup && !g.group_clause)
        g.style = kTabular;
    if (!ok) {
        fail(g, kMsgStyleInvalid, style);
        return false;
    }
    styleAfterDefaults(g);
    return true;
}

}  // namespace qw::grid::authoring::syntax
