/* Front door of tracing, profiling, debugging and build support (diagnostics/): what the rest of
 * qwcore calls. Every entry is an undecorated __stdcall export of qwcore. */
#ifndef QW_DIAGNOSTICS_DIAGNOSTICS_H
#define QW_DIAGNOSTICS_DIAGNOSTICS_H

#include "objects/objects.h"

/* The entry of an executable's library that says how the application starts. */
#define OB_EXE_ENTRY "ob.exe"

/* Build-error numbers of the project link and of executable builds. */
enum {
    OB_BUILD_REFERENCED_FROM = 25800,
    OB_BUILD_UNRESOLVED_GRID = 25901,
    OB_BUILD_UNRESOLVED_RESOURCE = 25902,
    OB_BUILD_UNRESOLVED_CLASS = 25903,
    OB_BUILD_UNRESOLVED_FUNCTION = 25904,
    OB_BUILD_UNRESOLVED_VARIABLE = 25905,
    OB_BUILD_CREATE_FAILED = 25951,
    OB_BUILD_NO_APPLICATION = 25952,
    OB_BUILD_RESOURCES_FAILED = 25953,
    OB_BUILD_WRITE_FAILED = 25955
};

QW_EXTERN_C_BEGIN

/* Reads the entry "ob.exe" of the library appended to an executable (or any library file) and
 * sets the session up from it: the secured bit, the library list, the group table in the
 * build's order, the system type group and the default application. The application's class
 * handle; 0xC000 in the high half when it fails (runtime errors 25001, 25000, 20511 tell why). */
unsigned long QWAPI ob_init_executable(obthis* s, const char* library);
/* Binds the global references of a group (1 linked, 0 failed). At run time the group's own
 * symbols are resolved in order; unresolved ones keep group 0xFFFF. */
long QWAPI ob_link_project(obthis* s, unsigned short group_id);
/* Binds one global symbol of a group: 1 found (group id and index written), else the error
 * reporter's answer with the unresolved values written. */
long QWAPI ob_resolve_indirect_reference(obthis* s, OB_GROUP* group, OB_GLBSYM* symbol);
/* Reports a build problem by its message number: 1 when the build may go on, 0 when it must
 * stop (a runtime session outside a link raises 20511 or 20507 instead). */
long __cdecl ob_build_error(obthis* s, long number, OB_GROUP* group, ...);

QW_EXTERN_C_END

struct OT_DATA_NODE;
/* The compiler library evaluates an expression in the session's current context: 1 with the
 * value, else 0 (and the compiler's first message, or null, tells why). */
long ob_cm_evaluate_expression(obthis* s, const char* text, OT_DATA_NODE* value);
const char* ob_cm_first_error(obthis* s);

#endif
