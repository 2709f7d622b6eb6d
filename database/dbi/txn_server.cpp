/* The interface's view of a hosting transaction server, through the hook rows of dbi.h. */
#include "database/dbi/internal.h"

namespace {
DBI_TXN_SERVER_HOOKS g_hooks = {};
}

void dbi_install_txn_server_hooks(const DBI_TXN_SERVER_HOOKS& hooks)
{
    if (hooks.which) g_hooks.which = hooks.which;
    if (hooks.is_in_txn) g_hooks.is_in_txn = hooks.is_in_txn;
    if (hooks.disable_commit) g_hooks.disable_commit = hooks.disable_commit;
    if (hooks.enable_commit) g_hooks.enable_commit = hooks.enable_commit;
    if (hooks.set_complete) g_hooks.set_complete = hooks.set_complete;
    if (hooks.set_abort) g_hooks.set_abort = hooks.set_abort;
    if (hooks.owns_connection) g_hooks.owns_connection = hooks.owns_connection;
}

DBI_TXN_SERVER_HOOKS dbi_exchange_txn_server_hooks(const DBI_TXN_SERVER_HOOKS& hooks)
{
    DBI_TXN_SERVER_HOOKS old = g_hooks;
    g_hooks = hooks;
    return old;
}

namespace qw::dbi {

bool txn_server_hosts()
{
    return g_hooks.which != nullptr && g_hooks.which() != 0;
}

static bool in_txn()
{
    return g_hooks.is_in_txn != nullptr && g_hooks.is_in_txn() == 1;
}

bool txn_server_bound(DBI_SESSION* s)
{
    return txn_server_hosts() && DBI_IsConnFromServer(s) == 1 && in_txn();
}

void txn_disable_commit()
{
    if (g_hooks.disable_commit) g_hooks.disable_commit();
}
void txn_enable_commit()
{
    if (g_hooks.enable_commit) g_hooks.enable_commit();
}
void txn_set_complete()
{
    if (g_hooks.set_complete) g_hooks.set_complete();
}
void txn_set_abort()
{
    if (g_hooks.set_abort) g_hooks.set_abort();
}
long txn_owns_connection(const char* dbms, long has_cache_name)
{
    return g_hooks.owns_connection ? g_hooks.owns_connection(dbms, has_cache_name) : 0;
}

} // namespace qw::dbi
