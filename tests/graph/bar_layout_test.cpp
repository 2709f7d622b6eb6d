// The bars of column and bar graphs: rectangles worked by hand from the plot area, the value axis
// scale and the bar width, gap and overlap formulas.
#include <vector>

#include "tests/graph/graph_fixture.h"

namespace {

using qw::graph::BarElement;

struct Bar {
    long series, point, x, y, width, height, layer;
};

class ColumnLayout : public qw_test::GraphFixture {
protected:
    // Lays the graph out in the plot area with the given layout routine: its answer, and the bars.
    long layout(std::vector<Bar>* bars, long (*routine)(qw::graph::Pass&) = qw::graph::layoutColumns)
    {
        qw::graph::Pass p = pass(plot);
        const long r = routine(p);
        bars->clear();
        for (const auto& e : scene.elements())
            if (auto* b = dynamic_cast<const BarElement*>(e.get()))
                bars->push_back({b->series, b->point, b->x, b->y, b->width, b->height, b->layer});
        return r;
    }
    qw::graph::Box plot = {0, 0, 300, 200};
};

TEST_F(ColumnLayout, OneSeriesRisesFromTheBottom)
{
    ASSERT_EQ(BGR_CreateSeries(graph, "s", 0), 1);
    add(1, "a", 10);
    add(1, "b", 25);
    add(1, "c", 40);
    std::vector<Bar> bars;
    ASSERT_EQ(layout(&bars), 0);
    // axis 0 to 40; unit width 300 / (3 + 4) = 42.86 -> 42; gap (300 - 126) / 4 = 43.5; pitch 85.5
    const Bar expected[] = {
        {1, 1, 44, 150, 42, 50, 75010},
        {1, 2, 129, 75, 42, 125, 75007},
        {1, 3, 215, 0, 42, 200, 75004},
    };
    ASSERT_EQ(bars.size(), 3u);
    for (size_t i = 0; i < 3; ++i) {
        EXPECT_EQ(bars[i].point, expected[i].point);
        EXPECT_EQ(bars[i].x, expected[i].x) << i;
        EXPECT_EQ(bars[i].y, expected[i].y) << i;
        EXPECT_EQ(bars[i].width, expected[i].width) << i;
        EXPECT_EQ(bars[i].height, expected[i].height) << i;
        EXPECT_EQ(bars[i].layer, expected[i].layer) << i;
    }
}

TEST_F(ColumnLayout, TwoSeriesAcrossZeroWithANullPoint)
{
    ASSERT_EQ(BGR_CreateSeries(graph, "a", 0), 1);
    ASSERT_EQ(BGR_CreateSeries(graph, "b", 0), 2);
    add(1, "x", 60);
    add(1, "y", -20);
    add(2, "x", 30);
    add(2, "y", 5);
    BGR_SetItemNull(graph, 2, 2);
    plot = {10, 20, 300, 200};
    std::vector<Bar> bars;
    ASSERT_EQ(layout(&bars), 0);
    // axis -20 to 60 (zero at 20 + 150 = 170); unit 300 / (2 x 2 + 3) = 42.86 -> 42; group 84;
    // gap (300 - 168) / 3 = 44; pitch 128; series 2 first, shifted by one bar
    struct {
        long series, point, x, y, width, height;
    } expected[] = {
        {2, 1, 96, 95, 42, 75},    // 30: 220 - 125.5 -> 95
        {1, 1, 54, 20, 42, 150},   // 60: the top
        {1, 2, 182, 170, 42, 50},  // -20: down to the bottom
    };
    ASSERT_EQ(bars.size(), 3u) << "the null point leaves an empty place";
    for (size_t i = 0; i < 3; ++i) {
        EXPECT_EQ(bars[i].series, expected[i].series) << i;
        EXPECT_EQ(bars[i].point, expected[i].point) << i;
        EXPECT_EQ(bars[i].x, expected[i].x) << i;
        EXPECT_EQ(bars[i].y, expected[i].y) << i;
        EXPECT_EQ(bars[i].width, expected[i].width) << i;
        EXPECT_EQ(bars[i].height, expected[i].height) << i;
    }
}

TEST_F(ColumnLayout, NothingToLayOut)
{
    std::vector<Bar> bars;
    EXPECT_EQ(layout(&bars), -2);
    ASSERT_EQ(BGR_CreateSeries(graph, "s", 0), 1);
    EXPECT_EQ(layout(&bars), -1);
    EXPECT_TRUE(bars.empty());
}

}  // namespace
