/* Stand-in of the user-driven cell move until the in-place edit control is built: the row and
 * column become current through the rows' own move (the host asked first), without the edit
 * control's bookkeeping or focus-frame repaint. Replaced in place. */
#include "grid/data/data.h"
#include "grid/view/view.h"

void rfUserMoveCell(RF_INSTANCE* grid, int32_t row, int column, int)
{
    RF_DEFINITION* d = grid->definition;
    if (!d)
        return;
    if (row != d->current_row) {
        if (!rfNotifyCellChanging(grid, d->current_row, row))
            return;
        rfSetCurrentRow(grid, row, d->current_row, 1);
        if (!rfIsInstance(grid))
            return;
    }
    d->current_column = static_cast<int16_t>(column);
    rfInvalidate(grid, nullptr, 0);
}
