/* The print-device seam: everything the print layer asks of the platform's printing and spooler,
 * as one table of rows. The system's rows are in force by default; in-process tests put in their
 * own (a fake device) with set_print_device, which nothing exported reaches. Drawing on the device
 * context a row gave is plain GDI. */
#ifndef QW_BUILTINS_PRINT_PRINT_DEVICE_H
#define QW_BUILTINS_PRINT_PRINT_DEVICE_H

#include <windows.h>

namespace qw::print {

struct PrintDevice {
    // the printer's device context (CreateDCA), its two sizes (GetDeviceCaps HORZSIZE and VERTSIZE
    // in millimetres) and its end (DeleteDC)
    HDC (*create_dc)(const char* driver, const char* device, const char* port, const DEVMODEA* mode);
    int (*device_size)(HDC dc, int index);
    BOOL (*delete_dc)(HDC dc);
    // the document
    int (*start_doc)(HDC dc, const DOCINFOA* info);
    int (*start_page)(HDC dc);
    int (*end_page)(HDC dc);
    int (*end_doc)(HDC dc);
    int (*abort_doc)(HDC dc);
    int (*set_abort_proc)(HDC dc, ABORTPROC procedure);
    int (*escape)(HDC dc, int code, int size, const char* in, void* out);
    // the spooler
    BOOL (*enum_printers)(DWORD flags, DWORD level, BYTE* buffer, DWORD size, DWORD* needed, DWORD* returned);
    BOOL (*open_printer)(const char* name, HANDLE* printer);
    LONG (*document_properties)(HWND owner, HANDLE printer, const char* device, DEVMODEA* out, DEVMODEA* in,
                                DWORD mode);
    BOOL (*close_printer)(HANDLE printer);
    // the common Print dialog, and the modal run of the Printer Setup dialog (its answer)
    BOOL (*print_dialog)(PRINTDLGA* settings);
    INT_PTR (*run_setup_dialog)(HWND owner);
};

// The rows in force.
const PrintDevice& print_device();
// Puts rows in force and answers the previous ones; a null row takes the system's.
PrintDevice set_print_device(const PrintDevice& rows);
// The system's rows.
PrintDevice system_print_device();

// A print document opened through the rows in force: the printer's device context (on the 9x
// family made from the device alone), the window disabled while it prints, the abort procedure
// set, and the document started under its name (cut at name_limit characters; the default name
// without one). Null when the context or the document cannot be made; nothing is left behind.
HDC open_print_document(const char* driver, const char* device, const char* port, const DEVMODEA* mode, HWND window,
                        ABORTPROC abort_procedure, const char* document, size_t name_limit);

}  // namespace qw::print

#endif
