// Raising runtime errors, the interpreter's share: the checks that decide whether an error stops the
// run, is captured, or becomes the pending exception, and the normalised numbers. The texts of
// the message table, the error record with its location and the exception objects belong to the
// exception machinery, which supplies the exception object through its hook.
// Relies on the session's mode, halt flag and exception fields, and the trace-event hook.
#include "interpreter/interpreter.h"

namespace {

constexpr long kFirstFatalId = 25000;
constexpr long kRuntimeBase = 20500;
constexpr long kFatalBase = 24999;
constexpr long kErrorEvent = 3;  // sub-kind of the error record of the trace file

}  // namespace

extern "C" {

long QWAPI rt_normalize_error_id(obthis*, long message_id)
{
    return message_id >= kFirstFatalId ? message_id - kFatalBase : message_id - kRuntimeBase;
}

long QWAPI rt_error(obthis* s, long message_id)
{
    if (!s)
        return 0;
    if (s->mode == OB_MODE_SAVE_NATIVE && (s->breakpoints || s->watchpoints) && s->top_frame)
        return 0;
    const long number = (s->flags & OB_FLAG_RAW_ERRORS) ? message_id : rt_normalize_error_id(s, message_id);
    if (rt_trace_event_wanted(s, RT_TRACE_ERRORS) && rt_hooks().trace_event)
        rt_hooks().trace_event(s, RT_TRACE_ERRORS, kErrorEvent, static_cast<unsigned long>(number),
                               reinterpret_cast<unsigned long>(""));
    if (s->mode == OB_MODE_SAVE_NATIVE) {
        if (rt_hooks().terminate)
            rt_hooks().terminate(s, 1);
        return 0;
    }
    if (s->error_capture)
        return 1;
    if (s->halt)
        return 0;
    s->pending_exception =
        rt_hooks().create_error_exception ? rt_hooks().create_error_exception(s, message_id) : nullptr;
    return 1;
}

}  // extern "C"
