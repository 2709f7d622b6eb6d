/* The component marshaller: one ZOR_MARSHALING carries one call between a script object and a
 * component of the application server over a request stream of the ORB client library. On the
 * calling side it writes the request and reads the reply; on the serving side it reads the request
 * from the stream the component host hands over and writes the reply. Values travel as typed
 * stream operations in the order the declarations give (no tags, no counts for bounded arrays or
 * structures): the reader always knows from its own declarations what comes next.
 *
 * Relies on the entry table of the ORB client library (remote/orb_entries.h), the SMI trace
 * object, the interpreter's values, arrays and reference packs, the object manager's instances
 * and class lookups, and the objects that the connection driver or component host hands over
 * (declared here as the interfaces the marshaller calls). */
#ifndef QW_REMOTE_COMPONENT_MARSHALLER_H
#define QW_REMOTE_COMPONENT_MARSHALLER_H

#include <windows.h>

#include "interpreter/interpreter.h"
#include "remote/orb_entries.h"
#include "remote/smi.h"
#include "sessions/sessions.h"

struct OB_REMOTE_REFERENCE;

/* Results of the marshaller. */
#define ZOR_E_INTERNAL ((long)0x80042001)         /* a kind or type that cannot be marshalled */
#define ZOR_E_ABNORMAL_TERMINATION ((long)0x80042008)
#define ZOR_E_FIELD_ASSIGNMENT ((long)0x80042068) /* a structure field cannot be stored */
#define ZOR_E_CONNECTION_CLOSED ((long)0x80040C70)

/* The request kinds. */
enum { ZOR_REQUEST_INVOKE = 1, ZOR_REQUEST_SET_PROPERTY = 2, ZOR_REQUEST_GET_PROPERTY = 3,
       ZOR_REQUEST_DESTROY = 4, ZOR_REQUEST_RELEASE = 5 };

/* The reply-callback interface {EE7EF630-BF49-11D1-97B1-00805F8A4832} and the asynchronous-reply
 * interface {17A3A033-571A-11D2-BF6E-00C04F7947C5}. */
extern const GUID IID_ZOR_REPLY_CALLBACK;
extern const GUID IID_ZOR_ASYNC_REPLY;
/* The connection interface of the application-server connection {A5ECA4F0-0AC5-11D2-9270-080009AC019B}. */
extern const GUID IID_ZOR_CONNECTION;

/* The pending reply that the component host keeps in the session (pending_reply) while a served
 * routine runs: the reply stream and the declared return type (its group id and type). */
struct ZOR_PENDING_REPLY {
    ZorStream* stream;
    unsigned short group_id;
    unsigned short type;
};

/* The connection record of an application-server connection: mode 0 synchronous streams,
 * 1 asynchronous streams. */
struct ZOR_CONNECTION_RECORD {
    long mode;
};

/* What the connection interface of a connection answers. */
class ZOR_CONNECTION {
public:
    virtual long QueryInterface(const GUID& iid, void** out) = 0;
    virtual unsigned long AddRef() = 0;
    virtual unsigned long Release() = 0;
    virtual long GetConnectionRecord(ZOR_CONNECTION_RECORD** out) = 0;

protected:
    ~ZOR_CONNECTION() = default;
};

/* The object handed to a marshaller and its factory by the connection driver or the component
 * host: its trace object (with one reference for the caller), the component's package name, and
 * the connection interface through QueryInterface. */
class ZOR_COMPONENT_CONTEXT {
public:
    virtual long QueryInterface(const GUID& iid, void** out) = 0;
    virtual unsigned long AddRef() = 0;
    virtual unsigned long Release() = 0;
    virtual long GetTrace(SMI_TRACE** out) = 0;
    virtual long GetPackageName(const char** out) = 0;
    /* The remote reference over which proxies of references read in this call send their
     * requests (not counted), or null. */
    virtual OB_REMOTE_REFERENCE* GetRemoteReference() = 0;

protected:
    ~ZOR_COMPONENT_CONTEXT() = default;
};

/* Gives the session (obthis) of the call. */
class ZOR_SESSION_HOLDER {
public:
    virtual obthis* CurrentSession() = 0;

protected:
    ~ZOR_SESSION_HOLDER() = default;
};

/* Serving side: the id printed in request traces and the served instance (whose class resolves
 * class ids when no hint is given). */
class ZOR_INSTANCE_PROVIDER {
public:
    virtual unsigned long AddRef() = 0;
    virtual unsigned long Release() = 0;
    virtual unsigned long GetId() = 0;
    virtual OB_RTINST* GetInstance() = 0;

protected:
    ~ZOR_INSTANCE_PROVIDER() = default;
};

class ZOR_MARSHALING;

/* The reply-callback object a marshaller lends to the ORB. */
class ZOR_REPLY_CALLBACK {
public:
    explicit ZOR_REPLY_CALLBACK(ZOR_MARSHALING* owner) : owner_(owner) {}
    ZOR_REPLY_CALLBACK(const ZOR_REPLY_CALLBACK&) = delete;
    ZOR_REPLY_CALLBACK& operator=(const ZOR_REPLY_CALLBACK&) = delete;
    virtual long QueryInterface(const GUID& iid, void** out);
    virtual unsigned long AddRef();
    virtual unsigned long Release();
    virtual ~ZOR_REPLY_CALLBACK() = default;
    virtual long GetStream(ZorStream** out);
    virtual long ReplyArrived(long status, ZorStream* stream);
    virtual long GetOwner(ZOR_MARSHALING** out);

private:
    volatile long refs_ = 1;
    ZOR_MARSHALING* owner_;  // not counted
};

/* A pending by-reference value: on the calling side a copy of the argument's reference node; on
 * the serving side the node the argument's value was read into and the reference package built
 * over it. */
struct ZOR_PENDING_REFERENCE {
    OT_DATA_NODE value;
    OT_REFPAK* pack;
    char* class_name;
};

class ZOR_MARSHALING {
public:
    /* Calling side. */
    ZOR_MARSHALING(ZOR_COMPONENT_CONTEXT* context, ZOR_SESSION_HOLDER* holder);
    /* Serving side: the host's stream and the instance provider (held with one reference). */
    ZOR_MARSHALING(ZOR_COMPONENT_CONTEXT* context, ZOR_SESSION_HOLDER* holder, ZOR_INSTANCE_PROVIDER* provider,
                   ZorStream* stream);
    ZOR_MARSHALING(const ZOR_MARSHALING&) = delete;
    ZOR_MARSHALING& operator=(const ZOR_MARSHALING&) = delete;

    /* 1 */ virtual long QueryInterface(const GUID& iid, void** out);
    /* 2 */ virtual unsigned long AddRef();
    /* 3 */ virtual unsigned long Release();
    /* 4 */ virtual ~ZOR_MARSHALING();
    /* 5 */ virtual void SetTag(long tag);
    /* 6 */ virtual long GetTag();
    /* 7 */ virtual long SetRequestKind(long kind);
    /* 8 */ virtual long SetTarget(OB_RTINST* instance);
    /* 9 */ virtual long SetRoutine(unsigned short index, long wait);
    /* 10 */ virtual long SetOperationName(const char* name, long wait);
    /* 11 */ virtual long SetPropertyIndex(unsigned short index);
    /* 12 */ virtual long SetArguments(unsigned short count, OT_DATA_NODE* nodes);
    /* 13 */ virtual long WriteRequest();
    /* 14 */ virtual long WriteReply(OT_DATA_NODE* value, long free_it);
    /* 15 */ virtual long DropReferences(void* unused);
    /* 16 */ virtual long WriteException(OB_RTINST* exception);
    /* 17 */ virtual long CompleteCall(long status, void* async_reply);
    /* 18 */ virtual long ReleaseProvider();
    /* 19 */ virtual long GetProvider(ZOR_INSTANCE_PROVIDER** out);
    /* 20 */ virtual long GetRoutine(unsigned short* index, long* wait);
    /* 21 */ virtual long GetOperationName(const char** name, long* wait);
    /* 22 */ virtual long GetPropertyIndex(unsigned short* index);
    /* 23 */ virtual long GetOperationText(const char** text);
    /* 24 */ virtual long GetArgumentCount(unsigned short* count);
    /* 25 */ virtual long TakeArguments(OT_DATA_NODE** nodes);
    /* 26 */ virtual long GetReturnValue(OT_DATA_NODE* out);
    /* 27 */ virtual long ReadRequest(long kind, ZOR_INSTANCE_PROVIDER* provider, const char* operation,
                                      OB_RTINST* served);
    /* 28 */ virtual long GetStream(ZorStream** out);
    /* 29 */ virtual long Nothing();
    /* 30 */ virtual long ReplyArrived(long status, ZorStream* stream);

    /* Serving side: waits for the reply event when the caller waits and the call has a return
     * value, then closes the event. 0 or E_FAIL. */
    long WaitForReply();

    /* ---- the values (component_values.cpp) */
    long WriteValue(OT_DATA_NODE* node, const char* declared, long skip);
    long ReadValue(OT_DATA_NODE* node, long take_reference, const unsigned short* hint);
    long WriteSimple(OT_DATA_NODE* node);
    long ReadSimple(OT_DATA_NODE* node);
    long WriteArray(OT_DATA_NODE* node, const char* element_class);
    long ReadArray(OT_DATA_NODE* node, const unsigned short* hint);
    long WriteStructure(OB_RTINST* object, unsigned long first_field);
    long ReadStructure(OT_DATA_NODE* node, unsigned long first_field, long take_reference,
                       const unsigned short* hint);
    long WriteReference(OT_DATA_NODE* node, const char* declared, long register_only);
    long ReadReference(OT_DATA_NODE* node, const unsigned short* hint);
    long WriteObject(OT_DATA_NODE* node, const char* declared);
    long ReadObject(OT_DATA_NODE* node, long take_reference, const unsigned short* hint);
    long WriteObjectReference(OB_RTINST* object);
    long WriteResultSet(OB_RTINST* object, qw::remote::TDS::Writer* writer);
    long WriteResultSetList(OB_RTINST* object);
    long ReadResultSet(OT_DATA_NODE* node, long take_reference);
    long ReadResultSetList(OT_DATA_NODE* node, long take_reference);
    long WriteUnion(OB_RTINST* object);
    long ReadUnion(OT_DATA_NODE* node, long take_reference, const unsigned short* hint);
    /* Calling side: the exception that the reply's status announces, as an error record and an
     * exception object (raised_error, raised_exception) for the connection driver to raise. */
    long ReadException();
    /* Stores a value that came back into the variable that a reference node designates. */
    void AssignThroughReference(OT_DATA_NODE* reference, OT_DATA_NODE* value);

    /* ---- what the host sets and reads directly */
    long tag = 0;
    char* operation_text = nullptr;
    char* return_class_name = nullptr;
    ZOR_REPLY_CALLBACK* callback = nullptr;
    ZOR_COMPONENT_CONTEXT* context = nullptr;
    ZOR_SESSION_HOLDER* holder = nullptr;
    SMI_TRACE* trace = nullptr;
    obthis* s = nullptr;
    ZorStream* stream = nullptr;
    bool host_stream = false;
    bool request_read = false;
    ZOR_PENDING_REFERENCE** pending = nullptr;
    unsigned long pending_count = 0;
    unsigned long pending_capacity = 0;
    unsigned long pending_step = 15;
    long kind = 0;
    OB_RTINST* target = nullptr;
    OB_RTINST* served = nullptr;
    ZOR_INSTANCE_PROVIDER* provider = nullptr;
    unsigned short routine = 0xFFFF;
    char* operation = nullptr;
    long wait = 1;
    HANDLE reply_event = INVALID_HANDLE_VALUE;
    unsigned short property = 0xFFFF;
    unsigned short argument_count = 0;
    OT_DATA_NODE* arguments = nullptr;
    OT_DATA_NODE return_value = {0, OT_FLAGS_NULL_APART, OT_TYPE_VOID};
    bool has_return_value = false;
    /* Calling side: the return value holds the array declaration of the property read (its
     * shape), not yet an array. */
    bool return_holds_definition = false;
    bool reply_received = false;
    bool return_is_object = false;
    bool serving_side = false;
    ZOR_ORB_TABLE* orb = nullptr;
    bool reading_structure_field = false;
    bool null_indicator_mode = false;
    unsigned long* by_reference_positions = nullptr;
    unsigned long* null_indicators = nullptr;
    unsigned long* nested_nulls = nullptr;
    unsigned long nested_null_count = 0;
    OT_DATA_NODE** nested_nodes = nullptr;
    unsigned long nested_node_count = 0;
    bool handled_locally = false;
    unsigned short class_hint = 0xFFFF;
    bool nested_null = true;
    RT_ERROR_STRUCT* raised_error = nullptr;
    OB_RTINST* raised_exception = nullptr;

private:
    void Trace(const char* format, ...);
    void Indent();
    void Outdent();
    bool Tracing();
    long AddPending(const OT_DATA_NODE* value);
    void FreePending();
    void AddNestedNull(bool null);
    void AddNestedNode(OT_DATA_NODE* node);
    void FreeNested();
    void Signal();
    /* The group in which class ids are resolved: the hint's, else the reference class's. */
    OB_GROUP* HintGroup(const unsigned short* hint);
    OB_RUNTIME_CLASS* ReferenceClass();

    volatile long refs_ = 0;
};

/* Carries the reply stream of an asynchronous call back to its marshaller: a request of the
 * session's request queue that only replies carry. */
class ZOR_ASYNC_REPLY final : public OB_REQUEST {
public:
    explicit ZOR_ASYNC_REPLY(ZorStream* reply) : stream_(reply) {}
    HRESULT __stdcall QueryInterface(REFIID iid, void** out) override;
    ULONG __stdcall AddRef() override;
    ULONG __stdcall Release() override;
    long __stdcall execute(obthis* s) override;
    long __stdcall abort(obthis* s) override;
    long __stdcall cancel(obthis* s) override;
    long __stdcall is_synchronous() override;
    long __stdcall is_local() override;
    long __stdcall is_reply() override;
    void __stdcall notify_hook(obthis* s) override;
    long GetStream(ZorStream** out);
    long Complete();

private:
    volatile LONG own_refs_ = 1;
    ZorStream* stream_;
};

/* Makes calling-side marshallers for the connection driver. */
class ZOR_MARSHALING_FACTORY {
public:
    ZOR_MARSHALING_FACTORY(ZOR_COMPONENT_CONTEXT* context, ZOR_SESSION_HOLDER* holder);
    ZOR_MARSHALING_FACTORY(const ZOR_MARSHALING_FACTORY&) = delete;
    ZOR_MARSHALING_FACTORY& operator=(const ZOR_MARSHALING_FACTORY&) = delete;
    virtual long QueryInterface(const GUID& iid, void** out);
    virtual unsigned long AddRef();
    virtual unsigned long Release();
    virtual ~ZOR_MARSHALING_FACTORY();
    /* A new marshaller with one reference; a null output when it cannot be made. */
    virtual long CreateMarshaler(void* unused, ZOR_MARSHALING** out);

private:
    volatile long refs_ = 0;
    ZOR_COMPONENT_CONTEXT* context_;
    ZOR_SESSION_HOLDER* holder_;
};

#endif
