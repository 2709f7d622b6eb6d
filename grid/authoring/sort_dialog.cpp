/* The sort dialog "Specify Sort Columns" (dialog 14): the grid's columns and named computed fields
 * in one list (the source), the sort keys in another with their direction (a check box, on for
 * ascending); the user drags items from the source into the keys and keys about the key list
 * (off it a key goes), double-clicks a key to edit it in the expression dialog, and on OK every
 * key is checked as an expression of the grid before the grid's sort takes them. Installed as the
 * data side's sort dialog row. Relies on the expressions' parser, the expression dialog, the
 * list grids and the shared dialog helpers. */
#include <ctype.h>
#include <stdio.h>
#include <string.h>
#include <string>
#include <vector>
#include "foundation/foundation.h"
#include "grid/authoring/dialogs.h"
#include "grid/authoring/list_grids.h"
#include "grid/data/data.h"
#include "grid/expr/expr.h"
#include "grid/model/model.h"
#include "grid/view/view.h"

using namespace qw::grid::authoring;

namespace {

constexpr const char kProperty[] = "PSORTDLG";
constexpr int kDialog = 14;
enum : int { kKeys = 111, kSource = 112, kStep1 = 113, kStep2 = 114, kHelp = 116 };
constexpr uint16_t kMsgSortInvalid = 66;
constexpr int kDragCursor = 17;
/* The button face, as a grid colour code. */
constexpr long kButtonFace = 67108864;

// Lives on the stack of rfSortDialogShow for the whole modal run and reaches the dialog procedure
// through its lparam. The letters run parallel to the texts, one character per key.
struct SortDialog {
    RF_INSTANCE* grid = nullptr;
    std::vector<std::string> texts; /* the keys: in at the start, out on OK */
    std::string letters;
    long clicked_row = 0;
    int drag_list = 0;
    int resolution = 96;
    bool dragging = false;
    HCURSOR drag_cursor = nullptr;
    HFONT font = nullptr;
};

/* The keys the last OK gave, kept for the data side until the next run. */
thread_local std::vector<std::string> t_texts;
// Points into the strings of t_texts, so it has to be rebuilt whenever t_texts is assigned. Each
// thread has its own set.
thread_local std::vector<const char*> t_pointers;
thread_local std::string t_letters;

// Only blanks at the end go. A text of nothing but blanks becomes empty, which onOk takes as an
// unused row.
std::string trimmedRight(std::string text)
{
    while (!text.empty() && text.back() == ' ')
        text.pop_back();
    return text;
}

/* A key row of the text with its direction letter, before the row (0: at the end). */
void insertKey(HWND dialog, long before, const std::string& text, char letter)
{
    const long row = listInsertRow(dialog, kKeys, before, text);
    if (row > 0)
        if (RF_INSTANCE* keys = listOf(dialog, kKeys)) {
            // The direction cell gets "d" for either case of the letter and "a" for anything else,
            // so an unknown letter sorts ascending.
            const char direction[2] = {letter == 'd' || letter == 'D' ? 'd' : 'a', 0};
            rfSetItemStringWorker(keys, row, 2, direction);
        }
}

void fillSource(HWND dialog, SortDialog* d)
{
    RF_INSTANCE* grid = d->grid;
    RF_INSTANCE* source = nullptr;
    // For a crosstab the columns come from a separate instance, which this function must free.
    // Should there be none, the grid's own definition is listed instead.
    if (grid->presentation_style == RF_STYLE_CROSSTAB)
        source = rfAnalyzeDataSource(grid);
    const RF_DEFINITION* def = source ? source->definition : grid->definition;
    for (int c = 1; def && c < def->column_limit; ++c) {
        const RF_COLUMN& column = def->columns[c];
        if (column.compute || (column.marks & RF_COLM_NOT_FETCHED) || column.coltype == RF_COLTYPE_BLOB)
            continue;
        std::string entry;
        if (column.name && *column.name) {
            entry = column.name;
        } else {
            char number[16];
            // A column without a name is entered by its number, followed by its database name as a
            // comment when it has one: the third column becomes #3.
            snprintf(number, sizeof number, "#%d", c);
            entry = number;
            if (column.db_name && *column.db_name)
                entry += std::string(" /* ") + column.db_name + " */";
        }
        listInsertRow(dialog, kSource, 0, entry);
    }
    // The definition read above may belong to this instance, so it must not be used from here on.
    if (source)
        rfFree(source);
    /* then the named computed fields of the grid itself */
    for (int i = 0; i < grid->object_count; ++i) {
        const RF_GOB* object = grid->object_order[i];
        if (object->kind == RF_KIND_COMPUTE && object->name && *object->name)
            listInsertRow(dialog, kSource, 0, object->name);
    }
}

void initialize(HWND dialog, SortDialog* d)
{
    d->resolution = screenResolution();
    if (!d->grid->help_file || !*d->grid->help_file)
        ShowWindow(GetDlgItem(dialog, kHelp), SW_HIDE);
    char colour[48];
    snprintf(colour, sizeof colour, "rowframe.color=%ld", kButtonFace);
    listModify(dialog, kKeys, colour);
    // Inserting before row 0 appends, which keeps the keys in their given order. A key beyond the
    // end of the letters counts as ascending.
    for (size_t k = 0; k < d->texts.size(); ++k)
        insertKey(dialog, 0, d->texts[k], k < d->letters.size() ? d->letters[k] : 'a');
    fillSource(dialog, d);
    LOGFONTA font{};
    // Eight points in pixels, negative to ask for character height rather than cell height: at a
    // resolution of 96, 8 * 96 / 72 gives 10.
    font.lfHeight = -(8 * d->resolution / 72);
    font.lfWeight = FW_NORMAL;
    font.lfPitchAndFamily = VARIABLE_PITCH | FF_SWISS;
    strcpy(font.lfFaceName, "MS Sans Serif");
    // The two step texts use this font while the dialog is open, so it is deleted only after the
    // modal loop has ended.
    d->font = CreateFontIndirectA(&font);
    for (int id : {kStep1, kStep2})
        SendDlgItemMessageA(dialog, id, WM_SETFONT, reinterpret_cast<WPARAM>(d->font), TRUE);
    listHideMarker(dialog, kSource);
    listHideMarker(dialog, kKeys);
    listFitMarker(dialog, kKeys, d->resolution);
}

void beginDrag(HWND dialog, SortDialog* d, int id)
{
    RF_INSTANCE* list = listOf(dialog, id);
    const long row = list ? rfOpGetClickedRow(list) : 0;
    if (row <= 0 || row > rfOpRowCount(list))
        return;
    if (id == kKeys && rfOpGetClickedColumn(list) != 1)
        return; /* a click on the direction only turns it */
    // The list and row are kept because drop has nothing else to tell it what is being moved.
    d->drag_list = id;
    d->clicked_row = row;
    listSelect(dialog, id, row, 1);
    // With the capture, mouse moves and the button release reach the dialog even when the pointer
    // is over a list or outside the window.
    SetCapture(dialog);
    d->dragging = true;
}

void moveMarker(HWND dialog, SortDialog* d, POINT at)
{
    long row = 0, k = 0;
    if (listDropPlace(dialog, kKeys, d->resolution, at, &row, &k))
        listShowMarker(dialog, kKeys, k);
    else
        listHideMarker(dialog, kKeys);
}

void drop(HWND dialog, SortDialog* d, POINT at)
{
    ReleaseCapture();
    d->dragging = false;
    const int from = d->drag_list;
    const long row = d->clicked_row;
    // The selection made by beginDrag is taken back before any row is deleted or inserted, while
    // the row number still means the same row.
    listSelect(dialog, from, row, 0);
    long before = 0, k = 0;
    const bool onto_keys = listDropPlace(dialog, kKeys, d->resolution, at, &before, &k);
    if (from == kKeys) {
        // Text and direction are read before the delete below, since a move is a delete followed
        // by a new insert.
        const std::string text = listRowText(dialog, kKeys, row);
        const std::string letter = listRowText(dialog, kKeys, row, 2);
        if (!onto_keys) {
            rfOpDeleteRow(listOf(dialog, kKeys), row);
        } else if (before != row && before != row + 1) {
            rfOpDeleteRow(listOf(dialog, kKeys), row);
            // Deleting the row moves the later ones up by one, so a target below it is lowered.
            // Moving row 2 before row 5 inserts before row 4; moving row 5 before row 2 needs no
            // change. A target of row or row + 1 is the key's present place and leaves the list as
            // it is.
            insertKey(dialog, before > row ? before - 1 : before, text, letter.empty() ? 'a' : letter[0]);
        }
    } else if (from == kSource && onto_keys) {
        // The source keeps its entry, so the same item can be dropped more than once. The key text
        // is cut to 255 characters and starts out ascending.
        insertKey(dialog, before, listRowText(dialog, kSource, row).substr(0, 255), 'a');
    }
    listHideMarker(dialog, kKeys);
    d->drag_list = 0;
    d->clicked_row = 0;
}

void editKey(HWND dialog, SortDialog* d)
{
    RF_INSTANCE* list = listOf(dialog, kKeys);
    const long row = list ? rfOpGetClickedRow(list) : 0;
    if (row <= 0 || row > rfOpRowCount(list))
        return;
    const std::string text = listRowText(dialog, kKeys, row);
    char* edited = const_cast<char*>(text.c_str());
    // The pointer goes in aimed at the local text. After a positive result it is taken as a string
    // in the grid's storage, which is copied to the row and freed here. The direction cell is not
    // touched.
    if (rfExprDialogRun(d->grid, dialog, nullptr, &edited, 0) > 0 && edited) {
        rfSetItemStringWorker(list, row, 1, edited);
        qwstg_fee(d->grid->stg, edited);
    }
}

/* Whether the text is an expression of the grid (as an end user's text, unless the application
 * allows more); no box of the parser's own. */
bool validKey(RF_INSTANCE* grid, const std::string& text)
{
    RF_EXPR_CONTEXT* ctx = grid->expr_context ? grid->expr_context : rfExprContext(grid);
    if (!ctx)
        return false;
    // The context belongs to the grid and is shared with its other expressions, so both fields are
    // put back right after the parse, before the result is looked at.
    const char* saved_text = ctx->text;
    const uint8_t saved_user = ctx->user_text;
    ctx->text = text.c_str();
    if (!rfDialogScriptCallsAllowed())
        ctx->user_text = 1;
    char message[256] = "";
    RF_EXPR_NODE* root = rfExprParse(ctx, RF_ANY_ROOT, 0, message);
    ctx->text = saved_text;
    ctx->user_text = saved_user;
    if (!root)
        return false;
    // Only whether the text parses matters here; the tree itself is given back at once.
    rfAttrRelease(grid, root);
    return true;
}

void onOk(HWND dialog, SortDialog* d)
{
    RF_INSTANCE* keys = listOf(dialog, kKeys);
    // A key still being typed is accepted first, or the loop would read its old text. If it is
    // refused, the dialog stays open.
    if (keys && rfOpAcceptText(keys, 0, 0) < 0)
        return;
    // Collected in locals, so that an invalid key further down leaves the dialog's record as it
    // was.
    std::vector<std::string> texts;
    std::string letters;
    for (long row = 1; row <= listRowCount(dialog, kKeys); ++row) {
        const std::string text = trimmedRight(listRowText(dialog, kKeys, row));
        if (text.empty()) {
            // A blank row is no error and is simply left out. With all rows blank, OK still
            // succeeds and hands back zero keys.
            rfSetItemStringWorker(keys, row, 1, "");
            continue;
        }
        if (!validKey(d->grid, text)) {
            char* message = messageText(d->grid, kMsgSortInvalid);
            showMessage(d->grid, message, kMsgErrorCaption);
            qwstg_fee(d->grid->stg, message);
            // The first invalid key stops the check and becomes the current cell, ready for
            // correction.
            rfSetCurrentRowColWorker(keys, row, 1);
            SetFocus(GetDlgItem(dialog, kKeys));
            return;
        }
        const std::string letter = listRowText(dialog, kKeys, row, 2);
        texts.push_back(text);
        // The cast matters because tolower is undefined for negative char values.
        letters.push_back(letter.empty() ? 'a' : static_cast<char>(tolower(static_cast<unsigned char>(letter[0]))));
    }
    d->texts = texts;
    d->letters = letters;
    detachRecord(dialog, kProperty);
    EndDialog(dialog, 1);
}

void onCommand(HWND dialog, SortDialog* d, int id, int code)
{
    switch (id) {
    case IDOK:
        onOk(dialog, d);
        return;
    case IDCANCEL:
        detachRecord(dialog, kProperty);
        EndDialog(dialog, 0);
        return;
    case kHelp:
        rfDialogHelp(d->grid, nullptr);
        return;
    case kKeys:
    case kSource:
        // Any click on a list may start a drag, while a double click acts on the key list alone.
        if (code == kListClicked)
            beginDrag(dialog, d, id);
        else if (code == kListDoubleClicked && id == kKeys)
            editKey(dialog, d);
        return;
    default:
        return;
    }
}

} // namespace

QW_EXTERN_C INT_PTR QWAPI RF_SortDlgProc(HWND dialog, UINT message, WPARAM wparam, LPARAM lparam)
{
    try {
        // No C++ exception may pass through the system's dialog code that calls this procedure, so
        // all are caught here and the message is reported as not handled.
        return dragDialogMessage<SortDialog>(dialog, message, wparam, lparam, kProperty, initialize, onCommand, moveMarker, drop);
    } catch (...) {
        return FALSE;
    }
}

// Returns 1 after OK with the record's keys replaced. On cancel or failure it returns 0, and the
// record keeps the keys it came with.
int rfSortDialogShow(RF_SORT_DIALOG* record)
{
    try {
        RF_INSTANCE* grid = record ? record->grid : nullptr;
        if (!grid || (grid->view_flags2 & RF_VIEW2_NO_DIALOGS))
            return 0;
        SortDialog d;
        {
            WaitCursor wait;
            d.grid = grid;
            for (int k = 0; k < record->count; ++k) {
                // A null text becomes an empty key, and a missing letter array or zero letter
                // means ascending.
                d.texts.push_back(record->texts[k] ? record->texts[k] : "");
                d.letters.push_back(record->letters && record->letters[k] ? record->letters[k] : 'a');
            }
        }
        HCURSOR own = LoadCursorA(dialogModule(), MAKEINTRESOURCEA(kDragCursor));
        d.drag_cursor = own ? own : LoadCursorA(nullptr, IDC_SIZEALL);
        HWND owner = grid->hwnd ? rfTopLevelParent(grid->hwnd, 1) : nullptr;
        const INT_PTR result = DialogBoxParamA(dialogModule(), MAKEINTRESOURCEA(kDialog), owner, RF_SortDlgProc,
                                               reinterpret_cast<LPARAM>(&d));
        if (d.font)
            DeleteObject(d.font);
        if (own)
            DestroyCursor(own);
        // Covers cancel, which ends the dialog with 0, as well as the -1 that DialogBoxParam
        // returns when the dialog cannot be created.
        if (result <= 0)
            return 0;
        t_texts = d.texts;
        t_letters = d.letters;
        // Must follow the assignment of t_texts, which may move or free the strings the old
        // pointers refer to.
        t_pointers.clear();
        for (const std::string& text : t_texts)
            t_pointers.push_back(text.c_str());
        // The record only borrows these arrays. The caller must not free them and has to copy what
        // it needs before the next OK on the same thread.
        record->texts = t_pointers.data();
        record->letters = t_letters.c_str();
        record->count = static_cast<int>(t_pointers.size());
        return 1;
    } catch (...) {
        return 0;
    }
}
