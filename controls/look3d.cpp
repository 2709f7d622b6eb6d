// The three-dimensional look: border types of the platform's controls drawn over subclassed
// windows (raised edges, shadow boxes, combo-box frames), main windows that paint the shadows of
// their children, modal dialogs with the enable-modeless callback, and the style bits of each
// border type. On the new shell the system draws sunken edges itself; the older-system branches
// draw every frame here.
// Relies on: the foundation's edge drawing and new-shell flag; the check pictures of
// check_buttons.cpp for the first initialisation.
#include <windows.h>

#include <unordered_map>

#include "controls/controls.h"
#include "controls/look3d_state.h"
#include "foundation/foundation.h"

namespace qw::controls::look3d {
namespace {

constexpr const char* kDialogClass = "#32770";
// The bits lack WS_VISIBLE, so the probe window that QWC_Initialize creates with this style is
// never shown.
constexpr DWORD kInvisibleDialogStyle = 0x00CF0000;  // overlapped window
// Class names are read into buffers one character longer than this, leaving room for the
// terminator. A longer name is cut off by GetClassNameA, which does no harm because the names it
// is compared with are all far shorter.
constexpr int kClassNameMax = 64;
constexpr int kRaisedEdge = OS_EDGE_RAISEDOUTER | OS_EDGE_RAISEDINNER;  // 5
constexpr int kSunkenEdge = OS_EDGE_SUNKENOUTER | OS_EDGE_SUNKENINNER;  // 10
// With a selection item 16 pixels high, combo_field_height answers 22 on the new shell and 16 on
// older systems.
constexpr int kComboFieldExtra = 6;  // added to the selection item's height on the new shell
// SWP_NOSIZE is left out on purpose: callers add it when only the frame is to be recalculated, and
// omit it when the control must go through a real size negotiation.
constexpr UINT kFrameChangedFlags =
    SWP_NOMOVE | SWP_NOZORDER | SWP_NOREDRAW | SWP_NOACTIVATE | SWP_FRAMECHANGED;

// What is kept of the properties of the windows the look subclassed (look3d_state.h), for every
// thread of the process, under its own lock.
struct KeptState {
    WNDPROC proc = nullptr;
    HANDLE border = nullptr;
    WNDPROC main_proc = nullptr;
    // A bit says that a value is kept even if that value is null, so readers must test the bit and
    // not the field.
    unsigned char has = 0;  // the Kept bits of what is kept
};
struct KeptIndex {
    qw::CriticalSection lock;
    std::unordered_map<HWND, KeptState> by_window;
};
// The index is built on first use, so a window procedure can reach it without depending on the
// initialisation order of other globals.
KeptIndex& kept_index() {
    static KeptIndex index;
    return index;
}

const char* prop_name(Kept which) {
    switch (which) {
    case Kept::kProc: return kWndProcProp;
    case Kept::kBorder: return kBorderProp;
    default: return kMainProcProp;
    }
}

// The look's process-wide state; the count may not go below 0 (an unmatched terminate answers 0).
State g_state{};
int g_users = 0;
// Stays null on the new shell, where QWC_Initialize returns before the class is touched;
// QWC_MainProc3D then falls back to DefDlgProcA.
WNDPROC g_dialog_proc = nullptr;  // the system dialog class's procedure (older systems)
QWC_ENABLE_MODELESS_PROC g_enable_modeless = nullptr;

const char* const kAtomNames[] = {kMainProcProp, kShadowProp, kBorderProp};
ATOM g_atoms[4];  // the three above and "WNDPROC3D", added when first needed

// Overwrites the handles without freeing what they held, so delete_objects has to run first
// whenever objects may already exist, as QWC_SysColorChange does.
void create_objects() {
    g_state.face_brush = CreateSolidBrush(GetSysColor(COLOR_BTNFACE));
    g_state.frame_brush = CreateSolidBrush(GetSysColor(COLOR_WINDOWFRAME));
    g_state.highlight_brush = CreateSolidBrush(GetSysColor(COLOR_BTNHIGHLIGHT));
    g_state.face_pen = CreatePen(PS_SOLID, 1, GetSysColor(COLOR_BTNFACE));
    g_state.frame_pen = CreatePen(PS_SOLID, 1, GetSysColor(COLOR_WINDOWFRAME));
    g_state.highlight_pen = CreatePen(PS_SOLID, 1, GetSysColor(COLOR_BTNHIGHLIGHT));
    g_state.shadow_pen = CreatePen(PS_SOLID, 1, GetSysColor(COLOR_BTNSHADOW));
}

void delete_objects() {
    HGDIOBJ objects[] = {g_state.face_brush, g_state.frame_brush, g_state.highlight_brush,
                         g_state.face_pen, g_state.frame_pen, g_state.highlight_pen, g_state.shadow_pen};
    for (HGDIOBJ o : objects)
        if (o)
            DeleteObject(o);
    // Clearing the handles makes a second call harmless and lets QWC_DialogPaintBorder notice that
    // the face brush is gone and use the system's brush.
    g_state.face_brush = g_state.frame_brush = g_state.highlight_brush = nullptr;
    g_state.face_pen = g_state.frame_pen = g_state.highlight_pen = g_state.shadow_pen = nullptr;
}

// Adds the atom once per slot, so the single GlobalDeleteAtom per slot in QWC_Terminate balances
// it however many windows are subclassed.
void add_atom(int slot, const char* name) {
    if (!g_atoms[slot])
        g_atoms[slot] = GlobalAddAtomA(name);
}

// Compares without regard to case, which is needed because window class names are case-insensitive
// and GetClassNameA returns the spelling used at registration. On double-byte systems the
// comparison uses the system locale.
bool class_is(const char* name, const char* wanted) {
    return (IsDBCS() ? CompareStringA(LOCALE_SYSTEM_DEFAULT, NORM_IGNORECASE, name, -1, wanted, -1) == CSTR_EQUAL
                     : lstrcmpiA(name, wanted) == 0);
}

// Gives the coordinates of a window DC, whose origin is the window's top left corner: a window at
// 200,100 to 320,140 becomes 0,0 to 120,40. After the shift, right and bottom are therefore the
// width and height.
RECT window_rect_at_origin(HWND window) {
    RECT r{};
    GetWindowRect(window, &r);
    OffsetRect(&r, -r.left, -r.top);
    return r;
}

// The rectangle of a window in its parent's client coordinates.
RECT rect_in_parent(HWND window) {
    RECT r{};
    GetWindowRect(window, &r);
    HWND parent = GetParent(window);
    // Mapping both corners in one call treats the RECT as two points. With no parent the target is
    // the screen and the rectangle stays in screen coordinates.
    MapWindowPoints(nullptr, parent, reinterpret_cast<POINT*>(&r), 2);
    return r;
}

// Expects the rectangle in window coordinates, as window_rect_at_origin gives it, because it
// paints through the window DC and so reaches the non-client area. Each type other than
// kBorderRaised gets the sunken edge, so callers must filter the types first.
void draw_edge(HWND window, RECT r, int type) {
    HDC dc = GetWindowDC(window);
    if (type == kBorderRaised)
        osDrawEdge3D(dc, &r, kRaisedEdge, OS_SIDE_ALL | OS_EDGE_SOFT);
    else
        osDrawEdge3D(dc, &r, kSunkenEdge, OS_SIDE_ALL);
    ReleaseDC(window, dc);
}

// The low two bits hold the combo type: CBS_SIMPLE is 1, CBS_DROPDOWN 2 and CBS_DROPDOWNLIST 3.
int combo_style(HWND combo) { return static_cast<int>(GetWindowLongA(combo, GWL_STYLE) & 3); }

int combo_field_height(HWND combo) {
    // Index -1 asks for the height of the selection field instead of that of a list item.
    int h = static_cast<int>(SendMessageA(combo, CB_GETITEMHEIGHT, static_cast<WPARAM>(-1), 0));
    return osNewShell ? h + kComboFieldExtra : h;
}

// A shadow is two bands shifted by the thickness t. For a box 10,10 to 110,40 the bottom band is
// 10+t,40 to 110+t,40+t and the right band 110,10+t to 110+t,40+t; they overlap in the lower right
// corner, which the union in add_shadow absorbs. invalidate_shadow computes the same bands and
// must be changed together with this.
HRGN band_region(const RECT& r, bool bottom) {
    if (bottom)
        return CreateRectRgn(r.left + kShadowThickness, r.bottom, r.right + kShadowThickness,
                             r.bottom + kShadowThickness);
    return CreateRectRgn(r.right, r.top + kShadowThickness, r.right + kShadowThickness,
                         r.bottom + kShadowThickness);
}

// Merges one control's shadow into the single region the parent carries. The property owns that
// region: it is freed by invalidate_shadow or when QWC_MainProc3D handles WM_NCDESTROY, so nobody
// else may delete it.
void add_shadow(HWND parent, const RECT& r) {
    HRGN bottom = band_region(r, true);
    HRGN right = band_region(r, false);
    auto held = reinterpret_cast<UINT_PTR>(GetPropA(parent, kShadowProp));
    HRGN region;
    // The property holds either a marker or a real region handle. With a marker there is nothing
    // to merge into, so the bottom band itself becomes the kept region and must not be deleted
    // here.
    if (held == kShadowNone || held == kShadowRecompute) {
        region = bottom;
    } else {
        region = reinterpret_cast<HRGN>(held);
        CombineRgn(region, region, bottom, RGN_OR);
        DeleteObject(bottom);
    }
    CombineRgn(region, region, right, RGN_OR);
    DeleteObject(right);
    SetPropA(parent, kShadowProp, region);
}

// Erases the two bands and drops the parent's whole region, not just this control's part, since a
// union cannot be taken apart again. The next WM_PAINT of the parent rebuilds it from all visible
// children through shadow_region.
void invalidate_shadow(HWND parent, const RECT& r) {
    const RECT bands[2] = {
        {r.left + kShadowThickness, r.bottom, r.right + kShadowThickness, r.bottom + kShadowThickness},
        {r.right, r.top + kShadowThickness, r.right + kShadowThickness, r.bottom + kShadowThickness}};
    for (const RECT& band : bands)
        InvalidateRect(parent, &band, TRUE);
    // Group boxes paint the shadows that fall inside them.
    for (HWND child = GetWindow(parent, GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT)) {
        if (kind_of(child) != kKindButton || (GetWindowLongA(child, GWL_STYLE) & 0x0F) != BS_GROUPBOX)
            continue;
        // The band is copied on each pass because MapWindowPoints changes it in place; the next
        // group box needs the parent's coordinates again.
        for (RECT band : bands) {
            MapWindowPoints(parent, child, reinterpret_cast<POINT*>(&band), 2);
            InvalidateRect(child, &band, TRUE);
        }
    }
    auto held = reinterpret_cast<UINT_PTR>(GetPropA(parent, kShadowProp));
    if (held != kShadowNone && held != kShadowRecompute)
        DeleteObject(reinterpret_cast<HRGN>(held));
    // The marker replaces the deleted handle at once, so no later reader can take the dead region
    // for a live one.
    SetPropA(parent, kShadowProp, reinterpret_cast<HANDLE>(kShadowRecompute));
}

// Paints over what the previous procedure has drawn, so it has to run after it. The frame covers
// only the selection field, not the window's full height, because a combo box may extend below the
// field.
void paint_combo_frame(HWND combo) {
    const int type = type_of(combo);
    const int style = combo_style(combo);
    RECT field = window_rect_at_origin(combo);
    const int window_height = field.bottom;
    field.bottom = field.top + combo_field_height(combo);
    if ((type == kBorderRaised && osNewShell) ||
        (!osNewShell && style == CBS_DROPDOWNLIST && (type == kBorderLowered || type == kBorderRaised))) {
        RECT r = field;
        // Older systems leave the drop-down button outside the edge. With a scroll bar width of
        // 16, a field 0 to 120 is framed from 0 to 104, or from 16 to 120 when WS_EX_RIGHT puts
        // the button on the left.
        if (!osNewShell) {
            const int button = GetSystemMetrics(SM_CXVSCROLL);
            if (GetWindowLongA(combo, GWL_EXSTYLE) & WS_EX_RIGHT)
                r.left += button;
            else
                r.right -= button;
        }
        draw_edge(combo, r, type);
    }
    if (type == kBorderShadow) {
        RECT w{};
        GetWindowRect(combo, &w);
        // The band below is filled through a client DC, so the window rectangle is turned into the
        // combo's client coordinates; f is then the lower edge of the field in those coordinates.
        MapWindowPoints(nullptr, combo, reinterpret_cast<POINT*>(&w), 2);
        const int f = w.top + (field.bottom - field.top);
        // The bottom band lies inside the combo's own window if that window is taller than its
        // field, and the parent's painting may not reach it there. The combo therefore paints this
        // part itself.
        if ((style == CBS_DROPDOWNLIST || (osNewShell && style == CBS_DROPDOWN)) &&
            window_height > field.bottom) {
            HDC dc = GetDC(combo);
            RECT band{w.left + kShadowThickness, f, w.right + kShadowThickness, f + kShadowThickness};
            FillRect(dc, &band, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
            ReleaseDC(combo, dc);
        }
    }
    if (osNewShell && (type == kBorderShadow || type == kBorderBox)) {
        HDC dc = GetWindowDC(combo);
        // The message is sent for its side effect: the parent sets the background colour in the
        // DC, and that colour is read back for the inner line. The brush it returns is ignored.
        SendMessageA(GetParent(combo), WM_CTLCOLORLISTBOX, reinterpret_cast<WPARAM>(dc),
                     reinterpret_cast<LPARAM>(combo));
        COLORREF background = GetBkColor(dc);
        osDrawEdge2D(dc, &field, COLOR_WINDOWFRAME, OS_DRAW_SYSCOLOR | OS_SIDE_ALL);
        RECT inner = field;
        // The inner line lies one pixel inside the frame line, so the field shows a one-pixel
        // frame with a one-pixel margin in the list's background colour.
        InflateRect(&inner, -1, -1);
        osDrawEdge2D(dc, &inner, background, OS_SIDE_ALL);
        ReleaseDC(combo, dc);
    }
}

// Window-position messages of a shadow-box control take its old shadow away.
void on_position_change(HWND window, UINT message) {
    // Callers run this before the previous procedure. At WM_WINDOWPOSCHANGING the control still
    // stands at its old place, so its old shadow is what gets invalidated; the later messages do
    // the same for the new place.
    if ((message == WM_MOVE || message == WM_WINDOWPOSCHANGING || message == WM_WINDOWPOSCHANGED) &&
        type_of(window) == kBorderShadow)
        update_shadow(window, true);
}

// WM_NCCALCSIZE of the older system: lowered and raised controls give up one more pixel per side,
// and one at the scroll bars.
void on_nccalcsize_old(HWND window, LPARAM lparam) {
    const int type = type_of(window);
    if (osNewShell || (type != kBorderLowered && type != kBorderRaised))
        return;
    // For both forms of WM_NCCALCSIZE lparam begins with the proposed rectangle, so the cast holds
    // whatever wparam is. A rectangle 0,0 to 100,50 with a scroll bar on the right becomes 1,1 to
    // 98,49.
    auto* r = reinterpret_cast<RECT*>(lparam);
    InflateRect(r, -1, -1);
    const LONG style = GetWindowLongA(window, GWL_STYLE);
    if (style & WS_VSCROLL) {
        if (GetWindowLongA(window, GWL_EXSTYLE) & WS_EX_LEFTSCROLLBAR)
            r->left += 1;
        else
            r->right -= 1;
    }
    if (style & WS_HSCROLL)
        r->bottom -= 1;
}

// Removes the scroll bars from a window rectangle. The flag chooses which extended style tells
// that the vertical bar is on the left: WS_EX_RIGHT for edit controls, WS_EX_LEFTSCROLLBAR for the
// other framed controls.
RECT less_scroll_bars(HWND window, RECT r, bool right_by_exstyle_right) {
    const LONG style = GetWindowLongA(window, GWL_STYLE);
    const LONG ex = GetWindowLongA(window, GWL_EXSTYLE);
    const bool left_bar = right_by_exstyle_right ? (ex & WS_EX_RIGHT) != 0 : (ex & WS_EX_LEFTSCROLLBAR) != 0;
    if (style & WS_VSCROLL) {
        if (left_bar)
            r.left += GetSystemMetrics(SM_CXVSCROLL);
        else
            r.right -= GetSystemMetrics(SM_CXVSCROLL);
    }
    if (style & WS_HSCROLL)
        r.bottom -= GetSystemMetrics(SM_CYHSCROLL);
    return r;
}

void on_ncpaint_frame(HWND window) {
    const int type = type_of(window);
    // On the new shell only the raised type is drawn here; the lowered one is left to the system
    // through WS_EX_CLIENTEDGE, which QWC_StyleEx sets.
    if (!(type == kBorderRaised || (type == kBorderLowered && !osNewShell)))
        return;
    RECT r = window_rect_at_origin(window);
    if (!osNewShell) {
        const LONG style = GetWindowLongA(window, GWL_STYLE);
        HDC dc = GetWindowDC(window);
        // These lines run along the whole window, but the frame drawn afterwards on the rectangle
        // without the bars covers their shared part. What remains visible is the stretch along
        // each scroll bar.
        if (style & WS_VSCROLL)
            osDrawEdge3D(dc, &r, OS_EDGE_RAISEDOUTER, OS_SIDE_TOP);
        if (style & WS_HSCROLL)
            osDrawEdge3D(dc, &r, OS_EDGE_RAISEDOUTER, OS_SIDE_LEFT);
        ReleaseDC(window, dc);
        r = less_scroll_bars(window, r, false);
    }
    draw_edge(window, r, type);
}

// The frame painting shared by the normal, list-box and combo-list procedures.
LRESULT framed_control(HWND window, UINT message, WPARAM wparam, LPARAM lparam, WNDPROC previous,
                       bool shadow_moves) {
    // Checked before anything else, because destroy_control removes the properties that the rest
    // of this function reads.
    if (message == WM_NCDESTROY)
        return destroy_control(window, previous, wparam, lparam);
    if (shadow_moves)
        on_position_change(window, message);
    // The previous procedure goes first for both messages below: the client rectangle it computed
    // is what gets shrunk, and the edge must be painted over its own non-client painting.
    LRESULT result = CallWindowProcA(previous, window, message, wparam, lparam);
    if (message == WM_NCCALCSIZE)
        on_nccalcsize_old(window, lparam);
    else if (message == WM_NCPAINT)
        on_ncpaint_frame(window);
    return result;
}

// Supplies the look's face colour only if the window's own handler made no choice. The default
// procedure is run first to learn its brush and background colour; a different non-null brush or a
// changed colour in the DC then counts as the handler's decision and is returned untouched.
LRESULT ctlcolor(HWND window, UINT message, WPARAM wparam, LPARAM lparam, WNDPROC previous) {
    HDC dc = reinterpret_cast<HDC>(wparam);
    LRESULT plain = DefWindowProcA(window, message, wparam, lparam);
    COLORREF before = GetBkColor(dc);
    LRESULT answer = CallWindowProcA(previous, window, message, wparam, lparam);
    if ((answer && answer != plain) || GetBkColor(dc) != before)
        return answer;
    SetBkColor(dc, GetSysColor(COLOR_BTNFACE));
    return reinterpret_cast<LRESULT>(g_state.face_brush);
}

}  // namespace

const State& state() { return g_state; }

// Looks in the process-wide index first and falls back to the window property, which also covers
// values stored for windows that have no entry. The inner scope releases the lock before the
// property is read.
HANDLE kept_prop(HWND window, Kept which) {
    {
        KeptIndex& index = kept_index();
        qw::Lock lock(index.lock);
        const auto found = index.by_window.find(window);
        if (found != index.by_window.end() && (found->second.has & static_cast<unsigned char>(which))) {
            const KeptState& k = found->second;
            return which == Kept::kProc     ? reinterpret_cast<HANDLE>(k.proc)
                   : which == Kept::kBorder ? k.border
                                            : reinterpret_cast<HANDLE>(k.main_proc);
        }
    }
    return GetPropA(window, prop_name(which));
}

// Writes the property and the index together so that both answer alike. An entry is created only
// for subclassed windows, since remove_kept_prop, called on their WM_NCDESTROY, is what takes it
// out again; an existing entry is updated either way.
void set_kept_prop(HWND window, Kept which, HANDLE value, bool subclassed) {
    SetPropA(window, prop_name(which), value);
    KeptIndex& index = kept_index();
    qw::Lock lock(index.lock);
    auto found = index.by_window.find(window);
    if (found == index.by_window.end()) {
        if (!subclassed)
            return;  // its WM_NCDESTROY would not reach the look
        found = index.by_window.emplace(window, KeptState{}).first;
    }
    KeptState& k = found->second;
    if (which == Kept::kProc)
        k.proc = reinterpret_cast<WNDPROC>(value);
    else if (which == Kept::kBorder)
        k.border = value;
    else
        k.main_proc = reinterpret_cast<WNDPROC>(value);
    k.has |= static_cast<unsigned char>(which);
}

HANDLE remove_kept_prop(HWND window, Kept which) {
    {
        KeptIndex& index = kept_index();
        qw::Lock lock(index.lock);
        const auto found = index.by_window.find(window);
        if (found != index.by_window.end()) {
            found->second.has &= static_cast<unsigned char>(~static_cast<unsigned char>(which));
            // The entry goes with its last value. Windows reuses window handles, so an entry left
            // behind would give a later window the wrong procedure.
            if (!found->second.has)
                index.by_window.erase(found);
        }
    }
    return RemovePropA(window, prop_name(which));
}

bool has_kept_state(HWND window) {
    KeptIndex& index = kept_index();
    qw::Lock lock(index.lock);
    return index.by_window.count(window) != 0;
}

// Finds the procedure to pass messages on to. With a null system_class the answer may be null and
// the caller has to check it; with a class name it is never null for a registered class, because
// the system class's procedure is looked up and kept for the next message.
WNDPROC previous_proc(HWND window, const char* system_class) {
    auto previous = reinterpret_cast<WNDPROC>(kept_prop(window, Kept::kProc));
    if (previous || !system_class)
        return previous;
    WNDCLASSA wc{};
    if (!GetClassInfoA(nullptr, system_class, &wc))
        return DefWindowProcA;
    // A window of the look's own class procedure: its WM_NCDESTROY comes here.
    set_kept_prop(window, Kept::kProc, reinterpret_cast<HANDLE>(wc.lpfnWndProc), true);
    return wc.lpfnWndProc;
}

LRESULT destroy_control(HWND window, WNDPROC previous, WPARAM wparam, LPARAM lparam) {
    // The previous procedure sees WM_NCDESTROY while both properties still exist; only then are
    // they removed. Callers must not use the window's kept values after this returns.
    LRESULT result = CallWindowProcA(previous, window, WM_NCDESTROY, wparam, lparam);
    remove_kept_prop(window, Kept::kProc);
    remove_kept_prop(window, Kept::kBorder);
    return result;
}

// Returns the region to paint, or null when no child casts a shadow. The property keeps ownership,
// so the caller must not delete it, and the handle is valid only until the next invalidate_shadow.
HRGN shadow_region(HWND parent) {
    if (reinterpret_cast<UINT_PTR>(GetPropA(parent, kShadowProp)) == kShadowRecompute) {
        for (HWND child = GetWindow(parent, GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT))
            if (IsWindowVisible(child) && type_of(child) == kBorderShadow)
                update_shadow(child, false);
        // If the marker is still there, no visible child added a shadow. Storing kShadowNone
        // spares later paints the walk over the children until something is invalidated.
        if (reinterpret_cast<UINT_PTR>(GetPropA(parent, kShadowProp)) == kShadowRecompute)
            SetPropA(parent, kShadowProp, reinterpret_cast<HANDLE>(kShadowNone));
    }
    auto held = reinterpret_cast<UINT_PTR>(GetPropA(parent, kShadowProp));
    return held == kShadowNone || held == kShadowRecompute ? nullptr : reinterpret_cast<HRGN>(held);
}

// Works out the boxes whose shadows belong to a control and either invalidates them or adds them
// to the parent's region. Both directions share the geometry, so a change to it affects what is
// erased and what is painted alike. Buttons cast no shadow.
void update_shadow(HWND control, bool invalidate) {
    const int kind = kind_of(control);
    if (kind < kKindEdit || kind > kKindNormal || kind == kKindButton)
        return;
    HWND parent = GetParent(control);
    if (!parent)
        return;
    RECT rects[2];
    int count = 1;
    rects[0] = rect_in_parent(control);
    if (kind == kKindComboBox) {
        const int style = combo_style(control);
        const int field = combo_field_height(control);
        // A combo with a drop-down part casts the shadow of its selection field, not of the whole
        // window.
        if (style == CBS_DROPDOWN || style == CBS_DROPDOWNLIST)
            rects[0].bottom = rects[0].top + field;
        // On older systems a simple combo is two boxes, its field and its list below. At most two
        // rectangles are ever needed, since this case and the next exclude each other.
        if (!osNewShell && style == CBS_SIMPLE) {
            rects[0].bottom = rects[0].top + field;
            if (HWND list = FindWindowExA(control, nullptr, "ComboLBox", nullptr))
                rects[count++] = rect_in_parent(list);
        } else if (!osNewShell && style == CBS_DROPDOWN) {
            // The combo's rectangle is saved before rects[0] is replaced by the edit's, because
            // the button's box is measured from the whole. For 10 to 130 and a button 16 wide, the
            // button box is 114 to 130, or 10 to 26 with WS_EX_RIGHT.
            RECT whole = rects[0];
            if (HWND edit = FindWindowExA(control, nullptr, "Edit", nullptr))
                rects[0] = rect_in_parent(edit);
            const int button = GetSystemMetrics(SM_CXVSCROLL);
            RECT b = whole;
            if (GetWindowLongA(control, GWL_EXSTYLE) & WS_EX_RIGHT)
                b.right = b.left + button;
            else
                b.left = b.right - button;
            rects[count++] = b;
        }
    }
    for (int i = 0; i < count; ++i) {
        if (invalidate)
            invalidate_shadow(parent, rects[i]);
        else
            add_shadow(parent, rects[i]);
    }
}

}  // namespace qw::controls::look3d

using namespace qw::controls::look3d;

extern "C" {

int QWAPI QWC_Initialize(HINSTANCE instance) {
    // Only the first user creates the shared objects; later calls just raise the count, and each
    // needs its own QWC_Terminate.
    if (g_users++ == 0) {
        g_state.border_cx = GetSystemMetrics(SM_CXBORDER);
        g_state.border_cy = GetSystemMetrics(SM_CYBORDER);
        HDC screen = GetDC(nullptr);
        fill_check_images(screen);
        ReleaseDC(nullptr, screen);
        // The fourth slot stays empty here; QWC_SubClass3D fills it when it first subclasses a
        // control.
        for (int i = 0; i < 3; ++i)
            add_atom(i, kAtomNames[i]);
        create_objects();
    }
    if (osNewShell)
        return 1;
    // Older systems: every dialog of the process starts with the main procedure. Never undone.
    WNDCLASSA wc{};
    if (!GetClassInfoA(instance, kDialogClass, &wc))
        return 0;
    // Both tests guard the saved procedure. If QWC_MainProc3D were stored as g_dialog_proc, it
    // would call itself without end.
    if (wc.lpfnWndProc != QWC_MainProc3D && wc.lpfnWndProc != g_dialog_proc) {
        g_dialog_proc = wc.lpfnWndProc;
        // SetClassLongPtrA needs a window of the class, hence the probe. The change applies to
        // windows created afterwards; the probe and existing dialogs keep the procedure they have.
        HWND probe = CreateWindowExA(0, kDialogClass, "", kInvisibleDialogStyle, 0, 0, 0, 0, nullptr,
                                     nullptr, instance, nullptr);
        if (probe) {
            SetClassLongPtrA(probe, GCLP_WNDPROC, reinterpret_cast<LONG_PTR>(QWC_MainProc3D));
            DestroyWindow(probe);
        }
    }
    return 1;
}

int QWAPI QWC_Terminate(void) {
    if (g_users <= 0) {
        g_users = 0;  // an unmatched terminate: the objects are already gone
        return 0;
    }
    if (--g_users == 0) {
        delete_objects();
        for (ATOM& atom : g_atoms) {
            if (atom)
                GlobalDeleteAtom(atom);
            // The slot is cleared so that add_atom adds the name again if the look is initialised
            // anew.
            atom = 0;
        }
    }
    return g_users;
}

// Pens previously handed out by QWC_Get3DPen are deleted here, so callers must fetch them again
// after a colour change.
void QWAPI QWC_SysColorChange(void) {
    delete_objects();
    create_objects();
}

void QWAPI QWC_SetAppEnableModelessProc(QWC_ENABLE_MODELESS_PROC proc) { g_enable_modeless = proc; }

// The pens stay the look's property: callers must not delete them. Any colour not listed gives the
// face pen.
HPEN QWAPI QWC_Get3DPen(int sys_colour) {
    switch (sys_colour) {
    case COLOR_WINDOWFRAME:
        return g_state.frame_pen;
    case COLOR_BTNSHADOW:
        return g_state.shadow_pen;
    case COLOR_BTNHIGHLIGHT:
        return g_state.highlight_pen;
    default:
        return g_state.face_pen;
    }
}

BOOL QWAPI QWC_ChooseColor(CHOOSECOLORA* choose) { return ChooseColorA(choose); }
BOOL QWAPI QWC_ChooseFont(CHOOSEFONTA* choose) { return ChooseFontA(choose); }

// The callback runs before the dialog with 0 and names the window that becomes the dialog's
// parent, then afterwards with 1. The second call gets the original owner and is made even if the
// dialog could not be created, so what the first call changed can be undone.
INT_PTR QWAPI QWC_DialogBoxParam(HINSTANCE instance, WORD template_id, HWND owner, DLGPROC proc,
                                 LPARAM param) {
    HWND parent = owner;
    if (g_enable_modeless)
        parent = g_enable_modeless(0, owner);
    INT_PTR result = DialogBoxParamA(instance, MAKEINTRESOURCEA(template_id), parent, proc, param);
    if (g_enable_modeless)
        g_enable_modeless(1, owner);
    return result;
}

INT_PTR QWAPI QWC_DialogBox(HINSTANCE instance, WORD template_id, HWND owner, DLGPROC proc) {
    return QWC_DialogBoxParam(instance, template_id, owner, proc, 0);
}

// When showing, the return value is that of UpdateWindow, not the earlier visibility that
// ShowWindow reports. When hiding one of the listed classes, the parent is also repainted around
// the control, because frames may have been drawn outside it.
BOOL QWAPI QWC_ShowWindow(HWND window, int command) {
    static const char* const kFramedClasses[] = {"Button",   "ComboBox",   "Edit",     "ListBox",
                                                 "qwrf90",   "qwdrawtb90", "qwedit90", "Static"};
    if (command == SW_SHOWNORMAL || command == SW_SHOW) {
        InvalidateRect(window, nullptr, TRUE);
        ShowWindow(window, command);
        return UpdateWindow(window);
    }
    if (command == SW_HIDE) {
        char name[kClassNameMax + 1] = "";
        GetClassNameA(window, name, sizeof name);
        for (const char* framed : kFramedClasses) {
            if (!class_is(name, framed))
                continue;
            if (HWND parent = GetParent(window)) {
                RECT r = rect_in_parent(window);
                // The rectangle grows by two border widths on each side: with one-pixel borders,
                // 10,10 to 50,30 becomes 8,8 to 52,32.
                InflateRect(&r, 2 * GetSystemMetrics(SM_CXBORDER), 2 * GetSystemMetrics(SM_CYBORDER));
                InvalidateRect(parent, &r, TRUE);
            }
            break;
        }
    }
    return ShowWindow(window, command);
}

// Paints from the outside in: a raised edge two pixels wide, then face-coloured bands for the rest
// of the dialog frame, then a sunken line around the caption. It does nothing without
// WS_EX_DLGMODALFRAME.
void QWAPI QWC_DialogPaintBorder(HWND window) {
    const LONG ex = GetWindowLongA(window, GWL_EXSTYLE);
    if (!(ex & WS_EX_DLGMODALFRAME))
        return;
    const LONG style = GetWindowLongA(window, GWL_STYLE);
    HDC dc = GetWindowDC(window);
    RECT r = window_rect_at_origin(window);
    osDrawEdge3D(dc, &r, kRaisedEdge, OS_SIDE_ALL);
    InflateRect(&r, -2, -2);
    // The edge has already used two pixels. A dialog frame of 3 leaves a band of 1, or 2 when
    // WS_BORDER adds a one-pixel border.
    int cx = GetSystemMetrics(SM_CXDLGFRAME) - 2;
    int cy = GetSystemMetrics(SM_CYDLGFRAME) - 2;
    if (style & WS_BORDER) {
        cx += GetSystemMetrics(SM_CXBORDER);
        cy += GetSystemMetrics(SM_CYBORDER);
    }
    const RECT bands[4] = {{r.left, r.top, r.right, r.top + cy},
                           {r.left, r.bottom - cy, r.right, r.bottom},
                           {r.left, r.top, r.left + cx, r.bottom},
                           {r.right - cx, r.top, r.right, r.bottom}};
    HBRUSH face = g_state.face_brush ? g_state.face_brush : GetSysColorBrush(COLOR_BTNFACE);
    for (const RECT& band : bands)
        FillRect(dc, &band, face);
    // WS_CAPTION consists of two bits, one of them WS_BORDER, so both have to be compared; a plain
    // test would accept a window that merely has a border.
    if ((style & WS_CAPTION) == WS_CAPTION) {
        RECT caption{r.left + cx, r.top + cy, r.right - cx, r.top + cy + GetSystemMetrics(SM_CYCAPTION) - 1};
        osDrawEdge3D(dc, &caption, OS_EDGE_SUNKENOUTER, OS_SIDE_ALL);
    }
    ReleaseDC(window, dc);
}

// The procedure of main windows and, on older systems, of all dialogs created after the class was
// changed. Those dialogs have no kept procedure of their own, so the saved dialog class procedure
// serves them.
LRESULT CALLBACK QWC_MainProc3D(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
    auto previous = reinterpret_cast<WNDPROC>(kept_prop(window, Kept::kMainProc));
    if (!previous)
        previous = g_dialog_proc ? g_dialog_proc : DefDlgProcA;
    switch (message) {
    case WM_PAINT: {
        HRGN region = shadow_region(window);
        if (!region)
            break;
        // The shadows are painted after the window's own painting, which would otherwise cover
        // them. A fresh DC is used because the one from BeginPaint is clipped to the update region
        // and is released by then.
        LRESULT result = CallWindowProcA(previous, window, message, wparam, lparam);
        HDC dc = GetDC(window);
        FillRgn(dc, region, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
        ReleaseDC(window, dc);
        return result;
    }
    case WM_NCDESTROY: {
        LRESULT result = CallWindowProcA(previous, window, message, wparam, lparam);
        auto held = reinterpret_cast<UINT_PTR>(RemovePropA(window, kShadowProp));
        if (held != kShadowNone && held != kShadowRecompute)
            DeleteObject(reinterpret_cast<HRGN>(held));  // the region would leak with the window
        remove_kept_prop(window, Kept::kMainProc);
        return result;
    }
    case WM_NCPAINT:
    case WM_NCACTIVATE:
        if (!osNewShell && (GetWindowLongA(window, GWL_EXSTYLE) & WS_EX_DLGMODALFRAME)) {
            LRESULT result = CallWindowProcA(previous, window, message, wparam, lparam);
            QWC_DialogPaintBorder(window);
            return result;
        }
        break;
    case WM_INITDIALOG:
        // The children are subclassed before the dialog's own handler runs. With explicit_type 0
        // they get lowered borders on older systems; on the new shell no procedure is installed
        // and only their frames are refreshed.
        for (HWND child = GetWindow(window, GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT))
            QWC_SubClass3D(child, 0, 0);
        break;
    case WM_COMMAND: {
        LRESULT result = CallWindowProcA(previous, window, message, wparam, lparam);
        HWND control = reinterpret_cast<HWND>(lparam);
        // The command handler may have destroyed the control, so the handle is checked again
        // before the frame is painted.
        if (control && IsWindow(control) && kind_of(control) == kKindComboBox)
            paint_combo_frame(control);
        return result;
    }
    case WM_CTLCOLORLISTBOX: {
        HWND control = reinterpret_cast<HWND>(lparam);
        // Only drop-down lists on older systems get the face colour; other list colours go to the
        // previous procedure unchanged.
        if (!osNewShell && control && combo_style(control) == CBS_DROPDOWNLIST &&
            kind_of(control) == kKindComboBox)
            return ctlcolor(window, message, wparam, lparam, previous);
        break;
    }
    case WM_CTLCOLORMSGBOX:
    case WM_CTLCOLORBTN:
    case WM_CTLCOLORDLG:
    case WM_CTLCOLORSTATIC:
        return ctlcolor(window, message, wparam, lparam, previous);
    default:
        break;
    }
    return CallWindowProcA(previous, window, message, wparam, lparam);
}

LRESULT CALLBACK QWC_NormalProc3D(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
    // There is no single system class behind these controls, so no fallback can be looked up;
    // without a kept procedure the message is answered with 0.
    WNDPROC previous = previous_proc(window, nullptr);
    if (!previous)
        return 0;
    return framed_control(window, message, wparam, lparam, previous, true);
}

LRESULT CALLBACK QWC_ComboLBoxProc3D(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
    // The final false turns off the shadow update on moves, since on older systems update_shadow
    // counts a simple combo's list as part of the combo.
    return framed_control(window, message, wparam, lparam, previous_proc(window, "combolbox"), false);
}

LRESULT CALLBACK QWC_ListBoxProc3D(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
    WNDPROC previous = previous_proc(window, "listbox");
    const int type = type_of(window);
    if (message == WM_WINDOWPOSCHANGING && !osNewShell && (type == kBorderLowered || type == kBorderRaised) &&
        !(GetWindowLongA(window, GWL_STYLE) & LBS_NOINTEGRALHEIGHT)) {
        auto* pos = reinterpret_cast<WINDOWPOS*>(lparam);
        on_position_change(window, message);
        LRESULT result = CallWindowProcA(previous, window, message, wparam, lparam);
        // Rounds the new height down to whole items plus 4 pixels, after the previous procedure
        // has had its say. With items of 13, a height of 100 becomes 7 * 13 + 4 = 95. Positions
        // that do not change the size are left alone, and a height of 0 or less is never divided
        // by.
        if (!(pos->flags & SWP_NOSIZE)) {
            int item = static_cast<int>(CallWindowProcA(previous, window, LB_GETITEMHEIGHT, 0, 0));
            if (item > 0)
                pos->cy = (pos->cy / item) * item + 4;
        }
        return result;
    }
    return framed_control(window, message, wparam, lparam, previous, true);
}

LRESULT CALLBACK QWC_EditProc3D(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
    WNDPROC previous = previous_proc(window, "edit");
    if (message == WM_NCDESTROY)
        return destroy_control(window, previous, wparam, lparam);
    on_position_change(window, message);
    LRESULT result = CallWindowProcA(previous, window, message, wparam, lparam);
    const int type = type_of(window);
    // The edge goes on with WM_NCPAINT on the new shell but with WM_PAINT on older systems, both
    // times after the previous procedure and through the window DC.
    const bool new_shell_edge = osNewShell && message == WM_NCPAINT && type == kBorderRaised;
    const bool old_edge = !osNewShell && message == WM_PAINT && (type == kBorderLowered || type == kBorderRaised);
    if (new_shell_edge || old_edge) {
        RECT r = window_rect_at_origin(window);
        if (!osNewShell)
            r = less_scroll_bars(window, r, true);
        draw_edge(window, r, type);
        HWND parent = GetParent(window);
        char name[kClassNameMax + 1] = "";
        if (!osNewShell && parent && GetClassNameA(parent, name, sizeof name) && class_is(name, "ComboBox") &&
            combo_style(parent) == CBS_SIMPLE) {
            HDC dc = GetWindowDC(window);
            RECT line{r.left + 8, r.bottom - 1, r.right, r.bottom};
            FillRect(dc, &line, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
            ReleaseDC(window, dc);
        }
    }
    return result;
}

LRESULT CALLBACK QWC_ComboBoxProc3D(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
    WNDPROC previous = previous_proc(window, "combobox");
    if (message == WM_NCDESTROY)
        return destroy_control(window, previous, wparam, lparam);
    on_position_change(window, message);
    LRESULT result = CallWindowProcA(previous, window, message, wparam, lparam);
    switch (message) {
    case WM_NCPAINT:
        // On older systems the frame is not repainted for WM_NCPAINT; the other messages in the
        // list still bring it back.
        if (!osNewShell)
            break;
        [[fallthrough]];
    case WM_SETFOCUS:
    case WM_KILLFOCUS:
    case WM_SETTEXT:
    case WM_PAINT:
    case WM_KEYDOWN:
    case WM_KEYUP:
    case CB_ADDSTRING:
    case CB_INSERTSTRING:
    case CB_RESETCONTENT:
    case CB_SELECTSTRING:
    case CB_SETCURSEL:
    case WM_LBUTTONDOWN:
    case WM_LBUTTONUP:
    case WM_RBUTTONDOWN:
    case WM_RBUTTONUP:
    case WM_MBUTTONDOWN:
    case WM_MBUTTONUP:
        // The listed messages can make the combo redraw its field, even without a WM_PAINT, and
        // thereby wipe out the frame, so it is painted again after each of them.
        paint_combo_frame(window);
        break;
    default:
        break;
    }
    return result;
}

// Returns null when it subclasses the window now, and the kept previous procedure when that was
// done before. The check prevents QWC_MainProc3D from being stored as its own predecessor.
WNDPROC QWAPI QWC_SubClassMain3D(HWND window) {
    if (auto saved = reinterpret_cast<WNDPROC>(GetPropA(window, kMainProcProp)))
        return saved;
    set_kept_prop(window, Kept::kMainProc, reinterpret_cast<HANDLE>(GetWindowLongPtrA(window, GWLP_WNDPROC)), true);
    SetWindowLongPtrA(window, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(QWC_MainProc3D));
    // Starting with the recompute marker makes the first WM_PAINT gather the shadows of the
    // children present by then.
    SetPropA(window, kShadowProp, reinterpret_cast<HANDLE>(kShadowRecompute));
    return nullptr;
}

// Chooses procedure and kind by class name, installs them once and refreshes the frame. Without
// explicit_type the type argument is ignored and lowered is used, and on the new shell nothing is
// installed. A window already subclassed returns its kept procedure and keeps its border;
// QWC_SetBorder is the way to change that.
LONG_PTR QWAPI QWC_SubClass3D(HWND window, int explicit_type, int type) {
    char name[kClassNameMax + 1] = "";
    GetClassNameA(window, name, sizeof name);
    const LONG style = GetWindowLongA(window, GWL_STYLE);
    if (!explicit_type)
        type = kBorderLowered;
    const bool wanted = explicit_type || !osNewShell;
    WNDPROC proc = nullptr;
    int kind = 0;
    bool resize = false;
    if (class_is(name, "Edit") || class_is(name, "qwedit90")) {
        if (wanted) {
            proc = QWC_EditProc3D;
            kind = kKindEdit;
        }
    } else if (class_is(name, "ListBox")) {
        if (wanted) {
            proc = QWC_ListBoxProc3D;
            kind = kKindListBox;
            resize = true;
        }
    } else if (class_is(name, "ComboBox")) {
        if (wanted) {
            const int cs = static_cast<int>(style & 3);
            // On older systems the edit inside the combo draws its own edge, so it is subclassed
            // as a control in its own right.
            if (!osNewShell && (cs == CBS_SIMPLE || cs == CBS_DROPDOWN)) {
                if (HWND edit = FindWindowExA(window, nullptr, "Edit", nullptr))
                    QWC_SubClass3D(edit, explicit_type, type);
                resize = cs == CBS_SIMPLE;
            }
            if (explicit_type && cs == CBS_SIMPLE) {
                if (HWND list = FindWindowExA(window, nullptr, "ComboLBox", nullptr)) {
                    QWC_SubClass3D(list, explicit_type, type);
                    if (osNewShell)
                        QWC_SetBorder(list, type);
                }
            }
            proc = QWC_ComboBoxProc3D;
            kind = kKindComboBox;
        }
    } else if (class_is(name, "ComboLBox")) {
        if (explicit_type) {
            proc = QWC_ComboLBoxProc3D;
            kind = kKindComboLBox;
        }
    } else if (class_is(name, "Button")) {
        if (wanted) {
            proc = QWC_ButtonProc3D;
            kind = kKindButton;
            // An owner-drawn button keeps the button procedure but is recorded as kKindNormal.
            // That lets it cast a shadow and lets QWC_SetBorder change its style bits, both of
            // which skip kKindButton.
            if ((style & 0x0F) == BS_OWNERDRAW) {
                kind = kKindNormal;
                if (!explicit_type)
                    type = kBorderNone;
            }
        }
    } else if (explicit_type || (!osNewShell && (style & WS_BORDER))) {
        proc = QWC_NormalProc3D;
        kind = kKindNormal;
    }
    if (proc) {
        add_atom(3, kWndProcProp);
        add_atom(2, kBorderProp);
        if (HANDLE saved = GetPropA(window, kWndProcProp))
            return reinterpret_cast<LONG_PTR>(saved);
        // The previous procedure is stored before the switch, so the first message that reaches
        // the new one already finds where to pass it on. The border follows before SetWindowPos,
        // whose messages read the type.
        set_kept_prop(window, Kept::kProc, reinterpret_cast<HANDLE>(GetWindowLongPtrA(window, GWLP_WNDPROC)), true);
        SetWindowLongPtrA(window, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(proc));
        set_kept_prop(window, Kept::kBorder, reinterpret_cast<HANDLE>(static_cast<UINT_PTR>(kind | type)), true);
    }
    // The size is set to its present value without SWP_NOSIZE. That sends a list box through the
    // height rounding in QWC_ListBoxProc3D, which ignores requests carrying that flag.
    if (resize) {
        RECT r{};
        GetWindowRect(window, &r);
        SetWindowPos(window, nullptr, 0, 0, r.right - r.left, r.bottom - r.top, kFrameChangedFlags);
    } else {
        SetWindowPos(window, nullptr, 0, 0, 0, 0, kFrameChangedFlags | SWP_NOSIZE);
    }
    return RedrawWindow(window, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_FRAME);
}

// Returns the style with the border bits the type needs; the caller has to apply it. A type
// outside the range leaves the style unchanged.
DWORD QWAPI QWC_Style(DWORD style, int type) {
    if (type < 0 || type > kBorderRaised)
        return style;
    const bool caption = (style & WS_CAPTION) == WS_CAPTION;
    switch (type) {
    case kBorderNone:
    case kBorderNone2:
        style &= ~(WS_BORDER | WS_THICKFRAME);
        break;
    case kBorderShadow:
    case kBorderBox:
        style = (style | WS_BORDER) & ~WS_THICKFRAME;
        break;
    case kBorderResize:
        style |= WS_BORDER | WS_THICKFRAME;
        break;
    default:  // lowered and raised
        style &= ~WS_THICKFRAME;
        style = osNewShell ? style & ~WS_BORDER : style | WS_BORDER;
        break;
    }
    // WS_CAPTION contains WS_BORDER, so clearing the border turns 0x00C00000 into 0x00400000 and
    // would cost the window its title bar. The full caption is put back here.
    if (caption)
        style |= WS_CAPTION;
    return style;
}

// Older systems get the style back unchanged, as the edges are drawn by this code there. On the
// new shell the client edge is set for lowered and raised and removed for all other types.
DWORD QWAPI QWC_StyleEx(DWORD ex_style, int type) {
    if (type < 0 || type > kBorderRaised || !osNewShell)
        return ex_style;
    if (type == kBorderLowered || type == kBorderRaised)
        return ex_style | WS_EX_CLIENTEDGE;
    return ex_style & ~WS_EX_CLIENTEDGE;
}

BOOL QWAPI QWC_SetBorder(HWND window, int type) {
    const int current = border_of(window);
    // The old shadow has to be invalidated while the type is still stored as shadow; afterwards
    // the position messages of this window would no longer do it.
    if ((current & 0x0F) == kBorderShadow)
        update_shadow(window, true);
    // The border value packs the kind into the high four bits and the type into the low four, so
    // the kind survives a change of type.
    const int kind = current & 0xF0;
    add_atom(2, kBorderProp);
    set_kept_prop(window, Kept::kBorder, reinterpret_cast<HANDLE>(static_cast<UINT_PTR>(kind | (type & 0x0F))));
    // Buttons get only the new type, not the style bits.
    if (kind != kKindButton) {
        SetWindowLongA(window, GWL_STYLE, static_cast<LONG>(QWC_Style(GetWindowLongA(window, GWL_STYLE), type)));
        SetWindowLongA(window, GWL_EXSTYLE,
                       static_cast<LONG>(QWC_StyleEx(GetWindowLongA(window, GWL_EXSTYLE), type)));
    }
    // Changed style bits take effect on the frame only with SWP_FRAMECHANGED. For a subclassed
    // control that has just become a shadow box, the same call also sends the position message
    // that marks the parent's region for rebuilding.
    SetWindowPos(window, nullptr, 0, 0, 0, 0, kFrameChangedFlags | SWP_NOSIZE);
    return RedrawWindow(window, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_FRAME | RDW_ALLCHILDREN);
}

int QWAPI QWC_GetBorder(HWND window) { return type_of(window); }

LRESULT QWAPI QWC_CallWndProcHook3D(int, WPARAM, LPARAM) { return 0; }
LRESULT QWAPI QWC_CBTHook3D(int, WPARAM, LPARAM) { return 0; }

}  // extern "C"
