/* Writing straight into the buffer of a buffered file (files.h): for a writer that renders its
 * bytes in place instead of rendering them elsewhere and handing them to osFileWrite. */
#ifndef QW_FOUNDATION_FILES_FILE_ROOM_H
#define QW_FOUNDATION_FILES_FILE_ROOM_H

#include "foundation/files/files.h"

QW_EXTERN_C_BEGIN

/* The state word of a record open for writing. */
#define OS_FILE_STATE_WRITE 0x57464F53UL /* "SOFW" */

/* Where up to count bytes may go straight into the buffer of a file open for writing: its free
 * end, when more than count bytes are free there; else null, and osFileWrite takes the bytes. The
 * caller writes at most count bytes there and gives the number it keeps to osFileKeep. The buffer
 * never fills up this way, so the next osFileWrite goes on as after any other. */
static inline unsigned char* osFileRoom(OS_FILE* file, unsigned long count)
{
    return file->state == OS_FILE_STATE_WRITE && file->buffer_size - file->filled > count ? file->buffer + file->filled
                                                                                          : NULL;
}
static inline void osFileKeep(OS_FILE* file, unsigned long count) { file->filled += count; }

QW_EXTERN_C_END

#endif
