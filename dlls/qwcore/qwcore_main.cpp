// Entry point of qwcore.dll: process attach and detach of the runtime. Attach first fills the
// hook rows (the wiring file), then runs the load steps in their fixed order (thread-local slots,
// floating-point handler, instance and version, OLE globals, window classes and locale settings,
// Winsock); detach undoes them in reverse.
#include <windows.h>
#include <winsock.h>

#include "foundation/foundation.h"
#include "foundation/load_hooks.h"
#include "dlls/qwcore/wiring.h"

namespace {

constexpr WORD kWinsockVersion = 0x0101;  // Winsock 1.1

bool g_attached = false;
bool g_winsock = false;

bool process_attach(HINSTANCE instance) {
    qw::qwcore::install_wiring();
    if (!os_process_tls_alloc())
        return false;  // the library stays uninitialised; the box has been shown
    os_process_fpe_install();
    os_process_init(instance);
    if (!QWROI_ProcessAttach(instance))
        return false;
    QWE_RegisterClasses(instance);
    shRegisterSharedClasses(instance);
    qwshr_intl();
    WSADATA wsa;
    g_winsock = WSAStartup(kWinsockVersion, &wsa) == 0;
    return true;
}

void process_detach(HINSTANCE instance) {
    if (g_winsock)
        WSACleanup();
    g_winsock = false;
    shUnregisterSharedClasses(instance);
    QWE_UnregisterClasses(instance);
    QWROI_ProcessDetach();
    FN_RFEngineFree();
    os_process_tls_free();
}

}  // namespace

BOOL WINAPI DllMain(HINSTANCE instance, DWORD reason, LPVOID)
{
    switch (reason) {
    case DLL_PROCESS_ATTACH:
        // A failed step leaves the library loaded but uninitialised, as the load box says.
        g_attached = process_attach(instance);
        break;
    case DLL_PROCESS_DETACH:
        if (g_attached)
            process_detach(instance);
        else
            os_process_tls_free();  // a load stopped after its first step still holds the slots
        g_attached = false;
        break;
    default:
        break;
    }
    return TRUE;
}
