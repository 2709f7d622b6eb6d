// Comparison instructions of the typed families: a boolean result, null when either operand is.
// Relies on the value stack helpers of the engine.
#include "interpreter/interpreter.h"
#include "interpreter/engine/handlers.h"
#include "interpreter/instructions/operands.h"

using namespace qw::instructions;

long QWAPI sm_gt_int(obthis* s, const unsigned short*, obthis*, OT_STACK_ENTRY*, unsigned long)
{
    const OT_STACK_ENTRY* b = ot_stack_pop(s);
    OT_STACK_ENTRY* a = ot_stack_top(s, 1);
    const bool greater = static_cast<short>(a->node.data & 0xFFFF) > static_cast<short>(b->node.data & 0xFFFF);
    set_boolean(a, greater, either_null(a, b));
    return 1;
}
