/* Stand-ins of the drop-down cells and the value-list builder until they are built: a drop-down
 * cell draws nothing, and a column keeps the value list the syntax compiled for it. Replaced in
 * place. */
#include "grid/view/view.h"

void rfDrawDropDownCell(RF_INSTANCE*, RF_PAINT_CONTEXT*, RF_GOB*, RECT*, int32_t, int) {}
void rfBuildCodeTable(RF_INSTANCE*, int) {}
