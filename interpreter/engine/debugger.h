/* What the interpreter provides for the development environment's debugger: the searches over a
 * routine's line table, the breakpoint and watchpoint lists with their records, the step modes and
 * the per-instruction check of the engine's debug loop, the stops reported through the debugger's
 * callbacks, the instruction trace and the switches of the trace channel. Part of the
 * interpreter's front door (interpreter/interpreter.h); include that.
 *
 * Relies on the session record's debugging fields (objects/objects.h), the class layer's vtables
 * and routine records, and the value operations of interpreter/values. */
#ifndef QW_INTERPRETER_ENGINE_DEBUGGER_H
#define QW_INTERPRETER_ENGINE_DEBUGGER_H

#include <stddef.h>

#include "interpreter/values/nodes.h"
#include "objects/objects.h"

struct RT_WATCHPOINT;

/* A stop reported to the debugger, and a breakpoint of the list (the same record). */
struct RT_STOP_RECORD {
    unsigned long class_handle;     /* group id low, class id high */
    unsigned short routine;         /* the routine's vtable id in its class */
    unsigned short reserved;
    long line;
    char* condition;                /* expression text, null for none */
    long pass_count;
    long hit_count;
    RT_WATCHPOINT* watchpoint;      /* the watchpoint whose change made the stop, or null */
    long id;
    obthis* session;
};
static_assert(sizeof(RT_STOP_RECORD) == 36 && offsetof(RT_STOP_RECORD, line) == 8 &&
                  offsetof(RT_STOP_RECORD, watchpoint) == 24 && offsetof(RT_STOP_RECORD, session) == 32,
              "RT_STOP_RECORD field order");

/* Ids of stops that no breakpoint made. */
#define RT_STEP_STOP_ID 0x7FFFFFFFL

/* A watched variable: the value last seen (with its own copy of separately stored data), the node
 * watched, the instance that holds a watched field (a counted reference in a local session) and the
 * call depth of a watched local. */
struct RT_WATCHPOINT {
    OT_DATA_NODE saved;
    OT_DATA_NODE* watched;
    long has_instance;
    OB_RTINST* instance;
    long depth;
    long id;
};
static_assert(sizeof(RT_WATCHPOINT) == 28 && offsetof(RT_WATCHPOINT, watched) == 8 &&
                  offsetof(RT_WATCHPOINT, id) == 24,
              "RT_WATCHPOINT field order");

/* Watchpoint kinds of rt_create_watchpoint. */
enum { RT_WATCH_LOCAL = 0, RT_WATCH_FIELD = 3 };

/* One variable or field as the debugger shows it (the information queries of diagnostics/ide fill
 * it), and the watch descriptor of rt_create_watchpoint. Packed. */
#pragma pack(push, 1)
struct OB_VARIABLE_INFO {
    unsigned short index;           /* entry of the lookup table; a field's slot, 0xFFFF none */
    const char* name;
    const char* typeName;
    unsigned long data;             /* the value node: data word, flags, type */
    unsigned short valueFlags;
    unsigned short typeId;
    const char* enumItemName;       /* the item of an enumerated value */
    unsigned long access;           /* 0 public, 1 private, 2 protected, 3 system */
    unsigned long readAccess;
    unsigned long writeAccess;
    unsigned long flags;            /* OB_VARINFO_* */
    const char* setFunctionName;
    const char* getFunctionName;
    void* owner;                    /* fields: the instance; variables: their lookup table */
    void* watchpoint;               /* the RT_WATCHPOINT on the value, or null */
    unsigned long watchItem;        /* set by the debugger: watch one array item */
    unsigned long itemIndex;        /* ... this one, counted from 0 */
    const char* indirectText1;
    const char* indirectText2;
    const char* indirectText3;
};
#pragma pack(pop)
static_assert(sizeof(OB_VARIABLE_INFO) == 74 && offsetof(OB_VARIABLE_INFO, data) == 10 &&
                  offsetof(OB_VARIABLE_INFO, flags) == 34 && offsetof(OB_VARIABLE_INFO, owner) == 46 &&
                  offsetof(OB_VARIABLE_INFO, watchItem) == 54 && offsetof(OB_VARIABLE_INFO, indirectText3) == 70,
              "OB_VARIABLE_INFO layout");
#define OB_VARINFO_CONSTANT 0x01u
#define OB_VARINFO_INDIRECT 0x02u
#define OB_VARINFO_WRITABLE 0x04u
#define OB_VARINFO_READABLE 0x08u
#define OB_VARINFO_INHERITED 0x10u
#define OB_VARINFO_SYSTEM 0x20u
#define OB_VARINFO_FLAG_200 0x40u /* the declaration's value flags carry 0x200 */
#define OB_VARINFO_FIELD 0x80u

/* The debugger's callbacks: a stop (answer what to do next, RT_DEBUG_*), and a watchpoint that
 * left its scope (its depth, the watchpoint, the context word). */
typedef long(QWAPI* RT_DEBUG_EVENT_FN)(RT_STOP_RECORD* stop, void* context);
typedef void(QWAPI* RT_DEBUG_SCOPE_FN)(long depth, RT_WATCHPOINT* watchpoint, void* context);
struct RT_DEBUG_CALLBACKS {
    RT_DEBUG_EVENT_FN event;
    RT_DEBUG_SCOPE_FN out_of_scope;
};

/* Step modes, and the answers of the event callback. */
enum { RT_STEP_RUN = 0, RT_STEP_INTO = 1, RT_STEP_OVER = 2, RT_STEP_OUT = 3, RT_STEP_TO_LINE = 4 };
enum {
    RT_DEBUG_CONTINUE = 1,
    RT_DEBUG_END_ROUTINE = 2,
    RT_DEBUG_STEP_INTO = 3,
    RT_DEBUG_STEP_OVER = 4,
    RT_DEBUG_STEP_OUT = 5,
    RT_DEBUG_RUN_TO_LINE = 6
};

QW_EXTERN_C_BEGIN

/* ---- debug session and breakpoints */
long QWAPI rt_start_debug(obthis* s, const RT_DEBUG_CALLBACKS* callbacks, void* context);
long QWAPI rt_stop_debug(obthis* s);
void QWAPI rt_InitBreakpointsForRun(obthis* s);
long QWAPI rt_breakpoint(obthis* s, long set, unsigned long class_handle, unsigned short routine, long line,
                         long pass_count, const char* condition, long id);
long QWAPI rt_is_line_executable(obthis* s, unsigned long class_handle, unsigned short routine, long line);
long QWAPI rt_translateStringToBreak(obthis* s, const char* class_name, const char* entry, unsigned short routine,
                                     long line, long id, RT_STOP_RECORD* out);
long QWAPI rt_translateBreakToString(obthis* s, const RT_STOP_RECORD* stop, const char** class_name,
                                     const char** entry, unsigned short* routine, long* line, long* id);

/* ---- watchpoints */
RT_WATCHPOINT* QWAPI rt_create_watchpoint(obthis* s, OB_VARIABLE_INFO* descriptor, long kind, long extra, long id);
void QWAPI rt_delete_watchpoint(obthis* s, RT_WATCHPOINT* watchpoint);
RT_WATCHPOINT* QWAPI rt_find_watchpoint_for_watchid(obthis* s, long id);
RT_WATCHPOINT* QWAPI rt_find_watchpoint_for_address(obthis* s, const OT_DATA_NODE* node);
void QWAPI rt_notify_watchpoints_out_of_scope(obthis* s);

/* ---- lines of the running routine */
long QWAPI rt_get_current_line(obthis* s);
long QWAPI rt_get_next_line(obthis* s);
long QWAPI rt_set_pcode_to_line(obthis* s, long line);
unsigned long QWAPI rt_get_line_index(obthis* s);
void QWAPI rt_set_line_index(obthis* s, unsigned long index);
unsigned long QWAPI rt_get_debug_line(obthis* s);
void QWAPI rt_set_debug_line(obthis* s, unsigned long line);
unsigned long QWAPI rt_get_trace_line(obthis* s);
void QWAPI rt_set_trace_line(obthis* s, unsigned long line);

/* ---- built-ins (session, argument count), and the trace switches of the thread's session */
long QWAPI rt_debug_break(obthis* s, unsigned long count);
/* Starts the helper application "beep" from "beep.qwl" in the folder of the running executable
 * (the session's, else the process's) and answers the long 0. */
long QWAPI rt_debug_export(obthis* s, unsigned long count);
void QWAPI rt_dbg_outfile(const char* name);
void QWAPI rt_dbg_set(long level);
void QWAPI rt_dbg_del(long level);
void QWAPI rt_dbg_on(void);
void QWAPI rt_dbg_off(void);
/* The remote-debugging built-ins: set-up, the selected components, release (the library is let go
 * and loaded again on next use). */
long QWAPI rt_zorvandebugsetup(obthis* s, unsigned long count);
long QWAPI rt_setselectedcomponents(obthis* s, unsigned long count);
long QWAPI rt_zorvandebugrelease(obthis* s, unsigned long count);

QW_EXTERN_C_END

/* The value node a watch descriptor names (a field of its instance, or an entry of its lookup
 * table followed through an argument reference), or null. */
OT_DATA_NODE* rt_watchpoint_target(obthis* s, const OB_VARIABLE_INFO* descriptor);

/* The engine's debug loop: the check before an instruction (0 ends the routine), the instruction
 * trace, and the stop after a runtime error raised while a debugger is attached. */
long rt_debug_check(obthis* s, const unsigned short* instruction);
void rt_trace_instruction(obthis* s, const unsigned short* instruction);
void rt_debug_error_stop(obthis* s);

/* Line tables: the index of the entry of a byte offset (the greatest offset not above it; 0 for
 * an offset before the first), and the executable line a breakpoint on `line` snaps to. */
unsigned long rt_line_index_of_offset(const OB_PCODE_BLK* block, unsigned long offset);
long rt_executable_line(const OB_PCODE_BLK* block, long line);

#endif
