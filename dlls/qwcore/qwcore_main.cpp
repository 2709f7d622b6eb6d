// Entry point of qwcore.dll: process attach and detach of the runtime.
#include <windows.h>

BOOL WINAPI DllMain(HINSTANCE, DWORD, LPVOID)
{
    return TRUE;
}
