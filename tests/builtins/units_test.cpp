// Pixels and the platform's logical units at the screen's resolution, rounded half away from zero.
#include "tests/builtins/builtin_call.h"

#include <windows.h>

#include <cstdlib>
#include <utility>
#include <vector>

#include "dlls/qwcore/wiring.h"
#include "windows/events/arguments.h"
#include "windows/windowlayer.h"

namespace qwt {
namespace {

class Units : public BuiltinTest {};

int screen_dpi_x()
{
    HDC dc = GetDC(nullptr);
    const int x = GetDeviceCaps(dc, LOGPIXELSX), y = GetDeviceCaps(dc, LOGPIXELSY);
    ReleaseDC(nullptr, dc);
    return x == y ? x : 0;
}

TEST_F(Units, ConversionsAt96PixelsPerInch)
{
    if (screen_dpi_x() != 96)
        GTEST_SKIP() << "the figures are for a screen of 96 pixels per inch";
    const struct {
        long value, kind, expected;
    } cases[] = {
        {100, 3, 22},   // 21.875 pixels
        {-100, 3, -22}, // rounded away from zero alike
        {22, 1, 101},   // 100.57 units
        {-22, 1, -101},
        {0, 1, 0},
        {9, 4, 2},      // 2.25 pixels
        {10, 4, 3},     // 2.5 pixels: half away from zero
        {-10, 4, -3},
        {3, 2, 12},     // 4 units a pixel down
        {-3, 2, -12},
        {100, 5, 0},    // no such kind
        {100, 0, 0},
    };
    for (const auto& c : cases)
        EXPECT_EQ(FN_ConvertUnits(c.value, c.kind), c.expected) << c.value << " kind " << c.kind;

    const OT_RETURN_VAL px = call(fnUnitsToPixels, {int_(100), int_(3)});
    EXPECT_EQ(px.node.type, OT_TYPE_INT);
    EXPECT_EQ(px.node.flags, 0x0500);
    EXPECT_EQ(static_cast<short>(px.node.data), 22);
    EXPECT_EQ(static_cast<short>(call(fnPixelsToUnits, {int_(22), int_(1)}).node.data), 101);
    EXPECT_EQ(static_cast<short>(call(fnPixelsToUnits, {int_(-22), long_(1)}).node.data), -101);
    const OT_RETURN_VAL null = call(fnPixelsToUnits, {null_of(OT_TYPE_INT), int_(1)});
    EXPECT_TRUE(is_null(null));
    EXPECT_EQ(null.node.data, 0u);
}

// Positions far from the screen's (negative ones, the largest a long holds, both sides of 2^18
// where the arithmetic changes width) keep their exact ratios: 32/7 units a pixel across, 4 down,
// 7/32 pixels a unit across and 1/4 down, rounded half away from zero.
TEST_F(Units, ConversionsAtTheEndsOfTheRange)
{
    if (screen_dpi_x() != 96)
        GTEST_SKIP() << "the figures are for a screen of 96 pixels per inch";
    const struct {
        long value, kind, expected;
    } cases[] = {
        {262143, 1, 1198368},  // 1198368.0
        {262142, 1, 1198363},  // 1198363.43
        {-262142, 1, -1198363},
        {-1, 1, -5},           // -4.57
        {262143, 2, 1048572},  // 1048572.0
        {-262143, 2, -1048572},
        {262144, 1, 1198373},  // 1198372.57
        {-262143, 1, -1198368},
        {-262144, 1, -1198373},
        {400000000, 1, 1828571429},  // 1828571428.57
        {-400000000, 1, -1828571429},
        {-500000000, 2, -2000000000},
        {536870911, 2, 2147483644},
        {262143, 3, 57344},          // 57343.78
        {-262144, 3, -57344},        // 57344.0
        {2147483647, 3, 469762048},  // 469762047.78
        {-2147483647 - 1, 3, -469762048},
        {262142, 4, 65536},  // 65535.5: half away from zero
        {-262142, 4, -65536},
        {2000000002, 4, 500000001},  // 500000000.5
        {-2000000002, 4, -500000001},
        {-2147483647 - 1, 4, -536870912},
    };
    for (const auto& c : cases)
        EXPECT_EQ(FN_ConvertUnits(c.value, c.kind), c.expected) << c.value << " kind " << c.kind;
}

// At 120 and 144 pixels per inch (the CTest entries builtins_units_dpi120 and _dpi144 run this in a
// prefix of their own with that LogPixels and set QW_EXPECT_DPI): the exact ratios worked out by
// hand, rounded half away from zero. Kinds: 1 units from pixels across, 2 down, 3 pixels from
// units across, 4 down.
TEST_F(Units, ConversionsAtOtherResolutions)
{
    struct Case {
        int dpi;
        long value, kind, expected;
    };
    const Case cases[] = {
        {120, 22, 1, 80},    // 22 * 3072 / 840 = 80.46
        {120, -22, 1, -80},
        {120, 7, 1, 26},     // 25.6
        {120, 3, 2, 10},     // 3 * 384 / 120 = 9.6
        {120, -3, 2, -10},
        {120, 5, 2, 16},     // 16.0
        {120, 100, 3, 27},   // 100 * 840 / 3072 = 27.34
        {120, 64, 3, 18},    // 17.5: half away from zero
        {120, -64, 3, -18},
        {120, 16, 4, 5},     // 16 * 120 / 384 = 5.0
        {120, 8, 4, 3},      // 2.5
        {120, -8, 4, -3},
        {120, 10, 4, 3},     // 3.125
        {144, 22, 1, 67},    // 22 * 3072 / 1008 = 67.05
        {144, 21, 1, 64},    // 64.0
        {144, 3, 2, 8},      // 3 * 384 / 144 = 8.0
        {144, 5, 2, 13},     // 13.33
        {144, -5, 2, -13},
        {144, 100, 3, 33},   // 100 * 1008 / 3072 = 32.81
        {144, 32, 3, 11},    // 10.5
        {144, -32, 3, -11},
        {144, 8, 4, 3},      // 8 * 144 / 384 = 3.0
        {144, 4, 4, 2},      // 1.5
        {144, -4, 4, -2},
        {144, 10, 4, 4},     // 3.75
    };
    const char* expected_dpi = getenv("QW_EXPECT_DPI");
    const int dpi = screen_dpi_x();
    if (!expected_dpi)
        GTEST_SKIP() << "run at 120 and 144 pixels per inch by their own CTest entries";
    ASSERT_EQ(atoi(expected_dpi), dpi) << "the prefix's LogPixels did not reach the screen";
    int checked = 0;
    for (const Case& c : cases) {
        if (c.dpi != dpi)
            continue;
        ++checked;
        EXPECT_EQ(FN_ConvertUnits(c.value, c.kind), c.expected) << c.value << " kind " << c.kind;
        // The built-ins answer the same (their int results).
        const Builtin builtin = c.kind <= 2 ? fnPixelsToUnits : fnUnitsToPixels;
        EXPECT_EQ(static_cast<short>(
                      call(builtin, {int_(static_cast<short>(c.value)), int_(static_cast<short>(c.kind))}).node.data),
                  c.expected)
            << c.value << " kind " << c.kind;
    }
    EXPECT_GT(checked, 0);
    // The largest positions of the 32-bit road, from pixels.
    const Case ends[] = {
        {120, 262143, 1, 958694},  // 262143 * 3072 / 840 = 958694.4
        {120, -262143, 1, -958694},
        {120, 262143, 2, 838858},  // 262143 * 384 / 120 = 838857.6
        {120, -262143, 2, -838858},
        {144, 262143, 1, 798912},  // 262143 * 3072 / 1008 = 798912.0
        {144, 262141, 1, 798906},  // 798905.90
        {144, -262141, 1, -798906},
        {144, 262143, 2, 699048},  // 262143 * 384 / 144 = 699048.0
        {144, -262142, 2, -699045},  // -699045.33
    };
    for (const Case& c : ends) {
        if (c.dpi != dpi)
            continue;
        EXPECT_EQ(FN_ConvertUnits(c.value, c.kind), c.expected) << c.value << " kind " << c.kind;
    }
}

// From pixels, every position of the 32-bit road (below 2^18 in magnitude) at the screen's
// resolution, against the exact ratio rounded half away from zero in 64-bit arithmetic: 2 * 3072 *
// |a| + 7 * x over 14 * x across, 2 * 384 * |a| + y over 2 * y down.
TEST_F(Units, ConversionsFromPixelsAreExactAtEveryPositionBelow2To18)
{
    HDC dc = GetDC(nullptr);
    const long long x = GetDeviceCaps(dc, LOGPIXELSX), y = GetDeviceCaps(dc, LOGPIXELSY);
    ReleaseDC(nullptr, dc);
    ASSERT_GT(x, 0);
    ASSERT_GT(y, 0);
    long wrong = 0;
    for (long a = -(1L << 18) + 1; a < (1L << 18) && wrong < 5; ++a) {
        const long long m = a < 0 ? -static_cast<long long>(a) : a;
        const long long across = (2 * 3072 * m + 7 * x) / (14 * x), down = (2 * 384 * m + y) / (2 * y);
        const long want_across = static_cast<long>(a < 0 ? -across : across);
        const long want_down = static_cast<long>(a < 0 ? -down : down);
        if (FN_ConvertUnits(a, 1) != want_across || FN_ConvertUnits(a, 2) != want_down) {
            ++wrong;
            ADD_FAILURE() << a << " pixels: " << FN_ConvertUnits(a, 1) << " / " << FN_ConvertUnits(a, 2) << " units, not "
                          << want_across << " / " << want_down;
        }
    }
}

TEST_F(Units, WindowLayerConvertsThroughTheWiredRow)
{
    const FN_LAYER_HOOKS saved = fn_exchange_layer_hooks({});
    qw::qwcore::install_wiring();
    const auto convert = fn_layer_hooks().convert_units;
    fn_exchange_layer_hooks(saved);
    ASSERT_NE(convert, nullptr);
    for (long kind = 1; kind <= 5; ++kind)
        EXPECT_EQ(convert(-345, kind), FN_ConvertUnits(-345, kind)) << kind;
}

// A message's position through the wired position row: both coordinates as the units row answers
// each (every x of 16 bits, with y its complement), hand-computed ones at 96 pixels per inch; with
// another conversion in the units row, that one called for x, then for y.
std::vector<std::pair<long, long>> g_stand_in_calls;

TEST_F(Units, APositionConvertsAsTheUnitsRowAnswersEachCoordinate)
{
    const FN_LAYER_HOOKS saved = fn_exchange_layer_hooks({});
    qw::qwcore::install_wiring();
    const FN_LAYER_HOOKS wired = fn_layer_hooks();
    fn_exchange_layer_hooks(saved);
    // The shipped units row has a scale at the resolutions tested, which the layer applies itself.
    ASSERT_NE(wired.position_scale, nullptr);
    ASSERT_NE(wired.position_scale(wired.convert_units), nullptr);
    const auto position = [](long x, long y) { return static_cast<unsigned long>(MAKELONG(x, y)); };
    long wrong = 0;
    for (long x = -32768; x <= 32767; ++x) {
        const long y = ~x;
        long units[2] = {};
        qw::windows::position_units(wired, position(x, y), units);
        if ((units[0] != FN_ConvertUnits(x, 1) || units[1] != FN_ConvertUnits(y, 2)) && ++wrong <= 5)
            ADD_FAILURE() << x << ", " << y << " pixels: " << units[0] << ", " << units[1] << " units";
    }
    EXPECT_EQ(wrong, 0);
    if (screen_dpi_x() == 96) {
        const struct {
            long x, y, across, down;
        } cases[] = {{22, 3, 101, 12}, {-22, -3, -101, -12}, {0, 0, 0, 0}, {-32768, 32767, -149797, 131068}};
        for (const auto& c : cases) {
            long units[2] = {};
            qw::windows::position_units(wired, position(c.x, c.y), units);
            EXPECT_EQ(units[0], c.across) << c.x;
            EXPECT_EQ(units[1], c.down) << c.y;
        }
    }
    const auto stand_in = [](long value, long kind) -> long {
        g_stand_in_calls.push_back({value, kind});
        return kind == 1 ? value * 2 : value * 3;
    };
    EXPECT_EQ(wired.position_scale(stand_in), nullptr);
    FN_LAYER_HOOKS standing_in = wired;
    standing_in.convert_units = stand_in;
    g_stand_in_calls.clear();
    long units[2] = {};
    qw::windows::position_units(standing_in, position(-4, 7), units);
    EXPECT_EQ(units[0], -8);
    EXPECT_EQ(units[1], 21);
    EXPECT_EQ(g_stand_in_calls, (std::vector<std::pair<long, long>>{{-4, 1}, {7, 2}}));
}

}  // namespace
}  // namespace qwt
