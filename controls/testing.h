/* Internal switches of the custom controls for in-process tests (not exported, not used by the
 * runtime itself). Tests link the controls' static library and register the classes with their
 * own instance. */
#ifndef QW_CONTROLS_TESTING_H
#define QW_CONTROLS_TESTING_H

#include <windows.h>

#include <vector>

#include "controls/controls.h"
#include "controls/painter_pages.h" /* the painter pages' previews */

namespace qw::controls {

/* Forces the platform's own image list and control classes: the common-controls library is not
 * bound and no system class is copied. Set it before QWC_RegisterAllClasses; to switch, destroy
 * every image list, unregister, flip, register again. */
void force_own_implementations(bool force);

/* Forgets the font substitution table, so that the next font builds it again from the settings
 * file. */
void reset_font_substitution();

/* The number of the platform's own image lists alive. */
int live_own_image_lists();

/* Whether the tab control may draw with themes on this system version (NT 5.1 or later). */
bool tab_themes_allowed(DWORD platform, DWORD major, DWORD minor);
/* A tab control's paddings: x along the strip, y across it. */
POINT tab_padding(HWND window);
/* A tab control's theme state: its two theme helpers, the hot tab and arrow, whether leaving is
 * tracked, and the theme part and state of the tab drawn last. */
struct TabThemeView {
    bool tab_theme, arrow_theme;
    int hot_tab;
    UINT hot_arrow;
    bool leave_tracking;
    int part, state;
};
TabThemeView tab_theme_view(HWND window);
/* The theme part and state a tab control would draw a tab in (false for no such tab). */
bool tab_theme_part_of(HWND window, int index, bool selected, bool focused, int* part, int* state);
/* How a themed tab of shape 0 (left), 2 (right) or 3 (bottom) is turned from a top tab, for the
 * fill rectangle: the drawn and turned bitmap sizes, the transform and the copy's place. */
void tab_turned_shape(int shape, const RECT& fill, SIZE* drawn, XFORM* turn, SIZE* turned, POINT* target);
/* The light and dark colours a tab control draws a disabled tab's content in, for a tab colour. */
COLORREF tab_light_colour(HDC dc, COLORREF colour);
COLORREF tab_dark_colour(HDC dc, COLORREF colour);

/* The letter a colour button writes over its swatch for a stored colour value (0 for none). */
char toolbar_colour_letter(unsigned long colour);

/* The items of a toolbar group in their order (empty for no such group). */
std::vector<ToolItem*> toolbar_group_items(ToolBar* set, int group);

}  // namespace qw::controls

#endif
