// The focus frame of a criteria cell in query mode, in a window of the shipped engine: a check-box
// column set to criteria.override_edit takes its criteria in an edit, whose focus rectangle frames
// the whole cell, and an edit without a focus rectangle is framed whole when its column takes no
// criterion (no database name behind it); each cell enlarged by one pixel. Out of query mode the
// check box frames its box and text, and the edit nothing.
#include <windows.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "grid/data/data.h"
#include "tests/support/shipped_grid.h"

namespace {

// A free-form grid (no header band: the detail starts at pixel 0): the check box at x 10, the
// note at 120, both 20 pixels high at y 2.
const char kSyntax[] =
    "release 9;\nrowframe(units=1 color=16777215)\nheader(height=0)\ndetail(height=30 color=\"16777215\")\n"
    "table(column=(type=char(1) name=paid dbname=\"t.paid\") column=(type=char(10) name=note)"
    " retrieve=\"SELECT paid FROM t\")\n"
    "column(band=detail id=1 name=paid x=10 y=2 width=100 height=20 tabsequence=10 checkbox.text=\"Paid\""
    " checkbox.on=\"Y\" checkbox.off=\"N\" criteria.override_edit=yes)\n"
    "column(band=detail id=2 name=note x=120 y=2 width=100 height=20 tabsequence=20 edit.focusrectangle=no)\n"
    "data(\"Y\" \"one\")\n";

constexpr uint32_t kNoFocusFrame = 0x10; // view_flags: the paint leaves the focus frame out

// The pixels of the window that the focus frame changes: the window painted without and with it.
std::vector<POINT> FramePixels(HWND w)
{
    auto* g = reinterpret_cast<RF_INSTANCE*>(GetWindowLongA(w, 0));
    auto paint = [&](bool frame) {
        g->view_flags = frame ? g->view_flags & ~kNoFocusFrame : g->view_flags | kNoFocusFrame;
        InvalidateRect(w, nullptr, TRUE);
        UpdateWindow(w);
        std::vector<COLORREF> pixels;
        HDC dc = GetDC(w);
        for (int y = 0; y < 30; ++y)
            for (int x = 0; x < 240; ++x)
                pixels.push_back(GetPixel(dc, x, y));
        ReleaseDC(w, dc);
        return pixels;
    };
    const std::vector<COLORREF> without = paint(false), with = paint(true);
    std::vector<POINT> changed;
    for (size_t i = 0; i < with.size(); ++i)
        if (with[i] != without[i])
            changed.push_back(POINT{static_cast<LONG>(i % 240), static_cast<LONG>(i / 240)});
    return changed;
}

RECT Bounds(const std::vector<POINT>& points)
{
    RECT r{10000, 10000, -1, -1};
    for (const POINT& p : points) {
        r.left = std::min(r.left, p.x);
        r.top = std::min(r.top, p.y);
        r.right = std::max(r.right, p.x + 1);
        r.bottom = std::max(r.bottom, p.y + 1);
    }
    return r;
}

std::string Text(const RECT& r)
{
    return std::to_string(r.left) + "," + std::to_string(r.top) + "," + std::to_string(r.right) + "," +
           std::to_string(r.bottom);
}

TEST(QueryMode, TheFocusFrameOfACriteriaCellFollowsTheQuerysRules)
{
    shipped::Host host;
    HWND w = shipped::GridWindow(host.window, kSyntax, 300, 100);
    ASSERT_NE(w, nullptr);
    SetForegroundWindow(host.window);
    SetFocus(w);
    ASSERT_EQ(rfSetCurrentRowCol(w, 1, 1), 0);
    const std::vector<POINT> box = FramePixels(w);
    ASSERT_GT(box.size(), 10u) << "the check box and its text framed";
    EXPECT_GE(Bounds(box).left, 10 + 13) << Text(Bounds(box)) << ": the frame lies around the text, after the box";
    ASSERT_EQ(rfSetCurrentRowCol(w, 1, 2), 0);
    EXPECT_EQ(FramePixels(w).size(), 0u) << "an edit without a focus rectangle";

    ASSERT_EQ(shipped::Modify(w, "rowframe.querymode=yes"), "");
    SetFocus(w);
    ASSERT_EQ(rfSetCurrentRowCol(w, 1, 1), 0);
    EXPECT_EQ(Text(Bounds(FramePixels(w))), "9,1,111,23") << "the check box's cell (10,2)-(110,22) as an edit's";
    ASSERT_EQ(rfSetCurrentRowCol(w, 1, 2), 0);
    EXPECT_EQ(Text(Bounds(FramePixels(w))), "119,1,221,23") << "the note's cell (120,2)-(220,22): no criterion";
    DestroyWindow(w);
}

} // namespace
