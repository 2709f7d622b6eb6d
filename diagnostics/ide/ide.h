/* Front door of the development-environment support of the diagnostics: the information queries
 * through which the rest of the runtime, the grid engine and the tools learn what an object, a
 * class, a global name, an array or an enumeration is; the variable, field and prototype records
 * of the debugger; its call-stack walk and stack location; and the readable dumps of a compiled
 * group and of one routine, written to the session's trace channel at levels 43 (group), 44
 * (class details) and 45 (routine bodies).
 *
 * Conventions of every query: the session comes first; texts handed out point into the constant
 * pools of loaded groups and are never freed by the caller (the bounds texts excepted, which the
 * caller frees); arrays and records a query allocates come from the session's storage and are
 * freed by the caller with ob_free_memory. Not found is null (with the count 0), 0xC000 in the
 * class half of a class handle, or 0xFFFF for a 16-bit index. Traced queries write one enter and
 * one leave line at level 26 under their own name. Exports are undecorated __stdcall entries of
 * qwcore. */
#ifndef QW_DIAGNOSTICS_IDE_IDE_H
#define QW_DIAGNOSTICS_IDE_IDE_H

#include "foundation/hook_table.h"
#include "objects/objects.h"
#include "interpreter/interpreter.h"
#include "diagnostics/ide/native_objects.h"

#include <stddef.h>

#define OB_DUMP_LEVEL_GROUP 43
#define OB_DUMP_LEVEL_CLASSES 44
#define OB_DUMP_LEVEL_BODIES 45
#define OB_TRACE_QUERIES OB_TRACE_VALIDATION /* level 26 */

/* A class handle: the group id in the low half, the class id in the high half. The top two bits
 * of the class id say what it names: 01 a system class of the session's system type group, 10 a
 * class of the group in the low half, 00 a simple type code, 11 (0xC000) nothing. */
typedef unsigned long OB_CLASS_HNDL;
inline OB_CLASS_HNDL ob_make_class_hndl(unsigned short group_id, unsigned short class_id)
{
    return (unsigned long)group_id | (unsigned long)class_id << 16;
}
inline unsigned short ob_class_hndl_group(OB_CLASS_HNDL h) { return (unsigned short)(h & 0xFFFF); }
inline unsigned short ob_class_hndl_class(OB_CLASS_HNDL h) { return (unsigned short)(h >> 16); }

/* The queries' calls up to the window layer, filled in qwcore's wiring file. */
#define OB_IDE_HOOKS_TABLE(X)                                                                     \
    /* windows: FN_SysEvtName, the name of a system event id (only 0 to 659 are passed); empty: */ \
    /* the event records carry empty system event names */                                        \
    X(optional, const char*, sys_event_name, (unsigned short event_id))
QW_HOOK_ROWS(OB_IDE_HOOKS, OB_IDE_HOOKS_TABLE)
#define OB_LAST_SYSTEM_EVENT 659
void ob_ide_install_hooks(const OB_IDE_HOOKS& rows);
/* Replaces the whole table and answers the old one (tests). */
OB_IDE_HOOKS ob_ide_exchange_hooks(const OB_IDE_HOOKS& rows);

#pragma pack(push, 1)

/* The bounds of an array value: per dimension its upper bound first, then its lower bound. */
struct OB_ARRAY_BOUNDS_PAIR {
    long upper;
    long lower;
};
struct OB_ARRAY_INFO {
    struct OB_NARRAY* array;
    unsigned long dimensionCount;
    OB_ARRAY_BOUNDS_PAIR bounds[1]; /* dimensionCount pairs */
};
static_assert(offsetof(OB_ARRAY_INFO, dimensionCount) == 4 && offsetof(OB_ARRAY_INFO, bounds) == 8 &&
                  sizeof(OB_ARRAY_BOUNDS_PAIR) == 8 && offsetof(OB_ARRAY_BOUNDS_PAIR, lower) == 4,
              "OB_ARRAY_INFO: 8 bytes, then upper and lower per dimension");
#define OB_ARRAY_INFO_SIZE(n) (8u + 8u * (n))

/* OB_CLASS_NAME_ENTRY (a class name and its handle) is the class list's record of the types
 * layer (objects/types/type_records.h). */

/* OB_VARIABLE_INFO (one variable or field as the debugger shows it) and its OB_VARINFO_* flag bits
 * come from the interpreter's front door: the debugger's watchpoint operations there take the
 * record as their watch descriptor. */

struct OB_EVENT_INFO {
    const char* name;              /* past the event mark */
    const char* systemEventName;   /* "" when the event maps to no system event */
    unsigned short groupId;        /* that declares the prototype */
    unsigned short classId;
    unsigned short vtableId;
};
static_assert(sizeof(OB_EVENT_INFO) == 14 && offsetof(OB_EVENT_INFO, groupId) == 8 &&
                  offsetof(OB_EVENT_INFO, classId) == 10 && offsetof(OB_EVENT_INFO, vtableId) == 12,
              "OB_EVENT_INFO is 14 bytes");

struct OB_PROTOARG_INFO {
    const char* name;
    const char* typeName;
    unsigned long passMode;        /* OB_PASS_VALUE ... OB_PASS_READONLY (OB_PASS_VARLIST: the marker) */
    unsigned long isArray;
    char* bounds;                  /* an array's bounds text, the caller's to free; else null */
};
static_assert(sizeof(OB_PROTOARG_INFO) == 20 && offsetof(OB_PROTOARG_INFO, passMode) == 8 &&
                  offsetof(OB_PROTOARG_INFO, bounds) == 16,
              "OB_PROTOARG_INFO is 20 bytes");

struct OB_STACK_LOCATION {
    OB_CLASS_HNDL classHandle;     /* of the innermost routine's class */
    unsigned short vtableId;
    unsigned long line;
    unsigned char reserved[16];
    unsigned long reserved2;       /* 0 */
    obthis* session;
};
static_assert(sizeof(OB_STACK_LOCATION) == 34 && offsetof(OB_STACK_LOCATION, line) == 6 &&
                  offsetof(OB_STACK_LOCATION, reserved) == 10 && offsetof(OB_STACK_LOCATION, reserved2) == 26 &&
                  offsetof(OB_STACK_LOCATION, session) == 30,
              "OB_STACK_LOCATION is 34 bytes");

#pragma pack(pop)

QW_EXTERN_C_BEGIN

/* ---- instances and classes */
OB_CLASS_HNDL QWAPI ob_get_obinst_class_hndl(obthis* s, OB_RTINST* instance);
/* The nearest system class of the instance's class and its ancestors; 0 when none is known. */
unsigned short QWAPI ob_get_obinst_system_class(obthis* s, OB_RTINST* instance);
/* 1 for the same instance; for two instances of the system class structure, whether their fields
 * are equal (ot_is_struct_eq); else 0 (a null argument, any other class). */
long QWAPI ob_object_compare(obthis* s, OB_RTINST* first, OB_RTINST* second);
unsigned short QWAPI ob_get_system_class(obthis* s, OB_CLASS_HNDL handle);
unsigned short QWAPI ob_get_obinst_group_hndl(obthis* s, OB_RTINST* instance);
/* The class name the instance's class holds (not a copy); null when it has no class. */
const char* QWAPI ob_get_obinst_class_name(obthis* s, OB_RTINST* instance);
/* 1 for an object-typed node that holds an object: style 0x0C00, no array, a class type, a
 * non-null data word. The session is not used. */
long QWAPI ob_is_a_typedef(obthis* s, const OT_DATA_NODE* node);
long QWAPI ob_is_an_enum(obthis* s, unsigned short group_id, const OT_DATA_NODE* node);
OB_ENUM_INFO* QWAPI ob_get_enum_info(obthis* s, OB_CLASS_HNDL handle, unsigned long* count);

/* ---- global names */
OB_CLASS_HNDL QWAPI ob_global_reference(obthis* s, const char* name, unsigned short* group_id);
OB_CLASS_HNDL QWAPI ob_global_reference_of_class(obthis* s, const char* name, unsigned short* group_id,
                                                 unsigned short system_class);
OB_CLASS_HNDL QWAPI ob_global_reference_in_lib(obthis* s, const char* name, const char* library,
                                               unsigned short* group_id, unsigned short object_kind);
unsigned short QWAPI ob_get_global_func_index(obthis* s, const char* name, OB_CLASS_HNDL* handle);
unsigned short QWAPI ob_get_func_index_in_lib(obthis* s, const char* name, const char* library,
                                              OB_CLASS_HNDL* handle);
const char** QWAPI ob_get_dll_func_names(obthis* s, unsigned long* count);

/* ---- arrays */
/* The bounds of the array the node holds (the array becomes the session's current array); null
 * for a node that is not an array or holds none, the current array then left as it was. */
OB_ARRAY_INFO* QWAPI ob_get_array_info(obthis* s, const OT_DATA_NODE* node);
char* QWAPI ob_get_array_bounds_string(obthis* s, long reserved, const OT_DATA_NODE* node);
char* QWAPI ob_get_array_bounds_string_from_field_info(obthis* s, const OB_VARIABLE_INFO* info);

/* ---- classes of a group */
OB_CLASS_NAME_ENTRY* QWAPI ob_get_classes_within_group(obthis* s, unsigned short group_id, unsigned short class_id,
                                                       unsigned long* count);
OB_CLASS_NAME_ENTRY* QWAPI ob_get_enums_within_group(obthis* s, unsigned short group_id, unsigned long* count);
/* The second argument is read as a 32-bit word whose low half is the group id, so a class handle
 * of the group serves as well. */
OB_CLASS_HNDL* QWAPI ob_get_orphaned_classes(obthis* s, unsigned long group, unsigned long* count);

/* ---- variable and field records */
OB_VARIABLE_INFO* QWAPI ob_get_local_var_info(obthis* s, unsigned long* count);
OB_VARIABLE_INFO* QWAPI ob_get_shared_var_info(obthis* s, unsigned short group_id, long want_shared, long want_global,
                                               unsigned long* count);
OB_VARIABLE_INFO* QWAPI ob_get_shared_vars_of_class(obthis* s, unsigned short group_id, long want_shared,
                                                    long want_global, unsigned short class_id, unsigned long* count);
OB_VARIABLE_INFO* QWAPI ob_named_global_var_info(obthis* s, const char* name);
OB_VARIABLE_INFO* QWAPI ob_named_local_var_info(obthis* s, const char* name);
/* "this" and "parent" in any case. */
OB_VARIABLE_INFO* QWAPI ob_named_special_var_info(obthis* s, const char* name);
OB_VARIABLE_INFO* QWAPI ob_named_shared_var_info(obthis* s, unsigned short group_id, const char* name);
OB_VARIABLE_INFO* QWAPI ob_get_obinst_field_info(obthis* s, OB_RTINST* instance, unsigned long* count, long mode);
OB_VARIABLE_INFO* QWAPI ob_get_obinst_all_field_info(obthis* s, OB_RTINST* instance, unsigned long* count,
                                                     long mode);
OB_VARIABLE_INFO* QWAPI ob_get_class_field_info(obthis* s, OB_CLASS_HNDL handle, unsigned long* count);
OB_VARIABLE_INFO* QWAPI ob_get_instance_field_info(obthis* s, OB_CLASS_HNDL handle, unsigned long* count);
OB_VARIABLE_INFO* QWAPI ob_named_field_info(obthis* s, OB_RTINST* instance, const char* name);
const char** QWAPI ob_get_fields_of_class(obthis* s, OB_CLASS_HNDL handle, unsigned short ancestor,
                                          unsigned short** types, unsigned long* count);
const char** QWAPI ob_fetch_fields_of_class(obthis* s, OB_CLASS_HNDL handle, unsigned short ancestor,
                                            long selection, unsigned short** types, unsigned long* count);
/* The record's watchpoint; the session is not used. */
void* QWAPI ob_get_info_watchpoint(obthis* s, const OB_VARIABLE_INFO* info);

/* ---- prototypes and events */
OB_EVENT_INFO* QWAPI ob_get_class_event_info(obthis* s, OB_CLASS_HNDL handle, unsigned long* count);
long QWAPI ob_get_proto_is_external_event(obthis* s, OB_CLASS_HNDL handle, unsigned short vtable_id);
OB_PROTOARG_INFO* QWAPI ob_get_protoarg_info(obthis* s, OB_CLASS_HNDL handle, unsigned short vtable_id,
                                             unsigned long* arg_count, const char** return_type,
                                             unsigned long* access);
OB_PROTOARG_INFO* QWAPI ob_get_proto_info(obthis* s, OB_CLASS_HNDL handle, unsigned short vtable_id,
                                          unsigned long* arg_count, const char** name, const char** return_type,
                                          unsigned long* access, const char** dll_name, unsigned long* obsolete,
                                          unsigned short* event_id, unsigned long* is_event,
                                          unsigned long* inherited);
OB_PROTO* QWAPI ob_get_proto_name_info(obthis* s, OB_CLASS_HNDL handle, unsigned short vtable_id, const char** name,
                                       unsigned long* obsolete);
unsigned long QWAPI ob_get_proto_throws_info(obthis* s, OB_CLASS_HNDL handle, unsigned short vtable_id,
                                             const char** throws_text, unsigned long* count,
                                             unsigned short* group_id);
const char* QWAPI ob_get_method_signature(obthis* s, OB_CLASS_HNDL handle, unsigned short vtable_id);
long QWAPI ob_was_event_prototype_changed(obthis* s, OB_CLASS_HNDL handle, unsigned short vtable_id);

/* ---- the debugger's call stack: a pop makes the variable queries and the stack location answer
 *      for the caller's frame, a push puts the last popped frame back; one frame at a time, last
 *      in first out, and nothing may run until every popped frame is back. Each answers 1 when
 *      all n were done (n = 0 too), 0 at the first that could not be. */
long QWAPI ob_dbg_pop_call_stack_ntimes(obthis* s, unsigned long n);
long QWAPI ob_dbg_push_call_stack_ntimes(obthis* s, unsigned long n);
/* A run that ends with frames still popped: each is put back (so that the routine stack's end
 * frees it) and the list of popped frames goes. */
void ob_dbg_restore_call_stack(obthis* s);
/* The class, vtable id and current line of the innermost routine; null when none runs. */
OB_STACK_LOCATION* QWAPI ob_get_current_stack_location(obthis* s);

/* ---- dumps */
/* The dump of a group: its header line at level 43, the rest only when level 44 is enabled. */
void QWAPI ob_dump_group(obthis* s, OB_GROUP* group);
/* The dump of one routine record of a class of the group at the given level; a null routine
 * writes "Empty" and "No routine body.". */
void QWAPI ob_dump_routine(obthis* s, OB_GROUP* group, OB_CLASS_ENTRY* entry, OB_PROTO* proto,
                           OB_ROUTINE_REC* routine, long level);
/* The built-in (group entry name [, detail 0-2]): dumps the group found through the loader with
 * levels 43 to 45 enabled as the detail asks; the script result is the long 0. */
int QWAPI ob_extern_dump_group(obthis* s, unsigned long argument_count);

QW_EXTERN_C_END

#endif
