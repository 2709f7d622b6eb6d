/* Tracing of the group layer: a line at a level of the session's channel, formatted only when the
 * level is enabled. Relies on the session record and the foundation's trace channel. */
#ifndef QW_OBJECTS_GROUPS_GROUP_TRACE_H
#define QW_OBJECTS_GROUPS_GROUP_TRACE_H

#include "objects/session/session.h"

#define OB_GTRACE(s, level, ...)                                          \
    do {                                                                  \
        if ((s) && (s)->trace && sh_dbg_query((s)->trace, (level)))       \
            _sh_dbg_out((level), __VA_ARGS__);                            \
    } while (0)

#endif
