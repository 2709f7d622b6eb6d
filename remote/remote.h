/* Front door of distributed objects and the application-server integration (remote/): what the
 * rest of qwcore and the grid engine call. Every entry is an undecorated __stdcall function of
 * qwcore. */
#ifndef QW_REMOTE_REMOTE_H
#define QW_REMOTE_REMOTE_H

#include "foundation/qwapi.h"

struct obthis;

QW_EXTERN_C_BEGIN

/* Tells the session's pending result-set return value that results follow (only its first call
 * does anything). A session without one is left alone. */
void QWAPI obZorResultsetNotify(obthis* session);

QW_EXTERN_C_END

#endif
