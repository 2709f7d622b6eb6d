// Stand-in of the window layer's drag of a control until the drag layer is built: no drag
// begins, so every mode answers -1, the answer for an object without control record. Replaced in
// place by the drag layer.
#include "windows/windowlayer.h"

extern "C" long QWAPI FN_DragControl(obthis*, OB_RTINST*, long) { return -1; }
