/* Stand-in of the window-side helper that centres a window over its parent, until the window
 * helpers are built: the window stays where it is. */
#include "foundation/drawing.h"

QW_EXTERN_C void QWAPI shCenterWindow(HWND) {}
