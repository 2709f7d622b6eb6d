// The socket pool of a Winsock listener: accepted lines wait in the pool's list until a poll thread
// takes them (up to 64, one select set). The poll thread reads what a ready socket has of the
// frame under way (one receive, which does not wait), so that a peer that sends a frame slowly
// holds no thread; a line with a whole frame, or whose frame missed its deadline, or that ended,
// goes to the worker pool, which delivers the message (or closes the line) and puts it back. A
// poll thread that finds nothing to watch for 20 rounds ends; a line that arrives when no poll
// thread can take more starts one. The lock guards the list and the count of poll threads that
// can still take sockets. Relies on the foundation's worker pool and the line's own reads
// (SmiPooledLine).
#include <winsock2.h>
#include <windows.h>

#include <new>

#include "remote/smi_winsock.h"

#include "foundation/services.h"

namespace {

constexpr int kSetSize = 64;  // sockets a poll thread watches: one select set
constexpr int kIdleRounds = 20;
constexpr long kSelectMicroseconds = 500;

volatile long g_poll_threads = 0;

}  // namespace

struct SmiSocketPool::Entry {
    SmiPooledLine* line;
    Entry* next;
    bool due;  // the line has something for a worker that could not be queued yet
};

struct SmiSocketPool::Task {
    SmiSocketPool* pool;
    SmiPooledLine* line;
};

SmiSocketPool::SmiSocketPool(long idle_workers)
{
    InitializeCriticalSection(&lock_);
    workers_ = shWorkerPoolCreate(idle_workers, 50, 100);
}

SmiSocketPool::~SmiSocketPool()
{
    Stop();
    DeleteCriticalSection(&lock_);
}

bool SmiSocketPool::Add(SmiPooledLine* line)
{
    if (!line || !workers_)
        return false;
    auto* entry = new (std::nothrow) Entry{line, nullptr, false};
    if (!entry)
        return false;
    EnterCriticalSection(&lock_);
    // A line is never left unwatched: without a poll thread that can take it, one starts first
    // (it waits for the lock, and so finds the line in the list).
    if (stopping_ || (takers_ == 0 && !StartPollThreadLocked())) {
        LeaveCriticalSection(&lock_);
        delete entry;
        return false;
    }
    line->AddRef();
    if (tail_)
        tail_->next = entry;
    else
        head_ = entry;
    tail_ = entry;
    LeaveCriticalSection(&lock_);
    return true;
}

bool SmiSocketPool::StartPollThreadLocked()
{
    ++takers_;
    InterlockedIncrement(&threads_);
    InterlockedIncrement(&g_poll_threads);
    HANDLE thread = CreateThread(nullptr, 0, PollThread, this, 0, nullptr);
    if (!thread) {
        --takers_;
        InterlockedDecrement(&threads_);
        InterlockedDecrement(&g_poll_threads);
        return false;
    }
    CloseHandle(thread);
    return true;
}

SmiSocketPool::Entry* SmiSocketPool::TakeLocked()
{
    Entry* entry = head_;
    if (entry) {
        head_ = entry->next;
        if (!head_)
            tail_ = nullptr;
        entry->next = nullptr;
    }
    return entry;
}

DWORD WINAPI SmiSocketPool::PollThread(void* self)
{
    auto* pool = static_cast<SmiSocketPool*>(self);
    pool->Poll();
    InterlockedDecrement(&g_poll_threads);
    // Last: Stop waits for this count, and the pool may be gone right after it.
    InterlockedDecrement(&pool->threads_);
    return 0;
}

void SmiSocketPool::Poll()
{
    Entry* held[kSetSize];
    int count = 0;
    int idle = 0;
    for (;;) {
        if (count < kSetSize) {
            EnterCriticalSection(&lock_);
            --takers_;
            while (count < kSetSize && head_)
                held[count++] = TakeLocked();
            if (count < kSetSize)
                ++takers_;
            if (takers_ == 0 && head_)
                StartPollThreadLocked();
            LeaveCriticalSection(&lock_);
        }
        if (stopping_)
            break;
        // Lines closed meanwhile (by their own session or a failed read) leave the pool.
        for (int i = 0; i < count;) {
            if (held[i]->line->PooledSocket() == INVALID_SOCKET) {
                held[i]->line->Release();
                delete held[i];
                held[i] = held[--count];
            } else {
                ++i;
            }
        }
        if (count == 0) {
            if (++idle >= kIdleRounds) {
                EnterCriticalSection(&lock_);
                const bool done = !head_;
                if (done)
                    --takers_;
                LeaveCriticalSection(&lock_);
                if (done)
                    return;
                idle = 0;
            }
            // select over no socket fails at once: an empty round waits a moment instead.
            Sleep(1);
            continue;
        }
        idle = 0;
        fd_set ready;
        FD_ZERO(&ready);
        for (int i = 0; i < count; ++i)
            if (!held[i]->due)
                FD_SET(held[i]->line->PooledSocket(), &ready);
        timeval wait = {0, kSelectMicroseconds};
        // A failure means a socket closed meanwhile: the next round lets its line go.
        const int selected = ready.fd_count ? select(0, &ready, nullptr, nullptr, &wait) : 0;
        if (selected < 0)
            continue;
        if (!ready.fd_count)
            Sleep(1);  // every line held waits for a worker: nothing to select on
        const DWORD now = GetTickCount();
        const bool was_full = count == kSetSize;
        for (int i = 0; i < count;) {
            Entry* entry = held[i];
            if (!entry->due) {
                const bool has_bytes =
                    (selected > 0 && FD_ISSET(entry->line->PooledSocket(), &ready)) || entry->line->Leftover();
                entry->due = (has_bytes && entry->line->PollRead()) || entry->line->Overdue(now);
            }
            if (!entry->due) {
                ++i;
                continue;
            }
            // The entry's reference goes with the task.
            auto* task = new (std::nothrow) Task{this, entry->line};
            if (!task || !shWorkerPoolQueue(workers_, RunTask, task)) {
                delete task;
                ++i;
                continue;
            }
            delete entry;
            held[i] = held[--count];
        }
        if (was_full && count < kSetSize) {
            EnterCriticalSection(&lock_);
            ++takers_;
            LeaveCriticalSection(&lock_);
        }
    }
    // Stopping: the lines held go back to the list, which Stop hands to the lines themselves.
    EnterCriticalSection(&lock_);
    for (int i = 0; i < count; ++i) {
        if (tail_)
            tail_->next = held[i];
        else
            head_ = held[i];
        tail_ = held[i];
    }
    if (count < kSetSize)
        --takers_;
    LeaveCriticalSection(&lock_);
}

void QWAPI SmiSocketPool::RunTask(void* argument)
{
    auto* task = static_cast<Task*>(argument);
    SmiPooledLine* line = task->line;
    SmiSocketPool* pool = task->pool;
    delete task;
    if (line->ServePooled() && !pool->Add(line))
        line->ReadAlone();
    line->Release();
}

void SmiSocketPool::Stop()
{
    EnterCriticalSection(&lock_);
    stopping_ = 1;
    LeaveCriticalSection(&lock_);
    while (threads_ > 0)
        Sleep(1);
    // The worker pool finishes the reads already queued; their lines cannot come back.
    shWorkerPoolDestroy(workers_);
    workers_ = nullptr;
    EnterCriticalSection(&lock_);
    Entry* entry = head_;
    head_ = tail_ = nullptr;
    LeaveCriticalSection(&lock_);
    while (entry) {
        Entry* next = entry->next;
        if (entry->line->PooledSocket() != INVALID_SOCKET)
            entry->line->ReadAlone();
        entry->line->Release();
        delete entry;
        entry = next;
    }
}

long smi_winsock_poll_threads() { return g_poll_threads; }
