// Stand-ins of the preparation of pictures' drawing data from their picture names, until the
// window layer prepares pictures: a picture keeps the image it has (one SetPicture made, or
// none). Replaced in place by the window layer.
#include "windows/windowlayer.h"

extern "C" {

void QWAPI FN_OwnerInitOrSize(obthis*, CTLDATA*) {}

void QWAPI FN_OwnerInit(obthis*, CTLDATA*) {}

}  // extern "C"
