// Every test program ends only once each thread it started has finished starting. Under Wine, a
// process that ends while one of its threads is still in its start (its first calls to the
// server, before the modules' attach calls) may die of a segmentation fault in that thread, after
// every test passed. GoogleTest starts such a thread itself: the first trace or thread-local value
// of a thread starts a thread that watches for that thread's end, and a program that runs one short
// test ends a millisecond later. After the last test, an environment's tear-down waits (with a
// bound) until every thread the system lists for this process but the main one is past its attach
// call, as this program's TLS callback saw it.
// Linked into every test program by qw_test; relies on Win32 and GoogleTest only.
#include <gtest/gtest.h>
#include <windows.h>

#include <stdio.h>

#include "tests/support/process_threads.h"

namespace {

volatile LONG g_started = 0;  // threads past their attach call and not yet at their detach call

void NTAPI count_thread(void*, DWORD reason, void*)
{
    if (reason == DLL_THREAD_ATTACH)
        InterlockedIncrement(&g_started);
    else if (reason == DLL_THREAD_DETACH)
        InterlockedDecrement(&g_started);
}

// The program's TLS callbacks lie between the C runtime's .CRT$XLA and .CRT$XLZ.
extern "C" __attribute__((section(".CRT$XLQ"), used)) const PIMAGE_TLS_CALLBACK qw_count_thread = count_thread;

constexpr DWORD kStartBoundMs = 10000;

class ThreadStarts : public ::testing::Environment {
public:
    void TearDown() override
    {
        const DWORD begun = GetTickCount();
        long listed = 0;
        while ((listed = static_cast<long>(process_threads().size())) > 1 + g_started) {
            if (GetTickCount() - begun > kStartBoundMs) {
                fprintf(stderr, "thread starts: %ld threads listed, %ld of them started, after %lu ms\n", listed,
                        1 + g_started, kStartBoundMs);
                return;
            }
            Sleep(1);
        }
    }
};

::testing::Environment* const registered = ::testing::AddGlobalTestEnvironment(new ThreadStarts);

}  // namespace
