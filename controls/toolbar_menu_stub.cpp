// Stand-ins of the toolbar operations the window layer's menus call, until the toolbars land: no
// window has toolbar groups yet, so there is nothing to bring into line, make, purge or remove.
// Replaced in place by the toolbars.
#include "controls/controls.h"

extern "C" {

void QWAPI FN_ToolBarSyncMenu(struct obthis*, void*, long) {}
void QWAPI FN_ToolBarFromMenu(struct obthis*, HWND, void*) {}
void QWAPI FN_ToolBarPurgeGroups(struct obthis*, HWND) {}
void QWAPI FN_ToolBarRemoveGroups(struct obthis*, HWND) {}
}
