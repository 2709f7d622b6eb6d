/* qwcore's wiring: the one place that fills the hook rows of the runtime's tables (the calls a
 * lower layer makes into a higher one) and lists the load steps of process attach. Process attach
 * fills the rows first, then runs the steps; test programs that link the runtime's libraries
 * directly call install_wiring to get the rows the DLL has. */
#ifndef QW_DLLS_QWCORE_WIRING_H
#define QW_DLLS_QWCORE_WIRING_H

#include <windows.h>

#include <span>

#include "foundation/hook_table.h"

namespace qw::qwcore {

/* Fills every row whose owner is built; may be called again (it copies the same rows). */
void install_wiring();

/* One step of process attach. attach answers false when it failed (and undid its own part);
 * a required step that fails stops the load, which leaves the library loaded but uninitialised;
 * an optional one does not. detach undoes a step whose attach succeeded. Either may be null. */
struct LoadStep {
    const char* name;
    qw::foundation::HookNeed need;
    bool (*attach)(HINSTANCE module);
    void (*detach)(HINSTANCE module);
};

/* The load steps in attach order; detach runs them backwards. There are at most kMaxLoadSteps. */
constexpr size_t kMaxLoadSteps = 16;
std::span<const LoadStep> load_steps();

/* Runs the steps in order, done[i] telling which succeeded, and stops at the first required one
 * that fails; answers whether every required step succeeded. done holds a flag per step. */
bool attach_steps(std::span<const LoadStep> steps, HINSTANCE module, std::span<bool> done);
/* Undoes the steps that succeeded, the last first, and clears their flags. */
void detach_steps(std::span<const LoadStep> steps, HINSTANCE module, std::span<bool> done);

}  // namespace qw::qwcore

#endif
