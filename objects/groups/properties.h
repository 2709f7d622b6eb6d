/* Property sets of a group: named text properties that design tools attach to the group's
 * classes, to their fields, to their routines and to the routines' arguments. They are stored
 * beside the compiled group, in the entry named after the group with ".prp", loaded on the first
 * question, and handed out by name or as a whole set (ancestors' sets first). Part of the group
 * layer's front door (objects/groups/groups.h).
 *
 * The group record's property object is null (nothing loaded yet), all ones (known to have no
 * entry) or the group's OB_GROUP_PROPS, which lives until the group structure is deleted. The
 * texts live in a constant pool of the group's own sub-pool, so that every session sharing the
 * group reads them. A property list may hold a name more than once: the first pair wins, names
 * compare case-sensitively.
 *
 * Stored form (little-endian): the constant pool; u32 class count; per class u16 class id, its
 * list, u32 routine count, per routine u16 vtable id, its list, u32 argument count, per argument
 * u32 argument id and its list; then u32 field count, per field u32 field id and its list. A list
 * is u32 count and count pairs of u32 name and value offsets into the pool. */
#ifndef QW_OBJECTS_GROUPS_PROPERTIES_H
#define QW_OBJECTS_GROUPS_PROPERTIES_H

#include <memory>
#include <vector>

#include "values/values.h"

struct OB_GROUP;
struct OB_CONPOOL;
struct obthis;

#define OB_TRACE_PROPERTIES 54
#define OB_NO_PROPERTIES reinterpret_cast<void*>(~static_cast<uintptr_t>(0))

/* A list of (name, value) pairs whose texts live in the group properties' pool. */
class OB_PROP_LIST {
public:
    OB_PROP_LIST(obthis* s, OB_CONPOOL* pool) : s_(s), pool_(pool) {}
    /* Stores both texts in the pool and appends the pair (names are not checked for repeats): 0,
     * or E_FAIL when a text is null or cannot be stored. */
    virtual long __stdcall add(const char* name, const char* value);

    unsigned long count() const { return static_cast<unsigned long>(names_.size()); }
    const char* name(unsigned long i) const;
    const char* value(unsigned long i) const;
    /* The value of the first pair named `name` (case-sensitive), or null. */
    const char* find(const char* name) const;
    /* A pair as stored: offsets into the pool (read from an entry, checked by the reader). */
    void append(unsigned long name, unsigned long value);
    unsigned long name_offset(unsigned long i) const { return names_[i]; }
    unsigned long value_offset(unsigned long i) const { return values_[i]; }

private:
    obthis* s_;
    OB_CONPOOL* pool_;
    std::vector<unsigned long> names_, values_;
};

struct OB_GROUP_PROPS;
struct OB_CLASS_PROPS;
struct OB_ROUTINE_PROPS;

struct OB_ARG_PROPS {
    obthis* s;
    OB_ROUTINE_PROPS* owner;
    unsigned long arg_id;
    OB_PROP_LIST list;
};

struct OB_FIELD_PROPS {
    obthis* s;
    OB_CLASS_PROPS* owner;
    unsigned long field_id;
    OB_PROP_LIST list;
};

struct OB_ROUTINE_PROPS {
    obthis* s;
    OB_CLASS_PROPS* owner;
    unsigned short vtable_id;
    OB_PROP_LIST list;
    std::vector<std::unique_ptr<OB_ARG_PROPS>> args;
};

struct OB_CLASS_PROPS {
    obthis* s;
    OB_GROUP_PROPS* owner;
    unsigned short class_id;
    OB_PROP_LIST list;
    std::vector<std::unique_ptr<OB_ROUTINE_PROPS>> routines;
    std::vector<std::unique_ptr<OB_FIELD_PROPS>> fields;
};

struct OB_GROUP_PROPS {
    obthis* s;
    OB_GROUP* group;
    OB_CONPOOL* pool;
    std::vector<std::unique_ptr<OB_CLASS_PROPS>> classes;
};

/* The receiver of a property set: a COM-style object whose operation in slot 4 takes each pair as
 * two string value objects (a failed creation passes null); its answers are not read. */
struct OB_PROP_RECEIVER : public IUnknown {
    virtual HRESULT __stdcall Reserved3() = 0;
    virtual HRESULT __stdcall Receive(StringValue* name, StringValue* value) = 0;  // 4
};

/* The walk of one list by the reflection objects. */
struct OB_PROPS_ENUM {
    const OB_PROP_LIST* list;
    unsigned long index;
};

/* The group's properties: those it holds; otherwise loaded from its library, or with `create` a
 * new empty set. Null when there are none (and nothing is created). */
OB_GROUP_PROPS* ob_get_group_props(obthis* s, OB_GROUP* group, long create);
OB_GROUP_PROPS* ob_load_group_props(obthis* s, OB_GROUP* group);
/* Finds the object in its parent (found or, with `create`, made first), and makes it when absent
 * and `create` is set; null otherwise. */
OB_CLASS_PROPS* ob_find_class_props(obthis* s, OB_GROUP* group, unsigned short class_id, long create);
OB_FIELD_PROPS* ob_find_field_props(obthis* s, OB_GROUP* group, unsigned short class_id, unsigned long field_id,
                                    long create);
OB_ROUTINE_PROPS* ob_find_routine_props(obthis* s, OB_GROUP* group, unsigned short class_id,
                                        unsigned short vtable_id, long create);
OB_ARG_PROPS* ob_find_routine_arg_props(obthis* s, OB_GROUP* group, unsigned short class_id,
                                        unsigned short vtable_id, unsigned long arg_id, long create);
/* 0 with the next pair, or E_FAIL with both outputs null when the list is exhausted. */
long ob_props_enum_next(OB_PROPS_ENUM* e, const char** name, const char** value);
/* Writes to the entry open for writing: 1 when every class was written, 0 when a class failed
 * (writing stops there), E_FAIL when the pool or the class count could not be written. */
long ob_write_group_props(obthis* s, OB_GROUP_PROPS* props);
/* Reads from the session's read buffer: 1, or 0 when the stored form is damaged (a class failed). */
long ob_read_group_props(obthis* s, OB_GROUP_PROPS* props);
/* Frees the group's properties and clears its property object. */
void ob_free_group_props(obthis* s, OB_GROUP* group);

QW_EXTERN_C_BEGIN

const char* QWAPI ob_get_class_property(obthis* s, unsigned long handle, const char* name);
const char* QWAPI ob_get_field_property(obthis* s, unsigned long handle, unsigned long field_id, const char* name);
const char* QWAPI ob_get_routine_property(obthis* s, unsigned long handle, unsigned short vtable_id,
                                          const char* name);
const char* QWAPI ob_get_routine_arg_property(obthis* s, unsigned long handle, unsigned short vtable_id,
                                              unsigned long arg_id, const char* name);
long QWAPI ob_get_class_property_set(obthis* s, unsigned long handle, OB_PROP_RECEIVER* receiver);
long QWAPI ob_get_field_property_set(obthis* s, unsigned long handle, unsigned long field_id,
                                     OB_PROP_RECEIVER* receiver);
long QWAPI ob_get_routine_property_set(obthis* s, unsigned long handle, unsigned short vtable_id,
                                       OB_PROP_RECEIVER* receiver);
long QWAPI ob_get_routine_arg_property_set(obthis* s, unsigned long handle, unsigned short vtable_id,
                                           unsigned long arg_id, OB_PROP_RECEIVER* receiver);
OB_CLASS_PROPS* QWAPI ob_create_class_properties(obthis* s, OB_GROUP* group, unsigned short class_id);
OB_FIELD_PROPS* QWAPI ob_create_field_properties(obthis* s, OB_GROUP* group, unsigned short class_id,
                                                 unsigned long field_id);
OB_ROUTINE_PROPS* QWAPI ob_create_routine_properties(obthis* s, OB_GROUP* group, unsigned short class_id,
                                                     unsigned short vtable_id);
OB_ARG_PROPS* QWAPI ob_create_routine_arg_properties(obthis* s, OB_GROUP* group, unsigned short class_id,
                                                     unsigned short vtable_id, unsigned long arg_id);
/* Kept for callers of the old interface: does nothing. */
void QWAPI ob_generate_typedef(unsigned long a, unsigned long b, unsigned long c);

QW_EXTERN_C_END

#endif
