/* Inside ole/: the built-in rows of the control table (the control object's own entries), which
 * the exported QWROI_Control* entries dispatch through unless a test exchanged them. */
#ifndef QW_OLE_CONTROL_ROWS_H
#define QW_OLE_CONTROL_ROWS_H

#include "ole/ole.h"

namespace qw::ole {

const QWROI_CONTROL_TABLE& BuiltinControlRows();

} // namespace qw::ole

#endif
