// Making an object into the variable a by-reference argument designates (of the variable's own
// class, or of a class named at run time), and storing an instance into a global variable found
// by name.
#include "objects/instances/local/local_object.h"

namespace {

constexpr long kErrUnknownType = 20522;  // "Unknown object type: %s"

OT_REFPAK* pack_of(const OT_DATA_NODE* node)
{
    return node && ot_node_is_byref(node) ? reinterpret_cast<OT_REFPAK*>(node->data) : nullptr;
}

OB_GROUP* pack_group(obthis* s, const OT_REFPAK* pack)
{
    return pack->group_id == OB_NO_GROUP ? nullptr : rt_group_by_id(s, pack->group_id);
}

// A local object of the class in the group, stored through the pack (the class as its type).
OB_RTINST* create_into(obthis* s, OT_REFPAK* pack, OB_GROUP* group, unsigned short class_id, OB_RTINST* parent)
{
    OB_RTINST* instance = nullptr;
    if (ob_create_local_object(s, group, class_id, parent, &instance) != 0 || !instance)
        return nullptr;
    ot_assign_ref_obinst(s, pack, instance, 0, class_id);
    return instance;
}

}  // namespace

QW_EXTERN_C_BEGIN

OB_RTINST* QWAPI ot_create_obinst_at_lval(obthis* s, OT_DATA_NODE* node, unsigned long, OB_RTINST* parent)
{
    try {
        OT_REFPAK* pack = s ? pack_of(node) : nullptr;
        OB_GROUP* group = pack ? pack_group(s, pack) : nullptr;
        if (!group)
            return nullptr;
        // With the ancestor checks on, a class whose ancestors no longer agree with the library
        // list is not made (the check raises the error).
        if (s->ancestor_check && ob_root_session(s)->ancestor_check &&
            !ob_check_group_ancestors(s, group, pack->type))
            return nullptr;
        return create_into(s, pack, group, pack->type, parent);
    } catch (...) {
        return nullptr;
    }
}

OB_RTINST* QWAPI ot_create_obinst_with_name(obthis* s, OT_DATA_NODE* node, unsigned long, const char* class_name,
                                            OB_RTINST* parent)
{
    try {
        OT_REFPAK* pack = s ? pack_of(node) : nullptr;
        OB_GROUP* group = pack ? pack_group(s, pack) : nullptr;
        if (!group)
            return nullptr;
        unsigned long status = 0;
        const unsigned short class_id =
            class_name ? static_cast<unsigned short>(ob_get_local_class(s, group, class_name, 0, &status) >> 16)
                       : OB_NO_CLASS;
        if (class_id == OB_NO_CLASS) {
            _rt_formatted_error(s, kErrUnknownType, class_name ? class_name : "");
            return nullptr;
        }
        return create_into(s, pack, group, class_id, parent);
    } catch (...) {
        return nullptr;
    }
}

long QWAPI ot_assign_global_var_obinst(obthis* s, const char* name, OB_RTINST* instance)
{
    try {
        OT_DATA_NODE* node = s && name ? ob_get_global_var_data(s, name) : nullptr;
        if (!node)
            return 0;
        ot_assign_lvalue_obinst(s, node, instance, instance ? 0 : 1);
        return 1;
    } catch (...) {
        return 0;
    }
}

QW_EXTERN_C_END
