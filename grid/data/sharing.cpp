/* Data sharing: several grids show one owner's rows. The owner holds the buffers; each sharing
 * grid keeps copies of the owner's buffer fields and its own line record in every row (its layout,
 * selection and group data), at the index it got when it started sharing. Row operations run on
 * the owner and then re-point and redisplay the sharing grids; ending the sharing takes a grid's
 * line records out of the rows and renumbers the others. An owner in query mode shows criteria
 * rows: sharing starts, ends and propagates over the data rows behind them.
 * Relies on the row store (line records), the aggregates and groups, and the presentation's rows
 * of the data hook table. */
#include <string.h>
#include <vector>
#include "grid/data/data.h"
#include "grid/data/error_frame.h"
#include "grid/data/hooks.h"
#include "grid/data/item_text.h"
#include "grid/data/routines.h"

namespace {

RF_INSTANCE* ownerOf(RF_INSTANCE* g) { return g->definition ? g->definition->share_owner : nullptr; }

bool inQueryMode(const RF_INSTANCE* g) { return (g->state_flags & RF_STATE_QUERY_MODE) != 0; }

/* The criteria rows of an owner in query mode (its primary rows then) keep line-record arrays of
 * the owner's count, as the data rows do, with an empty place for the grid that came: no sharing
 * grid shows them, and freeing them reads no place past their array. */
bool growCriteriaLines(RF_INSTANCE* owner)
{
    RF_BUFFER& buf = owner->definition->buffers[RF_PRIMARY];
    const uint16_t count = owner->definition->line_record_count;
    for (int32_t r = 0; r < buf.count; ++r) {
        RF_ROW_HEADER* h = buf.rows[r] ? rfRowHeader(buf.rows[r]) : nullptr;
        if (!h || !h->lines)
            continue;
        if (!rfRowLinesGrow(owner, h, count))
            return false;
        h->lines[count - 1] = nullptr;
    }
    return true;
}

/* Gives S its line record in rows [first, end) of the array. */
bool addLineRecords(RF_INSTANCE* owner, RF_INSTANCE* s, RF_ROW** rows, int32_t first, int32_t end)
{
    uint16_t count = owner->definition->line_record_count;
    uint16_t index = s->definition->line_record_index;
    for (int32_t r = first; r < end; ++r) {
        RF_ROW_HEADER* h = rows[r] ? rfRowHeader(rows[r]) : nullptr;
        if (!h)
            continue;
        /* every row's array holds at least the count before this grid came: it grows by one */
        if (!rfRowLinesGrow(owner, h, count))
            return false;
        if (!(h->lines[index] = rfLineRecordNew(s)))
            return false;
    }
    return true;
}

void addAllLineRecords(RF_INSTANCE* owner, RF_INSTANCE* s)
{
    for (RF_BUFFER& buf : owner->definition->buffers)
        addLineRecords(owner, s, buf.rows, 0, buf.count);
}

/* Takes the line record at index out of every row of the buffer, with its nested children; the
 * later ones move down. */
void removeLineRecords(RF_INSTANCE* owner, RF_INSTANCE* s, RF_BUFFER& buf, uint16_t index)
{
    uint16_t count = owner->definition->line_record_count;
    for (int32_t r = 0; r < buf.count; ++r) {
        RF_ROW_HEADER* h = buf.rows[r] ? rfRowHeader(buf.rows[r]) : nullptr;
        if (!h || !h->lines || index >= count)
            continue;
        if (RF_LINE_RECORD* line = h->lines[index]) {
            /* the sharer's nested children of the row go first, as a deleted row's go */
            if (line->nest)
                rfNestLineFree(s, line);
            rfGroupLineFree(s, line);
            qwstg_fee(s->stg, line);
        }
        memmove(h->lines + index, h->lines + index + 1, sizeof(RF_LINE_RECORD*) * (count - index - 1));
        h->lines[count - 1] = nullptr;
    }
}

void redisplay(RF_INSTANCE* s, bool focus, bool keep_focus)
{
    const auto& hooks = rfDataHooks();
    if (hooks.layout_pages)
        hooks.layout_pages(s, 0);
    if (hooks.update_row_positions)
        hooks.update_row_positions(s);
    if (hooks.update_scroll_bars)
        hooks.update_scroll_bars(s);
    if (!keep_focus && hooks.set_focus_cell)
        hooks.set_focus_cell(s, 0, 0, focus ? 1 : 0);
    rfDataObjectsRefresh(s);
    if (s->hwnd)
        SendMessageA(s->hwnd, WM_VSCROLL, SB_TOP, 0);
    if (hooks.screen_invalidate)
        hooks.screen_invalidate(s, nullptr, 1);
}

/* A grid of the family that is the drop-down child of another grid's column: that column shows the
 * child's rows (its display values), so it is painted again on every row. */
void refreshDropDownOwner(RF_INSTANCE* child)
{
    RF_INSTANCE* parent = (child->style_flags & RF_WSF_DROPDOWN_CHILD) ? child->dropdown_owner : nullptr;
    const auto& hooks = rfDataHooks();
    if (!rfIsInstance(parent) || !parent->definition || !hooks.invalidate_object)
        return;
    RF_DEFINITION* pd = parent->definition;
    for (int k = 1; k < pd->column_limit; ++k) {
        RF_GOB* object = pd->columns[k].object;
        RF_GOB_COLUMN* part = rfColumnPart(object);
        RF_EDIT_STYLE* entry = part ? rfEditStyleAt(parent, part->edit_style_index) : nullptr;
        if (entry && entry->dropdown_grid == child)
            hooks.invalidate_object(parent, object, -1);
    }
}

/* Repaints a row (0-based) of a grid's window; nothing for a row not shown (or no window). */
void invalidateRow(RF_INSTANCE* g, int32_t row)
{
    const auto& hooks = rfDataHooks();
    RECT area{};
    if (hooks.row_rect && hooks.screen_invalidate && row >= 0 && hooks.row_rect(g, row, &area))
        hooks.screen_invalidate(g, &area, 1);
}

} // namespace

void rfShareSetBuffers(RF_INSTANCE* s, RF_DEFINITION* owner_def, int focus, int keep_focus)
{
    if (!s || !s->definition || !owner_def || inQueryMode(s))
        return;
    RF_DEFINITION* def = s->definition;
    for (int b = 0; b < RF_BUFFER_COUNT; ++b)
        def->buffers[b] = owner_def->buffers[b];
    def->current_row = -1;
    def->current_column = -1;
    rfAggrRecalcTable(s);
    rfRegroup(s);
    if (rfIsNestedChild(s))
        return;
    redisplay(s, focus && owner_def->buffers[RF_PRIMARY].count > 0, keep_focus);
}

void rfShareRowsChanged(RF_INSTANCE* owner, int focus)
{
    /* the criteria rows an owner shows in query mode are its own */
    if (!owner || !owner->definition || !owner->definition->share_list || inQueryMode(owner))
        return;
    shlist* list = owner->definition->share_list;
    for (auto* s = static_cast<RF_INSTANCE*>(shlist_get_first(list)); s; s = static_cast<RF_INSTANCE*>(shlist_get_next(list))) {
        /* rows appended since: their line records for this grid */
        for (RF_BUFFER& buf : owner->definition->buffers)
            for (int32_t r = 0; r < buf.count; ++r) {
                RF_ROW_HEADER* h = rfRowHeader(buf.rows[r]);
                uint16_t index = s->definition->line_record_index;
                if (h && h->lines && !h->lines[index])
                    h->lines[index] = rfLineRecordNew(s);
            }
        rfShareSetBuffers(s, owner->definition, focus, 1);
        const auto& hooks = rfDataHooks();
        if (hooks.set_focus_cell && owner->definition->buffers[RF_PRIMARY].count > 0)
            hooks.set_focus_cell(s, 0, 0, focus);
    }
}

void rfShareItemChanged(RF_INSTANCE* owner, RF_INSTANCE* source, int32_t row, int column)
{
    if (!owner || !owner->definition)
        return;
    /* taken first: a reload or a recompute may walk the same list */
    std::vector<RF_INSTANCE*> family{owner};
    if (shlist* list = owner->definition->share_list)
        for (auto* s = static_cast<RF_INSTANCE*>(shlist_get_first(list)); s;
             s = static_cast<RF_INSTANCE*>(shlist_get_next(list)))
            family.push_back(s);
    const auto& hooks = rfDataHooks();
    for (RF_INSTANCE* g : family) {
        if (g == source || !rfIsInstance(g) || !g->definition || column < 1 || column >= g->definition->column_limit)
            continue;
        RF_DEFINITION* def = g->definition;
        refreshDropDownOwner(g);
        RF_GOB* object = def->columns[column].object;
        RF_GOB_COLUMN* current = rfColumnPart(rfCurrentColumnObject(g));
        if (current && current->column == column && def->current_row == row) {
            rfReloadEditText(g);
            g->state_flags &= ~RF_STATE_EDIT_CHANGED;
        }
        /* a drop-down column: its list follows the new value on the current cell */
        RF_GOB_COLUMN* part = rfColumnPart(object);
        RF_EDIT_STYLE* entry = part ? rfEditStyleAt(g, part->edit_style_index) : nullptr;
        const uint32_t kind = entry ? entry->flags & RF_EDIT_KIND_MASK : 0;
        if ((kind == RF_EDIT_DDLB || kind == RF_EDIT_DDRF) && hooks.dropdown_item_changed)
            hooks.dropdown_item_changed(g, object, row);
        if (!rfIsInstance(g))
            continue;
        rfAfterItemChange(g, row, column);
        rfInvalidateColumnObjects(g, column, row);
        /* the suppression of repeated values may change on this row and the next */
        if (g->sparse_count > 0) {
            invalidateRow(g, row);
            invalidateRow(g, row + 1);
        }
        /* a column that sizes its height to its text: the rows' heights and places again */
        if (object && g->detail_band && object->band == g->detail_band && (object->flags & RF_GOBF_HEIGHT_AUTOSIZE)) {
            if (hooks.layout_pages)
                hooks.layout_pages(g, 0);
            invalidateRow(g, row);
            if (hooks.update_row_positions)
                hooks.update_row_positions(g);
        }
    }
}

int rfShareAcceptTextAll(RF_INSTANCE* owner)
{
    if (!owner || !owner->definition || !owner->definition->share_list)
        return 1;
    /* taken first: an accept tells the sharing grids of its item, which walks the same list */
    std::vector<RF_INSTANCE*> sharing;
    shlist* list = owner->definition->share_list;
    for (auto* s = static_cast<RF_INSTANCE*>(shlist_get_first(list)); s;
         s = static_cast<RF_INSTANCE*>(shlist_get_next(list)))
        sharing.push_back(s);
    const auto& hooks = rfDataHooks();
    for (RF_INSTANCE* s : sharing) {
        if (!rfIsInstance(s) || !s->definition)
            continue;
        if (rfAcceptTextCore(s, 0, 0) < 0)
            return 0;
        if (s->hwnd && hooks.screen_update)
            hooks.screen_update(s);
    }
    return 1;
}

void rfShareDetach(RF_INSTANCE* owner, RF_INSTANCE* g, int free_lines)
{
    RF_DEFINITION* odef = owner ? owner->definition : nullptr;
    if (!odef || !odef->share_list)
        return;
    if (g == owner) {
        while (odef->share_list)
            rfShareDetach(owner, static_cast<RF_INSTANCE*>(shlist_get_first(odef->share_list)), free_lines);
        return;
    }
    bool found = false;
    for (void* e = shlist_get_first(odef->share_list); e; e = shlist_get_next(odef->share_list))
        if (e == g) {
            shlist_remove(odef->share_list);
            found = true;
            break;
        }
    if (!found)
        return;
    uint16_t index = g->definition->line_record_index;
    if (inQueryMode(owner)) /* the criteria rows shown lose the grid's place too */
        removeLineRecords(owner, g, odef->buffers[RF_PRIMARY], index);
    RF_QUERY_ASIDE aside(owner); /* the data rows behind them */
    /* the grid goes away with empty buffers */
    RF_BUFFER saved[RF_BUFFER_COUNT]{};
    for (int b = 0; b < RF_BUFFER_COUNT; ++b) {
        saved[b] = odef->buffers[b];
        odef->buffers[b] = RF_BUFFER{};
    }
    if (rfIsInstance(g))
        rfShareSetBuffers(g, odef, 1, 0);
    for (int b = 0; b < RF_BUFFER_COUNT; ++b)
        odef->buffers[b] = saved[b];
    for (RF_BUFFER& buf : odef->buffers)
        removeLineRecords(owner, g, buf, index);
    g->definition->line_record_index = 0;
    g->definition->share_owner = nullptr;
    rfDirectRoadsClose(g->definition);
    rfDirectRoadsClose(odef);
    odef->line_record_count = static_cast<uint16_t>(shlist_get_count(odef->share_list) + 1);
    uint16_t next = 1;
    for (void* e = shlist_get_first(odef->share_list); e; e = shlist_get_next(odef->share_list))
        static_cast<RF_INSTANCE*>(e)->definition->line_record_index = next++;
    if (odef->line_record_count == 1)
        rfShareListDelete(odef);
    owner->state_flags |= RF_STATE_AGGR_DIRTY;
}

long rfShareDataOffWorker(RF_INSTANCE* g)
{
    if (!g || !g->definition)
        return RF_E_NO_GRID;
    if (g->definition->share_list)
        rfShareDetach(g, g, 1);
    if (RF_INSTANCE* owner = ownerOf(g))
        rfShareDetach(owner, g, 1);
    return RF_OK;
}

long rfShareDataWorker(RF_INSTANCE* owner, RF_INSTANCE* s)
{
    if (!rfIsInstance(owner) || !rfIsInstance(s) || !owner->definition || !s->definition || owner == s)
        return RF_E_NO_GRID;
    for (RF_INSTANCE* o = owner;; o = ownerOf(o)) {
        if (rfIsNestedChild(o) || o == s)
            return RF_E_NO_GRID;
        if (!ownerOf(o)) {
            owner = o;
            break;
        }
    }
    if (rfIsNestedChild(s) || !rfColumnsCompatible(owner->definition, s->definition))
        return RF_E_NO_GRID;
    if (ownerOf(s) == owner)
        return RF_OK;
    if (ownerOf(s) || s->definition->share_list)
        rfShareDataOffWorker(s);
    RF_DEFINITION* sdef = s->definition;
    RF_DEFINITION* odef = owner->definition;
    /* a sharing grid shows the owner's rows, never criteria: it leaves query mode (its own data rows
     * come back, to be discarded below) and forgets its criteria */
    const RF_MODEL_HOOKS& model = rfModelHooks();
    if (inQueryMode(s) && model.query_mode) {
        model.query_mode(s, 0, 0);
        if (!rfIsInstance(s) || inQueryMode(s))
            return RF_E_NO_GRID;
    }
    if (sdef->buffers[RF_PRIMARY].count || sdef->buffers[RF_FILTER].count || sdef->buffers[RF_DELETE].count)
        rfResetData(s);
    if (sdef->query_record && model.query_clear)
        model.query_clear(s);
    /* the grid's own (empty) arrays give way to the owner's; the owner's rows are written through
     * the setters' frame while they are shared (no quiet case reads their hot records), and the
     * sharing grids' copies of its buffers would not follow a move of its arrays of them */
    for (RF_BUFFER& buf : sdef->buffers) {
        qwstg_fee(s->stg, buf.rows);
        rfHotRowsFree(s, buf);
        buf = RF_BUFFER{};
    }
    for (RF_BUFFER& buf : odef->buffers)
        rfHotRowsFree(owner, buf);
    sdef->storage_mode = odef->storage_mode;
    sdef->share_owner = owner;
    rfDirectRoadsClose(sdef);
    rfShareListAdd(odef, s);
    if (!odef->line_record_count)
        odef->line_record_count = 1;
    sdef->line_record_index = odef->line_record_count++;
    if (inQueryMode(owner))
        growCriteriaLines(owner);
    {
        RF_QUERY_ASIDE aside(owner); /* the data rows behind the criteria rows an owner shows */
        addAllLineRecords(owner, s);
        rfShareSetBuffers(s, odef, 1, 0);
    }
    /* the sharing grid's drop-down children retrieve through the owner's transaction now */
    if (rfModelHooks().share_parent_transaction && rfIsInstance(s))
        rfModelHooks().share_parent_transaction(s, nullptr);
    return RF_OK;
}

QW_EXTERN_C_BEGIN
long QWAPI rfShareData(HWND owner, HWND sharing)
{
    RF_INSTANCE* o = rfInstanceFromWindow(owner);
    RF_INSTANCE* s = rfInstanceFromWindow(sharing);
    if (!o || !s)
        return RF_E_NO_GRID;
    if (rfRowsChangeRefusedAtEntry(o) || rfRowsChangeRefusedAtEntry(s))
        return -1;
    return qw::grid::data::atEntryEdge(o, RF_E_NO_GRID, [&]() -> long { return rfShareDataWorker(o, s); });
}

long QWAPI rfShareDataOff(HWND window)
{
    RF_INSTANCE* g = rfInstanceFromWindow(window);
    if (!g)
        return RF_E_NO_GRID;
    if (rfRowsChangeRefusedAtEntry(g))
        return -1;
    return qw::grid::data::atEntryEdge(g, RF_E_NO_GRID, [&]() -> long { return rfShareDataOffWorker(g); });
}
QW_EXTERN_C_END

namespace qw::grid::data {

long rw_share_data(RF_INSTANCE* g, RoutineCall& c)
{
    RF_INSTANCE* other = rfScriptGetGrid(c.s, reinterpret_cast<OB_RTINST*>(c.arg[0]));
    return other ? rfShareDataWorker(g, other) : RF_E_NO_GRID;
}
long rw_share_data_off(RF_INSTANCE* g, RoutineCall&) { return rfShareDataOffWorker(g); }

} // namespace qw::grid::data
