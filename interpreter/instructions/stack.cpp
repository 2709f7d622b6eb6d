// Stack instructions: the pops and frees of entries (some pushing the last call's result in the
// same step), the release of an entry's separately stored data, of a reference pack, and of the
// argument array of an invoked method.
// Relies on the value stack helpers of the engine and value storage.
#include "interpreter/interpreter.h"
#include "interpreter/engine/handlers.h"
#include "interpreter/instructions/operands.h"

namespace {

// Pops an entry and releases what its value holds apart (not for an lvalue: its data word is the
// variable's node, which the entry does not own).
void pop_and_free(obthis* s)
{
    OT_STACK_ENTRY* e = ot_stack_pop(s);
    if (e->lvalue != OT_ENTRY_LVALUE)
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

long QWAPI sm_free_ref_pak_n(obthis* s, const unsigned short* ins, obthis*, OT_STACK_ENTRY*, unsigned long)
{
    ot_free_refpak(s, static_cast<OT_REFPAK*>(ot_node_ptr(&ot_stack_top(s, rt_operand(ins, 1))->node)));
    return 1;
}

// The argument array of a dynamic method invocation, the first of the n entries that end at the
// top; the constant (a kinds text, one byte per argument) is in the current class's group.
long QWAPI sm_free_inv_meth_args(obthis* s, const unsigned short* ins, obthis*, OT_STACK_ENTRY*, unsigned long)
{
    const unsigned long index = rt_operand32(ins, 2);
    const char* kinds = nullptr;
    if (rt_operand(ins, 2) != 0xFFFF)
        kinds = static_cast<const char*>(
            ob_get_const(s, rt_group_by_id(s, static_cast<unsigned short>(s->class_handle & 0xFFFF)), index));
    return ot_free_inv_meth_args(s, ot_stack_top(s, rt_operand(ins, 1)), kinds);
}
