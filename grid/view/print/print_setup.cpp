/* Print setup as the layout needs it: the printer device context of a preview layout (the grid's
 * printer with its print settings, as a print job opens it) and the page of the bands, whose
 * geometry rfDeviceScale computed before the layout (page_detail_height). Relies on the printer DC
 * of print/printer_dc.cpp. */
#include "grid/view/print/print_setup.h"

#include "grid/view/view.h"

HDC rfPrintSetupPrinterDC(RF_INSTANCE* grid) { return grid ? rfCreatePrinterDC(grid, 0) : nullptr; }

void rfPrintSetupReleaseDC(HDC dc)
{
    if (dc)
        rfPrintDevice()->closeDC(dc);
}

int rfPrintSetupPage(RF_INSTANCE* grid, HDC) { return grid && grid->page_detail_height > 0; }
