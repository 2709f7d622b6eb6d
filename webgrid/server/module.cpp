// The server's module state from process attach to process detach: the module file name, the
// lock count that decides whether the DLL may be unloaded, and the two unnamed mutexes; and the
// DLL's COM entry points over the server record.
#include "webgrid/server/server.h"
#include "webgrid/webgrid.h"

namespace qw::webgrid {
namespace {

constexpr DWORD kMutexWait = 30000;

char g_module_file[kNameSize];
volatile LONG g_locks = 0;
HANDLE g_factory_mutex = nullptr;
HANDLE g_event_mutex = nullptr;

bool wait_for(HANDLE mutex)
{
    if (!mutex)
        return false;
    const DWORD r = WaitForSingleObject(mutex, kMutexWait);
    // An abandoned mutex is ours all the same; after a time-out the work goes on unguarded.
    return r == WAIT_OBJECT_0 || r == WAIT_ABANDONED;
}

}  // namespace

const char* module_file_name() { return g_module_file; }
void QWCOMLockModule() { InterlockedIncrement(&g_locks); }
void QWCOMUnlockModule() { InterlockedDecrement(&g_locks); }
long module_lock_count() { return g_locks; }

FactoryMutex::FactoryMutex() : held_(wait_for(g_factory_mutex)) {}
FactoryMutex::~FactoryMutex()
{
    if (held_)
        ReleaseMutex(g_factory_mutex);
}

QWCOMLock::QWCOMLock() : held_(wait_for(g_event_mutex)) {}
QWCOMLock::~QWCOMLock()
{
    if (held_)
        ReleaseMutex(g_event_mutex);
}

void QWCOMStartup()
{
    g_factory_mutex = CreateMutexA(nullptr, FALSE, nullptr);
    g_event_mutex = CreateMutexA(nullptr, FALSE, nullptr);
    ClearThreadSessions();
}

void QWCOMShutdown()
{
    if (g_factory_mutex)
        CloseHandle(g_factory_mutex);
    if (g_event_mutex)
        CloseHandle(g_event_mutex);
    g_factory_mutex = nullptr;
    g_event_mutex = nullptr;
}

}  // namespace qw::webgrid

using namespace qw::webgrid;

void WebGrid_ProcessAttach(HINSTANCE module)
{
    QWCOMStartup();
    // At most 255 characters and the zero; a longer path is cut.
    const DWORD n = GetModuleFileNameA(module, g_module_file, kNameSize);
    g_module_file[n < kNameSize ? n : kNameSize - 1] = '\0';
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
