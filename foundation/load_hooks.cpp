// Empty load and unload steps of the parts of the runtime that are not built yet (see
// load_hooks.h); each goes when its owner defines it.
#include "foundation/load_hooks.h"

extern "C" {

int QWAPI QWROI_ProcessAttach(HINSTANCE) { return 1; }
void QWAPI QWROI_ProcessDetach(void) {}
int QWAPI QWE_RegisterClasses(HINSTANCE) { return 1; }
void QWAPI QWE_UnregisterClasses(HINSTANCE) {}
int QWAPI shRegisterSharedClasses(HINSTANCE) { return 1; }
void QWAPI shUnregisterSharedClasses(HINSTANCE) {}
void QWAPI FN_RFEngineFree(void) {}

}  // extern "C"
