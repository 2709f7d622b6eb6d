/* OB_REQUEST, the unit of work handed to a session: a reference-counted object with a sequence
 * number and a 16-byte reply address, run by the session's owner thread from its request queue.
 * The operations stand in a fixed slot order (QueryInterface, AddRef, Release, the deleting
 * destructor, the reply address and sequence number, then execute, abort, cancel, the three
 * kind tests and the notify hook); request classes override slots 9 to 14 and, when they need
 * it, 15. The C++ destructor comes after the slots. */
#ifndef QW_SESSIONS_QUEUE_REQUEST_H
#define QW_SESSIONS_QUEUE_REQUEST_H

#include <windows.h>

#include "objects/objects.h"
#include "sessions/ids/ids.h"

/* Result codes of the request queue and the dispatch loop. */
#define OB_E_FAIL ((long)0x80004005L)
#define OB_E_NOINTERFACE ((long)0x80004002L)
#define OB_E_CANCELLED ((long)0x80040C70L)     /* call cancelled, or the wait was told to stop */
#define OB_E_NO_REPLY ((long)0x80040C71L)
#define OB_E_REPLY_UNMATCHED ((long)0x80040C72L) /* a reply that matches no pending call */
#define OB_S_IDLE ((long)0x00040C73L)          /* the dispatch step did nothing */

/* Trace level of sessions and request queues. */
#define OB_TRACE_SESSIONS 38

struct OB_REQUEST {
    /* 0 */ virtual HRESULT __stdcall QueryInterface(REFIID id, void** out);
    /* 1 */ virtual ULONG __stdcall AddRef();
    /* 2 */ virtual ULONG __stdcall Release();
    /* 3 */ virtual void __stdcall destroy();
    /* 4: the id parsed from its braced text form; E_FAIL when the text is not one */
    virtual long __stdcall set_reply_address_text(const char* text);
    /* 5 */ virtual void __stdcall set_reply_address(const QWIID* id);
    /* 6 */ virtual void __stdcall get_reply_address(QWIID* id);
    /* 7 */ virtual void __stdcall set_sequence_number(long number);
    /* 8 */ virtual long __stdcall get_sequence_number();
    /* 9: runs on the session's owner thread; the result goes to the dispatcher */
    virtual long __stdcall execute(obthis* s) = 0;
    /* 10: execute raised an exception */
    virtual long __stdcall abort(obthis* s) = 0;
    /* 11: the queue drops the request unexecuted */
    virtual long __stdcall cancel(obthis* s) = 0;
    /* 12: the sender waits for a reply */
    virtual long __stdcall is_synchronous() = 0;
    /* 13: an asynchronous request from this process */
    virtual long __stdcall is_local() = 0;
    /* 14: the reply to an outgoing call */
    virtual long __stdcall is_reply() = 0;
    /* 15: called for queued local asynchronous requests by the queue's notify operation */
    virtual void __stdcall notify_hook(obthis* s);

    virtual ~OB_REQUEST();

protected:
    /* A new request: count 0 (the queue's reference is the first), the next sequence number
     * of the process, no reply address. */
    OB_REQUEST();
    OB_REQUEST(const OB_REQUEST&) = delete;
    OB_REQUEST& operator=(const OB_REQUEST&) = delete;

private:
    volatile LONG refs_ = 0;
    long sequence_ = 0;
    QWIID* reply_address_ = nullptr; /* heap block, null while the address is zero */
};

/* The reply to an outgoing call: a request that answers is-reply, its sequence number the
 * call's, and does nothing when run. Count 0; null when memory ran out. */
OB_REQUEST* ob_reply_request_create(long sequence);

#endif
