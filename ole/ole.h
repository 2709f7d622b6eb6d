/* Front door of OLE and COM (ole/): what the rest of qwcore calls. Every entry is an undecorated
 * __stdcall function of qwcore. */
#ifndef QW_OLE_OLE_H
#define QW_OLE_OLE_H

#include <windows.h>

#include "foundation/qwapi.h"

QW_EXTERN_C_BEGIN

/* Load step: the OLE globals (the initially owned mutex, the table of per-thread OLE records,
 * the detection of a transaction server hosting the process); 0 stops the load. */
int QWAPI QWROI_ProcessAttach(HINSTANCE module);
/* Unload step: waits for the OLE mutex and destroys the cached runtimes. */
void QWAPI QWROI_ProcessDetach(void);
/* Makes sure OLE is initialised for the calling thread. */
void QWAPI QWROI_Init(void);

QW_EXTERN_C_END

#endif
