// Stand-ins of the window layer's grid-engine glue until the window layer loads the engine:
// nothing loads qwrfeng yet, so there is nothing to free and no grid has a window
// (FN_RFGetHandle answers null) and no engine entry is bound (FN_RFSetEventFlags and
// FN_RFSendMessage answer -1). Replaced in place by the window layer.
#include "windows/windowlayer.h"

extern "C" void QWAPI FN_RFEngineFree(void) {}

extern "C" HWND QWAPI FN_RFGetHandle(obthis*, OB_RTINST*) { return nullptr; }

extern "C" long QWAPI FN_RFSetEventFlags(HWND, unsigned long, unsigned long, void*) { return -1; }

extern "C" LRESULT QWAPI FN_RFSendMessage(HWND, UINT, WPARAM, LPARAM) { return -1; }
