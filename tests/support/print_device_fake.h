// The fake print device of the print built-ins' tests, in force while it lives (the rows of the
// print-device seam of builtins/print). Wine here has no printer, so it stands for the spooler,
// the driver's dialogs and the printer itself:
// - the spooler lists the printers the test names; any printer can be made unopenable;
// - the driver's document properties answer as the test says, recording each call and the device
//   mode handed in, and write a device mode of the device (changed by the test's filler);
// - the Print dialog records the PRINTDLG and device mode it got and writes back the test's
//   choices;
// - the Printer Setup dialog runs modeless (resource 1001 of the test executable), driven by the
//   test's steps, so nothing blocks;
// - a printer's device context is a memory device context holding a 32-bit DIB section of one page
//   (8.5 by 11 inches by default) at the context's own resolution; HORZSIZE and VERTSIZE come from
//   the bitmap and the context's millimetres per pixel; StartPage clears the page to white, EndPage
//   keeps a copy, so a test gets every page as a bitmap; the document calls, the abort procedure and
//   every pass-through block are recorded;
// - any row named in `failing` fails.
//
//     qwt::FakePrintDevice device;
//     device.printers = {"QwFake Alpha"};
//     EXPECT_EQ(PRP_SetupPrinter(nullptr), 1);
//     EXPECT_EQ(device.calls, (std::vector<std::string>{"open QwFake Alpha", ...}));
#ifndef QW_TESTS_SUPPORT_PRINT_DEVICE_FAKE_H
#define QW_TESTS_SUPPORT_PRINT_DEVICE_FAKE_H

#include <windows.h>
#include <commdlg.h>

#include <functional>
#include <set>
#include <string>
#include <vector>

#include "builtins/print/print_device.h"

namespace qwt {

class FakePrintDevice {
public:
    FakePrintDevice();
    ~FakePrintDevice();
    FakePrintDevice(const FakePrintDevice&) = delete;
    FakePrintDevice& operator=(const FakePrintDevice&) = delete;

    // ---- what the test chooses
    std::vector<std::string> printers;      // the spooler's printer names, in order
    std::set<std::string> unopenable;       // printers OpenPrinterA refuses
    std::set<std::string> failing;          // rows that fail: "create_dc", "start_doc", "escape", ...
    LONG properties_answer = IDOK;          // the driver's document properties with a prompt
    std::function<void(DEVMODEA&)> fill_devmode;  // changes the device mode the driver writes
    // The Print dialog's answer and choices (the dialog's PRINTDLG and device mode); the default
    // answers 1 and changes nothing.
    std::function<BOOL(PRINTDLGA&, DEVMODEA*)> print_dialog_answer;
    std::string default_printer = "QwFake Default";  // the device the Print dialog's defaults name
    std::function<void(HWND dialog)> setup_steps;    // run on the modeless Printer Setup dialog
    int page_width_inches_x100 = 850, page_height_inches_x100 = 1100;
    int escape_answer = 1;                  // what a pass-through escape answers

    // ---- what the test reads
    std::vector<std::string> calls;         // every row called, with its main arguments
    std::vector<DEVMODEA> properties_in;    // the device mode each document-properties prompt got
    std::vector<PRINTDLGA> print_dialogs;   // the PRINTDLG of each Print dialog, as received
    std::vector<DEVMODEA> print_dialog_modes;  // its device mode, as received
    std::vector<std::string> pass_through;  // the bytes of each pass-through block
    struct Page {
        HBITMAP bitmap;  // a 32-bit top-down DIB section (the fake owns it)
        const DWORD* bits;
        int width, height;
        DWORD pixel(int x, int y) const { return bits[y * width + x] & 0xFFFFFF; }
    };
    std::vector<Page> pages;                // a copy of every page ended
    ABORTPROC abort_procedure = nullptr;    // what SetAbortProc installed

private:
    qw::print::PrintDevice previous_;
};

}  // namespace qwt

#endif
