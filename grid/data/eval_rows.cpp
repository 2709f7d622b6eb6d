/* The rows this folder fills in the evaluator's table of upward calls: reading an item slot's
 * value (from the disk storage in disk mode) and giving it back, and the recomputation of the
 * all-rows and page aggregates of a grid marked dirty. */
#include "grid/data/data.h"

void rfDataEvalRows(RF_EVAL_HOOKS* rows)
{
    rows->item_fetch = rfItemValueFetch;
    rows->item_release = rfItemValueRelease;
    rows->aggregates_recalc = rfAggrRecalcTableNow;
}
