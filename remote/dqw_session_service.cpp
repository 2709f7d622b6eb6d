// The session service of a line (service 0 of every connection of the service manager): on a
// server it creates the client's session on CREATE_SESSION (a session of the process manager on a
// thread of its own), runs the application's ConnectionBegin event there for the connect
// privilege, and queues the client's disconnects, object creations and object requests to that
// session, where they run and are answered; the connection-end event runs when the client
// disconnects or the line ends. On a client it takes the server's forced-disconnect notice.
// Relies on the session messages and the marshaller of this folder, the process manager and
// session objects, the call layer's requests, and the interpreter's routine execution and errors.
#include <stdio.h>
#include <ctype.h>
#include <string.h>

#include <new>
#include <string>
#include <vector>

#include "diagnostics/ide/ide.h"
#include "objects/instances/local/local.h"
#include "remote/dqw.h"

namespace {

constexpr unsigned short kConnectionBeginEvent = 23;
constexpr unsigned short kConnectionEndEvent = 24;

#define QW_LINE static_cast<long>(__LINE__)

// The kinds' names in the trace lines.
const char* kind_name(unsigned char kind)
{
    static const char* const names[] = {"CONNECT_SESSION",   "CREATE_SESSION",      "DISCONNECT",
                                        "CREATE_INSTANCE",   "DELETE_INSTANCE",     "RELEASE_INSTANCE",
                                        "INVOKE",            "INVOKE_ASYNC",        "GET_PROPERTY",
                                        "SET_PROPERTY",      "LOOKUP_FUNCTION",     "CHECK_DOWNCAST",
                                        "GET_CONNECTION_INFO", "GET_SESSION_INFO",  "STOP_CONNECT",
                                        "STOP_SERVER",       "WAS_FORCED_DISCONNECT"};
    if (kind < sizeof names / sizeof names[0])
        return names[kind];
    return kind == DQW_EXEC_WEB ? "EXEC_WEB_QW" : "####<UNKNOWN>####";
}

char* take_text(DataIter* in, long* rc)
{
    char* text = nullptr;
    if (*rc == 0)
        *rc = in->GetString(nullptr, nullptr, &text);
    return text;
}

// Raises the call depth around script run for a client, so that errors stay pending for the
// answer and no collection at depth 0 takes what is being made.
struct ServerCall {
    explicit ServerCall(obthis* s) : s_(s) { ++s_->call_depth; }
    ~ServerCall()
    {
        if (--s_->call_depth == 0)
            rt_hit_level_0(s_);
    }
    obthis* s_;
};

}  // namespace

// Under the trace category Memory: the storage of the session and of the process.
void dqw_trace_memory(SMI_TRACE* trace, obthis* s, const void* session_id)
{
    if (!trace || !trace->IsEnabled(SMI_TRACE_MEMORY))
        return;
    qwstg_statistics mine = {}, process = {};
    if (s)
        qwstg_stat(s->storage, &mine);
    qwstg_stat(nullptr, &process);
    trace->Printf(SMI_TRACE_MEMORY, "DQW55 Memory Session      : (%08lX) count(%ld), total(%ld), alloc(%ld), free(%ld)\r\n",
                  reinterpret_cast<unsigned long>(session_id), mine.used_blocks, mine.total_size, mine.bytes_in_use,
                  mine.bytes_free);
    trace->Printf(SMI_TRACE_MEMORY, "DQW56 Memory Proc Common  : count(%ld), total(%ld), alloc(%ld), free(%ld)\r\n",
                  process.used_blocks, process.total_size, process.bytes_in_use, process.bytes_free);
}

namespace {

class SessionService;

// A request that the service queues to the client's session.
class SessionRequest final : public OB_REQUEST {
public:
    SessionRequest(SessionService* service, unsigned char kind, SMI_MESSAGE* message, DataIter* body,
                   unsigned long instance_id);
    ~SessionRequest() override;
    long __stdcall execute(obthis* s) override;
    long __stdcall abort(obthis* s) override;
    long __stdcall cancel(obthis* s) override { return abort(s); }
    long __stdcall is_synchronous() override { return kind_ != DQW_INVOKE_ASYNC && message_ ? 1 : 0; }
    long __stdcall is_local() override { return 0; }
    long __stdcall is_reply() override { return 0; }

private:
    SessionService* service_;
    unsigned char kind_;
    SMI_MESSAGE* message_;
    DataIter* body_;
    unsigned long instance_id_;
    DQW_LISTENER* ending_ = nullptr;  // a line's end: its listener, counted, waits for it
    obthis* ending_session_ = nullptr;
};

class SessionService final : public SMI_SERVICE {
public:
    // The service keeps its connection alive until the line ends or its listener closes it (a
    // connection made by a listener has no other holder).
    explicit SessionService(SMI_CONNECTION* connection) : connection_(connection)
    {
        connection_->AddRef();
        shdtNow(&connect_time_);
    }

    long QueryInterface(const void*, void** out) override
    {
        if (out)
            *out = nullptr;
        return SMI_E_NOINTERFACE;
    }
    unsigned long AddRef() override
    {
        const long n = InterlockedIncrement(&refs_);
        if (trace_)
            trace_->DqwRefCountLine(true, "DQW_SESSION_SERVICE", this, n);
        return static_cast<unsigned long>(n);
    }
    unsigned long Release() override
    {
        const long n = InterlockedDecrement(&refs_);
        if (trace_)
            trace_->DqwRefCountLine(false, "DQW_SESSION_SERVICE", this, n);
        if (n == 0)
            delete this;
        return static_cast<unsigned long>(n);
    }
    long ProcessRequest(SMI_MESSAGE* message) override;
    long ConnectionLost(int client_side) override;
    long Notify(long) override
    {
        // Closed by its listener or its client connection: the session ends as at a line's end.
        AddRef();
        accepting_ = 0;
        if (session_ && !client_ && !InterlockedExchange(&ended_, 1))
            Queue(DQW_DISCONNECT, nullptr, nullptr, 0);
        Let();
        Release();
        return 0;
    }
    int IdleExpired(long) override { return !session_ || !session_->has_work() ? 1 : 0; }
    long SetTrace(SMI_TRACE* trace) override
    {
        if (trace)
            trace->AddRef();
        if (trace_)
            trace_->Release();
        trace_ = trace;
        return 0;
    }

    SMI_CONNECTION* connection() { return connection_; }
    // The client's end takes the client's session (once).
    void ServeClient(OB_SESSION_OBJECT* session)
    {
        if (session_ || !session)
            return;
        session->AddRef();
        client_ = true;
        session_ = session;
    }
    void DropPeer()
    {
        if (DQW_REMOTE_SESSION* peer = static_cast<DQW_REMOTE_SESSION*>(
                InterlockedExchangePointer(reinterpret_cast<void* volatile*>(&peer_), nullptr))) {
            peer->Close();
            peer->Release();
        }
    }
    OB_SESSION_OBJECT* session() { return session_; }
    long privilege() const { return privilege_; }

    // On the session's thread.
    void RunConnect(obthis* s, SMI_MESSAGE* message);
    void RunDisconnect(obthis* s, SMI_MESSAGE* message);
    void TraceDisconnect(unsigned long mask, const char* outcome, long rc);
    void RunCreateInstance(obthis* s, SMI_MESSAGE* message, DataIter* body);
    void RunObjectRequest(obthis* s, unsigned char kind, SMI_MESSAGE* message, DataIter* body, unsigned long id);
    // True (and the refusal answered when asked) when the connection begin did not admit the client.
    bool Refused(SMI_MESSAGE* message, bool answer);
    void Answer(SMI_MESSAGE* request, unsigned char kind, unsigned long a = 0, long b = -1);
    void AnswerError(SMI_MESSAGE* request);
    void AnswerConnections(SMI_MESSAGE* request, bool sessions, bool all);
    bool WriteRecord(SMI_MESSAGE* answer, bool sessions, long* rc);
    void StopConnection(DataIter* body, SMI_MESSAGE* message);
    void StopServer(DataIter* body, SMI_MESSAGE* message);
    // Ends the client's session from the server's side: the connection end runs and the client is
    // told with WAS_FORCED_DISCONNECT.
    void ForceDisconnect();

private:
    ~SessionService() override
    {
        DropPeer();
        if (session_) {
            // A session the line opened serves this line alone and ends with it: the process
            // manager's list holds it too, so the release alone would keep it (its runtime, its
            // thread and its storage) until the server stops. The client's own session is only
            // let go.
            if (!client_)
                session_->close();
            session_->Release();
        }
        if (trace_)
            trace_->Release();
        for (char* text : {computer_, user_, user_id_, password_, connect_string_})
            QwHeap_free(text);
    }
    long CreateSession(DataIter* body, SMI_MESSAGE* message);
    // A new session of the process manager for this line, activated on its own thread.
    long OpenSession();
    void Let()
    {
        if (InterlockedExchange(&keep_, 0))
            connection_->Release();
    }
    bool Queue(unsigned char kind, SMI_MESSAGE* message, DataIter* body, unsigned long id,
               const char* address = nullptr);
    // Runs the connection begin or end event with its three texts; 1 when a script ran.
    long RunEvent(obthis* s, unsigned short event, long* result);

    volatile long refs_ = 1;
    SMI_CONNECTION* connection_;  // counted while keep_ is set; requests queued hold it too
    volatile long keep_ = 1;
    SMI_TRACE* trace_ = nullptr;
    OB_SESSION_OBJECT* session_ = nullptr;
    char* computer_ = nullptr;
    char* user_ = nullptr;
    char* user_id_ = nullptr;
    char* password_ = nullptr;
    char* connect_string_ = nullptr;
    long privilege_ = DQW_REFUSED;
    volatile long accepting_ = 1;
    volatile long ended_ = 0;
    bool web_ = false;                     // the session was opened for web requests, not by a client
    bool client_ = false;                  // the client's end: serves calls on its own objects only
    DQW_REMOTE_SESSION* peer_ = nullptr;   // server: the client's session, for its objects (counted)
    volatile long forced_ = 0;
    unsigned long calls_ = 0;
    PSH_TIME connect_time_ = {};
    PSH_TIME last_call_ = {};
};

SessionRequest::SessionRequest(SessionService* service, unsigned char kind, SMI_MESSAGE* message, DataIter* body,
                               unsigned long instance_id)
    : service_(service), kind_(kind), message_(message), body_(body), instance_id_(instance_id)
{
    service_->AddRef();
    service_->connection()->AddRef();
    if (message_)
        message_->AddRef();
    if (body_)
        body_->AddRef();
    // A line's end is waited for by its listener's stop, until it has run (or was dropped).
    if (kind_ == DQW_DISCONNECT && service_->session()) {
        SMI_LISTENER* listener = nullptr;
        long owner = 0;
        service_->connection()->GetListener(&listener);
        // A listener on its way out is not held: the stop of its destruction waits for no end.
        auto* ending = listener && listener->GetValue(&owner) == 0 ? reinterpret_cast<DQW_LISTENER*>(owner) : nullptr;
        if (ending && ending->TryAddRef()) {
            ending_ = ending;
            ending_session_ = service_->session()->session();
            ending_->EndQueued(ending_session_);
        }
        if (listener)
            listener->Release();
    }
}

SessionRequest::~SessionRequest()
{
    if (ending_) {
        ending_->EndDone(ending_session_);
        ending_->Release();
    }
    if (body_)
        body_->Release();
    if (message_)
        message_->Release();
    SMI_CONNECTION* connection = service_->connection();
    service_->Release();
    connection->Release();
}

long __stdcall SessionRequest::execute(obthis* s)
{
    // The answers made here carry this request's errors, not those the line's reader sets for
    // the requests it reads meanwhile.
    SMI_ERROR_SCOPE errors(service_->connection());
    try {
        switch (kind_) {
        case DQW_CREATE_SESSION: service_->RunConnect(s, message_); break;
        case DQW_DISCONNECT: service_->RunDisconnect(s, message_); break;
        case DQW_CREATE_INSTANCE: service_->RunCreateInstance(s, message_, body_); break;
        case DQW_EXEC_WEB: dqw_web_execute(s, service_->connection(), message_, body_); break;
        default: service_->RunObjectRequest(s, kind_, message_, body_, instance_id_); break;
        }
        // After the session's set-up and after each request run in it.
        dqw_trace_memory(service_->connection()->GetTrace(), s, service_->session());
    } catch (...) {
    }
    return 0;
}

long __stdcall SessionRequest::abort(obthis*)
{
    SMI_ERROR_SCOPE errors(service_->connection());
    if (message_ && kind_ != DQW_INVOKE_ASYNC) {
        service_->connection()->SetError(SMI_E_ABNORMAL_TERMINATION);
        service_->AnswerError(message_);
    }
    return 0;
}

// ---- answers

void SessionService::Answer(SMI_MESSAGE* request, unsigned char kind, unsigned long a, long b)
{
    SMI_MESSAGE* answer = nullptr;
    if (!request || connection_->CreateMessage(&answer) != 0 || !answer)
        return;
    long rc = dqw_begin_answer(answer, request, kind, true);
    if (rc == 0 && (kind == DQW_ANSWER_SESSION || kind == DQW_ANSWER_OBJECT))
        rc = answer->AddULong(a);
    if (rc == 0 && kind == DQW_ANSWER_SESSION)
        rc = answer->AddByte(static_cast<unsigned char>(b));
    if (rc == 0)
        connection_->Send(answer, 0);
    answer->Release();
}

// STOP_CONNECT: the listener's connection named by the number after the text's ':' is forced
// closed. Only for a client with the administrator privilege.
void SessionService::StopConnection(DataIter* body, SMI_MESSAGE* message)
{
    if (privilege_ != DQW_ADMINISTRATOR) {
        connection_->SetError(DQW_E_ADMIN_REQUIRED, QW_LINE);
        return;
    }
    long rc = 0;
    char* address = take_text(body, &rc);
    char* id_text = take_text(body, &rc);
    QwHeap_free(address);
    if (rc != 0) {
        QwHeap_free(id_text);
        connection_->SetError(SMI_E_NOT_FULLY_SENT);
        return;
    }
    // The unsigned decimal number after the first ':'.
    const std::string text = id_text ? id_text : "";
    const size_t colon = text.find(':');
    unsigned long number = 0;
    size_t digits = 0;
    for (size_t i = colon == std::string::npos ? text.size() : colon + 1; i < text.size() && isdigit(static_cast<unsigned char>(text[i])); ++i, ++digits)
        number = number * 10 + static_cast<unsigned long>(text[i] - '0');
    SMI_LISTENER* listener = nullptr;
    SMI_CONNECTION* target = nullptr;
    connection_->GetListener(&listener);
    const bool found = colon != std::string::npos && digits != 0 && listener &&
                       listener->FindConnection(static_cast<long>(number), &target) == 0 && target;
    if (listener)
        listener->Release();
    if (trace_)
        trace_->Printf(SMI_TRACE_OBJECT_LIFE | SMI_TRACE_OBJECT_CALLS,
                       "DQW53 SessionId (%08lX): Stop Connection : connectionId(%s), %s (%08X)\r\n",
                       reinterpret_cast<unsigned long>(session_), id_text ? id_text : "",
                       found ? "SUCCEEDED" : "FAILED", found ? 0 : DQW_E_CONNECTION_NOT_FOUND);
    if (!found) {
        connection_->SetError(DQW_E_CONNECTION_NOT_FOUND, id_text ? id_text : "");
    } else {
        SMI_SERVICE* service = nullptr;
        target->GetService(DQW_SESSION_SERVICE_ID, &service);
        if (service)
            static_cast<SessionService*>(service)->ForceDisconnect();
        target->Release();
        Answer(message, DQW_ANSWER_DONE);
    }
    QwHeap_free(id_text);
}

// STOP_SERVER: answered first; then the listener that owns this line stops listening, on a thread
// of its own (its connections, this one among them, are closed meanwhile).
void SessionService::StopServer(DataIter* body, SMI_MESSAGE* message)
{
    if (privilege_ != DQW_ADMINISTRATOR) {
        connection_->SetError(DQW_E_ADMIN_REQUIRED, QW_LINE);
        return;
    }
    long rc = 0;
    QwHeap_free(take_text(body, &rc));
    int force = 0;
    if (rc == 0)
        rc = body->GetBoolean(&force);
    if (rc != 0) {
        connection_->SetError(SMI_E_NOT_FULLY_SENT);
        return;
    }
    if (trace_)
        trace_->Printf(SMI_TRACE_OBJECT_LIFE | SMI_TRACE_OBJECT_CALLS, "DQW52 SessionId (%08lX): Stop Server     : force(%s), %s (%08X)\r\n",
                       reinterpret_cast<unsigned long>(session_), force ? "TRUE" : "FALSE", "SUCCEEDED", 0);
    Answer(message, DQW_ANSWER_DONE);
    SMI_LISTENER* listener = nullptr;
    long owner = 0;
    connection_->GetListener(&listener);
    if (listener && listener->GetValue(&owner) == 0 && owner)
        dqw_listener_stop_later(reinterpret_cast<DQW_LISTENER*>(owner));
    if (listener)
        listener->Release();
}

void SessionService::ForceDisconnect()
{
    accepting_ = 0;
    forced_ = 1;
    if (trace_)
        trace_->Printf(SMI_TRACE_OBJECT_LIFE | SMI_TRACE_OBJECT_CALLS, "DQW54 SessionId (%08lX): Forced Disconnect  :\r\n",
                       reinterpret_cast<unsigned long>(session_));
    if (session_ && !InterlockedExchange(&ended_, 1))
        Queue(DQW_DISCONNECT, nullptr, nullptr, 0);
}

// One record of the connection or session list; a session record is named by the session id
// that its client was given. False when the line has no session and only sessions are listed.
bool SessionService::WriteRecord(SMI_MESSAGE* answer, bool sessions, long* rc)
{
    char name[40];
    if (sessions) {
        if (!session_)
            return false;
        snprintf(name, sizeof name, "Session:%08lX", reinterpret_cast<unsigned long>(session_));
    } else {
        snprintf(name, sizeof name, "Connection:%ld", connection_->GetId());
    }
    if (*rc == 0)
        *rc = answer->AddString(name) | answer->AddString(computer_) | answer->AddString(user_) |
              answer->AddByte(session_ && session_->has_work() ? 1 : 0) | answer->AddULong(calls_) |
              answer->AddDateTime(&connect_time_) | answer->AddDateTime(&last_call_) | answer->AddString(user_id_) |
              answer->AddString(connect_string_);
    return true;
}

// The connection (or session) list: this line's record, and with getAll for an administrator
// those of the listener's other lines that have a session service.
void SessionService::AnswerConnections(SMI_MESSAGE* request, bool sessions, bool all)
{
    SMI_MESSAGE* answer = nullptr;
    if (connection_->CreateMessage(&answer) != 0 || !answer)
        return;
    std::vector<SMI_CONNECTION*> others;
    SMI_LISTENER* listener = nullptr;
    if (all && privilege_ == DQW_ADMINISTRATOR && connection_->GetListener(&listener) == 0 && listener)
        others = listener->TakeConnections();
    if (listener)
        listener->Release();
    std::vector<SessionService*> services;
    if (!sessions || session_)
        services.push_back(this);
    for (SMI_CONNECTION* other_line : others) {
        SMI_SERVICE* service = nullptr;
        if (other_line != connection_ && other_line->GetService(DQW_SESSION_SERVICE_ID, &service) == 0 && service) {
            auto* other = static_cast<SessionService*>(service);
            if (!sessions || other->session_)
                services.push_back(other);
        }
    }
    long rc = dqw_begin_answer(answer, request, DQW_ANSWER_CONNECTIONS, true);
    if (rc == 0)
        rc = answer->AddByte(1) | answer->AddULong(static_cast<unsigned long>(services.size()));
    for (SessionService* service : services)
        service->WriteRecord(answer, sessions, &rc);
    for (SMI_CONNECTION* other_line : others)
        other_line->Release();
    if (rc == 0)
        connection_->Send(answer, 0);
    else
        connection_->SetError(SMI_E_OUT_OF_MEMORY, "answer", QW_LINE);
    answer->Release();
}

void SessionService::AnswerError(SMI_MESSAGE* request)
{
    SMI_MESSAGE* answer = nullptr;
    if (!request || connection_->CreateMessage(&answer) != 0 || !answer)
        return;
    SMI_ERROR_INFO record;
    RT_ERROR_STRUCT copy = {};
    connection_->GetErrorInto(&copy);
    record.CopyFrom(&copy);
    if (dqw_begin_answer(answer, request, DQW_ANSWER_ERROR, false) == 0 && dqw_write_error_body(answer, record) == 0)
        connection_->Send(answer, 0);
    answer->Release();
}

// ---- the request, on the line's reading thread

long SessionService::ProcessRequest(SMI_MESSAGE* message)
{
    AddRef();
    // What this request is answered with, and whether it is, are its own errors: the session
    // runs the requests queued before it meanwhile and sets errors of theirs on the connection.
    SMI_ERROR_SCOPE errors(connection_);
    DataIter* body = nullptr;
    unsigned char kind = 255, version = 255;
    long rc = message->GetBodyIterator(&body);
    if (rc == 0 && body)
        rc = dqw_read_header(body, &kind, &version);
    bool queued = false;
    if (trace_)
        trace_->Printf(SMI_TRACE_OBJECT_LIFE | SMI_TRACE_OBJECT_CALLS,
                       "DQW40 SessionId (%08lX): Handle Request: %s(%d), streamVer(%d). %s (%08X)\r\n",
                       reinterpret_cast<unsigned long>(session_), kind_name(kind), static_cast<int>(kind),
                       static_cast<int>(version), rc == 0 ? "SUCCEEDED" : "FAILED", static_cast<unsigned>(rc));
    if (rc != 0) {
        connection_->SetError(SMI_E_MESSAGE_FORMAT, static_cast<unsigned long>(rc), QW_LINE);
    } else if (version != 0) {
        connection_->SetError(SMI_E_VERSION, static_cast<unsigned int>(version), QW_LINE);
    } else if (!accepting_) {
        connection_->SetError(SMI_E_SERVER_SHUTTING_DOWN, "");
    } else {
        shdtNow(&last_call_);
        ++calls_;
        connection_->SetError(0);
        // The client's end serves nothing but the server's calls on the client's objects.
        if (client_ && (kind < DQW_DELETE_INSTANCE || kind > DQW_SET_PROPERTY) && kind != DQW_WAS_FORCED_DISCONNECT)
            kind = 255;
        switch (kind) {
        case DQW_CONNECT_SESSION:
        case DQW_CREATE_SESSION:
            if (session_)
                connection_->SetError(DQW_E_SESSION_EXISTS, QW_LINE);
            else if (kind == DQW_CONNECT_SESSION)
                connection_->SetError(DQW_E_NO_SESSION, QW_LINE);  // no session to connect to
            else
                queued = CreateSession(body, message) == 0;
            break;
        case DQW_DISCONNECT:
        case DQW_CREATE_INSTANCE:
        case DQW_DELETE_INSTANCE:
        case DQW_RELEASE_INSTANCE:
        case DQW_INVOKE:
        case DQW_INVOKE_ASYNC:
        case DQW_GET_PROPERTY:
        case DQW_SET_PROPERTY: {
            if (!session_) {
                connection_->SetError(DQW_E_NO_SESSION, QW_LINE);
                break;
            }
            // A session opened for web requests was never admitted by the connection begin: it
            // makes and serves no objects (it may still be ended).
            if (web_ && kind != DQW_DISCONNECT) {
                connection_->SetError(DQW_E_REFUSED, "", QW_LINE);
                break;
            }
            long read = 0;
            char* address = take_text(body, &read);
            unsigned long id = 0;
            if (read == 0 && kind >= DQW_DELETE_INSTANCE)
                read = body->GetULong(&id);
            // The object is looked for without a reference: the session may run a release of it
            // meanwhile, and a reference of this thread could then be the handle's last, letting
            // the object go here, outside its session's thread.
            if (read != 0) {
                connection_->SetError(read == SHMI_E_END_OF_DATA ? SMI_E_NOT_FULLY_SENT : SMI_E_MESSAGE_FORMAT,
                                      static_cast<unsigned long>(read), QW_LINE);
            } else if (kind >= DQW_DELETE_INSTANCE && !session_->has_instance_handle(static_cast<long>(id))) {
                connection_->SetError(DQW_E_NO_INSTANCE);
            } else {
                // The request runs in the caller's chain of calls: the server's calls back to the
                // caller are nested in the call that it waits for.
                queued = Queue(kind, message, body, id, address);
            }
            QwHeap_free(address);
            break;
        }
        case DQW_GET_CONNECTION_INFO:
        case DQW_GET_SESSION_INFO: {
            int all = 0;
            const long read = body->GetBoolean(&all);
            if (trace_)
                trace_->Printf(SMI_TRACE_OBJECT_CALLS,
                               kind == DQW_GET_SESSION_INFO
                                   ? "DQW51 SessionId (%08lX): Get Session Info: getAll(%s), %s (%08X)\r\n"
                                   : "DQW50 SessionId (%08lX): Get Connect Info: getAll(%s), %s (%08X)\r\n",
                               reinterpret_cast<unsigned long>(session_), all ? "TRUE" : "FALSE",
                               read == 0 ? "SUCCEEDED" : "FAILED", read);
            if (read != 0)
                connection_->SetError(SMI_E_NOT_FULLY_SENT);
            else
                AnswerConnections(message, kind == DQW_GET_SESSION_INFO, all != 0);
            break;
        }
        case DQW_STOP_CONNECT:
            StopConnection(body, message);
            break;
        case DQW_EXEC_WEB:
            // A web front end's line gets a server session of its own on its first request; the
            // request runs there and is answered from there.
            if (!session_) {
                if (OpenSession() != 0)
                    break;
                web_ = true;
            }
            queued = Queue(DQW_EXEC_WEB, message, body, 0);
            break;
        case DQW_STOP_SERVER:
            StopServer(body, message);
            break;
        case DQW_WAS_FORCED_DISCONNECT:
            // The server ended this client's connection: the next call reports it.
            connection_->SetError(DQW_E_FORCED_DISCONNECT);
            queued = true;
            break;
        default:
            connection_->SetError(SMI_E_INTERNAL, QW_LINE);
            break;
        }
    }
    if (!queued && connection_->GetErrorCode() < 0 && kind != DQW_INVOKE_ASYNC)
        AnswerError(message);
    if (body)
        body->Release();
    // A disconnect or a web request that went to the session hands the line over to it: a
    // socket pool stops reading it (the session ends the line, or reads it on from there).
    const bool taken_over =
        queued && (kind == DQW_DISCONNECT || kind == DQW_EXEC_WEB) && connection_->GetErrorCode() >= 0;
    // Every request is answered here or from the session (or asks for no answer): the line adds
    // no error reply of its own.
    Release();
    return taken_over ? DQW_S_TAKEN_OVER : 0;
}

bool SessionService::Queue(unsigned char kind, SMI_MESSAGE* message, DataIter* body, unsigned long id,
                           const char* address)
{
    auto* request = new (std::nothrow) SessionRequest(this, kind, message, body, id);
    if (!request) {
        connection_->SetError(SMI_E_OUT_OF_MEMORY, "request", QW_LINE);
        return false;
    }
    if (address && *address)
        request->set_reply_address_text(address);
    request->AddRef();
    const long rc = session_->add_request(request);
    request->Release();
    if (rc < 0) {
        connection_->SetError(SMI_E_SERVER_SHUTTING_DOWN, "");
        return false;
    }
    return true;
}

long SessionService::CreateSession(DataIter* body, SMI_MESSAGE* message)
{
    long rc = 0;
    char* address = take_text(body, &rc);
    QwHeap_free(address);
    computer_ = take_text(body, &rc);
    user_ = take_text(body, &rc);
    user_id_ = take_text(body, &rc);
    password_ = take_text(body, &rc);
    connect_string_ = take_text(body, &rc);
    unsigned long client_session = 0;
    if (rc == 0)
        rc = body->GetULong(&client_session);
    if (rc != 0) {
        connection_->SetError(rc == SHMI_E_END_OF_DATA ? SMI_E_NOT_FULLY_SENT : SMI_E_MESSAGE_FORMAT,
                              static_cast<unsigned long>(rc), QW_LINE);
        return rc;
    }
    rc = OpenSession();
    if (rc != 0)
        return rc;
    // The client's session as this session sees it: objects the client passes become its proxies.
    peer_ = new (std::nothrow) DQW_REMOTE_SESSION(connection_, session_, client_session, nullptr);
    if (peer_)
        peer_->AddRef();
    if (trace_)
        trace_->Printf(SMI_TRACE_SMI_CALLS,
                       "DQW20 Connection(%08lX): ClientConnect   : %s(%s) userId(%s), connectString(%s), "
                       "sessionId(%08lX). %s (%08X)\r\n",
                       reinterpret_cast<unsigned long>(connection_), computer_ ? computer_ : "",
                       user_ ? user_ : "", user_id_ ? user_id_ : "", smi_masked(connect_string_).c_str(),
                       client_session, "...", 0);
    // The connection begin runs in the new session; the answer is sent from there.
    return Queue(DQW_CREATE_SESSION, message, nullptr, 0) ? 0 : SMI_E_SERVER_SHUTTING_DOWN;
}

long SessionService::OpenSession()
{
    SMI_LISTENER* listener = nullptr;
    connection_->GetListener(&listener);
    OB_PROCESS_MGR* manager = nullptr;
    OB_SESSION_OBJECT* made = nullptr;
    if (!listener) {
        connection_->SetError(SMI_E_INTERNAL, QW_LINE);
        return SMI_E_INTERNAL;
    }
    listener->Release();  // only asked whether there is one: the line holds it
    if (ob_get_process_mgr(&manager) != 0 || !manager || manager->create_session(&made) != 0 || !made) {
        connection_->SetError(DQW_E_CREATE_SESSION, __FILE__, QW_LINE);
        return DQW_E_CREATE_SESSION;
    }
    made->activate();
    session_ = made;  // the creation's reference
    shdtNow(&connect_time_);
    if (trace_)
        trace_->Printf(SMI_TRACE_OBJECT_LIFE | SMI_TRACE_OBJECT_CALLS,
                       "DQW41                     : Use Session   : sessionId(%d). %s (%08X)\r\n",
                       reinterpret_cast<long>(session_), "SUCCEEDED", 0);
    return 0;
}

long SessionService::ConnectionLost(int)
{
    AddRef();
    accepting_ = 0;
    if (trace_)
        trace_->Printf(SMI_TRACE_OBJECT_LIFE | SMI_TRACE_OBJECT_CALLS, "DQW42 SessionId (%08lX): Being Disconnected  :\r\n",
                       reinterpret_cast<unsigned long>(session_));
    // The line is gone: the connection end runs as for a disconnect, without an answer, and the
    // request queued for it keeps the connection until it ran. (The connection holds itself
    // while it reports the loss.)
    if (session_ && !client_ && !InterlockedExchange(&ended_, 1))
        Queue(DQW_DISCONNECT, nullptr, nullptr, 0);
    Let();
    Release();
    return 0;
}

// ---- on the session's thread

long SessionService::RunEvent(obthis* s, unsigned short event, long* result)
{
    OB_RTINST* application = dqw_application_object(s);
    if (!application)
        return 0;
    rtData args[3];
    const char* texts[3] = {user_id_, password_, connect_string_};
    for (int i = 0; i < 3; ++i)
        args[i] = {reinterpret_cast<unsigned long>(qwstg_strdup(s->storage, texts[i] ? texts[i] : "", s->lvalue_pool)),
                   OT_FLAGS_APART, OT_TYPE_STRING};
    const long ran = rtRoutineExec(s, s->appl_class, application, RT_BY_CLASS_AND_INSTANCE, 0, args, 3, event, 1, 0);
    if (ran == RT_RAN && result) {
        rtData* value = rtReturnValGet(s);
        if (value && !ot_node_is_null(value))
            *result = ot_type_is_class(value->type) ? static_cast<long>(value->data & 0xFFFF)
                                                    : ot_get_long_value(s, value);
    }
    rtReturnValFree(s);
    return ran == RT_RAN ? 1 : 0;
}

void SessionService::RunConnect(obthis* s, SMI_MESSAGE* message)
{
    long privilege = DQW_CONNECTED;
    RT_ERROR_STRUCT* error = nullptr;
    {
        ServerCall depth(s);
        RunEvent(s, kConnectionBeginEvent, &privilege);
        error = rt_take_pending_error(s);
    }
    if (error) {
        connection_->CopyErrorFrom(error);
        rt_free_error_struct(s, error);
        AnswerError(message);
        privilege = DQW_REFUSED;
    } else {
        privilege_ = privilege;
        Answer(message, DQW_ANSWER_SESSION, reinterpret_cast<unsigned long>(session_), privilege);
    }
    // A refused client gets no session service: nothing more is accepted on the line.
    if (privilege == DQW_REFUSED)
        accepting_ = 0;
}

void SessionService::TraceDisconnect(unsigned long mask, const char* outcome, long rc)
{
    if (trace_)
        trace_->Printf(mask,
                       "DQW21 Connection(%08lX): ClientDisconnect: userId(%s), connectString(%s), sessionId(%08lX). "
                       "%s (%08X)\r\n",
                       reinterpret_cast<unsigned long>(connection_), user_id_ ? user_id_ : "",
                       smi_masked(connect_string_).c_str(), reinterpret_cast<unsigned long>(session_), outcome,
                       rc);
}

void SessionService::RunDisconnect(obthis* s, SMI_MESSAGE* message)
{
    if (message && InterlockedExchange(&ended_, 1)) {
        Answer(message, DQW_ANSWER_DONE);
        return;
    }
    TraceDisconnect(SMI_TRACE_SMI_CALLS, "...", 0);
    RT_ERROR_STRUCT* error = nullptr;
    if (privilege_ != DQW_REFUSED) {
        ServerCall depth(s);
        RunEvent(s, kConnectionEndEvent, nullptr);
        error = rt_take_pending_error(s);
    }
    accepting_ = 0;
    // The client's objects are not reached any more.
    DropPeer();
    TraceDisconnect(SMI_TRACE_CONNECTION, error ? "FAILED" : "SUCCEEDED", error ? DQW_ANSWER_ERROR : 0);
    if (error) {
        connection_->CopyErrorFrom(error);
        rt_free_error_struct(s, error);
        if (message)
            AnswerError(message);
    } else if (message) {
        Answer(message, DQW_ANSWER_DONE);
    }
    if (forced_) {
        SMI_MESSAGE* notice = nullptr;
        if (connection_->CreateMessage(&notice) == 0 && notice) {
            if (dqw_begin_request(notice, DQW_WAS_FORCED_DISCONNECT) == 0)
                connection_->Send(notice, 0);
            notice->Release();
        }
    }
}

// Requests are admitted when they are read, which may be before the connection begin that they
// follow has answered: each one that would run script checks the privilege again when it runs.
bool SessionService::Refused(SMI_MESSAGE* message, bool answer)
{
    // The client's end serves the server's calls on its own objects; it admits nobody.
    if (client_ || privilege_ != DQW_REFUSED)
        return false;
    connection_->SetError(DQW_E_REFUSED, user_id_ ? user_id_ : "", QW_LINE);
    if (answer)
        AnswerError(message);
    return true;
}

void SessionService::RunCreateInstance(obthis* s, SMI_MESSAGE* message, DataIter* body)
{
    if (Refused(message, true))
        return;
    long rc = 0;
    char* class_name = take_text(body, &rc);
    if (rc != 0) {
        connection_->SetError(rc == SHMI_E_END_OF_DATA ? SMI_E_NOT_FULLY_SENT : SMI_E_MESSAGE_FORMAT,
                              static_cast<unsigned long>(rc), QW_LINE);
        AnswerError(message);
        return;
    }
    OB_RTINST* instance = nullptr;
    RT_ERROR_STRUCT* error = nullptr;
    OB_INSTANCE_HANDLE* made = nullptr;
    {
        ServerCall depth(s);
        unsigned short group = 0;
        const unsigned long handle = class_name && *class_name ? ob_global_reference(s, class_name, &group) : 0;
        const auto type = static_cast<unsigned short>(handle >> 16);
        if (handle && (type & OT_CLASS_SPACE_MASK) && (type & OT_CLASS_SPACE_MASK) != OT_NO_CLASS)
            instance = qw::remote::create_instance(s, handle);
        error = rt_take_pending_error(s);
        // The handle holds the object before the depth comes back to 0: the collection that may
        // run then takes every object that nothing holds.
        if (instance && !error && (session_->instance_handle_for(instance, &made) != 0 || !made))
            made = nullptr;
    }
    if (made) {
        // The handle's reference is the client's proxy's until it releases or destroys it.
        Answer(message, DQW_ANSWER_OBJECT, static_cast<unsigned long>(made->get_id()));
    } else {
        if (instance)
            ob_destroy_obinst(s, instance);
        if (error)
            connection_->CopyErrorFrom(error);
        else
            connection_->SetError(DQW_E_CLASS_NOT_FOUND, class_name ? class_name : "", QW_LINE);
        AnswerError(message);
    }
    if (error)
        rt_free_error_struct(s, error);
    QwHeap_free(class_name);
}

void SessionService::RunObjectRequest(obthis* s, unsigned char kind, SMI_MESSAGE* message, DataIter* body,
                                      unsigned long id)
{
    if (Refused(message, kind != DQW_INVOKE_ASYNC))
        return;
    OB_CALL_MESSAGE* marshaller = dqw_marshaling_create_server(connection_, session_, message, body, kind, id);
    if (!marshaller) {
        connection_->SetError(SMI_E_OUT_OF_MEMORY, "marshaller", QW_LINE);
        if (kind != DQW_INVOKE_ASYNC)
            AnswerError(message);
        return;
    }
    if (peer_)
        dqw_marshaling_set_peer(marshaller, peer_);
    connection_->SetError(0);
    if (dqw_marshaling_read_request(marshaller) != 0) {
        if (kind != DQW_INVOKE_ASYNC)
            AnswerError(message);
        marshaller->Release();
        return;
    }
    const long call = kind == DQW_INVOKE || kind == DQW_INVOKE_ASYNC ? OB_CALL_INVOKE
                      : kind == DQW_SET_PROPERTY                     ? OB_CALL_SET_PROPERTY
                      : kind == DQW_GET_PROPERTY                     ? OB_CALL_GET_PROPERTY
                      : kind == DQW_DELETE_INSTANCE                  ? OB_CALL_DESTROY
                                                                     : OB_CALL_RELEASE;
    auto* request = new (std::nothrow) OB_REMOTE_REQUEST(marshaller, call, kind == DQW_INVOKE_ASYNC ? 0 : 1);
    marshaller->Release();
    if (!request)
        return;
    request->serve_outside();
    request->AddRef();
    request->execute(s);
    request->Release();
}

class SessionServiceFactory final : public SMI_SERVICE_FACTORY {
public:
    long QueryInterface(const void*, void** out) override
    {
        if (out)
            *out = nullptr;
        return SMI_E_NOINTERFACE;
    }
    unsigned long AddRef() override { return static_cast<unsigned long>(InterlockedIncrement(&refs_)); }
    unsigned long Release() override
    {
        const long n = InterlockedDecrement(&refs_);
        if (n == 0)
            delete this;
        return static_cast<unsigned long>(n);
    }
    SMI_SERVICE* CreateInstance(SMI_CONNECTION* connection) override
    {
        auto* service = connection ? new (std::nothrow) SessionService(connection) : nullptr;
        if (service)
            service->SetTrace(connection->GetTrace());
        return service;
    }

private:
    volatile long refs_ = 1;
};

}  // namespace

OB_RTINST* dqw_application_object(obthis* s)
{
    if (s->appl_object)
        return s->appl_object;
    // The client's session runs the application's events on an application object of its own.
    unsigned short class_id = OB_NO_CLASS;
    OB_GROUP* group = ob_get_appl_info(s, &class_id);
    OB_RTINST* application = nullptr;
    if (!group || ob_create_local_object(s, group, class_id, nullptr, &application) != 0 || !application)
        return nullptr;
    rt_set_class_handle(s, ob_make_class_hndl(group->id, class_id), application);
    return application;
}

void dqw_session_service_serve_client(SMI_CONNECTION* connection, OB_SESSION_OBJECT* session)
{
    SMI_SERVICE* service = nullptr;
    if (connection && connection->GetService(DQW_SESSION_SERVICE_ID, &service) == 0 && service)
        static_cast<SessionService*>(service)->ServeClient(session);
}

void dqw_register_session_service()
{
    SMI_SERVICE_MANAGER* manager = nullptr;
    smi_get_service_manager(&manager);
    if (!manager)
        return;
    manager->Lock();
    SMI_SERVICE_FACTORY* present = nullptr;
    manager->GetService(DQW_SESSION_SERVICE_ID, &present);
    if (!present)
        if (auto* factory = new (std::nothrow) SessionServiceFactory) {
            manager->SetService(DQW_SESSION_SERVICE_ID, factory);
            factory->Release();
        }
    manager->Unlock();
}
