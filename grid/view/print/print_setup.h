/* Print setup as the layout needs it (print_setup.cpp): the
 * printer device context of a preview layout and the page geometry of the bands. Within grid/view
 * only. */
#ifndef QW_GRID_VIEW_PRINT_PRINT_SETUP_H
#define QW_GRID_VIEW_PRINT_PRINT_SETUP_H

#include <windows.h>

struct RF_INSTANCE;

/* A device context of the grid's printer (printer_device, printer_driver, printer_port), opened
 * through the print device; null when the grid names no printer or it cannot be opened. Release it
 * with rfPrintSetupReleaseDC. */
HDC rfPrintSetupPrinterDC(RF_INSTANCE* grid);
void rfPrintSetupReleaseDC(HDC dc);
/* Fills the page rectangles of the bands and page_detail_height for a layout on the printer DC;
 * 0 when print setup cannot (then the layout keeps the window's geometry). */
int rfPrintSetupPage(RF_INSTANCE* grid, HDC printer);

#endif
