/* The themed drawing service of a grid window (draw_service.h) and the grid's themed-drawing
 * test. Relies on the shared theme helper only. */
#include "grid/view/paint/draw_service.h"

#include <initializer_list>
#include <new>

#include "grid/view/view.h"

namespace {
constexpr int kDirectZoom = 100;
constexpr int kTrueSize = 1; /* TS_TRUE */
} // namespace

int rfThemeActive() { return QWXPThemeHelp::IsThemed(); }

// An object can come out of here with some themes missing, because nothing reports a failed open.
// The caller has to ask complete() before using it, as rfDrawServiceNew does.
CRFCTRL_DrawService::CRFCTRL_DrawService(HWND window)
    : QWXPThemeHelp(), tracking{-1, 0, -1, {0, 0, 0, 0}, 0}, window_(window)
{
    openThemes();
}

CRFCTRL_DrawService::~CRFCTRL_DrawService() { closeThemes(); }

void CRFCTRL_DrawService::openThemes()
{
    // The two arrays run in step, so index 1 pairs combobox_ with "Combobox". Each pass moves the
    // opened handle out of the helper, leaving it empty for the next class.
    HTHEME* handles[] = {&button_, &combobox_, &edit_};
    const wchar_t* classes[] = {L"Button", L"Combobox", L"Edit"};
    for (int i = 0; i < 3; ++i) {
        OpenTheme(window_, classes[i]);
        *handles[i] = DetachTheme(); /* 0 when opening failed */
    }
}

void CRFCTRL_DrawService::closeThemes()
{
    for (HTHEME* handle : {&button_, &combobox_, &edit_}) {
        if (*handle) {
            // CloseTheme takes no handle and works on the attached one, so each stored handle is
            // attached first. Null members are skipped and closed ones are set to null, which
            // makes a second call harmless.
            AttachTheme(*handle);
            CloseTheme();
            *handle = nullptr;
        }
    }
}

void CRFCTRL_DrawService::OnThemeMessage(UINT message, WPARAM, LPARAM)
{
    if (message != WM_THEMECHANGED)
        return;
    // Closing has to come first: openThemes overwrites the three members, and the old handles
    // would be lost.
    closeThemes();
    openThemes();
    InvalidateRect(window_, nullptr, TRUE);
}

HTHEME CRFCTRL_DrawService::background(HTHEME theme, HDC dc, int part, int state, const RECT* rect)
{
    AttachTheme(theme);
    DrawBackground(dc, part, state, rect, rect, QW_THEME_NO_FILL, kDirectZoom);
    return DetachTheme();
}

HTHEME CRFCTRL_DrawService::DrawPushButton(HDC dc, int state, const RECT* rect)
{
    AttachTheme(button_);
    // Where the button lets its surroundings through, such as at rounded corners, the parent's
    // background is painted first; otherwise old pixels would stay visible there.
    if (IsBackgroundPartiallyTransparent(RF_PART_PUSH_BUTTON, state)) {
        RECT r = *rect;
        DrawParentBackground(window_, dc, &r);
    }
    DrawBackground(dc, RF_PART_PUSH_BUTTON, state, rect, rect, QW_THEME_NO_FILL, kDirectZoom);
    return DetachTheme();
}

HTHEME CRFCTRL_DrawService::GetPushButtonContentRect(HDC dc, int state, const RECT* rect, RECT* content)
{
    AttachTheme(button_);
    // The content shrinks by one pixel on each side, but only when the theme gave a rectangle:
    // 3,3,72,20 becomes 4,4,71,19.
    if (SUCCEEDED(GetBackgroundContentRect(dc, RF_PART_PUSH_BUTTON, state, rect, content)))
        InflateRect(content, -1, -1);
    return DetachTheme();
}

HTHEME CRFCTRL_DrawService::GetRadioButtonSize(HDC dc, int state, SIZE* size)
{
    AttachTheme(button_);
    // No rectangle is given, so the size asked for is the part's own true size and not one fitted
    // to a destination.
    GetPartSize(dc, RF_PART_RADIO_BUTTON, state, static_cast<RECT*>(nullptr), static_cast<THEMESIZE>(kTrueSize), size);
    return DetachTheme();
}

HTHEME CRFCTRL_DrawService::DrawRadioButton(HDC dc, int state, const RECT* rect)
{
    return background(button_, dc, RF_PART_RADIO_BUTTON, state, rect);
}

HTHEME CRFCTRL_DrawService::GetCheckBoxSize(HDC dc, int state, SIZE* size)
{
    AttachTheme(button_);
    GetPartSize(dc, RF_PART_CHECK_BOX, state, static_cast<RECT*>(nullptr), static_cast<THEMESIZE>(kTrueSize), size);
    return DetachTheme();
}

HTHEME CRFCTRL_DrawService::DrawCheckBox(HDC dc, int state, const RECT* rect)
{
    return background(button_, dc, RF_PART_CHECK_BOX, state, rect);
}

HTHEME CRFCTRL_DrawService::DrawDropDownButton(HDC dc, int state, const RECT* rect)
{
    return background(combobox_, dc, RF_PART_DROP_DOWN_BUTTON, state, rect);
}

HTHEME CRFCTRL_DrawService::DrawGroupFrame(HDC dc, int state, const RECT* rect)
{
    return background(button_, dc, RF_PART_GROUP_BOX, state, rect);
}

HTHEME CRFCTRL_DrawService::GetEditContentRect(HDC dc, int state, const RECT* rect, RECT* content)
{
    // The result of the theme call is not tested, so a caller that needs a fallback must fill
    // content beforehand. rfDrawComputeObject does so by passing its own text rectangle.
    AttachTheme(edit_);
    GetBackgroundContentRect(dc, RF_PART_EDIT_TEXT, state, rect, content);
    return DetachTheme();
}

HTHEME CRFCTRL_DrawService::DrawEditBackground(HDC dc, int state, const RECT* rect)
{
    return background(edit_, dc, RF_PART_EDIT_TEXT, state, rect);
}

HTHEME CRFCTRL_DrawService::DrawEditText(HDC dc, int state, LPCWSTR text, int length, DWORD flags, const RECT* rect)
{
    AttachTheme(edit_);
    DrawText(dc, RF_PART_EDIT_TEXT, state, text, length, flags, 0, rect, QW_THEME_NO_FILL, kDirectZoom);
    return DetachTheme();
}

CRFCTRL_DrawService* rfDrawServiceNew(HWND window)
{
    if (!window)
        return nullptr;
    auto* service = new (std::nothrow) CRFCTRL_DrawService(window);
    // A service that lacks one of the themes is deleted at once, and its destructor closes those
    // that did open. Callers therefore hold either a fully usable service or null.
    if (service && (!service->complete() || !rfThemeActive())) {
        delete service;
        service = nullptr;
    }
    return service;
}
