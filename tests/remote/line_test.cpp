// Message lines of the service-manager interface: the driver table, connections over the "Local"
// driver and over the in-process pair with its listener, replies and error replies, and requests
// whose header or payload is malformed.
#include <windows.h>

#include <cstring>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "remote/remote.h"
#include "remote/smi_transport.h"
#include "tests/support/process_threads.h"

namespace {

constexpr int kEchoId = 7;
constexpr long kEchoFailure = 13;  // a request asking the echo service to fail
constexpr long kEchoHangUp = 7777;  // a request that the echo service answers by closing its line

// Answers a request holding a long n with a reply holding n + 1; a request of kEchoFailure fails
// with E07, and so does a payload too short for its long. Server-side instances keep their
// connection alive until the line is closed.
class EchoService : public SMI_SERVICE {
public:
    explicit EchoService(SMI_CONNECTION* connection, bool keep) : connection_(connection), keep_(keep)
    {
        if (keep_)
            connection_->AddRef();
    }
    long QueryInterface(const void*, void**) override { return SMI_E_NOINTERFACE; }
    unsigned long AddRef() override { return static_cast<unsigned long>(InterlockedIncrement(&refs_)); }
    unsigned long Release() override
    {
        const long n = InterlockedDecrement(&refs_);
        if (n == 0)
            delete this;
        return static_cast<unsigned long>(n);
    }
    long ProcessRequest(SMI_MESSAGE* request) override
    {
        DataIter* body = nullptr;
        request->GetBodyIterator(&body);
        long n = 0;
        const long rc = body->GetLong(&n);
        body->Release();
        if (rc == 0 && n == kEchoHangUp)
            return connection_->Disconnect();
        if (rc != 0 || n == kEchoFailure) {
            connection_->SetError(SMI_E_MESSAGE_FORMAT, static_cast<unsigned long>(rc), 0x31);
            return SMI_E_MESSAGE_FORMAT;
        }
        unsigned long sequence = 0;
        request->GetSequenceNumber(&sequence);
        SMI_MESSAGE* reply = nullptr;
        connection_->CreateMessage(&reply);
        reply->InitReply(kEchoId, 0, sequence, 0);
        reply->AddULong(static_cast<unsigned long>(n + 1));
        connection_->Send(reply, 0);
        reply->Release();
        return 0;
    }
    long ConnectionLost(int) override { return Let(); }
    long Notify(long reason) override
    {
        // A service that closes its line when told to, as the session service does.
        if (reason == 0 && close_on_notify)
            connection_->Disconnect();
        return Let();
    }
    bool close_on_notify = false;
    int IdleExpired(long) override { return 1; }
    long SetTrace(SMI_TRACE*) override { return 0; }

private:
    long Let()
    {
        if (keep_) {
            keep_ = false;
            connection_->Release();
        }
        return 0;
    }
    volatile long refs_ = 1;
    SMI_CONNECTION* connection_;
    bool keep_;
};

// Registered by a test on its stack: it takes itself out of the manager's table when it goes, also
// when the test ends early, so that no later connection is made through a factory that is gone.
class EchoFactory : public SMI_SERVICE_FACTORY {
public:
    ~EchoFactory();
    long QueryInterface(const void*, void**) override { return SMI_E_NOINTERFACE; }
    unsigned long AddRef() override { return 1; }
    unsigned long Release() override { return 1; }
    SMI_SERVICE* CreateInstance(SMI_CONNECTION* connection) override
    {
        InterlockedIncrement(&made);
        auto* service = new EchoService(connection, true);
        service->close_on_notify = close_on_notify;
        return service;
    }
    volatile long made = 0;
    bool close_on_notify = false;
};

SMI_SERVICE_MANAGER* manager()
{
    SMI_SERVICE_MANAGER* m = nullptr;
    EXPECT_EQ(0, smi_get_service_manager(&m));
    return m;
}

EchoFactory::~EchoFactory()
{
    SMI_SERVICE_FACTORY* registered = nullptr;
    manager()->GetService(kEchoId, &registered);
    if (registered == this)
        manager()->SetService(kEchoId, nullptr);
}

SMI_CONNECTION* new_connection(const char* driver)
{
    SMI_CONNECTION* c = nullptr;
    manager()->CreateConnection(&c);
    c->SetProperty("__DriverName", driver);
    return c;
}

// Sends a request holding n (or the given payload bytes) and waits for the reply; answers the
// reply's service id and its first long.
struct Answer {
    long rc;
    unsigned char service;
    long value;
    std::string text;
};
Answer call(SMI_CONNECTION* c, long n, const std::vector<unsigned char>* payload = nullptr)
{
    SMI_MESSAGE* request = nullptr;
    c->CreateMessage(&request);
    request->InitRequest(kEchoId, 0);
    if (payload)
        request->AddBytes(payload->data(), static_cast<unsigned long>(payload->size()));
    else
        request->AddULong(static_cast<unsigned long>(n));
    unsigned long sequence = 0;
    request->GetSequenceNumber(&sequence);
    Answer a = {c->Send(request, 1), 0, 0, ""};
    request->Release();
    if (a.rc != 0)
        return a;
    SMI_MESSAGE* reply = nullptr;
    a.rc = c->WaitForReply(sequence, &reply);
    if (a.rc != 0)
        return a;
    reply->GetServiceId(&a.service);
    DataIter* body = nullptr;
    reply->GetBodyIterator(&body);
    body->GetLong(&a.value);
    char* text = nullptr;
    if (a.service == SMI_ERROR_SERVICE_ID && body->GetString(nullptr, nullptr, &text) == 0 && text) {
        a.text = text;
        QwHeap_free(text);
    }
    body->Release();
    reply->Release();
    return a;
}

SMI_CONNECTION_TRANSPORT* QWAPI null_factory(SMI_CONNECTION*) { return nullptr; }

// A transport whose line ends inside its Connect, as a reader that it starts there may find at
// once, and that notes whether it was deleted before its Connect returned.
long g_lost_transports_gone = 0;
bool g_gone_inside_connect = false;
class LostAtConnect final : public SmiConnectionTransportBase {
public:
    ~LostAtConnect() override { ++g_lost_transports_gone; }
    int GetMessageText(int, char*, size_t) override { return 0; }
    long Connect(const SMI_ADDRESS*) override
    {
        const long gone = g_lost_transports_gone;
        sink_->LineLost();
        g_gone_inside_connect = g_lost_transports_gone != gone;
        return 0;
    }
    long SetConnection(SMI_CONNECTION*) override { return 0; }
    long Send(SMI_MESSAGE*) override { return 0; }
    long Disconnect() override { return 0; }
    long WaitForDisconnect() override { return 0; }
};
SMI_CONNECTION_TRANSPORT* QWAPI lost_factory(SMI_CONNECTION*) { return new LostAtConnect; }

}  // namespace

TEST(SmiDrivers, LookupByNameAndItsFailures)
{
    struct Case {
        const char* driver;
        long rc;
        const char* text;
    };
    const Case cases[] = {
        {"Nope", SMI_E_UNSUPPORTED_DRIVER, "Distributed Service Error: E19 Unsupported driver name, 'Nope'. (8A9)"},
        {nullptr, SMI_E_UNSUPPORTED_DRIVER, "Distributed Service Error: E19 Unsupported driver name, ''. (8AF)"},
        {"Ipx@qw_no_such_driver.dll", SMI_E_UNSUPPORTED_DRIVER,
         "Distributed Service Error: E19 Unsupported driver name, 'Ipx@qw_no_such_driver.dll'. (8A9)"},
        {"local", 0, nullptr},
    };
    for (const Case& c : cases) {
        SMI_CONNECTION* connection = new_connection(c.driver);
        EXPECT_EQ(c.rc, connection->Connect()) << (c.driver ? c.driver : "null");
        if (c.text) {
            EXPECT_STREQ(c.text, connection->GetErrorText());
        }
        connection->Release();
    }
    SMI_LISTENER* listener = nullptr;
    manager()->CreateListener(&listener);
    listener->SetProperty("__DriverName", "Local");
    EXPECT_EQ(SMI_E_UNSUPPORTED_LISTENER, listener->StartListening(0));
    EXPECT_STREQ("Distributed Service Error: E19 Unsupported driver name, 'Local'. (8D0)", listener->GetErrorText());
    manager()->RemoveListener(listener);

    // A name of this round: the manager keeps its drivers for the process (rounds of
    // --gtest_repeat find the earlier ones).
    static int round = 0;
    const std::string name = "QwNull" + std::to_string(++round);
    std::string lower = name;
    CharLowerBuffA(lower.data(), static_cast<DWORD>(lower.size()));
    EXPECT_EQ(0, manager()->RegisterDriver(name.c_str(), null_factory, nullptr));
    EXPECT_EQ(SMI_S_DRIVER_REPLACED, manager()->RegisterDriver(lower.c_str(), null_factory, nullptr));
    SMI_CONNECTION* connection = new_connection(name.c_str());
    EXPECT_EQ(SMI_E_FAIL, connection->Connect());
    connection->Release();
}

// A line that ends while its transport connects: the transport lives until its Connect returned,
// and goes with the line after that.
TEST(SmiConnection, ALineLostWhileItConnectsKeepsItsTransportUntilConnectReturns)
{
    manager()->RegisterDriver("QwLostAtConnect", lost_factory, nullptr);
    const long gone = g_lost_transports_gone;
    g_gone_inside_connect = true;
    SMI_CONNECTION* connection = new_connection("QwLostAtConnect");
    connection->Connect();
    EXPECT_FALSE(g_gone_inside_connect);
    EXPECT_EQ(gone + 1, g_lost_transports_gone) << "the lost line's transport went";
    connection->Release();
}

TEST(SmiConnection, LocalRequestsRepliesAndErrorReplies)
{
    SMI_CONNECTION* c = new_connection("Local");
    auto* echo = new EchoService(c, false);
    c->SetService(kEchoId, echo);
    echo->Release();
    ASSERT_EQ(0, c->Connect());

    Answer a = call(c, 41);
    EXPECT_EQ(0, a.rc);
    EXPECT_EQ(kEchoId, a.service);
    EXPECT_EQ(42, a.value);

    // A failed request comes back as the error reply: service 255, the code and the text.
    a = call(c, kEchoFailure);
    EXPECT_EQ(0, a.rc);
    EXPECT_EQ(SMI_ERROR_SERVICE_ID, a.service);
    EXPECT_EQ(SMI_E_MESSAGE_FORMAT, a.value);
    EXPECT_EQ("Distributed Service Error: E07 Error in message format. MinorCode(00000000). (31)", a.text);

    // A payload too short for its value: the same, with the reader's code.
    const std::vector<unsigned char> short_payload = {0x00, 0x01};
    a = call(c, 0, &short_payload);
    EXPECT_EQ(SMI_ERROR_SERVICE_ID, a.service);
    EXPECT_EQ("Distributed Service Error: E07 Error in message format. MinorCode(80042801). (31)", a.text);

    // Requests on a connection that is no longer active are refused.
    c->Deactivate();
    a = call(c, 1);
    EXPECT_EQ(SMI_ERROR_SERVICE_ID, a.service);
    EXPECT_EQ(SMI_E_SERVER_SHUTTING_DOWN, a.value);
    c->Release();
}

TEST(SmiConnection, UnconnectedSendAndWaitingForNothing)
{
    SMI_CONNECTION* c = new_connection("Local");
    EXPECT_EQ(SMI_E_NOT_CONNECTED, call(c, 1).rc);
    EXPECT_EQ(57, c->GetErrorNumber());
    SMI_MESSAGE* reply = reinterpret_cast<SMI_MESSAGE*>(1);
    EXPECT_EQ(SMI_E_FAIL, c->WaitForReply(12345, &reply));  // nobody expects it: no endless wait
    EXPECT_EQ(nullptr, reply);
    c->Release();
}

TEST(SmiReplyQueue, MoreRepliesAndNestedCalls)
{
    auto* q = new SMI_REPLY_QUEUE;
    q->AddRef();
    auto make = [](unsigned long sequence, int more) {
        auto* m = new SMI_MESSAGE;
        m->InitReply(1, 0, sequence, more);
        return m;
    };
    SMI_MESSAGE* first = make(5, 1);
    SMI_MESSAGE* second = make(5, 0);
    q->Expect(5);
    EXPECT_EQ(0, q->Post(5, 1, first));
    EXPECT_EQ(0, q->Post(5, 0, second));
    EXPECT_EQ(SMI_S_NO_WAITER, q->Post(6, 0, second));
    SMI_MESSAGE* got = nullptr;
    EXPECT_EQ(0, q->Wait(5, &got));
    EXPECT_EQ(first, got);
    got->Release();
    EXPECT_EQ(0, q->Wait(5, &got));
    EXPECT_EQ(second, got);
    got->Release();
    EXPECT_EQ(SMI_E_FAIL, q->Wait(5, &got));  // the waiter is gone after the last reply

    // The outer call's reply arrives first, but the nested (inner) call completes first.
    q->Expect(10);
    q->Expect(11);
    q->Post(10, 0, first);
    q->Post(11, 0, second);
    EXPECT_EQ(0, q->Wait(11, &got));
    EXPECT_EQ(second, got);
    got->Release();
    EXPECT_EQ(0, q->Wait(10, &got));
    EXPECT_EQ(first, got);
    got->Release();

    // A lost line wakes the waiter without a reply.
    q->Expect(20);
    q->CancelAll();
    EXPECT_EQ(SMI_E_FAIL, q->Wait(20, &got));
    EXPECT_EQ(nullptr, got);
    first->Release();
    second->Release();
    q->Release();
}

// Waiters on threads of their own (as a proxy's reply waits): each wakes for its own reply, the
// outer one only once the inner one is done, although its reply came first.
TEST(SmiReplyQueue, WaitersOnSeveralThreadsEachGetTheirReply)
{
    auto* q = new SMI_REPLY_QUEUE;
    q->AddRef();
    struct Waiting {
        SMI_REPLY_QUEUE* q;
        unsigned long sequence;
        SMI_MESSAGE* got = nullptr;
        long rc = 1;
        HANDLE thread = nullptr;
        static DWORD WINAPI Run(void* self)
        {
            auto* w = static_cast<Waiting*>(self);
            w->rc = w->q->Wait(w->sequence, &w->got);
            return 0;
        }
        void Start() { thread = CreateThread(nullptr, 0, Run, this, 0, nullptr); }
        bool Ended(DWORD ms) { return WaitForSingleObject(thread, ms) == WAIT_OBJECT_0; }
    };
    auto make = [](unsigned long sequence) {
        auto* m = new SMI_MESSAGE;
        m->InitReply(1, 0, sequence, 0);
        return m;
    };
    SMI_MESSAGE* outer_reply = make(30);
    SMI_MESSAGE* inner_reply = make(31);
    Waiting outer{q, 30}, inner{q, 31};
    q->Expect(30);
    q->Expect(31);
    outer.Start();
    inner.Start();
    Sleep(50);  // both asleep
    q->Post(30, 0, outer_reply);
    EXPECT_FALSE(outer.Ended(200)) << "the inner call is not done";
    q->Post(31, 0, inner_reply);
    ASSERT_TRUE(inner.Ended(5000));
    ASSERT_TRUE(outer.Ended(5000));
    EXPECT_EQ(0, inner.rc);
    EXPECT_EQ(inner_reply, inner.got);
    EXPECT_EQ(0, outer.rc);
    EXPECT_EQ(outer_reply, outer.got);
    for (Waiting* w : {&outer, &inner}) {
        if (w->got)
            w->got->Release();
        CloseHandle(w->thread);
    }
    outer_reply->Release();
    inner_reply->Release();
    q->Release();
}

TEST(SmiInproc, ListenerJoinsClientAndServesRequests)
{
    SMI_CONNECTION* lonely = new_connection("Inproc");
    EXPECT_EQ(SMI_E_SERVER_NOT_FOUND, lonely->Connect());
    EXPECT_STREQ("The server 'Inproc' could not be located.  It is probably not started.", lonely->GetErrorText());
    lonely->Release();

    SMI_CONNECTION* client = new_connection("Loopback");  // made before the service: it has none
    EchoFactory factory;
    manager()->SetService(kEchoId, &factory);
    SMI_LISTENER* listener = nullptr;
    manager()->CreateListener(&listener);
    listener->SetProperty("__DriverName", "Inproc");
    ASSERT_EQ(0, listener->StartListening(0));
    EXPECT_EQ(SMI_E_ALREADY_LISTENING, listener->StartListening(0));

    ASSERT_EQ(0, client->Connect());
    EXPECT_EQ(1, factory.made);
    EXPECT_EQ(1u, listener->ConnectionCount());
    EXPECT_EQ(1u, listener->GetStatistics()->Get(1));
    SMI_SERVICE* none = reinterpret_cast<SMI_SERVICE*>(1);
    client->GetService(kEchoId, &none);
    EXPECT_EQ(nullptr, none);

    Answer a = call(client, 99);
    EXPECT_EQ(0, a.rc);
    EXPECT_EQ(100, a.value);

    // A frame whose header lies is refused by the server, which goes on serving.
    SMI_MESSAGE* bad = new SMI_MESSAGE;
    const unsigned char frame[] = {0x00, 0x0A, 'M', 'I', 'B', 'L', 'O', 'B', 0, 0, 0x00, 0x11, 'S', 'M', 'I'};
    bad->BeginBlockWrite();
    memcpy(bad->GetBlockPointer(sizeof frame), frame, sizeof frame);
    bad->Advance(sizeof frame);
    EXPECT_EQ(0, client->Send(bad, 0));
    bad->Release();
    a = call(client, 1);
    EXPECT_EQ(2, a.value);

    // A megabyte arrives byte for byte.
    const unsigned long big = 1 << 20;
    std::vector<unsigned char> payload(big);
    for (unsigned long i = 0; i < big; ++i)
        payload[i] = static_cast<unsigned char>(i * 7);
    SMI_STATISTICS* sent = client->GetStatistics();
    const unsigned long sent_before = sent->Get(11);
    a = call(client, 0, &payload);
    EXPECT_EQ(kEchoId, a.service);
    EXPECT_EQ(static_cast<long>(payload[0] << 24 | payload[1] << 16 | payload[2] << 8 | payload[3]) + 1, a.value);
    EXPECT_EQ(big + SMI_PAYLOAD_OFFSET, sent->Get(11) - sent_before);

    SMI_CONNECTION* found = nullptr;
    EXPECT_EQ(SMI_E_FAIL, listener->FindConnection(-5, &found));
    EXPECT_EQ(nullptr, found);

    client->Disconnect();
    EXPECT_EQ(SMI_E_NOT_CONNECTED, call(client, 1).rc);
    client->Release();
    listener->StopListening();
    listener->CloseAll();
    EXPECT_EQ(0u, listener->ConnectionCount());
    manager()->RemoveListener(listener);
    manager()->SetService(kEchoId, nullptr);
}

// The server end closes the line instead of answering: the client's connection learns that its
// line is lost, and the caller waiting for the reply wakes without one.
TEST(SmiInproc, AServerThatHangsUpWakesTheCallerWaitingForItsReply)
{
    EchoFactory factory;
    manager()->SetService(kEchoId, &factory);
    SMI_LISTENER* listener = nullptr;
    manager()->CreateListener(&listener);
    listener->SetProperty("__DriverName", "Inproc");
    ASSERT_EQ(0, listener->StartListening(0));
    SMI_CONNECTION* client = new_connection("Inproc");
    ASSERT_EQ(0, client->Connect()) << client->GetErrorText();
    struct Caller {
        SMI_CONNECTION* client;
        Answer answer = {1, 0, 0, ""};
        static DWORD WINAPI Run(void* self)
        {
            auto* c = static_cast<Caller*>(self);
            c->answer = call(c->client, kEchoHangUp);
            return 0;
        }
    } caller{client};
    HANDLE thread = CreateThread(nullptr, 0, Caller::Run, &caller, 0, nullptr);
    ASSERT_EQ(WAIT_OBJECT_0, WaitForSingleObject(thread, 5000)) << "the caller still waits";
    CloseHandle(thread);
    EXPECT_EQ(SMI_E_FAIL, caller.answer.rc);
    EXPECT_EQ(0, client->IsActive()) << "the line is lost";
    EXPECT_EQ(SMI_E_NOT_CONNECTED, call(client, 1).rc);
    client->Release();
    listener->StopListening();
    listener->CloseAll();
    manager()->RemoveListener(listener);
    manager()->SetService(kEchoId, nullptr);
}

// Both ends of an in-process line read on threads of their own; the client's close ends both
// before it returns, whether a reader was idle in its wait or had just served a request.
TEST(SmiInproc, ClosingTheLineEndsBothReaders)
{
    EchoFactory factory;
    manager()->SetService(kEchoId, &factory);
    SMI_LISTENER* listener = nullptr;
    manager()->CreateListener(&listener);
    listener->SetProperty("__DriverName", "Inproc");
    ASSERT_EQ(0, listener->StartListening(0));
    for (bool exchange : {false, true}) {
        SCOPED_TRACE(exchange ? "after an exchange" : "idle");
        SMI_CONNECTION* client = new_connection("Inproc");
        const std::set<DWORD> before = process_threads();
        ASSERT_EQ(0, client->Connect()) << client->GetErrorText();
        EXPECT_EQ(threads_added(before, process_threads()).size(), 2u) << "a reader at each end";
        if (exchange) {
            EXPECT_EQ(8, call(client, 7).value);
        }
        client->Disconnect();
        EXPECT_TRUE(threads_added(before, process_threads()).empty()) << "a reader still runs";
        client->Release();
    }
    listener->StopListening();
    listener->CloseAll();
    manager()->RemoveListener(listener);
    manager()->SetService(kEchoId, nullptr);
}

// A listener started with an idle time-out of five seconds: its sweep's first pass, no sooner than
// ten seconds after the start, closes the line that exchanged nothing and leaves the line that
// sent a request every half second (ten times as often as the time-out, so that a loaded machine's
// slow calls leave it busy). The test waits about eleven seconds.
TEST(SmiInproc, TheIdleSweepClosesAQuietLineAndLeavesABusyOne)
{
    EchoFactory factory;
    factory.close_on_notify = true;
    manager()->SetService(kEchoId, &factory);
    SMI_LISTENER* listener = nullptr;
    manager()->CreateListener(&listener);
    listener->SetProperty("__DriverName", "Inproc");
    const DWORD start = GetTickCount();
    ASSERT_EQ(0, listener->StartListening(5000));
    SMI_CONNECTION* quiet = new_connection("Inproc");
    SMI_CONNECTION* busy = new_connection("Inproc");
    ASSERT_EQ(0, quiet->Connect()) << quiet->GetErrorText();
    ASSERT_EQ(0, busy->Connect()) << busy->GetErrorText();
    ASSERT_EQ(2u, listener->ConnectionCount());
    DWORD closed_after = 0;
    for (long n = 0; GetTickCount() - start < 13000; ++n) {
        const Answer a = call(busy, 1000 + n);
        ASSERT_EQ(1001 + n, a.value) << "the busy line is served: " << a.rc << " " << a.text;
        if (!closed_after && listener->ConnectionCount() == 1)
            closed_after = GetTickCount() - start;
        if (closed_after && GetTickCount() - start > closed_after + 1000)
            break;
        Sleep(500);
    }
    ASSERT_NE(closed_after, 0u) << "the quiet line is still open";
    EXPECT_GE(closed_after, 9900u) << "the first pass comes ten seconds after the start";
    EXPECT_EQ(0, quiet->IsActive()) << "the quiet line's client learned that it is closed";
    EXPECT_EQ(1, busy->IsActive());
    EXPECT_EQ(8, call(busy, 7).value);
    quiet->Release();
    busy->Disconnect();
    busy->Release();
    listener->StopListening();
    listener->CloseAll();
    manager()->RemoveListener(listener);
    manager()->SetService(kEchoId, nullptr);
}

TEST(SmiConnection, RequestFromAUnicodeBuildIsRefusedAndClosesTheLine)
{
    SMI_CONNECTION* c = new_connection("Local");
    auto* echo = new EchoService(c, false);
    c->SetService(kEchoId, echo);
    echo->Release();
    ASSERT_EQ(0, c->Connect());
    SMI_MESSAGE* built = nullptr;
    c->CreateMessage(&built);
    built->InitRequest(kEchoId, 0);
    built->AddULong(1);
    std::vector<unsigned char> bytes(built->Buffer(), built->Buffer() + built->GetSize());
    built->Release();
    bytes[9] = SHMI_FLAG_UNICODE_SENDER;
    SMI_MESSAGE* received = new SMI_MESSAGE;
    received->BeginBlockWrite();
    memcpy(received->GetBlockPointer(static_cast<unsigned long>(bytes.size())), bytes.data(), bytes.size());
    received->Advance(static_cast<unsigned long>(bytes.size()));
    c->ProcessMessage(received);
    received->Release();
    // The error reply went out (Local delivers it to this side, where nobody waits), then the line closed.
    EXPECT_EQ(SMI_E_NOT_CONNECTED, call(c, 1).rc);
    c->Release();
}
