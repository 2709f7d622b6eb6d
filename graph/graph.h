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
QW_EXTERN_C_END

#endif
