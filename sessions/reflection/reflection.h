/* Reflection: the definition objects (ClassDefinition, TypeDefinition, EnumerationDefinition ...)
 * through which scripts and hosts inspect classes and types by name, resolved in a
 * type-information session for a library list (or the calling session's own list when none is
 * given), and the routines of the reflection classes. Part of the sessions layer's front door
 * (sessions/sessions.h); include that. */
#ifndef QW_SESSIONS_REFLECTION_REFLECTION_H
#define QW_SESSIONS_REFLECTION_REFLECTION_H

#include "objects/objects.h"

struct OB_RTINST;

QW_EXTERN_C_BEGIN

/* ---- type-information sessions: where reflection resolves names for one library list ---- */
struct OB_TYPEINFO_SESSION;
/* The record for the library list (null or a count of 0: the session's own list), made when none
 * matches (names compare exactly, in order); null when it cannot be made. No reference is added
 * to a record found; a new one starts with one. */
OB_TYPEINFO_SESSION* QWAPI ob_get_typeinfo_session(obthis* s, char** libraries, unsigned long count);
/* A new auxiliary session over the list (after the runtime library), sharing the owner's system
 * type group; null when it cannot be made. The calling thread stays bound to the owner. */
obthis* QWAPI ob_create_typeinfo_runtime(obthis* owner, const char* storage_name, char** libraries,
                                         unsigned long count);
/* Drops one reference: the new count. A record of an auxiliary list is destroyed at 0, and at 1
 * its session's library files are closed (the session is kept). */
long QWAPI ob_release_typeinfo_session(OB_TYPEINFO_SESSION* record);
/* Every record of the session, at the end of its run. */
void QWAPI ob_free_typeinfo_sessions(obthis* s);
/* Drops what the records owned by the session, or resolving in it, cached for the class entry
 * (the class manager calls it before the entry goes). */
void ob_free_class_typeinfo_caches(obthis* s, const OB_CLASS_ENTRY* entry);

/* ---- finders ---- */
/* 0 and the component face of a new definition (its reference is the caller's to add), or
 * 0x80040c83 and null when the name names nothing of the kind; libraries holds count names or is
 * null. A class name may be written global`class. */
long QWAPI ob_find_class_definition(obthis* s, const char* name, char** libraries, long count, void** face);
long QWAPI ob_find_type_definition(obthis* s, const char* name, char** libraries, long count, void** face);
long QWAPI ob_find_script_definition(obthis* s, const char* name, char** libraries, long count, void** face);
/* The script object of the definition found, made in the asking session, or null. */
OB_RTINST* QWAPI ob_class_definition_from_name(obthis* s, const char* name, char** libraries, long count);
OB_RTINST* QWAPI ob_script_definition_from_name(obthis* s, const char* name, char** libraries, long count);
OB_RTINST* QWAPI ob_type_definition_from_name(obthis* s, const char* name, char** libraries, long count);

/* The component lookups of a component session (a QWISession), without a library list: 0 with the
 * definition's component face (the caller adds its reference), or 0x80040c83 and null. */
long QWAPI OBFindClassDefinition(obthis* s, void* session, const char* name, void** definition);
long QWAPI OBFindTypeDefinition(obthis* s, void* session, const char* name, void** definition);
long QWAPI OBFindScriptDefinition(obthis* s, void* session, const char* name, void** definition);
/* The ArrayBounds definition object of one dimension, made in the session's own type-information
 * session and answered through its QWIArrayBounds face with one reference: 0, or 0x80043c00. */
long QWAPI ob_create_array_bounds_definition(obthis* s, long lower, long upper, void** bounds);

/* The session a definition's component face belongs to (where its names resolve), or null when
 * the object is not a definition's face. */
obthis* QWAPI ob_definition_session(void* face);

/* ---- the routines of the reflection classes (session, argument count), bound by name ---- */
#define OB_REFLECTION_ROUTINES(X)                                                                 \
    X(QuillObject_getClassDefinition) X(ClassDefinitionObject_destroyObject)                      \
    X(TypeDefinition_GetName) X(TypeDefinition_GetLibraryName) X(TypeDefinition_GetDataTypeOf)    \
    X(TypeDefinition_GetCategory) X(TypeDefinition_GetIsVariableLength)                           \
    X(TypeDefinition_GetIsSystemType) X(TypeDefinition_GetIsVisualType)                           \
    X(TypeDefinition_GetIsStructure) X(TypeDefinition_GetClassType)                               \
    X(ClassDef_GetAncestor) X(ClassDef_GetWithInClass) X(ClassDef_GetIsAutoinstantiate)           \
    X(ClassDef_GetNestedClass) X(ClassDef_GetNestedClassList) X(ClassDef_GetNumNstClasses)        \
    X(fn1DLowerBound) X(ArrayBounds_getLowerbound) X(ArrayBounds_getUpperbound)                   \
    X(EnumerationItemDefinition_getName) X(EnumerationItemDefinition_getValue)                    \
    X(EnumerationDefinition_EnumUpperBound) X(EnumerationDefinition_GetEnumeration)               \
    X(EnumerationDefinition_GetEnumerationList)                                                   \
    X(ClassDef_GetNumVariables) X(ClassDef_GetVariable) X(ClassDef_GetVariableList)                   \
    X(ClassDef_GetNumScripts) X(ClassDef_FindMatchingFunction) X(ClassDef_GetRoutine) X(ClassDef_GetRoutineList) X(ScriptDef_GetName)  \
    X(ScriptDef_GetReturnType) X(ScriptDef_GetKind) X(ScriptDef_GetSource)                            \
    X(ScriptDef_GetIsScripted) X(ScriptDef_GetIsLocallyScripted) X(ScriptDef_GetIsLocallyDefined)     \
    X(ScriptDef_GetExternalUserFunction) X(ScriptDef_GetSystemFunction) X(ScriptDef_GetAliasName)     \
    X(ScriptDef_GetIsRPCFunction) X(ScriptDef_GetIsExternalEvent) X(ScriptDef_GetEventId)             \
    X(ScriptDef_GetEventIdName) X(ScriptDef_GetAccess) X(ScriptDef_GetArgument)                       \
    X(ScriptDef_GetArgumentList) X(ScriptDef_ArgsUpperBound) X(ScriptDef_GetLocalVariable)            \
    X(ScriptDef_GetLocalVariableList) X(ScriptDef_LocsUpperBound) X(VariableDef_GetName)              \
    X(VariableDef_GetTypeInfo) X(VariableDef_GetCardinality) X(VariableDef_GetInitialValue)           \
    X(VariableDef_GetOverridesAncestorValue) X(VariableDef_GetReadAccess)                             \
    X(VariableDef_GetWriteAccess) X(VariableDef_GetIsConstant) X(VariableDef_GetArgumentKind)         \
    X(VariableDef_GetIsLocallyDefined) X(VariableDef_GetKind) X(VariableDef_GetIsUserDefined)         \
    X(VariableDef_GetIsControl) X(VariableCardinalityDef_GetCardinality)                              \
    X(VariableCardinalityDef_GetArrayDefn) X(VariableCardinalityDef_GetArrayDefns)                    \
    X(VariableCardinalityDef_UpperBound)
#define OB_DECLARE_REFLECTION_ROUTINE(name) long QWAPI name(obthis* s, unsigned long argc);
OB_REFLECTION_ROUTINES(OB_DECLARE_REFLECTION_ROUTINE)
#undef OB_DECLARE_REFLECTION_ROUTINE

QW_EXTERN_C_END

/* Ends an auxiliary session made by ob_create_typeinfo_runtime with its storage context; the
 * calling thread is bound to the owner again. */
void ob_end_typeinfo_runtime(obthis* owner, obthis* runtime);

#endif
