/* The prompt for the file a graph's data is saved to: the system's save-file dialog over the
 * "Save Graph As" template, whose "Header&s" box chooses whether column headers are written. The
 * caller's request comes back with the chosen path, the chosen filter (1-based) and the headers
 * flag only when the user confirmed. */
#include "graph/dialogs/dialogs.h"

#include <commdlg.h>

#include <cstring>
#include <string>

#include "graph/graph.h"

namespace qw::graph {

namespace {

constexpr int kHeadersBox = 2002;
constexpr UINT kPromptTemplate = 2000;

/* A copy of a string resource in the request's storage (null when it is missing). */
char* loadCopy(const BGR_DATAFILE_REQUEST& request, UINT id)
{
    std::string text = loadText(id);
    return text.empty() ? nullptr : qwstg_strdup(request.storage, text.c_str(), request.pool);
}

} // namespace

void centerWindow(HWND window)
{
    RECT r{};
    GetWindowRect(window, &r);
    int width = r.right - r.left;
    int height = r.bottom - r.top;
    SetWindowPos(window, nullptr, (GetSystemMetrics(SM_CXSCREEN) - width) / 2,
                 (GetSystemMetrics(SM_CYSCREEN) - height) / 2, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOREDRAW);
}

long promptDataFile(HWND owner, BGR_DATAFILE_REQUEST* request, UINT title_id, UINT filter_id)
{
    BGR_DATAFILE_REQUEST copy = *request;
    copy.file_name[sizeof copy.file_name - 1] = '\0';
    auto* dialog = static_cast<OPENFILENAMEA*>(qwstg_alc(copy.storage, sizeof(OPENFILENAMEA), copy.pool));
    if (!dialog)
        return -3;
    std::memset(dialog, 0, sizeof *dialog);
    char* title = nullptr;
    char* filter = nullptr;
    auto release = [&] {
        qwstg_fee(copy.storage, title);
        qwstg_fee(copy.storage, filter);
        qwstg_fee(copy.storage, dialog);
    };
    if (title_id != 0 && !(title = loadCopy(copy, title_id))) {
        release();
        return -4;
    }
    if (filter_id != 0) {
        if (!(filter = loadCopy(copy, filter_id))) {
            release();
            return -5;
        }
        /* the list's last character separates its pairs and ends it */
        size_t n = std::strlen(filter);
        char separator = filter[n - 1];
        for (size_t i = 0; i < n; ++i)
            if (filter[i] == separator)
                filter[i] = '\0';
    }
    dialog->lStructSize = sizeof(OPENFILENAMEA);
    dialog->hwndOwner = owner;
    dialog->hInstance = bgrModule();
    dialog->lpstrFilter = filter;
    dialog->lpstrFile = copy.file_name;
    dialog->nMaxFile = sizeof copy.file_name;
    dialog->nFilterIndex = 2;
    dialog->lpstrTitle = title;
    dialog->Flags = 0x8866;
    dialog->lCustData = reinterpret_cast<LPARAM>(&copy);
    dialog->lpfnHook = reinterpret_cast<LPOFNHOOKPROC>(bgrDataFileHook);
    dialog->lpTemplateName = MAKEINTRESOURCEA(kPromptTemplate);
    if (!GetSaveFileNameA(dialog)) {
        CommDlgExtendedError();
        release();
        return -1;
    }
    copy.file_type = static_cast<int32_t>(dialog->nFilterIndex);
    *request = copy;
    release();
    return 0;
}

} // namespace qw::graph

QW_EXTERN_C UINT_PTR QWAPI bgrDataFileHook(HWND dialog, UINT message, WPARAM wparam, LPARAM lparam)
{
    if (message == WM_INITDIALOG) {
        const auto* record = reinterpret_cast<const OPENFILENAMEA*>(lparam);
        auto* request = record ? reinterpret_cast<BGR_DATAFILE_REQUEST*>(record->lCustData) : nullptr;
        if (!request) {
            EndDialog(dialog, -1);
            return 1;
        }
        SetWindowLongPtrA(dialog, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(request));
        if (request->headers)
            CheckDlgButton(dialog, 2002, BST_CHECKED);
        qw::graph::centerWindow(dialog);
        return 0;
    }
    if (message == WM_COMMAND && LOWORD(wparam) == 2002) {
        auto* request = reinterpret_cast<BGR_DATAFILE_REQUEST*>(GetWindowLongPtrA(dialog, GWLP_USERDATA));
        if (request)
            request->headers = IsDlgButtonChecked(dialog, 2002) == BST_CHECKED ? 1 : 0;
    }
    return 0;
}
