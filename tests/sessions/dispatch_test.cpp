// The dispatch loop and the wait for a reply, driven on the test's own thread as the owner:
// the recorded pump, message and idle calls and the requests run, in order.
#include "tests/sessions/fixture.h"
#include "tests/support/pcode_asm.h"

#include <string.h>

namespace {

using namespace sesstest;
using Calls = std::vector<std::string>;

// Builds the text the recording handler notes for a message, so expected call lists can be written
// with ids.
std::string message(UINT id) { return "message " + std::to_string(id); }

// Empties the thread's message queue so one test's messages do not reach the next.
void drain_messages()
{
    // The messages are removed without being dispatched, so no window procedure runs, and a
    // WM_QUIT left by a test goes too.
    MSG msg;
    while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
    }
}

// Makes the test's thread the session's owner, so the tests can run the loop directly. Other
// threads appear only as senders, or as callers that must be refused.
class DispatchTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        drain_messages();
        own(s);
    }
    void TearDown() override
    {
        // The handler member is destroyed before the session, being declared after it, so the
        // session must let go of it here.
        ob_set_windows_dispatch_handler(s, nullptr);
        drain_messages();
    }
    OB_REQUEST_QUEUE* queue() { return s.get()->request_queue; }
    void post(UINT id) { ASSERT_TRUE(PostThreadMessageA(GetCurrentThreadId(), id, 0, 0)); }

    // Declared before the session and so destroyed after it: requests still queued when a test
    // ends were made with this log.
    Log log;
    qwt::TestSession s;
    RecordingHandler handler;
};

TEST_F(DispatchTest, HandlerIsAttachedAndDetached)
{
    EXPECT_EQ(ob_set_windows_dispatch_handler(s, &handler), nullptr);
    RecordingHandler second;
    // Setting a handler returns the one it replaces, which is told of its detachment.
    EXPECT_EQ(ob_set_windows_dispatch_handler(s, &second), &handler);
    EXPECT_EQ(handler.calls, (Calls{"attach", "detach"}));
    EXPECT_EQ(second.attached, s.get());
    // The second handler is a local of this test and must be detached before it goes out of scope.
    EXPECT_EQ(ob_set_windows_dispatch_handler(s, nullptr), &second);
}

TEST_F(DispatchTest, ForeignThreadCannotRunTheLoop)
{
    // A queued request gives the loop something to run, so a call wrongly let through would show
    // in the log and in the queue.
    ASSERT_EQ(ob_add_request(s, new TestRequest(log, "L", Kind::LocalAsync)), 0);
    long loop = 0, wait = 0, step = 0;
    Thread t([&] {
        loop = ob_run_dispatch_loop(s, 0, 1);
        OB_REQUEST* reply = nullptr;
        wait = ob_wait_for_reply(s, &reply);
        long more = 0;
        step = ob_execute_single_message(s, 0, 1, &more);
    });
    // The results are written by the other thread and may be read only after it has ended.
    ASSERT_TRUE(t.join());
    EXPECT_EQ(loop, OB_E_FAIL);
    EXPECT_EQ(wait, OB_E_FAIL);
    EXPECT_EQ(step, OB_E_FAIL);
    EXPECT_EQ(queue()->has_requests(OB_QUEUE_ALL), 1) << "the queue is untouched";
    EXPECT_TRUE(log.entries().empty());
    EXPECT_EQ(ob_is_foreign_thread(s), 0);
}

TEST_F(DispatchTest, ExitOnIdlePumpsAtMostOneMessage)
{
    // The last argument of 1 makes the loop return instead of waiting. With two messages posted,
    // the first run takes one and answers 0; the second is removed by hand below, so the next run
    // finds nothing and answers OB_S_IDLE.
    ob_set_windows_dispatch_handler(s, &handler);
    post(WM_APP + 1);
    post(WM_APP + 2);
    EXPECT_EQ(ob_run_dispatch_loop(s, 0, 1), 0);
    EXPECT_EQ(handler.calls, (Calls{"attach", message(WM_APP + 1)}));
    MSG msg;
    ASSERT_TRUE(PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE));
    EXPECT_EQ(msg.message, static_cast<UINT>(WM_APP + 2));

    handler.calls.clear();
    EXPECT_EQ(ob_run_dispatch_loop(s, 0, 1), OB_S_IDLE) << "nothing at all: one idle step";
    EXPECT_EQ(handler.calls, (Calls{"pump", "idle"}));
}

TEST_F(DispatchTest, ExitOnIdleDrainsRequestsOfItsModeOnly)
{
    // The remote request sits between two local ones. Mode 1 passes over R1 and runs L1 and L2,
    // and the 5 given to L2 comes out as the loop's result; mode 0 then serves R1 as well.
    ASSERT_EQ(ob_add_request(s, new TestRequest(log, "L1", Kind::LocalAsync)), 0);
    ASSERT_EQ(ob_add_request(s, new TestRequest(log, "R1", Kind::RemoteAsync)), 0);
    ASSERT_EQ(ob_add_request(s, new TestRequest(log, "L2", Kind::LocalAsync, 5)), 0);
    EXPECT_EQ(ob_run_dispatch_loop(s, 1, 1), 5);
    EXPECT_EQ(log.entries(), (Calls{"L1 run", "L2 run"}));
    EXPECT_EQ(queue()->has_requests(OB_QUEUE_ALL), 1);
    EXPECT_EQ(ob_run_dispatch_loop(s, 0, 1), 0);
    EXPECT_EQ(log.entries(), (Calls{"L1 run", "L2 run", "R1 run"}));
}

TEST_F(DispatchTest, LoopEndsOnQuitAndOnTheHandlersExit)
{
    // Each case posts three messages and expects the loop to end on the second: once because it is
    // WM_QUIT, once because the handler is told to exit on that id.
    struct Case {
        UINT last;
        UINT exit_on;
    } cases[] = {{WM_QUIT, 0}, {WM_APP + 7, WM_APP + 7}};
    for (const Case& c : cases) {
        RecordingHandler h;
        h.exit_on = c.exit_on;
        ob_set_windows_dispatch_handler(s, &h);
        post(WM_APP + 1);
        post(c.last);
        post(WM_APP + 3);
        DWORD owner = GetCurrentThreadId();
        Watchdog dog([owner] { PostThreadMessageA(owner, WM_NULL, 0, 0); });  // wakes the pump's deadline
        EXPECT_EQ(ob_run_dispatch_loop(s, 0, 0), 0);
        EXPECT_EQ(h.calls, (Calls{"attach", message(WM_APP + 1), message(c.last)}));
        // The handler lives only for this pass, so it is detached first. The third message was
        // never reached and is drained, or the next case would start with it.
        ob_set_windows_dispatch_handler(s, nullptr);
        drain_messages();
    }
}

TEST_F(DispatchTest, LoopEndsOnShutdownAndOnAFailingStep)
{
    // A failing request ends the loop with its result; what follows stays queued.
    ASSERT_EQ(ob_add_request(s, new TestRequest(log, "F", Kind::LocalAsync, OB_E_NO_REPLY)), 0);
    // Queued behind the failing request, it must not run in the first loop. The log at the end
    // shows it run by the second loop, before the stop request.
    ASSERT_EQ(ob_add_request(s, new TestRequest(log, "next", Kind::LocalAsync)), 0);
    EXPECT_EQ(ob_run_dispatch_loop(s, 0, 0), OB_E_NO_REPLY);
    EXPECT_EQ(log.entries(), (Calls{"F run"}));

    // The loop waits when idle, and the shutdown of the queue ends the wait.
    auto* stop = new TestRequest(log, "stop", Kind::LocalAsync);
    stop->body = [](obthis* session) { return ob_deactivate_session(session, 0); };
    ASSERT_EQ(ob_add_request(s, stop), 0);
    ob_set_windows_dispatch_handler(s, &handler);
    DWORD owner = GetCurrentThreadId();
    // If the shutdown failed to end the loop, this WM_QUIT would, so the test fails on dog.fired
    // instead of hanging.
    Watchdog dog([owner] { PostThreadMessageA(owner, WM_QUIT, 0, 0); });
    EXPECT_EQ(ob_run_dispatch_loop(s, 0, 0), 0);
    EXPECT_FALSE(dog.fired) << "the shutdown ended the loop's wait";
    EXPECT_EQ(log.entries(), (Calls{"F run", "next run", "stop run"}));
}

TEST_F(DispatchTest, LoopServesRequestsFromOtherThreadsWhileWaiting)
{
    ob_set_windows_dispatch_handler(s, &handler);
    // Set by the first request from inside the loop, so the sender can't add anything before the
    // loop is running.
    HANDLE started = CreateEventA(nullptr, TRUE, FALSE, nullptr);
    auto* stop = new TestRequest(log, "stop", Kind::RemoteAsync);
    stop->body = [](obthis* session) { return ob_deactivate_session(session, 0); };
    Thread sender([&] {
        WaitForSingleObject(started, kBound);
        Sleep(50);  // let the loop reach its wait
        EXPECT_EQ(ob_add_request(s, new TestRequest(log, "L", Kind::LocalAsync)), 0);
        EXPECT_EQ(ob_add_request(s, stop), 0);
    });
    auto* first = new TestRequest(log, "first", Kind::LocalAsync);
    first->body = [started](obthis*) { return SetEvent(started) ? 0 : 1; };
    ASSERT_EQ(ob_add_request(s, first), 0);
    DWORD owner = GetCurrentThreadId();
    Watchdog dog([owner] { PostThreadMessageA(owner, WM_QUIT, 0, 0); });
    // Mode 0 serves both kinds here: the local request and the remote stop arrive from the other
    // thread, and the stop shuts the session's queue down, which ends the loop.
    EXPECT_EQ(ob_run_dispatch_loop(s, 0, 0), 0);
    EXPECT_FALSE(dog.fired);
    EXPECT_EQ(log.entries(), (Calls{"first run", "L run", "stop run"}));
    // The stop request is added after the sender's wait on this handle, so once it has run nobody
    // waits on the handle any more.
    CloseHandle(started);
}

TEST_F(DispatchTest, TimedCollectionRunsAfterRequestsAtCallDepthZero)
{
    // A collection records its time; the time limit keeps a second one from running.
    s.get()->gc_last_time = 0;
    ASSERT_EQ(ob_add_request(s, new TestRequest(log, "top", Kind::LocalAsync)), 0);
    EXPECT_EQ(ob_run_dispatch_loop(s, 0, 1), 0);
    const unsigned long collected = s.get()->gc_last_time;
    // The time was zeroed before the run, so a value other than 0 proves that a collection took
    // place.
    EXPECT_NE(collected, 0u);
    s.get()->gc_last_time = 0;
    // The depth is set by hand to imitate a nested call, and goes back to 0 before the last part,
    // which must be stopped by the time limit alone.
    s.get()->call_depth = 1;  // a request served inside a running call
    ASSERT_EQ(ob_add_request(s, new TestRequest(log, "nested", Kind::LocalAsync)), 0);
    EXPECT_EQ(ob_run_dispatch_loop(s, 0, 1), 0);
    s.get()->call_depth = 0;
    EXPECT_EQ(s.get()->gc_last_time, 0u) << "none inside a running call";
    s.get()->gc_last_time = collected;
    s.get()->gc_time_limit = 60000;
    ASSERT_EQ(ob_add_request(s, new TestRequest(log, "soon", Kind::LocalAsync)), 0);
    EXPECT_EQ(ob_run_dispatch_loop(s, 0, 1), 0);
    EXPECT_EQ(s.get()->gc_last_time, collected) << "the timed collection, not a forced one";
}

class WaitTest : public DispatchTest {
protected:
    // The sequence number that ties a reply to its pending call. The call must be pushed before
    // the reply is added, since a reply without a matching call is refused.
    static constexpr long kCall = 4711;
    // Ends a stuck wait from the watchdog.
    void rescue_with_cancel() { ob_queue_cancel_pending_calls(s); }
};

TEST_F(WaitTest, ReplyEndsTheWaitButMessagesAndAsyncRequestsDoNot)
{
    ASSERT_EQ(ob_queue_push_pending_call(s, kCall), 0);
    DWORD owner = GetCurrentThreadId();
    Held reply(log, "reply", Kind::Reply);
    reply->set_sequence_number(kCall);
    // The callee sends a message, then an asynchronous request, then the reply. Only the reply may
    // end the wait, and the other two must still be there afterwards.
    Thread callee([&] {
        Sleep(50);
        EXPECT_TRUE(PostThreadMessageA(owner, WM_APP + 5, 0, 0));
        EXPECT_EQ(ob_add_request(s, new TestRequest(log, "L", Kind::LocalAsync)), 0);
        Sleep(100);  // the wait would have ended here if either woke it for good
        EXPECT_EQ(ob_add_request(s, reply.get()), 0);
    });
    Watchdog dog([this] { rescue_with_cancel(); });
    OB_REQUEST* got = nullptr;
    EXPECT_EQ(ob_wait_for_reply(s, &got), 0);
    // The wait hands out the same request object that was added, along with a reference that the
    // caller releases.
    EXPECT_EQ(got, reply.get());
    if (got)
        got->Release();
    EXPECT_TRUE(log.entries().empty()) << "the asynchronous request waits for the loop";
    MSG msg;
    ASSERT_TRUE(PeekMessageA(&msg, nullptr, WM_APP + 5, WM_APP + 5, PM_REMOVE)) << "the message is still queued";
    EXPECT_EQ(queue()->has_requests(OB_QUEUE_LOCAL), 1);
}

TEST_F(WaitTest, CancellingPendingCallsEndsTheWait)
{
    ASSERT_EQ(ob_queue_push_pending_call(s, kCall), 0);
    Held reply(log, "reply", Kind::Reply);
    reply->set_sequence_number(kCall);
    Thread canceller([&] {
        Sleep(50);
        ob_queue_cancel_pending_calls(s);
    });
    // Rescues a stuck wait with the reply itself. The wait would then answer 0 instead of
    // OB_E_CANCELLED, so the test still fails.
    Watchdog dog([&] { ob_add_request(s, reply.get()); });
    // Starts as a non-null value, so the null found afterwards shows that the failed wait cleared
    // it.
    OB_REQUEST* got = reinterpret_cast<OB_REQUEST*>(1);
    EXPECT_EQ(ob_wait_for_reply(s, &got), OB_E_CANCELLED);
    EXPECT_EQ(got, nullptr);
}

// A target that never answers: the wait gives the call up after the reply time-out, a reply that
// comes later finds no call, and the next call waits for its own reply again.
TEST_F(WaitTest, AReplyThatNeverComesEndsTheWaitAfterTheTimeOut)
{
    // The time-out is set without naming a session and would carry over to later tests, so the
    // previous value is kept and put back at the end.
    const long previous = ob_set_reply_timeout(100);
    EXPECT_EQ(previous, OB_DEFAULT_REPLY_TIMEOUT);
    ASSERT_EQ(ob_queue_push_pending_call(s, kCall), 0);
    Held late(log, "late", Kind::Reply);
    late->set_sequence_number(kCall);
    Watchdog dog([&] { ob_add_request(s, late.get()); });
    OB_REQUEST* got = reinterpret_cast<OB_REQUEST*>(1);
    EXPECT_EQ(ob_wait_for_reply(s, &got), OB_E_CANCELLED);
    EXPECT_EQ(got, nullptr);
    EXPECT_EQ(ob_add_request(s, late.get()), OB_E_REPLY_UNMATCHED) << "the given-up call is gone";

    // A new number, 4712, keeps this call apart from the one given up. Its reply is queued before
    // the wait begins, so the wait finds it at once and the short time-out plays no part.
    ASSERT_EQ(ob_queue_push_pending_call(s, kCall + 1), 0);
    Held reply(log, "reply", Kind::Reply);
    reply->set_sequence_number(kCall + 1);
    ASSERT_EQ(ob_add_request(s, reply.get()), 0);
    EXPECT_EQ(ob_wait_for_reply(s, &got), 0);
    EXPECT_EQ(got, reply.get());
    if (got)
        got->Release();
    EXPECT_EQ(ob_set_reply_timeout(0), 100) << "0 restores the default";
    EXPECT_EQ(ob_set_reply_timeout(previous), OB_DEFAULT_REPLY_TIMEOUT);
}

TEST_F(WaitTest, NestedCallBackRunsDuringTheWait)
{
    // The outgoing call carries the queue's current reply address; the callee calls back with
    // it and replies only after the call-back ran, as a call that calls back does.
    ASSERT_EQ(ob_queue_push_pending_call(s, kCall), 0);
    // The reply address marks the call-back as belonging to the call being waited for. This is
    // what lets a synchronous request run inside the wait, while an asynchronous one stays queued.
    QWIID address;
    ASSERT_EQ(ob_queue_get_reply_address(s, &address), 0);
    HANDLE called_back = CreateEventA(nullptr, TRUE, FALSE, nullptr);
    Held callback(log, "callback", Kind::Sync), reply(log, "reply", Kind::Reply);
    callback->set_reply_address(&address);
    callback->body = [called_back](obthis*) { return SetEvent(called_back) ? 0 : 1; };
    reply->set_sequence_number(kCall);
    bool in_time = false;
    // The reply is sent even when the call-back did not run within kBound, so a failure ends the
    // wait and shows up in in_time. No watchdog is needed.
    Thread callee([&] {
        EXPECT_EQ(ob_add_request(s, callback.get()), 0);
        in_time = WaitForSingleObject(called_back, kBound) == WAIT_OBJECT_0;
        EXPECT_EQ(ob_add_request(s, reply.get()), 0);
    });
    OB_REQUEST* got = nullptr;
    EXPECT_EQ(ob_wait_for_reply(s, &got), 0);
    EXPECT_EQ(got, reply.get());
    if (got)
        got->Release();
    // in_time belongs to the callee until it has ended, and the event it waits on is closed below.
    ASSERT_TRUE(callee.join());
    EXPECT_TRUE(in_time) << "the call-back waited for the wait to end: a deadlock";
    EXPECT_EQ(callback->ran_on, GetCurrentThreadId());
    CloseHandle(called_back);
}

}  // namespace

namespace {

using namespace sesstest;

// Returning TRUE goes on to the next window and FALSE stops at the first match. Both class and
// title must agree, and out carries the address of the HWND to fill, which stays null without a
// match.
BOOL CALLBACK find_notify_window(HWND window, LPARAM out)
{
    char name[64] = "", title[64] = "";
    GetClassNameA(window, name, sizeof name);
    GetWindowTextA(window, title, sizeof title);
    if (strcmp(name, OB_NOTIFY_CLASS) != 0 || strcmp(title, OB_NOTIFY_TITLE) != 0)
        return TRUE;
    *reinterpret_cast<HWND*>(out) = window;
    return FALSE;
}

// The notify window of this thread (other test programs may have one of their own).
HWND thread_notify_window()
{
    HWND found = nullptr;
    EnumThreadWindows(GetCurrentThreadId(), find_notify_window, reinterpret_cast<LPARAM>(&found));
    return found;
}

TEST(NotifyWindow, HostsOwnMessageLoopServesQueuedRequests)
{
    Log log;
    qwt::TestSession s;
    own(s);
    drain_messages();
    ASSERT_EQ(ob_set_external_message_loop(s, 1), 0);
    HWND window = thread_notify_window();
    ASSERT_NE(window, nullptr);
    EXPECT_FALSE(IsWindowVisible(window));

    // Manual reset matters: MsgWaitForMultipleObjects below also waits on this event and would
    // consume an auto-reset one, leaving the loop's own check to run until the deadline.
    HANDLE done = CreateEventA(nullptr, TRUE, FALSE, nullptr);
    auto* request = new TestRequest(log, "L", Kind::LocalAsync);
    DWORD ran_on = 0;
    request->body = [done, &ran_on](obthis*) {
        ran_on = GetCurrentThreadId();
        SetEvent(done);
        return 0L;
    };
    Thread sender([&] { EXPECT_EQ(ob_add_request(s, request), 0); });
    // The sender is finished before any message is pumped, so the request is already queued and
    // only the dispatched messages can get it run on this thread.
    ASSERT_TRUE(sender.join());
    // The host's own loop: nothing of the runtime is called, only messages are dispatched.
    DWORD deadline = GetTickCount() + kBound;
    // Ends once the request has run or kBound has passed. The signed difference stays right when
    // the tick count wraps.
    while (WaitForSingleObject(done, 0) != WAIT_OBJECT_0 && static_cast<LONG>(GetTickCount() - deadline) < 0) {
        MSG msg;
        if (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE))
            DispatchMessageA(&msg);
        else
            MsgWaitForMultipleObjects(1, &done, FALSE, 50, QS_ALLINPUT);
    }
    EXPECT_EQ(log.entries(), (std::vector<std::string>{"L run"}));
    EXPECT_EQ(ran_on, GetCurrentThreadId());
    // The refusal must leave the window in place, since the owner's own call below is the one
    // expected to destroy it.
    Thread foreign([&] { EXPECT_EQ(ob_set_external_message_loop(s, 0), OB_E_FAIL) << "owner thread only"; });
    ASSERT_TRUE(foreign.join());
    EXPECT_EQ(ob_set_external_message_loop(s, 0), 0);
    EXPECT_FALSE(IsWindow(window));
    CloseHandle(done);
}

}  // namespace
