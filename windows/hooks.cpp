// The window layer's hook rows up into diagnostics and ole.
#include "windows/hooks.h"

namespace {
constinit qw::foundation::HookTable<FN_LAYER_HOOKS> g_table;
}

void fn_install_layer_hooks(const FN_LAYER_HOOKS& hooks) { g_table.install(hooks); }

const FN_LAYER_HOOKS& fn_layer_hooks() { return g_table.rows(); }

FN_LAYER_HOOKS fn_exchange_layer_hooks(const FN_LAYER_HOOKS& hooks) { return g_table.exchange(hooks); }

const char* fn_missing_layer_hook() { return g_table.missing_required(); }
