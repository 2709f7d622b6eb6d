// A control's shared resources and colours: the background brush, pointer, font and icons taken
// from the session's shared resources when the control is made (and again on a system colour
// change), released when it goes, and the answer to the WM_CTLCOLOR* messages of controls.
//
// Relies on the shared resources of windows/resources and the control records.
#include "windows/windowlayer.h"

namespace qw::windows {

namespace {

// The class constants are compared with the low word of class_code only: a value of 0x00030012
// gives 0x0012, so whatever the high word holds never affects the choice of case.
unsigned short code_of(const CTLDATA* r) { return static_cast<unsigned short>(r->class_code & 0xFFFF); }

// A class missing here keeps its background_brush untouched in apply_background and gets no
// repaint from it. The two button classes are missing because FN_CtlColorRoute lends them their
// parent's brush.
bool takes_background(unsigned short code)
{
    switch (code) {
    case FN_CLASS_USER_OBJECT:
    case FN_CLASS_WINDOW:
    case FN_CLASS_STATIC_TEXT:
    case FN_CLASS_CHECK_BOX:
    case FN_CLASS_DROPDOWN_LIST:
    case FN_CLASS_DROPDOWN_PICTURE_LIST:
    case FN_CLASS_GROUP_BOX:
    case FN_CLASS_LIST_BOX:
    case FN_CLASS_PICTURE_LIST_BOX:
    case FN_CLASS_LIST_VIEW:
    case FN_CLASS_MDI_CLIENT:
    case FN_CLASS_MULTILINE_EDIT:
    case FN_CLASS_OLE_CONTROL:
    case FN_CLASS_OLE_CUSTOM_CONTROL:
    case FN_CLASS_RADIO_BUTTON:
    case FN_CLASS_SINGLE_LINE_EDIT:
    case FN_CLASS_STATIC_HYPERLINK:
    case FN_CLASS_TAB:
    case FN_CLASS_TREE_VIEW:
    case FN_CLASS_EDIT_MASK: return true;
    default: return false;
    }
}

// The classes with a font, which are also those that answer WM_CTLCOLOR*.
bool takes_font(unsigned short code)
{
    switch (code) {
    case FN_CLASS_STATIC_TEXT:
    case FN_CLASS_CHECK_BOX:
    case FN_CLASS_COMMAND_BUTTON:
    case FN_CLASS_DROPDOWN_LIST:
    case FN_CLASS_DROPDOWN_PICTURE_LIST:
    case FN_CLASS_GROUP_BOX:
    case FN_CLASS_LIST_BOX:
    case FN_CLASS_PICTURE_LIST_BOX:
    case FN_CLASS_LIST_VIEW:
    case FN_CLASS_MULTILINE_EDIT:
    case FN_CLASS_RADIO_BUTTON:
    case FN_CLASS_SINGLE_LINE_EDIT:
    case FN_CLASS_STATIC_HYPERLINK:
    case FN_CLASS_TAB:
    case FN_CLASS_TREE_VIEW:
    case FN_CLASS_EDIT_MASK:
    case FN_CLASS_PICTURE_BUTTON: return true;
    default: return false;
    }
}

bool is_edit_like(unsigned short code)
{
    return code == FN_CLASS_SINGLE_LINE_EDIT || code == FN_CLASS_MULTILINE_EDIT || code == FN_CLASS_EDIT_MASK;
}

// Takes the field by reference and leaves it null, so a repeated release does nothing and a later
// branch that fetches no replacement can't leave a stale handle behind.
template <typename H>
void release_handle(obthis* s, H& handle)
{
    if (handle)
        FN_ResRelease(s, handle);
    handle = nullptr;
}

// Step 1 of FN_CtlResCreate: true when the control must be repainted.
bool apply_background(obthis* s, CTLDATA* r)
{
    const unsigned short code = code_of(r);
    if (!takes_background(code))
        return false;
    // The old brush goes first because several branches below fetch none; the field must then be
    // null, which FN_CtlColor reads as having no brush to answer with.
    release_handle(s, r->background_brush);
    const unsigned long back = r->background_colour;
    switch (code) {
    case FN_CLASS_STATIC_TEXT:
    case FN_CLASS_STATIC_HYPERLINK: {
        if (back & FN_COLOUR_TRANSPARENT)
            break;
        // The pattern is the low byte of data word 3; without class data it counts as 0, a plain
        // fill.
        const long* words = static_cast<const long*>(r->class_data);
        const unsigned long pattern = words ? static_cast<unsigned long>(words[3]) & 0xFF : 0;
        // Pattern 2 with a resolved text colour of 0x0000FF asks for 0x020000FF. A transparent
        // text colour leaves nothing to hatch with, so no brush is made.
        if (pattern) {
            // A fill pattern: a hatch of the text colour, the pattern in the top byte.
            if (!(r->text_colour & FN_COLOUR_TRANSPARENT))
                r->background_brush = FN_ResBrushGet(s, (pattern << 24) | FN_ColorResolve(r->text_colour));
        } else {
            r->background_brush = FN_ResBrushGet(s, FN_ColorResolve(back));
        }
        break;
    }
    // Here the workspace flag, not the transparent one, decides that no brush is fetched.
    case FN_CLASS_MDI_CLIENT:
        if (!(back & FN_COLOUR_WORKSPACE))
            r->background_brush = FN_ResBrushGet(s, FN_ColorResolve(back));
        break;
    case FN_CLASS_TAB:
    case FN_CLASS_LIST_VIEW:
        // The control paints its own background: its colour messages come with that control.
        break;
    default:
        if (!(back & FN_COLOUR_TRANSPARENT))
            r->background_brush = FN_ResBrushGet(s, FN_ColorResolve(back));
        break;
    }
    // True even when no brush was made, since the previous one may just have been dropped and the
    // control still shows it.
    return true;
}

}  // namespace

}  // namespace qw::windows

using namespace qw::windows;

QW_EXTERN_C_BEGIN

void QWAPI FN_CtlResCreate(obthis* s, CTLDATA* r)
{
    // Each group below releases the old handle before fetching the new one, so the function can
    // run again on a live control, as after a colour change.
    if (!s || !r)
        return;
    const unsigned short code = code_of(r);
    const bool repaint_for_background = apply_background(s, r);
    bool repaint = repaint_for_background;
    // Without a pointer name the present pointer is left alone, unlike the font and icons, which
    // are released whenever the class takes them.
    if (r->pointer_name) {
        release_handle(s, r->pointer);
        r->pointer = FN_ResCursorGet(s, r->hwnd, r->pointer_name);
    }
    if (takes_font(code)) {
        release_handle(s, r->font);
        // A height of -1 means no font: the field stays null, and WM_SETFONT with null selects the
        // system font.
        if (r->font_description.lfHeight != -1)
            r->font = FN_ResFontGet(s, &r->font_description);
        if (r->hwnd) {
            // Kept and written back after the messages, so that any change they cause to the
            // extended style is undone.
            const LONG ex_style = GetWindowLongA(r->hwnd, GWL_EXSTYLE);
            // The redraw flag is 0 when the background already calls for a repaint, because the
            // invalidation at the end would otherwise draw the control twice.
            SendMessageA(r->hwnd, WM_SETFONT, reinterpret_cast<WPARAM>(r->font), repaint_for_background ? 0 : 1);
            // The low four bits hold the combo box type. A style of 0x0212 gives 2, CBS_DROPDOWN,
            // which has an edit child; CBS_DROPDOWNLIST (3) has none to adjust.
            if ((code == FN_CLASS_DROPDOWN_LIST || code == FN_CLASS_DROPDOWN_PICTURE_LIST) &&
                (r->style & 0x0F) != CBS_DROPDOWNLIST) {
                if (HWND edit = FindWindowExA(r->hwnd, nullptr, "edit", nullptr))
                    SendMessageA(edit, EM_SETMARGINS, EC_LEFTMARGIN | EC_RIGHTMARGIN, 0);
            } else if (is_edit_like(code)) {
                SendMessageA(r->hwnd, EM_SETMARGINS, EC_LEFTMARGIN | EC_RIGHTMARGIN, 0);
            }
            SetWindowLongA(r->hwnd, GWL_EXSTYLE, ex_style);
        }
    }
    if (code == FN_CLASS_WINDOW || code == FN_CLASS_GRID_CONTROL) {
        release_handle(s, r->icon);
        release_handle(s, r->small_icon);
        const long* words = static_cast<const long*>(r->class_data);
        // The data word holds a pointer to the icon name: word 3 for a window, word 1 for a grid
        // control. A null or empty name leaves both icons null and sends no message.
        const char* name = words ? reinterpret_cast<const char*>(words[code == FN_CLASS_WINDOW ? 3 : 1]) : nullptr;
        if (name && *name) {
            r->icon = FN_ResLoad(s, r->hwnd, name);
            r->small_icon = FN_ResLoadSmallIcon(s, r->hwnd, name);
            if (r->hwnd) {
                SendMessageA(r->hwnd, WM_SETICON, ICON_BIG, reinterpret_cast<LPARAM>(r->icon));
                SendMessageA(r->hwnd, WM_SETICON, ICON_SMALL, reinterpret_cast<LPARAM>(r->small_icon));
                // A minimised window may be showing the icon itself, so it must be drawn again.
                if (IsIconic(r->hwnd))
                    repaint = true;
            }
        }
    }
    if (repaint && r->hwnd) {
        // Erasing is requested so the new background shows, and UpdateWindow paints before the
        // function returns.
        InvalidateRect(r->hwnd, nullptr, TRUE);
        UpdateWindow(r->hwnd);
    }
}

void QWAPI FN_CtlResFree(obthis* s, CTLDATA* r)
{
    if (!s || !r)
        return;
    release_handle(s, r->background_brush);
    release_handle(s, r->pointer);
    release_handle(s, r->font);
    release_handle(s, r->icon);
    release_handle(s, r->small_icon);
}

HBRUSH QWAPI FN_CtlColor(obthis*, CTLDATA* r, HDC dc)
{
    if (!r || !dc)
        return nullptr;
    const unsigned short code = code_of(r);
    if (!takes_font(code))
        return nullptr;
    HBRUSH answer = nullptr;
    // These classes, when disabled, get a null answer and no background colour from here; the text
    // colour further down is still set.
    const bool disabled_default = r->hwnd && !IsWindowEnabled(r->hwnd) &&
                                  (code == FN_CLASS_DROPDOWN_LIST || code == FN_CLASS_DROPDOWN_PICTURE_LIST ||
                                   code == FN_CLASS_LIST_VIEW || is_edit_like(code) || code == FN_CLASS_TREE_VIEW);
    if (!disabled_default) {
        if (r->background_colour & FN_COLOUR_TRANSPARENT) {
            answer = static_cast<HBRUSH>(GetStockObject(NULL_BRUSH));
        } else {
            SetBkColor(dc, FN_ColorResolve(r->background_colour));
            if (r->background_brush) {
                UnrealizeObject(r->background_brush);
                POINT origin = {0, 0};
                // A control at screen position (120, 80) gets brush origin (120, 80), which
                // matters for hatched brushes; a plain fill looks the same from any origin.
                if (r->hwnd)
                    ClientToScreen(r->hwnd, &origin);
                SetBrushOrgEx(dc, origin.x, origin.y, nullptr);
                answer = r->background_brush;
            }
        }
    }
    // Buttons keep the text colour already in the device context. A transparent text colour falls
    // back to the system's window text colour.
    if (code != FN_CLASS_COMMAND_BUTTON && code != FN_CLASS_PICTURE_BUTTON)
        SetTextColor(dc, (r->text_colour & FN_COLOUR_TRANSPARENT) ? GetSysColor(COLOR_WINDOWTEXT)
                                                                 : FN_ColorResolve(r->text_colour));
    return answer;
}

HBRUSH QWAPI FN_CtlColorRoute(HWND window, HWND control, HDC dc)
{
    CTLDATA* r = FN_CtlFromHwnd(window ? window : control);
    if (!r && control) {
        // The dropped list of a drop-down: the window one pixel above its top-left corner.
        RECT box;
        GetWindowRect(control, &box);
        // For a list whose corner is at (200, 150) the point tested is (200, 149).
        const POINT above = {box.left, box.top - 1};
        HWND owner = WindowFromPoint(above);
        DWORD process = 0;
        if (owner)
            GetWindowThreadProcessId(owner, &process);
        if (!owner || process != GetCurrentProcessId())
            return nullptr;
        r = FN_CtlFromHwnd(owner);
        // Any window of this process may lie at that point, so only a record of a drop-down class
        // is accepted.
        if (!r || (code_of(r) != FN_CLASS_DROPDOWN_LIST && code_of(r) != FN_CLASS_DROPDOWN_PICTURE_LIST))
            return nullptr;
    }
    if (!r)
        return nullptr;
    const unsigned short code = code_of(r);
    CTLDATA* parent = nullptr;
    if (code == FN_CLASS_COMMAND_BUTTON || code == FN_CLASS_PICTURE_BUTTON)
        parent = FN_CtlFromHwnd(GetParent(r->hwnd));
    // Reached with no parent by every other class, and by a button whose parent has no record;
    // both use their own colours.
    if (!parent)
        return FN_CtlColor(r->session, r, dc);
    // Buttons paint in their parent's colour: the parent's brush and background are lent.
    const HBRUSH brush = r->background_brush;
    const unsigned long back = r->background_colour;
    r->background_brush = parent->background_brush;
    r->background_colour = parent->background_colour;
    HBRUSH answer = FN_CtlColor(r->session, r, dc);
    // The record must get its own values back: otherwise FN_CtlResFree would release the parent's
    // brush through this record and lose the control's own.
    r->background_brush = brush;
    r->background_colour = back;
    return answer;
}

QW_EXTERN_C_END
