/* Stand-ins of the graph engine's entries until the engine is built: no graph is made, and the
 * entries that take a graph do nothing. Replaced in place. */
#include "graph/graph.h"

extern "C" {

void* QWAPI BGR_CreateGraph(void*, qwstg_context*, HWND, long, long) { return nullptr; }
void QWAPI BGR_DestroyGraph(void*) {}
long QWAPI BGR_ShowGraph(void*, HDC, long, long, long, long) { return 0; }
long QWAPI BGR_ShowGraphDirect(void*, HDC, HDC, long, long, long, long) { return 0; }

} // extern "C"
