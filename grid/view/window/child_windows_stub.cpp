/* Stand-ins of the window procedures of the drop-down list and static children, until their
 * owners land: default processing. */
#include "grid/data/data.h"
#include "grid/view/view.h"

QW_EXTERN_C LRESULT QWAPI rfWinProcListbox(HWND window, UINT message, WPARAM wparam, LPARAM lparam)
{
    return DefWindowProcA(window, message, wparam, lparam);
}

QW_EXTERN_C LRESULT QWAPI rfWinProcStatic(HWND window, UINT message, WPARAM wparam, LPARAM lparam)
{
    return DefWindowProcA(window, message, wparam, lparam);
}
