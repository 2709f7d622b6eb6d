// A helper for scripts and end-to-end runs, started in the same Wine prefix as an application:
// waits until a visible top-level window of the window layer's classes shows, and then either
// only reports it (--wait) or posts it WM_CLOSE (--close), as a person closing it would. With
// --screenshot it first waits for the window to settle and writes what the screen shows of it
// (its frame and title bar, its menu bar, its client) as a PNG file.
//
//     qw_window_waiter (--wait | --close) [milliseconds] [--screenshot <file.png>]
//                                                            exit code 0 found, 1 not in time
#include <windows.h>

#include "tests/support/png_file.h"
#include "tests/support/screen_pixels.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

constexpr DWORD kDefaultWaitMs = 30000;
constexpr DWORD kPollMs = 100;
// How long a window that showed is given to paint itself (its grid retrieves first) before the
// screenshot: the screen is taken once nothing has changed in it for kSettledMs.
constexpr DWORD kSettleLimitMs = 15000, kSettledMs = 1500;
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

// Waits until the window's pixels stay the same for kSettledMs (or kSettleLimitMs passed) and
// writes them.
bool screenshot(HWND window, const char* path)
{
    int width = 0, height = 0;
    std::vector<uint32_t> last = qwt::ScreenPixels(window, &width, &height);
    DWORD same_since = GetTickCount();
    for (const DWORD start = GetTickCount(); GetTickCount() - start < kSettleLimitMs;) {
        Sleep(kPollMs * 3);
        std::vector<uint32_t> now = qwt::ScreenPixels(window, &width, &height);
        if (now != last) {
            last = std::move(now);
            same_since = GetTickCount();
        } else if (GetTickCount() - same_since >= kSettledMs) {
            break;
        }
    }
    return !last.empty() && qwt::WritePng(path, last.data(), width, height);
}

}  // namespace

int main(int argc, char** argv)
{
    const bool close = argc > 1 && strcmp(argv[1], "--close") == 0;
    if (argc < 2 || (!close && strcmp(argv[1], "--wait") != 0)) {
        fprintf(stderr, "usage: qw_window_waiter (--wait | --close) [milliseconds]\n");
        return 2;
    }
    DWORD limit = kDefaultWaitMs;
    const char* picture = nullptr;
    for (int k = 2; k < argc; ++k) {
        if (strcmp(argv[k], "--screenshot") == 0 && k + 1 < argc)
            picture = argv[++k];
        else
            limit = static_cast<DWORD>(strtoul(argv[k], nullptr, 10));
    }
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
    fflush(stdout);
    if (picture && !screenshot(found, picture))
        fprintf(stderr, "qw_window_waiter: the screenshot could not be written to %s\n", picture);
    if (close)
        PostMessageA(found, WM_CLOSE, 0, 0);
    return 0;
}
