// Posted calls: a routine call queued as a local asynchronous request of the session and run
// when the session's owner thread takes it from its queue (a script's POST, the posted invokes of
// runtime classes). The request owns copies of the arguments: values stored apart are copied,
// objects are held by counted references, and a by-reference argument becomes a reference to a
// copy of its value that the request owns, so that the routine never writes through a pack whose
// variable may be gone by the time it runs.
// Relies on routine execution and the value operations of the interpreter, and the queue.
#include "sessions/queue/request_queue.h"

#include <memory>
#include <vector>

#include "interpreter/interpreter.h"

namespace {

constexpr int kTraceRoutines = 30;
constexpr char kHoldSource[] = "rtevthnd";
constexpr long kHoldLine = 2379;

class OB_POSTED_CALL_INFO final : public OB_REQUEST {
public:
    OB_POSTED_CALL_INFO(obthis* s, const RT_POSTED_CALL& call) : session_(s), call_(call)
    {
        call_.args = nullptr;
        if (call.kind != RT_BY_CLASS && call.instance) {
            held_ = call.instance;
            ob_insert_inst_ref_dbg(s, held_, &held_, kHoldSource, kHoldLine);
        }
        args_.resize(call.count);
        targets_.resize(call.count);
        for (unsigned long i = 0; i < call.count; ++i)
            take_argument(call.args[i], i);
    }
    ~OB_POSTED_CALL_INFO() override { release(false); }

    long __stdcall execute(obthis* s) override
    {
        const long saved = s->posted_call;
        s->posted_call = 1;
        rt_trace(s, kTraceRoutines, "Starting posted function or event\n");
        long result = RT_NOTHING_RAN;
        if (call_.kind == RT_BY_CLASS || held_)
            result = rtRoutineExec(s, call_.class_handle, held_, call_.kind, call_.host_call,
                                   args_.empty() ? nullptr : args_.data(), call_.count, call_.vtable_id,
                                   call_.event_flag, call_.match);
        release(true);
        if (rtReturnValGet(s))
            rtReturnValFree(s);
        s->posted_call = saved;
        return result == RT_FAILED ? OB_E_FAIL : 0;
    }
    // What the arguments hold, marked for a collection while the call waits in the queue: an
    // object argument is also held by its counted reference, the objects of an array only so.
    void mark(obthis* s)
    {
        if (released_)
            return;
        for (size_t i = 0; i < args_.size(); ++i)
            ob_mark_value_references(s, targets_[i] ? targets_[i].get() : &args_[i]);
    }

    long __stdcall abort(obthis*) override { return 0; }
    long __stdcall cancel(obthis*) override { return 0; }
    long __stdcall is_synchronous() override { return 0; }
    long __stdcall is_local() override { return 1; }
    long __stdcall is_reply() override { return 0; }

private:
    // The request's own copy of one argument.
    void take_argument(const OT_DATA_NODE& given, unsigned long i)
    {
        OT_DATA_NODE value = given;
        unsigned short group_id = OB_NO_GROUP;
        const bool by_reference = ot_node_is_byref(&given);
        if (by_reference) {
            auto* pack = static_cast<OT_REFPAK*>(ot_node_ptr(&given));
            const OT_DATA_NODE* target = pack ? ot_refpak_target(session_, pack) : nullptr;
            value = target ? *target : OT_DATA_NODE{0, OT_FLAGS_NULL_APART, given.type};
            value.flags &= ~(OT_PASS_MASK | OT_FLAG_BORROWED);
            group_id = pack ? pack->group_id : OB_NO_GROUP;
        }
        OT_DATA_NODE& own = by_reference ? *(targets_[i] = std::make_unique<OT_DATA_NODE>(value)) : args_[i];
        if (!by_reference)
            own = value;
        const unsigned short pass = own.flags & OT_PASS_MASK;
        own.flags &= ~(OT_PASS_MASK | OT_FLAG_BORROWED);
        if (ot_type_loc(session_, &own) == 1)
            ot_copy_node_value(session_, group_id, &own, 1, 0, 0);
        own.flags |= pass;
        // An object is held until the call has run.
        if (ot_type_is_class(own.type) && !ot_node_is_array(&own) && ot_node_ptr(&own) &&
            !(own.flags & OT_FLAG_ENUM))
            ob_insert_inst_ref_dbg(session_, static_cast<OB_RTINST*>(ot_node_ptr(&own)), &own.data, kHoldSource,
                                   kHoldLine);
        if (by_reference) {
            OT_REFPAK* pack = ot_build_simple_refpak(session_, targets_[i].get(), group_id);
            args_[i] = {reinterpret_cast<unsigned long>(pack), OT_PASS_BYREF, given.type};
        }
    }

    // An object loses the request's hold; other data is freed unless the call consumed it (a
    // value passed by value belongs to the routine once it ran).
    void release_value(OT_DATA_NODE& n, bool consumed)
    {
        const bool by_value = (n.flags & OT_PASS_MASK) == 0;
        if (ot_type_is_class(n.type) && !ot_node_is_array(&n) && ot_node_ptr(&n) && !(n.flags & OT_FLAG_ENUM))
            ob_clear_instance_ref_no_del(session_, &n.data);
        else if (consumed && by_value)
            ;
        else if (ot_node_is_array(&n))
            ot_free_array(session_, &n);
        else if (ot_type_loc(session_, &n) == 1)
            ot_free_out_node(session_, &n);
        n = {0, OT_FLAGS_NULL_APART, OT_TYPE_VOID};
    }

    void release(bool consumed)
    {
        if (released_)
            return;
        released_ = true;
        for (size_t i = 0; i < args_.size(); ++i) {
            if (targets_[i]) {
                ot_free_refpak(session_, static_cast<OT_REFPAK*>(ot_node_ptr(&args_[i])));
                release_value(*targets_[i], false);
            } else {
                release_value(args_[i], consumed);
            }
        }
        if (held_)
            ob_clear_instance_ref(session_, &held_);
    }

    obthis* session_;
    RT_POSTED_CALL call_;
    OB_RTINST* held_ = nullptr;
    std::vector<OT_DATA_NODE> args_;
    std::vector<std::unique_ptr<OT_DATA_NODE>> targets_;  // what by-reference arguments designate
    bool released_ = false;
};

}  // namespace

extern "C" void QWAPI ob_mark_posted_calls(obthis* s)
{
    if (!s || !s->request_queue)
        return;
    s->request_queue->visit_local(
        [](OB_REQUEST* request, void* session) {
            if (auto* call = dynamic_cast<OB_POSTED_CALL_INFO*>(request))
                call->mark(static_cast<obthis*>(session));
        },
        s);
}

extern "C" long QWAPI ob_post_routine_call(obthis* s, const RT_POSTED_CALL* call)
{
    if (!s || !call || (call->count && !call->args))
        return OB_E_FAIL;
    try {
        auto* request = new OB_POSTED_CALL_INFO(s, *call);
        request->AddRef();
        const long result = ob_add_request(s, request);
        request->Release();  // the queue holds its own reference when it took the request
        return result;
    } catch (...) {
        return OB_E_FAIL;
    }
}
