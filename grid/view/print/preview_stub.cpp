/* Stand-ins of print preview's drawing and paging, whose own code comes with the print job and the
 * preview: until then the preview shows no sheet, a band keeps its screen rectangle, the preview
 * has no vertical range and does not page, and its margins have no cursor. Replaced in place. */
#include "grid/view/view.h"

void rfDrawPreviewSheet(RF_INSTANCE*, RF_PAINT_CONTEXT*) {}
void rfPreviewBandPageRect(RF_INSTANCE*, RF_BAND*) {}
int rfSetVScrollRangePreview(RF_INSTANCE*) { return 0; }
LRESULT rfPreviewVScroll(RF_INSTANCE*, int, int) { return 0; }
int rfPreviewNavigate(RF_INSTANCE*, int, long) { return 1; }
HCURSOR rfPreviewMarginCursor(RF_INSTANCE*, int, int) { return nullptr; }
/* no margin is dragged in the preview */
void rfPreviewMarginDragStart(RF_INSTANCE*, int, int) {}
void rfPreviewMarginDragLine(RF_INSTANCE*, int, int) {}
void rfPreviewMarginDragEnd(RF_INSTANCE*, int, int) {}
