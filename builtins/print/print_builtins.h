/* Printing: the process's current printer (its text and device mode) with the entries that read
 * and change it, the Printer Setup dialog, the driver's document properties and the Print dialog
 * wrapper, and the script's printer built-ins. Front door of builtins/print; every entry is an
 * undecorated __stdcall export of qwcore with a fixed ordinal (the grid engine imports
 * PRP_GetPrinterInfoEx, PRP_GetDevMode and PRP_PrinterSetup by ordinal).
 *
 * The current printer text holds the device, the driver and the port separated by commas (at most
 * 299 characters); while it is empty, readers take the profile's default printer (section
 * "windows", key "device"). The stored device mode belongs to the printer its device name names.
 * Both are process-wide and unlocked: a change made by one session is seen by all. */
#ifndef QW_BUILTINS_PRINT_PRINT_BUILTINS_H
#define QW_BUILTINS_PRINT_PRINT_BUILTINS_H

#include <windows.h>

#include <stddef.h>

#include "foundation/foundation.h"
#include "foundation/qwapi.h"
#include "objects/objects.h"

/* The length of the current printer text, with its terminator. */
enum { PRP_PRINTER_TEXT = 300 };

/* The attributes QCL_PrintDlg takes and gives back: booleans and integers 16-bit, longs 32-bit,
 * in order without gaps. */
#pragma pack(push, 1)
struct QCL_PRINTDLG_ATTRS {
    short all_pages;             /* out: neither selection nor page numbers chosen */
    short page_numbers;          /* PD_PAGENUMS */
    short selection;             /* PD_SELECTION */
    short no_page_numbers;       /* PD_NOPAGENUMS */
    short no_selection;          /* PD_NOSELECTION */
    short collate;               /* PD_COLLATE; in: also the device mode's collate */
    long copies;
    short print_to_file;         /* PD_PRINTTOFILE */
    short disable_print_to_file; /* PD_DISABLEPRINTTOFILE */
    short hide_print_to_file;    /* PD_HIDEPRINTTOFILE */
    long from_page, to_page, min_page, max_page;
    char* printer_name;          /* out: at least 256 characters */
    short orientation;           /* 1 landscape, 2 portrait */
    short colour;                /* 1 colour, 2 monochrome */
    short duplex;                /* 1 simplex, 2 horizontal, 3 vertical */
    short paper_size;            /* 0: unchanged */
    short paper_source;          /* 0: unchanged */
    short scale;
    short quality;               /* 1 high, 2 medium, 3 low, 4 draft, above 4 dots per inch, 0 unchanged */
};
#pragma pack(pop)
static_assert(sizeof(QCL_PRINTDLG_ATTRS) == 56 && offsetof(QCL_PRINTDLG_ATTRS, copies) == 12 &&
                  offsetof(QCL_PRINTDLG_ATTRS, from_page) == 22 && offsetof(QCL_PRINTDLG_ATTRS, printer_name) == 38 &&
                  offsetof(QCL_PRINTDLG_ATTRS, quality) == 54,
              "QCL_PRINTDLG_ATTRS layout");

/* The exported job interface's record, in the moveable block whose handle is the job. */
struct PRP_JOB_REC {
    HGLOBAL self;
    HDC dc;
    HWND window;
    HINSTANCE instance;       /* the window's module */
    long tabs[32];            /* tab widths, 300 at the start */
    long vertical_tab;        /* lines */
    long map_mode;            /* MM_HIENGLISH */
    long page_height, page_width; /* thousandths of an inch, kept to 16 bits */
    long spacing;             /* tenths of the font height */
    long current_font;        /* 0 the default font, 1 to 8 */
    HFONT fonts[9];           /* 0 the device's default font */
    long x, y;                /* y kept negative: 0 at the top */
    BOOL(CALLBACK* abort_procedure)(HDC, int);
    TEXTMETRICA metrics;
    long caller_value;        /* stored, never read */
};
/* A rectangle of the interface: its top left corner (y downwards) and size. */
struct PRP_RECT {
    long x, y, width, height;
};

QW_EXTERN_C_BEGIN

/* ---- the current printer */
/* Loads the current printer text from the profile's default printer while it is empty, and copies
 * it unchanged into dst (PRP_PRINTER_TEXT characters); 0. */
long QWAPI PRP_GetPrinterAsIs(char* dst);
/* Sets the current printer text unchanged; 0, or -1 for a text of PRP_PRINTER_TEXT characters or
 * more (the printer stays). */
long QWAPI PRP_SetPrinterAsIs(const char* src);
/* The printer as device, tab, driver, tab, port into dst (PRP_PRINTER_TEXT characters): non-zero;
 * 0 without writing when neither the current text nor the profile gives a printer. */
long QWAPI PRP_GetPrinter(char* dst);
/* A device name alone (its driver and ports taken from the profile's "devices" entry), or device,
 * driver and port separated by tabs (the driver tested with a device context): 0, or -1 when the
 * device has no "devices" entry, the driver makes no device context or the text is too long.
 * The stored device mode stays. */
long QWAPI PRP_SetPrinter(const char* text);
/* The length PRP_GetPrinters needs, its terminator included; -1 when memory fails. */
long QWAPI PRP_GetPrintersLen(void);
/* One line per printer and port, name, tab, driver, tab, port, lines separated by CR LF, into dst
 * (at most length bytes with the terminator): the number of printers enumerated, -1 when memory
 * fails. */
long QWAPI PRP_GetPrinters(char* dst, long length);
/* The current printer (or the profile's default) copied into buffer (PRP_PRINTER_TEXT characters)
 * and split at its commas: device, driver and port point into it; 1, or 0 when a part is
 * missing. */
long QWAPI PRP_GetPrinterInfo(char** driver, char** device, char** port, char* buffer);
/* The same into a buffer of the given length. */
long QWAPI PRP_GetPrinterInfoEx(char** driver, char** device, char** port, char* buffer, long length);
/* The stored device mode, or null. */
DEVMODEA* QWAPI PRP_GetDevMode(void);
/* Stores a copy of the device mode (dmSize + dmDriverExtra bytes) and answers it, freeing the old
 * one; null stores null. */
DEVMODEA* QWAPI PRP_SetDevMode(const DEVMODEA* mode);

/* ---- dialogs */
/* The driver's document properties of the current printer: 1 confirmed (the new device mode
 * stored), 0 cancelled or failed (the stored one kept), -1 without a printer or when it cannot be
 * opened. */
long QWAPI PRP_SetupPrinter(HWND owner);
/* The Printer Setup dialog (resource 1001), modal: 0. */
long QWAPI PRP_PrinterSetup(HWND owner);
INT_PTR QWAPI PRP_PrtSetDlgProc(HWND dialog, UINT message, WPARAM wparam, LPARAM lparam);
/* The common Print dialog from the attributes, written back when it closes: the dialog's answer,
 * or -2 (to page above the max page), -3 (from page below the min page), -4 (a page 0 or less)
 * with page numbers asked for, without a dialog. */
long QWAPI QCL_PrintDlg(HWND owner, QCL_PRINTDLG_ATTRS* attributes);

/* ---- built-ins (in a secured runtime session each raises 20569 with its name and answers 0) */
long QWAPI fnSetPrinter(obthis* s, unsigned long argc);
long QWAPI fnGetPrinter(obthis* s, unsigned long argc);
long QWAPI fnGetPrinters(obthis* s, unsigned long argc);
long QWAPI fnPrintSetup(obthis* s, unsigned long argc);
long QWAPI fnSetupPrinter(obthis* s, unsigned long argc);

/* ---- print jobs (the job number a long; an invalid one answers the neutral value: 1 for Print
 * and PrintPage, 0 for PrintText, PrintSetFont, PrintX, PrintY and PrintWidth, -1 for the rest) */
/* The abort procedure of every job: the thread's messages dispatched (a WM_QUIT stays queued with
 * its exit code and ends the pumping); TRUE, so printing goes on. */
BOOL QWAPI PRP_AbortProc(HDC dc, int error);
/* The device context of an open job of the built-ins, or null. */
HDC QWAPI PRP_GetDC(long job);

/* ---- the exported job interface (-1, or null, for a handle that cannot be locked or a job without
 * device context) */
/* A job on the current printer with its document and first page started: its handle, or null. */
HGLOBAL QWAPI PRP_StartPrint(HWND window, const char* document, long caller_value);
long QWAPI PRP_EndPrint(HGLOBAL job);
long QWAPI PRP_CancelPrint(HGLOBAL job);
long QWAPI PRP_NewPage(HGLOBAL job);
long QWAPI PRP_DefineFont(HGLOBAL job, long slot, const char* face, long height, long weight, long pitch, long family,
                          long italic, long underline);
long QWAPI PRP_SetFont(HGLOBAL job, long slot);
long QWAPI PRP_SetLineSpace(HGLOBAL job, long tenths);
/* Selector 0 the page width, 1 its height, 2 the line spacing, 3 the current font; -1 else. */
long QWAPI PRP_GetValue(HGLOBAL job, long selector);
long QWAPI PRP_GetStringWidth(HGLOBAL job, const char* text);
long QWAPI PRP_GetStringHeight(HGLOBAL job);
HDC QWAPI PRP_Get_DC(HGLOBAL job);
/* Platform units (direction 1 across, 2 down) in thousandths of an inch, kept to 16 bits. */
long QWAPI PRP_ConvertQWU(HGLOBAL job, long value, long direction);
long QWAPI PRP_PrintString(HGLOBAL job, const char* text);
long QWAPI PRP_PrintText(HGLOBAL job, long tab1, const char* text, long tab2);
long QWAPI PRP_DrawText(HGLOBAL job, const char* text, long x, long y, long slot);
long QWAPI PRP_SendToPrinter(HGLOBAL job, const char* text, long null_character);
long QWAPI PRP_PrintX(HGLOBAL job);
long QWAPI PRP_PrintY(HGLOBAL job);
long QWAPI PRP_Tab(HGLOBAL job, long position);
long QWAPI PRP_SetDefaultTab(HGLOBAL job, long width);
long QWAPI PRP_DrawBitmap(qwstg_context* storage, HGLOBAL job, const char* file, long x, long y, long width,
                          long height);
long QWAPI PRP_DrawRect(HGLOBAL job, const PRP_RECT* rectangle, long pen_width);
long QWAPI PRP_DrawRoundRect(HGLOBAL job, const PRP_RECT* rectangle, long corner_width, long corner_height,
                             long pen_width);
long QWAPI PRP_DrawEllipse(HGLOBAL job, const PRP_RECT* rectangle, long pen_width);
long QWAPI PRP_DrawLine(HGLOBAL job, const POINT* from, const POINT* to, long pen_width);
long QWAPI PRP_DrawPolyline(HGLOBAL job, const POINT* points, long count, long pen_width);
long QWAPI fnPrintOpen(obthis* s, unsigned long argc);
long QWAPI fnPrintClose(obthis* s, unsigned long argc);
long QWAPI fnPrintCancel(obthis* s, unsigned long argc);
long QWAPI fnPrintPage(obthis* s, unsigned long argc);
long QWAPI fnPrint(obthis* s, unsigned long argc);
long QWAPI fnPrintText(obthis* s, unsigned long argc);
long QWAPI fnPrintWidth(obthis* s, unsigned long argc);
long QWAPI fnPrintX(obthis* s, unsigned long argc);
long QWAPI fnPrintY(obthis* s, unsigned long argc);
long QWAPI fnPrintDefineFont(obthis* s, unsigned long argc);
long QWAPI fnPrintSetFont(obthis* s, unsigned long argc);
long QWAPI fnPrintSetSpacing(obthis* s, unsigned long argc);
long QWAPI fnPrintLine(obthis* s, unsigned long argc);
long QWAPI fnPrintRect(obthis* s, unsigned long argc);
long QWAPI fnPrintRoundRect(obthis* s, unsigned long argc);
long QWAPI fnPrintOval(obthis* s, unsigned long argc);
long QWAPI fnPrintBitmap(obthis* s, unsigned long argc);
long QWAPI fnPrintScreen(obthis* s, unsigned long argc);
long QWAPI fnPrintRowframe(obthis* s, unsigned long argc);
long QWAPI fnPrintSend(obthis* s, unsigned long argc);

QW_EXTERN_C_END

#endif
