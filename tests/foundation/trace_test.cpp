// The trace channel written to a file: levels, the %I indent, Entering/Leaving lines, headers,
// the per-thread current channel; and osAssert's box through the message-box hook.
#include <gtest/gtest.h>

#include <windows.h>

#include <string>
#include <thread>

#include "foundation/foundation.h"
#include "tests/foundation/child_run.h"
#include "tests/support/file_bytes.h"

namespace {

class Trace : public ::testing::Test {
protected:
    void SetUp() override {
        c = qwstg_begin(0);
        GetTempPathA(MAX_PATH, path);
        strcat(path, "qw_trace_test.dbg");
        DeleteFileA(path);
        ch = sh_dbg_init(c);
        ASSERT_NE(ch, nullptr);
        sh_dbg_outfile(ch, path);
        sh_dbg_header(ch, 0);
    }
    void TearDown() override {
        sh_dbg_close(ch);
        DeleteFileA(path);
        qwstg_end(c);
    }
    std::string written() {
        sh_dbg_outfile(ch, "nul");  // closes the file
        return qwt::file_bytes(path);
    }
    qwstg_context* c = nullptr;
    sh_dbg_channel* ch = nullptr;
    char path[MAX_PATH];
};

TEST_F(Trace, OnlyEnabledLevelsOfAnActiveChannelWrite) {
    sh_dbg_set(ch, 30);
    sh_dbg_set(ch, 31);
    EXPECT_EQ(sh_dbg_query(ch, 30), 0);  // not yet active
    sh_dbg_on(ch);
    EXPECT_EQ(sh_dbg_get_this(), ch);  // on makes it current
    EXPECT_NE(sh_dbg_query(ch, 30), 0);
    EXPECT_EQ(sh_dbg_query(ch, 32), 0);
    _sh_dbg_out(30, "Executing function %s\n", "f");
    _sh_dbg_out(32, "not enabled\n");
    sh_dbg_del(ch, 31);
    _sh_dbg_out(31, "deleted\n");
    sh_dbg_off(ch);
    _sh_dbg_out(30, "channel off\n");
    EXPECT_EQ(sh_dbg_query(nullptr, 30), 0);
    EXPECT_EQ(written(), "Executing function f\n");
}

// The state word the hot roads read in place of the queries: wanted only while the channel is
// active with a level on, whichever order the switches come in.
TEST_F(Trace, WantedOnlyWhileActiveWithALevel) {
    EXPECT_EQ(sh_dbg_wanted(nullptr), 0);
    EXPECT_EQ(sh_dbg_wanted(ch), 0) << "a new channel";
    sh_dbg_on(ch);
    EXPECT_EQ(sh_dbg_wanted(ch), 0) << "active, no level";
    sh_dbg_set(ch, 30);
    EXPECT_NE(sh_dbg_wanted(ch), 0);
    sh_dbg_set(ch, 99);
    sh_dbg_del(ch, 30);
    EXPECT_NE(sh_dbg_wanted(ch), 0) << "a level above 63 is a level too";
    sh_dbg_del(ch, 99);
    EXPECT_EQ(sh_dbg_wanted(ch), 0) << "the last level deleted";
    sh_dbg_set(ch, 0);
    sh_dbg_off(ch);
    EXPECT_EQ(sh_dbg_wanted(ch), 0) << "a level, switched off";
    EXPECT_EQ(sh_dbg_query(ch, 0), 0);
    sh_dbg_on(ch);
    EXPECT_NE(sh_dbg_wanted(ch), 0) << "on again";
}

TEST_F(Trace, IndentEnterAndLeave) {
    sh_dbg_set(ch, 401);
    sh_dbg_set(ch, 0);
    sh_dbg_on(ch);
    sh_dbg_enter(ch, 401, "Profiling::accumulateProfileData");
    _sh_dbg_out(0, "%Ivalue %d, 100%%I, %I64d\n", 5, 7LL);
    sh_dbg_start_indent(ch);
    _sh_dbg_out(0, "%Ideeper\n");
    sh_dbg_end_indent(ch);
    sh_dbg_leave(ch, 401, "Profiling::accumulateProfileData");
    sh_dbg_enter(ch, 402, "not traced");
    _sh_dbg_out(0, "%Iback\n");
    EXPECT_EQ(written(),
              "Entering Profiling::accumulateProfileData\r\n"
              "  value 5, 100%I, 7\n"
              "    deeper\n"
              "Leaving Profiling::accumulateProfileData\r\n"
              "back\n");
}

TEST_F(Trace, AtMostFiftyLevelsSorted) {
    for (int level = 100; level > 49; --level)  // 51 levels, in falling order
        sh_dbg_set(ch, level);
    sh_dbg_on(ch);
    EXPECT_NE(sh_dbg_query(ch, 100), 0);
    EXPECT_NE(sh_dbg_query(ch, 51), 0);
    EXPECT_EQ(sh_dbg_query(ch, 50), 0);  // the 51st is ignored
    sh_dbg_del(ch, 70);
    sh_dbg_set(ch, 50);
    EXPECT_NE(sh_dbg_query(ch, 50), 0);
    EXPECT_EQ(sh_dbg_query(ch, 70), 0);
}

TEST_F(Trace, HeaderCarriesTheThreadId) {
    sh_dbg_set(ch, 38);
    sh_dbg_header(ch, 1);
    sh_dbg_on(ch);
    _sh_dbg_out(38, "queue\nsecond");
    _sh_dbg_out(38, " line\n");
    std::string text = written();
    std::string tid = std::to_string(GetCurrentThreadId());
    // "hh:mm:ss.mmm <tid> queue\n" then one header for the line written in two calls.
    ASSERT_GE(text.size(), 13u);
    EXPECT_EQ(text[2], ':');
    EXPECT_EQ(text[8], '.');
    EXPECT_NE(text.find(tid + " queue\n"), std::string::npos);
    EXPECT_NE(text.find(tid + " second line\n"), std::string::npos);
    EXPECT_EQ(text.find(tid, text.find("second")), std::string::npos);
}

TEST_F(Trace, CurrentChannelIsPerThread) {
    sh_dbg_set(ch, 33);
    sh_dbg_on(ch);
    std::thread([] {
        EXPECT_EQ(sh_dbg_get_this(), nullptr);
        _sh_dbg_out(33, "other thread\n");  // no current channel there
    }).join();
    sh_dbg_set_this(nullptr);
    _sh_dbg_out(33, "none current\n");
    sh_dbg_set_this(ch);
    _sh_dbg_out(33, "current again\n");
    EXPECT_EQ(written(), "current again\n");
}

// A thread's current channel that another thread closes, its storage ended with it, is no longer
// current there: the thread reads none and writes to the console, and a channel made later (at
// the same place, as the storage may give it) is not current on it either.
TEST(TraceChannels, AChannelClosedElsewhereIsNoLongerCurrent) {
    qwstg_context* c = qwstg_begin(0);
    sh_dbg_channel* ch = sh_dbg_init(c);
    ASSERT_NE(ch, nullptr);
    sh_dbg_set(ch, 33);
    sh_dbg_on(ch);
    EXPECT_EQ(sh_dbg_get_this(), ch);
    std::thread([&] {
        sh_dbg_close(ch);
        qwstg_end(c);
    }).join();
    EXPECT_EQ(sh_dbg_get_this(), nullptr);
    _sh_dbg_out(33, "no channel\n");

    qwstg_context* again = qwstg_begin(0);
    sh_dbg_channel* later = sh_dbg_init(again);
    ASSERT_NE(later, nullptr);
    sh_dbg_set_this(later);
    std::thread([&] { sh_dbg_close(later); }).join();
    sh_dbg_channel* next = sh_dbg_init(again);
    ASSERT_NE(next, nullptr);
    EXPECT_EQ(sh_dbg_get_this(), nullptr) << "the closed channel's place holds another now";
    sh_dbg_close(next);
    qwstg_end(again);
}

TEST(DevTrace, OffUnlessTheEnvironmentAsks) {
    if (!qw_test::switch_set("QW_DEVDBGTRACE")) {
        EXPECT_EQ(QWDevDbgTraceActive(), 0);
    }
    // The switch is read once per process: each value is checked in a child run.
    EXPECT_EQ(qw_test::run_child("QW_DEVDBGTRACE", "on for this run", "DevTraceChild.On"), 0u);
    EXPECT_EQ(qw_test::run_child("QW_DEVDBGTRACE", "0", "DevTraceChild.Zero"), 0u);
}

TEST(DevTraceChild, On) {
    if (!qw_test::switch_set("QW_DEVDBGTRACE"))
        GTEST_SKIP();
    EXPECT_EQ(QWDevDbgTraceActive(), 1);  // any value but "0", however long
}

TEST(DevTraceChild, Zero) {
    if (!qw_test::switch_set("QW_DEVDBGTRACE"))
        GTEST_SKIP();
    EXPECT_EQ(QWDevDbgTraceActive(), 0);
}

struct Box {
    std::string text, caption;
    unsigned type = 0;
    int answer = IDIGNORE;
};
Box g_box;

int QWAPI box_hook(const char* text, const char* caption, unsigned type) {
    g_box.text = text;
    g_box.caption = caption;
    g_box.type = type;
    return g_box.answer;
}

TEST(Assert, ShowsTheAssertionBoxAndIgnoreReturns) {
    OS_MESSAGEBOX_HOOK old = osSetMessageBoxHook(box_hook);
    g_box = Box{};
    osAssert("pool damaged", "storage.cpp", 412);
    osSetMessageBoxHook(old);
    EXPECT_EQ(g_box.text, "pool damaged,\nfile storage.cpp, line 412\n\nAbort, Debug Break, Ignore?");
    EXPECT_EQ(g_box.caption, "Assertion Failure");
    EXPECT_EQ(g_box.type & 0xF, static_cast<unsigned>(MB_ABORTRETRYIGNORE));
}

}  // namespace
