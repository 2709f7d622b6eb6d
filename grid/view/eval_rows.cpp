/* The presentation's services that evaluation asks for, as rows of the evaluator's hook table:
 * the edit text, the display texts of items (grid/view/edit), the unit conversions, the print
 * page being printed or previewed with the page count and the horizontal pages (grid/view/scroll),
 * a row's height in the grid's units, and the repaint of an object on a row (grid/view/paint). */
#include <windows.h>
#include "grid/data/data.h"
#include "grid/view/view.h"

namespace {

/* A line record's height in the grid's units. The height was measured at the layout's zoom: at
 * another zoom in force it is first brought to that zoom. The conversion measures for the
 * printer exactly while a print job runs: a grid laid out for the printer outside a job converts
 * for the screen, and a grid printed by a job (a nested child) without the printer's measure
 * takes the printer's resolution (the window's screen when no printer context can be made). */
int32_t rowHeightInUnits(RF_INSTANCE* g, int32_t height)
{
    if (g->layout_zoom_percent) {
        const int zoom = g->zoom_percent ? g->zoom_percent : 100;
        height = static_cast<int32_t>(static_cast<int64_t>(height) * zoom / abs(g->layout_zoom_percent));
    }
    const bool printer_layout = (g->view_flags & RF_VIEW_DEVICE_SCALING) != 0;
    const bool job = rfPrintJobRunning() != 0;
    if (printer_layout && !job) {
        g->view_flags &= ~RF_VIEW_DEVICE_SCALING;
        const int32_t units = rfUnitsToGridY(g, height);
        g->view_flags |= RF_VIEW_DEVICE_SCALING;
        return units;
    }
    if (job && !printer_layout) {
        HDC printer = rfCreatePrinterDC(g, 0);
        HDC dc = printer ? printer : GetDC(g->hwnd);
        if (dc) {
            g->device_dpi_x = static_cast<int16_t>(rfDeviceCaps(dc, LOGPIXELSX));
            g->device_dpi_y = static_cast<int16_t>(rfDeviceCaps(dc, LOGPIXELSY));
        }
        g->view_flags |= RF_VIEW_DEVICE_SCALING;
        const int32_t units = rfUnitsToGridY(g, height);
        g->view_flags &= ~RF_VIEW_DEVICE_SCALING;
        if (printer)
            rfPrintDevice()->closeDC(printer);
        else if (dc)
            ReleaseDC(g->hwnd, dc);
        return units;
    }
    return rfUnitsToGridY(g, height);
}

} // namespace

void rfViewEvalRows(RF_EVAL_HOOKS* rows)
{
    rows->edit_text = rfGetEditText;
    rows->display_value_of_item = rfDisplayValueOfItem;
    rows->format_item_for_display = rfFormatItemForDisplay;
    rows->units_to_device_x = rfUnitsToDeviceX;
    rows->units_to_device_y = rfUnitsToDeviceY;
    rows->print_page = rfCurrentPrintPage;
    rows->print_page_count = rfPrintPageCount;
    rows->page_across = rfCurrentPageAcross;
    rows->row_height_in_units = rowHeightInUnits;
    rows->invalidate_object = [](RF_INSTANCE* grid, RF_GOB* object, int32_t row) {
        rfObjectInvalidate(grid, object, row, 0);
    };
}
