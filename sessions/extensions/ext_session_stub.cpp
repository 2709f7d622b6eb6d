// STUB until the extension libraries land: a session has no native-extension session object
// yet, so there is nothing to destroy. The extension layer replaces this file in place.
#include "sessions/extensions/ext_session.h"

void ob_ext_session_destroy(obthis*) {}
