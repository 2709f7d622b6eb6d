// The run of an object's event script for the window layer's event files: FN_EvtRun with the
// object's window or control record found already (null for none), and the object's class handle
// where the caller has asked for it already (0: asked here). Inside the layer only.
#ifndef QW_WINDOWS_EVENTS_RUN_H
#define QW_WINDOWS_EVENTS_RUN_H

#include <windows.h>

#include "interpreter/interpreter.h"

struct CTLDATA;

namespace qw::windows {

long run_event(obthis* s, OB_RTINST* object, CTLDATA* control, WPARAM wparam, LPARAM lparam, long event_id,
               unsigned short slot, unsigned long object_class = 0);

}  // namespace qw::windows

#endif
