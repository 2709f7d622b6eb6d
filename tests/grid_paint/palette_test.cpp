// A grid's bitmap object of 256 colours on a display of 8 bits (run by its own test entry, which
// starts such a display and sets QW_EXPECT_PALETTE): the grid realises the picture's palette when
// asked, its colours come into the system palette, and the grid painted then shows them.
#include <gtest/gtest.h>

#include <windows.h>

#include <string>

#include "foundation/foundation.h"
#include "grid/data/data.h"
#include "grid/view/view.h"
#include "tests/grid_window/grid_window_env.h"
#include "tests/support/bitmap_file.h"
#include "tests/support/grid_host.h"
#include "tests/support/palette_display.h"

namespace {

TEST(Palettes, AGridRealisesItsBitmapsPaletteOnAPaletteDisplay)
{
    if (!qw_test::palette_display_expected())
        GTEST_SKIP() << "needs a palette display (the grid_paint_palette_display entry)";
    const COLORREF left = RGB(20, 40, 60), right = RGB(220, 110, 30);
    ASSERT_FALSE(qw_test::system_palette_holds(left));
    ASSERT_FALSE(qw_test::system_palette_holds(right));
    std::string file = qw_test::write_temp_file("grid", "palette.bmp", qw_test::two_colour_palette_bitmap(left, right));
    for (char& ch : file)
        if (ch == '\\')
            ch = '/';
    // the 2 x 1 picture stretched over 20 x 20 pixels at (10, 10)
    const std::string syntax = "release 9;\nrowframe(units=1 color=\"16777215\")\ndetail(height=60 color=\"16777215\")\n"
                               "table(column=(type=long name=a))\n"
                               "bitmap(band=detail name=p filename=\"" + file +
                               "\" x=\"10\" y=\"10\" width=\"20\" height=\"20\")\ndata(1)\n";
    qwt::GridHost host;
    qwt::GridWindow grid(host, syntax.c_str(), WS_CHILD | WS_VISIBLE, 200, 100);
    // The picture loaded as the paint loads it, without a paint: Wine takes a palette's colours
    // into the system palette at any realisation (a memory context's, a background one), so that
    // the paint's drawing would have done what the message is to do.
    RF_INSTANCE* g = grid.instance();
    RF_GOB* object = rfObjectByName(g, "p", 64);
    ASSERT_TRUE(object && object->kind == RF_KIND_BITMAP);
    osImageRequest request{};
    request.storage = g->stg;
    request.pool = g->stg_pool;
    request.name = file.c_str();
    request.width = request.height = 20;
    auto* part = static_cast<RF_GOB_BITMAP*>(object->part);
    part->image = osImageCreate(&request);
    ASSERT_NE(part->image, nullptr);
    ShowWindow(host.window(), SW_SHOW);
    SetForegroundWindow(host.window());
    EXPECT_EQ(SendMessageA(grid.window(), WM_PALETTECHANGED, reinterpret_cast<WPARAM>(grid.window()), 0), 0)
        << "its own change";
    ASSERT_FALSE(qw_test::system_palette_holds(left));
    EXPECT_EQ(SendMessageA(grid.window(), WM_QUERYNEWPALETTE, 0, 0), 1) << "entries changed";
    EXPECT_TRUE(qw_test::system_palette_holds(left));
    EXPECT_TRUE(qw_test::system_palette_holds(right));
    // another window's change realises it in the background: its colours stay
    SendMessageA(grid.window(), WM_PALETTECHANGED, reinterpret_cast<WPARAM>(host.window()), 0);
    EXPECT_TRUE(qw_test::system_palette_holds(left));

    qw_test::SystemPaletteCanvas display(200, 100);
    const RECT all{0, 0, 200, 100};
    rfPaintDC(grid.window(), display.dc(), &all);
    EXPECT_EQ(display.at(15, 20), left);
    EXPECT_EQ(display.at(25, 20), right);
    DeleteFileA(file.c_str());
}

}  // namespace
