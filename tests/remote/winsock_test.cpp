// The socket driver on loopback: a listener bound to 127.0.0.1 in this process, a client
// connection calling its echo service, and raw peers that send frames whose lengths lie.
#include <winsock2.h>
#include <windows.h>

#include <cstring>
#include <string>

#include <gtest/gtest.h>

#include "remote/remote.h"

namespace {

class Echo : public SMI_SERVICE {
public:
    explicit Echo(SMI_CONNECTION* c) : c_(c) {}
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
    long ConnectionLost(int) override { return 0; }
    long Notify(long) override { return c_->Disconnect(); }
    int IdleExpired(long) override { return 1; }
    long SetTrace(SMI_TRACE*) override { return 0; }

private:
    volatile long refs_ = 1;
    SMI_CONNECTION* c_;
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

SOCKET raw_peer(const std::string& port)
{
    SOCKET s = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in to = {};
    to.sin_family = AF_INET;
    to.sin_addr.s_addr = inet_addr("127.0.0.1");
    to.sin_port = htons(static_cast<unsigned short>(atoi(port.c_str())));
    EXPECT_EQ(0, connect(s, reinterpret_cast<sockaddr*>(&to), sizeof to));
    DWORD timeout = 5000;
    setsockopt(s, SOL_SOCKET, SO_RCVTIMEO, reinterpret_cast<const char*>(&timeout), sizeof timeout);
    return s;
}

}  // namespace

TEST(SmiWinsock, ClientCallsListenerOnLoopbackAndBadFramesEndTheirLine)
{
    EchoService echo;
    SMI_LISTENER* listener = nullptr;
    manager()->CreateListener(&listener);
    listener->SetProperty("__DriverName", "Winsock");
    listener->SetProperty("__Location", "127.0.0.1");
    listener->SetProperty("MaxListeningThreads", "1");
    const std::string port = listen_on_free_port(listener);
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
    listener->StopListening();
    listener->CloseAll();
    manager()->RemoveListener(listener);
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
