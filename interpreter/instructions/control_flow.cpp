// Control-flow instructions: return, the jumps, and the breakpoint marker.
// Relies on the value stack helpers of the engine and the return-value interface.
#include "interpreter/interpreter.h"
#include "interpreter/engine/handlers.h"
#include "interpreter/instructions/operands.h"

using namespace qw::instructions;

namespace {

constexpr long kErrNoReturnValue = 20518;  // "Function doesn't return value"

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

long QWAPI sm_breakpoint(obthis*, const unsigned short*, obthis*, OT_STACK_ENTRY*, unsigned long) { return 1; }
