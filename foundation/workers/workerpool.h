/* WorkerPool: a pool of worker threads that run queued work items, as the socket listener's
 * thread pooling uses it (minimum 10, maximum 50 threads, idle time-out 100 ms).
 *
 * The pool starts its minimum number of threads at once. A queued item runs on an idle worker;
 * when none is idle and fewer than the maximum run, a new worker starts. A worker above the
 * minimum that has waited the idle time-out without work ends. Destroying the pool refuses new
 * items, lets the workers finish every item already queued, and joins them. All threads are
 * started with the C runtime's _beginthreadex. A C++ exception thrown by an item ends that item
 * only. */
#ifndef QW_FOUNDATION_WORKERS_WORKERPOOL_H
#define QW_FOUNDATION_WORKERS_WORKERPOOL_H

#include <stddef.h>
#include "foundation/qwapi.h"

QW_EXTERN_C_BEGIN
/* A work item: called once on a worker thread with its argument. */
typedef void(QWAPI* SH_WORK_FN)(void* argument);
QW_EXTERN_C_END

#ifdef __cplusplus

class WorkerPool {
public:
    /* min_threads is clamped to 0..max_threads, max_threads to at least 1. Valid() tells whether
     * the pool could be made (its semaphore and thread table). */
    WorkerPool(long min_threads, long max_threads, unsigned long idle_timeout_ms);
    ~WorkerPool();
    WorkerPool(const WorkerPool&) = delete;
    WorkerPool& operator=(const WorkerPool&) = delete;

    bool Valid() const;
    /* Queues fn(argument); false once the pool is being destroyed, for a null fn, when memory runs
     * out, or when no worker exists or can be started. */
    bool Queue(SH_WORK_FN fn, void* argument);
    /* The workers alive now. */
    long ThreadCount();

    static void* operator new(size_t size) noexcept;
    static void operator delete(void* block) noexcept;

private:
    struct Impl;
    Impl* impl_;
};

QW_EXTERN_C_BEGIN

/* The pool as C entries: null when it cannot be made. */
WorkerPool* QWAPI shWorkerPoolCreate(long min_threads, long max_threads, unsigned long idle_timeout_ms);
/* 1 when queued, else 0 (see WorkerPool::Queue). */
int QWAPI shWorkerPoolQueue(WorkerPool* pool, SH_WORK_FN fn, void* argument);
long QWAPI shWorkerPoolThreadCount(WorkerPool* pool);
/* Finishes the queued items, joins the workers and frees the pool; null is ignored. */
void QWAPI shWorkerPoolDestroy(WorkerPool* pool);

QW_EXTERN_C_END

#endif

#endif
