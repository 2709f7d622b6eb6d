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

/* Assignment of objects, arrays, blobs and any values into a node. The object forms drop the
 * reference the node held and register the node as a local referencing slot of the new instance;
 * the same instance in the same null state changes nothing. The checked form refuses an instance
 * whose class is not the node's class or a descendant (20523 raised, 0 answered, the node
 * unchanged; the check alone answers the same) and stores a copy for an autoinstantiated class. A fixed-length blob keeps its
 * length (cut or padded with zeros). An any assignment gives the node the value's type when the
 * declared type is any (8), else the declared type; the node takes over the value's data. */
void QWAPI ot_assign_lvalue_blob(obthis* s, OT_DATA_NODE* node, void* blob, long is_null);
void QWAPI ot_assign_lvalue_obinst(obthis* s, OT_DATA_NODE* node, OB_RTINST* instance, long is_null);
long QWAPI ot_assign_lvalue_obinst_checked(obthis* s, OT_DATA_NODE* node, OB_RTINST* instance, long is_null,
                                           unsigned short group_id);
long QWAPI ot_check_obinst_assignable(obthis* s, OB_RTINST* instance, unsigned short group_id,
                                      unsigned short target_class);
void QWAPI ot_assign_lvalue_array(obthis* s, OT_DATA_NODE* node, OB_NARRAY* array, long ignored);
void QWAPI ot_assign_lvalue_any(obthis* s, OT_DATA_NODE* node, OT_DATA_NODE* value, unsigned short declared_type);

/* A reference pack: where a by-reference argument, a field lvalue or an _RP push writes back.
 * Kind 0: the target is a value node; 1: an object's field; 2: an item of an object's array field.
 * The group id is kept for class-typed targets (0xFFFF otherwise); type and flags are the target's
 * when the pack was built. Packs of kinds 1 and 2 hold a counted reference on their object (in the
 * target word) and say which window-layer notification follows a write. Allocated from the
 * session's lvalue sub-pool; released with ot_free_refpak. */
enum { OT_REFPAK_SIMPLE = 0, OT_REFPAK_FIELD = 1, OT_REFPAK_FIELD_ITEM = 2 };
enum { OT_REFPAK_NOTIFY_NONE = 0, OT_REFPAK_NOTIFY_FIELD = 1, OT_REFPAK_NOTIFY_ITEM = 2 };
struct OT_REFPAK {
    unsigned long kind;
    unsigned short group_id;
    unsigned short type;
    unsigned short flags;
    unsigned short reserved;
    void* target;          /* the node (kind 0) or the object instance */
    unsigned long field;   /* kinds 1 and 2 */
    unsigned long notify;  /* OT_REFPAK_NOTIFY_*: FN_FieldUpdate, FN_FieldItemUpdate or none */
    unsigned long item;    /* kind 2, counted from 0 */
};
static_assert(sizeof(OT_REFPAK) == 28, "OT_REFPAK is 28 bytes");

OT_REFPAK* QWAPI ot_build_simple_refpak(obthis* s, OT_DATA_NODE* node, unsigned short group_id);
OT_REFPAK* QWAPI ot_build_field_refpak(obthis* s, unsigned short group_id, OB_RTINST* instance, unsigned long field,
                                       unsigned long ignored, long notify);
OT_REFPAK* QWAPI ot_build_field_item_refpak(obthis* s, unsigned long ignored, unsigned short group_id,
                                            OB_RTINST* instance, unsigned long field, unsigned long item);
/* Drops the object reference of a field or item pack and frees the pack. */
void QWAPI ot_free_refpak(obthis* s, OT_REFPAK* pack);
/* Writing back through a pack: the designated node written as the direct assignment of the type
 * does, then the window layer told of a changed field or item. */
void QWAPI ot_assign_ref_int(obthis* s, OT_REFPAK* pack, unsigned short value, long is_null);
void QWAPI ot_assign_ref_uint(obthis* s, OT_REFPAK* pack, unsigned short value, long is_null);
void QWAPI ot_assign_ref_bool(obthis* s, OT_REFPAK* pack, unsigned short value, long is_null);
void QWAPI ot_assign_ref_char(obthis* s, OT_REFPAK* pack, unsigned char value, long is_null);
void QWAPI ot_assign_ref_enum(obthis* s, OT_REFPAK* pack, unsigned short value, long is_null, unsigned short type);
void QWAPI ot_assign_ref_long(obthis* s, OT_REFPAK* pack, long value, long is_null);
void QWAPI ot_assign_ref_ulong(obthis* s, OT_REFPAK* pack, unsigned long value, long is_null);
void QWAPI ot_assign_ref_float(obthis* s, OT_REFPAK* pack, float value, long is_null);
void QWAPI ot_assign_ref_double(obthis* s, OT_REFPAK* pack, unsigned long low, unsigned long high, long is_null);
void QWAPI ot_assign_ref_longlong(obthis* s, OT_REFPAK* pack, unsigned long low, unsigned long high, long is_null);
void QWAPI ot_assign_ref_dec(obthis* s, OT_REFPAK* pack, const PSH_DEC* value, long is_null);
void QWAPI ot_assign_ref_string(obthis* s, OT_REFPAK* pack, char* value, long is_null);
void QWAPI ot_assign_ref_date(obthis* s, OT_REFPAK* pack, PSH_TIME* value, long is_null);
void QWAPI ot_assign_ref_time(obthis* s, OT_REFPAK* pack, PSH_TIME* value, long is_null);
void QWAPI ot_assign_ref_datetime(obthis* s, OT_REFPAK* pack, PSH_TIME* value, long is_null);
void QWAPI ot_assign_ref_blob(obthis* s, OT_REFPAK* pack, void* value, long is_null);
void QWAPI ot_assign_ref_array(obthis* s, OT_REFPAK* pack, OB_NARRAY* value, long is_null, unsigned short type);
long QWAPI ot_assign_ref_obinst(obthis* s, OT_REFPAK* pack, OB_RTINST* value, long is_null, unsigned long class_handle);
void QWAPI ot_assign_ref_any(obthis* s, OT_REFPAK* pack, OT_DATA_NODE* value, unsigned short declared_type);

/* Releases the argument array of an invoked method held by the entry: by the kinds text (one byte
 * per argument), 2 frees the item's reference pack, 3 the item's value; then the array. 20502
 * for an entry without an array. */
long QWAPI ot_free_inv_meth_args(obthis* s, OT_STACK_ENTRY* entry, const char* kinds);

/* The node of a variable of a table, a by-reference argument followed to what its pack designates
 * (the group pointer then takes the pack's group); null for an index outside the table. */
OT_DATA_NODE* QWAPI ob_get_var(obthis* s, OB_GROUP** group, OB_SYMBLOCK* table, unsigned short index);
/* The node that the running routine's index-th local (a by-reference argument) designates through
 * its pack; the pack's group id goes to *group_id. */
OT_DATA_NODE* QWAPI ob_get_local_var_lv(obthis* s, unsigned short* group_id, unsigned short index);

/* ---- conversions of arrays: each answers a new array of the lvalue sub-pool that owns its item
 *      values, or null. The any forms consume the any's array (freed in every case). */
/* A non-null item becomes the numeric type in place (int, uint, long, ulong, real; a new block
 * for double, decimal and longlong); other types stay. */
void QWAPI ot_convert_item_to_simple(obthis* s, OT_DATA_NODE* node, unsigned short type);
OB_NARRAY* QWAPI ot_convert_bounded_to_bounded(obthis* s, OB_NARRAY* source, unsigned short type,
                                               unsigned long count, unsigned short dimensions,
                                               const OB_ARRAY_BOUND* bounds, long release);
OB_NARRAY* QWAPI ot_convert_bounded_to_unbounded(obthis* s, OB_NARRAY* source, unsigned short type);
OB_NARRAY* QWAPI ot_convert_unbounded_to_bounded(obthis* s, OB_NARRAY* source, unsigned short type,
                                                 unsigned long count, unsigned short dimensions,
                                                 const OB_ARRAY_BOUND* bounds);
OB_NARRAY* QWAPI ot_convert_unbounded_to_unbounded(obthis* s, OB_NARRAY* source, unsigned short type);
/* 20547 for a value that is not an array (a string becomes a character array for a char target),
 * 20540 for an item of another type, 20549 for an item of the object path that is not an array. */
OB_NARRAY* QWAPI ot_convert_any_to_bounded(obthis* s, OT_DATA_NODE* node, unsigned short type, unsigned long count,
                                           unsigned short dimensions, const OB_ARRAY_BOUND* bounds);
OB_NARRAY* QWAPI ot_convert_any_to_unbounded(obthis* s, OT_DATA_NODE* node, unsigned short type);
/* The items go into the user fields in order (20549 on a type the field does not take). */
long QWAPI ot_fill_object_from_array(obthis* s, OB_RTINST* instance, OB_NARRAY* array);
/* A new instance of the class whose user fields take the items: 20564 for an array of arrays,
 * 20548 for another item count than the class has user fields. */
OB_RTINST* QWAPI ot_convert_array_to_object(obthis* s, OB_NARRAY* array, unsigned long class_handle);
/* Stores an owned value into a node initialised for its type, converting numbers to that type. */
void QWAPI ot_assign_converted(obthis* s, OT_DATA_NODE* target, OT_DATA_NODE* value);

QW_EXTERN_C_END

/* The node a pack designates (null when a field cannot be reached; 20502 for a null object), and
 * the window layer's notification after a write through it. */
OT_DATA_NODE* ot_refpak_target(obthis* s, OT_REFPAK* pack);
void ot_refpak_written(obthis* s, OT_REFPAK* pack);

QW_EXTERN_C_BEGIN

/* Item by item equality of two arrays (the data words of array nodes), field by field equality
 * of two autoinstantiated values; *null_flag is set when the answer is null. */
long QWAPI ot_is_array_eq(obthis* s, void* left, void* right, long* null_flag);
long QWAPI ot_is_struct_eq(obthis* s, OT_DATA_NODE* left, OT_DATA_NODE* right, long* null_flag);
/* Two nodes of matched kinds (objects by identity unless a structure, which compares by content):
 * 1 equal, 0 different; a null on either side sets the null flag. */
long QWAPI ot_compare_node_values(obthis* s, OT_DATA_NODE* a, OT_DATA_NODE* b, long* null_flag);
/* Item by item, each pair by its own types (items of different kinds are different). */
long QWAPI ot_is_array_items_eq(obthis* s, OB_NARRAY* left, OB_NARRAY* right, long* null_flag);
long QWAPI ot_is_any_array_eq(obthis* s, OB_NARRAY* left, OB_NARRAY* right, long* null_flag);

/* ---- variables by index: the value node (null without a running routine or group), and stores
 *      converted to the variable's type; items counted from 1. 1, or 0 when there is no routine,
 *      group, instance or item, or the instance refused the store. */
OT_DATA_NODE* QWAPI ot_get_local_var(obthis* s, unsigned short group_id, unsigned short index);
OT_DATA_NODE* QWAPI ot_get_shared_var(obthis* s, unsigned short group_id, unsigned short index);
long QWAPI ot_set_local_var(obthis* s, unsigned short index, OT_DATA_NODE* value);
long QWAPI ot_set_shared_var(obthis* s, unsigned short group_id, unsigned short index, OT_DATA_NODE* value);
long QWAPI ot_set_obinst_var(obthis* s, OB_RTINST* instance, unsigned long field, OT_DATA_NODE* value);
long QWAPI ot_set_local_array_item(obthis* s, unsigned short index, unsigned long item, OT_DATA_NODE* value);
long QWAPI ot_set_shared_array_item(obthis* s, unsigned short group_id, unsigned short index, unsigned long item,
                                    OT_DATA_NODE* value);
long QWAPI ot_set_obinst_array_item(obthis* s, OB_RTINST* instance, unsigned long field, unsigned long item,
                                    OT_DATA_NODE* value);

QW_EXTERN_C_END

/* A new dynamic array in the l-value pool whose items are objects of the class handle, one item
 * per instance given in order (a null instance leaves its item null); null when it cannot be
 * made. */
OB_NARRAY* ot_object_array(obthis* s, unsigned long class_handle, OB_RTINST* const* instances, unsigned long count);


#endif
