// MDI frames: the frame's client (its child 2000) and, for a frame with micro help, the status
// line along the bottom of the client area, made when the frame builds its contents and laid out
// whenever the frame's size changes; the micro-help text of the status line (FN_WndSetMicroHelp:
// the window's text, else the application's, else "Ready"); what a frame releases when its window
// has gone.
//
// A frame carries a toolbar set: made with the frame's contents, over the client and with the
// bottom offset kept free, it lays the client out beside its bars whenever the frame's size
// changes, and it ends when the frame's window has gone. The bars themselves come from the menus
// of the frame and its sheets (the window layer's menus call the toolbars for them).
//
// Relies on the window records, the micro-help bar's class and font of windows/records, the
// units conversion row of the layer's hooks and the toolbar set of controls/.
#include "windows/procedure/window_record.h"

#include <string.h>

#include "controls/controls.h"

#include "windows/messages.h"
#include "windows/records/layer_state.h"

namespace qw::windows {

namespace {

// The client object's field with the offset kept free at the bottom of the frame, in units.
constexpr unsigned long kClientBottomField = 9;
// A frame of script kind 5 has micro help.
constexpr long kMicroHelpFrameKind = 5;
// The micro-help text: at most 128 characters in a buffer of 129 bytes.
constexpr int kMicroHelpBuffer = 129;
// The application object's micro-help text.
constexpr unsigned long kApplicationMicroHelpField = 7;
// The text area of the status line repainted on a change: the client rectangle moved in by these.
constexpr int kTextInsetLeft = 3, kTextInsetTop = 3, kTextInsetRight = 3, kTextInsetBottom = 1;
enum { kPixelsToUnitsY = 2, kUnitsToPixelsY = 4 };
// The application object's fields that switch the bars' button texts and tooltips on.
constexpr unsigned long kApplicationShowTextField = 1, kApplicationShowTipsField = 2;

long convert(long value, long mode)
{
    const auto hook = fn_layer_hooks().convert_units;
    return hook ? hook(value, mode) : value;
}

// The pixels the frame keeps free below its client: the status line, else the client object's
// bottom offset.
long bottom_offset(HWND frame, const FN_WINDOW_REC* wr)
{
    if (wr->status_line)
        return wr->status_height;
    CTLDATA* client = FN_CtlFromHwnd(mdi_client_of(frame));
    return client && client->object ? convert(object_long_field(client->object, kClientBottomField), kUnitsToPixelsY) : 0;
}

// The frame's toolbar set over its client, the bottom offset kept free. A frame with controls
// besides its client lays them out in its own scripts: the set only tells it (script frame).
void make_toolbar_set(obthis* s, HWND frame, CTLDATA* r, FN_WINDOW_REC* wr)
{
    HWND client = mdi_client_of(frame);
    if (!s || !client)
        return;
    ToolBar* set = FN_ToolBarInit(s->storage, s, client, static_cast<int>(bottom_offset(frame, wr)));
    wr->toolbar = set;
    if (!set)
        return;
    int controls = 0;
    for (const CTLDATA* c = r->first_child; c; c = c->next_sibling)
        ++controls;
    if (controls != 1)
        FN_ToolBarSetFlags(set, QWTB_SCRIPTFRAME);
    const FN_RUNTIME_REC* rec = record_of(s);
    if (rec && rec->running && rec->application) {
        if (object_long_field(rec->application, kApplicationShowTextField))
            FN_ToolBarShowText(set, 1);
        if (object_long_field(rec->application, kApplicationShowTipsField))
            FN_ToolBarShowTips(set, 1);
    }
}

}  // namespace

HWND mdi_client_of(HWND frame)
{
    return frame ? GetDlgItem(frame, static_cast<int>(kMdiClientId)) : nullptr;
}

HWND frame_of(HWND window)
{
    const FN_WINDOW_REC* wr = window_record(window);
    return wr && wr->kind == FN_WND_MDI_SHEET ? GetParent(GetParent(window)) : window;
}

void set_up_frame(obthis* s, HWND frame, CTLDATA* r)
{
    FN_WINDOW_REC* wr = window_record(r);
    if (!wr || wr->kind != FN_WND_MDI_FRAME)
        return;
    if (script_kind(r) == kMicroHelpFrameKind) {
        int height = 0;
        HFONT font = create_help_bar_font(&height);
        RECT client;
        GetClientRect(frame, &client);
        HWND bar = CreateWindowExA(0, text::kHelpBarClass, "", WS_CHILD | WS_VISIBLE | WS_CLIPSIBLINGS, 0,
                                   client.bottom - height, client.right, height, frame, nullptr, runtime_module(),
                                   nullptr);
        if (bar) {
            wr->status_line = bar;
            wr->status_height = static_cast<short>(height);
            wr->status_font = font;
            SendMessageA(bar, WM_SETFONT, reinterpret_cast<WPARAM>(font), FALSE);
            // The client object tells scripts the offset in units.
            if (CTLDATA* c = FN_CtlFromHwnd(mdi_client_of(frame)); c && c->object)
                set_object_long_field(c->object, kClientBottomField, convert(height, kPixelsToUnitsY));
        } else if (font) {
            DeleteObject(font);
        }
    }
    make_toolbar_set(s, frame, r, wr);
    lay_out_frame(frame);
    if (wr->status_line)
        FN_WndSetMicroHelp(frame, nullptr);
}

void lay_out_frame(HWND frame)
{
    const FN_WINDOW_REC* wr = window_record(frame);
    if (!wr || wr->kind != FN_WND_MDI_FRAME)
        return;
    RECT area;
    GetClientRect(frame, &area);
    const long bottom = bottom_offset(frame, wr);
    if (wr->status_line)
        MoveWindow(wr->status_line, 0, area.bottom - wr->status_height, area.right, wr->status_height, TRUE);
    // The bars take their sides first and give the client what is left.
    if (wr->toolbar) {
        FN_ToolBarSize(static_cast<ToolBar*>(wr->toolbar), 0);
        return;
    }
    if (HWND client = mdi_client_of(frame)) {
        const long height = area.bottom - bottom;
        MoveWindow(client, 0, 0, area.right, height > 0 ? height : 0, TRUE);
    }
}

void release_frame(obthis* s, FN_WINDOW_REC* wr)
{
    if (!wr || wr->kind != FN_WND_MDI_FRAME)
        return;
    if (wr->toolbar)
        FN_ToolBarUninit(static_cast<ToolBar*>(wr->toolbar));
    wr->toolbar = nullptr;
    if (wr->status_line && IsWindow(wr->status_line))
        DestroyWindow(wr->status_line);
    wr->status_line = nullptr;
    if (wr->status_font)
        DeleteObject(wr->status_font);
    wr->status_font = nullptr;
    if (s && wr->micro_help)
        qwstg_fee(s->storage, wr->micro_help);
    wr->micro_help = nullptr;
}

}  // namespace qw::windows

using namespace qw::windows;

extern "C" {

long QWAPI FN_WndSetMicroHelp(HWND window, const char* help)
{
    HWND frame = frame_of(window);
    CTLDATA* r = FN_CtlFromHwnd(frame);
    FN_WINDOW_REC* wr = window_record(r);
    if (!wr || !wr->status_line || !IsWindow(wr->status_line) || !r->session)
        return -1;
    obthis* s = r->session;
    if (!wr->micro_help) {
        wr->micro_help = static_cast<char*>(qwstg_alc(s->storage, kMicroHelpBuffer, nullptr));
        if (!wr->micro_help)
            return -1;
        wr->micro_help[0] = '\0';
    }
    char old[kMicroHelpBuffer];
    memcpy(old, wr->micro_help, sizeof old);
    char ready[kMicroHelpBuffer];
    const char* shown = help;
    if (!shown || !*shown) {
        shown = FN_FieldGetAppString(s, kApplicationMicroHelpField);
        if (!shown || !*shown) {
            if (LoadStringA(runtime_module(), FN_IDS_READY, ready, sizeof ready) <= 0)
                lstrcpynA(ready, text::kReady, sizeof ready);
            shown = ready;
        }
    }
    lstrcpynA(wr->micro_help, shown, kMicroHelpBuffer);  // keeps double-byte characters whole
    // Equal bytes are equal texts in a multibyte code page too.
    if (strcmp(old, wr->micro_help) != 0) {
        SetWindowTextA(wr->status_line, wr->micro_help);
        RECT area;
        GetClientRect(wr->status_line, &area);
        area.left += kTextInsetLeft;
        area.top += kTextInsetTop;
        area.right -= kTextInsetRight;
        area.bottom -= kTextInsetBottom;
        InvalidateRect(wr->status_line, &area, TRUE);
        UpdateWindow(wr->status_line);
    }
    return 1;
}

}  // extern "C"
