/* Stand-ins of the window procedures of the drop-down list and static children and of the
 * rich-text grid window, until their Parts land: default processing, and the rich-text grid torn
 * down with its window. Relies on the rows' window-to-instance test. */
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

QW_EXTERN_C LRESULT QWAPI rfrte_WndProc(HWND window, UINT message, WPARAM wparam, LPARAM lparam)
{
    try {
        if (message == WM_DESTROY)
            if (RF_INSTANCE* inst = rfInstanceFromWindow(window))
                rfOnDestroy(inst);
    } catch (...) {
    }
    return DefWindowProcA(window, message, wparam, lparam);
}
