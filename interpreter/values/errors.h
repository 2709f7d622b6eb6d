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
/* A new copy of a message text in the session's storage ("" for an id without text). */
char* QWAPI rt_load_message_text(obthis* s, long message_id, qwstg_subpool* pool);

QW_EXTERN_C_END

/* The message text of an id from qwcore's string table, or from the compiled table where the
 * module carries none; "" for an id without text. At most RT_ERROR_TEXT_MAX bytes. */
void rt_message_text(long message_id, char* buffer, size_t size);
/* The location of the error being raised: the running routine's, or "<no group>", "<no class>",
 * "<no rout>" and line 0 without one. */
void rt_error_location(obthis* s, RT_ERROR_LOCATION* location);
/* The complete text of an error: the message, then for ids below 25000 the location
 * (" at line %d in %s event" or " at line %d in function %s", then " of object %s of %s." or
 * " of object %s." for object routines, the two names compared without case); cut to
 * RT_ERROR_TEXT_MAX bytes. */
void rt_compose_error_text(obthis* s, long message_id, const char* message, const RT_ERROR_LOCATION* location,
                           char* buffer, size_t size);
/* The exception class name of a normalised number. */
const char* rt_exception_class_for(long number);

#endif
