/* Groups: regrouping finds the instances of every group level in the current row order (rows
 * adjacent and equal in a level's keys), computes each instance's aggregates once and hands a
 * copy to every row of the instance; levels with sort keys reorder their instances (the group
 * sort); sparse columns hide values that repeat the row above.
 * The group breaks and results of a row live in the row's line record of this grid. Relies on the
 * aggregate results, the evaluators, the typed comparators and the foundation's heap sort. */
#include <string.h>
#include <new>
#include <vector>
#include "grid/data/data.h"
#include "grid/data/hooks.h"
#include "grid/data/text_sort_keys.h"
#include "values/values.h"

namespace qw::grid::data {
namespace {

RF_LINE_RECORD* lineOf(RF_INSTANCE* inst, RF_ROW* row)
{
    RF_ROW_HEADER* h = row ? rfRowHeader(row) : nullptr;
    if (!h || !h->lines)
        return nullptr;
    return h->lines[inst->definition->line_record_index];
}

RF_LINE_RECORD* lineAt(RF_INSTANCE* inst, RF_DEFINITION* source, int32_t row)
{
    return lineOf(inst, source->buffers[RF_PRIMARY].rows[row]);
}

RF_GROUP_BREAK* breakOf(RF_INSTANCE* inst, RF_LINE_RECORD* line, bool create)
{
    if (!line)
        return nullptr;
    if (!line->group_break && create) {
        line->group_break = qwstg_alc(inst->stg, sizeof(RF_GROUP_BREAK), inst->stg_pool);
        if (line->group_break)
            memset(line->group_break, 0, sizeof(RF_GROUP_BREAK));
    }
    return static_cast<RF_GROUP_BREAK*>(line->group_break);
}

void freeBreak(RF_INSTANCE* inst, RF_LINE_RECORD* line)
{
    if (line && line->group_break) {
        qwstg_fee(inst->stg, line->group_break);
        line->group_break = nullptr;
    }
}

int levelCount(const RF_INSTANCE* inst)
{
    int n = 0;
    for (const RF_GROUP* g = inst->groups; g; g = g->next)
        ++n;
    return n;
}

/* Compares a key's value in rows a and b: 0 equal, non-zero different; two nulls are equal. */
int groupKeyCompare(RF_EVAL_CONTEXT* c, int32_t a, int32_t b, const RF_EXPR_NODE* key)
{
    if (!key)
        return 0;
    switch (key->code) {
    case RF_ROOT_NUMBER: {
        c->row = a;
        double x = rfExprEvalNumber(key, c);
        c->row = b;
        return rfCmpDouble(x, rfExprEvalNumber(key, c));
    }
    case RF_ROOT_STRING:
    case RF_ROOT_STRING_CONST: {
        c->row = a;
        RF_EXPR_STRING* x = rfExprEvalValue(key, c);
        c->row = b;
        RF_EXPR_STRING* y = rfExprEvalValue(key, c);
        int r = rfCmpString(x ? x->text : nullptr, y ? y->text : nullptr);
        rfStringRelease(c->grid, x);
        rfStringRelease(c->grid, y);
        return r;
    }
    case RF_ROOT_DATE:
    case RF_ROOT_TIME:
    case RF_ROOT_DATETIME: {
        c->row = a;
        PSH_TIME x = rfExprEvalDateTime(key, c);
        c->row = b;
        PSH_TIME y = rfExprEvalDateTime(key, c);
        return key->code == RF_ROOT_DATE   ? rfCmpDate(&x, &y)
               : key->code == RF_ROOT_TIME ? rfCmpTime(&x, &y)
                                           : rfCmpDateTime(&x, &y);
    }
    case RF_ROOT_BOOLEAN:
    case RF_ROOT_INTEGER:
        return 0;
    default:
        return -1; /* such a key breaks at every row */
    }
}

bool keysDiffer(RF_EVAL_CONTEXT* c, const RF_GROUP* g, int32_t a, int32_t b)
{
    for (unsigned k = 0; k < g->key_count; ++k)
        if (groupKeyCompare(c, a, b, g->keys[k]))
            return true;
    return false;
}

/* The aggregates of g and every inner level for the instances that end just before end: computed
 * into the first row of each and copied into the others. */
void spreadGroup(RF_INSTANCE* inst, RF_DEFINITION* source, RF_GROUP* g, int32_t end)
{
    for (; g; g = g->next) {
        if (!g->aggregates || g->level < 0 || g->level >= inst->group_levels)
            continue;
        int32_t s = g->start_row;
        RF_LINE_RECORD* first = lineAt(inst, source, s);
        if (!first)
            continue;
        auto*& results = reinterpret_cast<RF_AGGR_RESULTS*&>(first->aggregates[g->level]);
        results = rfAggrComputeList(inst, g->aggregates, results, s, end);
        if (!results)
            continue;
        for (int32_t r = s + 1; r < end; ++r)
            if (RF_LINE_RECORD* line = lineAt(inst, source, r))
                rfAggrResultsCopy(inst, results, reinterpret_cast<RF_AGGR_RESULTS**>(&line->aggregates[g->level]));
    }
}

/* ---- the group sort */

/* The group sort's keys, evaluated for each row once before the sort and compared as
 * rfCompareRows compares the rows (the texts by the locale's sort keys). A key of a non-text
 * column is compared from the rows' items as before: reading them costs less than a copy. */
enum class KeyKind : uint8_t { kNone, kBoolean, kNumber, kText, kDate, kTime, kDateTime, kColumn, kColumnText };

struct RowKey {
    bool null = false;
    double number = 0;
    PSH_TIME time{};
    TextKey text{nullptr, 0};
};

KeyKind kindOf(const RF_EVAL_CONTEXT& c, const RF_EXPR_NODE* root)
{
    if (!root)
        return KeyKind::kNone;
    switch (root->code) {
    case RF_ROOT_BOOLEAN: return KeyKind::kBoolean;
    case RF_ROOT_NUMBER: return KeyKind::kNumber;
    case RF_ROOT_STRING:
    case RF_ROOT_STRING_CONST: return KeyKind::kText;
    case RF_ROOT_DATE: return KeyKind::kDate;
    case RF_ROOT_TIME: return KeyKind::kTime;
    case RF_ROOT_DATETIME: return KeyKind::kDateTime;
    default: break;
    }
    if (root->code < RF_SORT_KEY_FIRST || root->code > RF_SORT_KEY_LAST)
        return KeyKind::kNone;
    auto* col = reinterpret_cast<const RF_EXPR_COLREF*>(reinterpret_cast<const RF_EXPR_SORTKEY*>(root)->column);
    if (root->code != 220)
        return KeyKind::kColumn;
    return col && col->column >= 1 && col->column < c.source->column_limit ? KeyKind::kColumnText : KeyKind::kNone;
}

/* The key of the row at index r (where it stands: a key may read other rows, the row's number or
 * the aggregates); false when the locale made no sort key of its text. */
bool makeRowKey(RF_EVAL_CONTEXT& c, KeyKind kind, const RF_EXPR_NODE* root, int32_t r, KeyArena& arena, RowKey& out)
{
    RF_ROW* row = c.source->buffers[RF_PRIMARY].rows[r];
    switch (kind) {
    case KeyKind::kBoolean:
    case KeyKind::kNumber:
        out.number = RF_NULL_NUMBER;
        rfEvalRootAtRow(&c, root, r, &out.number, nullptr, nullptr);
        out.null = kind == KeyKind::kNumber && rfIsNullNumber(out.number);
        return true;
    case KeyKind::kText: {
        RF_EXPR_STRING* text = nullptr;
        rfEvalRootAtRow(&c, root, r, nullptr, &text, nullptr);
        out.null = !text;
        bool made = !text || makeSortKey(text->text, arena, out.text);
        rfStringRelease(c.grid, text);
        return made;
    }
    case KeyKind::kDate:
    case KeyKind::kTime:
    case KeyKind::kDateTime:
        out.time = rfNullDateTime();
        rfEvalRootAtRow(&c, root, r, nullptr, nullptr, &out.time);
        out.null = kind == KeyKind::kTime ? !rfHasTime(out.time) : !rfHasDate(out.time);
        return true;
    case KeyKind::kColumnText: {
        auto* col = reinterpret_cast<const RF_EXPR_COLREF*>(reinterpret_cast<const RF_EXPR_SORTKEY*>(root)->column);
        const int mode = c.source->storage_mode;
        RF_ITEM_SLOT slot = row ? row->items[col->column] : 0;
        void* value = slot ? rfItemValueFetch(c.grid, col->column, mode, slot) : nullptr;
        out.null = !value;
        bool made = !value || makeSortKey(static_cast<const char*>(value), arena, out.text);
        if (value)
            rfItemValueRelease(c.grid, col->column, mode, value);
        return made;
    }
    default: return true;
    }
}

/* Two rows' keys of one kind, as rfCompareRows compares the rows; *null_seen as its both_null. */
int compareRowKeys(KeyKind kind, const RowKey& x, const RowKey& y, int* null_seen)
{
    *null_seen = 0;
    if (kind == KeyKind::kBoolean)
        return x.number < y.number ? -1 : x.number > y.number ? 1 : 0;
    if (kind == KeyKind::kNone)
        return 0;
    if (x.null || y.null) {
        *null_seen = 1;
        return x.null && y.null ? 0 : x.null ? -1 : 1;
    }
    switch (kind) {
    case KeyKind::kNumber: return rfCmpDouble(x.number, y.number);
    case KeyKind::kText:
    case KeyKind::kColumnText: return compareKeys(x.text, y.text);
    case KeyKind::kDate: return rfCmpDate(&x.time, &y.time);
    case KeyKind::kTime: return rfCmpTime(&x.time, &y.time);
    default: return rfCmpDateTime(&x.time, &y.time);
    }
}

struct GroupSortContext {
    RF_INSTANCE* grid;
    RF_EVAL_CONTEXT eval;
    int levels;
    /* the keys made before the sort (empty: every comparison evaluates them): per row, by its
     * position before the sort, the keys of every level one after the other */
    std::vector<KeyKind> kinds;
    std::vector<size_t> first_key; /* of each level among a row's keys */
    std::vector<RowKey> made;
};

/* Makes every row's group sort keys; false (nothing made) where a text has no sort key, in a
 * multibyte code page (whose comparison is of bytes) or without memory. */
bool makeGroupKeys(GroupSortContext& sc, RF_BUFFER& primary, KeyArena& arena)
{
    if (rfIsMultibyteCP())
        return false;
    std::vector<const RF_EXPR_NODE*> roots;
    int k = 0;
    for (RF_GROUP* g = sc.grid->groups; g && k < sc.levels; g = g->next, ++k) {
        sc.first_key.push_back(roots.size());
        for (unsigned i = 0; g->sort && i < g->sort->count; ++i) {
            roots.push_back(g->sort->keys[i].root);
            sc.kinds.push_back(kindOf(sc.eval, g->sort->keys[i].root));
        }
    }
    if (roots.empty())
        return false;
    const size_t per_row = roots.size();
    sc.made.resize(per_row * static_cast<size_t>(primary.count));
    for (int32_t r = 0; r < primary.count; ++r)
        for (size_t i = 0; i < per_row; ++i)
            if (!makeRowKey(sc.eval, sc.kinds[i], roots[i], r, arena,
                            sc.made[static_cast<size_t>(r) * per_row + i])) {
                sc.made.clear();
                return false;
            }
    return true;
}

/* The group-number array the group sort keeps in a row's line record while it runs. */
int32_t* groupNumbers(RF_INSTANCE* inst, RF_ROW* row)
{
    RF_LINE_RECORD* line = lineOf(inst, row);
    return line ? static_cast<int32_t*>(line->nest) : nullptr;
}

int QWAPI groupSortCmp(void* user, void* a, void* b)
{
    auto* sc = static_cast<GroupSortContext*>(user);
    int32_t* A = groupNumbers(sc->grid, static_cast<RF_ROW*>(a));
    int32_t* B = groupNumbers(sc->grid, static_cast<RF_ROW*>(b));
    if (!A || !B)
        return 0;
    int k = 0;
    for (RF_GROUP* g = sc->grid->groups; g && k < sc->levels; g = g->next, ++k) {
        if (A[1 + k] == B[1 + k])
            continue;
        long r = 0;
        if (!g->sort || !g->sort->count) {
            r = static_cast<long>(A[1 + k]) - B[1 + k];
        } else {
            for (unsigned i = 0; i < g->sort->count && !r; ++i) {
                const RF_SORT_KEY& key = g->sort->keys[i];
                int null_seen = 1;
                const size_t n = sc->made.empty() ? 0 : sc->first_key[static_cast<size_t>(k)] + i;
                if (sc->made.empty() || sc->kinds[n] == KeyKind::kColumn) {
                    r = rfCompareRows(&sc->eval, key.root, static_cast<RF_ROW*>(a), static_cast<RF_ROW*>(b),
                                      &null_seen);
                } else {
                    const size_t per_row = sc->kinds.size();
                    r = compareRowKeys(sc->kinds[n], sc->made[static_cast<size_t>(A[0]) * per_row + n],
                                       sc->made[static_cast<size_t>(B[0]) * per_row + n], &null_seen);
                }
                if (r && key.descending && !null_seen)
                    r = -r;
            }
            if (!r)
                r = static_cast<long>(A[0]) - B[0];
        }
        return r < 0 ? -1 : r > 0 ? 1 : 0;
    }
    long r = static_cast<long>(A[0]) - B[0];
    return r < 0 ? -1 : r > 0 ? 1 : 0;
}

/* The level index (0-based, outermost 0) of a group record. */
int levelIndex(const RF_INSTANCE* inst, const RF_GROUP* group)
{
    int k = 0;
    for (const RF_GROUP* g = inst->groups; g; g = g->next, ++k)
        if (g == group)
            return k;
    return -1;
}

}  // namespace
}  // namespace qw::grid::data

using namespace qw::grid::data;

void rfGroupLineFree(RF_INSTANCE* inst, RF_LINE_RECORD* line)
{
    if (!inst || !line)
        return;
    freeBreak(inst, line);
    for (int k = 0; k < inst->group_levels; ++k) {
        rfAggrResultsFree(inst, static_cast<RF_AGGR_RESULTS*>(line->aggregates[k]));
        line->aggregates[k] = nullptr;
    }
}

void rfRegroupWorker(RF_INSTANCE* inst, int allow_sort)
{
    if (!inst || !inst->definition || !inst->groups)
        return;
    RF_EVAL_CONTEXT c = rfEvalContext(inst, 0);
    RF_DEFINITION* source = c.source;
    int32_t count = source ? source->buffers[RF_PRIMARY].count : 0;
    if (count == 0)
        return;
    if (!inst->expr_context)
        rfExprContext(inst);
    RF_GROUP* outermost = inst->groups;
    if (RF_GROUP_BREAK* b = breakOf(inst, lineAt(inst, source, 0), true)) {
        memset(b, 0, sizeof *b);
        b->starts = outermost;
    }
    bool sort_needed = false;
    for (RF_GROUP* g = outermost; g; g = g->next) {
        sort_needed |= allow_sort && g->sort && g->sort->count;
        g->start_row = 0;
    }
    for (int32_t r = 1; r < count; ++r) {
        RF_LINE_RECORD* line = lineAt(inst, source, r);
        freeBreak(inst, line);
        RF_GROUP* level = nullptr;
        for (RF_GROUP* g = outermost; g && !level; g = g->next)
            if (keysDiffer(&c, g, r, r - 1))
                level = g;
        if (!level)
            continue;
        if (RF_GROUP_BREAK* before = breakOf(inst, lineAt(inst, source, r - 1), true))
            before->ends = level;
        spreadGroup(inst, source, level, r);
        if (RF_GROUP_BREAK* b = breakOf(inst, line, true))
            b->starts = level;
        for (RF_GROUP* g = level; g; g = g->next)
            g->start_row = r;
    }
    if (RF_GROUP_BREAK* last = breakOf(inst, lineAt(inst, source, count - 1), true))
        last->ends = outermost;
    spreadGroup(inst, source, outermost, count);
    if (sort_needed)
        rfGroupSort(inst);
}

void rfRegroup(RF_INSTANCE* inst) { rfRegroupWorker(inst, 1); }

void rfGroupSort(RF_INSTANCE* inst)
{
    if (!inst || !inst->definition || !inst->groups)
        return;
    GroupSortContext sc{inst, rfEvalContext(inst, 0), levelCount(inst), {}, {}, {}};
    RF_DEFINITION* source = sc.eval.source;
    RF_BUFFER& primary = source->buffers[RF_PRIMARY];
    qwstg_subpool* pool = qwstg_new_pool(inst->stg);
    if (!pool)
        return;
    qwstg_set_pool_name(inst->stg, pool, "tblGroupSort");
    /* per row: its position, then the first row of its instance at every level */
    std::vector<int32_t> current(static_cast<size_t>(sc.levels), 0);
    std::vector<void*> saved(static_cast<size_t>(primary.count), nullptr);
    for (int32_t i = 0; i < primary.count; ++i) {
        RF_LINE_RECORD* line = lineAt(inst, source, i);
        auto* numbers = static_cast<int32_t*>(qwstg_alc(inst->stg, sizeof(int32_t) * (sc.levels + 1), pool));
        if (!line || !numbers)
            continue;
        if (auto* b = static_cast<RF_GROUP_BREAK*>(line->group_break); b && b->starts)
            for (int k = levelIndex(inst, b->starts); k >= 0 && k < sc.levels; ++k)
                current[static_cast<size_t>(k)] = i;
        numbers[0] = i;
        for (int k = 0; k < sc.levels; ++k)
            numbers[1 + k] = current[static_cast<size_t>(k)];
        saved[static_cast<size_t>(i)] = line->nest;
        line->nest = numbers;
    }
    std::vector<RF_ROW*> before(primary.rows, primary.rows + primary.count);
    rfHotRowsCut(primary, 0); /* the rows move */
    {
        KeyArena arena;
        try {
            makeGroupKeys(sc, primary, arena);
        } catch (const std::bad_alloc&) {
            sc.made.clear(); /* the comparisons evaluate the keys */
        }
        sh_hugeheapsort_param_direct(&sc, reinterpret_cast<void**>(primary.rows), primary.count, groupSortCmp);
    }
    /* the line records get back what they held, by the row's old position */
    for (int32_t i = 0; i < primary.count; ++i)
        if (RF_LINE_RECORD* line = lineOf(inst, before[static_cast<size_t>(i)]))
            line->nest = saved[static_cast<size_t>(i)];
    qwstg_free_pool(inst->stg, pool);
    rfRegroupWorker(inst, 0);
    /* the running sums, FIRST and LAST over all rows follow the rows' new order */
    rfAggrRecalcTable(inst);
}

void rfCompareForPaint(RF_INSTANCE* inst, int32_t row)
{
    if (!inst || !inst->definition || !inst->sparse_objects)
        return;
    RF_EVAL_CONTEXT c = rfEvalContext(inst, row);
    RF_DEFINITION* source = c.source;
    bool show_all = row <= 0 || row >= source->buffers[RF_PRIMARY].count ||
                    row == inst->definition->first_visible_row;
    if (!show_all && inst->presentation_style != RF_STYLE_CROSSTAB) {
        auto* b = static_cast<RF_GROUP_BREAK*>(lineAt(inst, source, row) ? lineAt(inst, source, row)->group_break
                                                                         : nullptr);
        show_all = b && b->starts;
    }
    if (!show_all && inst->groups) {
        RF_LINE_RECORD* a = lineAt(inst, source, row);
        RF_LINE_RECORD* p = lineAt(inst, source, row - 1);
        show_all = a && p && a->page != p->page;
    }
    bool equal = !show_all;
    int mode = source->storage_mode;
    for (int i = 0; i < inst->sparse_count; ++i) {
        RF_GOB* object = inst->sparse_objects[i];
        if (!object)
            continue;
        if (equal && object->kind == RF_KIND_COLUMN && object->part) {
            int column = static_cast<const RF_GOB_COLUMN*>(object->part)->column;
            if (column >= 1 && column < source->column_limit) {
                RF_ROW* a = source->buffers[RF_PRIMARY].rows[row];
                RF_ROW* b = source->buffers[RF_PRIMARY].rows[row - 1];
                void* va = rfItemValueFetch(inst, column, mode, a->items[column]);
                void* vb = rfItemValueFetch(inst, column, mode, b->items[column]);
                int r;
                if (!va || !vb) {
                    r = va || vb;
                } else {
                    switch (source->columns[column].coltype) {
                    case RF_COLTYPE_CHAR:
                    case RF_COLTYPE_TIMESTAMP:
                        r = rfCmpString(static_cast<char*>(va), static_cast<char*>(vb));
                        break;
                    case RF_COLTYPE_NUMBER:
                        r = rfCmpDouble(*static_cast<double*>(va), *static_cast<double*>(vb));
                        break;
                    case RF_COLTYPE_DATETIME:
                        r = rfCmpDateTime(static_cast<PSH_TIME*>(va), static_cast<PSH_TIME*>(vb));
                        break;
                    case RF_COLTYPE_DATE:
                        r = rfCmpDate(static_cast<PSH_TIME*>(va), static_cast<PSH_TIME*>(vb));
                        break;
                    case RF_COLTYPE_TIME:
                        r = rfCmpTime(static_cast<PSH_TIME*>(va), static_cast<PSH_TIME*>(vb));
                        break;
                    case RF_COLTYPE_DECIMAL:
                        r = CompareDecimal(static_cast<PSH_DEC*>(va), static_cast<PSH_DEC*>(vb));
                        break;
                    case RF_COLTYPE_REAL:
                        r = *static_cast<float*>(va) != *static_cast<float*>(vb);
                        break;
                    case RF_COLTYPE_LONG:
                        r = *static_cast<int32_t*>(va) != *static_cast<int32_t*>(vb);
                        break;
                    case RF_COLTYPE_ULONG:
                        r = *static_cast<uint32_t*>(va) != *static_cast<uint32_t*>(vb);
                        break;
                    default:
                        r = 1;
                        break;
                    }
                }
                rfItemValueRelease(inst, column, mode, va);
                rfItemValueRelease(inst, column, mode, vb);
                equal = r == 0;
            }
        } else if (equal && object->kind == RF_KIND_COMPUTE && object->part) {
            const RF_EXPR_NODE* root = static_cast<const RF_GOB_COMPUTE*>(object->part)->expression;
            char* ta = rfValueToTextAt(inst, const_cast<RF_EXPR_NODE*>(root), row);
            char* tb = rfValueToTextAt(inst, const_cast<RF_EXPR_NODE*>(root), row - 1);
            equal = (!ta && !tb) || (ta && tb && rfCmpString(ta, tb) == 0);
            rfPoolFree(inst, ta);
            rfPoolFree(inst, tb);
        }
        if (equal)
            object->flags |= RF_GOBF_SUPPRESSED;
        else
            object->flags &= static_cast<uint16_t>(~RF_GOBF_SUPPRESSED);
    }
}

long rfOpGroupCalc(RF_INSTANCE* inst)
{
    if (!inst || !inst->definition || inst->presentation_style == RF_STYLE_RICHTEXT)
        return RF_E_NO_GRID;
    RF_GRID_SCOPE scope(inst, false);
    RF_INSTANCE* g = scope.instance;
    if (!g)
        return RF_E_NO_GRID;
    if (rfEvalContext(g, 0).source->buffers[RF_PRIMARY].count > 0) {
        const auto& hooks = rfDataHooks();
        rfAggrRecalcTable(g);
        rfAggrRecalcRange(g);
        rfRegroup(g);
        /* a graph kept from its last draw shows the rows as they were: built again at the next */
        rfGraphObjectsDiscard(g);
        if (hooks.layout_pages)
            hooks.layout_pages(g, 0);
        if (hooks.update_row_positions)
            hooks.update_row_positions(g);
        if (hooks.update_scroll_bars)
            hooks.update_scroll_bars(g);
        if (hooks.set_focus_cell)
            hooks.set_focus_cell(g, 0, 0, 1);
        if (g->hwnd)
            SendMessageA(g->hwnd, WM_VSCROLL, SB_TOP, 0);
        if (hooks.screen_invalidate)
            hooks.screen_invalidate(g, nullptr, 1);
        if (hooks.screen_update)
            hooks.screen_update(g);
    }
    return RF_OK;
}
