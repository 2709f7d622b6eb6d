// A busy pooled server: 64 clients on 127.0.0.1, each sending 1,000 requests of 64 bytes one after
// the other (each waits for its answer), to a Winsock listener with ThreadPooling=1 whose service
// answers at once with the same 64 bytes; beside the same clients against a plain echo server in
// this process that serves the 64 sockets from one select loop with blocking recv and send of the
// same framed messages. Both sides check that every client got its 1,000 answers back, each ending
// in the 64 bytes it sent.
#include <winsock2.h>
#include <windows.h>

#include <cstring>
#include <string>
#include <vector>

#include "benchmarks/support/pairs.h"
#include "remote/remote.h"
#include "tests/support/smi_service.h"

namespace {

constexpr int kClients = 64;
constexpr int kRequests = 1000;
constexpr unsigned long kPayload = 64;
constexpr unsigned char kService = 9;

SMI_SERVICE_MANAGER* manager()
{
    SMI_SERVICE_MANAGER* m = nullptr;
    smi_get_service_manager(&m);
    return m;
}

// The service: its answer is the request's body.
class Echo : public qwt::CountedSmiService {
public:
    using CountedSmiService::CountedSmiService;
    long ProcessRequest(SMI_MESSAGE* request) override
    {
        DataIter* body = nullptr;
        request->GetBodyIterator(&body);
        unsigned long sequence = 0;
        request->GetSequenceNumber(&sequence);
        SMI_MESSAGE* reply = nullptr;
        c_->CreateMessage(&reply);
        reply->InitReply(kService, 0, sequence, 0);
        reply->AddBytes(body->GetBlockPointer(), body->GetSize() - body->GetCurrentPosition());
        body->Release();
        c_->Send(reply, 0);
        reply->Release();
        return 0;
    }
};

class EchoFactory : public SMI_SERVICE_FACTORY {
public:
    long QueryInterface(const void*, void**) override { return SMI_E_NOINTERFACE; }
    unsigned long AddRef() override { return 1; }
    unsigned long Release() override { return 1; }
    SMI_SERVICE* CreateInstance(SMI_CONNECTION* c) override { return new Echo(c); }
};

void put32(unsigned char* at, unsigned long value)
{
    for (int b = 0; b < 4; ++b)
        at[b] = static_cast<unsigned char>(value >> (24 - 8 * b));
}

unsigned long get32(const unsigned char* at)
{
    return (unsigned long)at[0] << 24 | at[1] << 16 | at[2] << 8 | at[3];
}

bool send_all(SOCKET s, const unsigned char* bytes, size_t n)
{
    while (n) {
        const int sent = send(s, reinterpret_cast<const char*>(bytes), static_cast<int>(n), 0);
        if (sent <= 0)
            return false;
        bytes += sent;
        n -= static_cast<size_t>(sent);
    }
    return true;
}

bool recv_all(SOCKET s, unsigned char* bytes, size_t n)
{
    while (n) {
        const int got = recv(s, reinterpret_cast<char*>(bytes), static_cast<int>(n), 0);
        if (got <= 0)
            return false;
        bytes += got;
        n -= static_cast<size_t>(got);
    }
    return true;
}

// One framed request: the 16-byte frame header, then an SMI request of the service whose body is
// the 64 payload bytes (the last 64 bytes of the frame, rewritten before each send).
std::vector<unsigned char> request_frame()
{
    auto* message = new SMI_MESSAGE;
    message->InitRequest(kService, 1);
    const unsigned char zeros[kPayload] = {};
    message->AddBytes(zeros, kPayload);
    std::vector<unsigned char> frame(16 + message->GetSize());
    put32(&frame[0], 0x6000);
    put32(&frame[4], message->GetSize());
    put32(&frame[8], 0);
    put32(&frame[12], 0);
    memcpy(&frame[16], message->Buffer(), message->GetSize());
    message->Release();
    return frame;
}

SOCKET connect_to(unsigned short port)
{
    SOCKET s = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in to = {};
    to.sin_family = AF_INET;
    to.sin_addr.s_addr = inet_addr("127.0.0.1");
    to.sin_port = htons(port);
    for (int tries = 0; tries < 50; ++tries) {
        if (connect(s, reinterpret_cast<sockaddr*>(&to), sizeof to) == 0) {
            const int on = 1;
            setsockopt(s, IPPROTO_TCP, TCP_NODELAY, reinterpret_cast<const char*>(&on), sizeof on);
            return s;
        }
        Sleep(10);
    }
    closesocket(s);
    return INVALID_SOCKET;
}

struct Client {
    SOCKET socket = INVALID_SOCKET;
    int index = 0;
    long answered = 0;  // answers that ended in the bytes sent
};

DWORD WINAPI run_client(void* argument)
{
    auto* c = static_cast<Client*>(argument);
    std::vector<unsigned char> frame = request_frame();
    std::vector<unsigned char> answer;
    c->answered = 0;
    for (int r = 0; r < kRequests; ++r) {
        unsigned char* payload = &frame[frame.size() - kPayload];
        for (unsigned long i = 0; i < kPayload; ++i)
            payload[i] = static_cast<unsigned char>(c->index * 31 + r * 7 + i);
        if (!send_all(c->socket, frame.data(), frame.size()))
            return 1;
        unsigned char header[16];
        if (!recv_all(c->socket, header, sizeof header))
            return 1;
        const unsigned long length = get32(header + 4);
        if (get32(header) != 0x6000 || length < kPayload || length > 4096)
            return 1;
        answer.resize(length);
        if (!recv_all(c->socket, answer.data(), length))
            return 1;
        if (memcmp(&answer[length - kPayload], payload, kPayload) == 0)
            ++c->answered;
    }
    return 0;
}

// Runs the 64 clients at once; true when each got its 1,000 answers.
bool run_clients(std::vector<Client>& clients)
{
    std::vector<HANDLE> threads;
    for (Client& c : clients)
        threads.push_back(CreateThread(nullptr, 0, run_client, &c, 0, nullptr));
    WaitForMultipleObjects(static_cast<DWORD>(threads.size()), threads.data(), TRUE, INFINITE);
    for (HANDLE t : threads)
        CloseHandle(t);
    for (const Client& c : clients)
        if (c.answered != kRequests)
            return false;
    return true;
}

std::vector<Client> connect_clients(unsigned short port)
{
    std::vector<Client> clients(kClients);
    for (int i = 0; i < kClients; ++i) {
        clients[i].index = i;
        clients[i].socket = connect_to(port);
    }
    return clients;
}

void close_clients(std::vector<Client>& clients)
{
    for (Client& c : clients)
        if (c.socket != INVALID_SOCKET)
            closesocket(c.socket);
}

void PooledListener(benchmark::State& state)
{
    WSADATA data;
    WSAStartup(0x0101, &data);
    EchoFactory factory;
    manager()->SetService(kService, &factory);
    SMI_LISTENER* listener = nullptr;
    manager()->CreateListener(&listener);
    listener->SetProperty("__DriverName", "Winsock");
    listener->SetProperty("__Location", "127.0.0.1");
    listener->SetProperty("ThreadPooling", "1");
    unsigned short port = 0;
    for (unsigned short p = 43000 + GetCurrentProcessId() % 1000; p < 45000 && !port; ++p) {
        listener->SetProperty("__ApplicationName", std::to_string(p).c_str());
        if (listener->StartListening(0) == 0)
            port = p;
    }
    std::vector<Client> clients = port ? connect_clients(port) : std::vector<Client>();
    bool ok = port != 0;
    for (auto _ : state)
        if (ok && !run_clients(clients))
            ok = false;
    close_clients(clients);
    listener->StopListening();
    listener->CloseAll();
    manager()->RemoveListener(listener);
    manager()->SetService(kService, nullptr);
    if (!ok)
        state.SkipWithError("a client missed answers");
}

struct PlainServer {
    SOCKET listening = INVALID_SOCKET;
    volatile long stop = 0;
};

// The reference server: accepts the 64 clients, then one select loop; a ready socket's frame is
// read with blocking recv and sent back as it came.
DWORD WINAPI plain_server(void* argument)
{
    auto* server = static_cast<PlainServer*>(argument);
    std::vector<SOCKET> lines;
    while (static_cast<int>(lines.size()) < kClients) {
        SOCKET s = accept(server->listening, nullptr, nullptr);
        if (s == INVALID_SOCKET)
            return 1;
        const int on = 1;
        setsockopt(s, IPPROTO_TCP, TCP_NODELAY, reinterpret_cast<const char*>(&on), sizeof on);
        lines.push_back(s);
    }
    std::vector<unsigned char> frame(4096 + 16);
    while (!server->stop) {
        fd_set ready;
        FD_ZERO(&ready);
        for (SOCKET s : lines)
            FD_SET(s, &ready);
        timeval wait = {0, 500};
        if (select(0, &ready, nullptr, nullptr, &wait) <= 0)
            continue;
        for (SOCKET s : lines) {
            if (!FD_ISSET(s, &ready))
                continue;
            if (!recv_all(s, frame.data(), 16))
                continue;
            const unsigned long length = get32(&frame[4]);
            if (length > 4096 || !recv_all(s, &frame[16], length))
                continue;
            send_all(s, frame.data(), 16 + length);
        }
    }
    for (SOCKET s : lines)
        closesocket(s);
    return 0;
}

void PlainSelectServer(benchmark::State& state)
{
    WSADATA data;
    WSAStartup(0x0101, &data);
    PlainServer server;
    server.listening = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in local = {};
    local.sin_family = AF_INET;
    local.sin_addr.s_addr = inet_addr("127.0.0.1");
    unsigned short port = 0;
    for (unsigned short p = 45000 + GetCurrentProcessId() % 1000; p < 47000 && !port; ++p) {
        local.sin_port = htons(p);
        if (bind(server.listening, reinterpret_cast<sockaddr*>(&local), sizeof local) == 0)
            port = p;
    }
    listen(server.listening, 64);
    HANDLE thread = CreateThread(nullptr, 0, plain_server, &server, 0, nullptr);
    std::vector<Client> clients = port ? connect_clients(port) : std::vector<Client>();
    bool ok = port != 0;
    for (auto _ : state)
        if (ok && !run_clients(clients))
            ok = false;
    server.stop = 1;
    WaitForSingleObject(thread, 5000);
    CloseHandle(thread);
    close_clients(clients);
    closesocket(server.listening);
    if (!ok)
        state.SkipWithError("a client missed answers");
}

}  // namespace

QW_BENCHMARK_PAIR(pooledListener, PooledListener, PlainSelectServer,
                  "the same 64 clients against one select loop with blocking recv and send")
    ->Unit(benchmark::kMillisecond)
    ->Repetitions(3);
