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

    HDC openPrinterDC(const char* device, const char*, const char*, const DEVMODEA*) override;
    LONG documentProperties(HWND, HANDLE, char*, DEVMODEA*, DEVMODEA*, DWORD) override { return IDOK; }
    int startDoc(HDC dc, const DOCINFOA* info) override;
    int startPage(HDC dc) override;
    int endPage(HDC dc) override;
    int endDoc(HDC dc) override;
    int abortDoc(HDC dc) override;
    int escape(HDC dc, int code, int in_size, const char* in, void* out) override;
    int deviceCaps(HDC dc, int index) override;
    BOOL closeDC(HDC dc) override;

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
