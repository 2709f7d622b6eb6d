/* Sorting, filtering, find, group recalculation, data sharing, row moves, detail heights and the
 * child grids are not built yet: the rows keep the order they came in, no row is filtered, a grid
 * sharing rows is not told, and every script routine of theirs answers "not available" (-1).
 * Replaced in place by the sort, filter, find, sharing and row-move operations. */
#include "grid/data/routines.h"

int rfSortRows(RF_INSTANCE*) { return 1; }
int rfApplyFilter(RF_INSTANCE*, int, int) { return 0; }
void rfShareRowsChanged(RF_INSTANCE*, int) {}
long rfOpSort(RF_INSTANCE*) { return -1; }
long rfOpSetSort(RF_INSTANCE*, const char*) { return -1; }
long rfOpFilter(RF_INSTANCE*) { return -1; }
long rfOpSetFilter(RF_INSTANCE*, const char*) { return -1; }
long rfOpGroupCalc(RF_INSTANCE*) { return -1; }
RF_INSTANCE* rfOpGetChild(RF_INSTANCE*, const char*) { return nullptr; }
HWND rfOpGetChildHandle(RF_INSTANCE*, const char*) { return nullptr; }

namespace qw::grid::data {

long rw_find(RF_INSTANCE*, RoutineCall&) { return -1; }
long rw_find_group_change(RF_INSTANCE*, RoutineCall&) { return -1; }
long rw_find_required(RF_INSTANCE*, RoutineCall&) { return -1; }
long rw_set_detail_height(RF_INSTANCE*, RoutineCall&) { return -1; }
long rw_rows_discard(RF_INSTANCE*, RoutineCall&) { return -1; }
long rw_rows_copy(RF_INSTANCE*, RoutineCall&) { return -1; }
long rw_rows_move(RF_INSTANCE*, RoutineCall&) { return -1; }
long rw_share_data(RF_INSTANCE*, RoutineCall&) { return -1; }
long rw_share_data_off(RF_INSTANCE*, RoutineCall&) { return -1; }
long rw_get_child(RF_INSTANCE*, RoutineCall&) { return -1; }

} // namespace qw::grid::data
