/* The context of one syntax generation, shared by the two generating entries (from a statement,
 * syntax_from_sql.cpp, and from a column description, syntax_from_desc.cpp): the caller's
 * arguments, the text being built, the screen's facts, the options of the presentation-style
 * string (syntax_style.cpp), the fonts with their metrics, and the writers every layout uses
 * (syntax_writers.cpp): the unit conversions, the escaping of quoted texts, the release line and
 * rowframe clause, the font and attribute clauses of columns and texts, text extents and the
 * closing htmltable clause; and the layouts both entries share over a Source of their entries
 * (syntax_layouts.cpp). Private to grid authoring. */
#ifndef QW_GRID_AUTHORING_SYNTAX_GEN_H
#define QW_GRID_AUTHORING_SYNTAX_GEN_H

#include <stdint.h>
#include <windows.h>
#include <set>
#include <string>
#include <vector>

#include "grid/authoring/authoring.h"

namespace qw::grid::authoring::syntax {

constexpr long kDefaultColor = 1073741824;
constexpr int kMaxColumns = 1000;
constexpr uint16_t kMsgUnsupportedType = 57;
constexpr uint16_t kMsgDescribeFailed = 58;
constexpr uint16_t kMsgBadArguments = 68;
constexpr uint16_t kMsgTooManyColumns = 92;
constexpr uint16_t kMsgStyleInvalid = 98;
constexpr uint16_t kMsgEmptySelect = 103;
constexpr uint16_t kStrPage = 262;
constexpr uint16_t kStrOf = 263;
constexpr uint16_t kStrTitle = 264;
constexpr uint16_t kStrNone = 265;

enum StyleCode { kTabular = 1, kForm, kLabel, kGraph, kCrosstab, kGroup, kNested, kOle, kRichText };

/* A font as LOGFONT keeps it, with the metrics measured for it. */
struct Font {
    LOGFONTA lf{};
    int line = 13; /* pixels: tmHeight + tmExternalLeading */
    int points = 8;
    int average = 5; /* pixels */
    HFONT device = nullptr;
};

/* The label sheet options of the rowframe clause. */
struct LabelOptions {
    std::string name, shape = "roundrectangle";
    bool has_name = false, topdown = false, sheet = false;
    int16_t width = 0, height = 0, rows = 0, rows_spacing = 0, columns = 0, columns_spacing = 0,
            ellipse_height = 0, ellipse_width = 0;
};

/* The rich-text options of the rowframe clause, in the order the rowframe clause writes them. */
struct RichTextOptions {
    bool headerfooter = true, wordwrap = true, popmenu = true, displayonly = false, rulerbar = false,
         tabbar = false, toolbar = false, pictureframe = false, inputfieldnamesvisible = false,
         inputfieldsvisible = false, tabsvisible = false, returnsvisible = false, spacesvisible = false;
    long inputfieldbackcolor = kDefaultColor, backcolor = kDefaultColor;
    std::string initialfile;
};

struct Gen {
    qwstg_context* stg = nullptr;
    qwstg_subpool* pool = nullptr; /* the private sub-pool of the call */
    const char* source = nullptr;  /* the statement or the description's source text */
    const RF_ARG_ROWS* args = nullptr;
    char* error = nullptr;
    std::string out;
    /* the statement entry: the session and its described columns */
    DBI_SESSION* session = nullptr;
    std::vector<DBI_COLUMN*> columns;
    std::vector<char> key_marks;
    bool procedure = false;
    /* the description entry */
    const RF_SYNTAX_DESC* desc = nullptr;
    const RF_SYNTAX_DESC_STYLE* look = nullptr;
    /* facts of the data source, set by the table block */
    int table_count = 1;
    int column_count = 0;
    bool updatable = false;
    std::set<std::string> names; /* the names the table block wrote */
    int name_suffix = 1;
    /* the screen */
    int screen_average = 16, screen_height = 10, dpi_x = 96, dpi_y = 96;
    bool have_screen = false;
    /* the style */
    int style = kTabular, processing = 0, units = 0, rows_per_detail = 1, row_resize = 0, headers = 0;
    long color = kDefaultColor, timer = 0;
    std::string title, message_title;
    bool has_title = false, has_message_title = false;
    long left_margin = 0, header_top = 0, header_bottom = 0, detail_top = 0, detail_bottom = 0, hspread = 0,
         vspread = 0, vsize = 0;
    bool given_left = false, given_header_top = false, given_header_bottom = false, given_detail_top = false,
         given_detail_bottom = false, given_hspread = false, given_vspread = false, given_vsize = false;
    bool report = false, qualify = false, query = false, dynamic_crosstab = false, group_clause = false;
    std::vector<int> group_columns;
    bool newpage = false, resetpagecount = false;
    LabelOptions label;
    RichTextOptions richtext;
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

    Gen() = default;
    Gen(const Gen&) = delete;
    Gen& operator=(const Gen&) = delete;
    /* The device fonts and the private sub-pool go with the context. */
    ~Gen();
};

/* ---- syntax_writers.cpp */

/* Takes the caller's source text, arguments (only when they count any) and error text, opens
 * the private sub-pool under the name, reads the screen's facts and parses the style string:
 * false without a pool or after a faulty style string (its message then in the error text). */
bool begin(Gen& g, qwstg_context* stg, const char* pool_name, const char* source, const RF_ARG_ROWS* args,
           const char* style, char* error);

long pixelsToUnitsX(const Gen& g, long v);
long pixelsToUnitsY(const Gen& g, long v);
long unitsToPixelsX(const Gen& g, long v);
long unitsToPixelsY(const Gen& g, long v);

/* Appends one clause formatted with wsprintf-style conversions. */
void append(Gen& g, const char* format, ...);
/* A text for use inside double quotes: a double quote becomes ~", a line feed ~n, a carriage
 * return ~r, a tilde ~~; the bytes of a double-byte character are copied as they are. */
std::string escaped(const char* text);
void appendEscaped(Gen& g, const char* text);
/* The same for a label's text (a column's name or heading from the catalog or a description):
 * a TAB or another control character, which would start the text's expression, is put out as a
 * blank; line breaks keep their escapes. */
void appendLabel(Gen& g, const char* text);
/* "format=" with the escaped format in double quotes and a blank; nothing without a format. */
void writeFormat(Gen& g, const char* format);
/* The text capitalised word by word, "-" and "_" turned into blanks. */
std::string wordcap(std::string text);
/* The message of the grid's string table with its argument, cut to 255 characters, in the
 * caller's error text. */
void fail(Gen& g, uint16_t number, const char* argument);
/* A string resource of the grid engine, or the fallback. */
std::string resourceText(uint16_t id, const char* fallback);

/* Measures the font (the screen's "System" font when it has no face) and makes its device font. */
void measure(Gen& g, Font& f);
/* The font clause of an object: face, points, weight, character set, pitch, family, underline,
 * italic (and strike-out when asked), border, colour and background; weight 0 keeps the font's. */
std::string fontClause(const Font& f, int border, long color, int bg_mode, long bg_color, bool strike, int weight);
/* A captured font and look of a description (the texts as the object information gives them). */
std::string descFont(const RF_INFO_FONT& f, bool bold);
std::string descLook(const RF_SYNTAX_DESC_BACKGROUND* background, const char* color, const char* border);
/* The font and look of a column, the edit flags unless a catalog edit style was written. */
void writeColumnAttrs(Gen& g, bool edit_flags = true);
/* The font and look of a text, then its alignment. */
void writeTextAttrs(Gen& g);
/* The bold column font and the column look, for group headers, totals and the header's texts. */
void writeGroupFont(Gen& g);
/* Width and height of a text in units: a carriage return ends a line, a line feed is ignored;
 * in the column font when asked, else the text font. Answers the height. */
long textExtent(Gen& g, const char* text, long& height, long& width, bool column_font = false);
/* The release line and the rowframe clause. */
void writeHeader(Gen& g);
/* The closing htmltable clause. */
void writeHtmlTable(Gen& g);

/* The argument clause of the table block. */
void writeArguments(Gen& g);

/* ---- syntax_style.cpp */

/* Defaults, the parse of the presentation-style string and the completion that depends on the
 * style: false after an error, message 98 then in the error text. */
bool parseStyle(Gen& g, const char* style);

/* ---- syntax_from_sql.cpp: the table block of a statement and what the layouts ask of it */

/* The table block of the statement: false on failure (its message in the error text). */
bool tableFromSQL(Gen& g);
/* The column's own name: the part after the last "." of a plain column, the whole text of an
 * expression. */
std::string ownName(const DBI_COLUMN& c);
/* The select item is an expression, not a plain (possibly qualified) column. */
bool isExpression(const DBI_COLUMN& c);
/* Database type codes of text columns, and of numbers (the numeric, decimal and integer codes). */
inline bool isCharType(int type) { return type == 1 || type == 2 || type == 14; }
inline bool isNumericType(int type)
{
    switch (type) {
    case 3:
    case 4:
    case 5:
    case 6:
    case 11:
    case 16:
    case 17:
    case 19:
    case 20:
    case 21:
    case 22:
        return true;
    default:
        return false;
    }
}
/* The table the column's name is qualified with, or "". */
std::string tableName(const DBI_COLUMN& c);
/* Writes " name=<name> " for an object of the column (heading objects with the suffix flag),
 * unless the name was written before and duplicates are not asked for. */
void writeColumnName(Gen& g, const DBI_COLUMN& c, bool suffix, int index, int number, bool duplicates);
/* The column's generated name with no suffixes (by lists, sorts, sums). */
std::string plainName(Gen& g, const DBI_COLUMN& c, int number);
/* Width in units of a result column. */
long columnWidth(Gen& g, const DBI_COLUMN& c);
/* Catalog sizes in units (0 when the catalog gives none). */
long catalogHeight(Gen& g, const DBI_COLUMN& c);

/* ---- syntax_edit_styles.cpp */

/* The catalog edit style of the name: true when the catalog had it (the caller then writes no
 * edit limit, case or edit flags of its own). */
bool writeEditStyle(Gen& g, const char* name);
/* The edit style captured with a column of another grid (the column's own kind and option bits):
 * its texts have only their quotes and tildes escaped; a check box writes nothing. */
void writeCapturedEditStyle(Gen& g, const RF_INFO_COLUMN_OBJECT& r);
/* The " values=" attribute of a table column whose catalog edit style has a code table. */
void writeValues(Gen& g, const char* name);

/* ---- syntax_layouts.cpp: the layouts, each false when it fails */

/* The layouts a source's entries are written by where the two sources differ in an object. */
enum class Layout { kForm, kGroup, kColumnList };

/* The label of a form's entry: its text, the width it counts for in its panel and the height of
 * its text object. */
struct FormLabel {
    std::string text;
    long width = 0, height = 0;
    bool right = false; /* stands to the right of its column */
};

/* What the rich-text layout puts into its document for an entry (the label and an input field on
 * a line of their own, with the control's insertion-point calls around them) and the column
 * object it writes for it. */
struct RichTextEntry {
    std::string label, field;
    LPARAM first = 0, second = 0; /* the insertion point's entry before the label and after it */
    WPARAM after_label = 0;       /* and the length told after the label */
    bool select_before_break = false;
    std::string column; /* the column object's name */
    int id = 0, tab = 0;
    std::string format; /* written unless empty */
};

/* How the two sources' layouts differ in their geometry. */
struct LayoutRules {
    bool form_measures_to_end;    /* a panel's widths over every entry left, not its own */
    bool form_row_takes_label;    /* a form row as high as its label when that is higher */
    bool form_half_gap;           /* half the spread between a label and its column */
    bool form_skips_empty_labels; /* no text for an empty label */
    bool group_breaks_detail;     /* a line break before a detail column of the group layout */
};

/* The data the shared layouts are written from: the statement's described columns
 * (syntax_layouts.cpp) or the entries of a description (syntax_from_desc.cpp). The layout places
 * every object; the source writes what follows an object's place, where the two differ. */
class Source {
public:
    explicit Source(const LayoutRules& r) : rules(r) {}
    virtual ~Source() = default;
    const LayoutRules rules;

    virtual bool table(Gen& g) = 0; /* the table block: false on failure */
    virtual int count(const Gen& g) const = 0;
    /* the styles a source lays out in its own way */
    virtual bool tabular(Gen& g) = 0;
    virtual bool crosstab(Gen& g) = 0;
    virtual bool nested(Gen& g) = 0;

    /* the name of an entry in by lists, totals and input fields */
    virtual std::string name(Gen& g, int i) = 0;
    virtual long width(Gen& g, int i, Layout layout) = 0;
    virtual long height(Gen& g, int i) = 0;
    /* The entry's catalog display height in units, 0 without one. */
    virtual long catalogHeight(Gen&, int) { return 0; }
    virtual FormLabel formLabel(Gen& g, int i) = 0;
    /* the group layout's heading of an entry, their largest number of lines, and whether the
     * entry is totalled when it is no group entry */
    virtual std::string heading(Gen& g, int i) = 0;
    virtual int headingLines(Gen& g) = 0;
    virtual bool totalled(const Gen& g, int i) = 0;
    virtual RichTextEntry richText(Gen& g, int i) = 0;

    /* the opening of an entry's object in the band, up to its place: a column with its id, or
     * a computed field with its expression */
    virtual std::string columnHead(Gen& g, int i, const char* band) = 0;
    /* what follows the place of a column object, of its text object and of a total, up to the
     * closing parenthesis of a column or text and before the one of a total */
    virtual void columnTail(Gen& g, int i, Layout layout, int rep, long& tab) = 0;
    virtual void textTail(Gen& g, int i, Layout layout, int rep) = 0;
    virtual void totalTail(Gen& g, int i) = 0;
};

/* The layout of the style, with the closing htmltable clause, and the text in the result pool;
 * null when the layout fails. */
char* writeLayout(Gen& g, Source& source, qwstg_subpool* result_pool);

bool layoutForm(Gen& g, Source& source);
bool layoutGroup(Gen& g, Source& source);
bool layoutColumnList(Gen& g, Source& source);
bool layoutRichText(Gen& g, Source& source);
/* the statement's tabular layout (also grid, query and the crosstab source) */
bool layoutTabular(Gen& g);
/* The source of the statement's described columns. */
Source& statementSource();

}  // namespace qw::grid::authoring::syntax

#endif
