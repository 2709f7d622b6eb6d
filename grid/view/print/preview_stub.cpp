/* Stand-ins of print preview's drawing, whose own code comes with the print job and the preview:
 * until then the preview shows no sheet and a band keeps its screen rectangle. Replaced in place. */
#include "grid/view/view.h"

void rfDrawPreviewSheet(RF_INSTANCE*, RF_PAINT_CONTEXT*) {}
void rfPreviewBandPageRect(RF_INSTANCE*, RF_BAND*) {}
