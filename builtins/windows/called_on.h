/* What the window built-ins share inside builtins/windows: the object a built-in is called on and
 * its control record, objects of argument nodes, the unit conversions and the MDI layout of frames
 * and sheets. Inside builtins/windows only.
 *
 * Relies on the interpreter's argument interface, the window layer's records and the built-in
 * frame. */
#ifndef QW_BUILTINS_WINDOWS_CALLED_ON_H
#define QW_BUILTINS_WINDOWS_CALLED_ON_H

#include <windows.h>

#include "builtins/values/builtins.h"
#include "interpreter/interpreter.h"
#include "windows/windowlayer.h"

namespace qw::builtins {

/* The MDI frame's client is its child with this id; the sheets are the client's children. */
constexpr UINT kMdiClientId = 2000;
/* The system class code the sheet and parent queries type their window results with. */
constexpr unsigned short kWindowType = FN_CLASS_WINDOW;

/* The object named by a node: a class-typed, non-null, non-array node; else null. */
inline OB_RTINST* object_of(const OT_DATA_NODE* node)
{
    return node && !ot_node_is_null(node) && ot_type_is_class(node->type) && !ot_node_is_array(node)
               ? static_cast<OB_RTINST*>(ot_node_ptr(node))
               : nullptr;
}

/* The object a built-in is called on with dot notation, and its control record (null when it
 * has none: not open, or never a window). */
struct CalledOn {
    OB_RTINST* object = nullptr;
    CTLDATA* record = nullptr;
};
CalledOn called_on(obthis* s);

inline unsigned short class_code_of(const CTLDATA* r) { return static_cast<unsigned short>(r->class_code & 0xFFFF); }

/* Units to pixels (x and widths, y and heights) and back. */
long pixels_x(long units);
long pixels_y(long units);
long units_x(long pixels);
long units_y(long pixels);

/* The MDI frame of a frame or of one of its sheets, with its client; both null for any other
 * window. */
struct MdiFrame {
    HWND frame = nullptr;
    HWND client = nullptr;
};
MdiFrame mdi_frame_of(const CTLDATA* r);

/* A by-reference argument: its pack, null when the argument was not passed by reference. */
OT_REFPAK* next_ref_arg(obthis* s);

/* An instance made into the script variable `variable`, the target of the reference pack `pack`:
 * of the class named (made by `creator`) where `class_name` is given, else of the variable's type
 * in the pack's group (the current group where that is gone); assigned to the variable, the pack
 * told. Null when none could be made. */
OB_RTINST* make_into_variable(obthis* s, OT_REFPAK* pack, OT_DATA_NODE* variable, const char* class_name,
                              OB_RTINST* creator);

}  // namespace qw::builtins

#endif
