// A property sheet's own dialog keyboard across its two nested dialogs, the frame and the current
// page: Tab cycles through both, arrows move within groups, mnemonics are found in both, Return,
// Escape and F1 reach their buttons, Ctrl+Tab changes pages and the default push button follows
// the focus. Used by the sheet's modal loop and by PSM_ISDIALOGMESSAGE.
// Relies on: the sheet records of propsheet.h and the tab control's extended items.
#include <windows.h>

#include <ctype.h>

#include "controls/propsheet.h"

namespace qw::controls {
namespace {

constexpr int kMnemonicText = 256;

// A null window answers 0, no code bits at all, so callers may pass a focus that is not there.
UINT dialog_code(HWND w) { return w ? static_cast<UINT>(SendMessageA(w, WM_GETDLGCODE, 0, 0)) : 0; }

bool usable(HWND w) { return w && IsWindowEnabled(w) && IsWindowVisible(w); }

// Climbs from w to the ancestor that sits directly in parent, so the edit inside a combo box
// yields the combo box. When w is parent itself, the climb runs out and answers null.
HWND direct_child_of(HWND parent, HWND w)
{
    while (w && GetParent(w) != parent)
        w = GetParent(w);
    return w;
}

// The focus control and whether it lies in the page, from the window a message went to.
void update_focus(Sheet& s, HWND target)
{
    // The page is tested first because it lies within the frame too: the frame's branch alone
    // would give the page window as the focus. A target that is the page or the frame itself
    // leaves s.focus null.
    HWND page = current_page_window(s);
    if (page && (target == page || IsChild(page, target))) {
        s.focus_in_page = TRUE;
        s.focus = direct_child_of(page, target);
    } else {
        s.focus_in_page = FALSE;
        s.focus = direct_child_of(s.frame, target);
    }
}

// A control that took the focus: an edit's text is selected, the default button follows.
void focus_control(Sheet& s, HWND w)
{
    SetFocus(w);
    s.focus = w;
    HWND page = current_page_window(s);
    s.focus_in_page = page && GetParent(w) == page;
    if (dialog_code(w) & DLGC_HASSETSEL)
        SendMessageA(w, EM_SETSEL, 0, -1);
    sheet_default_for(s, w);
}

// The next (previous) tab stop after the focus control, across frame and page.
void move_tab_stop(Sheet& s, bool forward)
{
    HWND page = current_page_window(s);
    HWND start = s.focus;
    if (!start)
        return;
    HWND w = start;
    bool in_page = page && GetParent(start) == page;
    for (int guard = 0; guard < 1000; ++guard) {
        HWND next = GetWindow(w, forward ? GW_HWNDNEXT : GW_HWNDPREV);
        if (!next) {
            // Past the end: on into the other dialog (the frame again without a page).
            HWND other = in_page || !page ? s.frame : page;
            in_page = other == page;
            next = GetWindow(other, GW_CHILD);
            // Going backwards, the other dialog is entered at its last child: Shift+Tab on the
            // frame's first control searches the page from its end.
            if (next && !forward)
                next = GetWindow(next, GW_HWNDLAST);
        }
        if (!next || next == start)
            return;
        w = next;
        if (w == page)
            continue;  // the page window itself is no stop of the frame
        if ((GetWindowLongA(w, GWL_STYLE) & WS_TABSTOP) && usable(w)) {
            focus_control(s, w);
            return;
        }
    }
}

// Moves within the run of siblings that begins at a WS_GROUP control and ends before the next one,
// wrapping at both ends. With A (group), B, C, D (group): forward from C finds that D starts a
// group and walks back to A; backward from A runs on to C; backward from C is simply B.
void move_in_group(Sheet& s, bool forward)
{
    HWND w = s.focus;
    if (!w)
        return;
    auto group_start = [](HWND h) {
        return (GetWindowLongA(h, GWL_STYLE) & WS_GROUP) != 0;
    };
    HWND target = nullptr;
    if (forward) {
        HWND next = GetWindow(w, GW_HWNDNEXT);
        if (next && !group_start(next)) {
            target = next;
        } else {
            target = w;
            while (!group_start(target) && GetWindow(target, GW_HWNDPREV))
                target = GetWindow(target, GW_HWNDPREV);
        }
    } else if (group_start(w)) {
        target = w;
        for (HWND next = GetWindow(w, GW_HWNDNEXT); next && !group_start(next); next = GetWindow(next, GW_HWNDNEXT))
            target = next;
    } else {
        target = GetWindow(w, GW_HWNDPREV);
    }
    if (!target || target == w)
        return;
    const bool radios = (dialog_code(w) & DLGC_RADIOBUTTON) != 0;
    // The tab stop travels with the focus, so that a later Tab into the group lands on the control
    // chosen last.
    SetWindowLongA(w, GWL_STYLE, GetWindowLongA(w, GWL_STYLE) & ~WS_TABSTOP);
    if (radios)
        SendMessageA(w, BM_SETCHECK, BST_UNCHECKED, 0);
    SetWindowLongA(target, GWL_STYLE, GetWindowLongA(target, GWL_STYLE) | WS_TABSTOP);
    if (dialog_code(target) & DLGC_RADIOBUTTON)
        SendMessageA(target, BM_SETCHECK, BST_CHECKED, 0);
    focus_control(s, target);
}

// Ctrl+Tab: the next (previous) tab that is visible and enabled, wrapping round.
void change_page(Sheet& s, bool forward)
{
    HWND tabs = GetDlgItem(s.frame, QWPS_TAB_ID);
    if (!s.count || !tabs)
        return;
    for (int step = 1; step < s.count; ++step) {
        // Adding the count before the second % keeps a backward step in range: from page 0 of 4,
        // -1 % 4 is -1, which becomes 3. The steps stop short of the count, so a single page does
        // nothing.
        const int i = ((s.current + (forward ? step : -step)) % s.count + s.count) % s.count;
        QWTCITEM tab{};
        tab.mask = QWTCIF_VISIBLE | QWTCIF_DISABLED;
        SendMessageA(tabs, TCM_GETITEMA, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(&tab));
        if (tab.visible && !tab.disabled) {
            // The current page may refuse to be left; the search ends all the same and no further
            // tab is tried.
            sheet_set_cur_sel(s, i, true);
            return;
        }
    }
}

// The character after a single "&" of the text, upper-cased, or 0.
int mnemonic_of(HWND w)
{
    char text[kMnemonicText] = "";
    GetWindowTextA(w, text, sizeof text);
    for (const char* p = text; *p; ++p)
        if (*p == '&') {
            // A doubled "&" stands for a literal one and both are skipped: "Cut && &Paste" gives
            // 'P'. A lone "&" at the end gives 0.
            if (p[1] == '&') {
                ++p;
                continue;
            }
            return p[1] ? toupper(static_cast<unsigned char>(p[1])) : 0;
        }
    return 0;
}

bool mnemonic(Sheet& s, WPARAM character)
{
    const int wanted = toupper(static_cast<int>(character & 0xFF));
    // Frame first, then page: when both use the same letter, the frame's control wins if it is
    // usable.
    HWND dialogs[2] = {s.frame, current_page_window(s)};
    for (HWND dialog : dialogs) {
        for (HWND w = dialog ? GetWindow(dialog, GW_CHILD) : nullptr; w; w = GetWindow(w, GW_HWNDNEXT)) {
            const UINT code = dialog_code(w);
            if (!(code & (DLGC_STATIC | DLGC_BUTTON)) || mnemonic_of(w) != wanted)
                continue;
            // A label cannot act itself, so its letter goes to the sibling after it. A label that
            // is the last child gives null, which usable() turns down, and the search goes on.
            HWND target = (code & DLGC_STATIC) ? GetWindow(w, GW_HWNDNEXT) : w;
            if (!usable(target))
                continue;
            focus_control(s, target);
            if (dialog_code(target) & DLGC_BUTTON) {
                // A space pressed and released makes the button click itself. Both are sent
                // straight to its window procedure, so they do not touch key_handled.
                SendMessageA(target, WM_KEYDOWN, VK_SPACE, 0x80000001);
                SendMessageA(target, WM_KEYUP, VK_SPACE, 1);
            }
            return true;
        }
    }
    return false;
}

bool inside(const Sheet& s, HWND w) { return w && (w == s.frame || IsChild(s.frame, w)); }

bool on_key_down(Sheet& s, const MSG& m)
{
    // Must come first: the tab and arrow moves below start from s.focus.
    update_focus(s, m.hwnd);
    const UINT code = dialog_code(m.hwnd);
    const bool ctrl = GetKeyState(VK_CONTROL) < 0, shift = GetKeyState(VK_SHIFT) < 0;
    switch (m.wParam) {
    case VK_ESCAPE:
        // Escape and F1 are taken before the control's own wishes are looked at, so even one that
        // wants all keys does not get them. The command is posted and so runs after this message.
        PostMessageA(s.frame, WM_COMMAND, IDCANCEL, reinterpret_cast<LPARAM>(GetDlgItem(s.frame, IDCANCEL)));
        return true;
    case VK_F1:
        PostMessageA(s.frame, WM_COMMAND, QWPS_HELP_ID, reinterpret_cast<LPARAM>(GetDlgItem(s.frame, QWPS_HELP_ID)));
        return true;
    case VK_TAB:
        if ((code & DLGC_WANTTAB) && !ctrl)
            return false;
        if (ctrl)
            change_page(s, !shift);
        else
            move_tab_stop(s, !shift);
        return true;
    default: break;
    }
    if (code & DLGC_WANTALLKEYS)
        return false;
    switch (m.wParam) {
    case VK_RETURN: {
        HWND button = s.default_button;
        if (!button)
            return false;
        HWND page = current_page_window(s);
        HWND to = page && GetParent(button) == page ? page : s.frame;
        PostMessageA(to, WM_COMMAND, static_cast<WPARAM>(GetDlgCtrlID(button)), reinterpret_cast<LPARAM>(button));
        return true;
    }
    case VK_DOWN:
    case VK_RIGHT:
    case VK_UP:
    case VK_LEFT:
        if (code & (DLGC_WANTARROWS | DLGC_WANTALLKEYS))
            return false;
        if (!(code & (DLGC_BUTTON | DLGC_RADIOBUTTON | DLGC_DEFPUSHBUTTON | DLGC_UNDEFPUSHBUTTON)))
            return false;
        move_in_group(s, m.wParam == VK_DOWN || m.wParam == VK_RIGHT);
        return true;
    default: return false;
    }
}

}  // namespace

void sheet_set_default_button(Sheet& s, HWND button)
{
    // 0xF masks the button type out of the style. The old button is turned back only if it still
    // has the default type.
    if (s.default_button && s.default_button != button &&
        (GetWindowLongA(s.default_button, GWL_STYLE) & 0xF) == BS_DEFPUSHBUTTON)
        SendMessageA(s.default_button, BM_SETSTYLE, BS_PUSHBUTTON, TRUE);
    if (button && (GetWindowLongA(button, GWL_STYLE) & 0xF) != BS_DEFPUSHBUTTON)
        SendMessageA(button, BM_SETSTYLE, BS_DEFPUSHBUTTON, TRUE);
    s.default_button = button;
}

// A null control, as after a click on the bare frame or page, has code 0 and so makes OK the
// default.
void sheet_default_for(Sheet& s, HWND control)
{
    const UINT code = dialog_code(control);
    sheet_set_default_button(s, (code & (DLGC_DEFPUSHBUTTON | DLGC_UNDEFPUSHBUTTON)) ? control : s.ok);
}

bool sheet_is_sheet_message(Sheet& s, MSG* m)
{
    if (!m || !s.frame)
        return false;
    switch (m->message) {
    case WM_KEYUP: {
        // Pairs with WM_KEYDOWN: the release of a consumed key is swallowed too, or after a Tab it
        // would reach the control that has just got the focus. The flag is cleared at once, so
        // later releases pass.
        const bool consumed = s.key_handled != 0;
        s.key_handled = FALSE;
        return consumed;
    }
    case WM_CHAR: {
        if (!inside(s, m->hwnd))
            return false;
        const UINT code = dialog_code(m->hwnd);
        if (code & DLGC_WANTALLKEYS)
            return false;
        const bool alt = GetKeyState(VK_MENU) < 0;
        // A bare letter is a mnemonic only where the control takes no characters: 'n' presses a
        // button "&Next" from a check box but is typed in a single-line edit, unless Alt is held.
        // Space and control characters are left alone.
        if (m->wParam > ' ' && (!(code & (DLGC_WANTCHARS | DLGC_WANTMESSAGE)) || alt))
            return mnemonic(s, m->wParam);
        return false;
    }
    case WM_SYSCHAR:
        if (!inside(s, m->hwnd))
            return false;
        update_focus(s, m->hwnd);
        // Alt with a character up to '0' is left to Windows, which uses Alt+Space for the system
        // menu; Alt+1 is the first that can be a mnemonic.
        if (m->wParam <= '0')
            return false;
        return mnemonic(s, m->wParam);
    case WM_LBUTTONDOWN:
        if (inside(s, m->hwnd)) {
            update_focus(s, m->hwnd);
            sheet_default_for(s, s.focus);
        }
        return false;
    case WM_KEYDOWN:
        if (!inside(s, m->hwnd))
            return false;
        if (on_key_down(s, *m)) {
            s.key_handled = TRUE;
            return true;
        }
        return false;
    default: return false;
    }
}

}  // namespace qw::controls
