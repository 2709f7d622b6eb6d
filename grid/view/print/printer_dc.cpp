/* The printer device context of a grid from its print settings: the printer print.printername
 * names in WIN.INI's "devices" section, the printer the grid keeps, or the system's default
 * printer, with print.filename as the port when set. The strings of the printer in use replace the
 * grid's. Relies on the print device. */
#include <string.h>

#include <string>

#include "grid/view/view.h"

namespace {

/* "driver,port" of a devices entry split at its first comma (multibyte-aware). */
bool splitEntry(const char* entry, std::string* driver, std::string* port)
{
    const char* comma = rfFindCharMb(entry, ',');
    if (!comma || comma == entry)
        return false;
    driver->assign(entry, static_cast<size_t>(comma - entry));
    port->assign(comma + 1);
    return true;
}

void replaceString(RF_INSTANCE* g, char** slot, const std::string& text)
{
    if (*slot && text == *slot)
        return;
    if (*slot)
        qwstg_fee(g->stg, *slot);
    *slot = qwstg_strdup(g->stg, text.c_str(), g->stg_pool);
}

} // namespace

HDC rfCreatePrinterDC(RF_INSTANCE* g)
{
    if (!g)
        return nullptr;
    std::string device, driver, port;
    char entry[512] = {};
    if (g->printer_name && *g->printer_name) {
        GetProfileStringA("devices", g->printer_name, "", entry, sizeof entry);
        if (splitEntry(entry, &driver, &port))
            device = g->printer_name;
    }
    if (device.empty() && g->printer_device && *g->printer_device) {
        device = g->printer_device;
        driver = g->printer_driver ? g->printer_driver : "winspool";
        port = g->printer_port ? g->printer_port : "";
    }
    if (device.empty()) {
        /* the default printer: "name,driver,port" */
        GetProfileStringA("windows", "device", "", entry, sizeof entry);
        const char* comma = rfFindCharMb(entry, ',');
        if (!comma || comma == entry || !splitEntry(comma + 1, &driver, &port))
            return nullptr;
        device.assign(entry, static_cast<size_t>(comma - entry));
    }
    if (g->print_filename && *g->print_filename)
        port = g->print_filename;
    replaceString(g, &g->printer_device, device);
    replaceString(g, &g->printer_driver, driver);
    replaceString(g, &g->printer_port, port);
    return rfPrintDevice()->openPrinterDC(device.c_str(), driver.c_str(), port.c_str(), nullptr);
}
