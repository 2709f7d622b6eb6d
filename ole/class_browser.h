/* Inside ole/: the OLE class browser, a tree of the installed classes (insertable objects,
 * ActiveX controls, programmable objects) with their functions, events, properties and registry
 * information, filled one level per expansion; and qwcore's "OLE Object Browser" dialog over it,
 * which the Insert Object dialog opens from its Browse buttons. */
#ifndef QW_OLE_CLASS_BROWSER_H
#define QW_OLE_CLASS_BROWSER_H

#include <windows.h>

namespace qw::ole {

/* The "OLE Object Browser" dialog for one class (flags: the class kind, 0x100 insertable or
 * 0x200 control, with 0x002 to open it), modal over the owner; the dialog's answer. */
long ShowObjectBrowser(HWND owner, long flags, const char* class_id);

} // namespace qw::ole

#endif
