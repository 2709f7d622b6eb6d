// Run, Post and Send, Yield, Restart, Timer, Beep and Sleep, and the refusals of a secured
// runtime session.
#include "tests/builtins_system/system_fixture.h"

#include <fstream>
#include <sstream>

#include "sessions/queue/request_queue.h"

namespace qwt {
namespace {

using Programs = SystemBuiltins;

// A local asynchronous request that leaves its name in the log when it runs.
class LoggedRequest final : public OB_REQUEST {
public:
    // The log is held by reference and must outlive every run of the request.
    LoggedRequest(std::vector<std::string>& log, std::string name, long answer = 0)
        : log_(log), name_(std::move(name)), answer_(answer)
    {
    }
    long __stdcall execute(obthis*) override
    {
        log_.push_back(name_);
        return answer_;
    }
    long __stdcall abort(obthis*) override { return 0; }
    // Logs a different text from execute, so a request that was cancelled instead of run breaks
    // the comparison with the expected log.
    long __stdcall cancel(obthis*) override
    {
        log_.push_back(name_ + " cancelled");
        return 0;
    }
    long __stdcall is_synchronous() override { return 0; }
    long __stdcall is_local() override { return 1; }
    long __stdcall is_reply() override { return 0; }

private:
    std::vector<std::string>& log_;
    std::string name_;
    long answer_;
};

// Polls until the file holds a complete first line, because Run returns before the helper has
// written it. Returns an empty string if that takes too long.
std::string wait_for_file(const std::string& name)
{
    for (int i = 0; i < 200; ++i) {  // at most 10 seconds
        std::ifstream in(name);
        std::ostringstream all;
        all << in.rdbuf();
        if (all.str().find('\n') != std::string::npos)
            return all.str();
        Sleep(50);
    }
    return "";
}

TEST_F(Programs, RunStartsTheProgramWithItsShowCommand)
{
    char full[MAX_PATH];
    GetFullPathNameA("run_helper.exe", MAX_PATH, full, nullptr);
    const std::string out = std::string(full) + ".out";
    // A file left by an earlier run would be read at once in place of the new one.
    DeleteFileA(out.c_str());
    // Both paths are quoted so that spaces do not split them: the helper takes its first argument
    // as the output file. The word after them is there to be found again in the command line it
    // reports.
    const std::string command = std::string("\"") + full + "\" \"" + out + "\" extra";
    EXPECT_EQ(as_int(call(fnRun, {string_(command), int_(2)})), 1);
    const std::string seen = wait_for_file(out);
    // The helper prints the show command on the first line, so script code 2 has to arrive as the
    // number of SW_SHOWMAXIMIZED, 3.
    EXPECT_EQ(seen.substr(0, seen.find('\n')), std::to_string(SW_SHOWMAXIMIZED));
    EXPECT_NE(seen.find("extra"), std::string::npos) << seen;
    DeleteFileA(out.c_str());

    EXPECT_EQ(as_int(call(fnRun, {string_("no_such_program_qw.exe")})), -1);
    EXPECT_TRUE(is_null(call(fnRun, {null_of(OT_TYPE_STRING)})));
}

TEST_F(Programs, SendAndPostReachTheWindow)
{
    TestWindow window;
    // Scripts carry a window handle as a long. The cast goes through LONG_PTR because a pointer
    // may be wider than that.
    const long handle = static_cast<long>(reinterpret_cast<LONG_PTR>(window.hwnd));
    const long msg = static_cast<long>(TestWindow::message());
    // 42 is what the test window answers, so getting it back shows that Send waited for the window
    // and passed its result on.
    EXPECT_EQ(as_long(call(fnSend, {long_(handle), int_(msg), long_(0), long_(0)})), 42);
    EXPECT_EQ(as_long(call(fnSend, {long_(handle), int_(msg), long_(1), string_("sent")})), 42);
    EXPECT_EQ(TestWindow::last_text, "sent");

    // The text is read after the built-in returned: the copy the session keeps.
    EXPECT_EQ(as_int(call(fnPost, {long_(handle), int_(msg), long_(1), string_("posted")})), 1);
    // Post has merely queued the message, so the window still shows the text of the Send before
    // it.
    EXPECT_EQ(TestWindow::last_text, "sent");
    for (MSG m; PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE);)
        DispatchMessageA(&m);
    EXPECT_EQ(TestWindow::last_text, "posted");

    // For a handle that is no window, Send answers -1 and Post answers a plain 0 that is not null.
    EXPECT_EQ(as_long(call(fnSend, {long_(12345), int_(msg), long_(0), long_(0)})), -1) << "no window";
    const OT_RETURN_VAL posted = call(fnPost, {long_(12345), int_(msg), long_(0), long_(0)});
    EXPECT_EQ(as_int(posted), 0);
    EXPECT_FALSE(is_null(posted));
    EXPECT_TRUE(is_null(call(fnSend, {long_(handle), int_(msg), long_(0), null_of(OT_TYPE_LONG)})));

    // The broadcast reaches the test's top-level window.
    TestWindow::received = 0;
    // 0xFFFF is HWND_BROADCAST. The counter was reset just before, so the 1 below comes from this
    // message alone.
    EXPECT_EQ(as_int(call(fnPost, {long_(0xFFFF), int_(msg), long_(0), long_(7)})), 1);
    for (MSG m; PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE);)
        DispatchMessageA(&m);
    EXPECT_EQ(TestWindow::received, 1);
}

// The copy Post keeps of a text lives until the message was read: once this thread's queue
// holds no posted message, the next Post frees it; FN_PostedTextsFree frees what is left.
TEST_F(Programs, PostedTextCopiesAreFreedOnceRead)
{
    TestWindow window;
    const long handle = static_cast<long>(reinterpret_cast<LONG_PTR>(window.hwnd));
    const long msg = static_cast<long>(TestWindow::message());
    // Counts the blocks in use in the session's storage. The test compares counts with each other,
    // since the absolute number depends on what else the session holds.
    const auto blocks = [this] {
        qwstg_statistics stat{};
        qwstg_stat(s()->storage, &stat);
        return stat.used_blocks;
    };
    const auto dispatch = [] {
        for (MSG m; PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE);)
            DispatchMessageA(&m);
    };
    EXPECT_EQ(as_int(call(fnPost, {long_(handle), int_(msg), long_(1), string_("first")})), 1);
    // This count includes the copy of the first text and is the reference for the checks below.
    const long with_copy = blocks();
    EXPECT_EQ(as_int(call(fnPost, {long_(handle), int_(msg), long_(0), long_(0)})), 1);
    EXPECT_EQ(blocks(), with_copy) << "the first text is not read yet";
    dispatch();
    EXPECT_EQ(TestWindow::last_text, "first");
    // The queue is empty at this point, so this Post frees the first copy. Its own message carries
    // a number and needs no block, which leaves one block fewer than with_copy.
    EXPECT_EQ(as_int(call(fnPost, {long_(handle), int_(msg), long_(0), long_(0)})), 1);
    EXPECT_EQ(blocks(), with_copy - 1) << "read: freed by the next Post";
    dispatch();

    EXPECT_EQ(as_int(call(fnPost, {long_(handle), int_(msg), long_(1), string_("left")})), 1);
    // One copy is held again, so the count is back at the reference.
    EXPECT_EQ(blocks(), with_copy);
    FN_PostedTextsFree(s());
    EXPECT_EQ(blocks(), with_copy - 1) << "the end of the run frees the rest";
    // The message still carries the address of the copy just freed, so it is removed without being
    // dispatched to the window.
    for (MSG m; PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE);) {
        // dropped unread, as a run's end leaves its windows' messages
    }
}

TEST_F(Programs, YieldRunsRequestsAndMessages)
{
    EXPECT_EQ(as_int(call(fnYield, {})), 0) << "nothing pending";

    // Every queued request runs, one step each, whatever it answers.
    std::vector<std::string> log;
    // The nonzero answer 7 must not keep the second request from running.
    ASSERT_EQ(ob_add_request(s(), new LoggedRequest(log, "first", 7)), 0);
    ASSERT_EQ(ob_add_request(s(), new LoggedRequest(log, "second")), 0);
    EXPECT_EQ(as_int(call(fnYield, {})), 1);
    EXPECT_EQ(log, (std::vector<std::string>{"first", "second"}));
    EXPECT_EQ(as_int(call(fnYield, {})), 0) << "the queue is empty again";

    TestWindow window;
    // Window messages are dispatched by Yield under this flag; it is cleared at the end of the
    // test.
    s()->flags |= OB_FLAG_PUMP_MESSAGES;
    PostMessageA(window.hwnd, TestWindow::message(), 0, 0);
    EXPECT_EQ(as_int(call(fnYield, {})), 1);
    EXPECT_EQ(TestWindow::received, 1) << "dispatched";

    // A WM_QUIT met by Yield raises an error and goes back into the queue, so an outer message
    // loop can still see it.
    PostQuitMessage(0);
    call(fnYield, {});
    EXPECT_EQ(take_errors(), std::vector<long>{rt_normalize_error_id(s(), 25005)});
    MSG m;
    // Taken out with PM_REMOVE, so the quit does not reach a later test on this thread.
    EXPECT_TRUE(PeekMessageA(&m, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE)) << "posted again";
    s()->flags &= ~OB_FLAG_PUMP_MESSAGES;
}

TEST_F(Programs, RestartTimerBeepAndSleep)
{
    // Restart sets the mark in the record and halts the session. Both are put back by hand before
    // the other built-ins are called.
    EXPECT_EQ(as_int(call(fnRestart, {})), 1);
    EXPECT_EQ(rec()->restart, 1);
    EXPECT_EQ(s()->halt, 1);
    s()->halt = 0;
    rec()->restart = 0;

    EXPECT_EQ(as_int(call(fnTimer, {real_(1.0f)})), -1) << "no window";
    EXPECT_EQ(as_int(call(fnBeep, {int_(0)})), 1);
    const DWORD before = GetTickCount();
    // Handed to the Win32 Sleep as it is, -5 would turn into the unsigned 4294967291 milliseconds,
    // about 49 days. The time limit below catches that.
    EXPECT_EQ(as_int(call(fnSleep, {long_(-5)})), 1);
    EXPECT_EQ(as_int(call(fnSleep, {long_(0)})), 1);
    EXPECT_LT(GetTickCount() - before, 1000u) << "a negative or zero pause returns at once";
    const OT_RETURN_VAL null = call(fnSleep, {null_of(OT_TYPE_LONG)});
    EXPECT_TRUE(is_null(null));
    // The null result still carries -1 as its data.
    EXPECT_EQ(as_int(null), -1);
}

TEST_F(Programs, ASecuredSessionRefusesTheFunctionsThatReachOutside)
{
    const struct {
        const char* name;
        Builtin builtin;
    } cases[] = {
        {"Run", fnRun},           {"Post", fnPost},         {"Send", fnSend},
        {"DoScript", fnDoScript}, {"ShowHelp", fnShowHelp}, {"ShowPopupHelp", fnShowPopupHelp},
    };
    s()->security = OB_SECURE_MODE_ALL;
    for (const auto& c : cases) {
        // A start value that is not 0, so the 0 checked below must have been written by the call.
        long answer = -7;
        // One argument list serves all cases, although it does not fit each function's own
        // parameters, because the refusal is the same for each.
        const OT_RETURN_VAL r = call(c.builtin, {string_("x"), int_(1), long_(0), long_(0)}, &answer);
        EXPECT_EQ(answer, 0) << c.name;
        EXPECT_EQ(take_errors(), std::vector<long>{69}) << c.name << ": 20569 as scripts see it";
        // Position 0 means that the message begins with these words, with the function named as
        // scripts know it.
        EXPECT_EQ(last_error_text().find(std::string("Function ") + c.name + " cannot"), 0u) << last_error_text();
        EXPECT_EQ(r.node.type, OT_TYPE_VOID) << c.name;
    }
    s()->security = 0;
}

}  // namespace
}  // namespace qwt
