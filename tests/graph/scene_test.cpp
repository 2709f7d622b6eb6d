// The drawing scene: shapes painted in layer order into a DIB canvas and read back by pixel, the
// hit tests of every shape kind, the outline area's sign, and the pens and brushes shared per graph.
#include <gtest/gtest.h>

#include "graph/elements.h"
#include "tests/support/dib_canvas.h"

namespace {

using namespace qw::graph;

constexpr COLORREF kRed = RGB(255, 0, 0), kBlue = RGB(0, 0, 255), kWhite = RGB(255, 255, 255);

Style solid(COLORREF fore, COLORREF back = 0)
{
    Style s;
    s.fore = fore;
    s.back = back;
    s.shade = fore;
    return s;
}

class SceneTest : public ::testing::Test {
protected:
    void SetUp() override { scene.ref = scene.dc = canvas.dc(); }
    Element* box(long layer, RECT r, const Style& style)
    {
        auto e = std::make_unique<BoxElement>(kObjSeries, 1, 0, layer, r);
        e->ownStyle(style);
        return scene.add(std::move(e));
    }
    qw_test::Canvas canvas{100, 100};
    Scene scene;
};

TEST_F(SceneTest, LargerLayersArePaintedFirstAndHitLast)
{
    // the blue box has the smaller layer: painted over the red one, and found first where they meet
    Element* red = box(20, {10, 10, 40, 40}, solid(kRed));
    Element* blue = box(10, {30, 30, 40, 40}, solid(kBlue));
    Element* last = box(kNoLayer, {80, 80, 10, 10}, solid(kRed));
    scene.buildOrder();
    ASSERT_EQ(scene.order().size(), 3u);
    EXPECT_EQ(scene.order()[0]->owner, red);
    EXPECT_EQ(scene.order()[2]->owner, last);
    scene.paint();
    EXPECT_EQ(canvas.at(20, 20), kRed);
    EXPECT_EQ(canvas.at(40, 40), kBlue);
    EXPECT_EQ(canvas.at(60, 60), kBlue);
    EXPECT_EQ(canvas.at(5, 5), qw_test::kSentinel);
    EXPECT_EQ(scene.hitTest(40, 40), blue);
    EXPECT_EQ(scene.hitTest(15, 15), red);
    EXPECT_EQ(scene.hitTest(85, 85), last);
    EXPECT_EQ(scene.hitTest(75, 5), nullptr);
}

TEST_F(SceneTest, AHiddenShapeIsNotPaintedButStillHit)
{
    auto e = std::make_unique<BoxElement>(kObjItem, 2, 3, 1, RECT{10, 10, 20, 20});
    e->hidden = true;
    e->ownStyle(solid(kRed));
    Element* hidden = scene.add(std::move(e));
    scene.buildOrder();
    scene.paint();
    EXPECT_EQ(canvas.at(20, 20), qw_test::kSentinel);
    EXPECT_EQ(scene.hitTest(20, 20), hidden);
}

TEST_F(SceneTest, TheSegmentTestHasATwoUnitTolerance)
{
    // a horizontal line from (10, 50) to (60, 50), a vertical one from (80, 10) to (80, 40)
    struct {
        long x, y;
        bool horizontal, vertical;
    } cases[] = {
        {30, 48, true, false}, {30, 47, false, false}, {30, 52, true, false},
        {62, 50, true, false}, {63, 50, false, false}, {8, 50, true, false},
        {82, 8, false, true},  {78, 42, false, true},  {83, 20, false, false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(hitSegment(c.x, c.y, 10, 50, 60, 50), c.horizontal) << c.x << "," << c.y;
        EXPECT_EQ(hitSegment(c.x, c.y, 80, 10, 80, 40), c.vertical) << c.x << "," << c.y;
    }
}

TEST_F(SceneTest, AnOpenPolylineIsHitOnlyInsideItsClosedOutline)
{
    // a V from (10, 10) down to (50, 90) and up to (90, 10): points near a segment but outside the
    // triangle that closing it forms are not hit
    PolylineShape v(nullptr, 0, nullptr, false, 0, {{10, 10}, {50, 90}, {90, 10}}, 0);
    v.computeExtent(scene);
    EXPECT_TRUE(v.hitTest(31, 50));   // 2 units above the first segment, inside
    EXPECT_FALSE(v.hitTest(29, 50));  // 2 units below it, outside
    EXPECT_FALSE(v.hitTest(50, 30));  // inside, far from every segment
}

TEST_F(SceneTest, TheOutlineAreaTellsTheWindingAndTheBoxTheExtent)
{
    PolygonShape clockwise(nullptr, 0, nullptr, false, 0, {{0, 0}, {10, 0}, {10, 20}, {0, 20}, {0, 0}});
    PolygonShape anticlockwise(nullptr, 0, nullptr, false, 0, {{0, 0}, {0, 20}, {10, 20}, {10, 0}, {0, 0}});
    clockwise.computeExtent(scene);
    anticlockwise.computeExtent(scene);
    // S = sum of (y[i] + y[i+1]) (x[i+1] - x[i]) = 0 + 0 + (40)(-10) + 0 = -400: c = -200
    EXPECT_EQ(clockwise.extent.c, -200);
    EXPECT_EQ(anticlockwise.extent.c, 200);
    EXPECT_EQ(clockwise.extent.min_x, 0);
    EXPECT_EQ(clockwise.extent.max_y, 20);
    EXPECT_DOUBLE_EQ(clockwise.extent.inverse_normal, 1.0 / 200);
}

TEST_F(SceneTest, BarsOfOneColourShareOneBrush)
{
    Style s = solid(kRed);
    for (long i = 0; i < 10; ++i)
        scene.add(std::make_unique<BarElement>(1, i + 1, i, i * 10, 10, 8, 50, 0, false, true))->style = &s;
    scene.buildOrder();
    scene.paint();
    EXPECT_EQ(scene.cache.brushCount(), 1u);
    EXPECT_EQ(scene.cache.penCount(), 1u);
    EXPECT_EQ(canvas.at(94, 30), kRed);
    GdiObject* brush = scene.cache.brush(kRed, 0);
    EXPECT_EQ(brush->count, 2);
    EXPECT_EQ(scene.cache.release(brush), 1);
    EXPECT_EQ(scene.cache.brushCount(), 1u);
}

TEST_F(SceneTest, AHatchFillsItsGapsWithTheSelectedColour)
{
    // pattern 5 (cross): background-coloured hatch lines, gaps in the foreground (selector 0) or
    // the shade colour (selector 2)
    Style s = solid(kRed, kWhite);
    s.fill = 5;
    s.shade = kBlue;
    auto front = std::make_unique<BoxElement>(kObjItem, 1, 1, 1, RECT{0, 0, 40, 40});
    front->ownStyle(s);
    auto shade = std::make_unique<BoxElement>(kObjItem, 1, 2, 1, RECT{50, 0, 40, 40});
    shade->ownStyle(s);
    shade->selector = 2;
    scene.add(std::move(front));
    scene.add(std::move(shade));
    scene.buildOrder();
    scene.paint();
    int red = 0, white = 0, blue = 0;
    for (int y = 2; y < 38; ++y)
        for (int x = 2; x < 38; ++x) {
            red += canvas.at(x, y) == kRed;
            white += canvas.at(x, y) == kWhite;
            blue += canvas.at(x + 50, y) == kBlue;
        }
    EXPECT_GT(red, 500);
    EXPECT_GT(white, 50);
    EXPECT_GT(blue, 500);
}

TEST_F(SceneTest, ColumnsWith3DObjectsGetATopAndASideFace)
{
    // base 20: d = trunc(sqrt(400 x 0.5)) / 2 = 14 / 2 = 7
    BarElement bar(1, 1, 100, 10, 30, 20, 40, 0, true, true);
    bar.build(scene);
    ASSERT_EQ(bar.shapes.size(), 3u);
    const auto* top = static_cast<PolygonShape*>(bar.shapes[1].get());
    const auto* side = static_cast<PolygonShape*>(bar.shapes[2].get());
    EXPECT_EQ(top->points[2].x, 37);
    EXPECT_EQ(top->points[2].y, 23);
    EXPECT_EQ(top->layer, 102);
    EXPECT_EQ(side->layer, 101);
    EXPECT_EQ(side->selector, 2);
    EXPECT_EQ(side->points[2].y, 63);
}

}  // namespace
