/* The theme helper: one theme handle of the visual-styles library, which is loaded by full path
 * from the system folder ("UxTheme.dll", never imported) with the first live helper and unloaded
 * with the last. Every entry of the library is reached through a forwarding operation that
 * answers the entry's absent answer (0, nothing or E_FAIL) when the library or the entry is missing, so callers fall
 * back to classic drawing. Also the tests "themed" (library loaded, theme active, application
 * themed, program with a manifest) and "common controls 6", and the edit selection functions that
 * convert between the bytes of the runtime and the characters an edit control of a multibyte code
 * page counts (a themed one does, and under Wine every one). A static library of its own, shared by qwcore's controls and the
 * grid engine's presentation. */
#ifndef QW_CONTROLS_THEME_THEME_H
#define QW_CONTROLS_THEME_THEME_H

#include <windows.h>

#include <uxtheme.h>

#include "foundation/qwapi.h"

namespace qw::theme {

/* The library's entries, in the order they are looked up; every one is required. */
#define QW_THEME_ENTRIES(X)                                                                               \
    X(CloseThemeData) X(DrawThemeBackground) X(DrawThemeEdge) X(DrawThemeIcon) X(DrawThemeParentBackground) \
    X(DrawThemeText) X(EnableThemeDialogTexture) X(EnableTheming) X(GetCurrentThemeName)                  \
    X(GetThemeAppProperties) X(GetThemeBackgroundContentRect) X(GetThemeBackgroundExtent)                 \
    X(GetThemeBackgroundRegion) X(GetThemeBool) X(GetThemeColor) X(GetThemeDocumentationProperty)         \
    X(GetThemeEnumValue) X(GetThemeFilename) X(GetThemeFont) X(GetThemeInt) X(GetThemeIntList)           \
    X(GetThemeMargins) X(GetThemeMetric) X(GetThemePartSize) X(GetThemePosition)                          \
    X(GetThemePropertyOrigin) X(GetThemeRect) X(GetThemeString) X(GetThemeSysBool) X(GetThemeSysColor)    \
    X(GetThemeSysColorBrush) X(GetThemeSysFont) X(GetThemeSysInt) X(GetThemeSysSize) X(GetThemeSysString) \
    X(GetThemeTextExtent) X(GetThemeTextMetrics) X(GetWindowTheme) X(HitTestThemeBackground)             \
    X(IsAppThemed) X(IsThemeActive) X(IsThemeBackgroundPartiallyTransparent)                              \
    X(IsThemeDialogTextureEnabled) X(IsThemePartDefined) X(OpenThemeData) X(SetThemeAppProperties)        \
    X(SetWindowTheme)

enum Entry {
#define QW_THEME_ENUM(name) k##name,
    QW_THEME_ENTRIES(QW_THEME_ENUM)
#undef QW_THEME_ENUM
    kEntryCount
};
static_assert(kEntryCount == 47);

/* The bound entry, or null. */
FARPROC entry(Entry e);

/* The process-wide caches, for tests: whether the manifest and common-controls answers are known
 * (they are forgotten when the library is unloaded), the live count, the library. */
struct CacheState {
    bool manifest_known;
    bool common_controls_known;
    int live;
    HMODULE library;
};
CacheState cache_state();

/* Sets or clears the edit controls' character counting (for tests; normally probed once). */
void set_edit_counts_characters(bool counts);
/* Asks an edit control of the process, as the first selection does: whether it counts a
 * double-byte character as one position (never in a single-byte code page). */
bool edit_counts_characters();
/* Forgets the decision, so that the next selection asks again (for tests). */
void reset_edit_counts_characters();

}  // namespace qw::theme

/* No fill colour for DrawBackground and DrawText. */
#define QW_THEME_NO_FILL 0xFFFFFFFFu

class QWXPThemeHelp {
public:
    QWXPThemeHelp();
    explicit QWXPThemeHelp(HTHEME theme);
    virtual ~QWXPThemeHelp();
    QWXPThemeHelp(const QWXPThemeHelp&) = delete;
    QWXPThemeHelp& operator=(const QWXPThemeHelp&) = delete;

    virtual void LoadThemeLibrary();
    virtual void UnloadThemeLibrary();

    HTHEME GetTheme() const { return theme_; }
    void AttachTheme(HTHEME theme);
    HTHEME DetachTheme();
    HRESULT OpenTheme(HWND window, LPCWSTR class_list);
    HRESULT CloseTheme();

    /* Zoom 100 draws directly; another zoom draws the part at its natural size into a bitmap and
     * stretches it into the rectangle. */
    HRESULT DrawBackground(HDC dc, int part, int state, const RECT* rect, const RECT* clip, COLORREF fill, int zoom);
    HRESULT DrawText(HDC dc, int part, int state, LPCWSTR text, int length, DWORD flags, DWORD flags2, const RECT* rect,
                     COLORREF fill, int zoom);
    HRESULT DrawParentBackground(HWND window, HDC dc, RECT* rect);

    // Forwarding operations: those of entries whose first argument is a theme handle pass the
    // helper's handle.
    template <class... A> HRESULT DrawEdge(A... a) { return call<qw::theme::kDrawThemeEdge, decltype(&::DrawThemeEdge)>(E_FAIL, theme_, a...); }
    template <class... A> HRESULT DrawIcon(A... a) { return call<qw::theme::kDrawThemeIcon, decltype(&::DrawThemeIcon)>(E_FAIL, theme_, a...); }
    template <class... A> HRESULT GetBackgroundContentRect(A... a) { return call<qw::theme::kGetThemeBackgroundContentRect, decltype(&::GetThemeBackgroundContentRect)>(E_FAIL, theme_, a...); }
    template <class... A> HRESULT GetBackgroundExtent(A... a) { return call<qw::theme::kGetThemeBackgroundExtent, decltype(&::GetThemeBackgroundExtent)>(E_FAIL, theme_, a...); }
    template <class... A> HRESULT GetBackgroundRegion(A... a) { return call<qw::theme::kGetThemeBackgroundRegion, decltype(&::GetThemeBackgroundRegion)>(E_FAIL, theme_, a...); }
    template <class... A> HRESULT GetBool(A... a) { return call<qw::theme::kGetThemeBool, decltype(&::GetThemeBool)>(E_FAIL, theme_, a...); }
    template <class... A> HRESULT GetColor(A... a) { return call<qw::theme::kGetThemeColor, decltype(&::GetThemeColor)>(E_FAIL, theme_, a...); }
    template <class... A> HRESULT GetEnumValue(A... a) { return call<qw::theme::kGetThemeEnumValue, decltype(&::GetThemeEnumValue)>(E_FAIL, theme_, a...); }
    template <class... A> HRESULT GetFilename(A... a) { return call<qw::theme::kGetThemeFilename, decltype(&::GetThemeFilename)>(E_FAIL, theme_, a...); }
    template <class... A> HRESULT GetFont(A... a) { return call<qw::theme::kGetThemeFont, decltype(&::GetThemeFont)>(E_FAIL, theme_, a...); }
    template <class... A> HRESULT GetInt(A... a) { return call<qw::theme::kGetThemeInt, decltype(&::GetThemeInt)>(E_FAIL, theme_, a...); }
    template <class... A> HRESULT GetIntList(A... a) { return call<qw::theme::kGetThemeIntList, decltype(&::GetThemeIntList)>(E_FAIL, theme_, a...); }
    template <class... A> HRESULT GetMargins(A... a) { return call<qw::theme::kGetThemeMargins, decltype(&::GetThemeMargins)>(E_FAIL, theme_, a...); }
    template <class... A> HRESULT GetMetric(A... a) { return call<qw::theme::kGetThemeMetric, decltype(&::GetThemeMetric)>(E_FAIL, theme_, a...); }
    template <class... A> HRESULT GetPartSize(A... a) { return call<qw::theme::kGetThemePartSize, decltype(&::GetThemePartSize)>(E_FAIL, theme_, a...); }
    template <class... A> HRESULT GetPosition(A... a) { return call<qw::theme::kGetThemePosition, decltype(&::GetThemePosition)>(E_FAIL, theme_, a...); }
    template <class... A> HRESULT GetPropertyOrigin(A... a) { return call<qw::theme::kGetThemePropertyOrigin, decltype(&::GetThemePropertyOrigin)>(E_FAIL, theme_, a...); }
    template <class... A> HRESULT GetRect(A... a) { return call<qw::theme::kGetThemeRect, decltype(&::GetThemeRect)>(E_FAIL, theme_, a...); }
    template <class... A> HRESULT GetString(A... a) { return call<qw::theme::kGetThemeString, decltype(&::GetThemeString)>(E_FAIL, theme_, a...); }
    template <class... A> BOOL GetSysBool(A... a) { return call<qw::theme::kGetThemeSysBool, decltype(&::GetThemeSysBool)>(FALSE, theme_, a...); }
    template <class... A> COLORREF GetSysColor(A... a) { return call<qw::theme::kGetThemeSysColor, decltype(&::GetThemeSysColor)>(COLORREF{0}, theme_, a...); }
    template <class... A> HBRUSH GetSysColorBrush(A... a) { return call<qw::theme::kGetThemeSysColorBrush, decltype(&::GetThemeSysColorBrush)>(static_cast<HBRUSH>(nullptr), theme_, a...); }
    template <class... A> HRESULT GetSysFont(A... a) { return call<qw::theme::kGetThemeSysFont, decltype(&::GetThemeSysFont)>(E_FAIL, theme_, a...); }
    template <class... A> HRESULT GetSysInt(A... a) { return call<qw::theme::kGetThemeSysInt, decltype(&::GetThemeSysInt)>(E_FAIL, theme_, a...); }
    template <class... A> int GetSysSize(A... a) { return call<qw::theme::kGetThemeSysSize, decltype(&::GetThemeSysSize)>(static_cast<int>(E_FAIL), theme_, a...); }
    template <class... A> HRESULT GetSysString(A... a) { return call<qw::theme::kGetThemeSysString, decltype(&::GetThemeSysString)>(E_FAIL, theme_, a...); }
    template <class... A> HRESULT GetTextExtent(A... a) { return call<qw::theme::kGetThemeTextExtent, decltype(&::GetThemeTextExtent)>(E_FAIL, theme_, a...); }
    template <class... A> HRESULT GetTextMetrics(A... a) { return call<qw::theme::kGetThemeTextMetrics, decltype(&::GetThemeTextMetrics)>(E_FAIL, theme_, a...); }
    template <class... A> HRESULT HitTestBackground(A... a) { return call<qw::theme::kHitTestThemeBackground, decltype(&::HitTestThemeBackground)>(E_FAIL, theme_, a...); }
    template <class... A> BOOL IsBackgroundPartiallyTransparent(A... a) { return call<qw::theme::kIsThemeBackgroundPartiallyTransparent, decltype(&::IsThemeBackgroundPartiallyTransparent)>(FALSE, theme_, a...); }
    template <class... A> BOOL IsPartDefined(A... a) { return call<qw::theme::kIsThemePartDefined, decltype(&::IsThemePartDefined)>(FALSE, theme_, a...); }
    // Entries without a theme handle take their arguments as they come.
    template <class... A> HRESULT EnableDialogTexture(A... a) { return call<qw::theme::kEnableThemeDialogTexture, decltype(&::EnableThemeDialogTexture)>(E_FAIL, a...); }
    template <class... A> HRESULT GetCurrentThemeName(A... a) { return call<qw::theme::kGetCurrentThemeName, decltype(&::GetCurrentThemeName)>(E_FAIL, a...); }
    DWORD GetAppProperties() { return call<qw::theme::kGetThemeAppProperties, decltype(&::GetThemeAppProperties)>(DWORD{0}); }
    template <class... A> HRESULT GetDocumentationProperty(A... a) { return call<qw::theme::kGetThemeDocumentationProperty, decltype(&::GetThemeDocumentationProperty)>(E_FAIL, a...); }
    HTHEME GetWindowTheme(HWND window) { return call<qw::theme::kGetWindowTheme, decltype(&::GetWindowTheme)>(static_cast<HTHEME>(nullptr), window); }
    BOOL IsAppThemed() { return call<qw::theme::kIsAppThemed, decltype(&::IsAppThemed)>(FALSE); }
    BOOL IsThemeActive() { return call<qw::theme::kIsThemeActive, decltype(&::IsThemeActive)>(FALSE); }
    BOOL IsDialogTextureEnabled(HWND window) { return call<qw::theme::kIsThemeDialogTextureEnabled, decltype(&::IsThemeDialogTextureEnabled)>(FALSE, window); }
    void SetAppProperties(DWORD flags);
    HRESULT SetWindowTheme(HWND window, LPCWSTR app, LPCWSTR ids) { return call<qw::theme::kSetWindowTheme, decltype(&::SetWindowTheme)>(E_FAIL, window, app, ids); }

    /* Library loaded, theme active, application themed, program with a manifest. */
    static int IsThemed();
    /* The program carries a manifest (RT_MANIFEST 1 or "<program>.manifest"); cached per load. */
    static int HasAppManifest();
    /* comctl32 is loaded and its DllGetVersion answers 6 or more; cached per load. */
    static int CommonControls6();

protected:
    template <qw::theme::Entry E, class F, class R, class... A>
    static R call(R absent, A... a) {
        auto f = reinterpret_cast<F>(reinterpret_cast<void*>(qw::theme::entry(E)));
        return f ? static_cast<R>(f(a...)) : absent;
    }

    HTHEME theme_ = nullptr;
};

QW_EXTERN_C_BEGIN
/* Edit selection in bytes: EM_SETSEL, with the positions converted to characters when the
 * process's edit controls count characters (decided once, by asking one: see
 * edit_counts_characters); (0, -1) and a start of -1 go unchanged. The Ex form sends through the
 * given procedure. */
LRESULT QWAPI QWXPSetSel(HWND edit, int start, int end);
LRESULT QWAPI QWXPSetSelEx(WNDPROC previous, HWND edit, int start, int end);
/* The length in bytes of a line (-1: the caret's line). */
int QWAPI QWXPLineLength(HWND edit, int line);
/* EM_GETSEL in bytes: start in the low word, end in the high word. */
LRESULT QWAPI QWXPGetSel(HWND edit, DWORD* start, DWORD* end);
LRESULT QWAPI QWXPGetSelEx(WNDPROC previous, HWND edit, DWORD* start, DWORD* end);
QW_EXTERN_C_END

#endif
