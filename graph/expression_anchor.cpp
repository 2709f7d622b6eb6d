/* The expression anchor: its syntax (context columns by display element, the nine computed fields
 * with the elements' formats and expressions), its window's life, the fills of its row and the
 * computed texts read back; the default expressions; and the anchor's exports. Relies on the grid
 * compiler and Modify (grid/model), the grid window (grid/view) and the item entries (grid/data). */
#include "graph/expression_anchor.h"

#include <cstring>

#include "graph/layout.h"
#include "graph/text_output.h"
#include "grid/data/data.h"
#include "grid/model/model.h"
#include "grid/view/view.h"

namespace qw::graph {
namespace {

// Sent to the new window by anchorCreate, which takes any answer other than 1 as a failure. The
// fills and reads all address row 1, so an anchor without that row is of no use to them.
constexpr UINT kMessageInsertRow = 0x520;
// Counted in chars. It caps an expression before it is quoted, and it is also the size of the
// buffer anchorText reads a computed text into.
constexpr size_t kExpressionLimit = 8192;
constexpr char kGridClass[] = "qwrf90";

/* The anchor's grid: one detail row, nothing shown. */
constexpr char kSyntaxHead[] =
    "release 9;\n"
    "rowframe(units=0 timer_interval=0 color=1073741824 processing=0 print.orientation=0 print.margin.left=110 "
    "print.margin.right=110 print.margin.top=97 print.margin.bottom=97 print.paper.source=0 print.paper.size=0 "
    "print.prompt=no print.buttons=no print.preview.buttons=no)\n"
    "header(height=0 color=\"536870912\")\n"
    "summary(height=0 color=\"536870912\")\n"
    "footer(height=0 color=\"536870912\")\n"
    "detail(height=100 color=\"536870912\")\n"
    "table(";
constexpr char kSyntaxTableEnd[] = " )\n";
// Ends at an open "format=" so that anchorSyntax can append the quoted format, then the
// expression, the name and kComputeTail. All nine fields share one position, since only their
// texts are read.
constexpr char kComputeHead[] =
    "compute(band=detail color=\"0\" alignment=\"0\" border=\"0\" x=\"1835\" y=\"35\" height=\"52\" width=\"175\" "
    "format=";
constexpr char kComputeTail[] =
    " font.face=\"Arial\" font.height=\"-8\" font.weight=\"400\" font.family=\"2\" font.pitch=\"2\" "
    "font.charset=\"0\" background.mode=\"2\" background.color=\"16777215\")\n";

// Indexed by AnchorColumn, so the order here must follow the enum; entry 0 is a filler because
// columns count from 1. The same names are used to look columns up and inside the default
// expressions, so renaming one means changing both tables.
const char* const kColumnNames[kAnchorColumnCount + 1] = {nullptr,
                                                          "title",
                                                          "seriesaxislabel",
                                                          "categoryaxislabel",
                                                          "valuesaxislabel",
                                                          "series",
                                                          "category",
                                                          "value",
                                                          "sumforgraph",
                                                          "sumforseries",
                                                          "sumforcategory",
                                                          "percentofgraph",
                                                          "percentofseries",
                                                          "percentofcategory",
                                                          "seriespercentofgraph",
                                                          "categorypercentofgraph",
                                                          "seriescount",
                                                          "categorycount",
                                                          "graphtype",
                                                          "seriesnumber",
                                                          "categorynumber"};
// Indexed by text element. A name is written into the syntax, looked up for its column number and
// used as the target of Modify statements, so these three uses stay in step only through this
// table.
const char* const kComputeNames[kTextElements] = {
    nullptr,         "displaytitle",    "displayseriesLabel", "displaycategoryLabel", "displayvaluesLabel",
    "displayseries", "displaycategory", "displayvalues",      "displaylegend",        "displaypie"};
// Indexed by text element. Entry 8 is the legend of a graph that is not a pie; defaultExpression
// replaces it for a pie. Entry 9 shows the series when there are several; with one series, a point
// of 25 in a total of 100 has percentofseries 0.25 and shows that share as a percentage.
const char* const kDefaultExpressions[kTextElements] = {
    "",
    "title",
    "seriesaxislabel",
    "categoryaxislabel",
    "valuesaxislabel",
    "series",
    "category",
    "value",
    "series",
    "if(seriescount > 1, series,string(percentofseries,\"0.00%\"))"};
// Indexed by the data type that columnDataType returns. Entry 0 is null and cannot be appended to
// a string, so an axis's type setting has to be 1 to 3 before a syntax is built.
const char* const kColumnTypes[] = {nullptr, "char(255)", "number", "datetime"};

bool isPie(const Graph* g) { return drawKind(g->settings[kSetType]) == kKindPie; }

/* The grid type of a context column: the three axis columns take their axis's data type. */
long columnDataType(const Graph* g, int column)
{
    if (column <= kColValuesAxisLabel)
        return kTypeString;
    // Depends on the three axis types lying side by side in the settings, in the order series,
    // category, value. For kColCategory the offset is 6 - 5 = 1, the setting after kSetSeriesType.
    if (column >= kColSeries && column <= kColValue)
        return g->settings[kSetSeriesType + (column - kColSeries)];
    return kTypeNumber;
}

/* The graph type as the grid's graph objects number it. */
long gridGraphType(long type) { return type == 14 ? 17 : type == 15 || type == 16 ? type : type + 1; }

// A handle can outlast its window, for instance when a host destroys the parent it put the anchor
// under. Testing IsWindow here turns such a handle into "no anchor", and anchorGet then makes a
// new one.
HWND anchorWindow(const Graph* g) { return g->anchor && IsWindow(g->anchor) ? g->anchor : nullptr; }

/* The anchor's column of a context column, 0 when the anchor lacks it. */
short contextColumn(Graph* g, int column)
{
    HWND w = anchorWindow(g);
    // Looked up by name because the enum's numbers hold only for an anchor with all the columns.
    // The anchor of element 5 lacks category and value, so sumforgraph is its sixth column, not
    // its eighth.
    const long n = w ? rfGetColumnNumber(w, kColumnNames[column]) : 0;
    return static_cast<short>(n > 0 ? n : 0);
}

void setText(Graph* g, int column, const std::string& text)
{
    // A column the anchor lacks is skipped without an error, so the fill functions can write their
    // whole set whatever element the anchor was made for.
    if (const short c = contextColumn(g, column))
        rfSetItemString(g->anchor, 1, c, text.c_str());
}

void setNumber(Graph* g, int column, double value)
{
    if (const short c = contextColumn(g, column))
        rfSetItemDouble(g->anchor, 1, c, &value);
}

/* A value written into a context column of its axis's type; a value of another type is converted
 * (a text read as a number) or leaves the item null. */
void setValue(Graph* g, int column, const Value& v)
{
    const short c = contextColumn(g, column);
    if (!c)
        return;
    const long type = columnDataType(g, column);
    double d;
    if (type == v.type)
        valueStoreToItem(v, g->anchor, 1, c);
    else if (type == kTypeNumber)
        rfSetItemDouble(g->anchor, 1, c, valueNumber(v, &d) ? &d : nullptr);
    else if (type == kTypeDateTime)
        rfSetItemDateTime(g->anchor, 1, c, nullptr);
    else
        rfSetItemString(g->anchor, 1, c, valueText(v).c_str());
}

double seriesTotal(const Series& s)
{
    double sum = 0, d;
    for (const Item& item : s.items)
        if (!item.null && valueNumber(item.y, &d))
            sum += d;
    return sum;
}

// Walks every point of the graph on each call. The graph, series and category fills each call it,
// so one data point label through displayText can cost three passes.
double graphTotal(const Graph* g)
{
    double sum = 0;
    for (const Series& s : g->series)
        sum += seriesTotal(s);
    return sum;
}

/* The sum of category c's points over every series; a point that is no number counts as c, as
 * the stacked sums count it. */
double categoryTotal(const Graph* g, long c)
{
    double sum = 0, d;
    for (const Series& s : g->series) {
        // Categories count from 1 and a series may hold fewer points than there are categories; a
        // series that ends before c adds nothing.
        if (static_cast<long>(s.items.size()) < c || s.items[c - 1].null)
            continue;
        sum += valueNumber(s.items[c - 1].y, &d) ? d : static_cast<double>(c);
    }
    return sum;
}

/* A column's number read back from the row (0 for a null or missing one). */
double readNumber(Graph* g, int column)
{
    double d = 0;
    const short c = contextColumn(g, column);
    // The result 0 from rfGetItemDouble means the number was read. Callers treat a sum of 0 as "no
    // share", so a missing column and a zero sum lead to the same outcome.
    return c && rfGetItemDouble(g->anchor, 1, c, &d, 0, 0) == 0 ? d : 0;
}

// Lets each fill work without a prior call to create the anchor. One made this way is for element
// 0 and so has all the context columns.
bool ensureAnchor(Graph* g)
{
    HWND w;
    return anchorGet(g, &w) == 0;
}

/* The anchor's instance made from a syntax text; null when it does not compile. */
RF_INSTANCE* compileAnchor(const Graph* g, const std::string& syntax)
{
    char error[RF_COMPILE_ERROR_SIZE] = {};
    // The compiler's message is dropped; anchorCreate only needs to know whether an instance came
    // back.
    return rfCompile(syntax.c_str(), error, g->owner, 0);
}

/* Runs one Modify statement on the anchor: true when it applied. */
bool modify(HWND w, const std::string& statement)
{
    // A null result means success. Otherwise the message belongs to the grid's storage and has to
    // be given back through rfStgFree with the same window.
    char* error = rfModify(w, statement.c_str());
    if (!error)
        return true;
    rfStgFree(w, error);
    return false;
}

}  // namespace

const char* anchorColumnName(int column)
{
    return column >= 1 && column <= kAnchorColumnCount ? kColumnNames[column] : nullptr;
}

const char* anchorComputeName(int element)
{
    return element >= 1 && element < kTextElements ? kComputeNames[element] : nullptr;
}

bool anchorColumnAvailable(const Graph* g, int element, int column)
{
    if (column < 1 || column > kAnchorColumnCount)
        return false;
    // Columns that mean the same for the whole graph are open to every element. Elements 1 to 4,
    // the title and axis labels, get these and no others.
    if (column <= kColValuesAxisLabel || column == kColSumForGraph ||
        (column >= kColSeriesCount && column <= kColGraphType))
        return true;
    const bool series_columns = column == kColSeries || column == kColSumForSeries ||
                                column == kColSeriesPercentOfGraph || column == kColSeriesNumber;
    const bool category_columns = column == kColCategory || column == kColSumForCategory ||
                                  column == kColCategoryPercentOfGraph || column == kColCategoryNumber;
    switch (element) {
    case 0:
    case 7:
    case 9:
        return true;
    case 5:
        return series_columns;
    case 6:
        return category_columns;
    // A pie's legend lists categories and other legends list series, so the columns offered follow
    // the same choice as defaultExpression.
    case 8:
        return isPie(g) ? category_columns : series_columns;
    default:
        return false;
    }
}

const char* defaultExpression(const Graph* g, int element)
{
    if (element < 0 || element >= kTextElements)
        return "";
    // The answer follows the graph's present type. A legend expression "series" stored as the
    // default of a bar graph is no longer the default once the graph is a pie, and displayText
    // then evaluates it in the anchor.
    return element == 8 && isPie(g) ? "category" : kDefaultExpressions[element];
}

void anchorDefaults(Graph* g)
{
    for (int e = 1; e < kTextElements; ++e)
        g->text_expression[e] = defaultExpression(g, e);
}

void anchorDefaultsIfEmpty(Graph* g)
{
    for (int e = 1; e < kTextElements; ++e)
        if (g->text_expression[e].empty())
            g->text_expression[e] = defaultExpression(g, e);
}

// For example, the text a"b~c becomes "a~"b~~c". Quoting twice gives a string literal inside a
// quoted statement, which anchorSetExpression makes use of.
std::string syntaxQuoted(const std::string& text)
{
    std::string out = "\"";
    for (char c : text) {
        if (c == '"' || c == '~')
            out += '~';
        out += c;
    }
    return out + '"';
}

std::string anchorSyntax(const Graph* g, int element, bool literal)
{
    std::string s = kSyntaxHead;
    for (int c = 1; c <= kAnchorColumnCount; ++c) {
        // Leaving a column out moves the later ones down, which is why columns are found by name
        // afterwards.
        if (!anchorColumnAvailable(g, element, c))
            continue;
        s += "\n column=(type=";
        s += kColumnTypes[columnDataType(g, c)];
        s += " name=";
        s += kColumnNames[c];
        s += " dbname=\"";
        s += kColumnNames[c];
        s += "\" )";
    }
    s += kSyntaxTableEnd;
    for (int e = 1; e < kTextElements; ++e) {
        // Cut before it is quoted, so the limit cannot fall between a tilde and the character it
        // escapes.
        std::string expression = g->text_expression[e].substr(0, kExpressionLimit);
        // The field still needs an expression that compiles, so an empty one becomes the grid's
        // empty string literal. All nine fields are therefore present in every anchor.
        if (expression.empty() || literal)
            expression = "''";
        s += kComputeHead;
        s += syntaxQuoted(g->text_format[e]);
        s += " expression=";
        s += syntaxQuoted(expression);
        s += " name=";
        s += kComputeNames[e];
        s += kComputeTail;
    }
    return s;
}

long anchorCreate(Graph* g, int element)
{
    if (!g)
        return -1;
    // Only a window the graph owns is destroyed. One lent to a host is merely forgotten here and
    // stays open, and the graph owns the anchor made next.
    if (g->anchor && g->anchor_owned && IsWindow(g->anchor))
        DestroyWindow(g->anchor);
    // Handle and column numbers are cleared before anything can fail, so after a failed creation
    // the graph has no anchor and anchorComputeColumn answers 0.
    g->anchor = nullptr;
    g->anchor_owned = true;
    std::memset(g->anchor_computes, 0, sizeof g->anchor_computes);
    /* One element's expression that does not compile must not cost the others theirs: the anchor is
     * then made with empty expressions and each is set on its own, a failing one as its text. */
    bool each = false;
    RF_INSTANCE* instance = compileAnchor(g, anchorSyntax(g, element));
    if (!instance) {
        // The formats are still in this second syntax, so a failure here does not come from the
        // expressions and ends the attempt with -3.
        instance = compileAnchor(g, anchorSyntax(g, element, true));
        each = true;
    }
    if (!instance)
        return -3;
    HWND w = rfCreateWindow(kGridClass, "", WS_POPUP, 0, 0, 0, 0, nullptr, nullptr, bgrModule(), instance);
    if (!w) {
        // Without a window nothing else holds the instance, so it is freed here. Once the window
        // exists, the failure path below destroys only the window.
        rfFree(instance);
        return -1;
    }
    if (SendMessageA(w, kMessageInsertRow, 0, 0) != 1) {
        DestroyWindow(w);
        return -2;
    }
    // Stored only when the row exists, and before the expressions are set one by one, because
    // anchorSetExpression finds its window through the graph.
    g->anchor = w;
    for (int e = 1; e < kTextElements; ++e) {
        const long n = rfGetColumnNumber(w, kComputeNames[e]);
        // Kept so that reading a computed text needs no lookup by name. These numbers hold for
        // this window only, so they are cleared whenever the anchor is dropped.
        g->anchor_computes[e] = n > 0 ? n : 0;
    }
    if (each)
        for (int e = 1; e < kTextElements; ++e)
            if (!g->text_expression[e].empty())
                anchorSetExpression(g, e, g->text_expression[e].c_str());
    return 0;
}

long anchorGet(Graph* g, HWND* out)
{
    // Every failure of anchorCreate, be it -1, -2 or -3, comes out as -1. The out pointer may be
    // null, as when a caller only wants the anchor to exist.
    if (!anchorWindow(g) && anchorCreate(g, 0) != 0) {
        if (out)
            *out = nullptr;
        return -1;
    }
    if (out)
        *out = g->anchor;
    return 0;
}

long anchorDestroy(Graph* g)
{
    if (!g)
        return 0;
    // Ownership is tested before the window, so the answer is 1 for a lent anchor even if its
    // window is already gone.
    if (!g->anchor_owned)
        return 1;
    if (g->anchor && IsWindow(g->anchor))
        DestroyWindow(g->anchor);
    g->anchor = nullptr;
    std::memset(g->anchor_computes, 0, sizeof g->anchor_computes);
    return 0;
}

long anchorComputeColumn(const Graph* g, int element)
{
    return g && element >= 1 && element < kTextElements ? g->anchor_computes[element] : 0;
}

long anchorSetExpression(Graph* g, int element, const char* text)
{
    HWND w = anchorWindow(g);
    if (!w || element < 1 || element >= kTextElements || !text)
        return -1;
    const std::string expression = std::string(text).substr(0, kExpressionLimit);
    const std::string name = std::string(kComputeNames[element]) + ".expression=";
    // With the text Total sales for element 1, the first statement is
    // displaytitle.expression="Total sales". If the grid refuses it, the second is
    // displaytitle.expression="~"Total sales~"", whose value is a quoted string and evaluates to
    // the words themselves.
    if (modify(w, name + syntaxQuoted(expression)))
        return 0;
    /* not an expression: shown as the text it is, a string literal of the expression language */
    if (modify(w, name + syntaxQuoted(syntaxQuoted(expression))))
        return 1;
    return -1;
}

long anchorSetFormat(Graph* g, int element, const char* text)
{
    HWND w = anchorWindow(g);
    if (!w || element < 1 || element >= kTextElements || !text)
        return -1;
    // Unlike an expression, a refused format has no literal form to fall back on, so the answer is
    // only 0 or -1.
    return modify(w, std::string(kComputeNames[element]) + ".format=" + syntaxQuoted(text)) ? 0 : -1;
}

long anchorFillGraph(Graph* g)
{
    if (!ensureAnchor(g))
        return -1;
    setText(g, kColTitle, g->title);
    setText(g, kColSeriesAxisLabel, g->axes[0].label);
    setText(g, kColCategoryAxisLabel, g->axes[1].label);
    setText(g, kColValuesAxisLabel, g->axes[2].label);
    // anchorFillPoint reads this sum back for its shares, so the graph fill has to come before a
    // point fill on the same row.
    setNumber(g, kColSumForGraph, graphTotal(g));
    setNumber(g, kColSeriesCount, static_cast<double>(g->series.size()));
    setNumber(g, kColCategoryCount, static_cast<double>(g->categories.size()));
    setNumber(g, kColGraphType, static_cast<double>(gridGraphType(g->settings[kSetType])));
    return 0;
}

long anchorFillSeries(Graph* g, long series)
{
    if (!ensureAnchor(g))
        return -1;
    const Series* s = seriesAt(g, series);
    if (!s)
        return -2;
    Value label;
    // A series without a label goes by its name. The column has the series axis's type, so
    // setValue may convert this text before storing it.
    label.text = s->label.empty() ? s->name : s->label;
    setValue(g, kColSeries, label);
    setNumber(g, kColSeriesNumber, static_cast<double>(series));
    const double total = seriesTotal(*s);
    setNumber(g, kColSumForSeries, total);
    const double all = graphTotal(g);
    // A graph total of zero would make the division meaningless; the share is then not written.
    if (all != 0)
        setNumber(g, kColSeriesPercentOfGraph, total / all);
    return 0;
}

long anchorFillCategory(Graph* g, long category)
{
    if (!ensureAnchor(g))
        return -1;
    // Tested before the range, so a graph without categories gets 1 for any number, while -2 means
    // there are categories but not this one.
    if (g->categories.empty())
        return 1;
    if (category < 1 || category > static_cast<long>(g->categories.size()))
        return -2;
    setValue(g, kColCategory, g->categories[category - 1].value);
    setNumber(g, kColCategoryNumber, static_cast<double>(category));
    const double total = categoryTotal(g, category);
    setNumber(g, kColSumForCategory, total);
    const double all = graphTotal(g);
    if (all != 0)
        setNumber(g, kColCategoryPercentOfGraph, total / all);
    return 0;
}

long anchorFillPoint(Graph* g, long series, long point)
{
    if (!ensureAnchor(g))
        return -1;
    // Looked up before anything is written, so a point that does not exist leaves the row as it
    // was.
    const Item* item = itemAt(g, series, point);
    if (!item)
        return -2;
    anchorFillSeries(g, series);
    // A point's number within its series doubles as its category number. The result is ignored on
    // purpose of the flow: with no categories the value and the other shares are still filled.
    anchorFillCategory(g, point);
    setValue(g, kColValue, item->y);
    double v;
    if (item->null || !valueNumber(item->y, &v))
        return 0;
    // Read from the row after the series and category fills have set them. A sum whose column the
    // anchor lacks reads as 0 and gets no share below.
    const double sums[3] = {readNumber(g, kColSumForGraph), readNumber(g, kColSumForSeries),
                            readNumber(g, kColSumForCategory)};
    for (int k = 0; k < 3; ++k)
        if (sums[k] != 0)
            setNumber(g, kColPercentOfGraph + k, v / sums[k]);
    return 0;
}

long anchorFillValue(Graph* g, int column, double value)
{
    if (!ensureAnchor(g))
        return -1;
    Value v;
    v.type = kTypeNumber;
    v.number = value;
    setValue(g, column, v);
    return 0;
}

// Evaluates whatever the row holds now, so the fills must come first. The output string is left
// untouched when the answer is false.
bool anchorText(Graph* g, int element, std::string* out)
{
    HWND w = anchorWindow(g);
    const long column = anchorComputeColumn(g, element);
    if (!w || column <= 0)
        return false;
    std::string buffer(kExpressionLimit, '\0');
    // The length passed is one less than the buffer, so the last byte stays zero and the strlen
    // below has an end to find.
    if (rfGetItemStringLong(w, 1, static_cast<short>(column), buffer.data(), static_cast<long>(buffer.size() - 1),
                            0, 0) < 0)
        return false;
    buffer.resize(std::strlen(buffer.c_str()));
    *out = buffer;
    return true;
}

std::string displayText(Graph* g, int element, const TextContext& at, const std::string& plain)
{
    /* A default expression other than the pie labels' names the plain text itself: no anchor is
     * made for it. The pie labels' default shows a share of the series. */
    if (element < 1 || element >= kTextElements || g->text_expression[element].empty() ||
        (element != kTextPie && g->text_expression[element] == defaultExpression(g, element)))
        return plain;
    if (anchorFillGraph(g) != 0)
        return plain;
    // A point brings its own series and category, so the category of the context is not looked at
    // here. A context with neither point, series nor category has only the graph's columns filled.
    if (at.point)
        anchorFillPoint(g, at.series, at.point);
    else {
        if (at.series)
            anchorFillSeries(g, at.series);
        if (at.category)
            anchorFillCategory(g, at.category);
    }
    // Done last because it overwrites the category or value column that the fills above may have
    // set.
    if (at.has_value) /* a division of the value axis, or of a scatter graph's category axis */
        anchorFillValue(g, element == kTextCategoryAxis ? kColCategory : kColValue, at.value);
    std::string text;
    return anchorText(g, element, &text) ? text : plain;
}

}  // namespace qw::graph

using namespace qw::graph;

extern "C" {

long QWAPI BGR_GetExpressionAnchor(void* graph, HWND* out)
{
    Graph* g = asGraph(graph);
    if (!g) {
        if (out)
            *out = nullptr;
        return -1;
    }
    return anchorGet(g, out);
}

long QWAPI BGR_SetExpressionAnchorEx(void* graph, HWND parent, HWND* out, long element)
{
    Graph* g = asGraph(graph);
    // Cleared before the checks, so each failure path leaves the caller with a null window.
    if (out)
        *out = nullptr;
    if (!g || element < 0 || element >= kTextElements)
        return -1;
    // The element matters only when an anchor has to be made. An existing one is handed over with
    // the columns it already has.
    if (!anchorWindow(g) && anchorCreate(g, static_cast<int>(element)) != 0)
        return -1;
    SetParent(g->anchor, parent);
    // From here anchorDestroy and anchorCreate leave the window alone, until
    // BGR_ReleaseExpressionAnchor gives it back to the graph or a new anchor takes its place.
    g->anchor_owned = false;
    if (out)
        *out = g->anchor;
    return 0;
}

long QWAPI BGR_SetExpressionAnchor(void* graph, HWND parent, HWND* out)
{
    return BGR_SetExpressionAnchorEx(graph, parent, out, 0);
}

long QWAPI BGR_ReleaseExpressionAnchor(void* graph)
{
    if (Graph* g = asGraph(graph))
        g->anchor_owned = true;
    return 0;
}

long QWAPI BGR_DestroyExpressionAnchor(void* graph) { return anchorDestroy(asGraph(graph)); }

long QWAPI BGR_GetExpressionComputeColumnNumber(void* graph, int16_t element)
{
    return anchorComputeColumn(asGraph(graph), element);
}

}  // extern "C"
