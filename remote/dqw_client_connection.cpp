// The client connection of the remote-object protocol and its remote session: it opens a line of
// the service manager with the connect object's driver, location and application, asks the
// server for a session (CREATE_SESSION, answered with the connect privilege), creates remote
// objects (CREATE_INSTANCE) and hands out their proxies, which send their requests through the
// remote session and wait on the calling thread for the reply. With the driver "Local" no line is
// opened and objects are made in the client's own session. Every failure passes the script
// connection's Error event first, which can ignore it, retry or substitute a result.
// Relies on the service manager's connections, the session messages, the marshaller, the proxy of
// remote_object.cpp, the session object and request queue, and the interpreter's routine
// execution, reference packs and runtime errors.
#include <string.h>

#include <new>
#include <string>

#include "diagnostics/ide/ide.h"
#include "objects/instances/local/local.h"
#include "remote/dqw.h"

namespace {

// The routine number under which HandleError runs the connection's Error event.
constexpr unsigned short kErrorEvent = 52;
constexpr long kNoNumber = 0;
// Stands in for a server's session id with the driver "Local"; it shows up in the trace and is not
// sent anywhere.
constexpr unsigned long kLocalSession = 0xFFFFFFFFUL;
// What the script leaves in the event's action argument. HandleError starts from kActionFail, so
// an event that does not touch the argument lets the failure stand.
enum { kActionFail = 0, kActionIgnore = 1, kActionRetry = 2, kActionSubstitute = 3 };

// The cast matters because SetError takes variable arguments, where the type passed must be
// exactly the type that is read.
#define QW_LINE static_cast<long>(__LINE__)

// Null stays null. The copy belongs to whoever receives it and is freed with QwHeap_free.
char* heap_copy(const char* text) { return text ? qwstg_strdup_malloc(text) : nullptr; }

std::string computer_name()
{
    // A NetBIOS computer name has at most 15 characters, so the buffer holds it with its
    // terminator.
    char name[17] = {};
    DWORD size = sizeof name;
    return GetComputerNameA(name, &size) ? std::string(name) : std::string("<unknown>");
}

std::string user_name()
{
    // A name of more than 31 characters does not fit; the call then fails and the server is told
    // "<unknown>".
    char name[32] = {};
    DWORD size = sizeof name;
    return GetUserNameA(name, &size) ? std::string(name) : std::string("<unknown>");
}

// The call factory that a remote session answers: marshallers over its line.
class CallFactory final : public OB_INPROC_CALL_FACTORY {
public:
    explicit CallFactory(DQW_REMOTE_SESSION* remote) : remote_(remote) {}
    // Refuses every interface: a caller gets the factory from the remote session's QueryInterface
    // and uses it as it is.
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
    // Makes one call message bound to the remote session's line and to the calling session. The
    // out pointer is null when the marshaller could not be made, and the result says so too.
    long __stdcall create_call(OB_SESSION_OBJECT* caller, OB_CALL_MESSAGE** out) override
    {
        if (!out)
            return OB_E_FAIL;
        *out = dqw_marshaling_create_client(remote_, caller);
        return *out ? 0 : OB_E_FAIL;
    }

private:
    // Starts at 1 for the remote session that creates it; that reference is given up in the remote
    // session's destructor.
    volatile LONG refs_ = 1;
    DQW_REMOTE_SESSION* remote_;  // not counted: the remote session holds the factory
};

// The connection is in one of three states: unconnected, local (local_ set) or remote (remote_ not
// null), and the last two exclude each other. Properties, trace and the error record live in the
// owner, so the script reads the same error whichever object its field holds. Operations clear the
// record, try, and pass a failure to HandleError, repeating while the event asks for it.
class ClientConnection final : public DQW_CONNECTION_IFACE, public DQW_SERVER_ADMIN {
public:
    explicit ClientConnection(DQW_CONNECT_OBJECT* owner) : owner_(owner)
    {
        owner_->AddRef();
        instance_ = owner_->instance();
        // The reference record is tied to the address of instance_, so the destructor must pass
        // the same address when it clears it.
        if (obthis* s = owner_->session()->session())
            if (instance_)
                ob_insert_inst_ref_dbg(s, instance_, reinterpret_cast<unsigned long*>(&instance_), "dqwcconn", __LINE__);
    }

    // Adds no reference for the pointer it hands out. dqw_connection_error_handler also uses this
    // query to recognise a ClientConnection before it casts back, so another class must not answer
    // the same id.
    long QueryInterface(const GUID* iid, void** out) override
    {
        if (!out)
            return SMI_E_FAIL;
        *out = nullptr;
        // With two base classes the administration part has its own address; the cast picks it
        // before the pointer becomes void, because callers turn it straight back into a
        // DQW_SERVER_ADMIN.
        if (iid && IsEqualGUID(*iid, IID_DQW_SERVER_ADMIN)) {
            *out = static_cast<DQW_SERVER_ADMIN*>(this);
            return 0;
        }
        return SMI_E_NOINTERFACE;
    }
    unsigned long AddRef() override
    {
        const long n = InterlockedIncrement(&refs_);
        owner_->trace()->DqwRefCountLine(true, "DQW_Connection", this, n);
        return static_cast<unsigned long>(n);
    }
    unsigned long Release() override
    {
        const long n = InterlockedDecrement(&refs_);
        // The trace line comes before the delete, since the destructor lets the owner of the trace
        // go.
        owner_->trace()->DqwRefCountLine(false, "DQW_Connection", this, n);
        if (n == 0)
            delete this;
        return static_cast<unsigned long>(n);
    }
    // 4 to 16: the owner's.
    long SetProperty(const char* name, const char* text) override { return owner_->SetProperty(name, text); }
    long SetOptions(const char* name, const char* text) override { return owner_->SetOptions(name, text); }
    long GetProperty(const char* name, const char** text) override { return owner_->GetProperty(name, text); }
    long GetIntProperty(const char* name, long* value) override { return owner_->GetIntProperty(name, value); }
    long GetIntPropertyOr(const char* name, long fallback, long* value) override
    {
        return owner_->GetIntPropertyOr(name, fallback, value);
    }
    long GetOrbArguments(int* count, char*** vector) override { return owner_->GetOrbArguments(count, vector); }
    long FreeOrbArguments(char** vector) override { return owner_->FreeOrbArguments(vector); }
    long SetTraceOptions(const char* text) override { return owner_->SetTraceOptions(text); }
    long GetTraceOptions(const char** text) override { return owner_->GetTraceOptions(text); }
    long GetErrorCode(long* code) override { return owner_->GetErrorCode(code); }
    long GetErrorMessage(const char** text) override { return owner_->GetErrorMessage(text); }
    // Variable arguments can't be passed on directly, so they are handed to the owner's SetErrorV
    // as a list.
    long SetError(long code, ...) override
    {
        va_list arguments;
        va_start(arguments, code);
        const long rc = owner_->SetErrorV(code, arguments);
        va_end(arguments);
        return rc;
    }
    long SetErrorV(long code, va_list arguments) override { return owner_->SetErrorV(code, arguments); }

    long ConnectToServer() override;
    long DisconnectServer() override { return Disconnect(true); }
    long CreateInstance(const char* class_name, const char* declared, OB_RTINST** out, long force_remote) override;
    long CreateInstanceFromProxy(OB_RTINST* proxy) override;
    // Lookup is not served by this protocol. No error is recorded, so with the record at 0
    // DQWLookup turns the negative result into 50.
    long Lookup(const char*, const char*, OB_RTINST** out, long) override
    {
        if (out)
            *out = nullptr;
        return E_NOTIMPL;
    }
    // The caller must pass a valid pointer. An existing line does not count: after a disconnect
    // smi_ stays while both tests are false.
    long IsConnected(long* connected) override
    {
        *connected = remote_ || local_ ? 1 : 0;
        return 0;
    }
    // Asks first, because Disconnect on an unconnected object records SMI_E_NOT_CONNECTED and runs
    // the Error event.
    long Cleanup() override
    {
        long connected = 0;
        IsConnected(&connected);
        return connected ? Disconnect(true) : 0;
    }

    // Administration: the preconditions hold here; the server's administration requests are not
    // served (their answer is the internal error).
    long StopUserConnection(const char* client_id) override;
    long StopListen() override;
    // The trace text must take the object's address, a text and a code, in this order, because
    // ListRequest prints it twice with those three arguments.
    long GetConnectionInfo(std::vector<DQW_CONNECTION_INFO>* list) override
    {
        return ListRequest(DQW_GET_CONNECTION_INFO, "DQW05 Connection(%08lX): Get Connection Info   : %s (%08X)\r\n", list);
    }
    long GetSessionInfo(std::vector<DQW_CONNECTION_INFO>* list) override
    {
        return ListRequest(DQW_GET_SESSION_INFO, "DQW06 Connection(%08lX): Get Session Info      : %s (%08X)\r\n", list);
    }

    // Runs the Error event for a failure; see dqw_connection_error_handler.
    long HandleError(long code, long* retry, OT_DATA_NODE* value, long raise);

private:
    ~ClientConnection() override
    {
        // The remote session is closed before the line is ended, since its waiting threads still
        // use the line.
        if (remote_) {
            remote_->Close();
            remote_->Release();
        }
        if (smi_) {
            smi_->Disconnect();
            smi_->NotifyServices(0);  // its session service lets it go
            // The line's reader may still report after this: not into the owner's records.
            smi_->Detach();
            smi_->Release();
        }
        // The record can be cleared only while the interpreter session exists.
        if (obthis* s = owner_->session()->session())
            if (instance_)
                ob_clear_instance_ref_no_del(s, &instance_);
        // Last, because the session used above is reached through the owner.
        owner_->Release();
    }

    // For places without a retry loop: the event's wish to retry is read and dropped. Codes that
    // are not negative pass through without running the event.
    long Fail(long code)
    {
        if (code >= 0)
            return code;
        long ignored = 0;
        return HandleError(code, &ignored, nullptr, 0);
    }
    // Sends a session request and waits for its answer: the answer's reader (one reference), or
    // null with the failure recorded.
    long Exchange(SMI_MESSAGE* request, DataIter** answer_body, SMI_MESSAGE** answer, unsigned char* kind);
    // GET_CONNECTION_INFO or GET_SESSION_INFO with getAll: the records of the answer's list.
    long ListRequest(unsigned char kind, const char* trace_text, std::vector<DQW_CONNECTION_INFO>* list);
    long Disconnect(bool send);
    long OpenSession();
    // Ends the line after a failure; the failure stays the error (the line's end clears it).
    void DropLine()
    {
        SMI_ERROR_INFO& error = owner_->error();
        const long code = error.code;
        RT_ERROR_STRUCT kept = {};
        error.CopyTo(&kept);
        // Own copies of the four texts, taken before the line ends, so they do not depend on what
        // happens to the error record in between.
        char* texts[4] = {heap_copy(kept.text), heap_copy(kept.window), heap_copy(kept.object), heap_copy(kept.routine)};
        const long number = error.number;
        smi_->Disconnect();
        kept.text = texts[0];
        kept.window = texts[1];
        kept.object = texts[2];
        kept.routine = texts[3];
        error.CopyFrom(&kept);
        // Code and number are written last, so the values read before the line's end are the ones
        // that stand.
        error.code = code;
        error.number = number;
        for (char* t : texts)
            QwHeap_free(t);
    }

    // Starts at 0; dqw_client_connection_create adds the first reference.
    volatile long refs_ = 0;
    DQW_CONNECT_OBJECT* owner_;            // counted
    OB_RTINST* instance_ = nullptr;        // the script connection, counted by a reference record
    SMI_CONNECTION* smi_ = nullptr;
    DQW_REMOTE_SESSION* remote_ = nullptr; // present while a session with the server exists
    bool local_ = false;
    // Taken from the server's answer to CREATE_SESSION; the two stop requests demand
    // DQW_ADMINISTRATOR. Disconnect sets it back to refused.
    long privilege_ = DQW_REFUSED;
    unsigned long session_id_ = 0;
};

long ClientConnection::Exchange(SMI_MESSAGE* request, DataIter** body, SMI_MESSAGE** answer, unsigned char* kind)
{
    *body = nullptr;
    *answer = nullptr;
    unsigned long sequence = 0;
    // The sequence number is what pairs the reply with this request in WaitForReply.
    request->GetSequenceNumber(&sequence);
    long rc = smi_->Send(request, 1);
    if (rc >= 0) {
        // Blocks the calling thread until the reply comes. A line that ends meanwhile, or a wait
        // without a message, is reported as an abnormal termination.
        rc = smi_->WaitForReply(sequence, answer);
        if (rc < 0 || !*answer) {
            owner_->SetError(SMI_E_ABNORMAL_TERMINATION);
            return SMI_E_ABNORMAL_TERMINATION;
        }
    }
    if (rc < 0)
        return rc;
    unsigned char version = 0;
    // Reading the header moves the reader to the first value after it, so callers go on with the
    // values of their answer kind.
    if ((*answer)->GetBodyIterator(body) != 0 || !*body || dqw_read_header(*body, kind, &version) != 0) {
        owner_->SetError(SMI_E_INTERNAL, QW_LINE);
        return SMI_E_INTERNAL;
    }
    // The server's own failure becomes the result here. Body and answer can be set on a failure
    // too, so callers release whichever is not null on every path.
    if (*kind == DQW_ANSWER_ERROR)
        return dqw_read_error_answer(*body, smi_);
    return 0;
}

long ClientConnection::OpenSession()
{
    obthis* s = owner_->session()->session();
    const char* user_id = nullptr;
    const char* password = nullptr;
    const char* connect = nullptr;
    owner_->GetProperty("__UserId", &user_id);
    owner_->GetProperty("__Password", &password);
    owner_->GetProperty("__ConnectString", &connect);
    SMI_MESSAGE* request = nullptr;
    if (smi_->CreateMessage(&request) != 0 || !request)
        return SMI_E_OUT_OF_MEMORY;
    char address[QWI_ID_TEXT_LENGTH + 1];
    dqw_reply_address(s, address);
    long rc = dqw_begin_request(request, DQW_CREATE_SESSION);
    // The order of the values is part of the protocol: reply address, computer, user, user id,
    // password, connect string, and the address of the client's session object. The results are
    // joined with |, so one failed value makes rc nonzero and the request is not sent.
    if (rc == 0)
        rc = request->AddString(address) | request->AddString(computer_name().c_str()) |
             request->AddString(user_name().c_str()) | request->AddString(user_id ? user_id : "") |
             request->AddString(password ? password : "") | request->AddString(connect ? connect : "") |
             request->AddULong(reinterpret_cast<unsigned long>(owner_->session()));
    DataIter* body = nullptr;
    SMI_MESSAGE* answer = nullptr;
    unsigned char kind = 0;
    if (rc == 0)
        rc = Exchange(request, &body, &answer, &kind);
    else
        rc = SMI_E_OUT_OF_MEMORY;
    request->Release();
    if (rc == 0) {
        unsigned long id = 0;
        unsigned char privilege = 0;
        // The kind is tested first, because only a session answer carries the id and the
        // privilege, which have to be read in this order.
        if (kind != DQW_ANSWER_SESSION || body->GetULong(&id) != 0 || body->GetByte(&privilege) != 0) {
            owner_->SetError(SMI_E_INTERNAL, QW_LINE);
            rc = SMI_E_INTERNAL;
        } else if (privilege == DQW_REFUSED) {
            // The line is ended before the error is set, since ending it clears the error record.
            smi_->Disconnect();
            owner_->SetError(DQW_E_REFUSED, user_id ? user_id : "", QW_LINE);
            rc = DQW_E_REFUSED;
        } else {
            // Kept only for an accepted session; after a refusal the earlier values stay.
            session_id_ = id;
            privilege_ = privilege;
        }
    }
    // Reached by success and failure alike; each pointer is null unless Exchange got that far.
    if (body)
        body->Release();
    if (answer)
        answer->Release();
    return rc;
}

long ClientConnection::ConnectToServer()
{
    const char* driver = nullptr;
    const char* location = nullptr;
    const char* application = nullptr;
    owner_->GetProperty("__DriverName", &driver);
    owner_->GetProperty("__Location", &location);
    owner_->GetProperty("__ApplicationName", &application);
    SMI_TRACE* trace = owner_->trace();
    trace->Printf(SMI_TRACE_OBJECT_CALLS,
                  "DQW01 Connection(%08lX): ConnectToServer : application(%s), location(%s), driver(%s). %s (%08X)\r\n",
                  reinterpret_cast<unsigned long>(this), application ? application : "", location ? location : "",
                  driver ? driver : "", "...", 0);
    long rc;
    // Each round is a complete attempt. OpenSession reads the user id, password and connect string
    // anew, so an Error event can correct a login and ask for a retry.
    for (;;) {
        // Clears what the last round left, so that a later success is not reported with an old
        // number.
        owner_->SetError(0);
        if (remote_ || local_) {
            owner_->SetError(SMI_E_ALREADY_CONNECTED, QW_LINE);
            rc = SMI_E_ALREADY_CONNECTED;
        } else if (driver && _stricmp(driver, "Local") == 0) {
            // No server: objects are made in this session.
            local_ = true;
            session_id_ = kLocalSession;
            privilege_ = DQW_CONNECTED;
            rc = 0;
        } else {
            // The session service is registered before the line opens, so it is there when the
            // first session messages arrive.
            dqw_register_session_service();
            SMI_SERVICE_MANAGER* manager = nullptr;
            smi_get_service_manager(&manager);
            // The line object is created once and kept over retries and disconnects; later rounds
            // and later connects use it again.
            if (!smi_) {
                if (!manager || manager->CreateConnection(&smi_) != 0 || !smi_)
                    return owner_->SetError(SMI_E_OUT_OF_MEMORY, "connection", QW_LINE), SMI_E_OUT_OF_MEMORY;
                // The line writes its errors straight into the owner's record and reads its
                // settings from the owner's properties.
                smi_->Attach(0, &owner_->error(), &owner_->properties(), trace);
            }
            rc = smi_->Connect();
            if (rc >= 0)
                rc = OpenSession();
            if (rc >= 0) {
                remote_ = new (std::nothrow) DQW_REMOTE_SESSION(smi_, owner_->session(), session_id_, this);
                if (remote_) {
                    // This reference belongs to remote_; Disconnect or the destructor gives it
                    // back.
                    remote_->AddRef();
                    // The server may call the objects that this client passes to it.
                    dqw_session_service_serve_client(smi_, owner_->session());
                } else {
                    rc = SMI_E_OUT_OF_MEMORY;
                }
            } else {
                // Ends a line that may be open already while the session was refused or failed,
                // and keeps the reason as the current error.
                DropLine();
            }
        }
        if (rc >= 0)
            break;
        long retry = 0;
        // An ignored connect failure ends with a success code although no session exists; later
        // remote operations then answer SMI_E_NOT_CONNECTED.
        rc = HandleError(rc, &retry, nullptr, 0);
        if (!retry)
            break;
    }
    trace->Printf(SMI_TRACE_CONNECTION,
                  "DQW01 Connection(%08lX): ConnectToServer : application(%s), location(%s), driver(%s). %s (%08X)\r\n",
                  reinterpret_cast<unsigned long>(this), application ? application : "", location ? location : "",
                  driver ? driver : "", rc >= 0 ? "SUCCEEDED" : "FAILED", rc);
    return rc;
}

long ClientConnection::Disconnect(bool send)
{
    SMI_TRACE* trace = owner_->trace();
    trace->Printf(SMI_TRACE_OBJECT_CALLS, "DQW02 Connection(%08lX): DisconnectServer: %s (%08X)\r\n",
                  reinterpret_cast<unsigned long>(this), "...", 0);
    long rc = 0;
    owner_->SetError(0);
    // A local session has no line and no server, so dropping the flag is the whole disconnect.
    if (local_) {
        local_ = false;
    } else if (!remote_) {
        owner_->SetError(SMI_E_NOT_CONNECTED);
        // Disconnecting twice is an error that the Error event sees, which is why Cleanup asks
        // IsConnected first.
        rc = Fail(SMI_E_NOT_CONNECTED);
    } else {
        if (send) {
            SMI_MESSAGE* request = nullptr;
            char address[QWI_ID_TEXT_LENGTH + 1];
            dqw_reply_address(owner_->session()->session(), address);
            if (smi_->CreateMessage(&request) == 0 && request && dqw_begin_request(request, DQW_DISCONNECT) == 0 &&
                request->AddString(address) == 0) {
                DataIter* body = nullptr;
                SMI_MESSAGE* answer = nullptr;
                unsigned char kind = 0;
                rc = Exchange(request, &body, &answer, &kind);
                if (rc == 0 && kind != DQW_ANSWER_DONE) {
                    owner_->SetError(SMI_E_INTERNAL, QW_LINE);
                    rc = SMI_E_INTERNAL;
                }
                if (body)
                    body->Release();
                if (answer)
                    answer->Release();
            }
            if (request)
                request->Release();
            // The event runs while remote_ is still set. Whatever it decides, the local side is
            // taken down below, so a server that fails to answer can't keep the connection open.
            rc = Fail(rc);
        }
        // Close ends the reply threads first, then the reference goes, and only then the line that
        // they used.
        remote_->Close();
        remote_->Release();
        remote_ = nullptr;
        // Keeps an error of the exchange readable after the line has ended. The line object itself
        // stays for the next ConnectToServer.
        DropLine();
    }
    privilege_ = DQW_REFUSED;
    trace->Printf(SMI_TRACE_CONNECTION, "DQW02 Connection(%08lX): DisconnectServer: %s (%08X)\r\n",
                  reinterpret_cast<unsigned long>(this), rc >= 0 ? "SUCCEEDED" : "FAILED", rc);
    return rc;
}

long ClientConnection::CreateInstance(const char* class_name, const char* declared, OB_RTINST** out,
                                      long force_remote)
{
    if (out)
        *out = nullptr;
    obthis* s = owner_->session()->session();
    if (!out || !s)
        return SMI_E_FAIL;
    long rc;
    // Declared outside the loop for the closing trace line; it stays 0 when no object answer came.
    unsigned long id = 0;
    for (;;) {
        owner_->SetError(0);
        // With force_remote the local path is skipped, so CreateInstanceFromProxy with the driver
        // "Local" ends in SMI_E_NOT_CONNECTED.
        if (local_ && !force_remote) {
            unsigned short group = 0;
            const unsigned long handle = class_name ? ob_global_reference(s, class_name, &group) : 0;
            // The upper half of the handle is the type: 0x80010003 gives 0x8001. The test below
            // lets through types of the class range other than OT_NO_CLASS, so a name that stands
            // for something else is treated as not found.
            const auto type = static_cast<unsigned short>(handle >> 16);
            OB_RTINST* made = handle && (type & OT_CLASS_SPACE_MASK) && (type & OT_CLASS_SPACE_MASK) != OT_NO_CLASS
                                  ? qw::remote::create_instance(s, handle)
                                  : nullptr;
            if (made) {
                *out = made;
                return 0;
            }
            owner_->SetError(DQW_E_CLASS_NOT_FOUND, class_name ? class_name : "", QW_LINE);
            rc = DQW_E_CLASS_NOT_FOUND;
        } else if (!remote_) {
            owner_->SetError(SMI_E_NOT_CONNECTED);
            rc = SMI_E_NOT_CONNECTED;
        } else {
            SMI_MESSAGE* request = nullptr;
            char address[QWI_ID_TEXT_LENGTH + 1];
            dqw_reply_address(s, address);
            rc = smi_->CreateMessage(&request) == 0 && request ? dqw_begin_request(request, DQW_CREATE_INSTANCE)
                                                               : SMI_E_OUT_OF_MEMORY;
            // The server gets the reply address first and the name of the class second.
            if (rc == 0)
                rc = request->AddString(address) | request->AddString(class_name);
            DataIter* body = nullptr;
            SMI_MESSAGE* answer = nullptr;
            unsigned char kind = 0;
            if (rc == 0)
                rc = Exchange(request, &body, &answer, &kind);
            // The instance id is read only from an object answer; another kind of answer or a
            // missing id is a protocol error.
            if (rc == 0 && (kind != DQW_ANSWER_OBJECT || body->GetULong(&id) != 0)) {
                owner_->SetError(SMI_E_INTERNAL, QW_LINE);
                rc = SMI_E_INTERNAL;
            }
            if (rc == 0) {
                // The proxy gets heap copies of both names. They are not freed here, so they pass
                // to the receiving side with the call.
                rc = remote_->MakeProxy(id, heap_copy(class_name), heap_copy(declared), out);
                if (rc < 0) {
                    // Whatever kept the proxy from being made is reported to the script as a class
                    // that was not found.
                    owner_->SetError(DQW_E_CLASS_NOT_FOUND, class_name ? class_name : "", QW_LINE);
                    rc = DQW_E_CLASS_NOT_FOUND;
                }
            }
            if (body)
                body->Release();
            if (answer)
                answer->Release();
            if (request)
                request->Release();
        }
        if (rc >= 0)
            break;
        long retry = 0;
        // HandleError's result replaces rc: an ignored failure becomes a success without an
        // object, so callers must test the object as well as the code.
        rc = HandleError(rc, &retry, nullptr, 0);
        if (!retry)
            break;
    }
    owner_->trace()->Printf(SMI_TRACE_OBJECT_LIFE,
                            "DQW43 SessionId (%08lX): Create Object : className(%s), instanceId(%08lX). %s (%08X)\r\n",
                            session_id_, class_name ? class_name : "", id, rc >= 0 ? "SUCCEEDED" : "FAILED", rc);
    return rc;
}

// The remote class that an interface object stands for: its private "ProxyName", or the
// interface's own name when it has none.
std::string proxied_class_name(obthis* s, OB_RTINST* proxy)
{
    const char* own = ob_rtinst_class_name(proxy);
    OB_RUNTIME_CLASS* cls = ob_get_rtinst_class_ref(proxy);
    OB_GROUP* group = cls ? cls->group : nullptr;
    unsigned short class_id = cls ? cls->class_id : OB_NO_CLASS;
    unsigned short type = 0, flags = 0;
    // Without a class there is no group to search, and the slot says that there is no such field.
    const unsigned short slot =
        group ? ob_type_field_ref(s, &group, &class_id, "proxyname", 0, 0, &type, &flags) : OB_NO_INDEX;
    OT_DATA_NODE value = {};
    // The field counts only when it is a string, can be read and holds a text that is not empty.
    // An interface rc_order with ProxyName "n_order" gives "n_order"; with an empty ProxyName it
    // gives "rc_order".
    if (slot != OB_NO_INDEX && type == OT_TYPE_STRING && proxy->getField(slot, &value) == 0 && !ot_node_is_null(&value))
        if (const auto* text = static_cast<const char*>(ot_node_ptr(&value)); text && *text)
            return text;
    return own;
}

// The remote object is made for the class that the interface object names, with the interface
// as its declared class (the proxy's class here), and takes the interface object's place: every
// variable that refers to it refers to the remote object from now on.
long ClientConnection::CreateInstanceFromProxy(OB_RTINST* proxy)
{
    obthis* s = owner_->session()->session();
    if (!s)
        return SMI_E_FAIL;
    if (!proxy) {
        owner_->SetError(SMI_E_INTERNAL, QW_LINE);
        return Fail(SMI_E_INTERNAL);
    }
    // Both names are kept as own strings, since CreateInstance can run script code in the Error
    // event before it is done with them.
    const std::string remote_class = proxied_class_name(s, proxy);
    const std::string interface_class = ob_rtinst_class_name(proxy);
    OB_RTINST* made = nullptr;
    const long rc = CreateInstance(remote_class.c_str(), interface_class.c_str(), &made, 1);
    // An ignored failure arrives here with a good code and no object; the interface object then
    // keeps its place.
    if (rc < 0 || !made)
        return rc;
    proxy->moveReferencesTo(made);
    return 0;
}

long ClientConnection::StopUserConnection(const char* client_id)
{
    SMI_TRACE* trace = owner_->trace();
    trace->Printf(SMI_TRACE_OBJECT_CALLS, "DQW07 Connection(%08lX): Disconnect Client     : clientId(%s), %s (%08X)\r\n",
                  reinterpret_cast<unsigned long>(this), client_id ? client_id : "", "...", 0);
    long rc;
    for (;;) {
        owner_->SetError(0);
        // The tests go from general to special: connected at all, not local, then administrator.
        // SetError's result is taken as the code, so a refusal sends no request but still reaches
        // the Error event below.
        rc = !remote_ && !local_ ? owner_->SetError(SMI_E_NOT_CONNECTED)
             : local_            ? owner_->SetError(DQW_E_LOCAL_DRIVER, QW_LINE)
             : privilege_ != DQW_ADMINISTRATOR ? owner_->SetError(DQW_E_ADMIN_REQUIRED, QW_LINE)
                                               : 0;
        SMI_MESSAGE* request = nullptr;
        DataIter* body = nullptr;
        SMI_MESSAGE* answer = nullptr;
        unsigned char kind = 0;
        if (rc == 0) {
            char address[QWI_ID_TEXT_LENGTH + 1];
            dqw_reply_address(owner_->session()->session(), address);
            rc = smi_->CreateMessage(&request) == 0 && request ? dqw_begin_request(request, DQW_STOP_CONNECT)
                                                               : SMI_E_OUT_OF_MEMORY;
            // The server reads the reply address, the client to stop and a closing byte, in this
            // order.
            if (rc == 0)
                rc = request->AddString(address) | request->AddString(client_id) | request->AddByte(1);
            if (rc == 0)
                rc = Exchange(request, &body, &answer, &kind);
            // Only a plain "done" answer is a success; another kind is recorded as an internal
            // error.
            if (rc == 0 && kind != DQW_ANSWER_DONE)
                rc = owner_->SetError(SMI_E_INTERNAL, QW_LINE);
        }
        if (body)
            body->Release();
        if (answer)
            answer->Release();
        if (request)
            request->Release();
        if (rc >= 0)
            break;
        long retry = 0;
        // A retry starts again with the three tests, so a change of the connection made by the
        // event is taken into account.
        rc = HandleError(rc, &retry, nullptr, 0);
        if (!retry)
            break;
    }
    trace->Printf(SMI_TRACE_CONNECTION, "DQW07 Connection(%08lX): Disconnect Client     : clientId(%s), %s (%08X)\r\n",
                  reinterpret_cast<unsigned long>(this), client_id ? client_id : "", rc >= 0 ? "SUCCEEDED" : "FAILED",
                  rc);
    return rc;
}

long ClientConnection::StopListen()
{
    SMI_TRACE* trace = owner_->trace();
    trace->Printf(SMI_TRACE_OBJECT_CALLS, "DQW04 Connection(%08lX): Remote Stop Server    : %s (%08X)\r\n",
                  reinterpret_cast<unsigned long>(this), "...", 0);
    long rc;
    for (;;) {
        owner_->SetError(0);
        // The same tests in the same order as in StopUserConnection; the request differs in that
        // it names no client.
        rc = !remote_ && !local_ ? owner_->SetError(SMI_E_NOT_CONNECTED)
             : local_            ? owner_->SetError(DQW_E_LOCAL_DRIVER, QW_LINE)
             : privilege_ != DQW_ADMINISTRATOR ? owner_->SetError(DQW_E_ADMIN_REQUIRED, QW_LINE)
                                               : 0;
        SMI_MESSAGE* request = nullptr;
        DataIter* body = nullptr;
        SMI_MESSAGE* answer = nullptr;
        unsigned char kind = 0;
        if (rc == 0) {
            char address[QWI_ID_TEXT_LENGTH + 1];
            dqw_reply_address(owner_->session()->session(), address);
            rc = smi_->CreateMessage(&request) == 0 && request ? dqw_begin_request(request, DQW_STOP_SERVER)
                                                               : SMI_E_OUT_OF_MEMORY;
            // Reply address and one byte; the server needs no more for this request.
            if (rc == 0)
                rc = request->AddString(address) | request->AddByte(1);
            if (rc == 0)
                rc = Exchange(request, &body, &answer, &kind);
            if (rc == 0 && kind != DQW_ANSWER_DONE)
                rc = owner_->SetError(SMI_E_INTERNAL, QW_LINE);
        }
        if (body)
            body->Release();
        if (answer)
            answer->Release();
        if (request)
            request->Release();
        if (rc >= 0)
            break;
        long retry = 0;
        rc = HandleError(rc, &retry, nullptr, 0);
        if (!retry)
            break;
    }
    trace->Printf(SMI_TRACE_CONNECTION, "DQW04 Connection(%08lX): Remote Stop Server    : %s (%08X)\r\n",
                  reinterpret_cast<unsigned long>(this), rc >= 0 ? "SUCCEEDED" : "FAILED", rc);
    return rc;
}

long ClientConnection::ListRequest(unsigned char request_kind, const char* trace_text,
                                   std::vector<DQW_CONNECTION_INFO>* list)
{
    SMI_TRACE* trace = owner_->trace();
    trace->Printf(SMI_TRACE_OBJECT_CALLS, trace_text, reinterpret_cast<unsigned long>(this), "...", 0);
    long rc;
    for (;;) {
        owner_->SetError(0);
        rc = 0;
        // Unlike the stop requests, the lists do not test privilege_ here.
        if (!remote_ && !local_)
            rc = owner_->SetError(SMI_E_NOT_CONNECTED);
        else if (local_)
            rc = owner_->SetError(DQW_E_LOCAL_DRIVER, QW_LINE);
        SMI_MESSAGE* request = nullptr;
        DataIter* body = nullptr;
        SMI_MESSAGE* answer = nullptr;
        unsigned char kind = 0;
        if (rc == 0) {
            rc = smi_->CreateMessage(&request) == 0 && request ? dqw_begin_request(request, request_kind)
                                                               : SMI_E_OUT_OF_MEMORY;
            // The single value of this request, the getAll flag; no reply address goes with it.
            if (rc == 0)
                rc = request->AddByte(1);
            if (rc == 0)
                rc = Exchange(request, &body, &answer, &kind);
        }
        if (rc == 0 && kind != DQW_ANSWER_CONNECTIONS)
            rc = owner_->SetError(SMI_E_INTERNAL, QW_LINE);
        // The version of the list, which follows the message header and is separate from the
        // header's own version.
        unsigned char version = 0;
        unsigned long count = 0;
        if (rc == 0 && (body->GetByte(&version) != 0 || body->GetULong(&count) != 0))
            rc = owner_->SetError(SMI_E_NOT_FULLY_SENT);
        // Versions 0 and 1 can be read. A later one is refused before any record is touched,
        // because its layout is unknown here.
        if (rc == 0 && version > 1)
            rc = owner_->SetError(SMI_E_VERSION, static_cast<unsigned int>(version), QW_LINE);
        for (unsigned long i = 0; rc == 0 && i < count; ++i) {
            DQW_CONNECTION_INFO info = {};
            int busy = 0;
            // The order of these reads is the record's layout. Each step runs only after the one
            // before it succeeded, so a short message stops the reading at the first missing
            // value.
            long r = body->GetString(nullptr, nullptr, &info.name);
            if (r == 0)
                r = body->GetString(nullptr, nullptr, &info.computer);
            if (r == 0)
                r = body->GetString(nullptr, nullptr, &info.user);
            if (r == 0)
                r = body->GetBoolean(&busy);
            if (r == 0)
                r = body->GetULong(&info.calls);
            if (r == 0)
                r = body->GetDateTime(&info.connect_time);
            if (r == 0)
                r = body->GetDateTime(&info.last_call);
            if (r == 0 && version >= 1)
                r = body->GetString(nullptr, nullptr, &info.user_id);
            if (r == 0 && version >= 1)
                r = body->GetString(nullptr, nullptr, &info.connect_string);
            // Version 0 ends after the last call time. The two later texts become empty heap
            // copies, so they can be freed like those that were read.
            if (version == 0) {
                info.user_id = heap_copy("");
                info.connect_string = heap_copy("");
            }
            info.busy = busy;
            // A record goes into the list even when its reading broke off, so the texts it already
            // holds are freed with the list.
            if (list)
                list->push_back(info);
            else
                for (char* t : {info.name, info.computer, info.user, info.user_id, info.connect_string})
                    QwHeap_free(t);
            if (r != 0)
                rc = owner_->SetError(SMI_E_NOT_FULLY_SENT);
        }
        if (body)
            body->Release();
        if (answer)
            answer->Release();
        if (request)
            request->Release();
        if (rc >= 0)
            break;
        // The records of a failed round are given back before the event can ask for another one,
        // so a partial list is not mixed with a new one.
        if (list)
            dqw_free_connection_info(*list);
        long retry = 0;
        rc = HandleError(rc, &retry, nullptr, 0);
        if (!retry)
            break;
    }
    trace->Printf(SMI_TRACE_CONNECTION, trace_text, reinterpret_cast<unsigned long>(this),
                  rc >= 0 ? "SUCCEEDED" : "FAILED", rc);
    return rc;
}

// Returns the code itself when the failure stands, DQW_S_IGNORED when the script took care of it,
// and 0 for a retry or a substituted value. With raise 0 a runtime error is raised only after an
// event that ran and chose to fail; with a positive value also when no event ran; with a negative
// value not at all.
long ClientConnection::HandleError(long code, long* retry, OT_DATA_NODE* value, long raise)
{
    *retry = 0;
    obthis* s = owner_->session()->session();
    long number = 0;
    const char* text = nullptr;
    owner_->GetErrorCode(&number);
    owner_->GetErrorMessage(&text);
    // Copied because the script that the event runs can use this connection and change the error
    // record.
    std::string message = text ? text : "";
    if (!s)
        return code;
    long action = kActionFail;
    bool ran = false;
    if (instance_) {
        // Error(errornumber, errortext, errorwindowmenu, errorobject, errorscript, errorline, ref action,
        // ref returnvalue)
        OT_DATA_NODE action_node = {0, OT_FLAGS_INLINE32, OT_TYPE_LONG};
        OT_DATA_NODE returned = {0, OT_FLAGS_NULL_APART, OT_TYPE_ANY};
        // Both packs refer to local nodes, through which the event writes its answers; they have
        // to be freed before this block ends.
        OT_REFPAK* action_pack = ot_build_simple_refpak(s, &action_node, OB_NO_GROUP);
        OT_REFPAK* value_pack = ot_build_simple_refpak(s, &returned, OB_NO_GROUP);
        // The number and the message are filled in; window, object, script and line are passed as
        // null. The last two are by reference.
        rtData args[8] = {
            {static_cast<unsigned long>(number), OT_FLAGS_INLINE32, OT_TYPE_ULONG},
            {reinterpret_cast<unsigned long>(qwstg_strdup(s->storage, message.c_str(), s->lvalue_pool)), OT_FLAGS_APART,
             OT_TYPE_STRING},
            {0, OT_FLAGS_NULL_APART, OT_TYPE_STRING},
            {0, OT_FLAGS_NULL_APART, OT_TYPE_STRING},
            {0, OT_FLAGS_NULL_APART, OT_TYPE_STRING},
            {0, OT_FLAGS_INLINE32 | OT_FLAG_NULL, OT_TYPE_ULONG},
            {reinterpret_cast<unsigned long>(action_pack), OT_FLAGS_APART | OT_PASS_BYREF, OT_TYPE_LONG},
            {reinterpret_cast<unsigned long>(value_pack), OT_FLAGS_APART | OT_PASS_BYREF, OT_TYPE_ANY},
        };
        const unsigned long handle = ob_get_obinst_class_hndl(s, instance_);
        // The event runs with the connection's group current (its class is found through it).
        OB_GROUP* const saved_group = s->current_group;
        const unsigned short saved_group_id = s->current_group_id;
        // The lower half of the class handle is the group id: 0x80010003 gives group 3.
        s->current_group_id = static_cast<unsigned short>(handle & 0xFFFF);
        s->current_group = ob_get_group(s, s->current_group_id);
        // The raised depth marks the event as a nested call, so work that waits for level 0 does
        // not start while it runs.
        ++s->call_depth;
        // If a pack could not be built the event is not run and counts as failed.
        const long result = action_pack && value_pack
                                ? rtRoutineExec(s, handle, instance_, RT_BY_CLASS_AND_INSTANCE, 0, args, 8, kErrorEvent, 1, 0)
                                : static_cast<long>(RT_FAILED);
        // The caller's group is restored before anything else is looked at, whether the event ran
        // or not.
        s->current_group = saved_group;
        s->current_group_id = saved_group_id;
        // An error inside the event is taken off the session, so it does not reach the script in
        // place of the original failure; the event then counts as not run.
        RT_ERROR_STRUCT* failed = rt_take_pending_error(s);
        // When this was the outermost call, the work that waits for level 0 is done now.
        if (--s->call_depth == 0)
            rt_hit_level_0(s);
        rtReturnValFree(s);
        ran = result == RT_RAN && !failed;
        if (failed)
            rt_free_error_struct(s, failed);
        // A value of a class-range type carries the action in its low 16 bits, so data 2 means
        // retry; another type is converted to a long first.
        if (ran)
            action = ot_type_is_class(action_node.type) ? static_cast<long>(action_node.data & 0xFFFF)
                                                         : ot_get_long_value(s, &action_node);
        if (action_pack)
            ot_free_refpak(s, action_pack);
        if (value_pack)
            ot_free_refpak(s, value_pack);
        // The returned value passes to the caller, so this path leaves before the cleanup below
        // that would free it.
        if (ran && action == kActionSubstitute && value) {
            *value = returned;
            return 0;
        }
        // A value that nobody takes is freed here when it has storage of its own; an object is
        // left alone.
        if (ot_type_loc(s, &returned) == 1 && !qw::remote::is_object_node(&returned))
            ot_free_out_node(s, &returned);
    }
    if (ran) {
        switch (action) {
        case kActionIgnore:
            // Success with nothing done: no error is left to report.
            if (value)
                *value = {0, OT_FLAGS_NULL_APART, OT_TYPE_ANY};
            // With the record cleared, the routine that reads the error number afterwards answers
            // 0 to the script.
            owner_->error().Clear();
            return DQW_S_IGNORED;
        // The result 0 alone looks like success, so callers must test retry before they trust it.
        case kActionRetry:
            *retry = 1;
            return 0;
        // No value was asked for here, so a substitute has no place to go and the failure counts
        // as ignored.
        case kActionSubstitute:
            return DQW_S_IGNORED;
        default:
            // The event ran and let the failure stand: the error is now raised, unless the caller
            // passed a negative value to raise it itself.
            raise = raise < 0 ? 0 : 1;
            break;
        }
    }
    if (raise > 0) {
        RT_ERROR_STRUCT record = {};
        record.session = s;
        record.number = static_cast<unsigned short>(number ? number : kNoNumber);
        // The record only borrows the message, which stays alive until this function returns.
        record.text = const_cast<char*>(message.c_str());
        record.window = record.object = record.routine = const_cast<char*>("");
        rt_error_using_struct(s, &record, nullptr);
    }
    return code;
}

}  // namespace

// ---- the remote session

// The wait for the reply to a request that a proxy sent, and its delivery to the caller's queue.
struct DQW_REMOTE_SESSION::ReplyWait {
    SMI_CONNECTION* connection;
    OB_SESSION_OBJECT* session;
    OB_CALL_MESSAGE* call;
    // Two numbers are kept: this one finds the reply on the line, call_sequence tells the caller's
    // queue which request it answers.
    unsigned long sequence;
    long call_sequence;
    // The result of the send; a negative value means there is nothing to wait for.
    long sent;

    // The call's reference is given up before the reply is posted: the caller's request holds
    // the call until it took the reply, so the call ends on the caller's thread, whose session
    // storage its values are in.
    void Deliver(bool release_call)
    {
        SMI_MESSAGE* reply = nullptr;
        // After a failed send the reply stays null, and the caller gets an empty reply instead of
        // waiting for one that can't come.
        if (sent >= 0)
            connection->WaitForReply(sequence, &reply);
        dqw_marshaling_set_reply(call, reply);
        if (reply)
            reply->Release();
        if (release_call) {
            call->Release();
            call = nullptr;
        }
        // The extra reference keeps the request alive until add_request has returned, and is then
        // given back.
        if (OB_REQUEST* posted = ob_reply_request_create(call_sequence)) {
            posted->AddRef();
            session->add_request(posted);
            posted->Release();
        }
    }
    // Gives back the references the thread held.
    void Release()
    {
        // Deliver has normally cleared this already. It is still set when the thread could not be
        // started or an exception came before the release.
        if (call)
            call->Release();
        session->Release();
        connection->Release();
        delete this;
    }
    static DWORD WINAPI Run(void* self)
    {
        auto* w = static_cast<ReplyWait*>(self);
        // An exception must not leave a thread function; after one the references are still given
        // back below.
        try {
            w->Deliver(true);
        } catch (...) {
        }
        w->Release();
        return 0;
    }
};

DQW_REMOTE_SESSION::DQW_REMOTE_SESSION(SMI_CONNECTION* connection, OB_SESSION_OBJECT* session,
                                       unsigned long peer_session_id, DQW_CONNECTION_IFACE* owner)
    : connection_(connection), session_(session), peer_session_id_(peer_session_id), owner_(owner),
      factory_(new (std::nothrow) CallFactory(this))
{
    InitializeCriticalSection(&waits_lock_);
    // The line and the session are counted, the owner is not: the connection holds this object,
    // and a counted pointer back would keep both alive forever. Close clears it.
    connection_->AddRef();
    session_->AddRef();
}

DQW_REMOTE_SESSION::~DQW_REMOTE_SESSION()
{
    // A wait still running holds what it uses; only the handles are ours.
    for (auto& [thread, id] : waits_)
        CloseHandle(thread);
    DeleteCriticalSection(&waits_lock_);
    if (factory_)
        factory_->Release();
    connection_->Release();
    session_->Release();
}

HRESULT __stdcall DQW_REMOTE_SESSION::QueryInterface(REFIID id, void** out)
{
    if (!out)
        return OB_E_FAIL;
    *out = nullptr;
    // A closed session hands out no factory, so no new calls can be made over it. The same answer
    // is given when the factory could not be allocated.
    if (IsEqualGUID(id, IID_OB_INPROC_CALL_FACTORY) && factory_ && !closed_) {
        factory_->AddRef();
        *out = factory_;
        return 0;
    }
    return OB_E_NOINTERFACE;
}

ULONG __stdcall DQW_REMOTE_SESSION::AddRef() { return static_cast<ULONG>(InterlockedIncrement(&refs_)); }

ULONG __stdcall DQW_REMOTE_SESSION::Release()
{
    const LONG left = InterlockedDecrement(&refs_);
    if (left == 0)
        destroy();
    return static_cast<ULONG>(left);
}

void __stdcall DQW_REMOTE_SESSION::destroy() { delete this; }

void DQW_REMOTE_SESSION::Close()
{
    // Set first, so that add_request and QueryInterface refuse new work while the running waits
    // are being ended.
    closed_ = 1;
    owner_ = nullptr;
    // The waits end now with an empty reply, each posted to its caller's queue; their calls and
    // values are let go before the session that owns them can end.
    EnterCriticalSection(&waits_lock_);
    std::vector<std::pair<HANDLE, DWORD>> waits;
    // The swap under the lock takes over the handles at once; the long waits below then run
    // without holding the lock.
    waits.swap(waits_);
    LeaveCriticalSection(&waits_lock_);
    bool running = false;
    // A timeout of 0 only asks whether the thread has ended. The replies are cancelled when at
    // least one still runs.
    for (auto& [thread, id] : waits)
        running = running || WaitForSingleObject(thread, 0) != WAIT_OBJECT_0;
    SMI_REPLY_QUEUE* replies = nullptr;
    if (running)
        connection_->GetReplyQueue(&replies);
    if (replies)
        replies->CancelAll();
    for (auto& [thread, id] : waits) {
        // Close can run on one of the reply threads; waiting for its own handle would then never
        // end.
        if (id != GetCurrentThreadId())
            WaitForSingleObject(thread, INFINITE);
        CloseHandle(thread);
    }
}

void DQW_REMOTE_SESSION::KeepWait(HANDLE thread, DWORD id)
{
    EnterCriticalSection(&waits_lock_);
    // Finished threads are dropped whenever a new one comes, so the list does not grow with each
    // call. It runs from the back so that an erase does not shift the entries still to be visited.
    for (size_t i = waits_.size(); i-- > 0;)
        if (WaitForSingleObject(waits_[i].first, 0) == WAIT_OBJECT_0) {
            CloseHandle(waits_[i].first);
            waits_.erase(waits_.begin() + static_cast<long>(i));
        }
    try {
        waits_.push_back({thread, id});
    } catch (...) {
        CloseHandle(thread);  // it runs on, unwatched
    }
    LeaveCriticalSection(&waits_lock_);
}

// Objects are not made through this entry; ClientConnection asks the server and then calls
// MakeProxy.
long __stdcall DQW_REMOTE_SESSION::create_object_using(const char*, OB_RTINST** out)
{
    if (out)
        *out = nullptr;
    return OB_E_FAIL;
}

long __stdcall DQW_REMOTE_SESSION::add_request(OB_REQUEST* request)
{
    try {
        // Only remote requests can travel over the line; another kind of request, or a closed
        // session, is refused.
        auto* call = dynamic_cast<OB_REMOTE_REQUEST*>(request);
        if (!call || closed_)
            return OB_E_FAIL;
        SMI_MESSAGE* message = dqw_marshaling_message(call->message());
        if (!message)
            return OB_E_FAIL;
        const bool wants = call->wants_reply();
        unsigned long sequence = 0;
        // Read before the send, because the waiting thread needs it to find the reply.
        message->GetSequenceNumber(&sequence);
        const long sent = connection_->Send(message, wants ? 1 : 0);
        // A one-way call ends with the send, so its result is the only sign of a failure the
        // caller gets.
        if (!wants)
            return sent < 0 ? sent : 0;
        // The reply is awaited on a thread of its own and then posted to the caller's queue, where
        // the proxy's wait takes it; meanwhile the caller's thread serves the requests that reach
        // its session (the peer's calls on the caller's own objects). A line that broke gives an
        // empty reply.
        auto* wait = new (std::nothrow) ReplyWait{connection_, session_, call->message(), sequence,
                                                  call->get_sequence_number(), sent};
        if (wait) {
            // The thread's three references are taken before it starts, since it can finish and
            // give them back before CreateThread returns here.
            connection_->AddRef();
            session_->AddRef();
            wait->call->AddRef();
            DWORD id = 0;
            HANDLE thread = CreateThread(nullptr, 0, ReplyWait::Run, wait, 0, &id);
            if (thread) {
                KeepWait(thread, id);
                return 0;
            }
            // No thread was started: this gives back the references and frees the wait, and the
            // reply is awaited below instead.
            wait->Release();
        }
        // The fallback without a thread waits on the calling thread, which serves no other
        // requests meanwhile. It took no references, so Deliver(false) releases none, and its
        // Release, which would delete it, must not be called on this local object.
        ReplyWait inline_wait{connection_, session_, call->message(), sequence, call->get_sequence_number(), sent};
        inline_wait.Deliver(false);
        // Returns 0 even when the send failed: the caller learns of that through the empty reply
        // in its queue.
        return 0;
    } catch (...) {
        return OB_E_FAIL;
    }
}

// Tells the marshaller how to go on: 0 the failure stands, 1 it is ignored, 2 send again, 3 use
// the substitute now in value. After Close there is no owner left to ask, so the failure stands.
long DQW_REMOTE_SESSION::AskErrorHandler(long code, OT_DATA_NODE* value)
{
    if (!owner_ || closed_)
        return 0;
    long retry = 0;
    OT_DATA_NODE substitute = {0, OT_FLAGS_NULL_APART, OT_TYPE_ANY};
    // -1: the marshaller raises the error itself when it is not taken care of.
    const long rc = dqw_connection_error_handler(owner_, code, &retry, &substitute, -1);
    // Tested before rc, because a retry also comes back as 0 and would otherwise be taken for a
    // substitute.
    if (retry)
        return 2;
    if (rc == DQW_S_IGNORED)
        return 1;
    if (rc == 0) {
        *value = substitute;
        return 3;
    }
    return 0;
}

long DQW_REMOTE_SESSION::MakeProxy(unsigned long instance_id, char* actual, char* declared, OB_RTINST** out)
{
    return dqw_proxy_create(session_, this, instance_id, actual, declared, 1, out);
}

long dqw_connection_error_handler(DQW_CONNECTION_IFACE* connection, long code, long* retry, OT_DATA_NODE* value,
                                  long raise)
{
    // Serves as a type test: a connection without the administration interface gets its code back
    // unchanged and no event runs.
    void* admin = nullptr;
    if (!connection || connection->QueryInterface(&IID_DQW_SERVER_ADMIN, &admin) != 0 || !admin)
        return code;
    // The cast back goes through DQW_SERVER_ADMIN because that is the address the query returned;
    // a direct cast from void to ClientConnection would miss the object's start.
    return static_cast<ClientConnection*>(static_cast<DQW_SERVER_ADMIN*>(admin))->HandleError(code, retry, value, raise);
}

// The caller gets the connection with one reference and has to release it; null means no owner or
// no memory.
DQW_CONNECTION_IFACE* dqw_client_connection_create(DQW_CONNECT_OBJECT* owner)
{
    auto* connection = owner ? new (std::nothrow) ClientConnection(owner) : nullptr;
    if (connection)
        connection->AddRef();
    return connection;
}
