/* The one road to a printer: opening a printer DC, its device mode, the document and page calls,
 * the escapes and the device capabilities of an output DC all go through the print device in
 * force, which is Windows itself unless a test put its own in place. Relies on GDI only. */
#include "grid/view/view.h"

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

RF_PRINT_DEVICE* rfPrintDevice() { return g_device; }

RF_PRINT_DEVICE* rfSetPrintDevice(RF_PRINT_DEVICE* device)
{
    RF_PRINT_DEVICE* previous = g_device;
    g_device = device ? device : &g_windows;
    return previous;
}

int rfDeviceCaps(HDC dc, int index) { return g_device->deviceCaps(dc, index); }
