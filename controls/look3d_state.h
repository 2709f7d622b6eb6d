/* Process-wide state of the three-dimensional look, shared by its window procedures
 * (look3d.cpp) and the check boxes and group boxes (check_buttons.cpp). Not a front door. */
#ifndef QW_CONTROLS_LOOK3D_STATE_H
#define QW_CONTROLS_LOOK3D_STATE_H

#include <windows.h>

namespace qw::controls::look3d {

// Window properties.
inline constexpr const char* kMainProcProp = "MAINPROC3D";
inline constexpr const char* kShadowProp = "SHADOW3D";
inline constexpr const char* kBorderProp = "BORDER3D";
inline constexpr const char* kWndProcProp = "WNDPROC3D";

// Control kinds (bits 4-7 of "BORDER3D") and border types (bits 0-3).
enum Kind : int {
    kKindEdit = 0x10,
    kKindListBox = 0x20,
    kKindComboBox = 0x30,
    kKindButton = 0x40,
    kKindNormal = 0x50,
    kKindComboLBox = 0x60,
};
enum Border : int {
    kBorderNone = 0,
    kBorderShadow = 1,
    kBorderBox = 2,
    kBorderResize = 3,
    kBorderNone2 = 4,
    kBorderLowered = 5,
    kBorderRaised = 6,
};

inline constexpr int kShadowThickness = 4;
inline constexpr int kCheckSize = 13;

// "SHADOW3D" values besides a region.
inline constexpr UINT_PTR kShadowNone = 0;
inline constexpr UINT_PTR kShadowRecompute = 1;

struct State {
    HBRUSH face_brush, frame_brush, highlight_brush;
    HPEN face_pen, frame_pen, highlight_pen, shadow_pen;
    int border_cx, border_cy;
};
const State& state();

/* What the look set as the properties "WNDPROC3D", "BORDER3D" and "MAINPROC3D" of a window it
 * subclassed, kept in the process beside them: the procedures read them on every message, and
 * asking the window manager for a property is a call into the window server. The properties stay
 * for other readers. A window the look did not subclass has nothing kept: its properties are
 * read. What was kept goes at the window's WM_NCDESTROY. */
enum class Kept : unsigned char { kProc = 1, kBorder = 2, kMainProc = 4 };
/* The property's value: kept, or read from the window. */
HANDLE kept_prop(HWND window, Kept which);
/* Sets the property; kept too when the look subclassed the window (`subclassed`: it does now). */
void set_kept_prop(HWND window, Kept which, HANDLE value, bool subclassed = false);
/* Removes the property and what was kept of it; its value. */
HANDLE remove_kept_prop(HWND window, Kept which);
/* Whether anything is kept of the window. */
bool has_kept_state(HWND window);

inline int border_of(HWND window) {
    return static_cast<int>(reinterpret_cast<UINT_PTR>(kept_prop(window, Kept::kBorder)));
}
inline int type_of(HWND window) { return border_of(window) & 0x0F; }
inline int kind_of(HWND window) { return border_of(window) & 0xF0; }

/* The previous procedure of a subclassed control; without one, the system class's procedure
 * (stored for the next message), or null for system_class null. */
WNDPROC previous_proc(HWND window, const char* system_class);
/* WM_NCDESTROY of a control: the previous procedure runs, then the two properties go. */
LRESULT destroy_control(HWND window, WNDPROC previous, WPARAM wparam, LPARAM lparam);

/* The shadow box (look3d.cpp). */
HRGN shadow_region(HWND parent);
void update_shadow(HWND control, bool invalidate);

/* The cached check images (check_buttons.cpp), filled by the first initialisation. */
void fill_check_images(HDC screen);

}  // namespace qw::controls::look3d

#endif
