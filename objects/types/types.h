/* The types layer: typedef tables and class entries, routine lists, prototypes and routine
 * lookup, class resolution and the caches kept beside class entries. What the group layer calls
 * of it stands here (symbol blocks and lookups are objects/instances/symbols.h).
 *
 * Relies on the group records (objects/groups/group_records.h), the symbol blocks and the group
 * table. */
#ifndef QW_OBJECTS_TYPES_TYPES_H
#define QW_OBJECTS_TYPES_TYPES_H

#include "foundation/hook_table.h"
#include "objects/groups/group_records.h"
#include "objects/session/session.h"
#include "objects/instances/symbols.h"
#include "objects/types/type_records.h"
#include "objects/types/arraydef_layout.h"

struct OT_DATA_NODE;
#include "objects/types/routine_search.h"

struct OB_RTINST;

/* Byte-order layouts of the stored records of typedef tables. */
extern const OB_RECORD_LAYOUT ob_layout_type_slot;
extern const OB_RECORD_LAYOUT ob_layout_class_record;
extern const OB_RECORD_LAYOUT ob_layout_proto;
extern const OB_RECORD_LAYOUT ob_layout_event_map_row;
extern const OB_RECORD_LAYOUT ob_layout_vtable_patch;
extern const OB_RECORD_LAYOUT ob_layout_image_node;
extern const OB_RECORD_LAYOUT ob_layout_indirect_row;
extern const OB_RECORD_LAYOUT ob_layout_enum_item;

/* ---- the group layer's p-code blocks ----
 * The group layer's library is built on this one (it reads and writes typedef tables), so its
 * p-code blocks are reached through rows filled in the DLL's wiring file. Without them a routine
 * list with defined routines is neither read (the group read answers status 2) nor made. */
#define OB_TYPES_GROUP_ROWS_TABLE(X)                                                                              \
    /* ob_init_pcode_blk */                                                                                      \
    X(optional, OB_PCODE_BLK*, pcode_init,                                                                       \
      (obthis * s, unsigned long code_step, unsigned long line_step, qwstg_subpool * pool))                      \
    /* ob_pcode_read */                                                                                          \
    X(optional, OB_PCODE_BLK*, pcode_read,                                                                       \
      (obthis * s, unsigned long code_step, unsigned long line_step, qwstg_subpool * pool))                      \
    /* ob_pcode_write */                                                                                         \
    X(optional, long, pcode_write, (obthis * s, OB_PCODE_BLK * block))                                           \
    /* ob_clear_pcode_blk */                                                                                     \
    X(optional, long, pcode_clear, (obthis * s, OB_PCODE_BLK * block))                                           \
    /* ob_del_pcode_blk */                                                                                       \
    X(optional, void, pcode_delete, (obthis * s, OB_PCODE_BLK * block))                                          \
    /* a group by library and entry: ob_get_group_by_name in mode 7, else through the group loader; */           \
    /* without it no global declaration is found */                                                              \
    X(optional, OB_GROUP*, take_group, (obthis * s, const char* library, const char* entry))                     \
    /* ob_for_each_lib_object: the object names of a library of the list, to a callback */                       \
    X(optional, long, for_each_lib_object,                                                                       \
      (obthis * s, LibraryListEntry * library,                                                                   \
       long(QWAPI * callback)(obthis * s, const char* library, const char* object, void* data), void* data))

QW_HOOK_ROWS(OB_TYPES_GROUP_ROWS, OB_TYPES_GROUP_ROWS_TABLE)

void ob_install_types_group_rows(const OB_TYPES_GROUP_ROWS& rows);
const OB_TYPES_GROUP_ROWS& ob_types_group_rows();

/* ---- the interpreter's value storage and run machinery ----
 * Initial values, freeing of values held apart and constants made from values belong to the
 * interpreter, a floor up; its rows are filled in the DLL's wiring file. Without them variables
 * keep the type, flags and data their declaration gave (no value is made or freed), and an
 * instance image copies its nodes as they are. */
#define OB_TYPES_VALUE_ROWS_TABLE(X)                                                                              \
    /* ot_init_var_value: the initial value of a simple variable */                                               \
    X(optional, void, init_var_value, (obthis * s, OB_GROUP * group, OT_DATA_NODE * node))                        \
    /* ot_free_out_node: frees a node's data when it is stored apart (arrays with their items) */                 \
    X(optional, void, free_node_value, (obthis * s, OT_DATA_NODE * node))                                         \
    /* ot_free_out_node of a node known to hold its value apart (not null, storage style 3): where it is */       \
    /* filled, a popped frame's locals that hold nothing apart are passed over without a call */                  \
    X(optional, void, free_held_value, (obthis * s, OT_DATA_NODE * node))                                         \
    /* a script array whose new items get their type's initial value (ob_array_item_init_callback): static */     \
    /* with the bounds, or dynamic when unbounded */                                                              \
    X(optional, OB_NARRAY*, create_array,                                                                         \
      (obthis * s, unsigned long type_handle, unsigned short item_flags, unsigned short dimensions,               \
       const OB_ARRAY_BOUND* bounds, long bounded))                                                               \
    /* ot_convert_value_to_const / ot_store_node_as_const: a value held apart made a group constant */            \
    X(optional, void, node_to_const, (obthis * s, OT_DATA_NODE * node, long* success))                            \
    /* rt_notify_watchpoints_out_of_scope: the debugger's watchpoints of a call depth leave scope */              \
    X(optional, void, watchpoints_out_of_scope, (obthis * s, long depth))                                         \
    /* rt_hit_level_0: the work of a return to an execution level's starting depth */                             \
    X(optional, void, hit_level_0, (obthis * s))                                                                  \
    /* rt_error: a runtime error with its number and the argument of its text */                                  \
    X(optional, void, raise_error, (obthis * s, long number, const char* argument))                               \
    /* rt_error with up to three arguments for the message's %s markers */                                        \
    X(optional, void, raise_error3,                                                                               \
      (obthis * s, long number, const char* first, const char* second, const char* third))                        \
    /* ot_type_srch: the code of a simple type's name (int, string ...), -1 for none; without it every */          \
    /* type name is a class name */                                                                               \
    X(optional, long, simple_type, (const char* name))                                                            \
    /* rt_verify_pcode: a routine's code read from a library checked against the opcode table, the */             \
    /* counts of its locals and of the group's shared variables and the sizes of the routine's and the */         \
    /* group's constant pools (1 sound); without it code is read as stored */                                     \
    X(optional, long, verify_pcode,                                                                               \
      (obthis * s, const OB_PCODE_BLK* block, unsigned long locals, unsigned long shared,                          \
       unsigned long routine_pool, unsigned long group_pool))

struct OB_NARRAY;
struct OB_ARRAY_BOUND;
QW_HOOK_ROWS(OB_TYPES_VALUE_ROWS, OB_TYPES_VALUE_ROWS_TABLE)

void ob_install_types_value_rows(const OB_TYPES_VALUE_ROWS& rows);
const OB_TYPES_VALUE_ROWS& ob_types_value_rows();
OB_TYPES_VALUE_ROWS ob_exchange_types_value_rows(const OB_TYPES_VALUE_ROWS& rows);

/* ---- the window layer's system events ----
 * The system events are named by the window layer, floors up; its row is filled in the DLL's
 * wiring file. Without it no event is declared (ob_new_event answers 0xFFFF). */
#define OB_TYPES_EVENT_ROWS_TABLE(X)                                                                              \
    /* FN_SysEvtSrch: the system event id of a name (any case), -1 when none */                                   \
    X(optional, long, sys_event_search, (const char* name))

QW_HOOK_ROWS(OB_TYPES_EVENT_ROWS, OB_TYPES_EVENT_ROWS_TABLE)

void ob_install_types_event_rows(const OB_TYPES_EVENT_ROWS& rows);
const OB_TYPES_EVENT_ROWS& ob_types_event_rows();
OB_TYPES_EVENT_ROWS ob_exchange_types_event_rows(const OB_TYPES_EVENT_ROWS& rows);

/* The loaded group of an id through the session's group accessor, or null. */
OB_GROUP* ob_types_group(obthis* s, unsigned short id);
/* The name of a group (in its pool), or null. */
const char* ob_types_group_name(const OB_GROUP* group);

/* The class id a class entry belongs to (0xC000 for none). */
inline unsigned short ob_class_entry_id(const OB_CLASS_ENTRY* entry)
{
    return entry && entry->slot ? entry->slot->class_id : OB_NO_CLASS;
}

QW_EXTERN_C_BEGIN

/* ---- typedef tables and types ---- */
/* The tools' iteration of a group's types in slot order: each present slot's name (null at the
 * end) with its class id and slot kind. The position is the calling thread's own. */
const char* QWAPI ob_get_first_type(unsigned long ignored, OB_GROUP* group, unsigned short* class_id,
                                    unsigned short* kind);
const char* QWAPI ob_get_next_type(unsigned long ignored, unsigned short* class_id, unsigned short* kind);
/* A class's stored source text: the entry takes the text (in the session's storage) and its
 * length, frees the one it held and marks its slot (bit 7): 1, or 0 when the class has no entry.
 * The get answers the text (null for none) and its length. */
long QWAPI ob_set_class_entry_source(obthis* s, OB_GROUP* group, unsigned short class_id, char* text,
                                     unsigned long length);
const char* QWAPI ob_get_class_entry_source(obthis* s, OB_GROUP* group, unsigned short class_id,
                                            unsigned long* length);
/* Appends a slot descriptor and class entry (and for kind Class a class record, field and module
 * lookups and a routine list): the class-entry index, 0xFFFF when the 14-bit slots are used up. */
unsigned short QWAPI ob_add_type_descript(obthis* s, OB_GROUP* group, unsigned long kind, unsigned short class_id);
/* Declares a type (re-declared in place when the name is a type already): its class id, 0xC000
 * with status 1 when the name cannot be entered. */
unsigned short QWAPI ob_type_declare_class(obthis* s, OB_GROUP* group, const char* name, unsigned long space,
                                           unsigned long kind, unsigned short super, unsigned short nested,
                                           long autoinstantiate, unsigned long* status);
/* Declares a type as ob_type_declare_class does and, for a Class slot, builds its vtable and
 * names its inherited field and structure types in the group (ob_type_declare_vtab); the status
 * receives the last step's. */
unsigned short QWAPI ob_type_declare(obthis* s, OB_GROUP* group, const char* name, unsigned long space,
                                     unsigned long kind, unsigned short super, unsigned short nested,
                                     long autoinstantiate, unsigned long* status);
/* The vtable of a declared class; with a Super, then its inherited field types and the structures
 * of the Super's group named in this group. Answers the vtable build's result (1 success) without
 * a Super, else the status of the inherited types (0 success, 2 a type that cannot be named). */
long QWAPI ob_type_declare_vtab(obthis* s, OB_GROUP* group, unsigned short class_id, unsigned short super,
                                unsigned long* status);
/* An Inherited slot: kind word 1 the class id in the defining group, kind word 2 the indirect
 * class id of this group that reaches it (lookup flags 0x1580). The class id, or 0xC000 with
 * status 1. */
unsigned short QWAPI ob_inherited_type_declare(obthis* s, OB_GROUP* group, const char* name, unsigned long space,
                                               unsigned short defining_id, unsigned short indirect_id,
                                               unsigned long* status);
/* The steps that let a descendant group name the class types of the fields and structures it
 * inherits from another group. Statuses: 0 done, 2 a type that cannot be resolved or named. */
long QWAPI ob_set_inherited_field_types(obthis* s, OB_GROUP* group, unsigned short class_id, unsigned short super);
long QWAPI ob_set_inherited_struct_types(obthis* s, OB_GROUP* group, unsigned short class_id, unsigned short super);
long QWAPI ob_declare_inherited_field_type(obthis* s, OB_GROUP* ancestor_group, unsigned short type,
                                           OB_GROUP* group, unsigned short class_id, unsigned short primary,
                                           unsigned short ancestor_primary);
long QWAPI ob_process_inherited_field_type(obthis* s, OB_GROUP* ancestor_group, unsigned short type,
                                           OB_GROUP* group, unsigned short class_id, unsigned short primary,
                                           const char* ancestor_primary_name);
/* Declares in the group a class named like the type whose Super is the secondary class
 * "ancestor primary`type" and whose enclosing class is given; its instance image is built (the
 * image build's result goes to the status). The new class id, or 0xC000. */
unsigned short QWAPI ob_declare_actual_inherited_class(obthis* s, OB_GROUP* group, const char* ancestor_primary_name,
                                                       const char* type_name, unsigned short enclosing,
                                                       unsigned long* status);
/* After a nested class was renamed: a type of the old name in the enclosing class's Super's group
 * is named again in this group. The status, 0 when there is nothing to do. */
long QWAPI ob_reinherit_nested_class(obthis* s, const char* old_name, OB_GROUP* group, unsigned short enclosing);
/* An indirect reference through the group's global symbol `symbol`: 0x8000 | slot, or 0xC000. */
unsigned short QWAPI ob_indirect_type_declare(obthis* s, OB_GROUP* group, const char* name, unsigned short symbol,
                                              unsigned long* status);
/* The class id of a type name in a group (0x8000 | slot for indirect and inherited entries),
 * 0xC000 when absent. */
unsigned short QWAPI ob_type_reference(obthis* s, OB_GROUP* group, const char* name);
/* A type name as a class sees it: 0xC000 in the system type group; the group's own type of that
 * name (not an indirect reference); else the same from the class's Super, resolved, up to the
 * root. The group becomes the one that declares the type. */
unsigned short QWAPI ob_type_reference_in_ancestors(obthis* s, OB_GROUP** group, unsigned short class_id,
                                                    const char* name);
long QWAPI ob_is_class_indirect(obthis* s, OB_GROUP* group, unsigned short class_id);
/* Resolves a class id to the group and id that define it: 1 resolved, 0 not (id 0xC000), 2 a
 * simple type. System classes go to the system type group; indirect slots are followed through
 * the group's global symbols at most eight times. */
long QWAPI ob_class_indirect(obthis* s, OB_GROUP** group, unsigned short* class_id);
/* The class entry of a class id after resolution (group and id may be replaced), or null. */
OB_CLASS_ENTRY* QWAPI ob_get_class_entry(obthis* s, OB_GROUP** group, unsigned short* class_id);
/* The name of a slot of the group's class-slot lookup (no resolution), or null. */
const char* QWAPI ob_type_slot_name(obthis* s, OB_GROUP* group, unsigned short class_id);
/* Class handles: group id in the low half, class id in the high half. */
const char* QWAPI ob_class_name(obthis* s, unsigned long handle);
unsigned long QWAPI ob_class_reference(obthis* s, unsigned short group_id, const char* name);
/* The loaded group a global symbol of the group names, an unresolved reference bound first along
 * the library list; null when it cannot be had. */
OB_GROUP* QWAPI ob_get_glbsym_group(obthis* s, OB_GROUP* group, unsigned long symbol);
/* The value node of the global variable that the group's index-th global reference designates, in
 * the shared variables of the declaring group; group and index become the declaring group's and
 * the variable's. Null (traced) when the reference does not resolve. */
OT_DATA_NODE* QWAPI ob_global_indirect(obthis* s, OB_GROUP** group, unsigned short* index);
/* Mode 3 (saving a native library): variables found through the symbol tables because their
 * blocks may not be up to date; the group becomes the one that holds the node. Null when not
 * found. */
OT_DATA_NODE* QWAPI ob_get_unupdated_global_var(obthis* s, OB_GROUP** group, unsigned short index);
OT_DATA_NODE* QWAPI ob_get_unupdated_shared_var(obthis* s, OB_GROUP** group, unsigned short index);
OT_DATA_NODE* QWAPI ob_get_unupdated_routine_var(obthis* s, OB_GROUP** group, unsigned short index);

/* Follows a global function reference: while the module entry at function[0] of the class is an
 * indirect reference (its data word a global function symbol of the group), group, class entry,
 * function[0] (the index in the declaring class) and function[1] (its class handle) are replaced
 * by the declaring ones. 1 done, 0 when a reference does not resolve (or loops). */
long QWAPI ob_func_indirect(obthis* s, OB_GROUP** group, OB_CLASS_ENTRY** entry, unsigned long* function);

/* ---- global declarations along the library list ----
 * Declaration kinds are those of the global symbol tables (0 variable, 1 class, 2 function); a
 * search answers the word at offset 8 of the symbol found (class id, or the declaration index)
 * with the declaring group's id, and 0xFFFF (classes 0xC000) with group id -1 when none. */
unsigned short QWAPI ob_group_global_decl_search(obthis* s, OB_GROUP* group, const char* name, unsigned long kind,
                                                 long* group_id, unsigned short* word);
unsigned short QWAPI ob_global_decl_search(obthis* s, const char* name, long* group_id);
/* What one search of a library's entries looks for and finds (the data of ob_global_srch_in_group):
 * the entry named `qualified` (any case), or without it any entry named like `name` but the
 * application and grid entries; the group of the first match is searched for the declaration. */
struct OB_GLOBAL_SRCH {
    const char* name;
    const char* qualified;
    unsigned long kind;      /* declaration kind */
    long group_id;           /* found: the declaring group's id; -1 none */
    unsigned short word;     /* found: the word at offset 8 of the symbol, 0xFFFF none */
    unsigned short word_a;   /* found: the word at offset 6, 0xC000 none */
    long status;             /* 1 the matching entry's group could be had, 0 not */
    long matched;            /* 1 once an entry matched */
};
/* The callback of ob_for_each_lib_object for that search: 0 (stop) at the first matching entry. */
long QWAPI ob_global_srch_in_group(obthis* s, const char* library, const char* object, void* data);
/* The global-function entries of a library (as ob_get_objnames_of_class_in_lib for class 16481). */
char** QWAPI ob_get_global_func_names_in_lib(obthis* s, const char* library, long* count);
unsigned short QWAPI ob_liblist_global_search(obthis* s, const char* name, long* group_id);
/* 1 when the runtime library's type groups declare a global class of that name. */
long QWAPI ob_is_a_system_class(obthis* s, const char* name);
/* The global variables of a class of the default application's group (rows freed with
 * ob_free_memory), null with count 0 when there are none. */
struct OB_GLBVAR_ROW* QWAPI ob_get_global_vars_of_class(obthis* s, unsigned short class_id, unsigned long* count);
/* Binds every unresolved global reference of the group: 1 when all resolved, else 0 (each one
 * that cannot be resolved in a runtime session raises 20507). */
long QWAPI ob_resolve_group_glbsym_refs(obthis* s, OB_GROUP* group);
/* The node of a global variable by name, in the session's copy of the declaring group's shared
 * variables (its first word is the data slot), or null. */
OT_DATA_NODE* QWAPI ob_get_global_var_data(obthis* s, const char* name);

/* ---- the class hierarchy (every pair resolved first) ---- */
unsigned short QWAPI ob_get_nested_class(obthis* s, OB_GROUP* group, unsigned short class_id);
/* The nearest system class along the Super chain, the class itself first; the group follows. */
unsigned short QWAPI ob_get_ancestor_system_class(obthis* s, OB_GROUP** group, unsigned short class_id);
/* 1 when B is A or an ancestor of A (the _excl form: a strict ancestor); the status receives the
 * resolution results. */
long QWAPI ob_is_an_ancestor(obthis* s, OB_GROUP* group_a, unsigned short class_a, OB_GROUP* group_b,
                             unsigned short class_b, long* status);
/* 1 when the class of handle 2 is the class of handle 1 or descends from it (both groups loaded
 * when needed), else 0. */
long QWAPI ob_is_class_descendant(obthis* s, unsigned long handle_1, unsigned long handle_2);
long QWAPI ob_is_an_ancestor_excl(obthis* s, OB_GROUP* group_a, unsigned short class_a, OB_GROUP* group_b,
                                  unsigned short class_b, long* status);
/* 1 same class or A a strict ancestor of B, 2 B a strict ancestor of A, 0 unrelated; negated when
 * both are autoinstantiated. The lineage form answers 1 for equal ids that do not resolve. */
long QWAPI ob_find_type_ancestor(obthis* s, OB_GROUP* group_a, unsigned short class_a, OB_GROUP* group_b,
                                 unsigned short class_b);
long QWAPI ob_compare_class_lineage(obthis* s, OB_GROUP* group_a, unsigned short class_a, OB_GROUP* group_b,
                                    unsigned short class_b);
/* The first of A's lineage that is a strict ancestor of B (its group to *group_b), or 0xC000. */
unsigned short QWAPI ob_find_common_ancestor(obthis* s, OB_GROUP* group_a, unsigned short class_a, OB_GROUP** group_b,
                                             unsigned short class_b);
/* 1 when an ancestor does not resolve or its group was modified after this group was built. */
long QWAPI ob_is_ancestor_group_newer(obthis* s, OB_GROUP* group, unsigned short class_id);
/* Non-zero when every ancestor of the class that is reached through a global class reference
 * resolves in the group the library list now gives for its name. Otherwise raises 25002 (the
 * ancestor does not resolve), 25003 (the library list has no class of that name) or 25004 (the
 * reference and the library list name two groups) and answers 0. */
long QWAPI ob_check_group_ancestors(obthis* s, OB_GROUP* group, unsigned short class_id);
/* Handle queries (group id low, class id high; 0xC000 high half for none). */
unsigned long QWAPI ob_classhndl_indirect(obthis* s, unsigned long handle);
unsigned long QWAPI ob_get_parent_class(obthis* s, unsigned long handle);
unsigned short QWAPI ob_get_primary_class(obthis* s, OB_GROUP** group, unsigned short class_id);
long QWAPI ob_is_class_enum(obthis* s, unsigned long handle);
long QWAPI obIsClassAutoinstantiate(obthis* s, unsigned long handle);
long QWAPI ob_is_class_inherited(obthis* s, unsigned long handle);
long QWAPI ob_is_same_or_ancestor_class(obthis* s, OB_GROUP* group_1, unsigned short type_1, OB_GROUP* group_2,
                                        unsigned short type_2);

/* ---- prototypes ----
 * The compiler declares a class's prototypes into a process-wide workspace (one class of one
 * session at a time) and then has them processed into the class entry. */
/* The signature text: return type, then each argument with its pass-mode letter (R, V alone, X),
 * its type letter or "C<class>.", and "[]" or its bounds; in the session's storage context. */
char* QWAPI ob_build_proto_signature(obthis* s, OB_GROUP* group, const char* name, unsigned short ret,
                                     const OB_PROTO_ARG* args, unsigned long count);
void QWAPI ob_proto_workspace_clear(obthis* s);
unsigned long QWAPI ob_proto_workspace_count(obthis* s);
/* Adds a prototype to the workspace: its index; status 0 added, 1 an equal one is there (its
 * index), 2 a pool refused a text (0xFFFF). `kind` is the implementation kind (0 script routine,
 * 2 library function, 3 system function, 4 remote, 5 system library, 6 support library). */
unsigned short QWAPI ob_type_proto_decl(obthis* s, OB_GROUP* group, unsigned short class_id, const char* name,
                                        long event, unsigned short ret, unsigned short module_id,
                                        const OB_PROTO_ARG* args, unsigned long count, unsigned long kind,
                                        const char* library, const char* alias, unsigned short sysfunc,
                                        unsigned long field2, unsigned long access, long obsolete, long local,
                                        unsigned short event_id, long external, const unsigned short* throws,
                                        unsigned long throws_count, unsigned long* status);
/* Set a workspace prototype's module or routine id; the prototype's event bit. */
long QWAPI ob_update_proto_mod_id(obthis* s, unsigned short index, unsigned short module_id);
long QWAPI ob_update_proto_rout_id(obthis* s, unsigned short index, unsigned short routine_id);
/* Moves the workspace into the class (prototype arrays, routine and module links, counts) and
 * builds its vtable: 1, or 0. */
long QWAPI ob_type_process_protos(obthis* s, OB_GROUP* group, unsigned short class_id);
/* The compiler's declaration entries: the prototypes declared for the class (its id resolved
 * first) processed into it (1, or 0); and the start of a class's members: given a field lookup,
 * only the enumeration declaration starts again and the lookup is answered; without one the
 * class's field lookup is made again empty, the workspace emptied, and the new lookup answered
 * (null when the class has no entry). */
long QWAPI ob_type_decl_process(obthis* s, OB_GROUP* group, unsigned short class_id);
OB_LOOKUP* QWAPI ob_type_init_process(obthis* s, OB_GROUP* group, unsigned short class_id, OB_LOOKUP* fields);
/* Refills the workspace with the class's prototypes but the one equal to (name, event, arguments)
 * (none when name is null), dropping those whose two-bit field is 01 when asked: 0 or a status. */
long QWAPI ob_type_reprocess_protos(obthis* s, OB_GROUP* group, unsigned short class_id, const char* name,
                                    long event, const OB_PROTO_ARG* args, unsigned long count, long drop);
/* Adds a prototype to a processed class (its others kept, the class processed again): the new
 * prototype's index, or 0xFFFF with the status (1 an equal one is there, 2 refused). The
 * arguments after the class are those of ob_type_proto_decl. */
unsigned short QWAPI ob_type_proto_add(obthis* s, OB_GROUP* group, unsigned short class_id, const char* name,
                                       long event, unsigned short ret, unsigned short module_id,
                                       const OB_PROTO_ARG* args, unsigned long count, unsigned long kind,
                                       const char* library, const char* alias, unsigned short sysfunc,
                                       unsigned long field2, unsigned long access, long obsolete, long local,
                                       unsigned short event_id, long external, const unsigned short* throws,
                                       unsigned long throws_count, unsigned long* status);
/* A class's prototypes as rows, in the session's temporary pool (freed with ob_free_memory):
 * `which` 0 functions, 1 events, 2 both; with ancestors the Super's rows (recursively) first;
 * `local_only` keeps only the events marked Local. The count is of every row; the error is 1
 * (and the answer null) when a class on the way has no class entry. The form for the
 * development environment leaves out the class's own functions of libraries (Dll, SysDll). */
OB_PROTO_NAME_ROW* QWAPI ob_get_type_proto_names(obthis* s, OB_GROUP* group, unsigned short class_id,
                                                 unsigned long which, long ancestors, long local_only,
                                                 unsigned long* count, unsigned long* error);
OB_PROTO_NAME_ROW* QWAPI ob_get_type_proto_names_for_ide(obthis* s, OB_GROUP* group, unsigned short class_id,
                                                         unsigned long which, long ancestors, long local_only,
                                                         unsigned long* count, unsigned long* error);
/* Removes one prototype (the others close up): 1 done, 0 not. */
long QWAPI ob_type_proto_delete(obthis* s, OB_GROUP* group, unsigned short class_id, unsigned short proto);
/* Copies the prototype the class defines at a vtable slot into the target class (an heir that
 * inherits the slot) and declares its routine there: the new prototype's index in the target, or
 * 0xFFFF (the slot is not the class's own, or a declaration failed; *status tells which). */
unsigned short QWAPI ob_type_proto_clone(obthis* s, OB_GROUP* group, unsigned short class_id, unsigned short vtable_id,
                                         OB_GROUP* target_group, unsigned short target_class, unsigned long* status);
/* ob_type_declare_vtab for the class that receives other classes' External events, with the
 * declaration workspace hidden meanwhile (its prototypes are back afterwards); 0 for no class. */
long QWAPI ob_declare_external_event_type(obthis* s, OB_GROUP* group, unsigned short class_id, unsigned short super,
                                          unsigned long* status);

/* ---- vtables and event maps ---- */
/* The class's vtable from its Super's and its own prototypes (mode 1 runs as 5 meanwhile): 1 or 0. */
long QWAPI ob_build_proto_vtable(obthis* s, OB_GROUP* group, OB_CLASS_ENTRY* entry);
/* The vtable and event map of a class read from a library (its prototypes carry their slots). */
void QWAPI ob_build_class_dispatch_table(obthis* s, OB_GROUP* group, OB_CLASS_ENTRY* entry);
void QWAPI ob_build_group_class_tables(obthis* s, OB_GROUP* group);
/* The prototype row of a slot: the defining class's when it is Local, else that of the slot's
 * first declaration (group and class set to that class); null for an empty slot. */
OB_PROTO_ROW* QWAPI ob_get_prototype(obthis* s, OB_GROUP** group, unsigned short* class_id, unsigned short vtable_id);
/* The entry point the native routine table of the instance's runtime class holds for the vtable
 * slot (machine-code applications), null beyond the table or without one. */
void* QWAPI ob_get_func_vtable_entry(OB_RTINST* instance, unsigned long vtable_id);
unsigned short QWAPI ob_get_routid_from_vtable_id(obthis* s, unsigned long handle, unsigned short vtable_id);
unsigned short QWAPI ob_get_vtable_id_from_proto_id(obthis* s, unsigned long handle, unsigned short proto);
/* 1 an event, 0 a function, 2 an empty slot. */
long QWAPI ob_get_routine_type(obthis* s, unsigned long handle, unsigned short vtable_id);
/* The vtable id of an event's first declaration along the Super chain (root first); the handle
 * becomes that class's. 0xFFFF when none. */
unsigned short QWAPI ob_find_first_event(obthis* s, unsigned long* handle, const char* name);
/* The module index of "+name" in the class or the nearest Super that has it (group and class set
 * to it), -1 when none; ok 0 when a class on the way has no class entry. */
long QWAPI ob_type_event_script_srch(obthis* s, OB_GROUP** group, unsigned short* class_id, const char* name,
                                     long* ok);
/* A module name without its first character (the "+" of an event). */
const char* QWAPI ob_event_module_name(obthis* s, OB_GROUP* group, OB_CLASS_ENTRY* entry, unsigned short module_id);
long QWAPI ob_has_events(obthis* s, unsigned long handle);
long QWAPI ob_has_scripts(obthis* s, unsigned long handle);
/* Non-zero when the slot holds a defined routine (the class or an ancestor has a script for it). */
long QWAPI ob_does_event_script_exist(obthis* s, unsigned long handle, unsigned short vtable_id);
/* Non-zero when something implements the slot's routine: a script with code, or a function of a
 * library, the system or an extension. A system class declares its events without either. */
long QWAPI ob_is_routine_implemented(obthis* s, unsigned long handle, unsigned short vtable_id);

/* ---- fields and the instance image ---- */
/* The class's instance image: its Super's (built first) and one node per own instance variable
 * (constants and indirect fields take none; in modes 1 and 3 values held apart become group
 * constants). 0 done, 1 not. */
long QWAPI ob_build_instance_image(obthis* s, OB_GROUP* group, unsigned short class_id);
/* One row per field of the class and its ancestors (ancestors first); mode 1 only fields with an
 * image slot, mode 0 also constants and indirect fields (slot 0xFFFF). Status 2 when the class
 * does not resolve. Freed with ob_free_memory. */
OB_FIELD_INFO* QWAPI ob_get_type_field_info(obthis* s, OB_GROUP* group, unsigned short class_id,
                                            unsigned long* count, unsigned long* status, long mode);
/* The image slot of an own instance variable of that name, 0xFFFF when none. */
unsigned short QWAPI ob_type_field_search(obthis* s, OB_GROUP* group, unsigned short class_id, const char* name,
                                          unsigned short* type, unsigned short* flags);
/* The image slot of a field of the class or an ancestor (group and class set to the declaring
 * one), 0xFFFF when none. The fifth and sixth arguments are always 0. */
unsigned short QWAPI ob_type_field_ref(obthis* s, OB_GROUP** group, unsigned short* class_id, const char* name,
                                       long, long, unsigned short* type, unsigned short* flags);
unsigned short QWAPI ob_type_field_decl(obthis* s, OB_GROUP* group, unsigned short class_id, const char* name,
                                        unsigned short type, unsigned short flags, const void* array);
/* The image node at a slot, or null. */
OT_DATA_NODE* QWAPI ob_get_field_init_value(obthis* s, OB_GROUP* group, unsigned long handle, unsigned short index);
OB_LOOKUP* QWAPI ob_reset_class_fields(obthis* s, OB_GROUP* group, unsigned short class_id);

/* ---- class lists ---- */
/* The group's class list: its present class, enumeration and inherited slots in slot order, each
 * with the group's id and the slot's class id. In the session's query results (freed with
 * ob_free_memory); null with count 0 when there is none. */
OB_CLASS_NAME_ENTRY* QWAPI ob_get_group_class_list(obthis* s, OB_GROUP* group, unsigned long* count);
/* The entries of the group's class list that are the class `class_id` or descend from it (class
 * ids of the system space are looked up in the system type group, others in the group); a simple
 * type code matches nothing. */
OB_CLASS_NAME_ENTRY* QWAPI ob_filter_group_classes(obthis* s, unsigned short group_id, unsigned short class_id,
                                                   unsigned long* count);
/* The entries of the group's class list that are enumerations. */
OB_CLASS_NAME_ENTRY* QWAPI ob_get_group_enum_list(obthis* s, unsigned short group_id, unsigned long* count);
/* The bounds text of an array: "[]" unbounded, "[%lu]" one dimension from 1, else
 * "[lower TO upper, ...]"; in the session's storage (freed with ob_free_memory). */
char* QWAPI ob_format_array_bounds(obthis* s, unsigned long dimensions, const OB_ARRAY_BOUND* bounds,
                                   long unbounded);

/* ---- class references by name, type delete and rename ---- */
/* The class a name means in the group: its own type, else a global class along the library list,
 * which the group then refers to through a new global symbol and an indirect slot (flags bit 0:
 * only look, answering the class where it is declared). 0xC000 in the class half with status 2
 * when nothing declares it. */
unsigned long QWAPI ob_get_local_class(obthis* s, OB_GROUP* group, const char* name, long flags,
                                       unsigned long* status);
/* The Inherited slot "qualifier`type" of the group for the type of the qualifier class's group
 * (declared once): its class id, or 0xC000 with status 2 when the qualifier, its group or the
 * type cannot be found. */
unsigned short QWAPI ob_decl_indirect_sec_class(obthis* s, OB_GROUP* group, const char* qualifier,
                                                const char* type_name, unsigned long* status);
/* Where a name used in a class is declared, in this order: shared variable of the group (kind 2)
 * and global variable (1), unless skipped; field of the class (or from its Super on) and its Supers
 * (3); of the enclosing class and its Supers, then of the primary class (4). 1 when found. The
 * flag is the field's constant bit; the extended form's second flag says its node is marked 01 in
 * bits 14-15. With the search flag a miss leaves kind 2. */
long QWAPI ob_symbol_search(obthis* s, unsigned long handle, long search_flag, const char* name, long skip,
                            long from_super, unsigned long* kind, long* flag);
long QWAPI ob_symbol_search_extended(obthis* s, unsigned long handle, long search_flag, const char* name,
                                     long skip, long from_super, unsigned long* kind, long* flag, long* flag2);
/* Frees the parts of a present class entry and clears its present bit. */
void QWAPI ob_del_type_descript(obthis* s, OB_TYPEDEF* t, unsigned short index);
/* Deletes a type of the group (its slot stays taken): 1, or 0 when it is not a type of the group. */
long QWAPI ob_type_delete(obthis* s, OB_GROUP* group, unsigned short class_id);
/* Renames a type of the group: 1, or 0 when the name is taken or the type is not the group's. */
long QWAPI ob_rename_type_slot(obthis* s, OB_GROUP* group, unsigned short class_id, const char* name);

/* ---- class validation ---- */
/* One finding of ob_validate_class; the texts are in the groups' pools. */
struct OB_CLASS_PROBLEM {
    unsigned long kind;       /* OB_PROBLEM_* */
    const char* first_group;  /* orphaned: where the chain broke; conflict: the ancestor group */
    const char* second_group; /* the group of the class */
    const char* class_name;
};
static_assert(sizeof(OB_CLASS_PROBLEM) == 16, "OB_CLASS_PROBLEM is 16 bytes");
#define OB_PROBLEM_ORPHANED 8      /* the ancestor chain of the class is broken */
#define OB_PROBLEM_NAME_CONFLICT 9 /* an ancestor group modified since declares the class's name */
/* Validates every class of the handle's group against its ancestors, ancestor groups first: the
 * number of findings, and *problems the array of them (in the session's query results, freed with
 * ob_free_memory), null when none. A group that passed is marked and answers 0 afterwards. */
unsigned long QWAPI ob_validate_class(obthis* s, unsigned long handle, OB_CLASS_PROBLEM** problems);
/* The class's table of indirect-attribute rows (the declarer keeps owning the rows). */
void QWAPI ob_type_decl_indattr_funcs(obthis* s, OB_GROUP* group, unsigned short class_id, OB_INDIRECT_ROW* table,
                                      unsigned short count);
/* The table of the first class from *class_id up its ancestors that has one: that class's id is
 * written back and its row count given; null (outputs untouched) when none has one. */
OB_INDIRECT_ROW* QWAPI ob_type_indattr_search(obthis* s, OB_GROUP* group, unsigned short* class_id,
                                              unsigned short* count);

/* One routine of an indirect field (ob_field_get_indattr_funcs). */
struct OB_INDATTR_FUNC {
    const char* name;      /* in the group's typedef pool */
    unsigned short kind;   /* OB_INDATTR_GET or OB_INDATTR_SET */
    unsigned short form;   /* 0, or OB_INDATTR_SECOND_FORM */
};
static_assert(sizeof(OB_INDATTR_FUNC) == 8, "OB_INDATTR_FUNC is 8 bytes");
/* The routines that serve the index-th indirect field of the class itself (0-based, in
 * declaration order; the class's own rows, not its ancestors'), in row order: an array in the
 * session's storage freed with ob_free_memory, null with count 0 when there are none. */
OB_INDATTR_FUNC* QWAPI ob_field_get_indattr_funcs(obthis* s, OB_GROUP* group, unsigned short class_id,
                                                  unsigned long index, unsigned long* count);

/* ---- enumerations ---- */
/* One item of an enumeration's listing: its name (in the group's enumeration pool), its value. */
struct OB_ENUM_INFO {
    const char* name;
    long value;
};
void QWAPI ob_enum_decl_reset(obthis* s);
/* Sorts 32-bit offsets into the pool by the names they designate, without regard to case
 * (multibyte-aware under a multibyte code page); the comparison takes the pool as its first
 * argument. */
void QWAPI ob_sort_pool_names(obthis* s, const OB_CONPOOL* pool, unsigned long* offsets, unsigned long count);
int QWAPI ob_field_sort_compare(void* pool, void* a, void* b);
/* Declares an item of the enumeration being declared: 1, or 0 when the name is refused. Without
 * an explicit value an item takes its position among the items declared so far. */
long QWAPI ob_enum_entry_decl(obthis* s, OB_GROUP* group, unsigned short class_id, const char* name,
                              long explicit_value, long value);
/* Attaches the pending items, sorted by name without regard to case, to the enumeration. */
void QWAPI ob_enum_decl_process(obthis* s, OB_GROUP* group, unsigned short class_id);
long QWAPI ob_enum_reference(obthis* s, OB_GROUP* group, const char* name, long* value, unsigned short* class_id,
                             unsigned short* group_id);
/* The items in name order, in the session's storage context (the caller frees them). */
OB_ENUM_INFO* QWAPI ob_get_type_enum_info(obthis* s, OB_GROUP* group, unsigned short class_id, unsigned long* count);
const char* QWAPI ob_get_enum_name_by_value(obthis* s, OB_GROUP* group, unsigned short class_id, long value);
long QWAPI ob_is_type_enum(obthis* s, OB_GROUP* group, unsigned short class_id);

/* ---- routine lists ---- */
OB_ROUTLIST* QWAPI ob_init_routlist(obthis* s, unsigned long step, qwstg_subpool* pool);
/* The index of the first of `count` new routines (state 0), 0xFFFF past 15-bit indexes. */
unsigned short QWAPI ob_reserve_routines(obthis* s, OB_ROUTLIST* list, unsigned long count, qwstg_subpool* pool);
/* A new defined routine: its id (bit 15 for an event), 0xFFFF when the list is full. */
unsigned short QWAPI ob_add_routine(obthis* s, OB_ROUTLIST* list, long is_event, unsigned short proto,
                                    qwstg_subpool* pool);
OB_ROUTINE_REC* QWAPI ob_fetch_routine(OB_CLASS_ENTRY* entry, unsigned short routine_id, long* is_event);
void QWAPI ob_reuse_routine(obthis* s, OB_ROUTLIST* list, unsigned short routine_id, unsigned short proto,
                            qwstg_subpool* pool, long with_code);
void QWAPI ob_del_routine(obthis* s, OB_ROUTINE_REC* routine);
void QWAPI ob_del_routlist(obthis* s, OB_ROUTLIST* list);
long QWAPI ob_routlist_clear_pcode(obthis* s, OB_ROUTLIST* list);
long QWAPI ob_routlist_write(obthis* s, OB_ROUTLIST* list);
OB_ROUTLIST* QWAPI ob_routlist_read(obthis* s, unsigned long step, qwstg_subpool* pool);
OB_ROUTINE_INST* QWAPI ob_make_routine_inst(obthis* s, OB_GROUP* group, OB_ROUTINE_REC* record,
                                            qwstg_subpool* pool);
long QWAPI ob_release_routine_inst(obthis* s, OB_ROUTINE_INST* inst);

/* Values held apart by a block's variables are freed: by-reference packs and global references
 * (flags 0x80, 0x40) are skipped; a block marked 0xC0 frees only objects, doubles, decimals and
 * long longs that are not arrays. */
void QWAPI ob_symblock_free_values(obthis* s, OB_SYMBLOCK* block);
/* Initial values of a block's variables for the group (those with flag bits 6 and 7 clear):
 * simple values as their type needs, arrays created with their bounds (an array of storage
 * style 4 from its definition, ob_init_array_field). The routine instance is the session's
 * current one meanwhile. */
void QWAPI ob_init_symblock_vars(obthis* s, OB_GROUP* group, OB_SYMBLOCK* block, void* routine);
/* Whether a call's argument that replaces the local at once may find it as the routine's image
 * has it, uninitialised: initialising it and freeing that value again would leave nothing behind
 * (no object made whose constructor and destructor would run, no array, no reference). */
inline bool ob_local_taken_over(const OB_LOOKUP_ENTRY& e)
{
    const bool class_type = (e.type & OB_CLASS_SPACE_MASK) && e.type != OB_NO_CLASS;
    return (e.flags & OB_ENTRY_DECLARED) && !(e.flags & (OB_TYPE_REF_MASK | OB_ARRAY_FLAG)) && !class_type;
}
/* The flags of an argument's node in the local it is moved into: a reference pack (pass mode
 * 0x80) keeps only its pass mark. */
inline unsigned short ob_argument_local_flags(unsigned short flags)
{
    constexpr unsigned short kByReference = 0x0080;
    return (flags & OB_TYPE_REF_MASK) == kByReference ? kByReference : flags;
}
/* Whether ob_init_routine_locals gives the local at `index` an initial value (the first
 * `taken_over` are a call's arguments). */
inline bool ob_local_gets_initial_value(const OB_LOOKUP_ENTRY& e, unsigned long index, unsigned long taken_over)
{
    return (e.flags & OB_ENTRY_DECLARED) && !(e.flags & OB_TYPE_REF_MASK) &&
           !(index < taken_over && ob_local_taken_over(e));
}
/* Whether ob_symblock_free_values hands the variable's value to the value rows to free. */
inline bool ob_variable_value_freed(const OB_LOOKUP_ENTRY& e)
{
    const unsigned short ref = e.flags & OB_TYPE_REF_MASK;
    if (ref == 0x80 || ref == 0x40)
        return false;
    if (ref != OB_TYPE_REF_MASK)
        return true;
    // Doubles, decimals and long longs hold their values apart even in a block marked 0xC0.
    enum : unsigned short { kDouble = 4, kDecimal = 5, kLongLong = 20 };
    const bool wide = e.type == kDouble || e.type == kDecimal || e.type == kLongLong;
    const bool class_type = (e.type & OB_CLASS_SPACE_MASK) && e.type != OB_NO_CLASS;
    return !(e.flags & OB_ARRAY_FLAG) && (wide || class_type);
}
/* ob_init_symblock_vars for a routine's locals, of which the first `taken_over` are a call's
 * arguments: those that ob_local_taken_over allows are left for the arguments. */
void ob_init_routine_locals(obthis* s, OB_GROUP* group, OB_SYMBLOCK* block, void* routine, unsigned long taken_over);
/* An array field of storage style 4 (array flag, style bits 0x1000: the data word is the offset
 * of its definition in the argument pool of the group's typedef table) gets its array: static
 * with the definition's bounds, or dynamic when it declares none, items initialised for their
 * type. 1 made; 0 when the node is no such field, or its definition is missing or damaged (the
 * field then holds a null array). */
long QWAPI ob_init_array_field(obthis* s, void* field, unsigned short group_id);
/* A new array definition in the session's storage (freed with qwstg_fee on s->storage): a copy of
 * `bounds`, a whole definition in the layout of arraydef_layout.h, its header, varinfo and bound
 * pairs. 1 with *definition set; 0 (and null) without a session or definition, or when the
 * storage refuses the block. */
long QWAPI ob_alloc_arraydef(obthis* s, void** definition, const void* bounds);

/* ---- type names to records ---- */
/* The type word of a name: a simple type, a type of the group, a global class along the library
 * list (its id where it is declared), else 0xC000. */
unsigned short QWAPI ob_resolve_type_name(obthis* s, OB_GROUP* group, const char* name);
/* A prototype's return type and argument records (in the group's sub-pool, freed by the caller)
 * from type names: each type a simple type or a class the group knows or comes to refer to (an
 * empty return type is void), its pass mode (0-3) in flag bits 1-2, its array flag in bit 0, its
 * name lower-cased in the typedef pool (0xFFFF without names). 1, or 0 with nothing made when a
 * name does not resolve. */
long QWAPI ob_create_proto_args(obthis* s, unsigned short group_id, const char* return_type, unsigned long count,
                                const unsigned short* pass_modes, const char* const* type_names,
                                const char* const* arg_names, const unsigned short* array_flags,
                                unsigned short* out_return, OB_PROTO_ARG** out_args);
/* The class ids of a throws list (in the session's storage, freed by the caller): 1, or 0 with no
 * list when a name does not resolve. */
long QWAPI ob_create_proto_throws_list(obthis* s, unsigned short group_id, unsigned long count,
                                       const char* const* class_names, unsigned short** out_list);

/* ---- routine frames ---- */
/* Pushes a frame for a call of the routine record: a routine instance with locals of its own
 * (initialised for the group), the session state saved, the call depth raised. The routine
 * instance, or null when memory ran out (nothing pushed). */
OB_ROUTINE_INST* QWAPI ob_push_routine(obthis* s, OB_ROUTINE_REC* record, qwstg_subpool* pool,
                                       unsigned short group_id, unsigned short class_id,
                                       unsigned short routine_id, unsigned long word1, unsigned long word2);
/* Pops the last frame (its locals' values freed) and lowers the call depth; the routine instance
 * of the frame now current, or null. */
OB_ROUTINE_INST* QWAPI ob_pop_routine(obthis* s);
/* The routine stack with every frame, at the end of a run or of the session. */
void QWAPI ob_free_routine_frames(obthis* s);
/* The interpreter's level-0 work (the call that ran them is over): frees the pools of groups that
 * went while a frame ran their code and that no frame of the session runs now. */
void ob_frames_free_kept_pools(obthis* s);
/* The debugger's walk along the stack: the innermost frame taken off the routine stack as it is
 * (nothing freed, the depth and the session untouched; null for an empty stack), and a frame so
 * taken put back as the innermost again (1; 0 when the stack cannot be made). The stack's nodes
 * live in the frames, so a frame goes off and on only through these. */
OB_ROUTINE_FRAME* ob_unlink_routine_frame(obthis* s);
long ob_relink_routine_frame(obthis* s, OB_ROUTINE_FRAME* frame);

/* ---- routine declaration ---- */
/* Declares a routine of a class: its name in the module lookup ("+name" for an event) and,
 * unless external, its routine in the routine list (re-used when the prototype has one). The
 * module id, 0xFFFF with status 1 (a duplicate under strict declaration) or 2 (refused). */
unsigned short QWAPI ob_rout_declare(obthis* s, OB_GROUP* group, OB_CLASS_ENTRY* entry, const char* name,
                                     const char* alias, long is_event, long external, unsigned short proto,
                                     unsigned long value, unsigned short* routine_id, qwstg_subpool* pool,
                                     long with_code, unsigned long* status);
/* Makes a declared routine the session's routine for declaration (constants and locals go to its
 * pools): 1, or 0 when the module id names no routine. */
long QWAPI ob_open_routine(obthis* s, OB_GROUP* group, OB_CLASS_ENTRY* entry, unsigned short module_id);
void QWAPI ob_close_routine(obthis* s);
/* A local of the routine open for declaration, or a shared variable of the current group when
 * none is open: the index, 0xFFFF with the status of ob_var_declare. */
unsigned short QWAPI ob_local_var_declare(obthis* s, const char* name, unsigned short type, unsigned short flags,
                                          unsigned long* status);
unsigned short QWAPI ob_local_array_declare(obthis* s, const char* name, unsigned short type,
                                            unsigned short flags, const void* bounds, unsigned long* status);
/* Access to a member of the given access level from a context kind: 1 accessible, 0 not. */
long QWAPI ob_is_class_member_accessable(obthis* s, long access, long context, long other_group, long extra);

/* Typedef tables: a new empty one (null: not available), reading one from the session's read
 * buffer and attaching it to the group (null on failure), writing one (0 or a write status). */
OB_TYPEDEF* QWAPI ob_init_typedef(obthis* s, unsigned long slot_step, unsigned long enum_capacity,
                                  qwstg_subpool* pool);
OB_TYPEDEF* QWAPI ob_typedef_read(obthis* s, unsigned long step, OB_GROUP* group,
                                  qwstg_subpool* pool);
long QWAPI ob_typedef_write(obthis* s, OB_TYPEDEF* table, OB_GROUP* group);

/* The class steps of the post-load work on a group just read (inherited classes, the main-class
 * check, the routine tables, the class tables): 1 keeps the group, 0 drops it. */
long QWAPI ob_group_post_load_classes(obthis* s, OB_GROUP* group, const char* entry,
                                      const char* library, long load_state);
/* Binds every inherited secondary type of the group to the class it names in its defining group:
 * the result of the last resolution (1 when there is none); 0 removes the group from the session. */
long QWAPI ob_resolve_inherited_classes(obthis* s, OB_GROUP* group);
/* The runtime classes of the group's classes. */
void QWAPI ob_bind_group_routine_tables(obthis* s, OB_GROUP* group, const char* entry, const char* library);
/* Clean-up of class entries: the reflection layer's caches of every present class (a group
 * leaving a session), the out-of-line values of the instance images (when a group structure is
 * deleted), cached routine words of the prototypes, the p-code of every class's routine list. */
void QWAPI ob_free_group_class_caches(obthis* s, OB_GROUP* group);
/* A count that moves whenever a class's routine tables may have changed anywhere in the process:
 * a group made, removed from a session or freed, a class's dispatch tables built, its prototypes
 * or its routines declared, its tables read or released. Whoever keeps what the tables answered
 * (the interpreter's call cache) keeps the count beside it and looks again once it moved. */
extern unsigned long ob_class_tables_count;  /* read and moved only through the two below */
inline unsigned long ob_class_tables_epoch() { return __atomic_load_n(&ob_class_tables_count, __ATOMIC_ACQUIRE); }
void ob_class_tables_changed();
void QWAPI ob_del_instance_image_ptrs(obthis* s, OB_GROUP* group);
void QWAPI ob_reset_group_proto_cache(obthis* s, OB_GROUP* group);
void QWAPI ob_clear_routlist_pcode(obthis* s, OB_GROUP* group);
/* The main class's stored source text (null: none), and storing a text read from a source entry
 * as it: 1 stored, 0 not available. */
const char* QWAPI ob_group_main_source(obthis* s, OB_GROUP* group);
long QWAPI ob_store_group_main_source(obthis* s, OB_GROUP* group, const char* text);

/* The runtime class of a class (resolved first), made on first request in the defining group's
 * sub-pool and kept in its class entry; null when the class does not resolve to a class entry. */
OB_RUNTIME_CLASS* QWAPI ob_get_runtime_class(obthis* s, OB_GROUP* group, unsigned short class_id);

QW_EXTERN_C_END

namespace qw::types {

/* The bounds text (ob_format_array_bounds) of an array definition with `room` bytes left behind
 * its start in its pool: "[]" for an unbounded one and for one not held there whole. */
char* arraydef_bounds_text(obthis* s, const void* definition, unsigned long room);

}  // namespace qw::types

#endif
