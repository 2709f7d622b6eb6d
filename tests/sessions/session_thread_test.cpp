// Session threads: activation, requests run on the session's own thread under exception
// protection, and deactivation with the deferred delete of the session on that thread.
#include "tests/sessions/fixture.h"

namespace {

using namespace sesstest;
using Calls = std::vector<std::string>;

// The window layer's rows as a test fills them: the loop body and the teardown are recorded.
struct WindowRows {
    WindowRows()
    {
        install_wiring_once();
        OB_WINDOW_HOOKS rows = {};
        rows.run_message_loop = [](obthis* s) {
            long r = ob_run_dispatch_loop(s, 0, 0);
            loop_left = 1;
            return r;
        };
        rows.runtime_destroy = [](obthis* s) {
            destroyed_on = GetCurrentThreadId();
            ob_mgr_terminate(s);
            SetEvent(destroyed);
            return 1L;
        };
        saved = ob_exchange_window_hooks(rows);
        loop_left = 0;
        destroyed_on = 0;
        destroyed = CreateEventA(nullptr, TRUE, FALSE, nullptr);
    }
    ~WindowRows()
    {
        ob_exchange_window_hooks(saved);
        CloseHandle(destroyed);
    }
    OB_WINDOW_HOOKS saved;
    static inline volatile long loop_left = 0;
    static inline volatile DWORD destroyed_on = 0;
    static inline HANDLE destroyed = nullptr;
};

// Adds a request that signals when it ran, and waits for it with the bound.
bool run_marker(obthis* s, Log& log, const char* name, DWORD* ran_on = nullptr)
{
    HANDLE done = CreateEventA(nullptr, TRUE, FALSE, nullptr);
    auto* marker = new TestRequest(log, name, Kind::LocalAsync);
    marker->body = [done, ran_on](obthis*) {
        if (ran_on)
            *ran_on = GetCurrentThreadId();
        SetEvent(done);
        return 0L;
    };
    bool ok = ob_add_request(s, marker) == 0 && WaitForSingleObject(done, kBound) == WAIT_OBJECT_0;
    CloseHandle(done);
    return ok;
}

TEST(SessionThread, ActivationGivesTheSessionAThreadOfItsOwn)
{
    Log log;
    OwnSession own_session;
    obthis* s = own_session.s;
    ASSERT_NE(s, nullptr);
    ASSERT_EQ(ob_activate_session(s), 0);
    EXPECT_EQ(ob_activate_session(s), OB_E_FAIL) << "the session has an owner";
    EXPECT_EQ(ob_is_foreign_thread(s), 1);
    DWORD ran_on = 0;
    ASSERT_TRUE(run_marker(s, log, "marker", &ran_on));
    EXPECT_NE(ran_on, GetCurrentThreadId());
    EXPECT_EQ(static_cast<long>(ran_on), s->owner_thread);

    // Without deferred delete the session outlives its thread and has no owner afterwards.
    EXPECT_EQ(ob_deactivate_session(s, 0), 0);
    EXPECT_EQ(s->owner_thread, OB_NO_OWNER_THREAD);
    EXPECT_EQ(ob_is_foreign_thread(s), 0);
    EXPECT_EQ(ob_deactivate_session(s, 0), OB_E_FAIL) << "the queue shuts down once";
}

// "Queue(%08X)" or "obthis(%08X)" of a pointer, as the traces write it.
std::string hex_of(const char* what, const void* p)
{
    char text[32];
    snprintf(text, sizeof text, "%s(%08lX)", what, static_cast<unsigned long>(reinterpret_cast<uintptr_t>(p)));
    return text;
}

TEST(SessionThread, ExceptionsAbortTheRequestAndTheThreadGoesOn)
{
    Log log;
    OwnSession own_session(true);
    obthis* s = own_session.s;
    ASSERT_EQ(ob_activate_session(s), 0);
    auto* throws = new TestRequest(log, "T1", Kind::LocalAsync);
    throws->throws = true;
    bool freed = false;
    auto* both = new TestRequest(log, "T2", Kind::LocalAsync);
    both->throws = true;
    both->abort_throws = true;
    both->freed_ = &freed;
    ASSERT_EQ(ob_add_request(s, throws), 0);
    ASSERT_EQ(ob_add_request(s, both), 0);
    ASSERT_TRUE(run_marker(s, log, "T3"));
    EXPECT_EQ(log.entries(), (Calls{"T1 run", "T1 abort", "T2 run", "T2 abort", "T3 run"}));
    EXPECT_TRUE(freed) << "a request whose abort failed is deleted";
    const std::string queue = hex_of("Queue", s->request_queue);
    EXPECT_EQ(ob_deactivate_session(s, 0), 0);
    const std::string text = own_session.trace_text();
    for (const std::string& line :
         {hex_of("Activating Session: obthis", s), queue + " ob_run_dispatch_loop: \n",
          queue + " Request Aborted: (" + hex_of("", throws).substr(1), queue + " ABORT Aborted: (" + hex_of("", both).substr(1),
          hex_of("Dectivating Session: obthis", s)})
        EXPECT_NE(text.find(line), std::string::npos) << line;
}

TEST(SessionThread, DeferredDeleteDestroysTheSessionOnItsThread)
{
    WindowRows rows;
    Log log;
    OwnSession own_session(true);
    obthis* s = own_session.s;
    ASSERT_EQ(ob_activate_session(s), 0);
    DWORD session_thread = 0;
    ASSERT_TRUE(run_marker(s, log, "marker", &session_thread));
    own_session.release();
    EXPECT_EQ(ob_deactivate_session(s, 1), 0);
    EXPECT_EQ(WindowRows::loop_left, 1) << "deactivation returns after the thread left its loop";
    ASSERT_EQ(WaitForSingleObject(WindowRows::destroyed, kBound), static_cast<DWORD>(WAIT_OBJECT_0));
    EXPECT_EQ(WindowRows::destroyed_on, session_thread);
    EXPECT_NE(own_session.trace_text().find(hex_of("Deferred Delete of session: obthis", s)), std::string::npos);
}

TEST(SessionThread, TeardownFromAnotherThreadDoesNotWaitForAnOwnerWithoutLoop)
{
    OwnSession own_session;
    own(own_session.s);  // owned by this thread, which runs no loop
    obthis* s = own_session.release();
    Thread other([s] { ob_mgr_terminate(s); });
    EXPECT_TRUE(other.join()) << "the teardown waited for a loop that never ends";
}

}  // namespace
