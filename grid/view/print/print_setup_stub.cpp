/* Stand-in of print setup until the print job is built: it opens the printer the grid names
 * through the print device and lays out no page (the layout then keeps the window's geometry).
 * Relies on the print device only. */
#include "grid/view/print/print_setup.h"

#include "grid/view/view.h"

HDC rfPrintSetupPrinterDC(RF_INSTANCE* grid)
{
    if (!grid || !grid->printer_device || !grid->printer_device[0])
        return nullptr;
    return rfPrintDevice()->openPrinterDC(grid->printer_device, grid->printer_driver ? grid->printer_driver : "winspool",
                                          grid->printer_port, nullptr);
}

void rfPrintSetupReleaseDC(HDC dc)
{
    if (dc)
        rfPrintDevice()->closeDC(dc);
}

int rfPrintSetupPage(RF_INSTANCE*, HDC) { return 0; }
