// Launch of an application from its executable. Until the library loader can read a class
// library appended to the launcher, there is nothing to run: the launcher says so and fails.
#include <cstdio>

#include "windows/windowlayer.h"

int QWAPI FN_RunExecutable(HINSTANCE instance, HINSTANCE, LPSTR, int, LPCSTR, int)
{
    char path[MAX_PATH] = "";
    GetModuleFileNameA(instance, path, sizeof path);
    char text[MAX_PATH + 64];
    std::snprintf(text, sizeof text, "No class library is appended to %s.", path);
    MessageBoxA(nullptr, text, path, MB_OK | MB_ICONSTOP | MB_TASKMODAL);
    return 1;
}
