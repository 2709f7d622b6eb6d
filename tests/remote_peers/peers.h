// What the peer tests share: the service manager of qwcore.dll (reached through its export, its
// objects through their virtual operations only), an echo service planted there, listeners on a
// free port of 127.0.0.1 or on a pipe of this process, a genuine client of the DLL, clients
// written by hand that send raw frames, and the process's counts of threads, handles and private
// bytes.
#ifndef QW_TESTS_REMOTE_PEERS_PEERS_H
#define QW_TESTS_REMOTE_PEERS_PEERS_H

#include <winsock2.h>
#include <windows.h>

#include <string>
#include <vector>

#include "remote/smi.h"

namespace peers {

constexpr int kEchoService = 9;

SMI_SERVICE_MANAGER* manager();

// The echo service of the DLL's manager for the life of the object: a request carrying n is
// answered with 2n.
struct EchoService {
    EchoService();
    ~EchoService();
};

// A listener of the DLL with the driver and the properties given ("name", "value" pairs),
// listening on a free port of 127.0.0.1 (Winsock) or on a pipe of its own (NamedPipes); stopped,
// closed and removed at its end.
class Listener {
public:
    Listener(const char* driver, const std::vector<std::pair<const char*, const char*>>& properties = {});
    ~Listener();
    Listener(const Listener&) = delete;
    Listener& operator=(const Listener&) = delete;

    bool listening() const { return listening_; }
    const std::string& driver() const { return driver_; }
    const std::string& service() const { return service_; }
    SMI_LISTENER* get() const { return listener_; }
    // A counter of the listener's statistics block (SMI_STAT_*).
    unsigned long count(int counter) const;
    size_t lines() const { return listener_->ConnectionCount(); }

private:
    SMI_LISTENER* listener_ = nullptr;
    std::string driver_;
    std::string service_;
    bool listening_ = false;
};

// A call as a genuine client of the DLL makes it on its own thread: connect, one echo request,
// the reply, disconnect. The milliseconds from the connect to the reply, or -1 when the call
// failed or took longer than `bound_ms` (the listener's lines are then closed, which ends it).
long genuine_call(const Listener& listener, DWORD bound_ms = 10000);
// The same call on the calling thread, unbounded.
long call_once(const Listener& listener);

// Clients written by hand.
SOCKET raw_socket(const std::string& port);
bool send_bytes(SOCKET s, const std::string& bytes);
// True when the peer closed the line (or broke it) within `ms`.
bool closed_by_peer(SOCKET s, DWORD ms);
HANDLE raw_pipe(const std::string& name);
bool write_pipe(HANDLE pipe, const std::string& bytes);
// True when the server ended the pipe within `ms`.
bool pipe_closed_by_server(HANDLE pipe, DWORD ms);

void put_be32(std::string& out, unsigned long value);
// A Winsock frame header announcing `length` body bytes.
std::string frame_header(unsigned long length);
// A named-pipe data header announcing `length` body bytes.
std::string pipe_header(unsigned long length);
// An echo request's message: the blob and message headers, n, then `pad` bytes of nothing.
std::string echo_request(unsigned long sequence, long n, size_t pad = 0);

// The process now.
size_t thread_count();
unsigned long handle_count();
size_t private_bytes();

// Waits up to `ms` for a condition.
template <typename Condition>
bool eventually(Condition condition, DWORD ms = 20000)
{
    const DWORD start = GetTickCount();
    while (!condition()) {
        if (GetTickCount() - start > ms)
            return condition();
        Sleep(10);
    }
    return true;
}

// The thread count once it stopped changing (a pool's idle workers ending): what the process
// keeps when nothing is asked of it.
size_t settled_threads();

}  // namespace peers

#endif
