/* Stand-ins of the drawing routines of the cells (table blobs, graphs, nested reports and OLE
 * objects), whose own code comes later: until then those objects
 * draw nothing. Replaced in place. */
#include "grid/view/view.h"

void rfDrawTableBlobObject(RF_INSTANCE*, RF_PAINT_CONTEXT*, RF_GOB*) {}
void rfDrawGraphObject(RF_INSTANCE*, RF_PAINT_CONTEXT*, RF_GOB*) {}
void rfDrawReportObject(RF_INSTANCE*, RF_PAINT_CONTEXT*, RF_GOB*) {}
void rfDrawOleObject(RF_INSTANCE*, RF_PAINT_CONTEXT*, RF_GOB*) {}
/* A graph or OLE object shown the size of the display covers the grid: none does until they draw. */
int rfObjectCoversGrid(RF_INSTANCE*, RF_GOB*) { return 0; }
