// The hook rows of the system built-ins up into the database layer.
#include "builtins/system/hooks.h"

namespace {
constinit qw::foundation::HookTable<BUILTINS_SYSTEM_HOOKS> g_table;
}

void builtins_install_system_hooks(const BUILTINS_SYSTEM_HOOKS& hooks) { g_table.install(hooks); }

const BUILTINS_SYSTEM_HOOKS& builtins_system_hooks() { return g_table.rows(); }

BUILTINS_SYSTEM_HOOKS builtins_exchange_system_hooks(const BUILTINS_SYSTEM_HOOKS& hooks)
{
    return g_table.exchange(hooks);
}
