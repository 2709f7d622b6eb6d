/* Stand-in of the mark a mouse range selection draws over an object, whose own code comes with
 * the mouse selection: until then nothing is marked. Replaced in place. */
#include "grid/view/view.h"

void rfSelectionHighlight(RF_INSTANCE*, RF_PAINT_CONTEXT*, RF_GOB*, const RECT*) {}
