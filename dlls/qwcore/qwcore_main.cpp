// Entry point of qwcore.dll: process attach and detach of the runtime. Attach first fills the
// hook rows, then runs the load steps in their fixed order (both listed in the wiring file:
// thread-local slots, floating-point handler, instance and version, OLE globals, window classes
// and locale settings, Winsock); detach undoes the steps that succeeded, in reverse.
#include <windows.h>

#include <array>
#include <cstddef>

#include "dlls/qwcore/wiring.h"

namespace {

using qw::qwcore::LoadStep;

constexpr size_t kMaxLoadSteps = 16;
std::array<bool, kMaxLoadSteps> g_step_done = {};

// A failed required step leaves the library loaded but uninitialised, as its box says; the steps
// done before it stay done and are undone at detach.
void process_attach(HINSTANCE instance)
{
    qw::qwcore::install_wiring();
    const auto steps = qw::qwcore::load_steps();
    if (steps.size() > kMaxLoadSteps)
        return;
    for (size_t i = 0; i < steps.size(); ++i) {
        const LoadStep& step = steps[i];
        g_step_done[i] = !step.attach || step.attach(instance);
        if (!g_step_done[i] && step.need == qw::foundation::HookNeed::required)
            return;
    }
}

void process_detach(HINSTANCE instance)
{
    const auto steps = qw::qwcore::load_steps();
    for (size_t i = steps.size(); i-- > 0;) {
        if (i < kMaxLoadSteps && g_step_done[i] && steps[i].detach)
            steps[i].detach(instance);
        if (i < kMaxLoadSteps)
            g_step_done[i] = false;
    }
}

}  // namespace

BOOL WINAPI DllMain(HINSTANCE instance, DWORD reason, LPVOID)
{
    switch (reason) {
    case DLL_PROCESS_ATTACH:
        process_attach(instance);
        break;
    case DLL_PROCESS_DETACH:
        process_detach(instance);
        break;
    default:
        break;
    }
    return TRUE;
}
