/* The interpreter's own built-ins (halt, random numbers, storage statistics hooks, the garbage
 * collection entries, class comparison) and the exported accessors through which native code
 * creates and reads arrays and array declarations without knowing their records. Part of the
 * interpreter's front door (interpreter/interpreter.h).
 *
 * Script built-ins take the session and their call frame word, read their arguments from the
 * session's argument list, set the return slot and answer 1; the native ones take their values as
 * parameters. Relies on the argument and return interface (interpreter/calls/calls.h), the arrays
 * of objects/instances and the interpreter's hooks. */
#ifndef QW_INTERPRETER_VALUES_BUILTINS_H
#define QW_INTERPRETER_VALUES_BUILTINS_H

#include "interpreter/values/nodes.h"
#include "objects/objects.h"

#define OT_APPL_CLOSE_EVENT 19   /* vtable id of the application's close event */
#define OT_RAND_MASK 0x7FFF

QW_EXTERN_C_BEGIN

/* ---- built-ins */
long QWAPI ot_halt(obthis* s, long run_close_event);
void QWAPI ot_randomize(obthis* s, unsigned long seed);
long QWAPI ot_rand(obthis* s, long n);
/* Script built-in: three long arguments by reference receive the total size, the bytes in use and
 * the bytes free of the session's storage context; returns the total size as long. */
long QWAPI ot_system_memory(obthis* s, unsigned long frame);
long QWAPI ot_mem_dbg_nextGeneration(obthis* s, unsigned long frame);
long QWAPI ot_mem_dbg_dumpLeaks(obthis* s, unsigned long frame);
long QWAPI ot_mem_dbg_dumpHeap(obthis* s, unsigned long frame);
long QWAPI ot_GarbageCollect(obthis* s, unsigned long frame);
void QWAPI rt_garbage_collection_hack(void);
long QWAPI ot_GarbageCollectGetTimeLimit(obthis* s, unsigned long frame);
long QWAPI ot_GarbageCollectSetTimeLimit(obthis* s, unsigned long frame);
long QWAPI ot_SetExternalEventHandler(obthis* s, unsigned long word);
long QWAPI ot_class_compare(obthis* s, unsigned long class_a, unsigned long class_b);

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
OB_RTINST* QWAPI ot_get_nested_obinst(obthis* s, OB_RTINST* instance);

QW_EXTERN_C_END

/* The flags word for new items of an array of the type (group id low half, type high half). */
unsigned short ot_default_item_flags(obthis* s, unsigned long type_handle);

#endif
