// Child runs of this test program: switches read once per process (heap switches, developer
// tracing) are checked in a fresh run of the same program with the variable set, filtered to the
// child tests, which skip in a plain run because the variable is absent there.
#ifndef QW_TESTS_FOUNDATION_CHILD_RUN_H
#define QW_TESTS_FOUNDATION_CHILD_RUN_H

#include <windows.h>

#include <string>
#include <vector>

namespace qw_test {

// Runs this program with the environment variable name=value and the gtest filter; answers its
// exit code (0 when the filtered tests passed), 0xFFFFFFFF when it could not be started. The
// variable is given back as this program had it: a whole run under a switch (read once, at the
// start) still sees it set after a child run, so the checks that the switch changes still skip.
inline DWORD run_child(const char* name, const char* value, const char* filter) {
    char exe[MAX_PATH];
    GetModuleFileNameA(nullptr, exe, MAX_PATH);
    std::string cmd = std::string("\"") + exe + "\" --gtest_filter=" + filter;
    std::vector<char> kept(GetEnvironmentVariableA(name, nullptr, 0));
    const bool had = !kept.empty() && GetEnvironmentVariableA(name, kept.data(), static_cast<DWORD>(kept.size())) > 0;
    SetEnvironmentVariableA(name, value);
    STARTUPINFOA si{};
    si.cb = sizeof si;
    PROCESS_INFORMATION pi{};
    std::vector<char> line(cmd.begin(), cmd.end());
    line.push_back('\0');
    BOOL ok = CreateProcessA(nullptr, line.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &si, &pi);
    SetEnvironmentVariableA(name, had ? kept.data() : nullptr);
    if (!ok)
        return 0xFFFFFFFF;
    WaitForSingleObject(pi.hProcess, 60000);
    DWORD code = 0xFFFFFFFF;
    GetExitCodeProcess(pi.hProcess, &code);
    CloseHandle(pi.hThread);
    CloseHandle(pi.hProcess);
    return code;
}

// True when the variable is set (in a child run).
inline bool switch_set(const char* name) {
    char buf[16];
    return GetEnvironmentVariableA(name, buf, sizeof buf) > 0;
}

}  // namespace qw_test

#endif
