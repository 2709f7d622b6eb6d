/* Mouse and keyboard input of the grid window: what a click means (the host's click notification,
 * a move of the current cell, a pressed button object, a check box, radio choice or drop-down, the
 * start of a drag), the drags while the mouse is captured, keys to navigation, Enter and Escape,
 * characters into the in-place edit control, mnemonics and the timers. Every notification may
 * destroy the grid: a handler that sent one checks that the grid is alive before going on.
 * Relies on the rows' hit tests and notifications, the paint side's hit test and the current
 * cell (grid/view/edit). */
#include "controls/theme/theme.h"
#include "foundation/foundation.h"
#include "grid/data/data.h"
#include "grid/data/item_text.h"
#include "grid/view/handlers.h"
#include "grid/view/paint/draw_service.h"
#include "grid/view/rendering_engine.h"
#include "grid/view/view.h"
#include "foundation/foundation.h"

namespace {

constexpr uint32_t kStyleListTracking = 0x4;
constexpr uint32_t kStyleDropDownChild = 0x10;
constexpr uint32_t kStyleDropDownStays = 0x20;
// The kWish bits are tested in event_mask[0]. When a bit is clear, that notification is not sent
// and the handler goes straight to its own action.
constexpr uint32_t kWishClicked = 0x10000;
constexpr uint32_t kWishDoubleClick = 0x8000;
constexpr uint32_t kWishButtonUp = 0x4000;
constexpr uint32_t kWishMouseMove = 0x1000;
constexpr uint32_t kWishProcessEnter = 0x80;
constexpr uint16_t kTabNone = 0x7FFE;
constexpr UINT_PTR kAutoScrollTimer = 2;
constexpr UINT kAutoScrollMs = 100;
constexpr UINT kMsgScrollToRow = 0x523;
constexpr UINT kMsgCancelEdit = 0x516;
constexpr UINT kMsgEditKey = 0x500;
constexpr uint32_t kEditLine = RF_EDIT_EDIT | RF_EDIT_EDITMASK;
constexpr uint32_t kListEditable = 0x40000000u;
constexpr uint32_t kGridEditable = 0x80000000u;
constexpr int kNavigateToCell = 11;
// Values of track_handle that startArmedDrag tells apart: 10 drags a row's height, 11 to 14 a
// preview margin, and the RF_TRACK range an object.
constexpr uint16_t kTrackRowHeight = 10;
constexpr uint16_t kTrackFirstMargin = 11;
constexpr uint16_t kTrackLastMargin = 14;

RF_DEFINITION* def(RF_INSTANCE* g) { return g->definition; }
// Callers save g->hwnd before they notify and pass the saved handle, since g may not be read once
// the grid is gone. The instance is checked first for the same reason; a null window leaves only
// that check.
bool alive(RF_INSTANCE* g, HWND window) { return rfIsInstance(g) && (!window || rfGridAlive(g, window)); }
bool preview(const RF_INSTANCE* g) { return (g->view_flags & RF_VIEW_PRINT_PREVIEW) != 0; }
uint32_t wishes(const RF_INSTANCE* g) { return g->event_mask[0]; }
uint32_t scriptWord(RF_INSTANCE* g, RF_GOB* object)
{
    return static_cast<uint32_t>(reinterpret_cast<uintptr_t>(rfObjectVmInstance(g, object)));
}

// The kind is checked before the cast because part points to a different type for each kind. The
// result can still be null for a column object without a part.
RF_GOB_COLUMN* partOf(RF_GOB* object)
{
    return object && object->kind == RF_KIND_COLUMN ? static_cast<RF_GOB_COLUMN*>(object->part) : nullptr;
}

RF_GOB* currentColumnObject(RF_INSTANCE* g)
{
    RF_DEFINITION* d = def(g);
    // The current column is an index into tab_columns and is -1 when none is current, so both ends
    // of the range are checked.
    if (!d || !d->tab_columns || d->current_column < 0 || d->current_column >= d->column_object_count)
        return nullptr;
    return d->tab_columns[d->current_column];
}

uint32_t currentKind(RF_INSTANCE* g)
{
    RF_GOB* object = currentColumnObject(g);
    return object ? rfCurrentEditFlags(g) & RF_EDIT_KIND_MASK : 0;
}

void repaint(RF_INSTANCE* g)
{
    rfInvalidate(g, nullptr, 0);
    rfUpdateGridWindow(g);
}

void hideEditForDrag(RF_INSTANCE* g)
{
    // The flag lets the hiding run only once, and -1 in edit_rect is what rfOnMove reads as an
    // edit control without a place.
    if (!(g->view_flags & RF_VIEW_EDIT_HIDDEN)) {
        g->view_flags |= RF_VIEW_EDIT_HIDDEN;
        rfHideEditControl(g);
        g->edit_rect.left = g->edit_rect.top = -1;
    }
}

// The clicked row is 1-based almost everywhere, so -1 cannot be mistaken for a row.
void forgetClick(RF_INSTANCE* g)
{
    g->click_row = -1;
    g->click_object = nullptr;
}

/* Scrolls a clicked row beyond the visible ones into view; y follows the row's move. */
void scrollClickedRowIntoView(RF_INSTANCE* g, int* y)
{
    RF_DEFINITION* d = def(g);
    // The clicked row is 1-based and last_visible_row 0-based. With last_visible_row 9, click row
    // 10 is still visible and returns here, while 11 goes on to scroll.
    if (!d || g->click_row <= d->last_visible_row + 1)
        return;
    int32_t row = g->click_row - 1;
    RECT before{}, after{};
    const int had = rfRowWindowPosition(g, &before, &row);
    const bool same_pane = !g->split_x || !(g->view_flags & RF_VIEW_RIGHT_PANE) == !(*y < 0);
    if (!g->split_x || same_pane)
        rfOpScrollToRow(g, g->click_row);
    else
        PostMessageA(g->hwnd, kMsgScrollToRow, 0, g->click_row);
    row = g->click_row - 1;
    // The mouse position moves by as much as the row did, so later hit tests still find the
    // clicked row: a top going from 200 to 180 takes 20 off y. If either position is unknown, y
    // stays.
    if (had && rfRowWindowPosition(g, &after, &row))
        *y += after.top - before.top;
}

/* The row becomes current when no column is (or in a drop-down child grid); else a current
 * drop-down closes. */
void clickOnRow(RF_INSTANCE* g, int32_t clicked)
{
    RF_DEFINITION* d = def(g);
    if (clicked < 1)
        return;
    const int32_t next = clicked - 1;
    if ((d->current_column < 0 && next != d->current_row) || (g->style_flags & kStyleDropDownChild)) {
        // The host can refuse the change by a zero answer and may also destroy the grid, so both
        // are checked before the row is set.
        if (rfNotifyCellChanging(g, d->current_row, next) && rfIsInstance(g)) {
            const int32_t old = d->current_row;
            rfSetCurrentRow(g, next, old, 1);
            if (rfIsInstance(g))
                d->current_row = next;
        }
    } else {
        const uint32_t kind = currentKind(g);
        if (kind == RF_EDIT_DDLB || kind == RF_EDIT_DDRF)
            rfDropDownClick(g, -1, -1);
    }
}

// Clears only the pressed look. The pressed object is kept, and a caller that wants the press
// forgotten resets it itself.
void releasePressed(RF_INSTANCE* g)
{
    if (g->pressed_object) {
        g->view_flags3 &= ~RF_VIEW3_BUTTON_PRESSED;
        repaint(g);
    }
}

bool onPressedButton(RF_INSTANCE* g, int x, int y)
{
    RF_GOB* object = nullptr;
    int32_t row = -1;
    RF_BAND* band = nullptr;
    int16_t top = 0;
    rfHitTest(g, x, y, &object, &row, &band, &top);
    // The row counts as well as the object, because one button object can be shown on several
    // rows.
    return object && object == g->pressed_object && row == g->pressed_row;
}

/* The per-style action of a click or double click on the current cell. */
void styleAction(RF_INSTANCE* g, int x, int y)
{
    switch (currentKind(g)) {
    case RF_EDIT_CHECKBOX: rfCheckBoxToggle(g, x, y); break;
    case RF_EDIT_RADIOBUTTONS: rfRadioButtonSelect(g, x, y); break;
    case RF_EDIT_DDLB:
    case RF_EDIT_DDRF: rfDropDownClick(g, x, y); break;
    default: break;
    }
}

/* Step 8 of a button down: the focus move onto a column object; false when refused. */
bool moveFocusByClick(RF_INSTANCE* g, int x, int y, int32_t clicked)
{
    RF_DEFINITION* d = def(g);
    RF_GOB_COLUMN* part = partOf(g->click_object);
    if (!part)
        return false;
    const int32_t row = clicked - 1;
    // A click on the cell that is already current skips the tab and protection tests, since no
    // move has to be allowed.
    const bool other = row != d->current_row || g->click_object != currentColumnObject(g);
    if (other) {
        // The protect expression must see the clicked row, so eval_row is borrowed for the
        // evaluation and then put back.
        const int32_t saved = g->eval_row;
        g->eval_row = row;
        const bool protect = part->protect && rfEvalNumericAttr(g, part->protect) != 0;
        g->eval_row = saved;
        // Refused before anything has been changed, so rfOnLButtonDown can still treat the click
        // as a plain row click or the start of a drag.
        if (static_cast<uint16_t>(part->tab_sequence) == kTabNone || protect)
            return false;
    }
    forgetClick(g);
    releasePressed(g);
    g->pressed_object = nullptr;
    int32_t cell_row = -1;
    int cell = -1;
    if (!rfCellAtPoint(g, x, y, &cell_row, &cell)) {
        // The point belongs to no cell. The click then counts only for the row, yet the answer is
        // true, so no drag is started from it.
        clickOnRow(g, clicked);
        return true;
    }
    HWND window = g->hwnd;
    if (cell_row != d->current_row || cell != d->current_column) {
        RF_GOB* object = d->tab_columns[cell];
        const int32_t saved = g->eval_row;
        g->eval_row = cell_row;
        const bool visible = !object->visible || rfEvalNumericAttr(g, object->visible) != 0;
        g->eval_row = saved;
        // The order matters: a hidden cell must not cause the pending text to be accepted, and the
        // move needs that text accepted first. If it is refused, the current cell stays.
        if (visible && rfAcceptText(g, nullptr) && alive(g, window)) {
            rfUserMoveCell(g, cell_row, cell, 1);
            if (!alive(g, window))
                return true;
        } else if (!alive(g, window)) {
            // True here only says that the click has been dealt with; rfOnLButtonDown checks for
            // itself whether the grid still lives.
            return true;
        }
    }
    SetFocus(g->edit_hwnd ? g->edit_hwnd : g->hwnd);
    // SetFocus sends its messages before it returns, and their handlers notify the host, so the
    // grid is checked once more.
    if (alive(g, window))
        styleAction(g, x, y);
    return true;
}

RF_REGION_LIST* regionsOf(RF_INSTANCE* g) { return static_cast<RF_REGION_LIST*>(g->region_list); }

// The edit control is hidden first so that it does not cover the drag. The flag set here is
// cleared on button up, or on a move that finds the button no longer held.
void capture(RF_INSTANCE* g)
{
    hideEditForDrag(g);
    SetCapture(g->hwnd);
    g->view_flags |= RF_VIEW_MOUSE_CAPTURE;
}

/* The drags of step 9: a column edge or heading made hot by the cursor's hit test, the split bar,
 * a range selection. */
void startDrag(RF_INSTANCE* g, int x, int y)
{
    RF_REGION_LIST* list = regionsOf(g);
    // At most one drag begins, in the order column region, split bar, range selection. The last
    // positions are set to -1 before the first drawing, so none is left over from an earlier drag.
    if (list && list->hot >= 0 && rfGridLinesShown(g)) {
        capture(g);
        list->dragging = 1;
        list->last_x = -1;
        rfGridDragFeedback(g, x, 0);
    } else if (rfPointOnSplitBar(g, x, y)) {
        capture(g);
        g->view_flags |= RF_VIEW_SPLIT_DRAG;
        g->split_tracker_x = -1;
        // rfSelectionBegin already starts the selection, so it stands last in the next condition
        // and runs only when every other test has let it through.
        rfDrawSplitTracker(g, x, 0);
    } else if ((g->view_flags & RF_VIEW_RANGE_SELECT) && !g->track_object && rfSelectionBegin(g, x, y)) {
        capture(g);
        g->view_flags |= RF_VIEW_SELECTION_DRAG;
    }
}

/* The drags of step 11, armed by the cursor's hit test: a row's bottom border, a preview margin,
 * an object's border, corner or body. */
void startArmedDrag(RF_INSTANCE* g, int x, int y)
{
    const uint16_t handle = g->track_handle;
    if (handle == kTrackRowHeight) {
        RF_GOB* object = nullptr;
        int32_t row = -1;
        RF_BAND* band = nullptr;
        int16_t top = 0;
        rfHitTest(g, x, y, &object, &row, &band, &top);
        // Without a row there is nothing to resize, and returning before the capture leaves the
        // mouse free.
        if (row < 0)
            return;
        capture(g);
        rfTrackRowBegin(g, y, row);
    } else if (handle >= kTrackFirstMargin && handle <= kTrackLastMargin) {
        capture(g);
        g->view_flags2 |= RF_VIEW2_MARGIN_DRAG;
        rfPreviewMarginDragStart(g, x, y);
    } else if (g->track_object && handle >= RF_TRACK_TOP && handle <= RF_TRACK_MOVE) {
        RF_GOB* object = nullptr;
        int32_t row = -1;
        RF_BAND* band = nullptr;
        int16_t top = 0;
        rfHitTest(g, x, y, &object, &row, &band, &top);
        capture(g);
        // An object outside the rows gives row -1, which is passed on as 0.
        rfTrackObjectBegin(g, x, y, row < 0 ? 0 : row);
    }
}

/* Ends the drag under way, in the order column region, split bar, range selection, preview
 * margin, row height, object. */
void endDrags(RF_INSTANCE* g, int x, int y)
{
    RF_REGION_LIST* list = regionsOf(g);
    if (list && list->dragging) {
        list->dragging = 0;
        rfGridDragFeedback(g, x, 1);
        rfGridDragEnd(g);
    } else if (g->view_flags & RF_VIEW_SPLIT_DRAG) {
        // The flag goes first, so no message that arrives while the split is being set can
        // continue the drag. The tracker gets its final call before rfSetSplit is given the new
        // position.
        g->view_flags &= ~RF_VIEW_SPLIT_DRAG;
        rfDrawSplitTracker(g, x, 1);
        rfSetSplit(g, x);
    } else if (g->view_flags & RF_VIEW_SELECTION_DRAG) {
        g->view_flags &= ~RF_VIEW_SELECTION_DRAG;
        rfSelectionEnd(g);
    } else if (g->view_flags2 & RF_VIEW2_MARGIN_DRAG) {
        g->view_flags2 &= ~RF_VIEW2_MARGIN_DRAG;
        rfPreviewMarginDragEnd(g, x, y);
    } else if (g->track_handle == kTrackRowHeight) {
        rfTrackRowEnd(g, y);
    } else if (g->track_record) {
        rfTrackObjectEnd(g);
    }
}

void killAutoScroll(RF_INSTANCE* g)
{
    if (g->autoscroll_timer) {
        KillTimer(g->hwnd, g->autoscroll_timer);
        // The zero makes a second call harmless and stops rfOnTimer from matching a timer that has
        // ended.
        g->autoscroll_timer = 0;
    }
}

/* The edit style's flags of the current column: query mode's, else the entry's. */
bool hasEditLine(uint32_t flags)
{
    // Edit and edit-mask styles always have a line to type in. A drop-down has one only with its
    // editable bit, so a DDLB without kListEditable answers false.
    const uint32_t kind = flags & RF_EDIT_KIND_MASK;
    return (kind & kEditLine) || (kind == RF_EDIT_DDLB && (flags & kListEditable)) ||
           (kind == RF_EDIT_DDRF && (flags & kGridEditable));
}

/* The three messages that type a character into the hidden edit control. */
void typeInto(HWND edit, WPARAM character, LPARAM key_data)
{
    // Key messages carry the upper-case code while WM_CHAR keeps the character as typed: 'a'
    // (0x61) goes out as 0x41, 0x61, 0x41. Bit 31 in the last message marks the key as released.
    const WPARAM upper = static_cast<unsigned char>(qwstg_ansitoupper(static_cast<int>(character & 0xFF)));
    SendMessageA(edit, kMsgEditKey, upper, key_data);
    SendMessageA(edit, WM_CHAR, character, key_data);
    SendMessageA(edit, WM_KEYUP, upper, key_data | static_cast<LPARAM>(0x80000000u));
}

// What rfForEachObject hands through to findMnemonic; the character must already be lower case.
struct MnemonicSearch {
    RF_INSTANCE* grid;
    int character;
};

int32_t findMnemonic(RF_INSTANCE*, RF_GOB* object, void* data)
{
    auto* s = static_cast<MnemonicSearch*>(data);
    // A nonzero answer marks the object as the match, which the search gives back to rfOnSysChar.
    return rfObjectMnemonicMatches(s->grid, object, s->character) ? 1 : 0;
}

RF_CODE_TABLE* codeTableOf(RF_INSTANCE* g, RF_GOB* object)
{
    RF_GOB_COLUMN* part = partOf(object);
    RF_DEFINITION* d = def(g);
    // Column numbers start at 1 and stay below column_limit: with a limit of 5, numbers 1 to 4 are
    // accepted and 0 means no column.
    if (!part || !d || !d->columns || part->column < 1 || part->column >= d->column_limit)
        return nullptr;
    return d->columns[part->column].code_table;
}


/* Hot tracking of the themed look: the object, row and pane under the mouse are kept in the draw
 * service, and the object's rectangle is repainted when they change (and the one before); over
 * radio buttons the entry under the mouse is the hot part, and its area is repainted when it
 * changes (and the one it left). */
void hotTrack(RF_INSTANCE* g, int x, int y)
{
    if (!g->hwnd || !g->screen_renderer)
        return;
    CRFCTRL_DrawService* service = static_cast<rf_rendering_engine*>(g->screen_renderer)->drawService();
    if (!service)
        return;
    RF_GOB* object = nullptr;
    int32_t row = -1;
    RF_BAND* band = nullptr;
    int16_t top = 0;
    rfHitTest(g, x, y, &object, &row, &band, &top);
    const int16_t pane = g->split_x && x > g->split_x ? 1 : 0;
    RF_DRAW_TRACKING& t = service->tracking;
    // The address serves only to tell one object from another and is never turned back into a
    // pointer here.
    const int32_t id = reinterpret_cast<int32_t>(object);
    if (t.object != id || t.row != row || t.column != pane) {
        // The old rectangle is repainted before the record is overwritten, because afterwards its
        // place is no longer known.
        if (!IsRectEmpty(&t.rect))
            InvalidateRect(g->hwnd, &t.rect, FALSE);
        t = RF_DRAW_TRACKING{row, id, pane, {0, 0, 0, 0}, -1};
        if (!object)
            return;
        RECT r{};
        // When no rectangle is found the record keeps an empty one, so the next change has no old
        // area to repaint.
        if (!rfItemRect(g, &r, row, object, pane))
            return;
        t.rect = r;
        InvalidateRect(g->hwnd, &t.rect, FALSE);
    }
    RECT old_area{}, new_area{};
    const int32_t before = t.part;
    const int32_t entry = rfRadioButtonAt(g, object, &t.rect, x, y, &new_area);
    if (entry == before)
        return;
    // Going from entry 1 to entry 2 repaints both areas; -1 means no entry and repaints nothing on
    // its side.
    if (before >= 0 && rfRadioEntryArea(g, object, &t.rect, before, &old_area))
        InvalidateRect(g->hwnd, &old_area, FALSE);
    t.part = entry;
    if (entry >= 0)
        InvalidateRect(g->hwnd, &new_area, FALSE);
}

} // namespace

// Serves every notification with the arguments x, y, row and object word, whichever code is
// passed: rfOnMouseMove uses it with 0x907. The host's answer is returned unchanged.
LRESULT rfOnRButton(RF_INSTANCE* g, int code, int x, int y)
{
    HWND window = g->hwnd;
    g->event_args[0] = static_cast<uint32_t>(x);
    g->event_args[1] = static_cast<uint32_t>(y);
    rfHitTestRowCol(g, x, y);
    RF_GOB* object = nullptr;
    int32_t row = -1;
    RF_BAND* band = nullptr;
    int16_t top = 0;
    rfHitTest(g, x, y, &object, &row, &band, &top);
    // The host gets a 1-based row, with 0 for a click on no row.
    g->event_args[2] = static_cast<uint32_t>(g->click_row < 0 ? 0 : g->click_row);
    g->event_args[3] = scriptWord(g, object);
    const LRESULT answer = rfNotifyAfterEvent(g, code);
    if (alive(g, window))
        forgetClick(g);
    return answer;
}

LRESULT rfOnLButtonDown(RF_INSTANCE* g, int x, int y)
{
    RF_DEFINITION* d = def(g);
    if (!d)
        return 0;
    // Kept because every alive test below needs the handle after a notification may have destroyed
    // the grid.
    HWND window = g->hwnd;
    /* 1, 2. */
    g->click_time = static_cast<uint32_t>(GetMessageTime());
    rfHitTestRowCol(g, x, y);
    // Must come before the other hit tests, which then use the corrected y.
    scrollClickedRowIntoView(g, &y);
    const int32_t rows = rfPrimaryRowCount(g);
    int32_t clicked = g->click_row;
    /* 3, 4. */
    const bool wish = (wishes(g) & kWishClicked) != 0;
    if (wish) {
        g->event_args[0] = static_cast<uint32_t>(x);
        g->event_args[1] = static_cast<uint32_t>(y);
        // A clicked row past the last one is reported as 0. With 5 rows, 5 stays 5 and 6 becomes
        // 0.
        g->event_args[2] = static_cast<uint32_t>(clicked > 0 && clicked <= rows ? clicked : 0);
    }
    RF_GOB* notified = g->click_object;
    if (!g->click_object) {
        RF_GOB* object = nullptr;
        int32_t row = -1;
        RF_BAND* band = nullptr;
        int16_t top = 0;
        rfHitTest(g, x, y, &object, &row, &band, &top);
        // In preview a button can be pressed only when RF_VIEW3_PREVIEW_BUTTONS allows it.
        if (object && object->kind == RF_KIND_BUTTON && (!preview(g) || (g->view_flags3 & RF_VIEW3_PREVIEW_BUTTONS))) {
            g->pressed_object = object;
            g->pressed_row = row;
            g->view_flags3 |= RF_VIEW3_BUTTON_PRESSED;
            repaint(g);
        }
        // No column was hit, so the row comes from the object under the mouse: a detail object on
        // row 3 is reported as 4, and one in another band as 0.
        if (wish)
            g->event_args[2] = static_cast<uint32_t>(band == g->detail_band && object ? row + 1 : 0);
        notified = object;
    } else if (clicked > rows) {
        notified = nullptr;
    }
    /* 5. */
    LRESULT answer = 0;
    if (wish) {
        g->event_args[3] = scriptWord(g, notified);
        // A nonzero answer skips the default handling in steps 6, 8 and 9. Steps 10 and 11 still
        // run.
        answer = rfNotifyAfterEvent(g, 0x501);
        if (!alive(g, window))
            return answer;
    }
    /* 6. a grid-style cell */
    if (g->region_list && !answer && !g->pressed_object && clicked > 0 && !g->click_object) {
        g->click_object = rfGridColumnAtPoint(g, clicked, x, y);
        // A grid-style cell without a column ends the click here, unless a row border is armed,
        // because that drag is only started in step 11.
        if (!g->click_object && g->track_handle != 10)
            return 1;
    }
    /* 7. */
    g->eval_row = clicked > 0 ? clicked - 1 : 0;
    if (!answer) {
        /* 8, 9. */
        bool moved = false;
        if (!preview(g) && clicked > 0 && partOf(g->click_object))
            moved = moveFocusByClick(g, x, y, clicked);
        if (!alive(g, window))
            return answer;
        if (!moved) {
            // Reached when the click hit no column that could take the focus; the row may still
            // become current.
            clickOnRow(g, g->click_row);
            if (!alive(g, window))
                return answer;
            forgetClick(g);
            // The cursor's hit test finds the hot column region and arms track_handle, so it has
            // to run at this point, before startDrag and step 11 read them.
            if (rfViewHandlers().set_grid_cursor)
                rfViewHandlers().set_grid_cursor(g, POINT{x, y});
            startDrag(g, x, y);
        }
    }
    /* 10. */
    if (!(g->view_flags & RF_VIEW_SELECTION_DRAG) && g->pressed_object)
        rfSelectionClear(g);
    /* 11. list tracking, else an armed drag */
    if (GetCapture() != window) {
        // Skipped when startDrag has already captured the mouse, so two drags never run together.
        // List tracking scrolls by a timer, because a mouse resting outside the window sends no
        // moves.
        if (g->style_flags & kStyleListTracking) {
            SetCapture(window);
            g->view_flags |= RF_VIEW_MOUSE_CAPTURE;
            g->autoscroll_timer = static_cast<uint16_t>(SetTimer(window, kAutoScrollTimer, kAutoScrollMs, nullptr));
        } else if (g->track_handle) {
            startArmedDrag(g, x, y);
        }
    }
    return answer;
}

LRESULT rfOnLButtonUp(RF_INSTANCE* g, int x, int y)
{
    HWND window = g->hwnd;
    /* 1. */
    if (rfViewHandlers().set_grid_cursor)
        rfViewHandlers().set_grid_cursor(g, POINT{x, y});
    g->event_args[0] = static_cast<uint32_t>(x);
    g->event_args[1] = static_cast<uint32_t>(y);
    RF_GOB* object = nullptr;
    int32_t row = -1;
    RF_BAND* band = nullptr;
    int16_t top = 0;
    rfHitTest(g, x, y, &object, &row, &band, &top);
    /* 2. the pressed button's action */
    if (g->pressed_object) {
        auto* pressed = static_cast<RF_GOB*>(g->pressed_object);
        // Only a release over the same button on the same row counts as a click; leaving the
        // button before letting go cancels it.
        const bool over = object == pressed && row == g->pressed_row;
        g->view_flags3 &= ~RF_VIEW3_BUTTON_PRESSED;
        // The press is forgotten before the action runs, so messages handled during the action
        // find no button held.
        g->pressed_object = nullptr;
        if (over && (!preview(g) || (g->view_flags3 & RF_VIEW3_PREVIEW_BUTTONS))) {
            g->eval_row = row;
            g->click_row = row; /* the action reads the clicked row 0-based */
            rfButtonAction(g, pressed);
            if (!alive(g, window))
                return 0;
            forgetClick(g);
        } else {
            g->click_row = -1;
        }
        repaint(g);
    }
    /* 3. */
    LRESULT answer = 0;
    if (wishes(g) & kWishButtonUp) {
        // Here too the row goes out 1-based, and as 0 when no object or no existing row is under
        // the mouse.
        g->event_args[2] = static_cast<uint32_t>(object && row >= 0 && row < rfPrimaryRowCount(g) ? row + 1 : 0);
        g->event_args[3] = scriptWord(g, object);
        answer = rfNotifyAfterEvent(g, 0x909);
        if (!alive(g, window))
            return answer;
    }
    /* 4. */
    if (GetCapture() == window) {
        ReleaseCapture();
        g->view_flags &= ~RF_VIEW_MOUSE_CAPTURE;
        if (!answer) {
            // Read before endDrags, which clears the bit.
            const bool split = (g->view_flags & RF_VIEW_SPLIT_DRAG) != 0;
            endDrags(g, x, y);
            killAutoScroll(g);
            if (g->style_flags & kStyleListTracking) {
                rfNotifyAfterEvent(g, 0x801);
                if (!alive(g, window))
                    return 0;
            }
            if (split)
                return 0;
            // A drop-down child closes itself once the choice is made, unless its style keeps it
            // open.
            if ((g->style_flags & kStyleDropDownChild) && !(g->style_flags & kStyleDropDownStays))
                ShowWindow(window, SW_HIDE);
        }
    }
    /* 5, 6. */
    if (g->view_flags & RF_VIEW_SELECTION_DRAG) {
        g->view_flags &= ~RF_VIEW_SELECTION_DRAG;
        rfSelectionEnd(g);
    }
    // A click outside the object that is active in place ends its activation. The bit is the one
    // that destroy.cpp tests before it deactivates.
    if (!answer && (g->view_flags2 & 0x200) && rfOleIPHitOutside(g, x, y) && rfViewHandlers().ole_deactivate) {
        rfViewHandlers().ole_deactivate(g, 0, nullptr);
        return 0;
    }
    return answer;
}

LRESULT rfOnMouseMove(RF_INSTANCE* g, LPARAM lparam, WPARAM wparam)
{
    HWND window = g->hwnd;
    // The casts keep the sign: while the mouse is captured it can be left of or above the window,
    // and 0xFFFB must read as -5.
    const int x = static_cast<int16_t>(LOWORD(lparam));
    const int y = static_cast<int16_t>(HIWORD(lparam));
    /* 1. a lost button-up */
    if (!(wparam & MK_LBUTTON) && GetCapture() == window && window) {
        ReleaseCapture();
        if (RF_REGION_LIST* list = regionsOf(g); list && list->dragging) {
            list->dragging = 0;
            rfGridDragEnd(g);
        }
        g->view_flags &= ~(RF_VIEW_MOUSE_CAPTURE | RF_VIEW_SPLIT_DRAG | RF_VIEW_SELECTION_DRAG);
        g->view_flags2 &= ~RF_VIEW2_MARGIN_DRAG;
        g->track_handle = 0;
        killAutoScroll(g);
        repaint(g);
    }
    /* 2. */
    LRESULT answer = 0;
    if (wishes(g) & kWishMouseMove) {
        // This path clears the click itself after notifying; the other branch has to do it by
        // hand.
        answer = rfOnRButton(g, 0x907, x, y);
        if (!alive(g, window))
            return answer;
    } else {
        forgetClick(g);
    }
    /* 3. */
    hotTrack(g, x, y);
    if (!alive(g, window))
        return answer;
    /* 4. the pressed look follows the mouse */
    if (g->pressed_object && (wparam & MK_LBUTTON)) {
        const bool over = onPressedButton(g, x, y);
        const bool shown = (g->view_flags3 & RF_VIEW3_BUTTON_PRESSED) != 0;
        // The look is switched only when the mouse crosses the button's edge, so moves inside or
        // outside it cause no repaint.
        if (over != shown) {
            g->view_flags3 ^= RF_VIEW3_BUTTON_PRESSED;
            repaint(g);
        }
    }
    /* 5. the active drag */
    if (g->view_flags & RF_VIEW_SPLIT_DRAG)
        rfDrawSplitTracker(g, x, 0);
    else if (g->view_flags & RF_VIEW_SELECTION_DRAG)
        rfSelectionExtend(g, x, y);
    else if (g->view_flags2 & RF_VIEW2_MARGIN_DRAG)
        rfPreviewMarginDragLine(g, x, y);
    else if ((g->style_flags & kStyleListTracking) && GetCapture() == window && y >= 0 && y < g->client_height) {
        // Rows follow the mouse only inside the client area; above or below it, rfOnTimer does the
        // scrolling.
        rfHitTestRowCol(g, x, y);
        if (g->click_row > 0)
            rfOpScrollToRow(g, g->click_row);
        if (alive(g, window)) {
            g->click_row = 0;
            g->click_object = nullptr;
        }
    } else if (GetCapture() == window && (g->view_flags & RF_VIEW_MOUSE_CAPTURE)) {
        RF_REGION_LIST* list = regionsOf(g);
        if (list && list->dragging)
            rfGridDragFeedback(g, x, 0);
        else if (g->track_handle == kTrackRowHeight)
            rfTrackRowMove(g, y);
        else if (g->track_record && g->track_handle >= RF_TRACK_TOP && g->track_handle <= RF_TRACK_MOVE)
            rfTrackObjectMove(g, x, y);
    }
    return answer;
}

LRESULT rfOnLButtonDblClk(RF_INSTANCE* g, int x, int y)
{
    HWND window = g->hwnd;
    /* 1, 2. */
    rfHitTestRowCol(g, x, y);
    RF_GOB* ole = nullptr;
    // The search uses the position as it was clicked, so it must come before the row is scrolled
    // and y changes.
    if (!g->click_object && !preview(g) && (g->view_flags2 & RF_VIEW2_OLE_OBJECTS))
        ole = rfOleObjectAtPoint(g, x, y);
    scrollClickedRowIntoView(g, &y);
    /* 3. */
    RF_GOB* object = g->click_object;
    if (!object) {
        int32_t row = -1;
        RF_BAND* band = nullptr;
        int16_t top = 0;
        rfHitTest(g, x, y, &object, &row, &band, &top);
    }
    g->event_args[0] = static_cast<uint32_t>(x);
    g->event_args[1] = static_cast<uint32_t>(y);
    g->event_args[2] = static_cast<uint32_t>(g->click_row < 0 ? 0 : g->click_row);
    LRESULT answer = 0;
    if (wishes(g) & kWishDoubleClick) {
        g->event_args[3] = scriptWord(g, object);
        // A nonzero answer replaces the default action of step 4, though the message itself is
        // answered with 0 either way.
        answer = rfNotifyAfterEvent(g, 0x500);
        if (!alive(g, window))
            return 0;
    }
    /* 4. */
    if (!answer && !preview(g)) {
        if (ole && ole->part && static_cast<RF_GOB_OLE*>(ole->part)->activation &&
            rfEvalNumericAttr(g, static_cast<RF_GOB_OLE*>(ole->part)->activation) == 1) {
            rfOleObjectActivate(g, ole);
        } else if (object && object->kind == RF_KIND_TABLEBLOB && g->click_row >= 1) {
            rfOleBlobActivate(g, object, g->click_row - 1, partOf(object) ? partOf(object)->column : 0, 0);
        } else if (g->click_object && g->click_object == currentColumnObject(g) && g->click_row > 0) {
            // Only a column that is already current is acted upon.
            styleAction(g, x, y);
        }
        if (!alive(g, window))
            return 0;
    }
    /* 5. */
    forgetClick(g);
    return 0;
}

LRESULT rfOnKeyDown(RF_INSTANCE* g, LPARAM lparam, WPARAM key)
{
    // GetKeyState sets the high bit of a pressed key, which makes the value negative.
    const int shift = GetKeyState(VK_SHIFT) < 0;
    const int ctrl = GetKeyState(VK_CONTROL) < 0;
    const int alt = GetKeyState(VK_MENU) < 0;
    const uint32_t flags = currentColumnObject(g) ? rfCurrentEditFlags(g) : 0;
    const bool radio = (flags & RF_EDIT_KIND_MASK) == RF_EDIT_RADIOBUTTONS;
    // With one row there is no row to go up or down to, so Up and Down step through the radio
    // buttons like Left and Right. With five rows they move between rows and only Left and Right
    // step.
    const bool one_row = rfPrimaryRowCount(g) == 1;
    switch (key) {
    case VK_RETURN:
        if (wishes(g) & kWishProcessEnter) {
            HWND window = g->hwnd;
            // A nonzero answer means that the host has used the Enter key; otherwise it goes on to
            // navigation.
            if (rfNotifyAfterEvent(g, 0x904))
                return 1;
            if (!alive(g, window))
                return 0;
        }
        break;
    case VK_LEFT:
    case VK_UP:
        if (radio && (key == VK_LEFT || one_row)) {
            // Negative pairs are codes and not points: (-1, -1) here and (-2, -2) for Right and
            // Down select the two directions.
            rfRadioButtonSelect(g, -1, -1);
            return 0;
        }
        break;
    case VK_RIGHT:
    case VK_DOWN:
        if (radio && (key == VK_RIGHT || one_row)) {
            rfRadioButtonSelect(g, -2, -2);
            return 0;
        }
        break;
    // Sent through the window, so that Escape takes the same path as the grid message that ends in
    // cancelItemEdit.
    case VK_ESCAPE: SendMessageA(g->hwnd, kMsgCancelEdit, 0, 0); return 0;
    case VK_TAB:
    case VK_PRIOR:
    case VK_NEXT:
    case VK_END:
    case VK_HOME: break;
    // Other keys are not navigation; their text arrives later as characters in rfOnChar.
    default: return 0;
    }
    return rfOnNavigationKey(g, key, lparam, shift, ctrl, alt);
}

LRESULT rfOnChar(RF_INSTANCE* g, LPARAM lparam, WPARAM character)
{
    RF_DEFINITION* d = def(g);
    if (!d)
        return 0;
    HWND window = g->hwnd;
    RF_GOB* column = currentColumnObject(g);
    const uint32_t flags = column ? rfCurrentEditFlags(g) : 0;
    const uint32_t kind = flags & RF_EDIT_KIND_MASK;
    /* 1. into the hidden edit control */
    if (column && d->current_row >= 0 && (g->view_flags & RF_VIEW_EDIT_HIDDEN) && character != '\t') {
        // Enter counts as text only when the edit control keeps it.
        const bool typed = hasEditLine(flags) && (character != '\r' || rfEditKeepsEnter(g));
        if (typed) {
            DWORD start = 0, end = 0;
            // The selection is read before navigating back to the cell, since that move brings the
            // control into use again, and it is put back afterwards so that the character lands
            // where the user left off.
            if (g->edit_hwnd)
                QWXPGetSel(g->edit_hwnd, &start, &end);
            rfNavigate(g, kNavigateToCell, d->current_row + 1);
            if (!alive(g, window))
                return 0;
            // The control is asked for again because the navigation may have changed it.
            if (g->edit_hwnd) {
                QWXPSetSel(g->edit_hwnd, static_cast<int>(start), static_cast<int>(end));
                SendMessageA(g->edit_hwnd, EM_SCROLLCARET, 0, 0);
                typeInto(g->edit_hwnd, character, lparam);
            }
            return 1;
        }
        // Styles without an edit line also get their cell back first. A drop-down then takes the
        // character, while the other styles go on to Space and the mnemonics.
        rfNavigate(g, kNavigateToCell, d->current_row + 1);
        if (!alive(g, window))
            return 0;
        if (kind == RF_EDIT_DDLB || kind == RF_EDIT_DDRF) {
            if (g->edit_hwnd)
                typeInto(g->edit_hwnd, character, lparam);
            return 1;
        }
    }
    /* 2. Space */
    if (character == ' ') {
        // Without an editable column, Space acts as a click at (0, 0) on the current row, reported
        // 1-based: current row 2 goes out as 3, or as 0 if no such row exists.
        if (!column || !kind) {
            g->click_row = d->current_row + 1;
            g->click_object = nullptr;
            if (wishes(g) & kWishClicked) {
                const int32_t rows = rfPrimaryRowCount(g);
                g->event_args[0] = g->event_args[1] = 0;
                g->event_args[2] = static_cast<uint32_t>(g->click_row <= rows ? g->click_row : 0);
                g->event_args[3] = scriptWord(g, nullptr);
                rfNotifyAfterEvent(g, 0x501);
                if (!alive(g, window))
                    return 0;
            }
            forgetClick(g);
            return 0;
        }
        if (kind == RF_EDIT_CHECKBOX) {
            rfCheckBoxToggle(g, -1, -1);
            return 0;
        }
    }
    /* 3. mnemonics */
    const LRESULT pressed = rfOnSysChar(g, character);
    // rfOnSysChar may have set this bit for a column's mnemonic; a plain character must not leave
    // it behind.
    if (alive(g, window))
        g->view_flags &= ~RF_VIEW_SWALLOW_SYSCOMMAND;
    return pressed ? 1 : 0;
}

LRESULT rfOnSysChar(RF_INSTANCE* g, WPARAM character)
{
    RF_DEFINITION* d = def(g);
    if (!d || !character || !g->object_count)
        return 0;
    HWND window = g->hwnd;
    // Lowered once here because rfObjectMnemonicMatches compares the accelerator with the
    // character as it is given.
    MnemonicSearch search{g, qwstg_ansitolower(static_cast<int>(character & 0xFF))};
    /* 1. a column object */
    if (RF_GOB* object = rfForEachObject(g, &search, findMnemonic, RF_KIND_COLUMN)) {
        /* to its column by number */
        rfNavigate(g, RF_NAV_GO_TO_COLUMN, partOf(object)->column);
        if (!alive(g, window))
            return 1;
        g->view_flags |= RF_VIEW_SWALLOW_SYSCOMMAND;
        // The navigation can be refused. The key still counts as used, but no other column's value
        // may be switched by it.
        if (currentColumnObject(g) != object)
            return 1;
        const uint32_t kind = rfCurrentEditFlags(g) & RF_EDIT_KIND_MASK;
        if (kind == RF_EDIT_CHECKBOX) {
            rfCheckBoxToggle(g, -1, -1);
        } else if (kind == RF_EDIT_RADIOBUTTONS) {
            RF_CODE_TABLE* table = codeTableOf(g, object);
            // The first entry whose text carries the mnemonic is selected. The code -3 says that
            // the second argument is an entry's index and not a coordinate.
            for (int i = 0; table && i < table->count; ++i)
                if (table->entries[i].display && rfMnemonicMatches(table->entries[i].display, search.character)) {
                    rfRadioButtonSelect(g, -3, i);
                    break;
                }
        }
        return 1;
    }
    /* 2. a button object */
    if (RF_GOB* button = rfForEachObject(g, &search, findMnemonic, RF_KIND_BUTTON)) {
        // The button gets the same state as a mouse click would give it, on the current row,
        // because rfButtonAction reads the clicked row.
        g->pressed_object = button;
        g->pressed_row = d->current_row; /* 0-based, as a click's */
        g->click_row = d->current_row;
        g->view_flags2 &= ~RF_VIEW2_LEFT_DOWN;
        rfButtonAction(g, button);
        if (alive(g, window)) {
            /* no press is held: a later release over the button must not run it again */
            g->pressed_object = nullptr;
            forgetClick(g);
            repaint(g);
        }
        return 1;
    }
    return 0;
}

// The last single ampersand wins: in "&Save && &Exit" S is found first, the doubled one is passed
// over, and E replaces S. A null text or one without a mnemonic never matches.
int rfMnemonicMatches(const char* text, int character)
{
    if (!text)
        return 0;
    int mnemonic = 0;
    for (const char* p = text; *p; ++p) {
        if (*p != '&')
            continue;
        // A doubled ampersand is a literal one, so both are stepped over; "R&&D" has no mnemonic.
        if (p[1] == '&') {
            ++p;
            continue;
        }
        if (p[1])
            mnemonic = static_cast<unsigned char>(p[1]);
    }
    return mnemonic && qwstg_ansitolower(mnemonic) == qwstg_ansitolower(character);
}

// The character must be lower case, since the accelerator test lowers only its own side. A button
// is matched by its evaluated text; a column by its accelerator first, then by its check box or
// radio texts.
int rfObjectMnemonicMatches(RF_INSTANCE* g, RF_GOB* object, int character)
{
    if (!object)
        return 0;
    if (object->kind == RF_KIND_BUTTON) {
        auto* part = static_cast<RF_GOB_BUTTON*>(object->part);
        const char* text = part && part->text ? rfEvalStringAttr(g, part->text) : nullptr;
        return rfMnemonicMatches(text, character);
    }
    RF_GOB_COLUMN* part = partOf(object);
    if (!part)
        return 0;
    if (part->accelerator && part->accelerator[0] &&
        qwstg_ansitolower(static_cast<unsigned char>(part->accelerator[0])) == character)
        return 1;
    // The column's own flags are used here because the object under test need not be the current
    // column.
    const uint32_t kind = part->edit_flags & RF_EDIT_KIND_MASK;
    if (kind == RF_EDIT_CHECKBOX)
        return rfMnemonicMatches(part->edit.check_text, character);
    if (kind == RF_EDIT_RADIOBUTTONS) {
        RF_CODE_TABLE* table = codeTableOf(g, object);
        for (int i = 0; table && i < table->count; ++i)
            if (rfMnemonicMatches(table->entries[i].display, character))
                return 1;
    }
    return 0;
}

LRESULT rfOnTimer(RF_INSTANCE* g, LPARAM, WPARAM id)
{
    if (id == RF_REFRESH_TIMER && g->refresh_objects) {
        const uint32_t now = GetTickCount();
        // The unsigned difference stays right when the tick count wraps: from 0xFFFFFF00 to 0x100
        // it gives 512 milliseconds.
        if (now - g->refresh_last_tick < static_cast<uint32_t>(g->refresh_interval))
            return 0;
        g->refresh_last_tick = now;
        rfInvalidateObjectList(g, static_cast<shlist*>(g->refresh_objects), -1);
        return 0;
    }
    if (g->autoscroll_timer && id == g->autoscroll_timer && g->definition) {
        POINT p{};
        // The position is asked for at each tick because a mouse that is not moving sends none.
        GetCursorPos(&p);
        ScreenToClient(g->hwnd, &p);
        RF_DEFINITION* d = def(g);
        // The scroll call takes 1-based rows while first_visible_row is 0-based. With
        // first_visible_row 5, passing 5 names the row before it, and passing 7 below names the
        // row after it.
        if (p.y < 0 && d->first_visible_row > 0)
            rfOpScrollToRow(g, d->first_visible_row);
        else if (p.y > g->client_height && d->first_visible_row != d->last_visible_row)
            rfOpScrollToRow(g, d->first_visible_row + 2);
    }
    return 0;
}

void rfEditImeModeFromStyle(HWND edit, RF_INSTANCE* g)
{
    RF_GOB* object = currentColumnObject(g);
    RF_GOB_COLUMN* part = partOf(object);
    // An IME mode of 0 leaves the control as it is, and a style without an edit line has no use
    // for one.
    if (!edit || !part || !hasEditLine(rfCurrentEditFlags(g)) || !part->ime_mode)
        return;
    SetIMEModeToIMM(edit, part->ime_mode);
}

void rfEditImeModeOnKey(RF_INSTANCE* g, WPARAM key)
{
    RF_GOB_COLUMN* part = partOf(currentColumnObject(g));
    // Only Backspace in a column with IME mode 3 goes further, and only while the edit control is
    // in use; the mode is then set again.
    if (!part || key != VK_BACK || part->ime_mode != 3 || preview(g) || (g->view_flags & RF_VIEW_EDIT_HIDDEN))
        return;
    if (g->edit_hwnd && hasEditLine(rfCurrentEditFlags(g)))
        SetIMEModeToIMM(g->edit_hwnd, 3);
}

/* Grid message 0x516 (Escape): the current item's text back in the edit control, unmodified. */
void cancelItemEdit(RF_INSTANCE* g)
{
    if (!currentColumnObject(g))
        return;
    char* text = rfCurrentItemEditText(g);
    rfLoadEditText(g, text);
    // The item's text belongs to this function and is freed once it has been loaded; a null text
    // is loaded as well but not freed.
    if (text)
        qwstg_fee(g->stg, text);
    if (!rfIsInstance(g))
        return;
    // The flags are cleared after the load, so a change mark that the load itself leaves is
    // removed too.
    g->view_flags &= ~RF_VIEW_EDIT_MODIFIED;
    g->state_flags &= ~RF_STATE_EDIT_CHANGED;
    rfEditInitialSelection(g);
}

// Fills only the input rows of the caller's table and leaves the others as they were, so it can be
// combined with functions that fill the rest.
void rfViewInputHandlerRows(RF_VIEW_HANDLERS* rows)
{
    rows->cancel_item_edit = cancelItemEdit;
    rows->on_key_down = rfOnKeyDown;
    rows->on_char = rfOnChar;
    rows->on_sys_char = rfOnSysChar;
    rows->on_mouse_move = rfOnMouseMove;
    rows->on_lbutton_down = rfOnLButtonDown;
    rows->on_lbutton_up = rfOnLButtonUp;
    rows->on_lbutton_dblclk = rfOnLButtonDblClk;
    rows->on_rbutton = rfOnRButton;
    rows->on_timer = rfOnTimer;
    rows->set_focus_cell = rfSetFocusCell;
}
