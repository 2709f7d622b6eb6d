// A planted DLL: copied under a companion's name into the folder a companion test makes current.
// Its loading is what must never happen, so it says so: process attach appends its own path to the
// environment variable QW_PLANTED_LOADS, which outlives an unload.
#include <windows.h>

BOOL WINAPI DllMain(HINSTANCE self, DWORD reason, LPVOID)
{
    if (reason == DLL_PROCESS_ATTACH) {
        char path[MAX_PATH] = "";
        GetModuleFileNameA(self, path, MAX_PATH);
        char seen[4096] = "";
        const DWORD n = GetEnvironmentVariableA("QW_PLANTED_LOADS", seen, sizeof seen);
        if (n < sizeof seen && n + 1 + lstrlenA(path) < sizeof seen) {
            if (n > 0)
                lstrcatA(seen, ";");
            lstrcatA(seen, path);
            SetEnvironmentVariableA("QW_PLANTED_LOADS", seen);
        }
    }
    return TRUE;
}
