/* Web grid COM in-process server (qwrfweb.dll): the entries Windows and installers call on the
 * DLL, and the module's start-up and teardown that its DllMain runs. */
#ifndef QW_WEBGRID_WEBGRID_H
#define QW_WEBGRID_WEBGRID_H

#include <windows.h>

#include "foundation/qwapi.h"

QW_EXTERN_C_BEGIN

/* S_OK when no component object is alive and no server lock is outstanding, else S_FALSE. */
HRESULT QWAPI DllCanUnloadNow(void);
/* Class factory of a component class; CLASS_E_CLASSNOTAVAILABLE for a class this server lacks. */
HRESULT QWAPI DllGetClassObject(REFCLSID clsid, REFIID iid, void** out);
/* Writes (removes) the class, ProgID, type library, AppID and interface keys under
 * HKEY_CLASSES_ROOT. */
HRESULT QWAPI DllRegisterServer(void);
HRESULT QWAPI DllUnregisterServer(void);

/* DllMain's work: process attach (mutexes, thread table, module file name), thread detach (the
 * thread's session row is emptied) and process detach (mutexes closed). */
void WebGrid_ProcessAttach(HINSTANCE module);
void WebGrid_ThreadDetach(void);
void WebGrid_ProcessDetach(void);

QW_EXTERN_C_END

#endif
