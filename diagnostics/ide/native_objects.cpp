// The two-way binding of native objects and their script instances through field 0.
// Relies on the local objects' field interface and creation by class name.
#include "diagnostics/ide/native_objects.h"

#include "objects/instances/local/local.h"

namespace {
constexpr unsigned long kNativeField = 0;
}

OB_NATIVE_OBJECT* ob_get_native_ptr_field(obthis* s, OB_RTINST* instance)
{
    if (!instance)
        return nullptr;
    return reinterpret_cast<OB_NATIVE_OBJECT*>(ob_get_ulong_field(s, instance, kNativeField));
}

void ob_set_native_ptr_field(obthis* s, OB_RTINST* instance, OB_NATIVE_OBJECT* native)
{
    if (!instance)
        return;
    OB_NATIVE_OBJECT* old = ob_get_native_ptr_field(s, instance);
    if (old == native)
        return;
    // Cleared before the old object hears of it, so that its detach finds nothing left to undo.
    ob_set_ulong_field(s, instance, kNativeField, 0);
    if (old)
        old->attach_script_object(s, nullptr);
    ob_set_ulong_field(s, instance, kNativeField, reinterpret_cast<unsigned long>(native));
    if (native)
        native->attach_script_object(s, instance);
}

OB_RTINST* ob_native_script_object(obthis* s, OB_NATIVE_OBJECT* native, OB_RTINST* current)
{
    if (current || !native || !s)
        return current;
    OT_DATA_NODE made = {};
    if (ob_create_object_using(s, &made, nullptr, native->class_name()) != 0 || ot_node_is_null(&made))
        return nullptr;
    OB_RTINST* instance = static_cast<OB_RTINST*>(ot_node_ptr(&made));
    native->attach_script_object(s, instance);
    return instance;
}
