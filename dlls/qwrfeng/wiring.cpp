// qwrfeng's wiring: row by row, which grid folder fills which seam of the engine's hook tables.
// A row whose owner is not built yet is listed with its future owner and stays empty; when the
// owner lands, it fills the row here. Calls to the same floor or below are plain calls and appear
// nowhere here. Relies on the front doors of every folder that fills a row.
#include "dlls/qwrfeng/wiring.h"
#include "grid/authoring/authoring.h"
#include "grid/data/data.h"
#include "grid/data/hooks.h"
#include "grid/export/export.h"
#include "grid/view/view.h"

namespace qw::qwrfeng {

void install_wiring()
{
    // grid/model calls up to the presentation (grid/view: the name index; not built yet:
    // region_list_build, device_scale, ole_controls_destroy) and to export (grid/export: the
    // setting blocks it reads and writes, the default links, their Describe properties and their
    // release; grid/export/saved: the release of a loaded grid's nested-storage record), and to
    // the rows (grid/data: the rows of a grid that goes away).
    // It also calls up to evaluation (grid/expr/eval: Describe's evaluate(), the cursor cache).
    RF_MODEL_HOOKS rows{};
    rfDataModelRows(&rows);
    rfViewModelRows(&rows);
    rfExportModelRows(&rows);
    rfSavedModelRows(&rows);
    rfEvalModelRows(&rows);
    rfModelInstallHooks(rows);

    // grid/data calls up to the presentation (grid/view, not built yet: row positions, scroll
    // bars, page layout, focus cell, object-list and window repaint, row rectangles, the screen
    // renderer, label style, mask states, OLE reset, cell, check-box, radio-button and drop-down
    // button rectangles, the band under a point, OLE item activation, dialog help, drop-down list
    // refill). Every row stays empty until it lands.
    // The graph's control window (graph/, not built yet) stays empty: no graph has a window.
    // The rows for save-as and import (grid/export), the HTML form and action (grid/web), the
    // crosstab dialog and syntax from SQL (grid/authoring) and the print job (grid/view) stay
    // empty too: their operations answer -1 until the owners land.
    RF_DATA_HOOKS data{};
    rfDataInstallHooks(data);

    // grid/expr/eval calls up to the rows (grid/data: item values), the presentation (grid/view:
    // edit text, item display texts, unit conversions, stand-ins until it is built; not built yet:
    // invalidate_object), the crosstab builder (grid/authoring: value groups and headers) and the
    // aggregates (grid/data: aggregates_recalc).
    RF_EVAL_HOOKS eval{};
    rfDataEvalRows(&eval);
    rfViewEvalRows(&eval);
    rfAuthoringEvalRows(&eval);
    rfEvalInstallHooks(eval);

    // Calls down to qwcore, listed as rows because qwcore does not export them yet: the script
    // object's system class, underlying native object and grid window (object manager and window
    // layer, execution issue) and the routine at a class-table slot. Empty: no script object has
    // a grid, and every grid routine answers its no-grid value. They become plain calls when
    // qwcore exports them.
    RF_SCRIPT_HOOKS script{};
    rfScriptInstallHooks(script);
}

}  // namespace qw::qwrfeng
