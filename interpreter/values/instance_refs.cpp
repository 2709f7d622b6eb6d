// Clearing a slot that holds an instance: the slot's reference record goes, and an instance left
// without records is destroyed at once unless the session still holds it (the current instance,
// the pending or caught exception, the value of the current return slot, or an object value on
// the value stack of the innermost execution level).
// Relies on the runtime instances of objects/instances and the session's execution fields.
#include "interpreter/interpreter.h"

namespace {

constexpr int kTraceCollection = 111;

bool holds(const OT_DATA_NODE* n, const OB_RTINST* instance)
{
    return ot_type_is_class(n->type) && !ot_node_is_array(n) && !ot_node_is_byref(n) &&
           ot_node_style(n) == OT_STYLE_APART && ot_node_ptr(n) == instance;
}

}  // namespace

extern "C" bool ob_session_holds_instance(const obthis* s, const OB_RTINST* instance)
{
    if (!s || !instance)
        return false;
    if (s->instance == instance || s->pending_exception == instance || s->caught_exception == instance)
        return true;
    if (s->return_slot && holds(&s->return_slot->node, instance))
        return true;
    if (!s->stack_base || !s->stack_top)
        return false;
    const OT_STACK_ENTRY* e = s->stack_base;
    if (s->level_count > 0)
        e += s->levels[s->level_count - 1].stack_index;
    for (; e < s->stack_top; ++e)
        if (e->lvalue != 1 && holds(&e->node, instance))
            return true;
    return false;
}

extern "C" void QWAPI ob_clear_instance_ref(obthis* s, void* slot)
{
    try {
        if (!s || !slot)
            return;
        auto* instance = *static_cast<OB_RTINST**>(slot);
        if (!instance)
            return;
        instance->removeReference(slot);
        if (instance->ref_count != 0 || ob_session_holds_instance(s, instance))
            return;
        rt_trace(s, kTraceCollection, "Collecting instance after removal of last reference: %#08lX\n",
                 reinterpret_cast<unsigned long>(instance));
        instance->destroy(1, 1);
    } catch (...) {
    }
}
