/* OB_SESSION_OBJECT, the reference-counted COM-style object of one session, held by other
 * sessions, the in-process call layer and the extension interfaces. It owns the session it
 * created (or wraps one it did not), forwards requests to its queue, keeps one handle per
 * instance reached through it, and links to the session objects of peer sessions.
 * OB_INSTANCE_HANDLE and OB_SESSION_LINK are the per-instance handle and the link to a peer.
 * The operations stand in a fixed slot order after IUnknown's three. */
#ifndef QW_SESSIONS_PROCESS_SESSION_OBJECT_H
#define QW_SESSIONS_PROCESS_SESSION_OBJECT_H

#include <windows.h>
#include <unknwn.h>

#include "sessions/queue/request.h"

struct OB_INSTANCE_HANDLE;
struct OB_SESSION_LINK;
struct OB_INPROC_CALL_FACTORY;

#define OB_E_NO_INSTANCE_HANDLE ((long)0x80040C49L)

/* The session object's own id, its in-process call factory's and the link listeners'. */
extern const GUID IID_OB_SESSION_OBJECT;       /* {0643C2D3-BF4A-11D1-97B1-00805F8A4832} */
extern const GUID IID_OB_INPROC_CALL_FACTORY;  /* {80202300-BF38-11D1-97B1-00805F8A4832} */
extern const GUID IID_OB_SESSION_LISTENER;     /* {0643C2D2-BF4A-11D1-97B1-00805F8A4832} */

/* Closing states. */
enum { OB_SESSION_OPEN = 0, OB_SESSION_CLOSING = 1, OB_SESSION_GONE = 2 };

/* What a listener of a link answers: slot 4 is told that the peer's session went away. */
struct OB_SESSION_LISTENER : IUnknown {
    virtual long __stdcall reserved() = 0;
    virtual long __stdcall session_gone(long a, long b) = 0;
};

struct OB_SESSION_OBJECT : IUnknown {
    /* 0-2: the object itself for its id, the call factory for its own; else E_NOINTERFACE */
    HRESULT __stdcall QueryInterface(REFIID id, void** out) override;
    ULONG __stdcall AddRef() override;
    /* at 0 the object closes (slot 6) */
    ULONG __stdcall Release() override;
    /* 3 */ virtual void __stdcall destroy();
    /* 4 */ virtual OB_SESSION_OBJECT* __stdcall identity();
    /* 5: the queue's has-work */
    virtual long __stdcall has_work();
    /* 6: ends an owned session (on its own thread when activated); detaches from a wrapped one */
    virtual void __stdcall close();
    /* 7: a new instance of the class named (ob_create_object_using in this object's session):
     * 0, or that call's failure code with a null out */
    virtual long __stdcall create_object_using(const char* class_name, OB_RTINST** out);
    /* 8 */ virtual long __stdcall add_request(OB_REQUEST* request);
    /* 9-11 */ virtual long __stdcall reserved9();
    virtual long __stdcall reserved10();
    virtual long __stdcall reserved11();
    /* 12: tells each link that this session goes away */
    virtual void __stdcall close_links();
    /* 13 */ virtual obthis* __stdcall session();
    /* 14: the session gets its own thread */
    virtual long __stdcall activate();
    /* 15: the session was destroyed (ob_mgr_terminate's last step, after its record was freed) */
    virtual void __stdcall detach_session();
    /* 16: the handle with a reference, or OB_E_NO_INSTANCE_HANDLE (also for one whose last
     * reference is going on another thread) */
    virtual long __stdcall instance_handle_by_id(long id, OB_INSTANCE_HANDLE** out);
    /* 17: the one handle of the instance, made on first use; with a reference */
    virtual long __stdcall instance_handle_for(OB_RTINST* instance, OB_INSTANCE_HANDLE** out);
    /* 18 */ virtual void __stdcall remove_instance_handle(OB_INSTANCE_HANDLE* handle);
    /* 19-21: outgoing calls on the session's queue */
    virtual long __stdcall push_pending_call(long sequence);
    virtual long __stdcall wait_for_reply(OB_REQUEST** reply);
    virtual long __stdcall cancel_pending_calls();
    /* 22: the link to a peer session object (made on first use, with a reference); null and 0
     * for a peer that is no session object */
    virtual long __stdcall link_to(IUnknown* peer, OB_SESSION_LINK** out);
    /* 23 */ virtual void __stdcall remove_link(OB_SESSION_LINK* link);
    /* 24, 25: the peers linked to this one (plain pointers) */
    virtual void __stdcall add_linked_peer(OB_SESSION_OBJECT* peer);
    virtual void __stdcall remove_linked_peer(OB_SESSION_OBJECT* peer);
    /* 26 */ virtual long __stdcall closing_state();
    /* 27: the runtime class of a global class name over the session's library list, or null */
    virtual void* __stdcall runtime_class_by_name(const char* name);

    virtual ~OB_SESSION_OBJECT();

    /* An object over a session; owns says whether it created (and ends) it. Count 0. */
    static OB_SESSION_OBJECT* create(obthis* s, bool owns, qwstg_context* storage);
    long linked_peer_count();
    /* Whether a handle of the id is listed, taking no reference: a thread other than the
     * session's checks an id so, since a reference it took could be the handle's last. */
    bool has_instance_handle(long id);
    /* The session is ending: requests are refused from now on, and the call returns once the
     * adds that other threads have under way are done (its own thread's are not waited for). */
    void close_requests();
    /* Tests see an add inside its window with these (null otherwise): `adding` runs on the adding
     * thread once the add has taken the session and before it queues the request, `end_waiting`
     * on the ending thread each time close_requests finds adds under way and waits for them. */
    static void (*adding_observer)(OB_SESSION_OBJECT* object);
    static void (*end_waiting_observer)(OB_SESSION_OBJECT* object);

private:
    OB_SESSION_OBJECT(obthis* s, bool owns, qwstg_context* storage);
    void delete_object();

    volatile LONG refs_ = 0;
    obthis* session_;
    long owns_session_;
    long activated_ = 0;
    volatile LONG closing_ = OB_SESSION_OPEN;
    long requests_closed_ = 0;
    long requests_in_flight_ = 0; /* adds under way, read and changed under the lock */
    qwstg_context* storage_;
    struct Lists;
    Lists* lists_ = nullptr;        /* instance handles, links to peers, linked peers */
    OB_INPROC_CALL_FACTORY* call_factory_ = nullptr;
    CRITICAL_SECTION lock_;
};

struct OB_INSTANCE_HANDLE : IUnknown {
    /* 0: always E_NOINTERFACE with a null out */
    HRESULT __stdcall QueryInterface(REFIID id, void** out) override;
    ULONG __stdcall AddRef() override;
    /* at 0: leaves its owner's list, releases the owner and the instance */
    ULONG __stdcall Release() override;
    virtual long __stdcall get_id();
    virtual void __stdcall set_id(long id);
    virtual OB_RTINST* __stdcall get_instance();
    /* the instance's destroy operation with (0, 0): its destructor event runs and, unless the
     * destructor refuses, the instance goes (the handle then holds null); E_FAIL without one */
    virtual long __stdcall notify_instance();

    OB_INSTANCE_HANDLE(OB_SESSION_OBJECT* owner, OB_RTINST* instance, long id);
    virtual ~OB_INSTANCE_HANDLE();
    /* A reference for a lookup that found the handle in its owner's list: none (false) once the
     * last release has begun, since another thread is taking the handle out then. */
    bool add_ref_unless_gone();
    /* Its owner's session was destroyed, with the instance, and the owner took the handle off its
     * list: the handle forgets both, and true says that the owner's reference is now the owner's
     * to drop (false: the handle's last release, under way on another thread, drops it). Its
     * holders keep the handle itself, its instance null, until their releases. */
    bool session_gone();

private:
    volatile LONG refs_ = 0;
    long id_;
    OB_SESSION_OBJECT* volatile owner_;  // null once the session ended
    OB_RTINST* instance_ = nullptr;
};

/* What a proxy of an object of another session is bound to: a link to a session of the process,
 * or the remote session of a connection to another runtime. Its QueryInterface gives the call
 * factory ({80202300-BF38-11D1-97B1-00805F8A4832}) that makes the proxy's call messages; slot 8
 * carries a request to the object's session, and slot 9 is told after the reply came. */
struct OB_REMOTE_REFERENCE : IUnknown {
    /* 3 */ virtual void __stdcall destroy() = 0;
    /* 4 */ virtual OB_REMOTE_REFERENCE* __stdcall identity() = 0;
    /* 5 */ virtual long __stdcall has_work() = 0;
    /* 6 */ virtual void __stdcall unlink() = 0;
    /* 7, 8 */
    virtual long __stdcall create_object_using(const char* class_name, OB_RTINST** out) = 0;
    virtual long __stdcall add_request(OB_REQUEST* request) = 0;
    /* 9 */ virtual long __stdcall reserved9() = 0;
    /* 10, 11: objects that answer the listener id */
    virtual long __stdcall add_listener(IUnknown* listener) = 0;
    virtual long __stdcall remove_listener(IUnknown* listener) = 0;
    /* 12 */ virtual void __stdcall session_gone() = 0;
    /* 13 */ virtual void __stdcall reserved13() = 0;

protected:
    ~OB_REMOTE_REFERENCE() = default;
};

struct OB_SESSION_LINK : OB_REMOTE_REFERENCE {
    /* 0: forwarded to the peer */
    HRESULT __stdcall QueryInterface(REFIID id, void** out) override;
    ULONG __stdcall AddRef() override;
    /* at 0: unlinks (slot 6) and goes */
    ULONG __stdcall Release() override;
    /* 3 */ void __stdcall destroy() override;
    /* 4 */ OB_SESSION_LINK* __stdcall identity() override;
    /* 5 */ long __stdcall has_work() override;
    /* 6: the unlink request to the peer; off the owner's list */
    void __stdcall unlink() override;
    /* 7, 8: the peer's */
    long __stdcall create_object_using(const char* class_name, OB_RTINST** out) override;
    long __stdcall add_request(OB_REQUEST* request) override;
    /* 9 */ long __stdcall reserved9() override;
    /* 10, 11: objects that answer the listener id */
    long __stdcall add_listener(IUnknown* listener) override;
    long __stdcall remove_listener(IUnknown* listener) override;
    /* 12: tells every listener (slot 4 with 1, 1) */
    void __stdcall session_gone() override;
    /* 13 */ void __stdcall reserved13() override;
    /* 14 */ virtual OB_SESSION_OBJECT* __stdcall peer();

    virtual ~OB_SESSION_LINK();
    /* Sends the link request to the peer. Count 0. */
    static OB_SESSION_LINK* create(OB_SESSION_OBJECT* owner, OB_SESSION_OBJECT* peer);
    /* A reference for a holder that found the link in its owner's list: none (false) once the
     * last release has begun, since another thread is ending the link then. */
    bool add_ref_unless_gone();

private:
    OB_SESSION_LINK(OB_SESSION_OBJECT* owner, OB_SESSION_OBJECT* peer);
    OB_SESSION_OBJECT* owner_;
    OB_SESSION_OBJECT* peer_;
    volatile LONG refs_ = 0;
    struct Listeners;
    Listeners* listeners_ = nullptr; /* {object given, its listener face}, one reference each */
    CRITICAL_SECTION lock_;
};

/* 1 while the object is closing or its session is gone (the dispatch loop then ends). */
inline long ob_session_object_is_closing(OB_SESSION_OBJECT* object)
{
    return object && object->closing_state() != OB_SESSION_OPEN ? 1 : 0;
}

QW_EXTERN_C_BEGIN

/* The session's object (borrowed), made on first use as one that wraps the session. */
OB_SESSION_OBJECT* QWAPI ob_get_session_object(obthis* s);
/* A new session in a storage context of its own (16 KB pages, no small-block fast path) through
 * the window layer's runtime creation, owned by the new object (one reference for the caller).
 * E_FAIL and a null out when no session was made. */
long QWAPI ob_session_object_create(HINSTANCE instance, const char* application, char** libraries, long count,
                                    long machine_code, OB_SESSION_OBJECT* share, OB_SESSION_OBJECT** out);
/* A new session of the same application as the given object's. */
long QWAPI ob_session_object_create_like(OB_SESSION_OBJECT* like, OB_SESSION_OBJECT** out);
/* A child session of the parent object's session, owned by a new object. */
long QWAPI ob_session_object_create_child(OB_SESSION_OBJECT* parent, OB_SESSION_OBJECT** out);

QW_EXTERN_C_END

#endif
