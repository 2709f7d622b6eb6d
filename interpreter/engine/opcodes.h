/* Opcode numbers of the p-code (SM_RETURN = 0 ... SM_INDEX_ERR_CHK_LONGLONG = 546), derived from
 * the one opcode table, interpreter/engine/opcodes.def. Part of the interpreter's front door. */
#ifndef QW_INTERPRETER_ENGINE_OPCODES_H
#define QW_INTERPRETER_ENGINE_OPCODES_H

enum RT_OPCODE : unsigned short {
#define QW_OPCODE(number, name, operands, effect, handler) name = number,
#include "interpreter/engine/opcodes.def"
#undef QW_OPCODE
};

#endif
