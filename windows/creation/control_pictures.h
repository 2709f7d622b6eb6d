// The initial pictures of a new control, loaded from the picture names of its record into its image
// lists: picture list boxes and drop-down picture list boxes, the list view's three lists, the
// tree view's picture and state picture lists. A name that loads as nothing is shown as the stock
// picture "NotFound!", so that the items' picture indexes keep their places.
#ifndef QW_WINDOWS_CREATION_CONTROL_PICTURES_H
#define QW_WINDOWS_CREATION_CONTROL_PICTURES_H

#include <windows.h>

#include "windows/windowlayer.h"

namespace qw::windows {

// A picture list box (first size field 38, the LB_ item-height messages) or a drop-down picture
// list box (40, the CB_ ones): the names of kind data word 3 into the image list of run-time word
// FN_PL_IMAGES, at the size of kind data words 4 and 5 with the mask colour of word 6; the item
// height raised to the picture height.
void init_picture_list(obthis* s, CTLDATA* r, unsigned long first_field, UINT get_height, UINT set_height);
// The list view's large, small and state pictures, each list set on the control when made.
void init_list_view_pictures(obthis* s, CTLDATA* r);
// The tree view's pictures and state pictures (the first state picture twice, so that state
// picture n from 1 is image n).
void init_tree_view_pictures(obthis* s, CTLDATA* r);

}  // namespace qw::windows

#endif
