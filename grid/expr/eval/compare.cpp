/* The row comparator behind sorting, grouping, crosstabs and graphs: a root key evaluated for each
 * of two row records (the buffer's row array stands in for one evaluation as a one-row array), or
 * a sort column key comparing the two rows' items by the column's storage type; and a root key
 * evaluated at a row where it stands, for the sorts that make their keys before moving rows. */
#include <math.h>
#include "grid/expr/eval/eval_internal.h"

namespace qw::grid::eval {
namespace {

int nullOrder(bool na, bool nb, int* both_null)
{
    if (both_null)
        *both_null = na || nb;
    return na && nb ? 0 : na ? -1 : nb ? 1 : 2;
}

/* Evaluates a root for one row record, put in place of the buffer's rows for the evaluation. The
 * all-rows and page aggregates are brought up to date over the real rows first and not computed
 * while the one row stands in (a sort by a key that reads them would leave them computed over
 * that row alone). */
template <class F>
auto forRow(RF_EVAL_CONTEXT* c, RF_ROW* row, F&& f)
{
    RF_INSTANCE* grid = c->grid;
    if ((grid->state_flags & RF_STATE_AGGR_DIRTY) && !grid->row_stand_in)
        if (auto recalc = rfEvalHooks().aggregates_recalc)
            recalc(grid);
    RF_BUFFER& buffer = c->source->buffers[RF_PRIMARY];
    RF_ROW** rows = buffer.rows;
    int32_t count = buffer.count;
    const RF_HOT_ROWS* hot = buffer.hot.block;
    int32_t hot_count = buffer.hot.count();
    RF_ROW* one[1] = {row};
    buffer.rows = one;
    buffer.count = 1;
    rfHotRowsCut(buffer, 0); /* none in step with the row standing in */
    int32_t saved_row = c->row;
    c->row = 0;
    ++grid->row_stand_in;
    auto value = f();
    --grid->row_stand_in;
    c->row = saved_row;
    buffer.rows = rows;
    buffer.count = count;
    rfHotRowsPutBack(buffer, hot, hot_count);
    return value;
}

int compareRoots(RF_EVAL_CONTEXT* c, const RF_EXPR_NODE* key, RF_ROW* a, RF_ROW* b, int* both_null)
{
    switch (key->code) {
    case RF_ROOT_BOOLEAN: {
        int va = forRow(c, a, [&] { return rfExprEvalBool(key, c); });
        int vb = forRow(c, b, [&] { return rfExprEvalBool(key, c); });
        if (both_null)
            *both_null = 0;
        return va < vb ? -1 : va > vb ? 1 : 0;
    }
    case RF_ROOT_NUMBER: {
        double va = forRow(c, a, [&] { return rfExprEvalNumber(key, c); });
        double vb = forRow(c, b, [&] { return rfExprEvalNumber(key, c); });
        int o = nullOrder(rfIsNullNumber(va), rfIsNullNumber(vb), both_null);
        return o != 2 ? o : rfCmpDouble(va, vb);
    }
    case RF_ROOT_STRING:
    case RF_ROOT_STRING_CONST: {
        RF_EXPR_STRING* va = forRow(c, a, [&] { return rfExprEvalValue(key, c); });
        RF_EXPR_STRING* vb = forRow(c, b, [&] { return rfExprEvalValue(key, c); });
        int o = nullOrder(!va, !vb, both_null);
        int r = o != 2 ? o : rfCmpString(va->text, vb->text);
        rfStringRelease(c->grid, va);
        rfStringRelease(c->grid, vb);
        return r;
    }
    case RF_ROOT_DATE:
    case RF_ROOT_TIME:
    case RF_ROOT_DATETIME: {
        PSH_TIME va = forRow(c, a, [&] { return rfExprEvalDateTime(key, c); });
        PSH_TIME vb = forRow(c, b, [&] { return rfExprEvalDateTime(key, c); });
        bool time = key->code == RF_ROOT_TIME;
        int o = nullOrder(time ? !rfHasTime(va) : !rfHasDate(va), time ? !rfHasTime(vb) : !rfHasDate(vb), both_null);
        if (o != 2)
            return o;
        return key->code == RF_ROOT_DATE ? rfCmpDate(&va, &vb) : time ? rfCmpTime(&va, &vb) : rfCmpDateTime(&va, &vb);
    }
    default:
        if (both_null)
            *both_null = 0;
        return 0;
    }
}

/* The items of one column in two row records. */
class RowItem {
public:
    RowItem(RF_EVAL_CONTEXT* c, RF_ROW* row, int column) : c_(c), column_(column)
    {
        mode_ = c->source->storage_mode;
        RF_ITEM_SLOT slot = row->items[column];
        if (slot && rfEvalHooks().item_fetch)
            value_ = rfEvalHooks().item_fetch(c->grid, column, mode_, slot);
    }
    ~RowItem()
    {
        if (value_ && rfEvalHooks().item_release)
            rfEvalHooks().item_release(c_->grid, column_, mode_, value_);
    }
    RowItem(const RowItem&) = delete;
    RowItem& operator=(const RowItem&) = delete;
    const void* value() const { return value_; }

private:
    RF_EVAL_CONTEXT* c_;
    int column_;
    int mode_ = 0;
    void* value_ = nullptr;
};

template <class T>
int ordered(T a, T b)
{
    return a < b ? -1 : a > b ? 1 : 0;
}

int compareColumn(RF_EVAL_CONTEXT* c, const RF_EXPR_NODE* key, RF_ROW* a, RF_ROW* b, int* both_null)
{
    auto* col = reinterpret_cast<const RF_EXPR_COLREF*>(reinterpret_cast<const RF_EXPR_SORTKEY*>(key)->column);
    if (!col || col->column < 1 || col->column >= c->source->column_limit || !a || !b) {
        if (both_null)
            *both_null = 0;
        return 0;
    }
    RowItem ia(c, a, col->column), ib(c, b, col->column);
    int o = nullOrder(!ia.value(), !ib.value(), both_null);
    if (o != 2)
        return o;
    const void* va = ia.value();
    const void* vb = ib.value();
    switch (key->code) {
    case 219: return ordered(*static_cast<const double*>(va), *static_cast<const double*>(vb));
    case 220: return rfCmpString(static_cast<const char*>(va), static_cast<const char*>(vb));
    case 221: return rfCmpDateTime(static_cast<const PSH_TIME*>(va), static_cast<const PSH_TIME*>(vb));
    case 222: return rfCmpDate(static_cast<const PSH_TIME*>(va), static_cast<const PSH_TIME*>(vb));
    case 223: return rfCmpTime(static_cast<const PSH_TIME*>(va), static_cast<const PSH_TIME*>(vb));
    case 224: {
        int r = CompareDecimal(static_cast<const PSH_DEC*>(va), static_cast<const PSH_DEC*>(vb));
        return r < 0 ? -1 : r > 0 ? 1 : 0;
    }
    case 225: return ordered(*static_cast<const int32_t*>(va), *static_cast<const int32_t*>(vb));
    case 226: return ordered(*static_cast<const float*>(va), *static_cast<const float*>(vb));
    case 227: return ordered(*static_cast<const uint32_t*>(va), *static_cast<const uint32_t*>(vb));
    default: return 0;
    }
}

} // namespace
} // namespace qw::grid::eval

using namespace qw::grid::eval;

int rfCompareRows(RF_EVAL_CONTEXT* c, const RF_EXPR_NODE* key, RF_ROW* a, RF_ROW* b, int* both_null)
{
    if (both_null)
        *both_null = 0;
    if (!c || !c->source || !key)
        return 0;
    if (key->code >= RF_ROOT_BOOLEAN && key->code <= RF_ROOT_DATETIME)
        return compareRoots(c, key, a, b, both_null);
    if (key->code >= RF_SORT_KEY_FIRST && key->code <= RF_SORT_KEY_LAST)
        return compareColumn(c, key, a, b, both_null);
    return 0;
}

void rfEvalRootAtRow(RF_EVAL_CONTEXT* c, const RF_EXPR_NODE* key, int32_t row, double* number, RF_EXPR_STRING** text,
                     PSH_TIME* time)
{
    if (!c || !c->source || !key)
        return;
    const int32_t saved_row = c->row;
    c->row = row;
    switch (key->code) {
    case RF_ROOT_BOOLEAN: *number = rfExprEvalBool(key, c) ? 1 : 0; break;
    case RF_ROOT_NUMBER: *number = rfExprEvalNumber(key, c); break;
    case RF_ROOT_STRING:
    case RF_ROOT_STRING_CONST: *text = rfExprEvalValue(key, c); break;
    case RF_ROOT_DATE:
    case RF_ROOT_TIME:
    case RF_ROOT_DATETIME: *time = rfExprEvalDateTime(key, c); break;
    default: break;
    }
    c->row = saved_row;
}
