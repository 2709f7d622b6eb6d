/* The result-set object routines are not built yet: each answers "not available" (-1) and
 * changes nothing. Replaced in place by the result sets' script side. */
#include "grid/data/routines.h"

namespace qw::grid::data {

long rw_generate_result_set_rs(RF_INSTANCE*, RoutineCall&) { return -1; }
long rw_create_from_rs(RF_INSTANCE*, RoutineCall&) { return -1; }

} // namespace qw::grid::data
