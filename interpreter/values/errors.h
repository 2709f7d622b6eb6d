/* Raising runtime errors, the interpreter's share: whether an error stops the run, is captured,
 * or becomes the pending exception, and the normalised numbers. The texts of the message table
 * and the exception objects come with the exception machinery through the hooks. Part of the
 * interpreter's front door (interpreter/interpreter.h); include that. */
#ifndef QW_INTERPRETER_VALUES_ERRORS_H
#define QW_INTERPRETER_VALUES_ERRORS_H

#include "objects/objects.h"

QW_EXTERN_C_BEGIN

/* 1: the error is pending (or captured) and the raising code may go on; 0: the run is stopping. */
long QWAPI rt_error(obthis* s, long message_id);
long QWAPI rt_normalize_error_id(obthis* s, long message_id);

QW_EXTERN_C_END

#endif
