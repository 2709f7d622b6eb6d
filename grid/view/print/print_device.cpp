/* The one road to a printer: opening a printer DC, its device mode, the document and page calls,
 * the escapes and the device capabilities of an output DC all go through the print device in
 * force, which is Windows itself unless a test put its own in place. Relies on GDI only. */
#include "grid/view/view.h"

#include <winspool.h>

#include "builtins/print/print_builtins.h"

namespace {

class WindowsPrintDevice : public RF_PRINT_DEVICE {
};

WindowsPrintDevice g_windows;
RF_PRINT_DEVICE* g_device = &g_windows;

} // namespace

HDC RF_PRINT_DEVICE::openPrinterDC(const char* device, const char* driver, const char* port, const DEVMODEA* mode)
{
    return CreateDCA(driver, device, port, mode);
}

LONG RF_PRINT_DEVICE::documentProperties(HWND owner, HANDLE printer, char* device, DEVMODEA* out, DEVMODEA* in,
                                         DWORD mode)
{
    return DocumentPropertiesA(owner, printer, device, out, in, mode);
}

int RF_PRINT_DEVICE::startDoc(HDC dc, const DOCINFOA* info) { return StartDocA(dc, info); }
int RF_PRINT_DEVICE::startPage(HDC dc) { return StartPage(dc); }
int RF_PRINT_DEVICE::endPage(HDC dc) { return EndPage(dc); }
int RF_PRINT_DEVICE::endDoc(HDC dc) { return EndDoc(dc); }
int RF_PRINT_DEVICE::abortDoc(HDC dc) { return AbortDoc(dc); }
int RF_PRINT_DEVICE::escape(HDC dc, int code, int in_size, const char* in, void* out)
{
    return Escape(dc, code, in_size, in, out);
}
int RF_PRINT_DEVICE::deviceCaps(HDC dc, int index) { return GetDeviceCaps(dc, index); }
BOOL RF_PRINT_DEVICE::closeDC(HDC dc) { return DeleteDC(dc); }

DWORD RF_PRINT_DEVICE::profileDevice(const char* device, char* entry, DWORD size)
{
    return GetProfileStringA("devices", device, "", entry, size);
}
BOOL RF_PRINT_DEVICE::openPrinter(const char* device, HANDLE* printer)
{
    return OpenPrinterA(const_cast<char*>(device), printer, nullptr);
}
BOOL RF_PRINT_DEVICE::closePrinter(HANDLE printer) { return ClosePrinter(printer); }
int RF_PRINT_DEVICE::deviceCapabilities(const char* device, const char* port, WORD capability)
{
    return DeviceCapabilitiesA(device, port, capability, nullptr, nullptr);
}
int RF_PRINT_DEVICE::setAbortProc(HDC dc, ABORTPROC procedure) { return SetAbortProc(dc, procedure); }
HDC RF_PRINT_DEVICE::resetDC(HDC dc, const DEVMODEA* mode) { return ResetDCA(dc, mode); }
long RF_PRINT_DEVICE::appPrinter(char** driver, char** device, char** port, char* buffer, long length)
{
    return PRP_GetPrinterInfoEx(driver, device, port, buffer, length);
}
const DEVMODEA* RF_PRINT_DEVICE::appDevMode() { return PRP_GetDevMode(); }
long RF_PRINT_DEVICE::appPrinterSetup(HWND owner) { return PRP_PrinterSetup(owner); }

RF_PRINT_DEVICE* rfPrintDevice() { return g_device; }

RF_PRINT_DEVICE* rfSetPrintDevice(RF_PRINT_DEVICE* device)
{
    RF_PRINT_DEVICE* previous = g_device;
    g_device = device ? device : &g_windows;
    return previous;
}

int rfDeviceCaps(HDC dc, int index) { return g_device->deviceCaps(dc, index); }
