/* Stand-ins of the list-style edit styles (drop-down lists and child grids) until they are built:
 * a drop-down is never shown, moved or filled, and no key is a drop-down key. Replaced in place. */
#include "grid/view/view.h"

void rfRepositionDropDown(RF_INSTANCE*) {}
void rfDropDownClick(RF_INSTANCE*, int, int) {}
int rfShowDropDown(RF_INSTANCE*, int) { return 0; }
void rfPositionDropDown(RF_INSTANCE*, HWND, const RECT*, int, int) {}
int rfDropDownEditRect(RF_INSTANCE*, int32_t, int, RECT*, int) { return 0; }
int rfToggleDropDownKey(RF_INSTANCE*, WPARAM) { return 0; }
int rfDropDownArrowKey(RF_INSTANCE*, WPARAM) { return 1; }
int rfDropDownLineCount(RF_INSTANCE*) { return 1; }
void rfSelectDropDownText(RF_INSTANCE*, const char*) {}
void rfFillDropDownList(RF_INSTANCE*, RF_GOB*, int) {}
