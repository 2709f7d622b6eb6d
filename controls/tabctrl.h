/* The records of the tab control "QWTabControl32_90" and what its message handling
 * (tabctrl.cpp), its layout (tab_layout.cpp) and its drawing (tab_paint.cpp) share. Internal to
 * controls/.
 *
 * Strip coordinates measure x along a tab strip from its start and y across it from its outer
 * edge; positions are 0 left, 1 top, 2 right, 3 bottom, 4 left and right, 5 top and bottom. */
#ifndef QW_CONTROLS_TABCTRL_H
#define QW_CONTROLS_TABCTRL_H

#include <windows.h>

#include "controls/controls.h"

class ThemeTab;
class ThemeSpin;

namespace qw::controls {

enum class Reason { general = 0, focus = 1, scrolling = 2, selection = 3 };

/* Hit-test bits of the scroll arrows, added to the TCHT_* flags; also the hot arrow. */
constexpr UINT kForwardArrowHit = 0x8000;
constexpr UINT kBackArrowHit = 0x4000;
constexpr int kOwnerDrawTab = 101; /* ODT_TAB */

struct TabControl;

struct TabItem {
    TabControl* control;
    BOOL backdrop_set, tab_colour_set, text_colour_set;
    BOOL disabled;
    BOOL visible;
    COLORREF backdrop, tab_colour, text_colour;
    int image;
    HBITMAP bitmap;
    RECT rect;
    int image_length, image_depth, text_length, text_depth, tab_length, tab_depth;
    char* text;
    char* tip;
    int row;
    LPARAM value;
};

struct TabControl {
    HWND window;
    DWORD flags;
    int position;
    COLORREF background, tab_colour, text_colour;
    HFONT font;
    LOGFONTA normal_font, selected_font;
    BOOL redraw;
    int count;
    int selection;
    int focus;
    int rows;
    int selected_row;
    int item_extra;
    BOOL fixed_size_set;
    int fixed_width, fixed_height;
    int padding_along, padding_across;
    RECT margins;
    RECT client;
    BOOL arrows_shown;
    int first_visible;
    RECT forward_arrow, back_arrow;
    HBITMAP arrows[4];  // forward, forward pressed, back, back pressed
    BOOL forward_held, back_held;
    BOOL arrow_pressed;
    UINT_PTR timer;
    BOOL skip_tick;
    TabItem** items;
    int capacity;
    QWImageList image_list;
    HWND tooltip;
    BOOL themes_allowed;
    ThemeTab* tab_theme;    // while themed drawing is in effect
    ThemeSpin* arrow_theme; // made while the arrows are shown
    int theme_part, theme_state;
    int hot_tab;
    BOOL leave_tracking;
    UINT hot_arrow;
};

inline TabControl* record_of(HWND window) { return reinterpret_cast<TabControl*>(GetWindowLongPtrA(window, 0)); }
inline bool vertical_strip(int position) { return position == 0 || position == 2 || position == 4; }
/* Content runs vertically on a vertical strip, or on a horizontal one with QWTCS_PERPENDICULAR. */
inline bool vertical_content(const TabControl& c)
{
    return vertical_strip(c.position) != ((c.flags & QWTCS_PERPENDICULAR) != 0);
}
inline int control_id(const TabControl& c) { return static_cast<SHORT>(GetWindowLongA(c.window, GWL_ID)); }

/* ---- tabctrl.cpp ---- */
/* Makes the arrow theme helper when themes are allowed and there is none, and drops it again
 * when themed drawing is not in effect. */
void ensure_arrow_theme(TabControl& c);

/* ---- tab_layout.cpp ---- */
/* Measures and places every tab, the arrows and the margins, and invalidates what the reason
 * says; nothing while redraw is off. */
void layout(TabControl& c, Reason reason);
void invalidate_strips(const TabControl& c, Reason reason);
void remove_tools(const TabControl& c);
/* The tab under a client point (-1 for none) with the TCHT_* and arrow bits. */
int hit_test(const TabControl& c, POINT point, UINT* flags);
/* A tab's side: near (left or top) for positions 4 and 5 up to the selection. */
bool near_side(const TabControl& c, int index);
/* The places of a tab's image and text block (empty when absent), unshifted. */
void content_rects(const TabControl& c, int index, RECT* image, RECT* text);

/* ---- tab_paint.cpp ---- */
void paint(TabControl& c);
/* The theme part and state of a tab (TABP_* and TIS_*), from its place, selection, hot and focus
 * state; kept in the record while the tab is drawn. */
void tab_theme_part(const TabControl& c, int index, bool selected, bool focused, int* part, int* state);
/* How a themed tab of another side is made from a top tab: the size of the memory bitmap the
 * theme draws into, the world transform that turns it, and where the turned copy goes, for the
 * fill rectangle F. */
struct TurnedShape {
    SIZE drawn;      // the bitmap the theme draws the top tab into
    XFORM turn;      // from the drawn bitmap into the turned one
    SIZE turned;     // the turned bitmap
    POINT target;    // the turned bitmap's place in the control
    RECT top;        // where the theme draws the top tab (in the drawn bitmap, or directly)
};
/* 0 left, 1 top, 2 right, 3 bottom; the top shape is drawn directly into rect `top`. */
TurnedShape turned_shape(int shape, const RECT& fill);
/* The light and dark colours of a tab colour, as the device shows them. */
COLORREF light_colour(HDC dc, COLORREF colour);
COLORREF dark_colour(HDC dc, COLORREF colour);

}  // namespace qw::controls

#endif
