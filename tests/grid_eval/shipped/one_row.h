// The grids of the expression tests: one row, its computed field v of the expression, in a grid
// window of the shipped engine (tests/support/shipped_grid.h).
#ifndef QW_TESTS_GRID_EVAL_SHIPPED_ONE_ROW_H
#define QW_TESTS_GRID_EVAL_SHIPPED_ONE_ROW_H

#include <string>

#include "grid/data/data.h"
#include "tests/support/shipped_grid.h"

namespace shipped {

inline std::string OneRow(const std::string& expression)
{
    return "release 9;\nrowframe(units=1)\ndetail(height=20)\ntable(column=(type=number name=x))\n"
           "compute(band=detail name=v expression=\"" +
           expression + "\" x=\"0\" y=\"0\" width=\"60\" height=\"16\")\ndata(1)\n";
}

// The column number of the computed field v (1001 and up), for the item entries.
inline short FieldV(HWND w) { return static_cast<short>(rfGetColumnNumber(w, "v")); }

} // namespace shipped

#endif
