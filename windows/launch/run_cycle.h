/* What the launch files share: the run cycle's helpers. Inside windows/ only. */
#ifndef QW_WINDOWS_LAUNCH_RUN_CYCLE_H
#define QW_WINDOWS_LAUNCH_RUN_CYCLE_H

#include "windows/windowlayer.h"

namespace qw::windows {

/* A fresh handler (stop flag for WM_USER), or null without memory. */
FN_DISPATCH_HANDLER* new_dispatch_handler(long stop_on_user);
/* One nested loop with a handler of its own; the plug-in's loop stops on WM_USER. */
long run_nested_loop(obthis* s, long stop_on_user);
/* The open, loop or drain, restart cycle of a run; the result of the last FN_AppOpen. */
long run_application_cycle(obthis* s, unsigned long class_handle);
/* A session-owned copy of a text ("" for null), or null without memory. */
char* copy_text(obthis* s, const char* text);
/* Handles whose high half is 0xC000 stand for failure. */
inline bool is_failed_class_handle(unsigned long handle) { return (handle >> 16) == 0xC000; }
inline unsigned long failed_class_handle() { return 0xC000ul << 16; }

}  // namespace qw::windows

#endif
