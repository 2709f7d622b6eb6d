// The server's module state from process attach to process detach: the module file name, the
// lock count that decides whether the DLL may be unloaded, and the two unnamed mutexes with the
// guards that wait for them.
#include "webgrid/server/server.h"

namespace qw::webgrid {
namespace {

char g_module_file[kNameSize];
volatile LONG g_locks = 0;
HANDLE g_factory_mutex = nullptr;
HANDLE g_event_mutex = nullptr;

bool wait_for(HANDLE mutex, DWORD wait)
{
    if (!mutex)
        return false;
    const DWORD r = WaitForSingleObject(mutex, wait);
    // An abandoned mutex is ours all the same; a wait that ran out holds nothing.
    return r == WAIT_OBJECT_0 || r == WAIT_ABANDONED;
}

}  // namespace

const char* module_file_name() { return g_module_file; }
void QWCOMLockModule() { InterlockedIncrement(&g_locks); }
void QWCOMUnlockModule() { InterlockedDecrement(&g_locks); }
long module_lock_count() { return g_locks; }

void QWCOMReadModuleFileName(HINSTANCE module)
{
    // At most 255 characters and the zero; a longer path is cut.
    const DWORD n = GetModuleFileNameA(module, g_module_file, kNameSize);
    g_module_file[n < kNameSize ? n : kNameSize - 1] = '\0';
}

FactoryMutex::FactoryMutex(DWORD wait) : held_(wait_for(g_factory_mutex, wait)), missing_(!g_factory_mutex) {}
FactoryMutex::~FactoryMutex()
{
    if (held_)
        ReleaseMutex(g_factory_mutex);
}

QWCOMLock::QWCOMLock(DWORD wait) : held_(wait_for(g_event_mutex, wait)), missing_(!g_event_mutex) {}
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
