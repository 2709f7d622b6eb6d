/* The change blob, full state and the result-set routines are not built yet: each answers "not
 * available" (-1) and changes nothing. Replaced in place by the change and full-state blobs and the
 * result sets. */
#include <objidl.h>
#include "grid/data/routines.h"

/* No grid keeps a state table yet: every grid writes the one-entry table a grid without one has,
 * reading skips the table, and there is nothing to settle. */
int rfStateTableWrite(RF_INSTANCE* instance, void* target, int kind)
{
    if (kind != 5 || !target)
        return 0;
    const uint32_t table[4] = {1, static_cast<uint32_t>(reinterpret_cast<uintptr_t>(instance)), 0, 0};
    ULONG written = 0;
    return static_cast<IStream*>(target)->Write(table, sizeof table, &written) == S_OK && written == sizeof table;
}

int rfStateTableRead(RF_INSTANCE*, void* source, uint32_t*, int kind, int, int) { return kind == 5 && source; }

void rfStateTableSettle(RF_INSTANCE*) {}

int rfStateTableKept(RF_INSTANCE*) { return 0; }

namespace qw::grid::data {

long rw_get_changes(RF_INSTANCE*, RoutineCall&) { return -1; }
long rw_set_changes(RF_INSTANCE*, RoutineCall&) { return -1; }
long rw_get_full_state(RF_INSTANCE*, RoutineCall&) { return -1; }
long rw_set_full_state(RF_INSTANCE*, RoutineCall&) { return -1; }
long rw_generate_result_set(RF_INSTANCE*, RoutineCall&) { return -1; }
long rw_generate_result_set_rs(RF_INSTANCE*, RoutineCall&) { return -1; }
long rw_create_from_rs(RF_INSTANCE*, RoutineCall&) { return -1; }

} // namespace qw::grid::data
