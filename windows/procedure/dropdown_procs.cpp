// The procedures of a drop-down list box's children: its edit (FN_DropDownEditWnd) and its list
// (FN_DropDownListWnd). Each child keeps its own previous procedure in a window property of its
// own, so the drop-down's record (which keeps the drop-down's) is not shared among three windows.
// The children report to the drop-down's parent on the drop-down's behalf and hand their input to
// the drop-down's common input handling; they fire no events of their own.
//
// Relies on the control records and the common input and key handling of control_procs.cpp.
#include "windows/windowlayer.h"

namespace qw::windows {

namespace {

constexpr char kPreviousProperty[] = "QwChildPrevProc", kDropDownProperty[] = "QwChildDropDown";
constexpr WORD kModifiedNotification = 19;
// The drop-down's IME mode.
constexpr unsigned long kImeField = 12;

WNDPROC previous_of(HWND child) { return reinterpret_cast<WNDPROC>(GetPropA(child, kPreviousProperty)); }

// The drop-down the child belongs to (a dropped list is a pop-up, not the drop-down's child).
HWND drop_down_of(HWND child) { return reinterpret_cast<HWND>(GetPropA(child, kDropDownProperty)); }

LRESULT previous(HWND child, UINT message, WPARAM wparam, LPARAM lparam)
{
    WNDPROC proc = previous_of(child);
    return proc ? CallWindowProcA(proc, child, message, wparam, lparam) : DefWindowProcA(child, message, wparam, lparam);
}

bool is_mouse_message(UINT message) { return message >= WM_MOUSEMOVE && message <= WM_MBUTTONDBLCLK; }

// A mouse message's point moved from the child's client area to the drop-down's.
LPARAM to_drop_down(HWND child, HWND drop_down, LPARAM lparam)
{
    POINT at = {static_cast<short>(LOWORD(lparam)), static_cast<short>(HIWORD(lparam))};
    MapWindowPoints(child, drop_down, &at, 1);
    return MAKELPARAM(at.x, at.y);
}

// The edit's modified text reported as the drop-down's notification 19 (the flag cleared first).
void notify_modified(HWND edit, HWND drop_down)
{
    if (!SendMessageA(edit, EM_GETMODIFY, 0, 0))
        return;
    SendMessageA(edit, EM_SETMODIFY, FALSE, 0);
    SendMessageA(GetParent(drop_down), WM_COMMAND, MAKEWPARAM(GetDlgCtrlID(drop_down), kModifiedNotification),
                 reinterpret_cast<LPARAM>(drop_down));
}

void install(HWND child, WNDPROC procedure, HWND drop_down)
{
    if (!child || previous_of(child))
        return;
    SetPropA(child, kPreviousProperty, reinterpret_cast<HANDLE>(GetWindowLongPtrA(child, GWLP_WNDPROC)));
    SetPropA(child, kDropDownProperty, drop_down);
    SetWindowLongPtrA(child, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(procedure));
}

void remove(HWND child)
{
    if (!child || !IsWindow(child))
        return;
    if (WNDPROC proc = previous_of(child))
        SetWindowLongPtrA(child, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(proc));
    RemovePropA(child, kPreviousProperty);
    RemovePropA(child, kDropDownProperty);
}

}  // namespace

void subclass_drop_down_children(CTLDATA* r)
{
    COMBOBOXINFO info = {};
    info.cbSize = sizeof info;
    if (!r || !r->hwnd || !GetComboBoxInfo(r->hwnd, &info))
        return;
    install(info.hwndItem != r->hwnd ? info.hwndItem : nullptr, FN_DropDownEditWnd, r->hwnd);
    install(info.hwndList, FN_DropDownListWnd, r->hwnd);
}

void unsubclass_drop_down_children(CTLDATA* r)
{
    COMBOBOXINFO info = {};
    info.cbSize = sizeof info;
    if (!r || !r->hwnd || !IsWindow(r->hwnd) || !GetComboBoxInfo(r->hwnd, &info))
        return;
    if (info.hwndItem != r->hwnd)
        remove(info.hwndItem);
    remove(info.hwndList);
}

}  // namespace qw::windows

using namespace qw::windows;

LRESULT CALLBACK FN_DropDownEditWnd(HWND edit, UINT message, WPARAM wparam, LPARAM lparam)
{
    HWND drop_down = drop_down_of(edit);
    if (!drop_down)
        return previous(edit, message, wparam, lparam);
    switch (message) {
    case WM_SETFOCUS:
        FN_CtlImeApply(edit, kImeField);
        break;
    case WM_IME_NOTIFY:
        FN_CtlImeNotify(edit, kImeField, wparam);
        break;
    case WM_KILLFOCUS:
        notify_modified(edit, drop_down);
        return previous(edit, message, wparam, lparam);
    case WM_SYSCOLORCHANGE: return previous(edit, message, wparam, lparam);
    case WM_KEYDOWN:
        if (wparam == VK_RETURN) {
            notify_modified(edit, drop_down);
            if (SendMessageA(drop_down, CB_GETDROPPEDSTATE, 0, 0))
                return previous(edit, message, wparam, lparam);
        }
        if (FN_CtlKeyDown(drop_down, message, wparam, lparam))
            return 0;
        return previous(edit, message, wparam, lparam);
    case WM_CHAR:
        if (wparam == VK_TAB || wparam == VK_RETURN)
            return 0;
        break;
    case WM_SYSKEYDOWN:
    case WM_SYSKEYUP:
        if (wparam != VK_UP && wparam != VK_DOWN && FN_CtlCommonInput(edit, message, wparam, lparam))
            return 0;
        return previous(edit, message, wparam, lparam);
    case WM_NCDESTROY: {
        const LRESULT answer = previous(edit, message, wparam, lparam);
        RemovePropA(edit, kPreviousProperty);
        RemovePropA(edit, kDropDownProperty);
        return answer;
    }
    default: break;
    }
    const LPARAM at = is_mouse_message(message) ? to_drop_down(edit, drop_down, lparam) : lparam;
    if (message == WM_MOUSEMOVE)
        SendMessageA(drop_down, message, wparam, at);
    else if (FN_CtlCommonInput(drop_down, message, wparam, at))
        return 0;
    return previous(edit, message, wparam, lparam);
}

LRESULT CALLBACK FN_DropDownListWnd(HWND list, UINT message, WPARAM wparam, LPARAM lparam)
{
    HWND drop_down = drop_down_of(list);
    if (drop_down) {
        if (message == WM_MOUSEMOVE) {
            SendMessageA(drop_down, message, wparam, to_drop_down(list, drop_down, lparam));
        } else if (message == WM_LBUTTONDOWN &&
                   FN_CtlCommonInput(drop_down, message, wparam, to_drop_down(list, drop_down, lparam))) {
            return 0;
        } else if (message == WM_NCDESTROY) {
            const LRESULT answer = previous(list, message, wparam, lparam);
            RemovePropA(list, kPreviousProperty);
            RemovePropA(list, kDropDownProperty);
            return answer;
        }
    }
    return previous(list, message, wparam, lparam);
}
