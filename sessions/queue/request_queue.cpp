// The request queue: adding and taking requests by kind, the pending-call stack with its
// replies, waiting for work, shutdown, cancelling, and the entries through which the session's
// life cycle makes, flushes and frees it.
// Relies on the session record (owner thread read under the root lock, call depth), the
// foundation's lists, heap and trace, and the dispatch loop (for the notify window's drain).
#include "sessions/queue/request_queue.h"

#include <stdint.h>
#include <string.h>

#include <initializer_list>
#include <new>

#include "interpreter/interpreter.h"
#include "sessions/dispatch/dispatch.h"
#include "sessions/queue/notify_window.h"

namespace {

// Keeps the low 32 bits of a pointer, which is what the %08X fields of the trace formats print.
unsigned long ptr32(const void* p) { return static_cast<unsigned long>(reinterpret_cast<uintptr_t>(p)); }

// Removes and answers the head of a list (null when empty).
OB_REQUEST* take_head(shlist* list)
{
    // The reference the list held passes to the caller, who must release it. The caller holds the
    // queue's lock, because shlist_get_first and shlist_remove work as a pair on a position kept
    // in the list itself.
    if (!list || list->count <= 0)
        return nullptr;
    auto* request = static_cast<OB_REQUEST*>(shlist_get_first(list));
    shlist_remove(list);
    return request;
}

long count_of(const shlist* list) { return list ? list->count : 0; }

void trace_wait_failed(obthis* s, const char* what)
{
    // Read first, since the calls below may overwrite the thread's last error. The buffer starts
    // empty, so a failed FormatMessageA still leaves a valid string to trace.
    DWORD error = GetLastError();
    char text[256] = "";
    FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr, error, 0, text,
                   sizeof text, nullptr);
    rt_trace(s, OB_TRACE_SESSIONS, "%s WAIT_FAILED - GetLastError() returned: %d, %s", what,
             static_cast<int>(error), text);
}

}  // namespace

OB_REQUEST_QUEUE::OB_REQUEST_QUEUE(obthis* s) : session_(s) { InitializeCriticalSection(&lock_); }

OB_REQUEST_QUEUE::~OB_REQUEST_QUEUE()
{
    // destroy has emptied the lists through cancel_all by now. The null tests are for create,
    // which deletes a queue that was only partly built.
    for (shlist* list : {nested_, sync_, local_, remote_})
        if (list)
            shlist_delete(list);
    if (wake_event_)
        CloseHandle(wake_event_);
    // A waiter of a shutdown that was never completed is let go.
    if (shutdown_event_) {
        SetEvent(shutdown_event_);
        // With a waiter the handle belongs to the waiting thread, which closes it after waking in
        // shut_down; closing it here as well would close it twice.
        if (!shutdown_waiter_)
            CloseHandle(shutdown_event_);
    }
    qw::sessions::destroy_notify_window(notify_window_);
    // Replies that nobody took go with the stack.
    for (long i = 0; i < pending_count_; ++i)
        if (pending_[i].reply)
            pending_[i].reply->Release();
    QwHeap_free(pending_);
    DeleteCriticalSection(&lock_);
}

OB_REQUEST_QUEUE* OB_REQUEST_QUEUE::create(obthis* s)
{
    if (!s)
        return nullptr;
    auto* queue = new (std::nothrow) OB_REQUEST_QUEUE(s);
    if (!queue)
        return nullptr;
    queue->nested_ = shlist_new(s->storage, s->session_pool);
    queue->sync_ = shlist_new(s->storage, s->session_pool);
    queue->local_ = shlist_new(s->storage, s->session_pool);
    queue->remote_ = shlist_new(s->storage, s->session_pool);
    // An auto-reset event, initially unset. A signal given while nobody waits is kept until the
    // next wait, so a request added between a wait's check of the lists and its block still wakes
    // the owner.
    queue->wake_event_ = CreateEventA(nullptr, FALSE, FALSE, nullptr);
    qwi_new_id(&queue->own_id_);
    queue->current_reply_ = queue->own_id_;
    if (!queue->nested_ || !queue->sync_ || !queue->local_ || !queue->remote_ || !queue->wake_event_) {
        delete queue;
        return nullptr;
    }
    return queue;
}

void OB_REQUEST_QUEUE::trace(const char* format, const void* request, long extra) const
{
    rt_trace(session_, OB_TRACE_SESSIONS, format, ptr32(this), ptr32(request), extra);
}

// Takes the root lock, so it must be called before lock_ is entered and not inside it. A session
// without an owner thread accepts any caller as the owner.
bool OB_REQUEST_QUEUE::caller_is_owner() const
{
    ob_enter_critical_section(session_);
    long owner = session_->owner_thread;
    ob_leave_critical_section(session_);
    return owner == OB_NO_OWNER_THREAD || static_cast<DWORD>(owner) == GetCurrentThreadId();
}

// closed_ is set before the cancelling so that add_request refuses newcomers and the lists can run
// empty. The object is gone on return.
void __stdcall OB_REQUEST_QUEUE::destroy()
{
    EnterCriticalSection(&lock_);
    closed_ = 1;
    LeaveCriticalSection(&lock_);
    cancel_all();
    delete this;
}

void __stdcall OB_REQUEST_QUEUE::set_current_reply_address(const QWIID* id)
{
    if (!id)
        return;
    EnterCriticalSection(&lock_);
    current_reply_ = *id;
    LeaveCriticalSection(&lock_);
}

void __stdcall OB_REQUEST_QUEUE::get_current_reply_address(QWIID* id)
{
    if (!id)
        return;
    EnterCriticalSection(&lock_);
    *id = current_reply_;
    LeaveCriticalSection(&lock_);
}

// The caller holds lock_. Nested requests count in each of the three modes: with one synchronous
// request queued, OB_QUEUE_ALL answers true and OB_QUEUE_LOCAL false, while one nested request
// makes both true. An unknown mode answers false.
bool OB_REQUEST_QUEUE::has_requests_locked(long mode) const
{
    switch (mode) {
    case OB_QUEUE_ALL:
        return count_of(nested_) + count_of(sync_) + count_of(local_) + count_of(remote_) > 0;
    case OB_QUEUE_LOCAL:
        return count_of(nested_) + count_of(local_) > 0;
    case OB_QUEUE_NESTED:
        return count_of(nested_) > 0;
    default:
        return false;
    }
}

long __stdcall OB_REQUEST_QUEUE::has_requests(long mode)
{
    EnterCriticalSection(&lock_);
    bool any = has_requests_locked(mode);
    LeaveCriticalSection(&lock_);
    return any ? 1 : 0;
}

// The queue's lock and the root lock are taken one after the other, not one inside the other,
// which keeps clear of the lock order problem described in add_request.
long __stdcall OB_REQUEST_QUEUE::has_work()
{
    if (has_requests(OB_QUEUE_ALL))
        return 1;
    ob_enter_critical_section(session_);
    long depth = session_->call_depth;
    ob_leave_critical_section(session_);
    return depth != 0 ? 1 : 0;
}

long __stdcall OB_REQUEST_QUEUE::is_shutting_down()
{
    EnterCriticalSection(&lock_);
    long answer = shutdown_requested_ || closed_ ? 1 : 0;
    LeaveCriticalSection(&lock_);
    return answer;
}

// Work is tested before shutdown, so requests still queued are served before the owner is told to
// stop. An answer of 1 can also mean a window message or a signal for another kind of request, so
// the caller must look again and may find nothing.
long __stdcall OB_REQUEST_QUEUE::wait(long mode)
{
    // A nested wait sees only the queue's event, with no time limit.
    if (mode == OB_QUEUE_NESTED)
        return wait_nested(INFINITE);
    EnterCriticalSection(&lock_);
    bool work = has_requests_locked(mode);
    bool stop = shutdown_requested_ != 0;
    LeaveCriticalSection(&lock_);
    if (work)
        return 1;
    if (stop)
        return 0;
    MSG msg;
    // MsgWaitForMultipleObjects wakes for input that is new since the queue was last examined. A
    // message that was already seen but left in place would not end the wait, so it is looked for
    // here first.
    if (PeekMessageA(&msg, nullptr, 0, 0, PM_NOREMOVE))
        return 1;
    if (MsgWaitForMultipleObjects(1, &wake_event_, FALSE, INFINITE, QS_ALLINPUT | QS_ALLPOSTMESSAGE) ==
        WAIT_FAILED) {
        trace_wait_failed(session_, "MsgWaitForMultipleObjects");
        return 0;
    }
    return 1;
}

// The caller holds lock_. At most one notify message is outstanding: notify_posted_ is set only
// when the post succeeded, so a failed post is tried again at the next wake. While the dispatch
// loop flag is set the event alone is enough.
void OB_REQUEST_QUEUE::wake_locked()
{
    SetEvent(wake_event_);
    if (!in_dispatch_loop_ && notify_window_ && !notify_posted_) {
        if (PostMessageA(notify_window_, qw::sessions::notify_message(), 0, 0))
            notify_posted_ = 1;
    }
}

// Routes a request by kind: a reply goes to its pending call, a synchronous request from the owner
// runs at once, and the others go to one of four lists. The queue takes its own reference only
// when it keeps the request; on refusal or an immediate run the count is untouched. The result is
// then the request's own from execute, otherwise 0 or an error.
long __stdcall OB_REQUEST_QUEUE::add_request(OB_REQUEST* request)
{
    if (!request)
        return OB_E_FAIL;
    OB_REQUEST* run_now = nullptr;
    long result = 0;
    // The owner is read before the queue's lock is taken: a thread that adds under the root lock
    // and one that holds the queue's lock must not wait for each other.
    const bool from_owner = caller_is_owner();
    EnterCriticalSection(&lock_);
    if (closed_) {
        trace("Queue(%08X) Ignoring Request: (%08X)\n", request);
        LeaveCriticalSection(&lock_);
        return OB_E_FAIL;
    }
    if (request->is_reply()) {
        long sequence = request->get_sequence_number();
        trace("Queue(%08X) Got Reply: (%08X) sequenceNo(%ld)\n", request, sequence);
        result = OB_E_REPLY_UNMATCHED;
        // Searches from the innermost call outwards. With calls 5, 9 and 12 on the stack, a reply
        // numbered 9 is stored at index 1 and stays there until call 12 has been popped, since
        // take_reply looks only at the top.
        for (long i = pending_count_ - 1; i >= 0; --i) {
            OB_PENDING_CALL& call = pending_[i];
            if (call.sequence != sequence)
                continue;
            // Counted before the old reply is released: if the same object arrives twice, its
            // count goes from 1 to 2 and back to 1 instead of touching 0 and being destroyed.
            request->AddRef();
            if (call.reply)
                call.reply->Release();  // a second reply to one call replaces the first
            call.reply = request;
            // A reply that arrives while its call is still on the stack lifts an earlier cancel,
            // so take_reply then answers 0.
            call.cancelled = 0;
            result = 0;
            break;
        }
    } else {
        ++added_;
        shlist* list = nullptr;
        if (request->is_synchronous()) {
            QWIID address;
            request->get_reply_address(&address);
            // A reply address equal to the queue's current one puts the request on the nested
            // list, which next_request serves first in every mode, so even a wait restricted to
            // nested requests can be ended by it.
            if (QWUtil_IsEqualQWIID(&address, &current_reply_)) {
                trace("Queue(%08X) Add NESTED Request: (%08X)\n", request);
                list = nested_;
            } else {
                trace("Queue(%08X) Add SYNC Request: (%08X)\n", request);
                // The owner is the thread that would serve the queue. If it queued a synchronous
                // request and then waited for the reply, it would wait for itself, so the request
                // is run directly below.
                if (from_owner)
                    run_now = request;
                else
                    list = sync_;
            }
        } else if (request->is_local()) {
            trace("Queue(%08X) Add Local ASYNC Request: (%08X)\n", request);
            list = local_;
        } else {
            trace("Queue(%08X) Add Remote ASYNC Request: (%08X)\n", request);
            list = remote_;
        }
        if (list) {
            // The reference is added only after the insert succeeded, so a failed insert leaves
            // the caller's count as it was.
            if (shlist_insert(list, request))
                request->AddRef();
            else
                result = OB_E_FAIL;
        }
    }
    // Replies need the wake too, because the owner may be blocked until its pending call is
    // answered.
    wake_locked();
    LeaveCriticalSection(&lock_);
    // Run after the lock is released, so that other threads can still add requests while it
    // executes. No reference is taken here; the caller's must last through the call.
    if (run_now)
        result = run_now->execute(session_);
    return result;
}

long __stdcall OB_REQUEST_QUEUE::notify()
{
    // The hooks run outside the lock on a snapshot: a hook may add requests.
    EnterCriticalSection(&lock_);
    // Each request in the snapshot gets its own reference, because another call may take and
    // release it once the lock is gone. Without memory for the snapshot no hook is called and the
    // result is still 0.
    long count = count_of(local_);
    OB_REQUEST** snapshot = count ? static_cast<OB_REQUEST**>(QwHeap_malloc(sizeof(OB_REQUEST*) * count)) : nullptr;
    long taken = 0;
    if (snapshot)
        for (void* p = shlist_get_first(local_); p && taken < count; p = shlist_get_next(local_)) {
            snapshot[taken] = static_cast<OB_REQUEST*>(p);
            snapshot[taken++]->AddRef();
        }
    LeaveCriticalSection(&lock_);
    for (long i = 0; i < taken; ++i) {
        snapshot[i]->notify_hook(session_);
        snapshot[i]->Release();
    }
    QwHeap_free(snapshot);
    return 0;
}

// The order is nested, synchronous, local, remote. With one synchronous and one local request
// queued, OB_QUEUE_ALL returns the synchronous one, while OB_QUEUE_LOCAL skips it and returns the
// local one. The result is 0 even when nothing was found, so callers test the pointer, and they
// release what they get.
long __stdcall OB_REQUEST_QUEUE::next_request(long mode, OB_REQUEST** out)
{
    if (!out)
        return OB_E_FAIL;
    *out = nullptr;
    EnterCriticalSection(&lock_);
    if (OB_REQUEST* r = take_head(nested_)) {
        trace("Queue(%08X) Returning NESTED request: (%08X)\n", r);
        *out = r;
    } else if (mode == OB_QUEUE_LOCAL || mode == OB_QUEUE_ALL) {
        OB_REQUEST* r2 = mode == OB_QUEUE_ALL ? take_head(sync_) : nullptr;
        if (r2) {
            trace("Queue(%08X) Returning SYNC request: (%08X)\n", r2);
        } else if ((r2 = take_head(local_)) != nullptr) {
            trace("Queue(%08X) Returning Local ASYNC request: (%08X)\n", r2);
        } else if (mode == OB_QUEUE_ALL && (r2 = take_head(remote_)) != nullptr) {
            trace("Queue(%08X) Returning Remote ASYNC request: (%08X)\n", r2);
        }
        *out = r2;
    }
    LeaveCriticalSection(&lock_);
    return 0;
}

// Must run before the reply can arrive, since add_request rejects a reply whose sequence number is
// not on the stack.
long __stdcall OB_REQUEST_QUEUE::push_pending_call(long sequence)
{
    EnterCriticalSection(&lock_);
    long result = 0;
    if (pending_count_ == pending_capacity_) {
        // The capacity goes 0, 15, 30: the first push allocates 15 entries and the sixteenth grows
        // the array. The fields change only after the realloc succeeded, so on failure the old
        // stack stays usable. Entries may move, so a reference to one is valid only under the same
        // hold of the lock.
        long capacity = pending_capacity_ + pending_growth_;
        auto* grown = static_cast<OB_PENDING_CALL*>(QwHeap_realloc(pending_, sizeof(OB_PENDING_CALL) * capacity));
        if (grown) {
            memset(grown + pending_capacity_, 0, sizeof(OB_PENDING_CALL) * pending_growth_);
            pending_ = grown;
            pending_capacity_ = capacity;
        } else {
            result = OB_E_FAIL;
        }
    }
    if (result == 0) {
        OB_PENDING_CALL& call = pending_[pending_count_++];
        memset(&call, 0, sizeof call);
        call.sequence = sequence;
    }
    LeaveCriticalSection(&lock_);
    return result;
}

long __stdcall OB_REQUEST_QUEUE::reply_ready()
{
    EnterCriticalSection(&lock_);
    long ready = 0;
    if (pending_count_ > 0) {
        const OB_PENDING_CALL& top = pending_[pending_count_ - 1];
        ready = top.reply || top.cancelled ? 1 : 0;
    }
    LeaveCriticalSection(&lock_);
    return ready;
}

// Pops only a finished top entry; otherwise it answers OB_E_FAIL and leaves the stack alone. The
// reference taken in add_request passes to the caller, or is released when no pointer is given. A
// call cancelled after its reply came answers OB_E_CANCELLED and still hands over the reply, so
// the pointer must be checked on that result too.
long __stdcall OB_REQUEST_QUEUE::take_reply(OB_REQUEST** out)
{
    if (out)
        *out = nullptr;
    EnterCriticalSection(&lock_);
    long result = OB_E_FAIL;
    if (pending_count_ > 0) {
        OB_PENDING_CALL& top = pending_[pending_count_ - 1];
        if (top.reply || top.cancelled) {
            result = top.cancelled ? OB_E_CANCELLED : 0;
            if (out)
                *out = top.reply;
            else if (top.reply)
                top.reply->Release();
            memset(&top, 0, sizeof top);
            --pending_count_;
        }
    }
    LeaveCriticalSection(&lock_);
    return result;
}

long __stdcall OB_REQUEST_QUEUE::shut_down() { return shut_down(true); }

// With wait_for_owner false the caller is treated as the owner and does not block. A queue that is
// already closed answers OB_E_FAIL, so a second shutdown does not wait.
long OB_REQUEST_QUEUE::shut_down(bool wait_for_owner)
{
    bool owner = !wait_for_owner || caller_is_owner();
    EnterCriticalSection(&lock_);
    trace("Queue(%08X) Shutting Down...\n");
    if (closed_) {
        LeaveCriticalSection(&lock_);
        return OB_E_FAIL;
    }
    closed_ = 1;
    // Manual reset, so a completion signalled before the waiter reaches its wait is not lost. If
    // the event cannot be made, shutdown_waiter_ is false and the call returns without waiting.
    shutdown_event_ = CreateEventA(nullptr, TRUE, FALSE, nullptr);
    shutdown_waiter_ = !owner && shutdown_event_;
    shutdown_requested_ = 1;
    HANDLE done = shutdown_waiter_ ? shutdown_event_ : nullptr;
    // Lets a blocked owner wake and see shutdown_requested_.
    wake_locked();
    LeaveCriticalSection(&lock_);
    if (!done)
        return 0;
    // The owner may free the queue as soon as it has signalled: the event is ours from here on
    // and the queue is not touched again.
    WaitForSingleObject(done, INFINITE);
    CloseHandle(done);
    return 0;
}

// Takes the event out of the queue under the lock, so a second call finds null and does nothing.
// Without a waiter nobody else holds the handle, and it is closed here.
long __stdcall OB_REQUEST_QUEUE::signal_shut_down_complete()
{
    EnterCriticalSection(&lock_);
    HANDLE done = shutdown_event_;
    const bool waiter = shutdown_waiter_;
    shutdown_event_ = nullptr;
    LeaveCriticalSection(&lock_);
    // Set outside the lock: the waiter's thread may free the queue once it wakes.
    if (done) {
        SetEvent(done);
        if (!waiter)
            CloseHandle(done);
    }
    return 0;
}

// Drains until next_request finds nothing, so requests added by a cancel while the queue is open
// are cancelled too. An exception from one cancel is swallowed so that its reference is still
// released and the rest get their turn. Pending calls are not touched.
long __stdcall OB_REQUEST_QUEUE::cancel_all()
{
    OB_REQUEST* request = nullptr;
    while (next_request(OB_QUEUE_ALL, &request) == 0 && request) {
        trace("Queue(%08X) Cancel Request: (%08X)\n", request);
        try {
            request->cancel(session_);
        } catch (...) {
        }
        request->Release();
    }
    return 0;
}

// The wake event is shared by all kinds of request, so 1 may be answered when only a local request
// came; the caller checks for a nested one itself.
long OB_REQUEST_QUEUE::wait_nested(unsigned long milliseconds)
{
    EnterCriticalSection(&lock_);
    bool work = has_requests_locked(OB_QUEUE_NESTED);
    bool stop = shutdown_requested_ != 0;
    LeaveCriticalSection(&lock_);
    if (work)
        return 1;
    if (stop)
        return 0;
    switch (WaitForSingleObject(wake_event_, milliseconds)) {
    case WAIT_FAILED:
        trace_wait_failed(session_, "WaitForSingleObject");
        return 0;
    case WAIT_TIMEOUT:
        return OB_QUEUE_WAIT_TIMED_OUT;
    default:
        return 1;
    }
}

// Only sets the mark, which the next reply_ready reports; cancel_pending_calls also signals the
// owner.
void OB_REQUEST_QUEUE::cancel_innermost_call()
{
    EnterCriticalSection(&lock_);
    if (pending_count_ > 0)
        pending_[pending_count_ - 1].cancelled = 1;
    LeaveCriticalSection(&lock_);
}

// The entries stay on the stack, and each must still be popped by its own take_reply.
long __stdcall OB_REQUEST_QUEUE::cancel_pending_calls()
{
    EnterCriticalSection(&lock_);
    for (long i = 0; i < pending_count_; ++i)
        pending_[i].cancelled = 1;
    wake_locked();
    LeaveCriticalSection(&lock_);
    return 0;
}

// Returning the old value lets a loop inside another loop restore the outer one's setting when it
// ends.
long __stdcall OB_REQUEST_QUEUE::set_dispatch_loop_flag(long value)
{
    EnterCriticalSection(&lock_);
    long previous = in_dispatch_loop_;
    in_dispatch_loop_ = value;
    LeaveCriticalSection(&lock_);
    return previous;
}

long __stdcall OB_REQUEST_QUEUE::notify_window_message()
{
    if (!caller_is_owner())
        return OB_E_FAIL;
    long result = ob_run_dispatch_loop(session_, 0, 1);
    EnterCriticalSection(&lock_);
    notify_posted_ = 0;
    LeaveCriticalSection(&lock_);
    return result;
}

// Restricted to the owner because a window can be destroyed only by the thread that created it.
// When switching off, the field is cleared under the lock first, so wake_locked cannot post to a
// window that is being destroyed. Switching on twice keeps the present window.
long __stdcall OB_REQUEST_QUEUE::set_external_message_loop(long flag)
{
    if (!caller_is_owner())
        return OB_E_FAIL;
    if (!flag) {
        EnterCriticalSection(&lock_);
        HWND window = notify_window_;
        notify_window_ = nullptr;
        notify_posted_ = 0;
        LeaveCriticalSection(&lock_);
        qw::sessions::destroy_notify_window(window);
        return 0;
    }
    if (notify_window_)
        return 0;
    HWND window = qw::sessions::create_notify_window(this);
    if (!window)
        return OB_E_FAIL;
    EnterCriticalSection(&lock_);
    notify_window_ = window;
    // Requests that came before the window are served through it too.
    if (has_requests_locked(OB_QUEUE_ALL))
        wake_locked();
    LeaveCriticalSection(&lock_);
    return 0;
}

extern "C" {

// Answers 1 for success and 0 for failure, unlike the queue's operations, where 0 is success.
long QWAPI ob_request_queue_create(obthis* s)
{
    try {
        if (!s)
            return 0;
        s->request_queue = OB_REQUEST_QUEUE::create(s);
        return s->request_queue ? 1 : 0;
    } catch (...) {
        return 0;
    }
}

// Leaves the queue open, so requests can be added again afterwards.
void QWAPI ob_request_queue_flush(obthis* s)
{
    try {
        if (s && s->request_queue)
            s->request_queue->cancel_all();
    } catch (...) {
    }
}

void QWAPI ob_request_queue_shutdown(obthis* s)
{
    try {
        OB_REQUEST_QUEUE* queue = s ? s->request_queue : nullptr;
        if (!queue)
            return;
        // Only a session thread still in its loop can be waited for: an owner that runs no loop
        // would never signal the end, and the session's teardown would hang.
        ob_enter_critical_section(s);
        // Copied so that the root lock is free during the wait: the owner needs that lock itself,
        // for instance in has_work, and could not finish its loop otherwise.
        const bool loop_running = s->on_session_thread != 0;
        ob_leave_critical_section(s);
        queue->shut_down(loop_running);
        // Cleared before destroy, so a request cancelled there that calls ob_add_request finds no
        // queue and gets OB_E_FAIL.
        s->request_queue = nullptr;
        queue->destroy();
    } catch (...) {
    }
}

// Walks the nodes directly and so leaves the list's own position alone. The critical section lets
// its own thread enter again, so it would not stop visit from changing the list in mid-walk.
void OB_REQUEST_QUEUE::visit_local(void (*visit)(OB_REQUEST* request, void* context), void* context)
{
    EnterCriticalSection(&lock_);
    for (shlist_node* n = local_ ? local_->first : nullptr; n; n = n->next)
        if (n->data)
            visit(static_cast<OB_REQUEST*>(n->data), context);
    LeaveCriticalSection(&lock_);
}

// A 0 does not prove the request was queued, since a synchronous one from the owner has already
// run. An exception from that run becomes OB_E_FAIL here.
long QWAPI ob_add_request(obthis* s, OB_REQUEST* request)
{
    try {
        if (!s || !s->request_queue)
            return OB_E_FAIL;
        return s->request_queue->add_request(request);
    } catch (...) {
        return OB_E_FAIL;
    }
}

long QWAPI ob_queue_push_pending_call(obthis* s, long sequence)
{
    if (!s || !s->request_queue)
        return OB_E_FAIL;
    return s->request_queue->push_pending_call(sequence);
}

long QWAPI ob_queue_get_reply_address(obthis* s, QWIID* address)
{
    if (!s || !s->request_queue || !address)
        return OB_E_FAIL;
    s->request_queue->get_current_reply_address(address);
    return 0;
}

long QWAPI ob_set_external_message_loop(obthis* s, long flag)
{
    try {
        if (!s || !s->request_queue)
            return OB_E_FAIL;
        return s->request_queue->set_external_message_loop(flag);
    } catch (...) {
        return OB_E_FAIL;
    }
}

long QWAPI ob_queue_cancel_pending_calls(obthis* s)
{
    if (!s || !s->request_queue)
        return OB_E_FAIL;
    s->request_queue->cancel_pending_calls();
    return 0;
}

}  // extern "C"
