// The visual-style part wrappers (theme_parts.h): button, spin and tab parts drawn through the
// theme helper in direct mode.
// Relies on: the theme helper.
#include "controls/theme_parts.h"

#include <new>

namespace {
constexpr int kDirectZoom = 100;
constexpr int kTabBody = 10, kTabPane = 9;
constexpr int kSpinUp = 1, kSpinDown = 2, kSpinUpHorz = 3, kSpinDownHorz = 4;

// Only a block allocated here is marked owned, so ThemePart_Destroy knows whether to free it; a
// failed allocation answers null.
template <class T>
T* construct(void* memory, HWND window) {
    T* part = memory ? new (memory) T(window) : new (std::nothrow) T(window);
    if (part && !memory)
        part->owned = true;
    return part;
}

// The part number is stored first because Draw reads it from the object; it stays set, so a later
// ContentRect measures the part drawn last.
HRESULT draw_spin(ThemeSpin* spin, HDC dc, int part, int state, const RECT* rect) {
    if (!spin)
        return E_FAIL;
    spin->part = part;
    return spin->Draw(dc, state, rect);
}
}  // namespace

// The class name is kept as a pointer for reopening, so it must outlive the wrapper; the derived
// classes pass literals.
ThemePart::ThemePart(HWND window, const wchar_t* theme_class, int first_part)
    : part(first_part), window_(window), theme_class_(theme_class) {
    OpenTheme(window_, theme_class_);
}

// The handle is closed before the base destructor runs, since the last live helper unloads the
// library.
ThemePart::~ThemePart() { CloseTheme(); }

void ThemePart::OnMessage(UINT message) {
    if (message != WM_THEMECHANGED)
        return;
    CloseTheme();
    OpenTheme(window_, theme_class_);
    InvalidateRect(window_, nullptr, TRUE);
}

HRESULT ThemePart::Draw(HDC dc, int state, const RECT* rect) {
    // The parent goes first because the part lets it show through. Without the library the test
    // answers FALSE and this step is skipped.
    if (IsBackgroundPartiallyTransparent(part, state))
        DrawParentBackground(window_, dc, const_cast<RECT*>(rect));
    return DrawBackground(dc, part, state, rect, nullptr, QW_THEME_NO_FILL, kDirectZoom);
}

HRESULT ThemePart::ContentRect(HDC dc, int state, const RECT* rect, RECT* result) {
    HRESULT hr = GetBackgroundContentRect(dc, part, state, rect, result);
    if (SUCCEEDED(hr) && result)
        InflateRect(result, -1, -1);
    return hr;
}

// Here rect only limits the painting; the button's shape comes from the whole client area, so a
// partial repaint lines up with the rest.
HRESULT ThemeButton::Draw(HDC dc, int state, const RECT* rect) {
    RECT client{};
    GetClientRect(window_, &client);
    if (IsBackgroundPartiallyTransparent(part, state))
        DrawParentBackground(window_, dc, &client);
    return DrawBackground(dc, part, state, &client, rect, QW_THEME_NO_FILL, kDirectZoom);
}

extern "C" {

ThemeButton* QWAPI ThemeButton_Construct(void* memory, HWND window) { return construct<ThemeButton>(memory, window); }
ThemeSpin* QWAPI ThemeSpin_Construct(void* memory, HWND window) { return construct<ThemeSpin>(memory, window); }
ThemeTab* QWAPI ThemeTab_Construct(void* memory, HWND window) { return construct<ThemeTab>(memory, window); }

void QWAPI ThemePart_Destroy(ThemePart* part) {
    if (!part)
        return;
    // The virtual destructor makes deleting through the base type valid; caller-supplied memory is
    // only destroyed and stays the caller's.
    if (part->owned)
        delete part;
    else
        part->~ThemePart();
}

void QWAPI ThemeSpin_SplitRect(ThemeSpin* spin, const RECT* rect) {
    if (!spin || !rect)
        return;
    spin->upper = *rect;
    // The odd pixel goes to the upper button: for 0 to 21 it ends at 11, and the lower one's
    // computed end of 22 is cut to 21.
    spin->upper.bottom = (rect->top + rect->bottom + 1) / 2;
    spin->lower = *rect;
    spin->lower.top = spin->upper.bottom;
    const int end = 2 * spin->upper.bottom - rect->top;
    spin->lower.bottom = end < rect->bottom ? end : rect->bottom;
}

HRESULT QWAPI ThemeSpin_DrawUp(ThemeSpin* spin, HDC dc, int state, const RECT* rect) {
    // A null spin passes a null rectangle on, and draw_spin answers E_FAIL.
    return draw_spin(spin, dc, kSpinUp, state, rect ? rect : spin ? &spin->upper : nullptr);
}
HRESULT QWAPI ThemeSpin_DrawDown(ThemeSpin* spin, HDC dc, int state, const RECT* rect) {
    return draw_spin(spin, dc, kSpinDown, state, rect ? rect : spin ? &spin->lower : nullptr);
}
HRESULT QWAPI ThemeSpin_DrawUpHorz(ThemeSpin* spin, HDC dc, int state, const RECT* rect) {
    return draw_spin(spin, dc, kSpinUpHorz, state, rect);
}
HRESULT QWAPI ThemeSpin_DrawDownHorz(ThemeSpin* spin, HDC dc, int state, const RECT* rect) {
    return draw_spin(spin, dc, kSpinDownHorz, state, rect);
}

HRESULT QWAPI ThemeTab_DrawPart(ThemeTab* tab, HDC dc, int part, int state, const RECT* rect) {
    if (!tab)
        return E_FAIL;
    tab->part = part;
    return tab->Draw(dc, state, rect);
}

HRESULT QWAPI ThemeTab_DrawBodyAndPane(ThemeTab* tab, HDC dc, const RECT* rect) {
    // The body's result is dropped; the answer is the pane's, and the tab is left with part 9
    // current.
    ThemeTab_DrawPart(tab, dc, kTabBody, 0, rect);
    return ThemeTab_DrawPart(tab, dc, kTabPane, 0, rect);
}

}  // extern "C"
