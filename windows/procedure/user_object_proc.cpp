// The class procedure of custom visual user objects ("FNUDO390"): the object's position, size and
// visibility fields follow the window (a tab page's visibility is its tab's), its scroll bars are
// set up on every size and scroll it, its drawing objects are painted, its background is its
// parent's where the parent paints one, and what its controls tell it (commands, notifications,
// owner drawing, scroll notices) goes on to its parent, where the controls' events fire. A press
// closes the open drop-downs inside it; a release fires the click event after the release's own.
// The tail fires the message's event (the message table below WM_USER, the custom events from
// WM_USER to WM_USER+74) and takes the default processing unless the script processed it.
// External, VBX and native visual user objects (a window another library's class or a native
// extension object made) run the common frame in front of their class's procedure; a native
// visual object maps its control's messages to events before the tables do.
//
// Relies on the layer's records and lookups, the event firing entries, the scrolling and parent
// erase of the window procedure and the common input handling of the control procedures.
#include "windows/procedure/window_record.h"

#include "windows/records/layer_state.h"

#include "objects/instances/local/local.h"
#include "sessions/sessions.h"

namespace qw::windows {

namespace {

constexpr unsigned long kVisibleField = 2, kXField = 4, kYField = 5, kWidthField = 6, kHeightField = 7;
constexpr UINT kLastCustomMessage = WM_USER + 74;

long message_event(UINT message)
{
    if (message < WM_USER)
        return FN_MsgEvent(message);
    if (message <= kLastCustomMessage)
        return static_cast<long>(message - WM_USER + FN_EVT_qwm_custom01);
    return FN_EVT_NONE;
}

LRESULT tail(HWND window, UINT message, WPARAM wparam, LPARAM lparam, WNDPROC previous = DefWindowProcA)
{
    return FN_EvtFireOrDefault(previous, window, message, wparam, lparam, message_event(message));
}

bool is_tab_page(const CTLDATA* r)
{
    return r->runtime_data && static_cast<const long*>(r->runtime_data)[FN_PAGE_IS_PAGE] != 0;
}

LRESULT paint(HWND window, WPARAM wparam, LPARAM lparam)
{
    PAINTSTRUCT ps;
    if (HDC dc = BeginPaint(window, &ps))
        FN_DrawObjPaintAll(window, dc);
    EndPaint(window, &ps);
    return tail(window, WM_PAINT, wparam, lparam);
}

LRESULT user_object_procedure(HWND window, UINT message, WPARAM wparam, LPARAM lparam)
{
    // A window that is sent a message lives: the window manager is not asked.
    CTLDATA* r = window_control_record(window, true);
    if (!r)
        return DefWindowProcA(window, message, wparam, lparam);
    HWND parent = GetParent(window);
    switch (message) {
    case WM_MOVE:
        FN_CtlStorePos(window, kXField, kYField);
        return tail(window, message, wparam, lparam);
    case WM_SIZE:
        FN_CtlStoreSize(window, kWidthField, kHeightField);
        if (GetWindowLongA(window, GWL_STYLE) & (WS_HSCROLL | WS_VSCROLL))
            FN_WndScrollSetup(window);
        return tail(window, message, wparam, lparam);
    case WM_SHOWWINDOW:
        if (!is_tab_page(r))
            FN_CtlStoreVisible(window, kVisibleField, static_cast<long>(wparam));
        return tail(window, message, wparam, lparam);
    case WM_PAINT: return paint(window, wparam, lparam);
    case WM_ERASEBKGND:
        if (FN_WndEraseBkgndParent(window, reinterpret_cast<HDC>(wparam)))
            return 1;
        return tail(window, message, wparam, lparam);
    case WM_DRAWITEM:
    case WM_KEYDOWN:
        if (SendMessageA(parent, message, wparam, lparam))
            return 1;
        return tail(window, message, wparam, lparam);
    case WM_MEASUREITEM:
    case WM_DELETEITEM:
    case WM_COMPAREITEM:
    case WM_PARENTNOTIFY: return tail(window, message, wparam, lparam);
    case WM_NOTIFY:
    case WM_SYSKEYDOWN:
    case WM_COMMAND: return SendMessageA(parent, message, wparam, lparam);
    case WM_HSCROLL:
    case WM_VSCROLL:
        if (lparam) {
            // A scroll bar or trackbar inside it: its parent's notification.
            SendMessageA(parent, message, wparam, lparam);
            return 0;
        }
        if (message == WM_HSCROLL)
            FN_WndHScroll(window, static_cast<long>(wparam));
        else
            FN_WndVScroll(window, static_cast<long>(wparam));
        return tail(window, message, wparam, lparam);
    case WM_CTLCOLORMSGBOX:
    case WM_CTLCOLOREDIT:
    case WM_CTLCOLORLISTBOX:
    case WM_CTLCOLORBTN:
    case WM_CTLCOLORDLG:
    case WM_CTLCOLORSCROLLBAR:
    case WM_CTLCOLORSTATIC:
        if (HBRUSH brush = FN_CtlColorRoute(nullptr, reinterpret_cast<HWND>(lparam), reinterpret_cast<HDC>(wparam)))
            return reinterpret_cast<LRESULT>(brush);
        return tail(window, message, wparam, lparam);
    case WM_LBUTTONUP: {
        if (FN_CtlCommonInput(window, message, wparam, lparam))
            return 0;
        const LRESULT answer = tail(window, message, wparam, lparam);
        if (IsWindow(window) && r->object)
            FN_EvtFire(r->session, r->object, wparam, lparam, FN_EVT_qwm_lbuttonclk);
        return answer;
    }
    case WM_LBUTTONDOWN:
    case WM_NCLBUTTONDOWN:
        if (FN_CtlCommonInput(window, message, wparam, lparam))
            return 0;
        FN_CloseDropDowns(window);
        return tail(window, message, wparam, lparam);
    case WM_NCDESTROY: {
        const LRESULT answer = tail(window, message, wparam, lparam);
        detach_control_record(window);
        return answer;
    }
    default: break;
    }
    if (FN_CtlCommonInput(window, message, wparam, lparam))
        return 0;
    return tail(window, message, wparam, lparam);
}

// External and VBX user objects: a window of another library's class, whose procedure (kept in
// the run-time data) takes what the object's fields and the common input handling leave.
WNDPROC class_procedure(const CTLDATA* r)
{
    const long* run = static_cast<const long*>(r->runtime_data);
    const auto procedure = run ? reinterpret_cast<WNDPROC>(run[FN_UO_CLASS_PROCEDURE]) : nullptr;
    return procedure ? procedure : DefWindowProcA;
}

// The tail of an external, VBX or native visual user object: a native visual object maps its
// control's messages first.
LRESULT foreign_tail(const CTLDATA* r, HWND window, UINT message, WPARAM wparam, LPARAM lparam, WNDPROC previous)
{
    const long native = native_visual_event(r, window, message, wparam, lparam);
    return FN_EvtFireOrDefault(previous, window, message, wparam, lparam, native >= 0 ? native : message_event(message));
}

LRESULT foreign_object_procedure(HWND window, UINT message, WPARAM wparam, LPARAM lparam, bool vbx)
{
    CTLDATA* r = window_control_record(window, true);
    if (!r)
        return DefWindowProcA(window, message, wparam, lparam);
    const WNDPROC previous = class_procedure(r);
    switch (message) {
    case WM_MOVE: FN_CtlStorePos(window, kXField, kYField); break;
    case WM_SIZE: FN_CtlStoreSize(window, kWidthField, kHeightField); break;
    case WM_SHOWWINDOW: FN_CtlStoreVisible(window, kVisibleField, static_cast<long>(wparam)); break;
    case WM_ERASEBKGND: {
        const long* run = static_cast<const long*>(r->runtime_data);
        if (vbx && run && run[FN_UO_VBX_OWN_BACKGROUND] == 0 && FN_WndEraseBkgndParent(window, reinterpret_cast<HDC>(wparam)))
            return 1;
        break;
    }
    case WM_NCDESTROY: {
        const LRESULT answer = foreign_tail(r, window, message, wparam, lparam, previous);
        detach_control_record(window);
        return answer;
    }
    default:
        if (FN_CtlCommonInput(window, message, wparam, lparam))
            return 0;
        break;
    }
    return foreign_tail(r, window, message, wparam, lparam, previous);
}

// The drop-down list boxes among the children, their open lists closed.
BOOL CALLBACK close_drop_down(HWND child, LPARAM)
{
    const CTLDATA* r = FN_CtlFromHwnd(child);
    const unsigned short code = r ? static_cast<unsigned short>(r->class_code & 0xFFFF) : 0;
    if ((code == FN_CLASS_DROPDOWN_LIST || code == FN_CLASS_DROPDOWN_PICTURE_LIST) &&
        SendMessageA(child, CB_GETDROPPEDSTATE, 0, 0))
        SendMessageA(child, CB_SHOWDROPDOWN, FALSE, 0);
    return TRUE;
}

}  // namespace

void* native_visual(const CTLDATA* r)
{
    constexpr long kCustomVisual = 0;
    if (!r || (r->class_code & 0xFFFF) != FN_CLASS_USER_OBJECT || !r->session || !r->object || !r->class_data ||
        static_cast<const long*>(r->class_data)[0] != kCustomVisual)
        return nullptr;
    return ob_get_underlying_object(r->session, r->object);
}

long native_visual_event(const CTLDATA* r, HWND window, UINT message, WPARAM wparam, LPARAM lparam)
{
    constexpr long kNoEvent = 0xFFFF;
    auto* native = static_cast<IQW_ExtVisualObject*>(native_visual(r));
    if (!native)
        return -1;
    const long id = ob_ext_call_visual_event(native, window, message, static_cast<unsigned long>(wparam),
                                             static_cast<long>(lparam));
    return id < 0 || id >= kNoEvent ? -1 : id;
}

}  // namespace qw::windows

using namespace qw::windows;

LRESULT CALLBACK FN_UserCustomWnd(HWND window, UINT message, WPARAM wparam, LPARAM lparam)
{
    try {
        return user_object_procedure(window, message, wparam, lparam);
    } catch (...) {
        return 0;
    }
}

LRESULT CALLBACK FN_UserExternalWnd(HWND window, UINT message, WPARAM wparam, LPARAM lparam)
{
    try {
        return foreign_object_procedure(window, message, wparam, lparam, false);
    } catch (...) {
        return 0;
    }
}

LRESULT CALLBACK FN_UserVBXWnd(HWND window, UINT message, WPARAM wparam, LPARAM lparam)
{
    try {
        return foreign_object_procedure(window, message, wparam, lparam, true);
    } catch (...) {
        return 0;
    }
}

void QWAPI FN_CloseDropDowns(HWND window)
{
    if (window)
        EnumChildWindows(window, close_drop_down, 0);
}
