// Creation and instance-copy instructions: an instance of a class fixed at compile time, of a class
// whose name the constant pool holds, or of a class named at run time (resolved for the current
// object), and the stack entry's own copy of an array or a structure instance.
// Relies on the local objects' creation (reached through the interpreter's rows, a floor up), the
// constant pool of the running group, the array copy and the instance copy.
#include "interpreter/interpreter.h"
#include "interpreter/engine/handlers.h"
#include "interpreter/instructions/operands.h"

#include <cstring>

using qw::instructions::pool_constant;

namespace {

constexpr long kErrNullObject = 20502;

// A record of the running group's constant pool, its constant index in operand words 1 and 2.
const unsigned char* constant_record(obthis* s, const unsigned short* ins)
{
    return static_cast<const unsigned char*>(pool_constant(s, ins));
}

void push_object(obthis* s, const OT_DATA_NODE& node, bool created)
{
    OT_STACK_ENTRY* e = ot_stack_push(s);
    e->node = node;
    unsigned short group_id = OB_NO_GROUP;
    if (created)
        ob_get_rtinst_class_id(s, static_cast<OB_RTINST*>(ot_node_ptr(&node)), &group_id, nullptr);
    e->group_id = group_id;
    e->lvalue = 0;
}

long create_using(obthis* s, OT_DATA_NODE* out, const char* name)
{
    if (!rt_hooks().create_object_using) {
        *out = OT_DATA_NODE{0, OT_FLAGS_APART | OT_FLAG_NULL, OT_NO_CLASS};
        return OB_E_FAIL;
    }
    return rt_hooks().create_object_using(s, out, s->instance, name);
}

}  // namespace

long QWAPI sm_create_ext_obj(obthis* s, const unsigned short* ins, obthis*, OT_STACK_ENTRY*, unsigned long)
{
    const unsigned char* record = constant_record(s, ins);
    if (!record || !rt_hooks().create_object)
        return 0;
    unsigned short class_id;
    memcpy(&class_id, record + 4, sizeof class_id);
    OT_DATA_NODE node = {};
    if (rt_hooks().create_object(s, &node, s->current_group, class_id) != 1)
        return 0;
    push_object(s, node, true);
    return 1;
}

long QWAPI sm_create(obthis* s, const unsigned short* ins, obthis*, OT_STACK_ENTRY*, unsigned long)
{
    const unsigned char* record = constant_record(s, ins);
    if (!record)
        return 0;
    unsigned long name_index;
    memcpy(&name_index, record, sizeof name_index);
    const char* name = static_cast<const char*>(ob_get_const(s, s->current_group, name_index));
    OT_DATA_NODE node = {};
    if (create_using(s, &node, name) < 0)
        return 0;
    push_object(s, node, true);
    return 1;
}

long QWAPI sm_create_using(obthis* s, const unsigned short* ins, obthis*, OT_STACK_ENTRY*, unsigned long)
{
    OT_STACK_ENTRY* top = ot_stack_pop(s);
    const OT_DATA_NODE name_node = top->node;
    const unsigned short name_group = top->group_id;
    OT_DATA_NODE node = {0, OT_FLAGS_APART | OT_FLAG_NULL, OT_NO_CLASS};
    if (ot_node_is_null(&name_node)) {
        push_object(s, node, false);
        return rt_error(s, kErrNullObject);
    }
    const char* name = nullptr;
    if (ot_node_style(&name_node) == OT_STYLE_CONST) {
        OB_GROUP* g = rt_group_by_id(s, name_group);
        name = static_cast<const char*>(ob_get_const(s, g ? g : s->current_group, name_node.data));
    } else {
        name = static_cast<const char*>(ot_node_ptr(&name_node));
    }
    const long result = create_using(s, &node, name);
    push_object(s, node, result >= 0);
    if (rt_operand(ins, 1) != 0 && name && ot_node_style(&name_node) != OT_STYLE_CONST) {
        OT_DATA_NODE owned = name_node;
        ot_free_out_node(s, &owned);
    }
    return result >= 0 ? 1 : 0;
}

long QWAPI sm_copy_array_instance(obthis* s, const unsigned short* ins, obthis*, OT_STACK_ENTRY*, unsigned long)
{
    OT_STACK_ENTRY* e = ot_stack_top(s, rt_operand(ins, 1));
    if (e->node.data)
        ot_node_set_ptr(&e->node, ot_copy_array(s, static_cast<OB_NARRAY*>(ot_node_ptr(&e->node))));
    e->node.flags &= static_cast<unsigned short>(~OT_FLAG_BORROWED);
    return 1;
}

long QWAPI sm_copy_structure_instance(obthis* s, const unsigned short* ins, obthis*, OT_STACK_ENTRY*, unsigned long)
{
    OT_STACK_ENTRY* e = ot_stack_top(s, rt_operand(ins, 1));
    if (e->node.data)
        ot_node_set_ptr(&e->node, ob_copy_rtinst(s, static_cast<OB_RTINST*>(ot_node_ptr(&e->node))));
    return 1;
}
