// Records kept per thread: each thread its own, all zero when made and kept for the thread's
// life, freed when the thread ends; reading or making them leaves the thread's last error as it
// was (a script's caller may still read it after an event).
#include <gtest/gtest.h>
#include <windows.h>

#include <vector>

#include "foundation/thread_records.h"

namespace {

LONG g_alive = 0;

struct Counted {
    Counted() { InterlockedIncrement(&g_alive); }
    ~Counted() { InterlockedDecrement(&g_alive); }
};

struct Rows {
    Counted counted;
    long values[32];
};

struct Seen {
    Rows* rows;
    long first_value;
    Rows* again;
};

DWORD WINAPI other_thread(void* parameter)
{
    auto* seen = static_cast<Seen*>(parameter);
    seen->rows = qw::foundation::thread_record<Rows>();
    seen->first_value = seen->rows ? seen->rows->values[31] : -1;
    if (seen->rows)
        seen->rows->values[31] = 7;
    seen->again = qw::foundation::thread_record<Rows>();
    return 0;
}

TEST(ThreadRecords, EachThreadHasItsOwnUntilItEnds)
{
    Rows* mine = qw::foundation::thread_record<Rows>();
    ASSERT_NE(mine, nullptr);
    mine->values[31] = 5;
    EXPECT_EQ(qw::foundation::thread_record<Rows>(), mine);
    const LONG alive_before = g_alive;

    Seen seen = {};
    HANDLE thread = CreateThread(nullptr, 0, other_thread, &seen, 0, nullptr);
    ASSERT_NE(thread, nullptr);
    ASSERT_EQ(WaitForSingleObject(thread, 10000), WAIT_OBJECT_0);
    CloseHandle(thread);

    ASSERT_NE(seen.rows, nullptr);
    EXPECT_NE(seen.rows, mine);
    EXPECT_EQ(seen.first_value, 0);
    EXPECT_EQ(seen.again, seen.rows);
    // The other thread's rows went with it; this thread's are untouched.
    EXPECT_EQ(g_alive, alive_before);
    EXPECT_EQ(qw::foundation::thread_record<Rows>(), mine);
    EXPECT_EQ(mine->values[31], 5);
}

DWORD WINAPI errors_thread(void* parameter)
{
    auto* kept = static_cast<DWORD*>(parameter);
    SetLastError(1234);
    qw::foundation::thread_record<Rows>();  // made
    kept[0] = GetLastError();
    SetLastError(5678);
    qw::foundation::thread_record<Rows>();  // read
    kept[1] = GetLastError();
    return 0;
}

TEST(ThreadRecords, TheLastErrorStaysAsItWas)
{
    DWORD kept[2] = {};
    HANDLE thread = CreateThread(nullptr, 0, errors_thread, kept, 0, nullptr);
    ASSERT_NE(thread, nullptr);
    ASSERT_EQ(WaitForSingleObject(thread, 10000), WAIT_OBJECT_0);
    CloseHandle(thread);
    EXPECT_EQ(kept[0], 1234u);
    EXPECT_EQ(kept[1], 5678u);
}

// Two threads at once, each holding its record while the other writes its own.
struct Pair {
    HANDLE wrote[2];
    Rows* rows[2];
    long read_back[2];
};

struct PairSide {
    Pair* pair;
    int side;
};

DWORD WINAPI pair_thread(void* parameter)
{
    auto* me = static_cast<PairSide*>(parameter);
    Pair& pair = *me->pair;
    Rows* rows = qw::foundation::thread_record<Rows>();
    pair.rows[me->side] = rows;
    if (rows)
        rows->values[0] = 100 + me->side;
    SetEvent(pair.wrote[me->side]);
    WaitForSingleObject(pair.wrote[1 - me->side], 10000);
    if (Rows* again = qw::foundation::thread_record<Rows>())
        pair.read_back[me->side] = again->values[0];
    return 0;
}

TEST(ThreadRecords, TwoThreadsAtOnceEachSeeTheirOwn)
{
    Pair pair = {};
    PairSide sides[2] = {{&pair, 0}, {&pair, 1}};
    HANDLE threads[2];
    for (int i = 0; i < 2; ++i) {
        pair.wrote[i] = CreateEventA(nullptr, TRUE, FALSE, nullptr);
        ASSERT_NE(pair.wrote[i], nullptr);
    }
    for (int i = 0; i < 2; ++i) {
        threads[i] = CreateThread(nullptr, 0, pair_thread, &sides[i], 0, nullptr);
        ASSERT_NE(threads[i], nullptr);
    }
    ASSERT_EQ(WaitForMultipleObjects(2, threads, TRUE, 10000), WAIT_OBJECT_0);
    for (int i = 0; i < 2; ++i) {
        CloseHandle(threads[i]);
        CloseHandle(pair.wrote[i]);
    }
    ASSERT_NE(pair.rows[0], nullptr);
    ASSERT_NE(pair.rows[1], nullptr);
    EXPECT_NE(pair.rows[0], pair.rows[1]);
    EXPECT_EQ(pair.read_back[0], 100);
    EXPECT_EQ(pair.read_back[1], 101);
}

// A record with initialisers of its own, as a cache of separators is.
struct Defaults {
    char separator = ':';
    long count = 0;
};

struct FirstRead {
    Defaults* before_made;
    Defaults* made;
    char separator;
    long count;
    Defaults* after;
};

DWORD WINAPI first_read_thread(void* parameter)
{
    auto* seen = static_cast<FirstRead*>(parameter);
    seen->before_made = qw::foundation::thread_record_if_made<Defaults>();
    seen->made = qw::foundation::thread_record<Defaults>();
    if (seen->made) {
        seen->separator = seen->made->separator;
        seen->count = seen->made->count;
        seen->made->count = 9;
    }
    seen->after = qw::foundation::thread_record_if_made<Defaults>();
    return 0;
}

TEST(ThreadRecords, ANewThreadStartsFromTheRecordsInitialValues)
{
    Defaults* mine = qw::foundation::thread_record<Defaults>();
    ASSERT_NE(mine, nullptr);
    mine->separator = ';';
    mine->count = 3;
    FirstRead seen = {};
    HANDLE thread = CreateThread(nullptr, 0, first_read_thread, &seen, 0, nullptr);
    ASSERT_NE(thread, nullptr);
    ASSERT_EQ(WaitForSingleObject(thread, 10000), WAIT_OBJECT_0);
    CloseHandle(thread);
    EXPECT_EQ(seen.before_made, nullptr);
    ASSERT_NE(seen.made, nullptr);
    EXPECT_EQ(seen.separator, ':');
    EXPECT_EQ(seen.count, 0);
    EXPECT_EQ(seen.after, seen.made);
    EXPECT_EQ(mine->count, 3);
}

// The busy blocks of every heap of the process.
size_t busy_heap_blocks()
{
    std::vector<HANDLE> heaps(GetProcessHeaps(0, nullptr) + 16);
    heaps.resize(GetProcessHeaps(static_cast<DWORD>(heaps.size()), heaps.data()));
    size_t busy = 0;
    for (HANDLE heap : heaps) {
        if (!HeapLock(heap))
            continue;
        PROCESS_HEAP_ENTRY entry = {};
        while (HeapWalk(heap, &entry))
            if (entry.wFlags & PROCESS_HEAP_ENTRY_BUSY)
                ++busy;
        HeapUnlock(heap);
    }
    return busy;
}

DWORD WINAPI make_both(void*)
{
    if (Rows* rows = qw::foundation::thread_record<Rows>())
        rows->values[1] = 1;
    if (Defaults* defaults = qw::foundation::thread_record<Defaults>())
        defaults->count = 1;
    return 0;
}

bool run_and_join(LPTHREAD_START_ROUTINE body)
{
    HANDLE thread = CreateThread(nullptr, 0, body, nullptr, 0, nullptr);
    if (!thread)
        return false;
    const bool ended = WaitForSingleObject(thread, 10000) == WAIT_OBJECT_0;
    CloseHandle(thread);
    return ended;
}

TEST(ThreadRecords, ThreadsThatEndLeaveNothingBehind)
{
    for (int i = 0; i < 8; ++i)  // the slots, the key and the threads library's own rows made
        ASSERT_TRUE(run_and_join(make_both));
    const LONG alive_before = g_alive;
    const size_t blocks_before = busy_heap_blocks();
    constexpr int kThreads = 300;
    for (int i = 0; i < kThreads; ++i)
        ASSERT_TRUE(run_and_join(make_both));
    EXPECT_EQ(g_alive, alive_before);
    // Each thread made two records and their two chain links: a leak would leave 4 per thread.
    EXPECT_LT(busy_heap_blocks(), blocks_before + kThreads / 4);
}

}  // namespace
