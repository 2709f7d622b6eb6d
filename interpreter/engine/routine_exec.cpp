// Routine execution: the one road by which anything outside the engine has a routine run. The
// class is selected (by instance, by class handle, or both), the arguments are matched against
// the routine's parameters and converted, the routine is dispatched by its implementation kind
// with the call depth raised around it, and the level-0 work runs when the depth falls back to
// an execution level's start. Also the routine information, counts and class descriptions, the
// return-value and value operations of callers, and the script halt with its close event.
//
// Argument ownership: a plain value (pass style 0x00) is handed over to the call, which consumes
// it whatever happens; a reference pack or a read-only value stays the caller's, and the call
// frees only the copies it made itself.
//
// Relies on the engine, the current-instance stack and return slots, the types layer's routine
// lookup, vtable readers and routine instances, and the interpreter's hook rows for the window
// layer, the trace-event file and the collector.
#include "interpreter/interpreter.h"
#include "interpreter/engine/call_road.h"
#include "interpreter/engine/handlers.h"
#include "interpreter/engine/small_array.h"
#include "foundation/thread_records.h"

#include <cstring>
#include <new>
#include <string>
#include <vector>

namespace {

constexpr int kTraceRoutines = 30;
constexpr int kTraceEntryExit = 32;
constexpr int kTraceEvents = 33;
constexpr int kTraceErrors = 0;

constexpr char kSystemFuncDef[] = "We should never be executing an OB_SYSTEM_FUNC_DEF";
constexpr char kSystemFuncDefTrace[] = "Internal Error: We should never be executing an OB_SYSTEM_FUNC_DEF\n";
constexpr char kRoutineTrace[] = "%s %s for class %s, lib entry %s\n";

constexpr unsigned short kPassValue = 0x00;
constexpr size_t kRefPakBytes = 28;  // a reference pack record

// The head of a reference pack, as far as this file reads it: a simple pack (kind 0) designates
// a value node.
struct RefPakHead {
    unsigned long kind;
    unsigned short group_id;
    unsigned short type;
    unsigned short flags;
    unsigned short reserved;
    OT_DATA_NODE* target;
};

unsigned short pass_style(const OT_DATA_NODE& n) { return n.flags & OT_PASS_MASK; }

// The class a call addresses: its group and id.
struct Selected {
    OB_GROUP* group = nullptr;
    unsigned short class_id = OT_NO_CLASS;
};

Selected select_class(obthis* s, unsigned long handle, OB_RTINST* instance, long kind)
{
    Selected c;
    if (kind == RT_BY_INSTANCE) {
        unsigned short group_id = OB_NO_GROUP;
        if (instance)
            ob_get_rtinst_class_id(s, instance, &group_id, &c.class_id);
        c.group = rt_group_by_id(s, group_id);
    } else {
        c.group = rt_group_by_id(s, static_cast<unsigned short>(handle & 0xFFFF));
        c.class_id = static_cast<unsigned short>(handle >> 16);
    }
    return c;
}

using Routine = qw::engine::FoundRoutine;

// The class a call addresses as a class handle (its group's id and class id): the instance's class
// where the call is by instance (none without an instance), else the handle given.
unsigned long class_handle_of(obthis* s, unsigned long handle, OB_RTINST* instance, long kind)
{
    if (kind != RT_BY_INSTANCE)
        return handle;
    unsigned short group_id = OB_NO_GROUP, class_id = OT_NO_CLASS;
    if (instance)
        ob_get_rtinst_class_id(s, instance, &group_id, &class_id);
    return (static_cast<unsigned long>(class_id) << 16) | group_id;
}

const char* class_name_of(obthis* s, OB_GROUP* g, unsigned short id)
{
    const char* name = g ? ob_type_slot_name(s, g, id) : nullptr;
    return name ? name : "";
}

std::string upper(const char* text)
{
    std::string t = text ? text : "";
    if (!t.empty())
        CharUpperBuffA(t.data(), static_cast<DWORD>(t.size()));
    return t;
}

void trace_routine(obthis* s, const char* what, const char* routine, OB_GROUP* g, unsigned short class_id)
{
    rt_trace(s, kTraceRoutines, kRoutineTrace, what, upper(routine).c_str(), upper(class_name_of(s, g, class_id)).c_str(),
             upper(g && g->entry_name ? g->entry_name : "").c_str());
}

// ---- argument preparation ----

enum class Converted { kUnchanged, kReplaced, kRefused };

// Brings a value to a parameter's type. Equal types, an any parameter and compatible classes
// need nothing; the argument converters bring numbers, texts and characters to the parameter's
// type; anything else is refused.
Converted convert(obthis* s, OT_DATA_NODE& value, OB_GROUP* value_group, const OT_DATA_NODE& param,
                  OB_GROUP* param_group)
{
    const bool param_array = ot_node_is_array(&param), value_array = ot_node_is_array(&value);
    if ((param.type == OT_TYPE_ANY && !param_array) || (param.type == value.type && param_array == value_array))
        return Converted::kUnchanged;
    if (!param_array && !value_array)
        if (const OT_ARG_CONVERTER converter = ot_arg_converter(value.type, param.type)) {
            OT_DATA_NODE converted = value;
            if (!converter(s, &converted))
                return Converted::kRefused;
            value = converted;
            return Converted::kReplaced;
        }
    long relation = 0;
    if ((ot_type_is_class(param.type) || param.type == OT_TYPE_ANY) &&
        ot_check_types(s, param_group, param.type, param_array, value_group, value.type, value_array, &relation) ==
            OT_TYPES_MATCH)
        return Converted::kUnchanged;
    return Converted::kRefused;
}

// The working state of one call's arguments, in the call's frame for the usual few.
struct Prepared {
    qw::engine::SmallArray<OT_DATA_NODE> work;
    qw::engine::SmallArray<unsigned short> types;
    qw::engine::SmallArray<bool> free_after, handed_over;
};

// What the dispatch reads of a call's arguments: the working values, their types (null on the
// road of arguments that fit as given, which only script routines take) and which of them were
// handed over to the call (null: every one).
struct CallArgs {
    OT_DATA_NODE* work;
    unsigned short* types;
    const bool* handed_over;
    size_t size;
    bool handed(size_t i) const { return !handed_over || handed_over[i]; }
};

CallArgs view_of(Prepared& p) { return {p.work.data(), p.types.data(), p.handed_over.data(), p.work.size()}; }

// Arguments passed unchecked: plain values are handed over, the rest stays the caller's.
void prepare_as_given(rtData* args, unsigned long count, Prepared& p)
{
    p.work.assign(args, count);
    p.types.assign(count, 0);
    p.free_after.assign(count, false);
    p.handed_over.assign(count, false);
    for (unsigned long i = 0; i < count; ++i) {
        p.types[i] = args[i].type;
        p.handed_over[i] = pass_style(args[i]) == kPassValue;
    }
}

using qw::engine::free_value;

// Checks and converts the arguments against the routine's parameters (the matrix of value,
// reference and read-only arguments against by-value, by-reference and read-only parameters).
bool prepare(obthis* s, const RT_ROUTINE_INFO& info, OB_GROUP* param_group, rtData* args, unsigned long count,
             Prepared& p)
{
    p.work.assign(args, count);
    p.types.assign(count, 0);
    p.free_after.assign(count, false);
    p.handed_over.assign(count, false);
    for (unsigned long i = 0; i < count; ++i)
        p.types[i] = args[i].type;
    if (count < info.arg_count || (count > info.arg_count && !info.varargs))
        return false;
    OB_GROUP* value_group = s->current_group;
    for (unsigned long i = 0; i < info.arg_count; ++i) {
        OT_DATA_NODE& a = p.work[i];
        const OT_DATA_NODE& param = info.args[i];
        const unsigned short by = pass_style(a), into = pass_style(param);
        if (into == OT_PASS_BYREF) {
            if (by != OT_PASS_BYREF)
                return false;
            const auto* pack = static_cast<const RefPakHead*>(ot_node_ptr(&a));
            if (!pack || (param.type != OT_TYPE_ANY && pack->type != param.type &&
                          !(ot_type_is_class(param.type) && ot_type_is_class(pack->type))))
                return false;
            continue;
        }
        OT_DATA_NODE value = a;
        bool copied = false;
        if (by == OT_PASS_BYREF) {
            const auto* pack = static_cast<const RefPakHead*>(ot_node_ptr(&a));
            if (!pack || pack->kind != 0 || !pack->target)
                return false;
            value = *pack->target;
            value.flags &= ~OT_PASS_MASK;
            if (into != OT_PASS_READONLY) {
                ot_copy_node_value(s, OB_NO_GROUP, &value, 1, 0, 0);
                copied = true;
            }
        } else if (by == OT_PASS_READONLY && into != OT_PASS_READONLY) {
            value.flags &= ~OT_PASS_MASK;
            ot_copy_node_value(s, OB_NO_GROUP, &value, 1, 0, 0);
            copied = true;
        } else {
            value.flags &= ~OT_PASS_MASK;
        }
        const OT_DATA_NODE before = value;
        // An object is checked against the parameter in its own class's group.
        OB_GROUP* group = value_group;
        unsigned short class_type = value.type, class_group = OB_NO_GROUP;
        rt_argument_class(s, &value, &class_type, &class_group);
        if (class_group != OB_NO_GROUP && class_type == value.type)
            if (OB_GROUP* own = ob_types_group(s, class_group))
                group = own;
        const Converted c = convert(s, value, group, param, param_group);
        if (c == Converted::kRefused) {
            if (copied)
                free_value(s, value);
            return false;
        }
        if (c == Converted::kReplaced && (copied || by == kPassValue)) {
            // The value the conversion replaced was the call's own: a copy, or a handed-over value.
            OT_DATA_NODE old = before;
            free_value(s, old);
        }
        if (into == OT_PASS_READONLY) {
            value.flags |= OT_PASS_READONLY;
            p.free_after[i] = by == kPassValue || c == Converted::kReplaced;
        } else {
            p.handed_over[i] = true;
        }
        a = value;
        p.types[i] = value.type;
    }
    return true;
}

// True when the compiled arguments already are what the routine's parameters take: one plain
// value for each by-value parameter, of the parameter's own type (or any value for a parameter of
// type any), arrays for arrays. prepare would change nothing then and hand every one over, as
// prepare_as_given does, so the routine's description need not be made.
bool fit_as_given(const Routine& r, const rtData* args, unsigned long count)
{
    return qw::engine::fits_as_given(qw::engine::formals_of(r), ob_proto_arg_count(*r.proto), args, count);
}

// True when every argument is a plain value, which the call takes over.
bool plain_values(const rtData* args, unsigned long count)
{
    for (unsigned long i = 0; i < count; ++i)
        if (pass_style(args[i]) != kPassValue)
            return false;
    return true;
}

// ---- the call ----

void set_null_event_return(obthis* s, unsigned short ret_type)
{
    ob_set_curr_rtinst_and_return(s, nullptr);
    ot_set_null_return_val(s, ret_type ? ret_type : static_cast<unsigned short>(OT_TYPE_ANY));
    ob_unset_curr_rtinst_and_return(s);
}

// The application's class as its indirections resolve (group null for none), for the session and
// its class handle, while the class tables and the declarations stand as they stood then (a class
// declared or removed, a group loaded or freed moves one of them). Per thread: a session runs its
// events on its own thread.
struct ApplClassRow {
    const obthis* s;
    unsigned long appl_class;
    unsigned long epoch;
    unsigned long declarations;
    OB_GROUP* group;
    unsigned short class_id;
};

bool is_appl_class(obthis* s, OB_GROUP* g, unsigned short class_id)
{
    const unsigned long epoch = ob_class_tables_epoch(), declarations = ob_declarations_generation();
    ApplClassRow* row = qw::foundation::thread_record<ApplClassRow>();
    if (!row || row->s != s || row->appl_class != s->appl_class || row->epoch != epoch ||
        row->declarations != declarations) {
        OB_GROUP* ag = rt_group_by_id(s, static_cast<unsigned short>(s->appl_class & 0xFFFF));
        unsigned short aid = static_cast<unsigned short>(s->appl_class >> 16);
        if (aid == OT_NO_CLASS || ob_class_indirect(s, &ag, &aid) != 1)
            ag = nullptr;
        if (!row)
            return ag && ag == g && aid == class_id;
        // The lookups may have loaded a group: the row holds from the counts as they are now.
        *row = {s, s->appl_class, ob_class_tables_epoch(), ob_declarations_generation(), ag, aid};
    }
    return row->group && row->group == g && row->class_id == class_id;
}

void timed_collection(obthis* s) { ob_run_garbage_collection(s, 0); }

using qw::engine::trace_event_record;

typedef long(QWAPI* NativeEntry)(obthis* s, unsigned long count);

// The routine of the frame just opened run with its group the session's current one (the
// caller's given back after), then its frame closed (which lets no failure out): the engine's
// result.
[[gnu::always_inline]] inline long run_and_close(obthis* s, OB_GROUP* group, OB_CLASS_ENTRY* entry)
{
    OB_GROUP* const saved_group = s->current_group;
    const unsigned short saved_group_id = s->current_group_id;
    s->current_group = group;
    s->current_group_id = group ? group->id : OB_NO_GROUP;
    const long result = static_cast<long>(qw::engine::execute_opened(s, entry));
    s->current_group = saved_group;
    s->current_group_id = saved_group_id;
    try {
        qw::frames::close_frame(s);
    } catch (...) {
    }
    return result;
}

// Kinds 0 and 1: the script routine in a routine frame of its own. A value handed over that
// still designates a variable's or a constant's data becomes the routine's own copy first: the
// parameter is the routine's to change and its frame frees it.
long run_script(obthis* s, const Routine& r, const CallArgs& p, unsigned long count, bool event, bool& ran)
{
    for (size_t i = 0; i < p.size; ++i)
        if (p.handed(i) && (p.work[i].flags & OT_FLAG_BORROWED) && !ot_node_is_byref(&p.work[i]))
            ot_copy_node_value(s, r.group ? r.group->id : OB_NO_GROUP, &p.work[i], 1, 0, 0);
    const bool global_function =
        r.global_function >= 0 ? r.global_function == 1 : qw::engine::global_function_class(s, r.group, r.class_id);
    // The frame's open and close inline, as ob_open_found_routine_inst and ob_close_routine_inst
    // make them (neither lets a failure out).
    long opened = 0;
    try {
        opened = qw::frames::open_found(s, r.group, r.entry, r.proto->module_id, r.module, count ? p.work : nullptr,
                                        count, event ? 2 : global_function ? 0 : 1);
    } catch (...) {
    }
    if (!opened)
        return RT_NOTHING_RAN;
    ran = true;
    const bool traced = rt_trace_on(s, kTraceRoutines) || (event && rt_trace_on(s, kTraceEvents));
    const bool appl = event && is_appl_class(s, r.group, r.class_id);
    // The routine's name, for the trace and an application's event only.
    const char* name = traced || appl ? ob_proto_name(r.group, *r.proto) : nullptr;
    const char* bare = name && name[0] == '+' ? name + 1 : name;
    const bool indent = traced && !rt_trace_on(s, kTraceEntryExit) && s->trace;
    if (traced)
        trace_routine(s, event ? "Executing event" : "Executing function", bare, r.group, r.class_id);
    if (indent)
        sh_dbg_start_indent(s->trace);
    const bool close_event = appl && s->halt_in_progress && ob_names_equal(bare, "close");
    if (close_event) {
        s->halt = 0;
        ++s->close_event_nesting;
    }
    if (appl && ob_names_equal(bare, "destroy"))
        s->step_mode = 0;
    const long result = run_and_close(s, r.group, r.entry);
    if (close_event && --s->close_event_nesting == 0) {
        s->halt = 1;
        s->halt_in_progress = 0;
    }
    if (indent)
        sh_dbg_end_indent(s->trace);
    if (traced && result >= 0)
        trace_routine(s, event ? "End event" : "End function", bare, r.group, r.class_id);
    return result < 0 ? RT_FAILED : RT_RAN;
}

// Kind 5: a function of a system library, bound once by alias (else name) and cached.
long run_sysdll(obthis* s, const Routine& r, const CallArgs& p, unsigned long count)
{
    const char* name = ob_proto_name(r.group, *r.proto);
    trace_routine(s, "Executing system dll function", name, r.group, r.class_id);
    // Installed also when there are none, so that no earlier call's list is read.
    ot_install_call_args(s, p.work, p.types, count);
    // The row is shared by the loader's sessions: its entry holds for the root session that
    // bound it and until root sessions close their libraries (the library may sit elsewhere then).
    OB_PROTO_ROW* row = r.entry->proto_rows ? &r.entry->proto_rows[r.proto_index] : nullptr;
    obthis* const root = ob_root_session(s);
    NativeEntry entry = nullptr;
    if (row && row->bound_by == root && row->epoch == ot_dll_library_epoch())
        entry = reinterpret_cast<NativeEntry>(row->cached);  // read once: another root may bind it meanwhile
    if (!entry) {
        const OB_CONPOOL* pool = r.group->typedefs ? r.group->typedefs->conpool : nullptr;
        const char* alias = r.proto->alias != 0xFFFF ? ob_conpool_text(pool, r.proto->alias) : nullptr;
        const char* library = ob_conpool_text(pool, r.proto->library);
        const unsigned long epoch = ot_dll_library_epoch();
        entry = reinterpret_cast<NativeEntry>(ot_bind_dll_function(s, library, alias && *alias ? alias : name));
        if (entry && row) {
            row->cached = reinterpret_cast<unsigned long>(entry);
            row->bound_by = root;
            row->epoch = epoch;
        }
    }
    if (!entry)
        return RT_NOTHING_RAN;
    long answer;
    {
        RtForeignCallScope foreign;
        answer = entry(s, count);
    }
    return answer == 0 || s->halt ? RT_FAILED : RT_RAN;
}

// Kind 2: an external function a script declared. The call's own values are released by the
// caller of the dispatch, as for a routine that did not run.
long run_external(obthis* s, const Routine& r, const CallArgs& p, unsigned long count)
{
    const char* name = ob_proto_name(r.group, *r.proto);
    trace_routine(s, "Executing external function", name, r.group, r.class_id);
    OB_PROTO_ROW own = {r.proto, 0, nullptr, 0};
    OB_PROTO_ROW* row = r.entry->proto_rows ? &r.entry->proto_rows[r.proto_index] : &own;
    RtForeignCallScope foreign;
    return ot_run_dllfunccall(s, r.group, r.class_id, name, count ? p.work : nullptr, count, row)
               ? RT_RAN
               : RT_FAILED;
}

// Kind 4: a database procedure of the transaction object, by its external name when it has one.
long run_remote(obthis* s, const Routine& r, const CallArgs& p, unsigned long count, OB_RTINST* transaction)
{
    const char* name = ob_proto_name(r.group, *r.proto);
    trace_routine(s, "Executing rpc function", name, r.group, r.class_id);
    const OB_CONPOOL* pool = r.group->typedefs ? r.group->typedefs->conpool : nullptr;
    const char* external = r.proto->alias != 0xFFFF ? ob_conpool_text(pool, r.proto->alias) : nullptr;
    OB_PROTO_ROW own = {r.proto, 0, nullptr, 0};
    OB_PROTO_ROW* row = r.entry->proto_rows ? &r.entry->proto_rows[r.proto_index] : &own;
    return ot_run_rpcfunccall(s, transaction, r.group, r.class_id, name, count ? p.work : nullptr, count,
                              row, external)
               ? RT_RAN
               : RT_FAILED;
}

// Kind 6: a routine of an extension class, run by the extension's native code through the
// sessions layer. Without that row the routine cannot run.
long run_native_extension(obthis* s, const Routine& r, const CallArgs& p, unsigned long count, OB_RTINST* instance)
{
    const auto row = rt_hooks().native_call;
    if (!row)
        return RT_FAILED;
    trace_routine(s, "Executing native extension routine", ob_proto_name(r.group, *r.proto), r.group, r.class_id);
    return row(s, r.group, r.class_id, instance, r.proto_index, count ? p.work : nullptr, count) ? RT_RAN
                                                                                                      : RT_FAILED;
}

using qw::engine::end_dispatch;

long dispatch(obthis* s, unsigned long handle, OB_RTINST* instance, const Routine& r, const CallArgs& p,
              unsigned long count, bool event, unsigned short vtable_id, bool& ran)
{
    const unsigned kind = ob_proto_kind(*r.proto);
    ++s->call_depth;
    trace_event_record(s, 1, handle, vtable_id, instance);
    qw::calls::enter_rtinst(s, instance);
    long result = RT_RAN;
    switch (kind) {
    case OB_IMPL_SCRIPT:
    case OB_IMPL_SCRIPT_1:
        result = run_script(s, r, p, count, event, ran);
        break;
    case OB_IMPL_DLL:
        result = run_external(s, r, p, count);
        break;
    case OB_IMPL_SYSTEM:
        rt_trace(s, kTraceErrors, kSystemFuncDefTrace);
        osAssert(kSystemFuncDef, __FILE__, __LINE__);
        result = RT_FAILED;
        break;
    case OB_IMPL_RPC:
        // A remote procedure needs its transaction object.
        result = instance ? run_remote(s, r, p, count, instance) : static_cast<long>(RT_FAILED);
        break;
    case OB_IMPL_NATIVE_EXT:
        result = run_native_extension(s, r, p, count, instance);
        break;
    case OB_IMPL_SYSDLL:
        // The routine reads its arguments in place and owns none of them: handed-over values
        // stay the call's to free, as for an external function.
        result = run_sysdll(s, r, p, count);
        break;
    default:
        result = RT_RAN;
        break;
    }
    end_dispatch<true>(s, handle, instance, vtable_id, kind == OB_IMPL_SCRIPT || kind == OB_IMPL_SCRIPT_1);
    return result;
}

// Machine-code classes run their native routine tables, which this runtime does not build: a
// call finds no entry.
long dispatch_native(obthis* s, const Routine* r, bool event, unsigned short vtable_id)
{
    ++s->call_depth;
    long result = RT_FAILED;
    if (event && r) {
        set_null_event_return(s, r->proto->ret_type);
        result = RT_NOTHING_RAN;
    }
    if (s->call_depth == 1 && vtable_id > 1)
        timed_collection(s);
    rt_lower_call_depth(s);
    return result;
}

void raise_bad_arguments(obthis* s, const char* name)
{
    _rt_formatted_error(s, RT_ERR_BAD_ARGUMENTS, name ? name : "");
}

// Runs a call's dispatch; a halt unwinding from the routine's entry or exit record (its hook,
// through rt_external_halt) ends the call there, failed, with the depth the dispatch raised (still
// raised when the entry's record unwinds) set back, so that the flags and the call's own values
// come back as on every other way out.
template <typename Dispatch>
long halt_ends_failed(obthis* s, Dispatch dispatch_call)
{
    const long depth = s->call_depth;
    try {
        return dispatch_call();
    } catch (...) {
        s->call_depth = depth;
        return RT_FAILED;
    }
}

// A dispatch given plain values as they are (`run(ran)`, which says whether a routine took them),
// `args` the call's working copy (which the routine's frame may change), with the session's host
// flag set for it and its halt flag clear; both come back after the call, and the values no
// routine took are freed.
template <typename Run>
[[gnu::always_inline]] inline long run_given(obthis* s, rtData* args, unsigned long count, long host_call, Run run)
{
    const long saved_host = s->host_call, saved_halt = s->halt;
    s->host_call = host_call;
    s->halt = 0;
    bool ran = false;
    const long result = halt_ends_failed(s, [&] { return run(ran); });
    s->host_call = saved_host;
    if (!s->halt)
        s->halt = saved_halt;
    try {
        // Values handed over that no routine took.
        for (unsigned long i = 0; !ran && i < count; ++i)
            free_value(s, args[i]);
    } catch (...) {
    }
    return result;
}

// The dispatch of a script routine given plain values as they are (run_given).
long dispatch_given(obthis* s, unsigned long handle, OB_RTINST* instance, const Routine& r, rtData* args,
                    unsigned long count, bool event, unsigned short vtable_id, long host_call)
{
    return run_given(s, args, count, host_call, [&](bool& ran) {
        return dispatch(s, handle, instance, r, CallArgs{args, nullptr, nullptr, count}, count, event, vtable_id,
                        ran);
    });
}

// `known`: the routine the caller found for the row already, else null; `asked`: the class handle
// the caller asked the instance for already (a call by instance), else 0.
long exec(obthis* s, unsigned long handle, OB_RTINST* instance, long kind, long host_call, rtData* args,
          unsigned long count, unsigned long vtable_word, long event_flag, long match, const Routine* known = nullptr,
          unsigned long asked = 0)
{
    const unsigned short vtable_id = static_cast<unsigned short>(vtable_word & 0xFFFF);
    const bool event = event_flag == 1;
    Routine r;
    bool found = known != nullptr;
    const OB_PROTO_ARG* formals = nullptr;
    unsigned long formal_count = 0;
    if (known) {
        r = *known;
        formals = qw::engine::formals_of(r);
        formal_count = ob_proto_arg_count(*r.proto);
    } else {
        alignas(qw::engine::HostRoutine) unsigned char spare[sizeof(qw::engine::HostRoutine)];
        if (const qw::engine::HostRoutine* row =
                qw::engine::cached_host_routine(
                    s, asked && kind == RT_BY_INSTANCE ? asked : class_handle_of(s, handle, instance, kind), vtable_id,
                    spare)) {
            found = true;
            r = row->routine;
            formals = row->formals;
            formal_count = row->formal_count;
        }
    }
    if (kind == RT_BY_CLASS)
        instance = nullptr;

    // A script routine with code given few plain values, as its parameters take them where the
    // arguments are matched (prepare_as_given or prepare would hand each over as it is): run with
    // a copy of the values, nothing prepared.
    if (found && count <= qw::engine::kFewArguments && s->machine_code != 1 &&
        ob_proto_kind(*r.proto) <= OB_IMPL_SCRIPT_1 && r.proto->routine_id != OB_NO_INDEX &&
        (match == 1 ? qw::engine::fits_as_given(formals, formal_count, args, count) : plain_values(args, count))) {
        // Node by node: a string move costs more for a handful of nodes (the file is built without
        // the compiler's turning of such loops into the C runtime's copy).
        OT_DATA_NODE work[qw::engine::kFewArguments];
        for (unsigned long i = 0; i < count; ++i)
            work[i] = args[i];
        return dispatch_given(s, handle, instance, r, work, count, event, vtable_id, host_call);
    }

    const long saved_host = s->host_call, saved_halt = s->halt;
    s->host_call = host_call;
    s->halt = 0;
    Prepared p;
    bool ran = false;
    long result = RT_NOTHING_RAN;
    bool prepared = true;
    // A routine declared with parameters and called with none is checked as well.
    if (count > 0 || (match == 1 && found && ob_proto_arg_count(*r.proto) > 0)) {
        RT_ROUTINE_INFO info = {};
        if (match == 1 && found && qw::engine::fits_as_given(formals, formal_count, args, count)) {
            prepare_as_given(args, count, p);
        } else if (match == 1) {
            prepared = !found || (rtRoutineInfo(s, handle, instance, kind, 0, vtable_id, &info) &&
                                  prepare(s, info, r.group, args, count, p));
            if (!found)
                prepare_as_given(args, count, p);
            rt_free_call_info_values(s, &info);
        } else {
            prepare_as_given(args, count, p);
        }
    }
    result = halt_ends_failed(s, [&]() -> long {
        if (!prepared) {
            if (!event)
                raise_bad_arguments(s, found ? ob_proto_name(r.group, *r.proto) : "");
            return RT_BAD_ARGUMENTS;
        } else if (s->machine_code == 1) {
            return dispatch_native(s, found ? &r : nullptr, event, vtable_id);
        } else if (!found) {
            return RT_NOTHING_RAN;
        } else if (ob_proto_kind(*r.proto) <= OB_IMPL_SCRIPT_1 && r.proto->routine_id == OB_NO_INDEX) {
            if (event)
                set_null_event_return(s, r.proto->ret_type);
            return RT_NOTHING_RAN;
        } else {
            return dispatch(s, handle, instance, r, view_of(p), count, event, vtable_id, ran);
        }
    });

    s->host_call = saved_host;
    if (!s->halt)
        s->halt = saved_halt;
    // Freeing: copies the call made, and handed-over values nobody took.
    for (size_t i = 0; i < p.work.size(); ++i)
        if (p.free_after[i] || (p.handed_over[i] && !ran))
            free_value(s, p.work[i]);
    return result;
}

// The transaction states in which a component may not halt its server.
bool in_server_transaction(obthis* s)
{
    if (!rt_hooks().transaction_state)
        return false;
    switch (rt_hooks().transaction_state(s)) {
    case 1:
    case 2:
    case 3:
    case 5:
        return true;
    default:
        return false;
    }
}

constexpr long kErrHaltInServer = 20604;  // "Executing HALT statement in a server component ..."

// The vtable id of the routine of that name whose parameters fit the values passed (reference
// packs count as variables), or 0xFFFF.
unsigned short find_by_args(obthis* s, Selected c, const char* name, const rtData* args, unsigned long count,
                            long event_flag)
{
    std::vector<OB_ARG_DESCRIPT> descriptors;
    for (unsigned long i = 0; i < count; ++i) {
        OT_DATA_NODE value = args[i];
        if (pass_style(value) == OT_PASS_BYREF)
            if (const auto* pack = static_cast<const RefPakHead*>(ot_node_ptr(&value)); pack && pack->kind == 0 &&
                                                                                      pack->target)
                value = *pack->target;
        unsigned short type = value.type, group_id = rt_current_group_id(s);
        rt_argument_class(s, &value, &type, &group_id);
        descriptors.push_back(
            {type, group_id,
             static_cast<unsigned short>((ot_node_is_array(&value) ? OB_ACTUAL_ARRAY : 0) |
                                         (pass_style(args[i]) == OT_PASS_BYREF ? OB_ACTUAL_VARIABLE : 0)),
             0, nullptr});
    }
    OB_GROUP* g = c.group;
    unsigned short id = c.class_id, ret = 0, index = OB_NO_INDEX, vid = OB_NO_INDEX;
    unsigned long kind = 0, status = 0;
    const char* library = nullptr;
    ob_type_proto_ref(s, &g, &id, name, event_flag == 1 ? 1 : 0, 1, descriptors.empty() ? nullptr : descriptors.data(),
                      count, &ret, &kind, &library, &index, &vid, &status);
    return vid;
}

}  // namespace

namespace qw::engine {

bool find_routine(obthis* s, OB_GROUP* group, unsigned short class_id, unsigned short vtable_id, FoundRoutine& r)
{
    OB_GROUP* g = group;
    unsigned short id = class_id;
    const unsigned short index = ob_type_vtable_module_srch(s, &g, &id, vtable_id);
    if (index == OB_NO_INDEX || !g)
        return false;
    OB_CLASS_ENTRY* e = ob_get_class_entry(s, &g, &id);
    if (!e || !e->record || index >= e->record->protos || !e->protos)
        return false;
    r = {g, id, e, index, e->proto_rows && e->proto_rows[index].proto ? e->proto_rows[index].proto : &e->protos[index]};
    r.module = ob_module_routine(e, r.proto->module_id);
    return true;
}

const OB_PROTO_ARG* formals_of(const FoundRoutine& r)
{
    return ob_proto_arg_count(*r.proto) ? ob_proto_args(r.group, *r.proto) : nullptr;
}

bool runs_as_given(const obthis* s, const FoundRoutine& r, const rtData* args, unsigned long count)
{
    return s->machine_code != 1 && ob_proto_kind(*r.proto) <= OB_IMPL_SCRIPT_1 &&
           r.proto->routine_id != OB_NO_INDEX && fit_as_given(r, args, count);
}

long exec_as_given(obthis* s, unsigned long class_handle, OB_RTINST* instance, rtData* args, unsigned long count,
                   unsigned short vtable_id, const FoundRoutine& r)
{
    return dispatch_given(s, class_handle, instance, r, args, count, false, vtable_id, 0);
}

long exec_found(obthis* s, unsigned long class_handle, OB_RTINST* instance, long kind, long host_call, rtData* args,
                unsigned long count, unsigned short vtable_id, long event_flag, long match, const FoundRoutine& r)
{
    if (!s || (count && !args))
        return RT_FAILED;
    try {
        return exec(s, class_handle, instance, kind, host_call, args, count, vtable_id, event_flag, match, &r);
    } catch (...) {
        return RT_FAILED;
    }
}

}  // namespace qw::engine

void rt_lower_call_depth(obthis* s) { qw::engine::lower_call_depth(s); }

long rt_exec_by_instance_of_class(obthis* s, OB_RTINST* instance, unsigned long instance_class, long host_call,
                                  rtData* args, unsigned long count, unsigned long vtable_id, long event_flag,
                                  long match)
{
    if (!s || (count && !args))
        return RT_FAILED;
    try {
        return exec(s, 0, instance, RT_BY_INSTANCE, host_call, args, count, vtable_id, event_flag, match, nullptr,
                    instance_class);
    } catch (...) {
        return RT_FAILED;
    }
}

namespace {

// What RT_EVENT_ROUTINE holds: the routine of the row (group null for none), and whether a run of it
// given few plain values may take the event's own road.
struct EventRoutine {
    Routine routine;
    bool own_road;
    bool leaf;  // its code is made of what an event leaf runs (qw::engine::may_run_as_event_leaf)
};
static_assert(sizeof(EventRoutine) <= sizeof(RT_EVENT_ROUTINE::room) && alignof(EventRoutine) <= alignof(void*));

// Whether an event runs unwatched: no trace wants its routine or its event (run_script's lines, the
// dispatch's trace-event records). Asked at every event, so that a trace switched on reaches the
// next one. `channel`: whether the trace channel may write at all (sh_dbg_wanted), for the frame's
// push, where an unwatched event is still told of when the channel has other levels on.
[[gnu::always_inline]] inline bool event_unwatched(const obthis* s, bool& channel)
{
    if (s->trace_dev || rt_trace_event_wanted(s, RT_TRACE_ROUTINES))
        return false;
    channel = sh_dbg_wanted(s->trace);
    return !(channel && (sh_dbg_query(s->trace, kTraceRoutines) || sh_dbg_query(s->trace, kTraceEvents)));
}

// The event's routine as exec finds it for a call by instance; its own road is a script routine's
// with code that is not an event of the application's class (whose close and destroy events change
// the session's halt and step state).
EventRoutine find_event(obthis* s, unsigned long instance_class, unsigned short vtable_id)
{
    EventRoutine e = {};
    alignas(qw::engine::HostRoutine) unsigned char spare[sizeof(qw::engine::HostRoutine)];
    if (const qw::engine::HostRoutine* row = qw::engine::cached_host_routine(s, instance_class, vtable_id, spare)) {
        e.routine = row->routine;
        e.own_road = ob_proto_kind(*e.routine.proto) <= OB_IMPL_SCRIPT_1 && e.routine.proto->routine_id != OB_NO_INDEX &&
                     !is_appl_class(s, e.routine.group, e.routine.class_id);
        e.leaf = e.own_road && qw::engine::may_run_as_event_leaf(e.routine.module.record);
    }
    return e;
}

// The event's own road: what exec's dispatch of a script routine given few plain values does
// (dispatch_given's dispatch and run_script), in one, for an event that nothing watches
// (event_unwatched: no trace line and no trace-event record to write) and that is no event of the
// application's class. `work` is the call's copy of the values, which the routine's frame may
// change; `borrowed`: some of them still designate a variable's or a constant's data, and become
// the routine's own copies first; `above`: the current-instance record's node, looked up early;
// `channel`: event_unwatched's answer of whether the trace channel may write. `r` is read only
// before the routine runs (it may be the caller's row, which what runs could refill).
[[gnu::always_inline]] inline long run_own_event(obthis* s, OB_RTINST* instance, const Routine& r,
                                                 OT_DATA_NODE* work, unsigned long count, unsigned short vtable_id,
                                                 shlist_node* above, bool borrowed, bool channel, bool leaf)
{
    return run_given(s, work, count, 0, [&](bool& ran) -> long {
        ++s->call_depth;
        qw::calls::enter_rtinst(s, instance, above);
        OB_GROUP* const group = r.group;
        if (borrowed) [[unlikely]]
            for (unsigned long i = 0; i < count; ++i)
                if (work[i].flags & OT_FLAG_BORROWED)
                    ot_copy_node_value(s, group ? group->id : OB_NO_GROUP, &work[i], 1, 0, 0);
        long answer = RT_NOTHING_RAN;
        // A leaf runs without its frame where the channel may not write (its push and pop would
        // be told of).
        if (leaf && !channel && qw::engine::run_event_leaf(s, group, r.entry, r.module, work, count)) {
            ran = true;
            answer = RT_RAN;
        } else {
            long opened = 0;
            try {
                opened = qw::frames::open_found(s, group, r.entry, r.proto->module_id, r.module,
                                                count ? work : nullptr, count, 2, channel);
            } catch (...) {
            }
            if (opened) {
                ran = true;
                answer = run_and_close(s, group, r.entry) < 0 ? RT_FAILED : RT_RAN;
            }
        }
        end_dispatch<true>(s, 0, instance, vtable_id, true);
        return answer;
    });
}

// `e` may be the caller's own row, which what runs could refill: the event's own road reads it only
// before its routine runs, the general one runs from a copy.
[[gnu::always_inline]] inline long exec_event(obthis* s, OB_RTINST* instance, unsigned long instance_class,
                                             rtData* args, unsigned long count, unsigned short vtable_id,
                                             const EventRoutine& e)
{
    // The current-instance record the run will push, looked up first: its chain of reads is on its
    // way while the tests below are made (none of which pushes or pops one).
    shlist_node* const above = qw::calls::node_above(s);
    // exec's road of few plain values for a script routine with code, with nothing to ask on the way.
    bool channel = false;
    if (e.own_road && count <= qw::engine::kFewArguments && s->machine_code != 1 && event_unwatched(s, channel)) {
        // The values copied while their flags are gathered: all plain (pass style 0), and whether
        // one of them borrows its data, in one pass.
        OT_DATA_NODE work[qw::engine::kFewArguments];
        unsigned short flags = 0;
        for (unsigned long i = 0; i < count; ++i) {
            work[i] = args[i];
            flags |= args[i].flags;
        }
        if ((flags & OT_PASS_MASK) == kPassValue)
            return run_own_event(s, instance, e.routine, work, count, vtable_id, above,
                                 (flags & OT_FLAG_BORROWED) != 0, channel, e.leaf);
    }
    const EventRoutine copy = e;
    return exec(s, 0, instance, RT_BY_INSTANCE, 0, args, count, vtable_id, 1, 0,
                copy.routine.group ? &copy.routine : nullptr, instance_class);
}

}  // namespace

long rt_exec_event_of_class(obthis* s, OB_RTINST* instance, unsigned long instance_class, rtData* args,
                            unsigned long count, unsigned short vtable_id)
{
    if (!s || (count && !args))
        return RT_FAILED;
    RT_EVENT_ROUTINE event;
    try {
        if (!instance_class)
            return exec(s, 0, instance, RT_BY_INSTANCE, 0, args, count, vtable_id, 1, 0);
        const EventRoutine e = find_event(s, instance_class, vtable_id);
        memcpy(event.room, &e, sizeof e);
    } catch (...) {
        return RT_FAILED;
    }
    return rt_exec_event(s, instance, instance_class, args, count, vtable_id, &event);
}

void rt_find_event(obthis* s, unsigned long instance_class, unsigned short vtable_id, RT_EVENT_ROUTINE* event)
{
    EventRoutine e = {};
    try {
        if (s && instance_class)
            e = find_event(s, instance_class, vtable_id);
    } catch (...) {
        e = {};
    }
    memcpy(event->room, &e, sizeof e);
}

long rt_exec_event(obthis* s, OB_RTINST* instance, unsigned long instance_class, rtData* args, unsigned long count,
                   unsigned short vtable_id, const RT_EVENT_ROUTINE* event)
{
    if (!s || (count && !args) || !event)
        return RT_FAILED;
    // The row rt_find_event copied into the room, read where it lies.
    const EventRoutine& e = *std::launder(reinterpret_cast<const EventRoutine*>(event->room));
    try {
        return exec_event(s, instance, instance_class, args, count, vtable_id, e);
    } catch (...) {
        return RT_FAILED;
    }
}

long rt_run_appl_event(obthis* s, OB_RTINST* object, unsigned short vtable_id)
{
    if (!s || !object)
        return 0;
    return rtRoutineExec(s, s->appl_class, object, RT_BY_CLASS_AND_INSTANCE, 0, nullptr, 0, vtable_id, 1, 0) ==
           RT_RAN;
}

// The HALT statement (with routine execution, whose close event it runs): operand 0 runs the
// application's close event first.
long QWAPI sm_halt(obthis* s, const unsigned short* ins, obthis*, OT_STACK_ENTRY*, unsigned long)
{
    if (in_server_transaction(s))
        return rt_error(s, kErrHaltInServer);
    ot_halt(s, rt_operand(ins, 1) == 0 ? 1 : 0);
    return 0;
}

extern "C" {

long QWAPI rtRoutineExec(obthis* s, unsigned long class_handle, OB_RTINST* instance, long kind, long host_call,
                         rtData* args, unsigned long count, unsigned long vtable_id, long event_flag, long match)
{
    if (!s || (count && !args))
        return RT_FAILED;
    try {
        return exec(s, class_handle, instance, kind, host_call, args, count, vtable_id, event_flag, match);
    } catch (...) {
        return RT_FAILED;
    }
}

long QWAPI rtRoutineSearch(obthis* s, unsigned long class_handle, OB_RTINST* instance, long kind, long,
                           const char* name, rtData* args, unsigned long count, long event_flag,
                           unsigned short* vtable_id)
{
    try {
        if (vtable_id)
            *vtable_id = OB_NO_INDEX;
        if (!s || !name || (count && !args))
            return 0;
        const Selected c = select_class(s, class_handle, instance, kind);
        const unsigned short vid = c.group ? find_by_args(s, c, name, args, count, event_flag) : OB_NO_INDEX;
        if (vid == OB_NO_INDEX || (event_flag == 1 && !ob_does_event_script_exist(
                                                           s, (static_cast<unsigned long>(c.class_id) << 16) |
                                                                  rt_group_id(c.group),
                                                           vid)))
            return 0;
        if (vtable_id)
            *vtable_id = vid;
        return 1;
    } catch (...) {
        return 0;
    }
}

long QWAPI rtRoutineExecByName(obthis* s, const char* name, unsigned long class_handle, OB_RTINST* instance,
                               long kind, long host_call, rtData* args, unsigned long count, long event_flag,
                               long match)
{
    try {
        if (!s || !name || (count && !args))
            return RT_FAILED;
        const Selected c = select_class(s, class_handle, instance, kind);
        const unsigned short vid = c.group ? find_by_args(s, c, name, args, count, event_flag) : OB_NO_INDEX;
        if (vid == OB_NO_INDEX) {
            raise_bad_arguments(s, name);
            return RT_BAD_ARGUMENTS;
        }
        const long result = exec(s, class_handle, instance, kind, host_call, args, count, vid, event_flag, match);
        s->host_call = 0;
        return result;
    } catch (...) {
        return RT_FAILED;
    }
}

long QWAPI rtRoutineInfo(obthis* s, unsigned long class_handle, OB_RTINST* instance, long kind, long,
                         unsigned long vtable_id, RT_ROUTINE_INFO* info)
{
    try {
        if (!s || !info)
            return 0;
        std::memset(info, 0, sizeof *info);
        alignas(qw::engine::HostRoutine) unsigned char spare[sizeof(qw::engine::HostRoutine)];
        const qw::engine::HostRoutine* row = qw::engine::cached_host_routine(
            s, class_handle_of(s, class_handle, instance, kind), static_cast<unsigned short>(vtable_id), spare);
        if (!row)
            return 0;
        const Routine r = row->routine;
        const OB_PROTO& p = *r.proto;
        const OB_CONPOOL* pool = r.group->typedefs ? r.group->typedefs->conpool : nullptr;
        const char* name = ob_proto_name(r.group, p);
        info->group_id = r.group->id;
        info->name = name && name[0] == '+' ? name + 1 : name;
        info->alias = p.alias != 0xFFFF ? ob_conpool_text(pool, p.alias) : nullptr;
        const unsigned kind_of = ob_proto_kind(p);
        info->library = kind_of == OB_IMPL_DLL || kind_of == OB_IMPL_SYSDLL ? ob_conpool_text(pool, p.library) : nullptr;
        info->ret_type = p.ret_type;
        info->is_event = ob_proto_is_event(p) ? 1 : 0;
        info->access = ob_proto_access(p);
        unsigned long count = ob_proto_arg_count(p);
        const OB_PROTO_ARG* formals = ob_proto_args(r.group, p);
        if (!formals)
            count = 0;
        if (count && ob_arg_pass_mode(formals[count - 1]) == OB_PASS_VARLIST) {
            info->varargs = 1;
            --count;
        }
        info->arg_count = count;
        if (count) {
            // The three arrays in one block, at the address of the first (which frees it).
            static_assert(sizeof(rtData) % alignof(const char*) == 0, "the names follow the values aligned");
            void* block = qwstg_alc(s->storage, count * (sizeof(rtData) + sizeof(char*) + sizeof(void*)), s->lvalue_pool);
            if (!block)
                return 0;
            info->args = static_cast<rtData*>(block);
            info->arg_names = reinterpret_cast<const char**>(info->args + count);
            info->array_descs = reinterpret_cast<const void**>(info->arg_names + count);
            unsigned long arrays = 0;
            for (unsigned long i = 0; i < count; ++i) {
                const OB_PROTO_ARG& a = formals[i];
                static constexpr unsigned short kStyle[4] = {0x00, OT_PASS_BYREF, 0x00, OT_PASS_READONLY};
                info->args[i] = {0,
                                 static_cast<unsigned short>(((a.flags & 1) ? OT_FLAG_ARRAY : 0) |
                                                             kStyle[ob_arg_pass_mode(a)] | ((a.flags & 0xF8) >> 2)),
                                 a.type};
                info->arg_names[i] = a.name != 0xFFFF ? ob_conpool_text(pool, a.name) : nullptr;
                if (a.flags & 1)
                    info->array_descs[arrays++] = pool && a.array < pool->size ? pool->data + a.array : nullptr;
            }
        }
        return 1;
    } catch (...) {
        return 0;
    }
}

void QWAPI rt_free_call_info_values(obthis* s, RT_ROUTINE_INFO* info)
{
    if (!s || !info)
        return;
    // The names and descriptions lie in the values' block.
    qwstg_fee(s->storage, info->args);
    info->args = nullptr;
    info->arg_names = nullptr;
    info->array_descs = nullptr;
}

namespace {

// The flag word of a null value of the type: stored as the type's values are.
unsigned short null_flags(const rtData& descriptor)
{
    if (descriptor.flags & OT_FLAG_ARRAY)
        return OT_FLAGS_ARRAY | OT_FLAG_NULL;
    switch (descriptor.type) {
    case OT_TYPE_INT:
    case OT_TYPE_UINT:
    case OT_TYPE_BOOL:
    case OT_TYPE_CHAR:
        return OT_FLAGS_INLINE16 | OT_FLAG_NULL;
    case OT_TYPE_LONG:
    case OT_TYPE_ULONG:
        return OT_FLAGS_INLINE32 | OT_FLAG_NULL;
    case OT_TYPE_REAL:
        return OT_FLAGS_REAL | OT_FLAG_NULL;
    default:
        return OT_FLAGS_APART | OT_FLAG_NULL;
    }
}

}  // namespace

long QWAPI rtInitializeInfoForCall(obthis* s, RT_ROUTINE_INFO* info)
{
    try {
        if (!s || !info)
            return 0;
        for (unsigned long i = 0; info->args && i < info->arg_count; ++i) {
            rtData& d = info->args[i];
            if (pass_style(d) != OT_PASS_BYREF) {
                d.flags |= OT_FLAG_NULL;
                continue;
            }
            auto* value = static_cast<OT_DATA_NODE*>(qwstg_alc(s->storage, sizeof(OT_DATA_NODE), s->lvalue_pool));
            if (!value)
                return 0;
            *value = {0, null_flags(d), d.type};
            OT_REFPAK* pack = ot_build_simple_refpak(s, value, info->group_id);
            if (!pack) {
                qwstg_fee(s->storage, value);
                return 0;
            }
            ot_node_set_ptr(&d, pack);
            d.flags = OT_PASS_BYREF;
        }
        return 1;
    } catch (...) {
        return 0;
    }
}

long QWAPI rtCleanupInfoAfterCall(obthis* s, RT_ROUTINE_INFO* info)
{
    try {
        if (!s || !info)
            return 0;
        for (unsigned long i = 0; info->args && i < info->arg_count; ++i) {
            rtData& d = info->args[i];
            auto* pack = static_cast<OT_REFPAK*>(ot_node_ptr(&d));
            if (pass_style(d) != OT_PASS_BYREF || !pack)
                continue;
            // Only a simple pack designates a node of its own (the one rtInitializeInfoForCall
            // made); a field or item pack designates the instance's own storage.
            if (pack->kind == OT_REFPAK_SIMPLE && pack->target) {
                auto* value = static_cast<OT_DATA_NODE*>(pack->target);
                if (ot_type_loc(s, value) == 1)
                    ot_free_out_node(s, value);
                qwstg_fee(s->storage, value);
                pack->target = nullptr;
            }
            ot_free_refpak(s, pack);
            d = {};
        }
        return 1;
    } catch (...) {
        return 0;
    }
}

long QWAPI rtReferenceArgCreate(obthis* s, rtData* out, const RT_REFERENCE_SOURCE* source)
{
    try {
        if (!s || !out || !source || !source->node)
            return 0;
        OT_REFPAK* pack = ot_build_simple_refpak(s, source->node, OB_NO_GROUP);
        if (!pack)
            return 0;
        *out = {0, static_cast<unsigned short>((source->flags & ~0x0040u) | OT_PASS_BYREF), source->node->type};
        ot_node_set_ptr(out, pack);
        return 1;
    } catch (...) {
        return 0;
    }
}

long QWAPI rtReferenceArgFree(obthis* s, rtData* argument)
{
    if (!s || !argument)
        return 0;
    if (pass_style(*argument) == OT_PASS_BYREF)
        ot_free_refpak(s, static_cast<OT_REFPAK*>(ot_node_ptr(argument)));
    argument->data = 0;
    return 1;
}

long QWAPI rtRoutineExecPosted(void*) { return RT_FAILED; }

long QWAPI rtRoutineCount(obthis* s, unsigned long class_handle, OB_RTINST* instance, long kind, long,
                          unsigned short* rows, unsigned short* functions, unsigned short* events)
{
    try {
        if (!s)
            return 0;
        Selected c = select_class(s, class_handle, instance, kind);
        OB_CLASS_ENTRY* e = c.group ? ob_get_class_entry(s, &c.group, &c.class_id) : nullptr;
        const OB_CLASS_RECORD* r = e ? e->record : nullptr;
        if (rows)
            *rows = r ? r->vtable_rows : 0;
        if (functions)
            *functions = r ? r->vtable_functions : 0;
        if (events)
            *events = r ? r->vtable_events : 0;
        return 1;
    } catch (...) {
        return 0;
    }
}

rtData* QWAPI rtReturnValGet(obthis* s)
{
    return s && s->returned_slot ? &s->returned_slot->node : nullptr;
}

void QWAPI rtReturnValFree(obthis* s)
{
    rtData* value = rtReturnValGet(s);
    if (!value || ot_node_is_array(value) ||
        (value->type != OT_TYPE_DOUBLE && value->type != OT_TYPE_DEC && value->type != OT_TYPE_LONGLONG))
        rtDataFree(s, value);
}

void QWAPI rtDataFree(obthis* s, rtData* value)
{
    if (s && value && ot_type_loc(s, value) == 1)
        ot_free_out_node(s, value);
}

void QWAPI rtDataCopy(obthis* s, rtData* destination, const rtData* source, long flag)
{
    if (!s || !destination || !source)
        return;
    *destination = *source;
    if (pass_style(*source) == OT_PASS_BYREF) {
        void* copy = qwstg_alc(s->storage, kRefPakBytes, s->lvalue_pool);
        if (copy && ot_node_ptr(source))
            std::memcpy(copy, ot_node_ptr(source), kRefPakBytes);
        ot_node_set_ptr(destination, copy);
        destination->flags = OT_PASS_BYREF;
    } else if ((source->flags & OT_STYLE_MASK) == OT_STYLE_FLAGS(OT_STYLE_APART)) {
        ot_copy_node_value(s, OB_NO_GROUP, destination, flag, 0, 0);
    }
}

long QWAPI rtGetClassDescrip(obthis* s, unsigned long class_handle, RT_CLASS_DESCRIP* description,
                             unsigned short* system_class)
{
    try {
        const unsigned short id = static_cast<unsigned short>(class_handle >> 16);
        if (!s || !(id & OT_CLASS_SPACE_MASK))
            return 0;
        OB_GROUP* g = rt_group_by_id(s, static_cast<unsigned short>(class_handle & 0xFFFF));
        unsigned short cid = id;
        if (ob_class_indirect(s, &g, &cid) != 1 || !g)
            return 0;
        OB_CLASS_ENTRY* e = ob_get_class_entry(s, &g, &cid);
        const char* name = ob_type_slot_name(s, g, cid);
        if (description) {
            description->name = name;
            description->flag = e && e->slot ? (e->slot->flags >> 8) & 1 : 0;
            const char* group_name = g->conpool ? ob_conpool_text(g->conpool, g->name) : nullptr;
            description->main_class = name && group_name && ob_names_equal(name, group_name) ? 1 : 0;
        }
        if (system_class) {
            OB_GROUP* sg = g;
            *system_class = ob_get_ancestor_system_class(s, &sg, cid);
        }
        return 1;
    } catch (...) {
        return 0;
    }
}

namespace {

// The level-0 end of an error still pending: reported, or dropped by a halt.
void end_pending_error(obthis* s)
{
    if (!s->pending_exception && !s->pending_error)
        return;
    if (s->halt) {
        // A halt ends the application; the error it interrupted is not reported.
        if (s->pending_error) {
            rt_free_error_struct(s, s->pending_error);
            s->pending_error = nullptr;
        }
        ob_set_pending_exception(s, nullptr);
        if (rt_hooks().terminate)
            rt_hooks().terminate(s, 1);
    } else {
        rt_unhandled_error(s);
    }
}

}  // namespace

void QWAPI rt_hit_level_0(obthis* s)
{
    if (!s)
        return;
    try {
        // The usual end of a call has no error pending and no collection due (the collection's
        // own test, made here first).
        if (s->pending_exception || s->pending_error || GetTickCount() - s->gc_last_time >= s->gc_time_limit) {
            end_pending_error(s);
            timed_collection(s);
            // The destructors the collection ran left their errors for its end.
            end_pending_error(s);
        }
        // The whole call is over: a group that went while its code ran goes now.
        ob_frames_free_kept_pools(s);
    } catch (...) {
    }
}

void rt_hit_level_0_after_destroy(obthis* s)
{
    if (!s || s->gc_collecting)
        return;
    try {
        end_pending_error(s);
        ob_frames_free_kept_pools(s);
    } catch (...) {
    }
}

long QWAPI ot_halt(obthis* s, long run_close_event)
{
    if (!s || s->close_event_nesting > 0)
        return 0;
    if (rt_hooks().terminate)
        rt_hooks().terminate(s, 1);
    if (run_close_event && s->appl_object) {
        s->halt_in_progress = 0;
        s->halt = 0;
        // The close event started here counts as running, so that a halt from inside it (or from
        // anything it calls) does not start it again.
        ++s->close_event_nesting;
        rt_run_appl_event(s, s->appl_object, OT_APPL_CLOSE_EVENT);
        --s->close_event_nesting;
        s->halt_in_progress = 1;
    }
    s->halt = 1;
    return 0;
}

}  // extern "C"
