// The engine's opcode table and everything derived from it: the dispatch rows {handler, operand
// words, stack effect}, the name table, the accessors by opcode, the name lookup the assembler
// and the debugger use, and the stack effects computed from the operands.
// Relies on the one opcode list, interpreter/engine/opcodes.def, and the handlers it names.
#include "interpreter/interpreter.h"
#include "interpreter/engine/handlers.h"

#include <cstring>

namespace {

struct OpcodeRow {
    RT_PCODE_HANDLER handler;
    long operands;   // 16-bit operand words after the opcode word
    long effect;     // stack effect the compiler assumes; RT_STACK_EFFECT_COMPUTED: see below
};

#define CMP RT_STACK_EFFECT_COMPUTED
#define QW_OPCODE(number, name, operands, effect, handler) {handler, operands, effect},
constexpr OpcodeRow kRows[] = {
#include "interpreter/engine/opcodes.def"
};
#undef QW_OPCODE
#undef CMP

#define QW_OPCODE(number, name, operands, effect, handler) #name,
constexpr const char* kNames[] = {
#include "interpreter/engine/opcodes.def"
};
#undef QW_OPCODE

#define QW_OPCODE(number, name, operands, effect, handler) number,
constexpr unsigned kNumbers[] = {
#include "interpreter/engine/opcodes.def"
};
#undef QW_OPCODE

constexpr bool numbered_in_order()
{
    for (unsigned i = 0; i < sizeof kNumbers / sizeof kNumbers[0]; ++i)
        if (kNumbers[i] != i)
            return false;
    return true;
}
constexpr bool rows_in_range()
{
    for (const OpcodeRow& r : kRows)
        if (r.operands < 0 || r.operands > 5 || (r.effect != RT_STACK_EFFECT_COMPUTED && (r.effect < -3 || r.effect > 2)))
            return false;
    return true;
}
static_assert(sizeof kRows / sizeof kRows[0] == RT_OPCODE_COUNT, "547 opcodes");
static_assert(sizeof kNames / sizeof kNames[0] == RT_OPCODE_COUNT, "a name per opcode");
static_assert(numbered_in_order(), "opcodes are listed 0 to 546 without gaps");
static_assert(rows_in_range(), "operand words 0 to 5, stack effects -3 to +2 or computed");

bool in_table(unsigned long opcode) { return opcode < RT_OPCODE_COUNT; }

}  // namespace

#define QW_OPCODE(number, name, operands, effect, handler) {handler, 2u + 2u * (operands)},
extern const RtDispatchRow rt_dispatch_rows[RT_OPCODE_COUNT] = {
#include "interpreter/engine/opcodes.def"
};
#undef QW_OPCODE

long rt_pcode_operand_words(unsigned opcode) { return in_table(opcode) ? kRows[opcode].operands : -1; }

RT_PCODE_HANDLER rt_pcode_dispatch(unsigned opcode) { return in_table(opcode) ? kRows[opcode].handler : nullptr; }

extern "C" {

long QWAPI rt_semfun_args_index(unsigned long opcode) { return in_table(opcode) ? kRows[opcode].operands : -1; }

const char* QWAPI rt_pcode_name_index(unsigned long opcode) { return in_table(opcode) ? kNames[opcode] : nullptr; }

RT_PCODE_HANDLER QWAPI rt_pcode_handler_index(unsigned long opcode)
{
    return in_table(opcode) ? kRows[opcode].handler : nullptr;
}

long QWAPI rt_pcode_stack_effect_index(unsigned long opcode) { return in_table(opcode) ? kRows[opcode].effect : 0; }

long QWAPI rt_pcode_call_handler(unsigned long opcode, obthis* s, const unsigned short* instruction,
                                 obthis* stack_session, OT_STACK_ENTRY* result, unsigned long extra)
{
    if (!in_table(opcode) || !s || !instruction)
        return 0;
    try {
        return kRows[opcode].handler(s, instruction, stack_session, result, extra);
    } catch (...) {
        return 0;
    }
}

long QWAPI ob_get_pcode_stack_effect(obthis*, const unsigned short* instruction)
{
    if (!instruction || !in_table(instruction[0]))
        return 0;
    const unsigned opcode = instruction[0];
    const OpcodeRow& row = kRows[opcode];
    if (row.effect != RT_STACK_EFFECT_COMPUTED)
        return row.effect;
    // Operand words as the instruction holds them; only the computed rows read them.
    auto op = [&](unsigned k) { return static_cast<long>(k <= static_cast<unsigned>(row.operands) ? instruction[k] : 0); };
    switch (opcode) {
    case SM_RETURN:
        return op(1) ? -1 : 0;
    case SM_DBOPEN:
    case SM_DBEXECUTE:
        return -op(1) - 2;
    case SM_DBDELETE:
    case SM_DBUPDATE:
    case SM_DBINSERT:
    case SM_DBEXECUTEDYN:
        return -op(3) - 1;
    case SM_DBFETCH:
    case SM_DBOPENDYN:
    case SM_DBEXECDYNPROC:
    case SM_DBUPDATEBLOB:
    case SM_DBDELETEWITHCURS:
    case SM_DBUPDATEWITHCURS:
        return -op(3) - 2;
    case SM_DBSELECT:
    case SM_DBSELECTBLOB:
        return -op(4) - op(3) - 1;
    case SM_POP_N_TIMES:
        return 1 - op(1);
    case SM_TRANSFORM_BOUNDED_TO_BOUNDED:
    case SM_TRANSFORM_UNBOUNDED_TO_BOUNDED:
    case SM_TRANSFORM_ANY_TO_BOUNDED:
        return -2 * op(2);
    case SM_CALC_COMPLEX_ARRAY_BOUND:
        return op(3) == 0 ? -2 : -3;
    case SM_BUILD_UNBOUNDED_ARRAYLIST:
    case SM_BUILD_BOUNDED_ARRAYLIST:
        return 1 - op(3);
    case SM_LOWERBOUND:
    case SM_UPPERBOUND:
        return op(1) == 2 ? -1 : 0;
    default:
        return 0;
    }
}

}  // extern "C"

// The handler of the rows compiled code never contains.
long QWAPI rt_pcode_unsupported(obthis* s, const unsigned short*, obthis*, OT_STACK_ENTRY*, unsigned long)
{
    rt_error(s, RT_ERR_NOOP);
    return 0;
}
