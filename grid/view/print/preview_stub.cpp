/* Stand-ins of print preview's paging, whose own code comes with the preview's paging: until then
 * a band keeps its screen rectangle, the preview has no vertical range and does not page.
 * Replaced in place. */
#include "grid/view/view.h"

void rfPreviewBandPageRect(RF_INSTANCE*, RF_BAND*) {}
int rfSetVScrollRangePreview(RF_INSTANCE*) { return 0; }
LRESULT rfPreviewVScroll(RF_INSTANCE*, int, int) { return 0; }
int rfPreviewNavigate(RF_INSTANCE*, int, long) { return 1; }
