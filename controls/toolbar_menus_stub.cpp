// Stubs of the toolbar set's doors for the window layer that build bars from menus and keep them
// in step with the menu items' script fields, until they are built in place: each answers the
// set's "nothing there" result (0, no effect), as for a window without bars.
#include "controls/controls.h"

extern "C" {

int QWAPI FN_ToolBarFromMenu(obthis*, HWND, const QW_TOOLBAR_MENU*) { return 0; }
void QWAPI FN_ToolBarSyncMenu(obthis*, void*, int) {}
void QWAPI FN_ToolBarDestroyGroups(void*, HWND) {}
void QWAPI FN_ToolBarRemoveGroups(obthis*, HWND) {}
void QWAPI FN_ToolBarPurgeGroups(obthis*, HWND) {}
int QWAPI FN_ToolBarGetInfo(obthis*, HWND, int, long*, long*, char**) { return 0; }
int QWAPI FN_ToolBarGetFloatPos(obthis*, HWND, int, RECT*) { return 0; }
int QWAPI FN_ToolBarGetFixedPos(obthis*, HWND, int, long*, long*) { return 0; }
void QWAPI FN_ToolBarNotify(HWND, int, int) {}

}  // extern "C"
