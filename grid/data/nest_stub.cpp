/* Nested reports are not built yet: a nested child cannot be bound to a row of its parent, so every
 * operation on one answers its binding-failure value; release and write-back have nothing to do.
 * Replaced in place by the nested reports. */
#include "grid/data/data.h"

RF_INSTANCE* rfNestBindSelf(RF_INSTANCE*) { return nullptr; }
void rfNestRelease(RF_INSTANCE*) {}
void rfNestSyncChild(RF_INSTANCE*) {}
/* No row holds a nested child yet: there is nothing to resolve or to name. */
RF_INSTANCE* rfNestResolve(RF_INSTANCE*, int32_t, RF_GOB*) { return nullptr; }
int rfNestDepth(const RF_INSTANCE* grid) { return rfIsNestedChild(grid) ? 1 : 0; }
char* rfNestName(RF_INSTANCE*) { return nullptr; }
char* rfNestNameLong(RF_INSTANCE*) { return nullptr; }
