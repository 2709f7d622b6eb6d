/* The window-state handlers behind the grid window procedure: size (band areas, the newly exposed
 * strips, the re-layout a height change needs, the scroll bars and rows, the fit-to-page zoom, the
 * host's resize notification), move, redraw switching, the keyboard focus with its display and the
 * closing of drop-downs, and the colours of the grid's own child windows. Relies on the layout and
 * band areas, the rows' notifications and edit styles, and the handler table's scroll-bar row. */
#include "grid/data/data.h"
#include "grid/data/item_text.h"
#include "grid/view/handlers.h"
#include "grid/view/rendering_engine.h"
#include "grid/view/view.h"
#include "values/editmask.h"

#include <initializer_list>

namespace {

// The kView bits are tested in view_flags, the kView2 bit in view_flags2, and the kEdit, kList,
// kGrid and kMask bits in an edit style's flags. A value means something only with its word:
// 0x20000000 is kTransparentColour in a colour and kMaskSpin in edit flags.
constexpr uint32_t kViewZoomToFit = 0x8;
constexpr uint32_t kViewRecompute = 0x400;
constexpr uint32_t kViewEditHidden = 0x10000000u;
constexpr uint32_t kView2QueryWindows = 0x40000000u;
constexpr uint32_t kTransparentColour = 0x20000000u;
constexpr uint32_t kEditDropDownList = 0x2u;
constexpr uint32_t kEditDropDownGrid = 0x10u;
constexpr uint32_t kEditMask = 0x20u;
constexpr uint32_t kListAlwaysShown = 0x08000000u;
constexpr uint32_t kGridAlwaysShown = 0x10000000u;
constexpr uint32_t kListNoButton = 0x04000000u;
constexpr uint32_t kGridNoButton = 0x00200000u;
constexpr uint32_t kMaskSpin = 0x20000000u;
constexpr const char* kFitToPage = "rowframe.print.preview.zoom=-1";

const RF_VIEW_HANDLERS& h() { return rfViewHandlers(); }
bool preview(const RF_INSTANCE* g) { return (g->view_flags & RF_VIEW_PRINT_PREVIEW) != 0; }
bool queryMode(const RF_INSTANCE* g) { return (g->view_flags & RF_VIEW_QUERY_MODE) != 0; }
bool hasFocus(const RF_INSTANCE* g) { return (g->view_flags & RF_VIEW_HAS_FOCUS) != 0; }

// The scroll-bar row of the handler table is optional; when it is empty the bars stay as they are.
void updateScrollBars(RF_INSTANCE* g)
{
    if (h().update_scroll_bars)
        h().update_scroll_bars(g);
}

void fillStrip(RF_INSTANCE* g, HDC dc, LONG left, LONG top, LONG right, LONG bottom)
{
    RECT strip{left, top, right, bottom};
    if (strip.right > strip.left && strip.bottom > strip.top)
        rfFillBackground(g, dc, &strip);
}

// A grid with a screen renderer must invalidate through it; the plain call serves a grid that has
// none. A null rect means the whole client area.
void invalidate(RF_INSTANCE* g, const RECT* rect, BOOL erase)
{
    if (auto* renderer = static_cast<rf_rendering_engine*>(g->screen_renderer))
        renderer->invalidateRect(g->hwnd, rect, erase);
    else
        InvalidateRect(g->hwnd, rect, erase);
}

} // namespace

// Null when no column is current, when the current object is of another kind or when it has no
// part, so callers test the result before reading the entry.
RF_EDIT_STYLE* rfCurrentEditStyle(RF_INSTANCE* g)
{
    RF_GOB* column = rfCurrentColumnObject(g);
    auto* part = column && column->kind == RF_KIND_COLUMN ? static_cast<RF_GOB_COLUMN*>(column->part) : nullptr;
    return part ? rfEditStyleAt(g, part->edit_style_index) : nullptr;
}

uint32_t rfCurrentEditFlags(RF_INSTANCE* g)
{
    RF_GOB* column = rfCurrentColumnObject(g);
    if (!column)
        return 0;
    // Query mode is asked first because its flags override both the style entry and the column's
    // own flags.
    if (queryMode(g))
        return rfColumnEditFlags(g, column);
    if (RF_EDIT_STYLE* entry = rfCurrentEditStyle(g))
        return entry->flags;
    return column->kind == RF_KIND_COLUMN ? static_cast<RF_GOB_COLUMN*>(column->part)->edit_flags : 0;
}

void rfOnSize(RF_INSTANCE* g, LPARAM lparam, WPARAM wparam)
{
    /* 1. a print job counts as print preview for the duration */
    const bool swapped = (g->view_flags & RF_VIEW_PRINTING) != 0;
    // With the bits exchanged, the preview tests in steps 4 and 6 hold for a print job too; step 8
    // exchanges them back.
    if (swapped)
        g->view_flags = (g->view_flags & ~RF_VIEW_PRINTING) | RF_VIEW_PRINT_PREVIEW;
    /* 2. the band areas of the new size */
    const int old_width = g->client_width, old_height = g->client_height;
    // The halves are sign-extended, so 0xFFFF reads as -1 and not 65535. The old size is read
    // before rfSetScrollSteps because the strips and the re-layout test compare against it.
    const int width = static_cast<int16_t>(LOWORD(lparam)), height = static_cast<int16_t>(HIWORD(lparam));
    rfSetScrollSteps(g, width, height);
    /* 3. the newly exposed strips */
    if (g->hwnd && (width > old_width || height > old_height)) {
        // Each strip starts one pixel inside the old edge. Growing from 200x100 to 300x150 fills
        // (199, 0)-(300, 150) and then (0, 99)-(300, 150); the overlap in the corner does no harm.
        if (HDC dc = GetDC(g->hwnd)) {
            if (width > old_width)
                fillStrip(g, dc, old_width - 1, 0, width, height);
            if (height > old_height)
                fillStrip(g, dc, 0, old_height - 1, width, height);
            ReleaseDC(g->hwnd, dc);
        }
    }
    /* 4. rows whose heights depend on the area are laid out again */
    const bool variable = g->groups || (g->detail_band && g->detail_band->height_autosize) ||
                          (g->view_flags2 & RF_VIEW2_OWN_HEIGHTS);
    if (variable && height != old_height && !preview(g)) {
        // A visible horizontal bar is taken off the detail area before the layout runs. With a
        // system bar height of 17, an area of 300 becomes 284; the comparison keeps the result
        // above zero.
        const int bar = GetSystemMetrics(SM_CYHSCROLL) - 1;
        if (g->hbar_left && IsWindowVisible(g->hbar_left) && g->detail_area_height > bar)
            g->detail_area_height -= bar;
        rfLayoutPages(g, nullptr);
        g->vscroll_y = 0;
    }
    /* 5. scroll bars, rows, and the rows a retrieve as needed still owes */
    updateScrollBars(g);
    rfUpdateRowPositions(g);
    rfRetrieveMore(g, 0);
    /* 6. a preview zoomed to fit fits the pages again */
    if (preview(g) && (g->view_flags & kViewZoomToFit) && g->hwnd)
        if (char* error = rfModify(g->hwnd, kFitToPage))
            qwstg_fee(g->stg, error);
    /* 7. the host's resize notification */
    if (rfNotifyWanted(g, 0x910)) {
        g->event_args[0] = static_cast<uint32_t>(wparam);
        g->event_args[1] = static_cast<uint32_t>(width);
        g->event_args[2] = static_cast<uint32_t>(height);
        // The host may destroy the grid during this call, so step 8 asks rfIsInstance before it
        // touches the flags.
        rfNotifyAfterEvent(g, 0x910);
    }
    /* 8. */
    if (swapped && rfIsInstance(g))
        g->view_flags = (g->view_flags & ~RF_VIEW_PRINT_PREVIEW) | RF_VIEW_PRINTING;
}

LRESULT rfOnMove(RF_INSTANCE* g)
{
    rfHideDropDown(g);
    // A negative edit_rect.left marks an edit control without a place on screen (a drag sets it to
    // -1), and then there is nothing to line the list up with.
    if (g->edit_hwnd && g->edit_rect.left >= 0 && (rfCurrentEditFlags(g) & kEditDropDownList))
        rfRepositionDropDown(g);
    return rfNotifyAfterEvent(g, 0x911);
}

// Switching off only sets a flag. Switching on clears it first, so the catch-up calls below run
// with the layout no longer deferred.
void rfOnSetRedraw(RF_INSTANCE* g, WPARAM on)
{
    if (!on) {
        g->view_flags |= RF_VIEW_LAYOUT_DEFERRED;
        return;
    }
    g->view_flags &= ~RF_VIEW_LAYOUT_DEFERRED;
    for (HWND child : {g->hbar_left, g->hbar_right, g->split_bar, g->vbar_child, g->corner_static})
        if (child)
            InvalidateRect(child, nullptr, TRUE);
    // The recompute comes before the test for an owed layout, so a layout that becomes owed here
    // is still done in the same call.
    if (g->view_flags & kViewRecompute)
        rfAfterItemChange(g, 0, 0);
    if (g->view_flags & RF_VIEW_LAYOUT_OWED) {
        rfLayoutPages(g, nullptr);
        rfUpdateRowPositions(g);
        updateScrollBars(g);
    }
}

// The earlier focus state is read before the flag is set, so 0x906 is sent only when the grid
// really gains the focus and not when it moves between the grid and its edit control.
void rfOnSetFocus(RF_INSTANCE* g, HWND previous)
{
    const bool had = hasFocus(g);
    g->view_flags |= RF_VIEW_HAS_FOCUS;
    // This takes the focus away from the grid window again; rfOnKillFocus recognises edit_hwnd as
    // the receiver and returns without ending the grid's focus.
    if (g->edit_hwnd && !(g->view_flags & kViewEditHidden) && !preview(g))
        SetFocus(g->edit_hwnd);
    const bool inside = previous && (previous == g->hwnd || previous == g->edit_hwnd);
    if (!inside)
        rfRepaintFocus(g);
    if (!had && rfIsInstance(g))
        rfNotifyAfterEvent(g, 0x906);
}

void rfOnKillFocus(RF_INSTANCE* g, HWND next)
{
    // Focus going to the grid's own window, edit control, drop-down or query list is no loss, so
    // the focus flag stays set and nothing closes. A null receiver, or any receiver in preview,
    // counts as a loss.
    if (next && !preview(g)) {
        RF_EDIT_STYLE* entry = rfCurrentEditStyle(g);
        if (next == g->hwnd || next == g->edit_hwnd || (entry && next == entry->edit_hwnd) ||
            next == g->query_list_hwnd)
            return;
    }
    const bool had = hasFocus(g);
    rfHideDropDown(g);
    // The flag is cleared before the repaint because rfRepaintFocus reads it to decide about the
    // drop-down button's cell.
    g->view_flags &= ~RF_VIEW_HAS_FOCUS;
    rfRepaintFocus(g);
    if (had && rfIsInstance(g))
        rfNotifyAfterEvent(g, 0x905);
}

void rfRepaintFocus(RF_INSTANCE* g)
{
    if (!g->hwnd)
        return;
    if (g->presentation_style == RF_STYLE_GRAPH || g->presentation_style == RF_STYLE_RICHTEXT) {
        invalidate(g, nullptr, FALSE);
    } else {
        rfInvalidateCellFocusFrame(g);
        RECT row{};
        int32_t current = g->definition ? g->definition->current_row : -1;
        if (g->row_indicator_mode == 1 && rfRowWindowPosition(g, &row, &current)) {
            // Only the row's border lines are invalidated, two pixels each: for a row from 40 to
            // 60 these are 39 to 41 and 59 to 61.
            RECT strip{row.left, row.top - 1, row.right, row.top + 1};
            invalidate(g, &strip, FALSE);
            strip = RECT{row.left, row.bottom - 1, row.right, row.bottom + 1};
            invalidate(g, &strip, FALSE);
        }
        const uint32_t flags = rfCurrentEditFlags(g);
        // A drop-down style shows its button unless its own no-button bit is set; the list and the
        // grid kind use different bits for that.
        const bool button = ((flags & kEditDropDownList) && !(flags & kListNoButton)) ||
                            ((flags & kEditDropDownGrid) && !(flags & kGridNoButton));
        if (hasFocus(g) && button && g->definition) {
            RECT cell{};
            if (rfCellRect(g, &cell, g->definition->current_row, g->definition->current_column, 1))
                invalidate(g, &cell, FALSE);
        }
    }
    if (auto* renderer = static_cast<rf_rendering_engine*>(g->screen_renderer))
        renderer->updateWindow(g->hwnd);
}

// Does nothing while the edit control is missing or hidden, or when the style keeps its drop-down
// shown all the time.
void rfHideDropDown(RF_INSTANCE* g)
{
    if (!g->edit_hwnd || (g->view_flags & kViewEditHidden))
        return;
    const uint32_t flags = rfCurrentEditFlags(g);
    const bool list = (flags & kEditDropDownList) && !(flags & kListAlwaysShown);
    const bool grid = (flags & kEditDropDownGrid) && !(flags & kGridAlwaysShown);
    if (!list && !grid)
        return;
    // On the first row in query mode the list is a separate window held by the grid and not by the
    // edit style.
    if (queryMode(g) && (g->view_flags2 & kView2QueryWindows) && g->definition && g->definition->current_row == 0) {
        if (g->query_list_hwnd)
            ShowWindow(g->query_list_hwnd, SW_HIDE);
    } else if (RF_EDIT_STYLE* entry = rfCurrentEditStyle(g)) {
        HWND window = grid && entry->dropdown_grid ? entry->dropdown_grid->hwnd : entry->edit_hwnd;
        // The window found can be the in-place edit control itself, which must stay visible.
        if (window && window != g->edit_hwnd)
            ShowWindow(window, SW_HIDE);
    }
}

// Returns null where no colour is chosen here. The brushes are not the caller's to delete: the
// corner brush, for one, is cached by the engine until shutdown.
HBRUSH rfOnCtlColor(RF_INSTANCE* g, HWND child, HDC dc, int kind)
{
    if (kind == 6 && child && child == g->corner_static) {
        SetTextColor(dc, GetSysColor(COLOR_SCROLLBAR));
        SetBkColor(dc, GetSysColor(COLOR_SCROLLBAR));
        return rfCornerBrush();
    }
    RF_EDIT_STYLE* entry = rfCurrentEditStyle(g);
    if (kind == 2)
        return entry ? rfEditStyleBrush(g, entry, GetBkColor(dc)) : nullptr;
    RF_GOB* column = rfCurrentColumnObject(g);
    if (kind != 1 || !child || child != g->edit_hwnd || !entry || !column || !g->definition)
        return nullptr;
    auto* part = static_cast<RF_GOB_COLUMN*>(column->part);
    // Colour expressions are evaluated for eval_row, so it is set before the first of them. With
    // current row 4 and row_in_detail 2, they see row 6.
    g->eval_row = g->definition->current_row + (part ? part->row_in_detail : 0);
    const COLORREF text = rfResolveColor(static_cast<uint32_t>(rfEvalNumericAttr(g, column->color)));
    const int32_t mode = column->background.mode ? rfEvalNumericAttr(g, column->background.mode) : 0;
    uint32_t back = column->background.color ? static_cast<uint32_t>(rfEvalNumericAttr(g, column->background.color))
                                             : g->background_color;
    // Mode 1 or the transparent bit puts the grid's background in place of the column's, and this
    // must happen before rfResolveColor turns the value into a real colour.
    if (mode == 1 || (back & kTransparentColour))
        back = g->background_color;
    const COLORREF background = rfResolveColor(back);
    SetTextColor(dc, text);
    SetBkColor(dc, background);
    // A mask control with a spin part is told the background itself, besides the colours set in
    // the device context.
    if ((entry->flags & kEditMask) && (entry->flags & kMaskSpin))
        QWE_SetSpinBkColor(g->edit_hwnd, background);
    return rfEditStyleBrush(g, entry, background);
}
