/* Stand-ins of the edit styles' cells and controls, whose own code comes with in-place editing:
 * until then check-box, radio-button and drop-down cells draw nothing, a column object gets no
 * edit control, and a column keeps the value list the syntax compiled for it. Replaced in place. */
#include "grid/view/view.h"

void rfDrawCheckBoxCell(RF_INSTANCE*, RF_PAINT_CONTEXT*, RF_GOB*, const RECT*, int32_t) {}
void rfDrawRadioButtonCell(RF_INSTANCE*, RF_PAINT_CONTEXT*, RF_GOB*, const RECT*, int32_t) {}
void rfDrawDropDownCell(RF_INSTANCE*, RF_PAINT_CONTEXT*, RF_GOB*, RECT*, int32_t, int) {}
void rfCreateEditControl(RF_INSTANCE*, RF_GOB*) {}
void rfBuildCodeTable(RF_INSTANCE*, int) {}
