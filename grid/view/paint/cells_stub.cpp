/* Stand-ins of the drawing routines of graphs and nested reports, whose own code comes later:
 * until then those objects draw nothing. Replaced in place. */
#include "grid/view/view.h"

void rfDrawGraphObject(RF_INSTANCE*, RF_PAINT_CONTEXT*, RF_GOB*) {}
void rfDrawReportObject(RF_INSTANCE*, RF_PAINT_CONTEXT*, RF_GOB*) {}
/* A graph or OLE object shown the size of the display covers the grid: none does until they draw. */
int rfObjectCoversGrid(RF_INSTANCE*, RF_GOB*) { return 0; }
