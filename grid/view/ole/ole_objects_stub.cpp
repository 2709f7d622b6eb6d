/* Stand-ins of the OLE objects' and table blobs' entries that invalidation calls, whose own code
 * comes with the OLE presentation: until then an OLE object has no control to destroy and a table
 * blob no display name to set. Replaced in place. */
#include "grid/view/view.h"

void rfOleControlsDestroy(RF_INSTANCE*, RF_GOB*, int) {}
void rfOleBlobSetDisplayName(RF_INSTANCE*, RF_GOB*) {}
