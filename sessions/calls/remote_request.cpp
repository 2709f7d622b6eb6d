// Remote requests: the five kinds of operation on a proxy's object, written in the calling session
// over a call message and executed in the target session from its queue, with failures carried
// back as runtime error records. A request that the target's queue drops while the caller waits
// answers with an error reply, so that the caller never waits for a reply that cannot come.
// Relies on the call message, the runtime instances' invoke and field operations, the session's
// pending runtime errors and the error records of the interpreter.
#include "sessions/calls/calls.h"

#include <string.h>

#include <new>

#include "interpreter/interpreter.h"
#include "objects/instances/local/local.h"
#include "sessions/process/session_object.h"

namespace {

bool is_object_value(const OT_DATA_NODE& n)
{
    return ot_type_is_class(n.type) && ot_node_style(&n) == OT_STYLE_APART && !ot_node_is_array(&n) &&
           !(n.flags & OT_FLAG_ENUM) && (n.flags & OT_PASS_MASK) != OT_PASS_BYREF;
}

// The target session runs a call as a server does: deeper than 0, so that an error stays pending
// until it is taken here instead of reaching the unhandled-error path.
struct ServerCall {
    explicit ServerCall(obthis* s) : s_(s) { ++s_->call_depth; }
    ~ServerCall()
    {
        if (--s_->call_depth == 0)
            rt_hit_level_0(s_);
    }
    obthis* s_;
};

// An outside caller's invoke by name: the routine that fits the values among those the class
// publishes (an event's name begins with "+"); any other is not found, with the error of a
// dynamic call that finds no routine.
long invoke_public(obthis* s, OB_RTINST* instance, const char* name, long argc, OT_DATA_NODE* args,
                   OT_DATA_NODE* out)
{
    OB_RUNTIME_CLASS* cls = ob_get_rtinst_class_ref(instance);
    unsigned short vtable_id = OB_NO_INDEX;
    unsigned long status = 0;
    const char* plain = name && name[0] == '+' ? name + 1 : name;
    if (!cls || !plain ||
        !rt_find_routine_by_args(s, cls, plain, static_cast<unsigned long>(argc), args, nullptr, &vtable_id, &status,
                                 RT_CONTEXT_PUBLIC)) {
        rt_error(s, ob_invoke_error_for(16, OB_E_INVOKE_NO_ROUTINE));
        return OB_E_INVOKE_NO_ROUTINE;
    }
    return instance->invokeStatic(nullptr, vtable_id, static_cast<unsigned long>(argc), args, out);
}

}  // namespace

OB_REMOTE_REQUEST::OB_REMOTE_REQUEST(OB_CALL_MESSAGE* message, long kind, long wait)
    : message_(message), kind_(kind), wait_(wait)
{
    message_->AddRef();
    message_->set_call_id(get_sequence_number());
}

OB_REMOTE_REQUEST::~OB_REMOTE_REQUEST() { message_->Release(); }

HRESULT __stdcall OB_REMOTE_REQUEST::QueryInterface(REFIID id, void** out) { return message_->QueryInterface(id, out); }

void __stdcall OB_REMOTE_REQUEST::set_sequence_number(long number)
{
    OB_REQUEST::set_sequence_number(number);
    message_->set_call_id(number);
}

long __stdcall OB_REMOTE_REQUEST::is_synchronous()
{
    return kind_ == OB_CALL_INVOKE ? (wait_ ? 1 : 0) : (kind_ == OB_CALL_RELEASE ? 0 : 1);
}

bool OB_REMOTE_REQUEST::wants_reply() const
{
    return kind_ == OB_CALL_INVOKE ? wait_ != 0 : kind_ != OB_CALL_RELEASE;
}

// ---- writing, in the calling session

long OB_REMOTE_REQUEST::start(long kind, OB_RTINST* target)
{
    if (kind != kind_)
        return OB_E_FAIL;
    message_->set_kind(kind);
    return message_->set_target(target);
}

long OB_REMOTE_REQUEST::write_invoke(OB_RTINST* target, long routine, long argc, OT_DATA_NODE* args, long wait)
{
    if (start(OB_CALL_INVOKE, target) < 0)
        return OB_E_FAIL;
    exception_sent_ = 0;
    wait_ = wait;
    message_->set_routine_index(routine, wait);
    message_->set_arguments(argc, args);
    return message_->end_message();
}

long OB_REMOTE_REQUEST::write_invoke_by_name(OB_RTINST* target, const char* name, long argc, OT_DATA_NODE* args,
                                             long wait)
{
    if (!name || start(OB_CALL_INVOKE, target) < 0)
        return OB_E_FAIL;
    exception_sent_ = 0;
    wait_ = wait;
    message_->set_routine_name(name, wait);
    message_->set_arguments(argc, args);
    return message_->end_message();
}

long OB_REMOTE_REQUEST::write_setprop(OB_RTINST* target, long index, OT_DATA_NODE* value)
{
    if (start(OB_CALL_SET_PROPERTY, target) < 0)
        return OB_E_FAIL;
    message_->set_property_index(index);
    message_->set_arguments(value ? 1 : 0, value);
    return message_->end_message();
}

long OB_REMOTE_REQUEST::write_getprop(OB_RTINST* target, long index)
{
    if (start(OB_CALL_GET_PROPERTY, target) < 0)
        return OB_E_FAIL;
    message_->set_property_index(index);
    return message_->end_message();
}

long OB_REMOTE_REQUEST::write_destroy(OB_RTINST* target)
{
    return start(OB_CALL_DESTROY, target) < 0 ? OB_E_FAIL : message_->end_message();
}

long OB_REMOTE_REQUEST::write_release(OB_RTINST* target)
{
    return start(OB_CALL_RELEASE, target) < 0 ? OB_E_FAIL : message_->end_message();
}

long OB_REMOTE_REQUEST::read_result(OT_DATA_NODE* out)
{
    if (!wants_reply())
        return OB_E_FAIL;
    return read_value(out);
}

long OB_REMOTE_REQUEST::read_value(OT_DATA_NODE* out)
{
    if (!out)
        return OB_E_FAIL;
    return message_->get_result_value(out);
}

// ---- execution, in the target session

void OB_REMOTE_REQUEST::error_reply(obthis* s, long number)
{
    if (InterlockedExchange(&answered_, 1))
        return;
    const char* description = OB_CALL_DESCRIPTION;
    message_->get_description(&description);
    RT_ERROR_STRUCT* record = s ? _rt_build_error_struct(s, number, description) : nullptr;
    if (record || !s) {
        RT_ERROR_STRUCT plain = {s, const_cast<char*>(description), static_cast<unsigned short>(number), 0,
                                 const_cast<char*>(""), const_cast<char*>(""), const_cast<char*>("")};
        message_->write_error(record ? record : &plain);
    }
    if (record)
        rt_free_error_struct(s, record);
}

long OB_REMOTE_REQUEST::execute_invoke(obthis* s)
{
    OB_INSTANCE_HANDLE* handle = nullptr;
    long routine = -1, wait = 0, argc = 0;
    const char* name = nullptr;
    OT_DATA_NODE* args = nullptr;
    if (message_->get_target(&handle) < 0 || message_->get_routine_index(&routine, &wait) < 0 ||
        (routine == -1 && message_->get_routine_name(&name, &wait) < 0) || message_->get_argument_count(&argc) < 0 ||
        message_->get_arguments(&args) < 0) {
        if (handle)
            handle->Release();
        error_reply(s, OB_ERR_EXTERNAL_CALL);
        return 0;
    }
    OB_RTINST* instance = handle ? handle->get_instance() : nullptr;
    long result = OB_E_FAIL;
    OT_DATA_NODE out = {0, OT_FLAGS_NULL_APART, OT_TYPE_ANY};
    RT_ERROR_STRUCT* error = nullptr;
    bool thrown = false;
    {
        ServerCall depth(s);
        if (!instance) {
            rt_error(s, OB_ERR_NULL_OBJECT);
        } else if (routine == -1 && outside_) {
            result = invoke_public(s, instance, name, argc, args, &out);
        } else if (routine == -1) {
            const bool event = name && name[0] == '+';
            result = instance->invokeDynamic(nullptr, 0, event ? name + 1 : name, static_cast<unsigned long>(argc),
                                             args, &out);
        } else {
            result = instance->invokeStatic(nullptr, static_cast<unsigned long>(routine),
                                            static_cast<unsigned long>(argc), args, &out);
        }
        // A thrown object of the script's own class has no in-process form: it ends here and the
        // caller gets the call's error, rather than waiting for an answer that never comes.
        thrown = s->pending_exception && !s->pending_error;
        error = rt_take_pending_error(s);
        if (error && thrown && error->number != rt_normalize_error_id(s, RT_ERR_NOT_HANDLED))
            thrown = false;
        if (error && thrown) {
            rt_free_error_struct(s, error);
            error = nullptr;
        }
    }
    if (error) {
        if (wait_)
            message_->write_error(error);
        answered_ = 1;
        rt_free_error_struct(s, error);
    } else if (thrown || result < 0) {
        if (thrown)
            exception_sent_ = 1;
        error_reply(s, OB_ERR_EXTERNAL_CALL);
    } else {
        answered_ = 1;
        message_->write_result(&out, 0);
    }
    rtReturnValFree(s);
    // By-value arguments belong to the routine once it ran; the holds of objects go.
    for (long i = 0; args && i < argc; ++i)
        if (is_object_value(args[i]) && ot_node_ptr(&args[i]))
            ob_clear_instance_ref_no_del(s, &args[i].data);
    handle->Release();
    return 0;
}

long OB_REMOTE_REQUEST::execute_property(obthis* s, bool set)
{
    OB_INSTANCE_HANDLE* handle = nullptr;
    long index = -1, argc = 0;
    OT_DATA_NODE* args = nullptr;
    bool ok = message_->get_target(&handle) == 0 && handle && message_->get_property_index(&index) == 0 &&
              (!set || (message_->get_argument_count(&argc) == 0 && argc == 1 && message_->get_arguments(&args) == 0 &&
                        args));
    OB_RTINST* instance = ok ? handle->get_instance() : nullptr;
    OT_DATA_NODE value = {};
    {
        ServerCall depth(s);
        if (ok && instance && set) {
            // A value from another session is checked against the field: an object field takes
            // objects only, and an object goes into no other field.
            OT_DATA_NODE current = {};
            OT_DATA_NODE copy = args[0];
            ok = instance->getField(static_cast<unsigned long>(index), &current) >= 0 &&
                 ot_node_is_array(&current) == ot_node_is_array(&copy) &&
                 (is_object_value(current) == is_object_value(copy) || ot_node_is_null(&copy));
            if (ok)
                ok = instance->setField(static_cast<unsigned long>(index), &copy) >= 0;
            if (is_object_value(args[0]) && ot_node_ptr(&args[0]))
                ob_clear_instance_ref_no_del(s, &args[0].data);
        } else if (ok && instance) {
            ok = instance->getField(static_cast<unsigned long>(index), &value) >= 0;
        } else {
            ok = false;
        }
        if (RT_ERROR_STRUCT* error = rt_take_pending_error(s))
            rt_free_error_struct(s, error);
    }
    if (handle)
        handle->Release();
    if (!ok) {
        error_reply(s, OB_ERR_EXTERNAL_PROPERTY);
        return 0;
    }
    answered_ = 1;
    message_->write_result(set ? nullptr : &value, 0);
    return 0;
}

long __stdcall OB_REMOTE_REQUEST::execute(obthis* s)
{
    try {
        switch (kind_) {
        case OB_CALL_INVOKE:
            return execute_invoke(s);
        case OB_CALL_SET_PROPERTY:
            return execute_property(s, true);
        case OB_CALL_GET_PROPERTY:
            return execute_property(s, false);
        case OB_CALL_DESTROY: {
            OB_INSTANCE_HANDLE* handle = nullptr;
            if (message_->get_target(&handle) == 0 && handle) {
                if (OB_RTINST* instance = handle->get_instance()) {
                    ServerCall depth(s);
                    ob_destroy_obinst(s, instance);
                }
                handle->Release();
            }
            answered_ = 1;
            message_->write_result(nullptr, 0);
            message_->release_target();
            return 0;
        }
        case OB_CALL_RELEASE:
            answered_ = 1;
            message_->release_target();
            return 0;
        default:
            return OB_E_FAIL;
        }
    } catch (...) {
        return OB_E_FAIL;
    }
}

long __stdcall OB_REMOTE_REQUEST::abort(obthis* s)
{
    if (kind_ == OB_CALL_INVOKE)
        error_reply(s, OB_ERR_EXTERNAL_CALL);
    else if (kind_ == OB_CALL_SET_PROPERTY || kind_ == OB_CALL_GET_PROPERTY)
        error_reply(s, OB_ERR_EXTERNAL_PROPERTY);
    return 0;
}

long __stdcall OB_REMOTE_REQUEST::cancel(obthis* s)
{
    // A waiting caller is answered: the queue that drops the request is going away.
    if (wants_reply())
        error_reply(s, kind_ == OB_CALL_INVOKE ? OB_ERR_EXTERNAL_CALL : OB_ERR_EXTERNAL_PROPERTY);
    return 0;
}

extern "C" {

OB_REQUEST* QWAPI ob_remote_request_create(OB_CALL_MESSAGE* message, long kind)
{
    if (!message || kind < OB_CALL_SET_PROPERTY || kind > OB_CALL_RELEASE)
        return nullptr;
    return new (std::nothrow) OB_REMOTE_REQUEST(message, kind, 1);
}

OB_REQUEST* QWAPI ob_remote_request_create_sync(OB_CALL_MESSAGE* message, long wait)
{
    return message ? new (std::nothrow) OB_REMOTE_REQUEST(message, OB_CALL_INVOKE, wait) : nullptr;
}

void QWAPI ob_remote_request_destroy(OB_REQUEST* request)
{
    if (request)
        request->Release();
}

#define QW_AS_REMOTE(r) (dynamic_cast<OB_REMOTE_REQUEST*>(r))

long QWAPI ob_remote_request_write_invoke(OB_REQUEST* request, OB_RTINST* target, long routine, long argc,
                                          OT_DATA_NODE* args, long wait)
{
    OB_REMOTE_REQUEST* r = QW_AS_REMOTE(request);
    return r ? r->write_invoke(target, routine, argc, args, wait) : OB_E_FAIL;
}

long QWAPI ob_remote_request_write_invoke_by_name(OB_REQUEST* request, OB_RTINST* target, const char* name,
                                                  long argc, OT_DATA_NODE* args, long wait)
{
    OB_REMOTE_REQUEST* r = QW_AS_REMOTE(request);
    return r ? r->write_invoke_by_name(target, name, argc, args, wait) : OB_E_FAIL;
}

long QWAPI ob_remote_request_write_setprop(OB_REQUEST* request, OB_RTINST* target, long index, OT_DATA_NODE* value)
{
    OB_REMOTE_REQUEST* r = QW_AS_REMOTE(request);
    return r ? r->write_setprop(target, index, value) : OB_E_FAIL;
}

long QWAPI ob_remote_request_write_getprop(OB_REQUEST* request, OB_RTINST* target, long index)
{
    OB_REMOTE_REQUEST* r = QW_AS_REMOTE(request);
    return r ? r->write_getprop(target, index) : OB_E_FAIL;
}

long QWAPI ob_remote_request_write_destroy(OB_REQUEST* request, OB_RTINST* target)
{
    OB_REMOTE_REQUEST* r = QW_AS_REMOTE(request);
    return r ? r->write_destroy(target) : OB_E_FAIL;
}

long QWAPI ob_remote_request_write_release(OB_REQUEST* request, OB_RTINST* target)
{
    OB_REMOTE_REQUEST* r = QW_AS_REMOTE(request);
    return r ? r->write_release(target) : OB_E_FAIL;
}

long QWAPI ob_remote_request_read_result(OB_REQUEST* request, OT_DATA_NODE* out)
{
    OB_REMOTE_REQUEST* r = QW_AS_REMOTE(request);
    return r ? r->read_result(out) : OB_E_FAIL;
}

long QWAPI ob_remote_request_read_value(OB_REQUEST* request, OT_DATA_NODE* out)
{
    OB_REMOTE_REQUEST* r = QW_AS_REMOTE(request);
    return r ? r->read_value(out) : OB_E_FAIL;
}

}  // extern "C"
