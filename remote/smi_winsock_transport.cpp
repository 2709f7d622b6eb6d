// The "Winsock" driver: SMI messages over TCP, each framed by a 16-byte header {protocol 0x6000,
// body length, code (0 data, 255 disconnect), 0} in network byte order. A client connection reads
// with a thread of its own, and so does every accepted server connection unless the listener has
// ThreadPooling: then its socket pool reads them (remote/smi_winsock_pool.cpp), until a line is
// taken over for good by its session, which gives it a thread of its own. A frame's body length
// comes from the peer and is checked against the largest message this driver takes before
// anything is allocated for it.
#include <winsock2.h>
#include <windows.h>

#include <cctype>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>
#include <utility>
#include <vector>

#include "remote/smi_messages.h"
#include "remote/smi_transport.h"
#include "remote/smi_winsock.h"

namespace {

constexpr unsigned long kProtocol = 0x6000;
constexpr unsigned long kDisconnectCode = 255;
constexpr size_t kHeaderSize = 16;
constexpr long kTextBase = 7100;
// The largest body accepted from a peer: a length above it ends the line rather than making the
// receiver allocate whatever a stranger asks for.
constexpr unsigned long kMaxBody = 64UL * 1024 * 1024;
constexpr DWORD kDisconnectWait = 2000;  // ms for the peer's answer to a disconnect
constexpr DWORD kAcceptEndWait = 10000;  // ms for the accept threads' end when the listener stops

enum : int {
    kHostNotFound = 9951,
    kServiceNotFound = 9952,
    kBindFailed = 9955,
    kListenFailed = 9956,
    kAcceptFailed = 9957,
    kSendFailed = 9958,
    kRecvFailed = 9959,
    kSockoptFailed = 9960,
    kConnectFailed = 9961,
    kInternal = 9962,
    kNoHandler = 9964,
    kNoSocket = 9967,
    kOutOfMemory = 9968,
    kAlreadyConnected = 9969,
    kNotConnected = 9970,
    kNoParameters = 9971,
};

using Options = SmiWinsockOptions;

long clamp_option(const char* text, long fallback, long low, long high)
{
    if (!text)
        return fallback;
    const long value = atol(text);
    return value < low ? low : value > high ? high : value;
}

// "1" alone is on; 2, a word or an empty text is off.
long pooling_option(const char* text)
{
    if (!text)
        return 0;
    char* end = nullptr;
    const long value = strtol(text, &end, 10);
    while (end && (*end == ' ' || *end == '\t'))
        ++end;
    return end != text && end && !*end && value == 1;
}

template <typename Context>
Options read_options(Context* context, bool listener)
{
    Options o;
    o.buf_size = clamp_option(context->GetProperty("BufSize", nullptr), 4096, 256, 4096);
    o.max_retry = clamp_option(context->GetProperty("MaxRetry", nullptr), listener ? 10 : 1, 1, 100);
    o.no_delay = clamp_option(context->GetProperty("NoDelay", nullptr), 1, LONG_MIN, LONG_MAX) > 0;
    o.packet_size = clamp_option(context->GetProperty("PacketSize", nullptr), 4096, 256, 8192);
    o.time_out = clamp_option(context->GetProperty("TimeOut", nullptr), 20, 1, 1000);
    o.net_buf_size = clamp_option(context->GetProperty("NetBufSize", nullptr), 4096, 256, 8192);
    o.listening_threads = clamp_option(context->GetProperty("MaxListeningThreads", nullptr), 4, 1, 16);
    o.thread_pooling = listener ? pooling_option(context->GetProperty("ThreadPooling", nullptr)) : 0;
    return o;
}

// The name of a Winsock error, for the "%s" of the driver's texts; an error without a name is its
// number, and the trace says so.
const char* error_name(int error, char* buffer, size_t size, SMI_TRACE* trace)
{
    if (!smi_message_text(error + kTextBase, buffer, size)) {
        snprintf(buffer, size, "%d", error);
        if (trace)
            trace->Printf(SMI_TRACE_SMI_CALLS, SMI_WSD13_UNKNOWN_ERROR, static_cast<long>(error));
    }
    return buffer;
}

bool ensure_winsock()
{
    static const bool started = [] {
        WSADATA data;
        if (WSAStartup(0x0101, &data) != 0) {
            fputs("WSAStartup failed!\n", stderr);
            return false;
        }
        return true;
    }();
    return started;
}

// The peer's port from a service name: digits are the port, a name is looked up for "tcp".
bool resolve_port(const char* service, unsigned short* port)
{
    if (isalpha(static_cast<unsigned char>(service[0]))) {
        const servent* entry = getservbyname(service, "tcp");
        if (!entry)
            return false;
        *port = entry->s_port;
        return true;
    }
    *port = htons(static_cast<unsigned short>(atoi(service)));
    return true;
}

bool resolve_host(const char* computer, unsigned long* address)
{
    if (isalpha(static_cast<unsigned char>(computer[0]))) {
        const hostent* entry = gethostbyname(computer);
        if (!entry || !entry->h_addr_list || !entry->h_addr_list[0])
            return false;
        memcpy(address, entry->h_addr_list[0], sizeof *address);
        return true;
    }
    *address = inet_addr(computer);
    return *address != INADDR_NONE;
}

bool send_all(SOCKET s, const char* bytes, unsigned long n)
{
    while (n) {
        const int sent = send(s, bytes, n > 0x10000 ? 0x10000 : static_cast<int>(n), 0);
        if (sent <= 0)
            return false;
        bytes += sent;
        n -= static_cast<unsigned long>(sent);
    }
    return true;
}

// 0 when n bytes arrived; 1 when the peer closed first; -1 on a failure (WSAGetLastError tells).
int recv_all(SOCKET s, char* bytes, unsigned long n)
{
    while (n) {
        const int got = recv(s, bytes, n > 0x10000 ? 0x10000 : static_cast<int>(n), 0);
        if (got == 0)
            return 1;
        if (got < 0) {
            const int error = WSAGetLastError();
            if (error == WSAEWOULDBLOCK || error == WSAEINTR) {
                Sleep(20);
                continue;
            }
            return -1;
        }
        bytes += got;
        n -= static_cast<unsigned long>(got);
    }
    return 0;
}

class WinsockConnection final : public SmiConnectionTransportBase, public SmiPooledLine {
public:
    WinsockConnection(SMI_CONNECTION* connection, SOCKET s) : socket_(s)
    {
        InitializeCriticalSection(&lock_);
        SetConnection(connection);
    }
    ~WinsockConnection() override
    {
        if (socket_ != INVALID_SOCKET) {
            if (SMI_TRACE* trace = Trace())
                trace->Printf(SMI_TRACE_SMI_CALLS, SMI_WSD02_SOCKET_OPEN);
            Close(false);
        }
        HoldConnection(nullptr);
        DeleteCriticalSection(&lock_);
    }
    unsigned long AddRef() override
    {
        const unsigned long count = SmiConnectionTransportBase::AddRef();
        if (SMI_TRACE* trace = Trace())
            trace->Printf(SMI_TRACE_REFCOUNT, SMI_WSD04_CONNECTION_REFCOUNT, "AddRef", static_cast<long>(count));
        return count;
    }
    unsigned long Release() override
    {
        // The line may go with this release: its trace is held across it.
        SMI_TRACE* trace = Trace();
        if (trace)
            trace->AddRef();
        const unsigned long count = SmiConnectionTransportBase::Release();
        if (trace) {
            trace->Printf(SMI_TRACE_REFCOUNT, SMI_WSD04_CONNECTION_REFCOUNT, "Release", static_cast<long>(count));
            trace->Release();
        }
        return count;
    }
    int GetMessageText(int kind, char* buffer, size_t size) override
    {
        return smi_message_text(kind + kTextBase, buffer, size) ? 1 : 0;
    }
    long Connect(const SMI_ADDRESS* address) override;
    long SetConnection(SMI_CONNECTION* connection) override
    {
        // The transport keeps its owner alive until the line is closed and the reader is done.
        HoldConnection(connection);
        return 0;
    }
    long Send(SMI_MESSAGE* message) override;
    long Disconnect() override;
    long WaitForDisconnect() override;

    /* Socket options of a connected socket: false (reported) on a failure. */
    bool Configure(const Options& options);
    bool StartReader();
    /* True when the line closed within `ms`. */
    bool WaitForClose(DWORD ms);

    UINT_PTR PooledSocket() override { return socket_; }
    bool ServePooled() override;
    void ReadAlone() override { StartReader(); }
    /* The listener's socket pool reads this line, not a thread of its own. */
    void MarkPooled() { pooled_ = 1; }

private:
    SMI_TRACE* Trace() const { return connection_ ? connection_->GetTrace() : nullptr; }
    static DWORD WINAPI ReaderThread(void* self);
    int ReadMessage(SMI_MESSAGE** message);
    int ReadHeader(unsigned long* length);
    bool WriteHeader(unsigned long length, unsigned long code);
    void Close(bool notice);
    void Report(int kind, const char* text = nullptr, long place = 0)
    {
        if (!connection_)
            return;
        if (text)
            connection_->Error(kind, text, place);
        else
            connection_->Error(kind, place);
    }
    void ReportWinsock(int kind, long place)
    {
        char name[64];
        Report(kind, error_name(WSAGetLastError(), name, sizeof name, Trace()), place);
    }

    SOCKET socket_;
    volatile long pooled_ = 0;
    volatile DWORD serving_ = 0;  // the worker reading a pooled line now
    volatile long closed_ = 1;
    volatile long disconnect_sent_ = 0;
    volatile DWORD reader_ = 0;
    SmiReaderThread thread_;
    HANDLE close_event_ = nullptr;
    CRITICAL_SECTION lock_;
};

bool WinsockConnection::Configure(const Options& options)
{
    const int size = options.buf_size;
    const int on = 1;
    if (setsockopt(socket_, SOL_SOCKET, SO_RCVBUF, reinterpret_cast<const char*>(&size), sizeof size) != 0 ||
        setsockopt(socket_, SOL_SOCKET, SO_SNDBUF, reinterpret_cast<const char*>(&size), sizeof size) != 0 ||
        (options.no_delay &&
         setsockopt(socket_, IPPROTO_TCP, TCP_NODELAY, reinterpret_cast<const char*>(&on), sizeof on) != 0)) {
        ReportWinsock(kSockoptFailed, 1);
        return false;
    }
    return true;
}

long WinsockConnection::Connect(const SMI_ADDRESS* address)
{
    if (!address || !address->computer || !address->computer[0] || !address->service || !address->service[0]) {
        Report(kNoParameters, nullptr, 1);
        return 0;
    }
    if (socket_ != INVALID_SOCKET) {
        Report(kAlreadyConnected, nullptr, 2);
        return 0;
    }
    const Options options = read_options(connection_, false);
    socket_ = socket(AF_INET, SOCK_STREAM, 0);
    if (socket_ == INVALID_SOCKET) {
        Report(kNoSocket, nullptr, 3);
        return 0;
    }
    sockaddr_in peer = {};
    peer.sin_family = AF_INET;
    if (!resolve_host(address->computer, &peer.sin_addr.s_addr)) {
        Report(kHostNotFound, address->computer, 4);
        Close(false);
        return 0;
    }
    if (!resolve_port(address->service, &peer.sin_port)) {
        Report(kServiceNotFound, address->service, 5);
        Close(false);
        return 0;
    }
    int error = 0;
    for (long attempt = 0; attempt < options.max_retry; ++attempt) {
        if (connect(socket_, reinterpret_cast<sockaddr*>(&peer), sizeof peer) == 0) {
            error = 0;
            break;
        }
        error = WSAGetLastError();
        if (error != WSAEADDRINUSE && error != WSAECONNREFUSED)
            break;
    }
    if (error) {
        if (error == WSAECONNREFUSED) {
            connection_->Error(SMI_ERR_SERVER_NOT_FOUND, address->service);
        } else {
            char name[64];
            Report(kConnectFailed, error_name(error, name, sizeof name, Trace()), 6);
        }
        Close(false);
        return 0;
    }
    if (!Configure(options))
        return 0;
    connection_->GetTrace()->Printf(SMI_TRACE_SMI_CALLS, SMI_WSD05_CONNECTED);
    closed_ = 0;
    disconnect_sent_ = 0;
    StartReader();
    return 0;
}

bool WinsockConnection::StartReader()
{
    closed_ = 0;
    pooled_ = 0;
    AddRef();
    if (!thread_.Start(ReaderThread, this)) {
        Release();
        return false;
    }
    return true;
}

DWORD WINAPI WinsockConnection::ReaderThread(void* self)
{
    auto* c = static_cast<WinsockConnection*>(self);
    c->reader_ = GetCurrentThreadId();
    for (;;) {
        SMI_MESSAGE* message = nullptr;
        if (c->ReadMessage(&message) != 0)
            break;
        if (c->sink_)
            c->sink_->Deliver(message);
        message->Release();
    }
    if (c->socket_ != INVALID_SOCKET)
        c->Report(kInternal, nullptr, 7);
    c->reader_ = 0;
    c->Release();
    return 0;
}

bool WinsockConnection::ServePooled()
{
    serving_ = GetCurrentThreadId();
    SMI_MESSAGE* message = nullptr;
    const int rc = ReadMessage(&message);
    long answer = 0;
    if (rc == 0) {
        if (sink_)
            answer = sink_->Deliver(message);
        message->Release();
    }
    serving_ = 0;
    if (rc != 0) {
        if (socket_ != INVALID_SOCKET)
            Report(kInternal, nullptr, 18);
        return false;
    }
    // The session took the line over for good (it ends it, or serves a web front end's line on
    // from there): its later frames, the answer to a disconnect among them, are read by a
    // thread of its own.
    if (answer == SMI_S_TAKEN_OVER) {
        StartReader();
        return false;
    }
    return socket_ != INVALID_SOCKET;
}

int WinsockConnection::ReadHeader(unsigned long* length)
{
    unsigned char header[kHeaderSize];
    const int got = recv_all(socket_, reinterpret_cast<char*>(header), kHeaderSize);
    if (got == 1 && disconnect_sent_)
        return static_cast<int>(kDisconnectCode);
    if (got != 0) {
        if (got == 1)
            Report(kRecvFailed, "EOF", 8);
        else
            ReportWinsock(kRecvFailed, 9);
        Close(true);
        return kRecvFailed;
    }
    unsigned long fields[4];
    for (int i = 0; i < 4; ++i)
        fields[i] = (unsigned long)header[i * 4] << 24 | header[i * 4 + 1] << 16 | header[i * 4 + 2] << 8 |
                    header[i * 4 + 3];
    // A frame of another protocol: nothing after it can be read as ours, so the line ends.
    if (fields[0] != kProtocol) {
        Report(kRecvFailed, "protocol", 10);
        Close(true);
        return kRecvFailed;
    }
    SMI_TRACE* trace = connection_ ? connection_->GetTrace() : nullptr;
    if (fields[2] == kDisconnectCode && fields[1] == 0) {
        if (trace)
            trace->Printf(SMI_TRACE_SMI_CALLS, SMI_WSD06_DISCONNECT_READ, 255);
        return static_cast<int>(kDisconnectCode);
    }
    if (trace)
        trace->Printf(SMI_TRACE_SMI_CALLS, SMI_WSD07_HEADER_READ, static_cast<int>(fields[0]),
                      static_cast<int>(fields[1]));
    *length = fields[1];
    return 0;
}

int WinsockConnection::ReadMessage(SMI_MESSAGE** message)
{
    if (!sink_) {
        Report(kNoHandler, nullptr, 11);
        return kNoHandler;
    }
    unsigned long length = 0;
    const int rc = ReadHeader(&length);
    if (rc == static_cast<int>(kDisconnectCode)) {
        // The answer to our own disconnect ends a line its connection is already closing; a
        // disconnect the peer began is answered, and the connection is told its line ended.
        EnterCriticalSection(&lock_);
        const bool ours = disconnect_sent_ != 0;
        if (!ours && socket_ != INVALID_SOCKET) {
            WriteHeader(0, kDisconnectCode);
            disconnect_sent_ = 1;
            Sleep(1);
        }
        LeaveCriticalSection(&lock_);
        Close(!ours);
        return rc;
    }
    if (rc != 0)
        return rc;
    // The stream cannot be resynchronised past a frame that is refused: the line ends.
    if (length == 0 || length > kMaxBody) {
        Report(kRecvFailed, length ? "frame too large" : "empty frame", 12);
        Close(true);
        return kRecvFailed;
    }
    SMI_MESSAGE* m = sink_->CreateMessage(length);
    if (!m) {
        Report(kOutOfMemory, "CreateMessageBuffer", 13);
        Close(true);
        return kOutOfMemory;
    }
    m->BeginBlockWrite();
    unsigned char* at = m->GetBlockPointer(length);
    const int got = at ? recv_all(socket_, reinterpret_cast<char*>(at), length) : -1;
    if (got != 0) {
        if (got == 1)
            Report(kRecvFailed, "EOF", 14);
        else
            ReportWinsock(kRecvFailed, 14);
        m->Release();
        Close(true);
        return kRecvFailed;
    }
    m->Advance(length);
    *message = m;
    return 0;
}

bool WinsockConnection::WriteHeader(unsigned long length, unsigned long code)
{
    const unsigned long fields[4] = {kProtocol, length, code, 0};
    unsigned char header[kHeaderSize];
    for (int i = 0; i < 4; ++i)
        for (int b = 0; b < 4; ++b)
            header[i * 4 + b] = static_cast<unsigned char>(fields[i] >> (24 - 8 * b));
    if (!send_all(socket_, reinterpret_cast<const char*>(header), kHeaderSize)) {
        ReportWinsock(kSendFailed, 15);
        return false;
    }
    return true;
}

long WinsockConnection::Send(SMI_MESSAGE* message)
{
    if (socket_ == INVALID_SOCKET || !message) {
        Report(kNotConnected, nullptr, 16);
        return 0;
    }
    const unsigned long size = message->GetSize();
    SMI_TRACE* trace = connection_->GetTrace();
    long result = 0;
    if (!WriteHeader(size, 0)) {
        trace->Printf(SMI_TRACE_SMI_CALLS, SMI_WSD10_HEADER_FAILED, -1);
        return 0;
    }
    if (!send_all(socket_, reinterpret_cast<const char*>(message->Buffer()), size)) {
        ReportWinsock(kSendFailed, 17);
        result = -1;
    }
    SMI_STATISTICS* s = connection_->GetStatistics();
    s->Add(6);
    s->Add(11, size);
    trace->Printf(SMI_TRACE_SMI_CALLS, SMI_WSD08_SENT, result);
    return 0;
}

long WinsockConnection::Disconnect()
{
    EnterCriticalSection(&lock_);
    if (!disconnect_sent_ && socket_ != INVALID_SOCKET) {
        const bool sent = WriteHeader(0, kDisconnectCode);
        disconnect_sent_ = 1;
        if (connection_)
            connection_->GetTrace()->Printf(SMI_TRACE_SMI_CALLS, SMI_WSD09_DISCONNECT_SENT,
                                            sent ? 0L : -1L);
    }
    LeaveCriticalSection(&lock_);
    // The reader ends at the peer's answer and closes the line. A peer that does not answer in
    // time is not waited for: shutting the socket down ends the reader's receive. Either way the
    // reader has ended when the line is closed (unless this is the reader).
    // A pooled line is read by the pool: its close is waited for the same time, unless this is
    // the worker reading it.
    const bool waited = pooled_ ? serving_ == GetCurrentThreadId() || WaitForClose(kDisconnectWait)
                                : thread_.IsCurrent() || thread_.WaitFor(kDisconnectWait);
    if (!waited) {
        EnterCriticalSection(&lock_);
        if (socket_ != INVALID_SOCKET)
            shutdown(socket_, SD_BOTH);
        LeaveCriticalSection(&lock_);
    }
    if (!pooled_)
        thread_.Join();
    return 0;
}

bool WinsockConnection::WaitForClose(DWORD ms)
{
    if (closed_)
        return true;
    EnterCriticalSection(&lock_);
    if (closed_) {
        LeaveCriticalSection(&lock_);
        return true;
    }
    HANDLE event = CreateEventA(nullptr, FALSE, FALSE, nullptr);
    close_event_ = event;
    LeaveCriticalSection(&lock_);
    bool closed = false;
    if (event) {
        closed = WaitForSingleObject(event, ms) == WAIT_OBJECT_0;
        EnterCriticalSection(&lock_);
        close_event_ = nullptr;
        closed = closed || closed_;
        LeaveCriticalSection(&lock_);
        CloseHandle(event);
    }
    return closed;
}

long WinsockConnection::WaitForDisconnect()
{
    if (reader_ == GetCurrentThreadId() || serving_ == GetCurrentThreadId())
        return 0;
    WaitForClose(INFINITE);
    return 0;
}

void WinsockConnection::Close(bool notice)
{
    EnterCriticalSection(&lock_);
    SOCKET s = socket_;
    socket_ = INVALID_SOCKET;
    LeaveCriticalSection(&lock_);
    if (s == INVALID_SOCKET)
        return;
    shutdown(s, SD_SEND);
    char drain[1460];
    u_long nonblocking = 1;
    ioctlsocket(s, FIONBIO, &nonblocking);
    recv(s, drain, sizeof drain, 0);
    closesocket(s);
    if (notice && sink_)
        sink_->LineLost();
    EnterCriticalSection(&lock_);
    closed_ = 1;
    if (close_event_)
        SetEvent(close_event_);
    LeaveCriticalSection(&lock_);
}

class WinsockListener final : public SmiCountedTransport<SMI_LISTENER_TRANSPORT> {
public:
    // The listener's trace is held: the last accept thread may let this object go after the
    // listener that made it.
    explicit WinsockListener(SMI_LISTENER* listener) : listener_(listener), trace_(listener->GetTrace())
    {
        trace_->AddRef();
    }
    ~WinsockListener() override
    {
        StopListening();
        trace_->Release();
    }
    unsigned long AddRef() override
    {
        const unsigned long count = SmiCountedTransport::AddRef();
        trace_->Printf(SMI_TRACE_REFCOUNT, SMI_WSD11_LISTENER_REFCOUNT, "AddRef", static_cast<long>(count));
        return count;
    }
    unsigned long Release() override
    {
        SMI_TRACE* trace = trace_;
        trace->AddRef();
        const unsigned long count = SmiCountedTransport::Release();
        trace->Printf(SMI_TRACE_REFCOUNT, SMI_WSD11_LISTENER_REFCOUNT, "Release", static_cast<long>(count));
        trace->Release();
        return count;
    }
    int GetMessageText(int kind, char* buffer, size_t size) override
    {
        return smi_message_text(kind + kTextBase, buffer, size) ? 1 : 0;
    }
    long SetAcceptSink(SMI_ACCEPT_SINK* sink) override
    {
        sink_ = sink;
        return 0;
    }
    long Listen(const SMI_ADDRESS* address) override;
    long StopListening() override;

private:
    static DWORD WINAPI AcceptThread(void* self);
    void AcceptLoop();
    void Report(int kind, const char* text, long place)
    {
        if (text)
            listener_->Error(kind, text, place);
        else
            listener_->Error(kind, place);
    }
    void ReportWinsock(int kind, long place)
    {
        char name[64];
        Report(kind, error_name(WSAGetLastError(), name, sizeof name, trace_), place);
    }

    SMI_LISTENER* listener_;
    SMI_TRACE* trace_;
    SMI_ACCEPT_SINK* sink_ = nullptr;
    SOCKET socket_ = INVALID_SOCKET;
    Options options_ = {};
    volatile long stopping_ = 0;
    volatile long running_ = 0;
    std::vector<std::pair<HANDLE, DWORD>> accept_threads_;  // started by Listen, ended by StopListening
    SmiSocketPool* pool_ = nullptr;  // with ThreadPooling, made by Listen
};

long WinsockListener::Listen(const SMI_ADDRESS* address)
{
    if (!sink_) {
        Report(kNoHandler, nullptr, 20);
        return 0;
    }
    if (!address || !address->service || !address->service[0]) {
        Report(kNoParameters, nullptr, 21);
        return 0;
    }
    options_ = read_options(listener_, true);
    socket_ = socket(AF_INET, SOCK_STREAM, 0);
    if (socket_ == INVALID_SOCKET) {
        Report(kNoSocket, nullptr, 22);
        return 0;
    }
    sockaddr_in local = {};
    local.sin_family = AF_INET;
    local.sin_addr.s_addr = htonl(INADDR_ANY);
    // A location given as an address (127.0.0.1) restricts the listener to that interface.
    if (address->computer && address->computer[0] && !resolve_host(address->computer, &local.sin_addr.s_addr)) {
        Report(kHostNotFound, address->computer, 23);
        closesocket(socket_);
        socket_ = INVALID_SOCKET;
        return 0;
    }
    if (!resolve_port(address->service, &local.sin_port)) {
        Report(kServiceNotFound, address->service, 24);
        closesocket(socket_);
        socket_ = INVALID_SOCKET;
        return 0;
    }
    if (bind(socket_, reinterpret_cast<sockaddr*>(&local), sizeof local) != 0) {
        ReportWinsock(kBindFailed, 25);
        closesocket(socket_);
        socket_ = INVALID_SOCKET;
        return 0;
    }
    if (listen(socket_, 5) != 0) {
        ReportWinsock(kListenFailed, 26);
        closesocket(socket_);
        socket_ = INVALID_SOCKET;
        return 0;
    }
    stopping_ = 0;
    if (options_.thread_pooling && !pool_) {
        pool_ = new (std::nothrow) SmiSocketPool;
        // Without its worker pool the listener reads with a thread per line, as without pooling.
        if (pool_ && !pool_->Valid()) {
            delete pool_;
            pool_ = nullptr;
        }
    }
    for (long i = 0; i < options_.listening_threads; ++i) {
        AddRef();
        InterlockedIncrement(&running_);
        DWORD id = 0;
        HANDLE thread = CreateThread(nullptr, 0, AcceptThread, this, 0, &id);
        if (!thread) {
            InterlockedDecrement(&running_);
            Release();
            continue;
        }
        try {
            accept_threads_.push_back({thread, id});
        } catch (...) {
            CloseHandle(thread);  // it runs on, unwatched
        }
    }
    return 0;
}

DWORD WINAPI WinsockListener::AcceptThread(void* self)
{
    auto* l = static_cast<WinsockListener*>(self);
    l->AcceptLoop();
    InterlockedDecrement(&l->running_);
    l->Release();
    return 0;
}

void WinsockListener::AcceptLoop()
{
    while (!stopping_) {
        SOCKET s = accept(socket_, nullptr, nullptr);
        if (s == INVALID_SOCKET) {
            if (!stopping_)
                ReportWinsock(kAcceptFailed, 27);
            return;
        }
        auto* c = new (std::nothrow) WinsockConnection(nullptr, s);
        if (!c) {
            closesocket(s);
            continue;
        }
        if (!c->Configure(options_) || !sink_ || !sink_->Accept(c)) {
            ReportWinsock(kConnectFailed, 28);
            c->Release();
            continue;
        }
        c->MarkPooled();
        if (!pool_ || !pool_->Add(c))
            c->StartReader();
        c->Release();
    }
}

long WinsockListener::StopListening()
{
    stopping_ = 1;
    if (socket_ != INVALID_SOCKET) {
        closesocket(socket_);
        socket_ = INVALID_SOCKET;
    }
    // The accept threads end at their pending accept; each is waited for until it has ended, so
    // that its reference (its last release, and the trace lines of it) is gone when this returns.
    // A few seconds at most: a thread still inside an accept is left to end by itself.
    const DWORD until = GetTickCount() + kAcceptEndWait;
    for (auto& [thread, id] : accept_threads_) {
        if (id != GetCurrentThreadId()) {
            const long left = static_cast<long>(until - GetTickCount());
            WaitForSingleObject(thread, left > 0 ? static_cast<DWORD>(left) : 0);
        }
        CloseHandle(thread);
    }
    accept_threads_.clear();
    // The pooled lines still open read on threads of their own: a listener that stops keeps
    // serving the clients it has, with or without pooling.
    if (pool_ && !running_) {
        pool_->Stop();
        delete pool_;
        pool_ = nullptr;
    }
    return 0;
}

}  // namespace

SMI_CONNECTION_TRANSPORT* QWAPI GetConnection_Winsock(SMI_CONNECTION* connection)
{
    if (!connection) {
        fprintf(stderr, "NULL Context passed to GetConecction_Winsock, %X\n", 1);
        return nullptr;
    }
    if (!ensure_winsock())
        return nullptr;
    return new (std::nothrow) WinsockConnection(connection, INVALID_SOCKET);
}

SMI_LISTENER_TRANSPORT* QWAPI GetListener_Winsock(SMI_LISTENER* listener)
{
    if (!listener || !ensure_winsock())
        return nullptr;
    return new (std::nothrow) WinsockListener(listener);
}

SmiWinsockOptions smi_winsock_options(SMI_CONNECTION* connection) { return read_options(connection, false); }
SmiWinsockOptions smi_winsock_options(SMI_LISTENER* listener) { return read_options(listener, true); }
