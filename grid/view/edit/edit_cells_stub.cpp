/* Stand-ins of the edit styles' cells, whose own code comes with check boxes, radio buttons and
 * drop-down cells: until then those cells draw nothing, and a column keeps the value list the
 * syntax compiled for it. Replaced in place. */
#include "grid/view/view.h"

void rfDrawCheckBoxCell(RF_INSTANCE*, RF_PAINT_CONTEXT*, RF_GOB*, const RECT*, int32_t) {}
void rfDrawRadioButtonCell(RF_INSTANCE*, RF_PAINT_CONTEXT*, RF_GOB*, const RECT*, int32_t) {}
void rfDrawDropDownCell(RF_INSTANCE*, RF_PAINT_CONTEXT*, RF_GOB*, RECT*, int32_t, int) {}
void rfBuildCodeTable(RF_INSTANCE*, int) {}
