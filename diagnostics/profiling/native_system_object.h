/* The base of the natives behind the trace, profiling and call-tree script objects: each keeps a
 * counted reference to its script instance, made on first use, and the instance finds it through
 * field 0 (diagnostics/ide's native-pointer field). */
#ifndef QW_DIAGNOSTICS_PROFILING_NATIVE_SYSTEM_OBJECT_H
#define QW_DIAGNOSTICS_PROFILING_NATIVE_SYSTEM_OBJECT_H

#include "diagnostics/ide/ide.h"

class NativeSystemObject : public OB_NATIVE_OBJECT {
public:
    NativeSystemObject() = default;
    NativeSystemObject(const NativeSystemObject&) = delete;
    NativeSystemObject& operator=(const NativeSystemObject&) = delete;
    /* Unbinds the instance (its field 0 cleared, the reference dropped); the instance lives on. */
    ~NativeSystemObject() override;

    /* getScriptObject: the bound instance, else a new one of the native's class made and bound. */
    OB_RTINST* script_object(obthis* s) override;
    /* setScriptObject: rebinds to another instance or to none; the same instance changes nothing. */
    void attach_script_object(obthis* s, OB_RTINST* instance) override;

    /* For natives a model owns: the script instance is unbound and destroyed, so that script
     * references to it become invalid with the model. */
    void destroy_script_object();

    OB_RTINST* bound_instance() const { return script_; }

private:
    /* The counted slot: its reference record names this word. */
    OB_RTINST* script_ = nullptr;
    obthis* session_ = nullptr;
};

/* The native of the instance a script routine runs on, of the type asked, or null. */
template <typename T>
T* native_of_current(obthis* s, OB_RTINST* instance)
{
    return dynamic_cast<T*>(ob_get_native_ptr_field(s, instance));
}

#endif
