// The run of an object's event script for the window layer's event files: FN_EvtRun with the
// object's window or control record found already (null for none), and the object's class handle
// where the caller has asked for it already (0: asked here) and what routine execution keeps of the
// slot's routine where the caller kept it (rt_find_event; the object's class handle then given);
// and that class handle. Inside the layer only.
#ifndef QW_WINDOWS_EVENTS_RUN_H
#define QW_WINDOWS_EVENTS_RUN_H

#include <windows.h>

#include "interpreter/interpreter.h"

struct CTLDATA;

namespace qw::windows {

long run_event(obthis* s, OB_RTINST* object, CTLDATA* control, WPARAM wparam, LPARAM lparam, long event_id,
               unsigned short slot, unsigned long object_class = 0, const RT_EVENT_ROUTINE* routine = nullptr);

// The object's class as ob_get_rtinst_class_id finds it, as a class handle (its group's id in the
// low half, its class id in the high); 0 when it is not known. Inline: asked at every event.
inline unsigned long class_handle_of(OB_RTINST* object)
{
    OB_RUNTIME_CLASS* cls = nullptr;
    if (!object || object->getClassRef(&cls) < 0 || !cls)
        return 0;
    return (static_cast<unsigned long>(cls->class_id) << 16) | (cls->group ? cls->group->id : OB_NO_GROUP);
}

}  // namespace qw::windows

#endif
