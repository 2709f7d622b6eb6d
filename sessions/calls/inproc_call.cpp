// The in-process call and its factory: a call message from one session of the process to another.
// It is filled and ended on the calling thread (the arguments packed into the target session),
// executed on the target's thread (arguments unpacked, the result or error packed back, the reply
// posted), then read on the calling thread again (result unpacked, by-reference values written
// back). The queues order the three steps; the reply-done flag is set before the reply goes.
// Relies on the value packing of this folder, session objects with their handles, the request
// queue's replies and the interpreter's reference assignments and runtime errors.
#include "sessions/calls/calls.h"

#include <string.h>

#include <new>
#include <string>
#include <vector>

#include "diagnostics/ide/ide.h"
#include "sessions/calls/value_packing.h"
#include "sessions/process/session_object.h"

using qw::calls::RefItem;
using qw::calls::Sides;

namespace {

class InprocCall final : public OB_CALL_MESSAGE_BASE {
public:
    InprocCall(OB_SESSION_OBJECT* target, OB_SESSION_OBJECT* caller)
        : OB_CALL_MESSAGE_BASE(1), target_(target), caller_(caller)
    {
        target_->AddRef();
        caller_->AddRef();
    }

    void __stdcall destroy() override
    {
        for (RefItem* item : ref_items_)
            delete item;
        target_->Release();
        caller_->Release();
        delete this;
    }

    // A property index travels as 16 bits: 0xFFFF is none.
    long __stdcall set_property_index(long index) override { return property_ = static_cast<short>(index), 0; }
    long __stdcall set_target(OB_RTINST* proxy) override
    {
        OB_REMOTE_PROXY* p = ob_as_remote_proxy(proxy);
        if (!p)
            return OB_E_FAIL;
        target_id_ = static_cast<long>(p->getRemoteHandle());
        has_target_ = true;
        return 0;
    }
    long __stdcall end_message() override
    {
        switch (kind_) {
        case OB_CALL_INVOKE:
            break;
        case OB_CALL_SET_PROPERTY:
            if (property_ < 0 || argc_ != 1 || !caller_args_)
                return OB_E_FAIL;
            break;
        case OB_CALL_GET_PROPERTY:
            if (property_ < 0 || argc_ != 0)
                return OB_E_FAIL;
            break;
        case OB_CALL_DESTROY:
        case OB_CALL_RELEASE:
            if (!has_target_)
                return OB_E_FAIL;
            ready_ = true;
            return 0;
        default:
            return OB_E_FAIL;
        }
        obthis* from = caller_->session();
        obthis* to = target_->session();
        if (!from || !to || (argc_ && !caller_args_))
            return OB_E_FAIL;
        packed_.assign(argc_, OT_DATA_NODE{0, OT_FLAGS_NULL_APART, OT_TYPE_VOID});
        const Sides sides = {from, to, caller_, target_, &ref_items_};
        for (unsigned short i = 0; i < argc_; ++i)
            if (qw::calls::pack_value(sides, &caller_args_[i], &packed_[i]) < 0)
                return OB_E_FAIL;
        ready_ = true;
        return 0;
    }

    long __stdcall write_result(OT_DATA_NODE* value, long) override
    {
        obthis* from = target_->session();
        obthis* to = caller_->session();
        if (!wait_ || !from || !to) {
            release_ref_values(from);
            return 0;
        }
        const Sides sides = {from, to, target_, caller_, nullptr};
        long result = 0;
        if (value && (result = qw::calls::pack_value(sides, value, &result_)) == 0)
            has_result_ = true;
        for (RefItem* item : ref_items_) {
            if (result == 0 && qw::calls::pack_value(sides, &item->target_value, &item->returned) == 0)
                item->has_returned = true;
        }
        release_ref_values(from);
        post_reply();
        return result;
    }

    long __stdcall write_error(RT_ERROR_STRUCT* error) override
    {
        obthis* from = target_->session();
        obthis* to = caller_->session();
        if (kind_ == OB_CALL_DESTROY || kind_ == OB_CALL_RELEASE)
            release_target();
        release_ref_values(from);
        if (!wait_ && kind_ == OB_CALL_INVOKE)
            return 0;
        if (error && to)
            error_ = rt_copy_error_struct(to, error);
        failed_ = true;
        post_reply();
        return 0;
    }

    long __stdcall write_exception(OB_RTINST*) override { return E_NOTIMPL; }

    long __stdcall read_reply(long, long) override
    {
        if (!reply_done_)
            return OB_E_FAIL;
        obthis* s = caller_->session();
        if (!s)
            return OB_E_FAIL;
        if (has_result_ && !result_unpacked_) {
            result_unpacked_ = true;
            if (qw::calls::unpack_value(s, caller_, &result_, false) < 0) {
                has_result_ = false;
                return OB_E_FAIL;
            }
        }
        for (RefItem* item : ref_items_)
            if (item->has_returned) {
                item->has_returned = false;
                write_back(s, item);
            }
        return 0;
    }

    long __stdcall release_target() override
    {
        OB_INSTANCE_HANDLE* handle = nullptr;
        if (!has_target_ || target_->instance_handle_by_id(target_id_, &handle) != 0 || !handle)
            return OB_E_FAIL;
        has_target_ = false;
        handle->Release();  // the one just found
        handle->Release();  // the proxy's
        return 0;
    }

    long __stdcall get_target(OB_INSTANCE_HANDLE** out) override
    {
        if (!out)
            return OB_E_FAIL;
        *out = nullptr;
        if (!ready_ || !has_target_)
            return OB_E_FAIL;
        return target_->instance_handle_by_id(target_id_, out);
    }
    long __stdcall get_routine_index(long* index, long* wait) override
    {
        if (!ready_)
            return OB_E_FAIL;
        *index = routine_;
        *wait = wait_;
        return 0;
    }
    long __stdcall get_routine_name(const char** name, long* wait) override
    {
        if (!ready_)
            return OB_E_FAIL;
        *name = name_.c_str();
        *wait = wait_;
        return 0;
    }
    long __stdcall get_property_index(long* index) override
    {
        if (!ready_)
            return OB_E_FAIL;
        *index = property_;
        return 0;
    }
    long __stdcall get_description(const char** text) override
    {
        *text = OB_CALL_DESCRIPTION;
        return 0;
    }
    long __stdcall get_argument_count(long* count) override
    {
        if (!ready_)
            return OB_E_FAIL;
        *count = argc_;
        return 0;
    }
    long __stdcall get_arguments(OT_DATA_NODE** out) override
    {
        *out = nullptr;
        obthis* s = target_->session();
        if (!ready_ || !s)
            return OB_E_FAIL;
        if (!unpacked_) {
            unpacked_ = true;
            for (OT_DATA_NODE& node : packed_)
                if (qw::calls::unpack_value(s, target_, &node, true) < 0)
                    return OB_E_FAIL;
        }
        *out = packed_.empty() ? nullptr : packed_.data();
        return 0;
    }
    long __stdcall get_result_value(OT_DATA_NODE* out) override
    {
        if (!reply_done_)
            return OB_E_FAIL;
        *out = {0, OT_FLAGS_NULL_APART, OT_TYPE_ANY};
        if (failed_) {
            if (obthis* s = caller_->session(); s && error_) {
                rt_error_using_struct(s, error_, nullptr);
                rt_free_error_struct(s, error_);
            }
            error_ = nullptr;
            return OB_E_FAIL;
        }
        if (has_result_ && result_unpacked_) {
            *out = result_;
            has_result_ = false;
        }
        return 0;
    }

    // The target's values of the arguments after the call (by value ones are the routine's).
    OT_DATA_NODE* argument_nodes() { return packed_.empty() ? nullptr : packed_.data(); }
    bool arguments_unpacked() const { return unpacked_; }

private:
    // By-reference values in the target: their holds and data go once they were packed back.
    void release_ref_values(obthis* s)
    {
        if (!s)
            return;
        for (RefItem* item : ref_items_) {
            if (item->target_pack) {
                ot_free_refpak(s, item->target_pack);
                item->target_pack = nullptr;
                qw::calls::release_value(s, &item->target_value, true);
            }
        }
    }

    void post_reply()
    {
        reply_done_ = 1;
        MemoryBarrier();
        OB_REQUEST* reply = ob_reply_request_create(call_id_);
        if (!reply)
            return;
        reply->AddRef();
        caller_->add_request(reply);
        reply->Release();
    }

    // A by-reference value after the call, written into the caller's variable by its type.
    void write_back(obthis* s, RefItem* item)
    {
        auto* pack = static_cast<OT_REFPAK*>(ot_node_ptr(&item->caller_ref));
        OT_DATA_NODE v = item->returned;
        if (!pack || qw::calls::unpack_value(s, caller_, &v, false) < 0)
            return;
        ob_call_store_reference(s, pack, &v);
    }

    OB_SESSION_OBJECT* target_;
    OB_SESSION_OBJECT* caller_;
    bool ready_ = false;
    std::vector<RefItem*> ref_items_;
    long target_id_ = 0;
    bool has_target_ = false;
    std::vector<OT_DATA_NODE> packed_;
    bool unpacked_ = false;
    OT_DATA_NODE result_ = {};
    bool has_result_ = false;
    volatile LONG reply_done_ = 0;
    bool result_unpacked_ = false;
    bool failed_ = false;
    RT_ERROR_STRUCT* error_ = nullptr;
};

class InprocCallFactory final : public OB_INPROC_CALL_FACTORY {
public:
    explicit InprocCallFactory(OB_SESSION_OBJECT* owner) : owner_(owner) {}
    HRESULT __stdcall QueryInterface(REFIID, void** out) override
    {
        if (out)
            *out = nullptr;
        return OB_E_NOINTERFACE;
    }
    ULONG __stdcall AddRef() override { return static_cast<ULONG>(InterlockedIncrement(&refs_)); }
    ULONG __stdcall Release() override
    {
        const LONG left = InterlockedDecrement(&refs_);
        if (left == 0)
            destroy();
        return static_cast<ULONG>(left);
    }
    void __stdcall destroy() override { delete this; }
    long __stdcall create_call(OB_SESSION_OBJECT* caller, OB_CALL_MESSAGE** out) override
    {
        if (!out)
            return OB_E_FAIL;
        *out = caller ? new (std::nothrow) InprocCall(owner_, caller) : nullptr;
        return *out ? 0 : OB_E_FAIL;
    }

private:
    volatile LONG refs_ = 1;
    OB_SESSION_OBJECT* owner_;  // not counted: the session object holds the factory
};

}  // namespace

void ob_call_store_reference(obthis* s, OT_REFPAK* pack, OT_DATA_NODE* value)
{
    if (!s || !pack || !value)
        return;
    OT_DATA_NODE& v = *value;
    const long null = ot_node_is_null(&v) ? 1 : 0;
    OT_DATA_NODE* target = ot_refpak_target(s, pack);
    const bool same_type = target && target->type == v.type;
    if (ot_node_is_array(&v)) {
        ot_assign_ref_array(s, pack, static_cast<OB_NARRAY*>(ot_node_ptr(&v)), null, v.type);
        return;
    }
    if (ot_type_is_class(v.type)) {
        if (v.flags & OT_FLAG_ENUM)
            ot_assign_ref_enum(s, pack, static_cast<unsigned short>(v.data), null, v.type);
        else
            ot_assign_ref_obinst(s, pack, static_cast<OB_RTINST*>(ot_node_ptr(&v)), null,
                                 ot_node_ptr(&v) ? ob_get_obinst_class_hndl(s, static_cast<OB_RTINST*>(ot_node_ptr(&v)))
                                                 : 0);
        return;
    }
    if (!same_type) {
        ot_assign_ref_any(s, pack, &v, target ? target->type : static_cast<unsigned short>(OT_TYPE_ANY));
        return;
    }
    unsigned long words[2] = {};
    switch (v.type) {
    case OT_TYPE_INT: ot_assign_ref_int(s, pack, static_cast<unsigned short>(v.data), null); break;
    case OT_TYPE_UINT: ot_assign_ref_uint(s, pack, static_cast<unsigned short>(v.data), null); break;
    case OT_TYPE_BOOL: ot_assign_ref_bool(s, pack, static_cast<unsigned short>(v.data), null); break;
    case OT_TYPE_CHAR: ot_assign_ref_char(s, pack, static_cast<unsigned char>(v.data), null); break;
    case OT_TYPE_LONG: ot_assign_ref_long(s, pack, static_cast<long>(v.data), null); break;
    case OT_TYPE_ULONG:
    case OT_TYPE_OBJHANDLE: ot_assign_ref_ulong(s, pack, v.data, null); break;
    case OT_TYPE_REAL: {
        float f;
        memcpy(&f, &v.data, sizeof f);
        ot_assign_ref_float(s, pack, f, null);
        break;
    }
    case OT_TYPE_DOUBLE:
    case OT_TYPE_LONGLONG:
        memcpy(words, ot_node_ptr(&v), sizeof words);
        if (v.type == OT_TYPE_DOUBLE)
            ot_assign_ref_double(s, pack, words[0], words[1], null);
        else
            ot_assign_ref_longlong(s, pack, words[0], words[1], null);
        qwstg_fee(s->storage, ot_node_ptr(&v));
        break;
    case OT_TYPE_DEC:
        ot_assign_ref_dec(s, pack, static_cast<PSH_DEC*>(ot_node_ptr(&v)), null);
        qwstg_fee(s->storage, ot_node_ptr(&v));
        break;
    case OT_TYPE_STRING: ot_assign_ref_string(s, pack, static_cast<char*>(ot_node_ptr(&v)), null); break;
    case OT_TYPE_BLOB: ot_assign_ref_blob(s, pack, ot_node_ptr(&v), null); break;
    case OT_TYPE_DATE:
    case OT_TYPE_TIME:
    case OT_TYPE_DATETIME: ot_assign_ref_time(s, pack, static_cast<PSH_TIME*>(ot_node_ptr(&v)), null); break;
    default: ot_assign_ref_any(s, pack, &v, target->type); break;
    }
}

OB_REMOTE_PROXY* ob_as_remote_proxy(OB_RTINST* instance)
{
    void* proxy = nullptr;
    if (!instance || instance->QueryInterface(&IID_OB_SESSION_LISTENER, &proxy) < 0)
        return nullptr;
    return static_cast<OB_REMOTE_PROXY*>(static_cast<OB_RTINST*>(proxy));
}

OB_INPROC_CALL_FACTORY* ob_inproc_call_factory_create(OB_SESSION_OBJECT* owner)
{
    return owner ? new (std::nothrow) InprocCallFactory(owner) : nullptr;
}
