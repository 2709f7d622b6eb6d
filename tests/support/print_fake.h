// The print device of the presentation tests: a printer of 600 pixels per inch with a small page
// (1200 x 1600 pixels), DT_RASPRINTER, configurable bits per pixel and colour count, whose pages
// are drawn into canvases and whose calls are recorded. Wine here has no printer, so every
// printing proof goes through it.
//
//     qwt::PrintFake printer;                  // in force while it lives
//     HDC dc = rfPrintDevice()->openPrinterDC("fake", "winspool", "FILE:", nullptr);
//     ... StartDoc, pages ...
//     EXPECT_EQ(printer.Calls(), (std::vector<std::string>{"startDoc report", "startPage", ...}));
#ifndef QW_TESTS_SUPPORT_PRINT_FAKE_H
#define QW_TESTS_SUPPORT_PRINT_FAKE_H

#include <windows.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "grid/view/view.h"
#include "tests/support/render_harness.h"

namespace qwt {

class PrintFake : public RF_PRINT_DEVICE {
public:
    static constexpr int kDpi = 600;
    static constexpr int kPageWidth = 1200;
    static constexpr int kPageHeight = 1600;

    PrintFake() : previous_(rfSetPrintDevice(this)) {}
    ~PrintFake() override { rfSetPrintDevice(previous_); }
    PrintFake(const PrintFake&) = delete;
    PrintFake& operator=(const PrintFake&) = delete;

    int bits_per_pixel = 24;
    int colours = -1; /* NUMCOLORS */
    std::vector<RF_PATTERN_RECT> rules; /* every DRAWPATTERNRECT escape, in order */

    // ---- the spooler and the driver, as the test chooses
    std::map<std::string, std::string> devices; // WIN.INI's "devices": printer -> "driver,port"
    // The application's printer (an empty device: none) and its device mode (none when empty).
    std::string app_device = "Fake600", app_driver = "winspool", app_port = "FAKE:";
    std::vector<BYTE> app_mode;
    bool open_fails = false;        // OpenPrinterA refuses
    int copies_limit = 1;           // DeviceCapabilitiesA DC_COPIES
    LONG merge_answer = IDOK;       // DocumentPropertiesA with DM_IN_BUFFER
    int offset_x = 0, offset_y = 0; // PHYSICALOFFSETX and Y
    int physical_width = kPageWidth, physical_height = kPageHeight;

    // ---- what the spooler and the driver saw
    std::vector<DWORD> property_modes; // every DocumentPropertiesA call's mode, in order
    std::vector<BYTE> dc_mode;         // the device mode the last printer DC was opened with
    std::string dc_device, dc_driver, dc_port;
    int setups = 0;                    // the application's printer setup
    int resets = 0;                    // ResetDCA
    std::vector<BYTE> reset_mode;      // the device mode of the last ResetDCA
    // The device mode the driver gives for the printer (DM_OUT_BUFFER alone).
    static std::vector<BYTE> DriverMode(const char* device);
    // A device mode as the record it is.
    static const DEVMODEA& Mode(const std::vector<BYTE>& bytes)
    {
        return *reinterpret_cast<const DEVMODEA*>(bytes.data());
    }

    HDC openPrinterDC(const char* device, const char*, const char*, const DEVMODEA*) override;
    LONG documentProperties(HWND, HANDLE, char* device, DEVMODEA* out, DEVMODEA* in, DWORD mode) override;
    int startDoc(HDC dc, const DOCINFOA* info) override;
    int startPage(HDC dc) override;
    int endPage(HDC dc) override;
    int endDoc(HDC dc) override;
    int abortDoc(HDC dc) override;
    int escape(HDC dc, int code, int in_size, const char* in, void* out) override;
    int deviceCaps(HDC dc, int index) override;
    BOOL closeDC(HDC dc) override;
    DWORD profileDevice(const char* device, char* entry, DWORD size) override;
    BOOL openPrinter(const char* device, HANDLE* printer) override;
    BOOL closePrinter(HANDLE printer) override;
    int deviceCapabilities(const char* device, const char* port, WORD capability) override;
    int setAbortProc(HDC dc, ABORTPROC procedure) override;
    HDC resetDC(HDC dc, const DEVMODEA* mode) override;
    long appPrinter(char** driver, char** device, char** port, char* buffer, long length) override;
    const DEVMODEA* appDevMode() override;
    long appPrinterSetup(HWND owner) override;

    const std::vector<std::string>& Calls() const { return calls_; }
    // The pages printed so far, each as drawn when it ended.
    const std::vector<std::unique_ptr<RenderCanvas>>& Pages() const { return pages_; }

private:
    bool ours(HDC dc) const { return page_ && dc == page_->dc(); }

    RF_PRINT_DEVICE* previous_;
    std::unique_ptr<RenderCanvas> page_;
    std::vector<std::unique_ptr<RenderCanvas>> pages_;
    std::vector<std::string> calls_;
};

} // namespace qwt

#endif
