// The call instructions: a dot call on an object (by compiled routine index, by name at run time,
// posted, optional), a call of a class's routine without an object, a call of the executing
// object's own routine; the result each takes from the returned slot by its rule (plain, double,
// longlong, decimal, any) into the engine's result entry, which the compiler's next instruction
// pushes; the release of an unused expression value; and the switch of the current group around
// code compiled in another group.
//
// The call reaches the object through its invoke slots, which raise the errors of their results;
// the class and event calls invoke the runtime class directly and raise them here. A call whose
// failure left an exception pending answers 1, so that the engine dispatches it to a try block;
// otherwise a failure ends the routine.
// Relies on the runtime classes' invoke operations, the routine lookup of the types layer, the
// return slot of the call interface and the current-group stack of the groups layer.
#include "interpreter/interpreter.h"
#include "interpreter/engine/call_road.h"
#include "interpreter/engine/handlers.h"

#include <cfloat>
#include <cstring>
#include <new>
#include <vector>

namespace {

constexpr long kTraceCalls = 32;
constexpr long kErrNullObject = 20502;
constexpr long kErrOverflow = 20525;
constexpr long kErrBadRoutine = 20521;
constexpr unsigned long kRealOverflowMark = 0x7F7FFFFF;  // the largest single

// Call flags of a dot call.
constexpr unsigned kPosted = 0x1, kDynamic = 0x2, kOptional = 0x4;

// A call descriptor of the calling group's constant pool.
#pragma pack(push, 2)
struct CallDescriptor {
    unsigned short routine;       // vtable id in the class's routine table, as compiled
    unsigned short class_id;      // OB_NO_CLASS: the class the object has at run time
    unsigned long name;           // constant index of the routine's name
};
#pragma pack(pop)
static_assert(sizeof(CallDescriptor) == 8, "routine, class, name");

// What a failed call answers: go on when an exception waits for the engine's dispatch.
long failed(obthis* s) { return s->pending_exception ? 1 : 0; }

// The answer of raising an error for a status; 1 when the status raises none.
long raise_status(obthis* s, long error)
{
    return error ? rt_error(s, error) : 1;
}

// The late-binding lookup's failure status as the result of a call by compiled index; an
// inaccessible routine is reported as no routine here.
long lookup_status(unsigned long status)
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
    default:
        return OB_E_INVOKE_NO_ROUTINE;
    }
}

// Whether a call compiled against the called class may have gone stale: the class's group was
// modified after the calling group was built and the caller does not share the class's line, or
// an ancestor of the class is gone or newer than the class's group.
bool needs_late_lookup(obthis* s, OB_GROUP* class_group, unsigned short class_id)
{
    OB_GROUP* caller = s->current_group;
    if (!s->late_binding || !caller || !class_group || caller == s->system_group)
        return false;
    if (caller->built < class_group->modified) {
        OB_GROUP* calling_group = rt_group_by_id(s, static_cast<unsigned short>(s->class_handle & 0xFFFF));
        const auto calling_class = static_cast<unsigned short>(s->class_handle >> 16);
        long status = 0;
        const bool related = calling_group && calling_class != OB_NO_CLASS &&
                             ob_is_an_ancestor(s, calling_group, calling_class, class_group, class_id, &status) == 1;
        const bool same = calling_group == class_group && calling_class == class_id;
        if (!related && !same)
            return true;
    }
    return ob_is_ancestor_group_newer(s, class_group, class_id) == 1;
}

// The argument copies of a late lookup: class-typed values of the 0x8000 range resolved in their
// entry's group, so that the lookup compares classes, not group-relative numbers.
void resolve_argument_classes(obthis* s, std::vector<OT_DATA_NODE>& nodes, std::vector<unsigned short>& groups)
{
    for (size_t i = 0; i < nodes.size(); ++i) {
        OT_DATA_NODE& n = nodes[i];
        if (!ot_type_is_class(n.type) || (n.type & OT_CLASS_SPACE_MASK) != OT_CLASS_GROUP)
            continue;
        if (ot_node_ptr(&n) && !ot_node_is_byref(&n) && !ot_node_is_array(&n)) {
            unsigned short group_id = OB_NO_GROUP, class_id = OB_NO_CLASS;
            if (ob_get_rtinst_class_id(s, static_cast<OB_RTINST*>(ot_node_ptr(&n)), &group_id, &class_id) == 1) {
                n.type = class_id;
                groups[i] = group_id;
                continue;
            }
        }
        OB_GROUP* g = rt_group_by_id(s, groups[i]);
        unsigned short id = n.type;
        if (g && ob_class_indirect(s, &g, &id) == 1 && g) {
            n.type = id;
            groups[i] = g->id;
        }
        if ((n.type & OT_CLASS_SPACE_MASK) == OT_CLASS_GROUP && !ot_node_ptr(&n))
            n.type = 16480;  // a null object of a class that did not resolve: the base object class
    }
}

// ot_process_dotfunccall: the call's status (negative on failure), the object below its arguments.
long dot_call(obthis* s, unsigned long descriptor_index, unsigned long argc, unsigned flags)
{
    ObTraceScope scope(s, kTraceCalls, "ot_process_dotfunccall");
    OT_STACK_ENTRY* entry = ot_stack_depth(s) > argc ? ot_stack_top(s, argc + 1) : nullptr;
    auto* object = entry && !ot_node_is_null(&entry->node) ? static_cast<OB_RTINST*>(ot_node_ptr(&entry->node))
                                                           : nullptr;
    if (!object) {
        rt_error(s, kErrNullObject);
        return OB_E_FAIL;
    }
    const auto* d = static_cast<const CallDescriptor*>(ob_get_const(s, s->current_group, descriptor_index));
    if (!d) {
        rt_error(s, kErrBadRoutine);
        return OB_E_FAIL;
    }
    const char* name = static_cast<const char*>(ob_get_const(s, s->current_group, d->name));

    OB_RUNTIME_CLASS* cls = nullptr;
    OB_GROUP* class_group = nullptr;
    unsigned short class_id = d->class_id;
    if (class_id == OB_NO_CLASS) {
        unsigned short group_id = OB_NO_GROUP;
        ob_get_rtinst_class_id(s, object, &group_id, &class_id);
        class_group = rt_group_by_id(s, group_id);
    } else {
        class_group = s->current_group;
        if (!class_group || ob_class_indirect(s, &class_group, &class_id) != 1 || !class_group) {
            rt_error(s, kErrBadRoutine);
            return OB_E_FAIL;
        }
        cls = ob_get_runtime_class(s, class_group, class_id);
    }

    unsigned short routine = d->routine;
    std::vector<OT_DATA_NODE> copies;
    if (needs_late_lookup(s, class_group, class_id)) {
        std::vector<unsigned short> groups;
        for (unsigned long i = argc; i > 0; --i) {
            copies.push_back(ot_stack_top(s, i)->node);
            groups.push_back(ot_stack_top(s, i)->group_id);
        }
        resolve_argument_classes(s, copies, groups);
        OB_RUNTIME_CLASS* lookup_class = cls ? cls : ob_get_rtinst_class_ref(object);
        unsigned short vid = OB_NO_INDEX;
        unsigned long status = OB_PROTO_NO_ROUTINE;
        const bool found = name && lookup_class &&
                           rt_find_routine_by_args(s, lookup_class, name, argc, copies.empty() ? nullptr : copies.data(),
                                                   groups.data(), &vid, &status);
        if (flags & kOptional) {
            const bool scripted = found && ob_does_event_script_exist(s, lookup_class->class_handle, vid);
            if (!scripted && !object->reserved20())
                return OB_S_NOT_RUN;
        } else if (!found) {
            // The error is the one a static invoke (slot 17) raises for the same result.
            const long result = lookup_status(status);
            rt_error(s, ob_invoke_error_for(17, result));
            return result;
        }
        if (found)
            routine = vid;
    }

    OT_DATA_NODE* args = copies.empty() ? nullptr : copies.data();
    OT_DATA_NODE out = {};
    const long optional = (flags & kOptional) ? 1 : 0;
    switch (flags & (kPosted | kDynamic)) {
    case 0:
        return object->invokeStatic(cls, routine, argc, args, &out);
    case kDynamic:
        return object->invokeDynamic(cls, optional, name, argc, args, &out);
    case kPosted:
        return object->invokeStaticAsync(cls, routine, reinterpret_cast<unsigned long>(args), argc);
    default:
        return object->invokeDynamicAsync(cls, reinterpret_cast<unsigned long>(name),
                                          reinterpret_cast<unsigned long>(args), argc, 0);
    }
}

// ---- results

// The call's result is the entry's own.
void set_entry(OT_STACK_ENTRY* result, const OT_DATA_NODE& node, unsigned short group_id)
{
    result->node = node;
    result->group_id = group_id;
    result->lvalue = OT_ENTRY_TEMPORARY;
}

// The plain rule: the slot's node (its data now the entry's); the real overflow mark raises 20525.
long plain_result(obthis* s, OT_STACK_ENTRY* result, bool overflow_mark)
{
    unsigned short group_id = OB_NO_GROUP;
    OT_RETURN_VAL* slot = ot_take_return_val(s, &group_id);
    if (!slot) {
        set_entry(result, {0, OT_FLAG_BUILT, OT_TYPE_VOID}, OB_NO_GROUP);
        return 1;
    }
    const OT_DATA_NODE& n = slot->node;
    if (overflow_mark && n.type == OT_TYPE_REAL && !ot_node_is_array(&n) && !ot_node_is_null(&n) &&
        n.data == kRealOverflowMark)
        return rt_error(s, kErrOverflow);
    set_entry(result, n, group_id);
    if (!ot_node_is_array(&n) && ot_node_style(&n) == OT_STYLE_APART && ot_node_ptr(&n) == slot->buffer) {
        // A value in the slot's own buffer moves into the entry's inline area (a value held in
        // the node, a long that happens to be the buffer's address, stays as it is).
        memcpy(result->inline_area, slot->buffer, sizeof result->inline_area);
        ot_node_set_ptr(&result->node, result->inline_area);
    }
    slot->node.data = 0;
    return 1;
}

template <typename T>
void put_inline(OT_STACK_ENTRY* result, const T& value, unsigned short type, bool null, unsigned short group_id)
{
    memcpy(result->inline_area, &value, sizeof value);
    result->node = {0, static_cast<unsigned short>(OT_FLAGS_APART | (null ? OT_FLAG_NULL : 0)), type};
    ot_node_set_ptr(&result->node, result->inline_area);
    result->group_id = group_id;
    result->lvalue = 0;
}

// A typed result is null when the call returned a null value or nothing at all; without a slot
// it is a zero that is not null.
bool result_null(const obthis* s)
{
    return s->returned_slot && (!s->value_returned || ot_node_is_null(&s->returned_slot->node));
}

long double_result(obthis* s, OT_STACK_ENTRY* result)
{
    double value = 0;
    unsigned short group_id = OB_NO_GROUP;
    const bool null = result_null(s);
    ot_take_return_double(s, &value, &group_id);
    if (null)
        value = 0;
    else if (value == DBL_MAX)
        return rt_error(s, kErrOverflow);
    put_inline(result, value, OT_TYPE_DOUBLE, null, group_id);
    return 1;
}

long longlong_result(obthis* s, OT_STACK_ENTRY* result)
{
    long long value = 0;
    unsigned short group_id = OB_NO_GROUP;
    const bool null = result_null(s);
    ot_take_return_longlong(s, &value, &group_id);
    put_inline(result, null ? 0LL : value, OT_TYPE_LONGLONG, null, group_id);
    return 1;
}

long decimal_result(obthis* s, OT_STACK_ENTRY* result)
{
    PSH_DEC value;
    unsigned short group_id = OB_NO_GROUP;
    const bool null = result_null(s);
    ot_take_return_dec(s, &value, &group_id);
    if (null)
        ZeroDecimal(&value);
    put_inline(result, value, OT_TYPE_DEC, null, group_id);
    return 1;
}

// The any rule: by the type the slot holds at run time.
long any_result(obthis* s, OT_STACK_ENTRY* result)
{
    const OT_RETURN_VAL* slot = s->returned_slot;
    if (!slot || !s->value_returned || ot_node_is_array(&slot->node))
        return plain_result(s, result, false);
    switch (slot->node.type) {
    case OT_TYPE_REAL:
        return plain_result(s, result, true);
    case OT_TYPE_DOUBLE:
        return double_result(s, result);
    case OT_TYPE_DEC:
        return decimal_result(s, result);
    case OT_TYPE_LONGLONG:
        return longlong_result(s, result);
    default:
        return plain_result(s, result, false);
    }
}

enum class Rule { Plain, Double, Decimal, Any, LongLong };

long take_result(obthis* s, OT_STACK_ENTRY* result, Rule rule)
{
    switch (rule) {
    case Rule::Double:
        return double_result(s, result);
    case Rule::Decimal:
        return decimal_result(s, result);
    case Rule::Any:
        return any_result(s, result);
    case Rule::LongLong:
        return longlong_result(s, result);
    default:
        return plain_result(s, result, true);
    }
}

template <Rule R>
long QWAPI dotfunccall(obthis* s, const unsigned short* ins, OT_STACK_ENTRY* result)
{
    // Saving a native library runs no calls.
    if (s->mode == OB_MODE_SAVE_NATIVE)
        return 0;
    const long status = dot_call(s, rt_operand32(ins, 1), rt_operand(ins, 3), rt_operand(ins, 4));
    if (status < 0)
        return failed(s);
    if (status == OB_S_NOT_RUN) {
        // A skipped optional call leaves no value.
        set_entry(result, {0, OT_FLAG_BUILT, OT_TYPE_VOID}, OB_NO_GROUP);
        return 1;
    }
    return take_result(s, result, R);
}

template <Rule R>
long QWAPI classcall(obthis* s, const unsigned short* ins, OT_STACK_ENTRY* result)
{
    const OT_STACK_ENTRY* top = ot_stack_pop(s);
    const long status = ot_process_classcall(s, top->group_id, static_cast<OB_CLASS_ENTRY*>(ot_node_ptr(&top->node)),
                                             top->node.type, rt_operand(ins, 1), rt_operand(ins, 2),
                                             rt_operand(ins, 3));
    if (!status)
        return failed(s);
    return take_result(s, result, R);
}

using qw::engine::kFewArguments;  // the invoke's few arguments, taken as given

// The end of a plain call switched inside the engine, from its routine execution result: the
// invoke's answer for it, the error the instruction raises for a failed one (a dot call's as the
// object's invoke raises it), the value returned taken into the result entry. The handler's answer.
long finish_invoke(obthis* s, long ran, OT_STACK_ENTRY* result, bool object_call)
{
    try {
        long status = 0;
        if (ran == RT_BAD_ARGUMENTS)
            status = OB_E_INVOKE_ARG_COUNT;
        else if (ran != RT_RAN && ran != RT_NOTHING_RAN)
            status = s->halt ? OB_E_INVOKE_HALTED : OB_E_FAIL;
        if (status < 0) {
            // An object's invoke raises its error only where no exception is pending (invokeStatic).
            if (!object_call || !s->pending_exception)
                raise_status(s, ob_invoke_error_for(17, status));
            return failed(s);
        }
        return plain_result(s, result, true);
    } catch (...) {
        return failed(s);
    }
}

}  // namespace

namespace qw::engine {

namespace {

// Resolves the call of the instruction as its handler would: the runtime class, the routine of
// the row, what the switched road asks of it. False when the call is not one for that road.
bool resolve_site(obthis* s, const unsigned short* ins, const void* key, unsigned short key_group,
                  unsigned long epoch, CallSite& site)
{
    OB_RUNTIME_CLASS* cls = nullptr;
    unsigned short vtable_id = rt_operand(ins, 1);
    unsigned long argc = rt_operand(ins, 2);
    if (*ins == SM_EVENTCALL) {
        cls = cached_runtime_class(s, s->current_group, rt_operand(ins, 3));
    } else if (*ins == SM_DOTFUNCCALL) {
        // The object's class (the key), the routine the descriptor names by compiled index; a
        // descriptor that names a class of its own takes the handler's road.
        const auto* d = static_cast<const CallDescriptor*>(ob_get_const(s, s->current_group, rt_operand32(ins, 1)));
        if (!d || d->class_id != OB_NO_CLASS)
            return false;
        cls = static_cast<OB_RUNTIME_CLASS*>(const_cast<void*>(key));
        vtable_id = d->routine;
        argc = rt_operand(ins, 3);
    } else {
        const auto* class_entry = static_cast<const OB_CLASS_ENTRY*>(key);
        OB_GROUP* g = ob_get_group(s, key_group);
        cls = g ? ob_get_runtime_class(s, g, ob_class_entry_id(class_entry)) : nullptr;
    }
    if (!cls)
        return false;
    CachedRoutine spare;
    const CachedRoutine* row = cached_routine(s, cls->group, cls->class_id, vtable_id, spare);
    if (!row)
        return false;
    site.row = *row;
    site.vtable_id = vtable_id;
    site.cls = cls;
    site.class_handle = cls->class_handle;
    const FoundRoutine& r = site.row.routine;
    site.formals = formals_of(r);
    site.formal_count = ob_proto_arg_count(*r.proto);
    site.script = ob_proto_kind(*r.proto) <= OB_IMPL_SCRIPT_1 && r.proto->routine_id != OB_NO_INDEX;
    site.entry_class = r.entry ? ob_class_entry_id(r.entry) : OT_NO_CLASS;
    // A call the parameters cannot take as given (a count other than theirs, one not by value)
    // never takes the road.
    site.takes = site.script && !site.row.event && argc == site.row.declared &&
                 site.formal_count == site.row.declared && fill_argument_shapes(site);
    site.not_leaf = nullptr;
    site.object = nullptr;
    site.ins = ins;
    memcpy(site.words, ins, sizeof site.words);
    site.key = key;
    site.key_group = key_group;
    site.epoch = epoch;
    return true;
}

}  // namespace

CallSite* refill_call_site(obthis* s, const unsigned short* ins, const void* key, unsigned short key_group,
                           unsigned long epoch, CallSite* site, void* own)
{
    try {
        if (!site)
            site = new (own) CallSite;
        site->ins = nullptr;
        return resolve_site(s, ins, key, key_group, epoch, *site) ? site : nullptr;
    } catch (...) {
        return nullptr;
    }
}

long finish_switched_invoke(obthis* s, long ran, OT_STACK_ENTRY* result, bool object_call)
{
    return finish_invoke(s, ran, result, object_call);
}

}  // namespace qw::engine

extern "C" {

long QWAPI ot_process_dotfunccall(obthis* s, unsigned long descriptor_index, unsigned long argc, unsigned long flags)
{
    if (!s)
        return 0;
    try {
        return dot_call(s, descriptor_index, argc, static_cast<unsigned>(flags)) >= 0 ? 1 : 0;
    } catch (...) {
        return 0;
    }
}

long QWAPI ot_process_classcall(obthis* s, unsigned short group_id, OB_CLASS_ENTRY* entry, unsigned short,
                                unsigned long routine, unsigned long argc, unsigned long flags)
{
    if (!s)
        return 0;
    try {
        s->status = 0;
        OB_GROUP* g = ob_get_group(s, group_id);
        OB_RUNTIME_CLASS* cls = g && entry ? ob_get_runtime_class(s, g, ob_class_entry_id(entry)) : nullptr;
        if (!cls)
            return 0;
        const bool posted = (flags & kPosted) != 0;
        const long status = posted ? ob_rtclass_invoke_async(s, cls, nullptr, routine, nullptr, nullptr, argc, 0)
                                   : ob_rtclass_invoke(s, cls, nullptr, routine, argc, nullptr, nullptr);
        if (status >= 0)
            return 1;
        raise_status(s, ob_invoke_error_for(posted ? 19 : 17, status));
        return 0;
    } catch (...) {
        return 0;
    }
}

long QWAPI ot_process_eventcall(obthis* s, unsigned long routine, unsigned long argc, unsigned short class_id,
                                unsigned long)
{
    if (!s)
        return 0;
    try {
        s->status = 0;
        OB_RUNTIME_CLASS* cls = qw::engine::cached_runtime_class(s, s->current_group, class_id);
        if (!cls)
            return 0;
        const long status = ob_rtclass_invoke(s, cls, s->instance, routine, argc, nullptr, nullptr);
        if (status >= 0)
            return 1;
        raise_status(s, ob_invoke_error_for(17, status));
        return 0;
    } catch (...) {
        return 0;
    }
}

}  // extern "C"

long QWAPI sm_dotfunccall(obthis* s, const unsigned short* ins, obthis*, OT_STACK_ENTRY* result, unsigned long)
{
    return dotfunccall<Rule::Plain>(s, ins, result);
}

long QWAPI sm_dotfunccall_double(obthis* s, const unsigned short* ins, obthis*, OT_STACK_ENTRY* result, unsigned long)
{
    return dotfunccall<Rule::Double>(s, ins, result);
}

long QWAPI sm_dotfunccall_dec(obthis* s, const unsigned short* ins, obthis*, OT_STACK_ENTRY* result, unsigned long)
{
    return dotfunccall<Rule::Decimal>(s, ins, result);
}

long QWAPI sm_dotfunccall_any(obthis* s, const unsigned short* ins, obthis*, OT_STACK_ENTRY* result, unsigned long)
{
    return dotfunccall<Rule::Any>(s, ins, result);
}

long QWAPI sm_dotfunccall_longlong(obthis* s, const unsigned short* ins, obthis*, OT_STACK_ENTRY* result,
                                   unsigned long)
{
    return dotfunccall<Rule::LongLong>(s, ins, result);
}

long QWAPI sm_class_call(obthis* s, const unsigned short* ins, obthis*, OT_STACK_ENTRY* result, unsigned long)
{
    return classcall<Rule::Plain>(s, ins, result);
}

long QWAPI sm_class_call_dec(obthis* s, const unsigned short* ins, obthis*, OT_STACK_ENTRY* result, unsigned long)
{
    return classcall<Rule::Decimal>(s, ins, result);
}

long QWAPI sm_class_call_double(obthis* s, const unsigned short* ins, obthis*, OT_STACK_ENTRY* result, unsigned long)
{
    return classcall<Rule::Double>(s, ins, result);
}

long QWAPI sm_class_call_any(obthis* s, const unsigned short* ins, obthis*, OT_STACK_ENTRY* result, unsigned long)
{
    return classcall<Rule::Any>(s, ins, result);
}

long QWAPI sm_class_call_longlong(obthis* s, const unsigned short* ins, obthis*, OT_STACK_ENTRY* result,
                                  unsigned long)
{
    return classcall<Rule::LongLong>(s, ins, result);
}

long QWAPI sm_eventcall(obthis* s, const unsigned short* ins, obthis*, OT_STACK_ENTRY* result, unsigned long)
{
    ObTraceScope scope(s, kTraceCalls, "sf_eventcall");
    if (!ot_process_eventcall(s, rt_operand(ins, 1), rt_operand(ins, 2), rt_operand(ins, 3), rt_operand32(ins, 4)))
        return failed(s);
    return plain_result(s, result, true);
}

long QWAPI sm_lvalue_expr(obthis* s, const unsigned short*, obthis*, OT_STACK_ENTRY*, unsigned long)
{
    OT_STACK_ENTRY* top = ot_stack_pop(s);
    const unsigned short type = top->node.type;
    const bool inline_value = !ot_node_is_array(&top->node) && (type == OT_TYPE_VOID || type == OT_TYPE_DOUBLE ||
                                                               type == OT_TYPE_LONGLONG || type == OT_TYPE_DEC);
    if (!inline_value && ot_node_style(&top->node) == OT_STYLE_APART)
        ot_free_out_node(s, &top->node);
    return 1;
}

long QWAPI sm_enter_embedded(obthis* s, const unsigned short* ins, obthis*, OT_STACK_ENTRY*, unsigned long)
{
    OB_GROUP* g = s->current_group;
    unsigned short id = rt_operand(ins, 1);
    // An unresolved class keeps the current group, so that the exit still pops one.
    ob_push_current_group(s, g && ob_class_indirect(s, &g, &id) == 1 && g ? g : s->current_group);
    return 1;
}

long QWAPI sm_exit_embedded(obthis* s, const unsigned short*, obthis*, OT_STACK_ENTRY*, unsigned long)
{
    ob_pop_current_group(s, 1);
    return 1;
}
