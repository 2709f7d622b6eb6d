// The symbol check mark (the Wingdings check drawn in the box, view_flags2 0x20) of a windowless
// grid painted into a DIB: its font comes from the grid's font cache, so painting a hundred marks
// again makes no GDI object, and the mark is ink inside the box of an on value only.
#include <gtest/gtest.h>

#include <windows.h>

#include <string.h>
#include <string>

#include "grid/view/view.h"
#include "tests/support/grid_host.h"
#include "tests/support/render_harness.h"

namespace {

constexpr uint32_t kSymbolCheckMark = 0x00000020u;
constexpr int kRows = 100, kWidth = 120, kHeight = kRows * 20 + 10;

// A scaled check box (drawn by hand at the font's line height) on rows of 20 pixels: Y on the
// even rows, N on the odd ones.
std::string Syntax()
{
    std::string data;
    for (int r = 0; r < kRows; ++r)
        data += r % 2 ? "\"N\" " : "\"Y\" ";
    return "release 9;\nrowframe(units=1 color=16777215)\ndetail(height=20 color=\"16777215\")\n"
           "table(column=(type=char(1) name=c))\n"
           "column(band=detail id=1 name=c x=10 y=2 width=60 height=16 color=\"0\" font.face=\"Arial\""
           " font.height=\"-10\" checkbox.on=\"Y\" checkbox.off=\"N\" checkbox.scale=yes)\n"
           "data(" +
           data + ")\n";
}

TEST(CheckMarks, TheSymbolMarkFontComesFromTheGridsFontCache)
{
    const std::string syntax = Syntax();
    qwt::PaintOnceWindowless(syntax.c_str(), kWidth, kHeight);
    RF_INSTANCE* g = qwt::CompileGrid(syntax.c_str());
    ASSERT_NE(g, nullptr);
    rfSetupInstance(g);
    g->view_flags2 |= kSymbolCheckMark;
    rfSetScrollSteps(g, kWidth, kHeight);
    rfLayoutPages(g, nullptr);
    rfUpdateRowPositions(g);
    qwt::RenderCanvas canvas(kWidth, kHeight, RGB(255, 255, 255));
    auto paint = [&] {
        RF_PAINT_CONTEXT c;
        rfPaintContextInit(&c, canvas.dc());
        rfPaint(g, &c);
        rfPaintContextEnd(&c);
    };
    paint();
    const DWORD objects = GetGuiResources(GetCurrentProcess(), GR_GDIOBJECTS);
    paint();
    EXPECT_EQ(GetGuiResources(GetCurrentProcess(), GR_GDIOBJECTS), objects);

    int wingdings = 0;
    for (auto* e = static_cast<RF_FONT_ENTRY*>(g->font_cache); e; e = e->next)
        if (strcmp(e->logfont.lfFaceName, "Wingdings") == 0) {
            ++wingdings;
            EXPECT_NE(e->screen_font, nullptr);
            EXPECT_GE(e->refs, kRows) << "raised for every mark drawn";
        }
    EXPECT_EQ(wingdings, 1);

    // the box starts at the cell's corner (10, 2 + 20 x row) and is at least 12 pixels wide: its
    // inside (within the one-pixel frame) is the cell's white but for the mark of a Y
    auto inkInBox = [&](int row) {
        int dark = 0;
        for (int y = 2 + 20 * row + 2; y < 2 + 20 * row + 11; ++y)
            for (int x = 12; x < 21; ++x)
                dark += canvas.Pixel(x, y) == RGB(0, 0, 0);
        return dark;
    };
    EXPECT_GT(inkInBox(0), 3) << canvas.SaveOnFailure("check_marks");
    EXPECT_GT(inkInBox(kRows - 2), 3);
    EXPECT_EQ(inkInBox(1), 0);
    EXPECT_EQ(canvas.Pixel(kWidth - 20, 12), RGB(255, 255, 255)) << "beside the cell";
    rfFree(g);
}

} // namespace
