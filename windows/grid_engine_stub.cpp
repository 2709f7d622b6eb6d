// Stand-ins of the window layer's grid-engine glue until the window layer loads the engine:
// nothing loads qwrfeng yet, so there is nothing to free and no grid has a window
// (FN_RFGetHandle answers null). Replaced in place by the window layer.
#include "windows/windowlayer.h"

extern "C" void QWAPI FN_RFEngineFree(void) {}

extern "C" HWND QWAPI FN_RFGetHandle(obthis*, OB_RTINST*) { return nullptr; }
