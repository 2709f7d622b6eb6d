// The DLL's start-up and teardown as its DllMain runs them, and its COM entry points over the
// server record.
#include "webgrid/server/server.h"
#include "webgrid/webgrid.h"

using namespace qw::webgrid;

void WebGrid_ProcessAttach(HINSTANCE module)
{
    QWCOMStartup();
    QWCOMReadModuleFileName(module);
    QWCOMInstallServices();
}

void WebGrid_ThreadDetach(void) { ClearThread(GetCurrentThreadId()); }

void WebGrid_ProcessDetach(void)
{
    QWCOMUninstallServices();
    QWCOMShutdown();
}

HRESULT QWAPI DllCanUnloadNow(void) { return module_lock_count() == 0 ? S_OK : S_FALSE; }

HRESULT QWAPI DllGetClassObject(REFCLSID clsid, REFIID iid, void** out)
{
    return QWCOMGetClassObject(server_info(), clsid, iid, out);
}

HRESULT QWAPI DllRegisterServer(void) { return QWCOMRegisterServer(server_info()); }

HRESULT QWAPI DllUnregisterServer(void) { return QWCOMUnregisterServer(server_info()); }
