/* Window and event layer: start of an application from its launcher, and embedding. */
#ifndef QW_WINDOWS_WINDOWLAYER_H
#define QW_WINDOWS_WINDOWLAYER_H

#include <windows.h>

#include "foundation/qwapi.h"

QW_EXTERN_C_BEGIN

/* Runs the application whose class library is appended to the launcher's own module.
 * Answers the application's exit code, which the launcher returns as the process exit code. */
int QWAPI FN_RunExecutable(HINSTANCE instance, HINSTANCE previous, LPSTR command_line,
                           int show_command, LPCSTR icon_resource, int machine_code);

/* Unload step: frees the grid engine when it was loaded. */
void QWAPI FN_RFEngineFree(void);

QW_EXTERN_C_END

#endif
