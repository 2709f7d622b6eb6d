/* What the "Winsock" driver has beyond its two entries: the options it reads from its connection
 * or listener, and the socket pool through which a listener serves the lines it accepted with the
 * option ThreadPooling, and those past its reader threads without it (poll threads of at most 64
 * sockets, one select set each, that read what arrives, and a worker pool that delivers each
 * whole message). Private to remote/. */
#ifndef QW_REMOTE_SMI_WINSOCK_H
#define QW_REMOTE_SMI_WINSOCK_H

#include <windows.h>

#include "remote/smi.h"

class WorkerPool;

/* The options, each clamped into its own range. PacketSize and NetBufSize are read and kept;
 * nothing of this driver uses them. The limits of remote/smi_line_limits.h come with them. */
struct SmiWinsockOptions {
    long buf_size;           /* "BufSize", 256..4096: SO_SNDBUF (the receive buffer is the system's) */
    long max_retry;          /* "MaxRetry", 1..100: connect attempts (a listener's default 10) */
    long no_delay;           /* "NoDelay": above 0 is on */
    long packet_size;        /* "PacketSize", 256..8192 */
    long time_out;           /* "TimeOut", 1..1000 seconds: a frame's deadline, a send's bound */
    long net_buf_size;       /* "NetBufSize", 256..8192 */
    long listening_threads;  /* "MaxListeningThreads", 1..16: accept threads */
    long thread_pooling;     /* "ThreadPooling", a listener's only: the text 1 is on, any other off */
    long max_readers;        /* "MaxReaderThreads": a listener's lines with a thread of their own */
    unsigned long max_body;  /* "MaxBodySize": the largest frame body taken */
};

SmiWinsockOptions smi_winsock_options(SMI_CONNECTION* connection);
SmiWinsockOptions smi_winsock_options(SMI_LISTENER* listener);

/* A line the pool watches: its socket, read a piece at a time by the poll thread as bytes arrive
 * (a poll thread never waits for a peer), and what came of it handed to a worker. */
class SmiPooledLine {
public:
    virtual unsigned long AddRef() = 0;
    virtual unsigned long Release() = 0;
    /* The line's socket (a SOCKET; the header leaves Winsock out), INVALID_SOCKET once closed. */
    virtual UINT_PTR PooledSocket() = 0;
    /* On the poll thread, the socket having bytes: reads what is there of the frame under way.
     * True when the line has something for a worker (a whole frame, its end or a failure). */
    virtual bool PollRead() = 0;
    /* The last whole frame left bytes of the next in the socket, which a select may not report:
     * the poll thread reads them without waiting for the socket to be ready. */
    virtual bool Leftover() = 0;
    /* On the poll thread: true when the frame under way missed its deadline at tick `now` (the
     * worker then closes the line). */
    virtual bool Overdue(DWORD now) = 0;
    /* On a worker, after PollRead or Overdue answered true: delivers the frame or ends the line.
     * True when the line goes back into the pool; false when it ended or has a reader of its own
     * now. */
    virtual bool ServePooled() = 0;
    /* The pool lets the line go while it is open (the pool stops): it reads on its own thread,
     * or is closed when it cannot have one. */
    virtual void ReadAlone() = 0;

protected:
    ~SmiPooledLine() = default;
};

class SmiSocketPool {
public:
    /* A worker pool of up to 50 threads, of which `idle_workers` stay when there is nothing to do:
     * 10 for a listener with ThreadPooling; none for the pool that takes the lines past the
     * reader threads of a listener without it, which so leaves no thread behind when its peers
     * go. */
    explicit SmiSocketPool(long idle_workers);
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
