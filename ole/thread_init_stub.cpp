// Stand-in of OLE's thread set-up until OLE and COM are built: OLE initialised once for each
// thread that asks (single-threaded apartment), kept until the thread ends. Replaced in place by
// the thread records of OLE.
#include <objbase.h>

#include "ole/ole.h"

extern "C" void QWAPI QWROI_Init(void)
{
    static thread_local bool initialised = false;
    if (!initialised)
        initialised = SUCCEEDED(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED));
}

// The session's OLE controls are ended with their owners; nothing is kept per thread beyond OLE
// itself, which stays initialised until the thread ends.
extern "C" void QWAPI QWROI_Term(void) {}
