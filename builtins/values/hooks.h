/* The calls of the built-ins of values up to the OLE layer above them. One table on the hook-table
 * template, filled in qwcore's wiring file; each row says what the built-in answers while it is
 * empty. Part of the front door builtins/values/builtins.h. */
#ifndef QW_BUILTINS_VALUES_HOOKS_H
#define QW_BUILTINS_VALUES_HOOKS_H

#include <windows.h>

#include "foundation/hook_table.h"

#include "objects/objects.h"

struct OB_RTINST;

#define BUILTINS_VALUES_HOOKS_TABLE(X)                                                                      \
    /* ole: QWROI_DispatcherGetValueString (session, OLE object) -> the automation object's default      \
     * property as a new text of the session's l-value sub-pool, or null; empty: String of an OLE       \
     * object is the empty string */                                                                     \
    X(optional, char*, ole_value_string, (obthis * s, OB_RTINST * object))                               \
    /* ole: fnOleDrag (session, OLE or ActiveX control) -> Drag's answer (-9 for an ActiveX control);   \
     * empty: -99, the answer for a control without a control site */                                    \
    X(optional, long, ole_drag, (obthis * s, OB_RTINST * control))

QW_HOOK_ROWS(BUILTINS_VALUES_HOOKS, BUILTINS_VALUES_HOOKS_TABLE)

/* Copies the non-null rows (the wiring file). */
void builtins_install_values_hooks(const BUILTINS_VALUES_HOOKS& hooks);
const BUILTINS_VALUES_HOOKS& builtins_values_hooks();
/* Tests replace the whole table and put the previous one back. */
BUILTINS_VALUES_HOOKS builtins_exchange_values_hooks(const BUILTINS_VALUES_HOOKS& hooks);

#endif
