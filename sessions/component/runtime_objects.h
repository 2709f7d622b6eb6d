// The component layer's entries for its objects over the virtual machine: the runtime session of
// a component session (started when it is not running), values and arrays over value nodes, and
// the component error hook with the registration of the running instance. Internal to
// sessions/component.
#ifndef QW_SESSIONS_COMPONENT_RUNTIME_OBJECTS_H
#define QW_SESSIONS_COMPONENT_RUNTIME_OBJECTS_H

#include "interpreter/interpreter.h"
#include "sessions/component/data_objects.h"

namespace qw::component {

// Binds a runtime to the calling thread for a scope; the previous binding, kept here on the
// caller's stack, is put back on every path.
class ScopedBinding {
public:
    explicit ScopedBinding(obthis* vm) : previous_(rt_get_current_this()) { rt_move_thread(vm); }
    ~ScopedBinding() { rt_move_thread(previous_); }
    ScopedBinding(const ScopedBinding&) = delete;
    ScopedBinding& operator=(const ScopedBinding&) = delete;

private:
    void* previous_;
};

// The template runtime of a machine-code flag, made once per process by the first thread that
// asks (null when it cannot be made; it is not tried again).
obthis* template_runtime(long machine_code);
// Told when a thread finds the template of its flag being made by another and waits for it
// (tests see the wait with it); null otherwise.
extern void (*template_wait_observer)(long machine_code);

// The runtime session of a component session through its QWISessionRuntime face (GetVMSession
// starts it); null when there is none.
obthis* vm_session_of(QWISession* session);

// A new value over a copy of the node's data (a deep copy; a designating node resolved first).
QWRESULT new_value_over(const OT_DATA_NODE* node, QWISession* session, QWIValue** out);
QWRESULT new_array_over(const OT_DATA_NODE* node, QWISession* session, QWIArray** out);
// The value node behind a value or array object's runtime face; null when it has none.
OT_DATA_NODE* node_of_value(QWIUnknown* value);
OT_DATA_NODE* node_of_array(QWIUnknown* array);

// The host error hook of component runtimes: records a runtime error on the instance that is
// running a call in that runtime, asks for no message and no halt.
void QWAPI component_error_hook(RT_ERROR_STRUCT* record, long* answer, long* action);

// A result-set instance (ADO system classes) stored in a value: its wrapped COM object gets one
// more reference.
void add_result_set_reference(obthis* vm, OB_RTINST* instance);

}  // namespace qw::component

#endif
