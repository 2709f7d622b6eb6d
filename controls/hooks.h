/* The calls of the custom controls up a floor, as hook rows filled in qwcore's wiring file (a
 * front door of controls/ for the wiring file). */
#ifndef QW_CONTROLS_HOOKS_H
#define QW_CONTROLS_HOOKS_H

#include <windows.h>
#include <unknwn.h>

#include "controls/controls.h"
#include "foundation/hook_table.h"
#include "foundation/qwapi.h"

/* get_printer_info (the built-ins' PRP_GetPrinterInfo): driver, device and port of the current
 * printer into buffers of 300 characters; 1 when all three exist. Optional: without it there is
 * no printer device context and the font lists hold screen fonts only. */
/* The toolbars' rows into the window layer:
 * - control_record (FN_CtlFromHwnd): the control record of a frame, or null. Optional: without it
 *   every toolbar set has no session (clicks post commands, no script field is touched).
 * - color_resolve (FN_ColorResolve): the Windows colour of a stored colour value. Optional: without
 *   it the low 24 bits are the colour, a system colour index (0x8000000) and the four named flags
 *   resolve through GetSysColor.
 * - fire_event_hwnd (FN_EvtFireHwnd): a system event on the window's object (499 qwm_size of a
 *   script frame). Optional: without it no event is fired.
 * - bitmap_id, bitmap_name (FN_ResGetBitmapID, FN_ResGetBitmapName): the stock pictures by name
 *   (0xFFFF for none) and by index (null past the last). Optional: without them the menu painter
 *   has no stock pictures.
 * - window_toolbar: the toolbar set in a window's record (for a sheet, its frame's), with the
 *   window's procedure kind (4 an MDI frame) in *kind, or null. Optional: without it no window
 *   has bars.
 * - convert_units (FN_ConvertUnits): pixels from logical units (kinds 3 across, 4 down).
 *   Optional: without it the values are taken as pixels.
 * - client_object (the window layer's object of a client window, as an IUnknown with one added
 *   reference, or null). Optional: without it the client is sized plainly.
 * - window_groups: the window's own table of 16 toolbar group ids by bar index (0 none), or null.
 *   Optional: without it no bars are built from the window's menus.
 * - menu_item (a menu item record of QW_TOOLBAR_MENU's array): its object, command id, pop-up and kind
 *   into *out; 0 for no record. menu_item_of_object (FN_ActMenuFindByInst): the session's menu
 *   item record of a menu item object, or null. Optional: without them no bar is built from or
 *   kept in step with a menu.
 * - window_object, application_object, message_object: the object of a window, the running
 *   application object and the Message object, or null. Optional: without them no field of these
 *   objects is read or written.
 * - int_field, ptr_field, set_int_field, set_long_field (the objects' field interface): script
 *   fields of the menu item, window, application and Message objects by field index. Optional:
 *   without them the fields read 0 and null and writes are dropped. set_text_field stores a copy
 *   of a text into a string field, set_object_field an object (or null) into an object field.
 * - picture_3d, picture_from_icon (FN_ResCreateBitmap3D, FN_ResCreateBitmapFromIcon): the
 *   session's shared, counted bitmap of a picture name (stock or file) or of an icon of that
 *   name, or null; picture_release (FN_ResRelease) gives one back; picture_transparency
 *   (FN_ResFind with the 3D flag): the transparent colour recorded with a shared picture of that
 *   name (0x20000000 plus an RGB colour), or 0. Optional: without them items built from menus
 *   take the pictures of their command ids.
 * - system_class (ob_get_obinst_system_class): the system class of an object. Optional: without
 *   it no menu item is a cascading one.
 * - insert_instance_ref, clear_instance_ref (ob_insert_inst_ref_dbg, ob_clear_instance_ref): a
 *   counted reference to an object held in a slot of ours, entered under a source name, and its
 *   removal. Optional: without them the slot holds the object uncounted.
 * - status_window: the status line of a frame, or null. Optional: without it nothing is raised.
 * - private_session, end_private_session: the menu painter's own session with its window-layer
 *   record (made for embedding with the given instance), and its end. Optional: without them the
 *   painter's set has no session of its own. */
#define CONTROLS_HOOKS_TABLE(X) \
    X(optional, int, get_printer_info, (char* driver, char* device, char* port)) \
    X(optional, void*, control_record, (HWND window)) \
    X(optional, COLORREF, color_resolve, (unsigned long colour)) \
    X(optional, long, fire_event_hwnd, (HWND window, WPARAM wparam, LPARAM lparam, long event_id)) \
    X(optional, unsigned short, bitmap_id, (const char* name)) \
    X(optional, const char*, bitmap_name, (long index)) \
    X(optional, void*, window_toolbar, (HWND window, long* kind)) \
    X(optional, long, convert_units, (long value, long kind)) \
    X(optional, IUnknown*, client_object, (HWND client)) \
    X(optional, short*, window_groups, (HWND window)) \
    X(optional, int, menu_item, (void* record, QW_TOOLBAR_MENU_ITEM* out)) \
    X(optional, void*, menu_item_of_object, (obthis* session, void* object)) \
    X(optional, long, int_field, (obthis* session, void* object, unsigned long index)) \
    X(optional, void*, ptr_field, (obthis* session, void* object, unsigned long index)) \
    X(optional, void, set_int_field, (obthis* session, void* object, unsigned long index, long value)) \
    X(optional, void, set_long_field, (obthis* session, void* object, unsigned long index, long value)) \
    X(optional, void*, window_object, (HWND window)) \
    X(optional, void*, application_object, (obthis* session)) \
    X(optional, void*, message_object, (obthis* session)) \
    X(optional, void, set_text_field, (obthis* session, void* object, unsigned long index, const char* text)) \
    X(optional, void, set_object_field, (obthis* session, void* object, unsigned long index, void* value)) \
    X(optional, HBITMAP, picture_3d, (obthis* session, HWND window, const char* name)) \
    X(optional, HBITMAP, picture_from_icon, (obthis* session, HWND window, const char* name)) \
    X(optional, long, picture_release, (obthis* session, HANDLE picture)) \
    X(optional, unsigned long, picture_transparency, (obthis* session, HWND window, const char* name)) \
    X(optional, unsigned short, system_class, (obthis* session, void* object)) \
    X(optional, void, insert_instance_ref, (obthis* session, void* object, void** slot, const char* source)) \
    X(optional, void, clear_instance_ref, (obthis* session, void** slot)) \
    X(optional, HWND, status_window, (HWND frame)) \
    X(optional, obthis*, private_session, (HINSTANCE instance)) \
    X(optional, void, end_private_session, (obthis* session))
QW_HOOK_ROWS(CONTROLS_HOOKS, CONTROLS_HOOKS_TABLE)

void controls_install_hooks(const CONTROLS_HOOKS& rows);
/* The rows now in force (tests stand in for an owner with exchange). */
qw::foundation::HookTable<CONTROLS_HOOKS>& controls_hooks();

#endif
