/* The in-place edit control on the screen: placed over the current cell after a paint (with the
 * cell's font, margins 0, shown and focused while the grid has the focus or the text is
 * modified), taken off the screen, and loaded with an item's edit text in the form of its edit
 * style; its limit, first selection and redraw switch. Relies on the paint side's cell
 * rectangles and fonts and the edit-mask engine. */
#include <stdlib.h>
#include <string.h>

#include "controls/theme/theme.h"
#include "grid/data/data.h"
#include "grid/data/item_text.h"
#include "grid/view/rendering_engine.h"
#include "grid/view/view.h"
#include "values/editmask.h"
#include "values/values.h"

namespace {

// These bits mean something only together with the kind: select-all for a plain edit and spin for
// an edit mask share the value 0x20000000, so each test checks the kind first.
constexpr uint32_t kEditSelectAll = 0x20000000u;
constexpr uint32_t kEditCodeTable = 0x00800000u;
constexpr uint32_t kListEditable = 0x40000000u;
constexpr uint32_t kGridEditable = 0x80000000u;
constexpr uint32_t kMaskSpin = 0x20000000u;
// Key under which a null text is looked up in a value list, so that a list can hold a display text
// for null.
constexpr char kNullData[] = "null!";

// Null without a definition or with current_column outside 0 to column_object_count - 1, so
// callers must test the result before use.
RF_GOB* currentObject(RF_INSTANCE* g)
{
    RF_DEFINITION* d = g->definition;
    if (!d || !d->tab_columns || d->current_column < 0 || d->current_column >= d->column_object_count)
        return nullptr;
    return d->tab_columns[d->current_column];
}

RF_GOB_COLUMN* partOf(RF_GOB* object)
{
    return object && object->kind == RF_KIND_COLUMN ? static_cast<RF_GOB_COLUMN*>(object->part) : nullptr;
}

// Without a current object the flags are 0, so the kind tests in the callers get no flag bits to
// act on.
uint32_t currentFlags(RF_INSTANCE* g) { return currentObject(g) ? rfCurrentEditFlags(g) : 0; }

void invalidateWindow(RF_INSTANCE* g, HWND window, BOOL erase)
{
    if (auto* renderer = static_cast<rf_rendering_engine*>(g->screen_renderer))
        renderer->invalidateRect(window, nullptr, erase);
    else
        InvalidateRect(window, nullptr, erase);
}

// The -1 corner marks that the control has no place. It is set after rfHideEditControl, which
// still needs the old edit_rect to repaint a drop-down cell, and it keeps the next placement from
// taking the cell as unchanged.
void hide(RF_INSTANCE* g)
{
    g->view_flags |= RF_VIEW_EDIT_HIDDEN;
    rfHideEditControl(g);
    g->edit_rect.left = g->edit_rect.top = -1;
}

/* The current column's entry taken into use (the old control taken off the screen). */
void switchEntry(RF_INSTANCE* g)
{
    RF_GOB_COLUMN* part = partOf(currentObject(g));
    if (!part || part->edit_style_index == g->edit_style_index)
        return;
    // In query mode a column that uses the query window leaves the entry as it is, so
    // edit_style_index may still differ from the column's afterwards; rfPlaceEditControl checks
    // for that.
    if (g->view_flags & RF_VIEW_QUERY_MODE && rfUsesQueryWindow(g, currentObject(g)))
        return;
    // Hiding comes before the change, because it finds the old control and its list through
    // edit_hwnd and edit_style_index.
    hide(g);
    g->edit_style_index = part->edit_style_index;
    RF_EDIT_STYLE* entry = rfEditStyleAt(g, part->edit_style_index);
    g->edit_hwnd = entry ? entry->edit_hwnd : nullptr;
}

/* Sets the window text under the loading mark, so that the change is not the user's. */
void setText(RF_INSTANCE* g, HWND window, const char* text)
{
    // The mark may already be set by an outer load; only the call that set it clears it again.
    const uint32_t had = g->view_flags & RF_VIEW_EDIT_LOADING;
    g->view_flags |= RF_VIEW_EDIT_LOADING;
    SetWindowTextA(window, text ? text : "");
    // SetWindowTextA runs message handlers before it returns, and these may end the grid, so g is
    // tested before it is touched again.
    if (rfIsInstance(g) && !had)
        g->view_flags &= ~RF_VIEW_EDIT_LOADING;
}

/* The text kept by a windowless grid's entry. */
void keepBuffer(RF_INSTANCE* g, RF_EDIT_STYLE* entry, const char* text)
{
    // The entry owns its buffer, which comes from the grid's storage. The old one is freed before
    // the new copy is made, so text must not point into it. A null text is kept as an empty
    // string.
    if (!entry)
        return;
    if (entry->edit_buffer)
        qwstg_fee(g->stg, entry->edit_buffer);
    entry->edit_buffer = qwstg_strdup(g->stg, text ? text : "", g->stg_pool);
}

/* The column's value list: the grid's own, also while it shows another grid's rows. */
RF_CODE_TABLE* codeTableOf(RF_INSTANCE* g, RF_GOB_COLUMN* part)
{
    RF_DEFINITION* d = g->definition;
    // Columns count from 1 and column_limit is exclusive: with a limit of 4, columns 1 to 3 are
    // valid.
    if (!d || !d->columns || part->column < 1 || part->column >= d->column_limit)
        return nullptr;
    return d->columns[part->column].code_table;
}

/* The edit text as the value an edit mask of the column's type takes: a double for the number
 * types (the first 50 bytes normalised), a date or time record, a decimal rounded to the column's
 * scale (a zero decimal for no text), the text itself for the other types. Null for a null value
 * (no number text; a date or time that does not parse). */
class MaskValue {
public:
    // value_ points into this object or at the caller's text, so both must live until the mask has
    // taken the value, and the object must not be copied. Without a column the text is handled as
    // character data.
    MaskValue(const RF_COLUMN* column, const char* text)
    {
        const int type = column ? static_cast<int>(column->coltype) : static_cast<int>(RF_COLTYPE_CHAR);
        char head[kHeadBytes + 1] = "";
        if (text)
            lstrcpynA(head, text, sizeof head);
        switch (type) {
        case RF_COLTYPE_NUMBER:
        case RF_COLTYPE_REAL:
        case RF_COLTYPE_LONG:
        case RF_COLTYPE_ULONG:
            if (text) {
                char normal[kHeadBytes + 1] = "";
                shNormalizeRealbyLocale(normal, head);
                number_ = atof(normal);
                value_ = &number_;
            }
            break;
        case RF_COLTYPE_DATETIME:
        case RF_COLTYPE_DATE:
        case RF_COLTYPE_TIME: {
            const int mode = type == RF_COLTYPE_DATETIME ? SHDT_MODE_DATETIME
                             : type == RF_COLTYPE_DATE   ? SHDT_MODE_DATE
                                                         : SHDT_MODE_TIME;
            // The whole text is parsed here, not the shortened head; a result of 0 means success,
            // and otherwise value_ stays null.
            if (text && shdtParse(&time_, text, mode) == 0)
                value_ = &time_;
            break;
        }
        case RF_COLTYPE_DECIMAL:
            ZeroDecimal(&decimal_);
            if (text && *text) {
                char normal[kHeadBytes + 1] = "";
                shNormalizeReal(normal, head);
                // Text that does not convert counts as zero, like empty text, so a decimal column
                // never yields a null value. The column is not null here, since the decimal type
                // was read from it.
                if (!ConvAsciiToDecimal(&decimal_, normal))
                    ZeroDecimal(&decimal_);
                RoundDecimal(&decimal_, &decimal_, column->scale);
            }
            value_ = &decimal_;
            break;
        default:
            value_ = text;
            break;
        }
    }
    const void* value() const { return value_; }

private:
    static constexpr int kHeadBytes = 50;
    double number_ = 0;
    PSH_TIME time_{};
    PSH_DEC decimal_{};
    const void* value_ = nullptr;
};

/* A mask that changes per row is set for the current row before the value goes in. */
void setRowMask(RF_INSTANCE* g, void* target, RF_GOB_COLUMN* part, const RF_COLUMN* column)
{
    RF_ATTR_VALUE* mask = part->edit.mask;
    if (!mask || !mask->dynamic)
        return;
    // The mask expression is evaluated for eval_row, which is pointed at the current row for this
    // one call and then restored for whatever evaluation is under way.
    const int32_t saved = g->eval_row;
    g->eval_row = g->definition->current_row;
    const char* text = rfEvalStringAttr(g, mask);
    g->eval_row = saved;
    QWE_FmtSetMask(target, text ? text : "", rfMaskKindOfColumn(column));
}

} // namespace

void rfHideEditControl(RF_INSTANCE* g)
{
    if (!g->hwnd)
        return;
    const uint32_t flags = currentFlags(g);
    const uint32_t kind = flags & RF_EDIT_KIND_MASK;
    // A drop-down also covers ground beside the edit, so its list window is hidden too and the
    // cell is repainted, even if the edit window itself no longer exists. A negative left means
    // there is no placed cell to repaint.
    if (kind == RF_EDIT_DDLB || kind == RF_EDIT_DDRF) {
        RF_EDIT_STYLE* entry = rfEditStyleAt(g, g->edit_style_index);
        if (entry && entry->dropdown_hwnd)
            ShowWindow(entry->dropdown_hwnd, SW_HIDE);
        if (g->edit_rect.left >= 0)
            rfInvalidate(g, &g->edit_rect, 0);
    }
    HWND edit = g->edit_hwnd;
    if (!edit || !IsWindow(edit))
        return;
    ShowWindow(edit, SW_HIDE);
    RECT client{};
    GetClientRect(edit, &client);
    // Besides being hidden, the window is moved up and left by its client size, so a client area
    // of 80 by 20 goes to -80, -20. Size, stacking order and activation stay unchanged.
    SetWindowPos(edit, nullptr, -client.right, -client.bottom, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
}

void rfEditSetRedraw(RF_INSTANCE* g, int on)
{
    HWND edit = g->edit_hwnd;
    if (!edit || !IsWindow(edit))
        return;
    // The messages below can reach handlers that change the modified mark; the value from before
    // is put back at the end, so switching redraw never counts as an edit by the user.
    const uint32_t modified = g->view_flags & RF_VIEW_EDIT_MODIFIED;
    SendMessageA(edit, WM_SETREDRAW, on ? TRUE : FALSE, 0);
    // Turning redraw on does not repaint what was missed in the meantime, so the window is
    // invalidated explicitly.
    if (on)
        invalidateWindow(g, edit, TRUE);
    // WM_SETREDRAW acts on one window only, so each direct child gets its own message.
    for (HWND child = GetWindow(edit, GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT)) {
        SendMessageA(child, WM_SETREDRAW, on ? TRUE : FALSE, 0);
        if (on)
            invalidateWindow(g, child, TRUE);
    }
    if (rfIsInstance(g))
        g->view_flags = (g->view_flags & ~RF_VIEW_EDIT_MODIFIED) | modified;
}

void rfEditSetLimit(RF_INSTANCE* g, int limit)
{
    if (!g->edit_hwnd)
        return;
    const uint32_t flags = currentFlags(g);
    const uint32_t kind = flags & RF_EDIT_KIND_MASK;
    // Only controls the user can type into take a limit. A limit of zero or less is sent as 0,
    // which a Windows edit control takes as its largest possible limit.
    if (kind == RF_EDIT_EDIT || (kind == RF_EDIT_DDLB && (flags & kListEditable)) ||
        (kind == RF_EDIT_DDRF && (flags & kGridEditable)))
        SendMessageA(g->edit_hwnd, EM_LIMITTEXT, static_cast<WPARAM>(limit > 0 ? limit : 0), 0);
}

void rfEditInitialSelection(RF_INSTANCE* g)
{
    HWND edit = g->edit_hwnd;
    if (!edit)
        return;
    // On row 0 in query mode with the first-row mark set, the selection is left as it stands.
    if ((g->view_flags & RF_VIEW_QUERY_MODE) && (g->view_flags2 & RF_VIEW2_QUERY_FIRST_ROW) &&
        g->definition->current_row == 0)
        return;
    const uint32_t flags = currentFlags(g);
    const uint32_t kind = flags & RF_EDIT_KIND_MASK;
    // A plain edit selects everything only with its select-all flag, an editable drop-down in any
    // case. Other kinds, edit masks included, get the caret before the first character.
    const bool all = (kind == RF_EDIT_EDIT && (flags & kEditSelectAll)) || (kind == RF_EDIT_DDLB && (flags & kListEditable)) ||
                     (kind == RF_EDIT_DDRF && (flags & kGridEditable));
    if (all)
        QWXPSetSel(edit, 0, -1);
    else
        QWXPSetSel(edit, 0, 0);
    SendMessageA(edit, EM_SCROLLCARET, 0, 0);
}

void rfLoadEditText(RF_INSTANCE* g, const char* text)
{
    RF_DEFINITION* d = g->definition;
    RF_GOB* object = currentObject(g);
    RF_GOB_COLUMN* part = partOf(object);
    if (!d || !part || !d->column_object_count)
        return;
    /* 1, 2. */
    switchEntry(g);
    // Taking the old control off the screen sends window messages, after which the grid may be
    // gone. The window handle is read only after this, since switchEntry may have replaced it.
    if (!rfIsInstance(g))
        return;
    HWND edit = g->edit_hwnd;
    // While the control is not visible the user sees the painted cell, so the cell has to be
    // redrawn.
    if (edit && !IsWindowVisible(edit))
        rfObjectInvalidate(g, object, d->current_row, 1);
    /* 3. query windows take the text as it stands */
    if ((g->view_flags & RF_VIEW_QUERY_MODE) && rfUsesQueryWindow(g, object)) {
        if (edit)
            setText(g, edit, text);
        return;
    }
    RF_EDIT_STYLE* entry = rfEditStyleAt(g, part->edit_style_index);
    const uint32_t flags = currentFlags(g);
    const uint32_t kind = flags & RF_EDIT_KIND_MASK;
    /* 4. a value list shows the display text of the data value */
    const char* shown = text;
    const bool coded = (kind == RF_EDIT_EDIT && (flags & kEditCodeTable)) || kind == RF_EDIT_DDLB || kind == RF_EDIT_DDRF;
    // With an entry whose data is M and display is Male, the text M is shown as Male; a value not
    // in the list is shown unchanged.
    if (coded)
        if (const RF_CODE_ENTRY* found = rfCodeTableFind(codeTableOf(g, part), text ? text : kNullData, 0))
            shown = found->display;
    /* 5. an edit mask takes the text as a value of the column's type */
    if (kind == RF_EDIT_EDITMASK) {
        // The column type comes from the grid that owns the data, which may be another one, while
        // the value list above comes from this grid's own definition.
        RF_DEFINITION* owner = rfDataOwner(g)->definition;
        const RF_COLUMN* column =
            owner && part->column >= 1 && part->column < owner->column_limit ? &owner->columns[part->column] : nullptr;
        const MaskValue value(column, text);
        if (edit) {
            const uint32_t had = g->view_flags & RF_VIEW_EDIT_LOADING;
            g->view_flags |= RF_VIEW_EDIT_LOADING;
            // The mask goes in before the value, because the value is formatted by the mask in
            // force. The loading mark covers both steps, and the grid is tested again after each.
            setRowMask(g, edit, part, column);
            if (rfIsInstance(g))
                QWE_FmtSetData(edit, value.value());
            if (rfIsInstance(g) && !had)
                g->view_flags &= ~RF_VIEW_EDIT_LOADING;
        } else if (entry && entry->emc) {
            setRowMask(g, entry->emc, part, column);
            char* formatted = QWE_FmtFormatData_NoWinHandle(static_cast<EMC*>(entry->emc), value.value(), nullptr);
            // If formatting fails, the plain text is kept. The formatted string belongs to the
            // mask's storage and is freed there once the entry has its own copy.
            keepBuffer(g, entry, formatted ? formatted : text);
            if (formatted)
                qwstg_fee(QWE_GetStorage(entry->emc), formatted);
        } else {
            keepBuffer(g, entry, text);
        }
        return;
    }
    /* 6, 7, 8. */
    if (kind == RF_EDIT_DDRF)
        g->view_flags &= ~RF_VIEW_DROPDOWN_TOGGLED;
    // The buffer is kept only when the grid itself has no window; a grid with a window but no edit
    // control stores nothing here.
    if (edit)
        setText(g, edit, shown);
    else if (!g->hwnd)
        keepBuffer(g, entry, shown);
    // The list is matched by the display text, not by the data value.
    if (kind == RF_EDIT_DDLB && rfIsInstance(g))
        rfSelectDropDownText(g, shown);
}

// Runs through numbered steps and leaves at the first that settles the matter; context may be
// null. Window calls can end the grid, hence the tests of g after showing.
void rfPlaceEditControl(RF_INSTANCE* g, RF_PAINT_CONTEXT* context)
{
    RF_DEFINITION* d = g->definition;
    RF_GOB* object = currentObject(g);
    if (!d || !object || !g->hwnd)
        return;
    /* 1. the cell, or none */
    RECT cell{-1, -1, -1, -1};
    // Modified text keeps the control in place even after the grid has lost the focus; preview, a
    // busy grid or a selection rules it out.
    const bool wanted = (g->view_flags & (RF_VIEW_HAS_FOCUS | RF_VIEW_EDIT_MODIFIED)) &&
                        !(g->view_flags & (RF_VIEW_PRINT_PREVIEW | RF_VIEW_BUSY)) && !g->selection;
    if (!wanted || !rfCellRect(g, &cell, d->current_row, d->current_column, 1))
        cell = RECT{-1, -1, -1, -1};
    /* 2. */
    if (g->view_flags & RF_VIEW_PLACEMENT_SUPPRESSED)
        return;
    /* 3. outside the detail area */
    RECT detail{0, 0, 0, 0}, meet{};
    if (g->detail_band)
        detail = g->detail_band->rect;
    // All three edges must be negative to mean no cell. A cell scrolled off to the left can have
    // negative left and right but a valid top, and is left to the intersection test below.
    if (cell.left < 0 && cell.top < 0 && cell.right < 0) {
        if (!(g->view_flags & RF_VIEW_EDIT_HIDDEN))
            hide(g);
        return;
    }
    // A cell that is only partly in the detail area still gets its control. Without a detail band
    // the area is empty, so the control is hidden.
    if (!IntersectRect(&meet, &cell, &detail)) {
        if (!(g->view_flags & RF_VIEW_EDIT_HIDDEN))
            hide(g);
        return;
    }
    /* 4. */
    const uint32_t flags = currentFlags(g);
    const uint32_t kind = flags & RF_EDIT_KIND_MASK;
    if (!(kind & 0x33))
        return;
    /* 5. */
    switchEntry(g);
    RF_GOB_COLUMN* part = partOf(object);
    if (!part)
        return;
    // The entry was not switched, as can happen in query mode, so edit_hwnd belongs to another
    // style and must not be moved here.
    if (g->edit_style_index != part->edit_style_index)
        return;
    HWND edit = g->edit_hwnd;
    if (!edit || !IsWindow(edit))
        return;
    /* 6. */
    if (EqualRect(&cell, &g->edit_rect)) {
        if (kind == RF_EDIT_DDLB || kind == RF_EDIT_DDRF)
            rfRepositionDropDown(g);
        return;
    }
    /* 7. */
    if (g->edit_rect.left >= 0 || g->edit_rect.top >= 0)
        rfInvalidate(g, &g->edit_rect, 0);
    // The cell itself is remembered, not the adjusted place, so that the comparison above works at
    // the next paint.
    g->edit_rect = cell;
    /* 8. the height and the style's insets */
    HDC dc = GetDC(g->hwnd);
    RF_PAINT_CONTEXT local;
    rfPaintContextInit(&local, dc);
    SetMapMode(dc, MM_TEXT);
    local.band = g->detail_band;
    RF_FONT_ENTRY* font = rfGetControlFont(g, object->font, &local, 0);
    HFONT hfont = font ? font->screen_font : nullptr;
    int font_height = 0;
    if (hfont) {
        HGDIOBJ old = SelectObject(dc, hfont);
        TEXTMETRICA tm{};
        GetTextMetricsA(dc, &tm);
        font_height = tm.tmHeight;
        SelectObject(dc, old);
    }
    rfPaintContextEnd(&local);
    ReleaseDC(g->hwnd, dc);
    RECT place = cell;
    // A cell 12 high with a font 16 high gives an edit 16 high, reaching below the cell rather
    // than cutting the text.
    if (place.bottom - place.top < font_height)
        place.bottom = place.top + font_height;
    if (kind == RF_EDIT_DDLB) {
        /* the list beside the cell, one to eight lines high; the edit on the value part */
        RF_EDIT_STYLE* entry = rfEditStyleAt(g, g->edit_style_index);
        HWND list = entry ? entry->dropdown_hwnd : nullptr;
        if (list && hfont)
            SendMessageA(list, WM_SETFONT, reinterpret_cast<WPARAM>(hfont), FALSE);
        int lines = rfDropDownLineCount(g);
        // With a font height of 16 and 3 lines the list is 17 * 3 + 1 = 52 high; 20 lines count as
        // 8, and none as 1.
        lines = lines < 1 ? 1 : lines > 8 ? 8 : lines;
        if (list)
            rfPositionDropDown(g, list, &cell, (font_height + 1) * lines + 1, font_height + 2);
    } else if (kind == RF_EDIT_DDRF) {
        /* the child grid beside the cell, its lines of rows high with its header and footer */
        RF_EDIT_STYLE* entry = rfEditStyleAt(g, g->edit_style_index);
        RF_INSTANCE* child = entry && rfIsInstance(entry->dropdown_grid) ? entry->dropdown_grid : nullptr;
        // Used when there is no live child grid or no line count is set: a font height of 16 gives
        // 16 * 8 + 9 = 137.
        int height = font_height * 8 + 9;
        if (child && part->edit.lines >= 1) {
            const int32_t rows = rfPrimaryRowCount(child);
            int32_t lines = part->edit.lines < rows ? part->edit.lines : rows;
            lines = lines < 1 ? 1 : lines;
            int32_t headers = 0;
            for (RF_BAND* b = child->header_bands; b; b = b->next)
                headers += rfBandDeviceHeight(child, b);
            // With 5 lines allowed, 3 rows present, a detail height of 20, headers of 24 in total
            // and a footer of 0, the height is 3 * 20 + 24 + 0 + 2 = 86. An empty child still gets
            // one line.
            height = static_cast<int>(lines * rfBandDeviceHeight(child, child->detail_band) + headers +
                                      rfBandDeviceHeight(child, child->footer_band) + 2);
        }
        if (child && child->hwnd)
            rfPositionDropDown(g, child->hwnd, &cell, height, font_height + 2);
    }
    if (kind == RF_EDIT_DDLB || kind == RF_EDIT_DDRF) {
        rfDropDownEditRect(g, d->current_row, d->current_column, &place, font_height + 2);
        InflateRect(&place, -1, -1);
    }
    if ((kind == RF_EDIT_EDIT || kind == RF_EDIT_EDITMASK) && rfThemeActive() && !(g->view_flags & RF_VIEW_PRINTING) &&
        object->border && rfEvalNumericAttr(g, object->border) == 5)
        InflateRect(&place, -1, -1);
    /* 9. */
    rfEditSetRedraw(g, 1);
    MoveWindow(edit, place.left, place.top, place.right - place.left, place.bottom - place.top, TRUE);
    if (hfont)
        SendMessageA(edit, WM_SETFONT, reinterpret_cast<WPARAM>(hfont), TRUE);
    SendMessageA(edit, EM_SETMARGINS, EC_LEFTMARGIN | EC_RIGHTMARGIN, 0);
    if (context && context->caller_dc)
        if (auto* renderer = static_cast<rf_rendering_engine*>(g->screen_renderer))
            renderer->updateWindow(edit);
    /* 10. shown and focused */
    const bool always_open = kind == RF_EDIT_DDLB ? (flags & 0x08000000u) != 0 : kind == RF_EDIT_DDRF && (flags & 0x10000000u);
    if (g->view_flags & RF_VIEW_EDIT_HIDDEN) {
        if (IsWindowVisible(g->hwnd)) {
            ShowWindow(edit, SW_SHOW);
            if (always_open)
                rfShowDropDown(g, 64);
            if (!rfIsInstance(g))
                return;
            // The mark is cleared before SetFocus, so handlers run by the focus change already
            // find the control shown. Focus is taken only if the grid has it, since modified text
            // alone can also bring the control here.
            g->view_flags &= ~RF_VIEW_EDIT_HIDDEN;
            if (g->view_flags & RF_VIEW_HAS_FOCUS)
                SetFocus(edit);
        } else {
            // The grid window is not visible yet, so the place is dropped again; otherwise the
            // next paint would find the cell unchanged and return before showing the control.
            g->edit_rect.left = g->edit_rect.top = -1;
        }
    } else if (always_open) {
        rfShowDropDown(g, 64);
        if (!rfIsInstance(g))
            return;
    }
    // Done last, once the control has its final size, font and margins.
    if (kind == RF_EDIT_EDITMASK && (flags & kMaskSpin))
        QWE_UtilSetFormatRect(edit);
}
