// Lines that end on a listener of the socket and named-pipe drivers: a client that connects and
// disconnects leaves nothing behind on the server, a peer whose first frame is not ours loses its
// line from the server's side, a pipe client that opens and leaves at once does not stop the pipe
// listener from taking the next one, and one that writes its request and leaves at once is served.
#include <winsock2.h>
#include <windows.h>
#include <malloc.h>

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "foundation/heap.h"
#include "remote/remote.h"
#include "remote/smi_transport.h"

namespace {

// A service whose instances count themselves, so that a connection the listener still holds
// shows as a live instance.
volatile long g_live = 0;
volatile long g_requests = 0;  // requests that reached a service instance

class Counted : public SMI_SERVICE {
public:
    Counted() { InterlockedIncrement(&g_live); }
    ~Counted() { InterlockedDecrement(&g_live); }
    long QueryInterface(const void*, void**) override { return SMI_E_NOINTERFACE; }
    unsigned long AddRef() override { return static_cast<unsigned long>(InterlockedIncrement(&refs_)); }
    unsigned long Release() override
    {
        const long n = InterlockedDecrement(&refs_);
        if (n == 0)
            delete this;
        return static_cast<unsigned long>(n);
    }
    long ProcessRequest(SMI_MESSAGE*) override
    {
        InterlockedIncrement(&g_requests);
        return 0;
    }
    long ConnectionLost(int) override { return 0; }
    long Notify(long) override { return 0; }
    int IdleExpired(long) override { return 1; }
    long SetTrace(SMI_TRACE*) override { return 0; }

private:
    volatile long refs_ = 1;
};

class CountedFactory : public SMI_SERVICE_FACTORY {
public:
    long QueryInterface(const void*, void**) override { return SMI_E_NOINTERFACE; }
    unsigned long AddRef() override { return 1; }
    unsigned long Release() override { return 1; }
    SMI_SERVICE* CreateInstance(SMI_CONNECTION*) override { return new Counted; }
};

SMI_SERVICE_MANAGER* manager()
{
    SMI_SERVICE_MANAGER* m = nullptr;
    smi_get_service_manager(&m);
    return m;
}

// Bytes in use in the heaps where a line's objects live: the C runtime's (new) and QwHeap's. Both
// live as long as the process; the heaps of storage contexts do not (a session's ends with it, on
// its own thread, and walking one that goes meanwhile crashed the walk).
size_t heap_bytes()
{
    size_t used = 0;
    for (HANDLE heap : {reinterpret_cast<HANDLE>(_get_heap_handle()), static_cast<HANDLE>(qw::heap::win32_heap())}) {
        if (!heap || !HeapLock(heap))
            continue;
        PROCESS_HEAP_ENTRY entry = {};
        while (HeapWalk(heap, &entry))
            if (entry.wFlags & PROCESS_HEAP_ENTRY_BUSY)
                used += entry.cbData;
        HeapUnlock(heap);
    }
    return used;
}

// Waits up to five seconds for the listener's lines to end.
bool lines_end(SMI_LISTENER* listener, long live)
{
    for (int i = 0; i < 500; ++i) {
        if (listener->ConnectionCount() == 0 && g_live == live)
            return true;
        Sleep(10);
    }
    return false;
}

// A listener of the driver on a free address, with the counting service on id 9.
class ListenerLines : public testing::TestWithParam<const char*> {
protected:
    void SetUp() override
    {
        // The service instances of an earlier test's lines may still be ending on their readers:
        // each test counts from none (waiting five seconds at most), so that one of them going
        // meanwhile is not taken for a line of its own.
        for (int i = 0; i < 500 && g_live != 0; ++i)
            Sleep(10);
        // Only the counting service: the remote-object session service that other tests of this
        // program leave registered would serve these lines too.
        manager()->GetService(0, &saved_);
        if (saved_)
            saved_->AddRef();
        manager()->SetService(0, nullptr);
        manager()->SetService(9, &factory_);
        manager()->CreateListener(&listener_);
        listener_->SetProperty("__DriverName", GetParam());
        if (winsock()) {
            location_ = "127.0.0.1";
            listener_->SetProperty("__Location", location_.c_str());
            listener_->SetProperty("MaxListeningThreads", "1");
            const unsigned long start = 43000 + (GetCurrentProcessId() * 7 + GetTickCount()) % 2000;
            for (unsigned long port = start; port < start + 50; ++port) {
                service_ = std::to_string(port);
                listener_->SetProperty("__ApplicationName", service_.c_str());
                if (listener_->StartListening(0) == 0)
                    break;
                service_.clear();
            }
        } else {
            service_ = "qwlines" + std::to_string(GetCurrentProcessId()) + "_" + std::to_string(GetTickCount());
            listener_->SetProperty("__ApplicationName", service_.c_str());
            if (listener_->StartListening(0) != 0)
                service_.clear();
        }
        ASSERT_FALSE(service_.empty()) << listener_->GetErrorText();
    }
    void TearDown() override
    {
        listener_->StopListening();
        listener_->CloseAll();
        manager()->RemoveListener(listener_);
        manager()->SetService(9, nullptr);
        manager()->SetService(0, saved_);
        if (saved_)
            saved_->Release();
    }
    bool winsock() const { return std::string(GetParam()) == "Winsock"; }
    // One regular client line: connect, then disconnect.
    void connect_and_leave()
    {
        SMI_CONNECTION* client = nullptr;
        manager()->CreateConnection(&client);
        client->SetProperty("__DriverName", GetParam());
        if (!location_.empty())
            client->SetProperty("__Location", location_.c_str());
        client->SetProperty("__ApplicationName", service_.c_str());
        EXPECT_EQ(0, client->Connect()) << client->GetErrorText();
        client->Disconnect();
        client->Release();
    }

    CountedFactory factory_;
    SMI_SERVICE_FACTORY* saved_ = nullptr;
    SMI_LISTENER* listener_ = nullptr;
    std::string location_, service_;
};

TEST_P(ListenerLines, ConnectAndDisconnectLeaveNothingOnTheServer)
{
    const long live = g_live;
    connect_and_leave();
    ASSERT_TRUE(lines_end(listener_, live))
        << listener_->ConnectionCount() << " lines held, " << g_live - live << " service instances";
    const size_t first = heap_bytes();
    for (int i = 0; i < 100; ++i)
        connect_and_leave();
    ASSERT_TRUE(lines_end(listener_, live))
        << listener_->ConnectionCount() << " lines held, " << g_live - live << " service instances";
    // A held line is several hundred bytes: a hundred of them would show far above this slack.
    const size_t after = heap_bytes();
    EXPECT_LT(after, first + 16 * 1024) << "first " << first << ", after " << after;
}

INSTANTIATE_TEST_SUITE_P(Drivers, ListenerLines, testing::Values("Winsock", "NamedPipes"));

class SocketLines : public ListenerLines {};

TEST_P(SocketLines, AForeignFrameEndsTheLineFromTheServer)
{
    const long live = g_live;
    SOCKET s = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in to = {};
    to.sin_family = AF_INET;
    to.sin_addr.s_addr = inet_addr("127.0.0.1");
    to.sin_port = htons(static_cast<unsigned short>(atoi(service_.c_str())));
    ASSERT_EQ(0, connect(s, reinterpret_cast<sockaddr*>(&to), sizeof to));
    DWORD timeout = 5000;
    setsockopt(s, SOL_SOCKET, SO_RCVTIMEO, reinterpret_cast<const char*>(&timeout), sizeof timeout);
    const char zeros[16] = {};
    ASSERT_EQ(16, send(s, zeros, sizeof zeros, 0));
    char byte = 0;
    EXPECT_EQ(0, recv(s, &byte, 1, 0)) << "the server closes the line: EOF, not a time-out";
    closesocket(s);
    EXPECT_TRUE(lines_end(listener_, live))
        << listener_->ConnectionCount() << " lines held, " << g_live - live << " service instances";
}

INSTANTIATE_TEST_SUITE_P(Drivers, SocketLines, testing::Values("Winsock"));

class PipeLines : public ListenerLines {};

TEST_P(PipeLines, AClientThatOpensAndLeavesAtOnceDoesNotStopTheListener)
{
    const long live = g_live;
    const std::string name = "\\\\.\\PIPE\\" + service_;
    for (int i = 0; i < 20; ++i) {
        HANDLE pipe = CreateFileA(name.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0,
                                  nullptr);
        if (pipe == INVALID_HANDLE_VALUE) {
            // Every instance busy for a moment: the listener makes the next one.
            ASSERT_TRUE(WaitNamedPipeA(name.c_str(), 2000)) << "no instance waits any more, after " << i;
            continue;
        }
        CloseHandle(pipe);
    }
    connect_and_leave();
    EXPECT_TRUE(lines_end(listener_, live))
        << listener_->ConnectionCount() << " lines held, " << g_live - live << " service instances";
}

// Impersonation as Windows answers it (ERROR_CANNOT_IMPERSONATE until the server has read from
// the pipe) and as it fails otherwise. Wine's own call succeeds for every client.
enum class Impersonating { kAfterFirstRead, kNever, kDenied };
Impersonating g_mode;
volatile long g_calls = 0;
BOOL WINAPI impersonate(HANDLE pipe)
{
    const long call = InterlockedIncrement(&g_calls);
    const bool fails = g_mode == Impersonating::kDenied || g_mode == Impersonating::kNever || call == 1;
    if (!fails)
        return ImpersonateNamedPipeClient(pipe);
    SetLastError(g_mode == Impersonating::kDenied ? ERROR_ACCESS_DENIED : ERROR_CANNOT_IMPERSONATE);
    return FALSE;
}

// A server instance that cannot read as its client refuses the line rather than reading as the
// server, except for the line's first read, which Windows never lets it impersonate.
TEST_P(PipeLines, AnInstanceThatCannotReadAsItsClientRefusesTheLine)
{
    struct Case {
        Impersonating mode;
        long delivered;
    };
    for (const Case& c : {Case{Impersonating::kAfterFirstRead, 1}, Case{Impersonating::kNever, 0},
                          Case{Impersonating::kDenied, 0}}) {
        SCOPED_TRACE(static_cast<int>(c.mode));
        const long live = g_live, requests = g_requests;
        g_mode = c.mode;
        g_calls = 0;
        const SmiPipeImpersonation previous = smi_set_pipe_impersonation(impersonate);
        SMI_CONNECTION* client = nullptr;
        manager()->CreateConnection(&client);
        client->SetProperty("__DriverName", GetParam());
        client->SetProperty("__ApplicationName", service_.c_str());
        EXPECT_EQ(0, client->Connect()) << client->GetErrorText();
        SMI_MESSAGE* request = nullptr;
        client->CreateMessage(&request);
        request->InitRequest(9, 0);
        request->AddULong(1);
        client->Send(request, 0);
        request->Release();
        for (int i = 0; i < 300 && g_requests == requests && listener_->ConnectionCount() != 0; ++i)
            Sleep(10);
        Sleep(50);
        EXPECT_EQ(c.delivered, g_requests - requests);
        if (!c.delivered) {
            // The refused line ended from the server's side (the client's end is still open).
            for (int i = 0; i < 300 && listener_->ConnectionCount() != 0; ++i)
                Sleep(10);
            EXPECT_EQ(0u, listener_->ConnectionCount());
        }
        client->Disconnect();
        client->Release();
        EXPECT_TRUE(lines_end(listener_, live));
        smi_set_pipe_impersonation(previous);
    }
}

// A client that writes a request and closes its end before the listener's newest instance waits
// for it (it came between the instance's making and its wait): the request is still served. Each
// round starts a listener of its own, so that the client meets a first instance just made.
TEST_P(PipeLines, AClientThatWritesAndLeavesAtOnceIsServed)
{
    SMI_CONNECTION* writer = nullptr;
    manager()->CreateConnection(&writer);
    SMI_MESSAGE* request = nullptr;
    writer->CreateMessage(&request);
    request->InitRequest(9, 0);
    const unsigned long header[6] = {request->GetSize(), 1, 0, 0, 0, 0};
    for (int round = 0; round < 10; ++round) {
        listener_->StopListening();
        listener_->CloseAll();
        manager()->RemoveListener(listener_);
        manager()->CreateListener(&listener_);
        listener_->SetProperty("__DriverName", GetParam());
        const std::string service = service_ + "_" + std::to_string(round);
        listener_->SetProperty("__ApplicationName", service.c_str());
        ASSERT_EQ(0, listener_->StartListening(0)) << listener_->GetErrorText();
        const long served = g_requests;
        const std::string name = "\\\\.\\PIPE\\" + service;
        HANDLE pipe = CreateFileA(name.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, nullptr);
        ASSERT_NE(INVALID_HANDLE_VALUE, pipe) << GetLastError();
        DWORD mode = PIPE_READMODE_MESSAGE, put = 0;
        SetNamedPipeHandleState(pipe, &mode, nullptr, nullptr);
        ASSERT_TRUE(WriteFile(pipe, header, sizeof header, &put, nullptr));
        ASSERT_TRUE(WriteFile(pipe, request->Buffer(), request->GetSize(), &put, nullptr));
        CloseHandle(pipe);
        for (int i = 0; i < 500 && g_requests == served; ++i)
            Sleep(10);
        ASSERT_EQ(served + 1, g_requests) << "round " << round << ": the request was dropped";
    }
    request->Release();
    writer->Release();
}

INSTANTIATE_TEST_SUITE_P(Drivers, PipeLines, testing::Values("NamedPipes"));

// A sink of the pipe driver's own listener whose Accept waits for the test's event (or not at
// all) and refuses the line; it counts the accepts that ran while its owner thought it free.
class HeldSink : public SMI_ACCEPT_SINK {
public:
    explicit HeldSink(bool hold) : SMI_ACCEPT_SINK(nullptr), release_(CreateEventA(nullptr, TRUE, !hold, nullptr)) {}
    ~HeldSink() override { CloseHandle(release_); }
    int Accept(SMI_CONNECTION_TRANSPORT*) override
    {
        if (!in_use)
            InterlockedIncrement(&late);
        InterlockedIncrement(&entered);
        WaitForSingleObject(release_, 10000);
        if (!in_use)
            InterlockedIncrement(&late);
        InterlockedIncrement(&returned);
        return 0;
    }
    void Release() { SetEvent(release_); }

    volatile long in_use = 1;  // cleared by the owner once the listener stopped
    volatile long entered = 0, returned = 0, late = 0;

private:
    HANDLE release_;
};

struct PipeListener {
    explicit PipeListener(SMI_ACCEPT_SINK* sink, const std::string& name)
    {
        manager()->CreateListener(&owner);
        transport = GetListener_NPdriv(owner);
        transport->SetAcceptSink(sink);
        const SMI_ADDRESS address = {sizeof(SMI_ADDRESS), nullptr, name.c_str()};
        transport->Listen(&address);
    }
    ~PipeListener()
    {
        transport->Release();
        manager()->RemoveListener(owner);
    }
    SMI_LISTENER* owner = nullptr;
    SMI_LISTENER_TRANSPORT* transport = nullptr;
};

HANDLE open_pipe(const std::string& name)
{
    const std::string path = "\\\\.\\PIPE\\" + name;
    for (int i = 0; i < 200; ++i) {
        HANDLE pipe = CreateFileA(path.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, nullptr);
        if (pipe != INVALID_HANDLE_VALUE)
            return pipe;
        WaitNamedPipeA(path.c_str(), 50);
    }
    return INVALID_HANDLE_VALUE;
}

DWORD WINAPI stop_listening(void* listener)
{
    static_cast<SMI_LISTENER_TRANSPORT*>(listener)->StopListening();
    return 0;
}

// StopListening returns only once an accept under way has left the sink; the owner may then free
// it. A stop from within the sink's own Accept does not wait for itself.
TEST(SmiNamedPipes, StoppingWaitsForTheAcceptUnderWay)
{
    const std::string name = "qwstop" + std::to_string(GetCurrentProcessId()) + "_" + std::to_string(GetTickCount());
    HeldSink sink(true);
    {
        PipeListener listener(&sink, name);
        HANDLE client = open_pipe(name);
        ASSERT_NE(INVALID_HANDLE_VALUE, client);
        for (int i = 0; i < 500 && !sink.entered; ++i)
            Sleep(10);
        ASSERT_EQ(1, sink.entered);
        HANDLE stopper = CreateThread(nullptr, 0, stop_listening, listener.transport, 0, nullptr);
        EXPECT_EQ(static_cast<DWORD>(WAIT_TIMEOUT), WaitForSingleObject(stopper, 300)) << "returned with the sink in use";
        sink.Release();
        EXPECT_EQ(static_cast<DWORD>(WAIT_OBJECT_0), WaitForSingleObject(stopper, 5000));
        EXPECT_EQ(1, sink.returned);
        CloseHandle(stopper);
        CloseHandle(client);
        EXPECT_EQ(0, listener.transport->StopListening()) << "a second stop returns at once";
    }

    // 200 rounds, a client connecting at each stop: no accept runs after its stop returned.
    std::vector<HeldSink*> sinks;
    for (int round = 0; round < 200; ++round) {
        auto* round_sink = new HeldSink(false);
        sinks.push_back(round_sink);
        const std::string round_name = name + "_" + std::to_string(round);
        PipeListener listener(round_sink, round_name);
        HANDLE client = open_pipe(round_name);
        listener.transport->StopListening();
        round_sink->in_use = 0;
        if (client != INVALID_HANDLE_VALUE)
            CloseHandle(client);
    }
    Sleep(200);
    long late = 0;
    for (HeldSink* s : sinks) {
        late += s->late;
        delete s;
    }
    EXPECT_EQ(0, late);
    // Every instance of the last round ended with its pipe.
    EXPECT_FALSE(WaitNamedPipeA(("\\\\.\\PIPE\\" + name + "_199").c_str(), 100));
}

}  // namespace
