// The dispatch step, the dispatch loop, the wait for a reply and the handler exchange.
// Relies on the request queue, the session record (owner, call depth, on-session-thread flag,
// session object) and the timed collection standing in the interpreter's hooks.
#include "sessions/dispatch/dispatch.h"

#include <stdint.h>

#include "interpreter/interpreter.h"
#include "sessions/process/session_object.h"

namespace {

volatile LONG g_reply_timeout = OB_DEFAULT_REPLY_TIMEOUT;

unsigned long ptr32(const void* p) { return static_cast<unsigned long>(reinterpret_cast<uintptr_t>(p)); }

long queue_mode(long only_local) { return only_local ? OB_QUEUE_LOCAL : OB_QUEUE_ALL; }

// Runs a request taken from the queue; on a session thread an exception aborts it.
long run_request(obthis* s, OB_REQUEST_QUEUE* queue, OB_REQUEST* request)
{
    const bool sync = request->is_synchronous() != 0;
    QWIID saved = {};
    if (sync) {
        queue->get_current_reply_address(&saved);
        QWIID address;
        request->get_reply_address(&address);
        queue->set_current_reply_address(&address);
    }
    long result = 0;
    bool deleted = false;
    try {
        result = request->execute(s);
        rt_trace(s, OB_TRACE_SESSIONS, "Queue(%08X) ExecutedRequest: (%08X) result(%08X)\n", ptr32(queue),
                 ptr32(request), static_cast<unsigned long>(result));
    } catch (...) {
        if (!s->on_session_thread) {
            request->Release();
            if (sync)
                queue->set_current_reply_address(&saved);
            throw;
        }
        rt_trace(s, OB_TRACE_SESSIONS, "Queue(%08X) Request Aborted: (%08X)\n", ptr32(queue), ptr32(request));
        try {
            request->abort(s);
        } catch (...) {
            rt_trace(s, OB_TRACE_SESSIONS, "Queue(%08X) ABORT Aborted: (%08X)\n", ptr32(queue), ptr32(request));
            request->destroy();
            deleted = true;
            result = OB_E_FAIL;
        }
    }
    if (!deleted)
        request->Release();
    if (sync)
        queue->set_current_reply_address(&saved);
    if (s->call_depth == 0)
        ob_run_garbage_collection(s, 0);
    return result;
}

}  // namespace

namespace qw::sessions {

long dispatch_step(obthis* s, OB_REQUEST_QUEUE* queue, long mode, long pump, long* more, long* exit_loop)
{
    OB_REQUEST* request = nullptr;
    bool handled = false;
    long result = queue->next_request(mode, &request);
    if (result < 0) {
        *exit_loop = 1;
        *more = 0;
        rt_trace(s, OB_TRACE_SESSIONS, "Queue(%08X) NextRequest Failed: (%08X)\n", ptr32(queue),
                 static_cast<unsigned long>(result));
    } else if (request) {
        handled = true;
        result = run_request(s, queue, request);
    } else if (!*exit_loop && mode != OB_QUEUE_NESTED && pump) {
        long got_message = 0;
        result = 0;
        if (auto* handler = static_cast<FN_DISPATCH_HANDLER*>(s->windows_dispatch)) {
            result = handler->pump(&got_message, exit_loop);
            if (result >= 0 && !*exit_loop && !got_message)
                handler->idle();
        }
        handled = got_message != 0;
        if (!got_message)
            result = OB_S_IDLE;
    }
    if (!s->request_queue)
        return OB_E_FAIL;  // the session is being destroyed
    if (s->session_object && ob_session_object_is_closing(s->session_object))
        *exit_loop = 1;
    long queued = queue->has_requests(mode);
    *more = *exit_loop ? queued : (queued && handled ? 1 : 0);
    return result;
}

}  // namespace qw::sessions

extern "C" {

FN_DISPATCH_HANDLER* QWAPI ob_set_windows_dispatch_handler(obthis* s, FN_DISPATCH_HANDLER* handler)
{
    try {
        if (!s)
            return nullptr;
        auto* previous = static_cast<FN_DISPATCH_HANDLER*>(s->windows_dispatch);
        if (previous)
            previous->attach(nullptr);
        s->windows_dispatch = handler;
        if (handler)
            handler->attach(s);
        return previous;
    } catch (...) {
        return nullptr;
    }
}

long QWAPI ob_run_dispatch_loop(obthis* s, long only_local, long exit_on_idle)
{
    try {
        if (!s || !s->request_queue || ob_is_foreign_thread(s))
            return OB_E_FAIL;
        OB_REQUEST_QUEUE* queue = s->request_queue;
        rt_trace(s, OB_TRACE_SESSIONS, "Queue(%08X) ob_run_dispatch_loop: \n", ptr32(queue));
        long previous = queue->set_dispatch_loop_flag(1);
        const long mode = queue_mode(only_local);
        long more = 1, exit_loop = 0, result = 0, wait_result = 1;
        while (result >= 0) {
            if (!more) {
                if (exit_loop || exit_on_idle)
                    break;
                wait_result = queue->wait(mode);
                if (!wait_result)
                    break;
            }
            result = qw::sessions::dispatch_step(s, queue, mode, 1, &more, &exit_loop);
            if (!s->request_queue)
                return result;  // a request ended the session
        }
        rt_trace(s, OB_TRACE_SESSIONS,
                 "Queue(%08X) exiting ob_run_dispatch_loop: bExitLoop(%d), bExitOnIdle(%d), bWaitResult(%d) "
                 "result(%08X)\n",
                 ptr32(queue), static_cast<int>(exit_loop), static_cast<int>(exit_on_idle),
                 static_cast<int>(wait_result), static_cast<unsigned long>(result));
        queue->set_dispatch_loop_flag(previous);
        return result;
    } catch (...) {
        return OB_E_FAIL;
    }
}

long QWAPI ob_wait_for_reply(obthis* s, OB_REQUEST** reply)
{
    try {
        if (!s || !s->request_queue || ob_is_foreign_thread(s))
            return OB_E_FAIL;
        OB_REQUEST_QUEUE* queue = s->request_queue;
        rt_trace(s, OB_TRACE_SESSIONS, "Queue(%08X) ob_wait_for_reply: \n", ptr32(queue));
        OB_REQUEST* got = nullptr;
        long more = 1, exit_loop = 0, result = 0, wait_result = 1;
        const DWORD timeout = static_cast<DWORD>(g_reply_timeout);
        const DWORD start = GetTickCount();
        while (result >= 0) {
            if (!more) {
                if (exit_loop) {
                    result = OB_E_CANCELLED;
                    break;
                }
                const DWORD waited = GetTickCount() - start;
                wait_result = waited < timeout ? queue->wait_nested(timeout - waited) : OB_QUEUE_WAIT_TIMED_OUT;
                if (wait_result == OB_QUEUE_WAIT_TIMED_OUT) {
                    // The target never answered: the call is given up, and its late reply dropped.
                    rt_trace(s, OB_TRACE_SESSIONS, "Queue(%08X) ob_wait_for_reply: timed out after %lu ms\n",
                             ptr32(queue), static_cast<unsigned long>(timeout));
                    queue->cancel_innermost_call();
                    more = 1;
                    wait_result = 1;
                    continue;
                }
                if (!wait_result) {
                    result = OB_E_CANCELLED;
                    break;
                }
            }
            if (queue->reply_ready()) {
                result = queue->take_reply(&got);
                break;
            }
            result = qw::sessions::dispatch_step(s, queue, OB_QUEUE_NESTED, 0, &more, &exit_loop);
            if (!s->request_queue)
                return OB_E_CANCELLED;
        }
        rt_trace(s, OB_TRACE_SESSIONS,
                 "Queue(%08X) exiting ob_wait_for_reply: reply(%08X) bExitLoop(%d), bWaitResult(%d) result(%08X)\n",
                 ptr32(queue), ptr32(got), static_cast<int>(exit_loop), static_cast<int>(wait_result),
                 static_cast<unsigned long>(result));
        if (reply)
            *reply = got;
        else if (got)
            got->Release();
        return result;
    } catch (...) {
        return OB_E_FAIL;
    }
}

long QWAPI ob_set_reply_timeout(long milliseconds)
{
    return InterlockedExchange(&g_reply_timeout, milliseconds > 0 ? milliseconds : OB_DEFAULT_REPLY_TIMEOUT);
}

long QWAPI ob_execute_single_message(obthis* s, long only_local, long pump, long* more)
{
    try {
        long ignored = 0;
        if (!more)
            more = &ignored;
        *more = 0;
        if (!s || !s->request_queue || ob_is_foreign_thread(s))
            return OB_E_FAIL;
        long exit_loop = 0;
        return qw::sessions::dispatch_step(s, s->request_queue, queue_mode(only_local), pump, more, &exit_loop);
    } catch (...) {
        return OB_E_FAIL;
    }
}

long QWAPI ob_is_foreign_thread(obthis* s)
{
    if (!s)
        return 0;
    ob_enter_critical_section(s);
    long owner = s->owner_thread;
    ob_leave_critical_section(s);
    return owner != OB_NO_OWNER_THREAD && static_cast<DWORD>(owner) != GetCurrentThreadId() ? 1 : 0;
}

}  // extern "C"
