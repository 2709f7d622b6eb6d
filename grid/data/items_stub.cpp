/* Item values, row insertion, accept-text, column settings, tab order, border styles, the current
 * text, object position, the edit-control routines, clicked row and column, pointer hit tests and
 * OLE activation are not built yet: each answers "not available" (-1, or no text) and changes
 * nothing. Replaced in place by the item, column-setting and edit-control workers. */
#include "grid/data/routines.h"

long rfOpGetClickedRow(RF_INSTANCE*) { return -1; }
long rfOpGetClickedColumn(RF_INSTANCE*) { return -1; }

namespace qw::grid::data {

long rw_ole_activate(RF_INSTANCE*, RoutineCall&) { return -1; }
long rw_get_band_at_pointer(RF_INSTANCE*, RoutineCall&) { return 0; }
long rw_get_object_at_pointer(RF_INSTANCE*, RoutineCall&) { return 0; }
long rw_edit_clear(RF_INSTANCE*, RoutineCall&) { return -1; }
long rw_edit_copy(RF_INSTANCE*, RoutineCall&) { return -1; }
long rw_edit_cut(RF_INSTANCE*, RoutineCall&) { return -1; }
long rw_edit_paste(RF_INSTANCE*, RoutineCall&) { return -1; }
long rw_edit_replace_text(RF_INSTANCE*, RoutineCall&) { return -1; }
long rw_edit_scroll(RF_INSTANCE*, RoutineCall&) { return -1; }
long rw_edit_select_text(RF_INSTANCE*, RoutineCall&) { return -1; }
long rw_edit_undo(RF_INSTANCE*, RoutineCall&) { return -1; }
long rw_edit_can_undo(RF_INSTANCE*, RoutineCall&) { return 0; }
long rw_edit_line_count(RF_INSTANCE*, RoutineCall&) { return -1; }
long rw_edit_position(RF_INSTANCE*, RoutineCall&) { return -1; }
long rw_edit_selected_start(RF_INSTANCE*, RoutineCall&) { return -1; }
long rw_edit_selected_length(RF_INSTANCE*, RoutineCall&) { return -1; }
long rw_edit_selected_line(RF_INSTANCE*, RoutineCall&) { return -1; }
long rw_edit_selected_text(RF_INSTANCE*, RoutineCall&) { return 0; }
long rw_edit_text_line(RF_INSTANCE*, RoutineCall&) { return 0; }

} // namespace qw::grid::data
