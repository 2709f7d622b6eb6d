/* The filter dialog "Specify Filter" (dialog 7): a true/false expression of the grid written in a
 * multi-line edit, with the grid's columns and the expression functions as lists (a double click
 * inserts an item) and buttons for the comparison operators and parentheses; Verify and OK check
 * the text as a filter over the grid's columns. Installed as the data side's filter dialog row.
 * Relies on the object information's function list and filter check and the shared dialog
 * helpers. */
#include <string.h>
#include <string>
#include <vector>
#include "foundation/foundation.h"
#include "grid/authoring/dialogs.h"
#include "grid/data/data.h"
#include "grid/view/view.h"

using namespace qw::grid::authoring;

namespace {

constexpr const char kProperty[] = "FLTDILOG";
constexpr int kDialog = 7;
enum : int {
    kEdit = 103,
    kVerify = 104,
    kFunctions = 105,
    kColumns = 106,
    kLess = 107,
    kGreater = 108,
    kGreaterEqual = 109,
    kLessEqual = 110,
    kOpen = 112,
    kClose = 113,
    kHelp = 114,
};
constexpr uint16_t kMsgFilterOk = 147;
/* A destroyed column is described to the check with this type, so that naming it fails. */
constexpr uint8_t kDestroyedType = 7;

struct OperatorButton {
    int id;
    const char* text;
};
constexpr OperatorButton kOperators[] = {
    {kLess, " < "}, {kGreater, " > "}, {kLessEqual, " <= "}, {kGreaterEqual, " >= "}, {kOpen, " ( "}, {kClose, " ) "},
};

bool blank(const std::string& text) { return text.find_first_not_of(" \t\r\n") == std::string::npos; }

std::string editText(HWND dialog)
{
    HWND edit = GetDlgItem(dialog, kEdit);
    std::string text(static_cast<size_t>(GetWindowTextLengthA(edit)) + 1, '\0');
    text.resize(static_cast<size_t>(GetWindowTextA(edit, text.data(), static_cast<int>(text.size()))));
    return text;
}

/* The column's entry in the list: its name, else "#n=" with its database name after the last
 * "." (or, without one, after the last ")"). */
std::string columnEntry(const RF_COLUMN& column, int number)
{
    if (column.name && *column.name)
        return column.name;
    const char* db = column.db_name ? column.db_name : "";
    const char* tail = strrchr(db, '.');
    if (!tail)
        tail = strrchr(db, ')');
    char head[16];
    wsprintfA(head, "#%d=", number);
    return std::string(head) + (tail ? tail + 1 : db);
}

void insertPicked(HWND dialog, int id)
{
    HWND list = GetDlgItem(dialog, id);
    const LRESULT at = SendMessageA(list, LB_GETCURSEL, 0, 0);
    if (at < 0)
        return;
    const LRESULT length = SendMessageA(list, LB_GETTEXTLEN, static_cast<WPARAM>(at), 0);
    if (length < 0 || length > 1000)
        return;
    std::string entry(static_cast<size_t>(length) + 1, '\0');
    SendMessageA(list, LB_GETTEXT, static_cast<WPARAM>(at), reinterpret_cast<LPARAM>(entry.data()));
    entry.resize(static_cast<size_t>(length));
    if (id == kFunctions) {
        rfFilterDlgInsertText(dialog, entry.c_str());
        return;
    }
    const auto first = static_cast<unsigned char>(entry.empty() ? 0 : entry[0]);
    char text[1100];
    if (IsCharAlphaA(static_cast<char>(first)) || first >= 0x80)
        wsprintfA(text, " %s ", entry.c_str());
    else
        wsprintfA(text, " #%d ", static_cast<int>(at) + 1);
    rfFilterDlgInsertText(dialog, text);
}

void onCommand(HWND dialog, RF_FILTER_DIALOG* record, int id, int code)
{
    switch (id) {
    case IDOK:
        if (rfFilterDlgOk(dialog, record)) {
            record->accepted = 1;
            detachRecord(dialog, kProperty);
            EndDialog(dialog, 1);
        } else {
            MessageBeep(0);
        }
        return;
    case IDCANCEL:
        detachRecord(dialog, kProperty);
        EndDialog(dialog, 0);
        return;
    case kVerify:
        if (RF_FILTER_CHECK* check = rfFilterDlgVerify(dialog, record)) {
            delete check;
            char* message = messageText(record->grid, kMsgFilterOk);
            showMessage(record->grid, message, kMsgCaption);
            qwstg_fee(record->grid->stg, message);
        }
        return;
    case kHelp:
        rfDialogHelp(record->grid, nullptr);
        return;
    case kColumns:
    case kFunctions:
        if (code == LBN_DBLCLK)
            insertPicked(dialog, id);
        return;
    default:
        for (const OperatorButton& op : kOperators)
            if (op.id == id && code == BN_CLICKED)
                rfFilterDlgInsertText(dialog, op.text);
    }
}

} // namespace

void rfFilterDlgInit(HWND dialog, RF_FILTER_DIALOG* record)
{
    RF_INSTANCE* grid = record->grid;
    if (!grid->help_file || !*grid->help_file)
        ShowWindow(GetDlgItem(dialog, kHelp), SW_HIDE);
    const RF_DEFINITION* def = record->definition;
    if (def && def->filter_text)
        SetDlgItemTextA(dialog, kEdit, def->filter_text);
    HWND columns = GetDlgItem(dialog, kColumns);
    for (int c = 1; def && c < def->column_limit; ++c) {
        const RF_COLUMN& column = def->columns[c];
        if (column.compute || column.coltype == RF_COLTYPE_BLOB || (column.flags & RF_COLF_DESTROYED))
            continue;
        const std::string entry = columnEntry(column, c);
        SendMessageA(columns, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(entry.c_str()));
    }
    long count = 0;
    rfInfoFunctions(record->stg, GetDlgItem(dialog, kFunctions), -1, &count, nullptr);
}

void rfFilterDlgInsertText(HWND dialog, const char* text)
{
    HWND edit = GetDlgItem(dialog, kEdit);
    DWORD start = 0;
    SendMessageA(edit, EM_GETSEL, reinterpret_cast<WPARAM>(&start), 0);
    SendMessageA(edit, EM_REPLACESEL, TRUE, reinterpret_cast<LPARAM>(text));
    /* what stands between the parentheses is the placeholder to type over */
    if (const char* open = strchr(text, '('))
        if (const char* close = strchr(open, ')'); close && close > open + 1) {
            SendMessageA(edit, EM_SETSEL, start + static_cast<DWORD>(open + 1 - text),
                         start + static_cast<DWORD>(close - text));
            SendMessageA(edit, EM_SCROLLCARET, 0, 0);
        }
    SetFocus(edit);
}

RF_FILTER_CHECK* rfFilterDlgVerify(HWND dialog, RF_FILTER_DIALOG* record)
{
    RF_INSTANCE* grid = record->grid;
    auto* check = new RF_FILTER_CHECK{};
    check->text = editText(dialog);
    if (blank(check->text)) {
        check->text.clear(); /* no filter */
        return check;
    }
    const RF_DEFINITION* def = record->definition;
    const int limit = def ? def->column_limit : 1;
    check->columns.assign(static_cast<size_t>(limit > 1 ? limit : 1), RF_EXPR_COLUMN_ENTRY{});
    std::vector<std::string> names(check->columns.size());
    for (int c = 1; c < limit; ++c) {
        const RF_COLUMN& column = def->columns[c];
        if (column.compute || column.coltype == RF_COLTYPE_BLOB)
            continue;
        names[static_cast<size_t>(c)] = column.name ? column.name : "";
        RF_EXPR_COLUMN_ENTRY& entry = check->columns[static_cast<size_t>(c)];
        entry.coltype = (column.flags & RF_COLF_DESTROYED) ? kDestroyedType : column.coltype;
        entry.name = names[static_cast<size_t>(c)].empty() ? nullptr : names[static_cast<size_t>(c)].data();
        entry.width = column.length;
    }
    RF_INFO_CHECK& info = check->check;
    info.expr.stg = record->stg;
    info.expr.pool = record->pool;
    info.expr.column_count = limit > 1 ? limit : 1;
    info.expr.columns = check->columns.data();
    info.expr.text = check->text.c_str();
    info.expr.user_text = rfDialogScriptCallsAllowed() ? 0 : 1;
    if (rfInfoVerifyFilter(&info))
        return check;
    showMessage(grid, info.error, kMsgCaption);
    delete check;
    return nullptr;
}

int rfFilterDlgOk(HWND dialog, RF_FILTER_DIALOG* record)
{
    RF_FILTER_CHECK* check = rfFilterDlgVerify(dialog, record);
    if (!check)
        return 0;
    record->text = check->text;
    delete check;
    return 1;
}

QW_EXTERN_C INT_PTR QWAPI RF_FilterDlgProc(HWND dialog, UINT message, WPARAM wparam, LPARAM lparam)
{
    try {
        if (message == WM_INITDIALOG) {
            auto* record = reinterpret_cast<RF_FILTER_DIALOG*>(lparam);
            if (!record || !attachRecord(dialog, kProperty, record)) {
                EndDialog(dialog, 0);
                return TRUE;
            }
            rfFilterDlgInit(dialog, record);
            shCenterWindow(dialog);
            return TRUE;
        }
        return commonDialogMessage<RF_FILTER_DIALOG>(dialog, message, wparam, kProperty, onCommand);
    } catch (...) {
        return FALSE;
    }
}

char* rfFilterDialogShow(RF_INSTANCE* grid, const char*)
{
    try {
        if (!grid || (grid->view_flags2 & RF_VIEW2_NO_DIALOGS))
            return nullptr;
        RF_FILTER_DIALOG record{};
        record.grid = grid;
        record.definition = grid->definition;
        record.stg = grid->stg;
        record.pool = grid->stg_pool;
        HWND owner = grid->hwnd ? rfTopLevelParent(grid->hwnd, 1) : nullptr;
        DialogBoxParamA(dialogModule(), MAKEINTRESOURCEA(kDialog), owner, RF_FilterDlgProc,
                        reinterpret_cast<LPARAM>(&record));
        if (!record.accepted)
            return nullptr;
        return qwstg_strdup(grid->stg, record.text.c_str(), grid->stg_pool);
    } catch (...) {
        return nullptr;
    }
}
