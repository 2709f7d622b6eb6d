/* The expression dialog "Modify Expression" (dialog 18): an expression of the grid's language for
 * a computed value, a filter, a sort key or (in validation mode) a validation rule, written in a
 * multi-line edit with the grid's columns and the expression functions as lists and buttons for
 * the common operators, each inserted at the caret; Verify and OK compile the text for the grid.
 * Relies on the expressions' compiler, the function list of the object information and the
 * shared dialog helpers. */
#include <string.h>
#include "foundation/foundation.h"
#include "grid/authoring/dialogs.h"
#include "grid/data/data.h"
#include "grid/view/view.h"

using namespace qw::grid::authoring;

namespace {

// Runs a modal dialog that edits an expression and hands back its text only after it compiles. The
// two entry points at the end share one runner, differing in the mode that decides which root the
// compiler accepts. The runner keeps the record on its stack; the dialog procedure attaches it at
// WM_INITDIALOG, and commands reach it through the window property. List picks and operator
// buttons go through rfExprInsert, while Verify and OK go through rfExprVerify. The caller's
// pointer changes only when OK has set accepted.
constexpr const char kProperty[] = "CMPDILOG";

/* Controls of dialog 18. */
enum : int {
    kEdit = 110,
    kVerify = 111,
    kColumns = 112,
    kFunctions = 113,
    kPlus = 114,
    kMinus = 115,
    kOpen = 116,
    kTimes = 117,
    kDivide = 118,
    kClose = 119,
    kHelp = 122,
};

/* The text each operator button inserts. */
struct OperatorButton {
    int id;
    const char* text;
};
constexpr OperatorButton kOperators[] = {
    {kPlus, " + "}, {kMinus, " - "}, {kOpen, " ( "}, {kTimes, " * "}, {kDivide, " / "}, {kClose, " ) "},
};

/* The definition whose columns the list offers: the crosstab's source for a crosstab grid. */
struct ColumnSource {
    // A crosstab's columns come from a source grid built here and owned by this object until it
    // goes. If that analysis returns null, the grid's own definition serves instead.
    explicit ColumnSource(RF_INSTANCE* grid)
    {
        if (grid->presentation_style == RF_STYLE_CROSSTAB)
            source = rfAnalyzeDataSource(grid);
        definition = source ? source->definition : grid->definition;
    }
    ~ColumnSource()
    {
        if (source)
            rfFree(source);
    }
    // A copy would free the same source grid twice.
    ColumnSource(const ColumnSource&) = delete;
    ColumnSource& operator=(const ColumnSource&) = delete;
    RF_INSTANCE* source = nullptr;
    RF_DEFINITION* definition = nullptr;
};

void fillColumns(HWND dialog, RF_INSTANCE* grid)
{
    HWND list = GetDlgItem(dialog, kColumns);
    ColumnSource from(grid);
    const RF_DEFINITION* def = from.definition;
    if (!def || !def->columns)
        return;
    // Column numbers start at 1 and the limit is exclusive: a limit of 4 visits columns 1, 2 and
    // 3.
    for (int c = 1; c < def->column_limit; c++) {
        const RF_COLUMN& column = def->columns[c];
        if (!column.name || column.compute || (column.flags & RF_COLF_DESTROYED) || column.coltype == RF_COLTYPE_BLOB)
            continue;
        // The column number is kept as item data because skipped columns make list positions
        // differ from column numbers. A negative result means the item wasn't added.
        LRESULT at = SendMessageA(list, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(column.name));
        if (at >= 0)
            SendMessageA(list, LB_SETITEMDATA, static_cast<WPARAM>(at), c);
    }
}

/* The edit's whole text in the grid's storage (null when memory runs out). */
char* editText(HWND dialog, RF_INSTANCE* grid)
{
    HWND edit = GetDlgItem(dialog, kEdit);
    int length = GetWindowTextLengthA(edit);
    // The extra byte is for the terminator, which GetWindowTextA counts in its size: 5 characters
    // need 6 bytes.
    char* text = static_cast<char*>(qwstg_alc(grid->stg, static_cast<size_t>(length) + 1, grid->stg_pool));
    if (text)
        GetWindowTextA(edit, text, length + 1);
    return text;
}

bool blankText(const char* text)
{
    for (; *text; text++)
        if (*text != ' ' && *text != '\t' && *text != '\r' && *text != '\n')
            return false;
    return true;
}

/* The list's selected text, then the selection cleared; the item's data in data. */
bool takeSelection(HWND dialog, int id, char* text, size_t size, LPARAM* data)
{
    HWND list = GetDlgItem(dialog, id);
    LRESULT at = SendMessageA(list, LB_GETCURSEL, 0, 0);
    if (at < 0)
        return false;
    // The length excludes the terminator, so a 256-byte buffer takes at most 255 characters. A
    // longer item is refused and stays selected.
    LRESULT length = SendMessageA(list, LB_GETTEXTLEN, static_cast<WPARAM>(at), 0);
    if (length < 0 || static_cast<size_t>(length) >= size)
        return false;
    SendMessageA(list, LB_GETTEXT, static_cast<WPARAM>(at), reinterpret_cast<LPARAM>(text));
    if (data)
        *data = SendMessageA(list, LB_GETITEMDATA, static_cast<WPARAM>(at), 0);
    // With the selection cleared, clicking the same item again raises LBN_SELCHANGE and inserts it
    // once more.
    SendMessageA(list, LB_SETCURSEL, static_cast<WPARAM>(-1), 0);
    return true;
}

void onColumnPicked(HWND dialog)
{
    char name[256];
    LPARAM column = 0;
    if (!takeSelection(dialog, kColumns, name, sizeof name, &column))
        return;
    char text[300];
    // A name starting with a letter or a byte from 0x80 up is inserted as it stands; any other is
    // referred to by number, so column 3 named "2nd" gives " #3 ".
    const auto first = static_cast<unsigned char>(name[0]);
    if (IsCharAlphaA(static_cast<char>(first)) || first >= 0x80)
        wsprintfA(text, " %s ", name);
    else
        wsprintfA(text, " #%d ", static_cast<int>(column));
    rfExprInsert(dialog, kEdit, text);
}

void onFunctionPicked(HWND dialog)
{
    char text[256];
    if (takeSelection(dialog, kFunctions, text, sizeof text, nullptr))
        rfExprInsert(dialog, kEdit, text);
}

BOOL onInitDialog(HWND dialog, RF_EXPR_DIALOG* record)
{
    // Comes first so that commands raised while the controls are being filled already find the
    // record.
    attachRecord(dialog, kProperty, record);
    if (record->text)
        SetDlgItemTextA(dialog, kEdit, record->text);
    if (record->caption)
        SetWindowTextA(dialog, record->caption);
    fillColumns(dialog, record->grid);
    long count = 0;
    rfInfoFunctions(record->grid->stg, GetDlgItem(dialog, kFunctions), -1, &count, nullptr);
    shCenterWindow(dialog);
    return TRUE;
}

void onOk(HWND dialog, RF_EXPR_DIALOG* record)
{
    char* text = nullptr;
    // Verification without a result box leaves the dialog open on failure. Blank text, where
    // allowed, succeeds with a null text.
    if (!rfExprVerify(dialog, record, 0, &text)) {
        MessageBeep(0);
        return;
    }
    // The new text lives in the grid's storage and passes to the caller through the record. The
    // earlier text isn't freed here; only the pointer is replaced.
    record->text = text;
    record->accepted = 1;
    // The later detach at WM_DESTROY then finds nothing to free.
    detachRecord(dialog, kProperty);
    EndDialog(dialog, 1);
}

void onCommand(HWND dialog, RF_EXPR_DIALOG* record, int id, int code)
{
    switch (id) {
    case kColumns:
        if (code == LBN_SELCHANGE)
            onColumnPicked(dialog);
        return;
    case kFunctions:
        if (code == LBN_SELCHANGE)
            onFunctionPicked(dialog);
        return;
    case kVerify:
        rfExprVerify(dialog, record, 1, nullptr);
        return;
    case IDOK:
        onOk(dialog, record);
        return;
    case IDCANCEL:
        // accepted stays 0, so the caller's text pointer is left alone.
        detachRecord(dialog, kProperty);
        EndDialog(dialog, 0);
        return;
    case kHelp:
        rfDialogHelp(record->grid, nullptr);
        return;
    default:
        for (const OperatorButton& op : kOperators)
            if (op.id == id && code == BN_CLICKED)
                rfExprInsert(dialog, kEdit, op.text);
    }
}

} // namespace

void rfExprInsert(HWND dialog, int edit_id, const char* text)
{
    HWND edit = GetDlgItem(dialog, edit_id);
    DWORD start = 0;
    // The start is read before the replacement, which moves the caret behind the inserted text;
    // the placeholder's offsets are counted from it.
    SendMessageA(edit, EM_GETSEL, reinterpret_cast<WPARAM>(&start), 0);
    SendMessageA(edit, EM_REPLACESEL, TRUE, reinterpret_cast<LPARAM>(text));
    SetFocus(edit);
    /* the placeholder to type over: from a "#" to the blank or comma after it, else what stands
       between the parentheses */
    const char* from = nullptr;
    const char* to = nullptr;
    if (const char* hash = strchr(text, '#')) {
        from = hash;
        // For "left( #s, #n )" inserted at 10, the "#" is at offset 6 and the comma at 8, so 16 to
        // 18 is selected and typing replaces "#s".
        to = hash + strcspn(hash, " ,");
    } else if (const char* open = strchr(text, '(')) {
        const char* close = strchr(open, ')');
        // Empty parentheses, as in "today()", select nothing and leave the caret after the
        // insertion.
        if (close && close > open + 1) {
            from = open + 1;
            to = close;
        }
    }
    if (from)
        SendMessageA(edit, EM_SETSEL, start + static_cast<DWORD>(from - text), start + static_cast<DWORD>(to - text));
    SendMessageA(edit, EM_SCROLLCARET, 0, 0);
}

// Returns 1 for an acceptable text and 0 otherwise. The text goes to the caller, who then owns it,
// only when out is given and show_result is 0; on the other paths it is freed here.
int rfExprVerify(HWND dialog, RF_EXPR_DIALOG* record, int show_result, char** out)
{
    RF_INSTANCE* grid = record->grid;
    if (out)
        *out = nullptr;
    char* text = editText(dialog, grid);
    if (!text)
        return 0;
    // Blank text never reaches the compiler. When allowed, it returns 1 with *out still null and
    // shows no box, even for Verify.
    if (blankText(text)) {
        qwstg_fee(grid->stg, text);
        if (record->allow_empty)
            return 1;
        char* message = messageText(grid, kMsgNullExpression);
        showMessage(grid, message, kMsgCaption);
        qwstg_fee(grid->stg, message);
        return 0;
    }
    /* a compile error is reported by the compiler itself */
    RF_EXPR_NODE* root = rfExprCompile(grid, text, record->mode ? RF_ROOT_BOOLEAN : RF_ANY_ROOT);
    if (!root) {
        qwstg_fee(grid->stg, text);
        return 0;
    }
    // Compiling serves only as a test, so the tree is released at once and just the text is kept.
    rfAttrRelease(grid, root);
    if (show_result || !out) {
        qwstg_fee(grid->stg, text);
        if (show_result) {
            char* message = messageText(grid, kMsgExpressionOk);
            showMessage(grid, message, kMsgCaption);
            qwstg_fee(grid->stg, message);
        }
        return 1;
    }
    *out = text;
    return 1;
}

QW_EXTERN_C INT_PTR QWAPI rfModifyExprDlgProc(HWND dialog, UINT message, WPARAM wparam, LPARAM lparam)
{
    try {
        // No property exists yet at this message, so the record is taken from lparam, where
        // DialogBoxParamA passes it.
        if (message == WM_INITDIALOG)
            return onInitDialog(dialog, reinterpret_cast<RF_EXPR_DIALOG*>(lparam));
        return commonDialogMessage<RF_EXPR_DIALOG>(dialog, message, wparam, kProperty, onCommand);
    } catch (...) {
        // An exception must not unwind through the system code that calls this procedure.
        return FALSE;
    }
}

namespace {

int runExpressionDialog(RF_INSTANCE* grid, HWND parent, const char* caption, char** text, int allow_empty, int mode)
{
    if (!grid || !text || (grid->view_flags2 & RF_VIEW2_NO_DIALOGS))
        return 0;
    WaitCursor wait;
    // The record can live on the stack because DialogBoxParamA returns only after the dialog has
    // ended. It starts with accepted at 0, so a dialog that can't be created counts as cancelled.
    RF_EXPR_DIALOG record{grid, grid->definition, caption, *text, allow_empty, mode, 0};
    DialogBoxParamA(dialogModule(), MAKEINTRESOURCEA(kExpressionDialog), parent, rfModifyExprDlgProc,
                    reinterpret_cast<LPARAM>(&record));
    if (!record.accepted)
        return 0;
    *text = record.text;
    // A return of 1 can come with a null *text, when allow_empty is set and the edit was left
    // blank.
    return 1;
}

} // namespace

int rfExprDialogRun(RF_INSTANCE* grid, HWND parent, const char* caption, char** text, int allow_empty)
{
    return runExpressionDialog(grid, parent, caption, text, allow_empty, 0);
}

// Mode 1 makes the compiler require a boolean root, where the other entry point takes any root.
int rfValidationExprDialogRun(RF_INSTANCE* grid, HWND parent, const char* caption, char** text, int allow_empty)
{
    return runExpressionDialog(grid, parent, caption, text, allow_empty, 1);
}
