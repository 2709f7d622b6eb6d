/* The owner rule, the dispatch loop and the session threads. A session is served by one thread
 * at a time, its owner: it takes requests from the session's queue and runs them, and between
 * requests lets the installed windows-dispatch handler pump Windows messages. It also waits for
 * the replies of outgoing calls while serving nested call-backs. ob_activate_session gives a
 * session a thread of its own.
 *
 * The window layer supplies the handler (FN_DISPATCH_HANDLER, declared here because the loop
 * calls it) and fills the window-layer hook rows of sessions/window_hooks.h. */
#ifndef QW_SESSIONS_DISPATCH_DISPATCH_H
#define QW_SESSIONS_DISPATCH_DISPATCH_H

#include "sessions/queue/request_queue.h"

/* The windows-dispatch handler that a dispatch loop asks to pump one message and to answer idle.
 * A handler is made per nested loop and freed by whoever made it, after it was detached. */
struct FN_DISPATCH_HANDLER {
    /* 0 */ virtual void __stdcall destroy() = 0;
    /* 1: the session it serves, or null when detached */
    virtual void __stdcall attach(obthis* s) = 0;
    /* 2: pumps at most one message; *got_message 1 when one was taken, *exit_loop 1 to end the
     * loop (WM_QUIT, a pending loop exit); 0 or a failure code */
    virtual long __stdcall pump(long* got_message, long* exit_loop) = 0;
    /* 3: nothing was queued and no message taken */
    virtual long __stdcall idle() = 0;
};

#define OB_DEFAULT_REPLY_TIMEOUT 300000L

QW_EXTERN_C_BEGIN

/* Detaches the previous handler, attaches the new one (or none); the previous one. */
FN_DISPATCH_HANDLER* QWAPI ob_set_windows_dispatch_handler(obthis* s, FN_DISPATCH_HANDLER* handler);
/* Owner thread only (else E_FAIL). only_local 0 serves every request, any other value nested and
 * local asynchronous ones; with exit_on_idle the loop returns once nothing of its kind is left. */
long QWAPI ob_run_dispatch_loop(obthis* s, long only_local, long exit_on_idle);
/* Waits for the reply of the innermost pending call, serving nested requests only. 0 with the
 * reply (the caller releases it), OB_E_CANCELLED when the call was cancelled or the wait told
 * to stop, E_FAIL on a foreign thread. A call whose reply does not come within the reply
 * time-out is cancelled (OB_E_CANCELLED), so a target that never answers fails the call. */
long QWAPI ob_wait_for_reply(obthis* s, OB_REQUEST** reply);
/* The process-wide reply time-out in milliseconds, the system's call time-out of 300000 until
 * set; 0 or less restores it. The previous value. */
long QWAPI ob_set_reply_timeout(long milliseconds);
/* One dispatch step; *more 1 when work of its kind is left. */
long QWAPI ob_execute_single_message(obthis* s, long only_local, long pump, long* more);
/* Starts the session's own thread; E_FAIL when the session has an owner. */
long QWAPI ob_activate_session(obthis* s);
/* Shuts the queue down (from a foreign thread: returns once the owner left its loop); with
 * deferred_delete the session thread then destroys the session. */
long QWAPI ob_deactivate_session(obthis* s, long deferred_delete);
/* 1 when the session has an owner and the calling thread is not it. */
long QWAPI ob_is_foreign_thread(obthis* s);

QW_EXTERN_C_END

#endif
