/* Inside grid/authoring: the list grids of the engine's editing dialogs (grid controls of the
 * dialog whose definitions come from the companion library): their rows read, inserted and
 * selected, Modify and Describe on them, and the drop marker (three rectangles r1 to r3) shown at
 * the place a dragged item would go. A list row is 166 thousandths of an inch high. */
#ifndef QW_GRID_AUTHORING_LIST_GRIDS_H
#define QW_GRID_AUTHORING_LIST_GRIDS_H

#include <windows.h>
#include <string>
#include "grid/authoring/authoring.h"

namespace qw::grid::authoring {

/* The list grids' notifications to the dialog. */
enum : int { kListDoubleClicked = 0x500, kListClicked = 0x501, kListEnter = 0x904 };
/* A list row's height in thousandths of an inch; the marker's arrows stand this far above it. */
constexpr long kListRowHeight = 166, kListArrow = 52;

RF_INSTANCE* listOf(HWND dialog, int id);
long listRowCount(HWND dialog, int id);
/* The text of the row's column (empty when there is none). */
std::string listRowText(HWND dialog, int id, long row, int column = 1);
/* A new row before the row (after the last for 0 or a row past it) holding the text in column 1;
 * the new row's number, or 0. */
long listInsertRow(HWND dialog, int id, long before, const std::string& text);
void listModify(HWND dialog, int id, const std::string& statements);
long listDescribeNumber(RF_INSTANCE* list, const char* request);
void listSelect(HWND dialog, int id, long row, int on);
void listHideMarker(HWND dialog, int id);
/* The marker of the list shown before its k-th row on the page (from 0). */
void listShowMarker(HWND dialog, int id, long k);
/* Sizes the marker to the list's client width: its bar across, its right arrow at the end. */
void listFitMarker(HWND dialog, int id, int resolution);
/* When the point of the dialog's client area lies in the list: the row before which a drop there
 * goes, and its offset k from the first row shown (an empty list drops at row 1); false outside. */
bool listDropPlace(HWND dialog, int id, int resolution, POINT at, long* drop_row, long* k);
/* The screen's pixels per inch down (96 without a screen). */
int screenResolution();
/* The point of a mouse message's lParam. */
POINT messagePoint(LPARAM lparam);

} // namespace qw::grid::authoring

#endif
