/* Disk storage of item values: a temporary file per owning definition ("QWRF" names, the
 * signature "RFTM" at 0, then value records appended and never rewritten: texts as a 32-bit
 * length and the bytes without terminator, the other kinds as their fixed bytes), and the move of
 * every value of the three buffers to the file and back when the storage mode changes, whole or
 * not at all. */
#include <string.h>
#include <vector>
#include "grid/data/item_kinds.h"

using namespace qw::grid::data;

namespace {

const char kTempPrefix[] = "QWRF";
const char kSignature[4] = {'R', 'F', 'T', 'M'};

/* Whether a kept original is a value of the file's kinds (not the mark of none, not null, no blob). */
bool storedOriginal(RF_INSTANCE* inst, const RF_ROW_HEADER* h, int c)
{
    return h->originals && h->originals[c] != RF_NO_ORIGINAL && h->originals[c] && !isBlobKind(columnType(inst, c));
}
bool storedItem(RF_INSTANCE* inst, const RF_ROW* row, int c)
{
    return row->items[c] && !isBlobKind(columnType(inst, c));
}

/* Calls visit(header, slot, column) for every kept original and item of the rows of the buffers
 * that the file holds (a column's original before its item), in one order; stops at the first
 * false and answers whether none was. */
template <class Visit>
bool forEachStored(RF_INSTANCE* inst, const int* buffers, size_t count, Visit visit)
{
    RF_DEFINITION* def = inst->definition;
    for (size_t b = 0; b < count; ++b) {
        RF_BUFFER& buf = def->buffers[buffers[b]];
        for (int32_t r = 0; r < buf.count; ++r) {
            RF_ROW* row = buf.rows[r];
            RF_ROW_HEADER* h = rfRowHeader(row);
            for (int c = 1; c < def->column_limit; ++c) {
                if (storedOriginal(inst, h, c) && !visit(h, h->originals[c], c))
                    return false;
                if (storedItem(inst, row, c) && !visit(h, row->items[c], c))
                    return false;
            }
        }
    }
    return true;
}

/* Every kept original and item of the rows of the buffers goes to the file. Every value is written
 * first; the rows take the offsets (and their memory values are freed) only when all were, so a
 * failed write (a full disk) leaves them as they were. */
int rowsStore(RF_INSTANCE* inst, const int* buffers, size_t count)
{
    std::vector<uint32_t> offsets;
    const bool written = forEachStored(inst, buffers, count, [&](RF_ROW_HEADER*, RF_ITEM_SLOT& slot, int c) {
        offsets.push_back(rfDiskValueWrite(inst, reinterpret_cast<void*>(slot), c));
        return offsets.back() != 0;
    });
    if (!written)
        return RF_STORAGE_NOT_WRITTEN;
    size_t next = 0;
    forEachStored(inst, buffers, count, [&](RF_ROW_HEADER* h, RF_ITEM_SLOT& slot, int c) {
        void* value = reinterpret_cast<void*>(slot);
        slot = offsets[next++];
        rfItemLeavesPlace(h, c);
        if (!rfRowHolds(h, value) && !rfOriginalsHold(h, reinterpret_cast<RF_ITEM_SLOT>(value)))
            qwstg_fee(inst->stg, value);
        return true;
    });
    return RF_STORAGE_MOVED;
}

/* Every kept original and item of the rows of the buffers comes back into memory: every value is
 * read first, and the rows take them only when all could be (a failed read leaves the rows on
 * disk, nothing read in its place). */
int rowsLoad(RF_INSTANCE* inst, const int* buffers, size_t count)
{
    std::vector<void*> values;
    const bool read = forEachStored(inst, buffers, count, [&](RF_ROW_HEADER*, RF_ITEM_SLOT& slot, int c) {
        values.push_back(rfItemValueFetch(inst, c, RF_STORAGE_DISK, slot));
        return values.back() != nullptr;
    });
    if (!read) {
        for (void* v : values)
            if (v)
                qwstg_fee(inst->stg, v);
        return RF_STORAGE_NOT_READ;
    }
    size_t next = 0;
    forEachStored(inst, buffers, count, [&](RF_ROW_HEADER* h, RF_ITEM_SLOT& slot, int c) {
        slot = reinterpret_cast<RF_ITEM_SLOT>(values[next++]);
        rfItemLeavesPlace(h, c);
        return true;
    });
    return RF_STORAGE_MOVED;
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
        return RF_STORAGE_MOVED;
    rfDirectRoadsClose(def);
    /* the order of the buffers the values move in */
    static const int kOrder[] = {RF_DELETE, RF_PRIMARY, RF_FILTER};
    constexpr size_t kBuffers = sizeof kOrder / sizeof kOrder[0];
    if (mode == RF_STORAGE_DISK) {
        def->storage_mode = RF_STORAGE_DISK;
        if (!rfDiskStorageOpen(inst))
            return RF_STORAGE_NO_FILE; /* the open set the mode back: the rows stay in memory */
        const int stored = rowsStore(inst, kOrder, kBuffers);
        if (stored != RF_STORAGE_MOVED) {
            rfDiskStorageClose(inst); /* deletes what was written */
            def->storage_mode = RF_STORAGE_MEMORY;
        }
        return stored;
    }
    const int loaded = rowsLoad(inst, kOrder, kBuffers);
    if (loaded != RF_STORAGE_MOVED)
        return loaded;
    rfDiskStorageClose(inst);
    def->storage_mode = RF_STORAGE_MEMORY;
    return RF_STORAGE_MOVED;
}
