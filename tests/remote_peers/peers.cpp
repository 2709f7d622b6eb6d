// The peer tests' listeners, clients and process counts (peers.h).
#include "tests/remote_peers/peers.h"

#include <cstdio>
#include <cstdlib>
#include <set>

#include "tests/support/process_threads.h"
#include "tests/support/address_space.h"
#include "tests/support/loopback_socket.h"
#include "tests/support/smi_service.h"

namespace peers {
namespace {

// Drives a listener from both ends: it plants a doubling service in the manager, opens listeners,
// calls them as a real client, sends them hand-built bytes, and measures the process around all
// this. A call runs from call_once through the listener to Echo::ProcessRequest, and comes back as
// a reply matched by sequence number. Listener::service() holds the port or pipe name that
// call_once, raw_socket and raw_pipe connect to. The echo service has to be registered before a
// call can be answered, and a Listener must outlive the calls made on it. Failures are reported
// through return values such as -1, false or an invalid handle.
class Echo final : public qwt::CountedSmiService {
public:
    using CountedSmiService::CountedSmiService;
    long ProcessRequest(SMI_MESSAGE* request) override
    {
        DataIter* body = nullptr;
        long n = 0;
        // The whole && chain is the condition, so a request without a body iterator gives -1 and
        // is rejected below just as an unreadable number is.
        const long rc = request->GetBodyIterator(&body) == 0 && body ? body->GetLong(&n) : -1;
        if (body)
            body->Release();
        if (rc != 0)
            return SMI_E_MESSAGE_FORMAT;
        unsigned long sequence = 0;
        request->GetSequenceNumber(&sequence);
        SMI_MESSAGE* reply = nullptr;
        if (c_->CreateMessage(&reply) != 0 || !reply)
            return SMI_E_OUT_OF_MEMORY;
        // The reply carries the request's sequence number, which is what the caller's
        // WaitForReply(sequence) waits on.
        reply->InitReply(kEchoService, 0, sequence, 0);
        shmi_DataBlob_addULong(reply, static_cast<unsigned long>(n * 2));
        c_->Send(reply, 0);
        reply->Release();
        return 0;
    }
};

class EchoFactory final : public SMI_SERVICE_FACTORY {
public:
    long QueryInterface(const void*, void**) override { return SMI_E_NOINTERFACE; }
    // The only factory is the static g_echo, so the counts are constants and no Release deletes
    // it; the pointer given to SetService stays good whatever the manager does with its
    // references.
    unsigned long AddRef() override { return 1; }
    unsigned long Release() override { return 1; }
    SMI_SERVICE* CreateInstance(SMI_CONNECTION* c) override { return new Echo(c); }
};

EchoFactory g_echo;

// Shared by genuine_call, which allocates and deletes it, and the thread running run_call, which
// writes elapsed. It must not be deleted before that thread has ended.
struct Call {
    const Listener* listener;
    long elapsed;
};

DWORD WINAPI run_call(void* argument)
{
    auto* call = static_cast<Call*>(argument);
    call->elapsed = call_once(*call->listener);
    return 0;
}

}  // namespace

// Sends 21 and accepts only 42 as the answer. Every failure, from creating the connection to a
// wrong value, leaves elapsed at -1, and the objects obtained are released on the way out.
long call_once(const Listener& listener)
{
    long elapsed = -1;
    SMI_CONNECTION* c = nullptr;
    if (manager()->CreateConnection(&c) != 0 || !c)
        return elapsed;
    c->SetProperty("__DriverName", listener.driver().c_str());
    if (listener.driver() == "Winsock")
        c->SetProperty("__Location", "127.0.0.1");
    c->SetProperty("__ApplicationName", listener.service().c_str());
    // The clock starts before Connect, so the result includes the time the listener takes to
    // accept the line, not just the echo.
    const DWORD start = GetTickCount();
    SMI_MESSAGE* request = nullptr;
    if (c->Connect() == 0 && c->CreateMessage(&request) == 0 && request) {
        request->InitRequest(kEchoService, 0);
        shmi_DataBlob_addULong(request, 21);
        unsigned long sequence = 0;
        request->GetSequenceNumber(&sequence);
        SMI_MESSAGE* reply = nullptr;
        if (c->Send(request, 1) == 0 && c->WaitForReply(sequence, &reply) == 0 && reply) {
            DataIter* body = nullptr;
            long value = 0;
            if (reply->GetBodyIterator(&body) == 0 && body && body->GetLong(&value) == 0 && value == 42)
                elapsed = static_cast<long>(GetTickCount() - start);
            if (body)
                body->Release();
            reply->Release();
        }
    }
    if (request)
        request->Release();
    c->Disconnect();
    c->Release();
    return elapsed;
}

SMI_SERVICE_MANAGER* manager()
{
    SMI_SERVICE_MANAGER* m = nullptr;
    smi_get_service_manager(&m);
    return m;
}

EchoService::EchoService() { manager()->SetService(kEchoService, &g_echo); }
EchoService::~EchoService() { manager()->SetService(kEchoService, nullptr); }

// Properties are set before StartListening. A failure to listen does not throw: it shows only in
// listening(), which callers check first.
Listener::Listener(const char* driver, const std::vector<std::pair<const char*, const char*>>& properties)
    : driver_(driver)
{
    manager()->CreateListener(&listener_);
    listener_->SetProperty("__DriverName", driver);
    for (const auto& [name, value] : properties)
        listener_->SetProperty(name, value);
    if (driver_ == "Winsock") {
        // Programs of other Wine prefixes share the machine's ports: the first free one from a
        // start that varies.
        listener_->SetProperty("__Location", "127.0.0.1");
        // The start lies in 30000 to 49999 and up to 50 ports are tried from it. With process id
        // 1000 and tick count 5000, 18000 is added, so ports 48000 to 48049 are candidates.
        const unsigned long start = 30000 + (GetCurrentProcessId() * 13 + GetTickCount()) % 20000;
        for (unsigned long port = start; port < start + 50 && !listening_; ++port) {
            // Set on each try, so when the loop stops on success service_ names the port that was
            // taken.
            service_ = std::to_string(port);
            listener_->SetProperty("__ApplicationName", service_.c_str());
            listening_ = listener_->StartListening(0) == 0;
        }
    } else {
        service_ = "qwpeers" + std::to_string(GetCurrentProcessId()) + "_" + std::to_string(GetTickCount());
        listener_->SetProperty("__ApplicationName", service_.c_str());
        listening_ = listener_->StartListening(0) == 0;
    }
}

Listener::~Listener()
{
    listener_->StopListening();
    listener_->CloseAll();
    manager()->RemoveListener(listener_);
}

// Counter numbers start at 1 while the array starts at 0: counter 1 reads counters[0], and 0 is
// not a valid argument. The value is copied under the block's lock.
unsigned long Listener::count(int counter) const
{
    SMI_STATISTICS* s = listener_->GetStatistics();
    s->Lock();
    const unsigned long value = s->counters[counter - 1];
    s->Unlock();
    return value;
}

// Runs call_once on a second thread so that the wait can be bounded. After a timeout the result
// stays -1 even if the call completes while it is being ended.
long genuine_call(const Listener& listener, DWORD bound_ms)
{
    auto* call = new Call{&listener, -1};
    HANDLE thread = CreateThread(nullptr, 0, run_call, call, 0, nullptr);
    if (!thread) {
        delete call;
        return -1;
    }
    long elapsed = -1;
    if (WaitForSingleObject(thread, bound_ms) == WAIT_OBJECT_0) {
        elapsed = call->elapsed;
    } else {
        // Not answered: the listener lets its lines go, which ends the call's wait.
        listener.get()->CloseAll();
        // The wait has to be unbounded: the thread still uses the listener and writes into call,
        // which is deleted just below.
        WaitForSingleObject(thread, INFINITE);
    }
    CloseHandle(thread);
    delete call;
    return elapsed;
}

SOCKET raw_socket(const std::string& port)
{
    return qwt::loopback_connect(static_cast<unsigned short>(atoi(port.c_str())));
}

// send may take only part of the bytes, so the loop goes on from where it stopped. An empty string
// succeeds without a call to send.
bool send_bytes(SOCKET s, const std::string& bytes)
{
    for (size_t at = 0; at < bytes.size();) {
        const int n = send(s, bytes.data() + at, static_cast<int>(bytes.size() - at), 0);
        if (n <= 0)
            return false;
        at += static_cast<size_t>(n);
    }
    return true;
}

// Data that arrives is read and dropped; only the end of the line counts. The time already spent
// is taken off each wait, so a peer that keeps sending cannot stretch the limit.
bool closed_by_peer(SOCKET s, DWORD ms)
{
    const DWORD start = GetTickCount();
    for (;;) {
        // Unsigned subtraction stays right when the tick count wraps. The check below also keeps
        // ms - spent from going under zero.
        const DWORD spent = GetTickCount() - start;
        if (spent > ms)
            return false;
        fd_set ready;
        FD_ZERO(&ready);
        FD_SET(s, &ready);
        const DWORD left = ms - spent;
        // Split into seconds and microseconds: 2500 ms left becomes {2, 500000}.
        timeval wait = {static_cast<long>(left / 1000), static_cast<long>(left % 1000) * 1000};
        if (select(0, &ready, nullptr, nullptr, &wait) <= 0)
            return false;
        char bytes[512];
        // Zero is an orderly close and a negative result a broken line; both count as closed.
        if (recv(s, bytes, sizeof bytes, 0) <= 0)
            return true;
    }
}

// Only a busy pipe is retried, each time after a wait of up to 100 ms, so 200 attempts can take
// about 20 seconds. Other errors, such as a name that does not exist, fail at once.
HANDLE raw_pipe(const std::string& name)
{
    const std::string path = "\\\\.\\PIPE\\" + name;
    // The listener makes its next instance once one is taken: a client may find none free for a
    // moment.
    for (int attempt = 0; attempt < 200; ++attempt) {
        HANDLE pipe = CreateFileA(path.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING,
                                  FILE_FLAG_OVERLAPPED, nullptr);
        if (pipe != INVALID_HANDLE_VALUE) {
            // In message mode a read into a buffer too small for the message fails with
            // ERROR_MORE_DATA, which pipe_closed_by_server must tell apart from a closed pipe.
            DWORD mode = PIPE_READMODE_MESSAGE;
            SetNamedPipeHandleState(pipe, &mode, nullptr, nullptr);
            return pipe;
        }
        if (GetLastError() != ERROR_PIPE_BUSY)
            return INVALID_HANDLE_VALUE;
        WaitNamedPipeA(path.c_str(), 100);
    }
    return INVALID_HANDLE_VALUE;
}

// The handle from raw_pipe is overlapped, so a write may be left pending; it is then given 10
// seconds. A write that completes short counts as a failure.
bool write_pipe(HANDLE pipe, const std::string& bytes)
{
    OVERLAPPED o = {};
    o.hEvent = CreateEventA(nullptr, TRUE, FALSE, nullptr);
    DWORD put = 0;
    BOOL done = WriteFile(pipe, bytes.data(), static_cast<DWORD>(bytes.size()), &put, &o);
    if (!done && GetLastError() == ERROR_IO_PENDING)
        done = WaitForSingleObject(o.hEvent, 10000) == WAIT_OBJECT_0 && GetOverlappedResult(pipe, &o, &put, FALSE);
    if (!done)
        CancelIo(pipe);
    CloseHandle(o.hEvent);
    return done && put == bytes.size();
}

bool pipe_closed_by_server(HANDLE pipe, DWORD ms)
{
    OVERLAPPED o = {};
    o.hEvent = CreateEventA(nullptr, TRUE, FALSE, nullptr);
    char bytes[512];
    DWORD got = 0;
    bool closed = false;
    const DWORD start = GetTickCount();
    while (!closed && GetTickCount() - start <= ms) {
        ResetEvent(o.hEvent);
        BOOL done = ReadFile(pipe, bytes, sizeof bytes, &got, &o);
        DWORD error = done ? 0 : GetLastError();
        if (!done && error == ERROR_IO_PENDING) {
            const DWORD left = ms - (GetTickCount() - start);
            if (WaitForSingleObject(o.hEvent, left) != WAIT_OBJECT_0) {
                CancelIo(pipe);
                // Waits until the cancelled read is really over, since the system may write to
                // bytes and o until then and both are on this stack.
                GetOverlappedResult(pipe, &o, &got, TRUE);
                break;
            }
            done = GetOverlappedResult(pipe, &o, &got, FALSE);
            error = done ? 0 : GetLastError();
        }
        // A message longer than the 512-byte buffer means the server is still there. Any other
        // failed read counts as the end of the pipe.
        closed = !done && error != ERROR_MORE_DATA;
    }
    CloseHandle(o.hEvent);
    return closed;
}

// Appends four bytes, highest first: 0x6000 becomes 00 00 60 00.
void put_be32(std::string& out, unsigned long value)
{
    for (int shift = 24; shift >= 0; shift -= 8)
        out += static_cast<char>((value >> shift) & 0xFF);
}

// Four big-endian fields, 16 bytes in all; a length of 100 puts 00 00 00 64 in the second. Nothing
// checks the length against what is sent, so a test can announce a body it never delivers.
std::string frame_header(unsigned long length)
{
    std::string h;
    put_be32(h, 0x6000);
    put_be32(h, length);
    put_be32(h, 0);
    put_be32(h, 0);
    return h;
}

// Unlike frame_header, the six fields go out in the machine's own byte order: 24 bytes with
// Windows' 4-byte unsigned long, the length first.
std::string pipe_header(unsigned long length)
{
    const unsigned long fields[6] = {length, 1, 0, 0, 0, 0};
    return std::string(reinterpret_cast<const char*>(fields), sizeof fields);
}

// Without padding the message is 32 bytes: a 10-byte blob header, an 18-byte message header and
// the 4 bytes of n. The sequence starts at offset 20 and n at 28, so n = 1000 ends the message
// with 00 00 03 E8.
std::string echo_request(unsigned long sequence, long n, size_t pad)
{
    // The lengths are given explicitly because the literals contain zero bytes, at which a plain
    // string constructor would stop.
    std::string m("\x00\x0A" "MIBLOB\x00\x00", 10);
    m += std::string("\x00\x12" "SMIMSG", 8);
    m += '\0';  // flags: a request
    m += static_cast<char>(kEchoService);
    put_be32(m, sequence);
    put_be32(m, 0);
    put_be32(m, static_cast<unsigned long>(n));
    m.append(pad, '\0');
    return m;
}

size_t thread_count() { return process_threads().size(); }

unsigned long handle_count()
{
    // Every handle value asked about in turn: GetProcessHandleCount answers nothing under Wine.
    unsigned long n = 0;
    // Handle values are multiples of 4, so this asks about 65535 of them, up to 262140. A handle
    // with a higher value is not counted.
    for (ULONG_PTR h = 4; h < (1u << 18); h += 4) {
        DWORD flags = 0;
        if (GetHandleInformation(reinterpret_cast<HANDLE>(h), &flags))
            ++n;
    }
    return n;
}

namespace {

// Where the stack of each thread of the process begins (its whole reservation, as the thread's
// block names it); a thread that ended meanwhile is left out.
std::set<const void*> thread_stacks()
{
    // Laid out as the system call fills it in; the order and sizes of the members must stay as
    // they are for teb to be read from the right place.
    struct BasicInformation {
        LONG exit_status;
        const unsigned char* teb;
        void* client_id[2];
        ULONG_PTR affinity;
        LONG priority, base_priority;
    };
    using Query = LONG(WINAPI*)(HANDLE, int, void*, ULONG, ULONG*);
    static const auto query =
        reinterpret_cast<Query>(reinterpret_cast<void*>(GetProcAddress(GetModuleHandleA("ntdll.dll"), "NtQueryInformationThread")));
    constexpr int kBasicInformation = 0;
    constexpr size_t kDeallocationStack = 0xE0C;  // in a 32-bit thread block
    std::set<const void*> stacks;
    for (const DWORD id : process_threads()) {
        // Without the system call no thread is opened and the set stays empty, so private_bytes
        // then counts the stacks too.
        HANDLE thread = query ? OpenThread(THREAD_QUERY_INFORMATION, FALSE, id) : nullptr;
        BasicInformation basic{};
        const void* stack = nullptr;
        SIZE_T read = 0;
        // Read through the system call: the block of a thread that ends now goes away.
        if (thread && query(thread, kBasicInformation, &basic, sizeof basic, nullptr) >= 0 && basic.teb &&
            ReadProcessMemory(GetCurrentProcess(), basic.teb + kDeallocationStack, &stack, sizeof stack, &read) &&
            read == sizeof stack && stack)
            stacks.insert(stack);
        if (thread)
            CloseHandle(thread);
    }
    return stacks;
}

}  // namespace

size_t private_bytes()
{
    // The committed private pages of the address space but the threads' stacks: how many pool
    // threads are alive at the moment (the thread counts are checked on their own) is no memory
    // that lines kept.
    const std::set<const void*> stacks = thread_stacks();
    return static_cast<size_t>(address_space_bytes([&](const MEMORY_BASIC_INFORMATION& region) {
        // A stack shows up as several regions with different protection, but all share the base of
        // its reservation, so comparing AllocationBase leaves out the whole stack.
        return region.State == MEM_COMMIT && region.Type == MEM_PRIVATE && !stacks.count(region.AllocationBase);
    }));
}

// Settled means five equal samples in a row after the last change, about 100 ms. After 500 rounds,
// some 10 seconds, the latest count is returned even if it is still moving, so callers compare it
// inside eventually.
size_t settled_threads()
{
    size_t last = thread_count();
    for (int quiet = 0, rounds = 0; quiet < 5 && rounds < 500; ++rounds) {
        Sleep(20);
        const size_t now = thread_count();
        quiet = now == last ? quiet + 1 : 0;
        last = now;
    }
    return last;
}

}  // namespace peers
