/* Rows lent: while a pass reads the grid's primary rows from an array of its own (a graph loading
 * its data from a sorted copy, the OLE send), or a comparison puts one row in their place, a
 * change of the rows would be made in the stand-in and undone, or left half in two arrays, when
 * the pass puts the grid's own array back. The script routines and the exported entries that
 * change rows, and Modify (the definition the pass reads them through), ask here first and are
 * refused meanwhile. The first refusal is told as the grid
 * tells its error texts: through its message-text notification when the host wants them, else in
 * the grid's message box. A grid of the rows that a host destroys meanwhile keeps them and its
 * sharing until the lend is over, and goes then. */
#include <vector>
#include "grid/data/data.h"
#include "grid/data/database.h"
#include "grid/data/error_frame.h"
#include "grid/data/messages.h"

using namespace qw::grid::data;

namespace {

void tell(RF_INSTANCE* g)
{
    if (!rfRaiseErrorText(g, msg::kRowsLent))
        rfShowGridMessage(g, msg::kRowsLent, RF_MSG_CAPTION);
}

/* Whether a comparison puts one row in place of the owner's rows, made by the owner or by any
 * grid sharing them: a sharing grid's comparison stands the row in the owner's buffer, which its
 * evaluation reads, but raises the mark of the grid compared. The share list's nodes are walked,
 * not its cursor, which a caller may hold. */
bool rowStandsIn(const RF_INSTANCE* owner)
{
    if (owner->row_stand_in)
        return true;
    const shlist* sharers = owner->definition ? owner->definition->share_list : nullptr;
    for (const shlist_node* n = sharers ? sharers->first : nullptr; n; n = n->next)
        if (static_cast<const RF_INSTANCE*>(n->data)->row_stand_in)
            return true;
    return false;
}

}  // namespace

void rfRowsLend(RF_INSTANCE* instance)
{
    RF_INSTANCE* owner = rfDataOwner(instance);
    if (owner->rows_lent++ == 0)
        owner->rows_refusal_told = 0;
}

void rfRowsGiveBack(RF_INSTANCE* instance, RF_INSTANCE* reader)
{
    RF_INSTANCE* owner = rfDataOwner(instance);
    if (!owner->rows_lent || --owner->rows_lent)
        return;
    owner->rows_refusal_told = 0;
    /* taken first, the sharing grids before their owner: a release ends a sharing, which changes
     * the list */
    std::vector<RF_INSTANCE*> gone;
    const shlist* sharers = owner->definition ? owner->definition->share_list : nullptr;
    for (const shlist_node* n = sharers ? sharers->first : nullptr; n; n = n->next)
        if (auto* s = static_cast<RF_INSTANCE*>(n->data); s != reader && s->release_deferred)
            gone.push_back(s);
    if (owner != reader && owner->release_deferred)
        gone.push_back(owner);
    for (RF_INSTANCE* g : gone)
        if (rfIsInstance(g))
            rfReleaseIfDeferred(g);
}

bool rfRowsChangeRefused(RF_INSTANCE* instance)
{
    RF_INSTANCE* owner = rfDataOwner(instance);
    if (!owner->rows_lent && !rowStandsIn(owner)) {
        owner->rows_refusal_told = 0;
        return false;
    }
    if (!owner->rows_refusal_told) {
        owner->rows_refusal_told = 1;
        tell(instance);
    }
    return true;
}

bool rfRowsChangeRefusedAtEntry(RF_INSTANCE* instance)
{
    return atEntryEdge(instance, 1, [&]() -> long { return rfRowsChangeRefused(instance) ? 1 : 0; }) != 0;
}

const char* rfRowsChangeRefusedText(RF_INSTANCE* instance)
{
    return rfRowsChangeRefusedAtEntry(instance) ? msg::kRowsLent : nullptr;
}
