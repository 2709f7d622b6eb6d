/* The native-extension side of a session that closing an owned session object ends. */
#ifndef QW_SESSIONS_EXTENSIONS_EXT_SESSION_H
#define QW_SESSIONS_EXTENSIONS_EXT_SESSION_H

#include "objects/objects.h"

/* Destroys the session's native-extension session object. */
void ob_ext_session_destroy(obthis* s);

#endif
