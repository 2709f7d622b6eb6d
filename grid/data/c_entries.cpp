/* The exported C entries of the current row, notifications and the grid's handle: each finds the
 * grid (the window's extra word 0 after IsWindow, or the instance the host gave), answers its
 * no-grid value without one, and otherwise runs its worker inside the grid's error frame, catching
 * everything at its edge. */
#include <mbstring.h>
#include <string.h>
#include "grid/data/error_frame.h"

using namespace qw::grid::data;

namespace {

/* The grid of an entry that takes a window, or the instance when the window is 0. */
RF_INSTANCE* windowOrInstance(HWND window, RF_INSTANCE* inst)
{
    // A window that is given decides alone: if it is no grid the answer is null, and the instance
    // is not tried instead.
    if (window)
        return rfInstanceFromWindow(window);
    return rfIsInstance(inst) ? inst : nullptr;
}

// Looks for the extension anywhere in the name, not just at its end. The extensions are in lower
// case and the search heeds case, so the caller must lower the name first. The multibyte search
// keeps the second byte of a double-byte character from being taken for a letter.
bool isLibraryName(const char* name)
{
    static const char* const kExtensions[] = {".exe", ".dll", ".qwd"};
    for (const char* ext : kExtensions)
        if (_mbsstr(reinterpret_cast<const unsigned char*>(name), reinterpret_cast<const unsigned char*>(ext)))
            return true;
    return false;
}

// library_search is either null or the same array as library_list, so it is cleared but not freed
// a second time. All three fields are reset, which lets rfSetLibrary stop right after this call
// without leaving stale pointers.
void freeLibraryList(RF_INSTANCE* inst)
{
    auto* names = static_cast<char**>(inst->library_list);
    if (names) {
        for (int i = 0; i < inst->library_count; ++i)
            qwstg_fee(inst->stg, names[i]);
        qwstg_fee(inst->stg, names);
    }
    inst->library_list = nullptr;
    inst->library_search = nullptr;
    inst->library_count = 0;
}

} // namespace

uint32_t* QWAPI rfGetNotifyArgs(HWND window, RF_INSTANCE* instance)
{
    try {
        RF_INSTANCE* inst = windowOrInstance(window, instance);
        // The caller gets the instance's own argument words, not a copy, so they must not be used
        // after the instance is gone.
        return inst ? inst->event_args : nullptr;
    } catch (...) {
        return nullptr;
    }
}

long QWAPI rfSetRC(HWND window, long code, RF_INSTANCE* instance)
{
    try {
        RF_INSTANCE* inst = windowOrInstance(window, instance);
        if (!inst)
            return RF_E_NO_GRID;
        RF_GRID_SCOPE scope(inst, false);
        // The scope can come up without an instance even though one was found above. The code is
        // stored through the scope's instance, not through the one looked up.
        if (!scope.instance)
            return RF_E_NO_GRID;
        scope.instance->event_result = code;
        return RF_OK;
    } catch (...) {
        return RF_E_NO_GRID;
    }
}

long QWAPI rfSetEventFlags(HWND window, unsigned long first, unsigned long second, RF_INSTANCE* instance)
{
    try {
        RF_INSTANCE* inst = windowOrInstance(window, instance);
        if (!inst)
            return RF_E_NO_GRID;
        inst->event_mask[0] = first;
        inst->event_mask[1] = second;
        return RF_OK;
    } catch (...) {
        return RF_E_NO_GRID;
    }
}

// Answers 0 whether or not the callback was stored, so the caller cannot learn from it that the
// instance was refused.
long QWAPI DS_SetNotifyFunc(RF_INSTANCE* instance, RF_NOTIFY_FUNC callback)
{
    if (rfIsInstance(instance))
        instance->notify_func = reinterpret_cast<void*>(callback);
    return 0;
}

long QWAPI DS_Destroy(RF_INSTANCE* instance)
{
    try {
        if (!rfIsInstance(instance))
            return 0;
        /* a grid that got a window since goes with its window; the rest leaves the live set */
        if (instance->hwnd)
            return DestroyWindow(instance->hwnd) ? 1 : 0;
        return rfFree(instance);
    } catch (...) {
        return 0;
    }
}

RF_INSTANCE* QWAPI rfGetProgram(HWND window)
{
    try {
        RF_INSTANCE* inst = rfInstanceFromWindow(window);
        // A nested child is answered like a window that is no grid.
        return inst && !rfIsNestedChild(inst) ? inst : nullptr;
    } catch (...) {
        return nullptr;
    }
}

// Replaces the whole library list with lower-case copies of the names. The arguments are checked
// before the old list is freed, so a refused call leaves it in place; a count of 0 is allowed and
// leaves an empty list.
long QWAPI rfSetLibrary(RF_INSTANCE* instance, const char* const* names, long count)
{
    try {
        if (!rfIsInstance(instance) || rfIsNestedChild(instance) || count < 0 || (count && !names))
            return RF_E_NO_GRID;
        freeLibraryList(instance);
        // One slot more than the count holds the closing null, so three names take four pointers.
        auto* list = static_cast<char**>(qwstg_alc(instance->stg, sizeof(char*) * static_cast<size_t>(count + 1), instance->stg_pool));
        if (!list)
            return RF_E_NO_GRID;
        bool searched = false;
        long made = 0;
        for (; made < count; ++made) {
            list[made] = qwstg_strdup(instance->stg, names[made] ? names[made] : "", instance->stg_pool);
            // When memory runs out the loop stops, and the names copied so far still become the
            // list, with their true number in library_count. The caller then gets RF_E_NO_GRID
            // although the old list has been replaced.
            if (!list[made])
                break;
            // Must come before isLibraryName, which knows the extensions in lower case only.
            _mbslwr(reinterpret_cast<unsigned char*>(list[made]));
            searched = searched || isLibraryName(list[made]);
        }
        list[made] = nullptr;
        instance->library_list = list;
        instance->library_count = made;
        // One library file among the names makes the whole list the search list; with none the
        // search list is null.
        instance->library_search = searched ? list : nullptr;
        return made == count ? RF_OK : RF_E_NO_GRID;
    } catch (...) {
        return RF_E_NO_GRID;
    }
}

long QWAPI rfGetCurrentRowCol(HWND window, long* row, long* column)
{
    RF_INSTANCE* inst = rfInstanceFromWindow(window);
    // Both output pointers are required; if either is missing the answer is 0 and neither is
    // written.
    if (!inst || !row || !column)
        return 0;
    return atEntryEdge(inst, 0, [&]() -> long { return rfGetCurrentRowColWorker(inst, row, column); });
}

long QWAPI rfSetCurrentRowCol(HWND window, long row, long column)
{
    RF_INSTANCE* inst = rfInstanceFromWindow(window);
    if (!inst)
        return RF_E_NO_GRID;
    return atEntryEdge(inst, RF_E_NO_GRID, [&]() -> long {
        // The column is cut to 16 bits before the worker sees it.
        return rfSetCurrentRowColWorker(inst, row, static_cast<int16_t>(column));
    });
}

long QWAPI rfGetCurrentCol(HWND window, long kind)
{
    RF_INSTANCE* inst = rfInstanceFromWindow(window);
    if (!inst)
        return 0;
    return atEntryEdge(inst, 0, [&]() -> long { return static_cast<long>(rfOpGetColumn(inst, kind)); });
}
