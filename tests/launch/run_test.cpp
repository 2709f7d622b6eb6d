// End-to-end runs: builder-made executables started as child processes, each case with its own
// application. A windowless application runs its open event with the command line unchanged,
// drains its queue, runs its close event and exits with the code the close event left; the debug
// switches choose the trace file and its levels. The demo opens a window and ends when it closes.
#include <gtest/gtest.h>
#include <windows.h>

#include <fstream>
#include <sstream>
#include <utility>
#include <string>

#include "tests/support/qwlib/system_types.h"

namespace launchtest {
namespace {

constexpr DWORD kRunTimeoutMs = 60000;
constexpr DWORD kPollMs = 100;
// The demo's main window.
constexpr const char* kDemoWindowClass = "FNWND390";
constexpr const char* kDemoTitle = "Quillenworks demo";
constexpr DWORD kDemoStyle = WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX | WS_MAXIMIZEBOX | WS_THICKFRAME | WS_VISIBLE |
                             WS_CLIPCHILDREN | WS_CLIPSIBLINGS;

struct ChildRun {
    bool finished = false;
    DWORD exit_code = 0;
};

// Starts the executable with the arguments in this folder (beside qwcore.dll) and waits for it.
ChildRun run(const std::string& exe, const std::string& arguments)
{
    std::string line = "\"" + exe + "\"" + (arguments.empty() ? "" : " " + arguments);
    STARTUPINFOA startup = {};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION process = {};
    ChildRun result;
    if (!CreateProcessA(nullptr, line.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup, &process))
        return result;
    if (WaitForSingleObject(process.hProcess, kRunTimeoutMs) == WAIT_OBJECT_0) {
        result.finished = true;
        GetExitCodeProcess(process.hProcess, &result.exit_code);
    } else {
        TerminateProcess(process.hProcess, 99);
    }
    CloseHandle(process.hThread);
    CloseHandle(process.hProcess);
    return result;
}

std::string file_text(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

bool exists(const std::string& path) { return GetFileAttributesA(path.c_str()) != INVALID_FILE_ATTRIBUTES; }

// Routine execution and instance creation are what run the events; until qwcore has them the
// cycle runs with nothing to open or close.
bool runs_scripts()
{
    HMODULE core = LoadLibraryA("qwcore.dll");
    const bool ok = core && GetProcAddress(core, "rtRoutineExec") && GetProcAddress(core, "ob_create_obinst");
    if (core)
        FreeLibrary(core);
    return ok;
}

class Launch : public ::testing::Test {
protected:
    void TearDown() override
    {
        DeleteFileA(exe.c_str());
        DeleteFileA(dbg().c_str());
    }
    // An executable of one application group with the given event code.
    void make(const std::string& open_code, const std::string& close_code)
    {
        qwlib::Library lib;
        lib.add("app.apl", qwlib::application_group("app", open_code, close_code).serialize());
        lib.add(qwlib::kObExeEntry, qwlib::ObExe("app.apl").serialize());
        ASSERT_TRUE(qwlib::write_executable(exe, qwlib::read_file("qwlaunch.exe"), lib));
    }
    std::string dbg() const { return exe.substr(0, exe.size() - 3) + "dbg"; }

    std::string exe = "launch_" + std::to_string(GetCurrentProcessId()) + "_" +
                      ::testing::UnitTest::GetInstance()->current_test_info()->name() + ".exe";
};

TEST_F(Launch, WindowlessApplicationRunsAndEnds)
{
    make("SM_RETURN 0 0", "SM_RETURN 0 0");
    const ChildRun r = run(exe, "");
    ASSERT_TRUE(r.finished) << "the cycle ends by itself: open, one drain, close";
    EXPECT_EQ(r.exit_code, 0u);
    EXPECT_FALSE(exists(dbg())) << "without a switch the trace goes nowhere";
}

TEST_F(Launch, DebugLevelSwitchWritesOnlyThatLevelBesideTheExecutable)
{
    make("SM_RETURN 0 0", "SM_RETURN 0 0");
    const ChildRun r = run(exe, "-DEBUG=38");
    ASSERT_TRUE(r.finished);
    EXPECT_EQ(r.exit_code, 0u);
    ASSERT_TRUE(exists(dbg()));
    // Level 38 only: the sessions layer's lines, no routine calls.
    const std::string text = file_text(dbg());
    EXPECT_NE(text.find("ob_run_dispatch_loop"), std::string::npos) << text;
    EXPECT_EQ(text.find("Executing event"), std::string::npos) << text;
}

TEST_F(Launch, CloseEventRunsOnTheApplicationObject)
{
    if (!runs_scripts())
        GTEST_SKIP() << "qwcore does not run scripts yet (no routine execution or instance creation)";
    make("SM_RETURN 0 0", "SM_RETURN 0 0");
    ASSERT_TRUE(run(exe, "/QWDEBUG").finished);
    const std::string text = file_text(dbg());
    EXPECT_NE(text.find("Executing event CLOSE for class APP"), std::string::npos) << text;
    EXPECT_NE(text.find("End event CLOSE"), std::string::npos) << text;
}

TEST_F(Launch, OpenAndCloseEventsAreTracedInOrder)
{
    if (!runs_scripts())
        GTEST_SKIP() << "qwcore does not run scripts yet (no routine execution or instance creation)";
    make("SM_RETURN 0 0", "SM_RETURN 0 0");
    for (const char* line : {"/QWDEBUG", "/qwdebug"}) {
        DeleteFileA(dbg().c_str());
        ASSERT_TRUE(run(exe, line).finished) << line;
        const std::string text = file_text(dbg());
        const size_t open = text.find("Executing event OPEN for class APP");
        const size_t close = text.find("Executing event CLOSE for class APP");
        ASSERT_NE(open, std::string::npos) << text;
        ASSERT_NE(close, std::string::npos) << text;
        EXPECT_LT(open, text.find("End event OPEN")) << text;
        EXPECT_LT(text.find("End event OPEN"), close) << text;
    }
}

// The child window of a window class whose text (as the window answers WM_GETTEXT) is `text`.
struct ChildSearch {
    const char* cls;
    const char* text;
    HWND found;
};

BOOL CALLBACK match_child(HWND child, LPARAM data)
{
    auto* s = reinterpret_cast<ChildSearch*>(data);
    char name[64] = {}, caption[128] = {};
    GetClassNameA(child, name, sizeof name);
    SendMessageA(child, WM_GETTEXT, sizeof caption, reinterpret_cast<LPARAM>(caption));
    if (lstrcmpiA(name, s->cls) != 0 || lstrcmpA(caption, s->text) != 0)
        return TRUE;
    s->found = child;
    return FALSE;
}

HWND child_window(HWND parent, const char* cls, const char* text)
{
    ChildSearch search = {cls, text, nullptr};
    EnumChildWindows(parent, match_child, reinterpret_cast<LPARAM>(&search));
    return search.found;
}

// The demo opens its main window from its open event, with the controls its create routine
// listed in its control array; the window is closed from outside, as a person closing it would,
// and its end ends the application. The trace shows the events in order.
TEST(Demo, OpensItsWindowAndEndsWhenTheWindowCloses)
{
    ASSERT_TRUE(exists("demo.exe")) << "the build writes bin/demo.exe";
    DeleteFileA("demo.dbg");
    std::string line = "\"demo.exe\" /QWDEBUG";
    STARTUPINFOA startup = {};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION process = {};
    ASSERT_TRUE(CreateProcessA(nullptr, line.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup, &process));
    HWND window = nullptr;
    for (DWORD waited = 0; !window && waited < kRunTimeoutMs; waited += kPollMs) {
        if (WaitForSingleObject(process.hProcess, kPollMs) == WAIT_OBJECT_0)
            break;
        window = FindWindowA(kDemoWindowClass, kDemoTitle);
        if (window && !IsWindowVisible(window))
            window = nullptr;
    }
    DWORD exit_code = 99;
    if (window) {
        char name[32] = {};
        GetClassNameA(window, name, sizeof name);
        EXPECT_STREQ(name, kDemoWindowClass);
        const DWORD style = GetWindowLongA(window, GWL_STYLE);
        // The fill's bits: a caption, a system menu, both boxes, a sizing frame; and the clipping
        // bits every window of the layer gets.
        EXPECT_EQ(style & kDemoStyle, kDemoStyle) << std::hex << style;
        EXPECT_EQ(style & WS_CHILD, 0u);
        // Its controls, children of the window with the texts their create routines set: both
        // buttons of the platform, the static text drawn by the window layer.
        for (const auto& [text, kind] : {std::pair{"Hello from the Quillenworks runtime", DWORD(BS_OWNERDRAW)},
                                         std::pair{"Close", DWORD(BS_PUSHBUTTON)}}) {
            HWND control = child_window(window, "button", text);
            EXPECT_NE(control, nullptr) << "\"" << text << "\"";
            if (control) {
                EXPECT_TRUE(IsWindowVisible(control)) << text;
                EXPECT_EQ(GetWindowLongA(control, GWL_STYLE) & BS_TYPEMASK, kind) << text;
            }
        }
        PostMessageA(window, WM_CLOSE, 0, 0);
        if (WaitForSingleObject(process.hProcess, kRunTimeoutMs) == WAIT_OBJECT_0)
            GetExitCodeProcess(process.hProcess, &exit_code);
    }
    if (WaitForSingleObject(process.hProcess, 0) != WAIT_OBJECT_0)
        TerminateProcess(process.hProcess, 99);
    CloseHandle(process.hThread);
    CloseHandle(process.hProcess);
    ASSERT_NE(window, nullptr) << "the demo's window showed";
    EXPECT_EQ(exit_code, 0u);

    const std::string text = file_text("demo.dbg");
    size_t at = 0;
    for (const char* step : {"Executing event OPEN for class DEMO", "Executing event CONSTRUCTOR for class W_MAIN",
                             "Executing event OPEN for class W_MAIN", "End event OPEN for class DEMO",
                             "Executing event CLOSE for class W_MAIN", "Executing event DESTRUCTOR for class W_MAIN",
                             "Executing event CLOSE for class DEMO"}) {
        const size_t found = text.find(step, at);
        ASSERT_NE(found, std::string::npos) << "expected, in order: " << step << "\n" << text;
        at = found;
    }
    DeleteFileA("demo.dbg");
}

}  // namespace
}  // namespace launchtest
