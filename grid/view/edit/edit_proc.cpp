/* The window procedure of the in-place edit windows: what the edit window keeps, what it hands to
 * the grid window (Tab, Escape, the page keys, Enter of a one-line cell, the arrows at the first
 * and last line, Ctrl+Home/End), the key notifications to the host, typed characters (the keypad
 * decimal key, the character limit that never splits a double-byte character, the case options)
 * and the mouse. Windows enters it directly, so it arms the grid's error frame itself: a grid
 * destroyed under a notification ends the message with 0. Relies on the rows' live-instance test
 * and notifications and on the input handlers of the grid window. */
#include <mbstring.h>
#include <stdlib.h>

#include "controls/theme/theme.h"
#include "grid/data/data.h"
#include "grid/data/error_frame.h"
#include "grid/view/rendering_engine.h"
#include "grid/view/view.h"
#include "foundation/foundation.h"

using qw::grid::data::ArmedFrame;
using qw::grid::data::GridGone;

namespace {

// The value stored under this property is read as an index into the grid's edit-style table. A
// window without the property reads as index 0.
constexpr char kPropName[] = "rfprop";
// Handled by onKey like WM_KEYDOWN but not counted as a real key press: no 2326 goes out for it,
// and F4 under it skips the drop-down toggle.
constexpr UINT kMsgEditKey = 0x500;
constexpr uint32_t kWishKey = 0x40000;
constexpr uint32_t kWishEnter = 0x80;
constexpr int kStaticId = 7;
constexpr int kSystemEditId = 9;
// Has the same value as kTransparentColour, but this bit is tested in a column's edit flags and
// the other in a colour value, so the two are not interchangeable.
constexpr uint32_t kMaskSpin = 0x20000000u;
constexpr uint32_t kTransparentColour = 0x20000000u;

/* The refused lead byte of the character limit: the trail byte that follows is dropped too. */
bool g_refused_lead = false;

// One message with its window, grid and parent, captured on entry. The handlers keep using the
// captured parent and grid after calls that may destroy either, which is why they ask alive()
// again before going on.
struct Edit {
    HWND window;
    UINT message;
    WPARAM wparam;
    LPARAM lparam;
    RF_INSTANCE* grid;
    HWND parent;
};

// Looks the system class up once and keeps the answer. DefWindowProcA stands in when the lookup
// fails.
WNDPROC systemEditProc()
{
    static WNDPROC proc = [] {
        WNDCLASSA info{};
        return GetClassInfoA(nullptr, "edit", &info) ? info.lpfnWndProc : DefWindowProcA;
    }();
    return proc;
}

/* Default processing in its order of choice. */
LRESULT byDefault(const Edit& e, UINT message, WPARAM wparam, LPARAM lparam)
{
    // The control id decides first, so windows with id 7 or 9 never reach the edit-style table.
    // For the rest, the table entry's own class procedure wins, and the system edit procedure
    // serves when there is no entry or the entry has none.
    const int id = GetDlgCtrlID(e.window);
    if (id == kStaticId)
        return rfWinProcStatic(e.window, message, wparam, lparam);
    if (id == kSystemEditId)
        return CallWindowProcA(systemEditProc(), e.window, message, wparam, lparam);
    const int index = static_cast<int>(reinterpret_cast<INT_PTR>(GetPropA(e.window, kPropName)));
    RF_EDIT_STYLE* entry = e.grid ? rfEditStyleAt(e.grid, index) : nullptr;
    WNDPROC proc = entry && entry->class_proc ? entry->class_proc : systemEditProc();
    return CallWindowProcA(proc, e.window, message, wparam, lparam);
}
LRESULT byDefault(const Edit& e) { return byDefault(e, e.message, e.wparam, e.lparam); }

// To be asked after every call that can run host code or send messages to the grid. The instance
// test stands first, so the later tests run only for a grid that still exists.
bool alive(const Edit& e) { return rfIsInstance(e.grid) && rfGridAlive(e.grid, e.parent) && IsWindow(e.window); }

// Null without a definition, without a column table, or when current_column lies outside 0 to
// column_object_count - 1. Callers rely on this instead of checking the index themselves.
RF_GOB* currentObject(RF_INSTANCE* g)
{
    RF_DEFINITION* d = g->definition;
    if (!d || !d->tab_columns || d->current_column < 0 || d->current_column >= d->column_object_count)
        return nullptr;
    return d->tab_columns[d->current_column];
}

// The part is cast only for objects of the column kind; anything else, including null, gives null.
RF_GOB_COLUMN* partOf(RF_GOB* object)
{
    return object && object->kind == RF_KIND_COLUMN ? static_cast<RF_GOB_COLUMN*>(object->part) : nullptr;
}

uint32_t currentFlags(RF_INSTANCE* g) { return currentObject(g) ? rfCurrentEditFlags(g) : 0; }
bool busy(const RF_INSTANCE* g) { return (g->view_flags & RF_VIEW_BUSY) != 0; }

/* Notification 2326 of a real key press. */
void notifyKey(const Edit& e, bool real)
{
    if (!real || !(e.grid->event_mask[0] & kWishKey))
        return;
    // The arguments must be in place before the notification goes out. The second one adds 1 for
    // Shift and 2 for Ctrl, so both held together give 3.
    e.grid->event_args[0] = static_cast<uint32_t>(e.wparam);
    e.grid->event_args[1] = (GetKeyState(VK_SHIFT) < 0 ? 1u : 0u) + (GetKeyState(VK_CONTROL) < 0 ? 2u : 0u);
    rfNotifyAfterEvent(e.grid, 2326);
}

/* The caret's line (or that of the selection's end less one). */
LRESULT caretLine(HWND window)
{
    DWORD start = 0, end = 0;
    QWXPGetSel(window, &start, &end);
    // With a selection, the last selected character is asked for, not the position after it: a
    // selection from 0 to 5 asks for character 4. A selection that ends just behind a line break
    // therefore still counts as the earlier line.
    const DWORD at = end > start ? end - 1 : start;
    return SendMessageA(window, EM_LINEFROMCHAR, at, 0);
}

LRESULT onKey(Edit& e)
{
    RF_INSTANCE* g = e.grid;
    const bool real = e.message == WM_KEYDOWN;
    const WPARAM key = e.wparam;
    const uint32_t flags = currentFlags(g);
    const uint32_t kind = flags & RF_EDIT_KIND_MASK;
    const bool ctrl = GetKeyState(VK_CONTROL) < 0;
    // The control is given WM_KEYDOWN even when the message was kMsgEditKey, because it knows only
    // the standard message. The host can destroy the window inside the notification, hence the
    // test in between.
    auto notifyThenDefault = [&]() -> LRESULT {
        notifyKey(e, real);
        if (!alive(e))
            return 0;
        return byDefault(e, WM_KEYDOWN, e.wparam, e.lparam);
    };
    switch (key) {
    case VK_BACK:
    case VK_INSERT:
    case VK_DELETE:
        // While the grid is busy the editing keys are dropped whole: the host is not told and the
        // text stays as it is.
        if (busy(g))
            return 0;
        return notifyThenDefault();
    case VK_TAB:
    case VK_ESCAPE:
    case VK_PRIOR:
    case VK_NEXT: return SendMessageA(e.parent, WM_KEYDOWN, key, e.lparam);
    case VK_RETURN:
        // This test may itself ask the host through 2308, so both outcomes check that the window
        // survived before using it.
        if (!rfEditKeepsEnter(g))
            return alive(e) ? SendMessageA(e.parent, WM_KEYDOWN, key, e.lparam) : 0;
        if (!alive(e))
            return 0;
        return notifyThenDefault();
    case VK_HOME:
    case VK_END:
        if (ctrl)
            return SendMessageA(e.parent, WM_KEYDOWN, key, e.lparam);
        return notifyThenDefault();
    case VK_UP:
    case VK_DOWN: {
        // The order of the tests matters here: a spin mask takes the arrows for itself, then the
        // drop-down keys get their chance, and only what is left is judged by the caret's line.
        if (kind == RF_EDIT_EDITMASK && (flags & kMaskSpin))
            return byDefault(e, WM_KEYDOWN, e.wparam, e.lparam);
        if (rfToggleDropDownKey(g, key))
            return 0;
        // The answer is reversed compared with rfToggleDropDownKey above: 0 means the key was
        // used.
        if (!rfDropDownArrowKey(g, key))
            return 0;
        const LRESULT lines = SendMessageA(e.window, EM_GETLINECOUNT, 0, 0);
        const LRESULT line = caretLine(e.window);
        const bool stays = lines > 1 && (key == VK_UP ? line != 0 : line + 1 != lines);
        if (stays)
            return notifyThenDefault();
        return SendMessageA(e.parent, WM_KEYDOWN, key, e.lparam);
    }
    case VK_DECIMAL:
        // The separator is typed here as a character of its own. The cast to unsigned char keeps a
        // separator above 127 from turning into a negative value. The character that Windows makes
        // from the same key press is dropped later in onChar.
        if (g->decimal_char && g->decimal_char != '.') {
            byDefault(e, WM_CHAR, static_cast<unsigned char>(g->decimal_char), e.lparam);
            return 0;
        }
        return notifyThenDefault();
    case VK_F4:
        if (real) {
            // The drop-down reacts before the host hears of the key. The control sees F4 only when
            // nothing was toggled.
            const int toggled = rfToggleDropDownKey(g, key);
            notifyKey(e, real);
            if (!alive(e) || toggled)
                return 0;
        }
        return byDefault(e, WM_KEYDOWN, e.wparam, e.lparam);
    default: return notifyThenDefault();
    }
}

// Counterpart of onKey: the release of a key whose press went to the grid is swallowed, so the
// control never sees a release without its press. The Enter test can notify the host again, so the
// window is checked before default processing.
LRESULT onKeyUp(Edit& e)
{
    switch (e.wparam) {
    case VK_TAB:
    case VK_ESCAPE:
    case VK_PRIOR:
    case VK_NEXT: return 0;
    case VK_RETURN:
        if (!rfEditKeepsEnter(e.grid))
            return 0;
        break;
    case VK_HOME:
    case VK_END:
        if (GetKeyState(VK_CONTROL) < 0)
            return 0;
        break;
    default: break;
    }
    return alive(e) ? byDefault(e) : 0;
}

LRESULT onChar(Edit& e)
{
    RF_INSTANCE* g = e.grid;
    WPARAM character = e.wparam;
    /* 1, 2. */
    if (busy(g))
        return 0;
    // Tab and Escape (27) were already handed to the grid as key presses, so their characters must
    // not reach the text as well.
    if (character == '\t' || character == 27)
        return 0;
    if (character == '\r') {
        if (!rfEditKeepsEnter(g))
            return 0;
        return alive(e) ? byDefault(e) : 0;
    }
    /* 3. the keypad's decimal key already typed the separator */
    if ((character == ',' || character == '.') && g->decimal_char && g->decimal_char != '.') {
        // Only a period or comma coming from the keypad key with Num Lock on is a duplicate of
        // what onKey typed. The same characters from the main keyboard pass through.
        if (GetKeyState(VK_DECIMAL) < 0 && (GetKeyState(VK_NUMLOCK) & 1))
            return 0;
        return byDefault(e);
    }
    /* 4. the limit: a double-byte character goes in whole or not at all */
    RF_GOB_COLUMN* part = partOf(currentObject(g));
    // Characters below the space, such as Backspace, are exempt, otherwise a full field could not
    // be shortened from the keyboard.
    if (part && part->edit_limit > 0 && character >= ' ') {
        DWORD start = 0, end = 0;
        SendMessageA(e.window, EM_GETSEL, reinterpret_cast<WPARAM>(&start), reinterpret_cast<LPARAM>(&end));
        const long selected = labs(static_cast<long>(end) - static_cast<long>(start));
        const long length = GetWindowTextLengthA(e.window);
        // Asks whether two more bytes fit once the selection is replaced. With a limit of 10 and
        // nothing selected, length 8 passes (10) and length 9 does not (11). In the second case
        // only a lead byte is refused; a single-byte character still goes on.
        if (length + 2 - selected > part->edit_limit) {
            // Tested before the lead-byte check, because a trail byte can have a value that is
            // also a valid lead byte and would then be taken for the start of another character.
            if (g_refused_lead) {
                g_refused_lead = false;
                return 0;
            }
            if (IsDBCSLeadByte(static_cast<BYTE>(character))) {
                g_refused_lead = true;
                return 0;
            }
        }
    }
    /* 5. the case options */
    if (RF_EDIT_STYLE* entry = rfEditStyleAt(g, part ? part->edit_style_index : -1)) {
        // Lower case wins if both styles are set. Only the low byte of the character is converted.
        if (entry->window_style & ES_LOWERCASE)
            character = static_cast<unsigned char>(qwstg_ansitolower(static_cast<int>(character & 0xFF)));
        else if (entry->window_style & ES_UPPERCASE)
            character = static_cast<unsigned char>(qwstg_ansitoupper(static_cast<int>(character & 0xFF)));
    }
    return byDefault(e, WM_CHAR, character, e.lparam);
}

LRESULT onEraseBackground(Edit& e)
{
    RF_INSTANCE* g = e.grid;
    RF_GOB* object = currentObject(g);
    RF_DEFINITION* d = g->definition;
    if (!object || !d || d->current_row < 0)
        return byDefault(e);
    RF_GOB_COLUMN* part = partOf(object);
    // The background may be an expression that depends on the row, so the row is set before it is
    // evaluated. With current_row 4 and row_in_detail 1, row 5 is used.
    g->eval_row = d->current_row + (part ? part->row_in_detail : 0);
    const uint32_t back =
        object->background.color ? static_cast<uint32_t>(rfEvalNumericAttr(g, object->background.color)) : g->background_color;
    // A transparent background has no solid colour to fill with, so erasing is left to the
    // control.
    if (back & kTransparentColour)
        return byDefault(e);
    HDC dc = reinterpret_cast<HDC>(e.wparam);
    RECT client{};
    GetClientRect(e.window, &client);
    HBRUSH brush = CreateSolidBrush(rfResolveColor(back));
    HGDIOBJ old = SelectObject(dc, brush);
    PatBlt(dc, 0, 0, client.right, client.bottom, PATCOPY);
    // The brush must be out of the device context before it is deleted.
    SelectObject(dc, old);
    DeleteObject(brush);
    // Nonzero tells Windows that the background is already erased.
    return 1;
}

LRESULT onSysChar(Edit& e)
{
    RF_INSTANCE* g = e.grid;
    // Mnemonics of the grid's own objects come before the host. A nonzero answer returns at once,
    // without touching the window again.
    if (LRESULT answer = rfOnSysChar(g, e.wparam))
        return answer;
    if (!alive(e))
        return 0;
    // The character is readable in the grid only while 2322 runs and is cleared afterwards,
    // provided the grid still exists.
    g->syschar = static_cast<int16_t>(e.wparam);
    const long answer = rfNotifyAfterEvent(g, 2322);
    if (!alive(e))
        return 0;
    g->syschar = 0;
    // An answer of 0 leaves the key to Windows, which may use it for a menu. Any other answer
    // means the host used it, and the flag set below marks the system command that may follow.
    if (!answer)
        return DefWindowProcA(e.window, e.message, e.wparam, e.lparam);
    g->view_flags |= RF_VIEW_SWALLOW_SYSCOMMAND;
    return 0;
}

LPARAM toParent(const Edit& e)
{
    // The signed casts matter because coordinates can be negative while the mouse is captured:
    // 0xFFFF has to become -1, not 65535.
    POINT p{static_cast<int16_t>(LOWORD(e.lparam)), static_cast<int16_t>(HIWORD(e.lparam))};
    MapWindowPoints(e.window, e.parent, &p, 1);
    return MAKELPARAM(p.x, p.y);
}

// With counted set, the double click was put together from two separate presses. The control has
// just received a plain press, so it gets the matching release first, then the grid gets the
// double click, and then the control does. Without it, the caller has already let the control
// process a genuine double click.
LRESULT passDoubleClick(Edit& e, bool counted)
{
    if (!alive(e) || rfInstanceFromWindow(e.parent) != e.grid)
        return 0;
    const LPARAM at = toParent(e);
    if (counted)
        byDefault(e, WM_LBUTTONUP, e.wparam, e.lparam);
    if (!alive(e))
        return 0;
    const LRESULT answer = SendMessageA(e.parent, WM_LBUTTONDBLCLK, e.wparam, at);
    if (counted && alive(e))
        byDefault(e, WM_LBUTTONDBLCLK, e.wparam, e.lparam);
    return answer;
}

LRESULT onLButtonDown(Edit& e)
{
    RF_INSTANCE* g = e.grid;
    // A press in the edit window ends a button still shown as pressed in the grid: the state is
    // cleared and the grid repainted at once.
    if (g->pressed_object) {
        g->pressed_object = nullptr;
        g->click_row = -1;
        rfInvalidate(g, nullptr, 0);
        rfUpdateGridWindow(g);
        g->view_flags3 &= ~RF_VIEW3_BUTTON_PRESSED;
    }
    bool counted = false;
    if (g->click_time) {
        // The unsigned difference stays right when the tick count wraps: from 0xFFFFFFF0 to 0x10
        // it gives 32. The stored time is cleared on first use, so a third press does not count as
        // another double click.
        const DWORD elapsed = static_cast<DWORD>(GetMessageTime()) - g->click_time;
        g->click_time = 0;
        counted = elapsed <= GetDoubleClickTime();
    }
    const uint32_t kind = currentFlags(g) & RF_EDIT_KIND_MASK;
    LRESULT answer = 0;
    // For the two drop-down kinds the control takes the press directly. Otherwise the grid is
    // asked first, and a nonzero answer keeps the press from the control.
    if (kind == RF_EDIT_DDLB || kind == RF_EDIT_DDRF) {
        answer = byDefault(e);
    } else {
        if (SendMessageA(e.parent, WM_LBUTTONDOWN, e.wparam, toParent(e)))
            return 0;
        if (!alive(e))
            return 0;
        answer = byDefault(e);
    }
    // No check is needed here, since passDoubleClick starts by testing the window and the grid
    // itself.
    if (counted)
        passDoubleClick(e, true);
    return answer;
}

LRESULT dispatch(Edit& e)
{
    RF_INSTANCE* g = e.grid;
    switch (e.message) {
    case WM_ERASEBKGND: return onEraseBackground(e);
    case WM_SETFOCUS:
        // Repaints only when the grid did not have the focus flag yet, so moving the focus between
        // windows of the same grid causes no extra painting.
        if (!(g->view_flags & RF_VIEW_HAS_FOCUS)) {
            g->view_flags |= RF_VIEW_HAS_FOCUS;
            rfRepaintFocus(g);
            if (!alive(e))
                return 0;
        }
        return byDefault(e);
    case WM_KILLFOCUS:
        // The handler receives the window that gets the focus.
        rfOnKillFocus(g, reinterpret_cast<HWND>(e.wparam));
        return alive(e) ? byDefault(e) : 0;
    // Inside a dialog this keeps the dialog manager from using Tab, the arrows, Enter and Escape
    // itself, so that onKey receives them.
    case WM_GETDLGCODE: return DLGC_WANTARROWS | DLGC_WANTTAB | DLGC_WANTALLKEYS;
    case WM_NCDESTROY: {
        // Default processing has to run before the property is removed, because byDefault reads it
        // to find the procedure to call.
        LRESULT answer = byDefault(e);
        RemovePropA(e.window, kPropName);
        return answer;
    }
    case WM_KEYDOWN:
    case kMsgEditKey: return onKey(e);
    case WM_KEYUP: return onKeyUp(e);
    case WM_CHAR: return onChar(e);
    case WM_SYSKEYDOWN:
        rfToggleDropDownKey(g, e.wparam);
        return alive(e) ? byDefault(e) : 0;
    case WM_SYSCHAR: return onSysChar(e);
    case WM_SYSCOMMAND:
        g->view_flags &= ~RF_VIEW_SWALLOW_SYSCOMMAND;
        return DefWindowProcA(e.window, e.message, e.wparam, e.lparam);
    case WM_LBUTTONDOWN: return onLButtonDown(e);
    case WM_LBUTTONDBLCLK: {
        // The control handles the double click first, and passDoubleClick then checks that the
        // window is still there before it informs the grid.
        byDefault(e);
        return passDoubleClick(e, false);
    }
    case WM_RBUTTONDOWN:
    case WM_RBUTTONUP:
    case WM_RBUTTONDBLCLK:
        if (SendMessageA(e.parent, e.message, e.wparam, toParent(e)))
            return 0;
        return alive(e) ? byDefault(e) : 0;
    case WM_MOUSEWHEEL: {
        if (g->view_flags & RF_VIEW_QUERY_MODE)
            return byDefault(e);
        // The wheel goes to the grid unless the current column's drop-down is open; then it
        // scrolls the drop-down. In query mode, handled above, it stays with the control.
        HWND target = e.parent;
        const uint32_t kind = currentFlags(g) & RF_EDIT_KIND_MASK;
        if (kind == RF_EDIT_DDLB || kind == RF_EDIT_DDRF)
            if (RF_EDIT_STYLE* entry = rfEditStyleAt(g, g->edit_style_index))
                if (entry->dropdown_hwnd && IsWindowVisible(entry->dropdown_hwnd))
                    target = entry->dropdown_hwnd;
        SendMessageA(target, e.message, e.wparam, e.lparam);
        return 1;
    }
    case WM_IME_NOTIFY:
        rfEditImeModeOnKey(g, e.wparam);
        return byDefault(e);
    default: return byDefault(e);
    }
}

} // namespace

int rfEditKeepsEnter(RF_INSTANCE* g)
{
    RF_DEFINITION* d = g->definition;
    RF_GOB* object = currentObject(g);
    RF_GOB_COLUMN* part = partOf(object);
    if (!d || !part || !d->column_object_count)
        return 0;
    if ((g->view_flags & RF_VIEW_QUERY_MODE) && rfUsesQueryWindow(g, object))
        return 0;
    if ((rfCurrentEditFlags(g) & RF_EDIT_KIND_MASK) == RF_EDIT_EDITMASK)
        return 0;
    // The column descriptions are taken from the grid that owns the rows, which need not be this
    // one.
    RF_DEFINITION* owner = rfDataOwner(g)->definition;
    // Column numbers start at 1 and column_limit itself is already outside, so both ends are
    // refused before the array is read.
    if (!owner->columns || part->column < 1 || part->column >= owner->column_limit ||
        owner->columns[part->column].coltype != RF_COLTYPE_CHAR)
        return 0;
    // A cell whose height adjusts itself skips the height test.
    if (!(object->flags & RF_GOBF_HEIGHT_AUTOSIZE)) {
        // The height may depend on the row, so the evaluation row is switched for this one call
        // and put back.
        const int32_t saved = g->eval_row;
        g->eval_row = d->current_row + part->row_in_detail;
        int32_t height = object->height ? rfUnitsToDeviceY(g, rfEvalNumericAttr(g, object->height)) : 0;
        g->eval_row = saved;
        // Converts by the ratio of the two resolutions: 40 pixels at 96 dpi become 250 at 600 dpi.
        if ((g->view_flags & RF_VIEW_PRINTING) && g->screen_dpi_y)
            height = height * g->device_dpi_y / g->screen_dpi_y;
        HFONT font = g->edit_hwnd ? reinterpret_cast<HFONT>(SendMessageA(g->edit_hwnd, WM_GETFONT, 0, 0)) : nullptr;
        if (!font)
            return 0;
        HDC dc = GetDC(g->edit_hwnd);
        HGDIOBJ old = SelectObject(dc, font);
        TEXTMETRICA tm{};
        GetTextMetricsA(dc, &tm);
        SelectObject(dc, old);
        ReleaseDC(g->edit_hwnd, dc);
        // The cell must be taller than two text lines: with a line height of 16, a height of 32
        // refuses Enter and 33 allows it. A cell without a height counts as 0 and is refused.
        if (2 * tm.tmHeight >= height)
            return 0;
    }
    if (!(g->event_mask[0] & kWishEnter))
        return 1;
    g->eval_row = d->current_row;
    // The host refuses with any nonzero answer; without its wish bit it is not asked and Enter
    // stays.
    return rfNotifyAfterEvent(g, 2308) == 0 ? 1 : 0;
}

QW_EXTERN_C LRESULT QWAPI rfWinProcEdit(HWND window, UINT message, WPARAM wparam, LPARAM lparam)
{
    try {
        HWND parent = GetParent(window);
        RF_INSTANCE* grid = parent ? rfInstanceFromWindow(parent) : nullptr;
        Edit e{window, message, wparam, lparam, grid, parent};
        if (!grid) {
            char parent_class[16] = "";
            if (!parent || !GetClassNameA(parent, parent_class, sizeof parent_class) ||
                lstrcmpiA(parent_class, "qwrf90") != 0) {
                /* a parent that is no grid */
                return DefWindowProcA(window, message, wparam, lparam);
            }
            /* a grid window whose instance is gone: the class's own procedure */
            char name[64] = "";
            GetClassNameA(window, name, sizeof name);
            WNDCLASSA info{};
            // Classes registered by the program are looked up before the system's, so a window of
            // a private class still gets its own procedure during teardown.
            WNDPROC proc = GetClassInfoA(GetModuleHandleA(nullptr), name, &info) || GetClassInfoA(nullptr, name, &info)
                               ? info.lpfnWndProc
                               : DefWindowProcA;
            const LRESULT answer = CallWindowProcA(proc, window, message, wparam, lparam);
            if (message == WM_NCDESTROY)
                RemovePropA(window, kPropName);
            return answer;
        }
        // Messages can nest, so the frame of an outer call may already be set. It is kept here and
        // put back on the way out.
        void* saved = grid->error_frame;
        ArmedFrame frame{grid};
        grid->error_frame = &frame;
        LRESULT answer = 0;
        try {
            answer = dispatch(e);
        } catch (const GridGone&) {
            // The grid no longer exists at this point, so nothing in it is restored.
            return 0;
        }
        // The frame lives on this stack, so a surviving grid must not keep pointing at it. The
        // test comes first because dispatch can end normally after the grid has gone or been
        // detached from the parent.
        if (rfIsInstance(grid) && rfInstanceFromWindow(parent) == grid)
            grid->error_frame = saved;
        // Exceptions must not travel into Windows, which called this procedure, so the outer
        // handler turns any that remain into 0.
        return answer;
    } catch (...) {
        return 0;
    }
}
