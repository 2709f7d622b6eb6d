/* Web grid COM in-process server: the entries Windows calls on the DLL. */
#ifndef QW_WEBGRID_WEBGRID_H
#define QW_WEBGRID_WEBGRID_H

#include <windows.h>

#include "foundation/qwapi.h"

QW_EXTERN_C_BEGIN

/* S_OK when no component object is alive and no server lock is outstanding, else S_FALSE. */
HRESULT QWAPI DllCanUnloadNow(void);
/* Class factory of a component class; CLASS_E_CLASSNOTAVAILABLE for a class this server lacks. */
HRESULT QWAPI DllGetClassObject(REFCLSID clsid, REFIID iid, void** out);

/* Called once at process attach with the server's own module. */
void WebGrid_SetModule(HINSTANCE module);
HINSTANCE WebGrid_Module(void);
/* Counts of live component objects and server locks, kept with interlocked operations. */
void WebGrid_ObjectCreated(void);
void WebGrid_ObjectDestroyed(void);
void WebGrid_Lock(BOOL lock);

QW_EXTERN_C_END

#endif
