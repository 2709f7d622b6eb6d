/* The value-node side of script arrays: items addressed from 1, the initialiser that gives new
 * items their flags, type and default value, freeing the values an array owns, resetting every
 * item; and the exported accessors through which native code creates and reads arrays and array
 * declarations without knowing their records. The arrays themselves (OB_NARRAY) are the object manager's (objects/objects.h). Part of the
 * interpreter's front door (interpreter/interpreter.h); include that. The ob_ entries keep the
 * object manager's names and ordinals under which callers know them. */
#ifndef QW_INTERPRETER_VALUES_ARRAY_VALUES_H
#define QW_INTERPRETER_VALUES_ARRAY_VALUES_H

#include "interpreter/values/nodes.h"

QW_EXTERN_C_BEGIN

/* The item counted from 1 (null for 0 or beyond a static array; a dynamic array grows);
 * the element type goes to *type when asked. */
OT_DATA_NODE* QWAPI ob_array_index(obthis* s, OB_NARRAY* array, unsigned long index,
                                   unsigned short* type);
OT_DATA_NODE* QWAPI ob_array_item(obthis* s, OB_NARRAY* array, unsigned long index);
/* Initialiser of new items: the array's item flags (bit 8 cleared), the element type and that
 * type's default value. Answers 1. */
int QWAPI ob_array_item_init_callback(obthis* s, OB_NARRAY* array, void* item);
/* When the array owns its item values, frees each (ot_free_out_node); then frees the array. */
long QWAPI ob_narray_free_values(obthis* s, OB_NARRAY* array);
/* Reinitialises every item, freeing the data items own; empties a dynamic array when asked. */
void QWAPI ob_narray_reset_items(obthis* s, OB_NARRAY* array, long clear);

/* ---- array accessors */
OB_NARRAY* QWAPI ot_array_create_bounded(obthis* s, unsigned long item_count, unsigned long type_handle,
                                         unsigned short item_flags, unsigned short dimensions,
                                         const OB_ARRAY_BOUND* bounds);
OB_NARRAY* QWAPI ot_array_create_unbounded(obthis* s, unsigned long type_handle, unsigned short item_flags);
OT_DATA_NODE* QWAPI ot_array_index(obthis* s, OB_NARRAY* array, unsigned long index);
unsigned short QWAPI ot_array_set_free_data(obthis* s, OB_NARRAY* array, unsigned short value);
unsigned short QWAPI ot_array_free_data(obthis* s, OB_NARRAY* array);
unsigned long QWAPI ot_array_class_hndl(obthis* s, OB_NARRAY* array);
unsigned short QWAPI ot_array_class_id(obthis* s, OB_NARRAY* array);
unsigned short QWAPI ot_array_num_dimensions(obthis* s, OB_NARRAY* array);
unsigned long QWAPI ot_array_num_items(obthis* s, OB_NARRAY* array);
long QWAPI ot_is_array_unbounded(obthis* s, OB_NARRAY* array);
/* An array declaration: a 16-bit word (dimensions in bits 0 to 13, style in 14 and 15), a 16-bit
 * variable-information word, then the 32-bit words of its bounds area. */
unsigned short QWAPI ot_get_arraydef_no_dims(obthis* s, const void* declaration);
unsigned short QWAPI ot_get_arraydef_style(obthis* s, const void* declaration);
const long* QWAPI ot_get_arraydef_bounds(obthis* s, const void* declaration);
unsigned short QWAPI ot_get_arraydef_varinfo(obthis* s, const void* declaration);
long QWAPI ot_get_arraydef_lower_bound(obthis* s, const long* bounds, unsigned long dimension);
long QWAPI ot_get_arraydef_upper_bound(obthis* s, const long* bounds, unsigned long dimension);

/* The flags word for new items of an array of the type (group id low half, type high half): the
 * type's storage style, the decimal's "no places" 31, an enumeration's mark 1 and an
 * autoinstantiated class's mark 2 in the type-modifier bits. */
unsigned short QWAPI ot_get_array_item_style(obthis* s, unsigned long type_handle);
/* The node becomes the empty value of the type: its type, style and modifier, a zero data word,
 * not null; for any and the other codes without a class bit only the type is written. */
void QWAPI ot_init_node_for_type(obthis* s, OT_DATA_NODE* node, unsigned long type_handle);
/* ob_narray_reset_items: every item reset, the array emptied when clear is set. */
void QWAPI ot_clear_array_items(obthis* s, OB_NARRAY* array, long clear);

QW_EXTERN_C_END

#endif
