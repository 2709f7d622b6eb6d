/* The component layer's calls up into the OLE layer: one hook row each, on the hook-table
 * template, filled in qwcore's wiring file. Both rows are optional: their comments say what
 * happens while they are empty. */
#ifndef QW_SESSIONS_COMPONENT_HOOKS_H
#define QW_SESSIONS_COMPONENT_HOOKS_H

#include <windows.h>

#include "foundation/hook_table.h"
#include "objects/objects.h"

#define QWI_COMPONENT_HOOKS_TABLE(X)                                                                    \
    /* ole: QWROI_Init, OLE for the calling thread at a session's start; empty: the start goes on */  \
    X(optional, void, ole_init, ())                                                                    \
    /* ole: QWADO_GetRecordSetDispatch (session, result-set instance, out IDispatch) -> 1 with one     \
     * reference for the caller; empty: an instance's QueryInterface for the recordset id fails */     \
    X(optional, long, recordset_dispatch, (obthis * s, OB_RTINST * instance, void** dispatch))

QW_HOOK_ROWS(QWI_COMPONENT_HOOKS, QWI_COMPONENT_HOOKS_TABLE)

/* Copies the non-null rows (the wiring file). */
void qwi_install_component_hooks(const QWI_COMPONENT_HOOKS& hooks);
const QWI_COMPONENT_HOOKS& qwi_component_hooks();
/* Tests replace the whole table and put the previous one back. */
QWI_COMPONENT_HOOKS qwi_exchange_component_hooks(const QWI_COMPONENT_HOOKS& hooks);

#endif
