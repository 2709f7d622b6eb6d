/* Inside the engine: the road of a call whose class has found the routine of the vtable row
 * already (the invoke operations of a runtime class), so that routine execution does not search
 * the class's tables for it a second time. */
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
};

/* The routine of the vtable row of the class (group and id), or false. */
bool find_routine(obthis* s, OB_GROUP* group, unsigned short class_id, unsigned short vtable_id, FoundRoutine& r);

/* rtRoutineExec of the routine found for the row of the class that `class_handle` and `kind`
 * select. */
long exec_found(obthis* s, unsigned long class_handle, OB_RTINST* instance, long kind, long host_call, rtData* args,
                unsigned long count, unsigned short vtable_id, long event_flag, long match, const FoundRoutine& r);

}  // namespace qw::engine

#endif
