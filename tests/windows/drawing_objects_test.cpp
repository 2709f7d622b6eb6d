// Drawing objects painted by the window they lie on, into a 32-bit DIB section: pens by thickness
// and style, hatch brushes over the fill colour or over what is there, control order; and their
// show, hide, move and resize with the update region of the parent and the fields written back
// only when asked.
#include <gtest/gtest.h>
#include <windows.h>

#include "objects/instances/local/local.h"
#include "tests/support/dib_canvas.h"
#include "tests/windows/window_fixture.h"

namespace {

using qw_test::Canvas;
using qw_test::kSentinel;

constexpr COLORREF kRed = RGB(255, 0, 0), kBlue = RGB(0, 0, 255);
constexpr long kTransparent = 0x20000000;
constexpr long kDash = PS_DASH;

// The region the window was asked to paint, gathered from its WM_PAINT messages (the drawing
// operations update the window at once).
HRGN g_painted = nullptr;
// The procedure that gather_paint stood in for. There is one slot for it, so a test opens a single
// window: a second open would overwrite this and g_painted.
WNDPROC g_previous = nullptr;
LRESULT CALLBACK gather_paint(HWND window, UINT message, WPARAM wparam, LPARAM lparam)
{
    // The update region has to be read before the previous procedure runs, because painting with
    // BeginPaint validates it and leaves nothing to gather. With g_painted null the message is
    // just passed on.
    if (message == WM_PAINT && g_painted) {
        HRGN region = CreateRectRgn(0, 0, 0, 0);
        // GetUpdateRgn fills an existing region, hence the empty one made above. FALSE keeps it
        // from sending WM_ERASEBKGND, so looking does not change the window.
        GetUpdateRgn(window, region, FALSE);
        CombineRgn(g_painted, g_painted, region, RGN_OR);
        DeleteObject(region);
    }
    return CallWindowProcA(g_previous, window, message, wparam, lparam);
}

class DrawingObjects : public windowstest::WindowTest {
protected:
    void TearDown() override
    {
        if (g_painted)
            DeleteObject(g_painted);
        // Set to null before the base class tears down, so a late WM_PAINT does not combine into a
        // deleted region.
        g_painted = nullptr;
        WindowTest::TearDown();
    }
    // A line from (x1, y1) to (x2, y2): fields 4 colour, 5 pen style, 6 thickness, 7 to 10 points.
    static ControlShape line(long x1, long y1, long x2, long y2, long thickness, long style, COLORREF colour)
    {
        // The points travel in the field list; the position and size places of the shape stay 0.
        return {0,
                16530,
                0,
                0,
                0,
                0,
                0,
                3,
                1,
                nullptr,
                {{4, static_cast<long>(colour)}, {5, style}, {6, thickness}, {7, x1}, {8, y1}, {9, x2}, {10, y2}}};
    }
    // A rectangle: fields 4 line colour, 5 pen style, 6 thickness, 7 fill colour, 8 fill pattern,
    // 9 to 12 geometry.
    static ControlShape rectangle(long x, long y, long w, long h, long fill, long pattern, COLORREF line_colour)
    {
        return {0,
                16546,
                0,
                0,
                0,
                0,
                0,
                3,
                1,
                nullptr,
                {{4, static_cast<long>(line_colour)},
                 {5, 0},
                 {6, 1},
                 {7, fill},
                 {8, pattern},
                 {9, x},
                 {10, y},
                 {11, w},
                 {12, h}}};
    }
    // Opens a window with the shapes in control order and starts gathering. The first paint is
    // done by UpdateWindow before the region exists and the procedure is replaced, so it is not
    // counted as painted.
    HWND open(const std::vector<ControlShape>& shapes)
    {
        OB_RTINST* w = window_with(0, shapes);
        EXPECT_EQ(FN_WndOpen(s, w, nullptr), 1);
        HWND window = window_of(w);
        UpdateWindow(window);
        g_painted = CreateRectRgn(0, 0, 0, 0);
        g_previous = reinterpret_cast<WNDPROC>(
            SetWindowLongPtrA(window, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(gather_paint)));
        return window;
    }
    // Forgets what was painted so far.
    static void clear_painted() { SetRectRgn(g_painted, 0, 0, 0, 0); }
    // Counts from 0 along the sibling chain; null when the window has fewer objects, which the
    // tests assert against before using the result.
    static CTLDATA* nth(HWND window, int n)
    {
        CTLDATA* r = FN_CtlFromHwnd(window)->first_child;
        while (r && n-- > 0)
            r = r->next_sibling;
        return r;
    }
    // Whether the point was invalidated since the last clear_painted (painted, or still pending).
    static bool pending(HWND window, int x, int y)
    {
        HRGN region = CreateRectRgn(0, 0, 0, 0);
        GetUpdateRgn(window, region, FALSE);
        // An invalidated point is in one of two places: still in the update region, or already
        // painted and so moved to g_painted. Looking at one alone would miss the other case.
        const bool in = PtInRegion(region, x, y) || PtInRegion(g_painted, x, y);
        DeleteObject(region);
        return in;
    }
    static bool nothing_pending(HWND window)
    {
        RECT r;
        // GetUpdateRect returns zero when no update region is left, and an empty g_painted gives
        // NULLREGION. Both must hold, as a region painted at once is gone from the window.
        return !GetUpdateRect(window, &r, FALSE) && GetRgnBox(g_painted, &r) == NULLREGION;
    }
};

TEST_F(DrawingObjects, AThickDashedLineDrawsSolidAtItsThickness)
{
    HWND w = open({line(10, 20, 60, 20, 3, kDash, kRed)});
    Canvas canvas(80, 40);
    FN_DrawObjPaintAll(w, canvas.dc());
    // A thickness of 3 around y = 20 covers rows 19 to 21; rows 17 and 23 must stay untouched. The
    // x range keeps 5 pixels away from both ends, and a gap left by a dash would fail at its first
    // pixel.
    for (int x = 15; x <= 55; ++x) {
        for (int y = 19; y <= 21; ++y)
            ASSERT_EQ(canvas.at(x, y), kRed) << x << "," << y;
        ASSERT_EQ(canvas.at(x, 17), kSentinel) << x;
        ASSERT_EQ(canvas.at(x, 23), kSentinel) << x;
    }
}

TEST_F(DrawingObjects, AHatchOverATransparentFillShowsOnlyTheHatchLinesInTheLineColour)
{
    HWND w = open({rectangle(10, 10, 40, 40, kTransparent, 5, kRed)});
    Canvas canvas(60, 60);
    FN_DrawObjPaintAll(w, canvas.dc());
    int hatch = 0, through = 0;
    // The rectangle covers 10 to 49, so 12 to 47 stays inside its frame and counts hatch and gaps
    // alone.
    for (int y = 12; y < 48; ++y)
        for (int x = 12; x < 48; ++x) {
            const COLORREF c = canvas.at(x, y);
            ASSERT_TRUE(c == kRed || c == kSentinel) << x << "," << y;
            (c == kRed ? hatch : through) += 1;
        }
    EXPECT_GT(hatch, 0);
    EXPECT_GT(through, hatch) << "the gaps keep what was there";
    EXPECT_EQ(canvas.at(10, 30), kRed) << "the frame";
}

TEST_F(DrawingObjects, ASolidFillAndLaterObjectsOverEarlierOnes)
{
    // The first covers 10 to 39 and the second 20 to 49 in both directions: (25, 25) lies in both,
    // (45, 45) in the second alone and (55, 55) in neither.
    HWND w = open({rectangle(10, 10, 30, 30, static_cast<long>(kRed), 0, kRed),
                   rectangle(20, 20, 30, 30, static_cast<long>(kBlue), 0, kBlue)});
    Canvas canvas(60, 60);
    FN_DrawObjPaintAll(w, canvas.dc());
    EXPECT_EQ(canvas.at(15, 15), kRed);
    EXPECT_EQ(canvas.at(25, 25), kBlue) << "the later rectangle lies over the earlier";
    EXPECT_EQ(canvas.at(45, 45), kBlue);
    EXPECT_EQ(canvas.at(55, 55), kSentinel);
}

TEST_F(DrawingObjects, MoveAndResizeInvalidateTheOldAndNewAreaAndWriteOnlyWhenAsked)
{
    HWND w = open({rectangle(10, 10, 20, 20, static_cast<long>(kRed), 0, kRed)});
    CTLDATA* r = nth(w, 0);
    ASSERT_NE(r, nullptr);
    // Both records are emptied, the window's update region and g_painted, since pending looks at
    // both.
    ValidateRect(w, nullptr);
    clear_painted();
    FN_DrawObjMove(s, r, 100, 50, 0);
    EXPECT_TRUE(pending(w, 15, 15)) << "the old area";
    EXPECT_TRUE(pending(w, 105, 55)) << "the new area";
    // The point lies between the old area (10 to 29) and the new one (from 100, 50). It would be
    // pending if one box around both had been invalidated.
    EXPECT_FALSE(pending(w, 70, 30));
    EXPECT_EQ(ob_get_int_field(s, r->object, 9), 10) << "no write flag: the field stays";
    ValidateRect(w, nullptr);
    clear_painted();
    // The object is already at 100, 50 while its fields still say 10, 10. Nothing happens even
    // with the write flag, so the comparison is with the control's current position, not with the
    // fields.
    FN_DrawObjMove(s, r, 100, 50, 1);
    EXPECT_TRUE(nothing_pending(w)) << "an unchanged position invalidates nothing";
    EXPECT_EQ(ob_get_int_field(s, r->object, 9), 10) << "and writes nothing";
    FN_DrawObjMove(s, r, 90, 40, 1);
    EXPECT_EQ(ob_get_int_field(s, r->object, 9), 90);
    EXPECT_EQ(ob_get_int_field(s, r->object, 10), 40);
    FN_DrawObjResize(s, r, 30, 35, 1);
    EXPECT_EQ(ob_get_int_field(s, r->object, 11), 30);
    EXPECT_EQ(ob_get_int_field(s, r->object, 12), 35);
    EXPECT_EQ(r->width, 30);
}

TEST_F(DrawingObjects, ALinesMoveWritesItsBeginPointAndResizeItsEndPoint)
{
    HWND w = open({line(10, 10, 50, 10, 4, 0, kRed)});
    CTLDATA* r = nth(w, 0);
    ASSERT_NE(r, nullptr);
    ValidateRect(w, nullptr);
    clear_painted();
    FN_DrawObjMove(s, r, 20, 30, 1);
    EXPECT_EQ(ob_get_int_field(s, r->object, 7), 20);
    EXPECT_EQ(ob_get_int_field(s, r->object, 8), 30);
    // The old area is the points' box widened by half the thickness.
    EXPECT_TRUE(pending(w, 30, 8));
    // Half of thickness 4 is 2, so a line at y = 10 reaches up to 10 - 2 = 8: row 8 is in and row
    // 7 is out.
    EXPECT_FALSE(pending(w, 30, 7));
    // For a line the two numbers are the end point, not a width and height: 70 and 30 arrive
    // unchanged in fields 9 and 10.
    FN_DrawObjResize(s, r, 70, 30, 1);
    EXPECT_EQ(ob_get_int_field(s, r->object, 9), 70);
    EXPECT_EQ(ob_get_int_field(s, r->object, 10), 30);
}

TEST_F(DrawingObjects, ShowAndHideWriteTheVisibleFieldAndAHiddenObjectHiddenAgainChangesNothing)
{
    HWND w = open({rectangle(10, 10, 20, 20, static_cast<long>(kRed), 0, kRed)});
    CTLDATA* r = nth(w, 0);
    ASSERT_NE(r, nullptr);
    FN_DrawObjHide(s, r, 1);
    EXPECT_EQ(ob_get_int_field(s, r->object, 2), 0);
    Canvas canvas(40, 40);
    FN_DrawObjPaintAll(w, canvas.dc());
    EXPECT_EQ(canvas.at(20, 20), kSentinel) << "a hidden object is not painted";
    ValidateRect(w, nullptr);
    clear_painted();
    // Sets the field back to 1 behind the hidden control's back. If the second hide wrote
    // anything, the field would read 0 again.
    windowstest::WindowTest::set(r->object, 2, 1);
    FN_DrawObjHide(s, r, 1);
    EXPECT_TRUE(nothing_pending(w));
    EXPECT_EQ(ob_get_int_field(s, r->object, 2), 1) << "nothing written";
    FN_DrawObjShow(s, r, 0);
    EXPECT_TRUE(pending(w, 20, 20));
    EXPECT_NE(r->style & WS_VISIBLE, 0u);
}

TEST_F(DrawingObjects, AScrollMovesALinesTwoPointsWithoutWritingItsFields)
{
    HWND w = open({line(10, 10, 50, 20, 1, 0, kRed)});
    CTLDATA* r = nth(w, 0);
    ASSERT_NE(r, nullptr);
    // The second argument picks the direction: 1 shifts horizontally, 0 vertically. A line keeps
    // its end point in width and height, so these shift too: x goes from 10 to 5 and width from 50
    // to 45, then y from 10 to 17 and height from 20 to 27.
    FN_DrawObjShiftAll(w, 1, -5);
    EXPECT_EQ(r->x, 5);
    EXPECT_EQ(r->width, 45);
    FN_DrawObjShiftAll(w, 0, 7);
    EXPECT_EQ(r->y, 17);
    EXPECT_EQ(r->height, 27);
    // The fields keep the unscrolled points, 10 and 50, though the control has moved.
    EXPECT_EQ(ob_get_int_field(s, r->object, 7), 10);
    EXPECT_EQ(ob_get_int_field(s, r->object, 9), 50);
}

}  // namespace
