// Entry point of qwrfeng.dll. The engine starts no threads and keeps no process state of its
// own beyond what qwcore gives it, so attach and detach have nothing to do.
#include <windows.h>

BOOL WINAPI DllMain(HINSTANCE, DWORD, LPVOID)
{
    return TRUE;
}
