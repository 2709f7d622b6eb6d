// End-to-end runs: builder-made executables started as child processes, each case with its own
// application. A windowless application runs its open event with the command line unchanged,
// drains its queue, runs its close event and exits with the code the close event left; the debug
// switches choose the trace file and its levels. An application keeps a file of lines through the
// file built-ins and restarts once. (The demo application has tests of its own, tests/demo.)
#include <gtest/gtest.h>
#include <windows.h>

#include <utility>
#include <string>

#include "tests/support/qwlib/system_types.h"
#include "tests/support/file_bytes.h"

namespace launchtest {
namespace {

constexpr DWORD kRunTimeoutMs = 60000;
constexpr DWORD kPollMs = 100;

using qwlib::ChildRun;

// Starts the executable with the arguments in this folder (beside qwcore.dll) and waits for it.
ChildRun run(const std::string& exe, const std::string& arguments)
{
    return qwlib::run_executable(exe, arguments, kRunTimeoutMs);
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
    const std::string text = qwt::file_bytes(dbg());
    EXPECT_NE(text.find("ob_run_dispatch_loop"), std::string::npos) << text;
    EXPECT_EQ(text.find("Executing event"), std::string::npos) << text;
}

TEST_F(Launch, CloseEventRunsOnTheApplicationObject)
{
    if (!runs_scripts())
        GTEST_SKIP() << "qwcore does not run scripts yet (no routine execution or instance creation)";
    make("SM_RETURN 0 0", "SM_RETURN 0 0");
    ASSERT_TRUE(run(exe, "/QWDEBUG").finished);
    const std::string text = qwt::file_bytes(dbg());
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
        const std::string text = qwt::file_bytes(dbg());
        const size_t open = text.find("Executing event OPEN for class APP");
        const size_t close = text.find("Executing event CLOSE for class APP");
        ASSERT_NE(open, std::string::npos) << text;
        ASSERT_NE(close, std::string::npos) << text;
        EXPECT_LT(open, text.find("End event OPEN")) << text;
        EXPECT_LT(text.find("End event OPEN"), close) << text;
    }
}

// An application that keeps a file of lines, named on its command line: its create routine makes
// its Message object (the global variable "message"); its open event counts the file's lines
// (CommandParm, FileOpen in line mode, FileRead until it answers no line, FileClose), appends one
// line (FileOpen for writing in append mode, FileWrite, FileClose) and calls Restart when it found
// none; when the file cannot be opened for writing it stores 99 in the Message object's long
// parameter instead. Its close event counts the lines again and stores the count there when there
// are any. System functions by their rows: CommandParm 24, FileClose 47, FileOpen 54, FileRead
// 60, FileWrite 64, Restart 271.
qwlib::Group file_lines_group()
{
    constexpr uint16_t kAppId = 0x8000, kMessageClass = 0x8001;
    constexpr uint16_t kLongParamField = 4;  // of the system class message
    enum : uint16_t { kSymApp, kSymAppRef, kSymMessageClassRef, kSymMessageVariable, kSymMessageRef };
    enum : uint16_t { kMessageVariable, kMessageReference };
    const auto local = [](const char* op, int index) { return std::string(" ") + op + " " + std::to_string(index) + "\n"; };
    const auto integer = [](int v) { return " SM_PUSH_CONST_INT " + std::to_string(v) + "\n"; };
    const std::string command_parm = qwlib::system_call(24, 0);
    const std::string long_param = local("SM_PUSH_LOCAL_GLOBREF", kMessageReference) +
                                   " SM_PUSH_CONST_LONG field(longparam " + std::to_string(kLongParamField) +
                                   ")\n SM_DOT_LV 1\n";
    // count = the file's lines, through the locals file, line and count.
    const auto count_lines = [&](int file, int line, int count) {
        return local("SM_PUSH_LOCAL_VAR_LV", file) + command_parm + integer(0) + integer(0) +
               qwlib::system_call(54, 3) + " SM_ASSIGN_INT 0\nread:\n" + local("SM_PUSH_LOCAL_VAR", file) +
               local("SM_PUSH_LOCAL_VAR_RP", line) + qwlib::system_call(60, 2) + integer(0) +
               " SM_GE_INT\n SM_JUMPFALSE done\n" + local("SM_PUSH_LOCAL_VAR_LV", count) +
               " SM_INCR_LONG 0 0\n SM_JUMP read\ndone:\n" + local("SM_PUSH_LOCAL_VAR", file) +
               qwlib::system_call(47, 1) + " SM_POP\n";
    };
    enum : int { kOpenFile = 1, kOpenLine, kOpenCount };  // after the argument commandline
    std::string open = count_lines(kOpenFile, kOpenLine, kOpenCount);
    open += local("SM_PUSH_LOCAL_VAR_LV", kOpenFile) + command_parm + integer(0) + integer(1) + integer(0) +
            integer(0) + qwlib::system_call(54, 5) + " SM_ASSIGN_INT 0\n";
    open += local("SM_PUSH_LOCAL_VAR", kOpenFile) + integer(0) + " SM_LT_INT\n SM_JUMPFALSE write\n" + long_param +
            " SM_PUSH_CONST_LONG 99L\n SM_ASSIGN_LONG 2\n SM_RETURN 0 0\nwrite:\n";
    open += local("SM_PUSH_LOCAL_VAR", kOpenFile) + " SM_PUSH_CONST_STRING string(one more line)\n" +
            qwlib::system_call(64, 2) + " SM_POP\n" + local("SM_PUSH_LOCAL_VAR", kOpenFile) +
            qwlib::system_call(47, 1) + " SM_POP\n";
    open += local("SM_PUSH_LOCAL_VAR", kOpenCount) + " SM_PUSH_CONST_LONG 0L\n SM_EQ_LONG\n SM_JUMPFALSE end\n" +
            qwlib::system_call(271, 0) + " SM_POP\nend:\n SM_RETURN 0 0";
    enum : int { kCloseFile, kCloseLine, kCloseCount };
    const std::string close = count_lines(kCloseFile, kCloseLine, kCloseCount) + local("SM_PUSH_LOCAL_VAR", kCloseCount) +
                              " SM_PUSH_CONST_LONG 0L\n SM_GT_LONG\n SM_JUMPFALSE end\n" + long_param +
                              local("SM_PUSH_LOCAL_VAR", kCloseCount) + " SM_ASSIGN_LONG 2\nend:\n SM_RETURN 0 0";

    const auto add_locals = [](qwlib::ClassBuilder& c) {
        const struct {
            const char* name;
            uint16_t type, flags;
        } locals[] = {{"file", qwlib::T_INT, 0x0500}, {"line", qwlib::T_STRING, 0x0D01}, {"count", qwlib::T_LONG, 0x1D00}};
        for (const auto& l : locals) {
            qwlib::LookupEntry e;
            e.name = l.name;
            e.type = l.type;
            e.flags = l.flags;
            c.slot().body.routines.back().locals.entries.push_back(e);
        }
    };
    qwlib::Typedef t;
    qwlib::ClassBuilder app = t.cls("lines", kAppId);
    app.super(qwlib::kSysApplication)
        .event("create", qwlib::kNoEvent)
        .code(local("SM_PUSH_LOCAL_GLOBREF_LV", kMessageReference) +
              " SM_PUSH_CONST_STRING string(message)\n SM_CREATE_USING 0\n SM_ASSIGN_OBINST 0\n SM_RETURN 0 0")
        .vtable(0)
        .event("open", qwlib::kNoEvent)
        .arg("commandline", qwlib::T_STRING)
        .code(open);
    add_locals(app);
    app.event("close", qwlib::kNoEvent).code(close);
    add_locals(app);
    t.indirect("message", kMessageClass, kSymMessageClassRef);
    qwlib::assign_vtables(t, &qwlib::system_typedef());

    qwlib::Group g("lines");
    g.glbsyms.push_back({"lines", 0xFFFF, 0, kAppId, qwlib::kDeclClass});
    g.glbsyms.push_back({"application", 0xFFFF, 0, 0, qwlib::kRefClass});
    g.glbsyms.push_back({"message", 0xFFFF, 0, 0, qwlib::kRefClass});
    g.glbsyms.push_back({"message", 0xFFFF, 0, kMessageVariable, qwlib::kDeclVariable});
    g.glbsyms.push_back({"message", 0xFFFF, 0, 0, qwlib::kRefVariable});
    qwlib::SymBlock shared;
    qwlib::add_global_object(shared, "message", kMessageClass, kSymMessageRef);
    g.tail = qwlib::tables(shared, t);
    return g;
}

// The file of lines, end to end: a missing file gets its first line and the application restarts,
// the second run finds that line and adds another, and the close event leaves the two lines'
// count as the exit code. A file in a folder that does not exist cannot be written: no restart,
// and 99.
TEST_F(Launch, AFileOfLinesIsCountedAppendedToAndTheApplicationRestartsOnce)
{
    qwlib::Library lib;
    lib.add("lines.apl", file_lines_group().serialize());
    lib.add(qwlib::kObExeEntry, qwlib::ObExe("lines.apl").serialize());
    ASSERT_TRUE(qwlib::write_executable(exe, qwlib::read_file("qwlaunch.exe"), lib));
    char path[MAX_PATH];
    GetFullPathNameA(("lines_" + std::to_string(GetCurrentProcessId()) + ".txt").c_str(), MAX_PATH, path, nullptr);
    DeleteFileA(path);
    // The whole command line is the file's name (a debug switch would be part of it).
    const ChildRun r = run(exe, path);
    ASSERT_TRUE(r.finished);
    EXPECT_EQ(r.exit_code, 2u);
    EXPECT_EQ(qwt::file_bytes(path), "one more line\r\none more line\r\n") << "a line of each run's open event";
    DeleteFileA(path);

    const std::string nowhere = std::string(path) + ".missing\\lines.txt";
    const ChildRun refused = run(exe, nowhere);
    ASSERT_TRUE(refused.finished);
    EXPECT_EQ(refused.exit_code, 99u);
}

// An application whose scripts raise their own errors: its create routine makes its Message and
// error objects (the global variables "message" and "error"); its open event sets the Message
// object's long parameter to 1 and calls
//     PopulateError(7, "populated")       the error object filled, no event
//     longparam = longparam * 10 + error.number
//     SignalError(8, "signalled")         the SystemError event
//     SignalError()                       the SystemError event again, for the current error
// and its SystemError event sets longparam = longparam * 100 + error.number. System functions by
// their rows: SignalError 312, SignalError with a number 313, PopulateError 314.
qwlib::Group own_errors_group()
{
    constexpr uint16_t kAppId = 0x8000, kMessageClass = 0x8001, kErrorClass = 0x8002;
    constexpr uint16_t kLongParamField = 4, kNumberField = 1;  // of the system classes message and error
    enum : uint16_t { kSymApp, kSymAppRef, kSymMessageClassRef, kSymErrorClassRef, kSymMessageVariable,
                      kSymErrorVariable, kSymMessageRef, kSymErrorRef };
    enum : uint16_t { kMessageVariable, kMessageReference, kErrorVariable, kErrorReference };
    const auto field = [](uint16_t reference, const char* name, uint16_t index, const char* dot) {
        return " SM_PUSH_LOCAL_GLOBREF " + std::to_string(reference) + "\n SM_PUSH_CONST_LONG field(" + name + " " +
               std::to_string(index) + ")\n " + dot + "\n";
    };
    const std::string long_param_lv = field(kMessageReference, "longparam", kLongParamField, "SM_DOT_LV 1");
    const std::string long_param = field(kMessageReference, "longparam", kLongParamField, "SM_DOT 0");
    const std::string error_number = field(kErrorReference, "number", kNumberField, "SM_DOT 0") + " SM_CNV_INT_TO_LONG 1\n";
    // longparam = longparam * factor + error.number
    const auto fold = [&](int factor) {
        return long_param_lv + long_param + " SM_PUSH_CONST_LONG " + std::to_string(factor) + "L\n SM_MULT_LONG\n" +
               error_number + " SM_ADD_LONG\n SM_ASSIGN_LONG 2\n";
    };
    std::string open = long_param_lv + " SM_PUSH_CONST_LONG 1L\n SM_ASSIGN_LONG 2\n";
    open += " SM_PUSH_CONST_INT 7\n SM_PUSH_CONST_STRING string(populated)\n" + qwlib::system_call(314, 2) +
            " SM_POP\n" + fold(10);
    open += " SM_PUSH_CONST_INT 8\n SM_PUSH_CONST_STRING string(signalled)\n" + qwlib::system_call(313, 2) +
            " SM_POP\n";
    open += qwlib::system_call(312, 0) + " SM_POP\n SM_RETURN 0 0";
    const auto create = [](uint16_t reference, const char* cls) {
        return " SM_PUSH_LOCAL_GLOBREF_LV " + std::to_string(reference) + "\n SM_PUSH_CONST_STRING string(" + cls +
               ")\n SM_CREATE_USING 0\n SM_ASSIGN_OBINST 0\n";
    };

    qwlib::Typedef t;
    t.cls("errs", kAppId)
        .super(qwlib::kSysApplication)
        .event("create", qwlib::kNoEvent)
        .code(create(kMessageReference, "message") + create(kErrorReference, "error") + " SM_RETURN 0 0")
        .vtable(0)
        .event("open", qwlib::kNoEvent)
        .arg("commandline", qwlib::T_STRING)
        .code(open)
        .event("systemerror", qwlib::kNoEvent)
        .code(fold(100) + " SM_RETURN 0 0")
        .event("close", qwlib::kNoEvent)
        .code("SM_RETURN 0 0");
    t.indirect("message", kMessageClass, kSymMessageClassRef);
    t.indirect("error", kErrorClass, kSymErrorClassRef);
    qwlib::assign_vtables(t, &qwlib::system_typedef());

    qwlib::Group g("errs");
    g.glbsyms.push_back({"errs", 0xFFFF, 0, kAppId, qwlib::kDeclClass});
    g.glbsyms.push_back({"application", 0xFFFF, 0, 0, qwlib::kRefClass});
    g.glbsyms.push_back({"message", 0xFFFF, 0, 0, qwlib::kRefClass});
    g.glbsyms.push_back({"error", 0xFFFF, 0, 0, qwlib::kRefClass});
    g.glbsyms.push_back({"message", 0xFFFF, 0, kMessageVariable, qwlib::kDeclVariable});
    g.glbsyms.push_back({"error", 0xFFFF, 0, kErrorVariable, qwlib::kDeclVariable});
    g.glbsyms.push_back({"message", 0xFFFF, 0, 0, qwlib::kRefVariable});
    g.glbsyms.push_back({"error", 0xFFFF, 0, 0, qwlib::kRefVariable});
    qwlib::SymBlock shared;
    qwlib::add_global_object(shared, "message", kMessageClass, kSymMessageRef);
    qwlib::add_global_object(shared, "error", kErrorClass, kSymErrorRef);
    g.tail = qwlib::tables(shared, t);
    return g;
}

// The error object keeps the numbers the script gave; PopulateError runs no event, each
// SignalError one: 1, then 1 * 10 + 7, then 17 * 100 + 8, then 1708 * 100 + 8.
TEST_F(Launch, AScriptsOwnErrorsFillTheErrorObjectAndRunTheSystemErrorEvent)
{
    qwlib::Library lib;
    lib.add("errs.apl", own_errors_group().serialize());
    lib.add(qwlib::kObExeEntry, qwlib::ObExe("errs.apl").serialize());
    ASSERT_TRUE(qwlib::write_executable(exe, qwlib::read_file("qwlaunch.exe"), lib));
    const ChildRun r = run(exe, "");
    ASSERT_TRUE(r.finished);
    EXPECT_EQ(r.exit_code, 170808u);
}

}  // namespace
}  // namespace launchtest
