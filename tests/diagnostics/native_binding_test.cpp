// The binding of a trace native and its script instance: made once, counted once, field 0 pointing
// back; rebinding, unbinding and the destruction of a model-owned native's instance.
#include "tests/diagnostics/trace_classes.h"

#include "diagnostics/profiling/native_system_object.h"

namespace traceclasses {
namespace {

class Native : public NativeSystemObject {
public:
    const char* class_name() const override { return "ProfileLine"; }
};

class NativeBinding : public TraceClassTest {};

TEST_F(NativeBinding, OneInstanceCountedOnceAndFieldZeroPointingBack)
{
    Native n;
    OB_RTINST* first = n.script_object(s());
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(class_of(first), "profileline");
    EXPECT_EQ(n.script_object(s()), first) << "made once";
    EXPECT_EQ(ob_get_native_ptr_field(s(), first), &n);
    const unsigned long counted = ob_object_reference_count(s(), first);
    EXPECT_EQ(counted, 1u);
    n.attach_script_object(s(), first);
    EXPECT_EQ(ob_object_reference_count(s(), first), counted) << "rebinding the same instance changes nothing";
    // No script refers to the instance: the native's counted reference keeps it from the collector.
    ob_run_garbage_collection(s(), 1);
    EXPECT_EQ(ob_get_native_ptr_field(s(), first), &n);
    EXPECT_EQ(n.script_object(s()), first);

    // Bound to another instance: the first one's field and reference are given back.
    OB_RTINST* second = make("ProfileLine");
    ob_set_native_ptr_field(s(), second, &n);
    EXPECT_EQ(n.bound_instance(), second);
    EXPECT_EQ(ob_get_native_ptr_field(s(), first), nullptr);
    EXPECT_EQ(ob_object_reference_count(s(), first), 0u);
    EXPECT_EQ(ob_object_reference_count(s(), second), 1u);
    ob_destroy_rtinst(s(), first);

    // A model's native ends its instance with it.
    n.destroy_script_object();
    EXPECT_EQ(n.bound_instance(), nullptr);
}

}  // namespace
}  // namespace traceclasses
