/* The native-extension side of a session: its extension session object, made on first need and
 * destroyed with the session, and the collector's marking of what native code holds. */
#ifndef QW_SESSIONS_EXTENSIONS_EXT_SESSION_H
#define QW_SESSIONS_EXTENSIONS_EXT_SESSION_H

#include "objects/objects.h"
#include "sessions/extensions/extensions.h"

QW_EXTERN_C_BEGIN
/* The session's extension session object, created on the first call; null without memory. */
IQW_ExtSession* QWAPI ob_get_ext_session(obthis* s);
/* An argument list over the caller's nodes (values incoming), or with `count` null nodes of its
 * own when nodes is null; destroyed through its slot 3 with flag 1. */
OB_EXT_ARGLIST* QWAPI ob_ext_arglist_create(obthis* s, long count, struct OT_DATA_NODE* nodes);
/* Marks everything native code holds through the session (frames, references, values). */
void QWAPI ob_ext_mark_references(obthis* s);
QW_EXTERN_C_END

/* Destroys the session's native-extension session object. */
void ob_ext_session_destroy(obthis* s);

#endif
