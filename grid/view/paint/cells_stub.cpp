/* Stand-in of the drawing of nested reports, whose own code comes with the nested children's
 * painting: until then report objects draw nothing. Replaced in place. */
#include "grid/view/view.h"

void rfDrawReportObject(RF_INSTANCE*, RF_PAINT_CONTEXT*, RF_GOB*) {}
/* A graph or OLE object shown the size of the display covers the grid: none does until they draw. */
int rfObjectCoversGrid(RF_INSTANCE*, RF_GOB*) { return 0; }
