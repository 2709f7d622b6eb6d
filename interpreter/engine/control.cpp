// Control-flow and stack instructions: return, the jumps, the logical operators on booleans, the
// instructions that pop or free stack entries (some pushing the last call's result in the same
// step), the breakpoint marker, and the handler shared by the opcodes compiled code never holds.
// Relies on the value stack helpers of the engine, the return-value interface and value storage.
#include "interpreter/interpreter.h"
#include "interpreter/engine/handlers.h"

namespace {

constexpr long kErrNoReturnValue = 20518;  // "Function doesn't return value"

unsigned short low16(const OT_STACK_ENTRY* e) { return static_cast<unsigned short>(e->node.data & 0xFFFF); }
bool is_null(const OT_STACK_ENTRY* e) { return ot_node_is_null(&e->node); }

void set_boolean(OT_STACK_ENTRY* e, bool value, bool null)
{
    e->node.data = value ? 1 : 0;
    e->node.flags = static_cast<unsigned short>(OT_FLAGS_INLINE16 | (null ? OT_FLAG_NULL : 0));
    e->node.type = OT_TYPE_BOOL;
    e->lvalue = 0;
}

// Pops an entry and releases what its value holds apart (not for an lvalue: its data word is the
// variable's node, which the entry does not own).
void pop_and_free(obthis* s)
{
    OT_STACK_ENTRY* e = ot_stack_pop(s);
    if (!e->lvalue)
        ot_free_val_ptr(s, &e->node);
}

void push_result(obthis* s, const OT_STACK_ENTRY* result) { ot_stack_copy(ot_stack_push(s), result); }

// The pop-and-push instructions: the top and the next entry popped, each freed when asked, then the
// last call's result takes their place.
long pop_two_push_result(obthis* s, const OT_STACK_ENTRY* result, bool free_top, bool free_next)
{
    if (free_top)
        pop_and_free(s);
    else
        ot_stack_pop(s);
    if (free_next)
        pop_and_free(s);
    else
        ot_stack_pop(s);
    push_result(s, result);
    return 1;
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
    const OT_STACK_ENTRY* e = ot_stack_pop(s);
    if (is_null(e) || low16(e) == 0)
        s->pc = rt_operand(ins, 1);
    return 1;
}

long QWAPI sm_jumptrue(obthis* s, const unsigned short* ins, obthis*, OT_STACK_ENTRY*, unsigned long)
{
    const OT_STACK_ENTRY* e = ot_stack_pop(s);
    if (!is_null(e) && low16(e) == 1)
        s->pc = rt_operand(ins, 1);
    return 1;
}

long QWAPI sm_and(obthis* s, const unsigned short*, obthis*, OT_STACK_ENTRY*, unsigned long)
{
    const OT_STACK_ENTRY* b = ot_stack_pop(s);
    OT_STACK_ENTRY* a = ot_stack_top(s, 1);
    set_boolean(a, low16(a) != 0 && low16(b) != 0, is_null(a) || is_null(b));
    return 1;
}

long QWAPI sm_or(obthis* s, const unsigned short*, obthis*, OT_STACK_ENTRY*, unsigned long)
{
    const OT_STACK_ENTRY* b = ot_stack_pop(s);
    OT_STACK_ENTRY* a = ot_stack_top(s, 1);
    const bool value = (!is_null(a) && low16(a) != 0) || (!is_null(b) && low16(b) != 0);
    set_boolean(a, value, is_null(a) && is_null(b));
    return 1;
}

long QWAPI sm_not(obthis* s, const unsigned short*, obthis*, OT_STACK_ENTRY*, unsigned long)
{
    OT_STACK_ENTRY* a = ot_stack_top(s, 1);
    set_boolean(a, low16(a) == 0, is_null(a));
    return 1;
}

long QWAPI sm_pop(obthis* s, const unsigned short*, obthis*, OT_STACK_ENTRY*, unsigned long)
{
    ot_stack_pop(s);
    return 1;
}

long QWAPI sm_free(obthis* s, const unsigned short*, obthis*, OT_STACK_ENTRY*, unsigned long)
{
    pop_and_free(s);
    return 1;
}

long QWAPI sm_pop_pop(obthis* s, const unsigned short*, obthis*, OT_STACK_ENTRY* result, unsigned long)
{
    return pop_two_push_result(s, result, false, false);
}

long QWAPI sm_pop_free(obthis* s, const unsigned short*, obthis*, OT_STACK_ENTRY* result, unsigned long)
{
    return pop_two_push_result(s, result, false, true);
}

long QWAPI sm_free_pop(obthis* s, const unsigned short*, obthis*, OT_STACK_ENTRY* result, unsigned long)
{
    return pop_two_push_result(s, result, true, false);
}

long QWAPI sm_free_free(obthis* s, const unsigned short*, obthis*, OT_STACK_ENTRY* result, unsigned long)
{
    return pop_two_push_result(s, result, true, true);
}

long QWAPI sm_pop_n_times(obthis* s, const unsigned short* ins, obthis*, OT_STACK_ENTRY* result, unsigned long)
{
    s->stack_top -= rt_operand(ins, 1);
    push_result(s, result);
    return 1;
}

long QWAPI sm_free_node_n(obthis* s, const unsigned short* ins, obthis*, OT_STACK_ENTRY*, unsigned long)
{
    ot_free_out_node(s, &ot_stack_top(s, rt_operand(ins, 1))->node);
    return 1;
}

long QWAPI sm_breakpoint(obthis*, const unsigned short*, obthis*, OT_STACK_ENTRY*, unsigned long) { return 1; }

long QWAPI rt_pcode_unsupported(obthis* s, const unsigned short*, obthis*, OT_STACK_ENTRY*, unsigned long)
{
    rt_error(s, RT_ERR_NOOP);
    return 0;
}

long QWAPI rt_pcode_unbuilt(obthis* s, const unsigned short* ins, obthis*, OT_STACK_ENTRY*, unsigned long)
{
    rt_trace(s, 0, "Internal Error: no handler for %s in this build\n", rt_pcode_name_index(*ins));
    rt_error(s, RT_ERR_NOOP);
    return 0;
}
