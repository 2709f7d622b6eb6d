// The window layer's hook rows up into diagnostics and ole.
#include "windows/hooks.h"

constinit qw::foundation::HookTable<FN_LAYER_HOOKS> fn_layer_hook_table;

void fn_install_layer_hooks(const FN_LAYER_HOOKS& hooks) { fn_layer_hook_table.install(hooks); }

FN_LAYER_HOOKS fn_exchange_layer_hooks(const FN_LAYER_HOOKS& hooks) { return fn_layer_hook_table.exchange(hooks); }

const char* fn_missing_layer_hook() { return fn_layer_hook_table.missing_required(); }
