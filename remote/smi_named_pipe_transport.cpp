// The "NamedPipes" driver: SMI messages over Windows named pipes (\\computer\PIPE\name, a full
// stop for the local machine), in message mode with overlapped I/O. Every message is a 24-byte
// control header of six 32-bit words in machine order {body length, 1 when a body follows,
// control code, requester's event, 0, 0}, followed by the body in pieces of at most BufSize
// bytes; a header of length 0 is a control frame: 1 asks to disconnect, 2 answers that. A client
// connection and every server instance read with a thread of their own; a server keeps one
// instance waiting for the next client while the others serve theirs, impersonating their client
// while they read. What a peer sends is bounded: the lines of a listener (by the listener) and
// their reader threads (MaxReaderThreads), a frame's time from its header to its body's last
// byte (TimeOut, in milliseconds), and its body (MaxBodySize), which is read into a message that
// grows as the pieces arrive rather than allocated whole from the header.
#include <windows.h>
#include <sddl.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>
#include <string>

#include "remote/smi_line_limits.h"
#include "remote/smi_transport.h"

namespace {

constexpr size_t kHeaderSize = 24;
constexpr unsigned long kControlDisconnect = 1;
constexpr unsigned long kControlDisconnectAnswer = 2;
constexpr long kTextBase = 20000;
constexpr long kDefaultBufSize = 512;
constexpr long kDefaultTimeOut = 1000;

enum : int {
    kCreateFailed = 1001,
    kReadFailed = 1002,
    kWriteFailed = 1003,
    kDeviceError = 1004,
    kConnectFailed = 1005,
    kPipeNotFound = 1006,
    kNoInstance = 1007,
    kNoBuffer = 1008,
    kNoParameters = 1009,
};

// The call through which a server instance reads as its client (tests put one that fails).
BOOL(WINAPI* g_impersonate)(HANDLE) = ImpersonateNamedPipeClient;

enum State : long { kNotConnected = 0, kWaiting = 1, kDisconnecting = 2, kClosed = 3, kBroken = 4, kConnected = 5 };

std::string pipe_name(const char* computer, const char* name)
{
    std::string text = "\\\\";
    text += computer && *computer ? computer : ".";
    text += "\\PIPE\\";
    if (name)
        text += name;
    return text;
}

long option(SMI_CONNECTION* connection, const char* name, long fallback)
{
    const char* text = connection ? connection->GetProperty(name, nullptr) : nullptr;
    return text ? atol(text) : fallback;
}

// A frame's deadline: the "TimeOut" given, in milliseconds, else the limits' default.
DWORD frame_deadline_of(const char* text)
{
    const long ms = text ? atol(text) : 0;
    return ms > 0 ? static_cast<DWORD>(ms) : kSmiDefaultFrameDeadlineMs;
}

class NpipeListener;

class NpipeConnection final : public SmiConnectionTransportBase {
public:
    // A client connection of the driver context.
    explicit NpipeConnection(SMI_CONNECTION* connection) { Init(connection); }
    // A server instance of the listener on a pipe it created.
    NpipeConnection(NpipeListener* listener, HANDLE pipe);
    ~NpipeConnection() override;

    int GetMessageText(int kind, char* buffer, size_t size) override
    {
        return smi_message_text(kind + kTextBase, buffer, size) ? 1 : 0;
    }
    long Connect(const SMI_ADDRESS* address) override;
    long SetConnection(SMI_CONNECTION* connection) override
    {
        HoldConnection(connection);
        return 0;
    }
    long Send(SMI_MESSAGE* message) override;
    long Disconnect() override;
    long WaitForDisconnect() override;

    // Server instance: waits for a client on its own thread, then serves it.
    bool StartServing();
    // Ends the wait of an instance that has no client yet, and waits until its pipe is closed
    // (or it took a client meanwhile).
    void StopWaiting();
    long state() const { return state_; }
    // The instance holds one of its listener's readers until its reading ends.
    void HoldReader() { counted_reader_ = 1; }

private:
    void Init(SMI_CONNECTION* connection);
    static DWORD WINAPI ClientThread(void* self);
    static DWORD WINAPI ServerThread(void* self);
    // A server instance's wait for its client; false when it stopped or the pipe failed.
    bool WaitForClient();
    void ReadLoop();
    // 0 a message delivered or a control frame handled, 1 the line ended.
    int ReadMessage();
    // Reads n bytes; once a frame began (its first bytes arrived), every wait is bounded by the
    // frame's deadline, and a line that misses it is closed.
    bool ReadBytes(unsigned char* bytes, unsigned long n);
    bool WriteBytes(const unsigned char* bytes, unsigned long n, unsigned long most);
    bool WriteHeader(unsigned long length, unsigned long mark, unsigned long code, unsigned long event);
    // Waits for an overlapped operation or the stop event, at most `ms`: true with the bytes
    // moved; a wait that ran out fails with WAIT_TIMEOUT (the operation cancelled).
    bool Complete(OVERLAPPED* overlapped, HANDLE event, DWORD* moved, DWORD ms = INFINITE);
    void Close(bool notice);
    void Report(int kind, long system_error = 0)
    {
        last_code_ = kind;
        last_error_ = system_error;
        if (connection_)
            connection_->Error(kind, system_error);
    }

    volatile long state_ = kNotConnected;
    NpipeListener* listener_ = nullptr;  // counted, server instances only
    HANDLE pipe_ = INVALID_HANDLE_VALUE;
    HANDLE read_event_ = nullptr;
    HANDLE write_event_ = nullptr;
    HANDLE stop_ = nullptr;
    HANDLE close_event_ = nullptr;
    HANDLE wait_over_ = nullptr;  // set when a server instance stopped waiting for a client
    OVERLAPPED read_ = {};
    OVERLAPPED write_ = {};
    std::string name_;
    long buf_size_ = kDefaultBufSize;
    long time_out_ = kDefaultTimeOut;
    DWORD frame_deadline_ = kSmiDefaultFrameDeadlineMs;
    unsigned long max_body_ = kSmiDefaultMaxBody;
    bool in_frame_ = false;  // the frame under way began at frame_started_
    DWORD frame_started_ = 0;
    volatile long counted_reader_ = 0;  // a server instance holds one of its listener's readers
    long last_error_ = 0;
    long last_code_ = 0;
    volatile long closed_ = 1;
    volatile long disconnect_sent_ = 0;
    volatile long disconnect_received_ = 0;
    volatile long disconnect_begun_ = 0;  // this end asked first: its connection is closing already
    volatile long received_ = 0;          // a server instance has read something of its client
    volatile DWORD reader_ = 0;
    volatile long reading_ = 0;
    SmiReaderThread thread_;  // the client's reader, or a server instance's wait and reader
    CRITICAL_SECTION lock_;       // the closed flag, the close event, the handle's end
    CRITICAL_SECTION send_lock_;  // one frame at a time
};

class NpipeListener final : public SmiCountedTransport<SMI_LISTENER_TRANSPORT> {
public:
    explicit NpipeListener(SMI_LISTENER* listener) : listener_(listener), counts_(listener)
    {
        InitializeCriticalSection(&lock_);
    }
    ~NpipeListener() override
    {
        StopListening();
        DeleteCriticalSection(&lock_);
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

    // A client reached the waiting instance: offered to the listener, and the next instance
    // waits. False when the listener took no connection of it.
    bool Accepted(NpipeConnection* instance);
    void InstanceEnded(NpipeConnection* instance);
    const std::string& name() const { return name_; }
    DWORD frame_deadline() const { return frame_deadline_; }
    unsigned long max_body() const { return max_body_; }
    SmiLineCounts& counts() { return counts_; }

private:
    // Creates the next waiting instance; false (reported) when the pipe cannot be made.
    bool NextInstance(bool first);
    void Report(int kind, long system_error)
    {
        last_code_ = kind;
        last_error_ = system_error;
        listener_->Error(kind, system_error);
    }

    SMI_LISTENER* listener_;
    SMI_ACCEPT_SINK* sink_ = nullptr;
    std::string name_;
    DWORD frame_deadline_ = kSmiDefaultFrameDeadlineMs;
    unsigned long max_body_ = kSmiDefaultMaxBody;
    SmiLineCounts counts_;
    NpipeConnection* waiting_ = nullptr;  // counted
    volatile long listening_ = 0;
    volatile long instances_ = 0;
    // Accepts handing an instance to the sink now: counted with the decision that the instance is
    // the listener's, so that a stop can wait until none uses the sink any more.
    volatile long accepting_ = 0;
    long last_error_ = 0;
    long last_code_ = 0;
    CRITICAL_SECTION lock_;
};

// ---- connection

void NpipeConnection::Init(SMI_CONNECTION* connection)
{
    InitializeCriticalSection(&lock_);
    InitializeCriticalSection(&send_lock_);
    read_event_ = CreateEventA(nullptr, TRUE, FALSE, nullptr);
    write_event_ = CreateEventA(nullptr, TRUE, FALSE, nullptr);
    stop_ = CreateEventA(nullptr, TRUE, FALSE, nullptr);
    wait_over_ = CreateEventA(nullptr, TRUE, FALSE, nullptr);
    read_.hEvent = read_event_;
    write_.hEvent = write_event_;
    SetConnection(connection);
}

NpipeConnection::NpipeConnection(NpipeListener* listener, HANDLE pipe) : listener_(listener), pipe_(pipe)
{
    Init(nullptr);
    listener_->AddRef();
    name_ = listener_->name();
    frame_deadline_ = listener_->frame_deadline();
    max_body_ = listener_->max_body();
}

NpipeConnection::~NpipeConnection()
{
    Close(false);
    for (HANDLE h : {read_event_, write_event_, stop_, wait_over_})
        if (h)
            CloseHandle(h);
    HoldConnection(nullptr);
    if (listener_)
        listener_->Release();
    DeleteCriticalSection(&send_lock_);
    DeleteCriticalSection(&lock_);
}

long NpipeConnection::Connect(const SMI_ADDRESS* address)
{
    if (!address || !address->service || !address->service[0]) {
        Report(kNoParameters);
        return 0;
    }
    buf_size_ = option(connection_, "BufSize", kDefaultBufSize);
    time_out_ = option(connection_, "TimeOut", kDefaultTimeOut);
    frame_deadline_ = frame_deadline_of(connection_->GetProperty("TimeOut", nullptr));
    max_body_ = smi_max_body(connection_->GetProperty("MaxBodySize", nullptr));
    if (buf_size_ <= 0)
        buf_size_ = kDefaultBufSize;
    name_ = pipe_name(address->computer, address->service);
    // The server may identify the client (it reads as its client) but not act as it.
    const DWORD flags = FILE_FLAG_OVERLAPPED | SECURITY_SQOS_PRESENT | SECURITY_IDENTIFICATION;
    HANDLE pipe = INVALID_HANDLE_VALUE;
    for (int attempt = 0; attempt < 2 && pipe == INVALID_HANDLE_VALUE; ++attempt) {
        pipe = CreateFileA(name_.c_str(), GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                           OPEN_EXISTING, flags, nullptr);
        if (pipe != INVALID_HANDLE_VALUE)
            break;
        const DWORD error = GetLastError();
        if (error == ERROR_FILE_NOT_FOUND) {
            last_code_ = kPipeNotFound;
            connection_->Error(SMI_ERR_SERVER_NOT_FOUND, name_.c_str());
            return 0;
        }
        if (error == ERROR_SEEK_ON_DEVICE) {
            last_code_ = kDeviceError;
            connection_->Error(SMI_ERR_CODES, static_cast<unsigned long>(kDeviceError), 0UL);
            return 0;
        }
        if (error != ERROR_PIPE_BUSY) {
            last_error_ = static_cast<long>(error);
            connection_->Error(SMI_ERR_CODES, static_cast<unsigned long>(kCreateFailed), static_cast<unsigned long>(error));
            return 0;
        }
        // Every instance is busy: wait for one (the server's default time-out), then try again.
        if (!WaitNamedPipeA(name_.c_str(), NMPWAIT_USE_DEFAULT_WAIT) || attempt == 1) {
            last_code_ = kNoInstance;
            connection_->Error(SMI_ERR_SERVER_BUSY, name_.c_str());
            return 0;
        }
    }
    DWORD mode = PIPE_READMODE_MESSAGE;
    SetNamedPipeHandleState(pipe, &mode, nullptr, nullptr);
    pipe_ = pipe;
    closed_ = 0;
    state_ = kConnected;
    AddRef();
    if (!thread_.Start(ClientThread, this)) {
        const DWORD error = GetLastError();
        Release();
        Close(false);
        connection_->Error(SMI_ERR_CODES, static_cast<unsigned long>(kCreateFailed), error);
        return 0;
    }
    connection_->GetTrace()->Printf(SMI_TRACE_SMI_CALLS, "NPD01 Pipe connection successful: %s\r\n", name_.c_str());
    return 0;
}

DWORD WINAPI NpipeConnection::ClientThread(void* self)
{
    auto* c = static_cast<NpipeConnection*>(self);
    c->ReadLoop();
    c->Release();
    return 0;
}

void NpipeConnection::ReadLoop()
{
    reader_ = GetCurrentThreadId();
    while (ReadMessage() == 0) {
    }
    // The line ended. Unless this end began the disconnect, its connection is told: the peer
    // left, with the handshake or without it.
    Close(!disconnect_begun_);
    reader_ = 0;
    if (InterlockedExchange(&counted_reader_, 0))
        listener_->counts().GiveReader();
}

bool NpipeConnection::StartServing()
{
    AddRef();
    if (!thread_.Start(ServerThread, this)) {
        Release();
        return false;
    }
    return true;
}

DWORD WINAPI NpipeConnection::ServerThread(void* self)
{
    auto* c = static_cast<NpipeConnection*>(self);
    NpipeListener* listener = c->listener_;
    c->state_ = kWaiting;
    const bool connected = c->WaitForClient();
    c->received_ = 0;
    if (connected && listener->Accepted(c)) {
        c->closed_ = 0;
        c->state_ = kConnected;
        SetEvent(c->wait_over_);
        c->ReadLoop();
    } else {
        c->Close(false);
        SetEvent(c->wait_over_);
    }
    listener->InstanceEnded(c);
    c->Release();
    return 0;
}

bool NpipeConnection::WaitForClient()
{
    OVERLAPPED connect = {};
    connect.hEvent = CreateEventA(nullptr, TRUE, FALSE, nullptr);
    if (!connect.hEvent) {
        last_code_ = kConnectFailed;
        state_ = kBroken;
        return false;
    }
    bool connected = false;
    for (;;) {
        ResetEvent(connect.hEvent);
        if (ConnectNamedPipe(pipe_, &connect)) {
            connected = true;
            break;
        }
        DWORD error = GetLastError();
        if (error == ERROR_PIPE_CONNECTED) {
            connected = true;
            break;
        }
        if (error == ERROR_IO_PENDING) {
            DWORD moved = 0;
            if (Complete(&connect, connect.hEvent, &moved)) {
                connected = true;
                break;
            }
            error = GetLastError();
            if (error == ERROR_OPERATION_ABORTED)
                break;  // the listener stopped
        }
        // A client that came and left before this instance waited for it: what it wrote is still
        // in the pipe and is served like any other line, which then ends at once (a client that
        // wrote nothing only opens and closes a line).
        if (error == ERROR_NO_DATA) {
            connected = true;
            break;
        }
        // A line that broke before it was served: the instance is made ready again and waits for
        // the next client, unless the listener stops meanwhile.
        if (error == ERROR_BROKEN_PIPE || error == ERROR_PIPE_NOT_CONNECTED) {
            DisconnectNamedPipe(pipe_);
            if (WaitForSingleObject(stop_, 0) != WAIT_OBJECT_0)
                continue;
            break;
        }
        last_error_ = static_cast<long>(error);
        last_code_ = kConnectFailed;
        state_ = kBroken;
        break;
    }
    CloseHandle(connect.hEvent);
    return connected;
}

void NpipeConnection::StopWaiting()
{
    if (stop_)
        SetEvent(stop_);
    // A client that comes after the stop must not find this instance still open.
    if (wait_over_ && reader_ != GetCurrentThreadId())
        WaitForSingleObject(wait_over_, 5000);
}

bool NpipeConnection::Complete(OVERLAPPED* overlapped, HANDLE event, DWORD* moved, DWORD ms)
{
    HANDLE events[2] = {event, stop_};
    const DWORD which = WaitForMultipleObjects(2, events, FALSE, ms);
    if (which != WAIT_OBJECT_0) {
        // Stopped, or out of time: the operation of this thread is cancelled and its end awaited.
        CancelIo(pipe_);
        GetOverlappedResult(pipe_, overlapped, moved, TRUE);
        SetLastError(which == WAIT_TIMEOUT ? WAIT_TIMEOUT : ERROR_OPERATION_ABORTED);
        return false;
    }
    return GetOverlappedResult(pipe_, overlapped, moved, FALSE) != 0 || GetLastError() == ERROR_MORE_DATA;
}

bool NpipeConnection::ReadBytes(unsigned char* bytes, unsigned long n)
{
    // A server instance reads as its client; what it received is handled as the server. Windows
    // lets a server impersonate its pipe's client only once it has read from the pipe (before
    // that the call fails with ERROR_CANNOT_IMPERSONATE): the line's first read may go as the
    // server. Any other failure refuses the line instead of reading as the server.
    struct Impersonation {
        bool on = false;
        ~Impersonation()
        {
            if (on)
                RevertToSelf();
        }
    } as_client;
    if (listener_) {
        as_client.on = g_impersonate(pipe_) != 0;
        const DWORD error = as_client.on ? 0 : GetLastError();
        if (!as_client.on && (error != ERROR_CANNOT_IMPERSONATE || received_)) {
            Report(kReadFailed, static_cast<long>(error));
            state_ = kBroken;
            return false;
        }
    }
    while (n) {
        if (closed_ && state_ == kClosed)
            return false;
        DWORD wait = INFINITE;
        if (in_frame_) {
            const DWORD spent = GetTickCount() - frame_started_;
            wait = spent < frame_deadline_ ? frame_deadline_ - spent : 0;
        }
        DWORD got = 0;
        ResetEvent(read_event_);
        BOOL done = ReadFile(pipe_, bytes, n, &got, &read_);
        DWORD error = done ? 0 : GetLastError();
        if (!done && error == ERROR_IO_PENDING) {
            done = Complete(&read_, read_event_, &got, wait);
            error = done ? 0 : GetLastError();
        }
        if (!done && error == ERROR_MORE_DATA)
            done = TRUE;  // a piece of a longer message: the rest follows
        if (!done && error == WAIT_TIMEOUT) {
            // The frame missed its deadline: the line is closed.
            Report(kReadFailed, WAIT_TIMEOUT);
            if (listener_)
                listener_->counts().Count(SMI_STAT_LATE);
            state_ = kBroken;
            return false;
        }
        if (!done) {
            if (error == ERROR_BROKEN_PIPE || error == ERROR_PIPE_NOT_CONNECTED || error == ERROR_OPERATION_ABORTED ||
                error == ERROR_NO_DATA) {
                state_ = kBroken;  // quietly: the peer went or the line is being closed
            } else {
                Report(kReadFailed, static_cast<long>(error));
                state_ = kBroken;
            }
            return false;
        }
        bytes += got;
        n -= got;
        if (got) {
            received_ = 1;
            if (!in_frame_) {
                in_frame_ = true;
                frame_started_ = GetTickCount();
            }
        }
    }
    return true;
}

bool NpipeConnection::WriteBytes(const unsigned char* bytes, unsigned long n, unsigned long most)
{
    while (n) {
        const DWORD piece = n > most ? static_cast<DWORD>(most) : n;
        DWORD put = 0;
        ResetEvent(write_event_);
        BOOL done = WriteFile(pipe_, bytes, piece, &put, &write_);
        DWORD error = done ? 0 : GetLastError();
        // A write to a peer that reads nothing is bounded as a frame's read is.
        if (!done && error == ERROR_IO_PENDING) {
            done = Complete(&write_, write_event_, &put, frame_deadline_);
            error = done ? 0 : GetLastError();
        }
        if (!done) {
            if (error == ERROR_BROKEN_PIPE || error == ERROR_NO_DATA || error == WAIT_TIMEOUT)
                state_ = kBroken;
            Report(kWriteFailed, static_cast<long>(error));
            return false;
        }
        bytes += put;
        n -= put;
    }
    return true;
}

bool NpipeConnection::WriteHeader(unsigned long length, unsigned long mark, unsigned long code, unsigned long event)
{
    const unsigned long fields[6] = {length, mark, code, event, 0, 0};
    // The fields travel in the machine's order; one header is one pipe message.
    return WriteBytes(reinterpret_cast<const unsigned char*>(fields), kHeaderSize, kHeaderSize);
}

int NpipeConnection::ReadMessage()
{
    if (!sink_ || pipe_ == INVALID_HANDLE_VALUE)
        return 1;
    unsigned long header[6] = {};
    in_frame_ = false;
    if (!ReadBytes(reinterpret_cast<unsigned char*>(header), kHeaderSize))
        return 1;
    const unsigned long length = header[0];
    if (length == 0) {
        if (header[2] == kControlDisconnect) {
            // The peer leaves: answered once any send under way ended, then the line closes.
            disconnect_received_ = 1;
            state_ = kDisconnecting;
            EnterCriticalSection(&send_lock_);
            if (!disconnect_sent_)
                WriteHeader(0, 0, kControlDisconnectAnswer, header[3]);
            disconnect_sent_ = 1;
            LeaveCriticalSection(&send_lock_);
            return 1;
        }
        if (header[2] == kControlDisconnectAnswer) {
            disconnect_received_ = 1;
            return 1;
        }
        return 0;  // another control frame: nothing to do
    }
    if (header[1] != 1)
        return 0;  // a length without its body mark is ignored
    if (length > max_body_) {
        Report(kReadFailed, ERROR_INVALID_DATA);
        if (listener_)
            listener_->counts().Count(SMI_STAT_TOO_LARGE);
        return 1;  // the stream cannot be resynchronised past a refused frame
    }
    SMI_MESSAGE* m = sink_->CreateMessage(0);
    if (!m) {
        Report(kNoBuffer);
        return 1;
    }
    // The body is read in pieces into a message that grows as they arrive.
    m->BeginBlockWrite();
    unsigned long got = 0, room = 0;
    while (got < length) {
        const unsigned long left = length - got;
        const unsigned long piece = left < kSmiBodyPiece ? left : kSmiBodyPiece;
        if (got + piece > room) {
            room = smi_body_room(got, piece, length);
            if (!m->GetBlockPointer(room - got)) {
                Report(kNoBuffer);
                m->Release();
                return 1;
            }
        }
        unsigned char* at = m->GetBlockPointer(piece);
        if (!at || !ReadBytes(at, piece)) {
            m->Release();
            return 1;
        }
        m->Advance(piece);
        got += piece;
    }
    if (state_ != kClosed)
        sink_->Deliver(m);
    m->Release();
    return 0;
}

long NpipeConnection::Send(SMI_MESSAGE* message)
{
    if (!message || pipe_ == INVALID_HANDLE_VALUE || (state_ != kConnected && state_ != kDisconnecting)) {
        Report(kWriteFailed, ERROR_PIPE_NOT_CONNECTED);
        return 0;
    }
    const unsigned long size = message->GetSize();
    EnterCriticalSection(&send_lock_);
    const bool ok = !disconnect_sent_ && WriteHeader(size, 1, 0, 0) && WriteBytes(message->Buffer(), size, static_cast<unsigned long>(buf_size_));
    LeaveCriticalSection(&send_lock_);
    if (connection_) {
        SMI_STATISTICS* s = connection_->GetStatistics();
        s->Add(6);
        s->Add(11, size);
        connection_->GetTrace()->Printf(SMI_TRACE_SMI_CALLS, "NPD02 Send: result = %ld\r\n", ok ? 0L : -1L);
    }
    return 0;
}

long NpipeConnection::Disconnect()
{
    EnterCriticalSection(&send_lock_);
    if (!disconnect_sent_ && pipe_ != INVALID_HANDLE_VALUE && (state_ == kConnected || state_ == kDisconnecting)) {
        if (!disconnect_received_)
            disconnect_begun_ = 1;
        state_ = kDisconnecting;
        if (!disconnect_received_)
            WriteHeader(0, 0, kControlDisconnect, 0);
        disconnect_sent_ = 1;
    }
    LeaveCriticalSection(&send_lock_);
    // The reader ends at the answer (or when the peer goes) and closes the line. A peer that does
    // not answer within the pipe's time-out is not waited for: the stop wakes the reader from its
    // read. Either way the reader has ended when the line is closed (unless this is the reader).
    if (reader_ == 0)
        Close(false);
    if (!thread_.IsCurrent()) {
        if (!thread_.WaitFor(static_cast<DWORD>(time_out_ > 0 ? time_out_ : kDefaultTimeOut)) && stop_)
            SetEvent(stop_);
        thread_.Join();
    }
    return 0;
}

long NpipeConnection::WaitForDisconnect()
{
    if (reader_ == GetCurrentThreadId() || closed_)
        return 0;
    EnterCriticalSection(&lock_);
    if (closed_) {
        LeaveCriticalSection(&lock_);
        return 0;
    }
    HANDLE event = CreateEventA(nullptr, FALSE, FALSE, nullptr);
    close_event_ = event;
    LeaveCriticalSection(&lock_);
    if (event) {
        WaitForSingleObject(event, INFINITE);
        EnterCriticalSection(&lock_);
        close_event_ = nullptr;
        LeaveCriticalSection(&lock_);
        CloseHandle(event);
    }
    return 0;
}

void NpipeConnection::Close(bool notice)
{
    EnterCriticalSection(&lock_);
    HANDLE pipe = pipe_;
    const bool reading = reader_ != 0 && reader_ != GetCurrentThreadId();
    if (reading) {
        // The reader closes the handle when it leaves its wait.
        SetEvent(stop_);
        LeaveCriticalSection(&lock_);
        return;
    }
    pipe_ = INVALID_HANDLE_VALUE;
    state_ = kClosed;
    LeaveCriticalSection(&lock_);
    if (pipe == INVALID_HANDLE_VALUE)
        return;
    EnterCriticalSection(&send_lock_);  // no write is under way on the handle
    if (listener_) {
        FlushFileBuffers(pipe);
        DisconnectNamedPipe(pipe);
    }
    CloseHandle(pipe);
    LeaveCriticalSection(&send_lock_);
    if (notice && sink_)
        sink_->LineLost();
    EnterCriticalSection(&lock_);
    closed_ = 1;
    if (close_event_)
        SetEvent(close_event_);
    LeaveCriticalSection(&lock_);
}

// ---- listener

long NpipeListener::Listen(const SMI_ADDRESS* address)
{
    if (!address || !address->service || !address->service[0] || !sink_) {
        last_error_ = 0;
        last_code_ = kNoParameters;
        listener_->Error(SMI_ERR_CODES, static_cast<unsigned long>(kNoParameters), 0UL);
        return 0;
    }
    // A server always names its own machine.
    name_ = pipe_name(nullptr, address->service);
    frame_deadline_ = frame_deadline_of(listener_->GetProperty("TimeOut", nullptr));
    max_body_ = smi_max_body(listener_->GetProperty("MaxBodySize", nullptr));
    counts_.SetMaxReaders(smi_max_reader_threads(listener_->GetProperty("MaxReaderThreads", nullptr)));
    listening_ = 1;
    NextInstance(true);
    return 0;
}

bool NpipeListener::NextInstance(bool first)
{
    // Any user may open the pipe to read and write; none may change its security. The first
    // instance must be the pipe's first, so that no other process holds the name already.
    SECURITY_ATTRIBUTES security = {sizeof security, nullptr, FALSE};
    PSECURITY_DESCRIPTOR descriptor = nullptr;
    if (ConvertStringSecurityDescriptorToSecurityDescriptorA("D:(A;;GRGW;;;WD)(A;;GA;;;SY)(A;;GA;;;BA)",
                                                             SDDL_REVISION_1, &descriptor, nullptr))
        security.lpSecurityDescriptor = descriptor;
    const DWORD open = PIPE_ACCESS_DUPLEX | FILE_FLAG_OVERLAPPED | (first ? FILE_FLAG_FIRST_PIPE_INSTANCE : 0);
    HANDLE pipe = CreateNamedPipeA(name_.c_str(), open, PIPE_TYPE_MESSAGE | PIPE_READMODE_MESSAGE | PIPE_WAIT,
                                   PIPE_UNLIMITED_INSTANCES, kDefaultBufSize, kDefaultBufSize, kDefaultTimeOut, &security);
    const DWORD error = pipe == INVALID_HANDLE_VALUE ? GetLastError() : 0;
    if (descriptor)
        LocalFree(descriptor);
    if (pipe == INVALID_HANDLE_VALUE) {
        last_error_ = static_cast<long>(error);
        last_code_ = kCreateFailed;
        listener_->Error(SMI_ERR_CODES, static_cast<unsigned long>(kCreateFailed), static_cast<unsigned long>(error));
        return false;
    }
    auto* instance = new (std::nothrow) NpipeConnection(this, pipe);
    if (!instance) {
        CloseHandle(pipe);
        return false;
    }
    EnterCriticalSection(&lock_);
    NpipeConnection* old = waiting_;
    waiting_ = instance;
    InterlockedIncrement(&instances_);
    LeaveCriticalSection(&lock_);
    if (old)
        old->Release();
    if (!instance->StartServing()) {
        EnterCriticalSection(&lock_);
        if (waiting_ == instance)
            waiting_ = nullptr;
        LeaveCriticalSection(&lock_);
        InterlockedDecrement(&instances_);
        instance->Release();
        return false;
    }
    return true;
}

// The listener whose sink this thread is in (a stop from there does not wait for itself).
thread_local const NpipeListener* t_accepting = nullptr;

bool NpipeListener::Accepted(NpipeConnection* instance)
{
    EnterCriticalSection(&lock_);
    const bool mine = waiting_ == instance && listening_;
    if (mine) {
        waiting_ = nullptr;
        InterlockedIncrement(&accepting_);
    }
    LeaveCriticalSection(&lock_);
    if (!mine)
        return false;
    // The reference of the waiting slot goes with the instance to its connection.
    NextInstance(false);
    // An instance reads on a thread of its own: past the listener's readers the line is refused.
    const bool reader = counts_.TakeReader();
    if (!reader)
        counts_.Count(SMI_STAT_NO_READER);
    const NpipeListener* outer = t_accepting;
    t_accepting = this;
    const bool taken = reader && sink_ && sink_->Accept(instance);
    t_accepting = outer;
    if (taken)
        instance->HoldReader();
    else if (reader)
        counts_.GiveReader();
    InterlockedDecrement(&accepting_);
    instance->Release();
    return taken;
}

void NpipeListener::InstanceEnded(NpipeConnection* instance)
{
    EnterCriticalSection(&lock_);
    if (waiting_ == instance) {
        waiting_ = nullptr;
        instance->Release();
    }
    LeaveCriticalSection(&lock_);
    InterlockedDecrement(&instances_);
}

long NpipeListener::StopListening()
{
    EnterCriticalSection(&lock_);
    listening_ = 0;
    NpipeConnection* waiting = waiting_;
    if (waiting)
        waiting->AddRef();
    LeaveCriticalSection(&lock_);
    // The instance that waits for a client stops; the connected ones go on serving.
    if (waiting) {
        waiting->StopWaiting();
        waiting->Release();
    }
    // An accept under way still calls the sink, which the owner may free once this returns: it is
    // waited for, holding no lock (the sink may take its own), except the one this thread runs.
    const long own = t_accepting == this ? 1 : 0;
    while (accepting_ > own)
        Sleep(1);
    return 0;
}

}  // namespace

SMI_CONNECTION_TRANSPORT* QWAPI GetConnection_NPdriv(SMI_CONNECTION* connection)
{
    if (!connection) {
        fprintf(stderr, "NULL Context passed to GetConnection_NPdriv, %X\n", 1);
        return nullptr;
    }
    return new (std::nothrow) NpipeConnection(connection);
}

SMI_LISTENER_TRANSPORT* QWAPI GetListener_NPdriv(SMI_LISTENER* listener)
{
    return listener ? new (std::nothrow) NpipeListener(listener) : nullptr;
}

SmiPipeImpersonation smi_set_pipe_impersonation(SmiPipeImpersonation impersonate)
{
    const SmiPipeImpersonation previous = g_impersonate;
    g_impersonate = impersonate ? impersonate : ImpersonateNamedPipeClient;
    return previous;
}
