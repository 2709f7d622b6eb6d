// Control-flow instructions: return, the jumps, the breakpoint marker, the try, throw and finally
// instructions on the session's try and gosub stacks, and DESTROY (HALT is routine execution's).
// Relies on the value stack helpers of the engine, the return-value interface, the try stacks and
// the runtime instances' destroy operation.
#include "interpreter/interpreter.h"
#include "interpreter/engine/handlers.h"
#include "interpreter/instructions/operands.h"
#include "interpreter/instructions/hot_bodies.h"

using namespace qw::instructions;

namespace {

constexpr long kErrNoReturnValue = 20518;  // "Function doesn't return value"

// A value returned straight from a variable (a plain push of a string, blob, date, value held
// apart or array) still belongs to that variable. One of the routine's own locals is freed by the
// routine's end: the return slot takes its data over and the local lets it go. Any other owner
// (a shared variable, a global, a field, the caller's variable behind an argument) keeps its
// data, so the slot gets a copy of its own, which the caller may then keep or free; a constant
// stays borrowed from its pool. Objects are counted and need neither.
void own_data_copy(obthis* s, OT_DATA_NODE& v)
{
    if (ot_node_is_array(&v))
        ot_node_set_ptr(&v, ot_copy_array(s, static_cast<OB_NARRAY*>(ot_node_ptr(&v))));
    else
        ot_dup_node_data(s, &v);
    v.flags &= static_cast<unsigned short>(~(OT_PASS_MASK | OT_FLAG_BORROWED));
    if (!v.data)
        v.flags |= OT_FLAG_NULL;
}

// Data in the running routine's or its group's constant pool lives as long as the group: a
// returned constant may stay borrowed.
bool in_pool(const OB_CONPOOL* pool, const void* p)
{
    const auto* b = static_cast<const unsigned char*>(p);
    return pool && pool->data && b >= pool->data && b < pool->data + pool->size;
}
bool is_constant(obthis* s, const void* p)
{
    return in_pool(s->routine_pool, p) || in_pool(s->decl_routine_pool, p) ||
           (s->current_group && in_pool(s->current_group->conpool, p));
}

void keep_returned_value(obthis* s)
{
    OT_RETURN_VAL* slot = s->return_slot;
    if (!slot)
        return;
    OT_DATA_NODE& v = slot->node;
    if (ot_node_is_null(&v) || !v.data || ot_node_is_byref(&v) || ot_node_style(&v) != OT_STYLE_APART ||
        ot_node_ptr(&v) == slot->buffer)
        return;
    const bool array = ot_node_is_array(&v);
    if (!array && ot_type_is_class(v.type))
        return;
    for (unsigned long i = 0; OB_LOOKUP_ENTRY* local = ob_routine_local(s->routine_inst, i); ++i) {
        auto* node = reinterpret_cast<OT_DATA_NODE*>(&local->data);
        if (node->data != v.data || ot_node_is_null(node) || ot_node_is_byref(node))
            continue;
        // A read-only argument, or a by-value one that still designates the caller's data.
        if ((node->flags & OT_PASS_MASK) == OT_PASS_READONLY || (node->flags & OT_FLAG_BORROWED)) {
            own_data_copy(s, v);
        } else {
            v.flags &= static_cast<unsigned short>(~OT_FLAG_BORROWED);
            node->data = 0;
            node->flags |= OT_FLAG_NULL;
        }
        return;
    }
    if ((v.flags & OT_FLAG_BORROWED) && !is_constant(s, ot_node_ptr(&v)))
        own_data_copy(s, v);
}

}  // namespace

long QWAPI sm_return(obthis* s, const unsigned short* ins, obthis*, OT_STACK_ENTRY*, unsigned long)
{
    if (rt_operand(ins, 2)) {
        if (!rt_error(s, kErrNoReturnValue))
            return 0;
        s->return_flag = 1;
        return 1;
    }
    if (rt_operand(ins, 1)) {
        OT_STACK_ENTRY* e = ot_stack_pop(s);
        ot_set_return_node(s, &e->node, e->group_id);
        keep_returned_value(s);
    } else {
        ot_no_return_val(s);
    }
    s->return_flag = 1;
    return 1;
}

long QWAPI sm_jump(obthis* s, const unsigned short* ins, obthis*, OT_STACK_ENTRY*, unsigned long)
{
    s->pc = rt_operand(ins, 1);
    return 1;
}

long QWAPI sm_jumpfalse(obthis* s, const unsigned short* ins, obthis*, OT_STACK_ENTRY*, unsigned long)
{
    if (jumps_on_false(ot_stack_pop(s)))
        s->pc = rt_operand(ins, 1);
    return 1;
}

long QWAPI sm_jumptrue(obthis* s, const unsigned short* ins, obthis*, OT_STACK_ENTRY*, unsigned long)
{
    if (jumps_on_true(ot_stack_pop(s)))
        s->pc = rt_operand(ins, 1);
    return 1;
}

long QWAPI sm_breakpoint(obthis*, const unsigned short*, obthis*, OT_STACK_ENTRY*, unsigned long) { return 1; }

// ---- try, catch, throw and the finally subroutine

namespace {

constexpr long kErrNullObject = 20502;   // "Null object reference"
constexpr long kErrGosubReturn = 25014;  // "Internal Runtime Engine failure ... (GOSUB_RETURN)"

}  // namespace

long QWAPI sm_push_try(obthis* s, const unsigned short* ins, obthis*, OT_STACK_ENTRY*, unsigned long)
{
    return ob_push_exception(s, rt_operand(ins, 1), rt_operand(ins, 2)) ? 1 : 0;
}

long QWAPI sm_pop_try(obthis* s, const unsigned short*, obthis*, OT_STACK_ENTRY*, unsigned long)
{
    ob_pop_exception(s);
    return 1;
}

long QWAPI sm_throw_exception(obthis* s, const unsigned short*, obthis*, OT_STACK_ENTRY*, unsigned long)
{
    const OT_STACK_ENTRY* e = ot_stack_pop(s);
    if (is_null(e) || !e->node.data)
        return rt_error(s, kErrNullObject);
    ob_set_pending_exception(s, static_cast<OB_RTINST*>(ot_node_ptr(&e->node)));
    return 1;
}

// A catch clause: the popped entry is the reference pack of the clause's variable, whose type and
// group give the declared class. A caught exception of that class or a descendant is assigned to
// the variable and consumed (true); otherwise it stays for the next clause (false).
long QWAPI sm_catch_exception(obthis* s, const unsigned short*, obthis*, OT_STACK_ENTRY*, unsigned long)
{
    OT_STACK_ENTRY* e = ot_stack_pop(s);
    auto* pack = static_cast<OT_REFPAK*>(ot_node_ptr(&e->node));
    bool taken = false;
    if (pack && s->caught_exception) {
        unsigned short group_id = OB_NO_GROUP, class_id = OB_NO_CLASS;
        if (ob_get_rtinst_class_id(s, s->caught_exception, &group_id, &class_id) &&
            ob_find_type_ancestor(s, rt_group_by_id(s, pack->group_id), pack->type, rt_group_by_id(s, group_id),
                                  class_id) > 0) {
            ot_assign_ref_obinst(s, pack, s->caught_exception, 0,
                                 pack->group_id | (static_cast<unsigned long>(pack->type) << 16));
            ob_set_caught_exception(s, nullptr);
            taken = true;
        }
    }
    ot_free_refpak(s, pack);
    set_boolean(ot_stack_push(s), taken, false);
    return 1;
}

// Enters the finally block; the instruction after this one is where SM_RETURN_SUB goes back.
long QWAPI sm_gosub(obthis* s, const unsigned short* ins, obthis*, OT_STACK_ENTRY*, unsigned long)
{
    if (OB_TRY_RECORD* t = rt_current_try(s))
        t->state = RT_TRY_IN_FINALLY;
    if (!ob_push_gosub(s, s->pc))
        return 0;
    s->pc = rt_operand(ins, 1);
    return 1;
}

long QWAPI sm_return_sub(obthis* s, const unsigned short*, obthis*, OT_STACK_ENTRY*, unsigned long)
{
    OB_TRY_RECORD* t = rt_current_try(s);
    const OB_GOSUB_RECORD* g = rt_current_gosub(s);
    long answer = 1;
    if (t && g) {
        s->pc = g->return_location;
        t->state = RT_TRY_DONE;
    } else {
        answer = rt_error(s, kErrGosubReturn);
    }
    ob_pop_gosub(s);
    return answer;
}

// ---- statements

// A failure of the destroy operation (a COM-style error answer) ends the routine.
long QWAPI sm_destroy(obthis* s, const unsigned short*, obthis*, OT_STACK_ENTRY*, unsigned long)
{
    const OT_STACK_ENTRY* e = ot_stack_pop(s);
    if (is_null(e) || !e->node.data)
        return 1;
    return ob_rtinst_destroy(s, static_cast<OB_RTINST*>(ot_node_ptr(&e->node)), 1, 0) >= 0 ? 1 : 0;
}
