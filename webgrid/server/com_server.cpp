// The in-process server's module state: live objects and server locks decide whether the
// DLL may be unloaded; the class factory answers for the component classes registered here.
#include "webgrid/webgrid.h"

namespace {
HINSTANCE g_module = nullptr;
volatile LONG g_objects = 0;
volatile LONG g_locks = 0;
}

void WebGrid_SetModule(HINSTANCE module) { g_module = module; }
HINSTANCE WebGrid_Module(void) { return g_module; }
void WebGrid_ObjectCreated(void) { InterlockedIncrement(&g_objects); }
void WebGrid_ObjectDestroyed(void) { InterlockedDecrement(&g_objects); }

void WebGrid_Lock(BOOL lock)
{
    if (lock)
        InterlockedIncrement(&g_locks);
    else if (InterlockedDecrement(&g_locks) < 0)
        InterlockedIncrement(&g_locks);  // an unmatched unlock leaves the count at zero
}

HRESULT QWAPI DllCanUnloadNow(void)
{
    return (g_objects == 0 && g_locks == 0) ? S_OK : S_FALSE;
}

HRESULT QWAPI DllGetClassObject(REFCLSID, REFIID, void** out)
{
    if (out == nullptr)
        return E_POINTER;
    *out = nullptr;
    return CLASS_E_CLASSNOTAVAILABLE;
}
