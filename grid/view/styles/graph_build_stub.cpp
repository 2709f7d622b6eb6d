/* Stand-in of the building of a graph object's graph from the grid's rows, whose own code comes
 * next: until then no graph is built, and a graph object draws its border only. Replaced in place. */
#include "grid/view/view.h"

void* rfGraphObjectBuild(RF_INSTANCE*, RF_GOB*, int32_t, long, long, HDC) { return nullptr; }
