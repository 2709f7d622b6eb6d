// The theme helper (theme.h): the visual-styles library loaded from the system folder with the first live helper
// and unloaded with the last, its 47 entries (all required), the cached manifest and
// common-controls answers, the two drawing paths, and the edit selection in bytes.
// Relies on: the foundation's multibyte helpers (IsDBCS, fmbsnccnt, fmbsnbcnt) and heap.
#include "controls/theme/theme.h"

#include <cstring>

#include "foundation/foundation.h"

namespace qw::theme {
namespace {

constexpr const char* kLibrary = "UxTheme.dll";
constexpr const char* kComctl = "comctl32.dll";
constexpr DWORD kVersionRecordSize = 20;
constexpr int kDirectZoom = 100;
constexpr const char* kManifestSuffix = ".manifest";

constexpr const char* kEntryNames[kEntryCount] = {
#define QW_THEME_NAME(name) #name,
    QW_THEME_ENTRIES(QW_THEME_NAME)
#undef QW_THEME_NAME
};

HMODULE g_library = nullptr;
FARPROC g_entries[kEntryCount];
int g_live = 0;
int g_manifest = -1;  // -1 not known
int g_comctl6 = -1;
int g_counts_characters = -1;  // decided once per process

// The record DllGetVersion fills, in its first form.
struct VersionRecord {
    DWORD size, major, minor, build, platform;
};
static_assert(sizeof(VersionRecord) == kVersionRecordSize);

// A double-byte character of the ANSI code page; false when it has none.
bool double_byte_character(char (&pair)[2]) {
    for (int lead = 0x81; lead <= 0xFE; ++lead) {
        if (!IsDBCSLeadByte(static_cast<BYTE>(lead)))
            continue;
        for (int trail = 0x40; trail <= 0xFE; ++trail) {
            pair[0] = static_cast<char>(lead);
            pair[1] = static_cast<char>(trail);
            WCHAR wide[2];
            if (MultiByteToWideChar(CP_ACP, MB_ERR_INVALID_CHARS, pair, 2, wide, 2) == 1)
                return true;
        }
    }
    return false;
}

// Whether an edit control of this process counts a double-byte character as one position: the
// themed edit of the common controls 6 does, and so does every edit under Wine. The control
// itself is asked: a hidden edit holding a double-byte character and a letter selects all and
// tells where the selection ends. Without a window the rule of the themed edit decides.
bool probe_counts_characters() {
    if (!IsDBCS())
        return false;
    char pair[2];
    if (!double_byte_character(pair))
        return false;
    const char text[4] = {pair[0], pair[1], 'a', '\0'};
    HWND edit = CreateWindowExA(0, "EDIT", text, WS_POPUP, 0, 0, 0, 0, nullptr, nullptr, nullptr, nullptr);
    if (!edit) {
        QWXPThemeHelp probe;
        return QWXPThemeHelp::IsThemed() && QWXPThemeHelp::CommonControls6();
    }
    DWORD start = 0, end = 0;
    SendMessageA(edit, EM_SETSEL, 0, -1);
    SendMessageA(edit, EM_GETSEL, reinterpret_cast<WPARAM>(&start), reinterpret_cast<LPARAM>(&end));
    DestroyWindow(edit);
    return end == 2;
}

bool counts_characters() {
    if (g_counts_characters < 0)
        g_counts_characters = probe_counts_characters() ? 1 : 0;
    return g_counts_characters == 1;
}

// The window text, in a heap block the caller frees; null for an empty text.
char* window_text(HWND edit) {
    const int length = GetWindowTextLengthA(edit);
    if (length <= 0)
        return nullptr;
    auto* text = static_cast<char*>(QwHeap_malloc(static_cast<size_t>(length) + 1));
    if (!text)
        return nullptr;
    GetWindowTextA(edit, text, length + 1);
    text[length] = 0;
    return text;
}

LRESULT send(WNDPROC previous, HWND edit, UINT message, WPARAM wparam, LPARAM lparam) {
    return previous ? CallWindowProcA(previous, edit, message, wparam, lparam)
                    : SendMessageA(edit, message, wparam, lparam);
}

LRESULT set_sel(WNDPROC previous, HWND edit, int start, int end) {
    if (counts_characters() && start != -1 && !(start == 0 && end == -1)) {
        if (char* text = window_text(edit)) {
            if (start > 0)
                start = static_cast<int>(fmbsnccnt(text, static_cast<size_t>(start)));
            if (end > 0)
                end = static_cast<int>(fmbsnccnt(text, static_cast<size_t>(end)));
            QwHeap_free(text);
        }
    }
    return send(previous, edit, EM_SETSEL, static_cast<WPARAM>(start), static_cast<LPARAM>(end));
}

LRESULT get_sel(WNDPROC previous, HWND edit, DWORD* start, DWORD* end) {
    char* text = counts_characters() ? window_text(edit) : nullptr;
    LRESULT answer = send(previous, edit, EM_GETSEL, reinterpret_cast<WPARAM>(start), reinterpret_cast<LPARAM>(end));
    if (!text)
        return answer;
    DWORD s = start ? *start : LOWORD(answer);
    DWORD e = end ? *end : HIWORD(answer);
    s = static_cast<DWORD>(fmbsnbcnt(text, s));
    e = static_cast<DWORD>(fmbsnbcnt(text, e));
    QwHeap_free(text);
    if (start)
        *start = s;
    if (end)
        *end = e;
    return MAKELONG(s, e);
}

}  // namespace

FARPROC entry(Entry e) { return g_entries[e]; }

CacheState cache_state() { return {g_manifest >= 0, g_comctl6 >= 0, g_live, g_library}; }

void set_edit_counts_characters(bool counts) { g_counts_characters = counts ? 1 : 0; }

bool edit_counts_characters() { return probe_counts_characters(); }

void reset_edit_counts_characters() { g_counts_characters = -1; }

}  // namespace qw::theme

using namespace qw::theme;

QWXPThemeHelp::QWXPThemeHelp() : QWXPThemeHelp(nullptr) {}

QWXPThemeHelp::QWXPThemeHelp(HTHEME theme) : theme_(theme) {
    if (g_live == 0)
        LoadThemeLibrary();
    ++g_live;
}

QWXPThemeHelp::~QWXPThemeHelp() {
    if (theme_)
        CloseTheme();
    if (--g_live == 0)
        UnloadThemeLibrary();
}

void QWXPThemeHelp::LoadThemeLibrary() {
    if (g_library)
        return;
    g_manifest = g_comctl6 = -1;
    // By full path from the system folder: a library of that name beside the program never runs.
    char path[MAX_PATH + sizeof "\\UxTheme.dll"] = "";
    const UINT n = GetSystemDirectoryA(path, MAX_PATH);
    if (n == 0 || n >= MAX_PATH)
        return;
    strcat(path, "\\");
    strcat(path, kLibrary);
    g_library = LoadLibraryA(path);
    if (!g_library)
        return;
    for (int i = 0; i < kEntryCount; ++i) {
        g_entries[i] = GetProcAddress(g_library, kEntryNames[i]);
        if (!g_entries[i]) {
            UnloadThemeLibrary();  // a library without every entry counts as absent
            return;
        }
    }
}

void QWXPThemeHelp::UnloadThemeLibrary() {
    if (g_library)
        FreeLibrary(g_library);
    g_library = nullptr;
    g_manifest = g_comctl6 = -1;
    for (auto& e : g_entries)
        e = nullptr;
}

void QWXPThemeHelp::AttachTheme(HTHEME theme) {
    if (theme_)
        CloseTheme();
    theme_ = theme;
}

HTHEME QWXPThemeHelp::DetachTheme() {
    HTHEME theme = theme_;
    theme_ = nullptr;
    return theme;
}

HRESULT QWXPThemeHelp::OpenTheme(HWND window, LPCWSTR class_list) {
    if (theme_)
        CloseTheme();
    auto open = reinterpret_cast<decltype(&::OpenThemeData)>(reinterpret_cast<void*>(entry(kOpenThemeData)));
    if (!open)
        return E_FAIL;
    theme_ = open(window, class_list);
    return theme_ ? S_OK : E_FAIL;
}

HRESULT QWXPThemeHelp::CloseTheme() {
    auto close = reinterpret_cast<decltype(&::CloseThemeData)>(reinterpret_cast<void*>(entry(kCloseThemeData)));
    if (!close || !theme_)
        return E_FAIL;
    if (FAILED(close(theme_)))
        return E_FAIL;
    theme_ = nullptr;
    return S_OK;
}

HRESULT QWXPThemeHelp::DrawBackground(HDC dc, int part, int state, const RECT* rect, const RECT* clip, COLORREF fill,
                                      int zoom) {
    auto draw =
        reinterpret_cast<decltype(&::DrawThemeBackground)>(reinterpret_cast<void*>(entry(kDrawThemeBackground)));
    if (!draw)
        return E_FAIL;
    if (zoom == kDirectZoom)
        return draw(theme_, dc, part, state, rect, clip);
    SIZE size{};
    GetPartSize(dc, part, state, static_cast<RECT*>(nullptr), TS_DRAW, &size);
    if (size.cx <= 0 || size.cy <= 0)
        return E_FAIL;
    HDC mem = CreateCompatibleDC(dc);
    HBITMAP bitmap = CreateCompatibleBitmap(dc, size.cx, size.cy);
    HGDIOBJ old = SelectObject(mem, bitmap);
    RECT whole{0, 0, size.cx, size.cy};
    if (fill != QW_THEME_NO_FILL) {
        HBRUSH brush = CreateSolidBrush(fill);
        FillRect(mem, &whole, brush);
        DeleteObject(brush);
    }
    HRESULT result = draw(theme_, mem, part, state, &whole, nullptr);
    int old_mode = SetStretchBltMode(dc, COLORONCOLOR);
    if (clip) {
        HRGN region = CreateRectRgnIndirect(clip);
        SelectClipRgn(dc, region);
        DeleteObject(region);
    }
    StretchBlt(dc, rect->left, rect->top, rect->right - rect->left, rect->bottom - rect->top, mem, 0, 0, size.cx,
               size.cy, SRCCOPY);
    SetStretchBltMode(dc, old_mode);
    SelectObject(mem, old);
    DeleteObject(bitmap);
    DeleteDC(mem);
    return result;
}

HRESULT QWXPThemeHelp::DrawText(HDC dc, int part, int state, LPCWSTR text, int length, DWORD flags, DWORD flags2,
                                const RECT* rect, COLORREF fill, int zoom) {
    auto draw = reinterpret_cast<decltype(&::DrawThemeText)>(reinterpret_cast<void*>(entry(kDrawThemeText)));
    if (!draw)
        return E_FAIL;
    if (zoom == kDirectZoom || zoom <= 0)
        return draw(theme_, dc, part, state, text, length, flags, flags2, rect);
    SIZE size{};
    GetPartSize(dc, part, state, static_cast<RECT*>(nullptr), TS_DRAW, &size);
    const int width = (rect->right - rect->left) * 100 / zoom;
    if (width <= 0 || size.cy <= 0)
        return E_FAIL;
    HDC mem = CreateCompatibleDC(dc);
    HBITMAP bitmap = CreateCompatibleBitmap(dc, width, size.cy);
    HGDIOBJ old = SelectObject(mem, bitmap);
    RECT whole{0, 0, width, size.cy};
    if (fill != QW_THEME_NO_FILL) {
        HBRUSH brush = CreateSolidBrush(fill);
        FillRect(mem, &whole, brush);
        DeleteObject(brush);
    }
    HRESULT result = draw(theme_, mem, part, state, text, length, flags, flags2, &whole);
    int old_mode = SetStretchBltMode(dc, COLORONCOLOR);
    StretchBlt(dc, rect->left, rect->top, rect->right - rect->left, rect->bottom - rect->top, mem, 0, 0, width,
               size.cy, SRCCOPY);
    SetStretchBltMode(dc, old_mode);
    SelectObject(mem, old);
    DeleteObject(bitmap);
    DeleteDC(mem);
    return result;
}

HRESULT QWXPThemeHelp::DrawParentBackground(HWND window, HDC dc, RECT* rect) {
    return call<kDrawThemeParentBackground, decltype(&::DrawThemeParentBackground)>(E_FAIL, window, dc, rect);
}

void QWXPThemeHelp::SetAppProperties(DWORD flags) {
    if (auto set = reinterpret_cast<decltype(&::SetThemeAppProperties)>(
            reinterpret_cast<void*>(entry(kSetThemeAppProperties))))
        set(flags);
}

int QWXPThemeHelp::HasAppManifest() {
    if (g_manifest >= 0)
        return g_manifest;
    char path[MAX_PATH + sizeof ".manifest"] = "";
    DWORD n = GetModuleFileNameA(nullptr, path, MAX_PATH);
    path[n < MAX_PATH ? n : MAX_PATH - 1] = 0;
    int found = FindResourceA(GetModuleHandleA(nullptr), MAKEINTRESOURCEA(1), MAKEINTRESOURCEA(24)) ? 1 : 0;
    if (!found) {
        strcat(path, kManifestSuffix);
        found = GetFileAttributesA(path) != INVALID_FILE_ATTRIBUTES ? 1 : 0;
    }
    if (g_library)
        g_manifest = found;  // cached for this load of the library
    return found;
}

int QWXPThemeHelp::CommonControls6() {
    if (g_comctl6 >= 0)
        return g_comctl6;
    int answer = 0;
    if (HMODULE comctl = GetModuleHandleA(kComctl)) {
        using GetVersionFn = HRESULT(WINAPI*)(VersionRecord*);
        if (auto get = reinterpret_cast<GetVersionFn>(reinterpret_cast<void*>(GetProcAddress(comctl, "DllGetVersion")))) {
            VersionRecord record{kVersionRecordSize, 0, 0, 0, 0};
            answer = SUCCEEDED(get(&record)) && record.major >= 6 ? 1 : 0;
        }
    }
    if (g_library)
        g_comctl6 = answer;
    return answer;
}

int QWXPThemeHelp::IsThemed() {
    if (!g_library)
        return 0;
    auto active = reinterpret_cast<decltype(&::IsThemeActive)>(reinterpret_cast<void*>(entry(kIsThemeActive)));
    auto app = reinterpret_cast<decltype(&::IsAppThemed)>(reinterpret_cast<void*>(entry(kIsAppThemed)));
    return active && app && active() && app() && HasAppManifest() ? 1 : 0;
}

extern "C" {

LRESULT QWAPI QWXPSetSel(HWND edit, int start, int end) { return set_sel(nullptr, edit, start, end); }

LRESULT QWAPI QWXPSetSelEx(WNDPROC previous, HWND edit, int start, int end) {
    return set_sel(previous, edit, start, end);
}

LRESULT QWAPI QWXPGetSel(HWND edit, DWORD* start, DWORD* end) { return get_sel(nullptr, edit, start, end); }

LRESULT QWAPI QWXPGetSelEx(WNDPROC previous, HWND edit, DWORD* start, DWORD* end) {
    return get_sel(previous, edit, start, end);
}

int QWAPI QWXPLineLength(HWND edit, int line) {
    if (!counts_characters() || GetWindowTextLengthA(edit) <= 0)
        return static_cast<int>(SendMessageA(edit, EM_LINELENGTH, static_cast<WPARAM>(line), 0));
    if (line == -1)
        line = static_cast<int>(
            SendMessageA(edit, EM_LINEFROMCHAR, SendMessageA(edit, EM_LINEINDEX, static_cast<WPARAM>(-1), 0), 0));
    // A buffer of the text's length and one byte, cleared, whose first word is its size.
    const size_t size = static_cast<size_t>(GetWindowTextLengthA(edit)) + 1;
    const size_t room = size < sizeof(WORD) ? sizeof(WORD) : size;
    auto* buffer = static_cast<char*>(QwHeap_malloc(room + 1));
    if (!buffer)
        return static_cast<int>(SendMessageA(edit, EM_LINELENGTH, static_cast<WPARAM>(line), 0));
    memset(buffer, 0, room + 1);
    const WORD word = static_cast<WORD>(size);
    memcpy(buffer, &word, sizeof word);
    const LRESULT copied = SendMessageA(edit, EM_GETLINE, static_cast<WPARAM>(line), reinterpret_cast<LPARAM>(buffer));
    buffer[copied >= 0 && static_cast<size_t>(copied) <= room ? copied : room] = 0;
    const int answer = static_cast<int>(strlen(buffer));
    QwHeap_free(buffer);
    return answer;
}

}  // extern "C"
