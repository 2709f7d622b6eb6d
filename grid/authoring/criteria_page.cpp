/* The criteria page of a host's property sheet: the prompt for criteria's criteria grid on a page
 * among the host's others. The host's page record comes as the lParam of the page and stays
 * attached to the page window; the page is built when it is first shown (again when the host
 * asks for it), takes the criteria when the sheet applies them or the user leaves the page, and
 * hands them to the host through rfInvokeCriteriaUpdate. Relies on the prompt for criteria's
 * grid building and OK step (criteria_dialog.cpp) and the platform's sheet helpers. */
#include <windows.h>
#include <prsht.h>
#include "controls/controls.h"
#include "foundation/foundation.h"
#include "grid/authoring/dialogs.h"
#include "grid/data/data.h"

using namespace qw::grid::authoring;

namespace {

constexpr UINT kUnchanged = WM_USER + 109; /* PSM_UNCHANGED */
enum : int { kCriteriaGrid = 111 };
enum : int { kNotifyToOk = 0x900, kNotifyToCancel = 0x901, kNotifyAccept = 0x904 };
constexpr char kHelpLibrary[] = "qwsys90.dll";
constexpr char kHelpEntry[] = "QW_HelpForDialogEx";
constexpr long kHelpCommand = 200;
typedef void(QWAPI* HelpEntry)(LONG_PTR context, long command);

HWND sheetOf(HWND page) { return GetParent(page); }
void unchanged(HWND page) { SendMessageA(sheetOf(page), kUnchanged, reinterpret_cast<WPARAM>(page), 0); }

/* The page's message result for a notification. */
INT_PTR result(HWND page, LONG value)
{
    SetWindowLongA(page, DWLP_MSGRESULT, value);
    return TRUE;
}

void freeRun(RF_CRIT_PAGE* record)
{
    if (!record || !record->dialog)
        return;
    RF_QRY_DIALOG* run = record->dialog;
    if (run->result && rfIsInstance(run->grid))
        qwstg_fee(run->grid->stg, run->result);
    delete run;
    record->dialog = nullptr;
}

/* Builds the page (again): its run record when it has none, then the criteria grid. */
void build(HWND page, RF_CRIT_PAGE* record)
{
    RF_INSTANCE* grid = record->grid ? rfInstanceFromWindow(record->grid) : nullptr;
    record->flags = static_cast<uint8_t>((record->flags | RF_CRIT_PAGE_BUILT) & ~RF_CRIT_PAGE_REBUILD);
    if (!grid)
        return;
    if (!record->dialog) {
        auto* run = new RF_QRY_DIALOG{};
        run->grid = grid;
        run->select = record->select;
        run->parent_names = record->parent_names;
        run->arguments = record->arguments;
        record->dialog = run;
        if (record->parent_names && record->criteria && *record->criteria) {
            qwstg_fee(grid->stg, grid->criteria_data);
            grid->criteria_data = qwstg_strdup(grid->stg, *record->criteria, grid->stg_pool);
        }
    }
    rfCriteriaGridBuild(page, record->dialog);
    unchanged(page);
}

/* PSN_KILLACTIVE and PSN_APPLY: the criteria taken when Apply is enabled or none were applied
 * yet; 1 keeps the page. */
LONG takeCriteria(HWND page, RF_CRIT_PAGE* record, UINT code)
{
    const bool apply_enabled = QWPropSheet_IsApplyEnabled(page) != 0;
    if (!IsWindowVisible(sheetOf(page)) || !record->dialog ||
        (!apply_enabled && (record->flags & RF_CRIT_PAGE_APPLIED)))
        return 0;
    RF_QRY_DIALOG* run = record->dialog;
    if (run->result) {
        qwstg_fee(run->grid->stg, run->result);
        run->result = nullptr;
    }
    if (!rfCriteriaAccept(page, run))
        return 1;
    if (code == PSN_APPLY && apply_enabled) {
        if (record->apply)
            record->apply(record);
        unchanged(page);
    }
    return 0;
}

void help(const RF_CRIT_PAGE* record)
{
    HMODULE library = os_open_companion(kHelpLibrary);
    if (!library)
        return;
    if (auto entry = reinterpret_cast<HelpEntry>(reinterpret_cast<void*>(GetProcAddress(library, kHelpEntry))))
        entry(record->help_context, kHelpCommand);
    FreeLibrary(library);
}

INT_PTR onNotify(HWND page, RF_CRIT_PAGE* record, const NMHDR* header)
{
    switch (header->code) {
    case PSN_HELP:
        help(record);
        return TRUE;
    case PSN_KILLACTIVE:
    case PSN_APPLY:
        return result(page, takeCriteria(page, record, header->code));
    case PSN_SETACTIVE:
        if (!(record->flags & RF_CRIT_PAGE_BUILT) || (record->flags & RF_CRIT_PAGE_REBUILD))
            build(page, record);
        if (!QWPropSheet_IsApplyEnabled(page))
            unchanged(page);
        return result(page, 0);
    default:
        return FALSE;
    }
}

void onCommand(HWND page, RF_CRIT_PAGE* record, WPARAM wparam, LPARAM lparam)
{
    QWPropSheet_ChangeFilter(page, WM_COMMAND, wparam, lparam);
    if (LOWORD(wparam) != kCriteriaGrid)
        return;
    HWND sheet = sheetOf(page);
    switch (HIWORD(wparam)) {
    case kNotifyToOk:
        SetFocus(GetDlgItem(sheet, IDOK));
        return;
    case kNotifyToCancel:
        SetFocus(GetDlgItem(sheet, IDCANCEL));
        return;
    case kNotifyAccept:
        if (record->dialog && record->dialog->criteria)
            rfSetRC(record->dialog->criteria, 1, nullptr);
        PostMessageA(sheet, WM_COMMAND, IDOK, 0);
        return;
    default:
        return;
    }
}

INT_PTR pageMessage(HWND page, UINT message, WPARAM wparam, LPARAM lparam, RF_CRIT_PAGE* record)
{
    switch (message) {
    case WM_INITDIALOG: {
        const auto* psp = reinterpret_cast<const QWPROPSHEETPAGE*>(lparam);
        record = psp ? reinterpret_cast<RF_CRIT_PAGE*>(psp->lParam) : nullptr;
        if (!record)
            return TRUE;
        shPropSet(page, record);
        build(page, record);
        return FALSE; /* the focus went to the criteria grid */
    }
    case WM_NOTIFY:
        return record ? onNotify(page, record, reinterpret_cast<const NMHDR*>(lparam)) : FALSE;
    case WM_COMMAND:
        if (record)
            onCommand(page, record, wparam, lparam);
        return TRUE;
    case WM_CTLCOLORDLG:
    case WM_CTLCOLORSTATIC:
        return buttonFaceColour(reinterpret_cast<HDC>(wparam));
    case WM_NCDESTROY:
        /* the run and its criteria grid go with the page; the host's record stays */
        freeRun(record);
        return FALSE;
    default:
        return FALSE;
    }
}

} // namespace

QW_EXTERN_C INT_PTR QWAPI RF_MTXcritDlgProc(HWND page, UINT message, WPARAM wparam, LPARAM lparam)
{
    try {
        auto* record = message == WM_INITDIALOG ? nullptr : static_cast<RF_CRIT_PAGE*>(shPropGet(page));
        const INT_PTR answer = pageMessage(page, message, wparam, lparam, record);
        if (message != WM_INITDIALOG && record)
            shPropRelease(page, message);
        return answer;
    } catch (...) {
        return FALSE;
    }
}

QW_EXTERN_C void QWAPI rfInvokeCriteriaUpdate(RF_CRIT_PAGE* page)
{
    try {
        RF_INSTANCE* grid = page && page->grid ? rfInstanceFromWindow(page->grid) : nullptr;
        if (!grid)
            return;
        if (page->criteria) {
            qwstg_fee(page->stg, *page->criteria);
            *page->criteria = grid->criteria_data ? qwstg_strdup(page->stg, grid->criteria_data, page->pool)
                                                  : nullptr;
        }
        page->flags |= RF_CRIT_PAGE_APPLIED;
    } catch (...) {
    }
}
