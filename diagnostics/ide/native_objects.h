/* Native objects behind script objects of system classes (the reflection definitions, the trace
 * and profiling models): field 0 of the script instance holds the native object's address, and
 * the native object can hand out its script object, made on first use in the session that asks.
 * Part of the front door of the development-environment support (diagnostics/ide/ide.h).
 *
 * The native object keeps its script instance as it likes (counted or not); the instance reaches
 * its native only through field 0, without a count. Internal to qwcore: the class is C++ and
 * never crosses a module boundary. */
#ifndef QW_DIAGNOSTICS_IDE_NATIVE_OBJECTS_H
#define QW_DIAGNOSTICS_IDE_NATIVE_OBJECTS_H

#include "objects/objects.h"

struct OB_RTINST;

/* The operations every native object has first, in this order. */
struct OB_NATIVE_OBJECT {
    /* The name of the system class whose instances stand for this object. */
    virtual const char* class_name() const = 0;
    virtual ~OB_NATIVE_OBJECT() = default;
    /* The script object, made on first use in the session given (ob_native_script_object). */
    virtual OB_RTINST* script_object(obthis* s) = 0;
    /* Binds the object to another instance, or to none. */
    virtual void attach_script_object(obthis* s, OB_RTINST* instance) = 0;
};

/* The native object field 0 of the instance names, or null. */
OB_NATIVE_OBJECT* ob_get_native_ptr_field(obthis* s, OB_RTINST* instance);
/* Field 0 of the instance set to the native (or 0): the native the field held is told first that
 * it has no instance any more, the new one afterwards that this instance is its own. */
void ob_set_native_ptr_field(obthis* s, OB_RTINST* instance, OB_NATIVE_OBJECT* native);
/* The current script object when there is one, else a new instance of the native's class made in
 * the session (ob_create_object_using) and attached: the instance, or null when it cannot be made. */
OB_RTINST* ob_native_script_object(obthis* s, OB_NATIVE_OBJECT* native, OB_RTINST* current);

#endif
