// A helper for scripts and end-to-end runs, started in the same Wine prefix as an application:
// waits until a visible top-level window of the window layer's classes shows, and then either
// only reports it (--wait) or posts it WM_CLOSE (--close), as a person closing it would.
//
//     qw_window_waiter (--wait | --close) [milliseconds]     exit code 0 found, 1 not in time
#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

constexpr DWORD kDefaultWaitMs = 30000;
constexpr DWORD kPollMs = 100;
const char* const kWindowClasses[] = {"FNWND390", "FNWNS390"};

BOOL CALLBACK find_window(HWND window, LPARAM found)
{
    char name[32] = {};
    GetClassNameA(window, name, sizeof name);
    for (const char* wanted : kWindowClasses) {
        if (lstrcmpiA(name, wanted) == 0 && IsWindowVisible(window)) {
            *reinterpret_cast<HWND*>(found) = window;
            return FALSE;
        }
    }
    return TRUE;
}

}  // namespace

int main(int argc, char** argv)
{
    const bool close = argc > 1 && strcmp(argv[1], "--close") == 0;
    if (argc < 2 || (!close && strcmp(argv[1], "--wait") != 0)) {
        fprintf(stderr, "usage: qw_window_waiter (--wait | --close) [milliseconds]\n");
        return 2;
    }
    const DWORD limit = argc > 2 ? static_cast<DWORD>(strtoul(argv[2], nullptr, 10)) : kDefaultWaitMs;
    const DWORD start = GetTickCount();
    HWND found = nullptr;
    while (!found && GetTickCount() - start < limit) {
        EnumWindows(find_window, reinterpret_cast<LPARAM>(&found));
        if (!found)
            Sleep(kPollMs);
    }
    if (!found)
        return 1;
    char title[256] = {};
    GetWindowTextA(found, title, sizeof title);
    printf("%s\n", title);
    if (close)
        PostMessageA(found, WM_CLOSE, 0, 0);
    return 0;
}
