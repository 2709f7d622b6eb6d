/* The remote-debugging library's stand-in. The real library connects the development environment
 * to a server component; the stand-in keeps what it is told in this module's own memory, so a
 * test sees what reached it: set-up answers how many set-ups this load of the library has had
 * (a fresh load starts at 1), the component list comes back as one text
 * "package/component;...", and the breakpoint and watchpoint calls succeed and are counted. */
#include <windows.h>

#include <cstring>
#include <string>

namespace {

long g_setups;
long g_breakpoints;
long g_watchpoints;
std::string g_reply;

}  // namespace

extern "C" {

short WINAPI dbg_InitZorvanDebug(void*, const char*, unsigned long, const char*, const char*, const char*)
{
    return static_cast<short>(++g_setups);
}

short WINAPI dbg_SetComponents(void*, char** packages, char** components, long count, char** reply)
{
    g_reply.clear();
    for (long i = 0; i < count; ++i)
        g_reply += std::string(packages[i]) + "/" + components[i] + ";";
    if (reply)
        *reply = const_cast<char*>(g_reply.c_str());
    return static_cast<short>(count);
}

long WINAPI dbg_ReleaseZorvanDebug(void*) { return 1; }

long WINAPI dbg_setRemoteBreakpoint(void*, void*) { return ++g_breakpoints > 0 ? 0 : E_FAIL; }
long WINAPI dbg_unsetRemoteBreakpoint(void*, void*) { return --g_breakpoints >= 0 ? 0 : E_FAIL; }
long WINAPI dbg_setRemoteWatchpoint(void*, long, long) { return ++g_watchpoints > 0 ? 0 : E_FAIL; }
long WINAPI dbg_unsetRemoteWatchpoint(long) { return --g_watchpoints >= 0 ? 0 : E_FAIL; }

}  // extern "C"
