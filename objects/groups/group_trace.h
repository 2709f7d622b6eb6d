/* Tracing of the group layer: a line at a level of the session's channel, formatted only when the
 * level is enabled. Relies on the session record and the foundation's trace channel. */
#ifndef QW_OBJECTS_GROUPS_GROUP_TRACE_H
#define QW_OBJECTS_GROUPS_GROUP_TRACE_H

#include "objects/session/session.h"

/* Trace lines that more than one path of the group layer writes, written once. */
namespace qw::groups {
inline constexpr char kTraceLibrary[] = "Library: %s\n";
inline constexpr char kTraceEntry[] = "Entry: %s\n";
inline constexpr char kTraceLibraryOpenFailed[] = "Failure opening library %s\n";
inline constexpr char kTraceEntryOpenFailed[] = "Failure opening library entry for read\n";
inline constexpr char kTracePreReadFailed[] = "Failure on pre-read of opened library entry\n";
inline constexpr char kTraceLibraryAdded[] = "Library Added (0x%08x) %s\n";
}  // namespace qw::groups

#define OB_GTRACE(s, level, ...)                                                                                  \
    do {                                                                                                          \
        if ((s) && sh_dbg_wanted((s)->trace) && sh_dbg_query((s)->trace, (level)))                                 \
            _sh_dbg_out((level), __VA_ARGS__);                                                                    \
    } while (0)

#endif
