/* The load and unload steps of the custom controls, until controls/ defines them in its own front
 * door (its registration is being built): the last of the load steps whose owner is not there
 * yet. Every other load step is declared by its owner's front door. */
#ifndef QW_FOUNDATION_LOAD_HOOKS_H
#define QW_FOUNDATION_LOAD_HOOKS_H

#include <windows.h>
#include "foundation/qwapi.h"

QW_EXTERN_C_BEGIN

/* Custom controls: loads the common-controls library and registers the classes; the unregistration
 * frees the library again. */
int QWAPI shRegisterSharedClasses(HINSTANCE module);
void QWAPI shUnregisterSharedClasses(HINSTANCE module);

QW_EXTERN_C_END

#endif
