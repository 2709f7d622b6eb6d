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

// The object's runtime class as ob_get_rtinst_class_id finds it (null when it is not known), and
// that class as a class handle (its group's id in the low half, its class id in the high). Inline:
// asked at every event.
inline OB_RUNTIME_CLASS* runtime_class_of(OB_RTINST* object)
{
    OB_RUNTIME_CLASS* cls = nullptr;
    return object && object->getClassRef(&cls) >= 0 ? cls : nullptr;
}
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
