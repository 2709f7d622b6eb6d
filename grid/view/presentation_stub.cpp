/* The presentation's services that evaluation asks for, as rows of the evaluator's hook table:
 * the edit text, the display texts of items (grid/view/edit) and the unit conversions. */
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
}
