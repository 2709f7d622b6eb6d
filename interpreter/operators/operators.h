/* The operators of the interpreter: value comparison of arrays and structures. Part of the
 * interpreter's front door (interpreter/interpreter.h); include that. */
#ifndef QW_INTERPRETER_OPERATORS_OPERATORS_H
#define QW_INTERPRETER_OPERATORS_OPERATORS_H

#include "interpreter/values/nodes.h"

QW_EXTERN_C_BEGIN

/* Item by item equality of two arrays (the data words of array nodes), field by field equality
 * of two autoinstantiated values; *null_flag is set when the answer is null. */
long QWAPI ot_is_array_eq(obthis* s, void* left, void* right, long* null_flag);
long QWAPI ot_is_struct_eq(obthis* s, OT_DATA_NODE* left, OT_DATA_NODE* right, long* null_flag);

QW_EXTERN_C_END

#endif
