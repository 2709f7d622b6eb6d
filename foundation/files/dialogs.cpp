// The common file dialogs with the runtime's fix-ups, and the directory listings of list and combo
// boxes. Relies on the new-shell flag recorded at load (osNewShell).
#include "foundation/foundation.h"
#include "foundation/services.h"
#include "foundation/files/path_chars.h"

#include <windows.h>
#include <commdlg.h>
#include <shlobj.h>

#include <cstring>

namespace {

OS_FILEDIALOG_HOOK volatile g_hook = nullptr;
OS_FOLDERDIALOG_HOOK volatile g_folder_hook = nullptr;
OS_COLORDIALOG_HOOK volatile g_color_hook = nullptr;

// After OK in multi-selection: zero-separated names ending with an empty one, whatever the dialog.
void fix_multi_selection(OPENFILENAMEA* ofn)
{
    if (!(ofn->Flags & OFN_ALLOWMULTISELECT) || !ofn->lpstrFile || ofn->nMaxFile < 2)
        return;
    char* file = ofn->lpstrFile;
    DWORD max = ofn->nMaxFile;
    DWORD length = 0;
    while (length < max && file[length])
        ++length;
    if (length >= max - 1)
        return;
    if (!(ofn->Flags & OFN_EXPLORER)) {
        // The old dialog separates the (short) names with blanks.
        for (DWORD i = 0; i < length; ++i) {
            if (file[i] == ' ')
                file[i] = 0;
        }
        file[length + 1] = 0;
    } else if (ofn->nFileOffset <= length) {
        // One file chosen: the full path alone, which the list form ends with an empty name.
        file[length + 1] = 0;
    }
}

int run_dialog(OPENFILENAMEA* ofn, int save)
{
    if (!ofn)
        return 0;
    if (osNewShell)
        ofn->Flags |= OFN_EXPLORER;
    OS_FILEDIALOG_HOOK hook = g_hook;
    int ok = hook ? hook(ofn, save) : (save ? GetSaveFileNameA(ofn) : GetOpenFileNameA(ofn));
    if (ok)
        fix_multi_selection(ofn);
    return ok;
}

bool is_sep(char c) { return c == '\\' || c == '/'; }

int dir_list(HWND parent, char* path, int list_id, int static_id, unsigned int attributes, bool combo)
{
    if (!path)
        return 0;
    char folder[MAX_PATH] = "";
    char pattern[MAX_PATH] = "*.*";
    size_t n = strlen(path);
    if (n >= MAX_PATH)
        return 0;
    DWORD a = n ? GetFileAttributesA(path) : INVALID_FILE_ATTRIBUTES;
    if (a != INVALID_FILE_ATTRIBUTES && (a & FILE_ATTRIBUTE_DIRECTORY)) {
        strcpy(folder, path);
    } else {
        // Behind the last separator or drive colon (never a trail byte of a double-byte character).
        const char* last = qw::files::last_char(path, [](char c) { return is_sep(c) || c == ':'; });
        size_t cut = last ? (size_t)(last - path) + 1 : 0;
        // The folder keeps its separator only when it is a root ("\", "C:\") or a drive ("C:").
        size_t keep = cut;
        if (cut > 0 && is_sep(path[cut - 1]) && !(cut == 1 || (cut == 3 && path[1] == ':')))
            keep = cut - 1;
        memcpy(folder, path, keep);
        folder[keep] = 0;
        if (path[cut])
            strcpy(pattern, path + cut);
    }
    if (folder[0] && !SetCurrentDirectoryA(folder))
        return 0;
    if (static_id) {
        char current[MAX_PATH];
        if (GetCurrentDirectoryA(sizeof current, current))
            SetDlgItemTextA(parent, static_id, current);
    }
    strcpy(path, pattern);
    if (list_id) {
        HWND list = GetDlgItem(parent, list_id);
        if (!list)
            return 0;
        SendMessageA(list, combo ? CB_RESETCONTENT : LB_RESETCONTENT, 0, 0);
        SendMessageA(list, combo ? CB_DIR : LB_DIR, attributes, reinterpret_cast<LPARAM>(pattern));
    }
    return 1;
}

}  // namespace

QW_EXTERN_C int QWAPI osFileGetOpenFileName(OPENFILENAMEA* ofn) { return run_dialog(ofn, 0); }
QW_EXTERN_C int QWAPI osFileGetSaveFileName(OPENFILENAMEA* ofn) { return run_dialog(ofn, 1); }

QW_EXTERN_C OS_FILEDIALOG_HOOK QWAPI osSetFileDialogHook(OS_FILEDIALOG_HOOK hook)
{
    OS_FILEDIALOG_HOOK previous = g_hook;
    g_hook = hook;
    return previous;
}

QW_EXTERN_C int QWAPI osBrowseForFolder(BROWSEINFOA* info, char* path)
{
    if (!info || !path)
        return 0;
    if (OS_FOLDERDIALOG_HOOK hook = g_folder_hook)
        return hook(info, path);
    LPITEMIDLIST item = SHBrowseForFolderA(info);
    if (!item)
        return 0;
    path[0] = 0;
    const BOOL has_path = SHGetPathFromIDListA(item, path);
    IMalloc* shell_allocator = nullptr;
    if (SUCCEEDED(SHGetMalloc(&shell_allocator)) && shell_allocator) {
        shell_allocator->Free(item);
        shell_allocator->Release();
    }
    if (!has_path) {
        path[0] = 0;
        return -1;
    }
    return 1;
}

QW_EXTERN_C OS_FOLDERDIALOG_HOOK QWAPI osSetFolderDialogHook(OS_FOLDERDIALOG_HOOK hook)
{
    OS_FOLDERDIALOG_HOOK previous = g_folder_hook;
    g_folder_hook = hook;
    return previous;
}

QW_EXTERN_C int QWAPI osChooseColor(CHOOSECOLORA* choose)
{
    if (!choose)
        return 0;
    if (OS_COLORDIALOG_HOOK hook = g_color_hook)
        return hook(choose);
    return ChooseColorA(choose);
}

QW_EXTERN_C OS_COLORDIALOG_HOOK QWAPI osSetColorDialogHook(OS_COLORDIALOG_HOOK hook)
{
    OS_COLORDIALOG_HOOK previous = g_color_hook;
    g_color_hook = hook;
    return previous;
}

QW_EXTERN_C int QWAPI osDlgDirList(HWND parent, char* path, int list_id, int static_id, unsigned int attributes)
{
    return dir_list(parent, path, list_id, static_id, attributes, false);
}

QW_EXTERN_C int QWAPI osDlgDirListComboBox(HWND parent, char* path, int list_id, int static_id,
                                           unsigned int attributes)
{
    return dir_list(parent, path, list_id, static_id, attributes, true);
}
