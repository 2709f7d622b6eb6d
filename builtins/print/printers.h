/* Inside builtins/print: the printers the spooler lists with their ports, the current printer
 * text, and the driver's document properties, shared by the entries of the current printer and
 * the Printer Setup dialog. */
#ifndef QW_BUILTINS_PRINT_PRINTERS_H
#define QW_BUILTINS_PRINT_PRINTERS_H

#include <windows.h>

#include <string>
#include <vector>

namespace qw::print {

// One printer and one of its ports, as the profile's "devices" entry gives them.
struct PrinterPort {
    std::string name, driver, port;
};

// The spooler's printers (local and connections), each once per port of its "devices" entry (a
// printer whose entry has no comma is left out), in the spooler's order; *count the printers
// enumerated. False when memory fails.
bool list_printer_ports(std::vector<PrinterPort>& out, long* count);

// The current printer text, or the profile's default printer read with `limit` characters while
// it is empty; "" when neither gives one.
std::string printer_text(DWORD limit);

// The "devices" entry of a printer (driver and ports), at most 259 characters; "" when none.
std::string devices_entry(const std::string& name);

// The driver's document properties of a device, owned by `owner`: 1 confirmed (the new device
// mode stored), 0 cancelled or failed (the stored one kept), -1 when the printer cannot be opened.
long run_document_properties(HWND owner, const std::string& device);

// Drops the stored device mode when it belongs to another device than `device` (its first 31
// characters differ).
void drop_device_mode_of_other(const std::string& device);

}  // namespace qw::print

#endif
