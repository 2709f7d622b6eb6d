/* Dynamic libraries and calls of external functions: loading by name (and the system's companion
 * libraries from the runtime's own folder), binding entries by name, building an argument block
 * and calling an entry in the standard Windows calling convention with a checked stack. */
#ifndef QW_FOUNDATION_DYNLIB_H
#define QW_FOUNDATION_DYNLIB_H

#include <windows.h>
#include "foundation/qwapi.h"
#include "foundation/storage.h"

QW_EXTERN_C_BEGIN

/* The module handle with *status 1 and *loaded 1; on failure null with *status 0, *loaded 0.
 * Either out pointer may be null. */
HMODULE QWAPI os_openlib(const char* name, int* status, int* loaded);
/* Loads one of the system's own companion libraries (the grid engine, the compiler, the rich-text
 * control, a database driver) by its file name from the folder of the module that holds this code
 * (qwcore.dll's), by full path: no other folder of the search order, the current one least of
 * all, decides which DLL runs. The companion's own imports resolve from its folder, then the
 * system's. Null (and the last error set) for a null or empty name, a name with a folder or drive,
 * a path longer than MAX_PATH, or a companion that is not there. Libraries that a script names
 * keep the platform's search: they go through os_openlib. */
HMODULE QWAPI os_open_companion(const char* name);
/* GetProcAddress: the address or null. */
void* QWAPI os_get_funcptr(const char* entry, HMODULE module);
void QWAPI os_closelib(HMODULE module);

typedef struct os_vablock os_vablock;
/* Starts an empty argument block in the context: 1 done, 0 on exhaustion (*block null). */
int QWAPI os_vabuild_start(qwstg_context* context, os_vablock** block, qwstg_subpool* pool);
/* Appends size bytes, plus one zero byte when size is odd. 1 done, 0 on exhaustion. */
int QWAPI os_vabuild_add(qwstg_context* context, os_vablock* block, long size, const void* bytes);
/* Appends a 4-byte address. */
int QWAPI os_vabuild_ptrarg(qwstg_context* context, os_vablock* block, const void* address);
/* Ends the block: answers its bytes (freed with qwstg_fee; null when empty) and their count. */
void* QWAPI os_vabuild_end(qwstg_context* context, os_vablock* block, long* size);

/* Copies the argument bytes onto the stack (first byte at the lowest address, the space rounded up
 * to whole 4-byte slots) and calls entry (__stdcall). Answers 0 when the stack pointer after the
 * call differs from the one before - the stack is restored at once, so a wrongly declared entry
 * cannot unbalance the caller - and 1 otherwise; 0 without a call for a null entry or a size
 * outside 0 to OS_CALLC_MAX_ARGS bytes. Then stores the result in result (when not null):
 * result size > 4 the floating-point result (ST0) as an 8-byte double (0.0 when the entry left
 * none), 4 EAX, 2 its low 16 bits, 1 or 3 its low 8 bits; 0 stores nothing. */
#define OS_CALLC_MAX_ARGS 65536
int QWAPI os_callc(void* entry, const void* bytes, long size, void* result, long result_size);

QW_EXTERN_C_END

#endif
