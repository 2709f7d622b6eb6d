// Arithmetic instructions of the typed families.
// Relies on the value stack helpers of the engine.
#include "interpreter/interpreter.h"
#include "interpreter/engine/handlers.h"
#include "interpreter/instructions/operands.h"

using namespace qw::instructions;

long QWAPI sm_add_long(obthis* s, const unsigned short*, obthis*, OT_STACK_ENTRY*, unsigned long)
{
    const OT_STACK_ENTRY* b = ot_stack_pop(s);
    OT_STACK_ENTRY* a = ot_stack_top(s, 1);
    a->node.data = a->node.data + b->node.data;  // wraps modulo 2^32
    a->node.flags = static_cast<unsigned short>(OT_FLAGS_INLINE32 | (either_null(a, b) ? OT_FLAG_NULL : 0));
    a->node.type = OT_TYPE_LONG;
    a->lvalue = 0;
    return 1;
}
