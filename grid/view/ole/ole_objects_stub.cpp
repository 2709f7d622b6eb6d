/* Stand-ins of the OLE objects' and table blobs' entries, whose own code comes with the OLE
 * presentation: until then an OLE object has no control (to destroy or to draw), and a table blob
 * no display name to set and no item to paint. Replaced in place. */
#include "grid/view/view.h"

void rfOleControlsDestroy(RF_INSTANCE*, RF_GOB*, int) {}
void rfOleBlobSetDisplayName(RF_INSTANCE*, RF_GOB*) {}
void* rfOleObjectControl(RF_INSTANCE*, RF_GOB*, int32_t, const RECT*) { return nullptr; }
void rfOleBlobPaint(RF_INSTANCE*, RF_PAINT_CONTEXT*, int32_t, RF_GOB*) {}
/* no OLE object or database blob is opened, and no point lies outside an active object */
void rfOleBlobActivate(RF_INSTANCE*, RF_GOB*, int32_t, int, long) {}
void rfOleObjectActivate(RF_INSTANCE*, RF_GOB*) {}
int rfOleIPHitOutside(RF_INSTANCE*, int, int) { return 0; }
