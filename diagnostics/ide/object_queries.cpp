// The information queries of objects and arrays: the class, system class, group and class name of
// an instance (through the instance's class reference; no field is read), the object-node test,
// and the bounds of an array value. Relies on the runtime instances and classes of the object
// manager, its class hierarchy, and the interpreter's value nodes.
#include "diagnostics/ide/results.h"

#include "interpreter/interpreter.h"

namespace {

// Answers questions about a live instance or an array value from its class reference or node, and
// leaves the search for a system class to the class hierarchy. The instance queries go through
// class_of, whose defaults are the not-found values, so a null instance needs no branch of its own
// in them. Apart from the plain node test, the exported entries turn an exception into their
// not-found answer, so none leaves through the __stdcall boundary. The array query also changes
// the session: it sets the current array.
constexpr unsigned short kStructureClass = 16482;  // the system class structure

// The class reference of an instance: its group (null when none) and class id (0xC000 when none).
struct InstanceClass {
    OB_GROUP* group = nullptr;
    unsigned short group_id = OB_NO_GROUP;
    unsigned short class_id = OB_NO_CLASS;
    const char* name = nullptr;
};

// The name is the pointer the class holds, not a copy. A class without a group still gives its
// class id and name, with OB_NO_GROUP as the group id.
InstanceClass class_of(OB_RTINST* instance)
{
    InstanceClass c;
    const OB_RUNTIME_CLASS* cls = instance ? ob_get_rtinst_class_ref(instance) : nullptr;
    if (!cls)
        return c;
    c.group = cls->group;
    c.group_id = cls->group ? cls->group->id : OB_NO_GROUP;
    c.class_id = cls->class_id;
    c.name = cls->class_name;
    return c;
}

// The group is a by-value parameter, so the ancestor search can move it to another group through
// its address without changing the caller's.
unsigned short system_class_of(obthis* s, OB_GROUP* group, unsigned short class_id)
{
    if (class_id == OB_NO_CLASS)
        return OB_NO_CLASS;
    return ob_get_ancestor_system_class(s, &group, class_id);
}

}  // namespace

extern "C" {

// A group with id 5 and class id 0x8003 give the handle 0x80030005; a null instance gives
// OB_NO_GROUP below 0xC000.
OB_CLASS_HNDL QWAPI ob_get_obinst_class_hndl(obthis* s, OB_RTINST* instance)
{
    try {
        ObTraceScope scope(s, OB_TRACE_QUERIES, "ob_get_obinst_class_hndl");
        const InstanceClass c = class_of(instance);
        return ob_make_class_hndl(c.group_id, c.class_id);
    } catch (...) {
        return ob_make_class_hndl(OB_NO_GROUP, OB_NO_CLASS);
    }
}

unsigned short QWAPI ob_get_obinst_system_class(obthis* s, OB_RTINST* instance)
{
    try {
        if (!s)
            return OB_NO_CLASS;
        ObTraceScope scope(s, OB_TRACE_QUERIES, "ob_get_obinst_system_class");
        const InstanceClass c = class_of(instance);
        return system_class_of(s, c.group, c.class_id);
    } catch (...) {
        return OB_NO_CLASS;
    }
}

long QWAPI ob_object_compare(obthis* s, OB_RTINST* first, OB_RTINST* second)
{
    try {
        // Identity is tested before the session, so the same instance compares equal even with a
        // null session, while two nulls fall through to 0.
        if (first && first == second)
            return 1;
        // 16482 is 0x4062: the top bits 01 place it among the system classes, the form the
        // ancestor search answers in. A class derived from structure therefore passes as well.
        if (!s || !first || !second || ob_get_obinst_system_class(s, first) != kStructureClass ||
            ob_get_obinst_system_class(s, second) != kStructureClass)
            return 0;
        // The field comparison takes value nodes, so each instance is wrapped in a temporary
        // object node that lives only for this call.
        OT_DATA_NODE a = {reinterpret_cast<unsigned long>(first), OT_FLAGS_APART, OT_NO_CLASS};
        OT_DATA_NODE b = {reinterpret_cast<unsigned long>(second), OT_FLAGS_APART, OT_NO_CLASS};
        long null = 0;
        return ot_is_struct_eq(s, &a, &b, &null);
    } catch (...) {
        return 0;
    }
}

unsigned short QWAPI ob_get_system_class(obthis* s, OB_CLASS_HNDL handle)
{
    try {
        if (!s)
            return OB_NO_CLASS;
        ObTraceScope scope(s, OB_TRACE_QUERIES, "ob_get_system_class");
        const unsigned short group_id = ob_class_hndl_group(handle);
        // The no-group id is not looked up; a handle without a group goes on with a null group and
        // its class id alone.
        OB_GROUP* group = group_id == OB_NO_GROUP ? nullptr : ob_get_group(s, group_id);
        return system_class_of(s, group, ob_class_hndl_class(handle));
    } catch (...) {
        return OB_NO_CLASS;
    }
}

unsigned short QWAPI ob_get_obinst_group_hndl(obthis* s, OB_RTINST* instance)
{
    try {
        ObTraceScope scope(s, OB_TRACE_QUERIES, "ob_get_obinst_group_hndl");
        return class_of(instance).group_id;
    } catch (...) {
        return OB_NO_GROUP;
    }
}

const char* QWAPI ob_get_obinst_class_name(obthis*, OB_RTINST* instance)
{
    try {
        return class_of(instance).name;
    } catch (...) {
        return nullptr;
    }
}

long QWAPI ob_is_a_typedef(obthis*, const OT_DATA_NODE* node)
{
    if (!node)
        return 0;
    const unsigned space = node->type & OB_CLASS_SPACE_MASK;
    // The space test lets through ids with the top bits 01 or 10, which shuts out simple type
    // codes (00) and the no-class value (11).
    return (node->flags & OT_STYLE_MASK) == OT_STYLE_FLAGS(OT_STYLE_APART) && !ot_node_is_array(node) &&
                   (space == OB_CLASS_SYSTEM || space == OB_CLASS_GROUP) && node->data != 0
               ? 1
               : 0;
}

OB_ARRAY_INFO* QWAPI ob_get_array_info(obthis* s, const OT_DATA_NODE* node)
{
    try {
        if (!s || !node || !ot_node_is_array(node) || !node->data)
            return nullptr;
        auto* array = static_cast<OB_NARRAY*>(ot_node_ptr(node));
        const bool dynamic = array->kind == OB_NARRAY_DYNAMIC;
        // A dynamic array is reported as one dimension, whatever its own dimension field says. The
        // block is sized from this count: two fixed dimensions take 8 + 2 * 8 = 24 bytes.
        const unsigned long n = dynamic ? 1 : array->dimensions;
        auto* info = static_cast<OB_ARRAY_INFO*>(qw::ide::result_block(s, OB_ARRAY_INFO_SIZE(n)));
        if (!info)
            return nullptr;
        info->array = array;
        info->dimensionCount = n;
        if (dynamic) {
            // Dynamic arrays count from 1: three items give lower 1 and upper 3, and an empty one
            // gives upper 0, below its lower bound.
            info->bounds[0].lower = 1;
            info->bounds[0].upper = static_cast<long>(ob_narray_item_count(array));
        } else {
            for (unsigned long i = 0; i < n; ++i) {
                info->bounds[i].upper = array->bounds[i].upper;
                info->bounds[i].lower = array->bounds[i].lower;
            }
        }
        // Set last, so a failed allocation leaves the session's current array as it was.
        s->current_array = array;
        return info;
    } catch (...) {
        return nullptr;
    }
}

}  // extern "C"
