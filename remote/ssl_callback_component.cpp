// The SSL callback pseudo-component: the server's ORB asks it for certificate labels, trust
// decisions, PINs and credential attributes of an SSL connection a script set up. Its skeleton
// registers one handler per operation; each handler reads the request, finds the callback class
// the script registered (through the provider's "userData"), makes a fresh instance of it, calls
// the script routine of the operation's name with the session information as a proxy, and writes
// the answer back. A routine the class does not have answers NO_IMPLEMENT; a failing one the user
// exception UserAbortedException.
#include "remote/ssl_callback.h"

#include <string.h>

#include <string>
#include <vector>

#include "diagnostics/ide/ide.h"
#include "interpreter/interpreter.h"
#include "objects/instances/local/local.h"
#include "remote/remote.h"
#include "remote/zor_connection.h"
#include "sessions/sessions.h"

using qw::remote::orb_entries;

namespace {

constexpr char kHandlePrefix[] = "QW80SSLCB:";
constexpr char kUserData[] = "userData";
constexpr char kDestroyed[] = "qwsslcbimpl::dtor";
constexpr char kUserAborted[] = "IDL:ZvkSecurity/UserAbortedException:1.0";
/* The class of the session information's proxy: the runtime's ORB object class. */
constexpr char kSessionInfoClass[] = "orbobject";
constexpr long kTrustUnknown = 2;
constexpr unsigned long kServant = 0x51575343;  // "QWSC": the servant carries no state

enum class Outcome { ran, no_implement, aborted, not_registered };

/* The live registration that the provider's "userData" names, or null. */
qw::remote::SslRegistration* registration()
{
    std::vector<std::string> values;
    if (qw::remote::ssl_get_global_property(nullptr, kUserData, &values) != 0 || values.empty())
        return nullptr;
    if (values[0].compare(0, sizeof kHandlePrefix - 1, kHandlePrefix) != 0)
        return nullptr;
    return qw::remote::ssl_find_registration(values[0].c_str());
}

/* A string array of the texts, bounds 1 to n, in the session's storage: the argument node. */
OT_DATA_NODE string_array(obthis* s, const std::vector<std::string>& texts)
{
    const unsigned long handle = static_cast<unsigned long>(OT_TYPE_STRING) << 16 | OB_NO_GROUP;
    OB_NARRAY* array = ot_array_create_unbounded(s, handle, ot_get_array_item_style(s, handle));
    if (!array)
        return {0, OT_FLAGS_NULL_APART | OT_FLAG_ARRAY, OT_TYPE_STRING};
    ot_array_set_free_data(s, array, 1);
    for (unsigned long i = 0; i < texts.size(); ++i)
        if (OT_DATA_NODE* item = ot_array_index(s, array, i)) {
            ot_free_val_ptr(s, item);
            *item = {reinterpret_cast<unsigned long>(qwstg_strdup(s->storage, texts[i].c_str(), s->lvalue_pool)),
                     static_cast<unsigned short>(OT_FLAGS_APART), OT_TYPE_STRING};
        }
    return {reinterpret_cast<unsigned long>(array), static_cast<unsigned short>(OT_FLAGS_APART | OT_FLAG_ARRAY),
            OT_TYPE_STRING};
}

/* Builds the arguments after the session proxy, in the registration's session. */
using FurtherArguments = std::vector<OT_DATA_NODE> (*)(obthis* s, const void* request);

/* The servant call of one operation: the script routine `method` of a new instance of the
 * registered class with (session proxy, further...). With Outcome::ran, *value holds a copy of
 * what the routine answered (the caller frees it with ot_free_val_ptr in *session). */
Outcome servant_call(const char* method, ZorObjectRef* session_info, FurtherArguments build, const void* request,
                     OT_DATA_NODE* value, obthis** session)
{
    *session = nullptr;
    std::vector<OT_DATA_NODE> further;
    *value = {0, OT_FLAGS_NULL_APART, OT_TYPE_ANY};
    qw::remote::SslRegistration* record = nullptr;
    try {
        record = registration();
    } catch (...) {
        record = nullptr;
    }
    obthis* s = record ? record->session : nullptr;
    auto drop_further = [&](obthis* in) {
        for (OT_DATA_NODE& n : further)
            if (in && ot_node_is_array(&n) && ot_node_ptr(&n))
                ot_free_array(in, &n);
    };
    if (!s || s->pending_exception)
        return Outcome::not_registered;
    *session = s;
    further = build(s, request);
    OT_DATA_NODE made = {0, OT_FLAGS_NULL_APART, OT_TYPE_ANY};
    OB_RTINST* proxy = nullptr;
    long code = 0;
    ZorObjectRef* copy = session_info ? orb_entries()->ZorObjectRef_dup(&code, session_info) : nullptr;
    if (ob_create_object_using(s, &made, nullptr, record->class_name) != 0 || !ot_node_ptr(&made) || !copy ||
        code != 0 ||
        qw::remote::zor_make_orb_proxy(ob_get_session_object(s), copy, kSessionInfoClass, &proxy) != 0 || !proxy) {
        if (copy && (code != 0 || !ot_node_ptr(&made)))
            orb_entries()->delete_ZorObjectRef(copy);
        if (auto* instance = static_cast<OB_RTINST*>(ot_node_ptr(&made)))
            ob_destroy_obinst(s, instance);
        drop_further(s);
        return Outcome::not_registered;
    }
    auto* instance = static_cast<OB_RTINST*>(ot_node_ptr(&made));
    const unsigned long handle = ob_get_obinst_class_hndl(s, instance);
    unsigned short proxy_class = OT_NO_CLASS;
    unsigned short proxy_group = OB_NO_GROUP;
    ob_get_rtinst_class_id(s, proxy, &proxy_group, &proxy_class);
    std::vector<OT_DATA_NODE> args;
    args.push_back({reinterpret_cast<unsigned long>(proxy), OT_FLAGS_APART, proxy_class});
    args.insert(args.end(), further.begin(), further.end());
    Outcome outcome = Outcome::no_implement;
    unsigned short vtable = 0xFFFF;
    bool called = false;
    OB_RTINST* held = nullptr;
    if (rtRoutineSearch(s, handle, instance, RT_BY_CLASS_AND_INSTANCE, 0, method, args.data(),
                        static_cast<unsigned long>(args.size()), 0, &vtable) == 1 &&
        vtable != 0xFFFF) {
        ++s->call_depth;
        called = true;
        // The routine's frame lets go of the proxy it was handed, which destroys an instance
        // nothing else refers to: this call refers to the proxy until its own destroy below.
        held = proxy;
        proxy->addReference(&held, 0, __FILE__, __LINE__);
        const long ran = rtRoutineExec(s, handle, instance, RT_BY_CLASS_AND_INSTANCE, 0, args.data(),
                                       static_cast<unsigned long>(args.size()), vtable, 0, 0);
        // The call took the further arguments: the routine's frame frees what it was handed.
        further.clear();
        RT_ERROR_STRUCT* failed = rt_take_pending_error(s);
        const bool thrown = s->pending_exception != nullptr;
        if (ran == RT_RAN && !failed && !thrown) {
            outcome = Outcome::ran;
            if (rtData* answer = rtReturnValGet(s))
                rtDataCopy(s, value, answer, 0);
        } else {
            outcome = Outcome::aborted;
        }
        if (failed)
            rt_free_error_struct(s, failed);
        if (thrown) {
            OB_RTINST* exception = s->pending_exception;
            ob_set_pending_exception(s, nullptr);
            ob_destroy_obinst(s, exception);
        }
        rtReturnValFree(s);
    }
    if (held)
        proxy->removeReference(&held);
    proxy->destroy(0, 1);
    ob_destroy_obinst(s, instance);
    drop_further(s);
    // Only now back to depth 0: the collection there takes any instance nothing refers to, as the
    // instance and the proxy would have been.
    if (called && --s->call_depth == 0)
        rt_hit_level_0(s);
    return outcome;
}

std::string read_text(ZorStream* stream)
{
    char* text = nullptr;
    unsigned long length = 0;
    stream->ops->read_string(stream, &text, &length);
    std::string copy = text ? text : "";
    if (text)
        orb_entries()->ZorMemory__free(text, 1);
    return copy;
}

std::vector<std::string> read_texts(ZorStream* stream)
{
    std::vector<std::string> texts;
    const unsigned long n = stream->ops->read_ulong(stream);
    for (unsigned long i = 0; i < n && stream->status == 0; ++i)
        texts.push_back(read_text(stream));
    return texts;
}

/* The session information's reference that begins every request (the handler's to delete). */
struct SessionInfo {
    explicit SessionInfo(ZorStream* stream) : reference(stream->ops->read_object(stream)) {}
    ~SessionInfo()
    {
        if (reference)
            orb_entries()->delete_ZorObjectRef(reference);
    }
    ZorObjectRef* reference;
};

/* The answer of a failed servant call on the stream: NO_IMPLEMENT as the status, the user
 * exception as a reply. */
void write_failure(ZorStream* stream, Outcome outcome)
{
    if (outcome == Outcome::no_implement) {
        stream->status = ZOR_NO_IMPLEMENT;
        return;
    }
    stream->ops->begin_user_exception(stream);
    if (stream->ops->carries_results)
        stream->ops->write_string(stream, kUserAborted, 0);
    stream->status = ZOR_USER_EXCEPTION;
}

/* A string answer in the library's memory: the routine's text (a null text gives ""). */
void write_text_answer(ZorStream* stream, obthis* s, const OT_DATA_NODE& value)
{
    const char* text = s && !ot_node_is_null(&value) && value.type == OT_TYPE_STRING
                           ? static_cast<const char*>(ot_get_valptr(s, const_cast<OT_DATA_NODE*>(&value)))
                           : nullptr;
    char* copy = orb_entries()->ZorString_dup(text ? text : "");
    stream->ops->write_string(stream, copy ? copy : "", 0);
    if (copy)
        orb_entries()->ZorMemory__free(copy, 1);
}

void free_answer(obthis* s, OT_DATA_NODE* value)
{
    if (s && !ot_node_is_null(value))
        ot_free_val_ptr(s, value);
}

template <class Body>
void guarded(ZorStream* stream, Body body)
{
    try {
        body();
    } catch (const qw::remote::CORBA::SystemException& e) {
        stream->status = e.code();
    } catch (...) {
        stream->status = ZOR_UNKNOWN;
    }
}

/* The requests of the four operations, as read. */
struct Request {
    std::vector<std::string> texts;
    long number = 0;
    unsigned char flag = 0;
};

std::vector<OT_DATA_NODE> labels_arguments(obthis* s, const void* r)
{
    return {string_array(s, static_cast<const Request*>(r)->texts)};
}
std::vector<OT_DATA_NODE> long_arguments(obthis*, const void* r)
{
    return {{static_cast<unsigned long>(static_cast<const Request*>(r)->number), OT_FLAGS_INLINE32, OT_TYPE_LONG}};
}
std::vector<OT_DATA_NODE> flag_arguments(obthis*, const void* r)
{
    return {{static_cast<unsigned long>(static_cast<const Request*>(r)->flag ? 1 : 0), OT_FLAGS_INLINE16,
             OT_TYPE_BOOL}};
}
std::vector<OT_DATA_NODE> attribute_arguments(obthis* s, const void* r)
{
    auto* request = static_cast<const Request*>(r);
    return {{static_cast<unsigned long>(request->number), OT_FLAGS_INLINE32, OT_TYPE_LONG},
            string_array(s, request->texts)};
}

/* One operation: reads the request (session information first), ends the arguments, calls the
 * servant while the stream is sound and writes the answer. */
template <class Read, class Answer>
void serve(ZorStream* stream, const char* method, FurtherArguments build, Read read, Answer answer)
{
    guarded(stream, [&] {
        SessionInfo info(stream);
        Request request;
        read(request);
        stream->ops->end_arguments(stream);
        if (stream->status != 0)
            return;
        obthis* s = nullptr;
        OT_DATA_NODE value;
        const Outcome outcome = servant_call(method, info.reference, build, &request, &value, &s);
        if (stream->status == 0)
            answer(outcome, s, value);
        free_answer(s, &value);
    });
}

void __cdecl get_certificate_label(ZorStream* stream, void*)
{
    serve(
        stream, "getCertificateLabel", labels_arguments, [&](Request& r) { r.texts = read_texts(stream); },
        [&](Outcome outcome, obthis* s, const OT_DATA_NODE& value) {
            if (outcome == Outcome::ran)
                write_text_answer(stream, s, value);
            else
                write_failure(stream, outcome);
        });
}

void __cdecl trust_verify(ZorStream* stream, void*)
{
    serve(
        stream, "trustVerify", long_arguments, [&](Request& r) { r.number = stream->ops->read_long(stream); },
        [&](Outcome outcome, obthis* s, const OT_DATA_NODE& value) {
            if (outcome == Outcome::no_implement) {
                stream->status = ZOR_NO_IMPLEMENT;
                return;
            }
            // This operation's reply carries no user exception: a failing routine, or none
            // registered, is no decision.
            long answer = kTrustUnknown;
            if (outcome == Outcome::ran && s && !ot_node_is_null(&value))
                answer = ot_get_long_value(s, const_cast<OT_DATA_NODE*>(&value));
            stream->ops->write_long(stream, answer);
        });
}

void __cdecl get_pin(ZorStream* stream, void*)
{
    serve(
        stream, "getPin", flag_arguments, [&](Request& r) { r.flag = stream->ops->read_boolean(stream); },
        [&](Outcome outcome, obthis* s, const OT_DATA_NODE& value) {
            if (outcome != Outcome::ran) {
                write_failure(stream, outcome);
                return;
            }
            const char* text = s && !ot_node_is_null(&value) && value.type == OT_TYPE_STRING
                                   ? static_cast<const char*>(ot_get_valptr(s, const_cast<OT_DATA_NODE*>(&value)))
                                   : nullptr;
            const unsigned long length = text ? static_cast<unsigned long>(strlen(text)) : 0;
            stream->ops->write_binary(stream, text ? text : "", length);
        });
}

void __cdecl get_credential_attribute(ZorStream* stream, void*)
{
    serve(
        stream, "getCredentialAttribute", attribute_arguments,
        [&](Request& r) {
            r.number = stream->ops->read_long(stream);
            r.texts = read_texts(stream);
        },
        [&](Outcome outcome, obthis* s, const OT_DATA_NODE& value) {
            if (outcome == Outcome::ran)
                write_text_answer(stream, s, value);
            else
                write_failure(stream, outcome);
        });
}

/* "_create": the servant has no state; its place gets a marker (NO_MEMORY without a place). */
void __cdecl create_servant(ZorStream* stream, void* place)
{
    if (!place) {
        stream->status = ZOR_NO_MEMORY;
        return;
    }
    *static_cast<void**>(place) = reinterpret_cast<void*>(static_cast<uintptr_t>(kServant));
}

/* "_destroy": the registration ends; the provider's "userData" says so. */
void __cdecl destroy_servant(ZorStream*, void*)
{
    try {
        if (qw::remote::SslRegistration* record = registration()) {
            qw::remote::ssl_set_global_property(nullptr, kUserData, kDestroyed);
            qw::remote::ssl_release_registration(record);
        }
    } catch (...) {
    }
}

}  // namespace

extern "C" long QWAPI _sk_qwsslcbpkg_qwsslcbpseudocomp(ZOR_SKELETON_REGISTRAR* registrar)
{
    if (!registrar || !registrar->add_operation)
        return E_FAIL;
    const struct {
        const char* name;
        ZorSkeletonHandler handler;
    } operations[] = {
        {"getCertificateLabel", get_certificate_label},
        {"trustVerify", trust_verify},
        {"getPin", get_pin},
        {"getCredentialAttribute", get_credential_attribute},
        {"_create", create_servant},
        {"_destroy", destroy_servant},
    };
    long answer = 0;
    for (const auto& o : operations)
        answer = registrar->add_operation(registrar, o.name, o.handler);
    return answer;
}
