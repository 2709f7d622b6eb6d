/* The graph engine's calls up a floor, as hook rows filled in qwrfeng's wiring file (a front door
 * of graph/ for the wiring file).
 * - grid_graph_pdf (the export's rfGraphSaveAsPdf): a grid's graph object of that name written as
 *   a PDF file, through a copy of the grid that shows that graph alone; 0 when it was written, -1
 *   when not. Optional: without it a script's SaveAs of a grid's graph as PDF answers -1 and
 *   writes nothing. */
#ifndef QW_GRAPH_HOOKS_H
#define QW_GRAPH_HOOKS_H

#include "foundation/hook_table.h"
#include "foundation/qwapi.h"
#include "grid/model/model.h"

#define GRAPH_HOOKS_TABLE(X) X(optional, long, grid_graph_pdf, (RF_INSTANCE * grid, const char* graph, const char* file))
QW_HOOK_ROWS(GRAPH_HOOKS, GRAPH_HOOKS_TABLE)

void graph_install_hooks(const GRAPH_HOOKS& rows);
/* The rows now in force (tests stand in for an owner with exchange). */
qw::foundation::HookTable<GRAPH_HOOKS>& graph_hooks();

#endif
