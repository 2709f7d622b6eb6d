/* The graph engine: its script entries, each a native routine (session, argument count) that reads
 * its arguments through the session's current argument list, exported from qwrfeng by name; and the
 * entries the grid presentation's graph objects reach through their graph table (grid/view/view.h),
 * which qwrfeng's wiring fills. Until the engine is built they are stand-ins: no graph is made (0),
 * and the entries that take a graph do nothing and answer 0. */
#ifndef QW_GRAPH_GRAPH_H
#define QW_GRAPH_GRAPH_H

#include <windows.h>

#include "foundation/foundation.h"
#include "foundation/qwapi.h"

struct obthis;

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
/* Releases the graph and its pool; null is ignored. */
void QWAPI BGR_DestroyGraph(void* graph);
/* The graph at (x, y) in width by height: through its kept bitmap on the screen, or drawn directly
 * into the device context (text measured on the measuring one). 0. */
long QWAPI BGR_ShowGraph(void* graph, HDC dc, long x, long y, long width, long height);
long QWAPI BGR_ShowGraphDirect(void* graph, HDC measure, HDC dc, long x, long y, long width, long height);
/* Settings of a graph taking one value: type, border, colours, view angles, gap and overlap,
 * null-data plotting, legend position, the data types and sorts of the series, categories and
 * values. */
#define QW_GRAPH_VALUE_ENTRIES(X) \
    X(SetGraphType) X(SetBorder) X(SetAllColors) X(SetAllBkColors) X(SetShadeColor) X(SetPerspective) \
    X(SetRotation) X(SetDepth) X(SetElevation) X(SetGap) X(SetOverlap) X(SetNullDataPlotOption) X(SetLegend) \
    X(SetSeriesDataType) X(SetCategoryDataType) X(SetValueDataType) X(SetSeriesSort) X(SetCategorySort)
/* Settings of one axis (0 series, 1 category, 2 values) taking one value. */
#define QW_GRAPH_AXIS_ENTRIES(X) \
    X(SetAxisAutoScale) X(SetAxisDropLines) X(SetAxisFrame) X(SetAxisMajorDivs) X(SetAxisMajorGridLine) \
    X(SetAxisMajorTic) X(SetAxisMinorDivs) X(SetAxisMinorGridLine) X(SetAxisMinorTic) X(SetAxisOriginLine) \
    X(SetAxisPrimaryLine) X(SetAxisSecondaryLine) X(SetAxisShadeBackEdge) X(SetAxisLabelEveryN) \
    X(SetAxisRoundToUnit) X(SetAxisScaleType) X(SetAxisValueType)
#define QW_GRAPH_DECLARE_VALUE(name) void QWAPI BGR_##name(void* graph, long value);
#define QW_GRAPH_DECLARE_AXIS(name) void QWAPI BGR_##name(void* graph, long axis, long value);
QW_GRAPH_VALUE_ENTRIES(QW_GRAPH_DECLARE_VALUE)
QW_GRAPH_AXIS_ENTRIES(QW_GRAPH_DECLARE_AXIS)
#undef QW_GRAPH_DECLARE_VALUE
#undef QW_GRAPH_DECLARE_AXIS
void QWAPI BGR_SetTitle(void* graph, const char* text);
/* The display attributes of text element 1 to 9 (a BGR_DISPATTR record) and its font height. */
void QWAPI BGR_SetDisplayAttributes(void* graph, long element, void* attributes);
void QWAPI BGR_SetFontHeight(void* graph, long element, long height);
/* A new series at the end: its id. */
long QWAPI BGR_CreateSeries(void* graph, const char* name, long flags);
/* Appends a data item (count value nodes: category, value) to the series: its id. */
long QWAPI BGR_InsertItemObData(void* graph, long series, long flags, void* nodes, long count);
void QWAPI BGR_SetItemNull(void* graph, long series, long item);
void QWAPI BGR_SetAxisLabel(void* graph, long axis, const char* text);
void QWAPI BGR_SetAxisRoundTo(void* graph, long axis, double value);
void QWAPI BGR_SetAxisMinMaxVal(void* graph, long axis, double* minimum, double* maximum);
void QWAPI BGR_SetAxisMaxVal(void* graph, long axis, double* value);
void QWAPI BGR_SetAxisMinVal(void* graph, long axis, double* value);
void QWAPI BGR_SetAxisMinMaxValDateTime(void* graph, long axis, PSH_TIME* minimum, PSH_TIME* maximum);
void QWAPI BGR_SetAxisMaxValDateTime(void* graph, long axis, PSH_TIME* value);
void QWAPI BGR_SetAxisMinValDateTime(void* graph, long axis, PSH_TIME* value);
QW_EXTERN_C_END

#endif
