/* Visual-style part wrappers: one class of the visual-styles library drawn for one window, so the
 * platform's own buttons, spin buttons and tabs look like the system's themed controls. Each is a
 * theme helper (controls/theme/theme.h) that keeps its window, the part it drew last and, for
 * spins, the two button rectangles. Users: the tab control and the edit mask's spin button. */
#ifndef QW_CONTROLS_THEME_PARTS_H
#define QW_CONTROLS_THEME_PARTS_H

#include <windows.h>

#include "controls/theme/theme.h"

class ThemePart : public QWXPThemeHelp {
public:
    ThemePart(HWND window, const wchar_t* theme_class, int part);
    ~ThemePart() override;
    /* WM_THEMECHANGED (0x31A): the theme data is opened again and the window repainted. */
    virtual void OnMessage(UINT message);
    /* Draws the current part in the state (the parent's background first where the part is partly
     * transparent); answers the draw's result (E_FAIL without the library). */
    virtual HRESULT Draw(HDC dc, int state, const RECT* rect);
    /* The themed content rectangle of the current part and state, one pixel smaller each side. */
    virtual HRESULT ContentRect(HDC dc, int state, const RECT* rect, RECT* result);

    HWND window() const { return window_; }
    int part = 0;
    bool owned = false;  // made by the constructor function, freed by ThemePart_Destroy

protected:
    HWND window_;
    const wchar_t* theme_class_;
};

class ThemeButton : public ThemePart {
public:
    explicit ThemeButton(HWND window) : ThemePart(window, L"Button", 1) {}
    /* The button draws into its window's client rectangle, clipped to the given one. */
    HRESULT Draw(HDC dc, int state, const RECT* rect) override;
    /* The mouse is over the button: its owner draws it hot. */
    bool hot = false;
};

class ThemeSpin : public ThemePart {
public:
    explicit ThemeSpin(HWND window) : ThemePart(window, L"Spin", 0) {}
    RECT upper{}, lower{};
};

class ThemeTab : public ThemePart {
public:
    explicit ThemeTab(HWND window) : ThemePart(window, L"Tab", 0) {}
};

QW_EXTERN_C_BEGIN
/* Each constructor builds its wrapper in the given memory (at least the class's size), or in a
 * block of its own when the memory is null. ThemePart_Destroy closes the theme data and frees a
 * block of its own. */
ThemeButton* QWAPI ThemeButton_Construct(void* memory, HWND window);
ThemeSpin* QWAPI ThemeSpin_Construct(void* memory, HWND window);
ThemeTab* QWAPI ThemeTab_Construct(void* memory, HWND window);
void QWAPI ThemePart_Destroy(ThemePart* part);
/* The upper button ends at (top + bottom + 1) / 2; the lower starts there and ends at twice that
 * less the top, but not past the given bottom. */
void QWAPI ThemeSpin_SplitRect(ThemeSpin* spin, const RECT* rect);
/* Spin parts 1 (up), 2 (down), 3 (right) and 4 (left); up and down default to the stored
 * rectangles when rect is null. */
HRESULT QWAPI ThemeSpin_DrawUp(ThemeSpin* spin, HDC dc, int state, const RECT* rect);
HRESULT QWAPI ThemeSpin_DrawDown(ThemeSpin* spin, HDC dc, int state, const RECT* rect);
HRESULT QWAPI ThemeSpin_DrawUpHorz(ThemeSpin* spin, HDC dc, int state, const RECT* rect);
HRESULT QWAPI ThemeSpin_DrawDownHorz(ThemeSpin* spin, HDC dc, int state, const RECT* rect);
HRESULT QWAPI ThemeTab_DrawPart(ThemeTab* tab, HDC dc, int part, int state, const RECT* rect);
/* Tab part 10 (body), then part 9 (pane), both in state 0. */
HRESULT QWAPI ThemeTab_DrawBodyAndPane(ThemeTab* tab, HDC dc, const RECT* rect);
QW_EXTERN_C_END

#endif
