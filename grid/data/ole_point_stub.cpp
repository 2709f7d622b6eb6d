/* Stand-in until the OLE object search is built: no OLE object is found under a point (the
 * clicked row is cleared). Replaced in place. */
#include "grid/data/data.h"

RF_GOB* rfOleObjectAtPoint(RF_INSTANCE* instance, int, int)
{
    instance->click_row = -1;
    return nullptr;
}
