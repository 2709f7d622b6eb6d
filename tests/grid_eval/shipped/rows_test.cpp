// What an expression reads of its row through the shipped engine: ROWHEIGHT() in an object of an
// autosized detail band while the layout measures the row.
#include <windows.h>

#include <gtest/gtest.h>

#include <string>

#include "tests/grid_eval/shipped/one_row.h"

namespace {

TEST(ShippedRows, RowHeightWhileTheRowIsMeasuredIsZero)
{
    shipped::Host host;
    /* The object's height is the row's height plus 10: measured with ROWHEIGHT() 0 it is 10, so the
     * band's margin below it is 20 - (2 + 10) = 8 and the row 2 + 10 + 8 = 20 high, at every
     * layout (with the height the row had, each layout made it 10 higher). */
    HWND w = shipped::GridWindow(host.window,
                                 "release 9;\nrowframe(units=1)\ndetail(height=20 height.autosize=yes)\n"
                                 "table(column=(type=long name=a))\n"
                                 "compute(band=detail name=v expression=\"a\" x=\"0\" y=\"2\" width=\"60\""
                                 " height=\"0~trowheight() + 10\")\ndata(1 2 3)\n",
                                 300, 100);
    ASSERT_NE(w, nullptr);
    for (int height : {120, 100, 140, 100}) {
        SetWindowPos(w, nullptr, 0, 0, 300, height, SWP_NOZORDER | SWP_NOACTIVATE);
        EXPECT_EQ(shipped::Describe(w, "evaluate('rowheight()', 1) evaluate('rowheight()', 3)"), "20\n20")
            << "after a layout at the height " << height;
    }
    DestroyWindow(w);
}

} // namespace
