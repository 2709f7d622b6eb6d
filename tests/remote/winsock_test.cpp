// The socket driver on loopback: a listener bound to 127.0.0.1 in this process, a client
// connection calling its echo service, and raw peers that send frames whose lengths lie.
#include <winsock2.h>
#include <windows.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "remote/remote.h"
#include "remote/smi_winsock.h"
#include "tests/support/process_threads.h"
#include "tests/support/loopback_socket.h"
#include "tests/support/smi_service.h"

namespace {

class Echo : public qwt::CountedSmiService {
public:
    using CountedSmiService::CountedSmiService;
    long ProcessRequest(SMI_MESSAGE* request) override
    {
        DataIter* body = nullptr;
        request->GetBodyIterator(&body);
        long n = 0;
        const long rc = body->GetLong(&n);
        body->Release();
        if (rc != 0) {
            c_->SetError(SMI_E_MESSAGE_FORMAT, static_cast<unsigned long>(rc), 1);
            return SMI_E_MESSAGE_FORMAT;
        }
        unsigned long sequence = 0;
        request->GetSequenceNumber(&sequence);
        SMI_MESSAGE* reply = nullptr;
        c_->CreateMessage(&reply);
        reply->InitReply(9, 0, sequence, 0);
        reply->AddULong(static_cast<unsigned long>(n * 2));
        c_->Send(reply, 0);
        reply->Release();
        return 0;
    }
    long ConnectionLost(int) override
    {
        InterlockedIncrement(&lost);
        return 0;
    }
    static inline volatile long lost = 0;  // lines of this service that ended
};

class EchoFactory : public SMI_SERVICE_FACTORY {
public:
    long QueryInterface(const void*, void**) override { return SMI_E_NOINTERFACE; }
    unsigned long AddRef() override { return 1; }
    unsigned long Release() override { return 1; }
    SMI_SERVICE* CreateInstance(SMI_CONNECTION* c) override { return new Echo(c); }
};

SMI_SERVICE_MANAGER* manager()
{
    SMI_SERVICE_MANAGER* m = nullptr;
    smi_get_service_manager(&m);
    return m;
}

// Starts the listener on the first port of loopback that nobody holds (programs of other Wine
// prefixes share the machine's ports and often this process id), from a start that varies.
std::string listen_on_free_port(SMI_LISTENER* listener)
{
    const unsigned long start = 41000 + (GetCurrentProcessId() * 7 + GetTickCount()) % 2000;
    for (unsigned long port = start; port < start + 50; ++port) {
        const std::string text = std::to_string(port);
        listener->SetProperty("__ApplicationName", text.c_str());
        if (listener->StartListening(0) == 0)
            return text;
    }
    ADD_FAILURE() << listener->GetErrorText();
    return "";
}

// The echo service is registered for one test and taken away when it ends, also when it fails.
struct EchoService {
    EchoService() { manager()->SetService(9, &factory); }
    ~EchoService() { manager()->SetService(9, nullptr); }
    EchoFactory factory;
};

// Reads the 16-byte frame header of a raw peer's next frame; false when the line closed first.
bool read_frame_header(SOCKET s, unsigned long fields[4])
{
    unsigned char header[16];
    for (int got = 0; got < 16;) {
        const int n = recv(s, reinterpret_cast<char*>(header) + got, 16 - got, 0);
        if (n <= 0)
            return false;
        got += n;
    }
    for (int i = 0; i < 4; ++i)
        fields[i] = (unsigned long)header[i * 4] << 24 | header[i * 4 + 1] << 16 | header[i * 4 + 2] << 8 | header[i * 4 + 3];
    return true;
}

// The echo service's answer to n over the client's line: 2n, or -1 when no reply came.
long echo(SMI_CONNECTION* client, long n)
{
    SMI_MESSAGE* request = nullptr;
    client->CreateMessage(&request);
    request->InitRequest(9, 0);
    request->AddULong(static_cast<unsigned long>(n));
    unsigned long sequence = 0;
    request->GetSequenceNumber(&sequence);
    const long sent = client->Send(request, 1);
    request->Release();
    SMI_MESSAGE* reply = nullptr;
    if (sent != 0 || client->WaitForReply(sequence, &reply) != 0 || !reply)
        return -1;
    DataIter* body = nullptr;
    reply->GetBodyIterator(&body);
    long value = -1;
    body->GetLong(&value);
    body->Release();
    reply->Release();
    return value;
}

SMI_CONNECTION* echo_client(const std::string& port)
{
    SMI_CONNECTION* client = nullptr;
    manager()->CreateConnection(&client);
    client->SetProperty("__DriverName", "Winsock");
    client->SetProperty("__Location", "127.0.0.1");
    client->SetProperty("__ApplicationName", port.c_str());
    client->SetProperty("MaxRetry", "20");
    EXPECT_EQ(0, client->Connect()) << client->GetErrorText();
    return client;
}

SMI_LISTENER* echo_listener(const char* pooling, std::string* port)
{
    SMI_LISTENER* listener = nullptr;
    manager()->CreateListener(&listener);
    listener->SetProperty("__DriverName", "Winsock");
    listener->SetProperty("__Location", "127.0.0.1");
    listener->SetProperty("MaxListeningThreads", "1");
    listener->SetProperty("ThreadPooling", pooling);
    *port = listen_on_free_port(listener);
    return listener;
}

void stop(SMI_LISTENER* listener)
{
    listener->StopListening();
    listener->CloseAll();
    manager()->RemoveListener(listener);
}

// Waits up to ten seconds for a condition.
template <typename Condition>
bool eventually(Condition condition)
{
    for (int i = 0; i < 1000; ++i) {
        if (condition())
            return true;
        Sleep(10);
    }
    return condition();
}

SOCKET raw_peer(const std::string& port)
{
    SOCKET s = qwt::loopback_connect(static_cast<unsigned short>(atoi(port.c_str())));
    EXPECT_NE(s, INVALID_SOCKET);
    DWORD timeout = 5000;
    setsockopt(s, SOL_SOCKET, SO_RCVTIMEO, reinterpret_cast<const char*>(&timeout), sizeof timeout);
    return s;
}

}  // namespace

// Lines read by a thread each (ThreadPooling off) and by the listener's socket pool (on): the same
// answers, the same refusals of frames that lie.
class SmiWinsockLines : public testing::TestWithParam<const char*> {};
INSTANTIATE_TEST_SUITE_P(Pooling, SmiWinsockLines, testing::Values("0", "1"));

TEST_P(SmiWinsockLines, ClientCallsListenerOnLoopbackAndBadFramesEndTheirLine)
{
    EchoService echo;
    std::string port;
    SMI_LISTENER* listener = echo_listener(GetParam(), &port);
    ASSERT_FALSE(port.empty());

    SMI_CONNECTION* client = nullptr;
    manager()->CreateConnection(&client);
    client->SetProperty("__DriverName", "winsock");
    client->SetProperty("__Location", "127.0.0.1");
    client->SetProperty("__ApplicationName", port.c_str());
    ASSERT_EQ(0, client->Connect()) << client->GetErrorText();

    SMI_MESSAGE* request = nullptr;
    client->CreateMessage(&request);
    request->InitRequest(9, 0);
    request->AddULong(21);
    unsigned long sequence = 0;
    request->GetSequenceNumber(&sequence);
    ASSERT_EQ(0, client->Send(request, 1));
    request->Release();
    SMI_MESSAGE* reply = nullptr;
    ASSERT_EQ(0, client->WaitForReply(sequence, &reply));
    DataIter* body = nullptr;
    reply->GetBodyIterator(&body);
    long value = 0;
    body->GetLong(&value);
    EXPECT_EQ(42, value);
    body->Release();
    reply->Release();

    // A data frame whose SMI header is cut short: the server answers with the error reply.
    SOCKET raw = raw_peer(port);
    const unsigned char cut[] = {0x00, 0x00, 0x60, 0x00, 0x00, 0x00, 0x00, 0x0C, 0, 0, 0, 0, 0, 0, 0, 0,
                                 0x00, 0x0A, 'M', 'I', 'B', 'L', 'O', 'B', 0, 0, 0x00, 0x12};
    ASSERT_EQ(static_cast<int>(sizeof cut), send(raw, reinterpret_cast<const char*>(cut), sizeof cut, 0));
    unsigned long fields[4] = {};
    ASSERT_TRUE(read_frame_header(raw, fields));
    EXPECT_EQ(0x6000u, fields[0]);
    EXPECT_EQ(0u, fields[2]);
    std::string frame(fields[1], '\0');
    for (size_t got = 0; got < frame.size();) {
        const int n = recv(raw, &frame[got], static_cast<int>(frame.size() - got), 0);
        ASSERT_GT(n, 0);
        got += static_cast<size_t>(n);
    }
    ASSERT_GE(frame.size(), 32u);
    EXPECT_EQ(static_cast<char>(SMI_FLAG_REPLY), frame[18]);
    EXPECT_EQ(static_cast<char>(SMI_ERROR_SERVICE_ID), frame[19]);
    const unsigned long code = (unsigned long)(unsigned char)frame[28] << 24 | (unsigned char)frame[29] << 16 |
                               (unsigned char)frame[30] << 8 | (unsigned char)frame[31];
    EXPECT_EQ(static_cast<unsigned long>(SMI_E_BAD_HEADER), code);

    // A frame claiming 4 GB: refused before anything is allocated, and the line is closed.
    const unsigned char huge[] = {0x00, 0x00, 0x60, 0x00, 0xFF, 0xFF, 0xFF, 0xF0, 0, 0, 0, 0, 0, 0, 0, 0};
    send(raw, reinterpret_cast<const char*>(huge), sizeof huge, 0);
    char byte = 0;
    EXPECT_EQ(0, recv(raw, &byte, 1, 0));
    closesocket(raw);

    // A peer that stops in the middle of a header loses only its own line.
    raw = raw_peer(port);
    send(raw, reinterpret_cast<const char*>(huge), 7, 0);
    closesocket(raw);

    SMI_MESSAGE* again = nullptr;
    client->CreateMessage(&again);
    again->InitRequest(9, 0);
    again->AddULong(5);
    again->GetSequenceNumber(&sequence);
    ASSERT_EQ(0, client->Send(again, 1));
    again->Release();
    ASSERT_EQ(0, client->WaitForReply(sequence, &reply));
    reply->GetBodyIterator(&body);
    body->GetLong(&value);
    EXPECT_EQ(10, value);
    body->Release();
    reply->Release();

    client->Disconnect();
    client->Release();
    stop(listener);
}

// With ThreadPooling=1 the accepted lines are watched by poll threads of 64 sockets each: 65 idle
// lines need two. A client that leaves is gone from the pool and its line's end is told. Any other
// value keeps a reader thread per line.
TEST(SmiWinsock, APooledListenerServesItsLinesFromPollThreads)
{
    struct Case {
        const char* pooling;
        long poll_threads;
    };
    for (const Case& c : {Case{"1", 2}, Case{"2", 0}, Case{"abc", 0}}) {
        SCOPED_TRACE(c.pooling);
        EchoService service;
        std::string port;
        SMI_LISTENER* listener = echo_listener(c.pooling, &port);
        ASSERT_FALSE(port.empty());
        const std::set<DWORD> before = process_threads();
        std::vector<SMI_CONNECTION*> clients;
        for (int i = 0; i < 65; ++i)
            clients.push_back(echo_client(port));
        for (int i = 0; i < 65; ++i)
            EXPECT_EQ(2 * (i + 100), echo(clients[i], i + 100)) << "client " << i;
        // All lines idle now: each sits in a poll thread's set.
        EXPECT_TRUE(eventually([&] { return smi_winsock_poll_threads() == c.poll_threads; }))
            << smi_winsock_poll_threads();
        Sleep(100);
        EXPECT_EQ(c.poll_threads, smi_winsock_poll_threads());
        // The clients' 65 readers are in this process too; a reader per accepted line makes 65 more.
        const size_t added = threads_added(before, process_threads()).size();
        if (c.poll_threads) {
            EXPECT_LT(added, 65u + 2 + 50 + 1 + 10);
        } else {
            EXPECT_GE(added, 130u);
        }
        EXPECT_EQ(65u, listener->ConnectionCount());

        // A second round of calls comes out of the pool and goes back into it.
        for (int i = 0; i < 65; ++i)
            EXPECT_EQ(2 * i, echo(clients[i], i)) << "client " << i;

        const long lost = Echo::lost;
        clients[7]->Disconnect();
        EXPECT_TRUE(eventually([&] { return listener->ConnectionCount() == 64; })) << listener->ConnectionCount();
        EXPECT_TRUE(eventually([&] { return Echo::lost == lost + 1; }));
        EXPECT_EQ(2 * 8, echo(clients[8], 8));

        for (SMI_CONNECTION* client : clients) {
            client->Disconnect();
            client->Release();
        }
        EXPECT_TRUE(eventually([&] { return listener->ConnectionCount() == 0; })) << listener->ConnectionCount();
        stop(listener);
        // Idle poll threads end by themselves.
        EXPECT_TRUE(eventually([] { return smi_winsock_poll_threads() == 0; }));
    }
}

// A pooled line whose peer closes without the handshake is told once that it was lost and leaves
// the pool; the pool goes on serving the others.
TEST(SmiWinsock, APooledLineWhosePeerClosesIsLostOnce)
{
    EchoService service;
    std::string port;
    SMI_LISTENER* listener = echo_listener("1", &port);
    ASSERT_FALSE(port.empty());
    SMI_CONNECTION* client = echo_client(port);
    EXPECT_EQ(2, echo(client, 1));
    const long lost = Echo::lost;
    SOCKET raw = raw_peer(port);
    EXPECT_TRUE(eventually([&] { return listener->ConnectionCount() == 2; }));
    closesocket(raw);
    EXPECT_TRUE(eventually([&] { return listener->ConnectionCount() == 1; })) << listener->ConnectionCount();
    Sleep(200);
    EXPECT_EQ(lost + 1, Echo::lost);
    EXPECT_EQ(4, echo(client, 2));
    client->Disconnect();
    client->Release();
    stop(listener);
}

// Lines still in the pool when the listener stops are read on threads of their own: the clients
// are served on, as they are without pooling.
TEST(SmiWinsock, APooledListenerThatStopsKeepsServingItsClients)
{
    EchoService service;
    std::string port;
    SMI_LISTENER* listener = echo_listener("1", &port);
    ASSERT_FALSE(port.empty());
    SMI_CONNECTION* client = echo_client(port);
    EXPECT_EQ(6, echo(client, 3));
    listener->StopListening();
    EXPECT_TRUE(eventually([] { return smi_winsock_poll_threads() == 0; }));
    EXPECT_EQ(8, echo(client, 4));
    client->Disconnect();
    client->Release();
    listener->CloseAll();
    manager()->RemoveListener(listener);
}

std::string read_log(const std::string& path)
{
    std::string text;
    if (FILE* f = fopen(path.c_str(), "rb")) {
        char buffer[4096];
        for (size_t n; (n = fread(buffer, 1, sizeof buffer, f)) > 0;)
            text.append(buffer, n);
        fclose(f);
    }
    return text;
}

// Under RefCount the driver's objects write their counts: the listener's accept thread holds one
// (let go before the listener's stop returns), the client's reader another.
TEST(SmiWinsock, RefCountLinesOfTheDriversObjects)
{
    char dir[MAX_PATH];
    GetTempPathA(sizeof dir, dir);
    const std::string server_log = std::string(dir) + "qw_wsd_server.log", client_log = std::string(dir) + "qw_wsd_client.log";
    DeleteFileA(server_log.c_str());
    DeleteFileA(client_log.c_str());
    {
        EchoService service;
        SMI_LISTENER* listener = nullptr;
        manager()->CreateListener(&listener);
        ASSERT_EQ(0, listener->SetTraceOptions(("RefCount=1, Log='" + server_log + "'").c_str()));
        listener->SetProperty("__DriverName", "Winsock");
        listener->SetProperty("__Location", "127.0.0.1");
        listener->SetProperty("MaxListeningThreads", "1");
        const std::string port = listen_on_free_port(listener);
        ASSERT_FALSE(port.empty());
        SMI_CONNECTION* client = nullptr;
        manager()->CreateConnection(&client);
        ASSERT_EQ(0, client->SetTraceOptions(("RefCount=1, Log='" + client_log + "'").c_str()));
        client->SetProperty("__DriverName", "Winsock");
        client->SetProperty("__Location", "127.0.0.1");
        client->SetProperty("__ApplicationName", port.c_str());
        ASSERT_EQ(0, client->Connect()) << client->GetErrorText();
        EXPECT_EQ(2, echo(client, 1));
        client->Disconnect();
        client->SetTraceOptions("");
        client->Release();
        // The server's line may still be ending on its reader, holding the listener and so the
        // log: the log is closed once the listener stopped, as the client's was.
        listener->AddRef();
        stop(listener);
        listener->SetTraceOptions("");
        listener->Release();
    }
    const std::string server = read_log(server_log), client = read_log(client_log);
    EXPECT_NE(std::string::npos, server.find("WSD11 AddRef: RefCount for listener object = 2\r\n")) << server;
    EXPECT_NE(std::string::npos, server.find("WSD11 Release: RefCount for listener object = 1\r\n")) << server;
    EXPECT_NE(std::string::npos, client.find("WSD04 AddRef: RefCount for connection object = 2\r\n")) << client;
    EXPECT_NE(std::string::npos, client.find("WSD04 Release: RefCount for connection object = 1\r\n")) << client;
    DeleteFileA(server_log.c_str());
    DeleteFileA(client_log.c_str());
}

// Each option clamped into its own range; none changes another. ThreadPooling is a listener's.
TEST(SmiWinsock, OptionsAreClampedEachIntoItsOwnField)
{
    struct Case {
        const char* name;
        const char* value;
        long SmiWinsockOptions::*field;
        long expected;
    };
    const Case cases[] = {
        {"PacketSize", "100", &SmiWinsockOptions::packet_size, 256},
        {"PacketSize", "100000", &SmiWinsockOptions::packet_size, 8192},
        {"PacketSize", nullptr, &SmiWinsockOptions::packet_size, 4096},
        {"TimeOut", "0", &SmiWinsockOptions::time_out, 1},
        {"TimeOut", "5000", &SmiWinsockOptions::time_out, 1000},
        {"TimeOut", nullptr, &SmiWinsockOptions::time_out, 20},
        {"NetBufSize", "100", &SmiWinsockOptions::net_buf_size, 256},
        {"NetBufSize", "9000", &SmiWinsockOptions::net_buf_size, 8192},
        {"BufSize", "100000", &SmiWinsockOptions::buf_size, 4096},
        {"MaxRetry", "0", &SmiWinsockOptions::max_retry, 1},
        {"MaxListeningThreads", "0", &SmiWinsockOptions::listening_threads, 1},
        {"ThreadPooling", "1", &SmiWinsockOptions::thread_pooling, 1},
        {"ThreadPooling", "2", &SmiWinsockOptions::thread_pooling, 0},
        {"ThreadPooling", "abc", &SmiWinsockOptions::thread_pooling, 0},
        {"ThreadPooling", "", &SmiWinsockOptions::thread_pooling, 0},
        {"ThreadPooling", "1x", &SmiWinsockOptions::thread_pooling, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.name) + "=" + (c.value ? c.value : "(none)"));
        SMI_LISTENER* listener = nullptr;
        manager()->CreateListener(&listener);
        listener->SetProperty(c.name, c.value);
        const SmiWinsockOptions o = smi_winsock_options(listener);
        EXPECT_EQ(c.expected, o.*c.field);
        if (c.field != &SmiWinsockOptions::buf_size) {
            EXPECT_EQ(4096, o.buf_size);
        }
        if (c.field != &SmiWinsockOptions::max_retry) {
            EXPECT_EQ(10, o.max_retry);
        }
        manager()->RemoveListener(listener);
    }
    SMI_CONNECTION* client = nullptr;
    manager()->CreateConnection(&client);
    client->SetProperty("ThreadPooling", "1");
    const SmiWinsockOptions o = smi_winsock_options(client);
    EXPECT_EQ(0, o.thread_pooling);
    EXPECT_EQ(1, o.max_retry);
    client->Release();
}

TEST(SmiWinsock, RefusedConnectAndMissingParameters)
{
    struct Case {
        const char* location;
        const char* service;
        long rc;
        const char* text;
    };
    const Case cases[] = {
        {"127.0.0.1", "1", SMI_E_SERVER_NOT_FOUND,
         "The server '1' could not be located.  It is probably not started."},
        {nullptr, "2000", SMI_E_COMMUNICATIONS,
         "Distributed Communications Error: No connection parameters were specified, (1)"},
        {"999.1.1.1", "2000", SMI_E_COMMUNICATIONS,
         "Distributed Communications Error: Hostname was not found 999.1.1.1, (4)"},
    };
    for (const Case& c : cases) {
        SMI_CONNECTION* client = nullptr;
        manager()->CreateConnection(&client);
        client->SetProperty("__DriverName", "Winsock");
        client->SetProperty("__Location", c.location);
        client->SetProperty("__ApplicationName", c.service);
        EXPECT_EQ(c.rc, client->Connect());
        EXPECT_STREQ(c.text, client->GetErrorText());
        client->Release();
    }
}
