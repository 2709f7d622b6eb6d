/* The current cell: moving it (the walk over the tab stops, the host's veto of a row change, the
 * edit text loaded for the new cell), the user's move with the accepted text and the repainted
 * focus frames, the binding of the current edit window, and the focus frame's strips. Relies on
 * the rows' current-row and notification entries, the items' edit texts and the paint side's
 * cell rectangles. */
#include "foundation/foundation.h"
#include "controls/theme/theme.h"
#include "grid/data/data.h"
#include "grid/data/item_text.h"
#include "grid/view/handlers.h"
#include "grid/view/view.h"
#include "values/editmask.h"

namespace {

constexpr int kStyleRichText = 7;
constexpr uint32_t kListAlwaysShown = 0x08000000u;
constexpr uint32_t kListArrowBorder = 0x04000000u;
constexpr uint32_t kGridAlwaysShown = 0x10000000u;
constexpr uint32_t kGridArrowBorder = 0x00200000u;
/* The keyboard languages of shSetKeyboardLanguage. */
constexpr long kKeyboardLeftToRight = 1;
constexpr long kKeyboardRightToLeft = 2;

// The cast of object->part holds only for RF_KIND_COLUMN, so an absent object or one of another
// kind gives null, and callers must test for it.
RF_GOB_COLUMN* partOf(RF_GOB* object)
{
    return object && object->kind == RF_KIND_COLUMN ? static_cast<RF_GOB_COLUMN*>(object->part) : nullptr;
}

// The index is a position in the tab order, not a column number. An index of -1 answers null, so
// callers can pass "no column" straight through.
RF_GOB* tabObject(RF_INSTANCE* g, int column)
{
    RF_DEFINITION* d = g->definition;
    if (!d || !d->tab_columns || column < 0 || column >= d->column_object_count)
        return nullptr;
    return d->tab_columns[column];
}

// This offset turns a detail's first row into the absolute row the column shows: row 6 with
// row_in_detail 2 means row 8.
int32_t rowInDetail(RF_GOB* object)
{
    RF_GOB_COLUMN* part = partOf(object);
    return part ? part->row_in_detail : 0;
}

bool queryMode(const RF_INSTANCE* g) { return (g->view_flags & RF_VIEW_QUERY_MODE) != 0; }

/* The query window a column that uses them edits in. */
HWND queryWindowOf(RF_INSTANCE* g)
{
    if ((g->view_flags2 & RF_VIEW2_QUERY_FIRST_ROW) && g->definition->current_row == 0)
        return g->query_first_edit_hwnd;
    return g->query_edit_hwnd;
}

void hideEdit(RF_INSTANCE* g)
{
    // The flag keeps rfSetFocusCell from giving the edit window the focus and rfUserMoveCell from
    // hiding it twice. A left and top of -1 mark the edit rectangle as not placed.
    g->view_flags |= RF_VIEW_EDIT_HIDDEN;
    rfHideEditControl(g);
    g->edit_rect.left = g->edit_rect.top = -1;
}

/* The old cell invalidated one pixel wider on every side. */
void invalidateCell(RF_INSTANCE* g, int32_t row, int column, int erase)
{
    RECT rect{};
    if (rfCellRect(g, &rect, row, column, 1)) {
        InflateRect(&rect, 1, 1);
        rfInvalidate(g, &rect, erase);
    }
}

/* The attribute of the object for the row, or the default when absent. */
int32_t attrFor(RF_INSTANCE* g, RF_ATTR_VALUE* attribute, int32_t row, int32_t absent)
{
    if (!attribute)
        return absent;
    // The evaluator takes its row from the grid, so eval_row is lent for the call and put back,
    // leaving an evaluation already under way with its own row.
    const int32_t saved = g->eval_row;
    g->eval_row = row;
    const int32_t value = rfEvalNumericAttr(g, attribute);
    g->eval_row = saved;
    return value;
}

/* Whether the row has a header and this grid's layout record. */
bool hasLayout(RF_INSTANCE* g, int32_t row) { return rfLayoutLine(g, row) != nullptr; }

/* The focus walk from (row, column): the first cell that can take the focus. */
void walk(RF_INSTANCE* g, int32_t* row, int* column)
{
    // The caller must pass a row of at least 0 and a column below tab_column_count, since
    // tab_columns is indexed here unchecked. Without a match the column comes back as -1. The row
    // is then left as passed, except where a layout record is absent, which sets both to -1.
    RF_DEFINITION* d = g->definition;
    const int32_t rows = rfPrimaryRowCount(g);
    const int32_t step = g->rows_per_detail > 0 ? g->rows_per_detail : 1;
    int32_t r = *row;
    int c = *column;
    // The bound ends the walk after 1,048,576 refused cells, with column -1, so a large grid whose
    // columns all refuse the focus can't hold the thread indefinitely.
    for (int guard = 0; guard < 1 << 20; ++guard) {
        RF_GOB* object = d->tab_columns[c];
        const int32_t absolute = r + rowInDetail(object);
        if (absolute >= rows) {
            *column = -1;
            return;
        }
        if (!hasLayout(g, absolute)) {
            *row = *column = -1;
            return;
        }
        if (object->band == g->detail_band) {
            RF_LINE_RECORD* line = rfLayoutLine(g, absolute);
            // A detail row of no height is passed over whole, and the column is kept: from row 5,
            // column 2 the walk goes on at row 6, column 2 when a detail holds one row.
            if (line && line->height < 1) {
                r += step;
                continue;
            }
        }
        // The defaults let a column without these attributes take the focus. They are evaluated
        // for the absolute row, so an expression can protect or hide the column in some rows only.
        const bool accepted = attrFor(g, object->width, absolute, 1) > 0 &&
                              attrFor(g, partOf(object) ? partOf(object)->protect : nullptr, absolute, 0) == 0 &&
                              attrFor(g, object->visible, absolute, 1) != 0;
        if (accepted) {
            *row = r;
            *column = c;
            return;
        }
        // Past the last tab stop the walk goes on in the next detail, not the next row: with 3 tab
        // columns and 2 rows per detail, a refusal at row 4, column 2 leads to row 6, column 0.
        if (++c >= d->tab_column_count) {
            c = 0;
            r += step;
        }
    }
    *column = -1;
}

/* The entry index of the column's edit style, -1 for none. */
int entryOf(RF_GOB* object)
{
    RF_GOB_COLUMN* part = partOf(object);
    return part ? part->edit_style_index : -1;
}

/* The edit window and entry switched to the column's. */
void switchTo(RF_INSTANCE* g, RF_GOB* object, int index)
{
    g->edit_style_index = static_cast<int16_t>(index);
    RF_EDIT_STYLE* entry = rfEditStyleAt(g, index);
    g->edit_hwnd = entry ? entry->edit_hwnd : nullptr;
    // queryWindowOf reads the definition's current_row, so the new row must be stored before this
    // call, as both callers do.
    if (queryMode(g) && object && rfUsesQueryWindow(g, object))
        g->edit_hwnd = queryWindowOf(g);
}

/* The fetched edit text loaded and the control set up (step 12). */
void loadFetched(RF_INSTANCE* g, RF_GOB* object, char* text, int limit)
{
    rfEditSetRedraw(g, 0);
    rfLoadEditText(g, text);
    const bool first_query_row =
        queryMode(g) && (g->view_flags2 & RF_VIEW2_QUERY_FIRST_ROW) && g->definition->current_row == 0;
    RF_GOB_COLUMN* part = partOf(object);
    // A criteria column in query mode takes up to 256 characters instead of its own edit limit,
    // with the whole text selected. In the query's first row neither selection nor limit is
    // touched.
    if (queryMode(g) && part && (part->column_options & RF_COLOPT_CRITERIA_OVERRIDE)) {
        if (!first_query_row && g->edit_hwnd) {
            QWXPSetSel(g->edit_hwnd, 0, -1);
            SendMessageA(g->edit_hwnd, EM_SCROLLCARET, 0, 0);
            SendMessageA(g->edit_hwnd, EM_LIMITTEXT, 256, 0);
        }
    } else if (!first_query_row) {
        rfEditSetLimit(g, limit);
        rfEditInitialSelection(g);
    }
    // Cleared after the load, so that the text just put in doesn't count as the user's change.
    g->view_flags &= ~RF_VIEW_EDIT_MODIFIED;
    g->state_flags &= ~RF_STATE_EDIT_CHANGED;
    if (text)
        qwstg_fee(g->stg, text);
}

char* fetchText(RF_INSTANCE* g, RF_GOB* object, int* limit)
{
    // The new column's style index is lent to the text fetch only. It has to be restored, because
    // the callers afterwards compare g->edit_style_index with the new entry to decide whether the
    // control must be switched. The text returned is the caller's and is released by loadFetched.
    const int16_t saved = g->edit_style_index;
    g->edit_style_index = static_cast<int16_t>(entryOf(object));
    char* text = rfCurrentItemEditText(g);
    g->edit_style_index = saved;
    RF_GOB_COLUMN* part = partOf(object);
    *limit = part ? part->edit_limit : 0;
    return text;
}

void shortPath(RF_INSTANCE* g, int32_t row, int column)
{
    // The move for a grid without a window: the same range check and walk as rfSetFocusCell, but
    // no host notification, no rfSetCurrentRow and no repainting.
    RF_DEFINITION* d = g->definition;
    if (rfPrimaryRowCount(g) == 0) {
        row = column = -1;
    } else if (column != -1 && d->column_object_count) {
        if (row >= rfPrimaryRowCount(g))
            column = -1;
        else if (d->tab_column_count == 0)
            column = -1;
    }
    if (row >= 0 && column >= 0 && column < d->tab_column_count)
        walk(g, &row, &column);
    // Stored before fetchText, which reads the current item. The row is kept even when the column
    // is -1: with 5 rows, a request for row 7, column 1 ends as row 7, column -1.
    d->current_row = row;
    d->current_column = static_cast<int16_t>(column);
    RF_GOB* object = tabObject(g, column);
    if (!object || column < 0)
        return;
    int limit = 0;
    char* text = fetchText(g, object, &limit);
    if (entryOf(object) != g->edit_style_index)
        switchTo(g, object, entryOf(object));
    loadFetched(g, object, text, limit);
}

} // namespace

// Rebinds g->edit_hwnd from the current column, or from the present style index when there is no
// such column. The style index itself changes only when there are no edit styles, so a later
// comparison with it still sees the entry last switched to.
void rfSyncEditWindow(RF_INSTANCE* g)
{
    auto* table = static_cast<RF_EDIT_STYLE_TABLE*>(g->edit_styles);
    if (!table || table->count == 0) {
        g->edit_style_index = -1;
        g->edit_rect.left = g->edit_rect.top = -1;
        g->edit_hwnd = nullptr;
        return;
    }
    RF_GOB* object = g->definition ? tabObject(g, g->definition->current_column) : nullptr;
    const int index = object ? entryOf(object) : g->edit_style_index;
    RF_EDIT_STYLE* entry = rfEditStyleAt(g, index);
    HWND window = entry ? entry->edit_hwnd : nullptr;
    if (object && queryMode(g) && rfUsesQueryWindow(g, object))
        window = queryWindowOf(g);
    // A handle whose window has been destroyed is dropped, so later messages aren't sent to it.
    if (window && !IsWindow(window))
        window = nullptr;
    g->edit_hwnd = window;
}

// Column is a tab position and row the first row of a detail. The host is called along the way and
// may destroy the grid, so each notification and rfSetCurrentRow is followed by rfIsInstance, and
// g and d must not be touched once it fails. With notify 0 the cell moves without the host being
// asked or told.
void rfSetFocusCell(RF_INSTANCE* g, int32_t row, int column, int notify, int select_mode)
{
    RF_DEFINITION* d = g->definition;
    if (!d)
        return;
    /* 1. */
    rfSyncEditWindow(g);
    /* 2. which path */
    const bool nested = (g->view_flags2 & RF_VIEW2_NESTED_CHILD) != 0;
    if (!g->hwnd) {
        if (!nested)
            shortPath(g, row, column);
        return;
    }
    if (nested || g->presentation_style == kStyleRichText || g->notify_func)
        return;
    /* 3. an in-place OLE object is closed first */
    if ((g->view_flags2 & 0x200) && rfViewHandlers().ole_deactivate &&
        !rfViewHandlers().ole_deactivate(g, 0, g->hwnd)) {
        // The OLE handler refused to close its object, so the current cell stays as it is and only
        // the edit window is put away.
        if (g->edit_hwnd) {
            QWXPSetSel(g->edit_hwnd, 0, 0);
            SendMessageA(g->edit_hwnd, EM_SCROLLCARET, 0, 0);
        }
        hideEdit(g);
        return;
    }
    /* 4. the range */
    const int32_t rows = rfPrimaryRowCount(g);
    // An empty grid has neither row nor column. A row past the end loses only its column, which
    // also keeps the walk and the text load from running.
    if (rows == 0) {
        row = column = -1;
    } else if (column != -1 && d->column_object_count) {
        if (row >= rows)
            column = -1;
        else if (d->tab_column_count == 0)
            column = -1;
    }
    /* 5. the old column's drop-down closed; its cell remembered for repainting */
    const int32_t old_row = d->current_row;
    const int old_column = d->current_column;
    RF_GOB* old_object = tabObject(g, old_column);
    bool repaint_old = false;
    if (old_object && old_column >= 0) {
        const uint32_t flags = rfColumnEditFlags(g, old_object);
        const uint32_t kind = flags & RF_EDIT_KIND_MASK;
        if ((kind == RF_EDIT_DDLB && !(flags & kListAlwaysShown)) || (kind == RF_EDIT_DDRF && !(flags & kGridAlwaysShown))) {
            RF_EDIT_STYLE* entry = rfEditStyleAt(g, entryOf(old_object));
            HWND dropdown = entry ? entry->dropdown_hwnd : nullptr;
            if (dropdown && IsWindowVisible(dropdown))
                rfShowDropDown(g, 128);
        }
        // Every old cell is repainted except a drop-down with its arrow border flag set. The flags
        // are tested per kind, as the list and grid styles use different bits.
        repaint_old = !((kind == RF_EDIT_DDLB && (flags & kListArrowBorder)) ||
                        (kind == RF_EDIT_DDRF && (flags & kGridArrowBorder)));
    }
    /* 6. the focus walk */
    if (row >= 0 && column >= 0 && column < d->tab_column_count)
        walk(g, &row, &column);
    /* 7. the row change */
    RF_GOB* new_object = tabObject(g, column);
    // The comparison uses absolute rows, so a move within one detail can still be a row change: at
    // row 4, going from a column with row_in_detail 0 to one with 1 asks the host about 4 to 5.
    // Without a column no offset is added.
    const int32_t old_absolute = old_row + (old_column >= 0 ? rowInDetail(old_object) : 0);
    const int32_t new_absolute = row + (column >= 0 ? rowInDetail(new_object) : 0);
    if (notify && old_absolute != new_absolute) {
        if (!rfNotifyCellChanging(g, old_absolute, new_absolute)) {
            if (!rfIsInstance(g))
                return;
            // After a veto the remaining steps run for the old cell, reloading its text. Since row
            // and column equal the old ones, no item focus notification follows.
            row = old_row;
            column = old_column;
            new_object = old_object;
        } else {
            if (!rfIsInstance(g))
                return;
            rfSetCurrentRow(g, new_absolute, old_absolute, select_mode);
            if (!rfIsInstance(g))
                return;
            // rfSetCurrentRow was given the absolute row, while current_row holds the detail's
            // first row, so it is stored after that call.
            d->current_row = row;
            d->current_column = static_cast<int16_t>(column);
        }
    } else {
        d->current_row = row;
        d->current_column = static_cast<int16_t>(column);
    }
    /* 8. the new cell's edit text and limit */
    char* text = nullptr;
    int limit = 0;
    // Settled only after the veto, since that may have put the old cell back. The fetch and the
    // load both depend on it, so a fetched text is always passed on to loadFetched and released.
    const bool has_column = column >= 0 && new_object;
    if (has_column)
        text = fetchText(g, new_object, &limit);
    /* 9. the old cell repainted */
    if (repaint_old)
        invalidateCell(g, old_row, old_column, 1);
    /* 10. the control switched */
    const int new_index = has_column ? entryOf(new_object) : -1;
    // In query mode the switch is made even for the same entry, because the edit window there also
    // depends on the row and the column.
    if (!has_column || new_index != g->edit_style_index || queryMode(g)) {
        hideEdit(g);
        if (has_column)
            switchTo(g, new_object, new_index);
    }
    /* 11. */
    g->edit_rect.left = g->edit_rect.top = -1;
    if (has_column) {
        const uint32_t flags = rfColumnEditFlags(g, new_object);
        const uint32_t kind = flags & RF_EDIT_KIND_MASK;
        if ((kind == RF_EDIT_DDLB && !(flags & kListArrowBorder)) || (kind == RF_EDIT_DDRF && !(flags & kGridArrowBorder)))
            invalidateCell(g, row, column, 1);
        else if (kind == RF_EDIT_EDITMASK && g->edit_hwnd)
            QWE_ResetPositionalInfo(g->edit_hwnd);
    }
    /* 12. the text loaded */
    if (has_column) {
        loadFetched(g, new_object, text, limit);
        if (g->edit_hwnd) {
            // A cell scrolled out of view keeps its loaded text, but its edit window is hidden and
            // isn't given the focus.
            if (row < d->first_visible_row || row > d->last_visible_row)
                hideEdit(g);
            else if ((g->view_flags & RF_VIEW_HAS_FOCUS) && !(g->view_flags & RF_VIEW_EDIT_HIDDEN))
                SetFocus(g->edit_hwnd);
        }
    }
    /* 13. */
    if (!notify) {
        d->current_row = row;
        d->current_column = static_cast<int16_t>(column);
        return;
    }
    d->current_column = static_cast<int16_t>(column);
    if ((row != old_row || column != old_column) && column >= 0) {
        rfNotifyItemFocusChanged(g);
        if (!rfIsInstance(g))
            return;
    }
    /* typing goes on in the reading order of the column */
    if (RF_GOB* object = column >= 0 ? tabObject(g, column) : nullptr)
        shSetKeyboardLanguage((object->flags & RF_GOBF_RIGHTTOLEFT) ? kKeyboardRightToLeft : kKeyboardLeftToRight, 0);
}

// Works on the current cell, so rfUserMoveCell calls it before the move for the old frame and
// after it for the new one. Check boxes and radio buttons have their own rectangle in place of the
// cell's.
void rfInvalidateCellFocusFrame(RF_INSTANCE* g)
{
    RF_DEFINITION* d = g->definition;
    if (!d || !g->hwnd || d->current_column < 0 || d->column_object_count == 0)
        return;
    RF_GOB* object = tabObject(g, d->current_column);
    if (!object)
        return;
    RECT r{};
    const uint32_t kind = rfColumnEditFlags(g, object) & RF_EDIT_KIND_MASK;
    bool found;
    if (kind == RF_EDIT_CHECKBOX)
        found = rfCheckBoxRect(g, object, d->current_row, &r) != 0;
    else if (kind == RF_EDIT_RADIOBUTTONS)
        found = rfRadioButtonRect(g, object, d->current_row, &r) != 0;
    else
        found = rfCellRect(g, &r, d->current_row, d->current_column, 1) != 0;
    if (!found)
        return;
    // Only the ring around the rectangle is invalidated, not its inside. For (10,20)-(60,40) the
    // strips are (9,19)-(62,20), (9,40)-(62,41), (9,20)-(10,40) and (60,20)-(61,40).
    const RECT strips[] = {{r.left - 1, r.top - 1, r.right + 2, r.top},
                           {r.left - 1, r.bottom, r.right + 2, r.bottom + 1},
                           {r.left - 1, r.top, r.left, r.bottom},
                           {r.right, r.top, r.right + 1, r.bottom}};
    for (const RECT& strip : strips)
        rfInvalidate(g, &strip, 1);
}

// The order matters: the IME mode and the old frame are taken while the old column is still
// current, and the typed text is accepted before rfSetFocusCell loads another over it. Accepting
// and moving can each end the grid's life, hence the check after both.
void rfUserMoveCell(RF_INSTANCE* g, int32_t row, int column, int select_mode)
{
    RF_DEFINITION* d = g->definition;
    if (!d || g->presentation_style == kStyleRichText)
        return;
    /* 1. the IME mode of the column being left */
    if (RF_GOB_COLUMN* part = partOf(tabObject(g, d->current_column)))
        if (g->hwnd)
            part->ime_mode = static_cast<int16_t>(GetIMEModeFromIMM(g->hwnd));
    /* 2, 3. */
    rfInvalidateCellFocusFrame(g);
    RECT target{};
    // A cell without a rectangle gets an inverted one. It meets no client area, so the edit window
    // is hidden, and its right below its left keeps the later repaint from running.
    if (!rfCellRect(g, &target, row, column, 1))
        target = RECT{0, 0, -1, -1};
    /* 4, 5. */
    rfAcceptText(g, nullptr);
    if (!rfIsInstance(g))
        return;
    rfSetFocusCell(g, row, column, 1, select_mode);
    if (!rfIsInstance(g))
        return;
    /* 6. */
    const RECT client{0, 0, g->client_width, g->client_height};
    RECT meet{};
    if (!(g->view_flags & RF_VIEW_EDIT_HIDDEN) && !IntersectRect(&meet, &target, &client))
        hideEdit(g);
    /* 7. */
    RF_EDIT_STYLE* entry = rfEditStyleAt(g, g->edit_style_index);
    const uint32_t kind = entry ? entry->flags & RF_EDIT_KIND_MASK : 0;
    if (kind != RF_EDIT_CHECKBOX && kind != RF_EDIT_RADIOBUTTONS && kind != RF_EDIT_EDITMASK &&
        target.right >= target.left)
        rfInvalidate(g, &target, 1);
    /* 8. */
    rfInvalidateCellFocusFrame(g);
    if (d->current_column >= 0)
        rfEditImeModeFromStyle(g->edit_hwnd, g);
}

void rfSetEditIMEMode(RF_INSTANCE* g, int32_t row, int column, int flag)
{
    // The focus is really moved here, with the host notified, and flag is passed on as the select
    // mode. The IME mode is then set on whichever edit window the move left bound.
    rfSetFocusCell(g, row, column, 1, flag);
    if (rfIsInstance(g))
        rfEditImeModeFromStyle(g->edit_hwnd, g);
}

void rfDrawCellFocusFrame(RF_INSTANCE* g, RF_PAINT_CONTEXT* context)
{
    if (!context || !(g->view_flags & RF_VIEW_HAS_FOCUS) || (g->view_flags & RF_VIEW_NO_FOCUS_RECT))
        return;
    RECT rect{};
    // The edit style supplies the rectangle, and an answer of 0 means no frame is drawn.
    if (rfEditStyleDispatch(g, &rect))
        rfDrawFocusRect(g, context->hdc, &rect);
}
