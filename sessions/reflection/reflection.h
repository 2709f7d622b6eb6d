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

QW_EXTERN_C_END

#endif
