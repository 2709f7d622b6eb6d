// Method calls and property accesses of component instances: the server's operation names
// ("_get_" and "_set_" properties, "QWEVT_" events, routine names with an encoded signature or the
// "__N" marker of null indicators) resolved through the instance's member cache, the arguments
// read and the reply written by a serving-side component marshaller over the server's request
// stream, and the call run in the instance's session with its call depth raised. Every outcome is
// the request status (remote/appserver.h).
// Relies on the interpreter's member cache, the component marshaller and its runtime-error report
// (remote/component_marshaller.h), and the adapter's object (component_adapter.cpp).
#include <string.h>

#include <string>

#include "interpreter/engine/member_cache.h"
#include "objects/instances/local/local.h"
#include "remote/component_adapter.h"
#include "remote/component_marshaller.h"
#include "remote/zor_connection.h"

using namespace qw::remote;

namespace qw::remote {
// The marshalling layer's runtime-error report of a served call (component_exceptions.cpp).
void ReportComponentRuntimeError(ZOR_MARSHALING* m, RT_ERROR_STRUCT* error, long* handled, long* reported);
}  // namespace qw::remote

namespace {

constexpr char kEventPrefix[] = "QWEVT_";
constexpr size_t kEventPrefixLength = sizeof kEventPrefix - 1;
constexpr char kNullMarker[] = "__N";
constexpr char kRuntimeError[] = "QW Runtime Error Occurs when try to invoke QW method %s in %s/%s.";

// What the marshaller is told of the call's session and instance.
class CallSession final : public ZOR_SESSION_HOLDER {
public:
    explicit CallSession(obthis* s) : s_(s) {}
    obthis* CurrentSession() override { return s_; }

private:
    obthis* s_;
};

class CallInstance final : public ZOR_INSTANCE_PROVIDER {
public:
    CallInstance(OB_RTINST* instance, unsigned long id) : instance_(instance), id_(id) {}
    unsigned long AddRef() override { return ++refs_; }
    unsigned long Release() override { return --refs_; }
    unsigned long GetId() override { return id_; }
    OB_RTINST* GetInstance() override { return instance_; }

private:
    unsigned long refs_ = 1;
    OB_RTINST* instance_;
    unsigned long id_;
};

bool ends_with_null_marker(const std::string& name)
{
    return name.size() > 2 && name.compare(name.size() - 3, 3, kNullMarker) == 0;
}

// The call depth raised around the call, lowered with the level-0 work.
struct CallLevel {
    explicit CallLevel(obthis* s) : s_(s) { ++s_->call_depth; }
    ~CallLevel()
    {
        if (s_->call_depth > 0)
            rt_lower_call_depth(s_);
    }
    obthis* s_;
};

}  // namespace

void CQW_Object::invoke_body(ZorStream* request, ZorMethodInfo* info)
{
    if (!instance && Initialize() < 0) {
        request->status = kStatusInitFailed;
        return;
    }
    notify_debugger();
    obthis* s = session ? session->session() : nullptr;
    const std::string operation = info && info->operation ? info->operation : "";
    const char* class_name = component->class_name ? component->class_name : "";
    auto* members = static_cast<OB_MEMBER_CACHE*>(member_cache);
    if (members && component->live_edit) {
        // Edited scripts are found again: the cache is rebuilt for every lookup.
        members->Release();
        members = nullptr;
        member_cache = nullptr;
    }
    if (!members && cls) {
        members = OB_MEMBER_CACHE::create(cls->class_handle, 0);
        member_cache = members;
    }
    if (!s || !members) {
        request->status = kStatusCallImpossible;
        return;
    }
    CallSession holder(s);
    unsigned long id = 0;
    if (wrapper)
        id = static_cast<unsigned long>(wrapper->get_id());
    CallInstance provider(instance, id);
    ZOR_COMPONENT_CONTEXT* call_context =
        connection ? static_cast<ComponentConnection*>(connection)->context() : nullptr;
    auto* m = new (std::nothrow) ZOR_MARSHALING(call_context, &holder, &provider, request);
    if (!m) {
        request->status = kStatusCallImpossible;
        return;
    }
    m->AddRef();

    const bool getter = operation.compare(0, 3, "_ge") == 0;
    const bool setter = !getter && operation.compare(0, 3, "_se") == 0;
    if (getter || setter) {
        const std::string property = operation.size() > 5 ? operation.substr(5) : std::string();
        component_trace(getter ? "CQW_Object::invoke: property get for %s" : "CQW_Object::invoke: property set for %s",
                        property.c_str());
        OB_MEMBER_FIELD* field = nullptr;
        // A field the class keeps to itself is no property of the component.
        if (members->lookupField(property.c_str(), session, instance, &field) < 0 || !field ||
            !ob_member_field_served(*field, setter)) {
            request->status = kStatusNotFound;
        } else {
            CallLevel level(s);
            long rc = 0;
            if (getter) {
                m->has_return_value = true;
                m->SetArguments(0, nullptr);
                rc = m->ReadRequest(ZOR_REQUEST_GET_PROPERTY, &provider, operation.c_str(), instance);
                OT_DATA_NODE* value = rc >= 0 ? ob_get_field_data(s, instance, field->index) : nullptr;
                rc = value ? m->WriteReply(value, 0) : E_FAIL;
            } else {
                const unsigned long word = field->descriptor ? field->descriptor[1] : 0;
                // A bounded array property is read in its declared bounds, as the peer sends it.
                const unsigned long shape = field->descriptor && (word & OT_FLAG_ARRAY) ? field->descriptor[0] : 0;
                OT_DATA_NODE value = {shape, static_cast<unsigned short>((word & 0xFFFF) | OT_FLAG_NULL),
                                      static_cast<unsigned short>(word >> 16)};
                m->SetArguments(1, &value);
                rc = m->ReadRequest(ZOR_REQUEST_SET_PROPERTY, &provider, operation.c_str(), instance);
                if (rc >= 0) {
                    rc = ob_set_field(s, instance, field->index, &value) >= 0 ? m->WriteReply(nullptr, 0) : E_FAIL;
                } else {
                    if (shape && value.data == shape)
                        value.data = 0;  // the cache's definition, never the value's
                    ot_free_val_ptr(s, &value);
                }
            }
            if (rc < 0 && request->status == kStatusOk)
                request->status = kStatusHandled;
        }
    } else {
        component_trace("CQW_Object::invoke: method invocation for %s", operation.c_str());
        // An event is stored as a routine whose name begins with "+".
        std::string routine = operation.compare(0, kEventPrefixLength, kEventPrefix) == 0
                                  ? "+" + operation.substr(kEventPrefixLength)
                                  : operation;
        // Only the final "__N" marker: the routine by its name alone (the marshaller reads the
        // null indicators); any other "__" starts the encoded signature.
        const size_t split = routine.find("__");
        if (ends_with_null_marker(routine) && split == routine.size() - 3)
            routine.resize(split);
        OB_MEMBER_ROUTINE* found = nullptr;
        if (members->lookupRoutine(session, routine.c_str(), instance, &found) < 0 || !found) {
            request->status = dispatch_code == 0 ? kStatusNotFound : kStatusNotFoundInLifecycle;
        } else {
            const unsigned short count = static_cast<unsigned short>(found->arg_count);
            OT_DATA_NODE* arguments = count ? static_cast<OT_DATA_NODE*>(QwHeap_calloc(count, sizeof(OT_DATA_NODE))) : nullptr;
            if (count && !arguments) {
                request->status = kStatusCallImpossible;
            } else {
                for (unsigned short i = 0; i < count; ++i) {
                    // A bounded array argument keeps its declared definition: the peer sends its
                    // items in those bounds, without a count.
                    arguments[i] = found->args[i];
                    if (!ot_node_is_array(&arguments[i]))
                        arguments[i].data = 0;
                    if (!ot_node_is_byref(&arguments[i]))
                        arguments[i].flags |= OT_FLAG_NULL;
                }
                m->SetArguments(count, arguments);
                m->has_return_value = found->ret_type != 0;
                m->SetRoutine(found->vtable_id, 1);
                if (m->ReadRequest(ZOR_REQUEST_INVOKE, &provider, operation.c_str(), instance) < 0) {
                    request->status = kStatusCallImpossible;
                    // What was read before the request failed reaches no routine.
                    for (unsigned short i = 0; i < count; ++i)
                        if (!ot_node_is_byref(&arguments[i]))
                            ot_free_val_ptr(s, &arguments[i]);
                } else {
                    OT_DATA_NODE result = {0, OT_FLAGS_NULL_APART, OT_TYPE_VOID};
                    long rc;
                    RT_ERROR_STRUCT* error = nullptr;
                    {
                        CallLevel level(s);
                        rc = instance->invokeStatic(cls, found->vtable_id, count, arguments, &result);
                        // Taken before the depth drops back: at level 0 it would be unhandled.
                        error = rt_take_pending_error(s);
                    }
                    if (rc < 0 || error) {
                        if (error) {
                            long handled = 0, reported = 0;
                            ReportComponentRuntimeError(m, error, &handled, &reported);
                            rt_free_error_struct(s, error);
                        }
                        if (request->status == kStatusOk) {
                            const GuardedNames n = names();
                            QWZorLog(kRuntimeError, operation.c_str(), n.package ? n.package : "",
                                     n.component ? n.component : "");
                            component_runtime_error();
                        }
                        if (request->status == kStatusOk || request->status == ZOR_USER_EXCEPTION)
                            request->status = s->halt ? kStatusFatal : kStatusHandled;
                    } else {
                        m->WriteReply(&result, 1);
                    }
                }
                // Read, the by-value arguments were handed over to the routine, which frees them with
                // its frame (or, when it did not run, the call freed them): the nodes are let go.
                m->SetArguments(0, nullptr);
                QwHeap_free(arguments);
            }
        }
    }
    m->Release();
    component_trace(request->status != kStatusOk && request->status != kStatusHandled
                        ? "CQW_Object::invoke failed for %s"
                        : "CQW_Object::invoke succeeded for %s",
                    class_name);
    notify_debugger_after(0);
}
