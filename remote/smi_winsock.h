/* What the "Winsock" driver has beyond its two entries: the options it reads from its connection
 * or listener, and the socket pool through which a listener with the option ThreadPooling serves
 * the lines it accepted (poll threads of at most 64 sockets, one select set each, and a worker
 * pool that reads and delivers each message that arrives). Private to remote/. */
#ifndef QW_REMOTE_SMI_WINSOCK_H
#define QW_REMOTE_SMI_WINSOCK_H

#include <windows.h>

#include "remote/smi.h"

class WorkerPool;

/* The options, each clamped into its own range. PacketSize, TimeOut and NetBufSize are read and
 * kept; nothing of this driver uses them. */
struct SmiWinsockOptions {
    long buf_size;           /* "BufSize", 256..4096: SO_RCVBUF and SO_SNDBUF */
    long max_retry;          /* "MaxRetry", 1..100: connect attempts (a listener's default 10) */
    long no_delay;           /* "NoDelay": above 0 is on */
    long packet_size;        /* "PacketSize", 256..8192 */
    long time_out;           /* "TimeOut", 1..1000 */
    long net_buf_size;       /* "NetBufSize", 256..8192 */
    long listening_threads;  /* "MaxListeningThreads", 1..16: accept threads */
    long thread_pooling;     /* "ThreadPooling", a listener's only: the text 1 is on, any other off */
};

SmiWinsockOptions smi_winsock_options(SMI_CONNECTION* connection);
SmiWinsockOptions smi_winsock_options(SMI_LISTENER* listener);

/* A line the pool watches: its socket, and one message read and delivered when the socket has
 * bytes. */
class SmiPooledLine {
public:
    virtual unsigned long AddRef() = 0;
    virtual unsigned long Release() = 0;
    /* The line's socket (a SOCKET; the header leaves Winsock out), INVALID_SOCKET once closed. */
    virtual UINT_PTR PooledSocket() = 0;
    /* Reads one message and delivers it, on a worker: true when the line goes back into the
     * pool; false when it ended or has a reader of its own now. */
    virtual bool ServePooled() = 0;
    /* The pool lets the line go while it is open (the pool stops): it reads on its own thread. */
    virtual void ReadAlone() = 0;

protected:
    ~SmiPooledLine() = default;
};

class SmiSocketPool {
public:
    SmiSocketPool();
    ~SmiSocketPool();
    SmiSocketPool(const SmiSocketPool&) = delete;
    SmiSocketPool& operator=(const SmiSocketPool&) = delete;

    /* False when the worker pool could not be made: the listener reads with threads then. */
    bool Valid() const { return workers_ != nullptr; }
    /* Takes the line into the pool with a reference of its own; false when the pool stops or
     * memory runs out (the line was not taken). */
    bool Add(SmiPooledLine* line);
    /* Ends the poll threads, finishes the queued reads and lets every line still open read on
     * its own thread. Nothing is added afterwards. */
    void Stop();

private:
    struct Entry;
    struct Task;
    static DWORD WINAPI PollThread(void* self);
    static void QWAPI RunTask(void* task);
    void Poll();
    bool StartPollThreadLocked();
    Entry* TakeLocked();

    CRITICAL_SECTION lock_;
    Entry* head_ = nullptr;
    Entry* tail_ = nullptr;
    long takers_ = 0;              /* poll threads that can still take sockets */
    volatile long threads_ = 0;    /* poll threads running */
    volatile long stopping_ = 0;
    WorkerPool* workers_ = nullptr;
};

/* The poll threads running in this process, of every pool. */
long smi_winsock_poll_threads();

#endif
