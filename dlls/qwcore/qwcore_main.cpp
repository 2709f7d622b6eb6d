// Entry point of qwcore.dll: process attach and detach of the runtime. Attach first fills the
// hook rows, then runs the load steps in their fixed order (both listed in the wiring file:
// thread-local slots, floating-point handler, instance and version, OLE globals, window classes
// and locale settings, Winsock); detach undoes the steps that succeeded, in reverse, and at an
// unload by FreeLibrary lets the module's heap go with it.
#include <windows.h>

#include <array>

#include "dlls/qwcore/wiring.h"
#include "foundation/foundation.h"

namespace {

// Which load steps succeeded. A failed required step leaves the library loaded but
// uninitialised, as its box says; the steps done before it are undone at detach.
std::array<bool, qw::qwcore::kMaxLoadSteps> g_step_done = {};

}  // namespace

BOOL WINAPI DllMain(HINSTANCE instance, DWORD reason, LPVOID reserved)
{
    switch (reason) {
    case DLL_PROCESS_ATTACH:
        qw::qwcore::install_wiring();
        qw::qwcore::attach_steps(qw::qwcore::load_steps(), instance, g_step_done);
        break;
    case DLL_PROCESS_DETACH:
        qw::qwcore::detach_steps(qw::qwcore::load_steps(), instance, g_step_done);
        // Freed by FreeLibrary (not the process's end): QwHeap's heap goes with the module.
        if (!reserved)
            qw::heap::release_at_unload();
        break;
    default:
        break;
    }
    return TRUE;
}
