// Stand-in of the edit masks' window classes until the edit-mask engine is built: no class is
// registered, and the load goes on. Replaced in place by the edit masks' own registration.
#include "values/editmask.h"

extern "C" {

int QWAPI QWE_RegisterClasses(HINSTANCE) { return 1; }
void QWAPI QWE_UnregisterClasses(HINSTANCE) {}

}  // extern "C"
