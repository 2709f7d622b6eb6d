// The invoke operations of a runtime class: a routine of the class run on an instance (or on
// none) through routine execution, by vtable id or found by name and the types of the values
// passed, the outcome answered as an invocation result. They raise no runtime error; the
// instances that invoke them do. A posted call is handed to the session's request queue, a layer
// above, through the post_call row, and runs when the queue takes it.
// Relies on routine execution, the routine lookup of the types layer and the instance references.
#include "interpreter/interpreter.h"
#include "interpreter/engine/call_road.h"
#include "interpreter/engine/small_array.h"
#include "objects/types/native_tables.h"

#include <vector>

namespace {

constexpr char kSource[] = "obrtcls";
constexpr int kTraceRoutines = 30;

using Nodes = qw::engine::SmallArray<OT_DATA_NODE>;
constexpr unsigned long kFewArguments = 8;

// The arguments: the caller's array, else the top `argc` value-stack entries, in order; none
// when the stack holds fewer.
void arguments(obthis* s, unsigned long argc, OT_DATA_NODE* args, Nodes& nodes)
{
    if (args)
        nodes.assign(args, argc);
    else if (argc && ot_stack_depth(s) >= argc)
        for (unsigned long i = argc; i > 0; --i)
            nodes.push_back(ot_stack_top(s, i)->node);
}

// The class selection of a call on this class: by class without an instance, by instance when the
// instance is of this very class, else by class and instance.
long kind_of(obthis* s, OB_RUNTIME_CLASS* cls, OB_RTINST* instance)
{
    if (!instance)
        return RT_BY_CLASS;
    unsigned short group_id = OB_NO_GROUP, class_id = OB_NO_CLASS;
    ob_get_rtinst_class_id(s, instance, &group_id, &class_id);
    return group_id == static_cast<unsigned short>(cls->class_handle & 0xFFFF) && class_id == cls->class_id
               ? RT_BY_INSTANCE
               : RT_BY_CLASS_AND_INSTANCE;
}

// The run of a call with the instance held around it, and the invocation result of its answer;
// `out`, when given, borrows the value returned.
template <class Run>
long held_run(obthis* s, OB_RTINST* instance, OT_DATA_NODE* out, Run run)
{
    OB_RTINST* held = nullptr;
    if (instance) {
        held = instance;
        ob_insert_inst_ref_dbg(s, instance, &held, kSource, __LINE__);
    }
    const long result = run();
    // Only the hold is dropped: an object being constructed or destroyed is its creator's or its
    // collector's to keep or free.
    if (held)
        ob_clear_instance_ref_no_del(s, &held);
    if (out) {
        if (const rtData* value = rtReturnValGet(s)) {
            *out = *value;
            out->flags |= OT_FLAG_BORROWED;
        } else {
            *out = {0, OT_FLAGS_INLINE32 | OT_FLAG_NULL, OT_TYPE_ANY};
        }
    }
    switch (result) {
    case RT_RAN:
    case RT_NOTHING_RAN:
        return 0;
    case RT_BAD_ARGUMENTS:
        return OB_E_INVOKE_ARG_COUNT;
    default:
        return s->halt ? OB_E_INVOKE_HALTED : OB_E_FAIL;
    }
}

// A call whose arguments routine execution checks and converts.
[[gnu::noinline]] long invoke_checked(obthis* s, OB_RUNTIME_CLASS* cls, OB_RTINST* instance, unsigned short vtable_id,
                                      unsigned long argc, OT_DATA_NODE* args, OT_DATA_NODE* out,
                                      const qw::engine::CachedRoutine& row)
{
    Nodes nodes;
    arguments(s, argc, args, nodes);
    // A count that cannot fit is the invocation's answer alone; the instance raises its error.
    if (nodes.size() != argc || argc < row.declared || (argc > row.declared && !row.varargs))
        return OB_E_INVOKE_ARG_COUNT;
    return held_run(s, instance, out, [&] {
        return qw::engine::exec_found(s, cls->class_handle, instance, kind_of(s, cls, instance), 0,
                                      nodes.empty() ? nullptr : nodes.data(), argc, vtable_id, row.event ? 1 : 0, 1,
                                      row.routine);
    });
}

long invoke(obthis* s, OB_RUNTIME_CLASS* cls, OB_RTINST* instance, unsigned short vtable_id, unsigned long argc,
            OT_DATA_NODE* args, OT_DATA_NODE* out)
{
    qw::engine::CachedRoutine spare;
    const qw::engine::CachedRoutine* found = qw::engine::cached_routine(s, cls->group, cls->class_id, vtable_id, spare);
    if (!found)
        return OB_E_INVOKE_NO_ROUTINE;
    // Taken from the row now: the calls the routine makes may fill the row with another.
    const qw::engine::CachedRoutine row = *found;
    // The usual call: a function's few arguments, each already what its parameter takes. Their
    // working copy lives here and goes straight to the routine's frame.
    if (!row.event && argc == row.declared && argc <= kFewArguments && (args || ot_stack_depth(s) >= argc)) {
        OT_DATA_NODE few[kFewArguments];
        for (unsigned long i = 0; i < argc; ++i)
            few[i] = args ? args[i] : ot_stack_top(s, argc - i)->node;
        if (qw::engine::runs_as_given(s, row.routine, few, argc))
            return held_run(s, instance, out, [&] {
                return qw::engine::exec_as_given(s, cls->class_handle, instance, argc ? few : nullptr, argc, vtable_id,
                                                 row.routine);
            });
    }
    return invoke_checked(s, cls, instance, vtable_id, argc, args, out, row);
}

// A routine whose native entry is missing: an event answers a null value of its return type and
// succeeds, as an event without a script does; a function, or a row that names no routine,
// fails.
long missing_entry(obthis* s, OB_RUNTIME_CLASS* cls, unsigned short vtable_id, OT_DATA_NODE* out)
{
    qw::engine::CachedRoutine spare;
    const qw::engine::CachedRoutine* row = qw::engine::cached_routine(s, cls->group, cls->class_id, vtable_id, spare);
    const bool event = row && row->event;
    const unsigned short type = event && row->routine.proto->ret_type ? row->routine.proto->ret_type
                                                                     : static_cast<unsigned short>(OT_TYPE_ANY);
    if (out)
        *out = {0, OT_FLAGS_INLINE32 | OT_FLAG_NULL, type};
    return event ? 0 : OB_E_FAIL;
}

// The native invoke of a machine-code session: the slot of the class's native routine table
// called with (session, argument count), the object current and the arguments the current
// argument list; everything restored on every path, a halt included.
long invoke_compiled(obthis* s, OB_RUNTIME_CLASS* cls, OB_RTINST* instance, unsigned short vtable_id,
                     unsigned long argc, OT_DATA_NODE* args, OT_DATA_NODE* out)
{
    auto entry = cls->native_table && vtable_id < cls->native_slots
                     ? reinterpret_cast<OB_NATIVE_ROUTINE>(cls->native_table[vtable_id])
                     : nullptr;
    if (!entry)
        return missing_entry(s, cls, vtable_id, out);
    Nodes nodes;
    arguments(s, argc, args, nodes);
    long answer = 0;
    {
        ob_set_curr_rtinst_and_return(s, instance);
        OB_RTINST* held = nullptr;
        if (instance) {
            held = instance;
            ob_insert_inst_ref_dbg(s, instance, &held, kSource, __LINE__);
        }
        OB_GROUP* const group = s->current_group;
        const unsigned short group_id = s->current_group_id;
        const OT_ARGLIST saved = s->args;
        const unsigned long saved_count = s->arg_count;
        const long saved_counted = s->args_counted;
        s->current_group = cls->group;
        s->current_group_id = cls->group ? cls->group->id : OB_NO_GROUP;
        ot_install_call_args(s, nodes.empty() ? nullptr : nodes.data(), nullptr, nodes.size());
        s->invoke_words[0] = s->invoke_words[1] = 0;
        answer = entry(s, argc & 0xFFFF);
        s->args = saved;
        s->arg_count = saved_count;
        s->args_counted = saved_counted;
        s->current_group = group;
        s->current_group_id = group_id;
        if (held)
            ob_clear_instance_ref_no_del(s, &held);
        ob_unset_curr_rtinst_and_return(s);
    }
    const bool valued = answer == 1 && s->returned_slot;
    if (out) {
        if (valued) {
            *out = s->returned_slot->node;
            out->flags |= OT_FLAG_BORROWED;
        } else {
            *out = {0, OT_FLAGS_INLINE32 | OT_FLAG_NULL, OT_TYPE_ANY};
        }
    }
    if (s->halt || answer == 0)
        return OB_E_FAIL;
    return 0;
}

// A search status as an invocation result.
long status_result(unsigned long status)
{
    switch (status) {
    case OB_PROTO_ARG_COUNT:
        return OB_E_INVOKE_ARG_COUNT;
    case OB_PROTO_REF_NOT_VARIABLE:
    case OB_PROTO_REF_TYPE:
    case OB_PROTO_REF_DOWNCAST:
        return OB_E_INVOKE_BAD_REF_ARG;
    case OB_PROTO_AMBIGUOUS:
        return OB_E_INVOKE_AMBIGUOUS;
    case OB_PROTO_NOT_ACCESSIBLE:
        return OB_E_INVOKE_NOT_ACCESSIBLE;
    default:
        return OB_E_INVOKE_NO_ROUTINE;
    }
}

}  // namespace

long ob_rtclass_invoke(obthis* s, OB_RUNTIME_CLASS* cls, OB_RTINST* instance, unsigned long vtable_id,
                       unsigned long argc, OT_DATA_NODE* args, OT_DATA_NODE* out)
{
    if (!s || !cls)
        return OB_E_FAIL;
    try {
        const auto id = static_cast<unsigned short>(vtable_id & 0xFFFF);
        if (s->machine_code == 1)
            return invoke_compiled(s, cls, instance, id, argc, args, out);
        return invoke(s, cls, instance, id, argc, args, out);
    } catch (...) {
        return OB_E_FAIL;
    }
}

void rt_argument_class(obthis* s, const OT_DATA_NODE* value, unsigned short* type, unsigned short* group_id)
{
    if (!ot_type_is_class(value->type) || ot_node_style(value) != OT_STYLE_APART || !ot_node_ptr(value) ||
        ot_node_is_byref(value) || ot_node_is_array(value) || ot_node_is_null(value))
        return;
    unsigned short instance_group = OB_NO_GROUP, class_id = OB_NO_CLASS;
    if (ob_get_rtinst_class_id(s, static_cast<OB_RTINST*>(ot_node_ptr(value)), &instance_group, &class_id) == 1) {
        *type = class_id;
        *group_id = instance_group;
    }
}

long rt_find_routine_by_args(obthis* s, OB_RUNTIME_CLASS* cls, const char* name, unsigned long argc,
                             const OT_DATA_NODE* args, const unsigned short* group_ids, unsigned short* vtable_id,
                             unsigned long* status, long context)
{
    *vtable_id = OB_NO_INDEX;
    *status = OB_PROTO_NO_ROUTINE;
    if (!s || !cls || !name || (argc && !args))
        return 0;
    // The descriptors of the values passed: their types, variables for reference packs.
    std::vector<OB_ARG_DESCRIPT> descriptors;
    for (unsigned long i = 0; i < argc; ++i) {
        const OT_DATA_NODE& n = args[i];
        unsigned short type = n.type;
        unsigned short group_id = group_ids ? group_ids[i] : rt_current_group_id(s);
        if (!group_ids)
            rt_argument_class(s, &n, &type, &group_id);
        descriptors.push_back({type, group_id,
                               static_cast<unsigned short>((ot_node_is_array(&n) ? OB_ACTUAL_ARRAY : 0) |
                                                           (ot_node_is_byref(&n) ? OB_ACTUAL_VARIABLE : 0)),
                               0, nullptr});
    }
    // Functions first, then events.
    for (long event = 0; event <= 1; ++event) {
        OB_GROUP* g = cls->group;
        unsigned short id = cls->class_id, ret = 0, index = OB_NO_INDEX, vid = OB_NO_INDEX;
        unsigned long kind = 0, found = OB_PROTO_NO_ROUTINE;
        const char* library = nullptr;
        ob_type_proto_ref(s, &g, &id, name, event, context, descriptors.empty() ? nullptr : descriptors.data(), argc,
                          &ret, &kind, &library, &index, &vid, &found);
        if (vid != OB_NO_INDEX) {
            *vtable_id = vid;
            *status = 0;
            return 1;
        }
        *status = found;
        if (found != OB_PROTO_NO_ROUTINE)
            return 0;
    }
    return 0;
}

long ob_rtclass_invoke_dynamic(obthis* s, OB_RUNTIME_CLASS* cls, OB_RTINST* instance, long optional,
                               const char* name, unsigned long argc, OT_DATA_NODE* args, OT_DATA_NODE* out)
{
    if (!s || !cls || !name)
        return OB_E_FAIL;
    try {
        Nodes nodes;
        arguments(s, argc, args, nodes);
        if (nodes.size() != argc)
            return OB_E_INVOKE_ARG_COUNT;
        unsigned short vid = OB_NO_INDEX;
        unsigned long status = OB_PROTO_NO_ROUTINE;
        if (rt_find_routine_by_args(s, cls, name, argc, nodes.empty() ? nullptr : nodes.data(), nullptr, &vid,
                                    &status))
            return s->machine_code == 1
                       ? invoke_compiled(s, cls, instance, vid, argc, nodes.empty() ? nullptr : nodes.data(), out)
                       : invoke(s, cls, instance, vid, argc, nodes.empty() ? nullptr : nodes.data(), out);
        if (optional && status == OB_PROTO_NO_ROUTINE) {
            if (out)
                *out = {0, OT_FLAGS_INLINE32 | OT_FLAG_NULL, OT_TYPE_ANY};
            return OB_S_NOT_RUN;
        }
        return status_result(status);
    } catch (...) {
        return OB_E_FAIL;
    }
}

long ob_invoke_error_for(int slot, long result)
{
    if (result >= 0)
        return 0;
    switch (result) {
    case OB_E_INVOKE_ARG_COUNT:
        return 20584;
    case OB_E_INVOKE_NOT_ACCESSIBLE:
        return 20583;
    case OB_E_INVOKE_BAD_REF_ARG:
        return 20585;
    case OB_E_INVOKE_AMBIGUOUS:
        return 20586;
    case OB_E_INVOKE_HALTED:
    case OB_E_INVOKE_HALTED_ON_ENTRY:
        return slot == 17 ? 0 : (slot == 19 ? 20521 : 20565);
    default:
        return slot == 17 || slot == 19 ? 20521 : 20565;
    }
}

long ob_rtclass_invoke_async(obthis* s, OB_RUNTIME_CLASS* cls, OB_RTINST* instance, unsigned long vtable_id,
                             const char* name, OT_DATA_NODE* args, unsigned long argc, long event)
{
    if (!s || !cls)
        return OB_E_FAIL;
    try {
        Nodes nodes;
        arguments(s, argc, args, nodes);
        if (nodes.size() != argc)
            return OB_E_INVOKE_ARG_COUNT;
        // Resolved as a synchronous call is, by name when no vtable id is given.
        unsigned short vid = static_cast<unsigned short>(vtable_id & 0xFFFF);
        if (vid == OB_NO_INDEX) {
            unsigned long status = OB_PROTO_NO_ROUTINE;
            if (!name || !rt_find_routine_by_args(s, cls, name, argc, nodes.empty() ? nullptr : nodes.data(),
                                                  nullptr, &vid, &status))
                return status_result(status);
        }
        OB_GROUP* g = cls->group;
        unsigned short id = cls->class_id;
        const unsigned short index = ob_type_vtable_module_srch(s, &g, &id, vid);
        OB_CLASS_ENTRY* e = index != OB_NO_INDEX && g ? ob_get_class_entry(s, &g, &id) : nullptr;
        if (!e || !e->record || index >= e->record->protos || !e->protos)
            return OB_E_INVOKE_NO_ROUTINE;
        rt_trace(s, kTraceRoutines, "Executing POSTED function\n");
        if (!rt_hooks().post_call)
            return OB_E_FAIL;
        const RT_POSTED_CALL call = {cls->class_handle,
                                     instance,
                                     kind_of(s, cls, instance),
                                     0,
                                     nodes.empty() ? nullptr : nodes.data(),
                                     argc,
                                     vid,
                                     ob_proto_is_event(e->protos[index]) || event == 1 ? 1 : 0,
                                     0};
        const long result = rt_hooks().post_call(s, &call);
        if (result < 0)
            return result;
        // The poster's result, at once: a null any.
        ob_set_curr_rtinst_and_return(s, nullptr);
        OT_DATA_NODE none = {0, OT_FLAGS_INLINE32 | OT_FLAG_NULL, OT_TYPE_ANY};
        ot_set_return_val(s, &none);
        ob_unset_curr_rtinst_and_return(s);
        return 0;
    } catch (...) {
        return OB_E_FAIL;
    }
}

long ob_rtclass_invoke_async_simple(obthis* s, OB_RUNTIME_CLASS* cls, unsigned long vtable_id, unsigned long argc,
                                    OT_DATA_NODE* args)
{
    return ob_rtclass_invoke_async(s, cls, nullptr, vtable_id, nullptr, args, argc, 0);
}

extern "C" long QWAPI ot_post_call(obthis* s, OB_RUNTIME_CLASS* cls, unsigned long vtable_id, unsigned long argc,
                                   OT_DATA_NODE* args)
{
    if (!s || !cls)
        return 0;
    const long result = ob_rtclass_invoke_async_simple(s, cls, vtable_id, argc, args);
    if (result >= 0)
        return 1;
    if (const long error = ob_invoke_error_for(19, result))
        rt_error(s, error);
    return 0;
}
