// Stand-in of the window layer's release of the grid engine until the window layer loads it:
// nothing loads qwrfeng yet, so there is nothing to free. Replaced in place by the window layer.
#include "windows/windowlayer.h"

extern "C" void QWAPI FN_RFEngineFree(void) {}
