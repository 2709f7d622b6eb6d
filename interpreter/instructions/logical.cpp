// Logical instructions on booleans: AND, OR and NOT with the language's null rules, and their any
// forms through the operators on the any type.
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

long QWAPI sm_and_any(obthis* s, const unsigned short*, obthis*, OT_STACK_ENTRY*, unsigned long)
{
    return any_binary<ot_and_any>(s);
}

long QWAPI sm_or_any(obthis* s, const unsigned short*, obthis*, OT_STACK_ENTRY*, unsigned long)
{
    return any_binary<ot_or_any>(s);
}

long QWAPI sm_not_any(obthis* s, const unsigned short*, obthis*, OT_STACK_ENTRY*, unsigned long)
{
    return any_unary<ot_not_any>(s);
}
