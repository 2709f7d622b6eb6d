/* Inside ole/: what the window layer's OLE glue (window_glue.cpp) and its control site
 * (window_site.cpp) share: the window layer's records through its front door and the MDI client's
 * child id. */
#ifndef QW_OLE_WINDOW_GLUE_H
#define QW_OLE_WINDOW_GLUE_H

#include <windows.h>

#include "ole/ole.h"
#include "windows/windowlayer.h"

namespace qw::ole {

/* The child id of a frame's MDI client. */
constexpr int kMdiClientId = 2000;

} // namespace qw::ole

#endif
