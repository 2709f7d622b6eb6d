/* The axis pages and the text page, so far only their frame: each keeps its page state from
 * WM_INITDIALOG to WM_DESTROY, finishes an apply as every page does and asks for its help; their
 * controls and what they edit are still to come. */
#include "graph/dialogs/dialogs.h"

namespace qw::graph {

namespace {

INT_PTR framePage(HWND page, UINT message, LPARAM lparam, long help_id)
{
    if (message == WM_INITDIALOG) {
        const auto* description = reinterpret_cast<const QWPROPSHEETPAGE*>(lparam);
        const auto* param = reinterpret_cast<const BGR_PAGE_PARAM*>(description ? description->lParam : 0);
        if (!param || !param->working_copy || !pageStateNew(page, param))
            EndDialog(page, -1);
        return TRUE;
    }
    BGR_PAGE_STATE* state = pageState(page);
    if (!state)
        return FALSE;
    if (message == WM_DESTROY) {
        pageStateFree(page);
        return FALSE;
    }
    if (message != WM_NOTIFY)
        return FALSE;
    const auto* header = reinterpret_cast<const NMHDR*>(lparam);
    switch (static_cast<int>(header->code)) {
    case -202:
        finishApply(page, state);
        break;
    case -205:
        showDialogHelp(state, help_id);
        break;
    default:
        return FALSE;
    }
    SetWindowLongPtrA(page, DWLP_MSGRESULT, 0);
    return TRUE;
}

} // namespace

} // namespace qw::graph

QW_EXTERN_C INT_PTR QWAPI QWBGraphAXDlgProc(HWND page, UINT message, WPARAM, LPARAM lparam)
{
    try {
        return qw::graph::framePage(page, message, lparam, kHelpAxisPage);
    } catch (...) {
        return FALSE;
    }
}

QW_EXTERN_C INT_PTR QWAPI QWBGraphTextDlgProc(HWND page, UINT message, WPARAM, LPARAM lparam)
{
    try {
        return qw::graph::framePage(page, message, lparam, kHelpTextPage);
    } catch (...) {
        return FALSE;
    }
}
