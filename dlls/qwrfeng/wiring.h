/* qwrfeng's wiring: the one place that fills the hook rows of the grid engine's tables (the calls
 * a lower grid folder makes into a higher one). Process attach calls it; test programs that link
 * the grid's libraries directly call it to get the rows the DLL has. */
#ifndef QW_DLLS_QWRFENG_WIRING_H
#define QW_DLLS_QWRFENG_WIRING_H

#include <windows.h>

namespace qw::qwrfeng {

/* Fills every row whose owner is built; may be called again (it copies the same rows). */
void install_wiring();
/* Process attach: the rows, then the load steps in order (1, or 0 when a required step failed; the
 * steps done are undone then). Detach undoes the steps that succeeded, in reverse. */
int attach(HINSTANCE module);
void detach();

}  // namespace qw::qwrfeng

#endif
