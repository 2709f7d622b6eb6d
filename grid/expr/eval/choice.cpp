/* IF and CASE: the condition of IF by the boolean evaluator, the matching of a CASE's WHEN lists
 * (values, ranges and comparison items, evaluated lazily in order) shared by the four CASE kinds,
 * and the number and string results. Relies on the typed comparison of values.cpp. */
#include "grid/expr/eval/eval_internal.h"

namespace qw::grid::eval {
namespace {

// Any other stored code, such as 3, gives the unknown type, on which rfCaseMatch reports no match
// and the CASE takes its ELSE.
RF_EXPR_TYPE testedType(uint16_t stored)
{
    switch (stored) {
    case 0: return RF_TYPE_STRING;
    case 1: return RF_TYPE_NUMBER;
    case 5: return RF_TYPE_TIME;
    case 6: return RF_TYPE_DATE;
    default: return RF_TYPE_UNKNOWN;
    }
}

/* Does one WHEN item match x? */
bool itemMatches(const RF_EXPR_NODE* item, const TypedValue& x, RF_EVAL_CONTEXT* c)
{
    RF_INSTANCE* g = c->grid;
    if (item->code == RF_WHEN_RANGE) {
        // Both ends are inclusive and a null bound never matches. For 5 to 10, x = 5 passes the
        // low test with order 0 and then the high test; x = 3 fails at once and the high bound is
        // not evaluated.
        TypedValue low = evalTyped(left(item), x.type, c);
        bool ok = !isNull(low) && compareTyped(low, x) <= 0;
        release(g, low);
        if (!ok)
            return false;
        TypedValue high = evalTyped(right(item), x.type, c);
        ok = !isNull(high) && compareTyped(x, high) <= 0;
        release(g, high);
        return ok;
    }
    // A plain value is handled as an equality test on the item itself, while a comparison item has
    // its value in its operand.
    bool is_test = item->code >= RF_WHEN_IS_EQ && item->code <= RF_WHEN_IS_NE;
    TypedValue v = evalTyped(is_test ? operand(item) : item, x.type, c);
    bool ok = false;
    // A null value matches nothing, not even under the not-equal test.
    if (!isNull(v)) {
        // The sign is that of x against the item: with x = 3 and a less-than item of 5 the order
        // is negative, so it matches.
        int order = compareTyped(x, v);
        switch (is_test ? static_cast<unsigned>(item->code) : static_cast<unsigned>(RF_WHEN_IS_EQ)) {
        case RF_WHEN_IS_EQ: ok = order == 0; break;
        case RF_WHEN_IS_GE: ok = order >= 0; break;
        case RF_WHEN_IS_GT: ok = order > 0; break;
        case RF_WHEN_IS_LE: ok = order <= 0; break;
        case RF_WHEN_IS_LT: ok = order < 0; break;
        case RF_WHEN_IS_NE: ok = order != 0; break;
        default: break;
        }
    }
    release(g, v);
    return ok;
}

} // namespace

// The no-match result, 65535, fails the range test like any index past the last branch and so
// selects the ELSE.
const RF_EXPR_NODE* caseBranch(const RF_EXPR_NODE* n, RF_EVAL_CONTEXT* c)
{
    unsigned i = rfCaseMatch(n, c);
    auto* k = reinterpret_cast<const RF_EXPR_CASE*>(n);
    return i < k->count ? k->branches[i].result : k->else_result;
}

// Only the chosen operand or branch is evaluated. Every code but the IF is read as a CASE node.
double choiceNumber(const RF_EXPR_NODE* n, RF_EVAL_CONTEXT* c)
{
    if (n->code == RF_FN_IF)
        return rfExprEvalNumber(rfExprEvalBool(op(n, 0), c) ? op(n, 1) : op(n, 2), c);
    return rfExprEvalNumber(caseBranch(n, c), c);
}

// The returned string passes to the caller, who has to release it.
RF_EXPR_STRING* choiceString(const RF_EXPR_NODE* n, RF_EVAL_CONTEXT* c)
{
    if (n->code == RF_FN_IF_STRING)
        return rfExprEvalValue(rfExprEvalBool(op(n, 0), c) ? op(n, 1) : op(n, 2), c);
    return rfExprEvalValue(caseBranch(n, c), c);
}

} // namespace qw::grid::eval

using namespace qw::grid::eval;

unsigned rfCaseMatch(const RF_EXPR_NODE* n, RF_EVAL_CONTEXT* c)
{
    constexpr unsigned kNone = 65535;
    if (!n)
        return kNone;
    auto* k = reinterpret_cast<const RF_EXPR_CASE*>(n);
    RF_EXPR_TYPE type = testedType(k->tested_type);
    if (type == RF_TYPE_UNKNOWN)
        return kNone;
    // Evaluated once, and the items are then evaluated to the same type, so each comparison is
    // between like values.
    TypedValue x = evalTyped(k->tested, type, c);
    unsigned found = kNone;
    // A null tested value skips all the lists, leaving the ELSE.
    if (!isNull(x)) {
        for (unsigned i = 0; i < k->count && found == kNone; i++) {
            auto* list = reinterpret_cast<const RF_EXPR_VALUELIST*>(k->branches[i].when);
            for (unsigned j = 0; list && j < list->count; j++)
                if (itemMatches(list->items[j], x, c)) {
                    // Ends both loops: the break leaves this list and the changed index stops the
                    // outer one, so later items are not evaluated and the first match wins.
                    found = i;
                    break;
                }
        }
    }
    // Held until here because every item is compared against it.
    release(c->grid, x);
    return found;
}
