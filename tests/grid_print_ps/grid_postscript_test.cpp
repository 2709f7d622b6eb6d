// A grid printed on Wine's PostScript driver (the fixture's printer, 300 dpi, letter paper with the
// imageable area 18 36 594 756 points) into a file named as the port: the document written, the
// device the driver reports, and a job cancelled from a page notification, which leaves no file.
#include <gtest/gtest.h>

#include <windows.h>

#include <memory>
#include <string>

#include "grid/data/data.h"
#include "grid/view/view.h"
#include "tests/grid_window/grid_window_env.h"
#include "tests/support/grid_host.h"
#include "tests/support/file_bytes.h"

namespace {

constexpr char kPrinter[] = "QwTest PostScript";

// Rows of 20 pixels are 62 device pixels at 300 dpi: 48 rows on the 3000-pixel page.
std::string Rows(int count)
{
    std::string text = "release 9;\nrowframe(units=1)\ndetail(height=20)\ntable(column=(type=long name=a))\n"
                       "column(band=detail id=1 name=a x=0 y=0 width=60 height=18)\ndata(";
    for (int i = 1; i <= count; ++i)
        text += std::to_string(i) + " ";
    return text + ")\n";
}

class GridPostScript : public ::testing::Test {
protected:
    void SetUp() override
    {
        HANDLE printer = nullptr;
        if (!OpenPrinterA(const_cast<char*>(kPrinter), &printer, nullptr))
            GTEST_SKIP() << "the prefix has no PostScript printer: " << GetLastError();
        ClosePrinter(printer);
        char path[MAX_PATH];
        GetFullPathNameA("qwgrid_smoke.ps", MAX_PATH, path, nullptr);
        path_ = path;
        DeleteFileA(path);
        grid_ = std::make_unique<qwt::GridWindow>(host_, syntax_.c_str(), WS_CHILD | WS_VISIBLE, 300, 200);
        // never without a file: the FILE: port alone asks for a file name
        Modify("rowframe.print.printername='" + std::string(kPrinter) + "' rowframe.print.filename='" + path_ +
               "'");
    }
    RF_INSTANCE* g() const { return grid_->instance(); }
    void Modify(const std::string& statements)
    {
        char* error = rfModify(grid_->window(), statements.c_str());
        EXPECT_EQ(error, nullptr) << statements << ": " << error;
        rfStgFree(grid_->window(), error);
    }
    qwt::GridHost host_;
    std::string syntax_ = Rows(60);
    std::unique_ptr<qwt::GridWindow> grid_;
    std::string path_;
};

TEST_F(GridPostScript, TwoPagesGoIntoTheFile)
{
    HDC dc = rfCreatePrinterDC(g(), 0);
    ASSERT_NE(dc, nullptr);
    EXPECT_STREQ(g()->printer_port, path_.c_str()) << "print.filename is the port";
    // 300 dpi; 576 by 720 points printable from 18 and 36: 2400 by 3000 pixels from 75 and 150
    EXPECT_EQ(rfDeviceCaps(dc, LOGPIXELSX), 300);
    EXPECT_EQ(rfDeviceCaps(dc, HORZRES), 2400);
    EXPECT_EQ(rfDeviceCaps(dc, VERTRES), 3000);
    EXPECT_EQ(rfDeviceCaps(dc, PHYSICALOFFSETX), 75);
    EXPECT_EQ(rfDeviceCaps(dc, PHYSICALWIDTH), 2550);
    int query = DRAWPATTERNRECT;
    EXPECT_EQ(
        rfPrintDevice()->escape(dc, QUERYESCSUPPORT, sizeof query, reinterpret_cast<const char*>(&query), nullptr),
        0)
        << "rules are drawn with a pen";
    rfPrintDevice()->closeDC(dc);
    EXPECT_EQ(rfPrintDevice()->deviceCapabilities(kPrinter, path_.c_str(), DC_COPIES), 9999)
        << "the driver copies";

    EXPECT_EQ(rfPrintJob(g(), 0, nullptr), 0);
    const std::string ps = qwt::file_bytes(path_);
    ASSERT_FALSE(ps.empty()) << path_;
    EXPECT_EQ(ps.rfind("%!PS-Adobe-3.0", 0), 0u);
    EXPECT_NE(ps.find("%%Title: Rowframe"), std::string::npos);
    EXPECT_NE(ps.find("%%Pages: 2"), std::string::npos);
}

TEST_F(GridPostScript, AJobCancelledFromAPageLeavesNoFile)
{
    rfSetEventFlags(grid_->window(), 0x200, 0, nullptr);  // 2324
    host_.OnNotify(2324, [this](HWND) { rfPrintCancelRequest(g()); });
    EXPECT_EQ(rfPrintJob(g(), 0, nullptr), -1);
    EXPECT_EQ(GetFileAttributesA(path_.c_str()), INVALID_FILE_ATTRIBUTES);
}

}  // namespace
