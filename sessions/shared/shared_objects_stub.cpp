// Stand-in of the shared objects until they land: no session has a table to destroy. Replaced in
// place by the shared objects.
#include "sessions/shared/shared_objects.h"

void QWAPI ob_SharedObjectTableDestroy(obthis*) {}
