// Empty load and unload steps of the custom controls (see load_hooks.h); they go when
// controls/ defines them.
#include "foundation/load_hooks.h"

extern "C" {

int QWAPI shRegisterSharedClasses(HINSTANCE) { return 1; }
void QWAPI shUnregisterSharedClasses(HINSTANCE) {}

}  // extern "C"
