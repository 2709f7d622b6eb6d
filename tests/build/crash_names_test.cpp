// A crash inside the shipped runtime, whose modules carry no debug information of their own (it
// lies in "<module>.debug" beside them), still names the function in the crash report. The
// program runs itself as a child that calls qwcore.dll's os_vabuild_add on a block that is no
// block, and reads what the child wrote on its standard error.
#include <gtest/gtest.h>

#include <windows.h>

#include <cstdlib>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>

namespace {

constexpr char kCrashVariable[] = "QW_CRASH_IN_RUNTIME";

// In the child: after start-up (the crash report's filter is installed by then), before any test.
class CrashInRuntime : public ::testing::Environment {
public:
    void SetUp() override
    {
        if (!getenv(kCrashVariable))
            return;
        HMODULE core = LoadLibraryA("qwcore.dll");
        using Add = int(__stdcall*)(void*, void*, long, const void*);
        auto add = core ? reinterpret_cast<Add>(reinterpret_cast<void*>(GetProcAddress(core, "os_vabuild_add"))) : nullptr;
        if (!add)
            ExitProcess(2);
        const long word = 1;
        add(nullptr, reinterpret_cast<void*>(0x100), sizeof word, &word);  // reads the "block" at 0x100
        ExitProcess(3);
    }
};
const auto* const kCrashEnvironment = ::testing::AddGlobalTestEnvironment(new CrashInRuntime);

std::string program_path()
{
    char path[MAX_PATH];
    const DWORD n = GetModuleFileNameA(nullptr, path, sizeof path);
    return std::string(path, n);
}

TEST(CrashReport, NamesTheFunctionOfAStrippedRuntimeModule)
{
    const std::string log = program_path() + ".crash.txt";
    SECURITY_ATTRIBUTES inherit = {sizeof inherit, nullptr, TRUE};
    HANDLE out = CreateFileA(log.c_str(), GENERIC_WRITE, FILE_SHARE_READ, &inherit, CREATE_ALWAYS, 0, nullptr);
    ASSERT_NE(out, INVALID_HANDLE_VALUE);
    STARTUPINFOA startup = {};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdError = out;
    startup.hStdOutput = out;
    startup.hStdInput = GetStdHandle(STD_INPUT_HANDLE);
    PROCESS_INFORMATION process = {};
    // A filter that matches a test: without one GoogleTest sets up no environment.
    std::string command = "\"" + program_path() + "\" --gtest_filter=CrashReport.*";
    SetEnvironmentVariableA(kCrashVariable, "1");
    const BOOL started =
        CreateProcessA(nullptr, command.data(), nullptr, nullptr, TRUE, 0, nullptr, nullptr, &startup, &process);
    SetEnvironmentVariableA(kCrashVariable, nullptr);
    CloseHandle(out);
    ASSERT_TRUE(started) << GetLastError();
    EXPECT_EQ(WaitForSingleObject(process.hProcess, 60000), WAIT_OBJECT_0);
    DWORD code = 0;
    GetExitCodeProcess(process.hProcess, &code);
    CloseHandle(process.hThread);
    CloseHandle(process.hProcess);
    EXPECT_NE(code, 0u);
    EXPECT_NE(code, 2u) << "os_vabuild_add not found";
    EXPECT_NE(code, 3u) << "the call did not fault";
    std::ifstream in(log);
    std::stringstream text;
    text << in.rdbuf();
    in.close();
    DeleteFileA(log.c_str());
    // The faulting address, in qwcore.dll, named by the function that holds it: the exported entry
    // or the helper it calls (its name is mangled).
    EXPECT_TRUE(std::regex_search(text.str(), std::regex("crash report: at [0-9A-F]+ = qwcore\\.dll\\+0x[0-9A-F]+ in "
                                                         "\\S*(os_vabuild_add|va_append)\\S*\\+0x[0-9A-F]+")))
        << text.str();
}

}  // namespace
