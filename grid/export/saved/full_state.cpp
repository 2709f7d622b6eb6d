/* The full state of a grid: the image of its report file (syntax, the rows of the three buffers
 * with status and kept originals, the state table) written into a storage kept in memory, and a
 * new grid built from such an image. The new grid is loaded whole, rows included, before the
 * caller lets go of the old one: an image that does not load gives no grid and leaves the old one
 * as it was. Relies on the own storage objects and the report-file save and load of this folder. */
#include "grid/data/data.h"
#include "grid/export/saved/saved.h"
#include "grid/export/storage/storage.h"

namespace {

constexpr uint16_t kComposite = 5;
/* The bits of the third flag word a loaded clone never keeps. */
constexpr uint32_t kCloneClears = 0x800u | 0x10u;

}  // namespace

long rfGetFullStateBlobWorker(RF_INSTANCE* g, char** bytes, long* row_count)
{
    *bytes = nullptr;
    *row_count = -1;
    IStorage* storage = nullptr;
    if (rfStgCreateMemory(L"Temp", 0, 0, &storage) != 0 || !storage)
        return -1;
    *row_count = rfSaveReportFile(g, storage, 1);
    unsigned long size = 0;
    void* image = *row_count >= 0 ? rfStgMemoryImage(storage, g->stg, g->stg_pool, &size) : nullptr;
    storage->Release();
    if (!image)
        return -1;
    *bytes = static_cast<char*>(image);
    return static_cast<long>(size);
}

long rfSetFullStateBlobWorker(RF_INSTANCE* old, const void* bytes, obthis* session, long count,
                              IStorage** out_storage, RF_INSTANCE** out_grid)
{
    *out_storage = nullptr;
    *out_grid = nullptr;
    IStorage* storage = nullptr;
    if (!bytes || count <= 0 ||
        rfStgOpenMemory(bytes, static_cast<unsigned long>(count), 0, 0, 0, 0, &storage) != 0 || !storage)
        return -1;
    RF_INSTANCE* grid = rfLoadFileBlob(nullptr, session, 0, storage);
    if (!grid || rfLoadDataStorage(storage, grid, 1) != 0) {
        if (grid)
            rfFree(grid);
        storage->Release();
        return -1;
    }
    long result;
    if (!old)
        result = 3;
    else if (grid->presentation_style == old->presentation_style)
        result = 1;
    else
        result = grid->presentation_style == kComposite ? 3 : 2;
    if (result == 1) {
        grid->style_flags = old->style_flags;
        grid->view_flags = old->view_flags;
        grid->view_flags2 = old->view_flags2;
        grid->view_flags3 = old->view_flags3;
        grid->notify_func = old->notify_func;
    } else {
        grid->notify_func = nullptr;
        grid->definition->stored_row_count = 0;
        rfStateTableFree(grid);
        if (old)
            grid->style_flags = old->style_flags;
    }
    grid->view_flags3 &= ~kCloneClears;
    *out_storage = storage;
    *out_grid = grid;
    return result;
}

long QWAPI rfGetFullStateBlob(HWND window, char** bytes, long* row_count)
{
    if (bytes)
        *bytes = nullptr;
    RF_INSTANCE* g = rfInstanceFromWindow(window);
    if (!g || !bytes || !row_count)
        return RF_E_NO_GRID;
    return rfGetFullStateBlobWorker(g, bytes, row_count);
}

long QWAPI rfSetFullStateBlob(HWND window, const void* bytes, obthis* session, long count, IStorage** out_storage,
                              RF_INSTANCE** out_grid)
{
    if (!out_storage || !out_grid)
        return -1;
    return rfSetFullStateBlobWorker(rfInstanceFromWindow(window), bytes, session, count, out_storage, out_grid);
}
