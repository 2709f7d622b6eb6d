/* The rows a grid's syntax carries in its data section become the first rows of its primary
 * buffer, as if retrieved (status 0, no originals). The definition keeps its stored rows for the
 * syntax writer. */
#include <string.h>
#include "grid/data/item_kinds.h"

using namespace qw::grid::data;

namespace {

/* The item value of a stored value, in the grid's storage; null for a null. */
void* itemOf(RF_INSTANCE* inst, int column, const RF_STORED_VALUE& v, bool& failed)
{
    if (v.is_null)
        return nullptr;
    const void* bytes = nullptr;
    float real = 0;
    switch (columnType(inst, column)) {
    case RF_COLTYPE_CHAR:
    case RF_COLTYPE_TIMESTAMP:
        bytes = v.text ? v.text : "";
        break;
    case RF_COLTYPE_NUMBER:
        bytes = &v.number;
        break;
    case RF_COLTYPE_REAL:
        real = static_cast<float>(v.number);
        bytes = &real;
        break;
    case RF_COLTYPE_LONG:
        bytes = &v.integer;
        break;
    case RF_COLTYPE_ULONG:
        bytes = &v.uinteger;
        break;
    case RF_COLTYPE_DECIMAL:
        bytes = v.decimal;
        break;
    case RF_COLTYPE_DATETIME:
    case RF_COLTYPE_DATE:
    case RF_COLTYPE_TIME:
        bytes = v.time;
        break;
    default:
        return nullptr; /* blobs have no stored form */
    }
    void* copy = bytes ? rfItemValueCopy(inst, column, bytes) : nullptr;
    failed = bytes && !copy;
    return copy;
}

} // namespace

int rfLoadInitialRows(RF_INSTANCE* inst)
{
    RF_DEFINITION* def = inst->definition;
    int32_t base = def->buffers[RF_PRIMARY].count;
    for (int32_t r = 0; r < def->stored_row_count && def->stored_rows; ++r)
        for (int c = 1; c < def->column_limit; ++c) {
            bool failed = false;
            void* value = itemOf(inst, c, def->stored_rows[r][c], failed);
            if (failed)
                return 0;
            if (!rfRowStoreItem(inst, base + r, c, value))
                return 0; /* the value went with the refusal */
        }
    rfGraphObjectsDiscard(inst);
    return 1;
}
