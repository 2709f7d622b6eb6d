/* Stand-ins of the graph engine's entries until the engine is built: no graph is made, and the
 * entries that take a graph do nothing. Replaced in place. */
#include "graph/graph.h"

extern "C" {

void* QWAPI BGR_CreateGraph(void*, qwstg_context*, HWND, long, long) { return nullptr; }
void QWAPI BGR_DestroyGraph(void*) {}
long QWAPI BGR_ShowGraph(void*, HDC, long, long, long, long) { return 0; }
long QWAPI BGR_ShowGraphDirect(void*, HDC, HDC, long, long, long, long) { return 0; }
#define QW_GRAPH_STUB_VALUE(name) \
    void QWAPI BGR_##name(void*, long) {}
#define QW_GRAPH_STUB_AXIS(name) \
    void QWAPI BGR_##name(void*, long, long) {}
QW_GRAPH_VALUE_ENTRIES(QW_GRAPH_STUB_VALUE)
QW_GRAPH_AXIS_ENTRIES(QW_GRAPH_STUB_AXIS)
void QWAPI BGR_SetTitle(void*, const char*) {}
void QWAPI BGR_SetDisplayAttributes(void*, long, void*) {}
void QWAPI BGR_SetFontHeight(void*, long, long) {}
long QWAPI BGR_CreateSeries(void*, const char*, long) { return 0; }
long QWAPI BGR_InsertItemObData(void*, long, long, void*, long) { return 0; }
void QWAPI BGR_SetItemNull(void*, long, long) {}
void QWAPI BGR_SetAxisLabel(void*, long, const char*) {}
void QWAPI BGR_SetAxisRoundTo(void*, long, double) {}
void QWAPI BGR_SetAxisMinMaxVal(void*, long, double*, double*) {}
void QWAPI BGR_SetAxisMaxVal(void*, long, double*) {}
void QWAPI BGR_SetAxisMinVal(void*, long, double*) {}
void QWAPI BGR_SetAxisMinMaxValDateTime(void*, long, PSH_TIME*, PSH_TIME*) {}
void QWAPI BGR_SetAxisMaxValDateTime(void*, long, PSH_TIME*) {}
void QWAPI BGR_SetAxisMinValDateTime(void*, long, PSH_TIME*) {}

} // extern "C"
