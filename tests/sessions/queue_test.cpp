// The request queue: order and filtering by kind and mode, the owner's synchronous requests,
// replies matched to pending calls, shutdown, cancelling, the traces of the queue.
#include "tests/sessions/fixture.h"
#include "tests/support/pcode_asm.h"

namespace {

using namespace sesstest;

QWIID current_reply(obthis* s)
{
    QWIID id = {};
    EXPECT_EQ(ob_queue_get_reply_address(s, &id), 0);
    return id;
}

// Adds each request from a foreign thread.
void add_from_foreign_thread(obthis* s, const std::vector<TestRequest*>& requests)
{
    Thread t([&] {
        for (TestRequest* r : requests)
            EXPECT_EQ(ob_add_request(s, r), 0);
    });
    ASSERT_TRUE(t.join());
}

// One request of every kind, in an order that is none of the orders they come out in.
std::vector<TestRequest*> every_kind(obthis* s, Log& log)
{
    QWIID nested = current_reply(s), other = {};
    auto* n1 = new TestRequest(log, "N1", Kind::Sync);
    n1->set_reply_address(&nested);
    auto* s1 = new TestRequest(log, "S1", Kind::Sync);
    s1->set_reply_address(&other);
    return {new TestRequest(log, "R1", Kind::RemoteAsync), new TestRequest(log, "L1", Kind::LocalAsync), s1,
            new TestRequest(log, "R2", Kind::RemoteAsync), n1, new TestRequest(log, "L2", Kind::LocalAsync)};
}

// Takes and runs what the mode serves; the names in the order they ran.
std::vector<std::string> take_names(obthis* s, Log& log, long mode)
{
    OB_REQUEST* r = nullptr;
    while (s->request_queue->next_request(mode, &r) == 0 && r) {
        r->execute(s);
        r->Release();
    }
    std::vector<std::string> names;
    for (const std::string& e : log.entries())
        names.push_back(e.substr(0, e.find(' ')));
    return names;
}

class QueueTest : public ::testing::Test {
protected:
    void SetUp() override { own(s); }
    OB_REQUEST_QUEUE* queue() { return s.get()->request_queue; }

    Log log;  // outlives the session, whose end cancels what is left
    qwt::TestSession s;
};

TEST_F(QueueTest, SessionInitMakesTheQueue)
{
    ASSERT_NE(queue(), nullptr);
    EXPECT_EQ(queue()->session(), s.get());
    QWIID zero = {}, reply = current_reply(s);
    EXPECT_EQ(QWUtil_IsEqualQWIID(&reply, &zero), 0) << "the own id is made unique";
}

TEST(Queue, ModesTakeWhatTheyServeInOrder)
{
    struct Case {
        long mode;
        std::vector<std::string> out;
        long left_in_mode0;
    } cases[] = {
        {OB_QUEUE_ALL, {"N1", "S1", "L1", "L2", "R1", "R2"}, 0},
        {OB_QUEUE_LOCAL, {"N1", "L1", "L2"}, 1},
        {OB_QUEUE_NESTED, {"N1"}, 1},
    };
    for (const Case& c : cases) {
        Log log;
        qwt::TestSession s;
        own(s);
        add_from_foreign_thread(s, every_kind(s, log));
        OB_REQUEST_QUEUE* queue = s.get()->request_queue;
        EXPECT_EQ(queue->has_requests(c.mode), 1);
        EXPECT_EQ(take_names(s, log, c.mode), c.out) << "mode " << c.mode;
        EXPECT_EQ(queue->has_requests(c.mode), 0);
        EXPECT_EQ(queue->has_requests(OB_QUEUE_ALL), c.left_in_mode0);
    }
}

TEST_F(QueueTest, OwnersSynchronousRequestRunsAtOnce)
{
    Held r(log, "S", Kind::Sync, 1234);
    QWIID other = {};
    r->set_reply_address(&other);
    EXPECT_EQ(ob_add_request(s, r.get()), 1234);
    EXPECT_EQ(r->ran_on, GetCurrentThreadId());
    EXPECT_EQ(queue()->has_requests(OB_QUEUE_ALL), 0);
}

TEST_F(QueueTest, RepliesMatchPendingCallsBySequence)
{
    ASSERT_EQ(ob_queue_push_pending_call(s, 100), 0);
    ASSERT_EQ(ob_queue_push_pending_call(s, 200), 0);
    Held outer(log, "reply100", Kind::Reply), inner(log, "reply200", Kind::Reply), stray(log, "stray", Kind::Reply);
    outer->set_sequence_number(100);
    inner->set_sequence_number(200);
    stray->set_sequence_number(999);

    EXPECT_EQ(ob_add_request(s, outer.get()), 0);
    EXPECT_EQ(queue()->reply_ready(), 0) << "the innermost call still waits";
    EXPECT_EQ(ob_add_request(s, stray.get()), OB_E_REPLY_UNMATCHED);
    EXPECT_EQ(stray->AddRef(), 2u) << "a refused reply is not stored";
    stray->Release();
    EXPECT_EQ(ob_add_request(s, inner.get()), 0);

    OB_REQUEST* got = nullptr;
    ASSERT_EQ(queue()->take_reply(&got), 0);
    EXPECT_EQ(got, inner.get());
    got->Release();
    ASSERT_EQ(queue()->take_reply(&got), 0);
    EXPECT_EQ(got, outer.get());
    got->Release();
    EXPECT_EQ(queue()->take_reply(&got), OB_E_FAIL) << "nothing pending";
    EXPECT_EQ(ob_add_request(s, inner.get()), OB_E_REPLY_UNMATCHED) << "an empty stack matches nothing";
}

TEST_F(QueueTest, PendingCallsGrowAndCancel)
{
    for (long i = 1; i <= 2 * OB_PENDING_CALL_GROWTH + 1; ++i)
        ASSERT_EQ(ob_queue_push_pending_call(s, i), 0);
    EXPECT_EQ(queue()->reply_ready(), 0);
    EXPECT_EQ(ob_queue_cancel_pending_calls(s), 0);
    EXPECT_EQ(queue()->reply_ready(), 1);
    OB_REQUEST* got = reinterpret_cast<OB_REQUEST*>(1);
    EXPECT_EQ(queue()->take_reply(&got), OB_E_CANCELLED);
    EXPECT_EQ(got, nullptr);
    // A reply that comes after all clears the cancelled mark of its call.
    Held reply(log, "late", Kind::Reply);
    reply->set_sequence_number(2 * OB_PENDING_CALL_GROWTH);
    EXPECT_EQ(ob_add_request(s, reply.get()), 0);
    EXPECT_EQ(queue()->take_reply(&got), 0);
    EXPECT_EQ(got, reply.get());
    got->Release();
}

TEST_F(QueueTest, AfterShutdownEveryAddIsRefused)
{
    ASSERT_EQ(ob_queue_push_pending_call(s, 7), 0);
    EXPECT_EQ(queue()->shut_down(), 0) << "the owner does not wait";
    EXPECT_EQ(queue()->is_shutting_down(), 1);
    EXPECT_EQ(queue()->shut_down(), OB_E_FAIL) << "only once";
    Held local(log, "L", Kind::LocalAsync), reply(log, "R", Kind::Reply);
    reply->set_sequence_number(7);
    EXPECT_EQ(ob_add_request(s, local.get()), OB_E_FAIL);
    EXPECT_EQ(ob_add_request(s, reply.get()), OB_E_FAIL);
    EXPECT_EQ(queue()->reply_ready(), 0);
    EXPECT_EQ(queue()->wait(OB_QUEUE_ALL), 0) << "a wait after shutdown ends at once";
}

TEST_F(QueueTest, CancelAllAndFlushCancelQueuedRequests)
{
    bool freed = false;
    auto* l = new TestRequest(log, "L", Kind::LocalAsync);
    l->freed_ = &freed;
    ASSERT_EQ(ob_add_request(s, l), 0);
    ASSERT_EQ(ob_add_request(s, new TestRequest(log, "R", Kind::RemoteAsync)), 0);
    ob_begin_run(s);
    ob_end_run(s);  // the run's end flushes the queue
    EXPECT_EQ(log.entries(), (std::vector<std::string>{"L cancel", "R cancel"}));
    EXPECT_TRUE(freed) << "the queue's reference was the only one";
    EXPECT_EQ(queue()->has_requests(OB_QUEUE_ALL), 0);
}

TEST_F(QueueTest, QueueTracesItsTraffic)
{
    s.trace({OB_TRACE_SESSIONS});
    add_from_foreign_thread(s, every_kind(s, log));
    take_names(s, log, OB_QUEUE_ALL);
    ASSERT_EQ(ob_queue_push_pending_call(s, 5), 0);
    Held reply(log, "reply", Kind::Reply);
    reply->set_sequence_number(5);
    ob_add_request(s, reply.get());
    queue()->shut_down();
    std::string text = s.trace_text();
    char q[16];
    snprintf(q, sizeof q, "Queue(%08lX)", static_cast<unsigned long>(reinterpret_cast<uintptr_t>(queue())));
    for (const char* line : {" Add NESTED Request: (", " Add SYNC Request: (", " Add Local ASYNC Request: (",
                             " Add Remote ASYNC Request: (", " Returning NESTED request: (",
                             " Returning SYNC request: (", " Returning Local ASYNC request: (",
                             " Returning Remote ASYNC request: (", " Shutting Down..."})
        EXPECT_NE(text.find(std::string(q) + line), std::string::npos) << line;
    char got[80];
    snprintf(got, sizeof got, "%s Got Reply: (%08lX) sequenceNo(5)", q,
             static_cast<unsigned long>(reinterpret_cast<uintptr_t>(reply.get())));
    EXPECT_NE(text.find(got), std::string::npos);
}

}  // namespace
