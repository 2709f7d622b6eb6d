// The window class "QWEDIT90": a superclass of the system edit control whose typing goes through
// the edit-mask context attached to the window (the system's procedure does what the mask does
// not: caret, selection, painting, the edit notifications), and its spin buttons, a child window of
// the class "QWEDIT90SPIN" at the right of the edit.
// Relies on: the context's operations (context.h); the system EDIT class, read at registration;
// the controls' spin part wrapper (controls/theme_parts.h) for the themed buttons.
#include <windows.h>

#include <vssym32.h>

#include "controls/theme/theme.h"
#include "controls/theme_parts.h"
#include "values/editmask/context.h"

namespace qw::editmask {
namespace {

WNDPROC g_edit_proc = nullptr;
int g_context_offset = 0;  // the window word after the system edit's own words
ATOM g_class = 0;
ATOM g_spin_class = 0;

EMC* attached(HWND window) {
    return reinterpret_cast<EMC*>(GetWindowLongPtrA(window, g_context_offset));
}

LRESULT call_edit(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
    return CallWindowProcA(g_edit_proc, window, message, wparam, lparam);
}

// The selection in bytes of the text (an edit of a double-byte code page may count characters).
void selection(HWND window, int& start, int& end) {
    DWORD s = 0, e = 0;
    QWXPGetSelEx(g_edit_proc, window, &s, &e);
    start = static_cast<int>(s);
    end = static_cast<int>(e);
}

// After a change the user made: the text is shown, marked modified, and a full mask with autoskip
// tells the parent. A multi-line edit (the window layer makes its masks so) tells its parent of no
// text set with WM_SETTEXT, so the change is told here.
void changed_by_user(HWND window, EMC& emc, bool typed) {
    show(emc);
    call_edit(window, EM_SETMODIFY, TRUE, 0);
    if (HWND parent = GetParent(window); parent && (GetWindowLongA(window, GWL_STYLE) & ES_MULTILINE))
        SendMessageA(parent, WM_COMMAND, MAKEWPARAM(GetDlgCtrlID(window), EN_CHANGE), reinterpret_cast<LPARAM>(window));
    if (typed && (emc.options & QWE_OPT_AUTOSKIP) && is_full(emc)) {
        HWND parent = GetParent(window);
        if (parent)
            SendMessageA(parent, WM_COMMAND, MAKEWPARAM(GetDlgCtrlID(window), QWE_EN_AUTOSKIP),
                         reinterpret_cast<LPARAM>(window));
    }
}

bool read_only(HWND window) {
    return (GetWindowLongA(window, GWL_STYLE) & ES_READONLY) != 0;
}

void place_spin(HWND window, EMC& emc) {
    if (!emc.spin)
        return;
    RECT client;
    GetClientRect(window, &client);
    int width = GetSystemMetrics(SM_CXVSCROLL);
    MoveWindow(emc.spin, client.right - width, 0, width, client.bottom, TRUE);
}

// ---- messages of "QWEDIT90"

LRESULT OnNcCreate(HWND window, CREATESTRUCTA* cs) {
    const auto* record = static_cast<const QWE_CREATE_RECORD*>(cs->lpCreateParams);
    if (record && bounded(record->mask, QWE_MAX_MASK)) {
        DWORD align = record->align & QWE_ALIGN_RIGHT ? ES_RIGHT : record->align & QWE_ALIGN_CENTER ? ES_CENTER : 0;
        cs->style |= static_cast<LONG>(align);
        SetWindowLongA(window, GWL_STYLE, cs->style);
    }
    return call_edit(window, WM_NCCREATE, 0, reinterpret_cast<LPARAM>(cs));
}

LRESULT OnCreate(HWND window, CREATESTRUCTA* cs) {
    LRESULT result = call_edit(window, WM_CREATE, 0, reinterpret_cast<LPARAM>(cs));
    if (result == -1)
        return result;
    const auto* record = static_cast<const QWE_CREATE_RECORD*>(cs->lpCreateParams);
    EMC* emc = create_context(record);
    if (!emc)  // a damaged record leaves a control without a mask
        emc = create_context(nullptr);
    if (!emc)
        return -1;
    emc->window = window;
    SetWindowLongPtrA(window, g_context_offset, reinterpret_cast<LONG_PTR>(emc));
    if (emc->options & QWE_OPT_READONLY)
        call_edit(window, EM_SETREADONLY, TRUE, 0);
    show(*emc);
    if (emc->options & QWE_OPT_SPIN)
        QWE_CreateSpin(window);
    return result;
}

// A double-byte character typed whole (the pair of WM_CHARs, or one WM_IME_CHAR).
LRESULT type_double_byte(HWND window, EMC& emc, char lead, char trail) {
    int start, end;
    selection(window, start, end);
    if (!type_pair(emc, start, end, lead, trail)) {
        MessageBeep(MB_OK);
        return 0;
    }
    changed_by_user(window, emc, true);
    return 0;
}

LRESULT OnChar(HWND window, EMC& emc, WPARAM wparam, LPARAM lparam) {
    char ch = static_cast<char>(wparam);
    if (emc.kind == 0 || read_only(window))
        return call_edit(window, WM_CHAR, wparam, lparam);
    // A lead byte waits for its trail; the pair is one character, refused whole when the two are
    // no character of the code page. A control key in between drops the lead.
    if (emc.pending_lead) {
        char lead = emc.pending_lead;
        emc.pending_lead = 0;
        if (static_cast<unsigned char>(ch) >= 32)
            return type_double_byte(window, emc, lead, ch);
    } else if (IsDBCSLeadByte(static_cast<BYTE>(ch))) {
        emc.pending_lead = ch;
        return 0;
    }
    if (ch == 0x16) {  // Ctrl+V
        SendMessageA(window, WM_PASTE, 0, 0);
        return 0;
    }
    if (ch == 0x18) {  // Ctrl+X
        SendMessageA(window, WM_CUT, 0, 0);
        return 0;
    }
    int start, end;
    selection(window, start, end);
    if (ch == VK_BACK) {
        if (backspace(emc, start, end))
            changed_by_user(window, emc, false);
        return 0;
    }
    if (static_cast<unsigned char>(ch) < 32)
        return call_edit(window, WM_CHAR, wparam, lparam);
    if (!type_char(emc, start, end, ch)) {
        MessageBeep(MB_OK);
        return 0;
    }
    changed_by_user(window, emc, true);
    return 0;
}

// WM_IME_CHAR of an ANSI window: a double-byte character in the word's two bytes (lead above),
// else a single byte.
LRESULT OnImeChar(HWND window, EMC& emc, WPARAM wparam, LPARAM lparam) {
    if (emc.kind == 0 || read_only(window))
        return call_edit(window, WM_IME_CHAR, wparam, lparam);
    const char lead = static_cast<char>((wparam >> 8) & 0xFF), low = static_cast<char>(wparam & 0xFF);
    emc.pending_lead = 0;
    if (IsDBCSLeadByte(static_cast<BYTE>(lead)))
        return type_double_byte(window, emc, lead, low);
    return OnChar(window, emc, static_cast<unsigned char>(low), lparam);
}

LRESULT OnKeyDown(HWND window, EMC& emc, WPARAM wparam, LPARAM lparam) {
    if (emc.kind == 0 || read_only(window))
        return call_edit(window, WM_KEYDOWN, wparam, lparam);
    int start, end;
    selection(window, start, end);
    switch (wparam) {
    case VK_DELETE:
        if (delete_chars(emc, start, end))
            changed_by_user(window, emc, false);
        return 0;
    case VK_UP:
    case VK_DOWN:
        if (!(emc.options & QWE_OPT_SPIN))
            break;
        emc.caret = start;
        if (spin_step(emc, wparam == VK_UP ? 1 : -1))
            changed_by_user(window, emc, false);
        return 0;
    }
    return call_edit(window, WM_KEYDOWN, wparam, lparam);
}

LRESULT OnPaste(HWND window, EMC& emc) {
    if (emc.kind == 0 || read_only(window))
        return call_edit(window, WM_PASTE, 0, 0);
    if (!IsClipboardFormatAvailable(CF_TEXT) || !shOpenClipboard(window))
        return 0;
    std::string text;
    if (HANDLE data = GetClipboardData(CF_TEXT)) {
        if (const char* p = static_cast<const char*>(GlobalLock(data))) {
            text.assign(p, strnlen(p, QWE_MAX_TEXT));
            GlobalUnlock(data);
        }
    }
    CloseClipboard();
    int start, end;
    selection(window, start, end);
    int taken = paste(emc, start, end, text.c_str());
    if (taken > 0)
        changed_by_user(window, emc, true);
    if (taken < static_cast<int>(text.size()))
        MessageBeep(MB_OK);
    return 0;
}

LRESULT OnCutOrClear(HWND window, EMC& emc, UINT message) {
    if (emc.kind == 0 || read_only(window) || !is_positional(emc))
        return call_edit(window, message, 0, 0);
    if (message == WM_CUT)
        call_edit(window, WM_COPY, 0, 0);
    int start, end;
    selection(window, start, end);
    if (start != end && delete_chars(emc, start, end))
        changed_by_user(window, emc, false);
    return 0;
}

LRESULT OnSetText(HWND window, EMC& emc, LPARAM lparam) {
    if (emc.applying || emc.kind == 0) {
        LRESULT result = call_edit(window, WM_SETTEXT, 0, lparam);
        if (!emc.applying && lparam)
            emc.text.assign(reinterpret_cast<const char*>(lparam), strnlen(reinterpret_cast<const char*>(lparam), QWE_MAX_TEXT));
        return result;
    }
    // Text set from outside goes through the mask like any value text.
    if (!set_text_value(emc, reinterpret_cast<const char*>(lparam)))
        return FALSE;
    show(emc);
    return TRUE;
}

LRESULT OnKillFocus(HWND window, EMC& emc, WPARAM wparam) {
    std::string before = emc.text;
    if (!settle_entry(emc))
        MessageBeep(MB_OK);
    reformat(emc);
    if (emc.text != before) {
        BOOL modified = static_cast<BOOL>(call_edit(window, EM_GETMODIFY, 0, 0));
        show(emc);
        call_edit(window, EM_SETMODIFY, modified, 0);
    }
    return call_edit(window, WM_KILLFOCUS, wparam, 0);
}

LRESULT OnSize(HWND window, EMC& emc, WPARAM wparam, LPARAM lparam) {
    LRESULT result = call_edit(window, WM_SIZE, wparam, lparam);
    place_spin(window, emc);
    return result;
}

LRESULT OnNcDestroy(HWND window, EMC* emc) {
    SetWindowLongPtrA(window, g_context_offset, 0);
    destroy_context(emc);
    return call_edit(window, WM_NCDESTROY, 0, 0);
}

LRESULT CALLBACK EditMaskProc(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
    switch (message) {
    case WM_NCCREATE: return OnNcCreate(window, reinterpret_cast<CREATESTRUCTA*>(lparam));
    case WM_CREATE: return OnCreate(window, reinterpret_cast<CREATESTRUCTA*>(lparam));
    default: break;
    }
    EMC* emc = attached(window);
    if (!emc)
        return call_edit(window, message, wparam, lparam);
    switch (message) {
    case WM_CHAR: return OnChar(window, *emc, wparam, lparam);
    case WM_IME_CHAR: return OnImeChar(window, *emc, wparam, lparam);
    case WM_KEYDOWN: return OnKeyDown(window, *emc, wparam, lparam);
    case WM_PASTE: return OnPaste(window, *emc);
    case WM_CUT:
    case WM_CLEAR: return OnCutOrClear(window, *emc, message);
    case WM_SETTEXT: return OnSetText(window, *emc, lparam);
    case WM_KILLFOCUS: return OnKillFocus(window, *emc, wparam);
    case WM_SIZE: return OnSize(window, *emc, wparam, lparam);
    case WM_WININICHANGE:
        relocalize(*emc);
        show(*emc);
        return call_edit(window, message, wparam, lparam);
    case WM_NCDESTROY: return OnNcDestroy(window, emc);
    default: return call_edit(window, message, wparam, lparam);
    }
}

// ---- the spin buttons

// The repeat of a held button, as the keyboard's: the delay 0 to 3 is 250 to 1000 ms, the speed
// 0 to 31 repeats every 400 ms down to every 33 ms.
UINT repeat_delay() {
    int delay = 1;
    SystemParametersInfoA(SPI_GETKEYBOARDDELAY, 0, &delay, 0);
    return static_cast<UINT>((delay < 0 ? 0 : delay > 3 ? 3 : delay) + 1) * 250;
}
UINT repeat_interval() {
    DWORD speed = 31;
    SystemParametersInfoA(SPI_GETKEYBOARDSPEED, 0, &speed, 0);
    return 400 - (speed > 31 ? 31 : speed) * (400 - 33) / 31;
}

// The button under a point of the spin window: 1 up, -1 down.
int button_at(HWND spin, LPARAM lparam) {
    RECT rect;
    GetClientRect(spin, &rect);
    return static_cast<short>(HIWORD(lparam)) < rect.bottom / 2 ? 1 : -1;
}

void spin_once(HWND edit, EMC& emc, int direction) {
    int start, end;
    selection(edit, start, end);
    emc.caret = start;
    if (spin_step(emc, direction))
        changed_by_user(edit, emc, false);
}

void OnSpinPaint(HWND spin, HDC given) {
    PAINTSTRUCT ps;
    HDC dc = given ? given : BeginPaint(spin, &ps);
    RECT rect;
    GetClientRect(spin, &rect);
    paint_spin(window_context(GetParent(spin)), dc, rect);
    if (!given)
        EndPaint(spin, &ps);
}

void OnSpinButtonDown(HWND spin, LPARAM lparam) {
    HWND edit = GetParent(spin);
    EMC* emc = window_context(edit);
    if (!emc || read_only(edit))
        return;
    SetCapture(spin);  // first: taking the capture again tells the spin it lost it
    emc->spin_held = button_at(spin, lparam);
    emc->spin_over = true;
    SetTimer(spin, QWE_SPIN_TIMER, repeat_delay(), nullptr);
    InvalidateRect(spin, nullptr, FALSE);
    spin_once(edit, *emc, emc->spin_held);
}

void OnSpinTimer(HWND spin, WPARAM id) {
    EMC* emc = window_context(GetParent(spin));
    if (id != QWE_SPIN_TIMER || !emc || !emc->spin_held) {
        KillTimer(spin, id);
        return;
    }
    SetTimer(spin, QWE_SPIN_TIMER, repeat_interval(), nullptr);  // after the delay, the repeat
    if (emc->spin_over)
        spin_once(GetParent(spin), *emc, emc->spin_held);
}

// The pointer leaving the held button stops the repeat until it comes back.
void OnSpinMouseMove(HWND spin, LPARAM lparam) {
    EMC* emc = window_context(GetParent(spin));
    if (!emc || !emc->spin_held)
        return;
    RECT rect;
    GetClientRect(spin, &rect);
    POINT at = {static_cast<short>(LOWORD(lparam)), static_cast<short>(HIWORD(lparam))};
    bool over = PtInRect(&rect, at) && button_at(spin, lparam) == emc->spin_held;
    if (over != emc->spin_over) {
        emc->spin_over = over;
        InvalidateRect(spin, nullptr, FALSE);
    }
}

// Released, or the capture taken away: the repeat ends.
void spin_release(HWND spin) {
    KillTimer(spin, QWE_SPIN_TIMER);
    EMC* emc = window_context(GetParent(spin));
    if (!emc || !emc->spin_held)
        return;
    emc->spin_held = 0;
    emc->spin_over = false;
    if (GetCapture() == spin)
        ReleaseCapture();
    InvalidateRect(spin, nullptr, FALSE);
}

void OnSpinThemeChanged(HWND spin) {
    if (EMC* emc = window_context(GetParent(spin)); emc && emc->spin_theme)
        reopen_spin_theme(*emc);
    InvalidateRect(spin, nullptr, FALSE);
}

LRESULT CALLBACK SpinProc(HWND spin, UINT message, WPARAM wparam, LPARAM lparam) {
    switch (message) {
    case WM_PAINT: OnSpinPaint(spin, nullptr); return 0;
    case WM_PRINTCLIENT: OnSpinPaint(spin, reinterpret_cast<HDC>(wparam)); return 0;
    case WM_LBUTTONDOWN:
    case WM_LBUTTONDBLCLK: OnSpinButtonDown(spin, lparam); return 0;
    case WM_TIMER: OnSpinTimer(spin, wparam); return 0;
    case WM_MOUSEMOVE: OnSpinMouseMove(spin, lparam); return 0;
    case WM_LBUTTONUP:
    case WM_CAPTURECHANGED: spin_release(spin); return 0;
    case WM_THEMECHANGED: OnSpinThemeChanged(spin); return 0;
    case WM_ERASEBKGND: return 1;
    default: return DefWindowProcA(spin, message, wparam, lparam);
    }
}

}  // namespace

EMC* window_context(HWND window) {
    if (g_class == 0 || !IsWindow(window))
        return nullptr;
    // Another class's window words are not ours to read.
    char name[32];
    if (GetClassNameA(window, name, sizeof name) == 0 || lstrcmpiA(name, QWE_CLASS_NAME) != 0)
        return nullptr;
    return attached(window);
}

void show(EMC& emc) {
    if (!emc.window)
        return;
    emc.applying = true;
    call_edit(emc.window, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(emc.text.c_str()));
    emc.applying = false;
    QWXPSetSelEx(g_edit_proc, emc.window, emc.caret, emc.caret);
}

bool register_classes(HINSTANCE module) {
    WNDCLASSEXA edit = {};
    edit.cbSize = sizeof edit;
    if (!GetClassInfoExA(nullptr, "EDIT", &edit))
        return false;
    g_edit_proc = edit.lpfnWndProc;
    g_context_offset = edit.cbWndExtra;
    WNDCLASSEXA mine = edit;
    mine.cbSize = sizeof mine;
    mine.lpfnWndProc = EditMaskProc;
    mine.cbWndExtra = edit.cbWndExtra + static_cast<int>(sizeof(LONG_PTR));
    mine.hInstance = module;
    mine.style = (edit.style & ~CS_GLOBALCLASS) | CS_GLOBALCLASS;
    mine.lpszClassName = QWE_CLASS_NAME;
    g_class = RegisterClassExA(&mine);
    if (!g_class)
        return false;
    WNDCLASSEXA spin = {};
    spin.cbSize = sizeof spin;
    spin.style = CS_GLOBALCLASS | CS_DBLCLKS;
    spin.lpfnWndProc = SpinProc;
    spin.hInstance = module;
    spin.hCursor = LoadCursorA(nullptr, reinterpret_cast<LPCSTR>(IDC_ARROW));
    spin.lpszClassName = QWE_SPIN_CLASS_NAME;
    g_spin_class = RegisterClassExA(&spin);
    if (!g_spin_class) {
        UnregisterClassA(QWE_CLASS_NAME, module);
        g_class = 0;
        return false;
    }
    return true;
}

void unregister_classes(HINSTANCE module) {
    if (g_spin_class)
        UnregisterClassA(QWE_SPIN_CLASS_NAME, module);
    if (g_class)
        UnregisterClassA(QWE_CLASS_NAME, module);
    g_class = g_spin_class = 0;
}

bool create_spin(HWND window, EMC& emc) {
    if (!emc.spin) {
        emc.spin = CreateWindowExA(0, QWE_SPIN_CLASS_NAME, "", WS_CHILD | WS_VISIBLE, 0, 0, 0, 0, window, nullptr,
                                   reinterpret_cast<HINSTANCE>(GetWindowLongPtrA(window, GWLP_HINSTANCE)), nullptr);
        if (!emc.spin)
            return false;
    }
    emc.options |= QWE_OPT_SPIN;
    place_spin(window, emc);
    QWE_UtilSetFormatRect(window);
    return true;
}

void destroy_spin(HWND window, EMC& emc) {
    if (emc.spin)
        DestroyWindow(emc.spin);
    emc.spin = nullptr;
    emc.spin_held = 0;
    drop_spin_theme(emc);
    emc.options &= ~static_cast<unsigned long>(QWE_OPT_SPIN);
    QWE_UtilSetFormatRect(window);
}

void paint_spin(EMC* emc, HDC dc, const RECT& rect) {
    COLORREF colour = emc && emc->spin_colour != CLR_INVALID ? emc->spin_colour : GetSysColor(COLOR_BTNFACE);
    HBRUSH brush = CreateSolidBrush(colour);
    FillRect(dc, &rect, brush);
    DeleteObject(brush);
    const int held = emc && emc->spin_over ? emc->spin_held : 0;
    // A context keeps its wrapper (which keeps the visual-styles library loaded); a bare paint
    // makes one for the call.
    ThemeSpin* theme = emc ? emc->spin_theme : nullptr;
    const bool temporary = !emc;
    if (!theme) {
        theme = ThemeSpin_Construct(nullptr, emc ? (emc->spin ? emc->spin : emc->window) : nullptr);
        if (emc)
            emc->spin_theme = theme;
    }
    bool drawn = false;
    if (theme && QWXPThemeHelp::IsThemed() && theme->GetTheme()) {
        ThemeSpin_SplitRect(theme, &rect);
        HRESULT up = ThemeSpin_DrawUp(theme, dc, held == 1 ? UPS_PRESSED : UPS_NORMAL, nullptr);
        HRESULT down = ThemeSpin_DrawDown(theme, dc, held == -1 ? DNS_PRESSED : DNS_NORMAL, nullptr);
        drawn = SUCCEEDED(up) && SUCCEEDED(down);
    }
    if (temporary)
        ThemePart_Destroy(theme);
    if (drawn)
        return;
    RECT up = rect, down = rect;
    up.bottom = rect.top + (rect.bottom - rect.top) / 2;
    down.top = up.bottom;
    DrawFrameControl(dc, &up, DFC_SCROLL, DFCS_SCROLLUP | (held == 1 ? DFCS_PUSHED : 0));
    DrawFrameControl(dc, &down, DFC_SCROLL, DFCS_SCROLLDOWN | (held == -1 ? DFCS_PUSHED : 0));
}

void reopen_spin_theme(EMC& emc) {
    if (emc.spin_theme)
        emc.spin_theme->OnMessage(WM_THEMECHANGED);
}

void drop_spin_theme(EMC& emc) {
    ThemePart_Destroy(emc.spin_theme);
    emc.spin_theme = nullptr;
}

void set_format_rect(HWND window, EMC& emc) {
    int margin = emc.spin ? GetSystemMetrics(SM_CXVSCROLL) : 0;
    call_edit(window, EM_SETMARGINS, EC_RIGHTMARGIN, MAKELONG(0, margin));
    place_spin(window, emc);
}

}  // namespace qw::editmask
