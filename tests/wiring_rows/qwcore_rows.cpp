// qwcore's hook tables after qwcore's wiring, for the wiring check: every table of the runtime's
// libraries, each read through its owner's door.
#include "builtins/system/hooks.h"
#include "builtins/values/hooks.h"
#include "controls/hooks.h"
#include "database/dbi/dbi.h"
#include "database/pipeline/pipeline.h"
#include "database/saveas/hooks.h"
#include "database/sql/sql.h"
#include "diagnostics/ide/ide.h"
#include "dlls/qwcore/wiring.h"
#include "foundation/picture_hooks.h"
#include "interpreter/values/hooks.h"
#include "interpreter/values/sql_hooks.h"
#include "objects/libfiles.h"
#include "objects/session/session.h"
#include "objects/types/types.h"
#include "sessions/component/hooks.h"
#include "sessions/extensions/window_rows.h"
#include "sessions/shared/shared_objects.h"
#include "sessions/window_hooks.h"
#include "tests/wiring_rows/rows_dump.h"
#include "windows/hooks.h"

// Runs the DLL's install step in this process, then prints one line per hook row to standard
// output for the check to compare. The command line is read first, because each dump looks up the
// row named by "--empty" as it goes. The dumps share only that name, so their order affects
// nothing but the order of the output.
int main(int argc, char** argv)
{
    // The last pair wins: "--empty A.x --empty B.y" empties only B.y, and a trailing "--empty"
    // without a value is ignored.
    qwt::wiring::read_arguments(argc, argv);
    // Must precede the dumps: installing later would leave them printing the tables as they stood
    // before wiring.
    qw::qwcore::install_wiring();
    // The parentheses pass the table itself, choosing the HookTable overload, which writes back
    // only when a row was planted.
    QW_DUMP_ROWS(OS_PICTURE_HOOKS, osPictureHooks());
    QW_DUMP_ROWS(CONTROLS_HOOKS, controls_hooks());
    // Passed uncalled: the dump swaps in empty rows to obtain the current ones, then puts them
    // back.
    QW_DUMP_ROWS(OB_SESSION_HOOKS, ob_exchange_session_hooks);
    QW_DUMP_ROWS(OB_GLBSYM_READER, ob_exchange_glbsym_reader);
    QW_DUMP_ROWS(OB_TYPES_GROUP_ROWS, ob_types_group_rows);
    QW_DUMP_ROWS(OB_TYPES_VALUE_ROWS, ob_exchange_types_value_rows);
    QW_DUMP_ROWS(OB_TYPES_EVENT_ROWS, ob_exchange_types_event_rows);
    QW_DUMP_ROWS(DBI_TXN_SERVER_HOOKS, dbi_exchange_txn_server_hooks);
    QW_DUMP_ROWS(DBI_REGISTRY_HOOKS, dbi_exchange_registry_hooks);
    QW_DUMP_ROWS(RT_HOOKS, rt_exchange_hooks);
    QW_DUMP_ROWS(RT_SQL_HOOKS, rt_exchange_sql_hooks);
    QW_DUMP_ROWS(OB_IDE_HOOKS, ob_ide_exchange_hooks);
    QW_DUMP_ROWS(OB_WINDOW_HOOKS, ob_exchange_window_hooks);
    QW_DUMP_ROWS(OB_SHARED_HOOKS, ob_exchange_shared_object_hooks);
    QW_DUMP_ROWS(OB_EXT_WINDOW_ROWS, qw::ext::exchange_ext_window_rows);
    QW_DUMP_ROWS(QWI_COMPONENT_HOOKS, qwi_exchange_component_hooks);
    QW_DUMP_ROWS(FN_LAYER_HOOKS, fn_exchange_layer_hooks);
    QW_DUMP_ROWS(BUILTINS_VALUES_HOOKS, builtins_exchange_values_hooks);
    QW_DUMP_ROWS(BUILTINS_SYSTEM_HOOKS, builtins_exchange_system_hooks);
    QW_DUMP_ROWS(SAVEAS_HOOKS, saveas_exchange_hooks);
    QW_DUMP_ROWS(DP_HOOKS, dp_exchange_hooks);
    // Empty rows do not change the exit code; they show only in the printed text.
    return 0;
}
