/* The grid window procedure (class qwrf90): WM_GETMINMAXINFO before anything, default processing
 * for a window without instance, the grid's error frame armed around every message of a live grid
 * (a grid error ends the message with -1 and the grid stays usable; a grid that died under a
 * message is not touched again), a store's ordinary window messages left to default processing,
 * then one table of messages and their handlers. The private grid messages go to the rows'
 * dispatch table, except the presentation's own. Relies on the rows (grid/data) and its error
 * frame, and on the handler table the wiring fills (handlers.h). */
#include <string.h>
#include "foundation/foundation.h"
#include "grid/data/data.h"
#include "grid/data/error_frame.h"
#include "grid/view/handlers.h"
#include "grid/view/rendering_engine.h"
#include "grid/view/view.h"

using qw::grid::data::ArmedFrame;
using qw::grid::data::GridGone;

namespace {

/* What a handler gets: the grid, its window and the message as received. */
struct Msg {
    // The grid may die during a handler, as a host event can destroy the window; a handler that
    // touches it after such a call asks alive() first.
    RF_INSTANCE* grid;
    HWND window;
    UINT message;
    WPARAM wparam;
    LPARAM lparam;
};
using Handler = LRESULT (*)(Msg& m);

constexpr uint32_t kStyleDropDownChild = 0x10;
constexpr uint32_t kStyleNoActivate = 0x10 | 0x40;
constexpr uint32_t kStyleStore = 0x400;
constexpr uint32_t kViewQueryMode = 0x2;
constexpr uint32_t kViewRecompute = 0x400;
constexpr uint32_t kViewShown = 0x800;
constexpr uint32_t kViewPreview = 0x1000;
constexpr uint32_t kViewSwallowSysCommand = 0x40000;
constexpr uint32_t kViewDragCapture = 0x2000000;
constexpr uint32_t kViewPrinting = 0x4000000;
constexpr uint32_t kView2LeftDown = 0x1;
constexpr uint32_t kView2OleActive = 0x200;
constexpr uint32_t kView2OleObjects = 0x400;
constexpr uint32_t kView3WheelScroll = 0x20000000;
constexpr uint32_t kMaskKey = 0x40000;
// Timer ids from here upwards, one for each animated picture, belong to the animation.
constexpr int kAnimationTimerBase = 100;
constexpr LRESULT kNoActivate = MA_NOACTIVATE; /* 3, also WM_ACTIVATE's answer for a drop-down */
constexpr LONG kTrackMax = 0x7FFF;

const RF_VIEW_HANDLERS& h() { return rfViewHandlers(); }
LRESULT byDefault(const Msg& m) { return DefWindowProcA(m.window, m.message, m.wparam, m.lparam); }
// The cast to 16 bits keeps the sign: a low word of 0xFFFF is -1, not 65535. Positions left of or
// above the client area arrive like this while the mouse is captured.
int x16(LPARAM l) { return static_cast<int16_t>(LOWORD(l)); }
int y16(LPARAM l) { return static_cast<int16_t>(HIWORD(l)); }
bool alive(const Msg& m) { return rfGridAlive(m.grid, m.window) && rfIsInstance(m.grid); }

void wheelReset(Msg& m)
{
    if (alive(m))
        rfWheelStateReset(m.grid);
}

// Has the renderer bring the window up to date at once. It does nothing for a store, which has no
// picture to show, or when the grid died in the handler before.
void updateWindow(Msg& m)
{
    if (alive(m) && !(m.grid->style_flags & kStyleStore) && m.grid->renderer)
        static_cast<rf_rendering_engine*>(m.grid->renderer)->updateWindow(m.window);
}

/* A notification whose non-zero answer is returned, else default processing. */
LRESULT hostOrDefault(Msg& m, int code)
{
    // The host is asked first; with no answer from it, Windows still treats the click or hit test
    // as for any window.
    long answer = rfNotifyAfterEvent(m.grid, code);
    return answer ? answer : byDefault(m);
}

template <class F>
LRESULT call(F row, LRESULT none = 0)
{
    return row ? row() : none;
}

LRESULT onMove(Msg& m) { return rfOnMove(m.grid); }
LRESULT onSize(Msg& m)
{
    rfOnSize(m.grid, m.lparam, m.wparam);
    return 0;
}

// A drop-down or other window that must not be activated answers at once. For a grid with an
// active in-place OLE object, the object is switched first and the host hears of it afterwards, so
// the host's event finds the object in its new state.
LRESULT onActivate(Msg& m)
{
    if (m.grid->style_flags & kStyleNoActivate)
        return kNoActivate;
    if (m.grid->view_flags2 & kView2OleActive) {
        bool deactivate = LOWORD(m.wparam) == WA_INACTIVE || HIWORD(m.lparam) != 0;
        if (h().ole_ipactivate)
            h().ole_ipactivate(m.grid, deactivate ? 0 : 1);
        rfNotifyAfterEvent(m.grid, deactivate ? 0x931 : 0x932);
    }
    return byDefault(m);
}

LRESULT onSetFocus(Msg& m)
{
    rfOnSetFocus(m.grid, reinterpret_cast<HWND>(m.wparam));
    return 0;
}

LRESULT onKillFocus(Msg& m)
{
    rfOnKillFocus(m.grid, reinterpret_cast<HWND>(m.wparam));
    return 0;
}

LRESULT onEnable(Msg& m)
{
    // Windows disables only the window it is told to, so the direct children are made to follow
    // the grid one by one.
    for (HWND c = GetWindow(m.window, GW_CHILD); c; c = GetWindow(c, GW_HWNDNEXT))
        EnableWindow(c, m.wparam ? TRUE : FALSE);
    return 0;
}

LRESULT onSetRedraw(Msg& m)
{
    // Default processing comes first because it is what switches the window's drawing on or off;
    // the grid's own step then runs with the new state in force.
    LRESULT answer = byDefault(m);
    rfOnSetRedraw(m.grid, m.wparam);
    return answer;
}

LRESULT onPaint(Msg& m)
{
    // A pending recompute is done before the drawing, so that the picture shows the new values and
    // not those of the last paint.
    if (m.grid->view_flags & kViewRecompute)
        rfAfterItemChange(m.grid, 0, 0);
    // A rich-text grid's rows are not drawn by the grid's own painting.
    if (m.grid->presentation_style == RF_STYLE_RICHTEXT)
        return byDefault(m);
    return rfOnPaint(m.grid, nullptr, nullptr);
}

/* WM_CLOSE and WM_QUERYENDSESSION: an in-place OLE object is closed first; the grid never
 * destroys itself. */
LRESULT closeOle(Msg& m) { return h().ole_deactivate && h().ole_deactivate(m.grid, 0, m.window) ? 0 : 1; }
// The message does not go on to DefWindowProc, which would destroy the window. While printing the
// close is turned down with 1 and nothing else is touched.
LRESULT onClose(Msg& m)
{
    if (m.grid->view_flags & kViewPrinting)
        return 1;
    if (m.grid->view_flags2 & kView2OleActive)
        return closeOle(m);
    return 0;
}
// Windows reads 0 as a refusal to end the session, so printing answers 0 here where onClose
// answers 1 for the same state. A grid with nothing pending agrees with 1.
LRESULT onQueryEndSession(Msg& m)
{
    if (m.grid->view_flags & kViewPrinting)
        return 0;
    if (m.grid->view_flags2 & kView2OleActive)
        return closeOle(m);
    return 1;
}

LRESULT onShowWindow(Msg& m)
{
    // A hidden window gives up the open drop-down, which is a window of its own and would stay on
    // the screen, and its cached brushes. Showing it frees nothing and only clears the kViewShown
    // bit.
    if (!m.wparam) {
        rfHideDropDown(m.grid);
        rfFreeBrushCache(m.grid, 0);
        m.grid->edit_rect.left = m.grid->edit_rect.top = -1;
    } else {
        m.grid->view_flags &= ~kViewShown;
    }
    return byDefault(m);
}

LRESULT onWinIniChange(Msg& m)
{
    rfDeleteCornerBrush();
    qwshr_intl();
    return byDefault(m);
}

LRESULT onCancelMode(Msg& m)
{
    // The capture is let go only when the grid took it for a drag, as the flag tells; a capture
    // held for another reason is left alone.
    if (m.grid->view_flags & kViewDragCapture) {
        ReleaseCapture();
        m.grid->view_flags &= ~kViewDragCapture;
    }
    return 0;
}

LRESULT onSetCursor(Msg& m)
{
    // Outside the client area Windows chooses the cursor, such as the sizing arrows of the frame.
    // While the grid holds the capture it sets the cursor wherever the mouse is.
    if (GetCapture() != m.window && LOWORD(m.lparam) != HTCLIENT)
        return byDefault(m);
    POINT p{};
    // WM_SETCURSOR carries no position, so it is fetched in screen coordinates and converted. The
    // answer 1 then tells Windows that the cursor is set and must not be replaced.
    GetCursorPos(&p);
    ScreenToClient(m.window, &p);
    if (h().set_grid_cursor)
        h().set_grid_cursor(m.grid, p);
    return 1;
}

LRESULT onMouseActivate(Msg& m)
{
    if (m.grid->style_flags & kStyleNoActivate)
        return kNoActivate;
    // The grid takes the focus itself on the click, before default processing decides about the
    // activation.
    SetFocus(m.window);
    return byDefault(m);
}

// The host sees the key first, when its mask asks for it. A non-zero answer uses the key up: the
// grid's handler does not run and the message answers 1. Otherwise the grid handles the key and is
// redrawn at once, so held keys show each step.
LRESULT onKeyDown(Msg& m)
{
    // Shift adds 1 and Ctrl adds 2, so both together give 3. GetKeyState returns a negative value
    // while a key is down.
    uint32_t shift = (GetKeyState(VK_SHIFT) < 0 ? 1u : 0u) + (GetKeyState(VK_CONTROL) < 0 ? 2u : 0u);
    LRESULT answer = 0;
    bool consumed = false;
    if (m.grid->event_mask[0] & kMaskKey) {
        // The arguments must be in place before the notification, since the host reads them during
        // the event.
        m.grid->event_args[0] = static_cast<uint32_t>(m.wparam);
        m.grid->event_args[1] = shift;
        if (rfNotifyAfterEvent(m.grid, 0x916)) {
            answer = 1;
            consumed = true;
        }
    }
    if (!consumed) {
        answer = h().on_key_down ? h().on_key_down(m.grid, m.lparam, m.wparam) : 0;
        updateWindow(m);
    }
    wheelReset(m);
    return answer;
}

LRESULT onChar(Msg& m)
{
    LRESULT answer = h().on_char ? h().on_char(m.grid, m.lparam, m.wparam) : 0;
    wheelReset(m);
    return answer;
}

// The grid's own handler is asked first, and a non-zero answer from it ends the message. Only then
// does the host get the character, and default processing runs when the host does not take it.
LRESULT onSysChar(Msg& m)
{
    if (h().on_sys_char)
        if (LRESULT answer = h().on_sys_char(m.grid, m.wparam))
            return answer;
    // The character can be read from the grid only while the host's event runs; it is set back to
    // 0 afterwards if the grid is still there.
    m.grid->syschar = static_cast<int16_t>(m.wparam);
    LRESULT answer = 0;
    if (rfNotifyAfterEvent(m.grid, 0x912))
        m.grid->view_flags |= kViewSwallowSysCommand;
    else
        answer = byDefault(m);
    if (alive(m))
        m.grid->syschar = 0;
    wheelReset(m);
    return answer;
}

LRESULT onCommand(Msg& m)
{
    return rfOnCommand(m.grid, reinterpret_cast<HWND>(m.lparam), LOWORD(m.wparam), HIWORD(m.wparam));
}

LRESULT onSysCommand(Msg& m)
{
    if (m.grid->view_flags & kViewSwallowSysCommand) {
        // The flag works once: it is cleared with the command it swallows, so the following one
        // goes through as usual.
        m.grid->view_flags &= ~kViewSwallowSysCommand;
        return 0;
    }
    return byDefault(m);
}

LRESULT onTimer(Msg& m)
{
    int id = static_cast<int>(m.wparam);
    // With anim_count 3 the ids 100, 101 and 102 are animation timers, and 103 goes on to the
    // grid's handler. Animations are served even while printing, when other timers are left to
    // default processing.
    if (id >= kAnimationTimerBase && id < kAnimationTimerBase + m.grid->anim_count) {
        rfAnimationTimerElapsed(m.grid, m.wparam); /* an animated picture's next frame is due */
        return 0;
    }
    if (m.grid->view_flags & kViewPrinting)
        return byDefault(m);
    return h().on_timer ? h().on_timer(m.grid, m.lparam, m.wparam) : 0;
}

LRESULT onHScroll(Msg& m) { return h().on_hscroll ? h().on_hscroll(m.grid, m.lparam, HIWORD(m.wparam), m.wparam) : 0; }
LRESULT onVScroll(Msg& m) { return h().on_vscroll ? h().on_vscroll(m.grid, m.lparam, HIWORD(m.wparam), m.wparam) : 0; }

// The kinds passed below are the Win32 CTLCOLOR numbers for edit (1), list box (2) and static (6).
// When the grid has no brush for the control, Windows gives its standard colours.
LRESULT ctlColor(Msg& m, int kind)
{
    HBRUSH brush = rfOnCtlColor(m.grid, reinterpret_cast<HWND>(m.lparam), reinterpret_cast<HDC>(m.wparam), kind);
    return brush ? reinterpret_cast<LRESULT>(brush) : byDefault(m);
}
LRESULT onCtlColorEdit(Msg& m) { return ctlColor(m, 1); }
LRESULT onCtlColorListBox(Msg& m) { return ctlColor(m, 2); }
LRESULT onCtlColorStatic(Msg& m) { return ctlColor(m, 6); }

LRESULT onMouseMove(Msg& m)
{
    // While the wheel button's scrolling is on, moves of the mouse are not passed to the grid's
    // move handler.
    if (m.grid->view_flags3 & kView3WheelScroll)
        return 0;
    return h().on_mouse_move ? h().on_mouse_move(m.grid, m.lparam, m.wparam) : 0;
}

LRESULT onLButtonDown(Msg& m)
{
    // The flag is set before the handler runs, so the handler and the events it raises already see
    // the button as down. onLButtonUp clears it before its handler for the same reason.
    m.grid->view_flags2 |= kView2LeftDown;
    LRESULT answer = h().on_lbutton_down ? h().on_lbutton_down(m.grid, x16(m.lparam), y16(m.lparam)) : 0;
    updateWindow(m);
    wheelReset(m);
    return answer;
}

LRESULT onLButtonUp(Msg& m)
{
    m.grid->view_flags2 &= ~kView2LeftDown;
    return h().on_lbutton_up ? h().on_lbutton_up(m.grid, x16(m.lparam), y16(m.lparam)) : 0;
}

LRESULT onLButtonDblClk(Msg& m)
{
    LRESULT answer = h().on_lbutton_dblclk ? h().on_lbutton_dblclk(m.grid, x16(m.lparam), y16(m.lparam)) : 0;
    wheelReset(m);
    return answer;
}

/* The right button: the handler when the host wants the event, else the click is forgotten. */
LRESULT rightButton(Msg& m, uint32_t bit, int code)
{
    if (m.grid->event_mask[0] & bit)
        return h().on_rbutton ? h().on_rbutton(m.grid, code, x16(m.lparam), y16(m.lparam)) : 0;
    // Dropping the position keeps later code from taking an earlier click's row and object for
    // this one.
    m.grid->click_row = -1;
    m.grid->click_object = nullptr;
    return 0;
}
LRESULT onRButtonDown(Msg& m) { return rightButton(m, 0x20, 0x90A); }
LRESULT onRButtonUp(Msg& m) { return rightButton(m, 0x10, 0x90B); }
LRESULT onRButtonDblClk(Msg& m)
{
    LRESULT answer = rightButton(m, 0x40, 0x502);
    wheelReset(m);
    return answer;
}

LRESULT onMButtonDown(Msg& m)
{
    wheelReset(m);
    return 0;
}
LRESULT onMButtonUp(Msg&) { return 0; }

// Works out how many rows one page holds and passes it to the wheel handling. Grids of
// presentation styles 3 and 6 ignore the wheel.
LRESULT onMouseWheel(Msg& m)
{
    RF_INSTANCE* g = m.grid;
    if (g->presentation_style == 3 || g->presentation_style == 6)
        return 0;
    // In preview the page is what scrolls, so its height counts and not that of the detail area.
    int32_t area = (g->view_flags & kViewPreview) ? g->page_height : g->detail_area_height;
    int32_t band = g->detail_band ? rfUnitsToDeviceY(g, g->detail_band->height) : 0;
    // Only whole bands count, as the division comes first: an area of 500 with a band of 40 and 2
    // rows per detail gives 12 * 2 + 1 = 25. A missing band or one of height 0 gives 0 rows and
    // avoids a division by zero.
    int rows = band > 0 ? static_cast<int16_t>(area / band * g->rows_per_detail) + 1 : 0;
    return rfWheelZoom(g, m.window, m.lparam, m.wparam, rows, 0);
}

// SendMessage returns only after the child is done, so the pointer to the caller's Msg stays
// valid. TRUE keeps the enumeration going to the next child.
BOOL CALLBACK forwardToChild(HWND child, LPARAM message)
{
    const Msg* m = reinterpret_cast<const Msg*>(message);
    SendMessageA(child, m->message, m->wparam, m->lparam);
    return TRUE;
}

LRESULT onPalette(Msg& m)
{
    // The change came from this window itself. Answering it by setting the palette again would
    // send the message round once more, without end.
    if (m.message == WM_PALETTECHANGED && reinterpret_cast<HWND>(m.wparam) == m.window)
        return 0;
    LRESULT answer = rfOnPaletteMessage(m.grid, m.message);
    // Windows sends palette messages only to top-level windows, so embedded OLE objects learn of
    // them through the grid.
    if (alive(m) && (m.grid->view_flags2 & kView2OleObjects))
        EnumChildWindows(m.window, forwardToChild, reinterpret_cast<LPARAM>(&m));
    return answer;
}

LRESULT onThemeChanged(Msg& m)
{
    // The screen's renderer is told, even when the grid is drawing through another one just now,
    // because it is the one the theme concerns.
    if (auto* renderer = static_cast<rf_rendering_engine*>(m.grid->screen_renderer))
        renderer->themeChanged();
    return 0;
}

LRESULT onRebuild(Msg& m)
{
    if (rfModelHooks().rebuild_name_index)
        rfModelHooks().rebuild_name_index(m.grid);
    if (h().update_scroll_bars)
        h().update_scroll_bars(m.grid);
    return 0;
}

LRESULT onCancelItemEdit(Msg& m)
{
    if (h().cancel_item_edit)
        h().cancel_item_edit(m.grid);
    return 0;
}

LRESULT onNcHitTest(Msg& m) { return hostOrDefault(m, 0x920); }
LRESULT onNcLButtonDown(Msg& m) { return hostOrDefault(m, 0x923); }
LRESULT onNcLButtonDblClk(Msg& m) { return hostOrDefault(m, 0x924); }
LRESULT onNcRButtonDown(Msg& m) { return hostOrDefault(m, 0x921); }
// Inside a dialog this keeps arrows, Tab and the other keys for the grid; without it the dialog
// manager would use them to move between controls.
LRESULT onGetDlgCode(Msg&) { return DLGC_WANTARROWS | DLGC_WANTTAB | DLGC_WANTALLKEYS; }
// Claims that the background is erased, so Windows does not clear it before WM_PAINT, which would
// flicker.
LRESULT onEraseBackground(Msg&) { return 1; }
// The first WM_CREATE is handled in rfWinProc, where the window has no instance yet. One that
// arrives for a living grid must not make a second instance and only answers success.
LRESULT onCreateAgain(Msg&) { return 0; }

/* ---- the presentation's own grid messages */

LRESULT scrollCommand(Msg& m, WPARAM wparam)
{
    return h().scroll_command ? h().scroll_command(m.grid, m.message, wparam) : 0;
}
// The four edge messages differ by number alone, and the handler tells them apart by m.message;
// their wParam is dropped.
LRESULT onScrollEdge(Msg& m) { return scrollCommand(m, 0); }
LRESULT onGoToColumn(Msg& m) { return scrollCommand(m, m.wparam); }

LRESULT onHideDropDown(Msg& m)
{
    rfHideDropDown(m.grid);
    return 0;
}

// Tries a character as a mnemonic with the same handler as onSysChar, without asking the host. As
// no system command follows here, the swallow flag is cleared, or it would eat an unrelated later
// one. A match brings the focus to the grid.
LRESULT onMnemonic(Msg& m)
{
    LRESULT answer = h().on_sys_char ? h().on_sys_char(m.grid, m.wparam) : 0;
    if (alive(m))
        m.grid->view_flags &= ~kViewSwallowSysCommand;
    if (answer)
        SetFocus(m.window);
    return answer;
}

/* A blob item's object was saved by its server (its site or callback). */
LRESULT onOleBlobChanged(Msg& m) { return rfOleBlobChanged(m.grid, m.lparam); }

/* The retry of an in-place deactivation the object refused (posted by rfOleDeactivate); the close
 * it held back (lParam, the window to close) follows once the object let go. */
LRESULT onOleDeactivateRetry(Msg& m)
{
    // The close is posted and not sent, so that it is handled after this message has ended and its
    // error frame has been taken down.
    if (rfOleDeactivateInstance(m.grid, 1, 0) == 1 && m.lparam)
        PostMessageA(reinterpret_cast<HWND>(m.lparam), WM_CLOSE, 0, 0);
    return 0;
}

// Measures the font on a screen DC and keeps the character size, each with one pixel added: a
// height of 16 and an average width of 7 are stored as 17 and 8. Without a font, a DC or metrics
// the former sizes stay.
LRESULT onFontChange(Msg& m)
{
    auto font = reinterpret_cast<HFONT>(m.lparam);
    if (!font)
        return 0;
    HDC dc = GetDC(nullptr);
    if (!dc)
        return 0;
    HGDIOBJ old = SelectObject(dc, font);
    TEXTMETRICA tm{};
    if (GetTextMetricsA(dc, &tm)) {
        m.grid->char_height = static_cast<int16_t>(tm.tmHeight + 1);
        m.grid->char_width = static_cast<int16_t>(tm.tmAveCharWidth + 1);
    }
    // The font belongs to the sender, so it must be out of the DC before the DC is released.
    SelectObject(dc, old);
    ReleaseDC(nullptr, dc);
    return 0;
}

// Answers the pressed row counted one higher, so a pressed_row of -1 gives 0, and copies the name
// of the pressed object when there is one. The row is answered even when the buffer is missing or
// nothing is copied.
LRESULT onPressedName(Msg& m)
{
    auto* pressed = static_cast<RF_GOB*>(m.grid->pressed_object);
    auto* buffer = reinterpret_cast<char*>(m.lparam);
    if (static_cast<long>(m.wparam) > 0 && buffer && pressed && pressed->name) {
        size_t n = strlen(pressed->name);
        // wParam is the buffer's full size and one byte is kept for the terminator: with a size of
        // 5, "salary" arrives as "sala". The test for a size above 0 keeps this subtraction from
        // wrapping round.
        size_t room = static_cast<size_t>(m.wparam) - 1;
        if (n > room)
            n = room;
        memcpy(buffer, pressed->name, n);
        buffer[n] = 0;
    }
    return m.grid->pressed_row + 1;
}

LRESULT onIsDropDownChild(Msg& m) { return (m.grid->style_flags & kStyleDropDownChild) ? 1 : 0; }

LRESULT onDropDownNameInChain(Msg& m) { return rfDropDownNameInChain(m.grid, reinterpret_cast<const char*>(m.lparam)); }

LRESULT onScriptedDump(Msg& m) { return rfScriptedDump(m.grid, static_cast<long>(m.wparam)); }

struct MessageRow {
    UINT message;
    Handler handler;
};
// A message listed here never reaches the rows' table, since dispatch() looks here first. If a
// message stood here twice, its first row would win.
const MessageRow kMessages[] = {
    {WM_CREATE, onCreateAgain},
    {WM_MOVE, onMove},
    {WM_SIZE, onSize},
    {WM_ACTIVATE, onActivate},
    {WM_SETFOCUS, onSetFocus},
    {WM_KILLFOCUS, onKillFocus},
    {WM_ENABLE, onEnable},
    {WM_SETREDRAW, onSetRedraw},
    {WM_PAINT, onPaint},
    {WM_CLOSE, onClose},
    {WM_QUERYENDSESSION, onQueryEndSession},
    {WM_ERASEBKGND, onEraseBackground},
    {WM_SHOWWINDOW, onShowWindow},
    {WM_WININICHANGE, onWinIniChange},
    {WM_CANCELMODE, onCancelMode},
    {WM_SETCURSOR, onSetCursor},
    {WM_MOUSEACTIVATE, onMouseActivate},
    {WM_NCHITTEST, onNcHitTest},
    {WM_GETDLGCODE, onGetDlgCode},
    {WM_NCLBUTTONDOWN, onNcLButtonDown},
    {WM_NCLBUTTONDBLCLK, onNcLButtonDblClk},
    {WM_NCRBUTTONDOWN, onNcRButtonDown},
    {WM_KEYDOWN, onKeyDown},
    {WM_CHAR, onChar},
    {WM_SYSCHAR, onSysChar},
    {WM_COMMAND, onCommand},
    {WM_SYSCOMMAND, onSysCommand},
    {WM_TIMER, onTimer},
    {WM_HSCROLL, onHScroll},
    {WM_VSCROLL, onVScroll},
    {WM_CTLCOLOREDIT, onCtlColorEdit},
    {WM_CTLCOLORLISTBOX, onCtlColorListBox},
    {WM_CTLCOLORSTATIC, onCtlColorStatic},
    {WM_MOUSEMOVE, onMouseMove},
    {WM_LBUTTONDOWN, onLButtonDown},
    {WM_LBUTTONUP, onLButtonUp},
    {WM_LBUTTONDBLCLK, onLButtonDblClk},
    {WM_RBUTTONDOWN, onRButtonDown},
    {WM_RBUTTONUP, onRButtonUp},
    {WM_RBUTTONDBLCLK, onRButtonDblClk},
    {WM_MBUTTONDOWN, onMButtonDown},
    {WM_MBUTTONUP, onMButtonUp},
    {WM_MOUSEWHEEL, onMouseWheel},
    {WM_QUERYNEWPALETTE, onPalette},
    {WM_PALETTECHANGED, onPalette},
    {WM_THEMECHANGED, onThemeChanged},
    {WM_USER + 1, onRebuild},
    {0x516, onCancelItemEdit},
    /* the grid messages the presentation answers itself; the others are the rows' table */
    {0x52C, onScrollEdge},
    {0x52D, onScrollEdge},
    {0x52E, onScrollEdge},
    {0x52F, onScrollEdge},
    {0x542, onHideDropDown},
    {0x544, onGoToColumn},
    {0x545, onMnemonic},
    {RF_MSG_OLE_BLOB_CHANGED, onOleBlobChanged},
    {RF_MSG_OLE_DEACTIVATE_RETRY, onOleDeactivateRetry},
    {0x54C, onDropDownNameInChain},
    {0x551, onFontChange},
    {0x552, onScriptedDump},
    {0x554, onPressedName},
    {0x555, onIsDropDownChild},
};

Handler handlerOf(UINT message)
{
    for (const MessageRow& row : kMessages)
        if (row.message == message)
            return row.handler;
    return nullptr;
}

bool isGridMessage(UINT message)
{
    return message >= RF_GRID_MESSAGE_FIRST && message < RF_GRID_MESSAGE_FIRST + RF_GRID_MESSAGE_COUNT;
}

/* Grid messages whose lParam (or, for 0x554, its buffer) is an address in the sender's memory, and
 * those that store a callback or touch files: refused when another thread or process sends them. */
bool refusedFromElsewhere(UINT message)
{
    // A new grid message that takes an address from its sender, keeps a callback or touches files
    // must be added here as well as to its table; otherwise it is accepted from other threads.
    static const UINT kAddressed[] = {0x519, 0x51A, 0x51D, 0x51F, 0x530, 0x53B, 0x53D, 0x54A,
                                      0x54B, 0x54C, 0x54F, 0x552, 0x553, 0x554};
    for (UINT m : kAddressed)
        if (m == message)
            return true;
    return false;
}

// Tries the table above, then the rows' table for numbers in the grid's range, then default
// processing. A grid message ends with the rows' answer whether or not they handled it, so it does
// not fall through to Windows.
LRESULT dispatch(Msg& m)
{
    if (Handler handler = handlerOf(m.message))
        return handler(m);
    if (isGridMessage(m.message)) {
        int handled = 0;
        return rfGridDispatch(m.grid, m.window, m.message, m.wparam, m.lparam, &handled);
    }
    return byDefault(m);
}

// The window's first extra bytes hold the instance pointer. It is checked with rfIsInstance before
// use, as it is still 0 during creation and may be stale once the grid is gone; null then means a
// window without a grid.
RF_INSTANCE* instanceOf(HWND window)
{
    if (!window || !IsWindow(window))
        return nullptr;
    auto* grid = reinterpret_cast<RF_INSTANCE*>(GetWindowLongA(window, 0));
    return rfIsInstance(grid) ? grid : nullptr;
}

} // namespace

QW_EXTERN_C LRESULT QWAPI rfWinProc(HWND window, UINT message, WPARAM wparam, LPARAM lparam)
{
    // No C++ exception may leave a window procedure, since the caller is Windows and cannot pass
    // it on.
    try {
        // Windows sends this before WM_CREATE, when no instance exists yet, so it cannot wait for
        // the lookup below. The limits let the grid shrink to nothing and grow to 32767 in each
        // direction.
        if (message == WM_GETMINMAXINFO) {
            auto* info = reinterpret_cast<MINMAXINFO*>(lparam);
            if (info) {
                info->ptMinTrackSize = {0, 0};
                info->ptMaxTrackSize = {kTrackMax, kTrackMax};
            }
            return 0;
        }
        RF_INSTANCE* grid = instanceOf(window);
        if (!grid) {
            if (message == WM_CREATE && lparam)
                return rfOnCreate(window, reinterpret_cast<CREATESTRUCTA*>(lparam));
            return DefWindowProcA(window, message, wparam, lparam);
        }
        if (isGridMessage(message) && refusedFromElsewhere(message) &&
            (InSendMessageEx(nullptr) & (ISMEX_SEND | ISMEX_REPLIED | ISMEX_NOTIFY | ISMEX_CALLBACK)))
            return 0;
        // A store has no visible window, so below WM_USER only its creation, destruction and size
        // reach the grid; the private grid messages lie above and work as for any grid.
        if ((grid->style_flags & kStyleStore) && message < WM_USER && message != WM_CREATE &&
            message != WM_DESTROY && message != WM_SIZE)
            return DefWindowProcA(window, message, wparam, lparam);
        if (message == WM_DESTROY) {
            /* the instance is gone afterwards: nothing of it is touched again */
            rfOnDestroy(grid);
            return DefWindowProcA(window, message, wparam, lparam);
        }
        Msg m{grid, window, message, wparam, lparam};
        // Messages nest: a key press, for example, may redraw the window before it returns. Each
        // call therefore keeps the outer frame and puts it back, so that a later error ends the
        // right message.
        void* saved = grid->error_frame;
        ArmedFrame frame{grid};
        grid->error_frame = &frame;
        LRESULT answer;
        try {
            answer = dispatch(m);
        } catch (const GridGone&) {
            answer = -1;
        }
        /* the grid's own frame, also when a script function of its expressions destroyed the
         * window meanwhile: the grid is released now */
        if (rfIsInstance(grid) && grid->error_frame == &frame) {
            grid->error_frame = saved;
            rfReleaseIfDeferred(grid);
        }
        return answer;
    } catch (...) {
        return -1;
    }
}

// Orders objects by ascending tab sequence with null entries last: sequences 30 and 10 give 20, so
// the first one goes behind. The arguments are the objects themselves, not pointers to array
// entries as with qsort, and each must have a column part. The difference is returned in 16 bits,
// so sequences must lie less than 32768 apart.
int QWAPI rfTabSortCmp(void* a, void* b)
{
    if (!a && !b)
        return 0;
    if (!a)
        return 1;
    if (!b)
        return -1;
    auto sequence = [](void* object) { return static_cast<RF_GOB_COLUMN*>(static_cast<RF_GOB*>(object)->part)->tab_sequence; };
    return static_cast<int16_t>(sequence(a) - sequence(b));
}
