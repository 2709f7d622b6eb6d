/* Stand-ins of the presentation's services that evaluation asks for, until the presentation is
 * built: the display text of an item (through its column's code
 * table, or in the default display masks). Relies on the row store and the evaluator's masks. */
#include <stdio.h>
#include <string.h>
#include <windows.h>
#include "grid/data/data.h"
#include "grid/view/view.h"
#include "values/formats.h"

namespace {

/* The item of a primary row's column as text in the default masks ("" for null). */
void itemText(RF_INSTANCE* grid, char* out, size_t size, int32_t row, int column)
{
    out[0] = 0;
    RF_INSTANCE* owner = rfDataOwner(grid);
    RF_DEFINITION* def = owner->definition;
    if (!def || row < 0 || row >= def->buffers[RF_PRIMARY].count || column < 1 || column >= def->column_limit)
        return;
    void* value = rfItemValueFetch(grid, column, def->storage_mode, def->buffers[RF_PRIMARY].rows[row]->items[column]);
    if (!value)
        return;
    int type = def->columns[column].coltype;
    int n = static_cast<int>(size);
    switch (type) {
    case RF_COLTYPE_NUMBER: case RF_COLTYPE_DECIMAL: case RF_COLTYPE_REAL: case RF_COLTYPE_LONG: case RF_COLTYPE_ULONG:
        if (const char* mask = rfDefaultMaskNumber(grid))
            shformatDouble(out, n, mask, rfItemValueToNumber(value, type), 0);
        break;
    case RF_COLTYPE_DATE:
    case RF_COLTYPE_DATETIME:
    case RF_COLTYPE_TIME: {
        auto* t = static_cast<const PSH_TIME*>(value);
        const char* mask = type == RF_COLTYPE_TIME ? rfDefaultMaskTime(grid)
                           : type == RF_COLTYPE_DATE || !rfHasTime(*t) ? rfDefaultMaskDate(grid)
                                                                        : rfDefaultMaskDateTime(grid);
        if (mask)
            shformatDateTime(out, n, mask, t, 0);
        break;
    }
    case RF_COLTYPE_BLOB:
    case RF_COLTYPE_BLOB_UNTYPED: break;
    default: snprintf(out, size, "%s", static_cast<const char*>(value)); break;
    }
    rfItemValueRelease(grid, column, def->storage_mode, value);
}

} // namespace

void rfDisplayValueOfItem(RF_INSTANCE* grid, char* out, size_t size, int32_t row, int column)
{
    itemText(grid, out, size, row, column);
    const RF_DEFINITION* def = rfDataOwner(grid)->definition;
    const RF_CODE_TABLE* table = def->columns[column].code_table;
    if (const RF_CODE_ENTRY* entry = rfCodeTableFind(table, out, 0))
        snprintf(out, size, "%s", entry->display ? entry->display : "");
}

void rfFormatItemForDisplay(RF_INSTANCE* grid, char* out, size_t size, int32_t row, int column)
{
    itemText(grid, out, size, row, column);
}

void rfViewEvalRows(RF_EVAL_HOOKS* rows)
{
    rows->edit_text = rfGetEditText;
    rows->display_value_of_item = rfDisplayValueOfItem;
    rows->format_item_for_display = rfFormatItemForDisplay;
    rows->units_to_device_x = rfUnitsToDeviceX;
    rows->units_to_device_y = rfUnitsToDeviceY;
}
