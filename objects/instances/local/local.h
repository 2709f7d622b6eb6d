/* Front door of the local objects: the runtime instances of script classes that live in this
 * process (applications, windows, menus, user objects, structures, grid objects), their creation
 * by class and by a class name found at run time, the field interface, the field l-values and
 * reference packs handed out of instances, and the exception objects of runtime errors.
 *
 * Relies on the runtime instances (objects/instances/rtinst.h), the types layer (runtime classes,
 * class entries, the hierarchy), the group instance lists and the interpreter (value storage,
 * assignment, runtime errors, routine execution through the runtime classes). */
#ifndef QW_OBJECTS_INSTANCES_LOCAL_LOCAL_H
#define QW_OBJECTS_INSTANCES_LOCAL_LOCAL_H

#include "interpreter/interpreter.h"
#include "objects/objects.h"

/* System class codes the local objects know. */
#define OB_SYSCLASS_STRUCTURE 16482u
#define OB_SYSCLASS_MENU 16536u

QW_EXTERN_C_BEGIN

/* ---- creation */
/* A new instance of a class (resolved first), with its constructor event run: 0 and the instance,
 * or a failure result and null. */
long QWAPI ob_create_local_object(obthis* s, OB_GROUP* group, unsigned short class_id, OB_RTINST* parent,
                                  OB_RTINST** out);
/* 1 created (the node receives the instance, flags 0x0D00 and the class id), 0 failed, or the class
 * resolution's result when it did not resolve. */
long QWAPI ob_create_object(obthis* s, OT_DATA_NODE* out, OB_GROUP* group, unsigned short class_id);
/* Creation by a class name: 0 or OB_E_CREATE_*; always fills the node (a null object on failure,
 * with runtime error 20530 or 20531). */
long QWAPI ob_create_object_using(obthis* s, OT_DATA_NODE* out, OB_RTINST* caller, const char* class_name);
OB_RTINST* QWAPI ob_create_obinst(obthis* s, unsigned long class_handle);
void QWAPI ob_destroy_obinst(obthis* s, OB_RTINST* instance);
long QWAPI ob_create_local_object_for_ref(OB_RUNTIME_CLASS* cls, obthis* s, OB_RTINST** out);
/* An instance of a system class (its code in the system type group), or null. */
long QWAPI ob_instantiate_system_object(obthis* s, unsigned short code, OB_RTINST** out);
/* ... made a child of the parent and stored in its field: 1, or 0. */
long QWAPI ob_instantiate_child_object(obthis* s, OB_RTINST* parent, unsigned short code, unsigned long field,
                                       OB_RTINST** out);
long QWAPI ob_is_rtinst_autoinstantiate(obthis* s, OB_RTINST* instance);
/* A new object of the class of the variable a by-reference argument designates (its pack's type in
 * its pack's group), made with the parent and stored into the variable: the instance, or null
 * with the variable untouched. The second argument is not read. */
OB_RTINST* QWAPI ot_create_obinst_at_lval(obthis* s, OT_DATA_NODE* node, unsigned long ignored, OB_RTINST* parent);
/* The same of the class named, looked up in the pack's group; an unknown name raises 20522. */
OB_RTINST* QWAPI ot_create_obinst_with_name(obthis* s, OT_DATA_NODE* node, unsigned long ignored,
                                            const char* class_name, OB_RTINST* parent);
/* Stores the instance into the global variable of that name (its old reference released): 1, or 0
 * when no such global exists. */
long QWAPI ot_assign_global_var_obinst(obthis* s, const char* name, OB_RTINST* instance);

/* The runtime class of a local object of the session (an instance whose invokeStatic runs its
 * class's routines there), or null for any other kind of instance or an object of another session.
 * Costs a compare of the instance's table of operations once the first local object was asked. */
OB_RUNTIME_CLASS* ob_local_object_class(obthis* s, OB_RTINST* instance);
/* The nodes of a local object's fields, field 0 first (the nodes its getFieldAddress answers), or
 * null for another kind of instance or one without fields; the same cost. For the window layer,
 * which writes the Message object's fields and reads a window's handle at every event. */
OT_DATA_NODE* ob_local_object_image(OB_RTINST* instance);

/* ---- field l-values and reference packs */
OT_DATA_NODE* QWAPI ob_instance_lv(obthis* s, OB_RTINST* instance, unsigned long field);
void QWAPI ob_instance_fldupdate_refpkt(obthis* s, OT_DATA_NODE* out, OB_RTINST* instance, unsigned long field);
void QWAPI ob_instance_simple_refpkt(obthis* s, OT_DATA_NODE* out, OB_RTINST* instance, unsigned long field);
/* A reference pack to item `item` (counted from 0) of the array in the instance's field (of the
 * group `group_id`), whose write-back tells the window layer of the changed item: into `out`
 * with flags 0x80 and the type of `typed`; a null pack when there is no instance. */
void QWAPI ob_instance_flditemupdate_refpkt(obthis* s, OT_DATA_NODE* out, OB_RTINST* instance, unsigned short group_id,
                                            unsigned long field, const OT_DATA_NODE* typed, unsigned long item);

/* ---- the field interface. A field index names a node of the instance image; callers pass an
 *      index below the field count. None of these writes notifies the window layer. */
long QWAPI ob_get_int_field(obthis* s, OB_RTINST* instance, unsigned long index);
long QWAPI ob_get_long_field(obthis* s, OB_RTINST* instance, unsigned long index);
unsigned long QWAPI ob_get_ulong_field(obthis* s, OB_RTINST* instance, unsigned long index);
void* QWAPI ob_get_ptr_field(obthis* s, OB_RTINST* instance, unsigned long index);
OB_RTINST* QWAPI ob_get_inst_field(obthis* s, OB_RTINST* instance, unsigned long index);
void QWAPI ob_set_int_field(obthis* s, OB_RTINST* instance, unsigned long index, long value);
void QWAPI ob_set_uint_field(obthis* s, OB_RTINST* instance, unsigned long index, unsigned long value);
void QWAPI ob_set_long_field(obthis* s, OB_RTINST* instance, unsigned long index, long value);
void QWAPI ob_set_ulong_field(obthis* s, OB_RTINST* instance, unsigned long index, unsigned long value);
/* The field takes the text over (a block of the session's storage); null stores a null string. */
void QWAPI ob_set_ptr_field(obthis* s, OB_RTINST* instance, unsigned long index, void* pointer);
/* The object gets a local reference record from the field. */
void QWAPI ob_set_obinst_field(obthis* s, OB_RTINST* instance, unsigned long index, OB_RTINST* object);
/* A copy of the field's node (the data stays the field's): 0, or a failure result. */
long QWAPI ob_get_field(obthis* s, OB_RTINST* instance, unsigned long index, OT_DATA_NODE* out);
/* Stores a copy of the value (texts copied) through the instance's setField. */
long QWAPI ob_set_field(obthis* s, OB_RTINST* instance, unsigned long index, OT_DATA_NODE* value);
OT_DATA_NODE* QWAPI ob_get_field_data(obthis* s, OB_RTINST* instance, unsigned long index);
OB_NARRAY* QWAPI ob_get_array_field(obthis* s, OB_RTINST* instance, unsigned long index, unsigned long* count);
void QWAPI ob_set_array_field(obthis* s, OB_RTINST* instance, unsigned long index, OB_NARRAY* array);
unsigned long QWAPI ob_get_first_user_field(obthis* s, OB_RTINST* instance);

QW_EXTERN_C_END

/* A local object's field nodes and an instance's runtime class (its getClassRef's answer) read
 * inline where a local object is asked at every event: its table of operations compared with the
 * one learnt, and the word read at its place in the object; any other instance (and every instance
 * before the first local object was asked) goes the out-of-line road. */
extern const void* volatile ob_local_object_table; /* learnt from the first local object asked */
constexpr unsigned kObLocalClassAt = 44, kObLocalImageAt = 52; /* the words' places in the object */
inline bool ob_is_learnt_local_object(const OB_RTINST* instance)
{
    return *reinterpret_cast<const void* const*>(instance) == ob_local_object_table;
}
template <class T>
inline T ob_local_object_word(const OB_RTINST* instance, unsigned at)
{
    return *reinterpret_cast<const T*>(reinterpret_cast<const char*>(instance) + at);
}
/* The nodes of a local object's fields once the local objects' table is learnt, else null: the
 * caller then takes its out-of-line road (ob_local_object_image, or the instance's own field
 * operations), which answers every other case. */
inline OT_DATA_NODE* ob_learnt_local_object_image(OB_RTINST* instance)
{
    return instance && ob_is_learnt_local_object(instance)
               ? ob_local_object_word<OT_DATA_NODE*>(instance, kObLocalImageAt)
               : nullptr;
}
inline OB_RUNTIME_CLASS* ob_runtime_class_inline(OB_RTINST* instance)
{
    if (!instance)
        return nullptr;
    if (ob_is_learnt_local_object(instance))
        return ob_local_object_word<OB_RUNTIME_CLASS*>(instance, kObLocalClassAt);
    OB_RUNTIME_CLASS* cls = nullptr;
    return instance->getClassRef(&cls) >= 0 ? cls : nullptr;
}

/* The field's node checked against the field count (null past it or without an image): the
 * internal form of ob_get_field_data. */
OT_DATA_NODE* ob_checked_field_data(OB_RTINST* instance, unsigned long index);

/* The exception object of an error record (the create_error_exception row): an instance of the
 * class named, else of the class the record's number chooses, with its fields filled; null when
 * the class cannot be found or created. */
OB_RTINST* ob_new_error_exception(obthis* s, RT_ERROR_STRUCT* record, const char* class_name);

/* The global error object (the object of the global variable "error"; the rows set_error_object
 * and get_error_object). Filling copies the texts, a null text becomes ""; reading leaves the texts
 * the object's (null for a null field). 1, or 0 when the application has no error object or a field
 * could not be written. */
long ob_set_error_object(obthis* s, const OB_ERROR_OBJECT_FIELDS* fields);
long ob_get_error_object(obthis* s, OB_ERROR_OBJECT_FIELDS* fields);

#endif
