/* Front door of the grid object model: the records of a compiled grid (grid/model/records.h), the
 * syntax compiler rfCompile with its helpers for the block readers of other subsystems, and the
 * release entries. The exported entries are undecorated __stdcall; everything else is internal
 * to qwrfeng. Relies on the grid expressions (grid/expr/expr.h) for every attribute value. */
#ifndef QW_GRID_MODEL_MODEL_H
#define QW_GRID_MODEL_MODEL_H

#include "foundation/qwapi.h"
#include "grid/model/records.h"

/* The entries of a packed argument list and marker list. */
inline RF_ARG_DECL* rfArgEntries(RF_ARG_LIST* list) { return list->entries; }
inline const RF_ARG_DECL* rfArgEntries(const RF_ARG_LIST* list) { return list->entries; }
inline RF_ARG_MARKER* rfMarkerEntries(RF_ARG_MARKERS* list) { return list->entries; }

#endif
