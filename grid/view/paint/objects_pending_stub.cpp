/* Stand-ins of this folder's own drawing routines for texts, group boxes and bitmap objects
 * until they are built here: they draw nothing. Replaced in place. */
#include "grid/view/view.h"

void rfDrawTextObject(RF_INSTANCE*, RF_PAINT_CONTEXT*, RF_GOB*) {}
void rfDrawGroupFrameObject(RF_INSTANCE*, RF_PAINT_CONTEXT*, RF_GOB*) {}
void rfDrawBitmapObject(RF_INSTANCE*, RF_PAINT_CONTEXT*, RF_GOB*) {}
/* The palette of an object's picture (bitmap objects): none until pictures are built here. */
HPALETTE rfObjectPalette(RF_GOB*) { return nullptr; }
