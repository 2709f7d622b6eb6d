/* A hidden copy of a grid for the outputs that draw or print a grid other than the one asked: a
 * windowless grid's metafile, the PDF of one graph. The copy is the grid's full state (its
 * definition and the rows of every buffer) loaded into a new instance with a window of its own
 * that nobody sees. Relies on the full state of grid/export/saved and the grid window class. */
#include "grid/export/saveas/saveas.h"

#include <windows.h>

#include "grid/data/data.h"
#include "grid/export/saved/saved.h"
#include "grid/model/model.h"
#include "grid/view/view.h"

HWND rfSaveAsHiddenCopy(RF_INSTANCE* g)
{
    char* bytes = nullptr;
    long rows = 0;
    const long size = rfGetFullStateBlobWorker(g, &bytes, &rows);
    if (size <= 0 || !bytes)
        return nullptr;
    IStorage* storage = nullptr;
    RF_INSTANCE* copy = nullptr;
    rfSetFullStateBlobWorker(nullptr, bytes, g->session, size, &storage, &copy);
    rfFreeBlobWorker(g, bytes);
    if (storage)
        storage->Release();
    if (!copy)
        return nullptr;
    HWND window = rfCreateWindowEx(0, "qwrf90", "", 0, 0, 0, 0, 0, nullptr, nullptr, nullptr, copy);
    if (!window) {
        rfFree(copy);
        return nullptr;
    }
    copy->notify_func = g->notify_func;
    return window;
}
