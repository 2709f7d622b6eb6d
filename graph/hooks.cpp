/* The graph engine's table of calls up a floor (graph/hooks.h). */
#include "graph/hooks.h"

namespace {
qw::foundation::HookTable<GRAPH_HOOKS> g_hooks;
}  // namespace

void graph_install_hooks(const GRAPH_HOOKS& rows) { g_hooks.install(rows); }
qw::foundation::HookTable<GRAPH_HOOKS>& graph_hooks() { return g_hooks; }
