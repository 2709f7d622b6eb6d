// Entry point of qwrfweb.dll: start-up and teardown of the web grid server's module state.
#include <windows.h>

#include "webgrid/webgrid.h"

BOOL WINAPI DllMain(HINSTANCE instance, DWORD reason, LPVOID)
{
    switch (reason) {
    case DLL_PROCESS_ATTACH:
        WebGrid_ProcessAttach(instance);
        break;
    case DLL_THREAD_DETACH:
        WebGrid_ThreadDetach();
        break;
    case DLL_PROCESS_DETACH:
        WebGrid_ProcessDetach();
        break;
    default:
        break;
    }
    return TRUE;
}
