// Stand-ins of the OLE control objects' entries that the grid's OLE objects call, until OLE
// controls are built: no control holds data, and showing one answers -4008 (no control).
// Replaced in place.
#include "ole/ole.h"

extern "C" {

int QWAPI QWROI_ControlHasBinary(void*, int* has_binary)
{
    if (has_binary)
        *has_binary = 0;
    return QWROI_NO_CONTROL;
}
int QWAPI QWROI_ControlShow(void*, const QWROI_DRAW_RECORD*) { return QWROI_NO_CONTROL; }

}  // extern "C"
