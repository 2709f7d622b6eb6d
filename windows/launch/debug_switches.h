/* The debug switches of an executable's command line. Inside windows/ (and its tests) only. */
#ifndef QW_WINDOWS_LAUNCH_DEBUG_SWITCHES_H
#define QW_WINDOWS_LAUNCH_DEBUG_SWITCHES_H

#include <string>

#include "foundation/foundation.h"

struct EXECUTABLE_RUN_ARGS;

namespace qw::windows {

/* The levels traced when a switch names none (or 0): routine calls and failures of generated code. */
inline constexpr int kDefaultTraceLevels[2] = {30, 31};

struct DebugSwitches {
    bool on = false;
    int level = 0; /* 0: the default levels */
};

/* "/QWDEBUG" or "-QWDEBUG" in any letter case stops the scan; "/DEBUG=n" or "-DEBUG=n" sets the
 * level and the scan goes on. */
DebugSwitches parse_debug_switches(const char* command_line);
/* The module's path with its extension replaced by "dbg" (added when it has none). */
std::string trace_file_for(const char* module_path);
/* Sets the channel up from the switches (on: the trace file, the levels, no line header; off:
 * "nul") and turns it on. */
void apply_debug_switches(sh_dbg_channel* channel, const char* command_line, const char* module_path);

/* FN_RunExecutableEx for the module file given (the launcher's own path there). */
int run_executable(const ::EXECUTABLE_RUN_ARGS& args, const char* module_path);

}  // namespace qw::windows

#endif
