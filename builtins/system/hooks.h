/* The calls of the system built-ins up to the database layer, which lies above them. One table on
 * the hook-table template, filled in qwcore's wiring file; each row says what the built-in answers
 * while it is empty. Part of the front door builtins/system/system_builtins.h. */
#ifndef QW_BUILTINS_SYSTEM_HOOKS_H
#define QW_BUILTINS_SYSTEM_HOOKS_H

#include "foundation/hook_table.h"
#include "objects/objects.h"

struct OB_RTINST;

#define BUILTINS_SYSTEM_HOOKS_TABLE(X)                                                                      \
    /* embedded SQL and the database interface: the driver's native handle of the kind for the          \
     * connection of a transaction object (rtdb_transaction_resolve, required, then DBI_DBHandle) ->     \
     * 1 with *handle set, 0 when the object has no connection (the lookup has set the object's error    \
     * status); empty: DBHandle answers 0 */                                                             \
    X(optional, int, transaction_db_handle, (obthis * s, OB_RTINST * transaction, short kind, void** handle))

QW_HOOK_ROWS(BUILTINS_SYSTEM_HOOKS, BUILTINS_SYSTEM_HOOKS_TABLE)

/* Copies the non-null rows (the wiring file). */
void builtins_install_system_hooks(const BUILTINS_SYSTEM_HOOKS& hooks);
const BUILTINS_SYSTEM_HOOKS& builtins_system_hooks();
/* Tests replace the whole table and put the previous one back. */
BUILTINS_SYSTEM_HOOKS builtins_exchange_system_hooks(const BUILTINS_SYSTEM_HOOKS& hooks);

#endif
