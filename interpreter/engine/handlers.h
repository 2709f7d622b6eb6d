/* Inside the engine: the handlers that the opcode table names (declared from the table itself, so
 * a row can name no handler that does not exist) and the engine's own views of the table. */
#ifndef QW_INTERPRETER_ENGINE_HANDLERS_H
#define QW_INTERPRETER_ENGINE_HANDLERS_H

#include "interpreter/interpreter.h"

#define QW_OPCODE(number, name, operands, effect, handler)                                       \
    long QWAPI handler(obthis* s, const unsigned short* instruction, obthis* stack_session, \
                       OT_STACK_ENTRY* result, unsigned long extra);
#include "interpreter/engine/opcodes.def"
#undef QW_OPCODE

/* The fast loop's row of an opcode: its handler and the bytes from the instruction to the next
 * (the opcode word and its operand words), read straight from the table without a call. */
struct RtDispatchRow {
    RT_PCODE_HANDLER handler;
    unsigned long advance;
};
extern const RtDispatchRow rt_dispatch_rows[RT_OPCODE_COUNT];

/* The operand word count (-1 outside the table) and the handler of an opcode. */
long rt_pcode_operand_words(unsigned opcode);
RT_PCODE_HANDLER rt_pcode_dispatch(unsigned opcode);

#endif
