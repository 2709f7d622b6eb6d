/* Value storage: who allocates a node's separately stored data, how it is copied, compared and
 * released, the initial values of variables, constant-pool references turned into private copies
 * or back into constants, the value stack's array, and the string, character-array and blob
 * operations behind every string-producing instruction and built-in. Part of the interpreter's
 * front door (interpreter/interpreter.h).
 *
 * Rules: data stored apart (style 3) belongs to its node and comes from the session's storage
 * context; values made for assignment come from the lvalue sub-pool; data inside the value stack,
 * a node's inline buffer and constant-pool data are never freed through a node.
 *
 * Relies on the session's value memory and constant pools (objects/objects.h), the arrays of
 * objects/instances and the interpreter's hooks for runtime instances. */
#ifndef QW_INTERPRETER_VALUES_STORAGE_H
#define QW_INTERPRETER_VALUES_STORAGE_H

#include "interpreter/values/nodes.h"
#include "objects/objects.h"

/* Constant kinds of ob_set_const for values stored into a group's pool. */
enum {
    OT_CONST_TEXT = 0,       /* strings and blobs */
    OT_CONST_DOUBLE = 4,
    OT_CONST_DEC = 5,
    OT_CONST_TIME = 6,       /* date, time and datetime */
    OT_CONST_GROUP_REF = 21, /* {global-symbol index, previous data word} of another group's value */
    OT_CONST_LONGLONG = 23
};

/* A cross-group reference record (kind 21). */
struct OT_GROUP_REF_CONST {
    unsigned long symbol;     /* index of the referenced group's global class symbol */
    unsigned long data;       /* the data word the node held before */
};
static_assert(sizeof(OT_GROUP_REF_CONST) == 8, "cross-group reference records are 8 bytes");

namespace qw::values {
/* Whether the node's data is its own, which ot_free_val_ptr frees: held apart, not an object,
 * not null, not its inline buffer, not in the value stack, not borrowed. */
bool owns_data(const obthis* s, const OT_DATA_NODE* node);
}  // namespace qw::values

QW_EXTERN_C_BEGIN

void QWAPI ot_free_val_ptr(obthis* s, OT_DATA_NODE* node);
void QWAPI ot_free_out_node(obthis* s, OT_DATA_NODE* node);
void QWAPI ot_init_var_value(obthis* s, OB_GROUP* group, OT_DATA_NODE* node);
void QWAPI ot_alloc_default_value(obthis* s, OT_DATA_NODE* node, OB_GROUP* group, qwstg_subpool* pool);
void* QWAPI ot_copy_const_data(obthis* s, OB_GROUP* group, OT_DATA_NODE* node);
void* QWAPI ot_copy_group_const_data(obthis* s, OT_DATA_NODE* node, unsigned short group_id);
unsigned long QWAPI ot_resolve_const_ref(obthis* s, OB_GROUP* group, OT_DATA_NODE* node);
void QWAPI ot_convert_value_to_const(obthis* s, OT_DATA_NODE* node, long* success);
void QWAPI ot_store_node_as_const(obthis* s, OT_DATA_NODE* node, long* success);
void QWAPI ot_store_group_ref_as_const(obthis* s, OT_DATA_NODE* node, unsigned short group_id,
                                       long* success);
void QWAPI ot_dup_node_data(obthis* s, OT_DATA_NODE* node);
void QWAPI ot_copy_node_value(obthis* s, unsigned short group_id, OT_DATA_NODE* node, long copy_text,
                              long counted, long add_reference);
void QWAPI ot_copy_stack_value(obthis* s, unsigned long depth);
void QWAPI ot_clear_value_stack(obthis* s);
void QWAPI ot_free_value_stack(obthis* s);
long QWAPI ot_is_value_equal(obthis* s, OT_DATA_NODE* a, OT_DATA_NODE* b);
/* Bytes of a node's separately stored data (a constant measured in the group's pool). */
unsigned long QWAPI ot_get_data_size(obthis* s, OT_DATA_NODE* node, OB_GROUP* group);
/* Clears a slot that holds an instance (ob_clear_instance_ref): its reference record is removed and
 * an instance left without records is destroyed at once unless the session holds it. */
void QWAPI ob_clear_instance_ref(obthis* s, void* slot);
OT_DATA_NODE* QWAPI ot_get_field_lv(obthis* s, OB_RTINST* instance, unsigned long field);
OT_DATA_NODE* QWAPI ot_get_field_item_lv(obthis* s, OB_RTINST* instance, unsigned long field,
                                         unsigned long item);

/* Marks every instance a value holds (through reference packs and array items) as used. */
void QWAPI ob_mark_value_references(obthis* s, OT_DATA_NODE* node);
/* True when the session holds the instance: the current instance, the pending or caught exception,
 * the current return slot's value, an object value on the innermost level's value stack. */
bool ob_session_holds_instance(const obthis* s, const OB_RTINST* instance);

/* Arrays held by nodes (the array instructions' release and deep copy). */
long QWAPI ot_free_array(obthis* s, OT_DATA_NODE* node);
OB_NARRAY* QWAPI ot_copy_array(obthis* s, OB_NARRAY* array);

/* Strings, character arrays, blobs. New texts come from the lvalue sub-pool. */
char* QWAPI ot_get_string_from_chararray(obthis* s, OB_NARRAY* array);
void QWAPI ot_create_chararray_from_string(obthis* s, const char* text, OT_DATA_NODE* out);
void QWAPI ot_create_bounded_chararray_from_string(obthis* s, const char* text, const long* bounds,
                                                   OT_DATA_NODE* out);
char* QWAPI ot_get_string_from_char(obthis* s, int ch);
char* QWAPI ot_ansi_upper(obthis* s, char* text);
char* QWAPI ot_ansi_lower(obthis* s, char* text);
int QWAPI ot_ansi_strcmp(obthis* s, const char* a, const char* b);
char* QWAPI ot_string_cat(obthis* s, const char* a, const char* b);
void* QWAPI ot_binary_cat(obthis* s, const void* a, const void* b);
long QWAPI otcg_string_cat(obthis* s, const char* a, int a_null, const char* b, int b_null);
long QWAPI otcg_binary_cat(obthis* s, const void* a, int a_null, const void* b, int b_null);

QW_EXTERN_C_END

#endif
