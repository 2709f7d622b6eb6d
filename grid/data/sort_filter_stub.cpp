/* The child grids are not built yet: their script routines answer "not available" (-1).
 * Replaced in place by the nested-report operations. */
#include "grid/data/routines.h"

RF_INSTANCE* rfOpGetChild(RF_INSTANCE*, const char*) { return nullptr; }
HWND rfOpGetChildHandle(RF_INSTANCE*, const char*) { return nullptr; }

namespace qw::grid::data {

long rw_get_child(RF_INSTANCE*, RoutineCall&) { return -1; }

} // namespace qw::grid::data
