/* What the window layer's files share inside the layer: the runtime's module instance and the
 * process's "CTLDATA" property atom. */
#ifndef QW_WINDOWS_RECORDS_LAYER_STATE_H
#define QW_WINDOWS_RECORDS_LAYER_STATE_H

#include <windows.h>

struct CTLDATA;
struct OB_RTINST;
struct obthis;

namespace qw::windows {
/* qwcore's module instance (the module this code is linked into). */
HINSTANCE runtime_module();
/* The "CTLDATA" atom; 0 while no FN_Init is in force. */
ATOM control_property();
/* A control record kept as its window's "CTLDATA" property. The layer attaches and detaches
 * records only through these, which keep the process's index of window -> record beside the
 * property: FN_CtlFromHwnd reads the index, where asking the window manager for a property is a
 * call into the window server on every event's road. A record that goes (its release from the
 * active objects, its free) is forgotten under every window. */
void attach_control_record(HWND window, CTLDATA* record);
void detach_control_record(HWND window);
void forget_control_record(const CTLDATA* record);
/* FN_CtlFromHwnd; `alive` for a caller that runs in the window's own procedure for a message to it
 * (a window lives until its WM_NCDESTROY returns), where the window manager is not asked again. */
CTLDATA* window_control_record(HWND window, bool alive);
/* An object field read as a long (0 for a null value, a missing field or no object), and written
 * in place as a long value; a local object's node straight from its fields, any other instance's
 * through its own field operations. The second writer fills the field and the one after it (the
 * Message object's word and long parameters). */
long object_long_field(OB_RTINST* object, unsigned long field);
void set_object_long_field(OB_RTINST* object, unsigned long field, long value);
void set_object_long_fields(OB_RTINST* object, unsigned long first, long value, long next);
/* A text (allocated in the session's l-value sub-pool) handed to the field, or freed when the
 * field refuses it. */
void set_object_text_field(obthis* s, OB_RTINST* object, unsigned long field, char* text);
/* The micro-help bar's font (8 points of the bar's face at the screen's resolution) and, when
 * asked, the bar's height in pixels (the font's text height plus 5). */
HFONT create_help_bar_font(int* bar_height);
}  // namespace qw::windows

#endif
