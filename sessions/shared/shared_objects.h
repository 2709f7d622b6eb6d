/* Shared objects of a root session. Part of the sessions layer's front door. */
#ifndef QW_SESSIONS_SHARED_SHARED_OBJECTS_H
#define QW_SESSIONS_SHARED_SHARED_OBJECTS_H

#include "objects/objects.h"

QW_EXTERN_C_BEGIN
/* Destroys the root session's table of shared objects; nothing for a child session or without a
 * table (stand-in in shared_objects_stub.cpp: no table is ever made). */
void QWAPI ob_SharedObjectTableDestroy(obthis* s);
QW_EXTERN_C_END

#endif
