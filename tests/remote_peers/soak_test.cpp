// The soak: 200 genuine clients connect, call and leave, over and over, for ten minutes
// (QW_SOAK_SECONDS changes it) against one listener without ThreadPooling, whose lines past its
// reader threads go to its socket pool. Once a minute every client pauses, the listener's lines
// go, and the process's threads, handles and private bytes are read: after the first minute none
// of them grows. Not part of the default run (its test is labelled "soak").
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <vector>

#include "tests/remote_peers/peers.h"

using namespace peers;

namespace {

constexpr int kClients = 200;

struct Soak {
    const Listener* listener;
    volatile long pause = 0;
    volatile long paused = 0;
    volatile long stop = 0;
    volatile long cycles = 0;
    volatile long failures = 0;
    HANDLE resume = nullptr;
};

DWORD WINAPI client(void* argument)
{
    auto* soak = static_cast<Soak*>(argument);
    while (!soak->stop) {
        if (soak->pause) {
            InterlockedIncrement(&soak->paused);
            WaitForSingleObject(soak->resume, INFINITE);
            InterlockedDecrement(&soak->paused);
            continue;
        }
        if (call_once(*soak->listener) < 0)
            InterlockedIncrement(&soak->failures);
        InterlockedIncrement(&soak->cycles);
    }
    return 0;
}

struct Sample {
    DWORD second;
    long cycles;
    size_t threads;
    unsigned long handles;
    size_t bytes;
};

TEST(Soak, DISABLED_TwoHundredClientsForTenMinutesLeaveNothingGrowing)
{
    WSADATA data;
    WSAStartup(0x0202, &data);
    EchoService echo;
    Listener listener("Winsock");
    ASSERT_TRUE(listener.listening());
    const char* seconds_text = getenv("QW_SOAK_SECONDS");
    const DWORD seconds = seconds_text ? static_cast<DWORD>(atol(seconds_text)) : 600;

    Soak soak;
    soak.listener = &listener;
    soak.resume = CreateEventA(nullptr, TRUE, FALSE, nullptr);
    std::vector<HANDLE> clients;
    for (int i = 0; i < kClients; ++i)
        clients.push_back(CreateThread(nullptr, 0, client, &soak, 0, nullptr));

    std::vector<Sample> samples;
    const DWORD start = GetTickCount();
    for (DWORD minute = 1; minute * 60 <= seconds || samples.empty(); ++minute) {
        const DWORD until = start + (minute * 60 < seconds ? minute * 60 : seconds) * 1000;
        while (static_cast<long>(until - GetTickCount()) > 0)
            Sleep(200);
        // Every client finishes its call and waits; the lines go; the counts are read.
        ResetEvent(soak.resume);
        soak.pause = 1;
        ASSERT_TRUE(eventually([&] { return soak.paused == kClients; }, 120000));
        ASSERT_TRUE(eventually([&] { return listener.lines() == 0; }, 60000));
        samples.push_back({(GetTickCount() - start) / 1000, soak.cycles, settled_threads(), handle_count(),
                           private_bytes()});
        soak.pause = 0;
        SetEvent(soak.resume);
        if (minute * 60 >= seconds)
            break;
    }
    soak.stop = 1;
    SetEvent(soak.resume);
    for (HANDLE h : clients) {
        WaitForSingleObject(h, INFINITE);
        CloseHandle(h);
    }
    CloseHandle(soak.resume);

    printf("soak: %d clients, %lu s, %ld calls, %ld failed; the listener accepted %lu lines, refused %lu, "
           "closed %lu at a deadline, %lu over the body cap, %lu without a reader\n",
           kClients, static_cast<unsigned long>(seconds), soak.cycles, soak.failures,
           listener.count(SMI_STAT_ACCEPTED), listener.count(SMI_STAT_REFUSED), listener.count(SMI_STAT_LATE),
           listener.count(SMI_STAT_TOO_LARGE), listener.count(SMI_STAT_NO_READER));
    printf("%8s %10s %8s %8s %14s\n", "second", "calls", "threads", "handles", "private bytes");
    for (const Sample& s : samples)
        printf("%8lu %10ld %8lu %8lu %14lu\n", static_cast<unsigned long>(s.second), s.cycles,
               static_cast<unsigned long>(s.threads), s.handles, static_cast<unsigned long>(s.bytes));
    EXPECT_EQ(soak.failures, 0);
    EXPECT_EQ(listener.count(SMI_STAT_NO_READER), 0u);
    const Sample& first = samples.front();
    for (const Sample& s : samples) {
        SCOPED_TRACE(s.second);
        EXPECT_LE(s.threads, first.threads);
        EXPECT_LE(s.handles, first.handles + 16);
        EXPECT_LE(s.bytes, first.bytes + 4 * 1024 * 1024);
    }
}

}  // namespace
