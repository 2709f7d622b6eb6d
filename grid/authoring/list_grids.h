/* Inside grid/authoring: the list grids of the engine's editing dialogs (grid controls of the
 * dialog whose definitions come from the companion library): their rows read, inserted and
 * selected, Modify and Describe on them, and the drop marker (three rectangles r1 to r3) shown at
 * the place a dragged item would go. A list row is 166 thousandths of an inch high. */
#ifndef QW_GRID_AUTHORING_LIST_GRIDS_H
#define QW_GRID_AUTHORING_LIST_GRIDS_H

#include <windows.h>
#include <string>
#include "foundation/foundation.h"
#include "grid/authoring/authoring.h"
#include "grid/authoring/dialogs.h"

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

/* The procedure of a dialog whose items are dragged between its list grids. WM_INITDIALOG
 * attaches the record (from lParam) under the property, fills the dialog and centres it; then the
 * drag cursor shows while the record is dragging, the marker follows the pointer (move) and the
 * button's release drops the item (drop); every other message is commonDialogMessage's. The
 * record has `dragging` and `drag_cursor`. */
template <class Record>
INT_PTR dragDialogMessage(HWND dialog, UINT message, WPARAM wparam, LPARAM lparam, const char* property,
                          void (*initialize)(HWND, Record*), void (*command)(HWND, Record*, int, int),
                          void (*move)(HWND, Record*, POINT), void (*drop)(HWND, Record*, POINT))
{
    if (message == WM_INITDIALOG) {
        auto* d = reinterpret_cast<Record*>(lparam);
        if (!d || !attachRecord(dialog, property, d)) {
            EndDialog(dialog, 0);
            return TRUE;
        }
        initialize(dialog, d);
        shCenterWindow(dialog);
        return TRUE;
    }
    auto* d = static_cast<Record*>(attachedRecord(dialog, property));
    switch (message) {
    case WM_SETCURSOR:
        SetCursor(d && d->dragging ? d->drag_cursor : LoadCursorA(nullptr, IDC_ARROW));
        SetWindowLongPtrA(dialog, DWLP_MSGRESULT, TRUE);
        return TRUE;
    case WM_MOUSEMOVE:
        SetCursor(d && d->dragging ? d->drag_cursor : LoadCursorA(nullptr, IDC_ARROW));
        if (d && d->dragging)
            move(dialog, d, messagePoint(lparam));
        return TRUE;
    case WM_LBUTTONUP:
        if (d && d->dragging)
            drop(dialog, d, messagePoint(lparam));
        return TRUE;
    default:
        return commonDialogMessage<Record>(dialog, message, wparam, property, command);
    }
}

} // namespace qw::grid::authoring

#endif
