/* The graph engine: its script entries, each a native routine (session, argument count) that reads
 * its arguments through the session's current argument list, exported from qwrfeng by name; and the
 * handle interface of a graph (a graph handle is the graph record's address), which the grid
 * presentation's graph objects reach through their graph table (grid/view/view.h), filled by
 * qwrfeng's wiring. Series, data points and categories are numbered from 1; axis 0 is the series
 * axis, 1 the category axis, 2 the value axis. Graphs are drawn into a kept picture of their size
 * or directly into a context; the last drawing answers which graph object lies under a point. */
#ifndef QW_GRAPH_GRAPH_H
#define QW_GRAPH_GRAPH_H

#include <windows.h>

#include <stdint.h>

#include "foundation/foundation.h"
#include "foundation/qwapi.h"
#include "windows/windowlayer.h"

struct RF_IMPORT_REQUEST;

/* One value handed to the graph: data word (a double, a text or a PSH_TIME by the type), flag word
 * (bit 0 null), type word (4 number, 6 text, 13 time, 14 date). */
struct BGR_VALUE_NODE {
    void* data;
    uint16_t flags;
    uint16_t type;
};
static_assert(sizeof(BGR_VALUE_NODE) == 8, "value node");

#define QW_GRAPH_SCRIPT_ENTRIES(X) \
    X(fngrAddCategory) \
    X(fngrAddData) \
    X(fngrAddSeries) \
    X(fngrCategoryCount) \
    X(fngrCategoryName) \
    X(fngrClipboard) \
    X(fngrDataCount) \
    X(fngrDataStyleColor) \
    X(fngrDataStyleFillPat) \
    X(fngrDataStyleLine) \
    X(fngrDataStyleSymType) \
    X(fngrDeleteCategory) \
    X(fngrDeleteData) \
    X(fngrDeleteSeries) \
    X(fngrFindCategory) \
    X(fngrFindSeries) \
    X(fngrGetData) \
    X(fngrGetDataPieExplode) \
    X(fngrGetDataValue) \
    X(fngrImportClipboard) \
    X(fngrImportFile) \
    X(fngrImportString) \
    X(fngrInsertCategory) \
    X(fngrInsertData) \
    X(fngrInsertSeries) \
    X(fngrModifyData) \
    X(fngrObjectAtPointer) \
    X(fngrReset) \
    X(fngrResetDataColors) \
    X(fngrSaveAs) \
    X(fngrSeriesCount) \
    X(fngrSeriesName) \
    X(fngrSeriesStyleBool) \
    X(fngrSeriesStyleColor) \
    X(fngrSeriesStyleFillPat) \
    X(fngrSeriesStyleLine) \
    X(fngrSeriesStyleSymType) \
    X(fngrSetDataPieExplode) \
    X(fngrSetDataStyle) \
    X(fngrSetSeriesStyle) \

QW_EXTERN_C_BEGIN
/* Remembers the library's module instance for the engine's string and bitmap resources; 1. Called
 * once when the library attaches. */
long QWAPI BGR_Init(HINSTANCE module);
QW_EXTERN_C_END
/* The module given to BGR_Init (null before). */
HINSTANCE bgrModule();

QW_EXTERN_C_BEGIN
#define QW_GRAPH_DECLARE(name) long QWAPI name(obthis* s, unsigned long argument_count);
QW_GRAPH_SCRIPT_ENTRIES(QW_GRAPH_DECLARE)
#undef QW_GRAPH_DECLARE

/* A new graph in its own pool of the storage context for the window: its handle, 0 on failure. */
void* QWAPI BGR_CreateGraph(void* session, qwstg_context* storage, HWND window, long height, long width);
/* Releases the graph and everything in its pool (its expression anchor too, unless a host holds
 * it): 0; -1 for a null graph. */
long QWAPI BGR_DestroyGraph(void* graph);
/* The graph at (x, y) in width by height: through its kept bitmap on the screen, or drawn directly
 * into the device context (text measured on the measuring one). 0. */
long QWAPI BGR_ShowGraph(void* graph, HDC dc, long x, long y, long width, long height);
long QWAPI BGR_ShowGraphDirect(void* graph, HDC measure, HDC dc, long x, long y, long width, long height);
/* Draws the graph again into its kept picture, measured on dc: 0; -1 when no picture can be made. */
long QWAPI BGR_UpdateGraph(void* graph, HDC dc);
/* The graph object at (x, y) of the last drawing, in the graph's own pixels: its object type
 * (untouched when nothing is hit), its series and data point numbers (0 for none). 0. */
long QWAPI BGR_GetClickedObject(void* graph, long x, long y, long* type, long* series, long* point);
/* The same lookup answering the painter type of the object hit (the legend for its entries, the
 * axis for its tick labels); *out stays as it is when nothing is hit. 0. */
long QWAPI BGR_GetPainterObject(void* graph, long x, long y, long* out);
/* Settings of a graph taking one value: type, border, colours, view angles, gap and overlap,
 * null-data plotting, legend position, the data types and sorts of the series, categories and
 * values. */
#define QW_GRAPH_VALUE_ENTRIES(X) \
    X(SetGraphType) X(SetBorder) X(SetAllColors) X(SetAllBkColors) X(SetShadeColor) X(SetPerspective) \
    X(SetRotation) X(SetDepth) X(SetElevation) X(SetGap) X(SetOverlap) X(SetNullDataPlotOption) X(SetLegend) \
    X(SetSeriesDataType) X(SetCategoryDataType) X(SetValueDataType) X(SetSeriesSort) X(SetCategorySort)
/* Settings of one axis (0 series, 1 category, 2 values) taking one value: 0, -1 for no axis; a
 * round-to unit other than 0 must fit the axis's data type (9 texts, 8 numbers, 1 to 7 date-times;
 * else -1 and the unit stays). */
#define QW_GRAPH_AXIS_ENTRIES(X) \
    X(SetAxisAutoScale) X(SetAxisDropLines) X(SetAxisFrame) X(SetAxisMajorDivs) X(SetAxisMajorGridLine) \
    X(SetAxisMajorTic) X(SetAxisMinorDivs) X(SetAxisMinorGridLine) X(SetAxisMinorTic) X(SetAxisOriginLine) \
    X(SetAxisPrimaryLine) X(SetAxisSecondaryLine) X(SetAxisShadeBackEdge) X(SetAxisLabelEveryN) \
    X(SetAxisRoundToUnit) X(SetAxisScaleType) X(SetAxisValueType)
#define QW_GRAPH_DECLARE_VALUE(name) long QWAPI BGR_##name(void* graph, long value);
#define QW_GRAPH_DECLARE_AXIS(name) long QWAPI BGR_##name(void* graph, long axis, long value);
QW_GRAPH_VALUE_ENTRIES(QW_GRAPH_DECLARE_VALUE)
QW_GRAPH_AXIS_ENTRIES(QW_GRAPH_DECLARE_AXIS)
#undef QW_GRAPH_DECLARE_VALUE
#undef QW_GRAPH_DECLARE_AXIS
/* The title text (null: none): 0; -1 for a null graph. */
long QWAPI BGR_SetTitle(void* graph, const char* text);
/* The display attributes of text element 0 to 9 (a BGR_DISPATTR record; an alignment other than
 * 0, 1 or 2 is stored as 0) and its font height: 0; -1 for no graph, record or element. The font
 * height the element is drawn with (its automatic height when it sizes itself), -1 for no graph
 * or element. */
long QWAPI BGR_SetDisplayAttributes(void* graph, long element, void* attributes);
long QWAPI BGR_SetFontHeight(void* graph, long element, long height);
long QWAPI BGR_GetFontHeight(void* graph, long element);
/* A new series at position (0 or past the end: appended; a sorted graph keeps its order): its
 * number; an existing series of that name answers its number; -1 for a negative position. */
long QWAPI BGR_CreateSeries(void* graph, const char* name, long position);
/* Inserts a data point of count (1 or 2) BGR_VALUE_NODEs, (value) or (category, value), a scatter
 * graph's (x, y), at position (0 appends, or for a category the series already holds, changes its
 * point): its number; -1 for no series or a data type the graph refuses. */
long QWAPI BGR_InsertItemObData(void* graph, long series, long position, void* nodes, long count);
void QWAPI BGR_SetItemNull(void* graph, long series, long item);
void QWAPI BGR_SetAxisLabel(void* graph, long axis, const char* text);
void QWAPI BGR_SetAxisRoundTo(void* graph, long axis, double value);
/* The bounds of a manual scale on a number axis, marking the graph changed. A minimum is taken
 * below the maximum, a maximum above the minimum, both when the minimum is below the maximum: 0;
 * 1 when the axis holds no numbers; -1 for bounds that would cross (both stay), no axis or no value. */
long QWAPI BGR_SetAxisMinMaxVal(void* graph, long axis, double* minimum, double* maximum);
long QWAPI BGR_SetAxisMaxVal(void* graph, long axis, double* value);
long QWAPI BGR_SetAxisMinVal(void* graph, long axis, double* value);
/* The date-time bounds of a manual scale. Both: 0; -1 no axis or minimum, -2 no maximum, -3 the
 * maximum not after the minimum. The maximum: -1 no axis or no minimum yet, -3 none given, -4 not
 * after the minimum. The minimum: -1 no axis, -2 none given, -3 not before a maximum set. */
long QWAPI BGR_SetAxisMinMaxValDateTime(void* graph, long axis, PSH_TIME* minimum, PSH_TIME* maximum);
long QWAPI BGR_SetAxisMaxValDateTime(void* graph, long axis, PSH_TIME* value);
long QWAPI BGR_SetAxisMinValDateTime(void* graph, long axis, PSH_TIME* value);

/* A graph built from a host's graph definition (a graph control's: window, size, title, colours,
 * settings, the three axes and the title, legend and label display settings), in a new pool of
 * the storage context; 0 on failure. With the definition's use-defaults flag only window, size and
 * colours are taken (the shade derived from the background). */
void* QWAPI BGR_ReCreateGraph(const BGR_GRAPH_DEF* definition, qwstg_context* storage, void* owner);
/* The graph's foreground and background colours (as BGR_SetAllColors and BGR_SetAllBkColors). */
long QWAPI BGR_SetColor(void* graph, long colour);
long QWAPI BGR_SetBkColor(void* graph, long colour);
/* Axis 0, 1 or 2 from an axis definition: scale (manual bounds only when they do not cross, by the
 * record's data type), styles, data type (0: the axis's default), label and the display settings
 * of its value texts and label; read back into one (bounds only for a manual scale). 0; -1 for no
 * graph, axis or record. */
long QWAPI BGR_SetAxisValues(void* graph, long axis, const BGR_AXIS_DEF* record);
long QWAPI BGR_GetAxisValues(void* graph, long axis, BGR_AXIS_DEF* out);
/* The display settings of text element 0 to 9 (texts not kept: null): 0; -1 for no graph, element
 * or record. */
long QWAPI BGR_GetDisplayAttributes(void* graph, long element, BGR_DISPLAY_DEF* out);
/* The graph's settings as stored: title, resolved colours, overlap, gap and depth in percent, the
 * 3D view, legend position, border; the sorts into out (0). */
const char* QWAPI BGR_GetTitle(void* graph);
uint32_t QWAPI BGR_GetColor(void* graph);
uint32_t QWAPI BGR_GetBkColor(void* graph);
uint32_t QWAPI BGR_GetShadeColor(void* graph);
long QWAPI BGR_GetOverlap(void* graph);
long QWAPI BGR_GetGap(void* graph);
long QWAPI BGR_GetDepth(void* graph);
long QWAPI BGR_GetElevation(void* graph);
long QWAPI BGR_GetRotation(void* graph);
long QWAPI BGR_GetPerspective(void* graph);
long QWAPI BGR_GetLegend(void* graph);
long QWAPI BGR_GetBorder(void* graph);
long QWAPI BGR_GetSeriesSort(void* graph, long* out);
long QWAPI BGR_GetCategorySort(void* graph, long* out);

/* Data points imported from a request (the grid's import request): records of series name,
 * category and value from a tab-separated or comma-separated text, a dBase or XML file (by the
 * request's format, or a file's extension), a string or the clipboard. The number of records
 * imported, or -2 a field that is no value of its axis or a type the graph refuses, -3 an unknown
 * format, -4 a point refused, -5 a source that cannot be read, -8 an unknown extension (rows read
 * before an error stay); -1 for no graph or request. */
long QWAPI BGR_Import(void* graph, RF_IMPORT_REQUEST* request);
/* The data as a table (series, category, value) through the save-as writer of the file type (bit
 * 15 ignored; 15 the clipboard); a negative heading writes the column names first; without a
 * name the graph data file prompt asks for the file, its type and the headers (its box starting
 * as the heading says). The writer's answer, 1 when the prompt was cancelled, -1 on failure. */
long QWAPI BGR_SaveAs(void* graph, const char* file, long type, long heading);
/* The graph drawn into a bitmap of its size, put on the clipboard: 0, or -1. */
long QWAPI BGR_Clipboard(void* graph);

/* One axis's settings read back: the one-value settings (0 for no axis), the bounds, round-to and
 * label; label every n and the round-to unit into out (0; -1 for no axis or output); the date-time
 * bounds of a manual scale (0; -1 when none is set). */
#define QW_GRAPH_AXIS_GETTERS(X) \
    X(AutoScale) X(DropLines) X(Frame) X(MajorDivs) X(MajorGridLine) X(MajorTic) X(MinorDivs) X(MinorGridLine) \
    X(MinorTic) X(OriginLine) X(PrimaryLine) X(SecondaryLine) X(ShadeBackEdge) X(ScaleType) X(ValueType)
#define QW_GRAPH_DECLARE_AXIS_GETTER(name) long QWAPI BGR_GetAxis##name(void* graph, long axis);
QW_GRAPH_AXIS_GETTERS(QW_GRAPH_DECLARE_AXIS_GETTER)
#undef QW_GRAPH_DECLARE_AXIS_GETTER
double QWAPI BGR_GetAxisMinVal(void* graph, long axis);
double QWAPI BGR_GetAxisMaxVal(void* graph, long axis);
double QWAPI BGR_GetAxisRoundTo(void* graph, long axis);
const char* QWAPI BGR_GetAxisLabel(void* graph, long axis);
long QWAPI BGR_GetAxisLabelEveryN(void* graph, long axis, int16_t* out);
long QWAPI BGR_GetAxisRoundToUnit(void* graph, long axis, long* out);
long QWAPI BGR_GetAxisMinValDateTime(void* graph, long axis, PSH_TIME* out);
long QWAPI BGR_GetAxisMaxValDateTime(void* graph, long axis, PSH_TIME* out);

/* The last graph made (0 when its record could not be allocated). */
void* QWAPI BGR_GetLastGraph(void);
/* Empties the graph: 0 all series and the categories, 1 all series, 2 the data points and the
 * categories, 3 the data points. 0; -1 for a null graph or another what. */
long QWAPI BGR_Reset(void* graph, long what);
long QWAPI BGR_GetGraphType(void* graph);

/* Categories, numbered from 1: the number of the category (an existing equal one's), or -1;
 * -2 for a value node that cannot be read. */
long QWAPI BGR_InsertCategory(void* graph, long position, const char* text);
long QWAPI BGR_InsertCategoryObData(void* graph, long position, BGR_VALUE_NODE* value);
long QWAPI BGR_FindCategory(void* graph, const char* text);
long QWAPI BGR_FindCategoryObData(void* graph, BGR_VALUE_NODE* value);
long QWAPI BGR_DeleteCategory(void* graph, const char* text);
long QWAPI BGR_DeleteCategoryObData(void* graph, BGR_VALUE_NODE* value);
long QWAPI BGR_SetCategoryLabel(void* graph, long number, const char* text);
long QWAPI BGR_GetCategoryCount(void* graph);
/* The label of category number, null when there is none; a number or date-time is formatted into
 * one shared buffer, overwritten by the next call. */
const char* QWAPI BGR_GetCategoryLabel(void* graph, long number);

/* Series, numbered from 1. */
long QWAPI BGR_DestroySeries(void* graph, long series);
long QWAPI BGR_GetSeriesByName(void* graph, const char* name);
long QWAPI BGR_GetSeriesCount(void* graph);
const char* QWAPI BGR_GetSeriesName(void* graph, long series);
long QWAPI BGR_SetSeriesName(void* graph, long series, const char* name);
long QWAPI BGR_GetSeriesColor(void* graph, long series, uint32_t* out);
long QWAPI BGR_GetSeriesBkColor(void* graph, long series, uint32_t* out);
long QWAPI BGR_GetSeriesShadeColor(void* graph, long series, uint32_t* out);
/* 0 changed, 1 unchanged, -1 no series. */
long QWAPI BGR_SetSeriesColor(void* graph, long series, uint32_t color);
long QWAPI BGR_SetSeriesBkColor(void* graph, long series, uint32_t color);
long QWAPI BGR_SetSeriesShadeColor(void* graph, long series, uint32_t color);
/* Fill pattern: 0 changed, 1 unchanged, -1 no series. */
long QWAPI BGR_GetSeriesFill(void* graph, long series, int16_t* out);
long QWAPI BGR_SetSeriesFill(void* graph, long series, long pattern);
/* The line-type word: style in bits 0-7, width in bits 8-15 (styles 5, 88 and 99 keep no width).
 * Getters: -1 for a null output, -2 for no series. */
long QWAPI BGR_GetSeriesLineTypeEx(void* graph, long series, int16_t* style, int16_t* width);
long QWAPI BGR_SetSeriesLineTypeEx(void* graph, long series, long style, long width);
/* The overlay flag: refused with 1 (and cleared) on line, pie and scatter graphs; set, the series
 * drops its line type and takes the default symbol of its number. */
long QWAPI BGR_GetSeriesOverlay(void* graph, long series, long* out);
long QWAPI BGR_SetSeriesOverlay(void* graph, long series, long flag);
long QWAPI BGR_GetSeriesBitmapEnum(void* graph, long series, long* out);

/* Data points of a series, numbered from 1. */
long QWAPI BGR_GetItemCount(void* graph, long series);
/* Inserts the point (x, y) at position (0 appends); data type 2 only: -3 for date-time, -2 other. */
long QWAPI BGR_InsertItemDouble(void* graph, long series, long position, double* values, long type);
long QWAPI BGR_SetItemObData(void* graph, long series, long item, void* nodes, long count);
long QWAPI BGR_DeleteItem(void* graph, long series, long item);
long QWAPI BGR_ItemIsNull(void* graph, long series, long item);
/* Selector 0 the category (x) value, 1 the value, 2 the series number. */
double QWAPI BGR_GetItemNumber(void* graph, long series, long item, long selector);
const char* QWAPI BGR_GetItemString(void* graph, long series, long item, long selector);
long QWAPI BGR_GetItemPieExplodePercent(void* graph, long series, long item, long* out);
long QWAPI BGR_SetItemPieExplodePercent(void* graph, long series, long item, long percent);
long QWAPI BGR_ResetItemColors(void* graph, long series, long item);
long QWAPI BGR_GetItemColor(void* graph, long series, long item, uint32_t* out);
long QWAPI BGR_SetItemColor(void* graph, long series, long item, uint32_t color);
/* A point's other colours and its fill pattern: its own once set, else the series' (a pie slice
 * never coloured: the default colour of its number and that colour's shade). Getters 0, -1 for no
 * point or output; setters 0 changed, 1 unchanged, -1 no point. */
long QWAPI BGR_GetItemBkColor(void* graph, long series, long item, uint32_t* out);
long QWAPI BGR_GetItemShadeColor(void* graph, long series, long item, uint32_t* out);
long QWAPI BGR_SetItemBkColor(void* graph, long series, long item, uint32_t color);
long QWAPI BGR_SetItemShadeColor(void* graph, long series, long item, uint32_t color);
long QWAPI BGR_GetItemFill(void* graph, long series, long item, int16_t* out);
long QWAPI BGR_SetItemFill(void* graph, long series, long item, long pattern);
/* A point's line type word (88: the series'), read as style and width: 0 (99 for a missing point),
 * -1 for a null output, -2 for no series (99 stored); set: 0, -1 no point. */
long QWAPI BGR_GetItemLineType(void* graph, long series, long item, int16_t* out);
long QWAPI BGR_GetItemLineTypeEx(void* graph, long series, long item, int16_t* style, int16_t* width);
long QWAPI BGR_SetItemLineType(void* graph, long series, long item, long word);
long QWAPI BGR_SetItemLineTypeEx(void* graph, long series, long item, long style, long width);
/* The line colour a point draws with: its own line colour, its own colour, the series' line colour,
 * the series' colour, the first there is. 0; -1 null output or no point; -2 no series. Set: 0
 * changed, 1 unchanged, -1 no point. */
long QWAPI BGR_GetItemLineColor(void* graph, long series, long item, uint32_t* out);
long QWAPI BGR_SetItemLineColor(void* graph, long series, long item, uint32_t color);
/* A point's symbol (88: the series'; 99 read for a missing point): 0, -1 null output, -2 no
 * series; set: 0, -1 for symbol 77 or no point. */
long QWAPI BGR_GetItemBitmapEnum(void* graph, long series, long item, long* out);
long QWAPI BGR_SetItemBitmapEnum(void* graph, long series, long item, long symbol);
/* Selector 0 the category (x) value, 1 the value, as a date-time: 0; -1 for no point, another
 * selector or a value that is no date-time; selector 2 answers the series number. */
long QWAPI BGR_GetItemDateTime(void* graph, long series, long item, long selector, PSH_TIME* out);
/* A series' whole line type word; its line colour (its colour until one is set); its symbol (77
 * refused with -1). */
long QWAPI BGR_GetSeriesLineType(void* graph, long series, int16_t* out);
long QWAPI BGR_SetSeriesLineType(void* graph, long series, long word);
long QWAPI BGR_GetSeriesLineColor(void* graph, long series, uint32_t* out);
long QWAPI BGR_SetSeriesLineColor(void* graph, long series, uint32_t color);
long QWAPI BGR_SetSeriesBitmapEnum(void* graph, long series, long symbol);
/* Checks a data type (1 text, 2 number, 3 date-time) for axis 0, 1 or 2 and adopts it: 1 accepted,
 * 0 refused, -1 null graph. */
long QWAPI BGR_ValidItemDataType(void* graph, long axis, long type);
/* The expression anchor: the hidden grid window that evaluates the display expressions of the
 * graph's texts (created for element 0, or for the given element, when there is none). Get stores
 * it (the graph keeps it); Set and SetEx reparent it and hand it to the caller, who then owns it
 * until Release gives it back. 0; -1 with null stored when it cannot be made. Destroy answers 1
 * and leaves the window when a caller owns it, else 0. The compute column of element 1 to 9. */
long QWAPI BGR_GetExpressionAnchor(void* graph, HWND* out);
long QWAPI BGR_SetExpressionAnchor(void* graph, HWND parent, HWND* out);
long QWAPI BGR_SetExpressionAnchorEx(void* graph, HWND parent, HWND* out, long element);
long QWAPI BGR_ReleaseExpressionAnchor(void* graph);
long QWAPI BGR_DestroyExpressionAnchor(void* graph);
long QWAPI BGR_GetExpressionComputeColumnNumber(void* graph, int16_t element);
/* Copies of a graph in a new pool of its own storage context or of another one (a zero owner keeps
 * the source's): every setting, axis, text element, category, series and point; the copy starts
 * undrawn, without an expression anchor, with the x-is-string flag and null-data plotting cleared.
 * Its handle (also the last graph), 0 on failure. */
void* QWAPI BGR_CopyGraph(void* graph);
void* QWAPI BGR_CopyGraphAcrossStorage(void* graph, void* owner, qwstg_context* storage);
/* The storage layer's debug dump of the graph's pool into the file: its answer; -1 null graph. */
long QWAPI BGR_DumpStorage(void* graph, const char* file_name);
long QWAPI BGR_ForceNoCoprocessor(long unused);
/* The drawing flags the graph type presets: depth (only types 2, 7, 14, 15 and 16 take it: -1),
 * 3D objects, stacked values; the x-is-string flag. Setters 0, -1 null graph. */
long QWAPI BGR_Get3D(void* graph);
long QWAPI BGR_Set3D(void* graph, long flag);
long QWAPI BGR_Get3DObjects(void* graph);
long QWAPI BGR_Set3DObjects(void* graph, long flag);
long QWAPI BGR_GetStacked(void* graph);
long QWAPI BGR_SetStacked(void* graph, long flag);
long QWAPI BGR_GetXisString(void* graph);
long QWAPI BGR_SetXisString(void* graph, long flag);
/* The graph's fill pattern: set 0, 1 unchanged, -1 null graph. */
long QWAPI BGR_GetFill(void* graph);
long QWAPI BGR_SetFill(void* graph, long pattern);
/* The data type of the series, category or value axis into out: 0; -1 null graph or output. */
long QWAPI BGR_GetSeriesDataType(void* graph, long* out);
long QWAPI BGR_GetCategoryDataType(void* graph, long* out);
long QWAPI BGR_GetValueDataType(void* graph, long* out);
/* Whether the data-type setters may change an axis's data type (they answer -1 when not). 0. */
long QWAPI BGR_SetAllowDataTypeChange(void* graph, long flag);
/* An axis's minimum or maximum as text into the buffer (a number shown "[General]", a date-time
 * bound its text, "" when none is set): the buffer; null for a text axis, no axis or buffer. */
const char* QWAPI BGR_GetAxisMinValString(void* graph, long axis, char* buffer, long size);
const char* QWAPI BGR_GetAxisMaxValString(void* graph, long axis, char* buffer, long size);
/* Both bounds from texts read by the axis's data type: 0; -1 no axis, a text axis or a minimum
 * that does not read, -2 a maximum that does not read, -3 the maximum not above the minimum. */
long QWAPI BGR_SetAxisMinMaxValString(void* graph, long axis, const char* minimum, const char* maximum);
/* Series n's record, null for none; its label (0, -1 no series). */
void* QWAPI BGR_GetSeriesBySequence(void* graph, long series);
long QWAPI BGR_SetSeriesLabel(void* graph, long series, const char* text);
/* A number point by category text: inserted at position (0 with a category: that category's
 * point; 0 without: appended; with a category at position p the category is inserted there) or
 * set at item (a category text not yet there replaces category item, or is appended). Insert: the
 * position; set: 0. -1 no series, no place or a graph that refuses numbers (set: scatter graphs).
 * The details word is not read. */
long QWAPI BGR_InsertItem(void* graph, long series, long position, double value, int16_t* details,
                          const char* category);
long QWAPI BGR_SetItem(void* graph, long series, long item, double value, int16_t* details, const char* category);
/* Point item set to an x and y pair: type 2 two doubles, type 3 two PSH_TIMEs (the point is made
 * when missing). 0; -1 no series, point number below 1 or a refused type; -2 another type. */
long QWAPI BGR_SetItemDouble(void* graph, long series, long item, void* values, long type);
/* The name of a clicked-object type ("Graph" ... "Value Axis", 50 "Display Definition" ... 53
 * "Invalid"; "" for others) in one shared buffer. */
const char* QWAPI BGR_GetClickedObjectTypeName(long type);
/* Inverts on the window the outline of the element of a clicked-object type in the last drawing,
 * the graph placed at (x, y): 0 (also for the graph, type 12, which shows none); -1 for no drawing,
 * a type without an outline or no device context. */
long QWAPI BGR_InvertPainterObject(void* graph, HWND window, long x, long y, long type);
/* Built-in data: three series (one on pies) of five points by the axes' data types; test data,
 * or sample data (of the second kind with the flag), rebuilt after type, colour and series-sort
 * changes. 0; -1 when a series cannot be made. */
long QWAPI BGR_CreateTestData(void* graph);
long QWAPI BGR_CreateSampleData(void* graph, long flag);
QW_EXTERN_C_END

#endif
