// Entry point of qwrfweb.dll: remembers the module for the server's registration and type library.
#include <windows.h>

#include "webgrid/webgrid.h"

BOOL WINAPI DllMain(HINSTANCE instance, DWORD reason, LPVOID)
{
    if (reason == DLL_PROCESS_ATTACH)
        WebGrid_SetModule(instance);
    return TRUE;
}
