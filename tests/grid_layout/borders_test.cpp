// Borders, lines and focus rectangles: the insets by style, zoom and resolution, the pixels of the
// 3-D rings on the screen and on a 600-dpi page, group boxes, exclusion rectangles, dotted lines,
// printer rules and where focus rectangles are not drawn.
#include <gtest/gtest.h>
#include <windows.h>

#include <string.h>

#include <vector>

#include "grid/view/view.h"
#include "tests/support/print_fake.h"
#include "tests/support/render_harness.h"

namespace {

// Checks borders, rules, dotted lines and focus rectangles pixel by pixel on canvases that start
// in this colour. The drawing calls take zoom, view flags and resolutions from one grid held by
// the fixture, so a test sets these before it draws, and Printing() stays in force for what
// follows. Expected colours and frame widths are mostly asked from Windows at run time, because
// they differ between desktops.
constexpr COLORREF kPaper = RGB(255, 255, 255);

// The test framework builds a new object for each test, so changes to grid_ do not carry over.
class BorderTest : public ::testing::Test {
protected:
    BorderTest()
    {
        // All zero means no zoom and no view flags; equal screen and device resolutions then leave
        // lengths unscaled.
        memset(&grid_, 0, sizeof grid_);
        grid_.screen_dpi_x = grid_.screen_dpi_y = grid_.device_dpi_x = grid_.device_dpi_y = 96;
    }
    // Flag and resolution belong together: lengths grow by 600/96, so an inset of 2 becomes 12
    // (12.5, cut). Only a reset of grid_ undoes this.
    void Printing()
    {
        grid_.view_flags |= RF_VIEW_DEVICE_SCALING;
        grid_.device_dpi_x = grid_.device_dpi_y = 600;
    }
    // Returned as a vector so that all four sides compare by value and are printed on failure.
    std::vector<int> Insets(int style)
    {
        int in[4];
        rfBorderInsets(&grid_, style, in, nullptr);
        return {in[0], in[1], in[2], in[3]};
    }
    void Draw(qwt::RenderCanvas& canvas, RECT r, int style, RF_GOB* object = nullptr, const RECT* except = nullptr)
    {
        RF_PAINT_CONTEXT c;
        rfPaintContextInit(&c, canvas.dc());
        rfDrawBorder(&grid_, &c, object, &r, style, except);
    }
    RF_INSTANCE grid_;
};

TEST_F(BorderTest, InsetsByStyleZoomAndResolution)
{
    // Style 3 is as wide as the thinner of the two sizing-frame metrics.
    const int frame = GetSystemMetrics(SM_CXFRAME) < GetSystemMetrics(SM_CYFRAME) ? GetSystemMetrics(SM_CXFRAME)
                                                                                   : GetSystemMetrics(SM_CYFRAME);
    // Indexed by style. Style 1 is uneven with 4 on its last two sides, style 4 has a single side,
    // and styles 5 to 8 measure 2 all round.
    const std::vector<std::vector<int>> screen = {{0, 0, 0, 0}, {1, 1, 4, 4}, {1, 1, 1, 1}, {frame, frame, frame, frame},
                                                  {0, 0, 0, 1}, {2, 2, 2, 2}, {2, 2, 2, 2}, {2, 2, 2, 2},
                                                  {2, 2, 2, 2}, {0, 0, 0, 0}};
    for (int style = 0; style <= 9; ++style)
        EXPECT_EQ(Insets(style), screen[style]) << "style " << style;

    grid_.zoom_percent = 200;
    // The sides of 4 double, while the sides of 1 stay at 1.
    EXPECT_EQ(Insets(1), (std::vector<int>{1, 1, 8, 8}));
    grid_.zoom_percent = 50;
    EXPECT_EQ(Insets(5), (std::vector<int>{1, 1, 1, 1})) << "never 0";
    // Zoom goes off first, so that the 12 below comes from the resolution alone.
    grid_.zoom_percent = 0;
    Printing();
    EXPECT_EQ(Insets(5), (std::vector<int>{12, 12, 12, 12}));

    RECT big{100, 100, 40000, 200}, out;
    // Drops the printer scaling, so the border is 2 again: 100 - 2 = 98 and 200 + 2 = 202. The
    // right edge would be 40002 and is held at 32767, the largest signed 16-bit value.
    grid_ = RF_INSTANCE{};
    rfRectWithBorder(&grid_, 5, &big, &out);
    EXPECT_EQ(out.left, 98);
    EXPECT_EQ(out.right, 32767);
    EXPECT_EQ(out.bottom, 202);
}

TEST_F(BorderTest, LoweredBorderRingsOnTheScreen)
{
    qwt::RenderCanvas canvas(80, 50, kPaper);
    Draw(canvas, {10, 10, 50, 30}, 5);
    const COLORREF expected[] = {GetSysColor(COLOR_BTNSHADOW), GetSysColor(COLOR_3DDKSHADOW), GetSysColor(COLOR_3DLIGHT),
                                 GetSysColor(COLOR_BTNHIGHLIGHT)};
    // With insets of 2 the border lies around the rectangle: columns 8 and 9 on the left, 50 and
    // 51 on the right.
    const int across[] = {8, 9, 50, 51};
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(canvas.Pixel(across[i], 20), expected[i]) << "x " << across[i] << canvas.SaveOnFailure("lowered");
        // Reuses the same list downwards: the bottom edge is 30, not 50, so 50 and 51 become 30
        // and 31, while 8 and 9 serve for the top.
        EXPECT_EQ(canvas.Pixel(30, across[i] == 50 ? 30 : across[i] == 51 ? 31 : across[i]), expected[i])
            << "y " << across[i];
    }
    EXPECT_EQ(canvas.Pixel(30, 20), kPaper) << "the inside stays";
    EXPECT_EQ(canvas.Pixel(7, 20), kPaper) << "nothing outside";
}

TEST_F(BorderTest, GroupBoxesAreEtchedAndBumped)
{
    RF_GOB box{};
    // The kind alone changes what the style number draws: two colours in place of four. Style 5
    // runs shadow, highlight on both sides, which gives a groove; style 6 swaps them.
    box.kind = RF_KIND_GROUPBOX;
    const COLORREF shadow = GetSysColor(COLOR_BTNSHADOW), highlight = GetSysColor(COLOR_BTNHIGHLIGHT);
    qwt::RenderCanvas etched(80, 50, kPaper);
    Draw(etched, {10, 10, 50, 30}, 5, &box);
    EXPECT_EQ(etched.Pixel(8, 20), shadow);
    EXPECT_EQ(etched.Pixel(9, 20), highlight);
    EXPECT_EQ(etched.Pixel(50, 20), shadow);
    EXPECT_EQ(etched.Pixel(51, 20), highlight);
    qwt::RenderCanvas bumped(80, 50, kPaper);
    Draw(bumped, {10, 10, 50, 30}, 6, &box);
    EXPECT_EQ(bumped.Pixel(8, 20), highlight);
    EXPECT_EQ(bumped.Pixel(9, 20), shadow);
    EXPECT_EQ(bumped.Pixel(50, 20), highlight);
    EXPECT_EQ(bumped.Pixel(51, 20), shadow);
}

TEST_F(BorderTest, PrintedBevelStepsInRingsOfThree)
{
    Printing();
    qwt::RenderCanvas page(300, 200, kPaper);
    Draw(page, {40, 40, 200, 120}, 5);
    // insets 12: the outer rectangle starts at 28; four rings of 3 pixels from the shadow colour to
    // the dark shadow, each channel stepping by a third of the difference
    const COLORREF a = GetSysColor(COLOR_BTNSHADOW), b = GetSysColor(COLOR_3DDKSHADOW);
    for (int ring = 0; ring < 4; ++ring) {
        int v[3];
        for (int ch = 0; ch < 3; ++ch) {
            int from = (a >> (8 * ch)) & 0xFF, to = (b >> (8 * ch)) & 0xFF;
            // Division cuts toward zero, and the remainder goes to the first steps, one unit each.
            // From 160 to 105: step -18, remainder -1, so the rings are 160, 141, 123 and 105,
            // ending exactly on the dark shadow.
            int step = (to - from) / 3, rem = (to - from) - 3 * step;
            int extra = ring < (rem < 0 ? -rem : rem) ? ring : (rem < 0 ? -rem : rem);
            v[ch] = from + ring * step + (rem < 0 ? -extra : extra);
        }
        COLORREF expected = RGB(v[0], v[1], v[2]);
        // Ring 0 covers columns 28 to 30 and ring 3 columns 37 to 39; 27 and 40, checked below,
        // lie just outside the bevel.
        for (int x = 28 + 3 * ring; x < 31 + 3 * ring; ++x)
            EXPECT_EQ(page.Pixel(x, 80), expected) << "ring " << ring << " x " << x << page.SaveOnFailure("bevel600");
    }
    EXPECT_EQ(page.Pixel(27, 80), kPaper);
    EXPECT_EQ(page.Pixel(40, 80), kPaper);
}

TEST_F(BorderTest, TheExclusionRectangleStaysUnpainted)
{
    qwt::RenderCanvas canvas(80, 50, kPaper);
    // Covers columns 20 to 39 of the top edge at y 9. The right side is excluded, so 39 is the
    // last column left bare, and the bottom edge at y 30 is out of reach.
    RECT caption{20, 0, 40, 15};
    Draw(canvas, {10, 10, 50, 30}, 2, nullptr, &caption);
    EXPECT_EQ(canvas.Pixel(15, 9), 0u);
    EXPECT_EQ(canvas.Pixel(25, 9), kPaper);
    EXPECT_EQ(canvas.Pixel(39, 9), kPaper);
    EXPECT_EQ(canvas.Pixel(45, 9), 0u);
    EXPECT_EQ(canvas.Pixel(30, 30), 0u) << "the bottom edge is whole";
}

TEST_F(BorderTest, DottedLinesAlternateOnTheScreenOnly)
{
    qwt::RenderCanvas canvas(40, 20, kPaper);
    SetTextColor(canvas.dc(), RGB(1, 2, 3));
    rfDrawDottedLine(&grid_, canvas.dc(), 0, 5, 20, 5);
    const COLORREF window = GetSysColor(COLOR_WINDOW);
    // Stops at 18 because each pixel is compared with its right neighbour, and 19 is the last of
    // the line. Which colour comes first is left open.
    for (int x = 0; x < 19; ++x) {
        COLORREF p = canvas.Pixel(x, 5);
        EXPECT_TRUE(p == 0 || p == window) << x;
        EXPECT_NE(p, canvas.Pixel(x + 1, 5)) << x;
    }
    EXPECT_EQ(GetTextColor(canvas.dc()), RGB(1, 2, 3)) << "the colours are put back";
    rfDrawDottedLine(&grid_, canvas.dc(), 30, 0, 30, 10);
    EXPECT_NE(canvas.Pixel(30, 2), canvas.Pixel(30, 3)) << "vertical too";

    Printing();
    // A fresh canvas, since the first one already holds dots.
    qwt::RenderCanvas solid(40, 20, kPaper);
    rfDrawDottedLine(&grid_, solid.dc(), 0, 5, 20, 5);
    for (int x = 0; x < 20; ++x)
        EXPECT_EQ(solid.Pixel(x, 5), 0u) << x;
}

TEST_F(BorderTest, RulesOnThePrinterGoThroughTheEscape)
{
    qwt::PrintFake printer;
    HDC page = rfPrintDevice()->openPrinterDC("fake", "winspool", "FILE:", nullptr);
    // The end points become an origin and a size: 20 to 70 is a height of 50 with a width of 1.
    // The second rule lies flat, so the two swap.
    EXPECT_EQ(rfDrawRule(&grid_, page, 10, 20, 10, 70, 0, 1), 1);
    rfDrawRule(&grid_, page, 10, 20, 60, 20, 0, 1);
    ASSERT_EQ(printer.rules.size(), 2u);
    EXPECT_EQ(printer.rules[0].x, 10);
    EXPECT_EQ(printer.rules[0].y, 20);
    EXPECT_EQ(printer.rules[0].width, 1);
    EXPECT_EQ(printer.rules[0].height, 50);
    EXPECT_EQ(printer.rules[1].width, 50);
    EXPECT_EQ(printer.rules[1].height, 1);
    EXPECT_EQ(printer.rules[0].style, 0);
    // Closed while the fake printer is still in place.
    rfPrintDevice()->closeDC(page);

    qwt::RenderCanvas canvas(40, 20, kPaper);
    rfDrawRule(&grid_, canvas.dc(), 0, 5, 20, 5, RGB(255, 0, 0), 0);
    RECT red = canvas.BoundsOf(RGB(255, 0, 0));
    // One pixel high, with the right and bottom sides excluded as usual for a RECT.
    const RECT line{0, 5, 20, 6};
    EXPECT_TRUE(EqualRect(&red, &line)) << red.left << "," << red.top << "," << red.right
                                                                 << "," << red.bottom;
}

TEST_F(BorderTest, FocusRectanglesOnlyOnTheScreen)
{
    // Each of the four flags is enough by itself to suppress the rectangle.
    const struct {
        uint32_t view_flags, view_flags2;
        bool drawn;
    } cases[] = {
        {0, 0, true},
        {RF_VIEW_PRINT_PREVIEW, 0, false},
        {RF_VIEW_DEVICE_SCALING, 0, false},
        {RF_VIEW_NO_FOCUS_RECT, 0, false},
        {0, RF_VIEW2_METAFILE, false},
    };
    for (const auto& c : cases) {
        grid_.view_flags = c.view_flags;
        grid_.view_flags2 = c.view_flags2;
        qwt::RenderCanvas canvas(40, 20, kPaper);
        RECT r{5, 5, 30, 15};
        rfDrawFocusRect(&grid_, canvas.dc(), &r);
        EXPECT_EQ(canvas.HasInk({0, 0, 40, 20}), c.drawn) << std::hex << c.view_flags << " " << c.view_flags2;
        EXPECT_EQ(GetBkMode(canvas.dc()), OPAQUE) << "the mode is put back";
    }
}

} // namespace
