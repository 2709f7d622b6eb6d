/* The display texts of items: the item in its display form, through its column's value list
 * (the general form retried for numbers, the "null!" entry for a null item), and the display
 * value of a drop-down item. Relies on the row store, the evaluator's default masks and the value
 * lists of the model. */
#include <stdio.h>
#include <string.h>
#include <windows.h>
#include "grid/data/data.h"
#include "grid/view/view.h"
#include "values/formats.h"

namespace {

constexpr char kNullData[] = "null!";
constexpr size_t kGeneralSize = 40;

bool isNumber(int type)
{
    return type == RF_COLTYPE_NUMBER || type == RF_COLTYPE_DECIMAL || type == RF_COLTYPE_REAL ||
           type == RF_COLTYPE_LONG || type == RF_COLTYPE_ULONG;
}

/* A number item in the general mask; false for none or null. */
bool generalText(RF_INSTANCE* grid, char* out, size_t size, int32_t row, int column)
{
    RF_INSTANCE* owner = rfDataOwner(grid);
    RF_DEFINITION* def = owner->definition;
    if (row < 0 || row >= def->buffers[RF_PRIMARY].count)
        return false;
    void* value = rfItemValueFetch(grid, column, def->storage_mode, def->buffers[RF_PRIMARY].rows[row]->items[column]);
    if (!value)
        return false;
    out[0] = 0;
    if (const char* general = rfDefaultMaskNumber(grid)) /* the compiled "[GENERAL]" */
        shformatDouble(out, static_cast<int>(size), general, rfItemValueToNumber(value, def->columns[column].coltype), 0);
    rfItemValueRelease(grid, column, def->storage_mode, value);
    return true;
}

/* The item of a primary row's column as text in the default masks ("" for null); true for a null
 * item. */
bool itemText(RF_INSTANCE* grid, char* out, size_t size, int32_t row, int column)
{
    out[0] = 0;
    RF_INSTANCE* owner = rfDataOwner(grid);
    RF_DEFINITION* def = owner->definition;
    if (!def || row < 0 || row >= def->buffers[RF_PRIMARY].count || column < 1 || column >= def->column_limit)
        return false;
    void* value = rfItemValueFetch(grid, column, def->storage_mode, def->buffers[RF_PRIMARY].rows[row]->items[column]);
    int type = def->columns[column].coltype;
    int n = static_cast<int>(size);
    /* a column shown by an object takes that object's display format for the row */
    if (RF_GOB* object = grid->definition && column < grid->definition->column_limit ? grid->definition->columns[column].object
                                                                                     : nullptr) {
        const int32_t saved = grid->eval_row;
        grid->eval_row = row;
        rfFormatValueWithObject(grid, object, type, value, out, n);
        grid->eval_row = saved;
        if (value)
            rfItemValueRelease(grid, column, def->storage_mode, value);
        return !value;
    }
    if (!value)
        return true;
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
    return false;
}

} // namespace

void rfDisplayValueOfItem(RF_INSTANCE* grid, char* out, size_t size, int32_t row, int column)
{
    if (!out || !size)
        return;
    out[0] = 0;
    RF_DEFINITION* def = grid->definition;
    RF_GOB* object = def && def->columns && column >= 1 && column < def->column_limit ? def->columns[column].object
                                                                                       : nullptr;
    auto* part = object && object->kind == RF_KIND_COLUMN ? static_cast<RF_GOB_COLUMN*>(object->part) : nullptr;
    RF_EDIT_STYLE* entry = part ? rfEditStyleAt(grid, part->edit_style_index) : nullptr;
    RF_INSTANCE* child = entry && (entry->flags & RF_EDIT_KIND_MASK) == RF_EDIT_DDRF ? entry->dropdown_grid : nullptr;
    if (!child || !rfIsInstance(child) || !part->edit.display_column) {
        rfFormatItemForDisplay(grid, out, size, row, column);
        return;
    }
    if (row < 0 || row >= rfPrimaryRowCount(grid))
        return;
    /* the item's data value names the child row whose display column is shown */
    char value[512] = "";
    if (rfGetItemTextWorker(grid, row + 1, column, value, sizeof value - 1, RF_PRIMARY, 0) != RF_OK)
        value[0] = 0;
    const int32_t found = rfDropDownFindRow(grid, value, object, 0);
    const int display = rfColumnNumberByName(child, part->edit.display_column);
    if (found >= 1 && display >= 1) {
        char shown[512] = "";
        const long answer = rfGetItemTextWorker(child, found, display, shown, sizeof shown - 1, RF_PRIMARY, 0);
        if (answer == RF_OK || answer == RF_E_NULL) {
            snprintf(out, size, "%s", answer == RF_OK ? shown : "");
            return;
        }
    }
    snprintf(out, size, "%s", value);
}

void rfFormatItemForDisplay(RF_INSTANCE* grid, char* out, size_t size, int32_t row, int column)
{
    if (!out || !size)
        return;
    const bool null = itemText(grid, out, size, row, column);
    /* the rows may be another grid's; the value list is this grid's own */
    const RF_DEFINITION* def = grid->definition;
    if (!def || column < 1 || column >= def->column_limit)
        return;
    const RF_CODE_TABLE* table = def->columns[column].code_table;
    if (!table)
        return;
    const RF_CODE_ENTRY* entry = rfCodeTableFind(table, out, 0);
    if (!entry && !null && isNumber(def->columns[column].coltype)) {
        /* the list holds numbers in the general form: "1000" for an item shown as "1,000.00" */
        char general[kGeneralSize];
        if (generalText(grid, general, sizeof general, row, column))
            entry = rfCodeTableFind(table, general, 0);
    }
    if (!entry && null && !out[0])
        entry = rfCodeTableFind(table, kNullData, 0);
    if (entry)
        snprintf(out, size, "%s", entry->display ? entry->display : "");
}

