// The exported job interface for native callers on the fake print device: the document and its
// first page, the interface's own text arithmetic (y kept negative, 32 tabs), spacing, units,
// raw data, polylines and the end of a job.
#include <gtest/gtest.h>

#include "tests/builtins_print/print_fixture.h"
#include "tests/support/bitmap_file.h"

namespace qwt {
namespace {

// The base is set up first, since the printer is added to its fake profile. The current printer is
// then set directly, so that PRP_StartPrint finds a complete device, driver and port in each test.
class ExportedJobs : public PrintTest {
protected:
    void SetUp() override
    {
        PrintTest::SetUp();
        add_printer("QwFake Alpha", "qwfake,LPT1:");
        PRP_SetPrinterAsIs("QwFake Alpha,qwfake,LPT1:");
    }
};

// Follows one job from start to end, then a cancelled one and one that cannot start. The owner
// window is disabled while the job is open and must be enabled again when it ends.
TEST_F(ExportedJobs, StartPrintOpensTheDocumentWithItsFirstPage)
{
    HWND window = CreateWindowA("STATIC", "", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
    // The 100-character title reaches the document as 79 characters.
    HGLOBAL job = PRP_StartPrint(window, std::string(100, 'd').c_str(), 7);
    ASSERT_NE(job, nullptr);
    EXPECT_FALSE(IsWindowEnabled(window));
    EXPECT_EQ(device_.calls, (std::vector<std::string>{"create_dc qwfake|QwFake Alpha|LPT1:",
                                                       "start_doc " + std::string(79, 'd') + "|(null)", "start_page"}));
    HDC dc = PRP_Get_DC(job);
    ASSERT_NE(dc, nullptr);
    // the page from the device's millimetres × 10000 / 254
    HDC probe = CreateCompatibleDC(nullptr);
    // The width expected is 8.5 inches in pixels, turned into whole millimetres and then into
    // thousandths of an inch. With 96 dots per inch and a screen of 508 mm on 1920 pixels: 816
    // pixels, 216 mm, 8503. The rounding to millimetres is why it is not 8500.
    const int horz = MulDiv(GetDeviceCaps(probe, LOGPIXELSX) * 85 / 10, GetDeviceCaps(probe, HORZSIZE),
                            GetDeviceCaps(probe, HORZRES));
    DeleteDC(probe);
    EXPECT_EQ(PRP_GetValue(job, 0), static_cast<short>(horz * 10000 / 254));
    EXPECT_EQ(PRP_GetValue(job, 2), 12);
    EXPECT_EQ(PRP_GetValue(job, 3), 0);
    // An index without a value answers -1.
    EXPECT_EQ(PRP_GetValue(job, 4), -1);
    EXPECT_EQ(PRP_EndPrint(job), 0);
    EXPECT_TRUE(IsWindowEnabled(window));
    EXPECT_EQ(device_.calls.back(), "delete_dc");
    // Counted from the end: the page must be closed before the document, and the device context
    // goes last.
    EXPECT_EQ(device_.calls[device_.calls.size() - 3], "end_page");
    EXPECT_EQ(device_.calls[device_.calls.size() - 2], "end_doc");
    EXPECT_EQ(device_.pages.size(), 1u);
    DestroyWindow(window);

    // Neither window nor title is required; a null title gets a default name. Cancelling aborts
    // the document instead of ending it.
    HGLOBAL cancelled = PRP_StartPrint(nullptr, nullptr, 0);
    EXPECT_EQ(device_.calls[device_.calls.size() - 2], "start_doc Quillenworks|(null)");
    EXPECT_EQ(PRP_CancelPrint(cancelled), 0);
    EXPECT_EQ(device_.calls[device_.calls.size() - 2], "abort_doc");

    // If the document cannot start there is no job, and the calls on a null job answer -1.
    device_.failing = {"start_doc"};
    EXPECT_EQ(PRP_StartPrint(nullptr, "x", 0), nullptr);
    EXPECT_EQ(PRP_EndPrint(nullptr), -1);
    EXPECT_EQ(PRP_GetValue(nullptr, 0), -1);
}

// Each step starts from the position the one before it left, so their order matters.
TEST_F(ExportedJobs, TextTabsAndLinesFollowTheInterfacesArithmetic)
{
    HGLOBAL job = PRP_StartPrint(nullptr, "t", 0);
    ASSERT_NE(job, nullptr);
    ASSERT_EQ(PRP_DefineFont(job, 1, "Tahoma", -12, 400, 0, 0, 0, 0), 1);
    const long height = PRP_SetFont(job, 1);
    EXPECT_EQ(height, PRP_GetStringHeight(job));
    // The order of the operations shows in the result: a height of 165 gives 12 * 16 = 192, while
    // multiplying first would give 198.
    const long line = 12 * (height / 10);  // divided before multiplying
    // CR LF counts as one line break: x returns to 0 and y moves down by one line.
    EXPECT_EQ(PRP_PrintString(job, "A\tB\r\n"), 0);
    EXPECT_EQ(PRP_PrintX(job), 0);
    EXPECT_EQ(PRP_PrintY(job), line);
    EXPECT_EQ(PRP_Tab(job, 2000), 0);
    EXPECT_EQ(PRP_PrintX(job), 2000);
    EXPECT_EQ(PRP_PrintText(job, -1, "a\tb", -1), 0) << "drawn whole, then the line breaks";
    EXPECT_EQ(PRP_PrintX(job), 0);
    EXPECT_EQ(PRP_PrintY(job), 2 * line);
    // The last argument is where x goes afterwards: 3000 is taken as it is, while the -1 above
    // ended the line.
    EXPECT_EQ(PRP_PrintText(job, 1000, "c", 3000), 0);
    EXPECT_EQ(PRP_PrintX(job), 3000);
    // The answer is the x at which the text ends, and y is left at the value given.
    EXPECT_EQ(PRP_DrawText(job, "abc", 500, 4000, -1), 500 + PRP_GetStringWidth(job, "abc"));
    EXPECT_EQ(PRP_PrintY(job), 4000);
    EXPECT_EQ(PRP_SetDefaultTab(job, 500), 32);
    EXPECT_EQ(PRP_SetDefaultTab(job, -1), -1);
    // Drawing an empty text just moves the position. From 100 the tab goes to 500, which also
    // shows that the refused -1 left the stops in place.
    PRP_DrawText(job, "", 100, 0, -1);
    PRP_PrintString(job, "\t");
    EXPECT_EQ(PRP_PrintX(job), 500);

    EXPECT_EQ(PRP_SetLineSpace(job, 20), 0);
    EXPECT_EQ(PRP_GetValue(job, 2), 20);
    // A refused spacing does not keep the earlier 20 but puts the default back.
    EXPECT_EQ(PRP_SetLineSpace(job, 100000), -1);
    EXPECT_EQ(PRP_GetValue(job, 2), 12) << "12 stored on failure";

    // a form feed breaks the page at once and keeps x
    PRP_DrawText(job, "", 700, 100, -1);
    PRP_PrintString(job, "\f");
    EXPECT_EQ(PRP_PrintY(job), 0);
    EXPECT_EQ(PRP_PrintX(job), 700);
    // The fake device records a page when it ends, so the form feed has finished the first one.
    EXPECT_EQ(device_.pages.size(), 1u);
    PRP_EndPrint(job);
}

TEST_F(ExportedJobs, UnitsRawDataAndPolylines)
{
    HGLOBAL job = PRP_StartPrint(nullptr, "u", 0);
    ASSERT_NE(job, nullptr);
    HDC screen = GetDC(nullptr);
    TEXTMETRICA tm;
    GetTextMetricsA(screen, &tm);
    const long dpi_x = GetDeviceCaps(screen, LOGPIXELSX), dpi_y = GetDeviceCaps(screen, LOGPIXELSY);
    ReleaseDC(nullptr, screen);
    // The shift drops the fraction before the conversion to thousandths. With an average width of
    // 7 and 96 dots per inch: 1400 >> 6 = 21, then 21000 / 96 = 218.
    EXPECT_EQ(PRP_ConvertQWU(job, 100, 1), static_cast<short>(((tm.tmAveCharWidth * 100 * 2) >> 6) * 1000 / dpi_x));
    EXPECT_EQ(PRP_ConvertQWU(job, 100, 2), static_cast<short>(((tm.tmHeight * 100 * 2) >> 7) * 1000 / dpi_y));
    EXPECT_EQ(PRP_ConvertQWU(job, 100, 3), -1);

    // The character given stands for a zero byte, which a C string cannot carry. The device
    // receives a two-byte length, low byte first, and then the data: 3, 0, 'x', 0, 'x'.
    EXPECT_EQ(PRP_SendToPrinter(job, "xyx", 'y'), 0);
    EXPECT_EQ(PRP_SendToPrinter(job, "", 0), -1);
    ASSERT_EQ(device_.pass_through.size(), 1u);
    // The length 5 is explicit because the text contains zero bytes.
    EXPECT_EQ(device_.pass_through[0], std::string("\x03\x00x\x00x", 5));

    const POINT points[] = {{1000, 1000}, {3000, 1000}, {3000, 2000}};
    EXPECT_EQ(PRP_DrawPolyline(job, points, 3, 20), 0);
    // The page can be read once the job has ended it.
    PRP_EndPrint(job);
    const FakePrintDevice::Page& page = device_.pages.at(0);
    const int dpi = static_cast<int>(dpi_x);
    EXPECT_NE(page.pixel(2000 * dpi / 1000, 1000 * dpi / 1000), 0xFFFFFFu) << "y downwards";
    EXPECT_NE(page.pixel(3000 * dpi / 1000, 1500 * dpi / 1000), 0xFFFFFFu);
    // This point is the middle of a straight line from the last point back to the first, so white
    // shows that the figure is neither closed nor filled.
    EXPECT_EQ(page.pixel(2000 * dpi / 1000, 1500 * dpi / 1000), 0xFFFFFFu);
}

// A new page ends the page and starts the next; the shapes are drawn at their rectangles with y
// downwards (the interface keeps y negative) in their pen's width, the picture at its point.
TEST_F(ExportedJobs, NewPagesShapesAndPictures)
{
    HGLOBAL job = PRP_StartPrint(nullptr, "s", 0);
    ASSERT_NE(job, nullptr);
    const std::string picture = qw_test::write_bitmap_file("prp", "red.bmp", 8, 8, RGB(255, 0, 0));
    device_.calls.clear();
    EXPECT_EQ(PRP_NewPage(job), 0);
    EXPECT_EQ(device_.calls, (std::vector<std::string>{"end_page", "start_page"}));
    EXPECT_EQ(device_.pages.size(), 1u) << "the first page ended blank";

    // Thousandths of an inch: a rectangle with a thick pen and one with a thin pen, an ellipse, a
    // round rectangle, a line and the picture, each in a band of the page of its own.
    const PRP_RECT thick = {1000, 1000, 2000, 1000}, thin = {4000, 1000, 2000, 1000};
    const PRP_RECT oval = {1000, 3000, 2000, 1000}, round = {4000, 3000, 2000, 1000};
    EXPECT_EQ(PRP_DrawRect(job, &thick, 100), 0);
    EXPECT_EQ(PRP_DrawRect(job, &thin, 1), 0);
    EXPECT_EQ(PRP_DrawEllipse(job, &oval, 20), 0);
    EXPECT_EQ(PRP_DrawRoundRect(job, &round, 1000, 1000, 20), 0);
    const POINT from = {1000, 5000}, to = {3000, 5000};
    EXPECT_EQ(PRP_DrawLine(job, &from, &to, 20), 0);
    EXPECT_EQ(PRP_DrawBitmap(s()->storage, job, picture.c_str(), 4000, 5000, 500, 500), 0);
    EXPECT_EQ(PRP_DrawBitmap(s()->storage, job, "no such picture.bmp", 4000, 5000, 500, 500), -1);
    EXPECT_EQ(PRP_DrawRect(job, nullptr, 1), -1);
    PRP_EndPrint(job);
    DeleteFileA(picture.c_str());

    ASSERT_EQ(device_.pages.size(), 2u);
    // The shapes are on the second page; the first was ended blank by PRP_NewPage.
    const FakePrintDevice::Page& page = device_.pages[1];
    HDC screen = GetDC(nullptr);
    const int dpi = GetDeviceCaps(screen, LOGPIXELSX);
    ReleaseDC(nullptr, screen);
    // Takes thousandths of an inch and rounds down to a pixel: at 96 dots per inch, 1030 is pixel
    // 98.
    auto at = [&](long x, long y) { return page.pixel(x * dpi / 1000, y * dpi / 1000); };
    constexpr DWORD kWhite = 0xFFFFFF;
    // The pens are centred on the outline, so the 100 wide one covers 950 to 1050 and inks 1030,
    // while the thin one leaves 4030 white. The corner of the ellipse's box is outside it: 0.95² +
    // 0.9² = 1.71, more than 1.
    struct Probe {
        const char* what;
        long x, y;
        bool inked;
    } probes[] = {
        {"the thick rectangle's left edge", 1000, 1500, true},
        {"inside the thick pen", 1030, 1500, true},
        {"the thick rectangle's inside", 2000, 1500, false},
        {"the thin rectangle's left edge", 4000, 1500, true},
        {"inside the thin pen", 4030, 1500, false},
        {"the ellipse's left end", 1000, 3500, true},
        {"outside the ellipse at its corner", 1050, 3050, false},
        {"the round rectangle's top", 5000, 3000, true},
        {"outside the round rectangle at its corner", 4030, 3030, false},
        {"the line", 2000, 5000, true},
        {"beside the line", 2000, 5200, false},
    };
    for (const Probe& p : probes)
        EXPECT_EQ(at(p.x, p.y) != kWhite, p.inked) << p.what;
    // Pixels have red in the high byte, unlike the COLORREF that RGB made for the file.
    EXPECT_EQ(at(4250, 5250), 0xFF0000u) << "the picture, red";
    EXPECT_EQ(at(4750, 5250), kWhite) << "the picture's width only";
}

}  // namespace
}  // namespace qwt
