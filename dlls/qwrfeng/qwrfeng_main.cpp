// Entry point of qwrfeng.dll. The engine starts no threads and keeps no process state of its
// own beyond what qwcore gives it, so attach only fills the engine's hook rows (the wiring file)
// and detach has nothing to do.
#include <windows.h>

#include "dlls/qwrfeng/wiring.h"

BOOL WINAPI DllMain(HINSTANCE, DWORD reason, LPVOID)
{
    if (reason == DLL_PROCESS_ATTACH)
        qw::qwrfeng::install_wiring();
    return TRUE;
}
