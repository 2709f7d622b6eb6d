/* The print job and the printer of a grid: its device context from the grid's print settings, the
 * device margins, the page ranges, the job with its abort dialog and cancellation. Reached through
 * grid/view/view.h, which includes this header. */
#ifndef QW_GRID_VIEW_PRINT_PRINT_H
#define QW_GRID_VIEW_PRINT_PRINT_H

#include <windows.h>
#include <stdint.h>

#include "foundation/qwapi.h"

struct RF_INSTANCE;
struct RF_PAINT_CONTEXT;

/* A printer device context for the grid: the printer print.printername names in the "devices"
 * section of WIN.INI (driver and port split at the first comma), else the application's printer
 * (for a name that is not listed only with print.canusedefaultprinter); the port is print.filename
 * when one is set. The strings of the printer replace printer_device, printer_driver and
 * printer_port. The grid's print settings go to the driver in a device mode of their own when any
 * is set (prompt allows the driver's dialog), else the application's device mode of that printer
 * is used. Opened through the print device; null when there is none. */
HDC rfCreatePrinterDC(RF_INSTANCE* grid, int prompt);
/* The printer_device's device mode with the grid's print settings merged by the driver, allocated
 * in the grid's storage (the caller frees it), or null when the printer cannot be opened or the
 * driver refuses it (a cancelled prompt included). unchanged (optional) receives a copy of the
 * printer's device mode as the driver gave it. Sets print_state 0x10000000 when the driver makes
 * the copies. */
DEVMODEA* rfBuildDevMode(RF_INSTANCE* grid, int prompt, DEVMODEA** unchanged);
/* A vertical length in grid units as tenths of a millimetre on the paper. */
int32_t rfLabelPaperLength(RF_INSTANCE* grid, int32_t length);
/* The four device margins (page_origin_x, page_origin_y, page_margin_right, page_margin_bottom)
 * for the printable size, less the unprintable border; 0 with creation style 0x100. */
void rfPrintMargins(RF_INSTANCE* grid, HDC dc, int height, int width);
/* The page ranges of print.page.range as (first, last) pairs into pairs (room for one pair per
 * character of the text), their count in *count; 1 when the whole text was valid, else 0 (the
 * ranges read before the fault stay). */
int rfParsePageRange(RF_INSTANCE* grid, int32_t* pairs, int* count);
/* Prints the grid: 0 printed, -1 refused, failed or cancelled; a rich-text grid answers its
 * printer device context. A job that runs (in any grid of the process) refuses another. */
long rfPrintJob(RF_INSTANCE* grid, int show_dialog, HDC caller);
/* 1 when a job runs (it stops at its next check), -1 otherwise. */
long rfPrintCancelRequest(RF_INSTANCE* grid);
/* 1 while a print job of the process runs (one at a time). */
int rfPrintJobRunning();

/* ---- print preview's page */
/* The preview geometry from the printer (letter paper without one): the device resolution, the
 * sheet's size with its ruler bands (page_width, page_height), the unzoomed paper
 * (preview_page_width/height), page_detail_height, the margins in window pixels from the sheet's
 * edges; the zoom fitted when asked. Nothing outside print preview. */
void rfDeviceScale(RF_INSTANCE* grid);
/* After print.preview changed: the grid's pages laid out and shown from the first one, or the
 * screen layout again, with the scroll bars and the whole window redrawn. */
void rfPreviewModeChanged(RF_INSTANCE* grid);
/* The rectangle and clip region of a band on the page shown, by its kind (RF_PREVIEW_HEADER for a
 * header band, footer, detail, foreground, anything else the background). */
enum { RF_PREVIEW_HEADER = 1, RF_PREVIEW_FOOTER = 2, RF_PREVIEW_DETAIL = 3, RF_PREVIEW_FOREGROUND = 4 };
void rfPreviewBandRegion(RF_INSTANCE* grid, int kind, struct RF_BAND* band);
/* ---- print preview's paging (WM_VSCROLL and the navigation of preview: grid/view/scroll). */
/* A page count in groups of print.columns (rounded up, at least 1; the count itself without
 * columns). */
int rfPreviewPagesUp(RF_INSTANCE* grid, int32_t number);
/* Steps through the records shown side by side, forward or back: the record reached, or null when
 * there was no page to go to. */
struct RF_PAGE* rfPreviewForwardGroup(RF_INSTANCE* grid, struct RF_PAGE* record);
struct RF_PAGE* rfPreviewBackGroup(RF_INSTANCE* grid, struct RF_PAGE* record);
/* The first record of the group of print.columns records whose rows hold the row (0-based). */
struct RF_PAGE* rfPreviewFindRow(RF_INSTANCE* grid, int32_t row);
/* With zoom to fit, print_zoom_percent for a sheet larger than the window both ways, else 0. */
void rfPreviewZoomToFit(RF_INSTANCE* grid);
/* The sheet with its margin rectangle and, with rulers, the rulers and their margin marks. */
void rfPreviewRulers(RF_INSTANCE* grid, RF_PAINT_CONTEXT* context);
/* The length of tick index of a ruler band of the width, in sixteenths of an inch or millimetres. */
int rfRulerTickLength(int band, int index, int is_metric);
void rfRulerMarginMark(RF_INSTANCE* grid, RF_PAINT_CONTEXT* context, int position, int horizontal, int offset);

/* ---- the print dialog (template 3502) */
/* Lives while the dialog runs, reached through the dialog's "PPRINTDLG" property. */
struct RF_PRINT_DIALOG {
    RF_INSTANCE* grid;
    HWND window;
    int to_file; /* Print to File was ticked at OK */
    int preview; /* the grid was in print preview */
};
/* Runs the dialog modally over the grid window: 1 confirmed (with Print to File only when a file
 * was chosen, which becomes print.filename), else 0. The choices are Modify texts of print.*
 * that leave the syntax's modified flag as it was. */
int rfPrintDialog(RF_INSTANCE* grid, HWND window);
INT_PTR CALLBACK rfPrintDlgProc(HWND dialog, UINT message, WPARAM wparam, LPARAM lparam);
/* The dialog's choices as Modify texts: 1. */
int rfPrintDlgApply(HWND dialog, RF_PRINT_DIALOG* record);
/* The common save dialog for a print file: 1 and the path in file (256 bytes), or 0. */
int rfPrintFileDialog(RF_INSTANCE* grid, HWND owner, char* file);
/* Modify without marking the syntax modified: 1 when the text applied. */
int rfModifyKeepModified(RF_PRINT_DIALOG* record, const char* text);

QW_EXTERN_C_BEGIN
/* The hook of the print file's save dialog: centres it. */
UINT_PTR QWAPI RF_Print_Filename_Proc(HWND dialog, UINT message, WPARAM wparam, LPARAM lparam);
/* The grid API's print of an instance (0 without one). */
long QWAPI rfPrintObject(RF_INSTANCE* grid, long show_dialog, HDC dc);
/* The abort procedure of a job and the procedure of its modeless abort dialog. */
BOOL QWAPI rfPrtAbortProc(HDC dc, int error);
INT_PTR QWAPI rfPrtAbortDlg(HWND dialog, UINT message, WPARAM wparam, LPARAM lparam);
QW_EXTERN_C_END

#endif
