/* Item values of the rows: the form a value takes per column type, and the fetch, release and
 * store of a slot in the form of the storage mode (a pointer in memory, a file offset of the disk
 * storage for the non-blob kinds). Values live in the grid's storage context. */
#include <string.h>
#include "grid/data/hooks.h"
#include "grid/data/item_kinds.h"

namespace qw::grid::data {

int columnType(RF_INSTANCE* inst, int column)
{
    RF_DEFINITION* def = inst->definition;
    if (column < 1 || column >= def->column_limit)
        return 0;
    return def->columns[column].coltype;
}

bool isTextKind(int type) { return type == RF_COLTYPE_CHAR || type == RF_COLTYPE_TIMESTAMP; }

bool onDisk(RF_INSTANCE* inst, int column, int mode)
{
    return mode == RF_STORAGE_DISK && column > 0 && !isBlobKind(columnType(inst, column));
}

} // namespace qw::grid::data

using namespace qw::grid::data;
static_assert(sizeof(PSH_TIME) == 12 && sizeof(PSH_DEC) == 16, "item value sizes");

size_t rfItemValueSize(RF_INSTANCE* inst, int column, const void* value)
{
    int type = columnType(inst, column);
    if (!value || isBlobKind(type))
        return 0;
    if (isTextKind(type))
        return strlen(static_cast<const char*>(value)) + 1;
    return rfFixedItemSize(type);
}

void* rfItemValueCopy(RF_INSTANCE* inst, int column, const void* value)
{
    size_t size = rfItemValueSize(inst, column, value);
    if (!size)
        return nullptr;
    void* copy = qwstg_alc(inst->stg, size, inst->stg_pool);
    if (copy)
        memcpy(copy, value, size);
    return copy;
}

void* rfItemValueFetch(RF_INSTANCE* inst, int column, int mode, RF_ITEM_SLOT slot)
{
    if (!slot)
        return nullptr;
    if (!onDisk(inst, column, mode))
        return reinterpret_cast<void*>(slot);
    RF_DISK_STORAGE* disk = rfDataOwner(inst)->definition->disk_storage;
    if (!disk)
        return nullptr;
    int type = columnType(inst, column);
    uint32_t offset = static_cast<uint32_t>(slot);
    if (isTextKind(type)) {
        uint32_t length = 0;
        if (!rfDiskRead(disk, offset, 4, &length))
            return nullptr;
        char* text = static_cast<char*>(qwstg_alc(inst->stg, length + 1, inst->stg_pool));
        if (!text)
            return nullptr;
        if (length && !rfDiskRead(disk, offset + 4, length, text)) {
            qwstg_fee(inst->stg, text);
            return nullptr;
        }
        text[length] = 0;
        return text;
    }
    size_t size = rfFixedItemSize(type);
    void* value = size ? qwstg_alc(inst->stg, size, inst->stg_pool) : nullptr;
    if (value && !rfDiskRead(disk, offset, static_cast<uint32_t>(size), value)) {
        qwstg_fee(inst->stg, value);
        return nullptr;
    }
    return value;
}

int rfItemValueRelease(RF_INSTANCE* inst, int column, int mode, void* value)
{
    if (value && onDisk(inst, column, mode))
        qwstg_fee(inst->stg, value);
    return 1;
}

int rfItemValueStore(RF_INSTANCE* inst, int mode, RF_ROW** rows, int32_t index, int column, void* value)
{
    RF_ITEM_SLOT& slot = rows[index]->items[column];
    rfItemLeavesPlace(rfRowHeader(rows[index]), column);
    if (!value || !onDisk(inst, column, mode)) {
        slot = reinterpret_cast<RF_ITEM_SLOT>(value);
        return 1;
    }
    const uint32_t written = rfDiskValueWrite(inst, value, column);
    if (!rfRowHolds(rfRowHeader(rows[index]), value))
        qwstg_fee(inst->stg, value);
    if (!written)
        return 0; /* the item keeps what it held */
    slot = written;
    return 1;
}

void rfItemValueFreeStored(RF_INSTANCE* inst, const RF_ROW_HEADER* h, int column, int mode, RF_ITEM_SLOT slot)
{
    if (!slot || slot == RF_NO_ORIGINAL || onDisk(inst, column, mode) || rfRowHolds(h, slot) ||
        rfOriginalsHold(h, slot))
        return;
    if (isBlobKind(columnType(inst, column)) && rfDataHooks().ole_blob_release)
        rfDataHooks().ole_blob_release(inst, column, reinterpret_cast<void*>(slot));
    qwstg_fee(inst->stg, reinterpret_cast<void*>(slot));
}
