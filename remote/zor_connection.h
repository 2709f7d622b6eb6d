/* The application-server connection of a script connection object: the driver (ZorConnection)
 * that logs in to the server's session manager through the ORB client library and turns component
 * names into proxies, and its session link (ZorSessionLink), which every such proxy carries and
 * which runs the ORB request of a call on the calling thread. Also the link's ORB port (the call
 * factory of the proxies' calls) and the request messages it makes. Private to remote/.
 *
 * Relies on the connect object of the remote-object protocol (properties, error record), the
 * session-manager stubs, the component marshaller's calling side, the proxies of remote_object.cpp
 * and the session object's request queue. */
#ifndef QW_REMOTE_ZOR_CONNECTION_H
#define QW_REMOTE_ZOR_CONNECTION_H

#include <string>
#include <vector>

#include "remote/component_marshaller.h"
#include "remote/dqw.h"
#include "remote/session_manager_stubs.h"

/* Process-wide entries of the application-server road (the SSL callbacks, the ORB object and the
 * transaction-server built-ins use them). */
class ZorConnection;
class ZorSessionLink;

/* A driver with its own new connect object (no script instance) and a link whose session is
 * empty: 0 with one reference on each, or 0x80004005 and none. */
long ZorMakeUnconnectedLink(OB_SESSION_OBJECT* session, ZorConnection** driver, ZorSessionLink** link,
                            OB_RTINST* error_owner);

/* Reports a failed remote call to the script (the connection's Error event, or the error-event
 * owner's): sets *retry; *fail (1 on entry) says afterwards whether the call fails, in which case
 * the exception becomes the session's pending exception. 0, or 0x42134 when the event ignored the
 * failure or substituted a value that has no place. */
long ZorReportRemoteError(ZorConnection* driver, RT_ERROR_STRUCT* error, long* retry, OT_DATA_NODE* result,
                          long* fail, OB_RTINST* exception);

namespace qw::remote {

/* The location a driver connects to: kept as given when it begins with "IOR:" or holds "//",
 * else with "iiop://" in front. False when the result does not fit in size. */
bool zor_normalise_location(const char* location, char* out, size_t size);
/* The component name given to Session::lookup: name, package and class name as the driver's
 * CreateInstance and Lookup build it (a name of none means the class's component; a lookup's class
 * name loses a last "home"). Empty when a package is needed and none is given. */
std::string zor_component_name(const char* name, const char* package, const char* class_name, bool lookup);
/* The repository ids that resolving a component's home narrows to, in order, when no home
 * interface is given. */
std::vector<std::string> zor_home_ids(const char* component, const char* class_name);
/* The repository id of a home interface name ("a.b.C" gives "IDL:a/b/C:1.0"). */
std::string zor_home_interface_id(const char* home_interface);
/* The home of a looked-up component (its reference stays the caller's): 0 with a new reference,
 * else 0x80004005 and none. Factories are narrowed to the factory id (and duplicated when asked);
 * a home interface name gives the one id to try; else the ids of zor_home_ids in order. */
long zor_resolve_home(const char* class_name, const char* component, ZorObjectRef* reference, bool duplicate,
                      const char* home_interface, ZorObjectRef** out);
/* The ORB object's proxy maker: a proxy of the class over a new unconnected link whose driver
 * name is "zorvan" (the reference passes); -3 when no link can be made. */
long zor_make_orb_proxy(OB_SESSION_OBJECT* session, ZorObjectRef* reference, const char* class_name,
                        OB_RTINST** proxy);

}  // namespace qw::remote

/* What a request message of the link offers through the remote-proxy interface
 * {EE7EF630-BF49-11D1-97B1-00805F8A4832}: its prepared request stream, its request record and its
 * identifier (the sequence number the caller waits for). */
struct ZOR_REQUEST_RECORD {
    long wants_reply;
    long completed;
    long no_transmission;
};

class ZOR_REQUEST_MESSAGE {
public:
    virtual unsigned long AddRef() = 0;
    virtual unsigned long Release() = 0;
    virtual long GetRequestStream(ZorStream** out) = 0;
    virtual long GetRequestRecord(ZOR_REQUEST_RECORD** out) = 0;

protected:
    ~ZOR_REQUEST_MESSAGE() = default;
};

class ZorConnection final : public DQW_CONNECTION_IFACE {
public:
    /* connection: the connect object whose properties and error record the driver uses; instance:
     * the script connection (or none); error_owner: who gets failed remote calls without one. */
    ZorConnection(OB_SESSION_OBJECT* session, DQW_CONNECT_OBJECT* connection, OB_RTINST* instance,
                  OB_RTINST* error_owner);
    ZorConnection(const ZorConnection&) = delete;
    ZorConnection& operator=(const ZorConnection&) = delete;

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
    long GetErrorCode(long* number) override;
    long GetErrorMessage(const char** text) override;
    long SetError(long code, ...) override;
    long SetErrorV(long code, va_list arguments) override;
    long ConnectToServer() override;
    long DisconnectServer() override;
    long CreateInstance(const char* name, const char* declared, OB_RTINST** out, long flags) override;
    long CreateInstanceFromProxy(OB_RTINST* proxy) override;
    long Lookup(const char* name, const char* class_name, OB_RTINST** out, long flags) override;
    long IsConnected(long* connected) override;
    long Cleanup() override;

    /* Logs in on the link: an ORB, the manager's reference from the location, createSession. 0,
     * or 0x80042007 after any failure (the link's session is left as it was then). */
    long OpenSession(ZorSessionLink* link, const char* location, const char* user, const char* password);
    /* A proxy of the session object over the link for reference (ownership passes in every case). */
    long MakeProxy(ZorSessionLink* link, ZorObjectRef* reference, const char* actual, const char* declared,
                   OB_RTINST** out);

    OB_SESSION_OBJECT* session_object() { return session_; }
    DQW_CONNECT_OBJECT* connection() { return connection_; }
    SMI_TRACE* trace() { return trace_; }
    OB_RTINST* instance() { return instance_; }
    OB_RTINST* error_owner() { return error_owner_; }
    ZorSessionLink* link() { return link_; }
    void set_link(ZorSessionLink* link) { link_ = link; }
    /* The link forgets itself when it goes. */
    void forget_link(ZorSessionLink* link)
    {
        if (link_ == link)
            link_ = nullptr;
    }

private:
    ~ZorConnection();

    volatile long refs_ = 0;
    OB_SESSION_OBJECT* session_;      // counted
    ZorSessionLink* link_ = nullptr;  // counted while connected
    DQW_CONNECT_OBJECT* connection_;  // counted
    OB_RTINST* instance_ = nullptr;   // counted through a reference record at this field
    OB_RTINST* error_owner_;
    SMI_TRACE* trace_;
    long connected_ = 0;
    char location_[255] = "";
};

/* The link of one driver: the logged-in session's stub, the proxies' connection. Slot order
 * continues the remote reference's: 14 close, 15 nothing, 16 the driver, 17 its trace, 18 none. */
class ZorSessionLink final : public OB_REMOTE_REFERENCE {
public:
    explicit ZorSessionLink(ZorConnection* driver);

    HRESULT __stdcall QueryInterface(REFIID id, void** out) override;
    ULONG __stdcall AddRef() override;
    ULONG __stdcall Release() override;
    void __stdcall destroy() override;
    OB_REMOTE_REFERENCE* __stdcall identity() override { return this; }
    long __stdcall has_work() override { return 0; }
    void __stdcall unlink() override {}
    /* The driver's CreateInstance for the name. */
    long __stdcall create_object_using(const char* class_name, OB_RTINST** out) override;
    /* Send: runs the message's prepared request and queues the reply the caller waits for. */
    long __stdcall add_request(OB_REQUEST* request) override;
    long __stdcall reserved9() override { return 0; }
    long __stdcall add_listener(IUnknown* listener) override;
    long __stdcall remove_listener(IUnknown* listener) override;
    void __stdcall session_gone() override {}
    /* 14: close: every listener is taken off and destroyed (0, 1). */
    void __stdcall reserved13() override { Close(); }
    virtual long __stdcall Nothing15() { return 0; }
    virtual ZorConnection* __stdcall Driver() { return driver_; }
    virtual SMI_TRACE* __stdcall Trace() { return driver_ ? driver_->trace() : nullptr; }
    virtual void* __stdcall None18() { return nullptr; }

    void Close();
    bool closing() const { return closing_ != 0; }
    /* The logged-in session (the link owns it); setting one destroys the earlier one. */
    qw::remote::SessionManager::Session* session() { return session_; }
    void set_session(qw::remote::SessionManager::Session* session);
    /* The connection face the marshaller asks proxies for (IID_ZOR_CONNECTION). */
    ZOR_CONNECTION* connection_face();

private:
    struct Face;
    struct Port;
    struct Listener {
        IUnknown* object;
        Listener* next;
        Listener* previous;
    };
    ~ZorSessionLink();

    volatile long refs_ = 0;
    qw::remote::SessionManager::Session* session_ = nullptr;
    ZorConnection* driver_;  // counted
    Port* port_ = nullptr;   // counted
    Face* face_ = nullptr;
    Listener* head_ = nullptr;
    long closing_ = 0;
};

/* The connection of a component's session (the component adapter makes one per instance): what
 * the marshaller of a served call asks for, the component's package name (the scope of its user
 * exceptions), the trace and the connection, and the link over which proxies of references that
 * the call reads send their requests. An unconnected driver and link of the session carry it. */
class ComponentConnection final : public IUnknown {
public:
    /* One reference, or null. */
    static ComponentConnection* Create(OB_SESSION_OBJECT* session, const char* package);
    HRESULT __stdcall QueryInterface(REFIID id, void** out) override;
    ULONG __stdcall AddRef() override;
    ULONG __stdcall Release() override;
    ZOR_COMPONENT_CONTEXT* context() { return &context_; }
    ZorConnection* driver() { return driver_; }
    ZorSessionLink* link() { return link_; }
    const char* package() const { return package_.c_str(); }

private:
    struct Context final : ZOR_COMPONENT_CONTEXT {
        explicit Context(ComponentConnection* owner) : owner_(owner) {}
        long QueryInterface(const GUID& iid, void** out) override;
        unsigned long AddRef() override { return owner_->AddRef(); }
        unsigned long Release() override { return owner_->Release(); }
        long GetTrace(SMI_TRACE** out) override;
        long GetPackageName(const char** out) override { return *out = owner_->package(), 0; }
        OB_REMOTE_REFERENCE* GetRemoteReference() override { return owner_->link_; }

    private:
        ComponentConnection* owner_;
    };
    ComponentConnection(ZorConnection* driver, ZorSessionLink* link, const char* package);
    ~ComponentConnection();

    volatile long refs_ = 1;
    ZorConnection* driver_;  // counted
    ZorSessionLink* link_;   // counted
    std::string package_;
    Context context_;
};

#endif
