// The grid's numbers through the shipped engine: computed fields of a grid window read with
// rfGetItemDouble. Arithmetic is that of IEEE doubles, every intermediate result rounded to a
// double.
#include <windows.h>

#include <gtest/gtest.h>

#include <string>

#include "tests/grid_eval/shipped/one_row.h"

namespace {

TEST(ShippedNumbers, IntermediateResultsAreRoundedToDoubles)
{
    shipped::Host host;
    /* Found by trying: these came out otherwise when the intermediates kept the x87 unit's 64-bit
     * mantissa. The values are Python's (its floats are IEEE doubles) for the same formulas:
     * TRUNCATE(x, 2) is floor(x * 100 + 5e-15) / 100. */
    const struct {
        const char* expression;
        double expected;
        double x87;
    } kCases[] = {
        /* 870.39 / 3 is 290.12999999999999545...; times 100 the double is 29013 */
        {"truncate(870.39 / 3, 2)", 290.13, 290.12},
        {"truncate(19.95 / 3, 2)", 6.65, 6.64},
        {"truncate(139.59 / 9, 2)", 15.51, 15.5},
        {"truncate(368.90 / 7, 2)", 52.7, 52.69},
        {"truncate(9.60 * 0.3, 2)", 2.88, 2.87},
        {"truncate(37 * 0.3, 2)", 11.1, 11.09},
        {"truncate(9.60 * 1.15, 2)", 11.04, 11.03},
        /* the square root rounded to a double before it is squared */
        {"sqrt(2) * sqrt(2)", 2 + 0x1p-51, 2},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.expression);
        HWND w = shipped::GridWindow(host.window, shipped::OneRow(c.expression), 300, 100);
        ASSERT_NE(w, nullptr);
        double v = 0;
        EXPECT_EQ(rfGetItemDouble(w, 1, shipped::FieldV(w), &v, 0, 0), 0);
        EXPECT_EQ(v, c.expected) << "with a 64-bit mantissa " << c.x87;
        DestroyWindow(w);
    }
}

} // namespace
