/* Stand-ins of the table blobs' entries and of the data sent to OLE servers, whose own code comes
 * with the blob items: until then a table blob has no display name to set and no item to paint or
 * open. Replaced in place. */
#include "grid/view/view.h"

void rfOleBlobSetDisplayName(RF_INSTANCE*, RF_GOB*) {}
void rfOleBlobPaint(RF_INSTANCE*, RF_PAINT_CONTEXT*, int32_t, RF_GOB*) {}
void rfOleBlobActivate(RF_INSTANCE*, RF_GOB*, int32_t, int, long) {}
