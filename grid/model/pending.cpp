/* The services of later subsystems that the compiler calls (see pending.h): nothing yet. */
#include "grid/model/pending.h"

void rfRebuildNameIndex(RF_INSTANCE*) {}
void rfRegionListBuild(RF_INSTANCE*) {}
void rfDeviceScale(RF_INSTANCE*) {}
void rfOleControlsDestroy(RF_INSTANCE*, RF_GOB*, int) {}
int rfExportSyntaxBlock(RF_SYNTAX_CONTEXT*, const char*) { return 0; }
void rfExportDefaultLinks(RF_INSTANCE*) {}
