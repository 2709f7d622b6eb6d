/* The themed drawing service of one grid window: a theme helper (controls/theme/theme.h) that
 * keeps the themes of the classes "Button", "Combobox" and "Edit" open for its window and draws
 * the parts the grid uses (push, radio and check buttons, drop-down buttons, group frames, edit
 * fields). The screen renderer holds one while themed drawing is in force; the object drawing
 * asks it to draw. Each drawing operation attaches the wanted theme, draws and detaches it again,
 * so the helper's own handle is 0 between calls. */
#ifndef QW_GRID_VIEW_PAINT_DRAW_SERVICE_H
#define QW_GRID_VIEW_PAINT_DRAW_SERVICE_H

#include <windows.h>
#include <stdint.h>

#include "controls/theme/theme.h"

/* The visual-styles library's part numbers the service draws. */
enum RF_THEME_PART {
    RF_PART_PUSH_BUTTON = 1,
    RF_PART_RADIO_BUTTON = 2,
    RF_PART_CHECK_BOX = 3,
    RF_PART_GROUP_BOX = 4,
    RF_PART_DROP_DOWN_BUTTON = 1,
    RF_PART_EDIT_TEXT = 1,
};

/* What the service's users keep between calls (the item they last drew and where). */
struct RF_DRAW_TRACKING {
    int32_t row;     /* -1: none */
    int32_t object;  /* 0 */
    int16_t column;  /* -1 */
    RECT rect;       /* empty */
    int32_t part;    /* the hot part: the radio entry under the mouse, -1 none (0 at first) */
};

class CRFCTRL_DrawService : public QWXPThemeHelp {
public:
    explicit CRFCTRL_DrawService(HWND window);
    ~CRFCTRL_DrawService() override;

    /* WM_THEMECHANGED: the three themes are opened again and the whole window is invalidated
     * with erasing; other messages are ignored. */
    void OnThemeMessage(UINT message, WPARAM wparam, LPARAM lparam);

    /* All three themes are open (a renderer attaches only such a service). */
    bool complete() const { return button_ && combobox_ && edit_; }
    HWND window() const { return window_; }
    HTHEME buttonTheme() const { return button_; }
    HTHEME comboboxTheme() const { return combobox_; }
    HTHEME editTheme() const { return edit_; }

    /* Each answers the theme handle it used. They are virtual so that a service can be watched
     * (the tests record what is drawn through them). */
    virtual HTHEME DrawPushButton(HDC dc, int state, const RECT* rect);
    virtual HTHEME GetPushButtonContentRect(HDC dc, int state, const RECT* rect, RECT* content);
    virtual HTHEME GetRadioButtonSize(HDC dc, int state, SIZE* size);
    virtual HTHEME DrawRadioButton(HDC dc, int state, const RECT* rect);
    virtual HTHEME GetCheckBoxSize(HDC dc, int state, SIZE* size);
    virtual HTHEME DrawCheckBox(HDC dc, int state, const RECT* rect);
    virtual HTHEME DrawDropDownButton(HDC dc, int state, const RECT* rect);
    virtual HTHEME DrawGroupFrame(HDC dc, int state, const RECT* rect);
    virtual HTHEME GetEditContentRect(HDC dc, int state, const RECT* rect, RECT* content);
    virtual HTHEME DrawEditBackground(HDC dc, int state, const RECT* rect);
    virtual HTHEME DrawEditText(HDC dc, int state, LPCWSTR text, int length, DWORD flags, const RECT* rect);

    RF_DRAW_TRACKING tracking;

private:
    void openThemes();
    void closeThemes();
    /* Attaches the handle, draws with the part, detaches it again. */
    HTHEME background(HTHEME theme, HDC dc, int part, int state, const RECT* rect);

    HWND window_;
    HTHEME button_ = nullptr;
    HTHEME combobox_ = nullptr;
    HTHEME edit_ = nullptr;
};

/* Makes the service of a window when themed drawing is in force (the system's visual style
 * active, the program themed with a manifest) and all three themes open; else null. */
CRFCTRL_DrawService* rfDrawServiceNew(HWND window);

#endif
