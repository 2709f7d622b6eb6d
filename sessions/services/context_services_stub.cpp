// Stand-ins of the context services until they land: no host sets a service, and no service
// context can be made. Replaced in place by the context services.
#include "sessions/services/context_services.h"

#include "sessions/queue/request.h"

ContextService* QWAPI QW_GetContextService(long) { return nullptr; }

long QWAPI QW_CreateContext(void** context)
{
    if (context)
        *context = nullptr;
    return OB_E_FAIL;
}
