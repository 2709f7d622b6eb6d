// The reply queue of a connection: the stack of synchronous callers waiting for replies by
// sequence number; nested calls of one thread complete last-in first-out. The waiter stack is
// guarded by a lock of its own, since replies are posted on the transport's receiving thread.
// Several threads may wait at once (a proxy's reply waits on a thread of its own): every post
// wakes each of them to look at the stack again, so none sleeps through the reply it waits for.
#include <windows.h>

#include <new>

#include "remote/smi.h"

SMI_REPLY_QUEUE::SMI_REPLY_QUEUE() : refs_(0), event_(CreateSemaphoreA(nullptr, 0, 0x7FFFFFFF, nullptr))
{
    InitializeCriticalSection(&lock_);
}

SMI_REPLY_QUEUE::~SMI_REPLY_QUEUE()
{
    for (size_t i = 0; i < count_; ++i)
        for (Pending* p = waiters_[i].first; p;) {
            Pending* next = p->next;
            p->message->Release();
            delete p;
            p = next;
        }
    QwHeap_free(waiters_);
    if (event_)
        CloseHandle(event_);
    DeleteCriticalSection(&lock_);
}

long SMI_REPLY_QUEUE::QueryInterface(const void*, void** out)
{
    if (out)
        *out = nullptr;
    return SMI_E_NOINTERFACE;
}

unsigned long SMI_REPLY_QUEUE::AddRef() { return static_cast<unsigned long>(InterlockedIncrement(&refs_)); }

unsigned long SMI_REPLY_QUEUE::Release()
{
    const long count = InterlockedDecrement(&refs_);
    if (count == 0)
        delete this;
    return static_cast<unsigned long>(count);
}

long SMI_REPLY_QUEUE::Expect(unsigned long sequence)
{
    EnterCriticalSection(&lock_);
    long rc = 0;
    if (count_ == capacity_) {
        const size_t grown = capacity_ + 15;
        void* bigger = waiters_ ? QwHeap_realloc(waiters_, grown * sizeof(Waiter)) : QwHeap_malloc(grown * sizeof(Waiter));
        if (bigger) {
            waiters_ = static_cast<Waiter*>(bigger);
            capacity_ = grown;
        } else {
            rc = SMI_E_OUT_OF_MEMORY;
        }
    }
    if (rc == 0)
        waiters_[count_++] = {sequence, false, nullptr, nullptr};
    LeaveCriticalSection(&lock_);
    return rc;
}

long SMI_REPLY_QUEUE::Post(unsigned long sequence, int more, SMI_MESSAGE* message)
{
    EnterCriticalSection(&lock_);
    long rc = SMI_S_NO_WAITER;
    for (size_t i = count_; message && i-- > 0;) {
        Waiter& w = waiters_[i];
        if (w.sequence != sequence)
            continue;
        auto* p = new (std::nothrow) Pending{message, more, nullptr};
        if (!p) {
            rc = SMI_E_OUT_OF_MEMORY;
            break;
        }
        message->AddRef();
        if (w.last)
            w.last->next = p;
        else
            w.first = p;
        w.last = p;
        rc = 0;
        break;
    }
    WakeAll();
    LeaveCriticalSection(&lock_);
    return rc;
}

long SMI_REPLY_QUEUE::Wait(unsigned long sequence, SMI_MESSAGE** message)
{
    if (!message)
        return SMI_E_FAIL;
    *message = nullptr;
    for (;;) {
        EnterCriticalSection(&lock_);
        bool expected = false;
        for (size_t i = 0; i < count_ && !expected; ++i)
            expected = waiters_[i].sequence == sequence;
        if (!expected) {
            // Nobody expects this number: waiting would never end.
            LeaveCriticalSection(&lock_);
            return SMI_E_FAIL;
        }
        Waiter& top = waiters_[count_ - 1];
        if (top.sequence == sequence && (top.first || top.cancelled)) {
            long rc = SMI_E_FAIL;
            bool done = true;
            if (Pending* p = top.first) {
                top.first = p->next;
                if (!top.first)
                    top.last = nullptr;
                *message = p->message;
                done = !p->more;
                delete p;
                rc = 0;
            }
            if (done && !top.first) {
                --count_;
                // The waiter below may have had its reply for a while: its thread looks again.
                WakeAll();
            }
            LeaveCriticalSection(&lock_);
            return rc;
        }
        ++sleepers_;
        LeaveCriticalSection(&lock_);
        WaitForSingleObject(event_, INFINITE);
    }
}

// Under the lock: one wake for every thread that sleeps or is about to.
void SMI_REPLY_QUEUE::WakeAll()
{
    if (sleepers_ > 0)
        ReleaseSemaphore(event_, sleepers_, nullptr);
    sleepers_ = 0;
}

long SMI_REPLY_QUEUE::CancelAll()
{
    EnterCriticalSection(&lock_);
    for (size_t i = 0; i < count_; ++i) {
        if (waiters_[i].last)
            waiters_[i].last->more = 0;
        else
            waiters_[i].cancelled = true;
    }
    WakeAll();
    LeaveCriticalSection(&lock_);
    return 0;
}
