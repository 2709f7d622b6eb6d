/* Sorting, filtering and the repaint of grids sharing rows are not built yet: the rows keep the
 * order they came in, no row is filtered, and a grid sharing rows is not told. Replaced in place
 * by the sort, filter and data-sharing operations. */
#include "grid/data/data.h"

int rfSortRows(RF_INSTANCE*) { return 1; }
int rfApplyFilter(RF_INSTANCE*, int, int) { return 0; }
void rfShareRowsChanged(RF_INSTANCE*, int) {}
