/* The graph record and the records it owns: axes, categories, series and their data points, with
 * their values and colours. A graph lives in a sub-pool of its owner's storage context; the record
 * itself is allocated there and its members' own memory is released when the graph is destroyed,
 * together with the pool. Internal to the graph engine. */
#ifndef QW_GRAPH_GRAPH_RECORD_H
#define QW_GRAPH_GRAPH_RECORD_H

#include <windows.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "graph/graph.h"
#include "graph/symbols.h"

namespace qw::graph {

/* Data types of the three axes. */
enum DataType : long { kTypeString = 1, kTypeNumber = 2, kTypeDateTime = 3 };

/* The display format values are shown with: its text, the data type its mask is compiled for (0
 * none yet; 1 text, 2 number, 3 to 5 date-time kinds) and the compiled mask (empty when the text is
 * empty or does not compile). A text element's record is shared by the values made for it until a
 * value needs a format of its own (copy-on-write). */
struct FormatRecord {
    std::string text;
    long type = 0;
    std::vector<unsigned char> mask;
};

/* One value of an axis: text, number or date-time; a date-time says which of its parts it holds.
 * Its display format record is shared with the element that made it until the value owns one. A
 * value may mirror a grid item (grid, 1-based row, column); a live one reloads from it before it
 * is shown. */
struct Value {
    long type = kTypeString;
    std::string text;
    double number = 0.0;
    PSH_TIME time{};
    bool has_date = false;
    bool has_time = false;
    std::shared_ptr<FormatRecord> format;
    bool owns_format = false;
    HWND grid = nullptr;
    long row = 0;
    short column = 0;
    bool live = false;
};
/* The value's text as a label: the text itself, a number as %g, a date as yyyy-mm-dd, a time as
 * hh:mm:ss. */
std::string valueText(const Value& v);
/* <0, 0, >0 by the values' order; values of different types order by their type. */
int valueCompare(const Value& a, const Value& b);
/* The value read as a number: false for a text that is no number. */
bool valueNumber(const Value& v, double* out);
/* The value's text through a compiled display mask of its type; without one a text as it is, a
 * number rounded half up to a whole number, a date-time as "y/m/d h:m s.us". */
std::string valueFormat(const Value& v, const void* mask);
/* A text read into a value of its type: 0; a number: -1 no number, -2 characters after it, -3 out
 * of range; a date-time tried as a time, a date, a date and time (-1 when none reads). */
long valueParse(Value* v, const char* text);
/* A value made from a text for a wanted type: 0 detect (a time when the text has a colon, a date,
 * a date and time, a number, else a text), 1 text, 2 number, 3 to 5 date-time; 0, or -1 when the
 * text is no value of the wanted type. */
long valueFromText(const char* text, long wanted, Value* out);
/* The kind of a date-time record by what it holds: 3 date and time (or neither), 4 date, 5 time. */
long dateTimeKind(const PSH_TIME& t);
/* The data type a value's format is compiled for: 1, 2, or the date-time kind 3 to 5. */
long valueFormatType(const Value& v);
/* A record given a format text for a data type: 0; -1 when the text does not compile (no mask). */
long formatSet(FormatRecord* record, const std::string& text, long type);
/* The value's own format record, a copy of the shared one (or a new one) made the first time and
 * whenever another value still holds the same record; every change of a value's format goes
 * through it. */
FormatRecord* valueFormatRecord(Value* v);
/* The value shares a record (an element's) and owns none. */
void valueShareFormat(Value* v, std::shared_ptr<FormatRecord> record);
/* A date-time value's kind taken from what it holds, its format following it: "[TIME]" for a time
 * whose format is "[General]", "[General]" for a date or date-time whose format is "[TIME]" (in
 * either case), in a record of its own. */
void dateTimeSetKind(Value* v);
/* The value's display text: reloaded from its item first when live, through its format's mask;
 * a value without a format text shows its label text (text_output.h). */
std::string valueDisplay(Value* v);
/* A value stored into a grid item by its type (a date-time without a date takes 1900-01-01, one
 * without a time midnight), or loaded from one into the value's type: the grid's answer (0 done). */
long valueStoreToItem(const Value& v, HWND grid, long row, short column);
long valueLoadFromItem(Value* v, HWND grid, long row, short column);
/* A value of the grid column's type read from an item (texts, the number types, the date and time
 * types, a date-time taking its kind), sharing the given format, not bound: 0; -2 no grid, -3 no
 * output, -4 a column of another type, or the grid's answer when the item cannot be read. */
long valueFromItem(HWND grid, long row, short column, std::shared_ptr<FormatRecord> format, Value* out);
/* Binds a value to a grid item; a live value reloads before it is shown. */
void valueBind(Value* v, HWND grid, long row, short column, bool live);
/* The display format a date-time of that kind takes: "[TIME]" for a time shown "[General]",
 * "[General]" for a date or date-time shown "[TIME]" (either in any case), else the format. */
const char* formatForKind(const char* format, long kind);

/* Foreground, background and shade colours and the fill pattern of an element. */
struct Style {
    uint32_t fore = 0;
    uint32_t back = 0xFFFFFF;
    uint32_t shade = 0x808080;
    long fill = 0;
};

struct Category {
    Value value;
    std::string label; /* empty: the value's text */
};

/* A data point's line type and symbol of 88: the series' own apply. */
constexpr long kSeriesStyle = 88;

struct Item {
    bool null = false;
    Value x;
    Value y;
    long explode = 0;
    std::unique_ptr<Style> style; /* null: the series' style */
    long line_type = kSeriesStyle;
    long symbol = kSeriesStyle;
    mutable SymbolHold symbol_hold; /* the bitmap of its own symbol, taken when it is first drawn */
    bool own_line = false;        /* a line colour of its own was set */
    uint32_t line_colour = 0;
};

struct Series {
    std::string name;
    std::string label;
    Style style;
    bool own_style = false; /* a colour was set: no default colour by position any more */
    long line_type = 0;
    long symbol = 0;
    mutable SymbolHold symbol_hold; /* the bitmap of its symbol, taken when it is first drawn */
    long overlay = 0;
    bool own_line = false; /* a line colour of its own was set: lines and symbols take it */
    uint32_t line_colour = 0;
    std::vector<Item> items;
};

constexpr int kAxisSettings = 17; /* the one-value axis settings, in the order of the entries */
/* Indices of the axis settings the engine itself reads. */
enum AxisSetting {
    kAxisAutoScale = 0, kAxisMajorDivs = 3, kAxisMinorDivs = 6, kAxisLabelEveryN = 13, kAxisRoundToUnit = 14,
    kAxisScaleType = 15
};
struct Axis {
    long settings[kAxisSettings]{};
    std::string label;
    double round_to = 0.0;
    double minimum = 0.0;
    double maximum = 0.0;
    PSH_TIME min_time{}; /* the date-time bounds of a manual scale, when set */
    PSH_TIME max_time{};
    bool has_min_time = false;
    bool has_max_time = false;
};

constexpr int kGraphSettings = 18; /* the one-value graph settings, in the order of the entries */
constexpr int kTextElements = 10;
constexpr size_t kDisplayAttrBytes = 26 + sizeof(LOGFONTA);
/* Indices of a few graph settings the engine itself reads. */
enum GraphSetting {
    kSetType = 0, kSetBorder, kSetColor, kSetBkColor, kSetShade, kSetPerspective, kSetRotation, kSetDepth,
    kSetElevation, kSetGap, kSetOverlap, kSetNullPlot, kSetLegend, kSetSeriesType, kSetCategoryType,
    kSetValueType, kSetSeriesSort, kSetCategorySort
};
enum Sort : long { kSortNone = 0, kSortAscending = 1, kSortDescending = 2 };

/* The scene and the kept picture of a drawn graph, made at its first draw. */
struct Drawing;
struct DrawingDeleter {
    void operator()(Drawing* d) const;
};

struct Graph {
    qwstg_context* storage = nullptr;
    qwstg_subpool* pool = nullptr;
    void* owner = nullptr;
    HWND window = nullptr;
    long width = 0;
    long height = 0;
    long margin_x = 0;
    long margin_y = 0;
    long settings[kGraphSettings]{};
    Style style;
    std::string title;
    Axis axes[3];
    /* the display-attribute records of the text elements, without their two text pointers */
    unsigned char text[kTextElements][kDisplayAttrBytes]{};
    long font_height[kTextElements]{};
    std::string text_format[kTextElements]; /* the display format of each text element ("": general) */
    std::string text_expression[kTextElements]; /* the display expression of each text element ("": none) */
    /* the format records of the text elements, shared by the values made for them (categories:
     * the category axis text's) */
    std::shared_ptr<FormatRecord> text_records[kTextElements];
    std::vector<Category> categories;
    std::vector<Series> series;
    bool needs_redraw = true;
    std::unique_ptr<Drawing, DrawingDeleter> drawing;
    /* the expression anchor (graph/expression_anchor.h): its window, whether the graph owns it (a
     * host that borrowed it does not), the column of each element's computed field */
    HWND anchor = nullptr;
    bool anchor_owned = true;
    long anchor_computes[kTextElements]{};
    /* the drawing flags the graph type presets (settable apart from it): depth, 3D objects,
     * stacked values */
    long three_d = 0;
    long objects_3d = 0;
    long stacked = 0;
    long x_is_string = 0;
    bool allow_type_change = true; /* the data-type setters may change an axis's data type */
    /* what the graph shows: 0 its own data, 1 test data, 2 sample data, 3 sample data of the second
     * kind (rebuilt after a type, colour or series-sort change) */
    long data_mode = 0;
    SymbolBitmapList symbol_bitmaps; /* the loaded symbol bitmaps, held by series and points */
};

/* The depth, 3D-objects and stacked flags of the graph's type (types 2, 7, 14, 15, 16 have depth;
 * 3, 5, 8, 10 3D objects; 4, 5, 9, 10 stacked values). */
void applyTypeFlags(Graph* g);
/* The graph's test or sample data built again when it shows such data: 1 for its own data (kept),
 * else 0. */
long refreshData(Graph* g);
/* The built-in data of three series (one on pies) and five points each, by the axes' data types:
 * test data (mode 1) or sample data (mode 2, or 3 with the flag). 0; -1 when a series cannot be
 * made. */
long buildData(Graph* g, bool test, long flag);
/* The settings the property dialogs copy between graphs, each through its setter: the general
 * group (type, gap, overlap, legend, title, sorts and the display settings of the graph, legend,
 * title and pie-label elements) and the 3D view (elevation, rotation, perspective, depth). 0. */
long bgrGraphCopyGeneral(Graph* to, Graph* from);
long bgrGraphCopy3D(Graph* to, Graph* from);
/* One axis (0 to 2) of the source read as BGR_GetAxisValues reads it and applied to the same axis
 * of the target as BGR_SetAxisValues applies it; the target is marked changed. 0; -1 for no graph
 * or axis. */
long bgrAxisCopy(Graph* to, Graph* from, long axis);
/* The record behind a display element of the interface: element 0 ("Graph") is the legend's; the
 * record of slot 0 holds the graph-wide font the layout measures its character size with, set
 * only from a graph definition. */
constexpr int kLegendSlot = 8;
inline int displaySlot(long element) { return element == 0 ? kLegendSlot : static_cast<int>(element); }
/* Applies a display definition (BGR_DISPLAY_DEF) to a record slot: alignment (0 when not 0 to 2),
 * colours, font, format and expression; the default expressions refill the empty ones. 0. */
long displayApply(Graph* g, int slot, const void* attributes);
/* Series n set up for its place and the graph type: a line graph's series are drawn with a solid
 * line, the others' with none; line and scatter graphs mark their points with the default symbol
 * of n (a symbol of its own bitmap, 77, stays); types that draw no overlays clear the flag, and an
 * overlay is drawn as a solid line with the default symbol. */
void seriesStyleDefaults(Graph* g, long n);
/* Makes the graph the one BGR_GetLastGraph answers. */
void rememberLastGraph(Graph* g);

inline Graph* asGraph(void* handle) { return static_cast<Graph*>(handle); }
/* Series n (1-based) or null. */
Series* seriesAt(Graph* g, long n);
/* Point p (1-based) of series s, or null. */
Item* itemAt(Graph* g, long s, long p);
/* The drawing kind of a graph type: the basic type the type draws as. */
long drawKind(long type);
/* Graph setting i. */
inline long setting(const Graph* g, int i) { return g->settings[i]; }
/* The line type word of a style and width: width in bits 8-15, except for styles 5 (none), 88 (the
 * series') and 99, which keep none. */
long lineTypeWord(long style, long width);
/* The n-th default colour, and a colour's default shade (its channels halved, flags kept). */
uint32_t defaultColor(long n);
uint32_t defaultShade(uint32_t color);
/* A colour value resolved: the flag bits that select a system colour give its current value with
 * the flag byte kept; other values stay as they are. */
uint32_t resolveColor(uint32_t value);
/* Empties the data points (what 2 and 3) or removes the series (0 and 1), and the categories for
 * 0 and 2: the work of BGR_Reset. */
void resetGraph(Graph* g, long what);
/* Sorts the series or the categories by the graph's sort setting. */
void sortSeries(Graph* g);
void sortCategories(Graph* g);
/* Converts a value node (number, text, time, date) to a value; false for a null or unknown node. */
bool nodeValue(const BGR_VALUE_NODE& node, Value* out);
/* The axis data type a value node carries (0 for an unknown node). */
long nodeDataType(const BGR_VALUE_NODE& node);
/* Checks a data type for an axis and adopts it, emptying what no longer fits: 1 accepted, 0
 * refused. */
long adoptDataType(Graph* g, long axis, long type);
/* Finds or adds the category of a value: its number, 0 on failure. */
long categoryFor(Graph* g, Value value);
/* The category of a value for a point set at a position: an equal one's number, else the category
 * at the position replaced by the value (appended past the end); 0 for a position below 1. */
long categoryPlace(Graph* g, long position, Value value);
/* The empty point that holds a category's place in a series. */
Item gapItem(const Value& category);
/* Puts the categories in a new order (order[k] is the old 0-based place of the new k-th), and
 * outside scatter graphs every series' points with them. */
void reorderCategories(Graph* g, const std::vector<size_t>& order);

}  // namespace qw::graph

#endif
