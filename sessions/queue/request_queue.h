/* OB_REQUEST_QUEUE, a session's request queue: the one road by which other threads, other
 * sessions and the session itself hand work to the session's owner thread. It keeps nested,
 * synchronous, local asynchronous and remote asynchronous requests apart, matches replies to the
 * outgoing calls on its pending-call stack by sequence number, and wakes its owner through an
 * event and, for hosts that run a message loop of their own, through a hidden notify window.
 * The 20 operations stand in a fixed slot order; one critical section guards the fields.
 *
 * Relies on the session record (owner thread under the root lock, call depth), the foundation's
 * lists, heap and sequence counter, and the dispatch loop (the notify window drains the queue). */
#ifndef QW_SESSIONS_QUEUE_REQUEST_QUEUE_H
#define QW_SESSIONS_QUEUE_REQUEST_QUEUE_H

#include "sessions/queue/request.h"

/* Modes of has-requests, wait and next-request. */
#define OB_QUEUE_ALL 0           /* every kind */
#define OB_QUEUE_LOCAL 1         /* nested and local asynchronous requests */
#define OB_QUEUE_NESTED 2        /* nested requests only */

#define OB_PENDING_CALL_GROWTH 15

#define OB_NOTIFY_CLASS "Object Manager - Request Queue Notify"
#define OB_NOTIFY_TITLE "Request Queue - notify window"
#define OB_NOTIFY_MESSAGE "Merrowtide - Unowned Notify"

/* One outgoing call waiting for its reply. */
struct OB_PENDING_CALL {
    long sequence;
    OB_REQUEST* reply;      /* null until the reply came */
    short cancelled;
    short reserved;
    long reserved2;
};
static_assert(sizeof(OB_PENDING_CALL) == 16, "a pending call is 16 bytes");

#define OB_QUEUE_WAIT_TIMED_OUT 2

struct OB_REQUEST_QUEUE final {
    /* 0: closes the queue, cancels what is queued and frees everything */
    virtual void __stdcall destroy();
    /* 1, 2 */
    virtual void __stdcall set_current_reply_address(const QWIID* id);
    virtual void __stdcall get_current_reply_address(QWIID* id);
    /* 3: 1 when a request of the mode is queued */
    virtual long __stdcall has_requests(long mode);
    /* 4: has requests in mode 0, or the session is inside a call */
    virtual long __stdcall has_work();
    /* 5: shutdown requested or closed */
    virtual long __stdcall is_shutting_down();
    /* 6: 1 when there is something to do, 0 on shutdown or a failed wait */
    virtual long __stdcall wait(long mode);
    /* 7 */ virtual long __stdcall add_request(OB_REQUEST* request);
    /* 8: the notify hook of each queued local asynchronous request */
    virtual long __stdcall notify();
    /* 9: takes the next request of the mode (null when none); 0 */
    virtual long __stdcall next_request(long mode, OB_REQUEST** out);
    /* 10 */ virtual long __stdcall push_pending_call(long sequence);
    /* 11: the innermost call has its reply or was cancelled */
    virtual long __stdcall reply_ready();
    /* 12: pops the innermost call with its reply: 0, OB_E_CANCELLED, or E_FAIL when not ready */
    virtual long __stdcall take_reply(OB_REQUEST** out);
    /* 13: from a foreign thread waits until the owner has left its loop */
    virtual long __stdcall shut_down();
    /* 14 */ virtual long __stdcall signal_shut_down_complete();
    /* 15 */ virtual long __stdcall cancel_all();
    /* 16 */ virtual long __stdcall cancel_pending_calls();
    /* 17: -> the previous value */
    virtual long __stdcall set_dispatch_loop_flag(long value);
    /* 18: the notify window's message: drains the queue on its owner thread */
    virtual long __stdcall notify_window_message();
    /* 19: a set flag makes the notify window (owner thread only) */
    virtual long __stdcall set_external_message_loop(long flag);

    /* Null when the lists, the id or the events cannot be made. */
    static OB_REQUEST_QUEUE* create(obthis* s);
    obthis* session() const { return session_; }
    /* Shut down; a foreign caller waits for the owner's loop only when asked to. */
    long shut_down(bool wait_for_owner);
    /* The wait of mode 2 for at most `milliseconds`: 1 something to do, 0 shutdown or a failed
     * wait, OB_QUEUE_WAIT_TIMED_OUT when the time passed with nothing. */
    long wait_nested(unsigned long milliseconds);
    /* Marks the innermost pending call cancelled: its wait ends, and a reply that comes later
     * finds no call and is dropped. */
    void cancel_innermost_call();
    /* Calls visit with each queued local asynchronous request, under the queue's lock (the
     * collection marks what they hold; visit must not add requests). */
    void visit_local(void (*visit)(OB_REQUEST* request, void* context), void* context);

private:
    explicit OB_REQUEST_QUEUE(obthis* s);
    ~OB_REQUEST_QUEUE();
    bool caller_is_owner() const;
    bool has_requests_locked(long mode) const;
    void wake_locked();
    void trace(const char* format, const void* request = nullptr, long extra = 0) const;

    obthis* session_;
    long closed_ = 0;
    shlist* nested_ = nullptr;
    shlist* sync_ = nullptr;
    shlist* local_ = nullptr;
    shlist* remote_ = nullptr;
    QWIID own_id_ = {};
    QWIID current_reply_ = {};
    long shutdown_requested_ = 0;
    long added_ = 0;
    HANDLE shutdown_event_ = nullptr;
    bool shutdown_waiter_ = false;  /* a foreign thread waits on the event and closes it */
    HANDLE wake_event_ = nullptr;
    OB_PENDING_CALL* pending_ = nullptr;
    long pending_capacity_ = 0;
    long pending_growth_ = OB_PENDING_CALL_GROWTH;
    long pending_count_ = 0;
    long in_dispatch_loop_ = 0;
    HWND notify_window_ = nullptr;
    long notify_posted_ = 0;
    CRITICAL_SECTION lock_;
};

QW_EXTERN_C_BEGIN

/* The session's life cycle (rows of its hooks): ob_mgr_init makes the queue (0 when it
 * cannot), the end of a run cancels what is queued, ob_mgr_terminate shuts it down and frees it. */
long QWAPI ob_request_queue_create(obthis* s);
void QWAPI ob_request_queue_flush(obthis* s);
void QWAPI ob_request_queue_shutdown(obthis* s);
/* Operation 7 on the session's queue (E_FAIL without one). */
long QWAPI ob_add_request(obthis* s, OB_REQUEST* request);
long QWAPI ob_queue_push_pending_call(obthis* s, long sequence);
/* Copies the queue's current reply address into the 16 bytes; 0. */
long QWAPI ob_queue_get_reply_address(obthis* s, QWIID* address);
long QWAPI ob_set_external_message_loop(obthis* s, long flag);
long QWAPI ob_queue_cancel_pending_calls(obthis* s);
/* Queues a posted routine call as a local asynchronous request of the session (posted_call.cpp):
 * 0 queued, else the queue's refusal (nothing is kept then). */
long QWAPI ob_post_routine_call(obthis* s, const struct RT_POSTED_CALL* call);
/* Marks, for a collection, the object references of the arguments of the session's queued posted
 * calls (the interpreter's row ext_mark_references). */
void QWAPI ob_mark_posted_calls(obthis* s);

QW_EXTERN_C_END

#endif
