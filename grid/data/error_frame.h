/* The error frame of grid operations. A grid can be destroyed while an operation lets messages
 * run (a pump, a dialog, a notification whose host script destroys it); the code that let them run
 * then leaves for the innermost armed frame, which answers -1 and touches the grid no more.
 * The leave is a C++ exception (GridGone) that is thrown only in this folder's code and caught by
 * the frame: every entry from outside (script routines, exported C entries, the message dispatch,
 * callbacks) arms its own frame, so it never unwinds through a foreign frame (the interpreter's,
 * USER32's). RF_INSTANCE.error_frame points at the innermost armed frame of the grid, or is null. */
#ifndef QW_GRID_DATA_ERROR_FRAME_H
#define QW_GRID_DATA_ERROR_FRAME_H

#include "grid/data/data.h"

namespace qw::grid::data {

/* Thrown when a grid was found gone; value is the jump value (1536 or the notification code). */
struct GridGone {
    RF_INSTANCE* grid;
    int value;
};

/* What an armed frame leaves in RF_INSTANCE.error_frame. */
struct ArmedFrame {
    RF_INSTANCE* grid;
};

/* Runs step with the grid's frame armed: the step's result, or -1 when a grid died under it (the
 * grid is then not touched). The frame that was armed before is put back on a normal return,
 * unless the step replaced the grid (a SetFullState frees the grid it swaps out). A grid that a
 * script function of its expressions destroyed meanwhile is released as the outermost frame
 * leaves, which then answers -1 too. */
template <class Step>
long withErrorFrame(RF_INSTANCE* grid, Step&& step)
{
    void* saved = grid->error_frame;
    ArmedFrame frame{grid};
    grid->error_frame = &frame;
    try {
        long result = step();
        if (rfIsInstance(grid)) {
            grid->error_frame = saved;
            if (rfReleaseIfDeferred(grid))
                return -1;
        }
        return result;
    } catch (const GridGone& gone) {
        if (gone.grid != grid && rfIsInstance(grid)) {
            grid->error_frame = saved;
            rfReleaseIfDeferred(grid);
        }
        return -1;
    }
}

/* An entry's edge: the frame armed around the work, and any other exception answered as the
 * entry's failure value (nothing thrown here may leave the DLL). */
template <class Step>
long atEntryEdge(RF_INSTANCE* grid, long failure, Step&& step)
{
    try {
        if (!grid)
            return step();
        return withErrorFrame(grid, step);
    } catch (...) {
        return failure;
    }
}

} // namespace qw::grid::data

#endif
