/* The common file dialogs, the folder browser, the colour dialog and the directory listings of
 * list and combo boxes; each dialog has a hook that tests set so that no dialog appears. */
#ifndef QW_FOUNDATION_FILES_DIALOGS_H
#define QW_FOUNDATION_FILES_DIALOGS_H

#include <windows.h>
#include <commdlg.h>
#include <shlobj.h>
#include "foundation/qwapi.h"

QW_EXTERN_C_BEGIN

#define OS_OPENFILENAME_SIZE 76   /* the classic record (OPENFILENAME_SIZE_VERSION_400A) */

/* The open and save dialogs for a classic record: OFN_EXPLORER is added when osNewShell is set.
 * After OK with OFN_ALLOWMULTISELECT the names are always zero-separated and end with an empty
 * name (the old dialog's blank-separated list is rewritten). Non-zero when the user pressed OK. */
int QWAPI osFileGetOpenFileName(OPENFILENAMEA* ofn);
int QWAPI osFileGetSaveFileName(OPENFILENAMEA* ofn);
/* Runs in place of the system dialogs when set (tests set one so no dialog appears): it gets the
 * record as the dialog would and answers as the dialog would. Answers the previous hook. */
typedef int(QWAPI* OS_FILEDIALOG_HOOK)(OPENFILENAMEA* ofn, int save);
OS_FILEDIALOG_HOOK QWAPI osSetFileDialogHook(OS_FILEDIALOG_HOOK hook);

/* The shell's folder browser (SHBrowseForFolderA) for the record: the chosen item's file-system
 * path goes into path (MAX_PATH bytes, emptied first). 1 chosen with a path, 0 cancelled (path
 * untouched), -1 chosen but the item has no file-system path (path empty). The item list is freed
 * with the shell's allocator. */
int QWAPI osBrowseForFolder(BROWSEINFOA* info, char* path);
/* Runs in place of the browser when set (tests): answers as osBrowseForFolder does, writing path. */
typedef int(QWAPI* OS_FOLDERDIALOG_HOOK)(BROWSEINFOA* info, char* path);
OS_FOLDERDIALOG_HOOK QWAPI osSetFolderDialogHook(OS_FOLDERDIALOG_HOOK hook);

/* The colour dialog (ChooseColorA): non-zero when the user confirmed. */
int QWAPI osChooseColor(CHOOSECOLORA* choose);
/* Runs in place of the colour dialog when set (tests): answers as the dialog would. */
typedef int(QWAPI* OS_COLORDIALOG_HOOK)(CHOOSECOLORA* choose);
OS_COLORDIALOG_HOOK QWAPI osSetColorDialogHook(OS_COLORDIALOG_HOOK hook);

/* Make the folder of path current (0 when it cannot be), write the current folder into the
 * control static_id (when not 0), write the file pattern back into path ("*.*" when it names
 * none), then empty the list box (combo box) list_id (when not 0) and fill it with the matching
 * entries of the attribute bits (DDL_*). Non-zero on success. */
int QWAPI osDlgDirList(HWND parent, char* path, int list_id, int static_id, unsigned int attributes);
int QWAPI osDlgDirListComboBox(HWND parent, char* path, int list_id, int static_id, unsigned int attributes);

QW_EXTERN_C_END

#endif
