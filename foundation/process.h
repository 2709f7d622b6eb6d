/* Process-wide state of the runtime library set at load: the module instance, the new-shell flag,
 * and the steps of the library's load and unload routine that belong to the runtime foundation. */
#ifndef QW_FOUNDATION_PROCESS_H
#define QW_FOUNDATION_PROCESS_H

#include <windows.h>
#include "foundation/qwapi.h"

QW_EXTERN_C_BEGIN

/* 1 when the major version of Windows is 4 or more (set at load, and again by the custom controls'
 * registration). */
extern int osNewShell;

/* The instance of the library (qwcore), or of the executable when the library was not loaded. */
HINSTANCE QWAPI os_get_instance(void);

/* Load steps of the foundation, called by the library's load routine in this order:
 * os_process_tls_alloc makes the five thread-local slots (0 on failure, after the "Load Failure"
 * box); os_process_fpe_install installs the floating-point signal handler; os_process_init
 * records the instance and the Windows version. os_process_tls_free frees the slots at unload. */
int QWAPI os_process_tls_alloc(void);
void QWAPI os_process_fpe_install(void);
void QWAPI os_process_init(HINSTANCE instance);
void QWAPI os_process_tls_free(void);

/* Answers in place of the message boxes of the load and assertion paths (the box's button); tests
 * install one so no modal box appears. Null restores the real box. Answers the previous hook. */
typedef int(QWAPI* OS_MESSAGEBOX_HOOK)(const char* text, const char* caption, unsigned int type);
OS_MESSAGEBOX_HOOK QWAPI osSetMessageBoxHook(OS_MESSAGEBOX_HOOK hook);
/* MessageBoxA without owner, through the hook when one is set. */
int QWAPI osMessageBox(const char* text, const char* caption, unsigned int type);
/* MessageBoxA over an owner window (null: none), exactly the style given. Answered by the owner
 * hook when one is set, else by the hook above (without the owner), else by the real box. */
typedef int(QWAPI* OS_MESSAGEBOX_OWNER_HOOK)(HWND owner, const char* text, const char* caption, unsigned int type);
OS_MESSAGEBOX_OWNER_HOOK QWAPI osSetMessageBoxOwnerHook(OS_MESSAGEBOX_OWNER_HOOK hook);
int QWAPI osMessageBoxOwner(HWND owner, const char* text, const char* caption, unsigned int type);

QW_EXTERN_C_END

#endif
