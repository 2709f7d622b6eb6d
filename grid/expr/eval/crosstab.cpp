/* The crosstab value functions: the sum, mean, count, minimum and maximum of one row's numeric
 * cells of a value group, optionally only those under a header text at a level. Which columns
 * belong to a group or header is the crosstab builder's knowledge (its rows of eval.h). */
#include "grid/expr/eval/eval_internal.h"

namespace qw::grid::eval {
namespace {

bool numericType(int coltype)
{
    return coltype == RF_COLTYPE_NUMBER || coltype == RF_COLTYPE_DECIMAL || coltype == RF_COLTYPE_REAL ||
           coltype == RF_COLTYPE_LONG || coltype == RF_COLTYPE_ULONG;
}

enum Combine { SUM, AVG, COUNT, MIN, MAX };

Combine combineOf(unsigned code)
{
    switch (code) {
    case RF_FN_CROSSTABAVG:
    case RF_FN_CROSSTABAVG3: return AVG;
    case RF_FN_CROSSTABCOUNT:
    case RF_FN_CROSSTABCOUNT3: return COUNT;
    case RF_FN_CROSSTABMIN:
    case RF_FN_CROSSTABMIN3: return MIN;
    case RF_FN_CROSSTABMAX:
    case RF_FN_CROSSTABMAX3: return MAX;
    default: return SUM;
    }
}

} // namespace

double crosstabValue(const RF_EXPR_NODE* n, RF_EVAL_CONTEXT* c)
{
    bool long_form = n->code >= RF_FN_CROSSTABSUM3;
    auto* s = reinterpret_cast<const RF_EXPR_XTAB_SHORT*>(n);
    auto* l = reinterpret_cast<const RF_EXPR_XTAB_LONG*>(n);
    int group = long_form ? l->group : s->group;
    int32_t row = c->row + (long_form ? l->row_offset : s->row_offset);
    if (!rowAt(c, row))
        return RF_NULL_NUMBER;
    const RF_EVAL_HOOKS& hooks = rfEvalHooks();
    if (long_form ? !hooks.crosstab_header_matches : !hooks.crosstab_in_group)
        return RF_NULL_NUMBER;
    RF_INSTANCE* owner = c->source->share_owner ? c->source->share_owner : c->grid;
    Combine how = combineOf(n->code);
    double sum = 0, best = how == MIN ? RF_NULL_NUMBER : -RF_NULL_NUMBER;
    long count = 0;
    for (int col = 1; col < c->source->column_limit; col++) {
        if (!numericType(c->source->columns[col].coltype))
            continue;
        bool takes = long_form ? hooks.crosstab_header_matches(owner, col, group, l->level, l->header ? l->header : "")
                               : hooks.crosstab_in_group(owner, col, group);
        if (!takes)
            continue;
        Item item(c, col, row, false);
        if (!item.value())
            continue;
        double v = rfItemValueToNumber(item.value(), item.coltype());
        if (rfIsNullNumber(v))
            continue;
        count++;
        sum += v;
        if ((how == MIN && v < best) || (how == MAX && v > best))
            best = v;
    }
    switch (how) {
    case SUM: return sum;
    case AVG: return count ? sum / count : RF_NULL_NUMBER;
    case COUNT: return count;
    default: return count ? best : RF_NULL_NUMBER;
    }
}

} // namespace qw::grid::eval
