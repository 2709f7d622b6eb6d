// Showing, hiding, moving, sizing, stacking, redrawing and focusing windows, controls and drawing
// objects: Show and Hide (FN_CtlShowHide, or FN_MenuShowHide for a menu object), Move, Resize,
// SetPosition, SetRedraw and SetFocus, each called on the object. Positions and sizes come in the
// platform's units; the control record keeps pixels. Drawing objects have no window of their own:
// the window layer shows, moves and sizes them in their window.
// Relies on the window layer's records, drawing objects, owner draw and tab order, and the frame.
#include "builtins/windows/window_builtins.h"

#include "builtins/windows/called_on.h"
#include "objects/instances/local/local.h"

namespace qw::builtins {

namespace {

constexpr unsigned long kVisibleField = 2, kWindowStateField = 21;
constexpr unsigned long kWidthField = 6, kHeightField = 7;
constexpr long kMinimised = 1, kMaximised = 2;
// The OLE control class whose object may be invisible at run time and is told of a new size.
constexpr unsigned short kOleCustomControlClass = 16544;
constexpr UINT kRedrawAll = RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN | RDW_UPDATENOW | RDW_FRAME;
static_assert(kRedrawAll == 0x0585, "SetRedraw's repaint flags");

// The classes whose Visible field (2) records Show and Hide; others keep no field for it.
struct ClassRange {
    unsigned short first, last;
};
constexpr ClassRange kVisibleFieldClasses[] = {
    {16491, 16491}, {16498, 16498}, {16500, 16500}, {16517, 16520}, {16523, 16529}, {16531, 16532},
    {16534, 16535}, {16538, 16538}, {16543, 16545}, {16547, 16547}, {16549, 16551}, {16553, 16559},
};

bool has_visible_field(unsigned short code)
{
    for (const ClassRange& r : kVisibleFieldClasses)
        if (code >= r.first && code <= r.last)
            return true;
    return false;
}

bool holds_focus(HWND window)
{
    HWND focus = GetFocus();
    return focus && (focus == window || IsChild(window, focus));
}

long show_or_hide(obthis* s, long command)
{
    const CalledOn on = called_on(s);
    if (on.record)
        return return_int(s, FN_CtlShowHide(s, on.record, command), false);
    FN_MENU_ITEM* item = on.object ? FN_ActMenuFindByInst(s, on.object) : nullptr;
    return return_int(s, item ? FN_MenuShowHide(s, item, command == SW_HIDE ? 0 : 1) : -1, false);
}

// Two integer arguments in units; false (a null result set) when one is null.
bool two_ints(obthis* s, long* a, long* b)
{
    int null_a = 0, null_b = 0;
    *a = ot_get_intarg(s, &null_a);
    *b = ot_get_intarg(s, &null_b);
    if (null_a || null_b) {
        return_int(s, 0, true);
        return false;
    }
    return true;
}

}  // namespace

}  // namespace qw::builtins

using namespace qw::builtins;

extern "C" {

long QWAPI FN_CtlShowHide(obthis* s, CTLDATA* r, long command)
{
    if (!s || !r)
        return -1;
    const bool show = command != SW_HIDE;
    if (r->kind == FN_KIND_DRAWING) {
        if (show)
            FN_DrawObjShow(s, r, 1);
        else
            FN_DrawObjHide(s, r, 1);
        return 1;
    }
    const FN_WINDOW_REC* wr = FN_WndRecord(r);
    if (wr && wr->kind == FN_WND_MDI_SHEET)
        return -1;
    const unsigned short code = class_code_of(r);
    // An OLE control whose object is never seen while the application runs stays as it is.
    const auto invisible_at_runtime = fn_layer_hooks().ole_invisible_at_runtime;
    if (code == kOleCustomControlClass && invisible_at_runtime && invisible_at_runtime(r))
        return -1;
    if (!r->hwnd)
        return -1;
    if (r->object && has_visible_field(code))
        ob_set_int_field(s, r->object, kVisibleField, show ? 1 : 0);
    const bool had_focus = !show && holds_focus(r->hwnd);
    int shown_as = SW_HIDE;
    if (show) {
        BringWindowToTop(r->hwnd);
        shown_as = SW_SHOW;
        if (code == FN_CLASS_WINDOW && r->object) {
            const long state = ob_get_int_field(s, r->object, kWindowStateField);
            shown_as = state == kMinimised ? SW_SHOWMINIMIZED : state == kMaximised ? SW_SHOWMAXIMIZED : SW_SHOW;
        }
        r->style |= WS_VISIBLE;
    } else {
        r->style &= ~static_cast<DWORD>(WS_VISIBLE);
    }
    // A tab page is shown and hidden by its tab control, which the window layer reaches.
    const auto* run = static_cast<const long*>(r->runtime_data);
    const auto update_page = fn_layer_hooks().tab_update_page;
    if (code == FN_CLASS_USER_OBJECT && run && run[FN_PAGE_IS_PAGE] && update_page) {
        update_page(s, r, static_cast<long>(kVisibleField));
    } else {
        ShowWindow(r->hwnd, shown_as);
        UpdateWindow(r->hwnd);
    }
    if (r->tab_order && r->owner_window) {
        HWND first = FN_WndBuildTabOrder(s, r->owner_window);
        if (had_focus && first)
            SetFocus(first);
    }
    return 1;
}

long QWAPI fnShow(obthis* s, unsigned long) { return s ? show_or_hide(s, SW_SHOW) : 0; }

long QWAPI fnHide(obthis* s, unsigned long) { return s ? show_or_hide(s, SW_HIDE) : 0; }

long QWAPI fnMove(obthis* s, unsigned long)
{
    if (!s)
        return 0;
    const CalledOn on = called_on(s);
    long x, y;
    if (!two_ints(s, &x, &y))
        return 1;
    CTLDATA* r = on.record;
    if (!r)
        return return_int(s, -1, false);
    const long px = pixels_x(x), py = pixels_y(y);
    if (r->kind == FN_KIND_DRAWING) {
        FN_DrawObjMove(s, r, px, py, 1);
        return return_int(s, 1, false);
    }
    if (!r->hwnd || IsZoomed(r->hwnd))
        return return_int(s, -1, false);
    r->x = px;
    r->y = py;
    SetWindowPos(r->hwnd, nullptr, px, py, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
    return return_int(s, 1, false);
}

long QWAPI fnResize(obthis* s, unsigned long)
{
    if (!s)
        return 0;
    const CalledOn on = called_on(s);
    long width, height;
    if (!two_ints(s, &width, &height))
        return 1;
    CTLDATA* r = on.record;
    if (!r)
        return return_int(s, -1, false);
    const unsigned short code = class_code_of(r);
    if ((code == FN_CLASS_DROPDOWN_LIST || code == FN_CLASS_DROPDOWN_PICTURE_LIST) && r->object) {
        ob_set_int_field(s, r->object, kWidthField, width);
        ob_set_int_field(s, r->object, kHeightField, height);
    }
    const long pw = pixels_x(width), ph = pixels_y(height);
    if (r->kind == FN_KIND_DRAWING) {
        FN_DrawObjResize(s, r, pw, ph, 1);
        return return_int(s, 1, false);
    }
    if (!r->hwnd || IsZoomed(r->hwnd) || IsIconic(r->hwnd))
        return return_int(s, -1, false);
    RECT now;
    GetWindowRect(r->hwnd, &now);
    if (now.right - now.left == pw && now.bottom - now.top == ph)
        return return_int(s, 1, false);
    SetWindowPos(r->hwnd, nullptr, 0, 0, pw, ph, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    if (code == FN_CLASS_WINDOW)
        return return_int(s, 1, false);
    if (code == FN_CLASS_PICTURE || code == FN_CLASS_PICTURE_HYPERLINK) {
        r->width = pw;
        r->height = ph;
        FN_OwnerInitOrSize(s, r);
    } else if (code == kOleCustomControlClass) {
        if (const auto extent_changed = fn_layer_hooks().ole_extent_changed)
            extent_changed(r);
    } else if (code == FN_CLASS_PICTURE_BUTTON) {
        FN_OwnerInit(s, r);
    }
    InvalidateRect(r->hwnd, nullptr, TRUE);
    UpdateWindow(r->hwnd);
    return return_int(s, 1, false);
}

long QWAPI fnSetPosition(obthis* s, unsigned long argc)
{
    if (!s)
        return 0;
    const CalledOn on = called_on(s);
    int null = 0;
    const long code = ot_get_intarg(s, &null);
    OB_RTINST* preceding = nullptr;
    int preceding_null = 0;
    if (argc > 1)
        ot_get_obinstarg(s, &preceding, &preceding_null);
    if (null || preceding_null)
        return return_int(s, 0, true);
    CTLDATA* r = on.record;
    if (!r || !r->hwnd)
        return return_int(s, -1, false);
    HWND after = reinterpret_cast<HWND>(static_cast<LONG_PTR>(code));
    if (CTLDATA* p = preceding ? FN_CtlFromObInst(s, preceding) : nullptr; p && p->hwnd)
        after = p->hwnd;
    if (after == HWND_TOPMOST || after == HWND_NOTOPMOST) {
        const FN_WINDOW_REC* wr = FN_WndRecord(r);
        if (!wr || wr->kind == FN_WND_CHILD || wr->kind == FN_WND_MDI_SHEET)
            return return_int(s, -1, false);
    } else if (after != HWND_TOP && after != HWND_BOTTOM && !IsWindow(after)) {
        return return_int(s, -1, false);
    }
    SetWindowPos(r->hwnd, after, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
    return return_int(s, 1, false);
}

long QWAPI fnSetRedraw(obthis* s, unsigned long)
{
    if (!s)
        return 0;
    const CalledOn on = called_on(s);
    int null = 0;
    const long flag = ot_get_intarg(s, &null);
    if (null)
        return return_int(s, 0, true);
    CTLDATA* r = on.record;
    if (!r || !r->hwnd || !(r->style & WS_VISIBLE))
        return return_int(s, -1, false);
    SendMessageA(r->hwnd, WM_SETREDRAW, flag ? TRUE : FALSE, 0);
    if (flag)
        RedrawWindow(r->hwnd, nullptr, nullptr, kRedrawAll);
    return return_int(s, 1, false);
}

long QWAPI fnSetFocus(obthis* s, unsigned long)
{
    if (!s)
        return 0;
    const CalledOn on = called_on(s);
    CTLDATA* r = on.record;
    if (!r || !r->hwnd)
        return return_int(s, -1, false);
    // The owner window gives the control the focus back when it is activated again.
    if (FN_WINDOW_REC* owner = r->owner_window ? FN_WndRecord(FN_CtlFromHwnd(r->owner_window)) : nullptr)
        owner->active_control = r->hwnd;
    SetFocus(r->hwnd);
    return return_int(s, holds_focus(r->hwnd) ? 1 : -1, false);
}

}  // extern "C"
