// Stand-in of the result-set return value's notification until distributed objects are built: no
// session holds a pending result-set return value yet, so there is nobody to tell. Replaced in
// place by the application-server integration.
#include "remote/remote.h"

extern "C" {

void QWAPI obZorResultsetNotify(obthis*) {}

}  // extern "C"
