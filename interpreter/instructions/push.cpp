// Push instructions: the constants of every type (from the operands or the group's constant
// pool), the typed null, the last call's result, and the current object with its parents.
// Relies on the value stack helpers of the engine, the session's constant pool (ob_get_const),
// the runtime instances' class and chain, and the hook row of an instance's parent.
#include "interpreter/interpreter.h"
#include "interpreter/engine/handlers.h"
#include "interpreter/instructions/operands.h"
#include "interpreter/instructions/hot_bodies.h"

#include <cstring>

using namespace qw::instructions;

namespace qw::instructions {

const void* pool_constant(obthis* s, const unsigned short* ins)
{
    const void* value = ob_get_const(s, s->current_group, rt_operand32(ins, 1));
    if (!value)
        rt_error(s, RT_ERR_NOOP);
    return value;
}

}  // namespace qw::instructions

namespace {

// A constant of the current group's pool, its bytes copied into the entry's inline area.
long push_pool_inline(obthis* s, const unsigned short* ins, size_t bytes, unsigned short type)
{
    const void* value = pool_constant(s, ins);
    if (!value)
        return 0;
    OT_STACK_ENTRY* e = ot_stack_push(s);
    memcpy(e->inline_area, value, bytes);
    ot_node_set_ptr(&e->node, e->inline_area);
    e->node.flags = OT_FLAGS_APART;
    e->node.type = type;
    e->lvalue = 0;
    return 1;
}

// A constant that stays in the pool: the entry holds its address, marked borrowed, so that no
// free of the entry releases data every session shares, whatever the code does with it, and every
// consumer that takes over stored-apart data copies it instead.
long push_pool_address(obthis* s, const unsigned short* ins, unsigned short type)
{
    const void* value = pool_constant(s, ins);
    if (!value)
        return 0;
    OT_STACK_ENTRY* e = ot_stack_push(s);
    ot_node_set_ptr(&e->node, value);
    e->node.flags = OT_FLAGS_APART | OT_FLAG_BORROWED;
    e->node.type = type;
    e->lvalue = 0;
    return 1;
}

}  // namespace

long QWAPI sm_push_const_int(obthis* s, const unsigned short* ins, obthis*, OT_STACK_ENTRY*, unsigned long)
{
    return push_inline16(s->stack_top, rt_operand(ins, 1), OT_TYPE_INT);
}

long QWAPI sm_push_const_uint(obthis* s, const unsigned short* ins, obthis*, OT_STACK_ENTRY*, unsigned long)
{
    return push_inline16(s->stack_top, rt_operand(ins, 1), OT_TYPE_UINT);
}

long QWAPI sm_push_const_bool(obthis* s, const unsigned short* ins, obthis*, OT_STACK_ENTRY*, unsigned long)
{
    return push_inline16(s->stack_top, rt_operand(ins, 1), OT_TYPE_BOOL);
}

long QWAPI sm_push_const_long(obthis* s, const unsigned short* ins, obthis*, OT_STACK_ENTRY*, unsigned long)
{
    return push_inline32(s->stack_top, rt_operand32(ins, 1), OT_FLAGS_INLINE32, OT_TYPE_LONG);
}

long QWAPI sm_push_const_ulong(obthis* s, const unsigned short* ins, obthis*, OT_STACK_ENTRY*, unsigned long)
{
    return push_inline32(s->stack_top, rt_operand32(ins, 1), OT_FLAGS_INLINE32, OT_TYPE_ULONG);
}

long QWAPI sm_push_const_float(obthis* s, const unsigned short* ins, obthis*, OT_STACK_ENTRY*, unsigned long)
{
    return push_inline32(s->stack_top, rt_operand32(ins, 1), OT_FLAGS_REAL, OT_TYPE_REAL);
}

long QWAPI sm_push_const_dec(obthis* s, const unsigned short* ins, obthis*, OT_STACK_ENTRY*, unsigned long)
{
    return push_pool_inline(s, ins, sizeof(PSH_DEC), OT_TYPE_DEC);
}

long QWAPI sm_push_const_double(obthis* s, const unsigned short* ins, obthis*, OT_STACK_ENTRY*, unsigned long)
{
    return push_pool_inline(s, ins, sizeof(double), OT_TYPE_DOUBLE);
}

long QWAPI sm_push_const_longlong(obthis* s, const unsigned short* ins, obthis*, OT_STACK_ENTRY*, unsigned long)
{
    return push_pool_inline(s, ins, sizeof(long long), OT_TYPE_LONGLONG);
}

long QWAPI sm_push_const_string(obthis* s, const unsigned short* ins, obthis*, OT_STACK_ENTRY*, unsigned long)
{
    return push_pool_address(s, ins, OT_TYPE_STRING);
}

long QWAPI sm_push_const_date(obthis* s, const unsigned short* ins, obthis*, OT_STACK_ENTRY*, unsigned long)
{
    return push_pool_address(s, ins, OT_TYPE_DATE);
}

long QWAPI sm_push_const_time(obthis* s, const unsigned short* ins, obthis*, OT_STACK_ENTRY*, unsigned long)
{
    return push_pool_address(s, ins, OT_TYPE_TIME);
}

long QWAPI sm_push_const_enum(obthis* s, const unsigned short* ins, obthis*, OT_STACK_ENTRY*, unsigned long)
{
    OT_STACK_ENTRY* e = ot_stack_push(s);
    e->node.data = (e->node.data & 0xFFFF0000ul) | rt_operand(ins, 1);
    e->node.flags = OT_FLAGS_ENUM_CONST;
    e->node.type = rt_operand(ins, 2);
    e->group_id = s->system_group_id;
    e->lvalue = 0;
    return 1;
}

long QWAPI sm_push_const_ref(obthis* s, const unsigned short* ins, obthis*, OT_STACK_ENTRY*, unsigned long)
{
    OT_STACK_ENTRY* e = ot_stack_push(s);
    e->node.data = rt_operand32(ins, 1);
    e->node.flags = 0;
    e->group_id = rt_current_group_id(s);
    e->lvalue = 0;
    return 1;
}

long QWAPI sm_push_null(obthis* s, const unsigned short* ins, obthis*, OT_STACK_ENTRY*, unsigned long)
{
    OT_STACK_ENTRY* e = ot_stack_push(s);
    e->node.data = 0;
    e->node.flags = OT_FLAG_NULL;
    e->node.type = rt_operand(ins, 1);
    e->group_id = rt_current_group_id(s);
    e->lvalue = 0;
    return 1;
}

long QWAPI sm_push_result(obthis* s, const unsigned short*, obthis*, OT_STACK_ENTRY* result, unsigned long)
{
    ot_stack_copy(ot_stack_push(s), result);
    return 1;
}

// ---- the current object and its parents

namespace {

constexpr long kErrNullObject = 20502;    // "Null object reference"
constexpr long kErrNoParent = 20543;      // "Parent object doesn't exist"

// An object entry: the instance, flags 0x0D00, its class as type and its class's group as group id.
long push_object(obthis* s, OB_RTINST* instance, bool null)
{
    unsigned short group = OB_NO_GROUP, type = OT_NO_CLASS;
    if (instance)
        ob_get_rtinst_class_id(s, instance, &group, &type);
    OT_STACK_ENTRY* e = ot_stack_push(s);
    ot_node_set_ptr(&e->node, instance);
    e->node.flags = static_cast<unsigned short>(OT_FLAGS_APART | (null ? OT_FLAG_NULL : 0));
    e->node.type = type;
    e->group_id = group;
    e->lvalue = 0;
    return 1;
}

OB_RTINST* parent_of(obthis* s, OB_RTINST* instance)
{
    return ob_get_parent_obinst(s, instance);
}

}  // namespace

// Without a current object: data word 0, type 0xC000 and not null.
long QWAPI sm_push_this(obthis* s, const unsigned short*, obthis*, OT_STACK_ENTRY*, unsigned long)
{
    return push_object(s, s->instance, false);
}

// A missing parent pushes a null object when execution goes on, so the stack keeps its shape.
long QWAPI sm_push_parent(obthis* s, const unsigned short*, obthis*, OT_STACK_ENTRY*, unsigned long)
{
    if (!s->instance) {
        rt_error(s, kErrNullObject);
        return 0;
    }
    OB_RTINST* parent = parent_of(s, s->instance);
    if (!parent) {
        if (!rt_error(s, kErrNoParent))
            return 0;
        return push_object(s, nullptr, true);
    }
    return push_object(s, parent, false);
}

long QWAPI sm_push_nth_parent(obthis* s, const unsigned short* ins, obthis*, OT_STACK_ENTRY*, unsigned long)
{
    OB_RTINST* instance = s->instance;
    for (unsigned n = rt_operand(ins, 1); instance && n; --n)
        instance = parent_of(s, instance);
    if (!instance) {
        rt_error(s, kErrNullObject);
        return 0;
    }
    return push_object(s, instance, false);
}

long QWAPI sm_push_primary(obthis* s, const unsigned short*, obthis*, OT_STACK_ENTRY*, unsigned long)
{
    if (!s->instance) {
        rt_error(s, kErrNullObject);
        return 0;
    }
    OB_RTINST* primary = ob_get_primary_rtinst(s, s->instance);
    return push_object(s, primary, !primary);
}

// The class that holds a global function, for the call that follows: the system function class
// itself, or the running class with the function's index, both followed through global function
// references to the class that implements it. The entry is pushed whatever the following answered.
long QWAPI sm_push_func_class(obthis* s, const unsigned short* ins, obthis*, OT_STACK_ENTRY*, unsigned long)
{
    constexpr unsigned short kSystemFunctionClass = 0x40B9;
    OB_GROUP* group = nullptr;
    OB_CLASS_ENTRY* entry = nullptr;
    unsigned long type = kSystemFunctionClass;
    long answer = 1;
    if (rt_operand(ins, 2) == kSystemFunctionClass) {
        group = s->system_group;
        unsigned short id = kSystemFunctionClass;
        entry = group ? ob_get_class_entry(s, &group, &id) : nullptr;
    } else {
        group = rt_group_by_id(s, static_cast<unsigned short>(s->class_handle & 0xFFFF));
        unsigned short id = static_cast<unsigned short>(s->class_handle >> 16);
        entry = group ? ob_get_class_entry(s, &group, &id) : nullptr;
        unsigned long function[2] = {rt_operand(ins, 1), s->class_handle};
        answer = ob_func_indirect(s, &group, &entry, function);
        type = function[0];
    }
    OT_STACK_ENTRY* e = ot_stack_push(s);
    ot_node_set_ptr(&e->node, entry);
    e->node.flags = OT_FLAGS_APART;
    e->node.type = static_cast<unsigned short>(type);
    e->group_id = rt_group_id(group);
    e->lvalue = 0;
    return answer;
}
