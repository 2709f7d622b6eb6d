/* The print of a windowless grid: the print job needs a grid window, so a copy of the grid is
 * made in a hidden window of its own (its syntax compiled again and its full state, rows
 * included, applied to it), takes over what the printed grid's host set for printing, prints and
 * goes again. Relies on the full state of this folder and the print job of the presentation. */
#include <string.h>
#include "grid/data/data.h"
#include "grid/export/saved/saved.h"
#include "grid/view/view.h"

namespace {

/* The print events of the first event-flag word (print start, page and end) the copy takes. */
constexpr uint32_t kPrintEvents = 0x100u | 0x200u | 0x800u;

/* The copy printing on this thread for a windowless grid: the copy's notifications are the
 * printed grid's, told to its callback as a windowless grid tells them (no window), with the
 * notification's words in the printed grid and the host's answer back in the copy. */
struct Printing {
    RF_INSTANCE* printed;
    RF_INSTANCE* copy;
};
thread_local Printing* t_printing = nullptr;

void CALLBACK forwardNotification(HWND, UINT message, WPARAM wparam, LPARAM, void* environment)
{
    Printing* p = t_printing;
    if (!p || !rfIsInstance(p->printed) || !p->printed->notify_func)
        return;
    RF_INSTANCE* printed = p->printed;
    memcpy(printed->event_args, p->copy->event_args, sizeof printed->event_args);
    printed->event_result = 0;
    reinterpret_cast<RF_NOTIFY_FUNC>(printed->notify_func)(nullptr, message, wparam, 0, environment);
    if (rfIsInstance(printed)) {
        p->copy->event_result = printed->event_result;
        printed->event_result = 0;
        memset(printed->event_args, 0, sizeof printed->event_args);
    }
}

}  // namespace

long rfPrintWindowless(RF_INSTANCE* g, long show_dialog, long dc)
{
    char* syntax = rfDescribeGrid(g, "rowframe.syntax");
    RF_INSTANCE* compiled = syntax && *syntax ? rfCompile(syntax, nullptr, g->session, 0) : nullptr;
    rfPoolFree(g, syntax);
    if (!compiled)
        return 0;
    char* bytes = nullptr;
    long rows = -1;
    const long count = rfGetFullStateBlobWorker(g, &bytes, &rows);
    IStorage* storage = nullptr;
    RF_INSTANCE* copy = nullptr;
    if (count > 0 && bytes)
        rfSetFullStateBlobWorker(compiled, bytes, g->session, count, &storage, &copy);
    if (bytes)
        rfFreeBlobWorker(g, bytes);
    rfFree(compiled);
    if (!copy)
        return 0;
    HWND window = rfCreateWindowEx(0, "qwrf90", "", 0, 0, 0, 0, 0, nullptr, nullptr, rfEngineModule(), copy);
    long result = 0;
    if (window) {
        /* the window's set-up added the syntax's stored rows: the saved rows take their place */
        rfLoadDataStorage(storage, copy, 1);
        copy->event_mask[0] = (copy->event_mask[0] & ~kPrintEvents) | (g->event_mask[0] & kPrintEvents);
        copy->notify_func = g->notify_func ? reinterpret_cast<void*>(forwardNotification) : nullptr;
        copy->state_flags = (copy->state_flags & ~RF_STATE_NESTED_OWNER) | (g->state_flags & RF_STATE_NESTED_OWNER);
        copy->zoom_percent = g->zoom_percent;
        Printing printing{g, copy};
        Printing* outer = t_printing;
        t_printing = &printing;
        result = rfPrintJob(copy, static_cast<int>(show_dialog), reinterpret_cast<HDC>(static_cast<intptr_t>(dc)));
        t_printing = outer;
        DestroyWindow(window);
    } else {
        rfFree(copy);
    }
    if (storage)
        storage->Release();
    return result;
}
