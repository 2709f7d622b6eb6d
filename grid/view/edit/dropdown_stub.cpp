/* Stand-ins of the drop-down cells and edit-style windows until in-place editing is built: a
 * drop-down is never moved, a drop-down grid finds no row, and an edit style has no brush of its
 * own (the window's default colours are used). Replaced in place. */
#include "grid/view/view.h"

void rfRepositionDropDown(RF_INSTANCE*) {}
int32_t rfDropDownFindRow(RF_INSTANCE*, const char*) { return -1; }
int32_t rfDropDownMatchRow(RF_INSTANCE*, const char*) { return -1; }
HBRUSH rfEditStyleBrush(RF_INSTANCE*, RF_EDIT_STYLE*, COLORREF) { return nullptr; }
