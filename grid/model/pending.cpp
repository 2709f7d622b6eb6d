/* The services of later subsystems that the compiler calls (see pending.h): nothing yet. */
#include "grid/model/pending.h"

void rfRegionListBuild(RF_INSTANCE*) {}
void rfDeviceScale(RF_INSTANCE*) {}
void rfOleControlsDestroy(RF_INSTANCE*, RF_GOB*, int) {}
