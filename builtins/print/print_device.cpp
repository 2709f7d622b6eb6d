// The print-device seam's system rows (GDI printing, the spooler, the common Print dialog and the
// modal Printer Setup dialog) and the table in force.
#include "builtins/print/print_device.h"

#include <commdlg.h>

#include <string>

#include "builtins/print/messages.h"
#include "builtins/print/print_builtins.h"
#include "foundation/services.h"

namespace qw::print {

namespace {

// Binds the print code to Windows: a table of function pointers is filled with thin wrappers over
// the system calls, and one process-wide copy of it is kept in force. Callers take a reference
// through print_device(), so rows put in by set_print_device act from the next call made through
// it. open_print_document runs on that table in a fixed order, context, abort procedure, then
// document, and undoes its steps when the document will not start.
PrintDevice system_rows()
{
    PrintDevice rows = {};
    rows.create_dc = [](const char* driver, const char* device, const char* port, const DEVMODEA* mode) {
        return CreateDCA(driver, device, port, mode);
    };
    rows.device_size = [](HDC dc, int index) { return GetDeviceCaps(dc, index); };
    rows.delete_dc = [](HDC dc) { return DeleteDC(dc); };
    rows.start_doc = [](HDC dc, const DOCINFOA* info) { return StartDocA(dc, info); };
    rows.start_page = [](HDC dc) { return StartPage(dc); };
    rows.end_page = [](HDC dc) { return EndPage(dc); };
    rows.end_doc = [](HDC dc) { return EndDoc(dc); };
    rows.abort_doc = [](HDC dc) { return AbortDoc(dc); };
    rows.set_abort_proc = [](HDC dc, ABORTPROC procedure) { return SetAbortProc(dc, procedure); };
    rows.escape = [](HDC dc, int code, int size, const char* in, void* out) { return Escape(dc, code, size, in, out); };
    rows.enum_printers = [](DWORD flags, DWORD level, BYTE* buffer, DWORD size, DWORD* needed, DWORD* returned) {
        // The name is fixed at null, so callers choose by flags and level alone. The usual pair of
        // calls, a zero size first to learn needed, passes through unchanged.
        return EnumPrintersA(flags, nullptr, level, buffer, size, needed, returned);
    };
    rows.open_printer = [](const char* name, HANDLE* printer) {
        return OpenPrinterA(const_cast<char*>(name), printer, nullptr);
    };
    rows.document_properties = [](HWND owner, HANDLE printer, const char* device, DEVMODEA* out, DEVMODEA* in,
                                  DWORD mode) {
        return DocumentPropertiesA(owner, printer, const_cast<char*>(device), out, in, mode);
    };
    rows.close_printer = [](HANDLE printer) { return ClosePrinter(printer); };
    rows.print_dialog = [](PRINTDLGA* settings) { return PrintDlgA(settings); };
    rows.run_setup_dialog = [](HWND owner) {
        // Blocks until the dialog procedure ends the dialog, whose result comes back; -1 means the
        // dialog could not be created.
        return DialogBoxParamA(shGetInstance(), MAKEINTRESOURCEA(PRP_DIALOG_SETUP), owner, PRP_PrtSetDlgProc, 0);
    };
    return rows;
}

// Filled while static objects are initialised, so another file's static initialiser cannot count
// on it.
PrintDevice g_rows = system_rows();

}  // namespace

const PrintDevice& print_device() { return g_rows; }

PrintDevice system_print_device() { return system_rows(); }

PrintDevice set_print_device(const PrintDevice& rows)
{
    // Copied before the table is overwritten, so the caller can hand it back later to restore it.
    const PrintDevice previous = g_rows;
    const PrintDevice system = system_rows();
    g_rows = rows;
    // a row left null takes the system's
    auto fill = [](auto& row, auto fallback) {
        if (!row)
            row = fallback;
    };
    // Every row needs its line here: one added to the struct without it would stay null when a
    // caller leaves it out. A table with only create_dc set keeps that row and gets the other
    // fifteen from the system.
    fill(g_rows.create_dc, system.create_dc);
    fill(g_rows.device_size, system.device_size);
    fill(g_rows.delete_dc, system.delete_dc);
    fill(g_rows.start_doc, system.start_doc);
    fill(g_rows.start_page, system.start_page);
    fill(g_rows.end_page, system.end_page);
    fill(g_rows.end_doc, system.end_doc);
    fill(g_rows.abort_doc, system.abort_doc);
    fill(g_rows.set_abort_proc, system.set_abort_proc);
    fill(g_rows.escape, system.escape);
    fill(g_rows.enum_printers, system.enum_printers);
    fill(g_rows.open_printer, system.open_printer);
    fill(g_rows.document_properties, system.document_properties);
    fill(g_rows.close_printer, system.close_printer);
    fill(g_rows.print_dialog, system.print_dialog);
    fill(g_rows.run_setup_dialog, system.run_setup_dialog);
    return previous;
}

HDC open_print_document(const char* driver, const char* device, const char* port, const DEVMODEA* mode, HWND window,
                        ABORTPROC abort_procedure, const char* document, size_t name_limit)
{
    const PrintDevice& dev = print_device();
    // GetVersion sets its top bit on the 9x family and clears it on NT.
    const bool windows_9x = (GetVersion() & 0x80000000u) != 0;
    HDC dc = windows_9x ? dev.create_dc(nullptr, device, nullptr, mode) : dev.create_dc(driver, device, port, mode);
    if (!dc)
        return nullptr;
    if (window)
        EnableWindow(window, FALSE);
    // GDI wants the abort procedure in place before StartDoc. The window is already disabled, so
    // messages pumped meanwhile bring it no user input.
    dev.set_abort_proc(dc, abort_procedure);
    // Held in a local because info only points at the characters. A null document takes the
    // default name; an empty one stays empty.
    const std::string name =
        document ? std::string(document).substr(0, name_limit) : std::string(PRP_TEXT_DEFAULT_DOCUMENT);
    DOCINFOA info = {};
    info.cbSize = sizeof info;
    info.lpszDocName = name.c_str();
    // StartDoc answers a positive job number, so zero counts as failure too.
    if (dev.start_doc(dc, &info) <= 0) {
        dev.delete_dc(dc);
        if (window)
            EnableWindow(window, TRUE);
        return nullptr;
    }
    return dc;
}

}  // namespace qw::print
