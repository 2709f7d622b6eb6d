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

/* The answer of the control entries for a null or unknown control. */
#define QWROI_NO_CONTROL (-4008)
/* What a control draws its presentation into: seven words, the device context, the rectangle and
 * the window (twice) it is shown for. */
typedef struct QWROI_DRAW_RECORD {
    HDC dc;
    RECT rect;
    HWND window;
    HWND window_again;
} QWROI_DRAW_RECORD;
/* Whether the control holds data (*has_binary non-zero); 0, or QWROI_NO_CONTROL. */
int QWAPI QWROI_ControlHasBinary(void* control, int* has_binary);
/* Draws the control's presentation as the record says; 0, or QWROI_NO_CONTROL. */
int QWAPI QWROI_ControlShow(void* control, const QWROI_DRAW_RECORD* record);

QW_EXTERN_C_END

#endif
