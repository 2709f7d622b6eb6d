/* The full state of a grid: the image of its report file (syntax, the rows of the three buffers
 * with status and kept originals, the state table) written into a storage kept in memory, and a
 * new grid built from such an image. The new grid is loaded whole, rows included, before the
 * caller lets go of the old one: an image that does not load gives no grid and leaves the old one
 * as it was. Relies on the own storage objects and the report-file save and load of this folder. */
#include "grid/data/data.h"
#include "grid/export/saved/saved.h"
#include "grid/export/storage/storage.h"
#include "grid/view/view.h"

namespace {

constexpr uint16_t kComposite = 5;
constexpr uint16_t kDataStoreClass = 16499;
/* The style bit of a windowless grid (a store). */
constexpr uint32_t kStoreStyle = 0x400;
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
        rfQuietSetsOff(grid);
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

namespace {

/* The new grid's window, shaped after the old grid's window; none (the instance set up) for a
 * windowless grid or a data store while stores have no windows. *made is false when a window
 * was wanted and could not be created. */
HWND fullStateWindow(RF_INSTANCE* old, RF_INSTANCE* grid, bool data_store, HWND* predecessor, bool* made)
{
    *predecessor = nullptr;
    *made = true;
    const bool windowless = (grid->style_flags & kStoreStyle) != 0;
    if ((windowless || data_store) && !rfStoresGetWindow() && grid->presentation_style != RF_STYLE_RICHTEXT) {
        rfSetupInstance(grid);
        return nullptr;
    }
    HWND old_window = old && old->hwnd && IsWindow(old->hwnd) ? old->hwnd : nullptr;
    DWORD style = 0, ex_style = 0;
    HINSTANCE instance = nullptr;
    LONG_PTR id = 0;
    HWND parent = nullptr;
    RECT place = {};
    if (old_window) {
        style = static_cast<DWORD>(GetWindowLongA(old_window, GWL_STYLE));
        ex_style = static_cast<DWORD>(GetWindowLongA(old_window, GWL_EXSTYLE));
        instance = reinterpret_cast<HINSTANCE>(GetWindowLongPtrA(old_window, GWLP_HINSTANCE));
        id = GetWindowLongPtrA(old_window, GWLP_ID);
        parent = GetParent(old_window);
        *predecessor = GetWindow(old_window, GW_HWNDPREV);
        GetWindowRect(old_window, &place);
        MapWindowPoints(HWND_DESKTOP, parent, reinterpret_cast<POINT*>(&place), 2);
    }
    if (windowless || data_store) {
        style |= kStoreStyle;
        place = RECT{};
        if (!parent)
            parent = GetDesktopWindow();
    }
    HWND window = rfCreateWindowEx(ex_style, "qwrf90", "", style, place.left, place.top, place.right - place.left,
                                   place.bottom - place.top, parent, reinterpret_cast<HMENU>(id), instance, grid);
    *made = window != nullptr;
    return window;
}

}  // namespace

long rfScriptSetFullState(RF_INSTANCE* old, obthis* session, OB_RTINST* object, const void* bytes, long count)
{
    IStorage* storage = nullptr;
    RF_INSTANCE* grid = nullptr;
    long result = rfSetFullStateBlobWorker(old, bytes, session, count, &storage, &grid);
    if (!grid)
        return -1;
    const RF_SCRIPT_HOOKS& script = rfScriptHooks();
    const bool data_store = script.system_class && object &&
                            script.system_class(session, object) == kDataStoreClass;
    /* the window's creation must not change what the reader gave the new grid */
    const uint32_t flags[] = {grid->style_flags, grid->view_flags, grid->view_flags2, grid->view_flags3};
    HWND predecessor = nullptr;
    bool made = true;
    HWND window = fullStateWindow(old, grid, data_store, &predecessor, &made);
    if (!made) {
        storage->Release();
        rfFree(grid);
        return -1;
    }
    if (!window)
        result = 0;
    rfQuietSetsOff(grid);
    grid->style_flags = flags[0];
    grid->view_flags = flags[1];
    grid->view_flags2 = flags[2];
    grid->view_flags3 = flags[3];
    if (!script.rowframe_change || !script.rowframe_change(session, object, window, grid)) {
        /* nothing was swapped: the old grid stays, the new one goes (with its window) */
        storage->Release();
        if (window)
            DestroyWindow(window);
        else
            rfFree(grid);
        return -1;
    }
    /* the set-up of the window (or of a windowless grid) added the rows the syntax carries after
       the saved ones: the saved rows are loaded again in their place */
    rfLoadDataStorage(storage, grid, 1);
    storage->Release();
    if (window)
        SetWindowPos(window, predecessor ? predecessor : HWND_TOP, 0, 0, 0, 0,
                     SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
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
    RF_INSTANCE* g = rfInstanceFromWindow(window);
    if (g && rfRowsChangeRefusedAtEntry(g)) {
        *out_storage = nullptr;
        *out_grid = nullptr;
        return -1;
    }
    return rfSetFullStateBlobWorker(g, bytes, session, count, out_storage, out_grid);
}
