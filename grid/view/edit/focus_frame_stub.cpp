/* Stand-in of the current cell's focus frame, whose own code comes with in-place editing: until
 * then no frame is drawn. Replaced in place. */
#include "grid/view/view.h"

void rfDrawCellFocusFrame(RF_INSTANCE*, RF_PAINT_CONTEXT*) {}
void rfInvalidateCellFocusFrame(RF_INSTANCE*) {}
