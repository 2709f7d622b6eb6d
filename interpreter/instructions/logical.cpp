// Logical instructions on booleans: AND, OR and NOT with the language's null rules.
// Relies on the value stack helpers of the engine.
#include "interpreter/interpreter.h"
#include "interpreter/engine/handlers.h"
#include "interpreter/instructions/operands.h"

using namespace qw::instructions;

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
