/* The stand-in of the application server's support library (qwzor90.dll): the repository
 * properties of components and the debugger notifications, as the component adapter calls them,
 * and the test's side. Every entry is __stdcall. */
#ifndef QW_STANDINS_QWZOR90_QWZOR90_H
#define QW_STANDINS_QWZOR90_QWZOR90_H

#include <stddef.h>

#include "foundation/qwapi.h"

typedef struct QWZ_PROPERTY {
    char* name;
    char* value;
} QWZ_PROPERTY;

typedef void*(QWAPI* QWZ_ALLOCATOR)(size_t size);

QW_EXTERN_C_BEGIN

/* The properties of the component (array and texts from the allocator, which the caller frees):
 * 0, or -1 for a component the test did not set. */
long QWAPI obGetZorRepPropertyInfo(const char* component, QWZ_PROPERTY** properties, long* count);
void QWAPI DebugNotify(const char* package, const char* component, void* session, void* instance);
void QWAPI DebugNotifyEvent(void* session, void* instance, long flag);

/* The test's side: the allocator of the caller's heap (the runtime's QwHeap_malloc); the
 * properties of one component as lines "name=value" ("" forgets every component); the calls
 * recorded so far, one line each ("notify package/component", "event flag"), then forgotten. */
void QWAPI QWZ_SetAllocator(QWZ_ALLOCATOR allocator);
void QWAPI QWZ_SetProperties(const char* component, const char* lines);
const char* QWAPI QWZ_Log(void);

QW_EXTERN_C_END

#endif
