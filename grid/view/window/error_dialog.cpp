/* The grid's error dialog (dialog 11 of the engine's resources): a text of up to 100 characters in
 * the static text, a longer one in the scrolling edit control, the grid's message title as the
 * caption; the first pop-up ancestor of the grid is disabled while it runs. Relies on the engine's
 * resources and the foundation's window helpers. */
#include <string.h>
#include "foundation/foundation.h"
#include "grid/data/data.h"
#include "grid/view/view.h"

namespace {

constexpr int kErrorDialog = 11;
constexpr int kLongText = 110;
constexpr int kShortText = 111;
constexpr size_t kShortMax = 100;
constexpr uint32_t kView2NoDialogs = 0x80;

/* What the dialog is given: the grid and its text. */
struct MessageRequest {
    RF_INSTANCE* grid;
    const char* text;
};

} // namespace

QW_EXTERN_C INT_PTR QWAPI rfMessageBoxDlgProc(HWND dialog, UINT message, WPARAM wparam, LPARAM lparam)
{
    try {
        if (message == WM_INITDIALOG) {
            auto* request = reinterpret_cast<MessageRequest*>(lparam);
            const char* text = request && request->text ? request->text : "";
            bool long_text = strlen(text) > kShortMax;
            SetDlgItemTextA(dialog, long_text ? kLongText : kShortText, text);
            ShowWindow(GetDlgItem(dialog, long_text ? kShortText : kLongText), SW_HIDE);
            if (request && request->grid && request->grid->message_title)
                SetWindowTextA(dialog, request->grid->message_title);
            shCenterWindow(dialog);
            return 1;
        }
        if (message == WM_COMMAND) {
            if (LOWORD(wparam) == IDOK)
                EndDialog(dialog, 1);
            return 1;
        }
    } catch (...) {
    }
    return 0;
}

void rfShowErrorDialog(RF_INSTANCE* inst, const char* text)
{
    if (!inst || (inst->view_flags2 & kView2NoDialogs) || ((inst->style_flags & RF_WSF_WINDOWLESS) && !inst->hwnd))
        return;
    HCURSOR previous = SetCursor(LoadCursorA(nullptr, IDC_WAIT));
    HWND popup = inst->hwnd ? rfTopLevelParent(inst->hwnd, 1) : nullptr;
    HWND owner = inst->hwnd ? rfTopLevelParent(inst->hwnd, 0) : nullptr;
    bool disabled = popup && IsWindowEnabled(popup);
    if (disabled)
        EnableWindow(popup, FALSE);
    MessageRequest request{inst, text};
    DialogBoxParamA(rfEngineModule(), MAKEINTRESOURCEA(kErrorDialog), owner, rfMessageBoxDlgProc,
                    reinterpret_cast<LPARAM>(&request));
    if (disabled)
        EnableWindow(popup, TRUE);
    SetCursor(previous);
}
