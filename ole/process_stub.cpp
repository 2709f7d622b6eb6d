// Stand-in of OLE's load and unload steps until OLE and COM are built: there are no OLE globals
// yet, so attach has nothing to make (and succeeds, or qwcore would not load) and detach nothing
// to destroy. Replaced in place by OLE's own process steps.
#include "ole/ole.h"

extern "C" {

int QWAPI QWROI_ProcessAttach(HINSTANCE) { return 1; }
void QWAPI QWROI_ProcessDetach(void) {}

}  // extern "C"
