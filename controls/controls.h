/* Front door of the custom controls: the platform's own window classes and their registration,
 * the three-dimensional look with its check pictures, the image list, the tooltip, the font lists
 * and font substitution, and the edit selection functions. Every entry is an undecorated __stdcall
 * export of qwcore unless it says otherwise. */
#ifndef QW_CONTROLS_CONTROLS_H
#define QW_CONTROLS_CONTROLS_H

#include <windows.h>
#include "foundation/qwapi.h"

QW_EXTERN_C_BEGIN

/* ---- class registration -------------------------------------------------------------------- */

/* Records the module instance and the new-shell flag, binds the common-controls library, then
 * registers every custom window class; answers the tab container's registration (1 or 0). A
 * second call finds the classes registered and answers 1. */
int QWAPI QWC_RegisterAllClasses(HINSTANCE module);
/* Unregisters the classes, frees the common-controls library, deletes the tab container's brush. */
void QWAPI QWC_UnregisterAllClasses(void);
/* The load step of qwcore (attach and detach): the one call of the two above. */
int QWAPI shRegisterSharedClasses(HINSTANCE module);
void QWAPI shUnregisterSharedClasses(HINSTANCE module);

/* The class names of the controls registered here. */
#define QW_TOOLTIP_CLASS "QWTooltips16_90"
#define QW_TAB_CONTAINER_CLASS "QWTabCtrl90"

QW_EXTERN_C_END

#endif
