/* Stand-in of the test whether a graph or OLE object shown the size of the display covers the
 * grid (the paint pass then paints nothing else): none does until it is built. Replaced in place. */
#include "grid/view/view.h"

int rfObjectCoversGrid(RF_INSTANCE*, RF_GOB*) { return 0; }
