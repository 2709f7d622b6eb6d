// Print preview's sheet without a printer (letter paper at the screen's 96 pixels per inch, on its
// side for a landscape grid): its geometry, the paper's frame, the margin rectangle, the ruler
// ticks in inches and millimetres with their labels, and the zoom that fits the sheet into the
// window.
#include <gtest/gtest.h>

#include <windows.h>

#include <algorithm>
#include <string>
#include <vector>

#include "grid/data/data.h"
#include "grid/view/view.h"
#include "tests/grid_window/grid_window_env.h"
#include "tests/support/grid_host.h"
#include "tests/support/render_harness.h"

namespace {

constexpr char kSyntax[] = "release 9;\nrowframe(units=1)\ndetail(height=20)\ntable(column=(type=long name=a))\n"
                           "data(1 2 3)\n";
// The canvases are filled with this grey before drawing, so a pixel that still has it was not
// painted.
constexpr COLORREF kBand = RGB(200, 200, 200);
constexpr COLORREF kBlack = RGB(0, 0, 0);
constexpr COLORREF kWhite = RGB(255, 255, 255);
// Bits of view_flags, which the fixture and the zoom test set directly.
constexpr uint32_t kRulers = 0x4, kZoomToFit = 0x8;

class PreviewSheet : public ::testing::Test {
protected:
    // Preview is switched on by setting flags and not through Modify, so nothing has been measured
    // yet. A test sets its margins first and then has the scale worked out, because the page
    // origin depends on them.
    PreviewSheet() : grid_(host_, kSyntax, WS_CHILD | WS_VISIBLE, 300, 200)
    {
        Margins(0, 0);
        g()->view_flags |= RF_VIEW_PRINT_PREVIEW | kRulers;
    }
    // The body runs before the members are destroyed, so the grid is back on screen measures and
    // out of preview by the time its window is torn down.
    ~PreviewSheet() override
    {
        g()->view_flags &= ~(RF_VIEW_PRINT_PREVIEW | kRulers | kZoomToFit);
        g()->device_dpi_x = g()->screen_dpi_x;
        g()->device_dpi_y = g()->screen_dpi_y;
    }
    RF_INSTANCE* g() const { return grid_.instance(); }
    void Margins(int left, int top, int right = 0, int bottom = 0)
    {
        RF_INSTANCE* i = g();
        i->print_margin_left = left;
        i->print_margin_top = top;
        i->print_margin_right = right;
        i->print_margin_bottom = bottom;
    }
    // The paint context has to be opened on the canvas before the rulers are drawn and closed
    // afterwards.
    void Draw(qwt::RenderCanvas& canvas)
    {
        RF_PAINT_CONTEXT c;
        rfPaintContextInit(&c, canvas.dc());
        rfPreviewRulers(g(), &c);
        rfPaintContextEnd(&c);
    }
    // The top ruler's tick at x reaches length pixels above the sheet's top edge at y 18.
    static bool Tick(const qwt::RenderCanvas& canvas, int x, int length)
    {
        // Checks the exact length: for 15 the pixel at y 4 has to be black and the one at y 3 must
        // not be, so a tick that is too long fails as well.
        return canvas.Pixel(x, 18 - length + 1) == kBlack && canvas.Pixel(x, 18 - length) != kBlack;
    }
    qwt::GridHost host_;
    qwt::GridWindow grid_;
};

// A grid printed on its side (print.orientation 1) previews the letter sheet on its side.
TEST_F(PreviewSheet, LetterPaperOnItsSideForALandscapeGrid)
{
    // The orientation matters only while the scale is worked out, so it can be put back before the
    // checks. Letter paper on its side is 11 by 8.5 inches, which is 1056 by 816 pixels at 96 per
    // inch.
    g()->print_orientation = 1;
    rfDeviceScale(g());
    g()->print_orientation = 0;
    EXPECT_EQ(g()->preview_page_width, 1056);
    EXPECT_EQ(g()->preview_page_height, 816);
}

TEST_F(PreviewSheet, LetterPaperWithRulerBandsAndItsTicks)
{
    Margins(150, 48, 30, 30); // the margin lines and their marks away from the probes
    rfDeviceScale(g());
    EXPECT_EQ(g()->preview_page_width, 816);
    EXPECT_EQ(g()->preview_page_height, 1056);
    // The page includes the rulers while the preview page is the bare sheet: 816 + 2 * 18 = 852,
    // and below it 1056 + 36 = 1092.
    EXPECT_EQ(g()->page_width, 852) << "two ruler bands of 18";
    EXPECT_EQ(g()->page_height, 1092);
    EXPECT_EQ(g()->split_x, 0);

    qwt::RenderCanvas canvas(852, 1092, kBand);
    Draw(canvas);
    // The frame starts one ruler band in, at 18, and ends at 18 + 816 = 834 across and 18 + 1056 =
    // 1074 down. The checks that follow look one pixel outside it for the ruler's grey and inside
    // it for white paper.
    for (int y : {18, 500, 1074}) {
        EXPECT_EQ(canvas.Pixel(18, y), kBlack) << y << canvas.SaveOnFailure("sheet");
        EXPECT_EQ(canvas.Pixel(834, y), kBlack) << y;
    }
    EXPECT_EQ(canvas.Pixel(400, 18), kBlack);
    EXPECT_EQ(canvas.Pixel(400, 1074), kBlack);
    EXPECT_EQ(canvas.Pixel(400, 1075), kBand);
    EXPECT_EQ(canvas.Pixel(835, 500), kBand);
    EXPECT_EQ(canvas.Pixel(17, 500), kBand);
    EXPECT_EQ(canvas.Pixel(400, 500), kWhite);
    // sixteenths of an inch are 6 pixels apart
    EXPECT_TRUE(Tick(canvas, 114, 15)) << "the inch";
    // Ticks are counted from the sheet's edge at 18, so the half inch is 18 + 48 = 66, the quarter
    // 18 + 24 = 42 and a sixteenth 18 + 6 = 24.
    EXPECT_TRUE(Tick(canvas, 66, 12)) << "the half inch";
    EXPECT_TRUE(Tick(canvas, 42, 9)) << "the quarter inch";
    EXPECT_TRUE(Tick(canvas, 24, 4)) << "a sixteenth";
    // Looks for the label in the 18 columns left of the inch tick. Columns a multiple of 6 from
    // the edge are skipped, since the ticks there would count as ink.
    bool ink = false;
    for (int x = 95; x < 113 && !ink; ++x)
        if ((x - 18) % 6 != 0)
            for (int y = 3; y < 18 && !ink; ++y)
                ink = canvas.Pixel(x, y) != kBand;
    EXPECT_TRUE(ink) << "the label 1 left of the inch tick";

    g()->units = 3; // thousandths of a centimetre: millimetres, 816 * 10 / 96 * 254 / 100 = 215 ticks
    // A fresh canvas, so that no inch tick from the first drawing can be taken for a metric one.
    qwt::RenderCanvas metric(852, 1092, kBand);
    Draw(metric);
    g()->units = 1;
    // The whole width is divided among the 215 ticks in integer arithmetic, which cuts off
    // fractions: tick 10 is at 18 + 8160 / 215 = 55, tick 5 at 36 and tick 1 at 21.
    EXPECT_TRUE(Tick(metric, 18 + 10 * 816 / 215, 15)) << "the centimetre" << metric.SaveOnFailure("metric");
    EXPECT_TRUE(Tick(metric, 18 + 5 * 816 / 215, 9)) << "half a centimetre";
    EXPECT_TRUE(Tick(metric, 18 + 1 * 816 / 215, 4)) << "a millimetre";
}

TEST_F(PreviewSheet, TheMarginRectangleIsBlue)
{
    Margins(96, 48);
    rfDeviceScale(g());
    // The origin is the ruler band plus the margin: 18 + 96 = 114 across and 18 + 48 = 66 down.
    // The blue lines run exactly there, and the pixel before each is still paper.
    EXPECT_EQ(g()->page_origin_x, 114);
    EXPECT_EQ(g()->page_origin_y, 66);
    qwt::RenderCanvas canvas(852, 1092, kBand);
    Draw(canvas);
    const COLORREF blue = RGB(0, 0, 255);
    EXPECT_EQ(canvas.Pixel(114, 66), blue) << canvas.SaveOnFailure("margins");
    EXPECT_EQ(canvas.Pixel(114, 400), blue);
    EXPECT_EQ(canvas.Pixel(400, 66), blue);
    EXPECT_EQ(canvas.Pixel(113, 400), kWhite);
    EXPECT_EQ(canvas.Pixel(400, 65), kWhite);
}

TEST_F(PreviewSheet, ZoomToFitTakesTheSmallerRatioOnlyWhenNeitherSideFits)
{
    g()->view_flags |= kZoomToFit;
    const int16_t width = g()->client_width, height = g()->client_height;
    // A zoom of 0 means the sheet is shown unscaled. It is reduced only if the window is smaller
    // than 852 by 1092 in both directions, and then the smaller whole percentage counts.
    const struct {
        int16_t w, h, zoom;
    } cases[] = {
        {400, 300, 27}, // 400 * 100 / 852 = 46, 300 * 100 / 1092 = 27
        {900, 600, 0},  // the width fits
        {300, 1200, 0}, // the height fits
    };
    for (const auto& k : cases) {
        g()->client_width = k.w;
        g()->client_height = k.h;
        rfDeviceScale(g());
        EXPECT_EQ(g()->print_zoom_percent, k.zoom) << k.w << " x " << k.h;
    }
    // The cases overwrote the measured client size without resizing the window, so the real values
    // are put back.
    g()->client_width = width;
    g()->client_height = height;
    g()->print_zoom_percent = 0;
}

TEST_F(PreviewSheet, DraggingTheLeftMarginSetsItInGridUnits)
{
    Margins(0, 0, 30, 0);
    rfSetEventFlags(grid_.window(), 0x400, 0, nullptr); // 2329
    rfDeviceScale(g());
    const int x = g()->page_origin_x; // 18: the sheet's edge
    // The call does two things: it returns the cursor for the spot and records in track_handle
    // which margin would be dragged, 11 for the left one and 13 for the top one.
    HCURSOR horizontal = rfPreviewMarginCursor(g(), x, 5);
    EXPECT_NE(horizontal, nullptr) << "the top ruler";
    EXPECT_EQ(horizontal, g()->resize_cursor) << "cursor 3, kept";
    EXPECT_EQ(g()->track_handle, 11);
    // Cleared so that the next check proves the bottom ruler sets the handle itself. The probe
    // there is two pixels off the line, so the hit does not have to be exact.
    g()->track_handle = 0;
    EXPECT_EQ(rfPreviewMarginCursor(g(), x - 2, 1080), horizontal) << "the bottom ruler";
    EXPECT_EQ(g()->track_handle, 11);
    EXPECT_EQ(rfPreviewMarginCursor(g(), 100, 100), nullptr) << "inside the margins";
    g()->track_handle = 0;
    HCURSOR vertical = rfPreviewMarginCursor(g(), 5, g()->page_origin_y);
    EXPECT_NE(vertical, nullptr) << "the left ruler";
    EXPECT_NE(vertical, horizontal);
    EXPECT_EQ(g()->track_handle, 13);

    const struct {
        int release_x;
        const char* margin;
    } cases[] = {
        {100, "83"},  // 100 - 18 + 1
        {834, "785"}, // the sheet's right edge: one pixel before the right margin (816 - 30 - 1)
    };
    // Each case runs a whole drag in the order start, line, end, with the handle set by hand as
    // the cursor check would leave it. A release at 834 would give 834 - 18 + 1 = 817, which is
    // held at 785 to stay left of the right margin.
    for (const auto& k : cases) {
        host_.Clear();
        g()->track_handle = 11;
        rfPreviewMarginDragStart(g(), x, 5);
        rfPreviewMarginDragLine(g(), k.release_x, 5);
        rfPreviewMarginDragEnd(g(), k.release_x, 5);
        // The grid's units are pixels here, so the margin reads back as the pixel distance without
        // conversion.
        char* text = rfDescribe(grid_.window(), "rowframe.print.margin.left");
        EXPECT_STREQ(text, k.margin) << k.release_x;
        rfStgFree(grid_.window(), text);
        std::vector<int> codes = host_.Codes();
        EXPECT_NE(std::find(codes.begin(), codes.end(), 2329), codes.end()) << k.release_x;
    }
}

TEST_F(PreviewSheet, TheLeftMarginIsDraggedOnTheShownWindowWithTheMouse)
{
    Margins(0, 0, 30, 0);
    rfSetEventFlags(grid_.window(), 0x400, 0, nullptr); // 2329
    rfPreviewModeChanged(g());
    // The drag line is checked by reading pixels from the window itself, so the window has to be
    // visible and painted before the first probe.
    ShowWindow(host_.window(), SW_SHOWNOACTIVATE);
    HWND w = grid_.window();
    UpdateWindow(w);
    // Reads one pixel in client coordinates and gives the device context back at once, so none is
    // held while the grid handles its messages.
    auto probe = [w](int x, int y) {
        HDC dc = GetDC(w);
        const COLORREF c = GetPixel(dc, x, y);
        ReleaseDC(w, dc);
        return c;
    };
    ASSERT_EQ(probe(100, 50), kWhite) << "the sheet";
    // the left margin line lies on the sheet's edge at x 18; the top ruler is y 0 to 17
    POINT at{18, 5};
    // WM_SETCURSOR carries no coordinates, so the real mouse pointer has to be moved over the
    // margin line before the message is sent.
    ClientToScreen(w, &at);
    SetCursorPos(at.x, at.y);
    SendMessageA(w, WM_SETCURSOR, reinterpret_cast<WPARAM>(w), MAKELPARAM(HTCLIENT, WM_MOUSEMOVE));
    EXPECT_EQ(GetCursor(), g()->resize_cursor) << "cursor 3";
    EXPECT_EQ(g()->track_handle, 11);

    host_.Clear();
    SendMessageA(w, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(18, 5));
    SendMessageA(w, WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(100, 5));
    // The mouse is at y 5 in the ruler, yet the line shows at y 50: it runs down over the sheet at
    // the pointer's x.
    EXPECT_EQ(probe(100, 50), kBlack) << "the drag line";
    SendMessageA(w, WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(120, 5));
    EXPECT_EQ(probe(100, 50), kWhite) << "the line before is erased";
    SendMessageA(w, WM_LBUTTONUP, 0, MAKELPARAM(120, 5));
    UpdateWindow(w);
    EXPECT_EQ(probe(120, 50), kWhite) << "no drag line is left";
    char* text = rfDescribe(w, "rowframe.print.margin.left");
    EXPECT_STREQ(text, "103") << "120 - 18 + 1";
    rfStgFree(w, text);
    std::vector<int> codes = host_.Codes();
    EXPECT_NE(std::find(codes.begin(), codes.end(), 2329), codes.end());
    // The drag has to let go of the mouse capture at button up, or later mouse input would still
    // go to the grid.
    EXPECT_EQ(GetCapture(), nullptr);
    ShowWindow(host_.window(), SW_HIDE);
}

TEST(RulerTicks, LengthsByIndex)
{
    // The index counts sixteenths of an inch, or millimetres when metric is set, in a ruler band
    // of 18. The coarsest division that fits decides: 16 is a whole inch with 15, 8 a half with
    // 12. The sign does not matter, so -32 counts as a whole inch too.
    const struct {
        int index, metric, length;
    } cases[] = {
        {16, 0, 15}, {-32, 0, 15}, {8, 0, 12}, {4, 0, 9}, {2, 0, 7}, {1, 0, 4},
        {10, 1, 15}, {5, 1, 9},    {3, 1, 4},
    };
    for (const auto& k : cases)
        EXPECT_EQ(rfRulerTickLength(18, k.index, k.metric), k.length) << k.index << " " << k.metric;
}

} // namespace
