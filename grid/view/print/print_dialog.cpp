/* The grid's own print dialog (template 3502): copies, collation, the page range (all, the
 * current preview page or typed ranges), even or odd pages, the application's printer setup and
 * printing to a file. The choices become print.* Modify texts that leave the syntax's modified
 * flag as it was; typed texts go inside the Modify strings escaped, so that they read back as
 * typed and cannot end the string. Relies on Describe and Modify of the grid window, the modal
 * dialog of the custom controls, the common save dialog and the print device's printer setup. */
#include <stdlib.h>
#include <string.h>

#include <string>

#include "controls/controls.h"
#include "foundation/foundation.h"
#include "grid/model/model.h"
#include "grid/view/view.h"

namespace {

constexpr WORD kPrintDialog = 3502;
constexpr int kPrinterText = 3110;
constexpr int kCopies = 3111;
// The ids of the three range buttons have to stay consecutive: CheckRadioButton gets the first and
// the last of them and clears those in between.
constexpr int kRangeAll = 3112;
constexpr int kRangeCurrent = 3113;
constexpr int kRangePages = 3114;
constexpr int kRangeText = 3115;
constexpr int kWhichPages = 3116;
constexpr int kPrinterSetup = 3117;
constexpr int kToFile = 3119;
constexpr int kCollate = 3120;
constexpr UINT kAllInRange = 5430;
constexpr UINT kOddPages = 5431;
constexpr UINT kEvenPages = 5432;
constexpr UINT kFileTitle = 5433;
constexpr UINT kFileFilter = 5438;
constexpr char kProperty[] = "PPRINTDLG";
constexpr int kRangeLimit = 200;      /* the typed page range as read */
constexpr int kFileNameLength = 256;  /* the file dialog's name buffer */
constexpr int kFirstRowLength = 30;   /* Describe firstrowonpage as read */

std::string loadText(UINT id)
{
    // Zeroed first, so that an id without a text gives an empty string; a longer text is cut to
    // 255 characters.
    char text[256] = {};
    LoadStringA(rfEngineModule(), id, text, sizeof text);
    return text;
}

/* A Describe answer as a string ("" without one), freed at once. */
std::string describe(HWND window, const char* request, bool* answered = nullptr)
{
    // answered tells an empty answer from no answer, which the returned string alone cannot. The
    // text is copied before rfStgFree takes it back.
    char* text = rfDescribe(window, request);
    if (answered)
        *answered = text != nullptr;
    std::string out = text ? text : "";
    if (text)
        rfStgFree(window, text);
    return out;
}

/* A typed text inside '...' of a Modify statement: the string escapes of the syntax. */
std::string quoted(const char* text)
{
    // A ~ goes before each ~, ' and ": it's becomes 'it~'s' and a~b becomes 'a~~b'. A backslash
    // passes unchanged, so file paths need no other treatment.
    std::string out = "'";
    for (const char* p = text; *p; ++p) {
        if (*p == '~' || *p == '\'' || *p == '"')
            out += '~';
        out += *p;
    }
    return out + "'";
}

RF_PRINT_DIALOG* recordOf(HWND dialog)
{
    // The property holds a movable memory block with the record's address in it. Null before
    // attach and after detach; rfPrintDlgProc then ignores commands.
    HGLOBAL block = static_cast<HGLOBAL>(GetPropA(dialog, kProperty));
    if (!block)
        return nullptr;
    auto* slot = static_cast<RF_PRINT_DIALOG**>(GlobalLock(block));
    RF_PRINT_DIALOG* record = slot ? *slot : nullptr;
    GlobalUnlock(block);
    return record;
}

void attach(HWND dialog, RF_PRINT_DIALOG* record)
{
    // sizeof record is the size of a pointer: the record itself stays on the stack of
    // rfPrintDialog, which outlives the modal dialog. detach frees the block.
    HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE, sizeof record);
    if (!block)
        return;
    if (auto* slot = static_cast<RF_PRINT_DIALOG**>(GlobalLock(block))) {
        *slot = record;
        GlobalUnlock(block);
    }
    SetPropA(dialog, kProperty, block);
}

void detach(HWND dialog)
{
    // Both ways out of the dialog call this before EndDialog, because the window does not free the
    // block behind its property.
    if (HGLOBAL block = static_cast<HGLOBAL>(RemovePropA(dialog, kProperty)))
        GlobalFree(block);
}

void showPrinter(HWND dialog, HWND window)
{
    SetDlgItemTextA(dialog, kPrinterText, describe(window, "rowframe.printer").c_str());
}

void onInitDialog(HWND dialog, RF_PRINT_DIALOG* record)
{
    // First, since every later command finds its record through the property.
    attach(dialog, record);
    // A file name left from an earlier run is dropped at once; rfPrintDialog sets a new one only
    // after a file was chosen. Cancelling leaves it empty.
    rfModifyKeepModified(record, "rowframe.print.filename=''");
    showPrinter(dialog, record->window);
    SetDlgItemTextA(dialog, kCopies, "1");
    CheckRadioButton(dialog, kRangeAll, kRangePages, kRangeAll);
    CheckDlgButton(dialog, kCollate, BST_CHECKED);
    HWND which = GetDlgItem(dialog, kWhichPages);
    // The position in this list becomes print.page.rangeinclude: 0 all, 1 even, 2 odd. The order
    // therefore differs from that of the text ids and has to match pageWanted of the print job.
    for (UINT id : {kAllInRange, kEvenPages, kOddPages})
        SendMessageA(which, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(loadText(id).c_str()));
    SendMessageA(which, CB_SETCURSEL, 0, 0);
    // Only the answer "no" counts as no preview. Without a preview there is no page shown to
    // print, so that button is disabled.
    record->preview = describe(record->window, "rowframe.print.preview") != "no";
    if (!record->preview)
        EnableWindow(GetDlgItem(dialog, kRangeCurrent), FALSE);
    shCenterWindow(dialog);
}

/* The page of the first row on the preview page, as a range text. */
std::string currentPage(HWND window)
{
    // Only the leading number counts, and no answer means row 1. With 41 as first row the request
    // is evaluate('page()', 41), whose answer is the page number as text.
    std::string first = describe(window, "rowframe.firstrowonpage").substr(0, kFirstRowLength);
    long row = first.empty() ? 1 : atol(first.c_str());
    char request[64];
    wsprintfA(request, "evaluate('page()', %ld)", row);
    return describe(window, request);
}

} // namespace

int rfModifyKeepModified(RF_PRINT_DIALOG* record, const char* text)
{
    // The flag has to be read before the Modify, which may change it, and is written back whether
    // or not the text applied. Without an answer nothing is written back.
    bool answered = false;
    const std::string modified = describe(record->window, "rowframe.syntax.modified", &answered);
    char* error = rfModify(record->window, text);
    // Modify answers null on success and an error text otherwise, which the caller frees. A
    // failure to put the flag back does not change the result.
    const int ok = error == nullptr;
    if (error)
        rfStgFree(record->window, error);
    if (answered && !modified.empty()) {
        const std::string back = "rowframe.syntax.modified=" + modified;
        if (char* again = rfModify(record->window, back.c_str()))
            rfStgFree(record->window, again);
    }
    return ok;
}

int rfPrintDlgApply(HWND dialog, RF_PRINT_DIALOG* record)
{
    BOOL read = FALSE;
    // Read without a sign; an empty field or one that is not a number leaves read FALSE and gives
    // one copy.
    UINT copies = GetDlgItemInt(dialog, kCopies, &read, FALSE);
    if (!read)
        copies = 1;
    char text[300];
    wsprintfA(text, "rowframe.print.copies=%d", static_cast<int>(copies));
    rfModifyKeepModified(record, text);
    rfModifyKeepModified(record, IsDlgButtonChecked(dialog, kCollate) == BST_CHECKED ? "rowframe.print.collate=yes"
                                                                                     : "rowframe.print.collate=no");
    // Stays empty for the button of all pages, and is written all the same: that clears a range
    // left from an earlier run.
    std::string range;
    if (IsDlgButtonChecked(dialog, kRangeCurrent) == BST_CHECKED) {
        range = currentPage(record->window);
    } else if (IsDlgButtonChecked(dialog, kRangePages) == BST_CHECKED) {
        // Holds 200 characters and the terminator; GetDlgItemTextA cuts what is longer.
        char typed[kRangeLimit + 1] = {};
        GetDlgItemTextA(dialog, kRangeText, typed, sizeof typed);
        range = typed;
    }
    rfModifyKeepModified(record, ("rowframe.print.page.range=" + quoted(range.c_str())).c_str());
    record->to_file = IsDlgButtonChecked(dialog, kToFile) == BST_CHECKED;
    // CB_GETCURSEL answers -1 without a selection, which is written as 0, all pages.
    const LRESULT which = SendDlgItemMessageA(dialog, kWhichPages, CB_GETCURSEL, 0, 0);
    wsprintfA(text, "rowframe.print.page.rangeinclude=%d", which < 0 ? 0 : static_cast<int>(which));
    rfModifyKeepModified(record, text);
    return 1;
}

INT_PTR CALLBACK rfPrintDlgProc(HWND dialog, UINT message, WPARAM wparam, LPARAM lparam)
{
    switch (message) {
    case WM_INITDIALOG:
        onInitDialog(dialog, reinterpret_cast<RF_PRINT_DIALOG*>(lparam));
        return TRUE;
    case WM_COMMAND: {
        // Controls can send commands while the dialog is being set up, before attach has run;
        // those have no record and end here.
        RF_PRINT_DIALOG* record = recordOf(dialog);
        if (!record)
            return TRUE;
        switch (LOWORD(wparam)) {
        case kPrinterSetup:
            // The setup may change the application's printer, so its name is read again
            // afterwards.
            rfPrintDevice()->appPrinterSetup(dialog);
            showPrinter(dialog, record->window);
            break;
        case kRangeText:
            // Typing a range selects its button, so that rfPrintDlgApply does not pass over the
            // typed text.
            if (HIWORD(wparam) == EN_CHANGE)
                CheckRadioButton(dialog, kRangeAll, kRangePages, kRangePages);
            break;
        case IDOK:
            // The choices are read while the controls and the record are still there; only then
            // are the property removed and the dialog ended.
            if (rfPrintDlgApply(dialog, record)) {
                detach(dialog);
                EndDialog(dialog, 1);
            }
            break;
        case IDCANCEL:
            detach(dialog);
            EndDialog(dialog, 0);
            break;
        default: break;
        }
        return TRUE;
    }
    default: return FALSE;
    }
}

int rfPrintFileDialog(RF_INSTANCE*, HWND owner, char* file)
{
    // The common dialog wants names and patterns separated by zero characters, which a resource
    // text cannot carry: it has tabs instead. The zero pushed behind and the one of c_str() make
    // the double zero that ends the list.
    std::string filter = loadText(kFileFilter);
    for (char& c : filter)
        if (c == '\t')
            c = 0;
    filter.push_back(0);
    const std::string title = loadText(kFileTitle);
    // Empty, so that no name is proposed; the dialog writes the chosen path here.
    char name[kFileNameLength] = {};
    OPENFILENAMEA ofn{};
    ofn.lStructSize = OS_OPENFILENAME_SIZE;
    ofn.hwndOwner = owner;
    ofn.hInstance = rfEngineModule();
    ofn.lpstrFilter = filter.c_str();
    ofn.lpstrFile = name;
    ofn.nMaxFile = sizeof name;
    ofn.lpstrTitle = title.c_str();
    ofn.Flags = OFN_OVERWRITEPROMPT | OFN_HIDEREADONLY | OFN_NOCHANGEDIR | OFN_SHOWHELP | OFN_ENABLEHOOK |
                OFN_PATHMUSTEXIST | OFN_NOREADONLYRETURN;
    ofn.lpfnHook = RF_Print_Filename_Proc;
    // False for a cancelled and for a failed dialog alike; file is then left untouched.
    if (!osFileGetSaveFileName(&ofn) || !name[0])
        return 0;
    lstrcpynA(file, name, kFileNameLength);
    return 1;
}

int rfPrintDialog(RF_INSTANCE* grid, HWND window)
{
    if (!grid || !window)
        return 0;
    // On the stack: QWC_DialogBoxParam returns only when the dialog has ended. to_file is filled
    // by rfPrintDlgApply.
    RF_PRINT_DIALOG record{grid, window, 0, 0};
    const INT_PTR answer = QWC_DialogBoxParam(rfEngineModule(), kPrintDialog, window, rfPrintDlgProc,
                                              reinterpret_cast<LPARAM>(&record));
    if (answer != 1)
        return 0;
    // The file is asked for after the dialog closed. Cancelling here refuses the print, but the
    // other choices were applied at OK and stay.
    if (record.to_file) {
        char file[kFileNameLength] = {};
        if (!rfPrintFileDialog(grid, window, file))
            return 0;
        rfModifyKeepModified(&record, ("rowframe.print.filename=" + quoted(file)).c_str());
    }
    return 1;
}

QW_EXTERN_C_BEGIN

UINT_PTR QWAPI RF_Print_Filename_Proc(HWND dialog, UINT message, WPARAM, LPARAM)
{
    if (message == WM_INITDIALOG)
        shCenterWindow(GetParent(dialog) ? GetParent(dialog) : dialog);
    // 0 leaves the message to the dialog's own handling.
    return 0;
}

QW_EXTERN_C_END
