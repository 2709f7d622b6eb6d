/* The rows this folder fills in the evaluator's table of upward calls: reading an item slot's
 * value (from the disk storage in disk mode) and giving it back, the recomputation of the
 * all-rows and page aggregates of a grid marked dirty, and MATCH's compiled pattern. */
#include "grid/data/item_text.h"

void rfDataEvalRows(RF_EVAL_HOOKS* rows)
{
    rows->item_fetch = rfItemValueFetch;
    rows->item_release = rfItemValueRelease;
    rows->aggregates_recalc = rfAggrRecalcTableNow;
    rows->compile_regexp = rfCompileRegExp;
}
