/* Stand-in of the graph objects' refresh, whose own code comes with the graphs: until then a
 * graph object repaints its rectangle like any other object. Replaced in place. */
#include "grid/view/view.h"

void rfGraphObjectRefresh(RF_INSTANCE* grid, RF_GOB* object, int32_t row)
{
    rfObjectInvalidateRect(grid, object, row, 0);
}
