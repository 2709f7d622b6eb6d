/* Inside the engine: the road of a call whose class has found the routine of the vtable row
 * already (the invoke operations of a runtime class), so that routine execution does not search
 * the class's tables for it a second time, and the session's cache of what calls resolved. */
#ifndef QW_INTERPRETER_ENGINE_CALL_ROAD_H
#define QW_INTERPRETER_ENGINE_CALL_ROAD_H

#include "interpreter/interpreter.h"
#include "interpreter/calls/instance_switch.h"
#include "objects/types/call_frames.h"

#include <cstring>

namespace qw::engine {

/* rt_execute_pcode of the session's running block, that of a routine frame just opened (its
 * counter 0): the same run and answers, without saving and restoring the session's counter and
 * block, which the frame's close gives back. */
unsigned long execute_opened(obthis* s, OB_CLASS_ENTRY* class_entry);

/* The open, the run and the close of an event's routine frame in one, where the routine is a leaf
 * that nothing watches (see the engine): true with the routine run and the session left as those
 * three leave it, false with nothing changed. `args`: the event's `count` plain values. */
bool run_event_leaf(obthis* s, OB_GROUP* group, const OB_CLASS_ENTRY* entry, const OB_MODULE_ROUTINE& found,
                    const OT_DATA_NODE* args, unsigned long count);
/* Whether the routine's code is made only of what an event leaf runs, so that its events try that
 * road (which asks everything again as it runs): read when an event's routine is found. */
bool may_run_as_event_leaf(const OB_ROUTINE_REC* record);

/* The prototype of a vtable row and its defining class. */
struct FoundRoutine {
    OB_GROUP* group = nullptr;  // the defining class's
    unsigned short class_id = OT_NO_CLASS;
    OB_CLASS_ENTRY* entry = nullptr;
    unsigned short proto_index = OB_NO_INDEX;
    OB_PROTO* proto = nullptr;  // the row's own prototype record where the class keeps one
    signed char global_function = -1;  // whether the class is a global function's; -1: not known
    OB_MODULE_ROUTINE module = {nullptr, OB_NO_INDEX};  // the routine record the prototype names
};

/* A row of the session's call cache: the routine of a runtime class's vtable row, and what a call
 * reads from its prototype (the parameters without a trailing variable list). */
struct CachedRoutine {
    const OB_GROUP* group;
    unsigned short class_id;
    unsigned short vtable_id;
    unsigned long epoch;
    FoundRoutine routine;
    unsigned long declared;
    bool varargs;
    bool event;
};

/* find_routine's answer for the class (group and id) and the vtable row, with what a call reads
 * from the prototype, from the session's cache while the class tables stand as they stood when it
 * was looked up (`spare` where the session has no room for the cache); null when the row names
 * none. The row is the cache's: take what the call needs from it before anything else runs. */
const CachedRoutine* cached_routine(obthis* s, OB_GROUP* group, unsigned short class_id, unsigned short vtable_id,
                                   CachedRoutine& spare);

/* What a host's call of a vtable row reads of the routine the class's tables name for it, the
 * class given as a class handle (its group's id and its class id). */
struct HostRoutine {
    unsigned long epoch;
    unsigned long handle;
    unsigned short vtable_id;
    FoundRoutine routine;  // group null: no row held
    const OB_PROTO_ARG* formals;
    unsigned long formal_count;
};

/* The routine of the vtable row of the class with the handle (find_routine's answer for the
 * class's group and id), with its formal parameters, from the same cache while the class tables
 * stand (a row made in `spare`, uninitialised room for one, where the session has no room for the
 * cache); null when the row names none. */
const HostRoutine* cached_host_routine(obthis* s, unsigned long handle, unsigned short vtable_id, void* spare);

/* The runtime class of the class a call names in the group (indirect classes followed), from the
 * same cache; null when there is none. */
OB_RUNTIME_CLASS* cached_runtime_class(obthis* s, OB_GROUP* group, unsigned short class_id);

/* Whether the class is a global function's: the one routine of a class made from the system's
 * function object, whose frame says so (kind 0) so that its error texts name no object. */
bool global_function_class(obthis* s, OB_GROUP* g, unsigned short class_id);

/* The routine of the vtable row of the class (group and id), or false. */
bool find_routine(obthis* s, OB_GROUP* group, unsigned short class_id, unsigned short vtable_id, FoundRoutine& r);

/* rtRoutineExec of the routine found for the row of the class that `class_handle` and `kind`
 * select. */
long exec_found(obthis* s, unsigned long class_handle, OB_RTINST* instance, long kind, long host_call, rtData* args,
                unsigned long count, unsigned short vtable_id, long event_flag, long match, const FoundRoutine& r);

/* The formal parameters of the routine found (null for none or none readable), and whether the
 * values fit them as given: one plain value of the parameter's own type for each (any value for
 * a parameter of type any), arrays for arrays, as many as there are. */
const OB_PROTO_ARG* formals_of(const FoundRoutine& r);
inline bool fits_as_given(const OB_PROTO_ARG* formals, unsigned long formal_count, const rtData* args,
                          unsigned long count)
{
    if (formal_count != count || (count && !formals))
        return false;
    for (unsigned long i = 0; i < count; ++i) {
        const OB_PROTO_ARG& f = formals[i];
        const bool array = (f.flags & 1) != 0;
        if (ob_arg_pass_mode(f) != OB_PASS_VALUE || (args[i].flags & OT_PASS_MASK) != 0 ||
            array != ot_node_is_array(&args[i]) || (f.type != args[i].type && (f.type != OT_TYPE_ANY || array)))
            return false;
    }
    return true;
}

/* True when a call of the script routine found needs nothing of exec's preparation: the session
 * runs p-code, the routine has a script, and the arguments fit the parameters as given (one plain
 * value of the parameter's own type for each by-value parameter, arrays for arrays, no more). */
bool runs_as_given(const obthis* s, const FoundRoutine& r, const rtData* args, unsigned long count);

/* What rtRoutineExec does for such a call (not an event's, argument matching asked for): the
 * routine run with the values, handed over to it, in a frame of its own; the values freed when
 * it did not run. `args` is the call's own working copy, which the routine's frame may change. */
long exec_as_given(obthis* s, unsigned long class_handle, OB_RTINST* instance, rtData* args, unsigned long count,
                   unsigned short vtable_id, const FoundRoutine& r);

/* The most arguments a switched call takes as given (held in a fixed array on the C++ stack). */
inline constexpr unsigned long kFewArguments = 8;

/* What a call instruction resolved the last time it ran in the session, while the class tables
 * stand as they stood then: the runtime class, the routine of the row, and what the switched road
 * asks of it each time (its formal parameters, whether it is a script routine that has code). */
struct CallSite {
    const unsigned short* ins;
    unsigned long words[2];  // the instruction's opcode and first three operands, as resolved: code
                             // freed and made again at the same place is another call
    const void* key;        // the current group (an event call), the class entry (a class call) or the
                            // object's runtime class (a dot call, key_group the current group's id)
    unsigned short key_group;
    unsigned short entry_class;  // the routine's class entry's id
    unsigned short vtable_id;    // the row called (a dot call's from its descriptor)
    unsigned long epoch;
    OB_RUNTIME_CLASS* cls;
    unsigned long class_handle;  // the runtime class's, read here with the rest of the site
    CachedRoutine row;
    const OB_PROTO_ARG* formals;
    unsigned long formal_count;
    bool script;
    bool takes;  // the instruction's call may take the switched road: a script routine that is
                 // not an event, given as many arguments as it declares, each parameter by value
    // fits_as_given for each argument as one compare: the argument's flags and type as one word
    // (the type in the high half), masked, against what the parameter takes.
    unsigned long arg_mask[kFewArguments];
    unsigned long arg_want[kFewArguments];
    // The routine's block whose decoded form was found to be no leaf (see the engine's leaf
    // call), so that its calls do not try again while the record runs that block.
    const OB_PCODE_BLK* not_leaf;
    // The object a dot call last called through (whose class the key is, whatever the instruction)
    // and the count of instances freed when it did (ob_rtinst_frees); null once another filled it.
    const OB_RTINST* object;
    unsigned long object_frees;
};

/* The argument masks of a site whose parameters are all by value (as fits_as_given reads them);
 * false where some parameter is not, or where there are more than the site holds. */
inline bool fill_argument_shapes(CallSite& site)
{
    if (site.formal_count > kFewArguments || (site.formal_count && !site.formals))
        return false;
    for (unsigned long i = 0; i < site.formal_count; ++i) {
        const OB_PROTO_ARG& f = site.formals[i];
        if (ob_arg_pass_mode(f) != OB_PASS_VALUE)
            return false;
        const bool array = (f.flags & 1) != 0;
        const bool any_type = f.type == OT_TYPE_ANY && !array;
        site.arg_mask[i] = OT_PASS_MASK | OT_FLAG_ARRAY | (any_type ? 0ul : 0xFFFF0000ul);
        site.arg_want[i] = (array ? OT_FLAG_ARRAY : 0ul) | (any_type ? 0ul : static_cast<unsigned long>(f.type) << 16);
    }
    return true;
}

/* The sites of the session's cache, which lie at its address, the cache made if the session has
 * none yet; null where it has no room for it. */
inline constexpr unsigned kCallSiteRows = 64;  // a power of two
CallSite* make_call_sites(obthis* s);

/* The session's row for the instruction (it may hold another instruction's, or none: check `ins`,
 * its words, the keys and the epoch); null where the session has no room for the cache. */
inline CallSite* call_site_row(obthis* s, const unsigned short* ins)
{
    CallSite* sites = s->call_cache ? static_cast<CallSite*>(s->call_cache) : make_call_sites(s);
    if (!sites)
        return nullptr;
    const auto key = reinterpret_cast<uintptr_t>(ins) >> 1;
    return &sites[(key ^ (key >> 6)) & (kCallSiteRows - 1)];
}

/* What the layers of a script-to-script call switched inside the engine keep while the called
 * routine runs in the caller's activation: what exec_as_given, the dispatch and the script run
 * saved and restore, and the hold on the instance (whose slot is `held`: the record must not
 * move while the call lasts). */
struct SwitchedCall {
    OB_RTINST* held;
    OB_RTINST* instance;
    unsigned long class_handle;
    OB_GROUP* saved_group;
    long saved_host;
    long saved_halt;
    unsigned short saved_group_id;
    unsigned short vtable_id;
    bool object_call;  // a dot call: the object's invoke raises no error over a pending exception
};

/* How a call instruction went on the switched road. */
enum class SwitchStep {
    Declined,  // nothing done: the instruction's handler makes the call
    Entered,   // the routine's frame is open and s->pcode its block: run it, then leave_script_call
    Done,      // the call ended without running the routine (`last` holds the handler's answer)
    Leaf,      // the routine ran as a leaf, without its layers: the result entry holds its value
};

/* The site of the instruction resolved again for the keys and the epoch (into `own`, room for a
 * CallSite, where `site` is null: the session has no room for the cache); null where the call is
 * not one for the switched road. */
CallSite* refill_call_site(obthis* s, const unsigned short* ins, const void* key, unsigned short key_group,
                           unsigned long epoch, CallSite* site, void* own);

/* The end of a plain call switched inside the engine, from its routine execution result: the
 * invoke's answer for it, the error the instruction raises for a failed one (for a dot call, as
 * the object's invoke raises it: not over a pending exception), the value returned taken into the
 * result entry. The handler's answer. */
long finish_switched_invoke(obthis* s, long ran, OT_STACK_ENTRY* result, bool object_call);

/* The hold a switched call takes on its instance is the invoke's. */
inline constexpr char kHoldSource[] = "obrtcls";

/* A value handed over to a call that nobody took: freed unless it designates data it borrows. */
inline void free_value(obthis* s, OT_DATA_NODE& n)
{
    if (ot_type_loc(s, &n) == 1 && !(n.flags & OT_FLAG_BORROWED))
        ot_free_out_node(s, &n);
}

/* The routine-entry (1) and -exit (2) records of the trace-event file, where its options ask for
 * routine events. */
[[gnu::always_inline]] inline void trace_event_record(obthis* s, long sub_kind, unsigned long handle, unsigned long vtable_id,
                               OB_RTINST* instance)
{
    if (rt_trace_event_wanted(s, RT_TRACE_ROUTINES) && rt_hooks().trace_event)
        rt_hooks().trace_event(s, RT_ACTIVITY_ROUTINE, sub_kind, handle, vtable_id,
                               reinterpret_cast<unsigned long>(instance));
}

/* rt_lower_call_depth. `not_due`: the caller has just found the timed collection not due (its
 * clock read once for both tests). */
[[gnu::always_inline]] inline void lower_call_depth(obthis* s, bool not_due = false)
{
    if (s->call_depth <= 0)
        return;
    --s->call_depth;
    const long level = s->levels && s->level_count ? s->levels[s->level_count - 1].call_depth : 0;
    // rt_hit_level_0's own tests first: most returns have no error pending, no collection due and
    // no pool kept, and nothing to do there.
    if ((s->call_depth == 0 || s->call_depth == level) &&
        (s->pending_exception || s->pending_error ||
         (!not_due && GetTickCount() - s->gc_last_time >= s->gc_time_limit) ||
         qw::frames::kept_pool_count.load(std::memory_order_relaxed)))
        rt_hit_level_0(s);
}

/* The dispatch's end: at the outermost call the value stack is cut (its entries are temporaries)
 * and the timed collection runs (not after a script routine's constructor or destructor), the
 * current instance is the caller's again, and the depth falls. `one_clock`: the collection found
 * not due here is not asked again of a second reading of the clock when the depth falls to 0 (the
 * entries from outside, whose calls end at depth 0). */
template <bool one_clock = false>
[[gnu::always_inline]] inline void end_dispatch(obthis* s, unsigned long handle, OB_RTINST* instance, unsigned short vtable_id, bool script)
{
    bool not_due = false;
    if (s->call_depth == 1 || s->call_depth == 0) {
        if (s->stack_base)
            s->stack_top = s->stack_base;
        // The collection's own test of whether one is due, made here first.
        if (!(script && vtable_id <= 1)) {
            if (GetTickCount() - s->gc_last_time >= s->gc_time_limit)
                ob_run_garbage_collection(s, 0);
            else
                not_due = one_clock;
        }
    }
    qw::calls::leave_rtinst(s);
    // The exit's record may halt the session (its hook, through rt_external_halt), whose unwind
    // leaves from here: the depth falls on that road too.
    struct Lower {
        obthis* s;
        bool not_due;
        [[gnu::always_inline]] ~Lower() { lower_call_depth(s, not_due); }
    } lower{s, not_due};
    trace_event_record(s, 2, handle, vtable_id, instance);
}

/* The script run's part of the two above: the hold, exec_as_given's saved flags, the dispatch's
 * depth and current instance, the routine instance opened and the current group set. False when
 * no routine instance opened: the call is then over and `result` its routine execution result. */
[[gnu::always_inline]] inline bool open_script_call(obthis* s, unsigned long class_handle, OB_RTINST* instance, rtData* args, unsigned long count,
                      unsigned short vtable_id, const FoundRoutine& r, SwitchedCall& call, long& result)
{
    // The invoke's hold on the instance, then exec_as_given's flags.
    call.held = instance;
    if (instance)
        ob_insert_inst_ref_dbg(s, instance, &call.held, kHoldSource, __LINE__);
    call.instance = instance;
    call.class_handle = class_handle;
    call.vtable_id = vtable_id;
    call.object_call = false;
    call.saved_host = s->host_call;
    call.saved_halt = s->halt;
    s->host_call = 0;
    s->halt = 0;
    // The dispatch's entry and run_script's up to the engine; no trace wants the call, the entry's
    // trace-event record none either (the caller has asked).
    ++s->call_depth;
    qw::calls::enter_rtinst(s, instance);
    for (unsigned long i = 0; i < count; ++i)
        if ((args[i].flags & OT_FLAG_BORROWED) && !ot_node_is_byref(&args[i]))
            ot_copy_node_value(s, r.group ? r.group->id : OB_NO_GROUP, &args[i], 1, 0, 0);
    const bool global_function =
        r.global_function >= 0 ? r.global_function == 1 : global_function_class(s, r.group, r.class_id);
    // `r` may be a row of the session's cache, which what the open runs could refill.
    OB_GROUP* const group = r.group;
    if (!qw::frames::open_found(s, group, r.entry, r.proto->module_id, r.module, count ? args : nullptr, count,
                                global_function ? 0 : 1)) {
        result = RT_NOTHING_RAN;
        end_dispatch(s, class_handle, instance, vtable_id, true);
        s->host_call = call.saved_host;
        if (!s->halt)
            s->halt = call.saved_halt;
        for (unsigned long i = 0; i < count; ++i)
            free_value(s, args[i]);
        if (call.held)
            ob_clear_instance_ref_no_del(s, &call.held);
        return false;
    }
    call.saved_group = s->current_group;
    call.saved_group_id = s->current_group_id;
    s->current_group = group;
    s->current_group_id = group ? group->id : OB_NO_GROUP;
    return true;
}

/* Closes what open_script_call opened, in the order the layers do: the routine execution result. */
[[gnu::always_inline]] inline long close_script_call(obthis* s, SwitchedCall& call, unsigned long exec_result)
{
    s->current_group = call.saved_group;
    s->current_group_id = call.saved_group_id;
    qw::frames::close_frame(s);
    const long result = static_cast<long>(exec_result) < 0 ? RT_FAILED : RT_RAN;
    // The saved flags come back and the hold goes however the dispatch's end ends: a halt's unwind
    // from its exit record must not leave the hold in the call's record, which goes with the call.
    struct Restore {
        obthis* s;
        SwitchedCall& call;
        [[gnu::always_inline]] ~Restore()
        {
            s->host_call = call.saved_host;
            if (!s->halt)
                s->halt = call.saved_halt;
            if (call.held)
                ob_clear_instance_ref_no_del(s, &call.held);
        }
    } restore{s, call};
    end_dispatch(s, call.class_handle, call.instance, call.vtable_id, true);
    return result;
}

/* A call instruction found for the switched road (find_script_call): its site's row, the
 * instance it calls, where its arguments lie on the value stack, whether it is a dot call, and
 * room for a row of the call's own where the session has no room for the cache. */
struct ScriptCall {
    CallSite* site;
    OB_RTINST* instance;
    const OT_STACK_ENTRY* first;  // the first argument's entry
    unsigned long argc;
    bool dot;
    alignas(CallSite) unsigned char own[sizeof(CallSite)];
};

/* SM_EVENTCALL, SM_CLASS_CALL of the plain rule not posted, or SM_DOTFUNCCALL by compiled index on a
 * local object of the session (not posted, not optional, the object's class found at run time, no
 * late binding), when the call takes the road of exec_as_given (a script routine, not an event, its
 * few arguments as the parameters take them) in a session running p-code: everything the
 * instruction's handler does before its invoke, the call found into `call` (false: nothing done,
 * the instruction's handler makes the call). The caller has checked that no debugger wants to see
 * the call, and written the session's pc (past the instruction) and stack top. The session's stack
 * top is then below the call's class entry (a class call), its arguments still in place beneath it.
 * Inline in the engine's loop, the resolving of a site it has not met out of its way; no record
 * is copied whole, so that the loop's frame needs no realignment for vector moves. */
[[gnu::always_inline]] inline bool find_script_call(obthis* s, const unsigned short* ins, ScriptCall& call)
{
    constexpr unsigned kPostedCall = 0x1;
    try {
        // The class, the instance and where the arguments lie, as the instruction's handler finds
        // them; a class call's class entry lies above its arguments, a dot call's object below.
        const bool dot = *ins == SM_DOTFUNCCALL;
        const unsigned long argc = rt_operand(ins, dot ? 3 : 2);
        OT_STACK_ENTRY* const top = s->stack_top;
        // The stack's depth in bytes (no division by the entry's size on the way of every call).
        const unsigned long depth = s->stack_base ? static_cast<unsigned long>(reinterpret_cast<uintptr_t>(top) -
                                                                             reinterpret_cast<uintptr_t>(s->stack_base))
                                                  : 0;
        const void* key = s->current_group;
        unsigned short key_group = 0;
        OB_RTINST* instance = nullptr;
        unsigned long above = 0, below = 0;
        CallSite* site = call_site_row(s, ins);
        // A dot call's count of instances freed, read before anything the call runs: a free after
        // it moves the count past the one the row keeps, and the class is asked for again.
        unsigned long frees = 0;
        if (*ins == SM_EVENTCALL) {
            instance = s->instance;
        } else if (dot) {
            below = 1;
            if (rt_operand(ins, 4) != 0 || s->late_binding || depth < (argc + 1) * sizeof(OT_STACK_ENTRY))
                return false;
            const OT_DATA_NODE& object = top[-static_cast<long>(argc) - 1].node;
            instance = ot_node_is_null(&object) ? nullptr : static_cast<OB_RTINST*>(ot_node_ptr(&object));
            if (!instance)
                return false;
            // The object the row last called through, while no instance has been freed since: its
            // class is the key still (an object keeps its class and session for its life), as the
            // hook row gave it for the object then. Any other object's class the hook row gives.
            frees = ob_rtinst_frees();
            if (site && site->object == instance && site->object_frees == frees) {
                key = site->key;
            } else {
                const auto local_object_class = rt_hooks().local_object_class;
                if (!local_object_class || !(key = local_object_class(s, instance)))
                    return false;
            }
            key_group = s->current_group_id;
        } else {
            if ((rt_operand(ins, 3) & kPostedCall) || depth == 0)
                return false;
            key = ot_node_ptr(&top[-1].node);
            key_group = top[-1].group_id;
            if (!key)
                return false;
            above = 1;
        }
        if (s->machine_code == 1 || argc > kFewArguments || depth < (argc + above + below) * sizeof(OT_STACK_ENTRY))
            return false;
        const unsigned long epoch = ob_class_tables_epoch();
        unsigned long words[2];
        memcpy(&words[0], ins, sizeof words[0]);
        memcpy(&words[1], ins + 2, sizeof words[1]);
        if (!site || !(site->ins == ins && site->words[0] == words[0] && site->words[1] == words[1] &&
                       site->key == key && site->key_group == key_group && site->epoch == epoch))
            if (!(site = refill_call_site(s, ins, key, key_group, epoch, site, call.own)))
                return false;
        if (dot && (site->object != instance || site->object_frees != frees)) {
            site->object = instance;
            site->object_frees = frees;
        }
        if (!site->takes)
            return false;
        // The arguments as the parameters take them (fits_as_given, one compare each).
        const OT_STACK_ENTRY* first = top - above - argc;
        for (unsigned long i = 0; i < argc; ++i) {
            unsigned long shape;
            memcpy(&shape, &first[i].node.flags, sizeof shape);
            if ((shape & site->arg_mask[i]) != site->arg_want[i])
                return false;
        }
        // Taken: what the handler did before the invoke. The site's row may be refilled by the
        // calls the routine makes, none of which runs before the routine's frame is open.
        s->stack_top = top - above;
        s->status = 0;
        call.site = site;
        call.instance = instance;
        call.first = first;
        call.argc = argc;
        call.dot = dot;
        return true;
    } catch (...) {
        return false;
    }
}

/* The call found by find_script_call, where it does not run as a leaf (see the engine's leaf
 * call): its layers opened up to the routine's run. `make_call()` gives the record of the call's
 * layers, where they are opened. */
template <class MakeCall>
[[gnu::always_inline]] inline SwitchStep open_found_call(obthis* s, const ScriptCall& found, MakeCall&& make_call,
                                                         OT_STACK_ENTRY* result, long& last)
{
    try {
        // The arguments handed over to the routine, a working copy its frame may change.
        OT_DATA_NODE few[kFewArguments];
        for (unsigned long i = 0; i < found.argc; ++i) {
            few[i].data = found.first[i].node.data;
            few[i].flags = found.first[i].node.flags;
            few[i].type = found.first[i].node.type;
        }
        const CallSite& site = *found.site;
        const FoundRoutine& r = site.row.routine;
        long ran = RT_RAN;
        const unsigned short vtable_id = site.vtable_id;
        SwitchedCall& call = make_call();
        if (open_script_call(s, site.class_handle, found.instance, found.argc ? few : nullptr, found.argc, vtable_id, r,
                             call, ran)) {
            call.object_call = found.dot;
            return SwitchStep::Entered;
        }
        last = finish_switched_invoke(s, ran, result, found.dot);
        return SwitchStep::Done;
    } catch (...) {
        return SwitchStep::Declined;
    }
}

/* The rest of the instruction once the routine's run answered `exec_result` (rt_execute_pcode's
 * answer): the layers closed in order, the caller's error for a failed routine, the returned
 * value taken into the result entry. The handler's answer. */
[[gnu::always_inline]] inline long leave_script_call(obthis* s, SwitchedCall& call, unsigned long exec_result,
                                                     OT_STACK_ENTRY* result)
{
    long ran = RT_FAILED;
    try {
        ran = close_script_call(s, call, exec_result);
    } catch (...) {
        // A halt unwinding from the exit's trace record, the call's layers ended on its way: the
        // call failed, and the halt flag ends its caller.
    }
    // A value its node holds, returned by a routine that ran: the plain rule's take, inline (the
    // slot's node becomes the result entry's own). A real, which may be the overflow mark, and
    // everything else go the whole way.
    OT_RETURN_VAL* const slot = s->returned_slot;
    if (ran == RT_RAN && slot && s->value_returned) {
        const OT_DATA_NODE n = slot->node;
        if (n.type != OT_TYPE_REAL && !ot_node_is_array(&n) && ot_node_style(&n) != OT_STYLE_APART) {
            result->node = n;
            result->group_id = slot->group_id;
            result->lvalue = OT_ENTRY_TEMPORARY;
            s->value_returned = 0;
            slot->node.data = 0;
            return 1;
        }
    }
    return finish_switched_invoke(s, ran, result, call.object_call);
}

}  // namespace qw::engine

#endif
