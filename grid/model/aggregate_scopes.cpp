/* The aggregate lists of a grid by scope: the definition's for all rows, the instance's for the page
 * and for graph, crosstab and object scopes, a group record's for its group level. Registering an
 * attached expression moves its aggregates into these lists (the walk is the expressions').
 * Relies on the grid records and the expressions' aggregate walk. */
#include "grid/model/model.h"

namespace {

RF_AGGR_LIST** holderOf(RF_INSTANCE* grid, int scope)
{
    switch (scope) {
    case RF_SCOPE_ALL:
        return grid->definition ? &grid->definition->table_aggregates : nullptr;
    case RF_SCOPE_PAGE:
        return &grid->page_aggregates;
    case RF_SCOPE_OBJECT:
        return &grid->graph_aggregates;
    default:
        for (RF_GROUP* g = grid->groups; g; g = g->next)
            if (g->level == scope)
                return &g->aggregates;
        return nullptr; /* no group record of that level */
    }
}

RF_AGGR_LIST** scopeList(void* grid, int scope)
{
    return holderOf(static_cast<RF_INSTANCE*>(grid), scope);
}

} // namespace

int rfExprRegisterAggregates(RF_INSTANCE* grid, RF_EXPR_NODE* root)
{
    if (!grid || !root)
        return 1;
    return rfExprMoveAggregates(grid->stg, grid->stg_pool, root, scopeList, grid);
}

RF_AGGR_LIST* rfExprAggregateList(RF_INSTANCE* grid, int scope)
{
    if (!grid)
        return nullptr;
    RF_AGGR_LIST** holder = holderOf(grid, scope);
    return holder ? *holder : nullptr;
}

uint16_t rfObjectAggrMark(RF_INSTANCE* grid)
{
    return grid && grid->graph_aggregates ? grid->graph_aggregates->count : 0;
}

void rfObjectAggrSlice(RF_INSTANCE* grid, RF_GOB* object, uint16_t first)
{
    uint16_t* slice = nullptr;
    if (object && object->part && object->kind == RF_KIND_GRAPH)
        slice = &static_cast<RF_GOB_GRAPH*>(object->part)->aggr_first;
    else if (object && object->part && object->kind == RF_KIND_OLE)
        slice = &static_cast<RF_GOB_OLE*>(object->part)->aggr_first;
    else if (object && object->part && object->kind == RF_KIND_CROSSTAB)
        slice = &static_cast<RF_GOB_CROSSTAB*>(object->part)->aggr_first;
    if (!slice)
        return;
    slice[0] = first;
    slice[1] = rfObjectAggrMark(grid);
    /* Each object evaluates its own slice over its own rows: a later object may not share a slot
     * of an earlier one, which lies outside its slice. */
    if (grid->graph_aggregates)
        grid->graph_aggregates->no_sharing = 1;
}
