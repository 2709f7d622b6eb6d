// The session link of an application-server connection: the remote reference of every proxy the
// driver makes. Its ORB port is the proxies' call factory; a call's message sets up a calling-side
// component marshaller, which writes the ORB request when the call layer ends the message. The
// link's Send runs that request on the calling thread and queues the reply the caller waits for;
// reading the reply takes the results, or turns the stream's exception into an error record that
// the connection's Error event may ignore, retry or replace.
#include "remote/zor_connection.h"

#include <string.h>

#include <new>

#include "objects/instances/local/local.h"

namespace {

constexpr long kFailed = static_cast<long>(0x80004005);
constexpr long kNoInterface = static_cast<long>(0x80004002);

bool wants_reply(long kind, long wait) { return kind == OB_CALL_INVOKE ? wait != 0 : kind != OB_CALL_RELEASE; }

}  // namespace

// ---- a call's message: the marshaller behind the call layer's message face

class ZorCall final : public OB_CALL_MESSAGE_BASE {
public:
    ZorCall(ZorSessionLink* link, OB_SESSION_OBJECT* caller)
        : OB_CALL_MESSAGE_BASE(0), link_(link), caller_(caller), context_(this), face_(this)
    {
        link_->AddRef();
        caller_->AddRef();
    }

    HRESULT __stdcall QueryInterface(REFIID iid, void** out) override
    {
        if (!out)
            return kFailed;
        *out = nullptr;
        if (IsEqualGUID(iid, IID_ZOR_REPLY_CALLBACK)) {
            AddRef();
            *out = static_cast<ZOR_REQUEST_MESSAGE*>(&face_);
            return 0;
        }
        return kNoInterface;
    }
    void __stdcall destroy() override
    {
        DropMarshaller();
        link_->Release();
        caller_->Release();
        delete this;
    }

    long __stdcall set_target(OB_RTINST* proxy) override
    {
        if (!ob_as_remote_proxy(proxy))
            return kFailed;
        target_ = proxy;
        return 0;
    }
    /* Sets up a fresh marshaller and lets it write the request (its stream is then prepared). */
    long __stdcall end_message() override
    {
        DropMarshaller();
        record_ = {wants_reply(kind_, wait_) ? 1L : 0L, 0, 0};
        m_ = new (std::nothrow) ZOR_MARSHALING(&context_, &context_);
        if (!m_)
            return kFailed;
        m_->AddRef();
        m_->SetRequestKind(kind_);
        m_->SetTarget(target_);
        if (kind_ == OB_CALL_INVOKE) {
            if (routine_ >= 0)
                m_->SetRoutine(static_cast<unsigned short>(routine_), wait_);
            else
                m_->SetOperationName(name_.c_str(), wait_);
        }
        if (kind_ == OB_CALL_SET_PROPERTY || kind_ == OB_CALL_GET_PROPERTY)
            m_->SetPropertyIndex(static_cast<unsigned short>(property_));
        m_->SetArguments(argc_, caller_args_);
        const long rc = m_->WriteRequest();
        if (rc < 0)
            return kFailed;
        record_.no_transmission = m_->handled_locally || (!m_->stream && kind_ == OB_CALL_RELEASE) ? 1 : 0;
        return 0;
    }
    long __stdcall write_result(OT_DATA_NODE*, long) override { return E_NOTIMPL; }
    long __stdcall write_error(RT_ERROR_STRUCT*) override { return E_NOTIMPL; }
    long __stdcall write_exception(OB_RTINST*) override { return E_NOTIMPL; }
    long __stdcall read_reply(long, long) override;
    long __stdcall release_target() override { return kFailed; }
    long __stdcall get_target(OB_INSTANCE_HANDLE** out) override
    {
        if (out)
            *out = nullptr;
        return kFailed;
    }
    long __stdcall get_routine_index(long* index, long* wait) override
    {
        *index = routine_;
        *wait = wait_;
        return 0;
    }
    long __stdcall get_routine_name(const char** name, long* wait) override
    {
        *name = name_.c_str();
        *wait = wait_;
        return 0;
    }
    long __stdcall get_property_index(long* index) override { return *index = property_, 0; }
    long __stdcall get_description(const char** text) override
    {
        *text = m_ && m_->operation ? m_->operation : OB_CALL_DESCRIPTION;
        return 0;
    }
    long __stdcall get_argument_count(long* count) override { return *count = argc_, 0; }
    long __stdcall get_arguments(OT_DATA_NODE** out) override { return *out = caller_args_, 0; }
    long __stdcall get_result_value(OT_DATA_NODE* out) override
    {
        *out = result_;
        result_ = {0, OT_FLAGS_NULL_APART, OT_TYPE_ANY};
        return 0;
    }

private:
    /* What the marshaller asks of its caller: the session, the trace, the package, the link. */
    struct Context final : ZOR_COMPONENT_CONTEXT, ZOR_SESSION_HOLDER {
        explicit Context(ZorCall* owner) : owner_(owner) {}
        long QueryInterface(const GUID& iid, void** out) override
        {
            *out = nullptr;
            if (!IsEqualGUID(iid, IID_ZOR_CONNECTION))
                return E_NOINTERFACE;
            ZOR_CONNECTION* face = owner_->link_->connection_face();
            face->AddRef();
            *out = face;
            return 0;
        }
        unsigned long AddRef() override { return owner_->AddRef(); }
        unsigned long Release() override { return owner_->Release(); }
        long GetTrace(SMI_TRACE** out) override
        {
            *out = owner_->link_->Trace();
            if (*out)
                (*out)->AddRef();
            return 0;
        }
        long GetPackageName(const char** out) override
        {
            *out = nullptr;
            if (ZorConnection* d = owner_->link_->Driver())
                d->GetProperty("__ApplicationName", out);
            return 0;
        }
        OB_REMOTE_REFERENCE* GetRemoteReference() override { return owner_->link_; }
        obthis* CurrentSession() override { return owner_->caller_->session(); }

    private:
        ZorCall* owner_;
    };
    struct Face final : ZOR_REQUEST_MESSAGE {
        explicit Face(ZorCall* owner) : owner_(owner) {}
        unsigned long AddRef() override { return owner_->AddRef(); }
        unsigned long Release() override { return owner_->Release(); }
        long GetRequestStream(ZorStream** out) override
        {
            *out = owner_->m_ ? owner_->m_->stream : nullptr;
            return *out ? 0 : kFailed;
        }
        long GetRequestRecord(ZOR_REQUEST_RECORD** out) override { return *out = &owner_->record_, 0; }

    private:
        ZorCall* owner_;
    };

    ~ZorCall() = default;
    void DropMarshaller()
    {
        if (obthis* s = caller_->session())
            if (!ot_node_is_null(&result_) && ot_type_loc(s, &result_) == 1 &&
                !(ot_type_is_class(result_.type) && !ot_node_is_array(&result_)))
                ot_free_out_node(s, &result_);
        result_ = {0, OT_FLAGS_NULL_APART, OT_TYPE_ANY};
        if (m_) {
            if (m_->raised_exception && caller_->session())
                ob_destroy_obinst(caller_->session(), m_->raised_exception);
            m_->raised_exception = nullptr;
            m_->Release();
        }
        m_ = nullptr;
    }

    ZorSessionLink* link_;       // counted
    OB_SESSION_OBJECT* caller_;  // counted
    Context context_;
    Face face_;
    ZOR_MARSHALING* m_ = nullptr;  // one reference
    ZOR_REQUEST_RECORD record_ = {0, 0, 0};
    OT_DATA_NODE result_ = {0, OT_FLAGS_NULL_APART, OT_TYPE_ANY};
    OB_RTINST* target_ = nullptr;
};

long __stdcall ZorCall::read_reply(long, long)
{
    if (!m_)
        return kFailed;
    if (m_->handled_locally) {
        m_->reply_received = true;
        result_ = m_->return_value;
        m_->return_value = {0, OT_FLAGS_NULL_APART, OT_TYPE_VOID};
        return 0;
    }
    if (record_.completed) {
        m_->reply_received = true;
        if (m_->CompleteCall(0, nullptr) < 0)
            return kFailed;
        m_->GetReturnValue(&result_);
        m_->return_value = {0, OT_FLAGS_NULL_APART, OT_TYPE_VOID};
        return 0;
    }
    // The stream's exception: an error record and exception object for the script.
    if (m_->ReadException() < 0 || !m_->raised_error)
        return kFailed;
    long retry = 0;
    long fail = 1;
    OT_DATA_NODE value = {0, OT_FLAGS_NULL_APART, OT_TYPE_ANY};
    OB_RTINST* exception = m_->raised_exception;
    m_->raised_exception = nullptr;
    ZorReportRemoteError(link_->Driver(), m_->raised_error, &retry, &value, &fail, exception);
    if (exception && (!fail || caller_->session()->pending_exception != exception))
        ob_destroy_obinst(caller_->session(), exception);
    if (retry) {
        // A fresh request over the same call: the next Send runs it.
        return end_message() < 0 ? kFailed : OB_E_CALL_RETRY;
    }
    if (fail)
        return kFailed;
    result_ = value;
    return 0;
}

// ---- the link's faces: the marshaller's connection and the proxies' call factory

struct ZorSessionLink::Face final : ZOR_CONNECTION {
    explicit Face(ZorSessionLink* owner) : owner_(owner) {}
    long QueryInterface(const GUID& iid, void** out) override { return owner_->QueryInterface(iid, out); }
    unsigned long AddRef() override { return owner_->AddRef(); }
    unsigned long Release() override { return owner_->Release(); }
    long GetConnectionRecord(ZOR_CONNECTION_RECORD** out) override { return *out = &record_, 0; }

private:
    ZorSessionLink* owner_;
    ZOR_CONNECTION_RECORD record_ = {0};  // synchronous streams
};

struct ZorSessionLink::Port final : OB_INPROC_CALL_FACTORY {
    explicit Port(ZorSessionLink* link) : link_(link) {}
    HRESULT __stdcall QueryInterface(REFIID, void** out) override
    {
        if (out)
            *out = nullptr;
        return kNoInterface;
    }
    ULONG __stdcall AddRef() override { return static_cast<ULONG>(InterlockedIncrement(&refs_)); }
    ULONG __stdcall Release() override
    {
        const long left = InterlockedDecrement(&refs_);
        if (left == 0)
            delete this;
        return static_cast<ULONG>(left);
    }
    void __stdcall destroy() override {}
    long __stdcall create_call(OB_SESSION_OBJECT* caller, OB_CALL_MESSAGE** out) override
    {
        *out = nullptr;
        if (!caller || !link_)
            return kFailed;
        auto* call = new (std::nothrow) ZorCall(link_, caller);
        if (!call)
            return kFailed;
        call->AddRef();
        *out = call;
        return 0;
    }
    /* The link goes: calls made from now on fail. */
    void Detach() { link_ = nullptr; }

private:
    volatile long refs_ = 0;
    ZorSessionLink* link_;  // not counted: the link holds the port
};

// ---- the link

ZorSessionLink::ZorSessionLink(ZorConnection* driver) : driver_(driver)
{
    face_ = new Face(this);
    port_ = new Port(this);
    port_->AddRef();
    driver_->AddRef();
}

ZorSessionLink::~ZorSessionLink()
{
    port_->Detach();
    port_->Release();
    delete face_;
    driver_->forget_link(this);
    while (Listener* l = head_) {
        head_ = l->next;
        l->object->Release();
        delete l;
    }
    set_session(nullptr);
    driver_->Release();
}

HRESULT __stdcall ZorSessionLink::QueryInterface(REFIID iid, void** out)
{
    if (!out)
        return kFailed;
    *out = nullptr;
    if (IsEqualGUID(iid, IID_ZOR_CONNECTION)) {
        // Our callers release what they are given, so the face comes with a reference.
        AddRef();
        *out = static_cast<ZOR_CONNECTION*>(face_);
        return 0;
    }
    if (IsEqualGUID(iid, IID_OB_INPROC_CALL_FACTORY) && !closing_) {
        port_->AddRef();
        *out = static_cast<OB_INPROC_CALL_FACTORY*>(port_);
        return 0;
    }
    return kNoInterface;
}

ULONG __stdcall ZorSessionLink::AddRef() { return static_cast<ULONG>(InterlockedIncrement(&refs_)); }

ULONG __stdcall ZorSessionLink::Release()
{
    const long left = InterlockedDecrement(&refs_);
    if (left == 0)
        delete this;
    return static_cast<ULONG>(left);
}

void __stdcall ZorSessionLink::destroy() { delete this; }

ZOR_CONNECTION* ZorSessionLink::connection_face() { return face_; }

void ZorSessionLink::set_session(qw::remote::SessionManager::Session* session)
{
    if (session_ == session)
        return;
    if (session_) {
        try {
            session_->Destroy();
        } catch (...) {
        }
    }
    session_ = session;
}

long __stdcall ZorSessionLink::create_object_using(const char* class_name, OB_RTINST** out)
{
    return driver_->CreateInstance(class_name, nullptr, out, 0);
}

long __stdcall ZorSessionLink::add_listener(IUnknown* listener)
{
    if (!listener)
        return kFailed;
    auto* l = new (std::nothrow) Listener{listener, head_, nullptr};
    if (!l)
        return E_OUTOFMEMORY;
    listener->AddRef();
    if (head_)
        head_->previous = l;
    head_ = l;
    return 0;
}

long __stdcall ZorSessionLink::remove_listener(IUnknown* listener)
{
    for (Listener* l = head_; l; l = l->next) {
        if (l->object != listener)
            continue;
        (l->previous ? l->previous->next : head_) = l->next;
        if (l->next)
            l->next->previous = l->previous;
        l->object->Release();
        delete l;
        break;
    }
    return 0;
}

void ZorSessionLink::Close()
{
    closing_ = 1;
    AddRef();
    while (Listener* l = head_) {
        head_ = l->next;
        if (head_)
            head_->previous = nullptr;
        l->object->Release();
        delete l;
    }
    closing_ = 0;
    Release();
}

long __stdcall ZorSessionLink::add_request(OB_REQUEST* request)
{
    if (!request)
        return 0;
    void* got = nullptr;
    if (request->QueryInterface(IID_ZOR_REPLY_CALLBACK, &got) < 0 || !got)
        return 0;
    auto* message = static_cast<ZOR_REQUEST_MESSAGE*>(got);
    ZorStream* stream = nullptr;
    ZOR_REQUEST_RECORD* record = nullptr;
    message->GetRequestStream(&stream);
    message->GetRequestRecord(&record);
    if (!record || (!stream && !record->no_transmission)) {
        const bool waits = record && record->wants_reply;
        message->Release();
        // A caller that waits would wait for ever: it learns of the failure at once.
        return waits ? kFailed : 0;
    }
    driver_->SetError(0);
    long result = 0;
    if (record->no_transmission) {
        record->completed = 1;
    } else {
        stream->ops->invoke(stream);
        if (stream->status != 0) {
            record->completed = 0;
            result = kFailed;
        } else if (record->wants_reply) {
            record->completed = 1;
        }
    }
    if (record->wants_reply) {
        OB_REQUEST* reply = ob_reply_request_create(request->get_sequence_number());
        if (reply) {
            reply->AddRef();
            result = driver_->session_object()->add_request(reply);
            reply->Release();
        } else {
            result = E_OUTOFMEMORY;
        }
    }
    message->Release();
    return result;
}
