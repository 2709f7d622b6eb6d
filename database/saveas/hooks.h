/* The calls of the save-as writers up to the OLE layer above them: the workbook writers make sure
 * OLE is initialised for the thread before they create a compound file, and let it go when they
 * have closed it. One table on the
 * hook-table template, filled in qwcore's wiring file. Part of the front door
 * database/saveas/saveas.h. */
#ifndef QW_DATABASE_SAVEAS_HOOKS_H
#define QW_DATABASE_SAVEAS_HOOKS_H

#include "foundation/hook_table.h"

#define SAVEAS_HOOKS_TABLE(X)                                                                             \
    /* ole: QWROI_Init () -> OLE initialised for the calling thread; empty: the BIFF5 and BIFF8       \
     * writers' begin answers null and creates nothing */                                               \
    X(optional, void, ole_init_thread, (void))                                                          \
    /* ole: QWROI_Term () -> the reference that ole_init_thread took is given back when the workbook   \
     * is closed; empty: nothing is given back */                                                       \
    X(optional, void, ole_term_thread, (void))

QW_HOOK_ROWS(SAVEAS_HOOKS, SAVEAS_HOOKS_TABLE)

/* Copies the non-null rows (the wiring file). */
void saveas_install_hooks(const SAVEAS_HOOKS& hooks);
const SAVEAS_HOOKS& saveas_hooks();
/* Tests replace the whole table and put the previous one back. */
SAVEAS_HOOKS saveas_exchange_hooks(const SAVEAS_HOOKS& hooks);

#endif
