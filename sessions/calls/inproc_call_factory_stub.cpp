// STUB until calls between sessions land: no factory is made, so a session object's slot stays
// null and QueryInterface for the factory's id answers E_NOINTERFACE. The call layer replaces
// this file in place.
#include "sessions/calls/inproc_call_factory.h"

OB_INPROC_CALL_FACTORY* ob_inproc_call_factory_create(OB_SESSION_OBJECT*) { return nullptr; }
