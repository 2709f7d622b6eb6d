/* Stand-ins of the mouse range selection, whose own code comes with it: until then nothing is
 * marked, no selection is described and none is set. Replaced in place. */
#include "grid/view/view.h"

void rfSelectionHighlight(RF_INSTANCE*, RF_PAINT_CONTEXT*, RF_GOB*, const RECT*) {}
char* rfDescribeSelection(RF_INSTANCE*) { return nullptr; }
int rfSetSelection(RF_INSTANCE*, const char*) { return 0; }
