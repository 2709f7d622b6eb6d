// The two-way binding of a trace native and its script instance, with the native's reference to
// the instance entered through the object manager's reference tracking.
// Relies on the native-pointer field of diagnostics/ide and the instances' reference records.
#include "diagnostics/profiling/native_system_object.h"

#include "interpreter/interpreter.h"

namespace {
constexpr const char* kReferenceSource = "obprof";
}

NativeSystemObject::~NativeSystemObject() { attach_script_object(session_, nullptr); }

OB_RTINST* NativeSystemObject::script_object(obthis* s) { return ob_native_script_object(s, this, script_); }

void NativeSystemObject::attach_script_object(obthis* s, OB_RTINST* instance)
{
    if (instance == script_)
        return;
    if (OB_RTINST* old = script_) {
        // Only the record goes: the instance may be on its way out (its destroy event closes
        // the native), and one that still lives is the script's or the model's to end.
        ob_clear_instance_ref_no_del(session_, &script_);
        script_ = nullptr;
        if (ob_get_native_ptr_field(session_, old) == this)
            ob_set_native_ptr_field(session_, old, nullptr);
    }
    if (!instance)
        return;
    script_ = instance;
    session_ = s;
    ob_insert_inst_ref_dbg(s, instance, &script_, kReferenceSource, __LINE__);
    ob_set_native_ptr_field(s, instance, this);
}

void NativeSystemObject::destroy_script_object()
{
    OB_RTINST* instance = script_;
    obthis* s = session_;
    if (!instance)
        return;
    attach_script_object(s, nullptr);
    ob_destroy_rtinst(s, instance);
}
