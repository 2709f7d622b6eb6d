// Wine's own conversion of a Windows path to the host's (kernel32's wine_get_unix_file_name), and
// CreateProcess on the host shell's Windows name under the root drive Z:, which Wine runs natively.
#include "standins/host/host_program.h"

#include <windows.h>

#include <cstdio>

namespace qwt {

namespace {

// The host's shell by its Windows name: the root of the host is drive Z: in Wine's prefix.
constexpr const char* kShell = "Z:\\bin\\sh";
constexpr DWORD kPollMs = 50;

// A command-line argument quoted as the C runtime splits them again: quotes around it, inner
// quotes and the backslashes before them escaped.
std::string quoted(const std::string& arg)
{
    std::string out = "\"";
    size_t slashes = 0;
    for (char c : arg) {
        if (c == '\\') {
            ++slashes;
            continue;
        }
        out.append(c == '"' ? slashes * 2 + 1 : slashes, '\\');
        slashes = 0;
        out += c;
    }
    out.append(slashes * 2, '\\');
    return out + "\"";
}

}  // namespace

std::string HostPath(const std::string& windows_path)
{
    typedef char*(__cdecl * UnixNameFn)(const WCHAR*);
    auto unix_name = reinterpret_cast<UnixNameFn>(
        reinterpret_cast<void*>(GetProcAddress(GetModuleHandleA("kernel32.dll"), "wine_get_unix_file_name")));
    if (!unix_name)
        return windows_path;
    const int n = MultiByteToWideChar(CP_ACP, 0, windows_path.c_str(), -1, nullptr, 0);
    std::wstring wide(n > 0 ? n : 1, L'\0');
    MultiByteToWideChar(CP_ACP, 0, windows_path.c_str(), -1, wide.data(), n);
    std::string path = windows_path;
    if (char* host = unix_name(wide.c_str())) {
        path = host;
        HeapFree(GetProcessHeap(), 0, host);
    }
    return path;
}

int RunHostProgram(const std::vector<std::string>& argv, std::string* output, unsigned timeout_ms)
{
    if (argv.empty())
        return -1;
    // Wine hands out no handle of a Unix process to wait on: the host's shell runs the program
    // and leaves its output and, once it ended, its exit code in files beside each other.
    char folder[MAX_PATH], base[MAX_PATH];
    GetTempPathA(MAX_PATH, folder);
    GetTempFileNameA(folder, "qhp", 0, base);
    const std::string out = std::string(base) + ".out", rc = std::string(base) + ".rc";
    std::string line = quoted(kShell) + " -c " +
                       quoted("out=$1; rc=$2; shift 2; \"$@\" >\"$out\" 2>&1; echo $? >\"$rc.part\"; mv \"$rc.part\" \"$rc\"") +
                       " sh " + quoted(HostPath(out)) + " " + quoted(HostPath(rc));
    for (const std::string& arg : argv)
        line += " " + quoted(arg);
    STARTUPINFOA startup = {};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION process = {};
    int code = -1;
    if (CreateProcessA(kShell, line.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup, &process)) {
        for (DWORD waited = 0; waited < timeout_ms; waited += kPollMs) {
            if (FILE* f = fopen(rc.c_str(), "rb")) {
                if (fscanf(f, "%d", &code) != 1)
                    code = -1;
                fclose(f);
                break;
            }
            Sleep(kPollMs);
        }
        if (process.hThread)
            CloseHandle(process.hThread);
        if (process.hProcess)
            CloseHandle(process.hProcess);
    }
    if (output) {
        output->clear();
        if (FILE* f = fopen(out.c_str(), "rb")) {
            char chunk[4096];
            for (size_t n; (n = fread(chunk, 1, sizeof chunk, f)) > 0;)
                output->append(chunk, n);
            fclose(f);
        }
    }
    DeleteFileA(out.c_str());
    DeleteFileA(rc.c_str());
    DeleteFileA(base);
    return code;
}

}  // namespace qwt
