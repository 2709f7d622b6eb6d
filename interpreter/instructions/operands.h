/* Inside the instruction families: reading and writing the value-stack entries that several
 * families share (the low word of a 16-bit value, the null bit, a boolean result). */
#ifndef QW_INTERPRETER_INSTRUCTIONS_OPERANDS_H
#define QW_INTERPRETER_INSTRUCTIONS_OPERANDS_H

#include "interpreter/interpreter.h"

namespace qw::instructions {

inline unsigned short low16(const OT_STACK_ENTRY* e) { return static_cast<unsigned short>(e->node.data & 0xFFFF); }
inline bool is_null(const OT_STACK_ENTRY* e) { return ot_node_is_null(&e->node); }
inline bool either_null(const OT_STACK_ENTRY* a, const OT_STACK_ENTRY* b) { return is_null(a) || is_null(b); }

/* The entry becomes a 16-bit boolean rvalue. */
inline void set_boolean(OT_STACK_ENTRY* e, bool value, bool null)
{
    e->node.data = value ? 1 : 0;
    e->node.flags = static_cast<unsigned short>(OT_FLAGS_INLINE16 | (null ? OT_FLAG_NULL : 0));
    e->node.type = OT_TYPE_BOOL;
    e->lvalue = 0;
}

}  // namespace qw::instructions

#endif
