// qwrfeng's hook tables after qwrfeng's wiring, for the wiring check: every table of the grid
// engine's libraries, each read through its owner's door.
#include "dlls/qwrfeng/wiring.h"
#include "graph/hooks.h"
#include "grid/data/hooks.h"
#include "grid/expr/eval/eval.h"
#include "grid/export/saveas/saveas.h"
#include "grid/model/hooks.h"
#include "grid/view/handlers.h"
#include "grid/view/view.h"
#include "tests/wiring_rows/rows_dump.h"

int main(int argc, char** argv)
{
    qwt::wiring::read_arguments(argc, argv);
    qw::qwrfeng::install_wiring();
    QW_DUMP_ROWS(RF_MODEL_HOOKS, rfModelExchangeHooks);
    QW_DUMP_ROWS(RF_EVAL_HOOKS, rfEvalExchangeHooks);
    QW_DUMP_ROWS(RF_DATA_HOOKS, rfDataExchangeHooks);
    QW_DUMP_ROWS(RF_SCRIPT_HOOKS, rfScriptExchangeHooks);
    QW_DUMP_ROWS(RF_VIEW_HANDLERS, rfViewExchangeHandlers);
    QW_DUMP_ROWS(RF_VIEW_HOOKS, rfViewExchangeHooks);
    QW_DUMP_ROWS(RF_GRAPH_ENGINE, rfGraphExchangeEngine);
    QW_DUMP_ROWS(RF_SAVEAS_HOOKS, rfSaveAsExchangeHooks);
    QW_DUMP_ROWS(GRAPH_HOOKS, graph_hooks());
    return 0;
}
