// The grid's numbers through the shipped engine: computed fields of a grid window read with
// rfGetItemDouble. Arithmetic is that of IEEE doubles, every intermediate result rounded to a
// double.
#include <windows.h>

#include <gtest/gtest.h>

#include <string>

#include "grid/data/data.h"
#include "grid/model/model.h"
#include "grid/view/view.h"

namespace {

class ShippedNumbers : public ::testing::Test {
protected:
    void SetUp() override
    {
        WNDCLASSA wc{};
        wc.lpfnWndProc = DefWindowProcA;
        wc.hInstance = GetModuleHandleA(nullptr);
        wc.lpszClassName = "qw_numbers_host";
        RegisterClassA(&wc);
        host_ = CreateWindowA(wc.lpszClassName, "", WS_OVERLAPPEDWINDOW, 0, 0, 400, 300, nullptr, nullptr,
                              wc.hInstance, nullptr);
        ASSERT_NE(host_, nullptr);
    }
    void TearDown() override { DestroyWindow(host_); }
    /* A grid of one row and the computed field v. */
    HWND Grid(const char* expression)
    {
        const std::string syntax = std::string("release 9;\nrowframe(units=1)\ndetail(height=20)\n"
                                               "table(column=(type=number name=x))\n"
                                               "compute(band=detail name=v expression=\"") +
                                   expression + "\" x=\"0\" y=\"0\" width=\"60\" height=\"16\")\ndata(1)\n";
        char error[RF_COMPILE_ERROR_SIZE] = {};
        RF_INSTANCE* grid = rfCompile(syntax.c_str(), error, nullptr, 0);
        EXPECT_NE(grid, nullptr) << error << " " << expression;
        if (!grid)
            return nullptr;
        HWND w = rfCreateWindowEx(0, "qwrf90", "", WS_CHILD, 0, 0, 300, 200, host_, reinterpret_cast<HMENU>(7),
                                  nullptr, grid);
        if (!w)
            rfFree(grid);
        return w;
    }
    HWND host_ = nullptr;
};

TEST_F(ShippedNumbers, IntermediateResultsAreRoundedToDoubles)
{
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
        HWND w = Grid(c.expression);
        ASSERT_NE(w, nullptr);
        double v = 0;
        EXPECT_EQ(rfGetItemDouble(w, 1, static_cast<short>(rfGetColumnNumber(w, "v")), &v, 0, 0), 0);
        EXPECT_EQ(v, c.expected) << "with a 64-bit mantissa " << c.x87;
        DestroyWindow(w);
    }
}

} // namespace
