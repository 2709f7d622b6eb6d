/* Calls between sessions: a script of one session works on an object of another through a proxy
 * (OB_OBJECT_REMOTE, built by remote/ on the face declared here), and every operation becomes a
 * remote request (OB_REMOTE_REQUEST) over a call message (OB_CALL_MESSAGE) that travels through
 * the target session's request queue; the caller waits for the reply through its own queue.
 * Within the process the message is the in-process call made by the target session object's
 * call factory: it copies every value it carries from one session's storage into the other's.
 * Part of the sessions layer's front door.
 *
 * Relies on the request queue and its pending calls, session objects with their instance handles
 * and links, the interpreter's values, arrays, reference packs and runtime errors, and the
 * shared objects' row up to the remote layer (the proxy's creation). */
#ifndef QW_SESSIONS_CALLS_CALLS_H
#define QW_SESSIONS_CALLS_CALLS_H

#include <windows.h>
#include <unknwn.h>

#include <string>

#include "objects/objects.h"
#include "sessions/queue/request.h"

struct OT_DATA_NODE;
struct RT_ERROR_STRUCT;
struct OT_REFPAK;
struct OB_SESSION_OBJECT;
struct OB_INSTANCE_HANDLE;

/* Kinds of a call. */
enum { OB_CALL_INVOKE = 1, OB_CALL_SET_PROPERTY = 2, OB_CALL_GET_PROPERTY = 3, OB_CALL_DESTROY = 4, OB_CALL_RELEASE = 5 };

/* The server asks for the request again. */
#define OB_E_CALL_RETRY ((long)0x80040C60L)
/* Runtime errors of calls between sessions. */
#define OB_ERR_EXTERNAL_CALL 20535      /* "Error calling external object function %s" */
#define OB_ERR_EXTERNAL_PROPERTY 20539  /* "Error accessing external object property %s" */
#define OB_ERR_NULL_OBJECT 20502
/* The description every in-process call gives. */
#define OB_CALL_DESCRIPTION "<unknown>"

/* The call message, slots 3 to 25 after IUnknown's three; results are COM-style codes. */
struct OB_CALL_MESSAGE : IUnknown {
    /* 3 */ virtual void __stdcall destroy() = 0;
    /* 4, 5: the request's sequence number */
    virtual long __stdcall set_call_id(long id) = 0;
    virtual long __stdcall get_call_id() = 0;
    /* 6: OB_CALL_* */
    virtual long __stdcall set_kind(long kind) = 0;
    /* 7: the proxy the call is made on */
    virtual long __stdcall set_target(OB_RTINST* proxy) = 0;
    /* 8, 9 */
    virtual long __stdcall set_routine_index(long index, long wait) = 0;
    virtual long __stdcall set_routine_name(const char* name, long wait) = 0;
    /* 10 */ virtual long __stdcall set_property_index(long index) = 0;
    /* 11: the caller's nodes, read when the message ends */
    virtual long __stdcall set_arguments(long count, OT_DATA_NODE* args) = 0;
    /* 12: packs what the kind needs into the target session; 0x80004005 when it cannot */
    virtual long __stdcall end_message() = 0;
    /* 13-15: the answer, written by the target session (the reply is posted when the caller
     * waits); a null value is an empty result */
    virtual long __stdcall write_result(OT_DATA_NODE* value, long free_after) = 0;
    virtual long __stdcall write_error(RT_ERROR_STRUCT* error) = 0;
    virtual long __stdcall write_exception(OB_RTINST* exception) = 0;
    /* 16: after the reply came: the result and the by-reference values unpacked in the caller */
    virtual long __stdcall read_reply(long a, long b) = 0;
    /* 17: drops the target's handle (the reference just found and the one the proxy held) */
    virtual long __stdcall release_target() = 0;
    /* 18: the target's instance handle, with a reference */
    virtual long __stdcall get_target(OB_INSTANCE_HANDLE** out) = 0;
    /* 19-21 */
    virtual long __stdcall get_routine_index(long* index, long* wait) = 0;
    virtual long __stdcall get_routine_name(const char** name, long* wait) = 0;
    virtual long __stdcall get_property_index(long* index) = 0;
    /* 22 */ virtual long __stdcall get_description(const char** text) = 0;
    /* 23, 24: the arguments, unpacked into the target session on the first request */
    virtual long __stdcall get_argument_count(long* count) = 0;
    virtual long __stdcall get_arguments(OT_DATA_NODE** out) = 0;
    /* 25: the result in the caller; an error that came back is raised there and the value is null */
    virtual long __stdcall get_result_value(OT_DATA_NODE* out) = 0;
};

/* What every kind of call message keeps of the call it describes: the interface query that finds
 * nothing, the reference count whose last release runs destroy(), the call id and the setters of
 * the kind, routine, property and arguments. A kind adds its target, its transport and the rest.
 * Property requests and destroy always wait; an invoke says so with its routine. */
class OB_CALL_MESSAGE_BASE : public OB_CALL_MESSAGE {
public:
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
    long __stdcall set_call_id(long id) override { return call_id_ = id, 0; }
    long __stdcall get_call_id() override { return call_id_; }
    long __stdcall set_kind(long kind) override
    {
        kind_ = kind;
        wait_ = kind == OB_CALL_SET_PROPERTY || kind == OB_CALL_GET_PROPERTY || kind == OB_CALL_DESTROY ? 1 : 0;
        return 0;
    }
    long __stdcall set_routine_index(long index, long wait) override
    {
        routine_ = index;
        wait_ = wait;
        return 0;
    }
    long __stdcall set_routine_name(const char* name, long wait) override
    {
        routine_ = -1;
        name_ = name ? name : "";
        wait_ = wait;
        return 0;
    }
    long __stdcall set_property_index(long index) override { return property_ = index, 0; }
    long __stdcall set_arguments(long count, OT_DATA_NODE* args) override
    {
        argc_ = static_cast<unsigned short>(count);
        caller_args_ = args;
        return 0;
    }

protected:
    /* The count starts at `refs`: makers that hand out the first reference themselves start at 0. */
    explicit OB_CALL_MESSAGE_BASE(LONG refs) : refs_(refs) {}
    ~OB_CALL_MESSAGE_BASE() = default;

    volatile LONG refs_;
    long call_id_ = 0;
    long kind_ = 0;
    long wait_ = 0;
    long routine_ = -1;  // -1: the routine goes by name_
    std::string name_;
    long property_ = -1;
    unsigned short argc_ = 0;
    OT_DATA_NODE* caller_args_ = nullptr;  // the caller's nodes, read when the message ends
};

/* A session object's in-process call factory: calls on its own session's objects. */
struct OB_INPROC_CALL_FACTORY : IUnknown {
    /* 3 */ virtual void __stdcall destroy() = 0;
    /* 4: a new call from the calling session object, one reference */
    virtual long __stdcall create_call(OB_SESSION_OBJECT* caller, OB_CALL_MESSAGE** out) = 0;
};

/* What the call layer asks of a remote-object proxy: the operations after the instance's 30.
 * The proxy answers IID_OB_SESSION_LISTENER with itself (no reference). */
struct OB_REMOTE_PROXY : OB_RTINST {
    /* 30: the remote reference (a session link within the process), not counted */
    virtual IUnknown* __stdcall getRemoteReference() = 0;
    /* 31, 32: the remote handle (the instance handle's id in the target session object) */
    virtual unsigned long __stdcall getRemoteHandle() = 0;
    virtual unsigned long __stdcall getRemoteHandle2() = 0;
    /* 33 */ virtual long __stdcall getCreationValue() = 0;
    /* 34 */ virtual long __stdcall changeClass(const char* class_name) = 0;
    /* 35 */ virtual long __stdcall getDeclaredClassName(const char** out) = 0;

protected:
    ~OB_REMOTE_PROXY() = default;
};

/* The proxy behind an instance, or null for any other kind. */
OB_REMOTE_PROXY* ob_as_remote_proxy(OB_RTINST* instance);

/* A request over a call message. Its sequence number is the message's call id. */
class OB_REMOTE_REQUEST final : public OB_REQUEST {
public:
    OB_REMOTE_REQUEST(OB_CALL_MESSAGE* message, long kind, long wait);
    ~OB_REMOTE_REQUEST() override;
    HRESULT __stdcall QueryInterface(REFIID id, void** out) override;
    void __stdcall set_sequence_number(long number) override;
    long __stdcall execute(obthis* s) override;
    long __stdcall abort(obthis* s) override;
    long __stdcall cancel(obthis* s) override;
    long __stdcall is_synchronous() override;
    long __stdcall is_local() override { return 0; }
    long __stdcall is_reply() override { return 0; }

    OB_CALL_MESSAGE* message() const { return message_; }
    long kind() const { return kind_; }
    /* The caller waits for a reply: invokes made to wait, property requests and destroy. */
    bool wants_reply() const;
    long write_invoke(OB_RTINST* target, long routine, long argc, OT_DATA_NODE* args, long wait);
    long write_invoke_by_name(OB_RTINST* target, const char* name, long argc, OT_DATA_NODE* args, long wait);
    long write_setprop(OB_RTINST* target, long index, OT_DATA_NODE* value);
    long write_getprop(OB_RTINST* target, long index);
    long write_destroy(OB_RTINST* target);
    long write_release(OB_RTINST* target);
    /* The result of a request that waited (0x80004005 for one that did not, or before the reply) */
    long read_result(OT_DATA_NODE* out);
    long read_value(OT_DATA_NODE* out);
    /* The request comes from outside the process (a remote client): an invoke by name reaches only
     * the public routines of the target's class, and one that is not public is not found. */
    void serve_outside() { outside_ = true; }

private:
    long start(long kind, OB_RTINST* target);
    void error_reply(obthis* s, long number);
    long execute_invoke(obthis* s);
    long execute_property(obthis* s, bool set);

    OB_CALL_MESSAGE* message_;
    long kind_;
    long wait_;
    long exception_sent_ = 0;
    volatile LONG answered_ = 0;  /* a reply or an error reply went out */
    bool outside_ = false;
};

QW_EXTERN_C_BEGIN

/* Requests over a message (one reference added to it): for set and get property, destroy and
 * release; and for invoke with its wait flag. Count 0, as every request. */
OB_REQUEST* QWAPI ob_remote_request_create(OB_CALL_MESSAGE* message, long kind);
OB_REQUEST* QWAPI ob_remote_request_create_sync(OB_CALL_MESSAGE* message, long wait);
void QWAPI ob_remote_request_destroy(OB_REQUEST* request);
long QWAPI ob_remote_request_write_invoke(OB_REQUEST* request, OB_RTINST* target, long routine, long argc,
                                          OT_DATA_NODE* args, long wait);
long QWAPI ob_remote_request_write_invoke_by_name(OB_REQUEST* request, OB_RTINST* target, const char* name,
                                                  long argc, OT_DATA_NODE* args, long wait);
long QWAPI ob_remote_request_write_setprop(OB_REQUEST* request, OB_RTINST* target, long index, OT_DATA_NODE* value);
long QWAPI ob_remote_request_write_getprop(OB_REQUEST* request, OB_RTINST* target, long index);
long QWAPI ob_remote_request_write_destroy(OB_REQUEST* request, OB_RTINST* target);
long QWAPI ob_remote_request_write_release(OB_REQUEST* request, OB_RTINST* target);
long QWAPI ob_remote_request_read_result(OB_REQUEST* request, OT_DATA_NODE* out);
long QWAPI ob_remote_request_read_value(OB_REQUEST* request, OT_DATA_NODE* out);

QW_EXTERN_C_END

/* Writes a value that came back for a by-reference argument into the caller's variable that the
 * pack names, with the store of its type (arrays, enumerations and objects with theirs; a value of
 * another type than the variable's through the store of any). Doubles and decimals held apart are
 * freed after the store. */
void ob_call_store_reference(obthis* s, OT_REFPAK* pack, OT_DATA_NODE* value);

/* A new factory for the session object with one reference, or null when none can be made. */
OB_INPROC_CALL_FACTORY* ob_inproc_call_factory_create(OB_SESSION_OBJECT* owner);

#endif
