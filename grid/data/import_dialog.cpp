/* The hook of the open-file dialog an import shows when no file is named: it centres the dialog on
 * its owner, paints it in the button-face colour and answers Help with the grid's help on its
 * topic ("external data sources" unless the grid names another). Its state is a movable global
 * block kept in the window property "PIMPORTDLG". */
#include <windows.h>
#include <commdlg.h>
#include "grid/data/data.h"
#include "grid/data/hooks.h"

namespace {

constexpr char kProperty[] = "PIMPORTDLG";
constexpr char kDefaultTopic[] = "external data sources";
/* The Help button of the open-file dialog. */
constexpr WORD kHelpCommand = 1038;

struct ImportDialog {
    RF_INSTANCE* grid;
    HBRUSH brush;
};

HGLOBAL blockOf(HWND dialog) { return static_cast<HGLOBAL>(GetPropA(dialog, kProperty)); }

void centerOnOwner(HWND window)
{
    HWND owner = GetWindow(window, GW_OWNER);
    RECT area, self;
    if (!owner || !GetWindowRect(owner, &area))
        SystemParametersInfoA(SPI_GETWORKAREA, 0, &area, 0);
    GetWindowRect(window, &self);
    int w = self.right - self.left, h = self.bottom - self.top;
    SetWindowPos(window, nullptr, area.left + (area.right - area.left - w) / 2, area.top + (area.bottom - area.top - h) / 2,
                 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
}

void release(HWND dialog)
{
    HGLOBAL block = blockOf(dialog);
    if (!block)
        return;
    if (auto* d = static_cast<ImportDialog*>(GlobalLock(block))) {
        DeleteObject(d->brush);
        GlobalUnlock(block);
    }
    RemovePropA(dialog, kProperty);
    GlobalFree(block);
}

void help(ImportDialog* d)
{
    RF_INSTANCE* g = d->grid;
    if (!rfIsInstance(g))
        return;
    if (!g->help_typeid || !*g->help_typeid) {
        qwstg_fee(g->stg, g->help_typeid);
        g->help_typeid = qwstg_strdup(g->stg, kDefaultTopic, g->stg_pool);
    }
    if (rfDataHooks().dialog_help)
        rfDataHooks().dialog_help(g, g->help_typeid);
}

} // namespace

INT_PTR QWAPI RF_ImportDlgProc(HWND dialog, UINT message, WPARAM wparam, LPARAM lparam)
{
    try {
        if (message == WM_INITDIALOG) {
            HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, sizeof(ImportDialog));
            auto* d = block ? static_cast<ImportDialog*>(GlobalLock(block)) : nullptr;
            if (!d)
                return 0;
            const auto* request = reinterpret_cast<const OPENFILENAMEA*>(lparam);
            d->grid = request ? reinterpret_cast<RF_INSTANCE*>(request->lCustData) : nullptr;
            d->brush = CreateSolidBrush(GetSysColor(COLOR_BTNFACE));
            GlobalUnlock(block);
            SetPropA(dialog, kProperty, block);
            centerOnOwner(dialog);
            return 0;
        }
        HGLOBAL block = blockOf(dialog);
        if (!block)
            return message == WM_DESTROY || message == WM_NOTIFY ? 1 : 0;
        auto* d = static_cast<ImportDialog*>(GlobalLock(block));
        if (!d)
            return 0;
        INT_PTR answer = 0;
        HBRUSH brush = d->brush;
        switch (message) {
        case WM_NOTIFY:
            if (lparam && reinterpret_cast<const NMHDR*>(lparam)->code == static_cast<UINT>(CDN_HELP))
                help(d);
            answer = reinterpret_cast<INT_PTR>(brush);
            break;
        case WM_COMMAND:
            if (LOWORD(wparam) == kHelpCommand)
                help(d);
            break;
        case WM_CTLCOLORDLG:
        case WM_CTLCOLORSTATIC:
            SetBkColor(reinterpret_cast<HDC>(wparam), GetSysColor(COLOR_BTNFACE));
            answer = reinterpret_cast<INT_PTR>(brush);
            break;
        case WM_DESTROY: answer = 1; break;
        default: break;
        }
        GlobalUnlock(block);
        /* OK, Cancel and the end of the dialog give the block back */
        if ((message == WM_COMMAND && (LOWORD(wparam) == IDOK || LOWORD(wparam) == IDCANCEL)) || message == WM_DESTROY)
            release(dialog);
        return answer;
    } catch (...) {
        return 0;
    }
}
