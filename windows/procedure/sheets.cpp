// Sheets of MDI frames: a window object opened inside a frame's MDI client (FN_WndOpenSheet),
// placed by its arrangement (cascaded, layered over the whole client, or at its own size and
// state), and what happens when the client activates a sheet: the deactivated sheet remembers
// its focus, the activated one gets it back, and the frame shows the activated sheet's menu, with
// its window menu and accelerators (the frame's own when the sheet has none, or when no sheet is
// left active), and the activated sheet's toolbars (none when no sheet is left active).
//
// Relies on the control records, the window creation block that the window procedure reads in
// the sheet's WM_CREATE, and the frame's client of mdi_frame.cpp.
#include "windows/procedure/window_record.h"

#include <string.h>

#include "controls/controls.h"
#include "windows/messages.h"
#include "windows/records/layer_state.h"

namespace qw::windows {

namespace {

// How FN_WndOpenSheet places a sheet; other values: at its own size and window state.
enum { kCascaded = 0, kLayered = 1 };
// The private message on which a frame redraws its menu bar.
constexpr UINT kDrawMenuBarMessage = 0x80A;
// The bars laid out after a change of owner: erase the side windows, only when pending.
constexpr int kToolbarLayoutFlags = 0x0A;
// The window state: word 2 of a window's class data, field 21 of its object.
constexpr long kStateMinimized = 1, kStateMaximized = 2;

void deliver(HWND window, UINT message, WPARAM wparam, LPARAM lparam, bool synchronous)
{
    if (synchronous)
        SendMessageA(window, message, wparam, lparam);
    else
        PostMessageA(window, message, wparam, lparam);
}

// The frame takes the menu of the record shown (a sheet without a menu of its own shows the
// frame's): the same menu needs a refresh only, another is set with its window menu; the frame
// then redraws its menu bar, and the session's accelerators become the record's.
void show_menu_of(obthis* s, HWND frame, const FN_WINDOW_REC* shown)
{
    const FN_WINDOW_REC* fr = window_record(frame);
    HWND client = mdi_client_of(frame);
    if (!fr || !client || !shown)
        return;
    const FN_WINDOW_REC* owner = shown->menu ? shown : fr;
    if (owner->menu) {
        const bool synchronous = shown->synchronous_menu != 0;
        if (owner->menu == GetMenu(frame))
            deliver(client, WM_MDIREFRESHMENU, 0, 0, synchronous);
        else
            deliver(client, WM_MDISETMENU, reinterpret_cast<WPARAM>(owner->menu),
                    reinterpret_cast<LPARAM>(owner->window_menu), synchronous);
        deliver(frame, kDrawMenuBarMessage, 0, 0, synchronous);
    }
    if (FN_RUNTIME_REC* rec = record_of(s))
        rec->accelerators = owner->accelerators;
}

}  // namespace

// The sheet bars of the window shown (the frame's when no sheet is active) take the frame's
// sheet slots; the others leave them.
void show_bars_of(HWND frame, HWND shown)
{
    if (ToolBar* set = FN_ToolBarOfWindow(frame)) {
        FN_ToolSetActivate(set, shown, 0);
        FN_ToolBarSize(set, kToolbarLayoutFlags);
    }
}

void sheet_activation(obthis* s, HWND sheet, HWND deactivated, HWND activated)
{
    HWND frame = frame_of(sheet);
    if (sheet == deactivated) {
        FN_WndRememberFocus(sheet);
        // No sheet follows: the frame's own menu comes back.
        if (!activated) {
            show_menu_of(s, frame, window_record(frame));
            show_bars_of(frame, frame);
        }
    }
    if (sheet == activated) {
        show_menu_of(s, frame, window_record(sheet));
        show_bars_of(frame, sheet);
        FN_WndRestoreFocus(sheet);
    }
}

}  // namespace qw::windows

using namespace qw::windows;

extern "C" {

long QWAPI FN_WndOpenSheet(obthis* s, OB_RTINST* object, HWND window, long position, long arrangement)
{
    FN_RUNTIME_REC* rec = record_of(s);
    if (!rec || !object || !window)
        return -1;
    // A sheet given stands for its frame.
    HWND frame = frame_of(window);
    const FN_WINDOW_REC* fr = window_record(frame);
    HWND client = mdi_client_of(frame);
    if (!fr || fr->kind != FN_WND_MDI_FRAME || !client)
        return -1;
    auto* r = static_cast<CTLDATA*>(qwstg_alc(s->storage, sizeof(CTLDATA), nullptr));
    if (!r)
        return -1;
    memset(r, 0, sizeof *r);
    // Frames cannot be sheets.
    if (!FN_FieldGetWN(s, object, r) || !window_record(r) || script_kind(r) >= FN_WND_MDI_FRAME) {
        FN_CtlFreeKindData(s, r);
        qwstg_fee(s->storage, r);
        return -1;
    }
    FN_WINDOW_REC* wr = window_record(r);
    FN_WINDOW_CREATION block = {s, r, nullptr, nullptr, 0, position, nullptr, nullptr};
    if (rec->running)
        FN_MenuBarAttach(s, &block, FN_WndMenuInstGet(s, object));
    r->style &= ~static_cast<DWORD>(WS_POPUP);
    r->ex_style |= WS_EX_MDICHILD;
    auto* words = static_cast<long*>(r->class_data);
    DWORD style = r->style | WS_VISIBLE | WS_CLIPCHILDREN;
    MDICREATESTRUCTA mdi = {};
    mdi.szClass = text::kWindowClass;
    mdi.szTitle = r->text ? r->text : "";
    mdi.hOwner = rec->module_instance ? rec->module_instance : runtime_module();
    switch (arrangement) {
    case kCascaded:
        mdi.x = mdi.y = mdi.cx = mdi.cy = CW_USEDEFAULT;
        set_object_long_field(object, kWindowStateField, 0);
        words[2] = 0;
        break;
    case kLayered: {
        RECT area;
        GetClientRect(client, &area);
        mdi.x = mdi.y = 0;
        mdi.cx = area.right;
        mdi.cy = area.bottom;
        set_object_long_field(object, kWindowStateField, 0);
        words[2] = 0;
        break;
    }
    default:
        mdi.x = mdi.y = CW_USEDEFAULT;
        mdi.cx = r->width;
        mdi.cy = r->height - (block.menu_bar ? GetSystemMetrics(SM_CYMENU) : 0);
        if (words[2] == kStateMinimized)
            style |= WS_MINIMIZE;
        else if (words[2] == kStateMaximized)
            style |= WS_MAXIMIZE;
        break;
    }
    mdi.style = style;
    mdi.lParam = reinterpret_cast<LPARAM>(&block);
    wr->synchronous_menu = 0;
    HWND sheet = reinterpret_cast<HWND>(SendMessageA(client, WM_MDICREATE, 0, reinterpret_cast<LPARAM>(&mdi)));
    // The creation handler clears the block's record once the window owns it (and frees it when
    // the window goes, which its own scripts may have done already).
    if (block.record) {
        drop_window_menu(s, &block);
        free_window_record(s, r);
        return -1;
    }
    // Made and already closed by its scripts: opened all the same (its object went with it).
    if (!sheet || !IsWindow(sheet) || FN_CtlFromHwnd(sheet) != r)
        return 1;
    wr->opened = 1;
    SetWindowLongA(sheet, GWL_EXSTYLE, static_cast<LONG>(r->ex_style));
    return 1;
}

}  // extern "C"
