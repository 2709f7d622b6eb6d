// The window-layer hook rows of the sessions layer.
#include "sessions/window_hooks.h"

namespace {
constinit qw::foundation::HookTable<OB_WINDOW_HOOKS> g_table;
}

void ob_install_window_hooks(const OB_WINDOW_HOOKS& hooks) { g_table.install(hooks); }

const OB_WINDOW_HOOKS& ob_window_hooks() { return g_table.rows(); }

OB_WINDOW_HOOKS ob_exchange_window_hooks(const OB_WINDOW_HOOKS& hooks) { return g_table.exchange(hooks); }
