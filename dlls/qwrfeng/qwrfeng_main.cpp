// Entry point of qwrfeng.dll. Attach fills the engine's hook rows and runs its load steps (the
// wiring file): the grid window classes, the property atom and the process settings; detach undoes
// them, and at an unload by FreeLibrary lets the heap of the grids' records go with the module.
// The answer is always 1: a grid without its classes fails where it is created.
#include <windows.h>

#include "dlls/qwrfeng/wiring.h"
#include "grid/model/model.h"

BOOL WINAPI DllMain(HINSTANCE module, DWORD reason, LPVOID reserved)
{
    if (reason == DLL_PROCESS_ATTACH) {
        qw::qwrfeng::attach(module);
    } else if (reason == DLL_PROCESS_DETACH) {
        qw::qwrfeng::detach();
        // Freed by FreeLibrary (not the process's end).
        if (!reserved)
            rfReleaseRecordsAtUnload();
    }
    return TRUE;
}
