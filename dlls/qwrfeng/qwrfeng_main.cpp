// Entry point of qwrfeng.dll. Attach fills the engine's hook rows and runs its load steps (the
// wiring file): the grid window classes, the property atom and the process settings; detach undoes
// them. The answer is always 1: a grid without its classes fails where it is created.
#include <windows.h>

#include "dlls/qwrfeng/wiring.h"

BOOL WINAPI DllMain(HINSTANCE module, DWORD reason, LPVOID)
{
    if (reason == DLL_PROCESS_ATTACH)
        qw::qwrfeng::attach(module);
    else if (reason == DLL_PROCESS_DETACH)
        qw::qwrfeng::detach();
    return TRUE;
}
