/* The edit-style entries of a grid (RF_EDIT_STYLE, one per edit style, indexed by a column
 * object's edit-style index): the edit window of the current column, and the active area of the
 * current cell for its style, which the presentation uses to place the in-place editor. The
 * rectangles of check boxes, radio buttons, drop-down buttons and cells are the presentation's. */
#include "grid/data/hooks.h"
#include "grid/data/item_text.h"


namespace {

/* The presentation's bits of the view flags: drawing scaled to another device (the printer), the
   print preview, and the keyboard focus; the current cell has an active area only on the screen
   of a focused grid, never while the grid draws into a metafile (RF_VIEW2_METAFILE). Bit 26 of the
   state word is web-grid mode, a setting of the syntax that changes nothing here. */
constexpr uint32_t kViewScaled = 0x04000000u;
constexpr uint32_t kViewPreview = 0x00001000u;
constexpr uint32_t kViewHasFocus = 0x01000000u;
constexpr uint32_t kDdlbEditable = 0x40000000u;
constexpr uint32_t kDdrfEditable = 0x80000000u;

/* The current column object's edit-style entry; null without a table or an index. */
RF_EDIT_STYLE* styleOf(RF_INSTANCE* g, RF_GOB_COLUMN* part)
{
    return part ? rfEditStyleAt(g, part->edit_style_index) : nullptr;
}

} // namespace

RF_EDIT_STYLE* rfEditStyleAt(RF_INSTANCE* g, int index)
{
    auto* table = static_cast<RF_EDIT_STYLE_TABLE*>(g ? g->edit_styles : nullptr);
    return table && index >= 0 && index < table->count ? &table->entries[index] : nullptr;
}

HWND rfEditWindowOfGrid(RF_INSTANCE* g)
{
    RF_DEFINITION* def = g->definition;
    if (rfIsNestedChild(g) || !def || !rfDataOwner(g)->definition->buffers[RF_PRIMARY].count || def->current_column < 0)
        return nullptr;
    RF_GOB_COLUMN* part = rfColumnPart(rfCurrentColumnObject(g));
    if (!part)
        return nullptr;
    if ((g->state_flags & RF_STATE_QUERY_MODE) && g->query_edit_hwnd)
        return g->query_edit_hwnd;
    RF_EDIT_STYLE* style = styleOf(g, part);
    uint32_t flags = style ? style->flags : part->edit_flags;
    HWND window = style ? style->edit_hwnd : g->edit_hwnd;
    switch (flags & RF_EDIT_KIND_MASK) {
    case RF_EDIT_EDIT:
    case RF_EDIT_EDITMASK: return window;
    case RF_EDIT_DDLB: return flags & kDdlbEditable ? window : nullptr;
    case RF_EDIT_DDRF: return flags & kDdrfEditable ? window : nullptr;
    default: return nullptr;
    }
}

int rfEditStyleDispatch(RF_INSTANCE* g, RECT* rect)
{
    RF_GOB* object = rfCurrentColumnObject(g);
    RF_GOB_COLUMN* part = rfColumnPart(object);
    if ((g->view_flags & (kViewScaled | kViewPreview)) || (g->view_flags2 & RF_VIEW2_METAFILE) ||
        !(g->view_flags & kViewHasFocus) || !part || !rfHasDefinitionItems(g))
        return 0;
    const auto& hooks = rfDataHooks();
    /* in query mode a criteria cell is edited by the query's rules, not by the column's style */
    const bool query = (g->state_flags & RF_STATE_QUERY_MODE) != 0;
    RF_EDIT_STYLE* style = styleOf(g, part);
    uint32_t flags = query && hooks.column_edit_flags ? hooks.column_edit_flags(g, object)
                     : style                          ? style->flags
                                                      : part->edit_flags;
    uint32_t kind = flags & RF_EDIT_KIND_MASK;
    if (kind == RF_EDIT_EDIT && (g->presentation_style == RF_STYLE_GRID || g->presentation_style == RF_STYLE_CROSSTAB))
        return 0;
    int32_t row = g->definition->current_row;
    int32_t font_height = object->font && object->font->height ? rfEvalNumericAttr(g, object->font->height) : 0;
    if (font_height < 0)
        font_height = -font_height;
    bool found = false;
    switch (kind) {
    case RF_EDIT_CHECKBOX: found = hooks.check_box_rect && hooks.check_box_rect(g, object, row, rect); break;
    case RF_EDIT_RADIOBUTTONS: found = hooks.radio_button_rect && hooks.radio_button_rect(g, object, row, rect); break;
    case RF_EDIT_DDLB:
    case RF_EDIT_DDRF:
        found = hooks.dropdown_button_rect && hooks.dropdown_button_rect(g, object, row, rect);
        if (found && font_height && rect->bottom - rect->top < font_height + 2)
            rect->bottom = rect->top + font_height + 2;
        break;
    case RF_EDIT_EDIT:
    case RF_EDIT_EDITMASK: {
        /* a criteria cell that takes no criterion, or the column's focus-rectangle setting, asks
         * for the whole cell */
        const bool whole = (kind == RF_EDIT_EDIT && query && hooks.column_read_only &&
                            hooks.column_read_only(g, object)) ||
                           part->edit.focus_rectangle;
        if (whole && hooks.cell_rect && hooks.cell_rect(g, object, row, rect)) {
            found = true;
            if (font_height && rect->bottom - rect->top < font_height)
                rect->bottom = rect->top + font_height;
        }
        break;
    }
    default: break;
    }
    if (!found)
        return 0;
    InflateRect(rect, 1, 1);
    return 1;
}
