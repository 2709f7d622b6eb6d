/* Stand-ins of the list-style and in-cell edit styles (drop-down lists and child grids, check
 * boxes, radio buttons) until they are built: a drop-down is never shown, moved or filled, a
 * check box or radio button does not change and has no
 * rectangle, and no key is a drop-down key. Replaced in place. */
#include "grid/view/view.h"

void rfRepositionDropDown(RF_INSTANCE*) {}
void rfCheckBoxToggle(RF_INSTANCE*, int, int) {}
void rfRadioButtonSelect(RF_INSTANCE*, int, int) {}
void rfDropDownClick(RF_INSTANCE*, int, int) {}
int rfShowDropDown(RF_INSTANCE*, int) { return 0; }
void rfPositionDropDown(RF_INSTANCE*, HWND, const RECT*, int, int) {}
int rfDropDownEditRect(RF_INSTANCE*, int32_t, int, RECT*, int) { return 0; }
int rfToggleDropDownKey(RF_INSTANCE*, WPARAM) { return 0; }
int rfDropDownArrowKey(RF_INSTANCE*, WPARAM) { return 1; }
int rfDropDownLineCount(RF_INSTANCE*) { return 1; }
void rfSelectDropDownText(RF_INSTANCE*, const char*) {}
void rfFillDropDownList(RF_INSTANCE*, RF_GOB*, int) {}
int rfCheckBoxRect(RF_INSTANCE*, RF_GOB*, int32_t, RECT*) { return 0; }
int rfRadioButtonRect(RF_INSTANCE*, RF_GOB*, int32_t, RECT*) { return 0; }
