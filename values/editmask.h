/* Front door of the edit masks (values/editmask/): the window class "QWEDIT90" with its spin
 * control and the edit-mask engine. Every entry is an undecorated __stdcall function of qwcore. */
#ifndef QW_VALUES_EDITMASK_H
#define QW_VALUES_EDITMASK_H

#include <windows.h>

#include "foundation/qwapi.h"

QW_EXTERN_C_BEGIN

/* Load step: registers the class "QWEDIT90" with its spin control (0 when it could not). */
int QWAPI QWE_RegisterClasses(HINSTANCE module);
/* Unload step: unregisters them again. */
void QWAPI QWE_UnregisterClasses(HINSTANCE module);

QW_EXTERN_C_END

#endif
