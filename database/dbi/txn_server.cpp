/* The interface's view of a hosting transaction server, through the hook rows of dbi.h. */
#include "database/dbi/internal.h"

namespace {
// Single rows may be null, so each function below tests its row before calling it.
qw::foundation::HookTable<DBI_TXN_SERVER_HOOKS> g_hooks;
const DBI_TXN_SERVER_HOOKS& rows()
{
    return g_hooks.rows();
}
} // namespace

void dbi_install_txn_server_hooks(const DBI_TXN_SERVER_HOOKS& hooks)
{
    g_hooks.install(hooks);
}

DBI_TXN_SERVER_HOOKS dbi_exchange_txn_server_hooks(const DBI_TXN_SERVER_HOOKS& hooks)
{
    return g_hooks.exchange(hooks);
}

namespace qw::dbi {

bool txn_server_hosts()
{
    // Without a hook the process counts as not hosted, which also makes txn_server_bound false.
    return rows().which != nullptr && rows().which() != 0;
}

static bool in_txn()
{
    // Only the value 1 counts as being in a transaction; other nonzero answers do not.
    return rows().is_in_txn != nullptr && rows().is_in_txn() == 1;
}

bool txn_server_bound(DBI_SESSION* s)
{
    // All three must hold, and the session is not asked unless a server hosts the process.
    return txn_server_hosts() && DBI_IsConnFromServer(s) == 1 && in_txn();
}

void txn_disable_commit()
{
    if (rows().disable_commit) rows().disable_commit();
}
void txn_enable_commit()
{
    if (rows().enable_commit) rows().enable_commit();
}
void txn_set_complete()
{
    if (rows().set_complete) rows().set_complete();
}
void txn_set_abort()
{
    if (rows().set_abort) rows().set_abort();
}
long txn_owns_connection(const char* dbms, long has_cache_name)
{
    // Without a hook the answer is 0.
    return rows().owns_connection ? rows().owns_connection(dbms, has_cache_name) : 0;
}

} // namespace qw::dbi
