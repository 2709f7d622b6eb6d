// The launch pieces that run in-process: the debug switches of the command line and the trace file
// they choose, the pump of the windows-dispatch handler, and starts of an executable that fail
// (they end with exit code 1 and trace why; the end-to-end runs are in tests/launch).
#include "tests/windows/fixture.h"


#include "tests/support/qwlib/system_types.h"
#include "windows/launch/debug_switches.h"
#include "windows/launch/run_cycle.h"
#include "tests/support/file_bytes.h"

namespace windowstest {
namespace {

using qw::windows::parse_debug_switches;
using qw::windows::trace_file_for;

TEST(DebugSwitches, QwDebugStopsTheScanAndDebugLevelsGoOn)
{
    struct Row {
        const char* line;
        bool on;
        int level;
    } rows[] = {
        {"", false, 0},
        {"plain arguments", false, 0},
        {"/QWDEBUG", true, 0},
        {"one /qwdebug two", true, 0},
        {"-QwDebug", true, 0},
        {"-DEBUG=38", true, 38},
        {"/debug=7 rest", true, 7},
        {"/DEBUG=12 -DEBUG=40", true, 40},
        {"/DEBUG=38 /QWDEBUG -DEBUG=5", true, 38},
        {"/QWDEBUG -DEBUG=38", true, 0},
        {"-DEBUG=", true, 0},
        {"/DEBUG 38", false, 0},
        {"QWDEBUG", false, 0},
    };
    for (const Row& row : rows) {
        const qw::windows::DebugSwitches got = parse_debug_switches(row.line);
        EXPECT_EQ(got.on, row.on) << row.line;
        EXPECT_EQ(got.level, row.level) << row.line;
    }
}

TEST(DebugSwitches, TraceFileIsTheModulePathWithExtensionDbg)
{
    EXPECT_EQ(trace_file_for("C:\\apps\\demo.exe"), "C:\\apps\\demo.dbg");
    EXPECT_EQ(trace_file_for("C:\\apps.v2\\demo"), "C:\\apps.v2\\demo.dbg");
    EXPECT_EQ(trace_file_for("demo.x.exe"), "demo.x.dbg");
    EXPECT_EQ(trace_file_for("demo"), "demo.dbg");
}

std::string temp_path(const char* name)
{
    char dir[MAX_PATH];
    GetTempPathA(sizeof dir, dir);
    return std::string(dir) + "qwlaunch_" + std::to_string(GetCurrentProcessId()) + "_" + name;
}

// What a channel set up from a command line writes at levels 30, 31, 33 and 38.
std::string traced_with(const char* command_line, const std::string& module)
{
    const std::string dbg = trace_file_for(module.c_str());
    DeleteFileA(dbg.c_str());
    qwstg_context* storage = qwstg_begin(0);
    sh_dbg_channel* channel = sh_dbg_init(storage);
    qw::windows::apply_debug_switches(channel, command_line, module.c_str());
    for (int level : {30, 31, 33, 38})
        _sh_dbg_out(level, "line %d\n", level);
    sh_dbg_set_this(nullptr);
    sh_dbg_close(channel);
    qwstg_end(storage);
    const std::string text = qwt::file_bytes(dbg);
    DeleteFileA(dbg.c_str());
    return text;
}

TEST(DebugSwitches, ChannelTracesTheChosenLevelsWithoutHeaders)
{
    const std::string module = temp_path("switch.exe");
    EXPECT_EQ(traced_with("/qwdebug", module), "line 30\nline 31\n");
    EXPECT_EQ(traced_with("-DEBUG=38", module), "line 38\n");
    EXPECT_EQ(traced_with("-DEBUG=0", module), "line 30\nline 31\n");
    EXPECT_EQ(traced_with("no switch", module), "") << "the output is nul: no file";
}

class Pump : public ::testing::Test {
protected:
    void SetUp() override
    {
        MSG drop;
        while (PeekMessageA(&drop, nullptr, 0, 0, PM_REMOVE)) {
        }
    }
    void TearDown() override
    {
        for (FN_DISPATCH_HANDLER* h : handlers_)
            h->destroy();
    }
    FN_DISPATCH_HANDLER* handler(long stop_on_user)
    {
        FN_DISPATCH_HANDLER* h = qw::windows::new_dispatch_handler(stop_on_user);
        h->attach(session.s);
        handlers_.push_back(h);
        return h;
    }
    struct Step {
        long got = -1, exit = -1;
    };
    Step pump(FN_DISPATCH_HANDLER* h)
    {
        Step step;
        EXPECT_EQ(h->pump(&step.got, &step.exit), 0);
        return step;
    }

    RuntimeSession session;
    std::vector<FN_DISPATCH_HANDLER*> handlers_;
};

TEST_F(Pump, QuitEndsTheLoopAndAnEmptyQueueTakesNothing)
{
    FN_DISPATCH_HANDLER* h = handler(0);
    Step idle = pump(h);
    EXPECT_EQ(idle.got, 0);
    EXPECT_EQ(idle.exit, 0);
    PostQuitMessage(3);
    Step quit = pump(h);
    EXPECT_EQ(quit.got, 1);
    EXPECT_EQ(quit.exit, 1);
}

TEST_F(Pump, ThreadMessagesUserAndPostedRoutine)
{
    struct Row {
        UINT message;
        long stop_on_user;
        long exit;
    } rows[] = {{WM_USER, 1, 1}, {WM_USER, 0, 0}, {FN_WM_POSTED_ROUTINE, 0, 0}, {FN_WM_POSTED_ROUTINE, 1, 0}};
    for (const Row& row : rows) {
        FN_DISPATCH_HANDLER* h = handler(row.stop_on_user);
        ASSERT_TRUE(PostThreadMessageA(GetCurrentThreadId(), row.message, 0, 0));
        Step step = pump(h);
        EXPECT_EQ(step.got, 1) << row.message;
        EXPECT_EQ(step.exit, row.exit) << row.message << " stop " << row.stop_on_user;
        EXPECT_EQ(pump(h).got, 0) << "taken off the queue";
    }
}

TEST_F(Pump, PendingLoopExitsEndOneLoopEach)
{
    FN_DISPATCH_HANDLER* h = handler(0);
    session.rec->pending_loop_exits = 2;
    EXPECT_EQ(pump(h).exit, 1);
    EXPECT_EQ(session.rec->pending_loop_exits, 1);
    EXPECT_EQ(pump(h).exit, 1);
    EXPECT_EQ(pump(h).exit, 0);
}

LRESULT CALLBACK counting_proc(HWND window, UINT message, WPARAM wparam, LPARAM lparam)
{
    if (message == WM_KEYDOWN || message == WM_USER + 1)
        SetWindowLongPtrA(window, GWLP_USERDATA, GetWindowLongPtrA(window, GWLP_USERDATA) + 1);
    return DefWindowProcA(window, message, wparam, lparam);
}

TEST_F(Pump, WindowMessagesAreDispatchedAndInputRefreshesTheIdleTick)
{
    TestWindow window;
    SetWindowLongPtrA(window.hwnd, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(counting_proc));
    FN_DISPATCH_HANDLER* h = handler(0);
    auto drain = [&] {
        while (pump(h).got) {
        }
    };
    PostMessageA(window.hwnd, WM_KEYDOWN, 'A', 0);
    drain();
    EXPECT_EQ(session.rec->last_input_tick, 0u) << "Idle is not armed";
    session.rec->idle_armed = 1;
    PostMessageA(window.hwnd, WM_KEYDOWN, 'B', 0);
    drain();
    EXPECT_NE(session.rec->last_input_tick, 0u);
    session.rec->last_input_tick = 0;
    PostMessageA(window.hwnd, WM_USER + 1, 0, 0);
    drain();
    EXPECT_EQ(session.rec->last_input_tick, 0u) << "not input";
    EXPECT_EQ(GetWindowLongPtrA(window.hwnd, GWLP_USERDATA), 3) << "two key messages and one of the user's";
}

TEST_F(Pump, MessageLoopEndsOnAPendingLoopExit)
{
    ob_register_session_thread(session.s);
    session.rec->pending_loop_exits = 1;
    PostThreadMessageA(GetCurrentThreadId(), WM_NULL, 0, 0);
    FN_MessageLoop(session.s);
    EXPECT_EQ(session.rec->pending_loop_exits, 0);
    EXPECT_EQ(session.rec->loop_nesting, 0);
    EXPECT_EQ(session.s->windows_dispatch, nullptr) << "the previous handler is back";
    ob_destroy_process_mgr();
    ob_free_process_mgr();
}

TEST(MouseWheel, TheDriversMessageBecomesAWheelMessage)
{
    TestWindow window;
    SetFocus(window.hwnd);
    MSG msg = {};
    msg.hwnd = window.hwnd;
    msg.message = WM_KEYDOWN;
    EXPECT_EQ(shMouseWheelMessageFilter(&msg), 0);
    msg.message = RegisterWindowMessageA("MSWHEEL_ROLLMSG");
    msg.wParam = static_cast<WPARAM>(-120);
    EXPECT_EQ(shMouseWheelMessageFilter(&msg), 1);
    EXPECT_EQ(shMouseWheelMessageFilter(nullptr), 0);
}

// ---- failing starts: exit code 1, and the reason in the trace ----

class FailingStart : public ::testing::Test {
protected:
    void TearDown() override
    {
        DeleteFileA(exe.c_str());
        DeleteFileA(trace_file_for(exe.c_str()).c_str());
    }
    void write(const qwlib::Library& lib)
    {
        qwlib::Bytes launcher = qwlib::read_file("qwlaunch.exe");
        ASSERT_FALSE(launcher.empty()) << "qwlaunch.exe beside the test";
        ASSERT_TRUE(qwlib::write_executable(exe, launcher, lib));
    }
    int run(const char* command_line)
    {
        char line[64];
        lstrcpynA(line, command_line, sizeof line);
        EXECUTABLE_RUN_ARGS args = {GetModuleHandleA(nullptr), nullptr, line, SW_SHOWNORMAL, MAKEINTRESOURCEA(1000),
                                    0};
        return qw::windows::run_executable(args, exe.c_str());
    }
    std::string trace() { return qwt::file_bytes(trace_file_for(exe.c_str())); }

    std::string exe = temp_path("failing.exe");
};

TEST_F(FailingStart, NoLibraryAppended)
{
    write(qwlib::Library());
    qwlib::Bytes launcher = qwlib::read_file("qwlaunch.exe");
    ASSERT_TRUE(qwlib::write_bytes(exe, launcher));
    EXPECT_EQ(run("/QWDEBUG"), 1);
    EXPECT_NE(trace().find("could not be started"), std::string::npos) << trace();
}

TEST_F(FailingStart, NoStartEntryOrADamagedOne)
{
    qwlib::Library without;
    without.add("demo.apl", qwlib::Bytes{1, 2, 3});
    write(without);
    EXPECT_EQ(run(""), 1);

    qwlib::Bytes cut = qwlib::ObExe("demo.apl").serialize();
    cut.resize(cut.size() - 3);
    qwlib::Library damaged;
    damaged.add(qwlib::kObExeEntry, cut);
    write(damaged);
    EXPECT_EQ(run("/QWDEBUG"), 1);
    EXPECT_NE(trace().find("could not be started"), std::string::npos) << trace();
}

TEST_F(FailingStart, SystemTypeGroupThatDoesNotLoad)
{
    qwlib::ObExe start("demo.apl");
    start.groups = {"_absent.grp", "demo.apl"};
    qwlib::Library lib;
    lib.add("demo.apl", qwlib::application_group("demo").serialize());
    lib.add(qwlib::kObExeEntry, start.serialize());
    write(lib);
    EXPECT_EQ(run(""), 1);
}

}  // namespace
}  // namespace windowstest
