/* Inside the engine: the road of a call whose class has found the routine of the vtable row
 * already (the invoke operations of a runtime class), so that routine execution does not search
 * the class's tables for it a second time, and the session's cache of what calls resolved. */
#ifndef QW_INTERPRETER_ENGINE_CALL_ROAD_H
#define QW_INTERPRETER_ENGINE_CALL_ROAD_H

#include "interpreter/interpreter.h"

namespace qw::engine {

/* The prototype of a vtable row and its defining class. */
struct FoundRoutine {
    OB_GROUP* group = nullptr;  // the defining class's
    unsigned short class_id = OT_NO_CLASS;
    OB_CLASS_ENTRY* entry = nullptr;
    unsigned short proto_index = OB_NO_INDEX;
    OB_PROTO* proto = nullptr;  // the row's own prototype record where the class keeps one
    signed char global_function = -1;  // whether the class is a global function's; -1: not known
};

/* A row of the session's call cache: the routine of a runtime class's vtable row, and what a call
 * reads from its prototype (the parameters without a trailing variable list). */
struct CachedRoutine {
    const OB_GROUP* group;
    unsigned short class_id;
    unsigned short vtable_id;
    unsigned long epoch;
    FoundRoutine routine;
    unsigned long declared;
    bool varargs;
    bool event;
};

/* find_routine's answer for the class (group and id) and the vtable row, with what a call reads
 * from the prototype, from the session's cache while the class tables stand as they stood when it
 * was looked up (`spare` where the session has no room for the cache); null when the row names
 * none. The row is the cache's: take what the call needs from it before anything else runs. */
const CachedRoutine* cached_routine(obthis* s, OB_GROUP* group, unsigned short class_id, unsigned short vtable_id,
                                   CachedRoutine& spare);

/* The runtime class of the class a call names in the group (indirect classes followed), from the
 * same cache; null when there is none. */
OB_RUNTIME_CLASS* cached_runtime_class(obthis* s, OB_GROUP* group, unsigned short class_id);

/* Whether the class is a global function's: the one routine of a class made from the system's
 * function object, whose frame says so (kind 0) so that its error texts name no object. */
bool global_function_class(obthis* s, OB_GROUP* g, unsigned short class_id);

/* The routine of the vtable row of the class (group and id), or false. */
bool find_routine(obthis* s, OB_GROUP* group, unsigned short class_id, unsigned short vtable_id, FoundRoutine& r);

/* rtRoutineExec of the routine found for the row of the class that `class_handle` and `kind`
 * select. */
long exec_found(obthis* s, unsigned long class_handle, OB_RTINST* instance, long kind, long host_call, rtData* args,
                unsigned long count, unsigned short vtable_id, long event_flag, long match, const FoundRoutine& r);

/* True when a call of the script routine found needs nothing of exec's preparation: the session
 * runs p-code, the routine has a script, and the arguments fit the parameters as given (one plain
 * value of the parameter's own type for each by-value parameter, arrays for arrays, no more). */
bool runs_as_given(const obthis* s, const FoundRoutine& r, const rtData* args, unsigned long count);

/* What rtRoutineExec does for such a call (not an event's, argument matching asked for): the
 * routine run with the values, handed over to it, in a frame of its own; the values freed when
 * it did not run. `args` is the call's own working copy, which the routine's frame may change. */
long exec_as_given(obthis* s, unsigned long class_handle, OB_RTINST* instance, rtData* args, unsigned long count,
                   unsigned short vtable_id, const FoundRoutine& r);

}  // namespace qw::engine

#endif
