/* Per-thread binding of the running session and the four task-information slots (thread-local
 * storage slots made at library load), and the process-wide sequence counter. The session is
 * passed as void*: its record belongs to the object manager. */
#ifndef QW_FOUNDATION_THREADS_H
#define QW_FOUNDATION_THREADS_H

#include "foundation/qwapi.h"

QW_EXTERN_C_BEGIN

#define RT_TASK_INFO_SLOTS 4
#define RT_TASK_INFO_JMPBUF 0   /* slot of the interpreter's innermost jump buffer */

/* The session bound to the calling thread, or null. */
void* QWAPI rt_get_current_this(void);
/* Binds the session to the calling thread; the task slots stay as they are. */
void QWAPI rt_add_task(void* session);
/* Binds the session (or null) and clears the thread's four task slots. */
void QWAPI rt_move_thread(void* session);
/* Clears the session slot and the four task slots. */
void QWAPI rt_clear_thread(void);
/* Slots 0 to 3; any other slot stores nothing and reads null. */
void QWAPI rt_set_current_task_info(int slot, void* value);
void* QWAPI rt_get_current_task_info(int slot);

/* The next value of the process-wide counter: starts at 1, never repeats within a process. */
long QWAPI sh_get_next_sequence_number(void);

QW_EXTERN_C_END

#endif
