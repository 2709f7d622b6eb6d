/* The in-process call factory of a session object, through which other sessions of the process
 * call routines of its objects. The session object makes one with itself and answers it for
 * IID_OB_INPROC_CALL_FACTORY. */
#ifndef QW_SESSIONS_CALLS_INPROC_CALL_FACTORY_H
#define QW_SESSIONS_CALLS_INPROC_CALL_FACTORY_H

#include <unknwn.h>

struct OB_SESSION_OBJECT;

/* A COM-style object; QueryInterface, AddRef and Release stand in its first three slots. */
struct OB_INPROC_CALL_FACTORY : IUnknown {};

/* A new factory for the session object with one reference, or null when none can be made. */
OB_INPROC_CALL_FACTORY* ob_inproc_call_factory_create(OB_SESSION_OBJECT* owner);

#endif
