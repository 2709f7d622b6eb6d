/* The interpreter's seams to its neighbours: services that belong to layers built above the
 * interpreter (window layer, database interface, trace files) or to parts of the object manager
 * and interpreter that come later (class tables, runtime instances, exceptions, debugger).
 * Each owner installs its functions once, before the first session runs, with rt_install_hooks
 * (only the non-null members are copied, so a layer installs only its own). A step whose hook is
 * missing is skipped, or takes the plain path its comment names.
 *
 * The list below is the one list of the hooks: (result, name, parameters). */
#ifndef QW_INTERPRETER_VALUES_HOOKS_H
#define QW_INTERPRETER_VALUES_HOOKS_H

#include "objects/objects.h"

struct OT_DATA_NODE;
struct OB_CLASS_ENTRY;

#define RT_HOOKS_TABLE(X)                                                                          \
    /* window layer: FN_RtTerminate (session, flag) */                                            \
    X(void, terminate, (obthis * s, long flag))                                                    \
    /* database interface: rtdb_disconnect_all at the end of a run */                              \
    X(void, disconnect_all, (obthis * s))                                                          \
    /* trace file: _ob_trace_event (session, kind, sub-kind, two payload words) */                 \
    X(void, trace_event, (obthis * s, long kind, long sub_kind, unsigned long a, unsigned long b)) \
    /* library files: LMI_StartRuntimeSession (stopping is the session's stop_library_cache) */    \
    X(long, start_library_cache, (obthis * s, qwstg_context * storage))                            \
    /* class tables: the class id of a class entry (0xC000 without one) */                         \
    X(unsigned short, class_entry_id, (const OB_CLASS_ENTRY* entry))                               \
    /* ob_class_indirect: 1 when the group and id were moved to the defining class */              \
    X(long, class_indirect, (obthis * s, OB_GROUP * *group, unsigned short* class_id))             \
    /* ob_find_type_ancestor: 1 same or ancestor, 2 strict descendant, 0 or < 0 unrelated */       \
    X(long, find_type_ancestor, (obthis * s, OB_GROUP * group_a, unsigned short class_a,           \
                                 OB_GROUP * group_b, unsigned short class_b))                      \
    /* the name of a class of a group's typedef table (class id with its space bits) */            \
    X(const char*, class_name, (obthis * s, OB_GROUP * group, unsigned short class_id))            \
    /* ob_type_reference: the class handle of a type name in a group (0xC000 high half: none) */   \
    X(unsigned long, type_reference, (obthis * s, OB_GROUP * group, const char* name))             \
    /* runtime instances: addReference (local flag 1 = uncounted) */                               \
    X(void, add_reference, (obthis * s, OB_RTINST * instance, void* slot, long local,              \
                            const char* source, long line))                                        \
    /* ob_clear_instance_ref on a slot that holds an instance */                                   \
    X(void, clear_instance_ref, (obthis * s, void* slot))                                          \
    /* ob_copy_rtinst */                                                                           \
    X(OB_RTINST*, copy_rtinst, (obthis * s, OB_RTINST * instance))                                 \
    /* OB_OBJECT_LOCAL::create for a class of a group */                                          \
    X(OB_RTINST*, create_local_object, (obthis * s, OB_GROUP * group, unsigned short class_id))    \
    /* getParent of an instance (null for none) */                                                 \
    X(OB_RTINST*, instance_parent, (obthis * s, OB_RTINST * instance))                             \
    /* getFieldLValue: 1 with the field's node */                                                  \
    X(long, field_lvalue, (obthis * s, OB_RTINST * instance, unsigned long field,                  \
                           OT_DATA_NODE * *node))                                                  \
    /* getField: >= 0 with the field's value node copied out */                                    \
    X(long, field_value, (obthis * s, OB_RTINST * instance, unsigned long field,                   \
                          OT_DATA_NODE * value))                                                   \
    /* group layer: ob_get_glbsym_group, the loaded group that a global symbol of a group names */ \
    X(OB_GROUP*, glbsym_group, (obthis * s, OB_GROUP * group, unsigned long symbol))                \
    /* operators: ot_get_array_item_style for class handles (without it: style 3, no modifier) */ \
    X(unsigned short, array_item_style, (obthis * s, unsigned long type_handle))                   \
    /* assignment: ot_assign_ref_long, a long written back through a by-reference pack */         \
    X(void, assign_ref_long, (obthis * s, void* pack, long value, long is_null))                   \
    /* ob_run_garbage_collection (session, forced flag) */                                         \
    X(void, garbage_collect, (obthis * s, long forced))                                            \
    /* routine execution: run an event of the application object without arguments */            \
    X(long, run_event, (obthis * s, OB_RTINST * object, unsigned short vtable_id))                 \
    /* exceptions: the exception object of a raised error (null when none can be made) */         \
    X(OB_RTINST*, create_error_exception, (obthis * s, long message_id))                           \
    /* exception dispatch after an instruction; without it there is no try block: 0 */            \
    X(long, exception_dispatch, (obthis * s))                                                      \
    /* pops every try and gosub record of the current call depth */                                \
    X(void, pop_level_records, (obthis * s))                                                       \
    /* debugger: rt_InitBreakpointsForRun, every breakpoint's hit counter back to 0 */           \
    X(void, reset_breakpoints, (obthis * s))                                                       \
    /* debugger: the per-instruction check of the debug loop (0 ends the routine) */              \
    X(long, debug_check, (obthis * s, const unsigned short* instruction))                          \
    /* debugger: the instruction trace of the debug loop */                                        \
    X(void, trace_instruction, (obthis * s, const unsigned short* instruction))

struct RT_HOOKS {
#define RT_HOOK_MEMBER(result, name, params) result(*name) params;
    RT_HOOKS_TABLE(RT_HOOK_MEMBER)
#undef RT_HOOK_MEMBER
};

void rt_install_hooks(const RT_HOOKS& hooks);
const RT_HOOKS& rt_hooks();
/* Tests replace the whole table and put the previous one back. */
RT_HOOKS rt_exchange_hooks(const RT_HOOKS& hooks);

/* Trace-event kinds (bits of the session's trace-event options). */
enum {
    RT_TRACE_ROUTINES = 1,
    RT_TRACE_LINES = 2,
    RT_TRACE_SQL = 4,
    RT_TRACE_ERRORS = 8,
    RT_TRACE_CREATE = 0x20,
    RT_TRACE_DESTROY = 0x40
};
/* True when the session's trace-event options ask for that kind of event. */
bool rt_trace_event_wanted(const obthis* s, unsigned long kind);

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
bool rt_trace_on(const obthis* s, int level);

#endif
