/* A grid's teardown on WM_DESTROY (and for windowless stores and nested and drop-down children):
 * sharing ended, timers killed, a retrieve cancelled, child windows, cursors and GDI objects
 * destroyed, the window's extra word cleared and the instance taken out of the live set before its
 * storage ends. Each step runs only when its object exists. Relies on the rows (grid/data), the
 * object model's release and the handler table (handlers.h). */
#include <string.h>
#include "foundation/foundation.h"
#include "grid/data/data.h"
#include "grid/view/handlers.h"
#include "grid/view/rendering_engine.h"
#include "grid/view/view.h"

namespace {

constexpr uint32_t kView2OleActive = 0x200;
constexpr uint32_t kView2OleObjects = 0x400;

void destroyWindow(HWND& window)
{
    if (window && IsWindow(window))
        DestroyWindow(window);
    window = nullptr;
}

void destroyCursor(HCURSOR& cursor)
{
    if (cursor)
        DestroyCursor(cursor);
    cursor = nullptr;
}

} // namespace

void rfOnDestroy(RF_INSTANCE* inst)
{
    if (!rfIsInstance(inst))
        return;
    rfForgetDropDownGrid(inst);
    const RF_VIEW_HANDLERS& h = rfViewHandlers();
    HWND window = inst->hwnd;
    RF_DEFINITION* def = inst->definition;
    /* while a pass reads the rows (their owner lends them, or one row stands in) the grid keeps its
     * sharing and rows: the pass reads them through this definition, and the release put off until
     * it is over ends the sharing then (the rows' release does) */
    if (def && !rfRowsHeld(inst))
        rfShareDataOffWorker(inst);
    if ((inst->view_flags2 & kView2OleActive) && h.ole_deactivate)
        h.ole_deactivate(inst, 0, nullptr);
    if (window) {
        KillTimer(window, RF_REFRESH_TIMER);
        if (inst->autoscroll_timer)
            KillTimer(window, inst->autoscroll_timer);
    }
    if (def && def->has_blob_columns && h.ole_blob_destroy_all)
        h.ole_blob_destroy_all(inst);
    rfDestroyEditStyles(inst);
    destroyCursor(inst->row_resize_cursor);
    destroyCursor(inst->split_cursor);
    if (inst->row_indicator_mode == RF_ROW_INDICATOR_BUILT_IN && inst->row_indicator_bitmap) {
        DeleteObject(inst->row_indicator_bitmap);
        inst->row_indicator_bitmap = nullptr;
    }
    if (inst->preview_font) {
        DeleteObject(inst->preview_font);
        inst->preview_font = nullptr;
    }
    if (inst->crosstab_image) {
        DeleteObject(inst->crosstab_image);
        inst->crosstab_image = nullptr;
    }
    destroyWindow(inst->hbar_left);
    destroyWindow(inst->hbar_right);
    destroyWindow(inst->split_bar);
    destroyWindow(inst->vbar_child);
    destroyWindow(inst->corner_static);
    destroyWindow(inst->page_indicator);
    if ((inst->view_flags2 & kView2OleObjects) && h.ole_reset)
        h.ole_reset(inst, 1);
    if (window && IsWindow(window) && GetWindowLongA(window, 0) == reinterpret_cast<LONG>(inst))
        SetWindowLongA(window, 0, 0); /* from here on the window procedure sees no instance */
    if ((inst->style_flags & RF_WSF_DROPDOWN_CHILD) && window)
        RemovePropA(window, "rfprop");
    rfFreeBrushCache(inst, 0);
    rfFreePictureCache(inst);
    rfDestroyGraphObjects(inst);
    rfFreeBandGdi(inst);
    if (inst->richtext_settings && inst->richtext_settings->library) {
        FreeLibrary(inst->richtext_settings->library);
        inst->richtext_settings->library = nullptr;
    }
    inst->renderer = nullptr;
    rfScreenRendererDelete(static_cast<rf_render_to_screen*>(inst->screen_renderer));
    inst->screen_renderer = nullptr;
    inst->hwnd = nullptr;
    rfInstanceRelease(inst);
}
