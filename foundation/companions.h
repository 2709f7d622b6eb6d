/* The system's own companion libraries (the grid engine, the compiler, the rich-text control, the
 * database drivers, ...) lie in the runtime's folder, the folder of the module that holds this
 * code (qwcore.dll's). os_open_companion (foundation/dynlib.h) loads one by its full path there;
 * a companion it cannot load writes the full path tried on the trace channel (level 0). This
 * finds one the process has loaded already, and only that folder's copy. */
#ifndef QW_FOUNDATION_COMPANIONS_H
#define QW_FOUNDATION_COMPANIONS_H

#include <windows.h>
#include "foundation/dynlib.h"
#include "foundation/qwapi.h"

QW_EXTERN_C_BEGIN

/* The companion already loaded from the runtime's folder, without a reference of its own; null
 * when none is, also when a module of the same name was loaded from another folder. For callers
 * that use a companion only when the process already has it. Null (and the last error set) for a
 * name that os_open_companion refuses. */
HMODULE QWAPI os_loaded_companion(const char* name);

QW_EXTERN_C_END

#ifdef __cplusplus
namespace qw::foundation {

/* For test programs that link the foundation themselves: companions are taken from this folder
 * (a full path; a final backslash is added when missing) instead of the module's own, until a
 * null or empty folder resets it, so that a test's stand-in of a companion can lie in a folder of
 * its own. Not exported: nothing outside a module can move where its companions come from. */
void set_companion_folder(const char* folder);

}  // namespace qw::foundation
#endif

#endif
