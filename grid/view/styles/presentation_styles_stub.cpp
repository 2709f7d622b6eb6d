/* Stand-in of the label presentation's drawing, whose own code comes with that presentation:
 * until then labels have no extras. Replaced in place. */
#include "grid/view/view.h"

void rfDrawLabelExtras(RF_INSTANCE*, RF_PAINT_CONTEXT*, int32_t) {}
