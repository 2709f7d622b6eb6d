// Queries of windows and controls: GetFocus, Handle, ParentWindow, PointerX and PointerY, and
// the workspace of a window (WorkSpaceWidth, WorkSpaceHeight, WorkSpaceX, WorkSpaceY), which an
// MDI frame's docked toolbars share when its toolbar set lays them out around the client.
// Relies on the window layer's records and lookups, the menus' item records, the toolbars'
// frame doors, the information queries and the frame.
#include "builtins/windows/window_builtins.h"

#include "builtins/windows/called_on.h"
#include "controls/controls.h"
#include "diagnostics/ide/ide.h"

namespace qw::builtins {

namespace {

constexpr unsigned short kVisualObjectType = 16486;
constexpr unsigned short kNestedGridClass = 16516;
constexpr int kLeft = 0, kTop = 1, kRight = 2, kBottom = 3;

long pointer(obthis* s, bool across)
{
    const CalledOn on = called_on(s);
    if (!on.record || !on.record->hwnd)
        return return_int(s, -1, false);
    POINT p;
    GetCursorPos(&p);
    ScreenToClient(on.record->hwnd, &p);
    return return_int(s, across ? units_x(p.x) : units_y(p.y), false);
}

// The workspace of a window: its client area, less (for an MDI frame whose toolbars are laid out
// around the client) the toolbars' space; or its origin.
enum class Workspace { kWidth, kHeight, kX, kY };

long workspace(obthis* s, Workspace what)
{
    const CalledOn on = called_on(s);
    CTLDATA* r = on.record;
    if (!r || !r->hwnd)
        return return_int(s, -1, false);
    HWND w = r->hwnd;
    const bool bars = FN_ToolBarFrameFlag(s, w) != 0;
    auto space = [&](int side) { return bars ? static_cast<long>(FN_ToolBarWorkSpace(s, w, side)) : 0L; };
    RECT client;
    GetClientRect(w, &client);
    POINT origin = {0, 0};
    ClientToScreen(w, &origin);
    switch (what) {
    case Workspace::kWidth: return return_int(s, units_x(client.right - space(kLeft) - space(kRight)), false);
    case Workspace::kHeight: return return_int(s, units_y(client.bottom - space(kTop) - space(kBottom)), false);
    case Workspace::kX: return return_int(s, units_x(bars ? space(kLeft) : origin.x), false);
    default: return return_int(s, units_y(bars ? space(kTop) : origin.y), false);
    }
}

}  // namespace

}  // namespace qw::builtins

using namespace qw::builtins;

extern "C" {

long QWAPI fnGetFocus(obthis* s, unsigned long)
{
    if (!s)
        return 0;
    for (HWND w = GetFocus(); w; w = GetParent(w))
        if (CTLDATA* r = FN_ActObjFindByHwnd(s, w); r && r->object)
            return return_object(s, class_code_of(r), r->object, false);
    return return_object(s, kVisualObjectType, nullptr, true);
}

long QWAPI fnHandle(obthis* s, unsigned long argc)
{
    if (!s)
        return 0;
    int null = 0, previous_null = 0;
    OB_RTINST* object = nullptr;
    ot_get_obinstarg(s, &object, &null);
    const long previous = argc > 1 ? ot_get_intarg(s, &previous_null) : 0;
    if (null || previous_null)
        return return_long(s, 0, true);
    if (!object)
        return return_long(s, 0, false);
    const FN_RUNTIME_REC* rec = s->window_record;
    HANDLE handle = nullptr;
    switch (ob_get_obinst_system_class(s, object)) {
    case FN_CLASS_APPLICATION:
        handle = rec ? (previous ? rec->previous_instance : rec->module_instance) : nullptr;
        break;
    case FN_CLASS_MENU:
        if (const FN_MENU_ITEM* item = FN_ActMenuFindByInst(s, object))
            handle = item->sub_menu ? item->sub_menu : item->menu;
        break;
    case kNestedGridClass: handle = FN_RFGetHandle(s, object); break;
    case FN_CLASS_DATA_STORE: break;
    default:
        if (const CTLDATA* r = FN_CtlFromObInst(s, object))
            handle = r->hwnd;
        break;
    }
    return return_long(s, static_cast<long>(reinterpret_cast<LONG_PTR>(handle)), false);
}

long QWAPI fnParentWindow(obthis* s, unsigned long)
{
    if (!s)
        return 0;
    const CalledOn on = called_on(s);
    HWND parent = nullptr;
    if (on.record && on.record->hwnd) {
        const FN_WINDOW_REC* wr = FN_WndRecord(on.record);
        parent = GetParent(on.record->hwnd);
        // A sheet's parent is its MDI client; the window above it is the frame.
        if (wr && wr->kind == FN_WND_MDI_SHEET && parent)
            parent = GetParent(parent);
    }
    CTLDATA* r = parent ? FN_ActObjFindByHwnd(s, parent) : nullptr;
    return return_object(s, kWindowType, r ? r->object : nullptr, false);
}

long QWAPI fnPointerX(obthis* s, unsigned long) { return s ? pointer(s, true) : 0; }
long QWAPI fnPointerY(obthis* s, unsigned long) { return s ? pointer(s, false) : 0; }

long QWAPI fnWorkSpaceWidth(obthis* s, unsigned long) { return s ? workspace(s, Workspace::kWidth) : 0; }
long QWAPI fnWorkSpaceHeight(obthis* s, unsigned long) { return s ? workspace(s, Workspace::kHeight) : 0; }
long QWAPI fnWorkSpaceX(obthis* s, unsigned long) { return s ? workspace(s, Workspace::kX) : 0; }
long QWAPI fnWorkSpaceY(obthis* s, unsigned long) { return s ? workspace(s, Workspace::kY) : 0; }

}  // extern "C"
