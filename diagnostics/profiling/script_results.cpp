// Results and list arguments of the trace, profiling and call-tree script routines.
// Relies on the built-ins' result frame, the interpreter's arrays and reference packs, and the
// local objects' field interface.
#include "diagnostics/profiling/script_results.h"

#include "diagnostics/profiling/timer_values.h"
#include "interpreter/interpreter.h"
#include "objects/instances/local/local.h"

namespace qw::profiling {
long return_trace_result(obthis* s, long result, bool null)
{
    return qw::builtins::return_enum(s, OB_TRACE_RESULT_TYPE, result, null);
}

long return_seconds(obthis* s, int64_t ticks, int64_t ticks_per_second, bool null)
{
    // With null asked for, the conversion is skipped and no decimal is allocated; a failed
    // allocation ends in the same null result.
    PSH_DEC* value = null ? nullptr : timerValueToSeconds(s, ticks, ticks_per_second);
    return qw::builtins::return_dec(s, value, value == nullptr);
}

long return_text(obthis* s, const std::string& text, bool null)
{
    return qw::builtins::return_string_n(s, text.data(), text.size(), null);
}

long return_native(obthis* s, unsigned short class_code, NativeSystemObject* native)
{
    // A null native and a native that yields no script object both end as a null result of the
    // given class code.
    OB_RTINST* instance = native ? native->script_object(s) : nullptr;
    return qw::builtins::return_object(s, class_code, instance, instance == nullptr);
}

// Leaves text untouched when it answers false, so the caller's earlier value survives a null
// argument.
bool text_argument(obthis* s, std::string& text)
{
    int is_null = 0;
    const char* value = static_cast<const char*>(ot_get_valptr_arg(s, &is_null));
    if (is_null || !value)
        return false;
    // Copied into the caller's string, which then no longer depends on the argument's storage.
    text = value;
    return true;
}

bool assign_object_list(obthis* s, qw::builtins::RefArg& target, const char* class_name,
                        const std::vector<NativeSystemObject*>& items)
{
    // Tested first, so a call that can assign nothing neither looks up the class nor creates
    // script objects.
    if (!target.pack || !s->system_group)
        return false;
    unsigned long status = 0;
    const unsigned long handle = ob_get_local_class(s, s->system_group, class_name, 1, &status);
    // The class id sits in the upper 16 bits of the handle: 0x40150003 gives 0x4015. It is used
    // again below as the item type of the assigned array.
    if ((handle >> 16) == OB_NO_CLASS || handle == 0)
        return false;
    // A null native keeps its place as a null instance, so array positions match those of items.
    std::vector<OB_RTINST*> instances;
    for (NativeSystemObject* n : items)
        instances.push_back(n ? n->script_object(s) : nullptr);
    OB_NARRAY* array = ot_object_array(s, handle, instances.data(), static_cast<unsigned long>(instances.size()));
    if (!array)
        return false;
    ot_assign_ref_array(s, target.pack, array, 0, static_cast<unsigned short>(handle >> 16));
    return true;
}

void set_text_field(obthis* s, OB_RTINST* instance, unsigned long index, const std::string& text)
{
    // The node borrows the string's characters, so text must stay alive until ob_set_field
    // returns.
    OT_DATA_NODE node = {reinterpret_cast<unsigned long>(text.c_str()), OT_FLAGS_APART, OT_TYPE_STRING};
    ob_set_field(s, instance, index, &node);
}

void set_seconds_field(obthis* s, OB_RTINST* instance, unsigned long index, int64_t ticks,
                       int64_t ticks_per_second)
{
    PSH_DEC* value = timerValueToSeconds(s, ticks, ticks_per_second);
    // Without a decimal the field keeps the value it had.
    if (!value)
        return;
    OT_DATA_NODE node = {reinterpret_cast<unsigned long>(value), OT_FLAGS_APART, OT_TYPE_DEC};
    ob_set_field(s, instance, index, &node);
    // The instance holds its own copy by now, so the temporary decimal goes back to the session's
    // storage here.
    qwstg_fee(s->storage, value);
}

}  // namespace qw::profiling
