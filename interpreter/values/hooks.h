/* The interpreter's hook table: the calls of the interpreter that go to layers above it (window
 * layer, database interface, trace files, debugger, exception objects) or to owners that are not
 * built yet. The table is one list, written once: X(need, result, name, parameters), on the
 * template of foundation/hook_table.h. Every row is filled in qwcore's wiring file
 * (dlls/qwcore/wiring.cpp). An optional row that is missing takes the plain path its comment
 * names; a required row that is missing stops rt_start_run, which answers 0. */
#ifndef QW_INTERPRETER_VALUES_HOOKS_H
#define QW_INTERPRETER_VALUES_HOOKS_H

#include "foundation/foundation.h"
#include "objects/objects.h"

struct OT_DATA_NODE;
struct OB_CLASS_ENTRY;

#define RT_HOOKS_TABLE(X)                                                                                         \
    /* window layer: FN_RtTerminate (session, flag) */                                                            \
    X(optional, void, terminate, (obthis * s, long flag))                                                         \
    /* window layer: FN_RtSuspend (session, flag), event firing stopped (1) or resumed (0) */                     \
    X(optional, void, suspend, (obthis * s, long flag))                                                           \
    /* window layer: FN_FieldUpdate after a reference pack wrote an object's field (without it the */             \
    /* field holds the value and no control is told) */                                                           \
    X(optional, long, field_update, (obthis * s, OB_RTINST * instance, unsigned long field, unsigned long item))  \
    /* window layer: FN_FieldItemUpdate after a pack wrote an item of an array field */                           \
    X(optional, long, field_item_update,                                                                          \
      (obthis * s, OB_RTINST * instance, unsigned long field, unsigned long item))                                \
    /* services: the first operation of the logging context service (QW_GetContextService(3)); above 0 */         \
    /* error texts go to the log instead of a box; without it errors are shown */                                 \
    X(optional, long, logging_state, (obthis * s))                                                                \
    /* OLE layer: QWROI_ZorvanWriteLog (caption, text), one log entry; without it the entry is lost */            \
    X(optional, void, write_log, (const char* caption, const char* text))                                         \
    /* database interface: rtdb_disconnect_all at the end of a run */                                             \
    X(optional, void, disconnect_all, (obthis * s))                                                               \
    /* trace file: _ob_trace_event (session, activity kind, sub-kind, up to three payload words: a */           \
    /* Routine record's class word, routine id and object; a User or Error record's number and text) */         \
    X(optional, void, trace_event,                                                                                \
      (obthis * s, long kind, long sub_kind, unsigned long a, unsigned long b, unsigned long c))                   \
    /* local objects: OB_OBJECT_LOCAL::create for a class of a group (null: none made) */                         \
    X(optional, OB_RTINST*, create_local_object, (obthis * s, OB_GROUP * group, unsigned short class_id))         \
    /* local objects: the runtime class of an object of a script class living in the session, whose */           \
    /* invokeStatic runs its class's routines in that session through ob_rtclass_invoke (null for any */          \
    /* other kind of instance, or one of another session); without it every dot call takes its whole road */    \
    X(optional, OB_RUNTIME_CLASS*, local_object_class, (obthis * s, OB_RTINST * instance))                        \
    /* local objects: ob_create_object (1 created, 0 failed, else the class resolution's answer); */              \
    /* without it SM_CREATE_EXT_OBJ ends the routine */                                                           \
    X(optional, long, create_object, (obthis * s, OT_DATA_NODE * out, OB_GROUP * group, unsigned short class_id)) \
    /* local objects: ob_create_object_using (0, or a creation failure after 20530 or 20531); without it */       \
    /* SM_CREATE and SM_CREATE_USING end the routine */                                                           \
    X(optional, long, create_object_using,                                                                        \
      (obthis * s, OT_DATA_NODE * out, OB_RTINST * caller, const char* class_name))                               \
    /* exceptions: the exception object of an error record, of the class named (null when none can be             \
       made: the error is still raised, with no pending exception) */                                             \
    X(optional, OB_RTINST*, create_error_exception,                                                               \
      (obthis * s, struct RT_ERROR_STRUCT * record, const char* class_name))                                      \
    /* local objects: fill and read the global error object (1, 0 when there is none); without them */          \
    /* nothing is filled and a session has no current error */                                                    \
    X(optional, long, set_error_object, (obthis * s, const OB_ERROR_OBJECT_FIELDS* fields))                       \
    X(optional, long, get_error_object, (obthis * s, OB_ERROR_OBJECT_FIELDS* fields))                             \
    /* services: the first operation of the transaction context service (QW_GetContextService(1)); */             \
    /* without it the session serves no component transaction and HALT halts */                                   \
    X(optional, long, transaction_state, (obthis * s))                                                            \
    /* compiler library: ob_cm_evaluate_expression (session, text, out value, out first error text) */            \
    /* -> 1 evaluated; without it a breakpoint condition stops with "Illegal Boolean Expression" */               \
    X(optional, long, evaluate_expression,                                                                        \
      (obthis * s, const char* text, OT_DATA_NODE* value, const char** error))                                    \
    /* window layer: FN_RtRespCnt, the active responses of the session (0 without it) */                          \
    X(optional, long, response_count, (obthis * s))                                                               \
    /* OLE layer: QWROI_TxnServerWhich, non-zero when a transaction server hosts the process */                   \
    X(optional, long, txn_server_which, ())                                                                       \
    /* debugger (interpreter/engine, whose library is built on this one): the stop after a runtime */             \
    /* error raised while a debugger is attached */                                                               \
    X(optional, void, debug_error_stop, (obthis * s))                                                             \
    /* sessions: ob_post_routine_call, the call queued as a request of the session (0 queued); without */         \
    /* it a posted call fails and the poster raises 20521 */                                                      \
    X(optional, long, post_call, (obthis * s, const struct RT_POSTED_CALL* call))                                 \
    /* sessions: a routine of an extension class (kind 6) run by its native code, the instance current */      \
    /* and the call's arguments given (1 done, 0 failed with its error raised); without it such a */           \
    /* routine fails */                                                                                        \
    X(optional, long, native_call,                                                                                \
      (obthis * s, OB_GROUP * group, unsigned short class_id, OB_RTINST * instance, unsigned short proto_index,  \
       OT_DATA_NODE * args, unsigned long count))                                                                 \
    /* sessions: what native code and the queued posted calls hold marked in a collection; nothing without */\
    X(optional, void, ext_mark_references, (obthis * s))                                                          \
    /* window layer: FN_RunHelperApp with the executable's instance and the session's machine-code flag, */     \
    /* the session shared (the helper's session, or null); without it no helper starts */                      \
    X(optional, obthis*, run_helper_app, (obthis * s, const char* application, char** libraries, long count))

QW_HOOK_ROWS(RT_HOOKS, RT_HOOKS_TABLE)

/* Copies the non-null rows (the wiring file; tests standing in for an owner). */
void rt_install_hooks(const RT_HOOKS& hooks);
const RT_HOOKS& rt_hooks();
/* Tests replace the whole table and put the previous one back. */
RT_HOOKS rt_exchange_hooks(const RT_HOOKS& hooks);
/* The first required row that is missing in the interpreter's or the session's table (the
 * run start checks it), or null. */
const char* rt_missing_required_hook();

/* Activity kinds of trace events, as the trace file numbers them. */
enum {
    RT_ACTIVITY_ROUTINE = 1,
    RT_ACTIVITY_LINE = 2,
    RT_ACTIVITY_SQL = 4,
    RT_ACTIVITY_CREATE = 5,
    RT_ACTIVITY_DESTROY = 6,
    RT_ACTIVITY_ERROR = 8,
    RT_ACTIVITY_GARBAGE_COLLECT = 10
};
/* Bits of the session's trace-event options: bit k asks for activity kind k. */
enum {
    RT_TRACE_ROUTINES = 1 << RT_ACTIVITY_ROUTINE,
    RT_TRACE_LINES = 1 << RT_ACTIVITY_LINE,
    RT_TRACE_SQL = 1 << RT_ACTIVITY_SQL,
    RT_TRACE_CREATE = 1 << RT_ACTIVITY_CREATE,
    RT_TRACE_DESTROY = 1 << RT_ACTIVITY_DESTROY,
    RT_TRACE_ERRORS = 1 << RT_ACTIVITY_ERROR,
    RT_TRACE_GARBAGE_COLLECT = 1 << RT_ACTIVITY_GARBAGE_COLLECT
};
/* True when the session's trace-event options ask for that kind of event (asked on every call). */
inline bool rt_trace_event_wanted(const obthis* s, unsigned long kind)
{
    if (!s || !s->trace_event_switch || !s->trace_event_options)
        return false;
    return (*static_cast<const unsigned long*>(s->trace_event_options) & kind) != 0;
}

/* The loaded group of an id: the current group, else through the session's group accessor
 * (ob_get_group); null for 0xFFFF or an id that is not loaded. */
OB_GROUP* rt_group_by_id(obthis* s, unsigned short id);
/* The id of the session's current group (0xFFFF for none). */
inline unsigned short rt_current_group_id(const obthis* s)
{
    return s->current_group ? s->current_group_id : OB_NO_GROUP;
}
/* The id of a group (0xFFFF for none). */
inline unsigned short rt_group_id(const OB_GROUP* g) { return g ? g->id : OB_NO_GROUP; }

/* One formatted line on the session's trace channel when the level is enabled there
 * (or developer tracing is on). */
void rt_trace(obthis* s, int level, const char* format, ...);
/* Whether that line would be written; without a session, developer tracing alone. While the
 * session's channel can write nothing this asks no query. */
inline bool rt_trace_on(const obthis* s, int level)
{
    if (!s)
        return QWDevDbgTraceActive() != 0;
    return (sh_dbg_wanted(s->trace) && sh_dbg_query(s->trace, level)) || s->trace_dev;
}

#endif
