// The scroll bars of a grid window: the value mapping, the vertical range by rows and by pixels,
// the thumb, the horizontal step and range, the split panes and their child bars, the split
// tracker and stripe, and the scroll notifications.
#include <gtest/gtest.h>

#include <windows.h>

#include <string>

#include "grid/data/data.h"
#include "grid/view/view.h"
#include "tests/grid_window/grid_window_env.h"
#include "tests/support/grid_host.h"

namespace {

// Builds grids whose row heights, row counts and window sizes are round numbers, so that each
// expected scroll position can be worked out by hand. Rows makes the data clause and Syntax wraps
// it in a definition; a test opens a window on that text, sends it scroll messages and reads the
// result from the instance, from Windows' own scroll bar data or from pixels. Two scales meet
// here: the grid keeps its offsets in pixels, while the vertical bar runs from 0 to 10000. The
// split pane tests share one wide grid with a scroll bar for each pane.
std::string Rows(int count)
{
    std::string text = "data(";
    for (int i = 1; i <= count; ++i)
        text += std::to_string(i) + (i < count ? " " : "");
    return text + ")\n";
}

// A detail band of the height and the rows, one long column drawn across the width.
std::string Syntax(int detail_height, int rows, int width = 100)
{
    // A width beyond the window's gives the grid something to scroll sideways; the default of 100
    // fits the windows of the vertical tests.
    return "release 9;\nrowframe(units=1)\ndetail(height=" + std::to_string(detail_height) +
           ")\ntable(column=(type=long name=a))\n"
           "column(band=detail id=1 name=a x=0 y=0 width=" +
           std::to_string(width) + " height=10 tabsequence=10)\n" + Rows(rows);
}

// GetScrollInfo needs cbSize and fMask filled in before the call; the rest starts at zero.
SCROLLINFO Info(HWND window, int kind)
{
    SCROLLINFO si{};
    si.cbSize = sizeof si;
    si.fMask = SIF_ALL;
    GetScrollInfo(window, kind, &si);
    return si;
}

// Shown as a child (the host itself stays hidden).
bool Shown(HWND window) { return (GetWindowLongA(window, GWL_STYLE) & WS_VISIBLE) != 0; }

// GetPixel reads what is on the screen now, so callers show the host and call UpdateWindow before
// they probe.
COLORREF Probe(HWND window, int x, int y)
{
    HDC dc = GetDC(window);
    const COLORREF c = GetPixel(dc, x, y);
    ReleaseDC(window, dc);
    return c;
}

TEST(ScrollMapping, ThumbSizePositionAndTarget)
{
    // Worked for the first case: the thumb takes 300 / (300 + 700) of 10000, which is 3000, and
    // leaves 7000 to travel. Position 350 of 700 is half of that, 3500, and a thumb dragged to
    // 7000 maps back to 700.
    const struct {
        int page, max, position, thumb_size, thumb, dragged, target;
    } cases[] = {
        {300, 700, 350, 3000, 3500, 7000, 700},
        {300, 700, 0, 3000, 0, 0, 0},
        {300, 700, 700, 3000, 7000, 3500, 350},
        {300, 0, 0, 0, 0, 5000, 0}, // no maximum: nothing is divided
    };
    for (const auto& k : cases) {
        const int size = rfScrollThumbSize(k.page, k.max);
        EXPECT_EQ(size, k.thumb_size) << k.page << "/" << k.max;
        EXPECT_EQ(rfScrollThumbPos(k.position, k.max, size), k.thumb) << k.position;
        EXPECT_EQ(static_cast<int>(rfScrollThumbTarget(k.dragged, k.max, size)), k.target) << k.dragged;
    }
}

class VerticalBar : public ::testing::Test {
protected:
    qwt::GridHost host_;
};

TEST_F(VerticalBar, RowsOverThePageShowTheBarAndTheThumbSnapsToARow)
{
    // Twenty rows of 50 make 1000 pixels; less the page of 300, the largest offset is 700.
    const std::string syntax = Syntax(50, 20);
    qwt::GridWindow grid(host_, syntax.c_str(), WS_CHILD | WS_VISIBLE | WS_VSCROLL, 200, 300);
    RF_INSTANCE* g = grid.instance();
    ASSERT_EQ(g->detail_area_height, 300);
    const SCROLLINFO si = Info(grid.window(), SB_VERT);
    EXPECT_EQ(si.nMin, 0);
    EXPECT_EQ(si.nMax, 10000);
    EXPECT_EQ(si.nPage, 3000u) << "a page of 300 over 1000 pixels of rows";
    EXPECT_EQ(g->vscroll_max, 700);
    EXPECT_NE(GetWindowLongA(grid.window(), GWL_STYLE) & WS_VSCROLL, 0);

    // The bar's 3500 of 7000 is half the way, so the offset is 350, exactly where row 7 begins (7
    // * 50).
    SendMessageA(grid.window(), WM_VSCROLL, MAKEWPARAM(SB_THUMBPOSITION, 3500), 0);
    EXPECT_EQ(g->vscroll_y, 350);
    EXPECT_EQ(g->definition->first_visible_row, 7);
    EXPECT_EQ(Info(grid.window(), SB_VERT).nPos, 3500);

    // Each step starts where the one before it ended, so the order matters: from 350 a line moves
    // 50 and a page moves 300.
    const struct {
        int code, y;
    } steps[] = {
        {SB_LINEDOWN, 400}, {SB_LINEUP, 350}, {SB_PAGEDOWN, 650}, {SB_PAGEUP, 350}, {SB_BOTTOM, 700}, {SB_TOP, 0},
    };
    for (const auto& s : steps) {
        SendMessageA(grid.window(), WM_VSCROLL, s.code, 0);
        EXPECT_EQ(g->vscroll_y, s.y) << "code " << s.code;
    }
    rfOnVScroll(g, 0, 680, RF_SCROLL_TO_POSITION);
    EXPECT_EQ(g->vscroll_y, 650) << "the row at 680 begins at 650";
}

// Scrolled to its end, the grid fills its window again after each DeleteRow: the first visible
// row moves up by one (rows of 50 in a page of 300: the last six rows shown); scrolled elsewhere
// it stays.
TEST_F(VerticalBar, DeletingRowsAtTheEndMovesTheFirstVisibleRowUp)
{
    constexpr UINT kDeleteRow = 0x51B;
    const std::string syntax = Syntax(50, 20);
    qwt::GridWindow grid(host_, syntax.c_str(), WS_CHILD | WS_VISIBLE | WS_VSCROLL, 200, 300);
    RF_INSTANCE* g = grid.instance();
    SendMessageA(grid.window(), WM_VSCROLL, SB_BOTTOM, 0);
    ASSERT_EQ(g->definition->first_visible_row, 14);
    // Each delete takes 50 pixels off the total: 19 rows leave 950 - 300 = 650, so row 13 comes
    // first, then 600 and 550. The three rows are the last one, one above the visible part and one
    // inside it, numbered as they stand after the earlier deletes.
    const struct {
        long row;  // 1-based
        int first_visible, vscroll_y;
    } steps[] = {{20, 13, 650}, {1, 12, 600}, {15, 11, 550}};
    for (const auto& k : steps) {
        EXPECT_EQ(SendMessageA(grid.window(), kDeleteRow, 0, k.row), 1) << k.row;
        EXPECT_EQ(g->definition->first_visible_row, k.first_visible) << "after row " << k.row;
        EXPECT_EQ(g->definition->last_visible_row, rfPrimaryRowCount(g) - 1) << "after row " << k.row;
        EXPECT_EQ(g->vscroll_y, k.vscroll_y) << "after row " << k.row;
    }
    SendMessageA(grid.window(), WM_VSCROLL, SB_TOP, 0);
    EXPECT_EQ(SendMessageA(grid.window(), kDeleteRow, 0, 3), 1);
    EXPECT_EQ(g->definition->first_visible_row, 0);
    EXPECT_EQ(g->vscroll_y, 0);
}

TEST_F(VerticalBar, ThumbTrackingOnlyWithLiveTracking)
{
    const std::string syntax = Syntax(50, 20);
    qwt::GridWindow grid(host_, syntax.c_str(), WS_CHILD | WS_VISIBLE | WS_VSCROLL, 200, 300);
    // Without the live tracking style the grid ignores the thumb while it is being dragged.
    SendMessageA(grid.window(), WM_VSCROLL, MAKEWPARAM(SB_THUMBTRACK, 3500), 0);
    EXPECT_EQ(grid.instance()->vscroll_y, 0);

    qwt::GridWindow live(host_, syntax.c_str(), WS_CHILD | WS_VISIBLE | WS_VSCROLL | RF_WSF_LIVE_THUMB, 200, 300);
    SendMessageA(live.window(), WM_VSCROLL, MAKEWPARAM(SB_THUMBTRACK, 3500), 0);
    EXPECT_EQ(live.instance()->vscroll_y, 350);
    // The drag flag outlasts the tracking message and is cleared only when SB_ENDSCROLL arrives.
    EXPECT_NE(live.instance()->view_flags2 & RF_VIEW2_VTHUMB_DRAG, 0u);
    SendMessageA(live.window(), WM_VSCROLL, SB_ENDSCROLL, 0);
    EXPECT_EQ(live.instance()->view_flags2 & RF_VIEW2_VTHUMB_DRAG, 0u);
}

TEST_F(VerticalBar, RowsThatFitHaveNoBarUntilRowsAreAdded)
{
    const std::string syntax = Syntax(50, 3);
    qwt::GridWindow grid(host_, syntax.c_str(), WS_CHILD | WS_VISIBLE | WS_VSCROLL, 200, 300);
    RF_INSTANCE* g = grid.instance();
    EXPECT_EQ(g->vscroll_max, 0);
    // The window was created with WS_VSCROLL, so the grid itself must have taken the style away:
    // three rows need only 150 of the 300 pixels.
    EXPECT_EQ(GetWindowLongA(grid.window(), GWL_STYLE) & WS_VSCROLL, 0);
    EXPECT_EQ(g->view_flags2 & RF_VIEW2_VBAR_SHOWN, 0u);
    // Eight rows of 50 make 400 pixels and no longer fit. Six would still fill the page exactly,
    // so fewer than four inserts would not bring the bar.
    for (int i = 0; i < 5; ++i)
        ASSERT_GT(rfOpInsertRow(g, 0), 0);
    EXPECT_GT(g->vscroll_max, 0);
    EXPECT_NE(GetWindowLongA(grid.window(), GWL_STYLE) & WS_VSCROLL, 0);
    EXPECT_NE(g->view_flags2 & RF_VIEW2_VBAR_SHOWN, 0u);
}

TEST_F(VerticalBar, TheRowPageIsCutToWholeRows)
{
    const std::string syntax = Syntax(20, 20);
    qwt::GridWindow grid(host_, syntax.c_str(), WS_CHILD | WS_VISIBLE | WS_VSCROLL, 200, 65);
    RF_INSTANCE* g = grid.instance();
    // The window is 65 high, but only three whole rows of 20 count as the page. That gives a
    // maximum of 400 - 60 = 340, and a page down lands on a row's start at 60.
    EXPECT_EQ(g->detail_area_height, 60);
    EXPECT_EQ(g->vscroll_max, 340);
    EXPECT_EQ(Info(grid.window(), SB_VERT).nPage, 1500u) << "60 over 400";
    SendMessageA(grid.window(), WM_VSCROLL, SB_PAGEDOWN, 0);
    EXPECT_EQ(g->vscroll_y, 60);
}

TEST_F(VerticalBar, ADetailTallerThanThePageScrollsByPixels)
{
    const std::string syntax = Syntax(400, 3);
    qwt::GridWindow grid(host_, syntax.c_str(), WS_CHILD | WS_VISIBLE | WS_VSCROLL, 200, 300);
    RF_INSTANCE* g = grid.instance();
    // One row of 400 cannot fit in the window, so stepping by rows would never show its lower
    // part. The maximum is therefore measured within a single row, not over all three.
    EXPECT_NE(g->view_flags & RF_VIEW_PIXEL_SCROLL, 0u);
    EXPECT_EQ(g->vline_step, g->detail_area_height / 5);
    EXPECT_EQ(g->vscroll_max, 400 - g->detail_area_height);
    SendMessageA(grid.window(), WM_VSCROLL, SB_LINEDOWN, 0);
    EXPECT_EQ(g->vscroll_y2, g->vline_step);
    EXPECT_EQ(g->vscroll_y, 0) << "the rows stay; the position within the row moves";
}

TEST_F(VerticalBar, TheHostHearsOfScrollsWhenItAsks)
{
    const std::string syntax = Syntax(50, 20, 600);
    qwt::GridWindow grid(host_, syntax.c_str(), WS_CHILD | WS_VISIBLE | WS_VSCROLL | WS_HSCROLL, 200, 300);
    RF_INSTANCE* g = grid.instance();
    // The two masks form one 64-bit set: bit 23 of the second word is bit 55. The first test half
    // needs both bits, one for each direction.
    rfSetEventFlags(grid.window(), 0x400000, 0x800000, nullptr); // bits 22 and 55
    // Drops whatever the host was told while the window was being created, so that only the two
    // scrolls below are compared.
    host_.Clear();
    SendMessageA(grid.window(), WM_VSCROLL, SB_LINEDOWN, 0);
    SendMessageA(grid.window(), WM_HSCROLL, SB_LINERIGHT, 0);
    ASSERT_EQ(host_.Codes(), (std::vector<int>{2318, 2317}));
    // One row down from the top is 50 pixels, which is both the distance and the new offset.
    EXPECT_EQ(host_.Notifications()[0].args[0], 50u);
    EXPECT_EQ(host_.Notifications()[1].args[0], static_cast<uint32_t>(g->hline_step));
    EXPECT_EQ(host_.Notifications()[1].args[1], 1u) << "the left pane";
    rfSetEventFlags(grid.window(), 0, 0, nullptr);
    host_.Clear();
    SendMessageA(grid.window(), WM_VSCROLL, SB_LINEDOWN, 0);
    EXPECT_TRUE(host_.Codes().empty());
}

// ScrollDC moves the pixels, not the child windows: the edit control moves with its cell at the
// scroll itself, before any paint.
TEST_F(VerticalBar, TheEditControlFollowsItsCellAtOnce)
{
    const std::string syntax = Syntax(40, 10);
    qwt::GridWindow grid(host_, syntax.c_str(), WS_CHILD | WS_VISIBLE | WS_VSCROLL, 200, 120);
    RF_INSTANCE* g = grid.instance();
    // The edit control is looked for only after the host is shown and the grid has the focus and a
    // focus cell.
    ShowWindow(host_.window(), SW_SHOW);
    SetFocus(grid.window());
    // Row index 2 fills the pixels from 80 to 120, the last of the three rows in view, so two line
    // steps bring it to the top without leaving the window.
    rfSetFocusCell(g, 2, 0, 0, 1);
    UpdateWindow(grid.window());
    ASSERT_TRUE(g->edit_hwnd);
    // The control's top in the grid's client coordinates; GetWindowRect gives screen coordinates,
    // which would depend on where the host stands.
    auto top = [&] {
        RECT r{};
        GetWindowRect(g->edit_hwnd, &r);
        POINT p{r.left, r.top};
        ScreenToClient(grid.window(), &p);
        return p.y;
    };
    const int at = top();
    EXPECT_GE(at, 80) << "on row 3 of 40 pixels";
    EXPECT_LT(at, 120);
    // No UpdateWindow may come between this message and the check, or a paint could move the
    // control and hide a scroll that did not.
    SendMessageA(grid.window(), WM_VSCROLL, SB_LINEDOWN, 0);
    EXPECT_EQ(top(), at - 40) << "one row up, without a paint";
    SendMessageA(grid.window(), WM_VSCROLL, SB_LINEDOWN, 0);
    EXPECT_EQ(top(), at - 80);
    ShowWindow(host_.window(), SW_HIDE);
}

// A red rectangle of a band that does not scroll with the rows (the foreground and background
// layers, the header): the rows move under it, while its pixels stay where they are, neither
// moved up with the rows nor uncovered.
TEST_F(VerticalBar, TheFixedBandsKeepTheirPixelsWhileTheRowsScroll)
{
    const char* kBands[] = {"foreground", "background", "header"};
    for (const char* band : kBands) {
        const std::string syntax = std::string("release 9;\nrowframe(units=1)\nheader(height=50)\ndetail(height=20)\n"
                                               "table(column=(type=long name=a))\n"
                                               "column(band=detail id=1 name=a x=0 y=0 width=100 height=10)\n") +
                                   "rectangle(band=" + band + " name=f x='120' y='10' height='30' width='40' "
                                   "brush.hatch='6' brush.color='255' pen.style='5')\n" + Rows(20);
        qwt::GridWindow grid(host_, syntax.c_str(), WS_CHILD | WS_VISIBLE | WS_VSCROLL, 200, 150);
        ShowWindow(host_.window(), SW_SHOWNOACTIVATE);
        UpdateWindow(grid.window());
        const COLORREF red = RGB(255, 0, 0);
        // The rectangle covers y 10 to 40, and x 140 is clear of the column, which ends at 100.
        // Shifted up with the rows by one step of 20, it would cover -10 to 20: the probe at 5
        // would turn red and the one at 38 would lose its red.
        ASSERT_EQ(Probe(grid.window(), 140, 12), red) << band;
        for (int i = 0; i < 3; ++i)
            SendMessageA(grid.window(), WM_VSCROLL, SB_LINEDOWN, 0);
        // Carries out the repaint the scrolls have left pending, so the probes see the final
        // picture.
        UpdateWindow(grid.window());
        EXPECT_EQ(grid.instance()->vscroll_y, 60) << band;
        EXPECT_EQ(Probe(grid.window(), 140, 12), red) << band;
        EXPECT_EQ(Probe(grid.window(), 140, 38), red) << band << ": the rectangle's bottom is not uncovered";
        EXPECT_NE(Probe(grid.window(), 140, 5), red) << band << ": nor moved up with the rows";
        ShowWindow(host_.window(), SW_HIDE);
    }
}

// A page that shows one row at a time: a scroll moves no pixels and redraws only what shows the
// row's data (the column's cell grown by one), unless an object slides or grows with its data.
TEST_F(VerticalBar, AOneRowPageRedrawsOnlyTheRowsData)
{
    // The label lies at y 50 to 70, below the column's cell at 10 to 30, so redrawing it as well
    // would enlarge the update rectangle. With slideup the whole client area is expected instead.
    const struct {
        const char* label;
        bool whole;
    } cases[] = {
        {"text(band=detail name=l text=\"Name\" x=\"10\" y=\"50\" width=\"60\" height=\"20\")", false},
        {"text(band=detail name=l text=\"Name\" x=\"10\" y=\"50\" width=\"60\" height=\"20\" slideup=allabove)", true},
    };
    for (const auto& c : cases) {
        const std::string syntax = std::string("release 9;\nrowframe(units=1)\ndetail(height=100)\n"
                                               "table(column=(type=long name=a))\n"
                                               "column(band=detail id=1 name=a x=10 y=10 width=80 height=20 tabsequence=10)\n") +
                                   c.label + "\n" + Rows(5);
        qwt::GridWindow grid(host_, syntax.c_str(), WS_CHILD | WS_VISIBLE | WS_VSCROLL, 200, 150);
        RF_INSTANCE* g = grid.instance();
        ShowWindow(host_.window(), SW_SHOWNOACTIVATE);
        // Empties the update region, so that what is read below comes from the scroll alone.
        UpdateWindow(grid.window());
        ASSERT_EQ(g->detail_area_height, 100) << "cut to one whole row";
        ASSERT_EQ(g->definition->last_visible_row, 0);
        SendMessageA(grid.window(), WM_VSCROLL, SB_LINEDOWN, 0);
        EXPECT_EQ(g->vscroll_y, 100);
        ASSERT_EQ(g->definition->first_visible_row, 1);
        RECT update{};
        // Has to be read before the next UpdateWindow, which paints and so empties the region
        // again.
        ASSERT_TRUE(GetUpdateRect(grid.window(), &update, FALSE));
        RECT expected{};
        if (c.whole) {
            GetClientRect(grid.window(), &expected);
        } else {
            // The definition has a single column, so the search finds it wherever it stands in the
            // drawing order. Its cell is measured on row 1, the row now in view.
            RF_GOB* column = nullptr;
            for (int i = 0; i < g->object_count; ++i)
                if (g->object_order[i]->kind == RF_KIND_COLUMN)
                    column = g->object_order[i];
            ASSERT_TRUE(rfItemRect(g, &expected, 1, column, 0));
            InflateRect(&expected, 1, 1);
        }
        EXPECT_TRUE(EqualRect(&update, &expected))
            << c.label << ": " << update.left << "," << update.top << "," << update.right << "," << update.bottom;
        UpdateWindow(grid.window());
        ShowWindow(host_.window(), SW_HIDE);
    }
}

TEST(HorizontalScroll, TheLineStepIsAnEighthOfTheClientAtLeastTen)
{
    qwt::GridHost host;
    const std::string syntax = Syntax(20, 3, 2000);
    // 400 / 8 = 50 and 96 / 8 = 12, while 79 / 8 is only 9 and is raised to 10.
    for (const auto& k : {std::pair{400, 50}, std::pair{79, 10}, std::pair{96, 12}}) {
        qwt::GridWindow grid(host, syntax.c_str(), WS_CHILD | WS_VISIBLE | WS_HSCROLL, k.first, 100);
        EXPECT_EQ(grid.instance()->hline_step, k.second) << k.first;
    }
}

class SplitPanes : public ::testing::Test {
protected:
    // The grid is built from syntax_ and host_, and members are initialized in the order they are
    // declared, so both have to stay declared above grid_.
    SplitPanes()
        : syntax_(Syntax(20, 10, 2000)),
          grid_(host_, syntax_.c_str(), WS_CHILD | WS_VISIBLE | WS_HSCROLL | WS_VSCROLL | RF_WSF_SPLIT_SCROLLING, 500,
                200)
    {
    }
    RF_INSTANCE* g() const { return grid_.instance(); }
    RECT ChildRect(HWND child) const
    {
        RECT r{};
        GetWindowRect(child, &r);
        // Passing two points converts both corners of the rectangle from screen to grid
        // coordinates in one call.
        MapWindowPoints(nullptr, grid_.window(), reinterpret_cast<POINT*>(&r), 2);
        return r;
    }
    qwt::GridHost host_;
    std::string syntax_;
    qwt::GridWindow grid_;
};

TEST_F(SplitPanes, UnsplitTheLeftBarStartsAfterTheSplitBar)
{
    // The split bar's width is five quarters of the system's frame width in whole numbers, so a
    // frame of 4 gives 5. It is computed here because the metric differs between systems.
    const int B = 5 * GetSystemMetrics(SM_CXFRAME) / 4;
    ASSERT_GT(g()->hscroll_max, 0);
    EXPECT_TRUE(Shown(g()->hbar_left));
    EXPECT_FALSE(Shown(g()->hbar_right));
    const RECT left = ChildRect(g()->hbar_left);
    EXPECT_EQ(left.left, B);
    EXPECT_EQ(left.top, g()->client_height);
    EXPECT_EQ(left.bottom - left.top, GetSystemMetrics(SM_CYHSCROLL));
}

TEST_F(SplitPanes, AFreshSplitContinuesTheLeftPaneAndThePanesScrollApart)
{
    const int B = 5 * GetSystemMetrics(SM_CXFRAME) / 4;
    rfSetSplit(g(), 200);
    EXPECT_EQ(g()->split_x, 199);
    // The right pane begins at x 199 + B in the window and is scrolled by the same amount, so
    // right after the split the report reads on across the bar without a jump.
    EXPECT_EQ(g()->hscroll_x_right, B + 199);
    const RECT left = ChildRect(g()->hbar_left), right = ChildRect(g()->hbar_right);
    EXPECT_EQ(left.left, 0);
    EXPECT_EQ(left.top, g()->client_height);
    EXPECT_EQ(left.right - left.left, 199);
    EXPECT_EQ(right.left, 199 + B);
    EXPECT_EQ(right.top, g()->client_height);
    EXPECT_TRUE(Shown(g()->hbar_right));

    // The bar's handle in lParam tells the grid which pane to scroll; the other pane's offset must
    // not change.
    SendMessageA(grid_.window(), WM_HSCROLL, SB_LINERIGHT, reinterpret_cast<LPARAM>(g()->hbar_right));
    EXPECT_EQ(g()->hscroll_x_right, B + 199 + g()->hline_step);
    EXPECT_EQ(g()->hscroll_x, 0);
    SendMessageA(grid_.window(), WM_HSCROLL, SB_PAGERIGHT, reinterpret_cast<LPARAM>(g()->hbar_left));
    EXPECT_EQ(g()->hscroll_x, 199) << "a page of the left pane";
    EXPECT_EQ(g()->hscroll_x_right, B + 199 + g()->hline_step);

    // A split at 0 joins the panes again, and the right pane's offset goes back to 0 with its bar
    // hidden.
    rfSetSplit(g(), 0);
    EXPECT_EQ(g()->split_x, 0);
    EXPECT_EQ(g()->hscroll_x_right, 0);
    EXPECT_FALSE(Shown(g()->hbar_right));
}

TEST_F(SplitPanes, TheTrackerErasesItselfAndTheStripeIsGray)
{
    ShowWindow(host_.window(), SW_SHOWNOACTIVATE);
    UpdateWindow(grid_.window());
    const COLORREF before = Probe(grid_.window(), 100, 30);
    rfDrawSplitTracker(g(), 101, 0);
    EXPECT_NE(Probe(grid_.window(), 100, 30), before);
    EXPECT_EQ(g()->split_tracker_x, 101);
    // The last argument asks for the tracker to be taken away: the pixel gets its old color back
    // and the stored position becomes -1, meaning none is drawn.
    rfDrawSplitTracker(g(), 0, 1);
    EXPECT_EQ(Probe(grid_.window(), 100, 30), before);
    EXPECT_EQ(g()->split_tracker_x, -1);

    rfSetSplit(g(), 150);
    HDC screen = GetDC(nullptr);
    HDC dc = CreateCompatibleDC(screen);
    // Made from the screen's DC, since a bitmap compatible with a new memory DC would be
    // monochrome and could not hold the gray.
    HBITMAP bitmap = CreateCompatibleBitmap(screen, 300, 50);
    ReleaseDC(nullptr, screen);
    HGDIOBJ old = SelectObject(dc, bitmap);
    PatBlt(dc, 0, 0, 300, 50, WHITENESS);
    rfDrawSplitBar(g(), dc);
    const int B = 5 * GetSystemMetrics(SM_CXFRAME) / 4;
    // A split at 150 is stored as 149, so the stripe runs from 149 to 149 + B - 1. The pixels on
    // either side must keep the white they were filled with.
    EXPECT_EQ(GetPixel(dc, 148, 10), RGB(255, 255, 255));
    EXPECT_EQ(GetPixel(dc, 149, 10), RGB(128, 128, 128));
    EXPECT_EQ(GetPixel(dc, 149 + B - 1, 10), RGB(128, 128, 128));
    EXPECT_EQ(GetPixel(dc, 149 + B, 10), RGB(255, 255, 255));
    // A bitmap cannot be deleted while it is selected into a DC, so the old one goes back first.
    SelectObject(dc, old);
    DeleteObject(bitmap);
    DeleteDC(dc);
    ShowWindow(host_.window(), SW_HIDE);
}

} // namespace
