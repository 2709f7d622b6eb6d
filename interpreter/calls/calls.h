/* The argument and return-value interface of built-in functions: the session's current argument
 * list with its typed fetches, and the return-value slot (OT_RETURN_VAL) with its setters and the
 * take operations that callers use once a call has returned. Part of the interpreter's front
 * door (interpreter/interpreter.h); include that.
 *
 * Ownership: a value handed to a setter belongs to the slot afterwards (double, longlong and
 * decimal data are copied into the slot's buffer and the handed data released); strings, blobs,
 * dates and arrays stay the slot's until a caller takes them.
 *
 * The current-instance stack lives here too: its records hold the return-value slots.
 *
 * Relies on the value nodes and value storage of interpreter/values. */
#ifndef QW_INTERPRETER_CALLS_CALLS_H
#define QW_INTERPRETER_CALLS_CALLS_H

#include <stddef.h>
#include <string.h>

#include "interpreter/values/nodes.h"

/* The return-value slot: a value node, its 16-byte buffer for double, longlong and decimal
 * results (the node's data word then points at it), and the group id of the value's class. */
struct OT_RETURN_VAL {
    OT_DATA_NODE node;
    unsigned char buffer[16];
    unsigned short group_id;   /* 0xFFFF for simple types and none */
    unsigned short reserved;
};
static_assert(sizeof(OT_RETURN_VAL) == 28 && offsetof(OT_RETURN_VAL, buffer) == 8 &&
                  offsetof(OT_RETURN_VAL, group_id) == 24,
              "OT_RETURN_VAL: node, buffer, group id");

struct OB_PROTO_ROW;

/* A library opened for external functions, in the root session's list (both freed with the
 * session's storage context when the list is closed). */
struct OT_DLL_LIBRARY {
    void* handle;   /* HMODULE */
    char* name;
};

QW_EXTERN_C_BEGIN

/* ---- argument list */
void QWAPI ot_set_arglist(obthis* s, OT_DATA_NODE* args, unsigned short* arg_types);
/* The arguments of a call as the current argument list, with their count: a fetch past them
 * reads nothing (null), so a built-in that reads an optional argument the script did not pass
 * gets no node of somebody else's. A call without arguments installs an empty list. */
void ot_install_call_args(obthis* s, OT_DATA_NODE* args, unsigned short* arg_types, unsigned long count);
unsigned long QWAPI ot_init_arglist(unsigned long first, unsigned long second);
OT_DATA_NODE* QWAPI ot_get_next_evaled_arg(obthis* s);
OT_DATA_NODE* QWAPI ot_get_next_evaled_arg_no_convert(obthis* s);
OT_DATA_NODE* QWAPI ot_get_next_lvalue_arg(obthis* s, unsigned short** arg_type);
long QWAPI ot_get_simple_intarg(obthis* s, int* is_null);
long QWAPI ot_get_simple_longarg(obthis* s, int* is_null);
long QWAPI ot_get_intarg(obthis* s, int* is_null);
unsigned long QWAPI ot_get_uintarg(obthis* s, int* is_null);
long QWAPI ot_get_longarg(obthis* s, int* is_null);
unsigned long QWAPI ot_get_ulongarg(obthis* s, int* is_null);
float* QWAPI ot_get_floatarg(obthis* s, float* out, int* is_null);
double* QWAPI ot_get_doublearg(obthis* s, double* out, int* is_null);
long long* QWAPI ot_get_longlongarg(obthis* s, long long* out, int* is_null);
/* A new decimal (the caller releases it with qwstg_fee), null for a null argument. */
PSH_DEC* QWAPI ot_get_decarg(obthis* s, int* is_null);
OB_RTINST** QWAPI ot_get_obinstarg(obthis* s, OB_RTINST** out, int* is_null);
void* QWAPI ot_get_valptr_arg(obthis* s, int* is_null);
OB_RTINST** QWAPI ot_get_curr_obinst_expr(obthis* s, OB_RTINST** out, int* flag);

/* ---- return value */
void QWAPI ot_set_return_val(obthis* s, OT_DATA_NODE* node);
void QWAPI ot_set_return_double(obthis* s, const double* value, int is_null);
void QWAPI ot_set_return_longlong(obthis* s, const long long* value, int is_null);
void QWAPI ot_set_return_dec(obthis* s, PSH_DEC* value, int is_null);
long QWAPI ot_no_return_val(obthis* s);
void QWAPI ot_set_null_return_val(obthis* s, unsigned short type);
void QWAPI ot_set_return_node(obthis* s, const OT_DATA_NODE* node, unsigned short group_id);
unsigned short QWAPI ot_get_return_type(obthis* s);
/* Hands the returned slot to the caller (null and group 0xFFFF without one); a call that returned
 * nothing leaves type 0 in it. */
OT_RETURN_VAL* QWAPI ot_take_return_val(obthis* s, unsigned short* group_id);
OT_RETURN_VAL* QWAPI ot_take_return_double(obthis* s, double* out, unsigned short* group_id);
OT_RETURN_VAL* QWAPI ot_take_return_longlong(obthis* s, long long* out, unsigned short* group_id);
OT_RETURN_VAL* QWAPI ot_take_return_dec(obthis* s, PSH_DEC* out, unsigned short* group_id);

/* ---- argument converters: the converter that brings an argument of one simple type to a
 *      parameter of another, rewriting the node in place (its null bit kept, its old data not
 *      released) and answering 1; null when the pair has none (booleans, any, a number and a
 *      text, the same number type, a type code beyond the simple types). */
typedef long(QWAPI* OT_ARG_CONVERTER)(obthis* s, OT_DATA_NODE* node);
OT_ARG_CONVERTER QWAPI ot_arg_converter(unsigned short from, unsigned short to);

/* ---- external-function libraries: closes every library of a root session's list and the list */
void QWAPI ot_close_dll_libraries(obthis* s);
/* How many times root sessions have closed their external libraries (a bound entry address taken
 * before the last closing is bound again). */
unsigned long ot_dll_library_epoch(void);
/* The entry point of a library function: the library is opened once per root session whatever
 * the case of its name (kept in the root's list); null when the library or entry is missing. */
void* QWAPI ot_bind_dll_function(obthis* s, const char* library, const char* entry);
/* The root session's handle of the library (opened and kept when it is not in the list yet);
 * *status 1 when there is one, else 0 and null. */
void* QWAPI ot_open_dll_library(obthis* s, const char* library, long* status);
/* The same binding for callers that need it to raise: 20514 with the library name when the
 * library cannot be opened, 20515 with the entry name when the entry is missing (null then). */
void* QWAPI ot_get_dll_funcptr_by_name(obthis* s, const char* library, const char* entry);
/* One call of an external function a script declared (the prototype row's routine, kind 2): the
 * arguments are marshalled by the declared parameters, the entry bound (and cached in the row)
 * on first use, the result set as the return value, by-reference arrays and structures read
 * back. 1 done; 0 after a runtime error (20510 unsupported type, 20514/20515 binding, 20542 the
 * callee's stack use differs from its declaration, 20568 a structure without instance). The
 * argument values stay the caller's. Callers bracket it in RtForeignCallScope (interpreter/engine). */
long QWAPI ot_run_dllfunccall(obthis* s, OB_GROUP* group, unsigned short class_id, const char* name,
                              OT_DATA_NODE* args, unsigned long count, OB_PROTO_ROW* entry);
/* One call of a database procedure declared as a routine (kind 4) of the transaction object:
 * the procedure named `external` when given, else `name`. 1 done (the transaction's status set
 * from the driver, the result and the output parameters written back); 0 after a runtime error
 * raised before the procedure ran (25708 not connected, 25006 no procedures, 25007 no arrays,
 * 25008 an empty blob, 25009 beyond the driver's limit, 20510 an unsupported type). */
long QWAPI ot_run_rpcfunccall(obthis* s, OB_RTINST* transaction, OB_GROUP* group, unsigned short class_id,
                              const char* name, OT_DATA_NODE* args, unsigned long count, OB_PROTO_ROW* entry,
                              const char* external);

/* ---- machine code support */
void QWAPI otcg_add_object_argument_reference(obthis* s, OT_DATA_NODE* node);
OB_GROUP* QWAPI otcg_embedded_group(obthis* s, OB_GROUP* group, unsigned long class_handle);

/* Creates an instance of the class named (looked up among the library list's globals): 1 with it
 * in *instance, else 0 (also when no local objects are wired). */
long QWAPI rt_create_obinst(obthis* s, const char* class_name, OB_RTINST** instance);

QW_EXTERN_C_END

/* Clears a slot: all fields 0. */
inline void ot_clear_return_slot(OT_RETURN_VAL* slot) { memset(slot, 0, sizeof *slot); }

/* ---- current-instance stack: one record per nested invocation. The records never move (each is
 *      allocated on its own and kept for reuse), so the return-value slot address that
 *      ob_set_curr_rtinst_and_return answers stays valid during the call; the slot of the record
 *      popped last stays readable until the next ob_set_curr_rtinst_and_return. */
struct OB_RTINST_FRAME;

QW_EXTERN_C_BEGIN
/* Pushes a record with the current instance, a fresh return-value slot holding a null any and
 * the session's argument list; makes the instance current. Answers the new slot. */
OT_RETURN_VAL* QWAPI ob_set_curr_rtinst_and_return(obthis* s, OB_RTINST* instance);
/* Pops it: its slot becomes the returned slot, the previous instance and arguments come back. */
void QWAPI ob_unset_curr_rtinst_and_return(obthis* s);
/* Makes the session's stack when it has none. */
void QWAPI ob_init_obinst_ref_list(obthis* s);
/* A dying instance leaves the session's bookkeeping: the current instance, and the previous
 * instances, result slots (the returned one too) and saved arguments of the records in use that
 * point at it are cleared. Nodes that keep their value inline or as a pool index are never
 * touched. */
void QWAPI ob_clear_obinst_refs(obthis* s, OB_RTINST* instance);
/* 1 when the stack still holds the instance (as above, except saved arguments of type 0), else 0. */
long QWAPI ob_obinst_is_referenced(obthis* s, OB_RTINST* instance);
/* Marks what the stack holds for a collection: the current and previous instances, the return
 * slots' values, the saved arguments. */
void QWAPI ob_mark_references_in_rtinst_stack(obthis* s);

/* ---- the collector: ob_run_garbage_collection runs, unless forced, only when the session's time
 *      limit has passed since the last one, and never inside itself; it raises no runtime error.
 *      The steps are exported for the debugger and the group layer's teardown. */
void QWAPI ob_run_garbage_collection(obthis* s, long forced);
void QWAPI ob_mark_group_instances_as_unused(obthis* s, OB_GROUP* group);
void QWAPI ob_mark_used_group_instances(obthis* s, OB_GROUP* group);
void QWAPI ob_sweep_unused_group_instances(obthis* s, OB_GROUP* group);
void QWAPI ob_sweep_allgroup_instances(obthis* s);
void QWAPI ob_mark_object_references_in_stacks(obthis* s);
void QWAPI ob_mark_function_groups_in_routine_stack(obthis* s, OB_GROUP* group);
QW_EXTERN_C_END

/* Depth of the current-instance stack (records pushed and not popped). */
unsigned long ob_rtinst_stack_depth(const obthis* s);
/* The debugger's walk up the call stack: the top record is let go without being popped (it keeps
 * its place and content) and the instance it saved becomes current; answers the record's node, or
 * null with no current instance when the stack is empty. ob_rtinst_stack_raise makes a node that
 * the lowering answered the top again; nothing may run in between. */
shlist_node* ob_rtinst_stack_lower(obthis* s);
void ob_rtinst_stack_raise(obthis* s, shlist_node* top);

#endif
