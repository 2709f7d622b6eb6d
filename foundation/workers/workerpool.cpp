// The worker pool: a queue of work items under a critical section, a semaphore counted once per
// item, and worker threads started with _beginthreadex. Relies on the synchronisation wrappers
// and the process heap of the foundation.
#include "foundation/foundation.h"
#include "foundation/services.h"

#include <windows.h>
#include <process.h>

#include <climits>
#include <new>

namespace {

struct WorkItem {
    SH_WORK_FN fn;
    void* argument;
    WorkItem* next;
};

// A worker's slot in the thread table. A worker that ends marks its slot finished; the handle is
// closed by whoever finds it signalled (Queue) or by the destructor's join.
enum class Slot : unsigned char { Free, Running, Finished };

}  // namespace

struct WorkerPool::Impl {
    Impl(long min_threads, long max_threads, unsigned long idle_timeout_ms)
        : max(max_threads < 1 ? 1 : max_threads),
          min(min_threads < 0 ? 0 : (min_threads > max ? max : min_threads)),
          idle_timeout(idle_timeout_ms),
          semaphore(CreateSemaphoreA(nullptr, 0, LONG_MAX, nullptr)),
          handles(static_cast<HANDLE*>(QwHeap_calloc((size_t)max, sizeof(HANDLE)))),
          slots(static_cast<Slot*>(QwHeap_calloc((size_t)max, sizeof(Slot))))
    {
    }
    ~Impl()
    {
        while (WorkItem* item = pop())
            QwHeap_free(item);
        if (semaphore)
            CloseHandle(semaphore);
        QwHeap_free(handles);
        QwHeap_free(slots);
    }

    struct Start {
        Impl* pool;
        long slot;
    };

    // Under the lock: starts one worker in a free slot; false when none can be started.
    bool start_worker()
    {
        reap();
        long slot = -1;
        for (long i = 0; i < max && slot < 0; ++i) {
            if (slots[i] == Slot::Free)
                slot = i;
        }
        // A worker that marked its slot finished has left the pool and only has its return to
        // make: its slot is taken once it has ended, or a pool of one would refuse work while
        // its last worker is still on the way out.
        for (long i = 0; i < max && slot < 0; ++i) {
            if (slots[i] == Slot::Finished) {
                WaitForSingleObject(handles[i], INFINITE);
                CloseHandle(handles[i]);
                handles[i] = nullptr;
                slots[i] = Slot::Free;
                slot = i;
            }
        }
        if (slot < 0)
            return false;
        auto* start = static_cast<Start*>(QwHeap_malloc(sizeof(Start)));
        if (!start)
            return false;
        start->pool = this;
        start->slot = slot;
        uintptr_t h = _beginthreadex(nullptr, 0, &Impl::worker, start, 0, nullptr);
        if (!h) {
            QwHeap_free(start);
            return false;
        }
        handles[slot] = reinterpret_cast<HANDLE>(h);
        slots[slot] = Slot::Running;
        ++threads;
        return true;
    }

    // Under the lock: closes the handles of workers that have ended.
    void reap()
    {
        for (long i = 0; i < max; ++i) {
            if (slots[i] == Slot::Finished && WaitForSingleObject(handles[i], 0) == WAIT_OBJECT_0) {
                CloseHandle(handles[i]);
                handles[i] = nullptr;
                slots[i] = Slot::Free;
            }
        }
    }

    WorkItem* pop()
    {
        WorkItem* item = head;
        if (item) {
            head = item->next;
            if (!head)
                tail = nullptr;
            --queued;
        }
        return item;
    }

    static unsigned __stdcall worker(void* argument)
    {
        Start start = *static_cast<Start*>(argument);
        QwHeap_free(argument);
        start.pool->run(start.slot);
        return 0;
    }

    void run(long slot)
    {
        for (;;) {
            DWORD wait;
            {
                qw::Lock lock(cs);
                ++idle;
            }
            wait = WaitForSingleObject(semaphore, idle_timeout);
            WorkItem* item;
            {
                qw::Lock lock(cs);
                --idle;
                item = pop();
                if (!item && (stopping || (wait == WAIT_TIMEOUT && threads > min))) {
                    --threads;
                    slots[slot] = Slot::Finished;  // the last touch of the pool by this worker
                    return;
                }
            }
            if (item) {
                try {
                    item->fn(item->argument);
                } catch (...) {
                }
                QwHeap_free(item);
            }
        }
    }

    const long max;
    const long min;
    const unsigned long idle_timeout;
    HANDLE semaphore;
    HANDLE* handles;
    Slot* slots;
    qw::CriticalSection cs;
    WorkItem* head = nullptr;
    WorkItem* tail = nullptr;
    long queued = 0;
    long threads = 0;
    long idle = 0;
    bool stopping = false;
};

void* WorkerPool::operator new(size_t size) noexcept { return QwHeap_malloc(size); }
void WorkerPool::operator delete(void* block) noexcept { QwHeap_free(block); }

WorkerPool::WorkerPool(long min_threads, long max_threads, unsigned long idle_timeout_ms) : impl_(nullptr)
{
    void* memory = QwHeap_malloc(sizeof(Impl));
    if (!memory)
        return;
    impl_ = new (memory) Impl(min_threads, max_threads, idle_timeout_ms);
    if (!Valid())
        return;
    qw::Lock lock(impl_->cs);
    for (long i = 0; i < impl_->min; ++i)
        impl_->start_worker();
}

WorkerPool::~WorkerPool()
{
    if (!impl_)
        return;
    long workers = 0;
    {
        qw::Lock lock(impl_->cs);
        impl_->stopping = true;
        workers = impl_->threads;
    }
    // One count more per worker than there are items: each worker ends on an empty queue.
    if (impl_->semaphore && workers > 0)
        ReleaseSemaphore(impl_->semaphore, workers, nullptr);
    if (impl_->handles) {
        for (long i = 0; i < impl_->max; ++i) {
            if (impl_->handles[i]) {
                WaitForSingleObject(impl_->handles[i], INFINITE);
                CloseHandle(impl_->handles[i]);
                impl_->handles[i] = nullptr;
            }
        }
    }
    impl_->~Impl();
    QwHeap_free(impl_);
}

bool WorkerPool::Valid() const { return impl_ && impl_->semaphore && impl_->handles && impl_->slots; }

bool WorkerPool::Queue(SH_WORK_FN fn, void* argument)
{
    if (!Valid() || !fn)
        return false;
    auto* item = static_cast<WorkItem*>(QwHeap_malloc(sizeof(WorkItem)));
    if (!item)
        return false;
    item->fn = fn;
    item->argument = argument;
    item->next = nullptr;
    {
        qw::Lock lock(impl_->cs);
        if (impl_->stopping) {
            QwHeap_free(item);
            return false;
        }
        if (impl_->queued + 1 > impl_->idle && impl_->threads < impl_->max)
            impl_->start_worker();
        if (impl_->threads == 0) {  // nobody would ever run it
            QwHeap_free(item);
            return false;
        }
        if (impl_->tail)
            impl_->tail->next = item;
        else
            impl_->head = item;
        impl_->tail = item;
        ++impl_->queued;
    }
    ReleaseSemaphore(impl_->semaphore, 1, nullptr);
    return true;
}

long WorkerPool::ThreadCount()
{
    if (!impl_)
        return 0;
    qw::Lock lock(impl_->cs);
    return impl_->threads;
}

QW_EXTERN_C WorkerPool* QWAPI shWorkerPoolCreate(long min_threads, long max_threads, unsigned long idle_timeout_ms)
{
    try {
        auto* pool = new WorkerPool(min_threads, max_threads, idle_timeout_ms);
        if (pool && !pool->Valid()) {
            delete pool;
            pool = nullptr;
        }
        return pool;
    } catch (...) {
        return nullptr;
    }
}

QW_EXTERN_C int QWAPI shWorkerPoolQueue(WorkerPool* pool, SH_WORK_FN fn, void* argument)
{
    try {
        return pool && pool->Queue(fn, argument) ? 1 : 0;
    } catch (...) {
        return 0;
    }
}

QW_EXTERN_C long QWAPI shWorkerPoolThreadCount(WorkerPool* pool)
{
    try {
        return pool ? pool->ThreadCount() : 0;
    } catch (...) {
        return 0;
    }
}

QW_EXTERN_C void QWAPI shWorkerPoolDestroy(WorkerPool* pool)
{
    try {
        delete pool;
    } catch (...) {
    }
}
