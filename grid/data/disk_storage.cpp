/* Disk storage of item values: a temporary file per owning definition ("QWRF" names, the
 * signature "RFTM" at 0, then value records appended and never rewritten: texts as a 32-bit
 * length and the bytes without terminator, the other kinds as their fixed bytes), and the move of
 * every value of the three buffers to the file and back when the storage mode changes. */
#include <string.h>
#include "grid/data/item_kinds.h"

using namespace qw::grid::data;

namespace {

const char kTempPrefix[] = "QWRF";
const char kSignature[4] = {'R', 'F', 'T', 'M'};

/* Every kept original and item of the rows goes to the file. */
void rowsStore(RF_INSTANCE* inst, RF_BUFFER& buf)
{
    RF_DEFINITION* def = inst->definition;
    for (int32_t r = 0; r < buf.count; ++r) {
        RF_ROW* row = buf.rows[r];
        RF_ROW_HEADER* h = rfRowHeader(row);
        for (int c = 1; c < def->column_limit; ++c) {
            if (h->originals && h->originals[c] != RF_NO_ORIGINAL && h->originals[c] &&
                !isBlobKind(columnType(inst, c))) {
                void* v = reinterpret_cast<void*>(h->originals[c]);
                h->originals[c] = rfDiskValueWrite(inst, v, c);
                if (!rfRowHolds(h, v))
                    qwstg_fee(inst->stg, v);
            }
            if (row->items[c])
                rfItemValueStore(inst, RF_STORAGE_DISK, buf.rows, r, c, reinterpret_cast<void*>(row->items[c]));
        }
    }
}

/* Every kept original and item of the rows comes back into memory. */
void rowsLoad(RF_INSTANCE* inst, RF_BUFFER& buf)
{
    RF_DEFINITION* def = inst->definition;
    for (int32_t r = 0; r < buf.count; ++r) {
        RF_ROW* row = buf.rows[r];
        RF_ROW_HEADER* h = rfRowHeader(row);
        for (int c = 1; c < def->column_limit; ++c) {
            if (h->originals && h->originals[c] != RF_NO_ORIGINAL)
                h->originals[c] = reinterpret_cast<RF_ITEM_SLOT>(rfItemValueFetch(inst, c, RF_STORAGE_DISK, h->originals[c]));
            row->items[c] = reinterpret_cast<RF_ITEM_SLOT>(rfItemValueFetch(inst, c, RF_STORAGE_DISK, row->items[c]));
        }
    }
}

} // namespace

uint32_t rfDiskWrite(RF_DISK_STORAGE* disk, uint32_t length, const void* bytes)
{
    if (!disk)
        return 0;
    DWORD written = 0;
    if (SetFilePointer(disk->file, static_cast<LONG>(disk->write_position), nullptr, FILE_BEGIN) ==
            INVALID_SET_FILE_POINTER ||
        (length && (!WriteFile(disk->file, bytes, length, &written, nullptr) || written != length)))
        return 0;
    uint32_t at = disk->write_position;
    disk->write_position += length;
    return at;
}

int rfDiskRead(RF_DISK_STORAGE* disk, uint32_t offset, uint32_t length, void* bytes)
{
    DWORD got = 0;
    if (!disk || SetFilePointer(disk->file, static_cast<LONG>(offset), nullptr, FILE_BEGIN) == INVALID_SET_FILE_POINTER)
        return 0;
    return ReadFile(disk->file, bytes, length, &got, nullptr) && got == length ? 1 : 0;
}

uint32_t rfDiskValueWrite(RF_INSTANCE* inst, const void* value, int column)
{
    RF_DISK_STORAGE* disk = rfDataOwner(inst)->definition->disk_storage;
    int type = columnType(inst, column);
    if (!disk || !value)
        return 0;
    if (isTextKind(type)) {
        uint32_t length = static_cast<uint32_t>(strlen(static_cast<const char*>(value)));
        uint32_t at = rfDiskWrite(disk, 4, &length);
        if (!at || (length && !rfDiskWrite(disk, length, value)))
            return 0;
        return at;
    }
    size_t size = rfFixedItemSize(type);
    return size ? rfDiskWrite(disk, static_cast<uint32_t>(size), value) : 0;
}

int rfDiskStorageOpen(RF_INSTANCE* inst)
{
    inst = rfDataOwner(inst);
    RF_DEFINITION* def = inst->definition;
    if (def->storage_mode != RF_STORAGE_DISK)
        return 0;
    if (def->disk_storage)
        return 1;
    rfDirectRoadsClose(def); /* the mode may fall back to memory below */
    char folder[MAX_PATH], name[MAX_PATH];
    DWORD n = GetTempPathA(sizeof folder, folder);
    if (!n || n >= sizeof folder || !GetTempFileNameA(folder, kTempPrefix, 0, name)) {
        def->storage_mode = RF_STORAGE_MEMORY;
        return 0;
    }
    auto* disk = static_cast<RF_DISK_STORAGE*>(qwstg_alc(inst->stg, sizeof(RF_DISK_STORAGE), inst->stg_pool));
    HANDLE file = CreateFileA(name, GENERIC_READ | GENERIC_WRITE, 0, nullptr, TRUNCATE_EXISTING,
                              FILE_ATTRIBUTE_TEMPORARY | FILE_FLAG_DELETE_ON_CLOSE | FILE_FLAG_RANDOM_ACCESS,
                              nullptr);
    if (!disk || file == INVALID_HANDLE_VALUE) {
        if (file != INVALID_HANDLE_VALUE)
            CloseHandle(file);
        DeleteFileA(name); /* made by the naming */
        if (disk)
            qwstg_fee(inst->stg, disk);
        def->storage_mode = RF_STORAGE_MEMORY;
        return 0;
    }
    disk->file = file;
    disk->write_position = 0;
    disk->name = qwstg_strdup(inst->stg, name, inst->stg_pool);
    def->disk_storage = disk;
    if (rfDiskWrite(disk, sizeof kSignature, kSignature) != 0 || disk->write_position != 4) {
        rfDiskStorageClose(inst);
        def->storage_mode = RF_STORAGE_MEMORY;
        return 0;
    }
    return 1;
}

void rfDiskStorageClose(RF_INSTANCE* inst)
{
    RF_DEFINITION* def = inst->definition;
    if (def->share_owner || !def->disk_storage)
        return;
    RF_DISK_STORAGE* disk = def->disk_storage;
    CloseHandle(disk->file);
    if (disk->name)
        qwstg_fee(inst->stg, disk->name);
    qwstg_fee(inst->stg, disk);
    def->disk_storage = nullptr;
}

void rfDiskStorageTruncate(RF_INSTANCE* inst)
{
    inst = rfDataOwner(inst);
    RF_DISK_STORAGE* disk = inst->definition->disk_storage;
    if (inst->definition->storage_mode != RF_STORAGE_DISK || !disk)
        return;
    disk->write_position = 4;
    SetFilePointer(disk->file, 4, nullptr, FILE_BEGIN);
    SetEndOfFile(disk->file);
}

int rfDiskStorageSetMode(RF_INSTANCE* inst, int mode)
{
    inst = rfDataOwner(inst);
    RF_DEFINITION* def = inst->definition;
    mode = mode == RF_STORAGE_DISK ? RF_STORAGE_DISK : RF_STORAGE_MEMORY;
    if (def->storage_mode == mode)
        return 1;
    rfDirectRoadsClose(def);
    /* the order of the buffers the values move in */
    static const int kOrder[] = {RF_DELETE, RF_PRIMARY, RF_FILTER};
    if (mode == RF_STORAGE_DISK) {
        def->storage_mode = RF_STORAGE_DISK;
        if (!rfDiskStorageOpen(inst))
            return 0; /* the open set the mode back: the rows stay in memory */
        for (int b : kOrder)
            rowsStore(inst, def->buffers[b]);
        return 1;
    }
    for (int b : kOrder)
        rowsLoad(inst, def->buffers[b]);
    rfDiskStorageClose(inst);
    def->storage_mode = RF_STORAGE_MEMORY;
    return 1;
}
