// Vendors registered with the runtime: one string value each under the vendors key of
// HKEY_LOCAL_MACHINE, written through the registry service of the sessions layer.
#include "database/sql/sql.h"

namespace {

qw::foundation::HookTable<DBI_REGISTRY_HOOKS> g_registry;

}  // namespace

void dbi_install_registry_hooks(const DBI_REGISTRY_HOOKS& hooks) { g_registry.install(hooks); }

DBI_REGISTRY_HOOKS dbi_exchange_registry_hooks(const DBI_REGISTRY_HOOKS& hooks) { return g_registry.exchange(hooks); }

extern "C" {

long QWAPI DBI_RegisterVendor(const char* vendor, const char* text)
{
    if (vendor == nullptr || *vendor == 0)
        return E_INVALIDARG;
    if (!g_registry.rows().set_string)
        return E_FAIL;
    return g_registry.rows().set_string(HKEY_LOCAL_MACHINE, DBI_VENDORS_KEY, vendor, text ? text : "");
}

long QWAPI DBI_UnRegisterVendor(const char* vendor)
{
    if (vendor == nullptr || *vendor == 0)
        return E_INVALIDARG;
    if (!g_registry.rows().delete_value)
        return E_FAIL;
    return g_registry.rows().delete_value(HKEY_LOCAL_MACHINE, DBI_VENDORS_KEY, vendor);
}

}  // extern "C"
