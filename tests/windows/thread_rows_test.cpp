// The event road's per-thread rows: each thread its own, all zero when made and kept for the
// thread's life, freed when the thread ends; reading or making them leaves the thread's last error
// as it was (a script's caller may still read it after an event).
#include <gtest/gtest.h>
#include <windows.h>

#include "windows/events/thread_rows.h"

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
    seen->rows = qw::windows::thread_rows<Rows>();
    seen->first_value = seen->rows ? seen->rows->values[31] : -1;
    if (seen->rows)
        seen->rows->values[31] = 7;
    seen->again = qw::windows::thread_rows<Rows>();
    return 0;
}

TEST(ThreadRows, EachThreadHasItsOwnUntilItEnds)
{
    Rows* mine = qw::windows::thread_rows<Rows>();
    ASSERT_NE(mine, nullptr);
    mine->values[31] = 5;
    EXPECT_EQ(qw::windows::thread_rows<Rows>(), mine);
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
    EXPECT_EQ(qw::windows::thread_rows<Rows>(), mine);
    EXPECT_EQ(mine->values[31], 5);
}

DWORD WINAPI errors_thread(void* parameter)
{
    auto* kept = static_cast<DWORD*>(parameter);
    SetLastError(1234);
    qw::windows::thread_rows<Rows>();  // made
    kept[0] = GetLastError();
    SetLastError(5678);
    qw::windows::thread_rows<Rows>();  // read
    kept[1] = GetLastError();
    return 0;
}

TEST(ThreadRows, TheLastErrorStaysAsItWas)
{
    DWORD kept[2] = {};
    HANDLE thread = CreateThread(nullptr, 0, errors_thread, kept, 0, nullptr);
    ASSERT_NE(thread, nullptr);
    ASSERT_EQ(WaitForSingleObject(thread, 10000), WAIT_OBJECT_0);
    CloseHandle(thread);
    EXPECT_EQ(kept[0], 1234u);
    EXPECT_EQ(kept[1], 5678u);
}

}  // namespace
