/* Reflection by name: the definition objects (ClassDefinition, ScriptDefinition, TypeDefinition)
 * that FindClass, FindFunctionDefinition and FindType answer, resolved in a type-information
 * session for a library list (or the calling session's own list when none is given). Part of the
 * sessions layer's front door (sessions/sessions.h); include that. */
#ifndef QW_SESSIONS_REFLECTION_REFLECTION_H
#define QW_SESSIONS_REFLECTION_REFLECTION_H

#include "objects/objects.h"

struct OB_RTINST;

QW_EXTERN_C_BEGIN

/* A new definition object of the name (a class name may be written library`name), or null when
 * the name is unknown; libraries holds count library names, or is null. Stand-ins in
 * reflection_stub.cpp answer null until reflection lands. */
OB_RTINST* QWAPI ob_class_definition_from_name(obthis* s, const char* name, char** libraries, long count);
OB_RTINST* QWAPI ob_script_definition_from_name(obthis* s, const char* name, char** libraries, long count);
OB_RTINST* QWAPI ob_type_definition_from_name(obthis* s, const char* name, char** libraries, long count);

/* The component lookups of a component session (a QWISession): 0 with the definition's component
 * face (the caller adds its reference), or the component failure 0x80043c00. Stand-ins in
 * component_definitions_stub.cpp answer the failure until the definition objects are built. */
long QWAPI OBFindClassDefinition(obthis* s, void* session, const char* name, void** definition);
long QWAPI OBFindTypeDefinition(obthis* s, void* session, const char* name, void** definition);
long QWAPI OBFindScriptDefinition(obthis* s, void* session, const char* name, void** definition);
/* The ArrayBounds definition object of one dimension, made in the session's type-information
 * session and answered through its QWIArrayBounds face: 0, or 0x80043c00 (stand-in: always the
 * failure, the definition objects are not built). */
long QWAPI ob_create_array_bounds_definition(obthis* s, long lower, long upper, void** bounds);

QW_EXTERN_C_END

#endif
