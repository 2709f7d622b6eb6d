/* The presentation's services that evaluation asks for, as rows of the evaluator's hook table:
 * the edit text, the display texts of items (grid/view/edit), the unit conversions and the print
 * page being printed or previewed with the page count (grid/view/scroll). */
#include <windows.h>
#include "grid/data/data.h"
#include "grid/view/view.h"

void rfViewEvalRows(RF_EVAL_HOOKS* rows)
{
    rows->edit_text = rfGetEditText;
    rows->display_value_of_item = rfDisplayValueOfItem;
    rows->format_item_for_display = rfFormatItemForDisplay;
    rows->units_to_device_x = rfUnitsToDeviceX;
    rows->units_to_device_y = rfUnitsToDeviceY;
    rows->print_page = rfCurrentPrintPage;
    rows->print_page_count = rfPrintPageCount;
}
