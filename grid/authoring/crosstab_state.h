/* What a crosstab grid keeps between computations (the grid holding its source rows, the
 * template grid as its previous grid) and the services the computation, the rebuild and Modify
 * share. Internal to grid/authoring. */
#ifndef QW_GRID_AUTHORING_CROSSTAB_STATE_H
#define QW_GRID_AUTHORING_CROSSTAB_STATE_H

#include "grid/authoring/crosstab_work.h"

namespace qw::grid::authoring {

/* RF_INSTANCE.crosstab_storage of a crosstab grid. */
struct CrosstabState {
    RF_INSTANCE* source; /* the source rows of the last retrieve (windowless, owned) */
};

CrosstabState* crosstabState(RF_INSTANCE* grid, bool make);
/* The template grid of the crosstab (made from the grid's own syntax on first use), or null. */
RF_INSTANCE* crosstabTemplate(RF_INSTANCE* grid);
/* The text of the rebuilt grid: the template's syntax with a strip per column key. */
char* crosstabSyntax(RF_INSTANCE* templ, const CrosstabWork& work);
/* Rebuilds the grid from the template and fills its rows: 0, or 1 when the template or the new
 * grid cannot be made (the grid is unchanged then). */
int crosstabBuildDynamic(RF_INSTANCE* grid, const CrosstabWork& work);
/* Fills the rows of a static crosstab from the cells by the keys its value columns carry in the
 * table's crosstab data: 0, or 1 when the columns do not fit the lists (count, a multiple of the
 * value count, types) or the crosstab data does not fit the columns. */
int crosstabFillStatic(RF_INSTANCE* grid, const CrosstabWork& work);
/* The cell as an item of the grid's column, in the grid's storage; null for a null cell. */
void* crosstabItem(RF_INSTANCE* grid, int column, const CrosstabCell& cell);
/* Puts the compiled grid's contents in the grid's place, keeping what the grid's host and the
 * crosstab gave it (window, transaction, notifications, template, source rows, picture). 1, or 0
 * with the compiled grid freed. */
int crosstabTakeContents(RF_INSTANCE* grid, RF_INSTANCE* compiled);
/* The message of the grid's table in a task-modal box captioned with the grid's title (message
 * 146 without one), unless the grid suppresses message boxes. */
void crosstabShowMessage(RF_INSTANCE* grid, uint16_t number);
/* The grid whose columns a crosstab's lists name: its kept source rows, else a source definition
 * made from its retrieve (kept with it); null without either. */
RF_INSTANCE* crosstabSourceDefinition(RF_INSTANCE* grid);
/* After a Modify of the crosstab: when its lists differ from the template's or it became
 * dynamic, a new template is generated over the source definition (kept as the previous grid)
 * and the crosstab computed from it. 1 rebuilt, 0 nothing to define anew, -1 failed (the lists
 * and the flag are given back). */
int crosstabRedefine(RF_INSTANCE* grid, RF_GOB* object);

}  // namespace qw::grid::authoring

#endif
