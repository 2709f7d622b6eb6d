// Clearing a slot that holds an instance: the slot's reference record goes, and an instance left
// without records is destroyed at once unless the session still holds it (the current instance,
// the pending or caught exception, the value of the current return slot, or an object value on
// the value stack of the innermost execution level).
// The mark of a collection on what a value holds: the instance of an object value and, item by
// item, what an array holds, through reference packs.
// Relies on the runtime instances of objects/instances, the session's execution fields, the
// array accessors and the reference-pack record.
#include "interpreter/interpreter.h"

namespace {

constexpr int kTraceCollection = 111;

bool holds(const OT_DATA_NODE* n, const OB_RTINST* instance)
{
    return ot_type_is_class(n->type) && !ot_node_is_array(n) && !ot_node_is_byref(n) &&
           ot_node_style(n) == OT_STYLE_APART && ot_node_ptr(n) == instance;
}

// The node a by-reference pack writes to (null when it has none).
OT_DATA_NODE* pack_target(obthis* s, const OT_DATA_NODE* n)
{
    const auto* pack = static_cast<const OT_REFPAK*>(ot_node_ptr(n));
    if (!pack)
        return nullptr;
    if (pack->kind == OT_REFPAK_SIMPLE)
        return static_cast<OT_DATA_NODE*>(pack->target);
    auto* instance = static_cast<OB_RTINST*>(pack->target);
    if (!instance)
        return nullptr;
    return pack->kind == OT_REFPAK_FIELD ? ot_get_field_lv(s, instance, pack->field)
                                         : ot_get_field_item_lv(s, instance, pack->field, pack->item);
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

extern "C" void QWAPI ob_mark_value_references(obthis* s, OT_DATA_NODE* node)
{
    if (!s || !node)
        return;
    const OT_DATA_NODE* value = node;
    if (ot_node_is_byref(node) && !(value = pack_target(s, node)))
        return;
    if (ot_node_is_array(node)) {
        auto* array = static_cast<OB_NARRAY*>(ot_node_ptr(value));
        if (!array)
            return;
        const unsigned long count = ob_narray_item_count(array);
        for (unsigned long i = 0; i < count; ++i)
            if (OT_DATA_NODE* item = ot_array_index(s, array, i))
                ob_mark_value_references(s, item);
        return;
    }
    if (!ot_type_is_class(node->type) || (node->flags & OT_STYLE_MASK) != OT_STYLE_FLAGS(OT_STYLE_APART))
        return;
    if (auto* instance = static_cast<OB_RTINST*>(ot_node_ptr(value)))
        instance->markUsed();
}
