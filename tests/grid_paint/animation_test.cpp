// Animated pictures on a grid window: the paint starts the picture's timer with its frame's delay,
// the timer's WM_TIMER (id 100 + the entry) marks the next frame due and repaints the picture,
// and the next paint shows that frame and starts the timer again with the new delay.
#include <gtest/gtest.h>

#include <windows.h>

#include <stdio.h>
#include <string>
#include <vector>

#include "grid/view/view.h"
#include "tests/grid_window/grid_window_env.h"
#include "tests/support/grid_host.h"
#include "tests/support/print_fake.h"
#include "tests/support/render_harness.h"

namespace {

// Two one-pixel frames: black for 100 ms, then white for 200 ms.
const std::vector<unsigned char> kBlink = {
    0x47, 0x49, 0x46, 0x38, 0x39, 0x61, 0x01, 0x00, 0x01, 0x00, 0x80, 0x00, 0x00, 0xFF, 0xFF, 0xFF, 0x00, 0x00,
    0x00, 0x21, 0xF9, 0x04, 0x00, 0x0A, 0x00, 0x00, 0x00, 0x2C, 0x00, 0x00, 0x00, 0x00, 0x01, 0x00, 0x01, 0x00,
    0x00, 0x02, 0x02, 0x4C, 0x01, 0x00, 0x21, 0xF9, 0x04, 0x00, 0x14, 0x00, 0x00, 0x00, 0x2C, 0x00, 0x00, 0x00,
    0x00, 0x01, 0x00, 0x01, 0x00, 0x00, 0x02, 0x02, 0x44, 0x01, 0x00, 0x3B};

constexpr COLORREF kPaper = RGB(0, 255, 0); // the band's colour: neither frame

std::string TempPath(const char* name)
{
    char folder[MAX_PATH];
    GetTempPathA(sizeof folder, folder);
    std::string path = std::string(folder) + name;
    for (char& ch : path)
        if (ch == '\\')
            ch = '/';
    return path;
}

// A 4 x 4 24-bit bitmap file of one colour.
std::string BlueFile()
{
    const std::string path = TempPath("qwt_anim_blue.bmp");
    BITMAPFILEHEADER file{};
    BITMAPINFOHEADER info{};
    info.biSize = sizeof info;
    info.biWidth = 4;
    info.biHeight = 4;
    info.biPlanes = 1;
    info.biBitCount = 24;
    unsigned char pixels[4 * 12];
    for (int i = 0; i < 16; ++i) {
        pixels[i * 3] = 255; /* blue, green, red */
        pixels[i * 3 + 1] = 0;
        pixels[i * 3 + 2] = 0;
    }
    file.bfType = 0x4D42;
    file.bfOffBits = sizeof file + sizeof info;
    file.bfSize = file.bfOffBits + sizeof pixels;
    FILE* f = fopen(path.c_str(), "wb");
    fwrite(&file, sizeof file, 1, f);
    fwrite(&info, sizeof info, 1, f);
    fwrite(pixels, sizeof pixels, 1, f);
    fclose(f);
    return path;
}

std::string BlinkFile()
{
    char folder[MAX_PATH];
    GetTempPathA(sizeof folder, folder);
    std::string path = std::string(folder) + "qwt_paint_blink.gif";
    FILE* f = fopen(path.c_str(), "wb");
    fwrite(kBlink.data(), 1, kBlink.size(), f);
    fclose(f);
    for (char& ch : path)
        if (ch == '\\')
            ch = '/';
    return path;
}

TEST(Animation, TheTimerShowsTheNextFrameAndStartsAgainWithItsDelay)
{
    const std::string syntax = "release 9;\nrowframe(units=1 color=\"65280\")\ndetail(height=60 color=\"65280\")\n"
                               "table(column=(type=long name=a))\n"
                               "bitmap(band=detail name=p filename=\"" + BlinkFile() +
                               "\" x=\"10\" y=\"10\" width=\"20\" height=\"20\")\ndata(1)\n";
    qwt::GridHost host;
    qwt::GridWindow window(host, syntax.c_str(), WS_CHILD | WS_VISIBLE, 200, 100);
    RF_INSTANCE* g = window.instance();
    ShowWindow(host.window(), SW_SHOWNOACTIVATE);
    const RECT all{0, 0, 200, 100};
    qwt::RenderCanvas canvas(200, 100, kPaper);
    rfPaintDC(window.window(), canvas.dc(), &all);
    ASSERT_EQ(g->anim_count, 1);
    auto* entry = static_cast<RF_ANIMATION_ENTRY*>(g->anim_entries);
    EXPECT_EQ(entry->delay, 100) << "the first frame's delay";
    EXPECT_EQ(entry->timer_restart, 0u) << "the paint started the timer";
    const RECT picture = canvas.BoundsOf(RGB(0, 0, 0));
    EXPECT_EQ(picture.right - picture.left, 20) << "the first frame, black" << canvas.SaveOnFailure("frame-1");

    ValidateRect(window.window(), nullptr);
    EXPECT_EQ(SendMessageA(window.window(), WM_TIMER, RF_ANIMATION_TIMER_BASE, 0), 0);
    EXPECT_EQ(entry->frame_due, 1u);
    EXPECT_EQ(entry->timer_restart, 1u);
    RECT update{};
    ASSERT_TRUE(GetUpdateRect(window.window(), &update, FALSE)) << "the picture is repainted";
    RECT both{};
    EXPECT_TRUE(IntersectRect(&both, &update, &picture));

    rfPaintDC(window.window(), canvas.dc(), &all);
    EXPECT_EQ(entry->frame_due, 0u);
    EXPECT_EQ(entry->timer_restart, 0u);
    EXPECT_EQ(entry->delay, 200) << "the second frame's delay";
    EXPECT_EQ(canvas.Pixel((picture.left + picture.right) / 2, (picture.top + picture.bottom) / 2), RGB(255, 255, 255))
        << "the second frame, white" << canvas.SaveOnFailure("frame-2");

    /* an id beyond the table is no picture's */
    ValidateRect(window.window(), nullptr);
    SendMessageA(window.window(), WM_TIMER, RF_ANIMATION_TIMER_BASE + 1, 0);
    EXPECT_EQ(entry->frame_due, 0u);
    EXPECT_FALSE(GetUpdateRect(window.window(), &update, FALSE));
    KillTimer(window.window(), RF_ANIMATION_TIMER_BASE);
}

// A column whose values name picture files: a still picture is drawn and kept by nobody, an
// animated one is held by the entry of its row and advances one frame with every paint of its
// cell, and a file that is missing draws nothing.
TEST(Animation, ColumnPicturesByTheirValue)
{
    const std::string syntax =
        "release 9;\nrowframe(units=1 color=\"65280\")\ndetail(height=30 color=\"65280\")\n"
        "table(column=(type=char(200) name=f))\n"
        "column(band=detail id=1 name=f x=\"10\" y=\"2\" width=\"40\" height=\"20\" bitmapname=yes)\n"
        "data(\"" + BlueFile() + "\" \"" + BlinkFile() + "\" \"" + TempPath("qwt_anim_none.bmp") + "\")\n";
    qwt::GridHost host;
    qwt::GridWindow window(host, syntax.c_str(), WS_CHILD | WS_VISIBLE, 200, 120);
    RF_INSTANCE* g = window.instance();
    ShowWindow(host.window(), SW_SHOWNOACTIVATE);
    RF_GOB* column = g->definition->columns[1].object;
    RECT cells[3];
    for (int32_t row = 0; row < 3; ++row)
        ASSERT_TRUE(rfItemRect(g, &cells[row], row, column, 0)) << row;
    auto centre = [&](int32_t row) { return POINT{(cells[row].left + cells[row].right) / 2, (cells[row].top + cells[row].bottom) / 2}; };
    const RECT all{0, 0, 200, 120};
    qwt::RenderCanvas canvas(200, 120, kPaper);
    rfPaintDC(window.window(), canvas.dc(), &all);
    EXPECT_EQ(canvas.Pixel(centre(0).x, centre(0).y), RGB(0, 0, 255)) << canvas.SaveOnFailure("column-pictures");
    EXPECT_EQ(canvas.Pixel(centre(1).x, centre(1).y), RGB(0, 0, 0)) << "the first frame";
    EXPECT_FALSE(canvas.HasInk(cells[2])) << "a missing file draws nothing";
    ASSERT_EQ(g->anim_count, 1) << "only the animated picture has an entry";
    auto* entry = static_cast<RF_ANIMATION_ENTRY*>(g->anim_entries);
    EXPECT_EQ(entry->row_key, 1);
    EXPECT_NE(entry->picture, nullptr);
    EXPECT_EQ(entry->delay, 200) << "advanced after drawing: the second frame's delay";

    rfPaintDC(window.window(), canvas.dc(), &all);
    EXPECT_EQ(canvas.Pixel(centre(1).x, centre(1).y), RGB(255, 255, 255)) << "the second frame";
    EXPECT_EQ(entry->delay, 100) << "and back to the first";
    EXPECT_EQ(g->anim_count, 1) << "the same entry";
    KillTimer(window.window(), RF_ANIMATION_TIMER_BASE);
}

// Printed on the 600-dpi fake, a column's still picture goes to the printer stretched over its
// cell: (10, 2), 40 x 20, is (62, 12) to (312, 137) on the page; no picture is kept afterwards.
TEST(Animation, AColumnPictureIsPrintedInItsCell)
{
    qwt::PrintFake printer;
    const std::string syntax =
        "release 9;\nrowframe(units=1)\ndetail(height=30)\ntable(column=(type=char(200) name=f))\n"
        "column(band=detail id=1 name=f x=\"10\" y=\"2\" width=\"40\" height=\"20\" "
        "bitmapname=yes)\ndata(\"" +
        BlueFile() + "\")\n";
    qwt::GridHost host;
    qwt::GridWindow window(host, syntax.c_str(), WS_CHILD | WS_VISIBLE, 200, 120);
    RF_INSTANCE* g = window.instance();
    g->printer_device = qwstg_strdup(g->stg, "Fake600", g->stg_pool);
    g->printer_port = qwstg_strdup(g->stg, "FAKE:", g->stg_pool);
    EXPECT_EQ(rfPrintJob(g, 0, nullptr), 0);
    ASSERT_EQ(printer.Pages().size(), 1u);
    const qwt::RenderCanvas& page = *printer.Pages()[0];
    const COLORREF blue = RGB(0, 0, 255);
    EXPECT_EQ(page.Pixel(187, 75), blue) << page.SaveOnFailure("printed-picture");
    EXPECT_EQ(page.Pixel(64, 14), blue) << "from the cell's top left";
    EXPECT_EQ(page.Pixel(310, 135), blue) << "to its bottom right";
    EXPECT_NE(page.Pixel(58, 75), blue);
    EXPECT_NE(page.Pixel(316, 75), blue);
    EXPECT_NE(page.Pixel(187, 141), blue);
    EXPECT_EQ(g->anim_count, 0) << "a still picture is freed after printing";
}

} // namespace
