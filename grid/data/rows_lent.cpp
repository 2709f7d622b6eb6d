/* Rows lent: while a pass reads the grid's primary rows from an array of its own (a graph loading
 * its data from a sorted copy), or a comparison puts one row in their place, a change of the rows
 * would be made in the stand-in and undone, or left half in two arrays, when the pass puts the
 * grid's own array back. The script routines that change rows ask here first and are refused
 * meanwhile. The first refusal is told as the grid tells its error texts: through its message-text
 * notification when the host wants them, else in the grid's message box. */
#include "grid/data/data.h"
#include "grid/data/database.h"
#include "grid/data/messages.h"

using namespace qw::grid::data;

namespace {

constexpr int kMessageText = 2338;

void tell(RF_INSTANCE* g)
{
    if (rfNotifyWanted(g, kMessageText))
        rfRaiseErrorText(g, msg::kRowsLent);
    else
        rfShowGridMessage(g, msg::kRowsLent, RF_MSG_CAPTION);
}

}  // namespace

void rfRowsLend(RF_INSTANCE* instance)
{
    RF_INSTANCE* owner = rfDataOwner(instance);
    if (owner->rows_lent++ == 0)
        owner->rows_refusal_told = 0;
}

void rfRowsGiveBack(RF_INSTANCE* instance)
{
    RF_INSTANCE* owner = rfDataOwner(instance);
    if (owner->rows_lent && --owner->rows_lent == 0)
        owner->rows_refusal_told = 0;
}

bool rfRowsChangeRefused(RF_INSTANCE* instance)
{
    RF_INSTANCE* owner = rfDataOwner(instance);
    if (!owner->rows_lent && !owner->row_stand_in && !instance->row_stand_in) {
        owner->rows_refusal_told = 0;
        return false;
    }
    if (!owner->rows_refusal_told) {
        owner->rows_refusal_told = 1;
        tell(instance);
    }
    return true;
}
