// The OLE hook rows of the component layer.
#include "sessions/component/hooks.h"

namespace {
constinit qw::foundation::HookTable<QWI_COMPONENT_HOOKS> g_table;
}

void qwi_install_component_hooks(const QWI_COMPONENT_HOOKS& hooks) { g_table.install(hooks); }

const QWI_COMPONENT_HOOKS& qwi_component_hooks() { return g_table.rows(); }

QWI_COMPONENT_HOOKS qwi_exchange_component_hooks(const QWI_COMPONENT_HOOKS& hooks)
{
    return g_table.exchange(hooks);
}
