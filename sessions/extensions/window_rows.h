/* The native-extension layer's calls up into the window layer: the system event table, through
 * which the import binds events to system events and sessions look up event ids. One hook row
 * each, filled in qwcore's wiring file; every row is optional and its comment says what happens
 * while it is empty. */
#ifndef QW_SESSIONS_EXTENSIONS_WINDOW_ROWS_H
#define QW_SESSIONS_EXTENSIONS_WINDOW_ROWS_H

#include "foundation/hook_table.h"
#include "foundation/qwapi.h"

#define OB_EXT_WINDOW_ROWS_TABLE(X)                                                                          \
    /* FN_SysEvtSrch: the system event id of a name (any case), -1 when none; empty: no name is a       \
     * system event (GetEventIdByName answers -1, the import refuses bound events) */                     \
    X(optional, long, sys_event_search, (const char* name))                                               \
    /* FN_LookupEventDecl: argument -1 the count and return type, else that argument's type, mode and   \
     * name; empty: events bound to system events keep the routine's own declaration */                   \
    X(optional, long, lookup_event_decl,                                                                  \
      (long id, long* count, unsigned short* type, long* by_reference, const char** name, long argument))

QW_HOOK_ROWS(OB_EXT_WINDOW_ROWS, OB_EXT_WINDOW_ROWS_TABLE)

namespace qw::ext {
/* Copies the non-null rows (the wiring file). */
void install_ext_window_rows(const OB_EXT_WINDOW_ROWS& rows);
const OB_EXT_WINDOW_ROWS& ext_window_rows();
/* Tests replace the whole table and put the previous one back. */
OB_EXT_WINDOW_ROWS exchange_ext_window_rows(const OB_EXT_WINDOW_ROWS& rows);
}  // namespace qw::ext

#endif
