// The remote-debugging library of server components, outside this system: loaded on first use,
// its entries bound by name on first use and kept for the process until rt_zorvandebugrelease
// lets the library go. Used by the breakpoint and watchpoint operations of a session that debugs a
// server component remotely, and by the remote-debugging built-ins.
#ifndef QW_INTERPRETER_ENGINE_REMOTE_DEBUG_H
#define QW_INTERPRETER_ENGINE_REMOTE_DEBUG_H

#include "interpreter/engine/debugger.h"

namespace qw::engine {

// The library's file name and its entries, in slot order.
constexpr char kRemoteDebugLibrary[] = "qwscr90.dll";
enum RemoteEntry {
    kInitDebug,
    kSetComponents,
    kReleaseDebug,
    kSetBreakpoint,
    kUnsetBreakpoint,
    kSetWatchpoint,
    kUnsetWatchpoint,
    kRemoteEntryCount
};

using RemoteInitFn = short(QWAPI*)(obthis*, const char*, unsigned long, const char*, const char*, const char*);
using RemoteSetComponentsFn = short(QWAPI*)(obthis*, char**, char**, long, char**);
using RemoteReleaseFn = long(QWAPI*)(obthis*);
using RemoteBreakpointFn = long(QWAPI*)(obthis*, RT_STOP_RECORD*);
using RemoteSetWatchFn = long(QWAPI*)(OB_VARIABLE_INFO*, long, long);
using RemoteUnsetWatchFn = long(QWAPI*)(long);

// The bound entry, or null when the library or the entry cannot be had.
void* remote_entry(RemoteEntry entry);
// Unloads the library and forgets every bound entry.
void remote_release();

// The remote steps of the lists: 0 done, E_FAIL when the entry is missing or refused.
long remote_breakpoint(obthis* s, RT_STOP_RECORD* record, bool set);
long remote_set_watchpoint(OB_VARIABLE_INFO* descriptor, long id, long extra);
long remote_unset_watchpoint(long id);

}  // namespace qw::engine

#endif
