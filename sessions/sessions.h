/* Front door of the sessions layer: the 16-byte ids, requests and request queues, the dispatch
 * loop and session threads, the process manager and session objects, and the hook rows through
 * which the layer reaches the window layer. Code outside sessions/ includes this header only.
 * Exports are undecorated __stdcall entries of qwcore. */
#ifndef QW_SESSIONS_SESSIONS_H
#define QW_SESSIONS_SESSIONS_H

#include "sessions/ids/ids.h"
#include "sessions/queue/request.h"
#include "sessions/queue/request_queue.h"
#include "sessions/dispatch/dispatch.h"
#include "sessions/process/session_object.h"
#include "sessions/process/process_mgr.h"
#include "sessions/calls/calls.h"
#include "sessions/window_hooks.h"
#include "sessions/services/context_services.h"
#include "sessions/services/service_objects.h"
#include "sessions/services/registry_utilities.h"
#include "sessions/services/xml_provider.h"
#include "sessions/shared/shared_objects.h"
#include "sessions/reflection/reflection.h"
#include "sessions/extensions/ext_session.h"

#endif
