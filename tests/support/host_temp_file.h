// The name on the build machine of a file of the test's own that a program of the build machine
// opens (the SQLite ODBC driver its database file): "qw_<stem>_<process id>.<ext>" in the Wine
// prefix's temporary folder, which belongs to this test run. The machine's /tmp does not: every
// engineer's run shares it, and each prefix counts its process ids from the same start, so that
// two programs of two runs would take the same name there and drop each other's tables. Windows
// calls take the name with "Z:" before it.
#ifndef QW_TESTS_SUPPORT_HOST_TEMP_FILE_H
#define QW_TESTS_SUPPORT_HOST_TEMP_FILE_H

#include <windows.h>

#include <string>

namespace qwt {

inline std::string HostTempFile(const std::string& stem, const char* ext)
{
    char folder[MAX_PATH] = "";
    GetTempPathA(sizeof folder, folder);
    const std::string name = std::string(folder) + "qw_" + stem + "_" + std::to_string(GetCurrentProcessId()) + "." + ext;
    /* Wine's own export: the Unix name of a Windows path, on the process heap */
    using UnixName = char*(CDECL*)(const WCHAR*);
    const auto unix_name = reinterpret_cast<UnixName>(
        reinterpret_cast<void*>(GetProcAddress(GetModuleHandleA("kernel32.dll"), "wine_get_unix_file_name")));
    WCHAR wide[MAX_PATH] = L"";
    if (!unix_name || !MultiByteToWideChar(CP_ACP, 0, name.c_str(), -1, wide, MAX_PATH))
        return name;
    char* host = unix_name(wide);
    if (!host)
        return name;
    const std::string answer = host;
    HeapFree(GetProcessHeap(), 0, host);
    return answer;
}

}  // namespace qwt

#endif
