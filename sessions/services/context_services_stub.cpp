// Stand-ins of the process-wide context services until they land: no host sets a service, and no
// service factory becomes a session's host context. Replaced in place by the context services.
#include "sessions/services/context_services.h"

ContextService* QWAPI QW_GetContextService(long) { return nullptr; }

long QWAPI ob_set_session_icontext(obthis*, OB_SERVICE_FACTORY*) { return 0; }
