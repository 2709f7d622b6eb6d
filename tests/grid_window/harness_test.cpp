// The rendering harness itself: each piece catches what it is for.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "grid/view/view.h"
#include "tests/support/grid_host.h"
#include "tests/support/print_fake.h"
#include "tests/support/render_harness.h"

namespace {

// Draws known shapes, text and pages into the test doubles and compares what they report with the
// numbers used for drawing. Each test builds its own double, so no test depends on another; they
// share just the two colours and the fill helper. A canvas is read back by pixel, a metafile and
// the recording renderer by their records, and the printer by its call log and its page images
// after the document has been closed.
constexpr COLORREF kWhite = RGB(255, 255, 255);
constexpr COLORREF kRed = RGB(255, 0, 0);

// FillRect leaves out the right and bottom edge, so {10, 10, 50, 30} paints x 10 to 49 and y 10 to
// 29.
void fill(HDC dc, RECT r, COLORREF colour)
{
    HBRUSH brush = CreateSolidBrush(colour);
    FillRect(dc, &r, brush);
    DeleteObject(brush);
}

TEST(RenderHarness, CanvasFindsAFilledRectangle)
{
    qwt::RenderCanvas canvas(200, 80, kWhite);
    EXPECT_FALSE(canvas.HasInk({0, 0, 200, 80}));
    fill(canvas.dc(), {10, 10, 50, 30}, kRed);
    EXPECT_EQ(canvas.Pixel(10, 10), kRed);
    // The first point past the exclusive corner; it would be red if the edge were filled too.
    EXPECT_EQ(canvas.Pixel(50, 30), kWhite);
    EXPECT_EQ(canvas.Pixel(-1, 0), CLR_INVALID);
    RECT box = canvas.BoundsOf(kRed);
    RECT expected{10, 10, 50, 30};
    EXPECT_TRUE(EqualRect(&box, &expected)) << box.left << "," << box.top << "," << box.right << "," << box.bottom;
    // Shares x 40 to 49 and y 20 to 29 with the red area; a partial overlap counts as ink.
    EXPECT_TRUE(canvas.HasInk({40, 20, 60, 40}));
    EXPECT_FALSE(canvas.HasInk({60, 0, 200, 80}));
    /* the PNG of a failing check */
    std::string note = canvas.SaveOnFailure("harness_canvas");
    EXPECT_NE(note.find("harness_canvas.png"), std::string::npos) << note;
    FILE* f = fopen("harness_canvas.png", "rb");
    // Stops here on a null file, because fread and fclose below need an open one.
    ASSERT_NE(f, nullptr);
    unsigned char signature[8] = {};
    fread(signature, 1, 8, f);
    fclose(f);
    const unsigned char png[8] = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A};
    EXPECT_EQ(memcmp(signature, png, 8), 0);
    // Removed so that a later run cannot pass on this run's picture.
    remove("harness_canvas.png");
}

TEST(RenderHarness, MetafileRecordsTheRequestedFontAndTheText)
{
    qwt::MetafileRecord record = qwt::RecordMetafile([](HDC dc) {
        // A negative height asks for the character height instead of the cell height, so the
        // record has to keep the sign.
        HFONT font = CreateFontA(-19, 0, 0, 0, FW_BOLD, 0, 0, 0, ANSI_CHARSET, 0, 0, 0, 0, "Arial");
        HGDIOBJ old = SelectObject(dc, font);
        RECT r{10, 20, 200, 60};
        DrawTextA(dc, "abc", 3, &r, DT_LEFT | DT_TOP | DT_SINGLELINE);
        SelectObject(dc, old);
        DeleteObject(font);
    });
    ASSERT_FALSE(record.fonts.empty());
    EXPECT_EQ(record.fonts[0].lfHeight, -19);
    EXPECT_EQ(record.fonts[0].lfWeight, FW_BOLD);
    EXPECT_EQ(std::wstring(record.fonts[0].lfFaceName), L"Arial");
    ASSERT_EQ(record.texts.size(), 1u);
    EXPECT_EQ(record.texts[0].text, "abc");
    EXPECT_EQ(record.texts[0].reference.x, 10);
    EXPECT_EQ(record.texts[0].reference.y, 20);
    // One selection puts the font in and one puts the old object back; GDI may add its own, hence
    // a lower bound.
    EXPECT_GE(record.selections, 2);
}

TEST(RenderHarness, RecordingRendererLogsAndDraws)
{
    qwt::RecordingRenderer renderer(nullptr);
    qwt::RenderCanvas canvas(100, 40, kWhite);
    RECT r{0, 0, 100, 40};
    // A length of -1 means that the text ends at its terminating zero.
    EXPECT_GT(renderer.drawText(canvas.dc(), "hello", -1, &r, DT_LEFT), 0);
    ASSERT_EQ(renderer.calls.size(), 1u);
    EXPECT_EQ(renderer.calls[0].what, "drawText");
    EXPECT_EQ(renderer.calls[0].text, "hello");
    EXPECT_EQ(renderer.calls[0].flags, static_cast<UINT>(DT_LEFT));
    EXPECT_TRUE(canvas.HasInk(r)) << canvas.SaveOnFailure("recording_renderer");
    EXPECT_EQ(renderer.lastError().code, 0u);
}

TEST(RenderHarness, PrintFakeAnswersItsOwnCapabilitiesAndLogsTheDocument)
{
    qwt::PrintFake printer;
    HDC dc = rfPrintDevice()->openPrinterDC("fake", "winspool", "FILE:", nullptr);
    ASSERT_NE(dc, nullptr);
    EXPECT_EQ(rfDeviceCaps(dc, LOGPIXELSX), 600);
    EXPECT_EQ(rfDeviceCaps(dc, TECHNOLOGY), DT_RASPRINTER);
    HDC screen = GetDC(nullptr);
    // The double may answer for its own DC alone; a screen DC must still give the real values.
    EXPECT_EQ(rfDeviceCaps(screen, LOGPIXELSX), GetDeviceCaps(screen, LOGPIXELSX));
    ReleaseDC(nullptr, screen);
    DOCINFOA info{sizeof info, "report", nullptr, nullptr, 0};
    RF_PRINT_DEVICE* device = rfPrintDevice();
    EXPECT_GT(device->startDoc(dc, &info), 0);
    for (int page = 0; page < 2; ++page) {
        device->startPage(dc);
        fill(dc, {100, 100, 200, 200}, kRed);
        device->endPage(dc);
    }
    device->endDoc(dc);
    device->closeDC(dc);
    EXPECT_EQ(printer.Calls(), (std::vector<std::string>{"open fake", "startDoc report", "startPage", "endPage",
                                                         "startPage", "endPage", "endDoc", "close"}));
    ASSERT_EQ(printer.Pages().size(), 2u);
    // Read after closeDC, so the page images have to outlive the DC. The point is the middle of
    // the square drawn on the second page.
    EXPECT_EQ(printer.Pages()[1]->Pixel(150, 150), kRed);
}

} // namespace
