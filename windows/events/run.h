// The run of an object's event script for the window layer's event files: FN_EvtRun with the
// object's window or control record found already (null for none), and the object's class handle
// where the caller has asked for it already (0: asked here) and what routine execution keeps of the
// slot's routine where the caller kept it (rt_find_event; the object's class handle then given),
// also inline for the roads of an event and of a trigger; and that class handle. Inside the layer
// only.
#ifndef QW_WINDOWS_EVENTS_RUN_H
#define QW_WINDOWS_EVENTS_RUN_H

#include <windows.h>

#include "interpreter/interpreter.h"
#include "objects/instances/local/local.h"
#include "windows/events/arguments.h"
#include "windows/windowlayer.h"

struct CTLDATA;

namespace qw::windows {

long run_event(obthis* s, OB_RTINST* object, CTLDATA* control, WPARAM wparam, LPARAM lparam, long event_id,
               unsigned short slot, unsigned long object_class = 0, const RT_EVENT_ROUTINE* routine = nullptr);

// run_event, inline where an event is fired or triggered: the call's nine arguments are not passed
// on the stack at every event.
[[gnu::always_inline]] inline long run_event_inline(obthis* s, OB_RTINST* object, CTLDATA* control, WPARAM wparam,
                                                    LPARAM lparam, long event_id, unsigned short slot,
                                                    unsigned long object_class, const RT_EVENT_ROUTINE* routine)
{
    FN_RUNTIME_REC* rec = record_of(s);
    HWND saved = rec ? rec->event_window : nullptr;
    if (rec && control)
        rec->event_window = (control->class_code & 0xFFFF) == FN_CLASS_WINDOW ? control->hwnd : control->owner_window;
    if (!object)
        return 2;
    long result;
    {
        EventArguments arguments(s, control, wparam, lparam, event_id);
        result = routine ? rt_exec_event(s, object, object_class, arguments.nodes(), arguments.count(), slot, routine)
                         : rt_exec_event_of_class(s, object, object_class, arguments.nodes(), arguments.count(), slot);
        if (result == RT_RAN)
            arguments.copy_back();
    }
    if (rec) {
        // The window manager is asked once a window (each ask costs about as much as a whole event
        // of a windowless object): the frame is mostly the window just found alive.
        HWND alive = nullptr;
        if (saved && IsWindow(saved))
            rec->event_window = alive = saved;
        else if (rec->event_window && !IsWindow(rec->event_window))
            rec->event_window = rec->frame_window;
        else
            alive = rec->event_window;
        if (rec->frame_window && rec->frame_window != alive && !IsWindow(rec->frame_window))
            rec->frame_window = rec->event_window;
    }
    return result;
}

// The object's runtime class as ob_get_rtinst_class_id finds it (null when it is not known), and
// that class as a class handle (its group's id in the low half, its class id in the high). Inline:
// asked at every event.
inline OB_RUNTIME_CLASS* runtime_class_of(OB_RTINST* object) { return ob_runtime_class_inline(object); }
inline unsigned long class_handle(const OB_RUNTIME_CLASS* cls)
{
    return (static_cast<unsigned long>(cls->class_id) << 16) | (cls->group ? cls->group->id : OB_NO_GROUP);
}
// The object's class handle; 0 when its class is not known.
inline unsigned long class_handle_of(OB_RTINST* object)
{
    const OB_RUNTIME_CLASS* cls = runtime_class_of(object);
    return cls ? class_handle(cls) : 0;
}

}  // namespace qw::windows

#endif
