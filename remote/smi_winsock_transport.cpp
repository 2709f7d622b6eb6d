// The "Winsock" driver: SMI messages over TCP, each framed by a 16-byte header {protocol 0x6000,
// body length, code (0 data, 255 disconnect), 0} in network byte order. A client connection reads
// with a thread of its own, and so does every accepted server connection unless the listener has
// ThreadPooling: then its socket pool reads them (remote/smi_winsock_pool.cpp), until a line is
// taken over for good by its session, which gives it a thread of its own. Without ThreadPooling,
// the lines past the listener's reader threads are read by the pool too. What a peer sends is
// bounded: the lines of a listener (by the listener), the reader threads of its lines, a frame's
// time from its first byte to its last (TimeOut), and its body (MaxBodySize), which is read into
// a message that grows as the bytes arrive rather than allocated whole from the header.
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

#include "remote/smi_line_limits.h"
#include "remote/smi_messages.h"
#include "remote/smi_transport.h"
#include "remote/smi_winsock.h"

namespace {

constexpr unsigned long kProtocol = 0x6000;
constexpr unsigned long kDisconnectCode = 255;
constexpr size_t kHeaderSize = 16;
constexpr long kTextBase = 7100;
constexpr DWORD kDisconnectWait = 2000;  // ms for the peer's answer to a disconnect
constexpr DWORD kAcceptEndWait = 10000;  // ms for the accept threads' end when the listener stops
constexpr DWORD kWaitSlice = 50;         // ms of one select in a reader's wait for a frame's bytes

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
    kTimedOut = 9963,
    kNoHandler = 9964,
    kNoSocket = 9967,
    kOutOfMemory = 9968,
    kAlreadyConnected = 9969,
    kNotConnected = 9970,
    kNoParameters = 9971,
};

using Options = SmiWinsockOptions;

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
    o.buf_size = smi_clamped_option(context->GetProperty("BufSize", nullptr), 4096, 256, 4096);
    o.max_retry = smi_clamped_option(context->GetProperty("MaxRetry", nullptr), listener ? 10 : 1, 1, 100);
    o.no_delay = smi_clamped_option(context->GetProperty("NoDelay", nullptr), 1, LONG_MIN, LONG_MAX) > 0;
    o.packet_size = smi_clamped_option(context->GetProperty("PacketSize", nullptr), 4096, 256, 8192);
    o.time_out = smi_clamped_option(context->GetProperty("TimeOut", nullptr), 20, 1, 1000);
    o.net_buf_size = smi_clamped_option(context->GetProperty("NetBufSize", nullptr), 4096, 256, 8192);
    o.listening_threads = smi_clamped_option(context->GetProperty("MaxListeningThreads", nullptr), 4, 1, 16);
    o.thread_pooling = listener ? pooling_option(context->GetProperty("ThreadPooling", nullptr)) : 0;
    o.max_readers = smi_max_reader_threads(context->GetProperty("MaxReaderThreads", nullptr));
    o.max_body = smi_max_body(context->GetProperty("MaxBodySize", nullptr));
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

// The bytes a socket holds that no receive took yet. A select does not always report what is left
// after a receive that did not take everything, so the poll thread asks after a receive.
unsigned long buffered(SOCKET s)
{
    u_long n = 0;
    return s != INVALID_SOCKET && ioctlsocket(s, FIONREAD, &n) == 0 ? n : 0;
}

class WinsockListener;

// What a line's reader has of the frame under way: the header's bytes, then the body's, read
// into a message that grows as they come. Only the line's reader (its thread, or the poll thread
// while the pool holds it) touches it.
struct Frame {
    unsigned char header[kHeaderSize] = {};
    unsigned long header_got = 0;
    unsigned long length = 0;
    unsigned long body_got = 0;
    unsigned long room = 0;  // bytes of the body the message has room for
    SMI_MESSAGE* message = nullptr;
    DWORD started = 0;  // tick of the frame's first byte

    bool Active() const { return header_got != 0; }
    void Clear()
    {
        if (message)
            message->Release();
        *this = Frame();
    }
};

// What one read of a line came to.
enum class Step { More, Frame, Disconnect, Failed };

// A failure found by a read, reported and acted on by whoever finishes the read (on the pool, a
// worker: the poll thread only reads).
struct Failure {
    int kind = 0;  // 0: nothing to report (the line was closed already)
    const char* text = nullptr;
    int winsock_error = 0;  // the text is this error's name
    long place = 0;
    int statistic = 0;  // the listener's counter of lines closed for this reason, or 0
};

class WinsockConnection final : public SmiConnectionTransportBase, public SmiPooledLine {
public:
    // A client connection, or (with its listener) a line accepted on the socket.
    WinsockConnection(SMI_CONNECTION* connection, SOCKET s, WinsockListener* owner = nullptr);
    ~WinsockConnection() override;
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

    /* Socket options of a connected socket and the limits of its frames: false (reported) on a
     * failure. */
    bool Configure(const Options& options);
    /* A reader thread of its own; false when none could be started (a listener's line: also when
     * the listener has as many as it may). */
    bool StartReader();
    /* True when the line closed within `ms`. */
    bool WaitForClose(DWORD ms);
    /* Ends the line as lost (its connection is told). */
    void CloseLost() { Close(true); }

    UINT_PTR PooledSocket() override { return socket_; }
    bool Leftover() override { return leftover_; }
    bool PollRead() override;
    bool Overdue(DWORD now) override;
    bool ServePooled() override;
    void ReadAlone() override;
    /* The listener's socket pool reads this line, not a thread of its own. */
    void MarkPooled() { pooled_ = 1; }

private:
    SMI_TRACE* Trace() const { return connection_ ? connection_->GetTrace() : nullptr; }
    static DWORD WINAPI ReaderThread(void* self);
    // The reader thread's read of one message: 0 with the message, else the line ended.
    int ReadMessage(SMI_MESSAGE** message);
    // One receive for the frame under way (it waits only when no frame is under way and the
    // socket has nothing yet).
    Step ReadStep(SMI_MESSAGE** message);
    Step Fails(int kind, const char* text, long place, int winsock_error = 0, int statistic = 0);
    // The reader thread's wait for more of the frame under way: true when the socket has bytes
    // (or ended), false once the frame's deadline passed. It is made of short selects, each
    // followed by asking the socket itself what it holds: neither a select nor a receive that
    // blocks always wakes for bytes that come after a receive emptied the socket (Wine).
    bool WaitForBytes();
    // Reports the failure noted and closes the line, telling its connection.
    void Fail();
    // A disconnect frame arrived: answered (unless it answers ours), and the line closes.
    void EndOnDisconnect();
    void NoteLate() { Fails(kTimedOut, nullptr, 30, 0, SMI_STAT_LATE); }
    bool WriteHeader(unsigned long length, unsigned long code);
    void Close(bool notice);
    void Count(int statistic);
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
    WinsockListener* owner_;  // counted; a listener's line only
    DWORD deadline_ms_ = 0;
    unsigned long max_body_ = kSmiDefaultMaxBody;
    Frame frame_;
    Failure failure_;
    Step outcome_ = Step::More;        // of the pool's last read, for the worker
    SMI_MESSAGE* ready_ = nullptr;     // the whole frame the poll thread read, for the worker
    volatile bool leftover_ = false;   // the last whole frame left bytes of the next in the socket
    volatile long pooled_ = 0;
    volatile DWORD serving_ = 0;  // the worker serving a pooled line now
    volatile long closed_ = 1;
    volatile long disconnect_sent_ = 0;
    volatile DWORD reader_ = 0;
    SmiReaderThread thread_;
    HANDLE close_event_ = nullptr;
    CRITICAL_SECTION lock_;
};

// The listener transport; what its lines ask of it is declared here, its body follows below.
class WinsockListener final : public SmiCountedTransport<SMI_LISTENER_TRANSPORT> {
public:
    // The listener's trace is held: the last accept thread may let this object go after the
    // listener that made it.
    explicit WinsockListener(SMI_LISTENER* listener)
        : listener_(listener), trace_(listener->GetTrace()), counts_(listener)
    {
        trace_->AddRef();
        InitializeCriticalSection(&pool_lock_);
    }
    ~WinsockListener() override
    {
        StopListening();
        trace_->Release();
        DeleteCriticalSection(&pool_lock_);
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

    SmiLineCounts& counts() { return counts_; }

private:
    static DWORD WINAPI AcceptThread(void* self);
    void AcceptLoop();
    // The socket pool, made on its first need; null when it cannot be made or the listener stops.
    SmiSocketPool* Pool();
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
    SmiLineCounts counts_;
    SMI_ACCEPT_SINK* sink_ = nullptr;
    SOCKET socket_ = INVALID_SOCKET;
    Options options_ = {};
    volatile long stopping_ = 0;
    volatile long running_ = 0;
    std::vector<std::pair<HANDLE, DWORD>> accept_threads_;  // started by Listen, ended by StopListening
    SmiSocketPool* pool_ = nullptr;  // made by the first line the pool reads, ended by StopListening
    CRITICAL_SECTION pool_lock_;
};

WinsockConnection::WinsockConnection(SMI_CONNECTION* connection, SOCKET s, WinsockListener* owner)
    : socket_(s), owner_(owner)
{
    InitializeCriticalSection(&lock_);
    if (owner_)
        owner_->AddRef();
    SetConnection(connection);
}

WinsockConnection::~WinsockConnection()
{
    if (socket_ != INVALID_SOCKET) {
        if (SMI_TRACE* trace = Trace())
            trace->Printf(SMI_TRACE_SMI_CALLS, SMI_WSD02_SOCKET_OPEN);
        Close(false);
    }
    frame_.Clear();
    if (ready_)
        ready_->Release();
    HoldConnection(nullptr);
    if (owner_)
        owner_->Release();
    DeleteCriticalSection(&lock_);
}

void WinsockConnection::Count(int statistic)
{
    if (owner_)
        owner_->counts().Count(statistic);
}

bool WinsockConnection::Configure(const Options& options)
{
    const int size = options.buf_size;
    const int on = 1;
    deadline_ms_ = static_cast<DWORD>(options.time_out) * 1000;
    max_body_ = options.max_body;
    // BufSize sizes the send buffer only. A receive buffer that small starves the reader of a
    // long frame on this platform (under Wine a reader got 0.9 MB of a 3 MB frame in 20 s, against
    // 10 ms with the system's own size), so the system keeps its receive buffer.
    if (setsockopt(socket_, SOL_SOCKET, SO_SNDBUF, reinterpret_cast<const char*>(&size), sizeof size) != 0 ||
        (options.no_delay &&
         setsockopt(socket_, IPPROTO_TCP, TCP_NODELAY, reinterpret_cast<const char*>(&on), sizeof on) != 0)) {
        ReportWinsock(kSockoptFailed, 1);
        return false;
    }
    // A send to a peer that reads nothing is bounded as a frame's read is (where the system
    // bounds sends at all).
    const DWORD send_bound = deadline_ms_;
    setsockopt(socket_, SOL_SOCKET, SO_SNDTIMEO, reinterpret_cast<const char*>(&send_bound), sizeof send_bound);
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
    frame_.Clear();
    if (!StartReader()) {
        Report(kInternal, nullptr, 31);
        Close(false);
    }
    return 0;
}

bool WinsockConnection::StartReader()
{
    if (owner_ && !owner_->counts().TakeReader())
        return false;
    const long was_pooled = pooled_;
    closed_ = 0;
    pooled_ = 0;
    AddRef();
    if (!thread_.Start(ReaderThread, this)) {
        pooled_ = was_pooled;
        Release();
        if (owner_)
            owner_->counts().GiveReader();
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
    if (c->owner_)
        c->owner_->counts().GiveReader();
    c->Release();
    return 0;
}

Step WinsockConnection::Fails(int kind, const char* text, long place, int winsock_error, int statistic)
{
    failure_ = {kind, text, winsock_error, place, statistic};
    frame_.Clear();
    return Step::Failed;
}

Step WinsockConnection::ReadStep(SMI_MESSAGE** message)
{
    const SOCKET s = socket_;
    if (s == INVALID_SOCKET)
        return Fails(0, nullptr, 0);
    Frame& f = frame_;
    if (f.header_got < kHeaderSize) {
        const int got = recv(s, reinterpret_cast<char*>(f.header) + f.header_got,
                             static_cast<int>(kHeaderSize - f.header_got), 0);
        if (got == 0) {
            // The peer closed: the normal end after this side's disconnect frame.
            if (disconnect_sent_) {
                frame_.Clear();
                return Step::Disconnect;
            }
            return Fails(kRecvFailed, "EOF", 8);
        }
        if (got < 0) {
            const int error = WSAGetLastError();
            if (error == WSAEWOULDBLOCK || error == WSAEINTR)
                return Step::More;
            return Fails(kRecvFailed, nullptr, 9, error);
        }
        if (f.header_got == 0)
            f.started = GetTickCount();
        f.header_got += static_cast<unsigned long>(got);
        if (f.header_got < kHeaderSize)
            return Step::More;
        unsigned long fields[4];
        for (int i = 0; i < 4; ++i)
            fields[i] = (unsigned long)f.header[i * 4] << 24 | f.header[i * 4 + 1] << 16 | f.header[i * 4 + 2] << 8 |
                        f.header[i * 4 + 3];
        // A frame of another protocol: nothing after it can be read as ours, so the line ends.
        if (fields[0] != kProtocol)
            return Fails(kRecvFailed, "protocol", 10);
        SMI_TRACE* trace = Trace();
        if (fields[2] == kDisconnectCode && fields[1] == 0) {
            if (trace)
                trace->Printf(SMI_TRACE_SMI_CALLS, SMI_WSD06_DISCONNECT_READ, 255);
            frame_.Clear();
            return Step::Disconnect;
        }
        if (trace)
            trace->Printf(SMI_TRACE_SMI_CALLS, SMI_WSD07_HEADER_READ, static_cast<int>(fields[0]),
                          static_cast<int>(fields[1]));
        // The stream cannot be resynchronised past a frame that is refused: the line ends. The
        // length only bounds the body; the message grows as the body's bytes arrive.
        f.length = fields[1];
        if (f.length == 0)
            return Fails(kRecvFailed, "empty frame", 12);
        if (f.length > max_body_)
            return Fails(kRecvFailed, "frame too large", 12, 0, SMI_STAT_TOO_LARGE);
        f.message = sink_ ? sink_->CreateMessage(0) : nullptr;
        if (!f.message)
            return Fails(kOutOfMemory, "CreateMessageBuffer", 13);
        f.message->BeginBlockWrite();
        return Step::More;
    }
    const unsigned long left = f.length - f.body_got;
    const unsigned long piece = left < kSmiBodyPiece ? left : kSmiBodyPiece;
    if (f.body_got + piece > f.room) {
        const unsigned long room = smi_body_room(f.body_got, piece, f.length);
        if (!f.message->GetBlockPointer(room - f.body_got))
            return Fails(kOutOfMemory, "CreateMessageBuffer", 13);
        f.room = room;
    }
    unsigned char* at = f.message->GetBlockPointer(piece);
    const int got = at ? recv(s, reinterpret_cast<char*>(at), static_cast<int>(piece), 0) : -1;
    if (got == 0)
        return Fails(kRecvFailed, "EOF", 14);
    if (got < 0) {
        const int error = WSAGetLastError();
        if (at && (error == WSAEWOULDBLOCK || error == WSAEINTR))
            return Step::More;
        return Fails(kRecvFailed, nullptr, 14, error);
    }
    f.message->Advance(static_cast<unsigned long>(got));
    f.body_got += static_cast<unsigned long>(got);
    if (f.body_got < f.length)
        return Step::More;
    *message = f.message;
    f.message = nullptr;
    frame_.Clear();
    leftover_ = buffered(s) != 0;
    return Step::Frame;
}

bool WinsockConnection::WaitForBytes()
{
    for (;;) {
        if (buffered(socket_))
            return true;
        const DWORD spent = GetTickCount() - frame_.started;
        if (spent >= deadline_ms_)
            return false;
        const DWORD left = deadline_ms_ - spent;
        const DWORD slice = left < kWaitSlice ? left : kWaitSlice;
        fd_set ready;
        FD_ZERO(&ready);
        FD_SET(socket_, &ready);
        timeval wait = {0, static_cast<long>(slice) * 1000};
        // Ready without bytes is the peer's close, and a failure a socket closed meanwhile: the
        // receive that follows reports either.
        if (select(0, &ready, nullptr, nullptr, &wait) != 0)
            return true;
    }
}

void WinsockConnection::Fail()
{
    const Failure f = failure_;
    failure_ = Failure();
    if (f.kind == 0)
        return;
    if (f.winsock_error) {
        char name[64];
        Report(f.kind, error_name(f.winsock_error, name, sizeof name, Trace()), f.place);
    } else {
        Report(f.kind, f.text, f.place);
    }
    Count(f.statistic);
    Close(true);
}

void WinsockConnection::EndOnDisconnect()
{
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
}

int WinsockConnection::ReadMessage(SMI_MESSAGE** message)
{
    if (!sink_) {
        Report(kNoHandler, nullptr, 11);
        return kNoHandler;
    }
    for (;;) {
        // Before a frame's first byte the line may rest without a bound; from it on, the reader
        // waits for more at most until the frame's deadline.
        if (frame_.Active() && !WaitForBytes()) {
            NoteLate();
            Fail();
            return kTimedOut;
        }
        switch (ReadStep(message)) {
        case Step::More:
            break;
        case Step::Frame:
            return 0;
        case Step::Disconnect:
            EndOnDisconnect();
            return static_cast<int>(kDisconnectCode);
        case Step::Failed:
            Fail();
            return kRecvFailed;
        }
    }
}

bool WinsockConnection::PollRead()
{
    // What the socket holds is read now, never waited for.
    leftover_ = false;
    Step step;
    do
        step = ReadStep(&ready_);
    while (step == Step::More && buffered(socket_));
    outcome_ = step;
    return step != Step::More;
}

bool WinsockConnection::Overdue(DWORD now)
{
    // `now` may be older than the frame's first byte (read after it was taken).
    if (!frame_.Active() || static_cast<long>(now - frame_.started) < static_cast<long>(deadline_ms_))
        return false;
    NoteLate();
    outcome_ = Step::Failed;
    return true;
}

bool WinsockConnection::ServePooled()
{
    serving_ = GetCurrentThreadId();
    const Step step = outcome_;
    outcome_ = Step::More;
    SMI_MESSAGE* message = ready_;
    ready_ = nullptr;
    long answer = 0;
    switch (step) {
    case Step::Frame:
        if (sink_)
            answer = sink_->Deliver(message);
        message->Release();
        break;
    case Step::Disconnect:
        EndOnDisconnect();
        break;
    case Step::Failed:
        Fail();
        break;
    case Step::More:
        break;
    }
    serving_ = 0;
    if (step == Step::Disconnect || step == Step::Failed)
        return false;
    // The session took the line over for good (it ends it, or serves a web front end's line on
    // from there): its later frames, the answer to a disconnect among them, are read by a
    // thread of its own when the listener has room for one, else by the pool as before.
    if (answer == SMI_S_TAKEN_OVER && StartReader())
        return false;
    return socket_ != INVALID_SOCKET;
}

void WinsockConnection::ReadAlone()
{
    // What the poll thread read last is served first.
    if (outcome_ != Step::More && !ServePooled())
        return;
    if (socket_ != INVALID_SOCKET && !StartReader()) {
        Count(SMI_STAT_NO_READER);
        Close(true);
    }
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
    bool sent = WriteHeader(size, 0);
    if (!sent) {
        trace->Printf(SMI_TRACE_SMI_CALLS, SMI_WSD10_HEADER_FAILED, -1);
    } else if (!send_all(socket_, reinterpret_cast<const char*>(message->Buffer()), size)) {
        ReportWinsock(kSendFailed, 17);
        result = -1;
        sent = false;
    }
    if (!sent) {
        // A send that failed or took longer than its bound leaves no frame boundary to go on
        // from: the line is shut, and its reader ends it.
        EnterCriticalSection(&lock_);
        if (socket_ != INVALID_SOCKET)
            shutdown(socket_, SD_BOTH);
        LeaveCriticalSection(&lock_);
        return 0;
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
    counts_.SetMaxReaders(options_.max_readers);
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
    // The system's longest queue of lines not yet accepted: with a queue of five, a burst of
    // clients overflowed it and some of them, connected on their side, were never accepted (their
    // calls were lost; under 200 clients, seven calls in a thousand).
    if (listen(socket_, SOMAXCONN) != 0) {
        ReportWinsock(kListenFailed, 26);
        closesocket(socket_);
        socket_ = INVALID_SOCKET;
        return 0;
    }
    stopping_ = 0;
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

SmiSocketPool* WinsockListener::Pool()
{
    EnterCriticalSection(&pool_lock_);
    if (!pool_ && !stopping_) {
        pool_ = new (std::nothrow) SmiSocketPool(options_.thread_pooling ? 10 : 0);
        if (pool_ && !pool_->Valid()) {
            delete pool_;
            pool_ = nullptr;
        }
    }
    SmiSocketPool* pool = stopping_ ? nullptr : pool_;
    LeaveCriticalSection(&pool_lock_);
    return pool;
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
        auto* c = new (std::nothrow) WinsockConnection(nullptr, s, this);
        if (!c) {
            closesocket(s);
            continue;
        }
        // A line the listener refuses (over its connection limit among them) is closed at once.
        if (!c->Configure(options_) || !sink_ || !sink_->Accept(c)) {
            ReportWinsock(kConnectFailed, 28);
            c->Release();
            continue;
        }
        // Without ThreadPooling a line has a reader thread of its own while the listener has
        // fewer than it may; the others are read by the socket pool, which holds no thread per
        // line. A line that gets neither is closed, and its connection goes with it.
        bool read = !options_.thread_pooling && c->StartReader();
        if (!read) {
            c->MarkPooled();
            SmiSocketPool* pool = Pool();
            read = pool && pool->Add(c);
        }
        if (!read) {
            counts_.Count(SMI_STAT_NO_READER);
            c->CloseLost();
        }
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
    if (!running_) {
        EnterCriticalSection(&pool_lock_);
        SmiSocketPool* pool = pool_;
        pool_ = nullptr;
        LeaveCriticalSection(&pool_lock_);
        if (pool) {
            pool->Stop();
            delete pool;
        }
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
