// The orders window's scripts (orders_scripts.cpp): listings of the menu items' clicked events,
// the status line's update and the window's close query. Labels of a listing are made from the
// prefix given, so that two of them can stand in one routine.
#ifndef QW_DEMO_ORDERS_SCRIPTS_H
#define QW_DEMO_ORDERS_SCRIPTS_H

#include <string>

namespace qw::demo {

// Pushes the grid control dw_orders.
std::string grid();
// st_status.text = "<rows> orders", with ", unsaved changes" while there are some.
std::string show_status(const std::string& prefix);
// Accepts the edited text, updates inside the transaction and commits; jumps to `failed` when
// the save did not happen (the changes stay in the grid, the transaction rolled back).
std::string save(const std::string& prefix, const std::string& failed);

// The locals of a menu item's clicked event, which the scripts below may use: a row (long) and a
// column's name (string).
enum : unsigned { kItemRow, kItemColumn };

std::string save_item();
std::string insert_row_item();
std::string delete_row_item();
std::string sort_item(const std::string& order);
std::string filter_item(const std::string& condition);
std::string save_as_item(int type);
std::string print_preview_item();
// The window's close query: asks Save / Discard / Cancel while there are unsaved changes.
std::string close_query();
// The grid's dberror event: the row and cell the database refused become the current ones.
std::string database_error();

}  // namespace qw::demo

#endif
