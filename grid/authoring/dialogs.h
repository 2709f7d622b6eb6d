/* Inside grid/authoring: what the engine's editing dialogs share. Each keeps the address of its
 * per-run record in a global memory block attached to the dialog window as a named property
 * (removed and freed before the dialog ends), answers WM_CTLCOLORDLG and WM_CTLCOLORSTATIC with
 * the button-face colour, and reports problems in task-modal boxes with the exclamation icon,
 * captioned with the grid's title or an engine message. */
#ifndef QW_GRID_AUTHORING_DIALOGS_H
#define QW_GRID_AUTHORING_DIALOGS_H

#include <windows.h>
#include "grid/authoring/authoring.h"
#include "grid/data/data.h"

namespace qw::grid::authoring {

/* Dialog resources of the engine. */
constexpr int kArgumentDialog = 9;     /* "Specify Retrieval Arguments" */
constexpr int kCriteriaDialog = 16;    /* "Specify Retrieval Criteria" */
constexpr int kExpressionDialog = 18;  /* "Modify Expression" */

/* Engine messages the dialogs show. */
constexpr uint16_t kMsgRequiredEquality = 33;
constexpr uint16_t kMsgNoCriteria = 37;
constexpr uint16_t kMsgSupplyArgument = 83;
constexpr uint16_t kMsgErrorCaption = 146; /* "Rowframe Error" */
constexpr uint16_t kMsgCaption = 148;      /* "Rowframe" */
constexpr uint16_t kMsgExpressionOk = 153;
constexpr uint16_t kMsgNullExpression = 154;

/* The module that carries the engine's dialogs and texts. */
HINSTANCE dialogModule();

/* Attaches a new global block holding the record's address under the name; false when no block
 * could be made. */
bool attachRecord(HWND dialog, const char* property, void* record);
/* The record attached under the name, or null. */
void* attachedRecord(HWND dialog, const char* property);
/* Removes the property and frees its block (nothing when there is none). */
void detachRecord(HWND dialog, const char* property);

/* The engine message's text with its %s filled by the argument, in the grid's storage, freed by
 * the caller with qwstg_fee; null when memory runs out. */
char* messageText(RF_INSTANCE* grid, uint16_t number, const char* argument = nullptr);
/* The task-modal box with the exclamation icon: the text, captioned with the grid's title or,
 * without one, the engine message caption_message. */
void showMessage(RF_INSTANCE* grid, const char* text, uint16_t caption_message);

/* WM_CTLCOLORDLG and WM_CTLCOLORSTATIC: the button face as the background of the device context;
 * the brush to answer. */
INT_PTR buttonFaceColour(HDC dc);

/* What a dialog whose record is attached under the property answers after its WM_INITDIALOG:
 * commands go to its handler (id, notification code) while the record is there, the button face
 * is its background, and the record is detached when the window goes. */
template <class Record>
INT_PTR commonDialogMessage(HWND dialog, UINT message, WPARAM wparam, const char* property,
                            void (*command)(HWND, Record*, int, int))
{
    auto* record = static_cast<Record*>(attachedRecord(dialog, property));
    switch (message) {
    case WM_COMMAND:
        if (record)
            command(dialog, record, LOWORD(wparam), HIWORD(wparam));
        return TRUE;
    case WM_CTLCOLORDLG:
    case WM_CTLCOLORSTATIC:
        return buttonFaceColour(reinterpret_cast<HDC>(wparam));
    case WM_DESTROY:
        detachRecord(dialog, property);
        return FALSE;
    default:
        return FALSE;
    }
}

/* The wait cursor while it lives: the engine's one. */
using WaitCursor = RF_WAIT_CURSOR;

} // namespace qw::grid::authoring

#endif
