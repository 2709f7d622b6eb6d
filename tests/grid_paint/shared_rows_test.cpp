// A grid showing another grid's rows lays them out again when an item of a column sized to its
// text changes in the other grid: the row grows by the new lines and the rows below move down.
#include <gtest/gtest.h>

#include <windows.h>

#include "grid/data/data.h"
#include "grid/view/view.h"
#include "tests/grid_window/grid_window_env.h"
#include "tests/support/grid_host.h"

namespace {

// Pixel units; the detail band is lower than one line of the column's font, so the text decides
// every row's height.
constexpr char kRows[] =
    "release 9;\nrowframe(units=1)\ndetail(height=6 height.autosize=yes)\n"
    "table(column=(type=char(40) name=t))\n"
    "column(band=detail id=1 name=t x=\"2\" y=\"1\" width=\"150\" height=\"4\" height.autosize=yes"
    " font.face=\"Arial\" font.height=\"-12\")\n"
    "data(\"a\" \"b\")\n";

// Row 0's text goes from one line to three in the owner: in the sharing grid row 0 is two lines
// of the font higher, and row 1 begins that much lower.
TEST(SharedRows, ARowSizedToItsTextGrowsInTheGridSharingIt)
{
    qwt::GridHost host;
    {
        /* the first grid of the process fills the engine's caches that live for the process */
        RF_INSTANCE* warm = qwt::CompileGrid(kRows);
        HWND window = rfCreateWindowEx(0, "qwrf90", "", WS_CHILD | WS_VISIBLE, 0, 0, 200, 150, host.window(),
                                       reinterpret_cast<HMENU>(9), nullptr, warm);
        if (window) {
            UpdateWindow(window);
            DestroyWindow(window);
        }
    }
    qwt::GridWindow owner(host, kRows, WS_CHILD | WS_VISIBLE, 200, 150, 7);
    qwt::GridWindow sharer(host, kRows, WS_CHILD | WS_VISIBLE, 200, 150, 8);
    ASSERT_EQ(rfShareDataWorker(owner.instance(), sharer.instance()), 0);
    RF_INSTANCE* s = sharer.instance();
    rfLayoutPages(s, nullptr);
    rfUpdateRowPositions(s);
    const int32_t one_line = rfLayoutLine(s, 0)->height;
    const int32_t second_y = rfLayoutLine(s, 1)->y;

    /* the column's font: 12 points on the screen */
    HDC dc = GetDC(nullptr);
    HFONT font = CreateFontA(-MulDiv(12, GetDeviceCaps(dc, LOGPIXELSY), 72), 0, 0, 0, FW_NORMAL, 0, 0, 0, DEFAULT_CHARSET, 0, 0, 0, 0, "Arial");
    HGDIOBJ old = SelectObject(dc, font);
    TEXTMETRICA tm{};
    GetTextMetricsA(dc, &tm);
    SelectObject(dc, old);
    DeleteObject(font);
    ReleaseDC(nullptr, dc);
    ASSERT_GT(one_line, 6) << "one line is higher than the band";

    EXPECT_EQ(rfSetItemStringWorker(owner.instance(), 1, 1, "a\r\nb\r\nc"), 0);
    EXPECT_EQ(rfLayoutLine(s, 0)->height, one_line + 2 * tm.tmHeight);
    EXPECT_EQ(rfLayoutLine(s, 1)->y, second_y + 2 * tm.tmHeight);
    EXPECT_EQ(rfSetItemStringWorker(owner.instance(), 1, 1, "z"), 0);
    EXPECT_EQ(rfLayoutLine(s, 0)->height, one_line) << "and shrinks again";
    rfShareDataOffWorker(s);
}

} // namespace
