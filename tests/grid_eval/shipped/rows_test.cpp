// What an expression reads of its row through the shipped engine: ROWHEIGHT() in an object of an
// autosized detail band while the layout measures the row, and a computed field whose value is
// null as the item entries read it.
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

TEST(ShippedRows, AComputedNumberThatIsNullReadsAsNull)
{
    shipped::Host host;
    HWND w = shipped::GridWindow(host.window,
                                 "release 9;\nrowframe(units=1)\ndetail(height=20)\n"
                                 "table(column=(type=long name=n) column=(type=number name=x))\n"
                                 "compute(band=detail name=whole expression=\"n\" x=\"0\" y=\"0\" width=\"6\" height=\"6\")\n"
                                 "compute(band=detail name=real expression=\"x * 2\" x=\"0\" y=\"0\" width=\"6\" height=\"6\")\n"
                                 "data(null null 4 2.5)\n",
                                 300, 100);
    ASSERT_NE(w, nullptr);
    for (const char* field : {"whole", "real"}) {
        SCOPED_TRACE(field);
        const auto column = static_cast<short>(rfGetColumnNumber(w, field));
        double v = -1;
        EXPECT_EQ(rfGetItemDouble(w, 1, column, &v, 0, 0), RF_E_NULL);
        EXPECT_EQ(v, -1) << "a null writes nothing";
        PSH_DEC d{};
        EXPECT_EQ(rfGetItemDecimal(w, 1, column, &d, 0, 0), RF_E_NULL);
        EXPECT_EQ(shipped::Describe(w, std::string("evaluate('if(isnull(") + field + "), 1, 0)', 1)"), "1");
        EXPECT_EQ(rfGetItemDouble(w, 2, column, &v, 0, 0), 0);
        EXPECT_EQ(v, *field == 'w' ? 4 : 5);
    }
    DestroyWindow(w);
}

} // namespace
