/* Routine lookup and overload resolution: exact prototype matching, the cost model that picks the
 * best overload for the types of the values passed, the search statuses and their precedence, the
 * ancestor consistency check, the function search across the application, the global functions
 * and the system functions, and the lookup of an instance's routine by name. Part of the types
 * layer's front door (objects/types/types.h); include that.
 *
 * Searches read the groups' class entries (prototypes and vtables) and report through a status or
 * result; they raise no runtime error (the call machinery turns a status into one).
 *
 * Relies on the typedef tables, class resolution and the class hierarchy of this folder. */
#ifndef QW_OBJECTS_TYPES_ROUTINE_SEARCH_H
#define QW_OBJECTS_TYPES_ROUTINE_SEARCH_H

#include "objects/types/type_records.h"

struct obthis;
struct OB_RTINST;

/* Statuses of a prototype search. */
enum {
    OB_PROTO_FOUND = 0,
    OB_PROTO_NO_ROUTINE = 1,
    OB_PROTO_ARG_COUNT = 2,
    OB_PROTO_ARG_TYPE = 3,
    OB_PROTO_NOT_ACCESSIBLE = 4,
    OB_PROTO_REF_NOT_VARIABLE = 5,
    OB_PROTO_LIBLIST_FAILED = 6,
    OB_PROTO_REF_TYPE = 7,
    OB_PROTO_ANCESTORS_DIFFER = 8,
    OB_PROTO_REF_DOWNCAST = 9,
    OB_PROTO_AMBIGUOUS = 10
};

/* Costs of passing an actual argument to a formal one (lower is better). */
#define OB_COST_EXACT 0u
#define OB_COST_DESCENDANT 32000u   /* plus the Super steps from the formal class to the actual */
#define OB_COST_ANY 0xFFD2u
#define OB_COST_VARLIST 0xFFDCu
#define OB_COST_NO_MATCH 0xFFFDu
#define OB_COST_NONE_YET 0xFFFEu

/* Pass modes of a prototype argument (bits 1 and 2 of its flags). */
enum { OB_PASS_VALUE = 0, OB_PASS_REFERENCE = 1, OB_PASS_VARLIST = 2, OB_PASS_READONLY = 3 };
inline unsigned ob_arg_pass_mode(const OB_PROTO_ARG& a) { return (a.flags >> 1) & 3u; }

/* Implementation kinds of a prototype (bits 9 to 11 of its flags). */
enum {
    OB_IMPL_SCRIPT = 0,
    OB_IMPL_SCRIPT_1 = 1,
    OB_IMPL_DLL = 2,
    OB_IMPL_SYSTEM = 3,
    OB_IMPL_RPC = 4,
    OB_IMPL_SYSDLL = 5,
    OB_IMPL_NATIVE_EXT = 6
};
inline unsigned ob_proto_kind(const OB_PROTO& p) { return (p.flags & OB_PROTO_KIND_MASK) >> OB_PROTO_KIND_SHIFT; }
inline unsigned ob_proto_access(const OB_PROTO& p) { return (p.flags & OB_PROTO_ACCESS_MASK) >> OB_PROTO_ACCESS_SHIFT; }
inline unsigned ob_proto_arg_count(const OB_PROTO& p) { return p.flags & OB_PROTO_ARG_COUNT_MASK; }
inline bool ob_proto_is_event(const OB_PROTO& p) { return (p.flags & OB_PROTO_EVENT) != 0; }

/* Flags of an actual-argument descriptor. */
#define OB_ACTUAL_ARRAY 0x0001u
#define OB_ACTUAL_VARIABLE 0x0002u

/* The descriptor of one value to be passed (14 bytes). `bounds` holds a lower and an upper bound
 * per dimension; `dims` 0 when none are known. */
#pragma pack(push, 2)
struct OB_ARG_DESCRIPT {
    unsigned short type;
    unsigned short group_id;   /* the group a class type word is read in; 0xFFFF none */
    unsigned short flags;
    unsigned long dims;
    long* bounds;
};
#pragma pack(pop)
static_assert(sizeof(OB_ARG_DESCRIPT) == 14, "OB_ARG_DESCRIPT is 14 bytes");

/* Where ob_func_search found a function. */
enum { OB_FUNC_SYSTEM = 0, OB_FUNC_APPLICATION = 1, OB_FUNC_GLOBAL = 2 };
/* The class of the session's system type group that declares the system functions. */
#define OB_SYSTEM_FUNCTIONS_CLASS 16569u

/* What ob_func_search found (in the session's storage context; ob_del_funccall_info frees it). */
struct OB_FUNCCALL_INFO {
    char* name;
    unsigned short* arg_types;   /* null without arguments */
    unsigned long arg_count;
    unsigned short ret_type;
    unsigned long module_id;
    unsigned long where;
    char* library;               /* library functions only */
    unsigned short group_id;
    unsigned short class_id;
};

/* What the answer of a global function's search depends on besides the name and the argument
 * types (function_answers.cpp): the process's declarations generation, and the session's mode,
 * library list and system type group. Two searches of the same name and types under equal keys
 * find the same function, so a caller may keep the call record of the first for as long as the
 * key it read before that search stays equal. */
struct OB_FUNC_SEARCH_KEY {
    unsigned long generation;
    long mode;
    const shlist* liblist;
    const OB_GROUP* system_group;
    bool operator==(const OB_FUNC_SEARCH_KEY&) const = default;
};

/* A remembered answer of ob_func_search (function_answers.cpp): the status and, when found,
 * what the call record holds besides the name and the argument types. */
struct OB_FUNC_ANSWER_VIEW {
    unsigned long status;
    unsigned short ret_type;
    unsigned long module_id;
    unsigned long where;
    const char* library;  /* the session's copy: valid until the next search */
    unsigned short group_id;
    unsigned short class_id;
};
/* The session's remembered answer for the name and argument types, or null; what a row was
 * found under (the declarations generation, the mode, the library list, the system type group)
 * is checked first. */
const OB_FUNC_ANSWER_VIEW* ob_func_answer_find(obthis* s, const char* name, const unsigned short* types,
                                              unsigned long count, OB_FUNC_ANSWER_VIEW* out);
/* Keeps an answer found under `generation` (the one read before the search): nothing when the
 * generation has moved since. */
void ob_func_answer_keep(obthis* s, unsigned long generation, const char* name, const unsigned short* types,
                         unsigned long count, const OB_FUNC_ANSWER_VIEW& answer);

/* The prototype a vtable row names in its defining class, or null for an empty row (the group
 * of the defining class to *group when asked). */
OB_PROTO* ob_vtable_row_proto(obthis* s, const OB_VTABLE_ROW& row, OB_GROUP** group = nullptr);
/* The argument records of a prototype in its group's argument pool, null without arguments. */
const OB_PROTO_ARG* ob_proto_args(const OB_GROUP* group, const OB_PROTO& proto);
/* The name of a prototype (an event's with its leading "+"), or null. */
const char* ob_proto_name(const OB_GROUP* group, const OB_PROTO& proto);

/* The lookups of a resolved class's routines by name (the instance forms take the class from
 * the instance): see ob_lookup_routine_by_name and ob_find_unique_routine. */
long ob_lookup_class_routine_by_name(obthis* s, OB_GROUP* group, unsigned short class_id, const char* name,
                                     unsigned short* vtable_id, unsigned long* matches, long* is_event,
                                     unsigned long* arg_count, unsigned short** arg_types, long* varlist);
long ob_find_unique_class_routine(obthis* s, OB_GROUP* group, unsigned short class_id, const char* name,
                                  OB_GROUP** found_group, OB_PROTO_ROW** found_row, long public_only);

QW_EXTERN_C_BEGIN

/* The status that stands after a search reported `next` over `current` (the precedence table). */
unsigned long QWAPI ob_proto_error_upgrade(obthis* s, unsigned long current, unsigned long next);

/* Exact matching (difference: 0 exact, 1 a pass mode differs, 2 the return type differs). */
long QWAPI ob_proto_args_match(obthis* s, OB_GROUP* proto_group, const OB_PROTO* proto, OB_GROUP* args_group,
                               const OB_PROTO_ARG* args, unsigned long count, unsigned long* difference);
long QWAPI ob_proto_matches(obthis* s, OB_GROUP* proto_group, const OB_PROTO* proto, const char* name,
                            long event_flag, OB_GROUP* args_group, unsigned short ret_type,
                            const OB_PROTO_ARG* args, unsigned long count, unsigned long* difference);
unsigned short QWAPI ob_prototype_search(obthis* s, OB_PROTO_ROW* rows, unsigned long row_count, OB_GROUP* group,
                                         unsigned short class_id, const char* name, long event_flag,
                                         OB_GROUP* args_group, unsigned short ret_type, const OB_PROTO_ARG* args,
                                         unsigned long count, unsigned long* difference);
/* A routine of the class's own prototypes that matches exactly the types named (each a simple type
 * or a class; an empty return type is void): 1 with its prototype index and vtable id, else 0
 * with both 0xFFFF. */
long QWAPI ob_find_routine(obthis* s, unsigned long class_handle, long event_flag, const char* name,
                           const char* return_type, unsigned long count, const unsigned short* pass_modes,
                           const char* const* type_names, const unsigned short* array_flags,
                           unsigned long* difference, unsigned short* proto_index, unsigned short* vtable_id);
long QWAPI ob_class_proto_search(obthis* s, OB_GROUP** group, unsigned short* class_id, const char* name,
                                 const char* signature, unsigned short* vtable_id, unsigned short* found_group,
                                 OB_PROTO_ROW** found_row, unsigned long* status, long public_only);

/* Overload resolution: the prototype row of the best overload (group and class become its
 * defining class's), null when none. */
OB_PROTO_ROW* QWAPI ob_type_proto_search(obthis* s, OB_GROUP** group, unsigned short* class_id, const char* name,
                                         long event_flag, long context, unsigned long ignored,
                                         const OB_ARG_DESCRIPT* args, unsigned long count, unsigned long* status,
                                         unsigned short* proto_index, unsigned short* vtable_id);
unsigned short QWAPI ob_type_proto_ref(obthis* s, OB_GROUP** group, unsigned short* class_id, const char* name,
                                       long event_flag, long context, const OB_ARG_DESCRIPT* args,
                                       unsigned long count, unsigned short* ret_type, unsigned long* kind,
                                       const char** library, unsigned short* proto_index,
                                       unsigned short* vtable_id, unsigned long* status);
long QWAPI ob_proto_overload_search(obthis* s, OB_GROUP* group, unsigned short class_id, const char* name,
                                    long event_flag, unsigned short ret_type, const OB_PROTO_ARG* args,
                                    unsigned long count);
long QWAPI ob_get_proto_access_type(obthis* s, OB_GROUP* group_x, unsigned short class_x, OB_GROUP* group_y,
                                    unsigned short class_y);

/* Finding something to call. */
OB_FUNCCALL_INFO* QWAPI ob_func_search(obthis* s, const char* name, const unsigned short* arg_types,
                                       unsigned long count, unsigned short* ret_type, unsigned long* status);
void QWAPI ob_del_funccall_info(obthis* s, OB_FUNCCALL_INFO* info);
/* The session's search key now (all zero without a session). */
void QWAPI ob_func_search_key(obthis* s, OB_FUNC_SEARCH_KEY* key);
long QWAPI ob_lookup_routine_by_name(obthis* s, OB_RTINST* instance, const char* name, unsigned short* vtable_id,
                                     unsigned long* matches, long* is_event, unsigned long* arg_count,
                                     unsigned short** arg_types, long* varlist);
/* The session of a session context object (its operation in slot 13 answers it), or null. */
obthis* ob_context_session(void* context);
/* The session comes from the session context object (its operation in slot 13). */
long QWAPI ob_find_unique_routine(void* context, OB_RTINST* instance, const char* name, OB_GROUP** found_group,
                                  OB_PROTO_ROW** found_row, long public_only);

/* ---- routine instances of a call ---- */
/* Opens the routine the module id names for a call (kind 1 function, 2 event): a routine frame
 * pushed, the `count` argument nodes moved into the first locals (reference packs keep only their
 * pass mark), the routine made current from its first instruction. 1, or 0 with nothing pushed
 * (no such routine, or not defined). */
long QWAPI ob_open_routine_inst(obthis* s, OB_GROUP* group, OB_CLASS_ENTRY* entry, unsigned short module_id,
                                void* args, unsigned long count, unsigned long kind);
long QWAPI ob_open_module_inst(obthis* s, OB_GROUP* group, OB_CLASS_ENTRY* entry, unsigned short module_id,
                               unsigned long kind);
/* The routine record a module id names and its routine id, for a call road that keeps what it
 * found and opens the routine again and again (a null record when the module names none). */
struct OB_MODULE_ROUTINE {
    OB_ROUTINE_REC* record;
    unsigned short routine_id;
};
OB_MODULE_ROUTINE ob_module_routine(OB_CLASS_ENTRY* entry, unsigned short module_id);
/* ob_open_routine_inst of a routine found so: the record opens while it is still the row of its
 * routine id in the class's routine list and still defined; otherwise the module id is looked up
 * again. */
long ob_open_found_routine_inst(obthis* s, OB_GROUP* group, OB_CLASS_ENTRY* entry, unsigned short module_id,
                                OB_MODULE_ROUTINE found, void* args, unsigned long count, unsigned long kind);
/* Pops the frame; the caller's routine instance, p-code block, program counter and pool return. */
void QWAPI ob_close_routine_inst(obthis* s);

/* ---- events of a class (class handles: group id low, class id high) ---- */
/* The vtable slot of the class's event for a system event id, 0xFFFF when none (whether or not
 * the class has a script for it). */
unsigned short QWAPI ob_get_event_id_from_token(obthis* s, unsigned long handle, unsigned short event_id);
/* The system event id of the event named (lower case, without "+"), the class's own events first,
 * then each ancestor's; the slot receives its vtable id. 0xFFFF (and slot 0xFFFF) when none. */
unsigned short QWAPI ob_get_event_token_id(obthis* s, unsigned long handle, const char* name, unsigned short* slot);
/* The name of a routine of the class (an event's without its "+"), or null. */
const char* QWAPI ob_get_routine_name(obthis* s, unsigned long handle, unsigned short routine_id);
/* Declares an event of the class (its own, local), bound to the system event of its name when
 * there is one: the return type name (null or empty for none), then per parameter its
 * by-reference flag, type name, name and array flag (arrays may be null: by value, unnamed, not
 * arrays). An event of that name the class declares already keeps its declaration. Answers the
 * event's vtable slot, 0xFFFF when a type does not resolve, the class is not found or the system
 * events cannot be looked up (types.h's event row). */
unsigned short QWAPI ob_new_event(obthis* s, unsigned long handle, const char* name, const char* return_type,
                                  long reserved, unsigned long count, const unsigned short* by_reference,
                                  const char* const* type_names, const char* const* arg_names,
                                  const unsigned short* array_flags, long reserved2);
/* Removes the class's own event at the vtable slot: 1, or 0 when the class declares none there. */
long QWAPI ob_delete_event(obthis* s, unsigned long handle, unsigned short vtable_id);

/* ---- declaration support for libraries built in memory ---- */
/* Re-points a class's Super (a handle) once the ancestor is declared: 1, or 0 when the class or
 * the ancestor does not resolve. */
long QWAPI ob_update_class_ref(obthis* s, OB_GROUP* group, unsigned short class_id, unsigned long ancestor);
/* Every held-apart, non-array value of the class's instance image becomes a constant of the
 * group: 1, or 0 on the first failure. */
long QWAPI ob_convert_fields_to_const(obthis* s, OB_GROUP* group, unsigned short class_id);
/* Stores an array definition (u16 dimensions, u16 flags, a lower and upper bound per dimension)
 * as a constant of the group (the argument pool of its typedef table, once for equal definitions)
 * and points the value node at it (storage style 4, what ob_init_array_field reads). */
void QWAPI ob_set_arraydef(obthis* s, OB_GROUP* group, void* node, const void* definition);

/* ---- what the searches read of the vtables and global searches ---- */
/* The prototype index of a vtable slot in its defining class (group and class become that
 * class's; group null for an empty slot); 0xFFFF with class 0xFFFF past the vtable, 0xFFFF with
 * both unchanged when the class has no class entry. */
unsigned short QWAPI ob_type_vtable_module_srch(obthis* s, OB_GROUP** group, unsigned short* class_id,
                                                unsigned short vtable_id);
/* The vtable id of the class's event for a system event id (its event map), 0xFFFF when none. */
unsigned short QWAPI ob_find_event_vtable_id(obthis* s, OB_GROUP* group, unsigned short class_id,
                                             unsigned short event_id);
/* The group of the session's default application and its class named like the entry. */
OB_GROUP* QWAPI ob_get_appl_info(obthis* s, unsigned short* class_id);
/* A global function along the library list: the class word of the global symbol, 0xFFFF when
 * none (group id -1, word 0xC000). */
unsigned short QWAPI ob_global_func_decl_search(obthis* s, const char* name, long* group_id, unsigned short* word);

QW_EXTERN_C_END

#endif
