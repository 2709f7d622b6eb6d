/* The crosstab definition dialog "Crosstab Definition" (dialog 19): the columns of the crosstab's
 * source in one list, its column, row and value expressions in three more; the user drags items
 * between them (into Values a column becomes its sum, or its count when it is no number; out of
 * Values a value becomes its argument; dragged off every list an item goes), double-clicks one to
 * edit it in the expression dialog, and on OK the crosstab is defined anew as a dynamic crosstab
 * and computed from the rows it keeps. Relies on the crosstab definitions, the expression dialog,
 * the rows of the list grids and the shared dialog helpers. */
#include <ctype.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <algorithm>
#include <string>
#include <vector>
#include "foundation/foundation.h"
#include "grid/authoring/crosstab_state.h"
#include "grid/authoring/crosstab_work.h"
#include "grid/authoring/dialogs.h"
#include "grid/authoring/list_grids.h"
#include "grid/data/data.h"
#include "grid/view/view.h"

using namespace qw::grid::authoring;

namespace {

constexpr const char kProperty[] = "CRFDILOG";
constexpr int kDialog = 19;
enum : int { kHelp = 110, kColumns = 111, kRows = 112, kValues = 113, kSource = 114, kDynamic = 118 };
constexpr uint16_t kMsgCannotRecreate = 38;
constexpr uint16_t kMsgCaption = 146;
constexpr int kDragCursor = 17;

// One record serves the whole run: it sits on runDialog's stack, reaches the dialog procedure
// through the LPARAM of DialogBoxParamA, and outlives the dialog's windows. That is how the texts
// gathered on OK are still there for applyDefinition once the lists are gone.
struct CrosstabDialog {
    RF_INSTANCE* grid = nullptr;
    RF_GOB* object = nullptr;
    RF_INSTANCE* source = nullptr;
    // Rows count from 1; 0 here and in drag_list means that no drag is under way.
    long clicked_row = 0;
    int drag_list = 0;
    int resolution = 96;
    HCURSOR drag_cursor = nullptr;
    bool own_cursor = false;
    bool dragging = false;
    HFONT drag_font = nullptr;
    std::string columns, rows, values;
    bool dynamic = true;
};

long rowCount(HWND dialog, int id) { return listRowCount(dialog, id); }
std::string rowText(HWND dialog, int id, long row) { return listRowText(dialog, id, row); }
void insertRow(HWND dialog, int id, long before, const std::string& text) { listInsertRow(dialog, id, before, text); }
void select(HWND dialog, int id, long row, int on) { listSelect(dialog, id, row, on); }

// A crosstab needs at least one column, one row and one value expression. This has to run after
// every change in the number of rows, so initialize and drop both end with it.
void enableOk(HWND dialog)
{
    EnableWindow(GetDlgItem(dialog, IDOK),
                 rowCount(dialog, kColumns) > 0 && rowCount(dialog, kRows) > 0 && rowCount(dialog, kValues) > 0);
}

/* The list (Columns, Rows or Values) whose area holds the point of the dialog's client area, and
 * the row before which a drop there goes with its offset k from the first row shown. */
int targetAt(HWND dialog, const CrosstabDialog* d, POINT at, long* drop_row, long* k)
{
    for (int id : {kColumns, kRows, kValues})
        if (listDropPlace(dialog, id, d->resolution, at, drop_row, k))
            return id;
    // The source list is not among the candidates, so a drop on it counts as a drop outside every
    // list.
    return 0;
}

void moveMarker(HWND dialog, CrosstabDialog* d, POINT at)
{
    long row = 0, k = 0;
    const int target = targetAt(dialog, d, at, &row, &k);
    // All three lists are visited on each move, so the marker of the list the pointer has just
    // left disappears.
    for (int id : {kColumns, kRows, kValues}) {
        if (id == target)
            listShowMarker(dialog, id, k);
        else
            listHideMarker(dialog, id);
    }
}

/* A value's argument: the text between its first "(" and " for crosstab)"; empty without both. */
std::string argumentOf(const std::string& value)
{
    // For "sum(amount for crosstab)" the parenthesis is at 3, the argument starts at 4 and the
    // marker is found at 10, which gives "amount". Inner parentheses survive: "sum(abs(x) for
    // crosstab)" gives "abs(x)".
    const size_t open = value.find('(');
    if (open == std::string::npos)
        return {};
    size_t at = open + 1;
    while (at < value.size() && value[at] == ' ')
        at++;
    const char marker[] = " for crosstab)";
    // The marker is compared without regard to case, and the loop bound keeps the comparison
    // inside the string. The first marker found ends the argument.
    for (size_t i = at; i + strlen(marker) <= value.size(); ++i)
        if (_strnicmp(value.c_str() + i, marker, strlen(marker)) == 0)
            return value.substr(at, i - at);
    return {};
}

void beginDrag(HWND dialog, CrosstabDialog* d, int id)
{
    RF_INSTANCE* list = listOf(dialog, id);
    // The clicked row can lie outside the rows of the list, and then there is no item to drag and
    // no state is changed.
    const long row = list ? rfOpGetClickedRow(list) : 0;
    if (row <= 0 || row > rfOpRowCount(list))
        return;
    d->drag_list = id;
    d->clicked_row = row;
    select(dialog, id, row, 1);
    rfSetRC(GetDlgItem(dialog, id), 1, list);
    // With the capture the dialog itself gets the mouse moves and the button release, even while
    // the pointer is over one of the list windows. drop releases it again.
    SetCapture(dialog);
    d->dragging = true;
    POINT at{};
    GetCursorPos(&at);
    ScreenToClient(dialog, &at);
    // The marker is placed at once from the current cursor position, without waiting for the first
    // mouse move.
    moveMarker(dialog, d, at);
}

void drop(HWND dialog, CrosstabDialog* d, POINT at)
{
    ReleaseCapture();
    d->dragging = false;
    const int from = d->drag_list;
    const long row = d->clicked_row;
    select(dialog, from, row, 0);
    long before = 0, k = 0;
    // The target is worked out before any row is inserted or deleted, because the drop place is
    // counted in the rows as the user sees them.
    const int target = targetAt(dialog, d, at, &before, &k);
    const std::string text = rowText(dialog, from, row);
    bool stays = false;
    if (target && target != from) {
        if (from == kValues || target == kValues) {
            std::string moved;
            if (target == kValues) {
                // The type of the expression over the source's columns picks the aggregate: a
                // numeric "amount" becomes "sum(amount for crosstab)", while a text column "name"
                // becomes "count(name for crosstab)".
                const uint16_t root = crosstabRootOf(d->source, text.c_str());
                const bool number = root == RF_ROOT_NUMBER || root == RF_ROOT_INTEGER;
                moved = (number ? "sum(" : "count(") + text + " for crosstab)";
            } else {
                moved = argumentOf(text);
            }
            if (!moved.empty())
                insertRow(dialog, target, before, moved);
        } else {
            insertRow(dialog, target, before, text);
        }
    } else if (target == from) {
        stays = true;
        // Dropping an item before itself or before its direct successor leaves the order as it is,
        // so the list is not touched.
        if (before != row && before != row + 1) {
            RF_INSTANCE* list = listOf(dialog, from);
            rfOpDeleteRow(list, row);
            // Deleting the row first moves the later rows up by one. With A B C D E, dragging row
            // 2 before row 5 deletes B and inserts it before row 4, giving A C D B E. A move
            // upwards needs no correction.
            insertRow(dialog, from, before > row ? before - 1 : before, text);
        }
    }
    // Source columns are never used up, so one column can be dragged several times. From the other
    // lists the item goes, also when target is 0. The row number still holds here, since any
    // insertion went into a different list.
    if (from != kSource && !stays)
        if (RF_INSTANCE* list = listOf(dialog, from))
            rfOpDeleteRow(list, row);
    for (int id : {kColumns, kRows, kValues})
        listHideMarker(dialog, id);
    d->drag_list = 0;
    d->clicked_row = 0;
    enableOk(dialog);
}

void editItem(HWND dialog, CrosstabDialog* d, int id)
{
    RF_INSTANCE* list = listOf(dialog, id);
    const long row = list ? rfOpGetClickedRow(list) : 0;
    if (row <= 0 || row > rfOpRowCount(list))
        return;
    select(dialog, id, row, 1);
    const std::string text = rowText(dialog, id, row);
    char* edited = const_cast<char*>(text.c_str());
    /* the source (a windowless grid, which shows no dialogs of its own) lends its columns to the
       expression dialog of the crosstab grid, which does */
    const uint32_t view2 = d->source->view_flags2;
    d->source->view_flags2 &= ~RF_VIEW2_NO_DIALOGS;
    const int answer = rfExprDialogRun(d->source, dialog, nullptr, &edited, 0);
    // The expression dialog runs its own message loop, so the source is checked again before its
    // flags are put back. They must be restored because the source belongs to the crosstab's state
    // and is used after this dialog closes.
    if (rfIsInstance(d->source)) {
        rfQuietSetsOff(d->source);
        d->source->view_flags2 = view2;
    }
    if (answer > 0 && edited) {
        rfSetItemStringWorker(list, row, 1, edited);
        qwstg_fee(d->source->stg, edited);
    }
    select(dialog, id, row, 0);
}

// Joins the rows into the form that crosstabItems takes apart again: the rows "region" and "year"
// become "region, year". An empty list gives an empty text, which applyDefinition refuses.
std::string collect(HWND dialog, int id)
{
    std::string text;
    for (long row = 1; row <= rowCount(dialog, id); ++row)
        text += (row > 1 ? ", " : "") + rowText(dialog, id, row);
    return text;
}

void initialize(HWND dialog, CrosstabDialog* d)
{
    d->resolution = screenResolution();
    const RF_DEFINITION* def = d->source->definition;
    for (int c = 1; c < def->column_limit; ++c) {
        std::string name = def->columns[c].name ? def->columns[c].name : "";
        // A name that starts with a digit is shown as a column number: "3=total" becomes "#3".
        // Without an equals sign find returns npos, and the limit of 149 characters applies
        // instead.
        if (!name.empty() && isdigit(static_cast<unsigned char>(name[0])))
            name = "#" + name.substr(0, std::min<size_t>(name.find('='), 149));
        insertRow(dialog, kSource, 0, name);
    }
    LOGFONTA font{};
    // Eight points in pixels, by integer division: at 96 dots per inch 768 / 72 gives 10. The
    // negative sign asks for character height instead of cell height.
    font.lfHeight = -(8 * d->resolution / 72);
    font.lfWeight = 400;
    font.lfCharSet = 0;
    font.lfQuality = 1;
    font.lfPitchAndFamily = VARIABLE_PITCH | FF_SWISS;
    strcpy(font.lfFaceName, "MS Sans Serif");
    d->drag_font = CreateFontIndirectA(&font);
    for (int id : {kSource, kColumns, kRows, kValues})
        listHideMarker(dialog, id);
    for (int id : {kColumns, kRows, kValues})
        listFitMarker(dialog, id, d->resolution);
    auto* xt = static_cast<RF_GOB_CROSSTAB*>(d->object->part);
    const struct {
        int id;
        const char* text;
    } lists[] = {{kColumns, xt->columns}, {kRows, xt->rows}, {kValues, xt->values}};
    for (const auto& l : lists)
        for (const std::string& item : crosstabItems(l.text))
            if (!item.empty())
                insertRow(dialog, l.id, 0, item);
    CheckDlgButton(dialog, kDynamic, BST_CHECKED);
    enableOk(dialog);
}

void onCommand(HWND dialog, CrosstabDialog* d, int id, int code)
{
    switch (id) {
    case IDOK:
        // The disabled button is not enough of a guard, because Enter in a list posts IDOK
        // whatever the state of the button.
        if (rowCount(dialog, kColumns) <= 0 || rowCount(dialog, kRows) <= 0 || rowCount(dialog, kValues) <= 0) {
            MessageBeep(0);
            return;
        }
        // The lists must be read now, while their windows exist; applyDefinition runs only after
        // DialogBoxParamA has returned.
        d->columns = collect(dialog, kColumns);
        d->rows = collect(dialog, kRows);
        d->values = collect(dialog, kValues);
        d->dynamic = IsDlgButtonChecked(dialog, kDynamic) == BST_CHECKED;
        detachRecord(dialog, kProperty);
        EndDialog(dialog, 1);
        return;
    case IDCANCEL:
        detachRecord(dialog, kProperty);
        EndDialog(dialog, 0);
        return;
    case kHelp:
        rfDialogHelp(d->grid, nullptr);
        return;
    case kColumns:
    case kRows:
    case kValues:
    case kSource:
        if (code == kListClicked)
            beginDrag(dialog, d, id);
        else if (code == kListDoubleClicked && id != kSource)
            editItem(dialog, d, id);
        else if (code == kListEnter) {
            rfSetRC(GetDlgItem(dialog, id), 1, listOf(dialog, id));
            // Posted, not sent, so that the list finishes handling the key before OK can close the
            // dialog.
            PostMessageA(dialog, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0);
        }
        return;
    default:
        return;
    }
}

/* The crosstab takes the lists as a dynamic crosstab, defined anew over its source: 0, or 1 when
 * the lists do not parse or the definition fails (the crosstab keeps what it had). */
int applyDefinition(CrosstabDialog* d)
{
    if (d->columns.empty() || d->rows.empty() || d->values.empty())
        return 1;
    WaitCursor wait;
    RF_INSTANCE* grid = d->grid;
    auto* xt = static_cast<RF_GOB_CROSSTAB*>(d->object->part);
    const uint32_t flags = grid->model_flags;
    auto set = [&](char** field, const std::string& text) {
        char* copy = qwstg_strdup(grid->stg, text.c_str(), grid->stg_pool);
        qwstg_fee(grid->stg, *field);
        *field = copy;
    };
    set(&xt->columns, d->columns);
    set(&xt->rows, d->rows);
    set(&xt->values, d->values);
    // The flag is set before the call because crosstabRedefine compares it with the object's own
    // dynamic flag. A static crosstab is thus defined anew even when its lists are unchanged.
    grid->model_flags |= RF_MODEL_CROSSTAB_DYNAMIC;
    // Only a negative result is a failure; 0 means that neither the lists nor the flag called for
    // a rebuild, and passes as success.
    if (crosstabRedefine(grid, d->object) < 0) {
        grid->model_flags = flags;
        return 1;
    }
    return 0;
}

int runDialog(HWND window)
{
    RF_INSTANCE* grid = rfInstanceOfWindow(window);
    if (!grid || grid->presentation_style != RF_STYLE_CROSSTAB || (grid->style_flags & 0x10) ||
        (grid->view_flags2 & RF_VIEW2_NO_DIALOGS))
        return 0;
    RF_GOB* object = rfCurrentCrosstab(grid);
    if (!object || !object->part)
        return 0;
    WaitCursor wait;
    CrosstabDialog d;
    d.grid = grid;
    d.object = object;
    // The definition is kept in the grid's crosstab state, made by analysis on first use, so it is
    // not freed here.
    d.source = crosstabSourceDefinition(grid);
    if (!d.source)
        return 0;
    /* the lists must name the source's columns */
    {
        // The trial parse only tests the lists. Its work is ended on both outcomes, before the
        // message is shown.
        CrosstabWork check;
        const int failed = crosstabParse(check, d.source, static_cast<RF_GOB_CROSSTAB*>(object->part));
        crosstabComputeEnd(check);
        if (failed) {
            char* text = messageText(grid, kMsgCannotRecreate);
            showMessage(grid, text, kMsgCaption);
            qwstg_fee(grid->stg, text);
            return 0;
        }
    }
    d.drag_cursor = LoadCursorA(dialogModule(), MAKEINTRESOURCEA(kDragCursor));
    // Decided before the fallback below: the system's sizing cursor is shared and must not be
    // destroyed.
    d.own_cursor = d.drag_cursor != nullptr;
    if (!d.drag_cursor)
        d.drag_cursor = LoadCursorA(nullptr, IDC_SIZEALL);
    HWND owner = rfTopLevelParent(window, 1);
    // An owner that was already disabled, for instance by another modal dialog, must stay disabled
    // afterwards.
    const bool was_enabled = owner && IsWindowEnabled(owner);
    if (owner)
        EnableWindow(owner, FALSE);
    const INT_PTR result = DialogBoxParamA(dialogModule(), MAKEINTRESOURCEA(kDialog), owner, rfCrosstabDlgProc,
                                           reinterpret_cast<LPARAM>(&d));
    if (owner && was_enabled)
        EnableWindow(owner, TRUE);
    int answer = 0;
    // Cancel gives 0 and a dialog that could not be created gives 0 or -1, so only OK gets past
    // this test.
    if (result > 0) {
        // The window may have been destroyed in the meantime, so it is tested before use. The view
        // goes back to the top because the rows may have been computed anew.
        if (applyDefinition(&d) == 0 && IsWindow(window)) {
            SendMessageA(window, WM_VSCROLL, SB_TOP, 0);
            InvalidateRect(window, nullptr, TRUE);
            UpdateWindow(window);
        }
        answer = static_cast<int>(result);
    } else if (IsWindow(window)) {
        InvalidateRect(window, nullptr, TRUE);
    }
    if (d.drag_font)
        DeleteObject(d.drag_font);
    if (d.own_cursor)
        DestroyCursor(d.drag_cursor);
    return answer;
}

}  // namespace

QW_EXTERN_C long QWAPI rfCrosstabDLG(HWND window)
{
    try {
        return runDialog(window);
    } catch (...) {
        return 0;
    }
}

QW_EXTERN_C INT_PTR QWAPI rfCrosstabDlgProc(HWND dialog, UINT message, WPARAM wparam, LPARAM lparam)
{
    // An exception must not unwind through the Windows code that calls this procedure, so it ends
    // here and the message counts as not handled.
    try {
        return dragDialogMessage<CrosstabDialog>(dialog, message, wparam, lparam, kProperty, initialize, onCommand, moveMarker, drop);
    } catch (...) {
        return FALSE;
    }
}
