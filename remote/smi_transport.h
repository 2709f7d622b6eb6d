/* What the transports of the service manager (Local, Inproc, Winsock, NamedPipes) share: no
 * interface beyond their own, a reference count whose last release deletes the transport, and a
 * connection transport's message sink and connection, which a transport that reads on a thread
 * of its own holds with a reference until it is let go, and that reading thread, which the close
 * joins. Private to remote/. */
#ifndef QW_REMOTE_SMI_TRANSPORT_H
#define QW_REMOTE_SMI_TRANSPORT_H

#include <windows.h>

#include "remote/smi.h"

/* The COM-style part: QueryInterface answers no interface; the count starts at one. */
template <typename Interface>
class SmiCountedTransport : public Interface {
public:
    long QueryInterface(const void*, void** out) override
    {
        if (out)
            *out = nullptr;
        return SMI_E_NOINTERFACE;
    }
    unsigned long AddRef() override { return static_cast<unsigned long>(InterlockedIncrement(&refs_)); }
    unsigned long Release() override
    {
        const long count = InterlockedDecrement(&refs_);
        if (count == 0)
            delete this;
        return static_cast<unsigned long>(count);
    }
    /* A reference unless the last one is already gone (the object is on its way out). */
    bool TryAddRef() { return qw::add_ref_unless_gone(refs_); }

private:
    volatile long refs_ = 1;
};

/* The reading thread of a transport, joined rather than left to run: the transport's close wakes
 * it and then joins it, so that no reader outlives the line that closed it. A reader never waits
 * for itself (a delivery on it may close its own line); it ends at once. Any other thread may
 * join it, several at a time: the handle stays open until the transport goes (or a new line's
 * reader starts). */
class SmiReaderThread {
public:
    SmiReaderThread() = default;
    SmiReaderThread(const SmiReaderThread&) = delete;
    SmiReaderThread& operator=(const SmiReaderThread&) = delete;
    ~SmiReaderThread()
    {
        Join();
        if (handle_)
            CloseHandle(handle_);
    }

    /* Starts `run(argument)`; a reader of an earlier line is joined first. */
    bool Start(LPTHREAD_START_ROUTINE run, void* argument)
    {
        Join();
        if (handle_ && !IsCurrent()) {
            CloseHandle(handle_);
            handle_ = nullptr;
        }
        DWORD id = 0;
        HANDLE thread = CreateThread(nullptr, 0, run, argument, CREATE_SUSPENDED, &id);
        if (!thread)
            return false;
        id_ = id;
        handle_ = thread;
        ResumeThread(thread);
        return true;
    }
    bool IsCurrent() const { return id_ != 0 && id_ == GetCurrentThreadId(); }
    /* True when no reader runs any more, waiting up to `ms` for it (never on the reader itself). */
    bool WaitFor(DWORD ms) const
    {
        if (!handle_)
            return true;
        return !IsCurrent() && WaitForSingleObject(handle_, ms) == WAIT_OBJECT_0;
    }
    /* Waits for the reader's end, unless called on it. */
    void Join() const
    {
        if (handle_ && !IsCurrent())
            WaitForSingleObject(handle_, INFINITE);
    }

private:
    HANDLE volatile handle_ = nullptr;
    volatile DWORD id_ = 0;
};

/* A connection transport: the sink it delivers to and the connection it reports to. */
class SmiConnectionTransportBase : public SmiCountedTransport<SMI_CONNECTION_TRANSPORT> {
public:
    long SetMessageSink(SMI_MESSAGE_SINK* sink) override
    {
        sink_ = sink;
        return 0;
    }

protected:
    /* Replaces the connection, holding the new one with a reference and letting the old go. */
    void HoldConnection(SMI_CONNECTION* connection)
    {
        if (connection)
            connection->AddRef();
        SMI_CONNECTION* old = connection_;
        connection_ = connection;
        if (old)
            old->Release();
    }

    SMI_CONNECTION* connection_ = nullptr;
    SMI_MESSAGE_SINK* sink_ = nullptr;
};

/* The named-pipe driver's impersonation of a server instance's client: ImpersonateNamedPipeClient
 * unless a test puts another (null puts it back). Answers the one in place before. */
typedef BOOL(WINAPI* SmiPipeImpersonation)(HANDLE pipe);
SmiPipeImpersonation smi_set_pipe_impersonation(SmiPipeImpersonation impersonate);

#endif
