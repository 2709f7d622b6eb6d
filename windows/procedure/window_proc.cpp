// The window procedure of the classes "FNWND390" and "FNWNS390" (FN_WindowWnd): one small
// handler per message, the events each fires on the window's object, and the default processing
// of a window by its procedure kind (FN_WndProc); the palette messages passed to the descendants
// (an MDI frame: its sheets); the background, Enter and Escape on a window,
// the scroll bars of a window, and the write-back of its position, size and state.
//
// Relies on the layer's records and lookups, the event firing entries and the private messages
// of windows/events, the control colours of windows/creation and the 3D look of controls/.
#include "windows/procedure/window_record.h"

#include <dde.h>

#include "controls/controls.h"
#include "foundation/foundation.h"
#include "windows/records/layer_state.h"

namespace qw::windows {

namespace {

// Private messages the window procedure handles itself besides those of windows/events.
constexpr UINT kSetFocusMessage = 0x800;
constexpr UINT kDragDropMessage = 0x801, kDragEnterMessage = 0x802, kDragLeaveMessage = 0x803,
               kDragWithinMessage = 0x804;
constexpr UINT kTabLayoutMessage = 0x809, kDrawMenuBarMessage = 0x80A;
// Messages WM_USER to WM_USER+74 fire the custom events qwm_custom01 to qwm_custom75.
constexpr UINT kLastCustomMessage = WM_USER + 74;
constexpr UINT kCustomEventOffset = WM_USER - FN_EVT_qwm_custom01;
// The close code an OLE object's deactivation retry carries back to the window.
constexpr long kOleCloseCode = 16;
// Lines per page outside 1 to 100 become 10; without units per line a window scrolls a hundredth.
constexpr long kDefaultLinesPerPage = 10, kMaxLinesPerPage = 100, kScrollLines = 100;

struct Window {
    HWND hwnd;
    CTLDATA* record;
    FN_WINDOW_REC* wr;
    obthis* s;
};

long fire(const Window& w, long event_id, WPARAM wparam = 0, LPARAM lparam = 0)
{
    return w.record->object ? FN_EvtFire(w.s, w.record->object, wparam, lparam, event_id) : static_cast<long>(FN_EVT_NOT_FIRED);
}

// The event of a message without a handler of its own: the message table below WM_USER, the
// custom events from WM_USER to WM_USER+74, none above.
long message_event(UINT message)
{
    if (message < WM_USER)
        return FN_MsgEvent(message);
    if (message <= kLastCustomMessage)
        return static_cast<long>(message - kCustomEventOffset);
    return FN_EVT_NONE;
}

LRESULT fire_or_default(const Window& w, UINT message, WPARAM wparam, LPARAM lparam)
{
    long handled = 0;
    const LRESULT value = FN_EvtFireMessage(w.hwnd, message, wparam, lparam, message_event(message), &handled);
    return handled ? value : FN_WndProc(w.hwnd, message, wparam, lparam);
}

long units(long value, long mode)
{
    const auto convert = fn_layer_hooks().convert_units;
    return convert ? convert(value, mode) : value;
}

// Where a scrolling record keeps its scroll words (across, then down) and the first of its four
// scroll settings in the class data (units per line down and across, lines per page down and
// across): a window's record and class-data words 4 to 7; a custom visual user object's run-time
// data and class-data words 3 to 6. Nulls for any other record.
struct ScrollWords {
    unsigned long* state[2] = {};
    unsigned long* sizes[2] = {};
    unsigned first_setting = 0;
};
ScrollWords scroll_words(CTLDATA* r)
{
    constexpr unsigned kWindowSettings = 4, kUserObjectSettings = 3;
    ScrollWords w;
    if (!r || !r->class_data)
        return w;
    if (FN_WINDOW_REC* wr = window_record(r)) {
        w = {{&wr->hscroll, &wr->vscroll}, {&wr->hscroll_sizes, &wr->vscroll_sizes}, kWindowSettings};
    } else if ((r->class_code & 0xFFFF) == FN_CLASS_USER_OBJECT && r->runtime_data &&
               static_cast<const long*>(r->class_data)[0] == 0) {
        auto* run = static_cast<unsigned long*>(r->runtime_data);
        w = {{&run[FN_UO_HSCROLL], &run[FN_UO_VSCROLL]},
             {&run[FN_UO_HSCROLL_SIZES], &run[FN_UO_VSCROLL_SIZES]},
             kUserObjectSettings};
    }
    return w;
}

// ---- handlers

LRESULT OnCreate(HWND window, LPARAM lparam)
{
    auto* create = reinterpret_cast<CREATESTRUCTA*>(lparam);
    auto* block = static_cast<FN_WINDOW_CREATION*>(create ? create->lpCreateParams : nullptr);
    // A sheet's block comes in its MDI creation structure.
    const bool sheet = create && create->hwndParent && GetDlgCtrlID(create->hwndParent) == static_cast<int>(kMdiClientId) &&
                       (GetWindowLongA(window, GWL_EXSTYLE) & WS_EX_MDICHILD);
    if (sheet && block)
        block = reinterpret_cast<FN_WINDOW_CREATION*>(reinterpret_cast<MDICREATESTRUCTA*>(block)->lParam);
    QWC_SubClassMain3D(window);
    if (!block || !create_window_contents(window, block, sheet))
        return -1;
    CTLDATA* r = block->record;
    obthis* s = block->session;
    block->record = nullptr;  // the window's now: its destruction frees it
    if (r->object)
        FN_EvtFire(s, r->object, 0, 0, FN_EVT_qwm_constructor);
    fire_on_controls(s, r->first_child, FN_EVT_qwm_constructor);
    // The constructors may have closed the window.
    if (FN_CtlFromHwnd(window) == r && r->object)
        FN_EvtFire(s, r->object, 0, 0, FN_EVT_qwm_open);
    return 0;
}

LRESULT OnDestroy(const Window& w, WPARAM wparam, LPARAM lparam)
{
    if (const auto end_conversations = fn_layer_hooks().dde_terminate_all)
        end_conversations(w.hwnd);
    fire(w, FN_EVT_qwm_destructor);
    fire_on_controls(w.s, w.record->first_child, FN_EVT_qwm_destructor);
    // The bars of the window's menu go with it (the frame's set itself after WM_NCDESTROY).
    if (w.wr->kind == FN_WND_MDI_FRAME || w.wr->kind == FN_WND_MDI_SHEET)
        FN_ToolBarDestroyGroups(nullptr, w.hwnd);
    SendMessageA(w.hwnd, WM_SETICON, ICON_BIG, 0);
    SendMessageA(w.hwnd, WM_SETICON, ICON_SMALL, 0);
    return fire_or_default(w, WM_DESTROY, wparam, lparam);
}

LRESULT OnNcDestroy(const Window& w, WPARAM wparam, LPARAM lparam)
{
    const LRESULT result = FN_WndProc(w.hwnd, WM_NCDESTROY, wparam, lparam);
    window_destroyed(w.s, w.hwnd, w.record);
    return result;
}

LRESULT OnMove(const Window& w, WPARAM wparam, LPARAM lparam)
{
    FN_CtlStorePos(w.hwnd, kWindowXField, kWindowYField);
    return fire_or_default(w, WM_MOVE, wparam, lparam);
}

LRESULT OnSize(const Window& w, WPARAM wparam, LPARAM lparam)
{
    if (w.record->object)
        set_object_long_field(w.record->object, kWindowStateField,
                              wparam == SIZE_MINIMIZED ? 1 : wparam == SIZE_MAXIMIZED ? 2 : 0);
    FN_CtlStoreSize(w.hwnd, kWindowWidthField, kWindowHeightField);
    fire(w, FN_EVT_qwm_size, wparam, lparam);
    if (wparam != SIZE_MINIMIZED && w.wr->kind == FN_WND_MDI_FRAME)
        lay_out_frame(w.hwnd);
    // an in-place OLE object gets the new client area as its border
    if (wparam != SIZE_MINIMIZED && fn_layer_hooks().ole_resize_border)
        fn_layer_hooks().ole_resize_border(w.s, w.wr->kind == FN_WND_MDI_FRAME ? 1 : 0);
    if (wparam != SIZE_MINIMIZED && (w.record->style & (WS_HSCROLL | WS_VSCROLL)))
        FN_WndScrollSetup(w.hwnd);
    return w.wr->kind == FN_WND_MDI_SHEET ? FN_WndProc(w.hwnd, WM_SIZE, wparam, lparam) : 0;
}

// The session's current top window becomes this one; a frame's client translates the MDI keys
// and its active sheet's accelerators serve.
void note_active_window(const Window& w)
{
    FN_RUNTIME_REC* rec = record_of(w.s);
    rec->frame_window = w.hwnd;
    rec->mdi_client = w.wr->kind == FN_WND_MDI_FRAME ? mdi_client_of(w.hwnd) : nullptr;
    const FN_WINDOW_REC* used = w.wr;
    if (rec->mdi_client) {
        HWND sheet = reinterpret_cast<HWND>(SendMessageA(rec->mdi_client, WM_MDIGETACTIVE, 0, 0));
        if (const FN_WINDOW_REC* active = window_record(sheet))
            used = active;
    }
    rec->accelerators = used->accelerators;
}

// A display of 256 colours or fewer chooses its colours by palette.
bool palette_display()
{
    HDC screen = GetDC(nullptr);
    const bool palette = screen && (GetDeviceCaps(screen, RASTERCAPS) & RC_PALETTE);
    if (screen)
        ReleaseDC(nullptr, screen);
    return palette;
}

LRESULT OnActivate(const Window& w, WPARAM wparam)
{
    if (!IsWindowEnabled(w.hwnd))
        return 0;
    if (w.wr->closing || w.wr->kind == FN_WND_CHILD)
        return 0;
    if (w.wr->kind == FN_WND_MDI_FRAME && fn_layer_hooks().ole_frame_activated)
        fn_layer_hooks().ole_frame_activated(w.s, w.hwnd, 1, LOWORD(wparam) != WA_INACTIVE ? 1 : 0);
    if (LOWORD(wparam) != WA_INACTIVE) {
        note_active_window(w);
        fire(w, FN_EVT_qwm_activate, wparam);
        if (w.wr->kind == FN_WND_MDI_FRAME) {
            HWND client = mdi_client_of(w.hwnd);
            HWND sheet = client ? reinterpret_cast<HWND>(SendMessageA(client, WM_MDIGETACTIVE, 0, 0)) : nullptr;
            if (client && (!sheet || IsIconic(sheet)))
                SetFocus(client);
            else
                FN_WndRestoreFocus(w.hwnd);
        } else {
            FN_WndRestoreFocus(w.hwnd);
        }
        if (w.wr->kind == FN_WND_RESPONSE)
            FN_WndEnableOthers(w.s, w.hwnd, 0);
        if (palette_display())
            PostMessageA(w.hwnd, WM_QUERYNEWPALETTE, 0, 0);
    } else {
        FN_WndRememberFocus(w.hwnd);
        // A drag does not outlive its window's activation.
        if (HWND source = FN_DragSource(w.s))
            FN_DragAbort(source);
        fire(w, FN_EVT_qwm_deactivate, wparam);
    }
    return 0;
}

// A palette message sent to every descendant of the window (or, for an MDI frame, to the
// children of its client): true when any answered non-zero.
struct PaletteSend {
    UINT message;
    WPARAM wparam;
    bool answered;
};
BOOL CALLBACK send_palette(HWND child, LPARAM data)
{
    auto* send = reinterpret_cast<PaletteSend*>(data);
    if (SendMessageA(child, send->message, send->wparam, 0))
        send->answered = true;
    return TRUE;
}
bool send_to_descendants(HWND window, UINT message, WPARAM wparam)
{
    PaletteSend send = {message, wparam, false};
    EnumChildWindows(window, send_palette, reinterpret_cast<LPARAM>(&send));
    return send.answered;
}
bool send_to_sheets(HWND client, UINT message, WPARAM wparam)
{
    PaletteSend send = {message, wparam, false};
    for (HWND sheet = GetWindow(client, GW_CHILD); sheet; sheet = GetWindow(sheet, GW_HWNDNEXT))
        send_palette(sheet, reinterpret_cast<LPARAM>(&send));
    return send.answered;
}

// The window is about to be activated: an MDI frame asks its active sheet, which realises its
// palette or lets the sheets know the palette changed; another window asks every descendant.
// 1 when one realised a palette, else the window's event or the default.
// A click elsewhere ends the in-place activation of an OLE object (a grid's first).
void end_in_place(const Window& w)
{
    const FN_LAYER_HOOKS& h = fn_layer_hooks();
    if (h.ole_query_frame_hook)
        h.ole_query_frame_hook(w.s, w.hwnd);
    if (h.ole_deactivate_in_place)
        h.ole_deactivate_in_place(w.s, w.hwnd, 0, 0);
}

// A press on a control of the window that is not inside the UI-active object's own window ends
// the in-place activation too.
LRESULT OnParentNotify(const Window& w, UINT message, WPARAM wparam, LPARAM lparam)
{
    if (LOWORD(wparam) == WM_LBUTTONDOWN) {
        const POINT at{static_cast<short>(LOWORD(lparam)), static_cast<short>(HIWORD(lparam))};
        HWND child = ChildWindowFromPoint(w.hwnd, at);
        const auto inside = fn_layer_hooks().ole_point_in_ip_window;
        if (child && child != w.hwnd && FN_CtlFromHwnd(child) && !(inside && inside(w.s, at.x, at.y)))
            end_in_place(w);
    }
    return fire_or_default(w, message, wparam, lparam);
}

LRESULT OnQueryNewPalette(const Window& w, WPARAM wparam, LPARAM lparam)
{
    if (w.wr->kind == FN_WND_MDI_FRAME) {
        if (HWND client = mdi_client_of(w.hwnd)) {
            HWND sheet = reinterpret_cast<HWND>(SendMessageA(client, WM_MDIGETACTIVE, 0, 0));
            if (sheet && SendMessageA(sheet, WM_QUERYNEWPALETTE, 0, 0))
                return 1;
            send_to_sheets(client, WM_PALETTECHANGED, reinterpret_cast<WPARAM>(w.hwnd));
        }
    } else if (send_to_descendants(w.hwnd, WM_QUERYNEWPALETTE, 0)) {
        return 1;
    }
    return fire_or_default(w, WM_QUERYNEWPALETTE, wparam, lparam);
}

// Another window changed the palette: an MDI frame tells its sheets, another window every
// descendant (not when the window changed it itself); 1 when a descendant answered, else the
// window's event or the default.
LRESULT OnPaletteChanged(const Window& w, WPARAM wparam, LPARAM lparam)
{
    if (w.wr->kind == FN_WND_MDI_FRAME) {
        if (HWND client = mdi_client_of(w.hwnd))
            send_to_sheets(client, WM_PALETTECHANGED, wparam);
    } else if (reinterpret_cast<HWND>(wparam) != w.hwnd && send_to_descendants(w.hwnd, WM_PALETTECHANGED, wparam)) {
        return 1;
    }
    return fire_or_default(w, WM_PALETTECHANGED, wparam, lparam);
}

// The close query of the window and of the session's windows it owns, asked in turn.
LRESULT OnQueryEndSession(const Window& w, WPARAM wparam, LPARAM lparam)
{
    long answer = 0;
    w.wr->close_query = 1;
    long value = 0;
    if (w.record->object)
        fire_event(w.s, w.record->object, 0, 0, FN_EVT_qwm_closequery, &value);
    if (FN_CtlFromHwnd(w.hwnd) != w.record)
        return 0;
    w.wr->close_query = 0;
    if (value)
        return 0;
    long count = 0;
    HWND* owned = FN_WndCollect(w.s, w.hwnd, &count);
    for (long k = 0; k < count && !answer; ++k)
        if (IsWindow(owned[k]) && !SendMessageA(owned[k], WM_QUERYENDSESSION, wparam, lparam))
            answer = 1;
    if (owned)
        qwstg_fee(w.s->storage, owned);
    if (answer)
        return 0;
    return FN_WndProc(w.hwnd, WM_QUERYENDSESSION, wparam, lparam);
}

LRESULT OnClose(const Window& w, WPARAM wparam, LPARAM lparam)
{
    if (w.wr->closing)
        return 0;
    // An in-place OLE object that will not let go holds the close back: it is tried again when
    // the object's retry succeeds.
    const FN_LAYER_HOOKS& h = fn_layer_hooks();
    if ((h.ole_query_frame_hook && !h.ole_query_frame_hook(w.s, w.hwnd)) ||
        (h.ole_deactivate_in_place && !h.ole_deactivate_in_place(w.s, w.hwnd, 0, kOleCloseCode)))
        return 1;
    static UINT doc_close = RegisterWindowMessageA(FN_ACTIVEX_DOC_CLOSE_MESSAGE);
    FN_WndSendToDescendants(w.hwnd, doc_close, 0, 0);
    if (!SendMessageA(w.hwnd, WM_QUERYENDSESSION, 0, 0))
        return 1;
    run_close_sequence(w.s, w.hwnd);
    return FN_WndProc(w.hwnd, WM_CLOSE, wparam, lparam);
}

// An iconic window draws its icon; otherwise its drawing objects are painted.
LRESULT OnPaint(const Window& w, WPARAM wparam, LPARAM lparam)
{
    PAINTSTRUCT paint;
    HDC dc = BeginPaint(w.hwnd, &paint);
    if (dc) {
        if (IsIconic(w.hwnd)) {
            DefWindowProcA(w.hwnd, WM_ICONERASEBKGND, reinterpret_cast<WPARAM>(dc), 0);
            RECT client;
            GetClientRect(w.hwnd, &client);
            if (w.record->icon)
                DrawIcon(dc, (client.right - GetSystemMetrics(SM_CXICON)) / 2,
                         (client.bottom - GetSystemMetrics(SM_CYICON)) / 2, w.record->icon);
        } else {
            FN_DrawObjPaintAll(w.hwnd, dc);
        }
    }
    EndPaint(w.hwnd, &paint);
    return fire_or_default(w, WM_PAINT, wparam, lparam);
}

LRESULT OnEraseBackground(const Window& w, WPARAM wparam, LPARAM lparam)
{
    if (IsIconic(w.hwnd))
        return 1;
    if (FN_WndEraseBkgndParent(w.hwnd, reinterpret_cast<HDC>(wparam)))
        return 1;
    return fire_or_default(w, WM_ERASEBKGND, wparam, lparam);
}

LRESULT OnShowWindow(const Window& w, WPARAM wparam, LPARAM lparam)
{
    FN_CtlStoreVisible(w.hwnd, kWindowVisibleField, static_cast<long>(wparam));
    fire(w, wparam ? FN_EVT_qwm_showwindow : FN_EVT_qwm_hidewindow, wparam, lparam);
    return FN_WndProc(w.hwnd, WM_SHOWWINDOW, wparam, lparam);
}

LRESULT OnSetCursor(const Window& w, WPARAM wparam, LPARAM lparam)
{
    if (LOWORD(lparam) == HTCLIENT) {
        HCURSOR cursor = w.record->pointer;
        if (!cursor)
            cursor = reinterpret_cast<HCURSOR>(GetClassLongPtrA(w.hwnd, GCLP_HCURSOR));
        SetCursor(cursor ? cursor : LoadCursorA(nullptr, IDC_ARROW));
        return 1;
    }
    return fire_or_default(w, WM_SETCURSOR, wparam, lparam);
}

LRESULT OnKeyDown(const Window& w, WPARAM wparam, LPARAM lparam)
{
    fire(w, FN_EVT_qwm_keydown, wparam, lparam);
    FN_IdleStampInput(w.hwnd);
    if (wparam == VK_TAB) {
        // The window itself has the focus: the first control in tab order takes it.
        if (w.wr->first_tab && w.wr->first_tab != w.hwnd && IsWindow(w.wr->first_tab))
            SetFocus(w.wr->first_tab);
        return 1;
    }
    return FN_DefaultCancelKey(w.hwnd, static_cast<long>(wparam));
}

LRESULT OnSysCommand(const Window& w, WPARAM wparam, LPARAM lparam)
{
    const UINT command = static_cast<UINT>(wparam & 0xFFF0);
    if (command == SC_KEYMENU && IsIconic(w.hwnd) && !(GetWindowLongA(w.hwnd, GWL_STYLE) & WS_SYSMENU)) {
        ShowWindow(w.hwnd, SW_RESTORE);
        return 0;
    }
    if (command == SC_CLOSE) {
        if (const auto clear = fn_layer_hooks().message_clear_parms)
            clear(w.s);
    } else if (command == SC_MINIMIZE) {
        FN_WndRememberFocus(w.hwnd);
    }
    return fire_or_default(w, WM_SYSCOMMAND, wparam, lparam);
}

// A menu item's or a control's help: qwm_help on its object with the mouse position; the
// default processing when it has no such event.
LRESULT OnHelp(const Window& w, WPARAM wparam, LPARAM lparam)
{
    const auto* info = reinterpret_cast<const HELPINFO*>(lparam);
    OB_RTINST* object = nullptr;
    if (info && info->iContextType == HELPINFO_MENUITEM) {
        FN_MENU_ITEM* item = FN_ActMenuFindById(w.s, static_cast<unsigned short>(info->iCtrlId));
        object = item ? item->object : nullptr;
    } else if (info) {
        CTLDATA* control = FN_CtlFromHwnd(static_cast<HWND>(info->hItemHandle));
        object = control ? control->object : nullptr;
    }
    if (!object)
        return FN_WndProc(w.hwnd, WM_HELP, wparam, lparam);
    const LPARAM position = info ? MAKELPARAM(info->MousePos.x, info->MousePos.y) : 0;
    const long fired = FN_EvtFire(w.s, object, 0, position, FN_EVT_qwm_help);
    return fired == FN_EVT_RAN ? 0 : FN_WndProc(w.hwnd, WM_HELP, wparam, lparam);
}

LRESULT OnScroll(const Window& w, UINT message, WPARAM wparam, LPARAM lparam)
{
    if (lparam)
        return FN_EvtNotify(w.hwnd, message, wparam, reinterpret_cast<HWND>(lparam));
    if (message == WM_HSCROLL)
        FN_WndHScroll(w.hwnd, static_cast<long>(wparam));
    else
        FN_WndVScroll(w.hwnd, static_cast<long>(wparam));
    return fire_or_default(w, message, wparam, lparam);
}

LRESULT OnPrivate(const Window& w, UINT message, WPARAM wparam)
{
    switch (message) {
    case kSetFocusMessage:
        if (IsWindow(reinterpret_cast<HWND>(wparam)))
            SetFocus(reinterpret_cast<HWND>(wparam));
        return 0;
    case kDragDropMessage: fire(w, FN_EVT_qwm_dragdrop); return 0;
    case kDragEnterMessage: fire(w, FN_EVT_qwm_dragenter); return 0;
    case kDragLeaveMessage: fire(w, FN_EVT_qwm_dragleave); return 0;
    case kDragWithinMessage: fire(w, FN_EVT_qwm_dragwithin); return 0;
    case kDrawMenuBarMessage: DrawMenuBar(w.hwnd); return 0;
    default: return 0;
    }
}

LRESULT OnMdiActivate(const Window& w, WPARAM wparam, LPARAM lparam)
{
    sheet_activation(w.s, w.hwnd, reinterpret_cast<HWND>(wparam), reinterpret_cast<HWND>(lparam));
    return fire_or_default(w, WM_MDIACTIVATE, wparam, lparam);
}

LRESULT OnEnable(const Window& w, WPARAM wparam, LPARAM lparam)
{
    if (w.wr->kind == FN_WND_MDI_SHEET)
        SendMessageA(GetParent(w.hwnd), WM_MDIREFRESHMENU, 0, 0);
    return fire_or_default(w, WM_ENABLE, wparam, lparam);
}

// Child windows and sheets get no WM_ACTIVATE of their own: their caption's activation fires
// the events.
// WM_DDE_INITIATE, WM_DDE_TERMINATE and WM_DDE_ACK: the DDE handler, then the mapped event.
LRESULT OnDdeNotice(const Window& w, UINT message, WPARAM wparam, LPARAM lparam)
{
    const FN_LAYER_HOOKS& h = fn_layer_hooks();
    const auto sender = reinterpret_cast<HWND>(wparam);
    if (message == WM_DDE_INITIATE && h.dde_on_initiate)
        h.dde_on_initiate(w.hwnd, sender, lparam);
    else if (message == WM_DDE_TERMINATE && h.dde_on_terminate)
        h.dde_on_terminate(w.hwnd, sender);
    else if (message == WM_DDE_ACK && h.dde_on_ack)
        h.dde_on_ack(w.hwnd, sender, lparam);
    // The handler's event may have destroyed the window and its records.
    if (FN_CtlFromHwnd(w.hwnd) != w.record)
        return 0;
    return fire_or_default(w, message, wparam, lparam);
}

// The other DDE messages: their handler answers the partner and fires the event.
LRESULT OnDdeRequest(const Window& w, UINT message, WPARAM wparam, LPARAM lparam)
{
    const FN_LAYER_HOOKS& h = fn_layer_hooks();
    decltype(h.dde_on_advise) handler = nullptr;
    switch (message) {
    case WM_DDE_ADVISE: handler = h.dde_on_advise; break;
    case WM_DDE_UNADVISE: handler = h.dde_on_unadvise; break;
    case WM_DDE_DATA: handler = h.dde_on_data; break;
    case WM_DDE_REQUEST: handler = h.dde_on_request; break;
    case WM_DDE_POKE: handler = h.dde_on_poke; break;
    default: handler = h.dde_on_execute; break;
    }
    if (!handler)
        return fire_or_default(w, message, wparam, lparam);
    handler(w.hwnd, message, reinterpret_cast<HWND>(wparam), lparam);
    return 0;
}

LRESULT OnNcActivate(const Window& w, WPARAM wparam, LPARAM lparam)
{
    const LRESULT result = FN_WndProc(w.hwnd, WM_NCACTIVATE, wparam, lparam);
    if ((w.wr->kind == FN_WND_CHILD || w.wr->kind == FN_WND_MDI_SHEET) && FN_CtlFromHwnd(w.hwnd) == w.record)
        fire(w, wparam ? FN_EVT_qwm_activate : FN_EVT_qwm_deactivate, wparam, lparam);
    // Floating bars show their captions active with their frame.
    if (w.wr->kind == FN_WND_MDI_FRAME && FN_CtlFromHwnd(w.hwnd) == w.record)
        FN_WindowToolBarActivate(w.hwnd, wparam ? 1 : 0);
    return result;
}

// A change of the system's settings: the locale settings read again and every edit mask of the
// session showing its value by them, the window redrawn with everything on it.
LRESULT OnWinIniChange(const Window& w, WPARAM wparam, LPARAM lparam)
{
    qwshr_intl();
    FN_RtBroadcast(w.s, FN_CLASS_EDIT_MASK, WM_WININICHANGE, static_cast<unsigned short>(wparam), lparam);
    RedrawWindow(w.hwnd, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_FRAME | RDW_ALLCHILDREN);
    return 0;
}

// A switch of the input language asked for the window: the control that has the focus is asked
// first.
LRESULT OnInputLangChangeRequest(const Window& w, UINT message, WPARAM wparam, LPARAM lparam)
{
    HWND focus = GetFocus();
    if (focus && focus != w.hwnd && IsChild(w.hwnd, focus))
        SendMessageA(focus, message, wparam, lparam);
    return fire_or_default(w, message, wparam, lparam);
}

// Every Windows message of a window with a record.
LRESULT dispatch(const Window& w, UINT message, WPARAM wparam, LPARAM lparam)
{
    LRESULT result = 0;
    if (FN_HandlePrivateMessage(w.hwnd, message, wparam, lparam, &result))
        return result;
    switch (message) {
    case WM_DESTROY: return OnDestroy(w, wparam, lparam);
    case WM_NCDESTROY: return OnNcDestroy(w, wparam, lparam);
    case WM_DDE_INITIATE:
    case WM_DDE_TERMINATE:
    case WM_DDE_ACK: return OnDdeNotice(w, message, wparam, lparam);
    case WM_DDE_ADVISE:
    case WM_DDE_UNADVISE:
    case WM_DDE_DATA:
    case WM_DDE_REQUEST:
    case WM_DDE_POKE:
    case WM_DDE_EXECUTE: return OnDdeRequest(w, message, wparam, lparam);
    case WM_MOVE: return OnMove(w, wparam, lparam);
    case WM_SIZE: return OnSize(w, wparam, lparam);
    case WM_ACTIVATE: return OnActivate(w, wparam);
    case WM_MDIACTIVATE: return OnMdiActivate(w, wparam, lparam);
    case WM_ENABLE: return OnEnable(w, wparam, lparam);
    case WM_NCACTIVATE: return OnNcActivate(w, wparam, lparam);
    case WM_SETFOCUS:
        FN_WndRestoreFocus(w.hwnd);
        return fire_or_default(w, message, wparam, lparam);
    case WM_CLOSE: return OnClose(w, wparam, lparam);
    case WM_QUERYENDSESSION: return OnQueryEndSession(w, wparam, lparam);
    case WM_ERASEBKGND: return OnEraseBackground(w, wparam, lparam);
    case WM_PAINT:
        return OnPaint(w, wparam, lparam);
    case WM_ENDSESSION:
        if (wparam) {
            long count = 0;
            HWND* windows = FN_WndCollect(w.s, nullptr, &count);
            for (long k = 0; k < count; ++k)
                if (CTLDATA* other = FN_CtlFromHwnd(windows[k]); other && other->object)
                    FN_EvtFire(w.s, other->object, 0, 0, FN_EVT_qwm_close);
            if (windows)
                qwstg_fee(w.s->storage, windows);
        }
        return 0;
    case WM_SHOWWINDOW: return OnShowWindow(w, wparam, lparam);
    case WM_WININICHANGE: return OnWinIniChange(w, wparam, lparam);
    case WM_INPUTLANGCHANGEREQUEST: return OnInputLangChangeRequest(w, message, wparam, lparam);
    case WM_SETCURSOR: return OnSetCursor(w, wparam, lparam);
    case WM_QUERYDRAGICON: return reinterpret_cast<LRESULT>(w.record->icon);
    case WM_QUERYNEWPALETTE: return OnQueryNewPalette(w, wparam, lparam);
    case WM_PALETTECHANGED: return OnPaletteChanged(w, wparam, lparam);
    case WM_NOTIFY: {
        const LRESULT answer = FN_EvtNotifyNM(w.hwnd, message, wparam, reinterpret_cast<NMHDR*>(lparam));
        return answer ? answer : fire_or_default(w, message, wparam, lparam);
    }
    case WM_NCMOUSEMOVE:
    case WM_NCRBUTTONDOWN:
    case WM_NCMBUTTONDOWN:
    case WM_MBUTTONDOWN:
    case WM_NCLBUTTONDOWN:
        FN_IdleStampInput(w.hwnd);
        if (message == WM_NCLBUTTONDOWN)
            FN_CloseDropDowns(w.hwnd);
        return fire_or_default(w, message, wparam, lparam);
    case WM_KEYDOWN: return OnKeyDown(w, wparam, lparam);
    case WM_SYSKEYDOWN:
        fire(w, FN_EVT_qwm_syskeydown, wparam, lparam);
        FN_IdleStampInput(w.hwnd);
        return FN_WndProc(w.hwnd, message, wparam, lparam);
    case WM_COMMAND:
        if (lparam) {
            if (!IsWindow(reinterpret_cast<HWND>(lparam)))
                return 0;
            if (const LRESULT answer = FN_EvtNotify(w.hwnd, message, wparam, reinterpret_cast<HWND>(lparam)))
                return answer;
        } else if (const long answer = FN_MenuEvent(w.hwnd, message, wparam, lparam)) {
            return answer;
        }
        return fire_or_default(w, message, wparam, lparam);
    case WM_MENUSELECT: {
        long value = 0;
        if (w.record->object)
            fire_event(w.s, w.record->object, wparam, lparam, FN_EVT_qwm_menuselect, &value);
        if (value)
            return value;
        // A sheet answers its frame's forwarding with the menu handling's answer, so that the
        // frame does not fire the item's event a second time.
        const long fired = FN_MenuEvent(w.hwnd, message, wparam, lparam);
        const LRESULT result = FN_WndProc(w.hwnd, message, wparam, lparam);
        return w.wr->kind == FN_WND_MDI_SHEET && fired ? fired : result;
    }
    case WM_INITMENUPOPUP:
        if (static_cast<unsigned long>(lparam) <= 0xFFFF)
            FN_MenuEvent(w.hwnd, message, wparam, lparam);
        return fire_or_default(w, message, wparam, lparam);
    case WM_HELP:
        return OnHelp(w, wparam, lparam);
    case WM_DRAWITEM: {
        auto* item = reinterpret_cast<DRAWITEMSTRUCT*>(lparam);
        CTLDATA* control = item ? FN_CtlFromHwnd(item->hwndItem) : nullptr;
        if (control && FN_OwnerDraw(w.s, control, item))
            return 1;
        return fire_or_default(w, message, wparam, lparam);
    }
    case WM_MEASUREITEM: {
        const auto* item = reinterpret_cast<const MEASUREITEMSTRUCT*>(lparam);
        HWND control = item ? GetDlgItem(w.hwnd, static_cast<int>(item->CtlID)) : nullptr;
        return FN_OwnerMeasureOrDelete(control ? FN_CtlFromHwnd(control) : nullptr);
    }
    case WM_DELETEITEM: {
        const auto* item = reinterpret_cast<const DELETEITEMSTRUCT*>(lparam);
        return FN_OwnerMeasureOrDelete(item ? FN_CtlFromHwnd(item->hwndItem) : nullptr);
    }
    case WM_SYSCOMMAND: return OnSysCommand(w, wparam, lparam);
    case WM_TIMER: fire(w, FN_EVT_qwm_timer, wparam, lparam); return 0;
    case WM_HSCROLL:
    case WM_VSCROLL: return OnScroll(w, message, wparam, lparam);
    case WM_CTLCOLORMSGBOX:
    case WM_CTLCOLOREDIT:
    case WM_CTLCOLORLISTBOX:
    case WM_CTLCOLORBTN:
    case WM_CTLCOLORDLG:
    case WM_CTLCOLORSCROLLBAR:
    case WM_CTLCOLORSTATIC:
        if (HBRUSH brush = FN_CtlColorRoute(nullptr, reinterpret_cast<HWND>(lparam), reinterpret_cast<HDC>(wparam)))
            return reinterpret_cast<LRESULT>(brush);
        return fire_or_default(w, message, wparam, lparam);
    case WM_MOUSEMOVE:
        FN_IdleStampInput(w.hwnd);
        fire(w, FN_EVT_qwm_mousemove, wparam, lparam);
        return 0;
    case WM_LBUTTONDOWN:
        FN_IdleStampInput(w.hwnd);
        FN_CloseDropDowns(w.hwnd);
        fire(w, FN_EVT_qwm_lbuttondown, wparam, lparam);
        end_in_place(w);
        return 0;
    case WM_PARENTNOTIFY: return OnParentNotify(w, message, wparam, lparam);
    case WM_LBUTTONUP:
        fire(w, FN_EVT_qwm_lbuttonup, wparam, lparam);
        fire(w, FN_EVT_qwm_lbuttonclk, wparam, lparam);
        return 0;
    case WM_LBUTTONDBLCLK: fire(w, FN_EVT_qwm_lbuttondblclk, wparam, lparam); return 0;
    case WM_RBUTTONDOWN:
        fire(w, FN_EVT_qwm_rbuttondown, wparam, lparam);
        FN_IdleStampInput(w.hwnd);
        return 0;
    case kSetFocusMessage:
    case kDragDropMessage:
    case kDragEnterMessage:
    case kDragLeaveMessage:
    case kDragWithinMessage:
    case kTabLayoutMessage:
    case kDrawMenuBarMessage: return OnPrivate(w, message, wparam);
    default: return fire_or_default(w, message, wparam, lparam);
    }
}

}  // namespace

}  // namespace qw::windows

using namespace qw::windows;

LRESULT CALLBACK FN_WindowWnd(HWND window, UINT message, WPARAM wparam, LPARAM lparam)
{
    try {
        if (message == WM_CREATE)
            return OnCreate(window, lparam);
        // A window that is sent a message lives: the window manager is not asked.
        CTLDATA* r = window_control_record(window, true);
        FN_WINDOW_REC* wr = window_record(r);
        // Before WM_CREATE has made the record (and after the window's records went), the
        // platform's own processing.
        if (!wr || !r->session)
            return DefWindowProcA(window, message, wparam, lparam);
        return dispatch(Window{window, r, wr, r->session}, message, wparam, lparam);
    } catch (...) {
        return 0;
    }
}

extern "C" {

LRESULT QWAPI FN_WndProc(HWND window, UINT message, WPARAM wparam, LPARAM lparam)
{
    FN_WINDOW_REC* wr = window_record(window);
    if (!wr)
        return 0;
    if (message == WM_COMMAND && lparam && (!IsWindow(window) || !IsWindow(reinterpret_cast<HWND>(lparam))))
        return 0;
    switch (wr->kind) {
    case FN_WND_MAIN:
    case FN_WND_CHILD:
    case FN_WND_POPUP:
    case FN_WND_RESPONSE: return DefWindowProcA(window, message, wparam, lparam);
    case FN_WND_MDI_FRAME: return DefFrameProcA(window, mdi_client_of(window), message, wparam, lparam);
    case FN_WND_MDI_SHEET: return DefMDIChildProcA(window, message, wparam, lparam);
    default: return 0;
    }
}

long QWAPI FN_WndEraseBkgnd(obthis* s, CTLDATA* r, HDC dc)
{
    if (!s || !r || !r->background_brush || !dc)
        return 0;
    RECT client;
    GetClientRect(r->hwnd, &client);
    if ((r->class_code & 0xFFFF) == FN_CLASS_DROPDOWN_LIST && (r->style & 4))
        InflateRect(&client, -1, -1);
    UnrealizeObject(r->background_brush);
    const COLORREF back = SetBkColor(dc, FN_ColorResolve(r->background_colour));
    const COLORREF text = SetTextColor(dc, FN_ColorResolve(r->text_colour));
    FillRect(dc, &client, r->background_brush);
    SetBkColor(dc, back);
    SetTextColor(dc, text);
    return 1;
}

long QWAPI FN_WndEraseBkgndParent(HWND window, HDC dc)
{
    CTLDATA* r = FN_CtlFromHwnd(window);
    if (!r)
        return 0;
    // A simple drop-down list (its list always shown: the drop-down bit of its style clear)
    // borrows its parent's background.
    if ((r->class_code & 0xFFFF) == FN_CLASS_DROPDOWN_LIST && !(r->style & CBS_DROPDOWN)) {
        CTLDATA* parent = FN_CtlFromHwnd(GetParent(window));
        if (!parent)
            return FN_WndEraseBkgnd(r->session, r, dc);
        const HBRUSH brush = r->background_brush;
        const unsigned long colour = r->background_colour;
        r->background_brush = parent->background_brush;
        r->background_colour = parent->background_colour;
        const long painted = FN_WndEraseBkgnd(r->session, r, dc);
        r->background_brush = brush;
        r->background_colour = colour;
        return painted;
    }
    return FN_WndEraseBkgnd(r->session, r, dc);
}

long QWAPI FN_WndSendToDescendants(HWND window, UINT message, WPARAM wparam, LPARAM lparam)
{
    long any = 0;
    for (HWND child = GetWindow(window, GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT)) {
        if (FN_WndSendToDescendants(child, message, wparam, lparam))
            any = 1;
        if (SendMessageA(child, message, wparam, lparam))
            any = 1;
    }
    return any;
}

void QWAPI FN_WndSendToChildren(HWND window, UINT message, WPARAM wparam, LPARAM lparam)
{
    for (HWND child = GetWindow(window, GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT))
        if (!GetWindow(child, GW_OWNER))
            SendMessageA(child, message, wparam, lparam);
}

long QWAPI FN_DefaultCancelKey(HWND window, long key)
{
    FN_WINDOW_REC* wr = window_record(window);
    if (!wr || (GetKeyState(VK_CONTROL) & 0x8000) || (key != VK_RETURN && key != VK_ESCAPE))
        return 0;
    HWND button = key == VK_RETURN ? wr->current_default : wr->cancel_button;
    if (!button || !IsWindow(button) || !IsWindowEnabled(button) || !IsWindowVisible(button))
        return 0;
    SendMessageA(button, WM_KEYDOWN, VK_SPACE, 0);
    PostMessageA(button, WM_CHAR, ' ', 0);
    PostMessageA(button, WM_KEYUP, VK_SPACE, 0);
    return 1;
}

void QWAPI FN_WndScrollSetup(HWND window)
{
    CTLDATA* r = FN_CtlFromHwnd(window);
    ScrollWords w = scroll_words(r);
    if (!w.state[0])
        return;
    FN_WINDOW_REC* wr = window_record(r);
    const long* words = static_cast<const long*>(r->class_data) + w.first_setting;
    RECT client;
    GetClientRect(window, &client);
    struct Axis {
        int bar;
        DWORD style;
        long units_per_line, lines_per_page, mode, client_size, record_size;
        unsigned long* state;
        unsigned long* sizes;
    } axes[] = {
        {SB_HORZ, WS_HSCROLL, words[1], words[3], 3, client.right, r->width, w.state[0], w.sizes[0]},
        {SB_VERT, WS_VSCROLL, words[0], words[2], 4, client.bottom, r->height, w.state[1], w.sizes[1]},
    };
    for (Axis& a : axes) {
        if (!(r->style & a.style))
            continue;
        long line, maximum;
        if (a.units_per_line) {
            line = units(a.units_per_line, a.mode);
            maximum = line * kScrollLines;
        } else {
            line = a.client_size / kScrollLines;
            maximum = a.record_size;
            if (a.bar == SB_VERT && wr && wr->kind == FN_WND_MDI_SHEET && wr->menu)
                maximum -= GetSystemMetrics(SM_CYMENU);
        }
        if (maximum < 0)
            maximum = 0;
        if (line < 1)
            line = 1;
        long lines = a.lines_per_page;
        if (lines < 1 || lines > kMaxLinesPerPage)
            lines = kDefaultLinesPerPage;
        const long page = lines * line;
        *a.sizes = (static_cast<unsigned long>(line) << 16) | (static_cast<unsigned long>(page) & 0xFFFF);
        long position = static_cast<long>(*a.state >> 16);
        if (position > maximum)
            position = maximum;
        SetScrollRange(window, a.bar, 0, maximum, FALSE);
        SetScrollPos(window, a.bar, position, TRUE);
        *a.state = (static_cast<unsigned long>(position) << 16) | (static_cast<unsigned long>(maximum) & 0xFFFF);
    }
}

}  // extern "C"

namespace {

void scroll(HWND window, long code, bool horizontal)
{
    ScrollWords w = scroll_words(FN_CtlFromHwnd(window));
    if (!w.state[0])
        return;
    unsigned long& state = *w.state[horizontal ? 0 : 1];
    const unsigned long sizes = *w.sizes[horizontal ? 0 : 1];
    const long position = static_cast<long>(state >> 16), maximum = static_cast<long>(state & 0xFFFF);
    const long line = static_cast<long>(sizes >> 16), page = static_cast<long>(sizes & 0xFFFF);
    long delta = 0;
    switch (LOWORD(code)) {
    case SB_LINEUP: delta = -line; break;
    case SB_LINEDOWN: delta = line; break;
    case SB_PAGEUP: delta = -page; break;
    case SB_PAGEDOWN: delta = page; break;
    case SB_THUMBTRACK: delta = static_cast<long>(HIWORD(code)) - position; break;
    case SB_TOP: delta = -position; break;
    case SB_BOTTOM: delta = maximum - position; break;
    default: break;
    }
    if (delta < -position)
        delta = -position;
    if (delta > maximum - position)
        delta = maximum - position;
    if (delta == 0)
        return;
    if (horizontal)
        ScrollWindow(window, -delta, 0, nullptr, nullptr);
    else
        ScrollWindow(window, 0, -delta, nullptr, nullptr);
    FN_DrawObjShiftAll(window, horizontal ? 1 : 0, -delta);
    SetScrollPos(window, horizontal ? SB_HORZ : SB_VERT, position + delta, TRUE);
    UpdateWindow(window);
    state = (static_cast<unsigned long>(position + delta) << 16) | (static_cast<unsigned long>(maximum) & 0xFFFF);
}

}  // namespace

extern "C" {

void QWAPI FN_WndHScroll(HWND window, long code) { scroll(window, code, true); }

void QWAPI FN_WndVScroll(HWND window, long code) { scroll(window, code, false); }

}  // extern "C"
