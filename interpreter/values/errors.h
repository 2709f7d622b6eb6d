/* Raising runtime errors: the message texts of the string table, the error record with the text
 * and location of an error, whether an error stops the run, is captured, or becomes the pending
 * exception, and the normalised numbers. The exception objects themselves are made above this
 * floor, through the hook row create_error_exception. Part of the interpreter's front door
 * (interpreter/interpreter.h); include that. */
#ifndef QW_INTERPRETER_VALUES_ERRORS_H
#define QW_INTERPRETER_VALUES_ERRORS_H

#include <stdarg.h>

#include "objects/objects.h"
#include "interpreter/values/messages.h"

/* The longest text of an error record, without its terminator; longer texts are cut. */
#define RT_ERROR_TEXT_MAX 999

/* An error record: the complete text (message and location), the number as shown (normalised,
 * or as given while the session keeps raw numbers), the source line (0 without a location) and
 * the names of the failing routine's group (window or menu), class (object) and routine. Records
 * of _rt_build_error_struct own their four strings (rt_free_error_struct); those rt_error builds
 * only borrow them. */
struct RT_ERROR_STRUCT {
    obthis* session;
    char* text;
    unsigned short number;
    unsigned short line;
    char* window;
    char* object;
    char* routine;
};

/* Where an error happened: the names, the line and the kind of routine. */
enum { RT_ROUTINE_GLOBAL_FUNCTION = 0, RT_ROUTINE_OBJECT_FUNCTION = 1, RT_ROUTINE_EVENT = 2 };
struct RT_ERROR_LOCATION {
    const char* window;
    const char* object;
    const char* routine;  /* an event's name without its leading "+" */
    long kind;
    unsigned long line;
};

/* The host error hook a component or server host installs in the session (host_error_hook): asked
 * with the record (a caller without one passes a record that holds only the session) and two out
 * values preset to 0: *answer 1 asks for the error to be shown; *action, where the caller allows
 * halting, decides it: 1 no halt, 2 halt without the close event, any other value halt with it. */
typedef void(QWAPI* RT_HOST_ERROR_HOOK)(RT_ERROR_STRUCT* record, long* answer, long* action);

/* Exception classes made by name. */
#define RT_CLASS_RUNTIME_ERROR "RuntimeError"
#define RT_CLASS_EXTENSION_ERROR "QWXRuntimeError" /* record: text, object, routine; window = extension */
#define RT_RUNTIME_ERROR_CLASS_ID 0x40F7           /* RuntimeError in the system type group */
#define RT_SYSTEM_ERROR_EVENT 22                   /* vtable id of the application's SystemError */
#define RT_ERR_NOT_HANDLED 20596                   /* "Exception Thrown has not been handled" */

QW_EXTERN_C_BEGIN

/* 1: the error is pending (or captured) and the raising code may go on; 0: the run is stopping. */
long QWAPI rt_error(obthis* s, long message_id);
/* The same with the message text as a format for the arguments. */
long __cdecl _rt_formatted_error(obthis* s, long message_id, ...);
long QWAPI rt_formatted_error_v(obthis* s, long message_id, va_list arguments);
/* Raises a prepared record; the class name of the exception object, or null to choose it by the
 * record's number. */
long QWAPI rt_error_using_struct(obthis* s, RT_ERROR_STRUCT* record, const char* class_name);
/* A new record owning its strings, the text formatted from the message and the location. */
RT_ERROR_STRUCT* __cdecl _rt_build_error_struct(obthis* s, long message_id, ...);
RT_ERROR_STRUCT* QWAPI rt_build_error_struct_v(obthis* s, long message_id, va_list arguments);
void QWAPI rt_free_error_struct(obthis* s, RT_ERROR_STRUCT* record);
/* The exception object of a record: DivideByZeroError, NullObjectError, RFRuntimeError or
 * RuntimeError by the record's number unless a class name is given; null when none is made. */
OB_RTINST* QWAPI rt_create_error_exception(obthis* s, RT_ERROR_STRUCT* record, const char* class_name);
long QWAPI rt_normalize_error_id(obthis* s, long message_id);
/* A script's own error (the built-in error functions set the raw-error flag around it): the
 * global error object filled, the host hook told, and with the run flag 1 the application's
 * SystemError event run. 1, or 0 when that event failed. */
long QWAPI rt_user_error(obthis* s, long number, const char* text, long run_flag);
/* The error of a native-extension call: a QWXRuntimeError with the message text of the id and the
 * three names becomes the pending exception; nothing happens when none can be made. */
void QWAPI rt_raise_ext_error(obthis* s, long message_id, const char* extension, const char* object,
                              const char* routine);
/* A new record (in the second session's storage) filled from the global error object, or null
 * when there is none or its number is 0. */
RT_ERROR_STRUCT* QWAPI _rt_get_current_error_struct(obthis* s, obthis* target);
/* The unhandled-error path, run when the call depth returns to 0 with an exception (or an error
 * kept without one) still pending: the application's SystemError event, else the host hook, the
 * error box or log entry, and the end of the application. */
void QWAPI rt_unhandled_error(obthis* s);
/* The record of what is pending, as the unhandled-error path reads it, taken off the session (null
 * when nothing is pending): a host that runs script code for its own callers (the component
 * layer) answers the error itself. Freed with rt_free_error_struct. */
RT_ERROR_STRUCT* QWAPI rt_take_pending_error(obthis* s);
/* A new copy of a message text in the session's storage ("" for an id without text). */
char* QWAPI rt_load_message_text(obthis* s, long message_id, qwstg_subpool* pool);

QW_EXTERN_C_END

/* The message text of an id from qwcore's string table, or from the compiled table where the
 * module carries none; "" for an id without text. At most RT_ERROR_TEXT_MAX bytes. */
void rt_message_text(long message_id, char* buffer, size_t size);
/* The location of the error being raised, from the top routine frame: its group's and class's
 * names, the routine's name (an event's without its "+"), its kind, and the source line of the
 * instruction being run; "<no group>", "<no class>", "<no rout>" and line 0 for what is unknown.
 * The names point into the group's pools. */
void rt_error_location(obthis* s, RT_ERROR_LOCATION* location);
/* The complete text of an error: the message, then for ids below 25000 the location
 * (" at line %d in %s event" or " at line %d in function %s", then " of object %s of %s." or
 * " of object %s." for object routines, the two names compared without case); cut to
 * RT_ERROR_TEXT_MAX bytes. */
void rt_compose_error_text(obthis* s, long message_id, const char* message, const RT_ERROR_LOCATION* location,
                           char* buffer, size_t size);
/* Shows an error: the text on the trace channel at level 0, then, unless the root session's
 * no-box bits are set, a log entry (logging service active) or the task-modal box through
 * osMessageBox; a waiting WM_QUIT is taken off the queue around the box and posted again with its
 * own exit code. */
void rt_show_error(obthis* s, const char* text, long number);
/* The host error hook asked about a record: its answer (1 without a hook); with halting allowed
 * its action halts the application. */
long rt_ask_host_hook(obthis* s, RT_ERROR_STRUCT* record, bool allow_halt);
/* An owned copy of a record in a session's storage (null when memory runs out). */
RT_ERROR_STRUCT* rt_copy_error_struct(obthis* s, const RT_ERROR_STRUCT* record);

/* The exception class name of a normalised number. */
const char* rt_exception_class_for(long number);

/* A debugger is attached in the sense of the error paths: nothing else is deciding about the error
 * (no capture, halt, host call or SystemError script under way) and the debugger's event callback
 * is installed. */
inline bool rt_debugger_attached(const obthis* s)
{
    return !s->error_capture && !s->halt && !s->host_call && !s->system_error_guard && s->debug_event_callback;
}

#endif
