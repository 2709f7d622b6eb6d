// Making instances: by class (with or without a value node to receive the instance), by a class
// name found at run time, of a runtime class, of a system class (optionally as a parent's child in
// one of its fields), and the field l-values and reference packs handed out of instances.
// Relies on the local object, the types layer's class resolution and queries, the interpreter's
// runtime errors and reference packs.
#include "objects/instances/local/local_object.h"

namespace {

// Creation requests arrive in several forms (a class pair, a name, a packed handle, a runtime
// class, a system code), and each is reduced to a group and a class id for ob_create_local_object,
// which passes them to OB_OBJECT_LOCAL::create and turns a thrown exception into OB_E_FAIL. The
// results follow two conventions: some functions answer 0 for success, others 1, so a result must
// be read by the rule of the function that gave it. The functions at the end work on an existing
// instance: they find a field's node and wrap it in a reference pack for a by-reference argument.
constexpr long kErrNoDataType = 20530;
constexpr long kErrAutoinstCreate = 20531;
constexpr int kTraceInstances = 23;

// A null instance still leaves a typed node: the class id is stored either way, and OT_FLAG_NULL
// marks it as a null reference of that class.
void set_object(OT_DATA_NODE* out, OB_RTINST* instance, unsigned short class_id)
{
    out->data = reinterpret_cast<unsigned long>(instance);
    out->flags = instance ? OT_FLAGS_APART : OT_FLAGS_APART | OT_FLAG_NULL;
    out->type = class_id;
}

// The group and id are this function's own copies, so whatever ob_get_class_entry writes through
// the two addresses does not reach the caller's pair.
bool autoinstantiated(obthis* s, OB_GROUP* group, unsigned short class_id)
{
    OB_CLASS_ENTRY* e = ob_get_class_entry(s, &group, &class_id);
    return e && e->slot && (e->slot->flags & OB_SLOT_AUTOINSTANTIATE);
}

// The class of a name as seen from the caller's class; else the global class of that name along
// the library list (the runtime's type groups first); else, for a group that is on no library
// list (one built in memory), its own classes and then the system types.
unsigned short find_class(obthis* s, OB_RTINST* caller, const char* name, OB_GROUP** group)
{
    *group = nullptr;
    OB_RUNTIME_CLASS* cls = ob_get_rtinst_class_ref(caller);
    unsigned short id = OB_NO_CLASS;
    if (cls && cls->group)
        ot_find_new_class(s, cls->group, cls->class_handle, name, group, &id);
    // Each later step runs when either half of the answer is missing, and then replaces both, so
    // an id from one step is not paired with a group from another.
    if (id == OB_NO_CLASS || !*group) {
        // The start value -1 tells "no group given" from group 0. Without the test for >= 0 below,
        // the cast to 16 bits would turn -1 into group 65535.
        long group_id = -1;
        id = ob_liblist_global_search(s, name, &group_id);
        *group = id != OB_NO_CLASS && group_id >= 0 ? ob_get_group(s, static_cast<unsigned short>(group_id)) : nullptr;
    }
    if ((id == OB_NO_CLASS || !*group) && s->current_group) {
        id = ob_type_reference(s, s->current_group, name);
        *group = id != OB_NO_CLASS ? s->current_group : nullptr;
    }
    if ((id == OB_NO_CLASS || !*group) && s->system_group) {
        id = ob_type_reference(s, s->system_group, name);
        *group = id != OB_NO_CLASS ? s->system_group : nullptr;
    }
    // The group alone decides here: after the steps above it is non-null just when an id was found
    // with it.
    return *group ? id : OB_NO_CLASS;
}

}  // namespace

QW_EXTERN_C_BEGIN

long QWAPI ob_create_local_object(obthis* s, OB_GROUP* group, unsigned short class_id, OB_RTINST* parent,
                                  OB_RTINST** out)
{
    try {
        // Cleared before the arguments are checked, so a caller that looks at the instance alone
        // reads null after a failure.
        if (out)
            *out = nullptr;
        if (!s || !group)
            return OB_E_FAIL;
        return OB_OBJECT_LOCAL::create(s, group, class_id, parent, out);
    } catch (...) {
        return OB_E_FAIL;
    }
}

long QWAPI ob_create_object(obthis* s, OT_DATA_NODE* out, OB_GROUP* group, unsigned short class_id)
{
    if (!s || !out)
        return 0;
    OB_GROUP* g = group;
    unsigned short id = class_id;
    const long resolved = ob_class_indirect(s, &g, &id);
    // The resolution's own result goes back to the caller, and the node is left untouched.
    if (resolved != 1)
        return resolved;
    OB_RTINST* instance = nullptr;
    // Both tests are needed: OB_OBJECT_LOCAL::create answers 0 with a null instance when the block
    // for the object cannot be allocated.
    if (ob_create_local_object(s, g, id, nullptr, &instance) != 0 || !instance)
        return 0;
    // The node is typed with the id asked for, not the resolved one: if class 5 leads to class 9,
    // the instance is of class 9 and the node says 5.
    set_object(out, instance, class_id);
    return 1;
}

long QWAPI ob_create_object_using(obthis* s, OT_DATA_NODE* out, OB_RTINST* caller, const char* class_name)
{
    try {
        if (!s || !out)
            return OB_E_FAIL;
        ObTraceScope scope(s, kTraceInstances, "ob_create_object_using");
        OB_GROUP* group = nullptr;
        unsigned short id = class_name ? find_class(s, caller, class_name, &group) : OB_NO_CLASS;
        long result = 0;
        OB_RTINST* instance = nullptr;
        if (id == OB_NO_CLASS || !group || (id & OB_CLASS_SPACE_MASK) == OB_CLASS_SPACE_MASK)
            result = OB_E_CREATE_NO_CLASS;
        else if (ob_is_type_enum(s, group, id))
            result = OB_E_CREATE_ENUM;
        else if (autoinstantiated(s, group, id))
            result = OB_E_CREATE_AUTOINST;
        else if (ob_create_local_object(s, group, id, nullptr, &instance) != 0 || !instance)
            result = OB_E_CREATE_FAILED;
        if (result == 0) {
            set_object(out, instance, id);
            return 0;
        }
        // Filled before the error is raised, so code run by the error finds a null object in the
        // node. For an unknown name the node's type is OB_NO_CLASS.
        set_object(out, nullptr, id);
        // An unknown class, an enumerated type and a failed creation share error 20530; the
        // returned OB_E_CREATE_ code tells them apart.
        _rt_formatted_error(s, result == OB_E_CREATE_AUTOINST ? kErrAutoinstCreate : kErrNoDataType,
                            class_name ? class_name : "");
        return result;
    } catch (...) {
        return OB_E_FAIL;
    }
}

// The handle carries the group id in its low word and the class id in its high word: 0x00120003 is
// class 0x12 of group 3. The creation's result is dropped, as a null instance already says that it
// failed.
OB_RTINST* QWAPI ob_create_obinst(obthis* s, unsigned long class_handle)
{
    OB_GROUP* group = s ? rt_group_by_id(s, static_cast<unsigned short>(class_handle & 0xFFFF)) : nullptr;
    OB_RTINST* instance = nullptr;
    if (group)
        ob_create_local_object(s, group, static_cast<unsigned short>(class_handle >> 16), nullptr, &instance);
    return instance;
}

void QWAPI ob_destroy_obinst(obthis*, OB_RTINST* instance)
{
    try {
        // The second 1 forces the end: the object is freed even when its destructor event reports
        // a failure.
        if (instance)
            instance->destroy(1, 1);
    } catch (...) {
    }
}

long QWAPI ob_create_local_object_for_ref(OB_RUNTIME_CLASS* cls, obthis* s, OB_RTINST** out)
{
    if (out)
        *out = nullptr;
    if (!cls || !cls->group)
        return OB_E_FAIL;
    return ob_create_local_object(s, cls->group, cls->class_id, nullptr, out);
}

long QWAPI ob_instantiate_system_object(obthis* s, unsigned short code, OB_RTINST** out)
{
    if (out)
        *out = nullptr;
    if (!s || !s->system_group)
        return OB_E_FAIL;
    return ob_create_local_object(s, s->system_group, code, nullptr, out);
}

long QWAPI ob_instantiate_child_object(obthis* s, OB_RTINST* parent, unsigned short code, unsigned long field,
                                       OB_RTINST** out)
{
    if (out)
        *out = nullptr;
    OB_RTINST* child = nullptr;
    if (!s || !s->system_group || !parent ||
        ob_create_local_object(s, s->system_group, code, parent, &child) != 0 || !child)
        return 0;
    // The child knew its parent from its initialisation on, but the parent's field is filled here,
    // after the child's constructor has run. That constructor therefore cannot find its own object
    // through the field.
    ob_set_obinst_field(s, parent, field, child);
    if (out)
        *out = child;
    return 1;
}

long QWAPI ob_is_rtinst_autoinstantiate(obthis* s, OB_RTINST* instance)
{
    OB_RUNTIME_CLASS* cls = ob_get_rtinst_class_ref(instance);
    return cls && cls->group && autoinstantiated(s, cls->group, cls->class_id) ? 1 : 0;
}

OT_DATA_NODE* QWAPI ob_instance_lv(obthis*, OB_RTINST* instance, unsigned long field)
{
    OT_DATA_NODE* node = nullptr;
    // Success is 1 here, not 0. A local object does not check the index, so the caller must pass
    // one below the field count; without an image the node stays null.
    return instance && instance->getFieldLValue(field, &node) == 1 ? node : nullptr;
}

void QWAPI ob_instance_fldupdate_refpkt(obthis* s, OT_DATA_NODE* out, OB_RTINST* instance, unsigned long field)
{
    OT_DATA_NODE* node = ob_instance_lv(s, instance, field);
    unsigned short group_id = OB_NO_GROUP;
    ob_get_rtinst_class_id(s, instance, &group_id, nullptr);
    OT_REFPAK* pack = node ? ot_build_field_refpak(s, group_id, instance, field, 0, 1) : nullptr;
    if (!out)
        return;
    out->data = reinterpret_cast<unsigned long>(pack);
    // The field's own flags, less bit 0x40, go out with the reference; the two functions below set
    // the by-reference flag alone.
    out->flags = node ? static_cast<unsigned short>((node->flags & ~0x40u) | OT_PASS_BYREF) : OT_PASS_BYREF;
    out->type = pack ? pack->type : static_cast<unsigned short>(OT_TYPE_VOID);
}

void QWAPI ob_instance_flditemupdate_refpkt(obthis* s, OT_DATA_NODE* out, OB_RTINST* instance, unsigned short group_id,
                                            unsigned long field, const OT_DATA_NODE* typed, unsigned long item)
{
    OT_REFPAK* pack = s && instance ? ot_build_field_item_refpak(s, 0, group_id, instance, field & 0xFFFF, item) : nullptr;
    if (!out)
        return;
    out->data = reinterpret_cast<unsigned long>(pack);
    out->flags = OT_PASS_BYREF;
    // The type comes from the caller's node and not from the pack, so it is right even when the
    // pack is null.
    out->type = typed ? typed->type : static_cast<unsigned short>(OT_TYPE_VOID);
}

void QWAPI ob_instance_simple_refpkt(obthis* s, OT_DATA_NODE* out, OB_RTINST* instance, unsigned long field)
{
    OT_DATA_NODE* node = ob_instance_lv(s, instance, field);
    unsigned short group_id = OB_NO_GROUP;
    ob_get_rtinst_class_id(s, instance, &group_id, nullptr);
    OT_REFPAK* pack = node ? ot_build_simple_refpak(s, node, group_id) : nullptr;
    if (!out)
        return;
    out->data = reinterpret_cast<unsigned long>(pack);
    out->flags = OT_PASS_BYREF;
    out->type = node ? node->type : static_cast<unsigned short>(OT_TYPE_VOID);
}

QW_EXTERN_C_END
