/* What the window procedure and the code that opens windows share inside the window layer: the
 * fixed numbers of windows and the lookups of a window's record. Inside windows/ only. */
#ifndef QW_WINDOWS_PROCEDURE_WINDOW_RECORD_H
#define QW_WINDOWS_PROCEDURE_WINDOW_RECORD_H

#include <windows.h>

#include <stddef.h>

#include "windows/windowlayer.h"

namespace qw::windows {

/* Fixed ids: controls from 1000, the MDI client 2000, the first sheet 200. */
constexpr UINT kFirstControlId = 1000;
constexpr UINT kMdiClientId = 2000;
constexpr UINT kFirstSheetId = 200;

/* The object fields of a window the layer reads and writes. */
constexpr unsigned long kWindowVisibleField = 2;
constexpr unsigned long kWindowXField = 4, kWindowYField = 5, kWindowWidthField = 6, kWindowHeightField = 7;
constexpr unsigned long kWindowEnabledField = 8;
constexpr unsigned long kWindowTypeField = 20;
constexpr unsigned long kWindowStateField = 21;
/* A command button's cancel and default fields. */
constexpr unsigned long kButtonCancelField = 23, kButtonDefaultField = 24;

inline FN_WINDOW_REC* window_record(const CTLDATA* r) { return FN_WndRecord(r); }
inline FN_WINDOW_REC* window_record(HWND window) { return FN_WndRecord(FN_CtlFromHwnd(window)); }
inline bool is_window_record(const CTLDATA* r) { return r && (r->class_code & 0xFFFF) == FN_CLASS_WINDOW; }
/* The script kind of a window (class data word 1). */
inline long script_kind(const CTLDATA* r)
{
    return r && r->class_data ? static_cast<const long*>(r->class_data)[1] : 0;
}

/* The window's closing steps after it agreed to close (the close sequence). */
void run_close_sequence(obthis* s, HWND window);
/* What the window's WM_CREATE runs with its creation block: true when the window may live. */
bool create_window_contents(HWND window, FN_WINDOW_CREATION* block, bool sheet);
/* After WM_NCDESTROY's default processing. */
void window_destroyed(obthis* s, HWND window, CTLDATA* record);
/* A window's menu (windows/menus): the block's bar shown with its accelerators at creation, the
 * bar and records of a window whose creation failed dropped, and the records and accelerator
 * table released with the window. */
void attach_window_menu(obthis* s, HWND window, FN_WINDOW_CREATION* block, bool sheet);
void drop_window_menu(obthis* s, FN_WINDOW_CREATION* block);
void release_window_menu(obthis* s, HWND window);
/* Fires an event on every control record below the first, depth first in tree order. */
void fire_on_controls(obthis* s, CTLDATA* first, long event_id);
/* Frees a window's record that has no window (any more), with its control records. */
void free_window_record(obthis* s, CTLDATA* record);

/* MDI frames (mdi_frame.cpp): the frame's status line and bottom offset made when its contents
 * are (script kind 5 has micro help), the client and the status line laid out in the frame's
 * client area, and what a frame releases when its window has gone. */
void set_up_frame(obthis* s, HWND frame, CTLDATA* record);
void lay_out_frame(HWND frame);
void release_frame(obthis* s, FN_WINDOW_REC* wr);
/* The MDI client of a frame (its child 2000), and the frame of a frame or of a sheet. */
HWND mdi_client_of(HWND frame);
HWND frame_of(HWND frame_or_sheet);

/* Native visual user objects (user_object_proc.cpp): the native visual extension object of a
 * custom visual user object whose object has one (null for every other record), and the event it
 * maps a message at a window to (the control's own messages, and the notifications its parent
 * receives): -1 without such an object, when it faults or when it names none, so that the
 * layer's own tables answer. */
void* native_visual(const CTLDATA* r);
long native_visual_event(const CTLDATA* r, HWND window, UINT message, WPARAM wparam, LPARAM lparam);

/* Sheets (sheets.cpp): WM_MDIACTIVATE on the sheet being deactivated and on the one being
 * activated (focus remembered and restored, the menu, window menu and accelerators of the
 * activated sheet or of the frame switched in). */
void sheet_activation(obthis* s, HWND sheet, HWND deactivated, HWND activated);

}  // namespace qw::windows

#endif
