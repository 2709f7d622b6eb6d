/* The load and unload steps of qwcore that belong to later parts of the runtime: OLE globals,
 * window classes of the edit mask and the custom controls, and the grid engine's release. Until
 * their owners provide them, foundation/load_hooks.cpp defines them empty; each owner then takes
 * over the declaration and definition of its own hooks and removes them from here. */
#ifndef QW_FOUNDATION_LOAD_HOOKS_H
#define QW_FOUNDATION_LOAD_HOOKS_H

#include <windows.h>
#include "foundation/qwapi.h"

QW_EXTERN_C_BEGIN

/* OLE and COM: the OLE globals at load (0 stops the load), their teardown at unload. */
int QWAPI QWROI_ProcessAttach(HINSTANCE module);
void QWAPI QWROI_ProcessDetach(void);
/* Edit masks: the class "QWEDIT90" with its spin control. */
int QWAPI QWE_RegisterClasses(HINSTANCE module);
void QWAPI QWE_UnregisterClasses(HINSTANCE module);
/* Custom controls: loads the common-controls library and registers the classes; the unregistration
 * frees the library again. */
int QWAPI shRegisterSharedClasses(HINSTANCE module);
void QWAPI shUnregisterSharedClasses(HINSTANCE module);
/* Window layer: frees the grid engine when it was loaded. */
void QWAPI FN_RFEngineFree(void);

QW_EXTERN_C_END

#endif
