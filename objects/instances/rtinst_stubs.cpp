// Stand-in of the runtime instances' destroy operation until runtime instances are built: there
// are none yet, so nothing is destroyed. Replaced in place by the runtime instances.
#include "objects/instances/instances.h"

long QWAPI ob_rtinst_destroy(obthis*, OB_RTINST*, long, long) { return 0; }
