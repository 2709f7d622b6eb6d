/* Front door of distributed objects and the application-server integration (remote/): what the
 * rest of qwcore and the grid engine call. Every entry is an undecorated __stdcall function of
 * qwcore. */
#ifndef QW_REMOTE_REMOTE_H
#define QW_REMOTE_REMOTE_H

#include "foundation/qwapi.h"
#include "remote/smi.h"

struct obthis;
struct OB_RTINST;
struct OB_SESSION_OBJECT;
struct OB_SESSION_LINK;

QW_EXTERN_C_BEGIN

/* Tells the session's pending result-set return value that results follow (only its first call
 * does anything). A session without one is left alone. */
void QWAPI obZorResultsetNotify(obthis* session);

QW_EXTERN_C_END

/* A proxy in the session of the session object for the object that the instance id names in the
 * link's peer (the id of its instance handle there); it holds one reference of that handle, which
 * its end gives back. Null when the class is not found in the session. The shared objects' row. */
OB_RTINST* ob_remote_session_proxy(OB_SESSION_OBJECT* caller, OB_SESSION_LINK* link, long instance_id,
                                         const char* class_name);

#endif
