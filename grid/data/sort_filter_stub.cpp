/* The child grids are not built yet: their script routines answer "not available" (-1).
 * Replaced in place by the nested-report operations. */
#include "grid/data/routines.h"

RF_INSTANCE* rfOpGetChild(RF_INSTANCE*, const char*) { return nullptr; }
HWND rfOpGetChildHandle(RF_INSTANCE*, const char*) { return nullptr; }

namespace qw::grid::data {

/* FindRequired's reference arguments are written back through the interpreter's reference
 * assignment, which the script frame does not offer yet; the C entry rfFindRequired works. */
long rw_find_required(RF_INSTANCE*, RoutineCall&) { return -1; }
long rw_get_child(RF_INSTANCE*, RoutineCall&) { return -1; }

} // namespace qw::grid::data
