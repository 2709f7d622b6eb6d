// Variables by index for callers outside the p-code loop (machine code, OLE, the database layer,
// built-ins): the value node of a local or shared variable, and stores into a local, a shared
// variable, an object's field and an item of a local, shared or field array. A store converts the
// value to the variable's declared type as a script assignment does and consumes it.
// Relies on the variable tables of the running routine and of the groups, the reference packs'
// targets, and the instances' field slots.
#include "interpreter/interpreter.h"

namespace {

OB_GROUP* group_of(obthis* s, unsigned short group_id)
{
    return group_id == OB_NO_GROUP ? nullptr : ob_get_group(s, group_id);
}

OB_SYMBLOCK* locals(obthis* s) { return s->routine_inst ? &s->routine_inst->locals : nullptr; }

// The session's copy of the group's shared variables, which its scripts read and write (the
// group's own block holds the compiled initial values, shared by every session of the group).
OB_SYMBLOCK* shared(obthis* s, const OB_GROUP* g)
{
    OB_GROUP_ENTRY* e = g ? ob_group_entry(s, g->id) : nullptr;
    return e ? e->shared_symbols : nullptr;
}

// The converting store: objects and arrays through their assignments (reference records, the old
// array freed), an any takes the value's type, anything else is converted to the target's type
// after the target's old data is released.
void store(obthis* s, OT_DATA_NODE* target, OT_DATA_NODE* value)
{
    if (ot_node_is_array(target) || ot_node_is_array(value)) {
        ot_assign_lvalue_array(s, target, static_cast<OB_NARRAY*>(ot_node_ptr(value)), 0);
        return;
    }
    if (ot_type_is_class(target->type) && ot_node_style(target) == OT_STYLE_APART) {
        ot_assign_lvalue_obinst(s, target, static_cast<OB_RTINST*>(ot_node_ptr(value)), ot_node_is_null(value) ? 1 : 0);
        return;
    }
    if (target->type == OT_TYPE_ANY) {
        ot_assign_lvalue_any(s, target, value, OT_TYPE_ANY);
        return;
    }
    if (ot_node_style(target) == OT_STYLE_APART && target->data && target->data != value->data)
        ot_free_out_node(s, target);
    ot_assign_converted(s, target, value);
}

OT_DATA_NODE* array_item(obthis* s, OT_DATA_NODE* array_node, unsigned long item, unsigned short* group_id)
{
    if (!array_node || !ot_node_is_array(array_node) || !array_node->data || item == 0)
        return nullptr;
    auto* array = static_cast<OB_NARRAY*>(ot_node_ptr(array_node));
    *group_id = ob_narray_group_id(array);
    return ot_array_index(s, array, item - 1);
}

}  // namespace

extern "C" {

OT_DATA_NODE* QWAPI ot_get_local_var(obthis* s, unsigned short group_id, unsigned short index)
{
    if (!s || !s->routine_inst)
        return nullptr;
    OB_GROUP* g = group_of(s, group_id);
    return ob_get_var(s, &g, locals(s), index);
}

OT_DATA_NODE* QWAPI ot_get_shared_var(obthis* s, unsigned short group_id, unsigned short index)
{
    OB_GROUP* g = s ? group_of(s, group_id) : nullptr;
    return g ? ob_get_var(s, &g, shared(s, g), index) : nullptr;
}

long QWAPI ot_set_local_var(obthis* s, unsigned short index, OT_DATA_NODE* value)
{
    if (!s || !s->routine_inst || !value)
        return 0;
    OB_GROUP* g = s->current_group;
    OT_DATA_NODE* target = ob_get_var(s, &g, locals(s), index);
    if (!target)
        return 0;
    store(s, target, value);
    return 1;
}

long QWAPI ot_set_shared_var(obthis* s, unsigned short group_id, unsigned short index, OT_DATA_NODE* value)
{
    OB_GROUP* g = s && value ? group_of(s, group_id) : nullptr;
    OT_DATA_NODE* target = g ? ob_get_var(s, &g, shared(s, g), index) : nullptr;
    if (!target)
        return 0;
    store(s, target, value);
    return 1;
}

long QWAPI ot_set_obinst_var(obthis* s, OB_RTINST* instance, unsigned long field, OT_DATA_NODE* value)
{
    if (!s || !instance || !value)
        return 0;
    OT_DATA_NODE current = {};
    if (instance->getField(field, &current) < 0)
        return 0;
    OT_DATA_NODE node = {0, current.flags, current.type};
    ot_assign_converted(s, &node, value);
    return instance->setField(field, &node) == 0 ? 1 : 0;
}

long QWAPI ot_set_local_array_item(obthis* s, unsigned short index, unsigned long item, OT_DATA_NODE* value)
{
    if (!s || !s->routine_inst || !value)
        return 0;
    OB_GROUP* g = s->current_group;
    unsigned short group_id = OB_NO_GROUP;
    OT_DATA_NODE* target = array_item(s, ob_get_var(s, &g, locals(s), index), item, &group_id);
    if (!target)
        return 0;
    store(s, target, value);
    return 1;
}

long QWAPI ot_set_shared_array_item(obthis* s, unsigned short group_id, unsigned short index, unsigned long item,
                                    OT_DATA_NODE* value)
{
    OB_GROUP* g = s && value ? group_of(s, group_id) : nullptr;
    unsigned short item_group = OB_NO_GROUP;
    OT_DATA_NODE* target = g ? array_item(s, ob_get_var(s, &g, shared(s, g), index), item, &item_group) : nullptr;
    if (!target)
        return 0;
    store(s, target, value);
    return 1;
}

long QWAPI ot_set_obinst_array_item(obthis* s, OB_RTINST* instance, unsigned long field, unsigned long item,
                                    OT_DATA_NODE* value)
{
    if (!s || !instance || !value)
        return 0;
    OT_DATA_NODE current = {};
    if (instance->getField(field, &current) < 0)
        return 0;
    unsigned short group_id = OB_NO_GROUP;
    OT_DATA_NODE* target = array_item(s, &current, item, &group_id);
    if (!target)
        return 0;
    store(s, target, value);
    // The instance's class's group has unsaved changes now.
    if (OB_RUNTIME_CLASS* cls = ob_get_rtinst_class_ref(instance); cls && cls->group)
        cls->group->is_new = 1;
    return 1;
}

}  // extern "C"
