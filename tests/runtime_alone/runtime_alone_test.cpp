// The runtime folder is all an application needs: copied alone into a fresh temporary folder
// (nothing of bin beside it), with the demo and a builder-made application put beside it as an
// application is deployed, each application runs from there, and every module its process loads
// (as the debug events report them, a module loaded and freed again included) comes from that
// folder or from the system's own.
#include <gtest/gtest.h>

#include <windows.h>

#include <string>
#include <vector>

#include "tests/support/qwlib/executable.h"
#include "tests/support/qwlib/system_types.h"
#include "tests/support/temp_folder.h"

namespace {

constexpr DWORD kRunTimeoutMs = 60000;
constexpr DWORD kQuietMs = 500;  // no debug event for this long: the application waits for input

std::string lower(std::string s)
{
    CharLowerBuffA(s.data(), static_cast<DWORD>(s.size()));
    return s;
}

bool inside(const std::string& path, const std::string& folder)
{
    return lower(path).rfind(lower(folder), 0) == 0;
}

std::string path_of(HANDLE file)
{
    // Newer than the system version the tree is built for: bound by name.
    using FinalPath = DWORD(WINAPI*)(HANDLE, char*, DWORD, DWORD);
    static const auto final_path = reinterpret_cast<FinalPath>(
        reinterpret_cast<void*>(GetProcAddress(GetModuleHandleA("kernel32.dll"), "GetFinalPathNameByHandleA")));
    char path[MAX_PATH * 2] = "";
    const DWORD n = file && final_path ? final_path(file, path, sizeof path, 0) : 0;
    std::string s(path, n < sizeof path ? n : 0);
    if (s.rfind("\\\\?\\", 0) == 0)
        s = s.substr(4);
    return s;
}

BOOL CALLBACK close_windows_of(HWND window, LPARAM pid)
{
    DWORD owner = 0;
    GetWindowThreadProcessId(window, &owner);
    if (owner == static_cast<DWORD>(pid) && IsWindowVisible(window))
        PostMessageA(window, WM_CLOSE, 0, 0);
    return TRUE;
}

struct DebuggedRun {
    bool ended = false;
    std::vector<std::string> modules;  // the program's own file first
};

// Runs the program from its folder as a debugged child and records the file of every module it
// maps. Once the child is quiet, its visible windows are asked to close.
DebuggedRun run_debugged(const std::string& exe, const std::string& folder)
{
    DebuggedRun run;
    std::string command = "\"" + exe + "\"";
    STARTUPINFOA startup = {};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION process = {};
    if (!CreateProcessA(nullptr, command.data(), nullptr, nullptr, FALSE, DEBUG_ONLY_THIS_PROCESS, nullptr,
                        folder.c_str(), &startup, &process))
        return run;
    const DWORD start = GetTickCount();
    bool first_break = true;
    while (GetTickCount() - start < kRunTimeoutMs) {
        DEBUG_EVENT e = {};
        if (!WaitForDebugEvent(&e, kQuietMs)) {
            EnumWindows(close_windows_of, static_cast<LPARAM>(process.dwProcessId));
            continue;
        }
        DWORD status = DBG_CONTINUE;
        switch (e.dwDebugEventCode) {
        case CREATE_PROCESS_DEBUG_EVENT:
            run.modules.push_back(path_of(e.u.CreateProcessInfo.hFile));
            if (e.u.CreateProcessInfo.hFile)
                CloseHandle(e.u.CreateProcessInfo.hFile);
            break;
        case LOAD_DLL_DEBUG_EVENT:
            run.modules.push_back(path_of(e.u.LoadDll.hFile));
            if (e.u.LoadDll.hFile)
                CloseHandle(e.u.LoadDll.hFile);
            break;
        case EXCEPTION_DEBUG_EVENT:
            if (e.u.Exception.ExceptionRecord.ExceptionCode == EXCEPTION_BREAKPOINT && first_break)
                first_break = false;
            else
                status = DBG_EXCEPTION_NOT_HANDLED;
            break;
        default:
            break;
        }
        const bool ended = e.dwDebugEventCode == EXIT_PROCESS_DEBUG_EVENT;
        ContinueDebugEvent(e.dwProcessId, e.dwThreadId, status);
        if (ended) {
            run.ended = true;
            break;
        }
    }
    if (!run.ended)
        TerminateProcess(process.hProcess, 99);
    CloseHandle(process.hThread);
    CloseHandle(process.hProcess);
    return run;
}

class RuntimeAlone : public ::testing::Test {
protected:
    void SetUp() override
    {
        folder_ = qwt::make_temp_folder("qw_runtime_alone_");
        ASSERT_EQ(qwt::copy_runtime_folder(folder_), "");
        GetWindowsDirectoryA(system_, sizeof system_);
        lstrcatA(system_, "\\");
    }
    void TearDown() override { qwt::remove_temp_folder(folder_); }

    // Every module of the run lies in the folder or the system's (the Windows folder, or the
    // folder whose file the system gave for ntdll.dll: Wine maps its built-in modules from its
    // own); qwcore.dll is the folder's.
    void ExpectOnlyTheFolder(const DebuggedRun& run, const std::string& what)
    {
        EXPECT_TRUE(run.ended) << what;
        ASSERT_GT(run.modules.size(), 1u) << what;
        std::string builtins = system_;
        for (const std::string& m : run.modules)
            if (lower(m.substr(m.find_last_of('\\') + 1)) == "ntdll.dll")
                builtins = m.substr(0, m.find_last_of('\\') + 1);
        bool core = false;
        for (const std::string& m : run.modules) {
            EXPECT_TRUE(inside(m, folder_) || inside(m, system_) || inside(m, builtins)) << what << " loaded " << m;
            core = core || lower(m) == lower(folder_ + "qwcore.dll");
        }
        EXPECT_TRUE(core) << what << ": qwcore.dll not loaded from " << folder_;
    }

    std::string folder_;
    char system_[MAX_PATH] = "";
};

TEST_F(RuntimeAlone, TheDemoRunsFromTheFolderAlone)
{
    ASSERT_TRUE(CopyFileA((qwt::program_folder() + "demo.exe").c_str(), (folder_ + "demo.exe").c_str(), FALSE));
    ExpectOnlyTheFolder(run_debugged(folder_ + "demo.exe", folder_), "demo.exe");
}

TEST_F(RuntimeAlone, ABuilderMadeApplicationRunsFromTheFolderAlone)
{
    qwlib::Library lib;
    lib.add("app.apl", qwlib::application_group("app").serialize());
    lib.add(qwlib::kObExeEntry, qwlib::ObExe("app.apl").serialize());
    // Made from the folder's own launcher template, as the build tools make an application.
    ASSERT_TRUE(qwlib::write_executable(folder_ + "app.exe", qwlib::read_file(folder_ + "qwlaunch.exe"), lib));
    const DebuggedRun run = run_debugged(folder_ + "app.exe", folder_);
    ExpectOnlyTheFolder(run, "app.exe");
}

}  // namespace
