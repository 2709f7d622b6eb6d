/* The shells of the C entries of c_entry_table.h: each finds the grid in the window's extra word
 * 0 after IsWindow (a live instance only), answers its no-grid value without one, and otherwise
 * runs its worker in the grid's error frame, catching everything at its edge; an entry that
 * changes the rows is refused first while they are lent. */
#include "grid/data/error_frame.h"

using namespace qw::grid::data;

#define RF_C_ENTRY_SHELL(refused, name, result, no_grid, params, worker, args)                       \
    result QWAPI name params                                                                          \
    {                                                                                                 \
        RF_INSTANCE* g = rfInstanceFromWindow(w);                                                     \
        if (!g)                                                                                       \
            return no_grid;                                                                           \
        if (refused)                                                                                  \
            return -1;                                                                                \
        return static_cast<result>(atEntryEdge(g, no_grid, [&]() -> long { return static_cast<long>(worker args); })); \
    }
#define RF_C_ENTRY_WORK(...) RF_C_ENTRY_SHELL(false, __VA_ARGS__)
#define RF_C_ENTRY_ROWS(...) RF_C_ENTRY_SHELL(rfRowsChangeRefusedAtEntry(g), __VA_ARGS__)
RF_C_ENTRY_TABLE(RF_C_ENTRY_WORK, RF_C_ENTRY_ROWS)

long rfSetWebLoadCallbackWorker(RF_INSTANCE* g, void* callback)
{
    g->web_load_callback = callback;
    return 0;
}
