// Stand-in of the process-wide context services until they land: no host sets a service.
// Replaced in place by the context services.
#include "sessions/services/context_services.h"

ContextService* QWAPI QW_GetContextService(long) { return nullptr; }
