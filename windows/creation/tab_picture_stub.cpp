// Stand-in of the pictures of tab pages until the window layer makes pictures from their names:
// no picture is made, so a page's tab shows none. Replaced in place by the window layer.
#include "windows/windowlayer.h"

extern "C" long QWAPI FN_TabSetPagePicture(obthis*, CTLDATA*, QWTCITEM*) { return 0; }
