// The worker pool: items run on its threads, the pool grows up to its maximum while items wait,
// shrinks back to its minimum when idle, and finishes its queue when destroyed.
#include "foundation/foundation.h"
#include "foundation/services.h"

#include <gtest/gtest.h>
#include <windows.h>

namespace {

struct Counters {
    volatile LONG done = 0;
    volatile LONG running = 0;
    volatile LONG most = 0;
    HANDLE release = CreateEventA(nullptr, TRUE, FALSE, nullptr);  // set: blocked items go on
    DWORD caller = GetCurrentThreadId();
    volatile LONG on_caller = 0;
    ~Counters() { CloseHandle(release); }
};

void QWAPI work(void* argument)
{
    auto* c = static_cast<Counters*>(argument);
    LONG now = InterlockedIncrement(&c->running);
    for (LONG seen = c->most; now > seen; seen = c->most)
        InterlockedCompareExchange(&c->most, now, seen);
    if (GetCurrentThreadId() == c->caller)
        InterlockedIncrement(&c->on_caller);
    WaitForSingleObject(c->release, 5000);
    InterlockedDecrement(&c->running);
    InterlockedIncrement(&c->done);
}

// Waits (at most 5 s) until the condition holds.
template <typename F>
bool eventually(F condition)
{
    for (int i = 0; i < 500; ++i) {
        if (condition())
            return true;
        Sleep(10);
    }
    return condition();
}

TEST(WorkerPool, GrowsToItsMaximumAndShrinksToItsMinimum)
{
    Counters c;
    WorkerPool* pool = shWorkerPoolCreate(1, 3, 50);
    ASSERT_NE(pool, nullptr);
    EXPECT_EQ(shWorkerPoolThreadCount(pool), 1);
    for (int i = 0; i < 4; ++i)
        ASSERT_EQ(shWorkerPoolQueue(pool, work, &c), 1);
    EXPECT_TRUE(eventually([&] { return c.running == 3; }));
    EXPECT_EQ(shWorkerPoolThreadCount(pool), 3);  // the fourth item waits for a worker
    Sleep(100);
    EXPECT_EQ(c.running, 3);
    SetEvent(c.release);
    EXPECT_TRUE(eventually([&] { return c.done == 4; }));
    EXPECT_TRUE(eventually([&] { return shWorkerPoolThreadCount(pool) == 1; }));
    EXPECT_EQ(c.most, 3);
    EXPECT_EQ(c.on_caller, 0);
    shWorkerPoolDestroy(pool);
}

TEST(WorkerPool, DestroyFinishesTheQueueAndJoins)
{
    Counters c;
    SetEvent(c.release);
    WorkerPool* pool = shWorkerPoolCreate(10, 50, 100);  // the listener's pool
    ASSERT_NE(pool, nullptr);
    EXPECT_EQ(shWorkerPoolThreadCount(pool), 10);
    for (int i = 0; i < 500; ++i)
        ASSERT_EQ(shWorkerPoolQueue(pool, work, &c), 1);
    shWorkerPoolDestroy(pool);
    EXPECT_EQ(c.done, 500);
    EXPECT_LE(c.most, 50);
    EXPECT_EQ(c.running, 0);
}

TEST(WorkerPool, RefusesWhatItCannotRun)
{
    Counters c;
    WorkerPool* pool = shWorkerPoolCreate(0, 1, 10);
    ASSERT_NE(pool, nullptr);
    EXPECT_EQ(shWorkerPoolThreadCount(pool), 0);
    EXPECT_EQ(shWorkerPoolQueue(pool, nullptr, &c), 0);
    EXPECT_EQ(shWorkerPoolQueue(nullptr, work, &c), 0);
    SetEvent(c.release);
    EXPECT_EQ(shWorkerPoolQueue(pool, work, &c), 1);  // a worker starts for it
    EXPECT_TRUE(eventually([&] { return c.done == 1; }));
    EXPECT_TRUE(eventually([&] { return shWorkerPoolThreadCount(pool) == 0; }));
    EXPECT_EQ(shWorkerPoolQueue(pool, work, &c), 1);  // and again after the idle one ended
    shWorkerPoolDestroy(pool);
    EXPECT_EQ(c.done, 2);
    shWorkerPoolDestroy(nullptr);
}

}  // namespace
