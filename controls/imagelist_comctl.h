/* Binding of the image list to the common-controls library: the module and one entry slot per
 * image-list function, filled once when the classes register. Not a front door. */
#ifndef QW_CONTROLS_IMAGELIST_COMCTL_H
#define QW_CONTROLS_IMAGELIST_COMCTL_H

#include <windows.h>
#include "foundation/qwapi.h"

QW_EXTERN_C_BEGIN
/* Loads "COMCTL32.DLL" by name (new shell only, not when forced, once), looks up its entries and
 * calls InitCommonControls. */
void QWAPI QWImageList_LoadComCtl(void);
/* Frees the library once and forgets every slot. */
void QWAPI QWImageList_FreeComCtl(void);
QW_EXTERN_C_END

namespace qw::controls {

/* The slots in the order of lookup; the first is InitCommonControls. */
enum ComctlSlot {
    kInitCommonControls,
    kCreate, kDestroy, kGetImageCount, kAdd, kReplaceIcon, kSetBkColor, kGetBkColor,
    kSetOverlayImage, kDraw, kReplace, kAddMasked, kDrawEx, kRemove, kGetIcon, kLoadImage,
    kBeginDrag, kEndDrag, kDragEnter, kDragLeave, kDragMove, kSetDragCursorImage,
    kDragShowNolock, kGetDragImage, kGetIconSize, kSetIconSize, kGetImageInfo, kMerge,
    kComctlSlotCount
};

/* The entry of a slot, or null when the library is not bound or lacks it. */
FARPROC comctl_entry(ComctlSlot slot);
/* The bound library (null when none). */
HMODULE comctl_module();

}  // namespace qw::controls

#endif
