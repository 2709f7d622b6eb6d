// Pixels and the platform's logical units at the screen's resolution, rounded half away from zero.
#include "tests/builtins/builtin_call.h"

#include <windows.h>

#include "dlls/qwcore/wiring.h"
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

}  // namespace
}  // namespace qwt
