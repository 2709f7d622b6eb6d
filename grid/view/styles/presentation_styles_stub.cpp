/* Stand-ins of the grid-style and label presentations' drawing, whose own code comes with those
 * presentations: until then no grid lines or column regions are drawn (nor are grid lines in
 * force) and labels have no extras. Replaced in place. */
#include "grid/view/view.h"

void rfDrawGridLines(RF_INSTANCE*, RF_PAINT_CONTEXT*) {}
int rfGridLinesInForce(RF_INSTANCE*) { return 0; }
void rfDrawLabelExtras(RF_INSTANCE*, RF_PAINT_CONTEXT*, int32_t) {}
