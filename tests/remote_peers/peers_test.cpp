// Hostile and heavy peers of a listener of qwcore.dll, over Winsock on 127.0.0.1 and named pipes,
// with clients written by hand: frames sent a byte at a time and never finished, bodies announced
// and never sent, a thousand idle lines, more lines than the listener takes. Under each, a genuine
// call is answered within a second; every count is read back from the listener; once the peers
// went, the listener's lines, reader threads and the process's threads and private bytes are back
// where they were.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/remote_peers/peers.h"

using namespace peers;

namespace {

constexpr long kGenuineBoundMs = 1000;  // a genuine call under attack is answered within this

class Peers : public testing::Test {
protected:
    static void SetUpTestSuite()
    {
        WSADATA data;
        WSAStartup(0x0202, &data);
    }
    EchoService echo_;
};

// The frame deadline (TimeOut, seconds) frees what slow peers hold, and no worker of the socket
// pool, nor a thread of the listener past its reader threads, waits for them meanwhile.
struct SlowCase {
    const char* pooling;
    int peers;
};

class SlowFrames : public Peers, public testing::WithParamInterface<SlowCase> {};
INSTANTIATE_TEST_SUITE_P(Readers, SlowFrames, testing::Values(SlowCase{"1", 50}, SlowCase{"0", 60}),
                         [](const auto& info) { return std::string(info.param.pooling[0] == '1' ? "Pooled" : "ThreadPerLine"); });

TEST_P(SlowFrames, AFrameThatMissesItsDeadlineClosesItsLineAndHoldsNobodyMeanwhile)
{
    Listener listener("Winsock", {{"ThreadPooling", GetParam().pooling}, {"TimeOut", "3"}});
    ASSERT_TRUE(listener.listening());
    ASSERT_GE(genuine_call(listener), 0);
    const size_t idle_threads = settled_threads();
    const size_t idle_bytes = private_bytes();

    std::vector<SOCKET> slow;
    for (int i = 0; i < GetParam().peers; ++i) {
        SOCKET s = raw_socket(listener.service());
        ASSERT_NE(s, INVALID_SOCKET);
        ASSERT_TRUE(send_bytes(s, frame_header(100).substr(0, 1)));
        slow.push_back(s);
    }
    const DWORD sent = GetTickCount();
    ASSERT_TRUE(eventually([&] { return listener.lines() == slow.size(); })) << listener.lines();
    if (GetParam().pooling[0] == '0') {
        EXPECT_EQ(listener.count(SMI_STAT_READERS), static_cast<unsigned long>(slow.size()));
    }
    const long ms = genuine_call(listener);
    EXPECT_GE(ms, 0);
    EXPECT_LT(ms, kGenuineBoundMs);
    if (GetTickCount() - sent < 2500) {
        EXPECT_EQ(listener.count(SMI_STAT_LATE), 0u) << "no line is closed before its deadline";
    }

    for (SOCKET s : slow)
        EXPECT_TRUE(closed_by_peer(s, 15000));
    EXPECT_GE(GetTickCount() - sent, 2900u);
    EXPECT_EQ(listener.count(SMI_STAT_LATE), slow.size());
    EXPECT_TRUE(eventually([&] { return listener.lines() == 0; })) << listener.lines();
    EXPECT_EQ(listener.count(SMI_STAT_READERS), 0u);
    for (SOCKET s : slow)
        closesocket(s);
    EXPECT_TRUE(eventually([&] { return settled_threads() <= idle_threads; })) << thread_count() << " > " << idle_threads;
    EXPECT_LT(private_bytes(), idle_bytes + 8 * 1024 * 1024);
}

// A header announces a body; memory follows only the bytes that arrived, and a body over the cap
// (MaxBodySize, 16 MiB by default) ends its line before anything is made for it.
TEST_F(Peers, AnnouncedBodiesCostOnlyWhatArrivedAndOneOverTheCapEndsItsLine)
{
    Listener listener("Winsock", {{"ThreadPooling", "1"}, {"TimeOut", "3"}});
    ASSERT_TRUE(listener.listening());
    ASSERT_GE(genuine_call(listener), 0);
    const size_t idle_threads = settled_threads();
    const size_t idle_bytes = private_bytes();

    constexpr int kPeers = 23;
    std::vector<SOCKET> over, under;
    for (int i = 0; i < kPeers; ++i) {
        SOCKET s = raw_socket(listener.service());
        ASSERT_NE(s, INVALID_SOCKET);
        send_bytes(s, frame_header(64UL * 1024 * 1024));
        over.push_back(s);
    }
    for (SOCKET s : over)
        EXPECT_TRUE(closed_by_peer(s, 2000)) << "closed at once, not at the deadline";
    EXPECT_EQ(listener.count(SMI_STAT_TOO_LARGE), static_cast<unsigned long>(kPeers));

    // 16 MiB each is within the cap: 368 MiB if the bodies were made whole from their headers.
    for (int i = 0; i < kPeers; ++i) {
        SOCKET s = raw_socket(listener.service());
        ASSERT_NE(s, INVALID_SOCKET);
        ASSERT_TRUE(send_bytes(s, frame_header(16UL * 1024 * 1024) + std::string(1000, 'x')));
        under.push_back(s);
    }
    ASSERT_TRUE(eventually([&] { return listener.lines() == under.size(); }));
    const long ms = genuine_call(listener);
    EXPECT_GE(ms, 0);
    EXPECT_LT(ms, kGenuineBoundMs);
    EXPECT_LT(private_bytes(), idle_bytes + 16 * 1024 * 1024);
    for (SOCKET s : under)
        EXPECT_TRUE(closed_by_peer(s, 15000));
    EXPECT_EQ(listener.count(SMI_STAT_LATE), static_cast<unsigned long>(kPeers));
    for (SOCKET s : over)
        closesocket(s);
    for (SOCKET s : under)
        closesocket(s);
    EXPECT_TRUE(eventually([&] { return listener.lines() == 0; }));
    EXPECT_TRUE(eventually([&] { return settled_threads() <= idle_threads; }))
        << thread_count() << " > " << idle_threads;
    EXPECT_LT(private_bytes(), idle_bytes + 8 * 1024 * 1024);
}

// A large request sent in pieces with pauses is read whole into its growing message and answered.
TEST_F(Peers, ABodySentInPiecesIsReadWhole)
{
    for (const char* pooling : {"0", "1"}) {
        SCOPED_TRACE(pooling);
        Listener listener("Winsock", {{"ThreadPooling", pooling}});
        ASSERT_TRUE(listener.listening());
        SOCKET s = raw_socket(listener.service());
        ASSERT_NE(s, INVALID_SOCKET);
        const std::string body = echo_request(7, 1000, 3 * 1024 * 1024);
        const std::string frame = frame_header(static_cast<unsigned long>(body.size())) + body;
        for (size_t at = 0; at < frame.size(); at += 200000) {
            ASSERT_TRUE(send_bytes(s, frame.substr(at, 200000)));
            Sleep(2);
        }
        std::string reply;
        DWORD timeout = 10000;
        setsockopt(s, SOL_SOCKET, SO_RCVTIMEO, reinterpret_cast<const char*>(&timeout), sizeof timeout);
        char bytes[256];
        while (reply.size() < 16 + 32) {
            const int n = recv(s, bytes, sizeof bytes, 0);
            ASSERT_GT(n, 0);
            reply.append(bytes, static_cast<size_t>(n));
        }
        // The frame's body: the blob header (10), the message header (18, the reply flag at its
        // ninth byte), then 2n.
        const auto byte = [&](size_t i) { return static_cast<unsigned char>(reply[16 + i]); };
        EXPECT_EQ(byte(18) & 1, 1) << "a reply";
        EXPECT_EQ((byte(20) << 24 | byte(21) << 16 | byte(22) << 8 | byte(23)), 7) << "to sequence 7";
        EXPECT_EQ((byte(28) << 24 | byte(29) << 16 | byte(30) << 8 | byte(31)), 2000);
        closesocket(s);
    }
}

// A thousand idle lines, thread per line: 128 of them (MaxReaderThreads' default) have a reader
// thread, the socket pool reads the others, a genuine call is answered at once, and every line
// leaves the listener when its peer goes. A second thousand leaves no more memory behind than the
// first: what the first left is the heap's high-water mark, which a loaded machine's timing moves.
TEST_F(Peers, AThousandIdleLinesTakeTheReaderThreadsAndThePoolAndLeaveWithTheirPeers)
{
    Listener listener("Winsock");
    ASSERT_TRUE(listener.listening());
    ASSERT_GE(genuine_call(listener), 0);
    const size_t idle_threads = settled_threads();
    size_t after_first = 0;
    for (int round = 0; round < 2; ++round) {
        // (No trace: GoogleTest's first trace starts a thread, which the thread counts would see.)
        const char* const thousand = round == 0 ? "the first thousand" : "the second thousand";
        std::vector<SOCKET> idle;
        for (int i = 0; i < 1000; ++i) {
            SOCKET s = raw_socket(listener.service());
            ASSERT_NE(s, INVALID_SOCKET) << thousand << ", " << i;
            idle.push_back(s);
        }
        ASSERT_TRUE(eventually([&] { return listener.lines() == idle.size(); }, 60000))
            << thousand << ", " << listener.lines();
        EXPECT_EQ(listener.count(SMI_STAT_READERS), 128u) << thousand;
        EXPECT_EQ(listener.count(SMI_STAT_REFUSED), 0u) << thousand;
        EXPECT_EQ(listener.count(SMI_STAT_NO_READER), 0u) << thousand;
        const long ms = genuine_call(listener);
        EXPECT_GE(ms, 0) << thousand;
        EXPECT_LT(ms, kGenuineBoundMs) << thousand;

        for (SOCKET s : idle)
            closesocket(s);
        EXPECT_TRUE(eventually([&] { return listener.lines() == 0; }, 60000)) << thousand << ", " << listener.lines();
        EXPECT_EQ(listener.count(SMI_STAT_READERS), 0u) << thousand;
        EXPECT_TRUE(eventually([&] { return settled_threads() <= idle_threads; }, 30000))
            << thousand << ", " << thread_count() << " > " << idle_threads;
        if (round == 0)
            after_first = private_bytes();
    }
    EXPECT_LT(private_bytes(), after_first + 4 * 1024 * 1024);
}

// MaxConnections: a line over it is refused and closed at once; once lines leave, genuine clients
// are served again.
TEST_F(Peers, ALineOverTheConnectionLimitIsRefusedAtOnce)
{
    for (const char* driver : {"Winsock", "NamedPipes"}) {
        SCOPED_TRACE(driver);
        Listener listener(driver, {{"MaxConnections", "20"}});
        ASSERT_TRUE(listener.listening());
        std::vector<SOCKET> sockets;
        std::vector<HANDLE> pipes;
        const auto open = [&] {
            if (listener.driver() == "Winsock") {
                SOCKET s = raw_socket(listener.service());
                sockets.push_back(s);
                return s != INVALID_SOCKET;
            }
            HANDLE p = raw_pipe(listener.service());
            pipes.push_back(p);
            return p != INVALID_HANDLE_VALUE;
        };
        for (int i = 0; i < 20; ++i)
            ASSERT_TRUE(open());
        ASSERT_TRUE(eventually([&] { return listener.lines() == 20; })) << listener.lines();
        for (int i = 0; i < 5; ++i)
            ASSERT_TRUE(open());
        EXPECT_TRUE(eventually([&] { return listener.count(SMI_STAT_REFUSED) == 5; }));
        for (size_t i = 20; i < 25; ++i) {
            if (listener.driver() == "Winsock") {
                EXPECT_TRUE(closed_by_peer(sockets[i], 5000));
            } else {
                EXPECT_TRUE(pipe_closed_by_server(pipes[i], 5000));
            }
        }
        EXPECT_EQ(listener.lines(), 20u);
        EXPECT_LT(genuine_call(listener, 5000), 0) << "refused as well";
        for (int i = 0; i < 3; ++i) {
            if (listener.driver() == "Winsock")
                closesocket(sockets[i]);
            else
                CloseHandle(pipes[i]);
        }
        ASSERT_TRUE(eventually([&] { return listener.lines() == 17; })) << listener.lines();
        const long ms = genuine_call(listener);
        EXPECT_GE(ms, 0);
        EXPECT_LT(ms, kGenuineBoundMs);
        for (size_t i = 3; i < sockets.size(); ++i)
            closesocket(sockets[i]);
        for (size_t i = 3; i < pipes.size(); ++i)
            CloseHandle(pipes[i]);
        EXPECT_TRUE(eventually([&] { return listener.lines() == 0; }));
    }
}

// Named pipes read every line on a thread of its own: MaxReaderThreads bounds them (a line past
// it is refused at once), a frame has its deadline (TimeOut, milliseconds here), a body its cap.
TEST_F(Peers, PipeLinesHaveAReaderLimitAFrameDeadlineAndABodyCap)
{
    Listener listener("NamedPipes", {{"MaxReaderThreads", "6"}, {"TimeOut", "6000"}});
    ASSERT_TRUE(listener.listening());
    ASSERT_GE(genuine_call(listener), 0);
    const size_t idle_threads = settled_threads();
    const size_t idle_bytes = private_bytes();

    // Five slow frames: a header announcing 16 MiB and a few bytes of its body. The limit is tried
    // first, while they are surely held, and the deadline leaves a loaded machine room for the
    // genuine call after it.
    std::vector<HANDLE> slow;
    for (int i = 0; i < 5; ++i) {
        HANDLE p = raw_pipe(listener.service());
        ASSERT_NE(p, INVALID_HANDLE_VALUE);
        ASSERT_TRUE(write_pipe(p, pipe_header(16UL * 1024 * 1024)));
        ASSERT_TRUE(write_pipe(p, std::string(500, 'x')));
        slow.push_back(p);
    }
    const DWORD sent = GetTickCount();
    ASSERT_TRUE(eventually([&] { return listener.count(SMI_STAT_READERS) == 5; }));

    // The sixth reader is taken; a seventh line is refused at once.
    HANDLE sixth = raw_pipe(listener.service());
    ASSERT_NE(sixth, INVALID_HANDLE_VALUE);
    ASSERT_TRUE(eventually([&] { return listener.count(SMI_STAT_READERS) == 6; }));
    HANDLE seventh = raw_pipe(listener.service());
    ASSERT_NE(seventh, INVALID_HANDLE_VALUE);
    EXPECT_TRUE(pipe_closed_by_server(seventh, 5000));
    EXPECT_EQ(listener.count(SMI_STAT_NO_READER), 1u);
    CloseHandle(seventh);
    CloseHandle(sixth);

    // With the five still held, a genuine line is served at once.
    ASSERT_TRUE(eventually([&] { return listener.count(SMI_STAT_READERS) == 5; }));
    const long ms = genuine_call(listener);
    EXPECT_GE(ms, 0);
    EXPECT_LT(ms, kGenuineBoundMs);
    // 80 MiB were the bodies made whole; the five readers' stacks are a few MiB.
    EXPECT_LT(private_bytes(), idle_bytes + 40 * 1024 * 1024);

    for (HANDLE p : slow)
        EXPECT_TRUE(pipe_closed_by_server(p, 20000));
    EXPECT_GE(GetTickCount() - sent, 5900u);
    EXPECT_EQ(listener.count(SMI_STAT_LATE), 5u);
    for (HANDLE p : slow)
        CloseHandle(p);

    HANDLE large = raw_pipe(listener.service());
    ASSERT_NE(large, INVALID_HANDLE_VALUE);
    ASSERT_TRUE(write_pipe(large, pipe_header(64UL * 1024 * 1024)));
    EXPECT_TRUE(pipe_closed_by_server(large, 2000));
    EXPECT_EQ(listener.count(SMI_STAT_TOO_LARGE), 1u);
    CloseHandle(large);

    EXPECT_TRUE(eventually([&] { return listener.lines() == 0 && listener.count(SMI_STAT_READERS) == 0; }));
    EXPECT_TRUE(eventually([&] { return settled_threads() <= idle_threads; })) << thread_count() << " > " << idle_threads;
}

}  // namespace
