/* What the window layer's files share inside the layer: the runtime's module instance and the
 * process's "CTLDATA" property atom. */
#ifndef QW_WINDOWS_RECORDS_LAYER_STATE_H
#define QW_WINDOWS_RECORDS_LAYER_STATE_H

#include <windows.h>

struct OB_RTINST;
struct obthis;

namespace qw::windows {
/* qwcore's module instance (the module this code is linked into). */
HINSTANCE runtime_module();
/* The "CTLDATA" atom; 0 while no FN_Init is in force. */
ATOM control_property();
/* An object field read as a long (0 for a null value, a missing field or no object), and written
 * in place as a long value; through the instance's own field operations. */
long object_long_field(OB_RTINST* object, unsigned long field);
void set_object_long_field(OB_RTINST* object, unsigned long field, long value);
/* A text (allocated in the session's l-value sub-pool) handed to the field, or freed when the
 * field refuses it. */
void set_object_text_field(obthis* s, OB_RTINST* object, unsigned long field, char* text);
}  // namespace qw::windows

#endif
