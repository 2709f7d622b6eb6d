/* The built-in routines of the OLE control class that reach the control object directly (its
 * class names, data in clipboard formats, its native pointer, its document file, link item and
 * object data, the Update Links dialog): the routine rows of the class name them, qwcore exports
 * them. Each answers 1 to the interpreter, or 0 when the object has no control object (and, for
 * those that return a text or blob, when the operation fails). */
#ifndef QW_OLE_CONTROL_SYS_BUILTINS_H
#define QW_OLE_CONTROL_SYS_BUILTINS_H

#include "foundation/qwapi.h"

#ifdef __cplusplus
struct obthis;
#endif

#define QWROI_CONTROLSYS_BUILTINS(X)                                                                \
    X(QWROI_ControlsysGetClassShortName) X(QWROI_ControlsysGetClassLongName)                         \
    X(QWROI_ControlsysSetDataString) X(QWROI_ControlsysSetDataBinary) X(QWROI_ControlsysGetDataString) \
    X(QWROI_ControlsysGetDataBinary) X(QWROI_ControlsysGetNativePointer)                             \
    X(QWROI_ControlsysReleaseNativePointer) X(QWROI_ControlsysGetDocFileName)                        \
    X(QWROI_ControlsysGetLinkItem) X(QWROI_ControlsysGetObjectData) X(QWROI_ControlsysSetObjectData) \
    X(QWROI_ControlsysUpdateLinksDialog)

QW_EXTERN_C_BEGIN
#define QWROI_DECLARE_CONTROLSYS(name) long QWAPI name(obthis* s, unsigned long count);
QWROI_CONTROLSYS_BUILTINS(QWROI_DECLARE_CONTROLSYS)
#undef QWROI_DECLARE_CONTROLSYS
QW_EXTERN_C_END

#endif
