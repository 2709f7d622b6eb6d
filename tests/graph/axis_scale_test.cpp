// Numeric axis scaling against hand-worked bounds, steps and division counts, the mapping of
// values to coordinates, and the widths of bars along the category axis.
#include <gtest/gtest.h>

#include "graph/axis_scale.h"

namespace {

using qw::graph::AxisScale;

// The type and the data's low, high and round_to go in; minimum, maximum, major and divisions are
// what scaleAxis must leave in the axis. For decades the bounds are plain values but the step
// counts powers of ten, so 1 to 10000 by 1 makes 4 divisions.
struct ScaleCase {
    const char* what;
    long type;
    double low, high, round_to;
    double minimum, maximum, major;
    int divisions;
};

TEST(AxisScale, AutomaticBoundsStepsAndDivisions)
{
    // In the linear rows the divisions equal (maximum - minimum) / major, as in 900 / 300 = 3, and
    // zero stays within the bounds even when the data lie wholly on one side of it.
    const ScaleCase cases[] = {
        {"no data", 0, 0, 0, 0, 0, 10, 5, 2},
        {"no data, decades", 1, 0, 0, 0, 1, 10, 0.25, 4},
        {"3 to 37", 0, 3, 37, 0, 0, 40, 10, 4},
        {"0 to 820", 0, 0, 820, 0, 0, 900, 300, 3},
        {"0 to 0.45", 0, 0, 0.45, 0, 0, 1, 0.25, 4},
        {"-15 to 85", 0, -15, 85, 0, -50, 100, 50, 3},
        {"-20 to 60", 0, -20, 60, 0, -20, 60, 20, 4},
        {"2 to 5000, decades", 1, 2, 5000, 0, 1, 10000, 1, 4},
        {"round to 25", 0, 0, 60, 25, 0, 75, 25, 3},
        {"all negative", 0, -37, -3, 0, -40, 0, 10, 4},
    };
    for (const ScaleCase& c : cases) {
        // Each case needs a fresh axis, since scaleAxis writes its results into the one it is
        // given.
        AxisScale a;
        a.scale_type = c.type;
        a.round_to = c.round_to;
        qw::graph::scaleAxis(&a, c.low, c.high);
        EXPECT_NEAR(a.minimum, c.minimum, 1e-9) << c.what;
        EXPECT_NEAR(a.maximum, c.maximum, 1e-9) << c.what;
        EXPECT_NEAR(a.major_step, c.major, 1e-9) << c.what;
        EXPECT_EQ(a.divisions, c.divisions) << c.what;
    }
}

TEST(AxisScale, ManualScaleKeepsTheUsersBounds)
{
    AxisScale a;
    a.automatic = false;
    a.minimum = 10;
    a.maximum = 30;
    a.minor_divisions = 4;
    qw::graph::scaleAxis(&a, 0, 1000);  // the data do not matter
    EXPECT_EQ(a.minimum, 10);
    EXPECT_EQ(a.maximum, 30);
    EXPECT_EQ(a.divisions, 4);  // range 20, step 5: n = 4
    EXPECT_NEAR(a.major_step, 5, 1e-9);
    EXPECT_NEAR(a.minor_step, 1.25, 1e-9);
    // The axis keeps its bounds of 10 and 30 from the first call; only the division count is now
    // fixed.
    a.major_divisions = 3;
    qw::graph::scaleAxis(&a, 0, 0);
    // The tolerance is tighter than the rounding: an unrounded 20 / 3 differs by about 3e-8 and
    // would fail.
    EXPECT_NEAR(a.major_step, 6.6666667, 1e-9);  // 20 / 3 to 7 places
}

TEST(AxisScale, ValuesToCoordinates)
{
    AxisScale a;
    a.minimum = 0;
    a.maximum = 40;
    // a column axis runs upward: from the bottom (200) to the top (0)
    EXPECT_EQ(qw::graph::valueToPos(a, 200, 0, 0), 200);
    // 10 is a quarter of the range, so 50 of the 200 pixels up from the bottom.
    EXPECT_EQ(qw::graph::valueToPos(a, 200, 0, 10), 150);
    EXPECT_EQ(qw::graph::valueToPos(a, 200, 0, 25), 75);
    EXPECT_EQ(qw::graph::valueToPos(a, 200, 0, 50), 0) << "clamped to the maximum";
    EXPECT_EQ(qw::graph::valueToPos(a, 0, 30, 1), 1);  // 0.75 rounds up
    EXPECT_DOUBLE_EQ(qw::graph::valueToPosF(a, 0, 30, 1), 0.75);

    AxisScale log;
    log.scale_type = qw::graph::kScaleLog10;
    log.minimum = 1;
    log.maximum = 10000;
    // 100 is two of the four decades, hence half of 400.
    EXPECT_EQ(qw::graph::valueToPos(log, 0, 400, 100), 200);
    EXPECT_EQ(qw::graph::valueToPos(log, 0, 400, -5), 0) << "at the position of 1";
    log.minimum = 10;
    EXPECT_EQ(qw::graph::valueToPos(log, 0, 300, 0), 0) << "1 outside the range: the axis start";
    AxisScale flat;
    // An empty range has no span to divide by; the value falls on the start coordinate.
    flat.minimum = flat.maximum = 5;
    EXPECT_EQ(qw::graph::valueToPos(flat, 7, 70, 5), 7);
}

TEST(AxisScale, BarWidths)
{
    qw::graph::BarLayout b;
    b.length = 600;
    b.slots = 10;
    b.gap = 0.5;
    b.objects_3d = true;
    // Ten bars and eleven gaps of half a bar share the length: 15.5 units.
    EXPECT_DOUBLE_EQ(qw::graph::barUnitWidth(b), 600 / (11 * 0.5 + 10));  // 38.709...
    EXPECT_DOUBLE_EQ(qw::graph::barGroupWidth(b), 38);
    // The gap is worked from the whole-pixel width, so the pixels lost in cutting 38.7 to 38 go
    // back into the gaps.
    EXPECT_DOUBLE_EQ(qw::graph::barGap(b), (600 - 380) / 11.0);  // 20
    EXPECT_DOUBLE_EQ(qw::graph::barPitch(b), 58);

    // two clustered series, half overlapping, 4 categories on 300 pixels, gap 1
    qw::graph::BarLayout c;
    c.length = 300;
    c.slots = 4;
    c.series = 2;
    c.overlap = 0.5;
    // Two half-overlapping bars cover 1.5 units; four groups and five gaps make 11.
    EXPECT_DOUBLE_EQ(qw::graph::barUnitWidth(c), 300 / (1.5 * 4 + 5));  // 27.27...
    EXPECT_DOUBLE_EQ(qw::graph::barGroupWidth(c), 14 + 27);            // ceil(0.5 x 27) + 27
    EXPECT_DOUBLE_EQ(qw::graph::barGap(c), (300 - 41 * 4) / 5.0);
    // Without slots there is no width to work out, and -1 reports it.
    c.slots = 0;
    EXPECT_DOUBLE_EQ(qw::graph::barUnitWidth(c), -1.0);
}

}  // namespace
