/* The table of the model's calls up to the subsystems above it (see hooks.h). */
#include "grid/model/hooks.h"

namespace {
constinit qw::foundation::HookTable<RF_MODEL_HOOKS> g_hooks;
}

void rfModelInstallHooks(const RF_MODEL_HOOKS& rows)
{
    g_hooks.install(rows);
}

RF_MODEL_HOOKS rfModelExchangeHooks(const RF_MODEL_HOOKS& rows)
{
    return g_hooks.exchange(rows);
}

const RF_MODEL_HOOKS& rfModelHooks()
{
    return g_hooks.rows();
}
