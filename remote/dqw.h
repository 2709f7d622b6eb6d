/* The remote-object protocol of remote/: the connection interface of the script connection
 * object's native objects, the unconnected connect object, the client connection and its remote
 * session, the listener, the session messages with their "SESNSRVC" header, the per-line session
 * service that serves a client in a session of its own, and the marshaller of object requests.
 * Private to remote/; the rest of qwcore reaches it through the DQW* built-ins (remote/remote.h).
 *
 * Relies on the service-manager interface (smi.h), the values on the wire (dqw_values.h), the call
 * layer and session objects of sessions/ and the interpreter's values and runtime errors. */
#ifndef QW_REMOTE_DQW_H
#define QW_REMOTE_DQW_H

#include <stdarg.h>
#include <windows.h>
#include <unknwn.h>

#include <vector>

#include "remote/dqw_values.h"
#include "remote/smi.h"
#include "sessions/sessions.h"

/* Codes of the protocol (texts in the error table of smi_error_info.cpp). */
#define DQW_E_HEADER_LENGTH ((long)0x80042065)
#define DQW_E_HEADER_NAME ((long)0x80042066)
#define DQW_E_NO_ANSWER ((long)0x80042067)
#define DQW_E_NO_SESSION ((long)0x80042069)
#define DQW_E_SESSION_EXISTS ((long)0x8004206A)
#define DQW_E_NO_INSTANCE ((long)0x8004206B)
#define DQW_E_FORCED_DISCONNECT ((long)0x8004206C)
#define DQW_E_CONNECTION_LOST ((long)0x8004206E)
#define DQW_E_ADMIN_REQUIRED ((long)0x80042011)
#define DQW_E_LOCAL_DRIVER ((long)0x80042012)
#define DQW_E_REFUSED ((long)0x80042013)
#define DQW_E_CONNECTION_NOT_FOUND ((long)0x80042014)
#define DQW_E_CREATE_SESSION ((long)0x80042016)
#define DQW_E_ERROR_ANSWER ((long)0x80042135)
#define DQW_E_WAIT_ENDED ((long)0x80042136)
#define DQW_S_IGNORED 0x00042134L   /* the Error event ignored the failure */
#define DQW_S_TAKEN_OVER SMI_S_TAKEN_OVER

/* The session header's kinds and answers. */
enum : unsigned char {
    DQW_CONNECT_SESSION = 0,
    DQW_CREATE_SESSION = 1,
    DQW_DISCONNECT = 2,
    DQW_CREATE_INSTANCE = 3,
    DQW_DELETE_INSTANCE = 4,
    DQW_RELEASE_INSTANCE = 5,
    DQW_INVOKE = 6,
    DQW_INVOKE_ASYNC = 7,
    DQW_GET_PROPERTY = 8,
    DQW_SET_PROPERTY = 9,
    DQW_GET_CONNECTION_INFO = 12,
    DQW_GET_SESSION_INFO = 13,
    DQW_STOP_CONNECT = 14,
    DQW_STOP_SERVER = 15,
    DQW_WAS_FORCED_DISCONNECT = 16,
    DQW_EXEC_WEB = 127,
    DQW_ANSWER_DONE = 0x80,
    DQW_ANSWER_ERROR = 0x81,
    DQW_ANSWER_SESSION = 0x82,
    DQW_ANSWER_OBJECT = 0x83,
    DQW_ANSWER_VALUE = 0x84,
    DQW_ANSWER_CONNECTIONS = 0x85
};

#define DQW_SESSION_SERVICE_ID 0
#define DQW_HEADER_LENGTH 12
#define DQW_HEADER_NAME "SESNSRVC"

/* Privileges of a session: what the server's ConnectionBegin answered. */
enum { DQW_REFUSED = 0, DQW_CONNECTED = 1, DQW_ADMINISTRATOR = 2 };

/* The interface id of the client connection's administration operations. */
extern const GUID IID_DQW_SERVER_ADMIN; /* {091C9C82-C970-11D1-8472-00805F8AF032} */

/* ---- the connection interface: what every native object of a script connection offers */
class DQW_CONNECTION_IFACE {
public:
    virtual long QueryInterface(const GUID* iid, void** out) = 0;
    virtual unsigned long AddRef() = 0;
    virtual unsigned long Release() = 0;
    virtual long SetProperty(const char* name, const char* text) = 0;
    virtual long SetOptions(const char* name, const char* text) = 0;
    virtual long GetProperty(const char* name, const char** text) = 0;
    virtual long GetIntProperty(const char* name, long* value) = 0;
    virtual long GetIntPropertyOr(const char* name, long fallback, long* value) = 0;
    virtual long GetOrbArguments(int* count, char*** vector) = 0;
    virtual long FreeOrbArguments(char** vector) = 0;
    virtual long SetTraceOptions(const char* text) = 0;
    /* the trace object's option text */
    virtual long GetTraceOptions(const char** text) = 0;
    /* the runtime error number of the last error (0 for none): what the scripts test */
    virtual long GetErrorCode(long* number) = 0;
    virtual long GetErrorMessage(const char** text) = 0;
    virtual long SetError(long code, ...) = 0;
    virtual long SetErrorV(long code, va_list arguments) = 0;
    virtual long ConnectToServer() = 0;
    virtual long DisconnectServer() = 0;
    virtual long CreateInstance(const char* class_name, const char* declared, OB_RTINST** out, long force_remote) = 0;
    virtual long CreateInstanceFromProxy(OB_RTINST* proxy) = 0;
    virtual long Lookup(const char* name, const char* declared, OB_RTINST** out, long flags) = 0;
    virtual long IsConnected(long* connected) = 0;
    virtual long Cleanup() = 0;

protected:
    virtual ~DQW_CONNECTION_IFACE() = default;
};

/* The administration operations of a client connection (its QueryInterface gives itself). */
struct DQW_CONNECTION_INFO {
    char* name;
    char* computer;
    char* user;
    long busy;
    unsigned long calls;
    PSH_TIME connect_time;
    PSH_TIME last_call;
    char* user_id;
    char* connect_string;
};
void dqw_free_connection_info(std::vector<DQW_CONNECTION_INFO>& list);

class DQW_SERVER_ADMIN {
public:
    virtual long StopUserConnection(const char* client_id) = 0;
    virtual long StopListen() = 0;
    virtual long GetConnectionInfo(std::vector<DQW_CONNECTION_INFO>* list) = 0;
    virtual long GetSessionInfo(std::vector<DQW_CONNECTION_INFO>* list) = 0;

protected:
    virtual ~DQW_SERVER_ADMIN() = default;
};

/* The unconnected native object: properties, trace settings and the last error; refuses every
 * remote operation as not connected. Its ConnectToServer chooses the connection by the driver name
 * and puts it into the script object's field in its own place. */
class DQW_CONNECT_OBJECT final : public DQW_CONNECTION_IFACE {
public:
    DQW_CONNECT_OBJECT(OB_SESSION_OBJECT* session, OB_RTINST* instance);
    DQW_CONNECT_OBJECT(const DQW_CONNECT_OBJECT&) = delete;
    DQW_CONNECT_OBJECT& operator=(const DQW_CONNECT_OBJECT&) = delete;

    long QueryInterface(const GUID* iid, void** out) override;
    unsigned long AddRef() override;
    unsigned long Release() override;
    long SetProperty(const char* name, const char* text) override;
    long SetOptions(const char* name, const char* text) override;
    long GetProperty(const char* name, const char** text) override;
    long GetIntProperty(const char* name, long* value) override;
    long GetIntPropertyOr(const char* name, long fallback, long* value) override;
    long GetOrbArguments(int* count, char*** vector) override;
    long FreeOrbArguments(char** vector) override;
    long SetTraceOptions(const char* text) override;
    long GetTraceOptions(const char** text) override;
    long GetErrorCode(long* code) override;
    long GetErrorMessage(const char** text) override;
    long SetError(long code, ...) override;
    long SetErrorV(long code, va_list arguments) override;
    long ConnectToServer() override;
    long DisconnectServer() override;
    long CreateInstance(const char* class_name, const char* declared, OB_RTINST** out, long force_remote) override;
    long CreateInstanceFromProxy(OB_RTINST* proxy) override;
    long Lookup(const char* name, const char* declared, OB_RTINST** out, long flags) override;
    long IsConnected(long* connected) override;
    long Cleanup() override;

    SMI_PROPERTIES& properties() { return properties_; }
    SMI_ERROR_INFO& error() { return error_; }
    SMI_TRACE* trace() { return trace_; }
    OB_SESSION_OBJECT* session() { return session_; }
    OB_RTINST* instance() { return instance_; }

private:
    ~DQW_CONNECT_OBJECT() override;

    volatile long refs_ = 0;
    OB_SESSION_OBJECT* session_;
    OB_RTINST* instance_;       // counted through a reference record at this field
    SMI_PROPERTIES properties_;
    SMI_ERROR_INFO error_;
    SMI_TRACE* trace_;
};

/* The script connection object's field that holds its native object. */
constexpr unsigned long kDqwNativeField = 1;
/* The native object of a script connection, or null. */
DQW_CONNECTION_IFACE* dqw_native_of(obthis* s, OB_RTINST* instance);
void dqw_set_native(obthis* s, OB_RTINST* instance, DQW_CONNECTION_IFACE* native);

/* The client connection of the protocol for the connect object (one reference), or null. */
DQW_CONNECTION_IFACE* dqw_client_connection_create(DQW_CONNECT_OBJECT* owner);

/* ---- the listener: a service-manager listener with the session service for every line */
class DQW_LISTENER {
public:
    /* The listener's properties: "__DriverName", "__ApplicationName", "__Location". */
    DQW_LISTENER();
    DQW_LISTENER(const DQW_LISTENER&) = delete;
    DQW_LISTENER& operator=(const DQW_LISTENER&) = delete;
    unsigned long AddRef();
    unsigned long Release();
    /* A reference unless the last one is gone (the listener is being destroyed). */
    bool TryAddRef() { return qw::add_ref_unless_gone(refs_); }
    long SetProperty(const char* name, const char* value);
    long StartListening();
    long StopListening();
    long IsListening() const { return listening_; }
    /* A line's end (its session's connection end) is queued, and has run or was dropped: a stop
       returns once the ends of its lines have run. */
    void EndQueued(obthis* session);
    void EndDone(obthis* session);
    SMI_LISTENER* listener() { return listener_; }
    long ErrorCode() { return listener_ ? listener_->GetErrorCode() : SMI_E_FAIL; }
    const char* ErrorText() { return listener_ ? listener_->GetErrorText() : ""; }

private:
    ~DQW_LISTENER();
    // Waits (at most the deadline) until no end is pending but the calling session's own.
    void WaitForEnds(DWORD milliseconds);
    volatile long refs_ = 1;
    SMI_LISTENER* listener_ = nullptr;
    qw::CriticalSection ends_lock_;
    std::vector<obthis*> ends_;  // the sessions whose line's end is pending (once per end)
    qw::Event ends_changed_;
    volatile long listening_ = 0;
    volatile long stopping_ = 0;
};

/* Stops the listener from listening on a thread of its own (a request of one of its lines asks). */
void dqw_listener_stop_later(DQW_LISTENER* listener);

/* Registers the session service with the service manager when no service 0 is registered yet. */
void dqw_register_session_service();
/* The client's end of a line: its session service serves the server's calls on the client's own
 * objects (objects it passed to the server) in the client's session. */
void dqw_session_service_serve_client(SMI_CONNECTION* connection, OB_SESSION_OBJECT* session);

/* ---- session messages */
/* Begins a request of the session service with its header. */
long dqw_begin_request(SMI_MESSAGE* message, unsigned char kind);
/* Begins the answer to a request (its sequence number) with its header; success sets the frame's
 * success flag. */
long dqw_begin_answer(SMI_MESSAGE* answer, SMI_MESSAGE* request, unsigned char kind, bool success);
/* Reads the session header: 0 with the kind and version, or 0x80042065/0x80042066 (kind 255). */
long dqw_read_header(DataIter* in, unsigned char* kind, unsigned char* version);
/* The calling session's reply address in its text form. */
void dqw_reply_address(obthis* s, char (&text)[QWI_ID_TEXT_LENGTH + 1]);
/* Reads the error answer's body into the connection's error record: 0x80042135. */
long dqw_read_error_answer(DataIter* in, SMI_CONNECTION* connection);
/* Writes the error answer's body from a record. */
long dqw_write_error_body(SMI_MESSAGE* answer, const SMI_ERROR_INFO& error);

/* ---- the marshaller of object requests (a call message of the call layer) */
class DQW_REMOTE_SESSION;
/* A client-side marshaller for a call on a proxy bound to the remote session (one reference). */
OB_CALL_MESSAGE* dqw_marshaling_create_client(DQW_REMOTE_SESSION* remote, OB_SESSION_OBJECT* caller);
/* A server-side marshaller over an object request received (kinds 4 to 9), positioned after the
 * reply address and the instance id (one reference). */
OB_CALL_MESSAGE* dqw_marshaling_create_server(SMI_CONNECTION* connection, OB_SESSION_OBJECT* session,
                                              SMI_MESSAGE* request, DataIter* body, unsigned char kind,
                                              unsigned long instance_id);
/* Reads the request's kind-specific part (server side): 0 or the code recorded. */
long dqw_marshaling_read_request(OB_CALL_MESSAGE* marshaller);
/* The frame of the request that a client marshaller wrote, and where its reply goes. */
SMI_MESSAGE* dqw_marshaling_message(OB_CALL_MESSAGE* marshaller);
void dqw_marshaling_set_reply(OB_CALL_MESSAGE* marshaller, SMI_MESSAGE* reply);
/* A server-side marshaller's peer: the client's session, so that the client's objects passed to
 * the server become proxies that call back over the line. */
void dqw_marshaling_set_peer(OB_CALL_MESSAGE* marshaller, DQW_REMOTE_SESSION* peer);

/* The remote session of a client connection: the peer's session towards the proxies made over
 * it. Requests go through the connection and wait for their reply on the calling thread. */
class DQW_REMOTE_SESSION final : public OB_REMOTE_REFERENCE {
public:
    DQW_REMOTE_SESSION(SMI_CONNECTION* connection, OB_SESSION_OBJECT* session, unsigned long peer_session_id,
                       DQW_CONNECTION_IFACE* owner);
    HRESULT __stdcall QueryInterface(REFIID id, void** out) override;
    ULONG __stdcall AddRef() override;
    ULONG __stdcall Release() override;
    void __stdcall destroy() override;
    OB_REMOTE_REFERENCE* __stdcall identity() override { return this; }
    long __stdcall has_work() override { return 0; }
    void __stdcall unlink() override {}
    long __stdcall create_object_using(const char* class_name, OB_RTINST** out) override;
    long __stdcall add_request(OB_REQUEST* request) override;
    long __stdcall reserved9() override { return 0; }
    long __stdcall add_listener(IUnknown*) override { return 0; }
    long __stdcall remove_listener(IUnknown*) override { return 0; }
    void __stdcall session_gone() override {}
    void __stdcall reserved13() override {}

    /* The line ended: requests fail from now on. The replies still awaited are given up, and
     * their threads have ended when it returns (but for the calling thread's own). */
    void Close();
    SMI_CONNECTION* connection() { return connection_; }
    OB_SESSION_OBJECT* session() { return session_; }
    unsigned long peer_session_id() const { return peer_session_id_; }
    DQW_CONNECTION_IFACE* owner() { return owner_; }
    /* Asks the owner's Error event what to do with a failure of a remote call: 0 to raise it, 1 to
     * ignore it (value left null), 2 to retry, 3 with the substituted value in *value. */
    long AskErrorHandler(long code, OT_DATA_NODE* value);
    /* A proxy of an object of the peer session (heap names taken over). */
    long MakeProxy(unsigned long instance_id, char* actual, char* declared, OB_RTINST** out);

private:
    struct ReplyWait;
    ~DQW_REMOTE_SESSION();
    /* Keeps the thread of a reply wait; handles of waits that ended are closed. */
    void KeepWait(HANDLE thread, DWORD id);
    volatile long refs_ = 0;
    CRITICAL_SECTION waits_lock_;
    std::vector<std::pair<HANDLE, DWORD>> waits_;  // the reply waits' threads, with their ids
    SMI_CONNECTION* connection_;   // counted
    OB_SESSION_OBJECT* session_;   // counted
    unsigned long peer_session_id_;
    DQW_CONNECTION_IFACE* owner_;  // not counted: the owner holds this object
    volatile long closed_ = 0;
    IUnknown* factory_;
};

/* The error handler of a client connection (the Error event of its script instance). */
long dqw_connection_error_handler(DQW_CONNECTION_IFACE* connection, long code, long* retry, OT_DATA_NODE* value,
                                  long raise);

/* A proxy made by the remote-object layer (remote_object.cpp). */
long dqw_proxy_create(OB_SESSION_OBJECT* session, OB_REMOTE_REFERENCE* reference, unsigned long handle, char* actual,
                      char* declared, long value, OB_RTINST** out);

/* The application object of a server session (made for the session when it has none), or null. */
OB_RTINST* dqw_application_object(obthis* s);

/* A web request (EXEC_WEB_QW) on the session's thread: the reader stands after the session
 * header. The request is always answered; 0 when the routine ran and its result was sent. */
long dqw_web_execute(obthis* s, SMI_CONNECTION* connection, SMI_MESSAGE* request, DataIter* body);

/* The lines DQW55 and DQW56 of the session's and the process's storage, under the category
 * Memory (the session may be null: its line then counts nothing). */
void dqw_trace_memory(SMI_TRACE* trace, obthis* s, const void* session_id);

/* Trace categories under which the session layer traces its steps. */
#define DQW_TRACE_CALLS (SMI_TRACE_OBJECT_CALLS | SMI_TRACE_OBJECT_LIFE)

#endif
