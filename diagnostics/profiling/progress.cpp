// The progress notifier: the event looked up once by name on the object's class, then run through
// the interpreter's routine call with two long arguments.
// Relies on the routine search, rtRoutineExec and the instances' reference records.
#include "diagnostics/profiling/progress.h"

#include "diagnostics/ide/ide.h"
#include "foundation/foundation.h"
#include "interpreter/interpreter.h"

namespace {
// Label stored with the object's reference when set_up registers it, together with the source
// line.
constexpr const char* kReferenceSource = "obprof";
// Any percent above 100 makes step return true before it counts; this value is what reset leaves
// behind.
constexpr long kNeverFires = 101;

OT_DATA_NODE long_node(unsigned long v) { return {v, OT_FLAGS_INLINE32, OT_TYPE_LONG}; }
}  // namespace

// Works on locals and fills the members only after the event has passed every check, so a failed
// call leaves the notifier in its reset state, in which step answers true and fires nothing.
OB_TRACE_RESULT TraceProgress::set_up(obthis* s, unsigned long total, OB_RTINST* object, const char* event,
                                      long percent)
{
    // Runs before the checks, so the object of an earlier set_up is released even when this call
    // fails.
    reset();
    if (!s || !object || !event)
        return OB_TRACE_BAD_PROGRESS;
    // 0xFFFF means no routine: a lookup that reports success but leaves this value counts as not
    // found.
    unsigned short vtable_id = 0xFFFF;
    unsigned long matches = 0, arg_count = 0;
    long is_event = 0, varlist = 0;
    unsigned short* arg_types = nullptr;
    if (ob_lookup_routine_by_name(s, object, event, &vtable_id, &matches, &is_event, &arg_count, &arg_types,
                                  &varlist) < 0 ||
        vtable_id == 0xFFFF)
        return OB_TRACE_BAD_PROGRESS;
    // The argument types have to be judged here, before the array that holds them is freed.
    bool fits = arg_count == 2 && arg_types && arg_types[0] == OT_TYPE_LONG && arg_types[1] == OT_TYPE_LONG;
    if (arg_types)
        QwHeap_free(arg_types);
    const unsigned long handle = ob_get_obinst_class_hndl(s, object);
    RT_ROUTINE_INFO info = {};
    if (fits && rtRoutineInfo(s, handle, object, RT_BY_INSTANCE, 0, vtable_id, &info) != 0) {
        // The return type is copied into the flag before the call info's values are released.
        fits = info.ret_type == OT_TYPE_BOOL;
        rt_free_call_info_values(s, &info);
    } else {
        fits = false;
    }
    if (!fits)
        return OB_TRACE_BAD_PROGRESS_EVENT;
    session_ = s;
    total_ = total;
    percent_ = percent;
    // Widened to 64 bits first, since total * 100 can pass 32 bits. A total of 250 at 10 percent
    // gives 25; a total of 5 at 10 percent gives 0, and then only the final count fires.
    interval_ = static_cast<unsigned long>(static_cast<unsigned long long>(total) * (percent > 100 ? 0 : percent) /
                                           100);
    event_ = vtable_id;
    is_event_ = is_event ? 1 : 0;
    object_ = object;
    // The address of the member is registered, not just the object; reset passes the same address
    // to give the reference back.
    ob_insert_inst_ref_dbg(s, object, &object_, kReferenceSource, __LINE__);
    return OB_TRACE_OK;
}

bool TraceProgress::step(unsigned long n)
{
    if (!total_ || percent_ > 100 || !object_)
        return true;
    // Held at the total: 240 of 250 plus 20 becomes 250, which also makes the last call fire.
    current_ = current_ + n > total_ ? total_ : current_ + n;
    // Percent 0 fires on each call. The zero test must precede the modulo, because a small total
    // gives interval 0.
    const bool fire = percent_ == 0 || (interval_ != 0 && current_ % interval_ == 0) || current_ == total_;
    if (!fire)
        return true;
    OT_DATA_NODE args[2] = {long_node(current_), long_node(total_)};
    const unsigned long handle = ob_get_obinst_class_hndl(session_, object_);
    const long ran = rtRoutineExec(session_, handle, object_, RT_BY_INSTANCE, 0, args, 2, event_, is_event_, 0);
    // No return value is fetched for a call that did not run.
    if (ran != RT_RAN)
        return ran == RT_NOTHING_RAN;
    rtData* answer = rtReturnValGet(session_);
    // A boolean is a 16-bit value: the rest of the word is whatever the slot held before.
    const bool go_on = answer && !ot_node_is_null(answer) ? ot_get_uint_value(session_, answer) != 0 : true;
    // Freed after the answer has been read out of it; a missing or null answer has already been
    // taken as true.
    rtReturnValFree(session_);
    return go_on;
}

void TraceProgress::reset()
{
    // Needs session_, so it comes before the members are cleared. The destructor also gets here,
    // and a second reset finds object_ null and skips it.
    if (object_)
        ob_clear_instance_ref_no_del(session_, &object_);
    object_ = nullptr;
    session_ = nullptr;
    current_ = total_ = interval_ = 0;
    percent_ = kNeverFires;
    event_ = 0;
    is_event_ = 0;
}
