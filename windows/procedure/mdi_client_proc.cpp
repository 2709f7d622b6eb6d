// The procedure of an MDI frame's client window (FN_MDIClientWnd), in front of the system's
// client procedure: the client paints its parent's background, a sheet that was never opened and
// is hidden is destroyed without the client showing or activating anything, the sheet that
// becomes active after WM_MDINEXT is repainted at once, and setting the frame's own menu again
// passes through a menu of its own first, so that the client moves its list of sheets into the
// window menu asked for. Everything else passes the common input handling and goes to the
// client's procedure without an event.
//
// Relies on the control records, the window records of sheets and the common input handling of
// the control procedures.
#include "windows/procedure/window_record.h"

#include "windows/records/layer_state.h"

namespace qw::windows {

namespace {

// The pop-up of the menu bar set for a moment while the frame's menu is set again.
constexpr char kWindowMenuText[] = "Window";

LRESULT previous(const CTLDATA* r, HWND window, UINT message, WPARAM wparam, LPARAM lparam)
{
    return FN_CallPrevProc(r->previous_proc, window, message, wparam, lparam);
}

HWND active_sheet(const CTLDATA* r, HWND client)
{
    return reinterpret_cast<HWND>(previous(r, client, WM_MDIGETACTIVE, 0, 0));
}

// A sheet of this client that no open has shown and that is hidden.
bool never_shown(HWND client, HWND sheet)
{
    if (!sheet || !IsWindow(sheet) || GetParent(sheet) != client || IsWindowVisible(sheet))
        return false;
    const FN_WINDOW_REC* wr = window_record(sheet);
    return wr && wr->kind == FN_WND_MDI_SHEET && !wr->opened;
}

LRESULT OnMdiDestroy(CTLDATA* r, HWND client, WPARAM wparam, LPARAM lparam)
{
    HWND sheet = reinterpret_cast<HWND>(wparam);
    if (sheet && sheet == active_sheet(r, client))
        SendMessageA(client, WM_MDINEXT, wparam, 0);
    if (never_shown(client, sheet)) {
        DestroyWindow(sheet);
        return 0;
    }
    return previous(r, client, WM_MDIDESTROY, wparam, lparam);
}

LRESULT OnMdiNext(CTLDATA* r, HWND client, WPARAM wparam, LPARAM lparam)
{
    const LRESULT answer = previous(r, client, WM_MDINEXT, wparam, lparam);
    if (HWND sheet = active_sheet(r, client)) {
        InvalidateRect(sheet, nullptr, TRUE);
        UpdateWindow(sheet);
    }
    return answer;
}

// The frame's current menu set again: the client would keep its sheet list where it is, so a
// bar of its own with a "Window" pop-up takes the menus first and goes again afterwards.
LRESULT OnMdiSetMenu(CTLDATA* r, HWND client, WPARAM wparam, LPARAM lparam)
{
    HMENU requested = reinterpret_cast<HMENU>(wparam);
    if (!requested || requested != GetMenu(GetParent(client)))
        return previous(r, client, WM_MDISETMENU, wparam, lparam);
    HMENU bar = CreateMenu();
    HMENU popup = CreatePopupMenu();
    if (!bar || !popup || !AppendMenuA(bar, MF_POPUP, reinterpret_cast<UINT_PTR>(popup), kWindowMenuText)) {
        if (popup)
            DestroyMenu(popup);
        if (bar)
            DestroyMenu(bar);
        return previous(r, client, WM_MDISETMENU, wparam, lparam);
    }
    previous(r, client, WM_MDISETMENU, reinterpret_cast<WPARAM>(bar), reinterpret_cast<LPARAM>(popup));
    previous(r, client, WM_MDISETMENU, wparam, lparam);
    DestroyMenu(bar);
    return 0;
}

LRESULT mdi_client_procedure(HWND client, UINT message, WPARAM wparam, LPARAM lparam)
{
    // A window that is sent a message lives: the window manager is not asked.
    CTLDATA* r = window_control_record(client, true);
    if (!r || !r->previous_proc)
        return DefWindowProcA(client, message, wparam, lparam);
    switch (message) {
    case WM_ERASEBKGND:
        if (FN_WndEraseBkgndParent(client, reinterpret_cast<HDC>(wparam)))
            return 1;
        return previous(r, client, message, wparam, lparam);
    case WM_MDIDESTROY: return OnMdiDestroy(r, client, wparam, lparam);
    case WM_MDINEXT: return OnMdiNext(r, client, wparam, lparam);
    case WM_MDISETMENU: return OnMdiSetMenu(r, client, wparam, lparam);
    case WM_NCDESTROY: {
        const LRESULT answer = previous(r, client, message, wparam, lparam);
        detach_control_record(client);
        return answer;
    }
    default:
        if (FN_CtlCommonInput(client, message, wparam, lparam))
            return 0;
        return previous(r, client, message, wparam, lparam);
    }
}

}  // namespace

}  // namespace qw::windows

using namespace qw::windows;

LRESULT CALLBACK FN_MDIClientWnd(HWND client, UINT message, WPARAM wparam, LPARAM lparam)
{
    try {
        return mdi_client_procedure(client, message, wparam, lparam);
    } catch (...) {
        return 0;
    }
}
