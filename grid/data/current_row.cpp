/* The current row and column and row selection: reading them, moving the current row with the
 * row-changing and row-change notifications around the move, and the selected bit of each row's
 * line record. Rows are 0-based in the definition and 1-based in every answer. */
#include <vector>

#include "grid/data/error_frame.h"
#include "grid/data/hooks.h"

using namespace qw::grid::data;

namespace {

/* The tab marker of a placeholder in the list of focusable objects. */
constexpr int16_t kPlaceholderTab = 0x7FFE;

RF_GOB_COLUMN* columnPart(RF_GOB* object) { return object ? static_cast<RF_GOB_COLUMN*>(object->part) : nullptr; }

RF_GOB_COLUMN* currentPart(RF_INSTANCE* inst)
{
    RF_DEFINITION* def = inst->definition;
    if (def->current_column < 0 || !def->tab_columns || def->current_column >= def->tab_column_count)
        return nullptr;
    return columnPart(def->tab_columns[def->current_column]);
}

RF_BUFFER& primary(RF_INSTANCE* inst) { return rfDataOwner(inst)->definition->buffers[RF_PRIMARY]; }

/* The line record of a row that belongs to this grid. */
RF_LINE_RECORD* ownLine(RF_INSTANCE* inst, RF_ROW* row)
{
    RF_ROW_HEADER* h = rfRowHeader(row);
    uint16_t index = inst->definition->line_record_index;
    return h->lines ? h->lines[index] : nullptr;
}

bool isSelected(RF_INSTANCE* inst, RF_ROW* row)
{
    RF_LINE_RECORD* line = ownLine(inst, row);
    return line && (line->flags & RF_LINEF_SELECTED);
}

void invalidateRow(RF_INSTANCE* inst, int32_t row)
{
    const auto& hooks = rfDataHooks();
    RECT rect;
    if (hooks.row_rect && hooks.screen_invalidate && hooks.row_rect(inst, row, &rect)) {
        rect.top = rect.top > 0 ? rect.top - 1 : 0;
        hooks.screen_invalidate(inst, &rect, 1);
    }
}

/* ---- objects that depend on the current row: an expression of theirs calls currentRow(), itself or
 * through computed fields that do. They are found when the row moves, so that a Modify that
 * changes an expression or adds an object needs no list kept up to date. */

/* What is known of each object of the grid's object list during one search: each is looked at
 * once, and a computed field met again while it is being looked at (a cycle) counts as not
 * depending. */
enum class Dependence : uint8_t { Unknown, Searching, Depends, Independent };

struct DependencySearch {
    RF_INSTANCE* inst;
    std::vector<Dependence>* known;
};

bool dependsOnCurrentRow(DependencySearch& search, int32_t index);

int32_t computeNamed(RF_INSTANCE* inst, const char* name)
{
    for (int32_t i = 0; name && i < inst->object_count; i++) {
        RF_GOB* o = inst->object_order[i];
        if (o && o->kind == RF_KIND_COMPUTE && o->name && lstrcmpiA(o->name, name) == 0)
            return i;
    }
    return -1;
}

int usesCurrentRow(void* arg, const RF_EXPR_NODE* node)
{
    auto* search = static_cast<DependencySearch*>(arg);
    if (node->code == RF_FN_CURRENTROW)
        return 1;
    if (node->code < RF_COMPUTE_NUMBER || node->code > RF_COMPUTE_TIME)
        return 0;
    const int32_t compute = computeNamed(search->inst, reinterpret_cast<const RF_EXPR_COMPREF*>(node)->name);
    return compute >= 0 && dependsOnCurrentRow(*search, compute);
}

struct RootSearch {
    DependencySearch* search;
    bool found;
};

void searchRoot(void* arg, RF_EXPR_NODE* root)
{
    auto* r = static_cast<RootSearch*>(arg);
    r->found = r->found || rfExprAnyNode(root, usesCurrentRow, r->search);
}

bool dependsOnCurrentRow(DependencySearch& search, int32_t index)
{
    Dependence& known = (*search.known)[static_cast<size_t>(index)];
    if (known != Dependence::Unknown)
        return known == Dependence::Depends;
    known = Dependence::Searching;
    RF_GOB* object = search.inst->object_order[index];
    RootSearch r{&search, false};
    if (object) {
        rfObjectEachRoot(object, searchRoot, &r);
        if (!r.found && object->kind == RF_KIND_COMPUTE && object->part)
            searchRoot(&r, static_cast<RF_GOB_COMPUTE*>(object->part)->expression);
    }
    (*search.known)[static_cast<size_t>(index)] = r.found ? Dependence::Depends : Dependence::Independent;
    return r.found;
}

/* Repaints the objects that depend on the current row. One in the detail band may look different
 * on every row (currentRow() alone shows the same number on each), so it is repainted on each
 * row of the page; any other once. */
void repaintCurrentRowDependents(RF_INSTANCE* inst)
{
    const auto& hooks = rfDataHooks();
    if (!inst->hwnd || !hooks.invalidate_object || !inst->object_order)
        return;
    RF_DEFINITION* def = inst->definition;
    const int32_t count = primary(inst).count;
    const int32_t first = def->first_visible_row < 0 ? 0 : def->first_visible_row;
    const int32_t last = def->last_visible_row < count ? def->last_visible_row : count - 1;
    std::vector<Dependence> known(static_cast<size_t>(inst->object_count), Dependence::Unknown);
    DependencySearch search{inst, &known};
    for (int32_t i = 0; i < inst->object_count; i++) {
        RF_GOB* object = inst->object_order[i];
        if (!object || !dependsOnCurrentRow(search, i))
            continue;
        if (object->band != inst->detail_band)
            hooks.invalidate_object(inst, object, def->current_row);
        else
            for (int32_t row = first; row <= last; row++)
                hooks.invalidate_object(inst, object, row);
    }
}

/* The engine's pointer bitmap resource, whose white ground takes the grid's background. */
constexpr int kBuiltInPointerBitmap = 10;
constexpr COLORREF kPointerGround = RGB(255, 255, 255);

HMODULE engineModule()
{
    HMODULE module = nullptr;
    GetModuleHandleExA(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                       reinterpret_cast<LPCSTR>(&engineModule), &module);
    return module;
}

} // namespace

void rfDrawRowFocusIndicator(RF_INSTANCE* inst, int32_t row)
{
    const auto& hooks = rfDataHooks();
    RECT r;
    if (!hooks.row_rect || !hooks.screen_invalidate || !hooks.row_rect(inst, row, &r))
        return; /* the row is not shown */
    if (inst->row_indicator_mode == RF_ROW_INDICATOR_RECTANGLE) {
        const RECT strips[] = {{r.left, r.top, r.right, r.top + 1},
                               {r.left, r.bottom - 1, r.right, r.bottom},
                               {r.left, r.top, r.left + 1, r.bottom},
                               {r.right - 1, r.top, r.right, r.bottom}};
        for (const RECT& strip : strips)
            hooks.screen_invalidate(inst, &strip, 1);
        return;
    }
    int x = static_cast<int16_t>(LOWORD(inst->row_indicator_offset));
    int y = static_cast<int16_t>(HIWORD(inst->row_indicator_offset));
    RECT area;
    area.left = r.left + x - inst->hscroll_x;
    area.top = r.top + y;
    area.right = area.left + inst->row_indicator_width;
    area.bottom = area.top + inst->row_indicator_height;
    hooks.screen_invalidate(inst, &area, 1);
}

int rfLoadRowPointerBitmap(RF_INSTANCE* inst, uint32_t position, uintptr_t kind)
{
    if (rfIsNestedChild(inst))
        return RF_E_NO_GRID;
    if (inst->row_indicator_mode == RF_ROW_INDICATOR_BUILT_IN && inst->row_indicator_bitmap)
        DeleteObject(inst->row_indicator_bitmap);
    inst->row_indicator_bitmap = nullptr;
    inst->row_indicator_width = inst->row_indicator_height = 0;
    /* a host's bitmap handle is kept whole; its kind is marked apart from the three named ones */
    inst->row_indicator_mode = kind <= static_cast<uintptr_t>(RF_ROW_INDICATOR_BUILT_IN) ? static_cast<int16_t>(kind) : static_cast<int16_t>(RF_ROW_INDICATOR_HOST_BITMAP);
    inst->row_indicator_offset = position == 0xFFFFFFFFu ? 0 : position;
    if (kind == static_cast<uintptr_t>(RF_ROW_INDICATOR_BUILT_IN)) {
        inst->row_indicator_bitmap = LoadBitmapA(engineModule(), MAKEINTRESOURCEA(kBuiltInPointerBitmap));
        /* the pointer stands on the grid's own background: its white ground takes that colour */
        if (inst->row_indicator_bitmap && rfDataHooks().resolve_color) {
            const COLORREF ground = kPointerGround;
            const COLORREF colour = rfDataHooks().resolve_color(inst->background_color);
            shBitmapColorMap(nullptr, nullptr, inst->row_indicator_bitmap, &ground, &colour, 1);
        }
    }
    else if (inst->row_indicator_mode == RF_ROW_INDICATOR_HOST_BITMAP)
        inst->row_indicator_bitmap = reinterpret_cast<HBITMAP>(kind);
    BITMAP info;
    if (inst->row_indicator_bitmap && GetObjectA(inst->row_indicator_bitmap, sizeof info, &info)) {
        inst->row_indicator_width = static_cast<int16_t>(info.bmWidth);
        inst->row_indicator_height = static_cast<int16_t>(info.bmHeight);
    }
    if (rfDataHooks().screen_invalidate)
        rfDataHooks().screen_invalidate(inst, nullptr, 1);
    return 1;
}

void rfSetCurrentRow(RF_INSTANCE* inst, int32_t next, int32_t old, int notify)
{
    if (rfIsNestedChild(inst) && !(inst->state_flags & RF_STATE_QUERY_ROWS))
        return;
    RF_DEFINITION* def = inst->definition;
    if (inst->style_flags & RF_WSF_SHOWS_CURRENT_SELECTED) {
        rfSelectRowWorker(inst, old + 1, 0, 0);
        rfSelectRowWorker(inst, next + 1, 1, 0);
    }
    if (inst->row_indicator_mode)
        rfDrawRowFocusIndicator(inst, old);
    /* the dependent objects where they were (old row current), then where they come to be */
    def->current_row = old;
    repaintCurrentRowDependents(inst);
    def->current_row = next;
    if (inst->row_indicator_mode)
        rfDrawRowFocusIndicator(inst, next);
    repaintCurrentRowDependents(inst);
    if ((inst->event_mask[1] & 0x80000000u) && notify && !(inst->view_flags2 & RF_VIEW2_ROW_CHANGE_GUARD)) {
        inst->view_flags2 |= RF_VIEW2_ROW_CHANGE_GUARD;
        inst->event_args[0] = primary(inst).rows ? static_cast<uint32_t>(def->current_row + 1) : 0;
        HWND window = inst->hwnd;
        rfNotifyAfterEvent(inst, RFN_ROWCHANGE);
        if (!rfGridAlive(inst, window))
            return; /* destroyed by the host, with no frame armed */
        inst->view_flags2 &= ~RF_VIEW2_ROW_CHANGE_GUARD;
    }
    if ((inst->style_flags & RF_WSF_SHOWS_CURRENT_SELECTED) && rfDataHooks().screen_update)
        rfDataHooks().screen_update(inst);
}

int rfSetCurrentRowColWorker(RF_INSTANCE* inst, int32_t row, int column)
{
    RF_DEFINITION* def = inst->definition;
    if (rfIsNestedChild(inst) || inst->presentation_style == RF_STYLE_CROSSTAB)
        return RF_E_NO_CURRENT;
    if (row < 1 || row > primary(inst).count)
        return RF_E_ROW;
    if (inst->presentation_style == RF_STYLE_RICHTEXT) {
        if (column < 0 || column >= def->column_limit)
            return RF_E_COLUMN;
        WPARAM wanted = column ? static_cast<WPARAM>(column) : static_cast<WPARAM>(-(def->column_limit - 1));
        return SendMessageA(inst->hwnd, 0xC32, wanted, row) < 0 ? RF_E_COLUMN : RF_OK;
    }
    RF_GOB_COLUMN* first = def->tab_columns && def->tab_column_count ? columnPart(def->tab_columns[0]) : nullptr;
    if (!first || first->tab_sequence == kPlaceholderTab || column == 0) {
        return static_cast<int>(withErrorFrame(inst, [&]() -> long {
            if (row - 1 != def->current_row && rfNotifyCellChanging(inst, def->current_row, row - 1))
                rfSetCurrentRow(inst, row - 1, def->current_row, 1);
            return RF_OK;
        }));
    }
    if (column < 1 || column >= def->column_limit)
        return RF_E_COLUMN;
    int per_line = inst->rows_per_detail > 1 ? inst->rows_per_detail : 1;
    int found = -1;
    for (int i = 0; i < def->tab_column_count && found < 0; ++i) {
        RF_GOB_COLUMN* part = columnPart(def->tab_columns[i]);
        if (part && part->column == column && (per_line == 1 || part->row_in_detail == (row - 1) % per_line))
            found = i;
    }
    if (found < 0 || columnPart(def->tab_columns[found])->tab_sequence == kPlaceholderTab)
        return RF_E_COLUMN;
    return static_cast<int>(withErrorFrame(inst, [&]() -> long {
        int32_t line_row = (row - 1) / per_line * per_line;
        if (line_row != def->current_row && rfNotifyCellChanging(inst, def->current_row, line_row))
            rfSetCurrentRow(inst, line_row, def->current_row, 1);
        /* in a window the focus cell moves from the column that is current now, whose edit
         * window leaves the screen (or stays for the new column when they share it); a grid
         * without one, or one whose host is told of its cells, takes the column here */
        const auto& set_focus_cell = rfDataHooks().set_focus_cell;
        if (!set_focus_cell || !inst->hwnd || inst->notify_func)
            def->current_column = static_cast<int16_t>(found);
        if (set_focus_cell)
            set_focus_cell(inst, line_row, found, 1);
        if (rfDataHooks().screen_update)
            rfDataHooks().screen_update(inst);
        return RF_OK;
    }));
}

int rfGetCurrentRowColWorker(RF_INSTANCE* inst, long* row, long* column)
{
    RF_DEFINITION* def = inst->definition;
    if (rfIsNestedChild(inst) || primary(inst).count == 0 || def->tab_column_count <= 0)
        return RF_E_NO_CURRENT;
    RF_GOB_COLUMN* part = currentPart(inst);
    *row = def->current_row + (part ? part->row_in_detail : 0) + 1;
    *column = part ? part->column : 0;
    return RF_OK;
}

int32_t rfOpGetRow(RF_INSTANCE* inst)
{
    if (!inst || rfIsNestedChild(inst) || primary(inst).count == 0)
        return 0;
    RF_GOB_COLUMN* part = inst->rows_per_detail > 1 ? currentPart(inst) : nullptr;
    return inst->definition->current_row + (part ? part->row_in_detail : 0) + 1;
}

intptr_t rfOpGetColumn(RF_INSTANCE* inst, int kind)
{
    if (!inst || rfIsNestedChild(inst) || primary(inst).count == 0)
        return 0;
    RF_GOB_COLUMN* part = currentPart(inst);
    if (!part)
        return 0;
    if (kind == 0)
        return part->column;
    RF_GOB* object = inst->definition->tab_columns[inst->definition->current_column];
    const char* name = object->name;
    if (!name && part->column >= 1 && part->column < inst->definition->column_limit)
        name = inst->definition->columns[part->column].name;
    return reinterpret_cast<intptr_t>(name);
}

/* ---- selection */

int rfSelectRowWorker(RF_INSTANCE* inst, int32_t row, int select, int repaint)
{
    if (!inst)
        return 0;
    if (inst->presentation_style == RF_STYLE_RICHTEXT || rfIsNestedChild(inst))
        return RF_E_NO_GRID;
    RF_BUFFER& rows = primary(inst);
    if (row > rows.count)
        return RF_E_ROW;
    int32_t first = row > 0 ? row - 1 : 0;
    int32_t last = row > 0 ? row - 1 : rows.count - 1;
    if (select)
        rfDataOwner(inst)->definition->retrieve_flags |= RF_RETRIEVE_SELECTED;
    RF_DEFINITION* def = inst->definition;
    for (int32_t r = first; r <= last; ++r) {
        RF_LINE_RECORD* line = ownLine(inst, rows.rows[r]);
        if (!line || isSelected(inst, rows.rows[r]) == (select != 0))
            continue;
        line->flags = static_cast<uint16_t>(select ? line->flags | RF_LINEF_SELECTED : line->flags & ~RF_LINEF_SELECTED);
        if (r >= def->first_visible_row && r <= def->last_visible_row)
            invalidateRow(inst, r);
    }
    if (repaint && !(inst->view_flags2 & RF_VIEW2_ROW_CHANGE_GUARD) && rfDataHooks().screen_update)
        rfDataHooks().screen_update(inst);
    return RF_OK;
}

int rfOpIsSelected(RF_INSTANCE* inst, int32_t row)
{
    if (!inst || rfIsNestedChild(inst))
        return 0;
    RF_BUFFER& rows = primary(inst);
    if (row < 1 || row > rows.count)
        return -1;
    return isSelected(inst, rows.rows[row - 1]) ? 1 : 0;
}

int32_t rfOpGetSelectedRow(RF_INSTANCE* inst, int32_t row)
{
    if (!inst || rfIsNestedChild(inst))
        return 0;
    RF_BUFFER& rows = primary(inst);
    if (row < 0)
        row = 0;
    for (int32_t r = row; r < rows.count; ++r)
        if (isSelected(inst, rows.rows[r]))
            return r + 1;
    return 0;
}
