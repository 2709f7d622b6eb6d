/* The filter: setting the filter expression (from a text or the filter dialog) and
 * applying it, which brings the filtered rows back when the filter changed and moves every primary
 * row whose filter value is not true into the filter buffer, then resorts, lays out, recomputes
 * the all-rows aggregates and tells the grids that share the data.
 * Relies on the expression compiler of the model, the boolean evaluator and the presentation's
 * rows of the data hook table. */
#include <string.h>
#include <algorithm>
#include <vector>
#include "grid/data/error_frame.h"
#include "grid/data/data.h"
#include "grid/data/hooks.h"

namespace {

/* The filter buffer grows by a tenth, at least this many slots. */
constexpr int32_t kFilterGrowthMin = 100;

bool growRows(RF_INSTANCE* inst, RF_BUFFER& buf, int32_t capacity)
{
    if (capacity <= buf.capacity)
        return true;
    auto* rows = static_cast<RF_ROW**>(
        qwstg_realc(inst->stg, buf.rows, sizeof(RF_ROW*) * static_cast<size_t>(capacity), inst->stg_pool));
    if (!rows)
        return false;
    memset(rows + buf.capacity, 0, sizeof(RF_ROW*) * static_cast<size_t>(capacity - buf.capacity));
    buf.rows = rows;
    buf.capacity = capacity;
    return true;
}

void countChange(RF_ROW* row)
{
    if (RF_ROW_HEADER* h = rfRowHeader(row))
        h->change_count()++;
}

/* Every filtered row, in filter-buffer order, goes back behind the primary rows. */
bool bringBack(RF_INSTANCE* inst)
{
    RF_DEFINITION* def = inst->definition;
    RF_BUFFER& primary = def->buffers[RF_PRIMARY];
    RF_BUFFER& filtered = def->buffers[RF_FILTER];
    if (!growRows(inst, primary, primary.count + filtered.count))
        return false;
    rfHotRowsCut(filtered, 0);
    for (int32_t r = 0; r < filtered.count; ++r) {
        countChange(filtered.rows[r]);
        primary.rows[primary.count++] = filtered.rows[r];
        filtered.rows[r] = nullptr;
    }
    filtered.count = 0;
    return true;
}

/* A filter "column <comparison> number" (or the number first) over a column of the row itself,
 * with rows kept in memory: each row is judged from its item, as the evaluator judges it (the
 * item's value as a number; a null item or a null number is not true), with no call that could run
 * the application's code. */
class DirectCompare {
public:
    DirectCompare(const RF_EVAL_CONTEXT& c, const RF_EXPR_NODE* n)
    {
        const RF_DEFINITION* source = c.source;
        if (!n || !source || source != c.grid->definition || source->storage_mode == RF_STORAGE_DISK)
            return;
        if (n->code == RF_ROOT_BOOLEAN)
            n = reinterpret_cast<const RF_EXPR_ROOT_BOOL*>(n)->expr;
        if (!n || n->code > RF_OP_GE)
            return;
        const RF_EXPR_NODE* column = reinterpret_cast<const RF_EXPR_BINARY*>(n)->left;
        const RF_EXPR_NODE* constant = reinterpret_cast<const RF_EXPR_BINARY*>(n)->right;
        if (column && column->code == RF_CONST_NUMBER) {
            std::swap(column, constant);
            column_left_ = false;
        }
        if (!column || !constant || column->code != RF_COL_NUMBER || constant->code != RF_CONST_NUMBER)
            return;
        auto* ref = reinterpret_cast<const RF_EXPR_COLREF*>(column);
        if (ref->row_offset != 0 || ref->original || ref->column < 1 || ref->column >= source->column_limit)
            return;
        op_ = n->code;
        column_ = ref->column;
        coltype_ = source->columns[ref->column].coltype;
        constant_ = reinterpret_cast<const RF_EXPR_NUMBER*>(constant)->value;
        on_ = true;
    }
    bool on() const { return on_; }
    bool keeps(const RF_ROW* row) const
    {
        const double value = rfItemValueToNumber(reinterpret_cast<const void*>(row->items[column_]), coltype_);
        return column_left_ ? rfCompareNumbers(op_, value, constant_) : rfCompareNumbers(op_, constant_, value);
    }

private:
    bool on_ = false;
    bool column_left_ = true;
    unsigned op_ = 0;
    int column_ = 0;
    int coltype_ = 0;
    double constant_ = 0;
};

/* One pass from the last row to the first: a row whose value is not true goes to the filter
 * buffer (so the buffer holds the rows in reverse order of their positions); the kept rows close
 * up in their order. The filter may call the application's script functions, which may act on this
 * very grid: its rows are judged first and moved afterwards, by identity; when a call changed the
 * primary rows, the rows not judged yet stay, and when the grid went, nothing more is touched
 * (false). */
bool moveOut(RF_INSTANCE* inst)
{
    RF_DEFINITION* def = inst->definition;
    HWND window = inst->hwnd;
    void* saved = inst->error_frame;
    RF_EVAL_CONTEXT c = rfEvalContext(inst, 0);
    /* the rows judged out with the places they were judged at, the last place first */
    struct Judged {
        int32_t at;
        RF_ROW* row;
    };
    std::vector<Judged> out;
    out.reserve(static_cast<size_t>(def->buffers[RF_PRIMARY].count));
    const int32_t count = def->buffers[RF_PRIMARY].count;
    const DirectCompare direct(c, def->filter);
    if (direct.on()) {
        RF_ROW** rows = def->buffers[RF_PRIMARY].rows;
        for (int32_t r = count - 1; r >= 0; --r) {
            if (r >= kRowPassPrefetchDistance)
                rfRowPrefetch(rows[r - kRowPassPrefetchDistance]);
            if (!direct.keeps(rows[r]))
                out.push_back({r, rows[r]});
        }
    }
    /* nothing runs between the rows but the filter, which says when it called a script */
    RF_COMPUTE_FOUND found;
    c.found = &found;
    for (int32_t r = direct.on() ? -1 : count - 1; r >= 0; --r) {
        c.row = r;
        if (r >= kRowPassPrefetchDistance)
            rfRowPrefetch(def->buffers[RF_PRIMARY].rows[r - kRowPassPrefetchDistance]);
        RF_ROW* row = def->buffers[RF_PRIMARY].rows[r];
        const bool keep = rfExprEvalBool(def->filter, &c) == 1;
        rfGridAliveOrJump(inst, window, saved, -1);
        if (!rfGridAlive(inst, window))
            return false;
        const RF_BUFFER& now = def->buffers[RF_PRIMARY];
        if (now.count != count || now.rows[r] != row)
            break;
        if (!keep)
            out.push_back({r, row});
    }
    RF_BUFFER& primary = def->buffers[RF_PRIMARY];
    RF_BUFFER& filtered = def->buffers[RF_FILTER];
    /* Where every row judged out is still at its place (no call moved one, the case of every
     * filter that calls no script), the rows to move are those places; else they are found by
     * identity, wherever they went. The same rows either way. */
    bool in_place = primary.count == count;
    for (size_t i = 0; in_place && i < out.size(); ++i)
        in_place = primary.rows[out[i].at] == out[i].row;
    std::vector<RF_ROW*> moved;
    if (!in_place) {
        moved.reserve(out.size());
        for (const Judged& j : out)
            moved.push_back(j.row);
        std::sort(moved.begin(), moved.end());
    }
    size_t next = 0; /* in place: the next of out, whose place is the highest below the walk's */
    int32_t kept_from = primary.count; /* the kept rows gather at the end, [kept_from, count) */
    rfHotRowsCut(primary, 0);
    rfHotRowsCut(filtered, filtered.count);
    for (int32_t r = primary.count - 1; r >= 0; --r) {
        if (r >= kRowPassPrefetchDistance)
            rfRowPrefetch(primary.rows[r - kRowPassPrefetchDistance]);
        RF_ROW* row = primary.rows[r];
        const bool goes = in_place ? next < out.size() && out[next].at == r
                                   : std::binary_search(moved.begin(), moved.end(), row);
        if (in_place && goes)
            ++next;
        if (!goes) {
            primary.rows[--kept_from] = row;
            continue;
        }
        if (filtered.count >= filtered.capacity) {
            int32_t growth = filtered.capacity / 10 > kFilterGrowthMin ? filtered.capacity / 10 : kFilterGrowthMin;
            if (!growRows(inst, filtered, filtered.capacity + growth)) {
                primary.rows[--kept_from] = row; /* no room: the row stays */
                continue;
            }
        }
        countChange(row);
        filtered.rows[filtered.count++] = row;
    }
    int32_t kept = primary.count - kept_from;
    memmove(primary.rows, primary.rows + kept_from, sizeof(RF_ROW*) * static_cast<size_t>(kept));
    memset(primary.rows + kept, 0, sizeof(RF_ROW*) * static_cast<size_t>(primary.count - kept));
    primary.count = kept;
    return true;
}

}  // namespace

char* rfFilterDialogRun(RF_INSTANCE* inst)
{
    const RF_DIALOG_STANDINS& standins = rfDialogStandIns();
    if (!standins.filter || !inst)
        return nullptr;
    HWND top = inst->hwnd ? GetAncestor(inst->hwnd, GA_ROOT) : nullptr;
    if (top)
        EnableWindow(top, FALSE);
    char* text = standins.filter(inst, inst->definition ? inst->definition->filter_text : nullptr);
    if (top)
        EnableWindow(top, TRUE);
    return text;
}

int rfSetFilterExpr(RF_INSTANCE* inst, const char* text)
{
    if (!inst || !inst->definition)
        return -1;
    RF_DEFINITION* def = inst->definition;
    char* typed = nullptr;
    if (!text) {
        if (inst->model_flags & RF_MODEL_NOUSERPROMPT)
            return -1;
        typed = rfFilterDialogRun(inst);
        if (!typed)
            return -1;
        text = typed;
    }
    RF_EXPR_NODE* filter = nullptr;
    if (*text) {
        RF_EXPR_CONTEXT* ctx = inst->expr_context ? inst->expr_context : rfExprContext(inst);
        uint8_t saved_user = ctx ? ctx->user_text : 0;
        /* text an end user typed into the dialog may not call the application's code */
        if (ctx && typed && !rfDialogScriptCallsAllowed())
            ctx->user_text = 1;
        filter = ctx ? rfExprCompile(inst, text, RF_ROOT_BOOLEAN) : nullptr;
        if (ctx)
            ctx->user_text = saved_user;
        if (!filter) {
            rfPoolFree(inst, typed);
            return -1;
        }
    }
    char* copy = qwstg_strdup(inst->stg, text, inst->stg_pool);
    rfPoolFree(inst, typed);
    rfAttrRelease(inst, def->filter);
    def->filter = filter;
    if (copy) {
        qwstg_fee(inst->stg, def->filter_text);
        def->filter_text = copy;
    }
    def->filter_changed = 1;
    inst->state_flags |= RF_STATE_CRITERIA_CHANGED;
    return 0;
}

int rfApplyFilter(RF_INSTANCE* inst, int accept, int relayout)
{
    if (!inst || !inst->definition)
        return -1;
    RF_DEFINITION* def = inst->definition;
    const auto& hooks = rfDataHooks();
    bool query = inst->state_flags & RF_STATE_QUERY_MODE;
    bool richtext = inst->presentation_style == RF_STYLE_RICHTEXT;
    if (accept && !query && !richtext) {
        if (inst->edit_hwnd && rfOpAcceptText(inst, 0, 0) < 0)
            return -1;
        if (hooks.set_focus_cell)
            hooks.set_focus_cell(inst, -1, -1, 0);
        def->current_row = -1;
        def->current_column = -1;
    }
    RF_BUFFER& primary = def->buffers[RF_PRIMARY];
    RF_BUFFER& filtered = def->buffers[RF_FILTER];
    bool brought_back = false;
    if (def->filter_changed && filtered.count > 0)
        brought_back = bringBack(inst);
    if (def->filter && !moveOut(inst))
        return -1;
    if (brought_back || def->filter)
        rfRowsMovedForBlobs(inst, 1);
    if (filtered.count == 0 && filtered.rows) {
        qwstg_fee(inst->stg, filtered.rows);
        filtered.rows = nullptr;
        filtered.capacity = 0;
    }
    if (brought_back && def->sort && primary.count > 0)
        rfSortRows(inst, relayout);
    else if (relayout && !richtext && hooks.layout_pages)
        hooks.layout_pages(inst, 0);
    if (hooks.update_row_positions)
        hooks.update_row_positions(inst);
    if (hooks.update_scroll_bars)
        hooks.update_scroll_bars(inst);
    rfAggrRecalcTable(inst);
    rfInvalidateComputes(inst);
    rfShareRowsChanged(inst, 1);
    if (!query && !richtext) {
        def->first_visible_row = 0;
        inst->vscroll_y = 0;
        if (hooks.update_row_positions)
            hooks.update_row_positions(inst);
        if (hooks.update_scroll_bars)
            hooks.update_scroll_bars(inst);
    }
    rfDataObjectsRefresh(inst);
    def->filter_changed = 0;
    return filtered.count;
}

/* ---- the operations */

long rfOpSetFilter(RF_INSTANCE* inst, const char* text)
{
    RF_GRID_SCOPE scope(inst, true);
    if (!scope.instance || !scope.instance->definition)
        return -1;
    return rfSetFilterExpr(scope.instance, text);
}

long rfOpFilter(RF_INSTANCE* inst)
{
    RF_GRID_SCOPE scope(inst, true);
    RF_INSTANCE* g = scope.instance;
    if (!g || !g->definition)
        return -1;
    int r = rfApplyFilter(g, 1, 1);
    if (r == -1)
        return -1;
    rfRegroup(g);
    const auto& hooks = rfDataHooks();
    bool query = g->state_flags & RF_STATE_QUERY_MODE;
    if (!query && g->presentation_style != RF_STYLE_RICHTEXT && g->definition->buffers[RF_PRIMARY].count > 0) {
        if (hooks.set_focus_cell)
            hooks.set_focus_cell(g, 0, 0, 1);
        if (g->hwnd)
            SendMessageA(g->hwnd, WM_VSCROLL, SB_TOP, 0);
    }
    if (hooks.screen_invalidate)
        hooks.screen_invalidate(g, nullptr, 1);
    if (rfIsNestedChild(g))
        rfNestSyncChild(g);
    return r;
}
