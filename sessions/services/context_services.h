/* The process-wide context services through which a hosting server's services reach the runtime,
 * and the service contexts of sessions. Part of the sessions layer's front door. */
#ifndef QW_SESSIONS_SERVICES_CONTEXT_SERVICES_H
#define QW_SESSIONS_SERVICES_CONTEXT_SERVICES_H

#include "objects/objects.h"

/* A context service: its first operation answers the server's code. */
struct ContextService {
    virtual long __stdcall server_code() = 0;
};

/* Kinds of the five slots; kind 1 is the transaction service of a component host. */
enum CONTEXT_SERVICE_TYPE { QW_CONTEXT_TRANSACTION = 1 };

QW_EXTERN_C_BEGIN
/* The service of that kind's slot, or null (stand-in in context_services_stub.cpp: no host
 * service is ever set). */
ContextService* QWAPI QW_GetContextService(long kind);
/* A new service context (QwServiceContext, service_objects.h) without parent: 0 with it, or
 * E_OUTOFMEMORY and null. */
long QWAPI QW_CreateContext(void** context);
/* Makes the service factory the session's host context; 1, or 0 when it was not set (stand-in:
 * 0, the factories of hosting servers are not built). */
long QWAPI ob_set_session_icontext(obthis* s, OB_SERVICE_FACTORY* factory);
QW_EXTERN_C_END

#endif
