// Firing an event of an object: the event window saved and restored around the script, and the
// routine run through the interpreter. Events without arguments (event id -1) are what the run
// cycle needs (the application's open, idle and close slots); the argument patterns of the system
// events join the same code.
// Relies on the interpreter's routine execution and the class layer's vtable lookup.
#include "windows/windowlayer.h"

#include "interpreter/interpreter.h"

using namespace qw::windows;

extern "C" {

long QWAPI FN_EvtRun(obthis* s, OB_RTINST* object, WPARAM, LPARAM, long event_id, unsigned short slot)
{
    FN_RUNTIME_REC* rec = record_of(s);
    CTLDATA* control = FN_CtlFromObInst(s, object);
    HWND saved = rec ? rec->event_window : nullptr;
    if (rec && control)
        rec->event_window = (control->class_code & 0xFFFF) == FN_CLASS_WINDOW ? control->hwnd : control->owner_window;
    if (!object)
        return 2;
    // Only events without arguments are built so far: any other id runs without them too.
    (void)event_id;
    const long result = rtRoutineExec(s, 0, object, 0, 0, nullptr, 0, slot, 1, 0);
    if (rec) {
        if (saved && IsWindow(saved))
            rec->event_window = saved;
        else if (rec->event_window && !IsWindow(rec->event_window))
            rec->event_window = rec->frame_window;
        if (rec->frame_window && !IsWindow(rec->frame_window))
            rec->frame_window = rec->event_window;
    }
    return result;
}

long QWAPI FN_EvtFireSlot(obthis* s, OB_RTINST* object, unsigned short slot)
{
    FN_RUNTIME_REC* rec = record_of(s);
    if (!s || !object || (rec && rec->suspended))
        return 2;
    unsigned short group_id = OB_NO_GROUP, class_id = OB_NO_CLASS;
    if (ob_get_rtinst_class_id(s, object, &group_id, &class_id)) {
        const unsigned long handle = (static_cast<unsigned long>(class_id) << 16) | group_id;
        if (ob_get_routid_from_vtable_id(s, handle, slot) == OB_NO_INDEX)
            return 1;
    }
    return FN_EvtRun(s, object, 0, 0, -1, slot) == 0 ? 0 : 1;
}

}  // extern "C"
