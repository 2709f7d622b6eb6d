/* The routine execution interface: running a routine of a class by vtable id for the window
 * layer, automation, the grid engine and the interpreter's own error path; the argument matrix
 * of value, reference and read-only arguments against by-value, by-reference and read-only
 * parameters; dispatch by implementation kind; the call depth and the level-0 work; routine
 * information, counts and class descriptions; the value operations those callers need. Part of
 * the interpreter's front door (interpreter/interpreter.h); include that.
 *
 * Relies on the engine, the current-instance stack and return slots, the routine lookup and
 * routine instances of the types layer. */
#ifndef QW_INTERPRETER_ENGINE_ROUTINE_EXEC_H
#define QW_INTERPRETER_ENGINE_ROUTINE_EXEC_H

#include "interpreter/values/nodes.h"
#include "objects/objects.h"

/* A value passed to or returned by this interface: the 8-byte value node. */
typedef OT_DATA_NODE rtData;

/* Class selection of a call. */
enum { RT_BY_INSTANCE = 0, RT_BY_CLASS = 1, RT_BY_CLASS_AND_INSTANCE = 2 };

/* Results of rtRoutineExec. */
enum { RT_RAN = 0, RT_NOTHING_RAN = 1, RT_FAILED = 2, RT_BAD_ARGUMENTS = 4 };

/* A routine call run later by the session's request queue (a posted call): what rtRoutineExec
 * is given then. The arguments stay the poster's; the queued request keeps copies. */
struct RT_POSTED_CALL {
    unsigned long class_handle;
    OB_RTINST* instance;
    long kind;
    long host_call;
    const rtData* args;
    unsigned long count;
    unsigned long vtable_id;
    long event_flag;
    long match;
};

/* Message id of a call whose arguments do not fit. */
#define RT_ERR_BAD_ARGUMENTS 20551

/* The description of one routine (rtRoutineInfo); the three arrays are freed with
 * rt_free_call_info_values. */
struct RT_ROUTINE_INFO {
    unsigned short group_id;
    const char* name;           /* an event's without its "+" */
    const char* alias;
    const char* library;
    unsigned char reserved[6];
    unsigned short ret_type;
    unsigned long arg_count;    /* without a trailing variable-argument marker */
    unsigned long is_event;
    unsigned long access;
    rtData* args;               /* type, flags (array 0x2000, pass style in bits 6-7) per parameter */
    const char** arg_names;
    unsigned long varargs;
    const void** array_descs;   /* one per array parameter, in order */
    const char* sys_event_name;
};

/* What rtReferenceArgCreate makes a by-reference argument of: the flags of the argument and the
 * caller's value node it designates. */
struct RT_REFERENCE_SOURCE {
    unsigned long flags;
    OT_DATA_NODE* node;
};

/* The class description of rtGetClassDescrip. */
struct RT_CLASS_DESCRIP {
    const char* name;
    unsigned long flag;
    unsigned long main_class;
};

QW_EXTERN_C_BEGIN

long QWAPI rtRoutineExec(obthis* s, unsigned long class_handle, OB_RTINST* instance, long kind, long host_call,
                         rtData* args, unsigned long count, unsigned long vtable_id, long event_flag, long match);
/* By name and the types of the values passed: the same results; a name that no routine with fitting
 * parameters has raises 20551 with the name and gives 4. The host-call flag is 0 afterwards. */
long QWAPI rtRoutineExecByName(obthis* s, const char* name, unsigned long class_handle, OB_RTINST* instance,
                               long kind, long host_call, rtData* args, unsigned long count, long event_flag,
                               long match);
/* 1 with the vtable id of the routine that fits; 0 (id 0xFFFF) when none, or for an event that
 * the class has no script for. */
long QWAPI rtRoutineSearch(obthis* s, unsigned long class_handle, OB_RTINST* instance, long kind, long unused,
                           const char* name, rtData* args, unsigned long count, long event_flag,
                           unsigned short* vtable_id);
long QWAPI rtRoutineInfo(obthis* s, unsigned long class_handle, OB_RTINST* instance, long kind, long unused,
                         unsigned long vtable_id, RT_ROUTINE_INFO* info);
void QWAPI rt_free_call_info_values(obthis* s, RT_ROUTINE_INFO* info);
/* The record's descriptors made the arguments of a call (rtRoutineExec): each by-reference
 * parameter a reference pack (passing style 0x80 alone) over a new null value of its type, every
 * other descriptor a null value. 1; 0 when memory ran out. */
long QWAPI rtInitializeInfoForCall(obthis* s, RT_ROUTINE_INFO* info);
/* After the call: each reference pack with the value it designates freed and its descriptor
 * cleared. 1. */
long QWAPI rtCleanupInfoAfterCall(obthis* s, RT_ROUTINE_INFO* info);
/* A by-reference argument over the caller's node: 1, or 0 without a node or a pack. */
long QWAPI rtReferenceArgCreate(obthis* s, rtData* out, const RT_REFERENCE_SOURCE* source);
/* Frees the argument's pack (with its counted instance reference for a field or item pack): 1. */
long QWAPI rtReferenceArgFree(obthis* s, rtData* argument);
/* A posted call is run by its request's execute operation, never here: 2, nothing runs. */
long QWAPI rtRoutineExecPosted(void* request);
long QWAPI rtRoutineCount(obthis* s, unsigned long class_handle, OB_RTINST* instance, long kind, long unused,
                          unsigned short* rows, unsigned short* functions, unsigned short* events);
rtData* QWAPI rtReturnValGet(obthis* s);
void QWAPI rtReturnValFree(obthis* s);
void QWAPI rtDataFree(obthis* s, rtData* value);
void QWAPI rtDataCopy(obthis* s, rtData* destination, const rtData* source, long flag);
long QWAPI rtGetClassDescrip(obthis* s, unsigned long class_handle, RT_CLASS_DESCRIP* description,
                             unsigned short* system_class);
void QWAPI rt_hit_level_0(obthis* s);
/* The level-0 work at the end of an instance's destroy: the destructor's error reported, the kept
 * pools freed, but no collection (destroying one instance sweeps no other that its caller may still
 * be using); inside a collection nothing, the collection's caller does it when the collection is over. */
void rt_hit_level_0_after_destroy(obthis* s);

/* ---- calls from p-code: 1 when the call's status is not negative, else 0 with its error raised
 *      (a class or event call of a class without a runtime class answers 0 and raises nothing) */
long QWAPI ot_process_dotfunccall(obthis* s, unsigned long descriptor_index, unsigned long argc, unsigned long flags);
long QWAPI ot_process_classcall(obthis* s, unsigned short group_id, OB_CLASS_ENTRY* entry, unsigned short type_word,
                                unsigned long routine, unsigned long argc, unsigned long flags);
long QWAPI ot_process_eventcall(obthis* s, unsigned long routine, unsigned long argc, unsigned short class_id,
                                unsigned long unused);
/* Posts a call of the class's routine (vtable id) with no object to the session's request queue:
 * 1 posted; 0 without a runtime class, or with the failure's error raised. */
long QWAPI ot_post_call(obthis* s, OB_RUNTIME_CLASS* cls, unsigned long vtable_id, unsigned long argc,
                        OT_DATA_NODE* args);

/* ---- script code run from native code */
/* "<text> <ROUTINE> for class <CLASS>, lib entry <ENTRY>" at trace level 30. */
void QWAPI ot_dbg_funccall(obthis* s, const char* text, OB_GROUP* group, unsigned short class_id,
                           const char* routine);
/* Calls the function a search found with the values at the addresses given (a null address is a
 * null argument; double, longlong, string, date, time and datetime values): the returned slot's
 * node, a double, longlong or decimal in a block of its own that the caller frees; null when the
 * call failed. */
OT_DATA_NODE* QWAPI ot_func_call(obthis* s, OB_FUNCCALL_INFO* call, void** values);
/* Runs a compiled expression in the group: its value (also into *out; a double, longlong or
 * decimal in a block of its own), or null when it failed. */
OT_DATA_NODE* QWAPI ot_eval_expr(obthis* s, OB_GROUP* group, OB_CLASS_ENTRY* class_entry, OB_PCODE_BLK* block,
                                 OT_DATA_NODE* out);

QW_EXTERN_C_END

/* Lowers the call depth raised around a call: back at depth 0, or at the depth the innermost
 * execution level started from, the level-0 work runs. */
void rt_lower_call_depth(obthis* s);
/* rtRoutineExec by instance (its class handle 0) for a caller that has asked the instance's class
 * already: `instance_class` the handle ob_get_rtinst_class_id gives (its class id in the high
 * half, its group's id in the low), not asked again. The same call, answers and records. */
long rt_exec_by_instance_of_class(obthis* s, OB_RTINST* instance, unsigned long instance_class, long host_call,
                                  rtData* args, unsigned long count, unsigned long vtable_id, long event_flag,
                                  long match);
/* The same call of an event (event flag 1, no argument matching, no host call) of the routine in
 * the vtable row: a script routine given few plain values, which no trace wants and which is not
 * an event of the application's class, runs without the general entry's steps (the answers,
 * records and frames are the same). */
long rt_exec_event_of_class(obthis* s, OB_RTINST* instance, unsigned long instance_class, rtData* args,
                            unsigned long count, unsigned short vtable_id);
/* What a caller that fires an event of a class again and again keeps of it (rt_find_event):
 * the routine of the class's vtable row and whether it is a script routine with code of a class
 * other than the application's. Room only, read by rt_exec_event. It holds while the class tables
 * (ob_class_tables_epoch) and the declarations (ob_declarations_generation) stand as they stood
 * when it was made, for the session and the application class (s->appl_class) it was made for. */
struct RT_EVENT_ROUTINE {
    alignas(void*) unsigned char room[40];
};
/* Fills `event` for the vtable row of the class (a class handle as rt_exec_by_instance_of_class
 * takes it, not 0). */
void rt_find_event(obthis* s, unsigned long instance_class, unsigned short vtable_id, RT_EVENT_ROUTINE* event);
/* rt_exec_event_of_class with what rt_find_event kept for the class and the row, which it reads
 * before anything runs. */
long rt_exec_event(obthis* s, OB_RTINST* instance, unsigned long instance_class, rtData* args, unsigned long count,
                   unsigned short vtable_id, const RT_EVENT_ROUTINE* event);
/* Runs an event of the application object without arguments: 1 when a script ran. */
long rt_run_appl_event(obthis* s, OB_RTINST* object, unsigned short vtable_id);

#endif
