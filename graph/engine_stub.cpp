/* Stand-ins of the graph engine's drawing entries until drawing is built: nothing is drawn.
 * Replaced in place. */
#include "graph/graph.h"

extern "C" {

long QWAPI BGR_ShowGraph(void*, HDC, long, long, long, long) { return 0; }
long QWAPI BGR_ShowGraphDirect(void*, HDC, HDC, long, long, long, long) { return 0; }

} // extern "C"
