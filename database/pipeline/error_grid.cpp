// The error grid of refused rows. The grid engine's window is not reachable yet, so the pipeline
// keeps the rows itself (the message and each value as text) behind a plain window that stands
// for the grid's: the transfer checks that window as it would the grid's (closing it stops a
// run with -11), and Repair reads the rows the caller changed.
#include "database/pipeline/internal.h"

namespace qw::pipeline {

void close_error_grid(DPinfo* r)
{
    DPstatus* st = r->status_record;
    if (st == nullptr || st->error_grid == nullptr)
        return;
    DPerrorGrid* g = st->error_grid;
    if (g->window != nullptr && IsWindow(g->window))
        DestroyWindow(g->window);
    delete static_cast<ErrorGridRows*>(g->rows);
    qwstg_fee(r->storage, g);
    st->error_grid = nullptr;
    st->error_window = nullptr;
    r->error_rows_shown = 0;
}

ErrorGridRows* error_grid_rows(DPinfo* r)
{
    if (r == nullptr || r->status_record == nullptr || r->status_record->error_grid == nullptr)
        return nullptr;
    return static_cast<ErrorGridRows*>(r->status_record->error_grid->rows);
}

}  // namespace qw::pipeline
