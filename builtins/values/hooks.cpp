// The hook rows of the built-ins of values up into the grid engine and the OLE layer.
#include "builtins/values/hooks.h"

namespace {
constinit qw::foundation::HookTable<BUILTINS_VALUES_HOOKS> g_table;
}

void builtins_install_values_hooks(const BUILTINS_VALUES_HOOKS& hooks) { g_table.install(hooks); }

const BUILTINS_VALUES_HOOKS& builtins_values_hooks() { return g_table.rows(); }

BUILTINS_VALUES_HOOKS builtins_exchange_values_hooks(const BUILTINS_VALUES_HOOKS& hooks)
{
    return g_table.exchange(hooks);
}
