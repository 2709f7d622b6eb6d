/* The operators of the interpreter: the operators on the any type, which pick their behaviour by
 * the operands' run-time types, and value comparison of arrays and structures. Each operator
 * writes its result node (which may be the left operand's node) and answers 1, or the answer of
 * the runtime error it raised. Part of the interpreter's front door (interpreter/interpreter.h);
 * include that. */
#ifndef QW_INTERPRETER_OPERATORS_OPERATORS_H
#define QW_INTERPRETER_OPERATORS_OPERATORS_H

#include "interpreter/values/nodes.h"

QW_EXTERN_C_BEGIN

/* Arithmetic (ot_add_any also concatenates strings and blobs), Mod, Min and Max. */
long QWAPI ot_add_any(obthis* s, OT_DATA_NODE* result, OT_DATA_NODE* left, OT_DATA_NODE* right);
long QWAPI ot_sub_any(obthis* s, OT_DATA_NODE* result, OT_DATA_NODE* left, OT_DATA_NODE* right);
long QWAPI ot_mul_any(obthis* s, OT_DATA_NODE* result, OT_DATA_NODE* left, OT_DATA_NODE* right);
long QWAPI ot_div_any(obthis* s, OT_DATA_NODE* result, OT_DATA_NODE* left, OT_DATA_NODE* right);
long QWAPI ot_pow_any(obthis* s, OT_DATA_NODE* result, OT_DATA_NODE* left, OT_DATA_NODE* right);
long QWAPI ot_mod_any(obthis* s, OT_DATA_NODE* result, OT_DATA_NODE* left, OT_DATA_NODE* right);
long QWAPI ot_min_any(obthis* s, OT_DATA_NODE* result, OT_DATA_NODE* left, OT_DATA_NODE* right);
long QWAPI ot_max_any(obthis* s, OT_DATA_NODE* result, OT_DATA_NODE* left, OT_DATA_NODE* right);
/* Comparisons: a boolean result, null when an operand is null. */
long QWAPI ot_eq_any(obthis* s, OT_DATA_NODE* result, OT_DATA_NODE* left, OT_DATA_NODE* right);
long QWAPI ot_ne_any(obthis* s, OT_DATA_NODE* result, OT_DATA_NODE* left, OT_DATA_NODE* right);
long QWAPI ot_gt_any(obthis* s, OT_DATA_NODE* result, OT_DATA_NODE* left, OT_DATA_NODE* right);
long QWAPI ot_lt_any(obthis* s, OT_DATA_NODE* result, OT_DATA_NODE* left, OT_DATA_NODE* right);
long QWAPI ot_ge_any(obthis* s, OT_DATA_NODE* result, OT_DATA_NODE* left, OT_DATA_NODE* right);
long QWAPI ot_le_any(obthis* s, OT_DATA_NODE* result, OT_DATA_NODE* left, OT_DATA_NODE* right);
/* Logical operators of booleans. */
long QWAPI ot_and_any(obthis* s, OT_DATA_NODE* result, OT_DATA_NODE* left, OT_DATA_NODE* right);
long QWAPI ot_or_any(obthis* s, OT_DATA_NODE* result, OT_DATA_NODE* left, OT_DATA_NODE* right);
long QWAPI ot_not_any(obthis* s, OT_DATA_NODE* result, OT_DATA_NODE* operand);
/* Negation, Abs and Ceiling in the operand's own type. */
long QWAPI ot_neg_any(obthis* s, OT_DATA_NODE* result, OT_DATA_NODE* operand);
long QWAPI ot_abs_any(obthis* s, OT_DATA_NODE* result, OT_DATA_NODE* operand);
long QWAPI ot_ceiling_any(obthis* s, OT_DATA_NODE* result, OT_DATA_NODE* operand);
/* Add or subtract 1 in place: int and uint in 16 bits, long and ulong in 32, real unchecked, a
 * double (20525 on overflow), longlong or decimal into new storage; a null node stays null. */
long QWAPI ot_incr_any(obthis* s, OT_DATA_NODE* node);
long QWAPI ot_decr_any(obthis* s, OT_DATA_NODE* node);
/* Checks of an any value that native callers make before taking it as a type: 1 when accepted,
 * else 0 after raising 20529 (an array) or 20519 (the value's and the target's types named).
 * Exact: the type itself; string: string or char; math: any numeric type. The enumeration check
 * resolves both types in the group and wants the same enumeration, held inline; the object check
 * takes a null reference, or an instance of the target class or a descendant, or a one-dimensional
 * array for an autoinstantiated target class. */
long QWAPI ot_check_any_exact_type(obthis* s, OT_DATA_NODE* node, unsigned short type);
long QWAPI ot_check_any_string_type(obthis* s, OT_DATA_NODE* node, unsigned short type);
long QWAPI ot_check_any_math_type(obthis* s, OT_DATA_NODE* node, unsigned short type);
long QWAPI ot_check_any_enum_type(obthis* s, OT_DATA_NODE* node, unsigned short group_id, unsigned long target);
long QWAPI ot_check_any_object_type(obthis* s, OT_DATA_NODE* node, unsigned short group_id, unsigned long target);

/* The node's own copy of data it may share (arrays, strings, blobs, dates and times); always 1. */
long QWAPI ot_duplicate_any(obthis* s, OT_DATA_NODE* node);

/* Assignment into a variable's own value node: a decimal rounded to the node's declared places
 * (none when they read 31), a double or longlong into a block the node owns, and a string, blob or
 * time value taken over (copied first when it is borrowed from a constant pool); a null value
 * sets the null bit (a null decimal releases the node's value). */
void QWAPI ot_assign_lvalue_dec(obthis* s, OT_DATA_NODE* node, const PSH_DEC* value, long is_null);
void QWAPI ot_assign_lvalue_double(obthis* s, OT_DATA_NODE* node, double value, long is_null);
void QWAPI ot_assign_lvalue_longlong(obthis* s, OT_DATA_NODE* node, long long value, long is_null);
void QWAPI ot_assign_lvalue_apart(obthis* s, OT_DATA_NODE* node, const OT_DATA_NODE* value);

/* Item by item equality of two arrays (the data words of array nodes), field by field equality
 * of two autoinstantiated values; *null_flag is set when the answer is null. */
long QWAPI ot_is_array_eq(obthis* s, void* left, void* right, long* null_flag);
long QWAPI ot_is_struct_eq(obthis* s, OT_DATA_NODE* left, OT_DATA_NODE* right, long* null_flag);

QW_EXTERN_C_END

#endif
