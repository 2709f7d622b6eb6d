/* The native routine record of a machine-code session (the session record's native_routine): the
 * generated code keeps it for the routine it runs, and the error location reads it (errors.cpp),
 * since machine code keeps no routine frame of its own. Only these four fields are read. */
#ifndef QW_INTERPRETER_VALUES_NATIVE_ROUTINE_H
#define QW_INTERPRETER_VALUES_NATIVE_ROUTINE_H

struct RT_NATIVE_ROUTINE {
    unsigned short group_id; /* the group of the running class */
    unsigned short class_id;
    unsigned long line;      /* the source line running */
    const char* routine;     /* the routine's name; the kind is an object function */
};
static_assert(sizeof(RT_NATIVE_ROUTINE) == 12, "RT_NATIVE_ROUTINE is 12 bytes");

#endif
