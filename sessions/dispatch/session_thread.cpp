// Session threads: activation starts a thread that owns the session and serves its queue until
// the queue shuts down; deactivation shuts the queue down and, when asked, lets the thread
// destroy the session.
// Relies on the request queue, the session record under its root lock, the thread binding of
// the foundation, OLE, and the window layer's loop body and teardown (hook rows).
#include "sessions/dispatch/dispatch.h"

#include <objbase.h>
#include <ole2.h>
#include <process.h>
#include <stdint.h>

#include "interpreter/interpreter.h"
#include "sessions/window_hooks.h"

namespace {

unsigned long ptr32(const void* p) { return static_cast<unsigned long>(reinterpret_cast<uintptr_t>(p)); }

void run_loop_body(obthis* s)
{
    try {
        if (ob_window_hooks().run_message_loop)
            ob_window_hooks().run_message_loop(s);
        else
            ob_run_dispatch_loop(s, 0, 0);
    } catch (...) {
    }
}

unsigned __stdcall session_thread(void* argument)
{
    auto* s = static_cast<obthis*>(argument);
    rt_trace(s, OB_TRACE_SESSIONS, "Activating Session: obthis(%08X)\n", ptr32(s));
    ob_enter_critical_section(s);
    if (s->owner_thread == OB_NO_OWNER_THREAD)
        s->owner_thread = static_cast<long>(GetCurrentThreadId());
    HRESULT ole = OleInitialize(nullptr);
    s->on_session_thread = 1;
    rt_move_thread(s);
    ob_leave_critical_section(s);

    OB_REQUEST_QUEUE* queue = s->request_queue;
    while (queue && !queue->is_shutting_down())
        run_loop_body(s);

    ob_enter_critical_section(s);
    s->owner_thread = OB_NO_OWNER_THREAD;
    s->on_session_thread = 0;
    const bool destroy = s->deferred_delete != 0;
    // The record lies in that storage: it is read before the session goes.
    qwstg_context* const owned_storage = destroy ? s->owned_storage : nullptr;
    ob_leave_critical_section(s);
    rt_trace(s, OB_TRACE_SESSIONS, "Dectivating Session: obthis(%08X)\n", ptr32(s));
    // Without deferred delete the deactivating thread may free the session as soon as the
    // completion is signalled: that is the last touch of the session here.
    if (queue)
        queue->signal_shut_down_complete();
    if (destroy) {
        rt_trace(s, OB_TRACE_SESSIONS, "Deferred Delete of session: obthis(%08X)\n", ptr32(s));
        try {
            if (ob_window_hooks().runtime_destroy)
                ob_window_hooks().runtime_destroy(s);
            else
                ob_mgr_terminate(s);
        } catch (...) {
        }
    }
    rt_clear_thread();
    if (SUCCEEDED(ole))
        OleUninitialize();
    qwstg_end(owned_storage);
    return 0;
}

}  // namespace

extern "C" {

long QWAPI ob_activate_session(obthis* s)
{
    try {
        if (!s || !s->request_queue)
            return OB_E_FAIL;
        ob_enter_critical_section(s);
        ob_leave_critical_section(s);
        ob_enter_critical_section(s);
        if (s->owner_thread != OB_NO_OWNER_THREAD) {
            ob_leave_critical_section(s);
            return OB_E_FAIL;
        }
        unsigned id = 0;
        // The owner is stored before the thread runs: it waits for the lock held here.
        auto thread = reinterpret_cast<HANDLE>(_beginthreadex(nullptr, 0, session_thread, s, 0, &id));
        if (thread)
            s->owner_thread = static_cast<long>(id);
        ob_leave_critical_section(s);
        if (!thread)
            return OB_E_FAIL;
        CloseHandle(thread);
        return 0;
    } catch (...) {
        return OB_E_FAIL;
    }
}

long QWAPI ob_deactivate_session(obthis* s, long deferred_delete)
{
    try {
        if (!s || !s->request_queue)
            return OB_E_FAIL;
        ob_enter_critical_section(s);
        s->deferred_delete = deferred_delete ? 1 : 0;
        ob_leave_critical_section(s);
        return s->request_queue->shut_down();
    } catch (...) {
        return OB_E_FAIL;
    }
}

}  // extern "C"
