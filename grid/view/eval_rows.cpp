/* The presentation's services that evaluation asks for, as rows of the evaluator's hook table:
 * the edit text, the display texts of items (grid/view/edit), the unit conversions and the print
 * page being printed or previewed with the page count (grid/view/scroll), and the repaint of an
 * object on a row (grid/view/paint). */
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
    rows->invalidate_object = [](RF_INSTANCE* grid, RF_GOB* object, int32_t row) {
        rfObjectInvalidate(grid, object, row, 0);
    };
}
