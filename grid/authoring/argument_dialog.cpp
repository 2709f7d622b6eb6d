/* The retrieval-argument dialog "Specify Retrieval Arguments" (dialog 9): when a retrieve lacks
 * the arguments its select declares, the data side's prompt asks the user for them here. Four
 * rows show an argument's position, name, type and value edit at a time, with a scroll bar for
 * more; the value edits are subclassed so that Tab, the arrows and the page keys move between the
 * rows and scroll. The typed texts go into the prompt record; their conversion into values is the
 * data side's. Relies on the shared dialog helpers. */
#include <string.h>
#include "foundation/foundation.h"
#include "grid/authoring/dialogs.h"
#include "grid/data/data.h"
#include "grid/data/hooks.h"
#include "grid/view/view.h"

using namespace qw::grid::authoring;

namespace {

constexpr const char kProperty[] = "PARGDLG";

/* Controls of dialog 9: row r has its marker at kMarker + 5r, then position, name, type and value. */
enum : int {
    kMarker = 110,
    kPosition = 111,
    kName = 112,
    kType = 113,
    kValue = 114,
    kRowStep = 5,
    kScrollBar = 130,
    kHelp = 131,
};
constexpr int kRows = 4;
/* The commands the value edits send: a row got the focus, a row lost it to another row, and the
 * focus came from outside the rows. */
constexpr int kGotFocus = 7, kLostFocus = 0x401, kUnmark = 1025;
/* Type names: single values from kTypeNames, arrays from kArrayTypeNames, by type code - 1. */
constexpr UINT kTypeNames = 136, kArrayTypeNames = 141;
/* The system's menu arrow, the marker of the current row. */
constexpr int kMarkerBitmap = 32739;

/* The row (0 to 3) of a value edit, or -1. */
int valueRow(int id)
{
    int r = (id - kValue) / kRowStep;
    return id >= kValue && (id - kValue) % kRowStep == 0 && r < kRows ? r : -1;
}

HWND valueEdit(HWND dialog, int row)
{
    return GetDlgItem(dialog, kValue + kRowStep * row);
}

int lastFirst(const RF_ARG_DIALOG* record)
{
    return record->prompt->count > kRows ? record->prompt->count - kRows : 0;
}

RF_ARG_DIALOG* recordOf(HWND dialog)
{
    return static_cast<RF_ARG_DIALOG*>(attachedRecord(dialog, kProperty));
}

bool rowShown(HWND dialog, int row)
{
    return row >= 0 && row < kRows && IsWindowVisible(valueEdit(dialog, row));
}

void setSubclass(HWND dialog, RF_ARG_DIALOG* record, bool on)
{
    for (int r = 0; r < kRows; r++) {
        HWND edit = valueEdit(dialog, r);
        if (!edit)
            continue;
        if (on) {
            LONG_PTR own = SetWindowLongPtrA(edit, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(RF_SubClassArgEditProc));
            if (!record->edit_proc)
                record->edit_proc = reinterpret_cast<WNDPROC>(own);
        } else if (record->edit_proc) {
            SetWindowLongPtrA(edit, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(record->edit_proc));
        }
    }
}

/* Moves the first argument shown; the rows are filled again when it changed. */
void scrollTo(HWND dialog, RF_ARG_DIALOG* record, int first)
{
    if (first > lastFirst(record))
        first = lastFirst(record);
    if (first < 0)
        first = 0;
    if (first == record->first)
        return;
    record->first = static_cast<int16_t>(first);
    rfArgDlgFill(dialog, record);
}

void onVScroll(HWND dialog, RF_ARG_DIALOG* record, int code, int thumb)
{
    int first = record->first;
    switch (code) {
    case SB_LINEUP: first -= 1; break;
    case SB_LINEDOWN: first += 1; break;
    case SB_PAGEUP: first -= kRows; break;
    case SB_PAGEDOWN: first += kRows; break;
    case SB_THUMBPOSITION: first = thumb; break;
    case SB_TOP: first = 0; break;
    case SB_BOTTOM: first = lastFirst(record); break;
    default: return;
    }
    scrollTo(dialog, record, first);
    const int count = record->prompt->count;
    if (count <= 0)
        return;
    if (code == SB_PAGEUP || code == SB_PAGEDOWN || code == SB_THUMBPOSITION || code == SB_TOP)
        SetFocus(valueEdit(dialog, 0));
    else if (code == SB_BOTTOM)
        SetFocus(valueEdit(dialog, count < kRows ? count - 1 : kRows - 1));
}

void onValueChanged(HWND dialog, RF_ARG_DIALOG* record, int row)
{
    const int index = record->first + row;
    if (record->filling || index >= record->prompt->count)
        return;
    RF_INSTANCE* grid = record->prompt->grid;
    HWND edit = valueEdit(dialog, row);
    const int length = GetWindowTextLengthA(edit);
    RF_ARG_PROMPT_ENTRY& entry = record->prompt->entries[index];
    auto* text = static_cast<char*>(qwstg_realc(grid->stg, entry.text, static_cast<size_t>(length) + 1, grid->stg_pool));
    if (!text)
        return;
    GetWindowTextA(edit, text, length + 1);
    entry.text = text;
}

void end(HWND dialog, RF_ARG_DIALOG* record, int answer)
{
    record->answer = answer;
    detachRecord(dialog, kProperty);
    EndDialog(dialog, answer);
}

void onCommand(HWND dialog, RF_ARG_DIALOG* record, int id, int code)
{
    if (id == kUnmark) {
        if (record->marked >= 0)
            rfArgDlgMark(dialog, record, record->marked, 0);
        return;
    }
    if (int row = valueRow(id); row >= 0) {
        if (code == EN_CHANGE)
            onValueChanged(dialog, record, row);
        else if (code == kGotFocus)
            rfArgDlgMark(dialog, record, kMarker + kRowStep * row, 1);
        else if (code == kLostFocus)
            rfArgDlgMark(dialog, record, kMarker + kRowStep * row, 0);
        return;
    }
    switch (id) {
    case IDOK:
        if (rfArgDlgFinish(dialog, record, 1))
            end(dialog, record, 1);
        return;
    case IDCANCEL:
        rfArgDlgFinish(dialog, record, 0);
        end(dialog, record, 0);
        return;
    case kHelp:
        rfDialogHelp(record->prompt->grid, nullptr);
        return;
    default:
        return;
    }
}

BOOL onInitDialog(HWND dialog, RF_ARG_DIALOG* record)
{
    attachRecord(dialog, kProperty, record);
    rfArgDlgInit(dialog, record);
    record->first = 0;
    rfArgDlgFill(dialog, record);
    SetScrollPos(GetDlgItem(dialog, kScrollBar), SB_CTL, 0, TRUE);
    shCenterWindow(dialog);
    SetFocus(valueEdit(dialog, 0));
    rfArgDlgMark(dialog, record, kMarker, 1);
    return FALSE;
}

bool ctrlDown()
{
    return GetKeyState(VK_CONTROL) < 0;
}

/* Keys the rows use themselves (never passed on to the edit). */
bool rowKey(WPARAM key)
{
    return key == VK_TAB || key == VK_RETURN || key == VK_ESCAPE || key == VK_PRIOR || key == VK_NEXT;
}
bool ctrlKey(WPARAM key)
{
    return key == VK_HOME || key == VK_END || key == VK_INSERT || key == VK_DELETE;
}

/* WM_KEYDOWN in the value edit of the row; true when the key was used. */
bool onEditKey(HWND edit, int row, WPARAM key)
{
    HWND dialog = GetParent(edit);
    RF_ARG_DIALOG* record = recordOf(dialog);
    if (!record)
        return false;
    const bool more_below = record->first + kRows < record->prompt->count;
    auto scroll = [&](int code) { SendMessageA(dialog, WM_VSCROLL, MAKEWPARAM(code, 0), 0); };
    switch (key) {
    case VK_TAB:
        if (GetKeyState(VK_SHIFT) < 0) {
            if (row > 0)
                SetFocus(valueEdit(dialog, row - 1));
            else if (record->first > 0)
                scroll(SB_LINEUP);
            else
                SetFocus(GetDlgItem(dialog, IDCANCEL));
        } else if (row < kRows - 1 && rowShown(dialog, row + 1)) {
            SetFocus(valueEdit(dialog, row + 1));
        } else if (row == kRows - 1 && more_below) {
            scroll(SB_LINEDOWN);
        } else {
            SetFocus(GetDlgItem(dialog, IDOK));
        }
        return true;
    case VK_RETURN:
        SendMessageA(dialog, WM_COMMAND, IDOK, 0);
        return true;
    case VK_ESCAPE:
        SendMessageA(dialog, WM_COMMAND, IDCANCEL, 0);
        return true;
    case VK_PRIOR:
        scroll(SB_PAGEUP);
        return true;
    case VK_NEXT:
        scroll(SB_PAGEDOWN);
        return true;
    case VK_UP:
        if (row > 0)
            SetFocus(valueEdit(dialog, row - 1));
        else
            scroll(SB_LINEUP);
        return true;
    case VK_DOWN:
        if (row < kRows - 1 && rowShown(dialog, row + 1))
            SetFocus(valueEdit(dialog, row + 1));
        else if (row == kRows - 1)
            scroll(SB_LINEDOWN);
        return true;
    case VK_HOME:
        if (!ctrlDown())
            return false;
        scroll(SB_TOP);
        return true;
    case VK_END:
        if (!ctrlDown())
            return false;
        scroll(SB_BOTTOM);
        return true;
    default:
        return ctrlKey(key) && ctrlDown();
    }
}

/* The value edit of the window, when it is one of this dialog's rows. */
bool isValueEdit(HWND dialog, HWND window)
{
    return window && GetParent(window) == dialog && valueRow(GetDlgCtrlID(window)) >= 0;
}

} // namespace

int rfArgDlgFinish(HWND dialog, RF_ARG_DIALOG* record, int check)
{
    if (check) {
        for (int i = 0; i < record->prompt->count; i++) {
            const RF_ARG_PROMPT_ENTRY& entry = record->prompt->entries[i];
            if (entry.text)
                continue;
            RF_INSTANCE* grid = record->prompt->grid;
            char* text = messageText(grid, kMsgSupplyArgument, entry.name ? entry.name : "");
            char* caption = record->caption ? nullptr : messageText(grid, kMsgErrorCaption);
            osMessageBox(text ? text : "", record->caption ? record->caption : caption ? caption : "",
                         MB_ICONEXCLAMATION | MB_TASKMODAL | MB_OK);
            qwstg_fee(grid->stg, text);
            qwstg_fee(grid->stg, caption);
            return 0;
        }
    }
    setSubclass(dialog, record, false);
    return 1;
}

void rfArgDlgMark(HWND dialog, RF_ARG_DIALOG* record, int marker, int on)
{
    if (on) {
        if (record->marked >= 0 && record->marked != marker)
            rfArgDlgMark(dialog, record, record->marked, 0);
        record->marked = static_cast<int16_t>(marker);
        SendDlgItemMessageA(dialog, marker, STM_SETIMAGE, IMAGE_BITMAP, reinterpret_cast<LPARAM>(record->marker));
        return;
    }
    if (record->marked != marker)
        return;
    record->marked = -1;
    SendDlgItemMessageA(dialog, marker, STM_SETIMAGE, IMAGE_BITMAP, 0);
    InvalidateRect(GetDlgItem(dialog, marker), nullptr, TRUE);
}

void rfArgDlgInit(HWND dialog, RF_ARG_DIALOG* record)
{
    RF_INSTANCE* grid = record->prompt->grid;
    if (!grid->help_file || !*grid->help_file)
        ShowWindow(GetDlgItem(dialog, kHelp), SW_HIDE);
    setSubclass(dialog, record, true);
}

void rfArgDlgFill(HWND dialog, RF_ARG_DIALOG* record)
{
    record->filling = 1;
    const int count = record->prompt->count;
    HWND bar = GetDlgItem(dialog, kScrollBar);
    if (count > kRows) {
        if (record->first > lastFirst(record))
            record->first = static_cast<int16_t>(lastFirst(record));
        ShowWindow(bar, SW_SHOW);
        SetScrollRange(bar, SB_CTL, 0, lastFirst(record), FALSE);
        SetScrollPos(bar, SB_CTL, record->first, TRUE);
    } else {
        ShowWindow(bar, SW_HIDE);
        record->first = 0;
    }
    for (int r = 0; r < kRows; r++) {
        const int index = record->first + r;
        const int ids[] = {kPosition + kRowStep * r, kName + kRowStep * r, kType + kRowStep * r, kValue + kRowStep * r};
        if (index >= count) {
            for (int id : ids)
                ShowWindow(GetDlgItem(dialog, id), SW_HIDE);
            continue;
        }
        const RF_ARG_PROMPT_ENTRY& entry = record->prompt->entries[index];
        char position[16];
        wsprintfA(position, "%u", static_cast<unsigned>(index + 1));
        SetDlgItemTextA(dialog, ids[0], position);
        SetDlgItemTextA(dialog, ids[1], entry.name ? entry.name : "");
        char type[64] = "";
        if (entry.type >= RF_ARG_TYPE_STRING && entry.type <= RF_ARG_TYPE_TIME)
            LoadStringA(dialogModule(), (entry.array > 0 ? kArrayTypeNames : kTypeNames) + entry.type - 1, type,
                        sizeof type);
        SetDlgItemTextA(dialog, ids[2], type);
        SetDlgItemTextA(dialog, ids[3], entry.text ? entry.text : "");
        for (int id : ids)
            ShowWindow(GetDlgItem(dialog, id), SW_SHOW);
    }
    record->filling = 0;
}

QW_EXTERN_C INT_PTR QWAPI rfSelectArgDlgProc(HWND dialog, UINT message, WPARAM wparam, LPARAM lparam)
{
    try {
        if (message == WM_INITDIALOG)
            return onInitDialog(dialog, reinterpret_cast<RF_ARG_DIALOG*>(lparam));
        RF_ARG_DIALOG* record = recordOf(dialog);
        if (!record)
            return FALSE;
        switch (message) {
        case WM_COMMAND:
            onCommand(dialog, record, LOWORD(wparam), HIWORD(wparam));
            return TRUE;
        case WM_VSCROLL:
            onVScroll(dialog, record, LOWORD(wparam), static_cast<short>(HIWORD(wparam)));
            return TRUE;
        case WM_CTLCOLORDLG:
        case WM_CTLCOLORSTATIC:
            SetBkColor(reinterpret_cast<HDC>(wparam), GetSysColor(COLOR_BTNFACE));
            return reinterpret_cast<INT_PTR>(record->background);
        case WM_DESTROY:
            setSubclass(dialog, record, false);
            detachRecord(dialog, kProperty);
            return FALSE;
        default:
            return FALSE;
        }
    } catch (...) {
        return FALSE;
    }
}

QW_EXTERN_C LRESULT QWAPI RF_SubClassArgEditProc(HWND edit, UINT message, WPARAM wparam, LPARAM lparam)
{
    try {
        HWND dialog = GetParent(edit);
        RF_ARG_DIALOG* record = recordOf(dialog);
        if (!record || !record->edit_proc)
            return DefWindowProcA(edit, message, wparam, lparam);
        const int id = GetDlgCtrlID(edit);
        const int row = valueRow(id);
        switch (message) {
        case WM_SETFOCUS:
            if (!isValueEdit(dialog, reinterpret_cast<HWND>(wparam)))
                SendMessageA(dialog, WM_COMMAND, kUnmark, 0);
            SendMessageA(dialog, WM_COMMAND, MAKEWPARAM(id, kGotFocus), reinterpret_cast<LPARAM>(edit));
            break;
        case WM_KILLFOCUS:
            if (isValueEdit(dialog, reinterpret_cast<HWND>(wparam)))
                SendMessageA(dialog, WM_COMMAND, MAKEWPARAM(id, kLostFocus), reinterpret_cast<LPARAM>(edit));
            break;
        case WM_GETDLGCODE:
            return DLGC_WANTALLKEYS;
        case WM_KEYDOWN:
            if (onEditKey(edit, row, wparam) || rowKey(wparam) || wparam == VK_UP || wparam == VK_DOWN)
                return 0;
            break;
        case WM_KEYUP:
            if (rowKey(wparam) || (ctrlKey(wparam) && ctrlDown()))
                return 0;
            break;
        case WM_CHAR:
            /* only the characters of Tab, Enter and Esc: the page keys make none, and a key code
               compared with a character would swallow "!", "\"", "#", "$", "-" and "." */
            if (wparam == '\t' || wparam == '\r' || wparam == 27)
                return 0;
            break;
        default:
            break;
        }
        return CallWindowProcA(record->edit_proc, edit, message, wparam, lparam);
    } catch (...) {
        return 0;
    }
}

int rfArgDialogRun(RF_INSTANCE* grid, RF_ARG_PROMPT* prompt)
{
    if (!grid || !prompt || (grid->view_flags2 & RF_VIEW2_NO_DIALOGS))
        return 0;
    RF_ARG_DIALOG record{};
    record.prompt = prompt;
    record.caption = grid->message_title;
    record.marker = LoadBitmapA(nullptr, MAKEINTRESOURCEA(kMarkerBitmap));
    record.background = GetSysColorBrush(COLOR_BTNFACE);
    record.marked = -1;
    HWND owner = grid->hwnd ? rfTopLevelParent(grid->hwnd, 0) : nullptr;
    DialogBoxParamA(dialogModule(), MAKEINTRESOURCEA(kArgumentDialog), owner, rfSelectArgDlgProc,
                    reinterpret_cast<LPARAM>(&record));
    if (record.marker)
        DeleteObject(record.marker);
    return record.answer;
}
