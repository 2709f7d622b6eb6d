// Stubs of the toolbar set's doors for the window layer, until the toolbars land in place: each
// answers the set's "nothing there" result (0, null, no effect), as for a window without bars.
#include "controls/controls.h"

extern "C" {

ToolBar* QWAPI FN_ToolBarOfWindow(HWND) { return nullptr; }
int QWAPI FN_ToolBarFromMenu(obthis*, HWND, const QW_TOOLBAR_MENU*) { return 0; }
void QWAPI FN_ToolBarSyncMenu(obthis*, void*, int) {}
void QWAPI FN_ToolBarDestroyGroups(void*, HWND) {}
void QWAPI FN_ToolBarRemoveGroups(obthis*, HWND) {}
void QWAPI FN_ToolBarPurgeGroups(obthis*, HWND) {}
int QWAPI FN_ToolBarGetInfo(obthis*, HWND, int, long*, long*, char**) { return 0; }
int QWAPI FN_ToolBarGetFloatPos(obthis*, HWND, int, RECT*) { return 0; }
int QWAPI FN_ToolBarGetFixedPos(obthis*, HWND, int, long*, long*) { return 0; }
int QWAPI FN_ToolBarSetFloatPos(ToolBar*, int, RECT*) { return 0; }
int QWAPI FN_ToolBarWorkSpace(obthis*, HWND, int) { return 0; }
int QWAPI FN_ToolBarFrameFlag(obthis*, HWND) { return 0; }
void QWAPI FN_WindowToolBarActivate(HWND, int) {}
void QWAPI FN_ToolBarNotify(HWND, int, int) {}

}  // extern "C"
