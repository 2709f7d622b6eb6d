// qwrfeng's wiring: row by row, which grid folder fills which seam of the engine's hook tables.
// A row whose owner is not built yet is listed with its future owner and stays empty; when the
// owner lands, it fills the row here. Calls to the same floor or below are plain calls and appear
// nowhere here. Relies on the front doors of every folder that fills a row.
#include "dlls/qwrfeng/wiring.h"

namespace qw::qwrfeng {

void install_wiring()
{
    // grid/model calls up to the presentation (grid/view: name index, region list, device
    // scaling, OLE controls) and to export (grid/export: setting blocks, default links); none
    // of those owners is built yet, so the model keeps its plain paths (grid/model/pending.h).
}

}  // namespace qw::qwrfeng
