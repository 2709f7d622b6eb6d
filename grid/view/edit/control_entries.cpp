/* The control-style entries that callers of the engine's export list may still bind to: they
 * take their arguments as declared and answer constants (0, and 1 for the dialog procedure). */
#include "grid/view/view.h"

QW_EXTERN_C short QWAPI rfControlFlags(long, long, long) { return 0; }

QW_EXTERN_C long QWAPI rfControlInfo(void) { return 0; }

QW_EXTERN_C long QWAPI rfControlStyle(long, long, long, long) { return 0; }

QW_EXTERN_C INT_PTR QWAPI rfControlStyleDlgProc(HWND, UINT, WPARAM, LPARAM) { return 1; }
