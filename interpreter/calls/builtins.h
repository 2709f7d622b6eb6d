/* The interpreter's own built-ins (halt, random numbers, storage statistics hooks, the garbage
 * collection entries, class comparison, the nested instance). Part of the interpreter's front
 * door (interpreter/interpreter.h).
 *
 * Script built-ins take the session and their call frame word, read their arguments from the
 * session's argument list, set the return slot and answer 1; the native ones take their values as
 * parameters. Relies on the argument and return interface (interpreter/calls/calls.h), the value
 * nodes and the interpreter's hooks. */
#ifndef QW_INTERPRETER_CALLS_BUILTINS_H
#define QW_INTERPRETER_CALLS_BUILTINS_H

#include "interpreter/calls/calls.h"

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
OB_RTINST* QWAPI ot_get_nested_obinst(obthis* s, OB_RTINST* instance);
/* The class to create when code of the given class creates an object of the named class: looked
 * up in the group of the given class's primary class, then in its ancestors' groups. Answers 1;
 * the out group and class id receive null and 0xC000 when the class no longer exists. */
long QWAPI ot_find_new_class(obthis* s, OB_GROUP* group, unsigned long class_handle, const char* class_name,
                             OB_GROUP** out_group, unsigned short* out_class);

QW_EXTERN_C_END

#endif
