/* Retrieve, reselect, the SELECT text, SQL previews, database errors, cancel and the transaction
 * routines are not built yet: each answers "not available" (-1, or no text) and changes nothing.
 * Replaced in place by the retrieve and transaction operations. */
#include "grid/data/routines.h"

long rfOpRetrieve(RF_INSTANCE*, int, void*) { return -1; }
long rfOpReselectRow(RF_INSTANCE*, int32_t) { return -1; }
long rfOpGetSQLSelect(RF_INSTANCE*, char** text)
{
    *text = nullptr;
    return -1;
}
long rfOpSetSQLSelect(RF_INSTANCE*, const char*) { return -1; }

namespace qw::grid::data {

long rw_get_sql_preview(RF_INSTANCE*, RoutineCall&) { return 0; }
long rw_set_sql_preview(RF_INSTANCE*, RoutineCall&) { return -1; }
long rw_db_cancel(RF_INSTANCE*, RoutineCall&) { return -1; }
long rw_db_error_message(RF_INSTANCE*, RoutineCall&) { return 0; }
long rw_reset_trans_object(RF_INSTANCE*, RoutineCall&) { return -1; }
long rw_get_trans(RF_INSTANCE*, RoutineCall&) { return -1; }
long rw_set_trans(RF_INSTANCE*, RoutineCall&) { return -1; }
long rw_set_trans_object(RF_INSTANCE*, RoutineCall&) { return -1; }
long rw_db_error_code(RF_INSTANCE*, RoutineCall&) { return 0; }

} // namespace qw::grid::data
