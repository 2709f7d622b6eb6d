// The checks that native callers (machine-code classes) apply to an any value before they take it
// as a given type: exactly the type, a string or char, a number, an enumeration of the type, or an
// object of the class or a descendant. An array fails with 20529, any other mismatch with 20519,
// whose message names the value's type and the target type.
// Relies on the class queries and the hierarchy of the types layer, the class of an instance, and
// the error texts.
#include "interpreter/interpreter.h"

namespace {

constexpr long kErrCannotConvert = 20519;     // "Cannot convert %s in Any variable to %s"
constexpr long kErrNonArrayExpected = 20529;  // "Non-array expected in ANY variable"

bool is_class_type(unsigned short type) { return (type & 0xC000) != 0; }

// Refuses the node: 20529 for an array, else 20519 with both types named in the group.
long refuse(obthis* s, const OT_DATA_NODE* n, OB_GROUP* group, unsigned short target)
{
    if (ot_node_is_array(n))
        rt_error(s, kErrNonArrayExpected);
    else
        _rt_formatted_error(s, kErrCannotConvert, ot_get_class_name(s, group, n->type),
                            ot_get_class_name(s, group, target));
    return 0;
}

long accept_if(obthis* s, const OT_DATA_NODE* n, bool accepted, unsigned short target)
{
    if (!ot_node_is_array(n) && accepted)
        return 1;
    return refuse(s, n, rt_group_by_id(s, rt_current_group_id(s)), target);
}

}  // namespace

extern "C" {

long QWAPI ot_check_any_exact_type(obthis* s, OT_DATA_NODE* n, unsigned short type)
{
    return s && n ? accept_if(s, n, n->type == type, type) : 0;
}

long QWAPI ot_check_any_string_type(obthis* s, OT_DATA_NODE* n, unsigned short type)
{
    return s && n ? accept_if(s, n, n->type == OT_TYPE_STRING || n->type == OT_TYPE_CHAR, type) : 0;
}

long QWAPI ot_check_any_math_type(obthis* s, OT_DATA_NODE* n, unsigned short type)
{
    return s && n ? accept_if(s, n, ot_type_attr(n->type) == OT_ATTR_NUMERIC, type) : 0;
}

long QWAPI ot_check_any_enum_type(obthis* s, OT_DATA_NODE* n, unsigned short group_id, unsigned long target)
{
    if (!s || !n)
        return 0;
    OB_GROUP* group = rt_group_by_id(s, group_id);
    const auto target_type = static_cast<unsigned short>(target >> 16);
    if (!ot_node_is_array(n) && is_class_type(n->type) && ot_node_style(n) != OT_STYLE_APART) {
        OB_GROUP *value_group = group, *target_group = group;
        unsigned short value_class = n->type, target_class = target_type;
        ob_class_indirect(s, &value_group, &value_class);
        ob_class_indirect(s, &target_group, &target_class);
        if (value_group == target_group && value_class == target_class)
            return 1;
    }
    return refuse(s, n, group, target_type);
}

long QWAPI ot_check_any_object_type(obthis* s, OT_DATA_NODE* n, unsigned short group_id, unsigned long target)
{
    if (!s || !n)
        return 0;
    OB_GROUP* group = rt_group_by_id(s, group_id);
    const auto target_type = static_cast<unsigned short>(target >> 16);
    OB_GROUP* target_group = group;
    unsigned short target_class = target_type;
    if (ot_node_is_array(n)) {
        // An autoinstantiated structure may arrive as a one-dimensional array of its fields.
        ob_class_indirect(s, &target_group, &target_class);
        const auto* array = static_cast<const OB_NARRAY*>(ot_node_ptr(n));
        const unsigned long handle = rt_group_id(target_group) | (static_cast<unsigned long>(target_class) << 16);
        if (array && array->dimensions == 1 && obIsClassAutoinstantiate(s, handle))
            return 1;
        return refuse(s, n, group, target_type);
    }
    if (is_class_type(n->type) && ot_node_style(n) == OT_STYLE_APART) {
        if (ot_node_is_null(n) || !n->data)
            return 1;
        unsigned short instance_group = OB_NO_GROUP, instance_class = OB_NO_CLASS;
        if (ob_get_rtinst_class_id(s, static_cast<OB_RTINST*>(ot_node_ptr(n)), &instance_group, &instance_class) &&
            ob_find_type_ancestor(s, target_group, target_class, rt_group_by_id(s, instance_group), instance_class) > 0)
            return 1;
    }
    return refuse(s, n, group, target_type);
}

}  // extern "C"
