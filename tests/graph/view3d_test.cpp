// The 3D view and the boxes of 3D columns: projected points worked by hand from the matrices, the
// faces a box shows from a view, and the rows and boxes of the layout.
#include "graph/projection.h"
#include "graph/scene.h"
#include "tests/graph/graph_fixture.h"

namespace {

using namespace qw::graph;

ViewSettings front()
{
    ViewSettings v;
    v.width = 300;
    v.height = 200;
    v.depth = 100;
    v.cx = 150;
    v.cy = 100;
    v.perspective = 1;
    return v;
}

TEST(GraphView, AFrontViewScalesTowardTheCentreAndDeeperPointsShrinkMore)
{
    Projection view;
    view.setup(front());
    EXPECT_DOUBLE_EQ(view.scale(), 0.8);
    // q = 1 + (1 - 0.8) x 0.04 / 2 = 1.004: x 150 + 80 / 1.004 = 229.7, y 100 - 40 / 1.004 = 60.2
    Point3 p = view.project({250, 50, 0});
    EXPECT_EQ(std::make_tuple(p.x, p.y, p.z), std::make_tuple(230L, 60L, -39L));
    // at depth 100: z' = 40, q = 1 + 90 x 0.04 / 100 = 1.036: 150 + 77.2, 100 - 38.6
    p = view.project({250, 50, 100});
    EXPECT_EQ(std::make_tuple(p.x, p.y, p.z), std::make_tuple(227L, 61L, 40L));
    // the centre of the front stays where it is
    p = view.project({150, 100, 50});
    EXPECT_EQ(std::make_tuple(p.x, p.y), std::make_tuple(150L, 100L));
}

// A turned label of a 3D graph keeps to its outline where its anchor is projected to: the
// front view takes (250, 50, 0) to (230, 60), so the outline around the anchor moves by
// (-20, +10) with it.
TEST(GraphView, ATurnedLabelsOutlineMovesWithItsProjectedAnchor)
{
    Projection view;
    view.setup(front());
    TextShape label(nullptr, false, -1, 250, 50, RECT{0, 0, -1, -1}, "x", TextAttrs{}, 0, 0);
    label.model = true;
    label.anchor = {250, 50, 0};
    label.model_clip = {{240, 40}, {260, 40}, {260, 70}, {240, 70}, {240, 40}};
    label.project(view);
    EXPECT_EQ(std::make_pair(label.x, label.y), std::make_pair(230L, 60L));
    ASSERT_EQ(label.clip.size(), 5u);
    EXPECT_EQ(std::make_pair(label.clip[0].x, label.clip[0].y), std::make_pair(220L, 50L));
    EXPECT_EQ(std::make_pair(label.clip[2].x, label.clip[2].y), std::make_pair(240L, 80L));
}

TEST(GraphView, ATurnedBoxThatDoesNotFitShrinksTheScale)
{
    ViewSettings v = front();
    v.depth = 400;  // D2 800: turned by 30 degrees the box reaches 300 cos 30 + 800 sin 30 = 659.8
    v.rotation = 30;
    Projection view;
    view.setup(v);
    EXPECT_NEAR(view.scale(), 300 / 659.8076211 * 1.3, 1e-6);
    v.fit = false;
    view.setup(v);
    EXPECT_DOUBLE_EQ(view.scale(), 0.8) << "pies keep their scale";
}

class Boxes3D : public qw_test::GraphFixture {
protected:
    // the faces of the box that are painted, by their layer offset from the box's layer
    std::vector<long> shownFaces(long left, long bottom)
    {
        ViewSettings v = front();
        v.perspective = 10;
        scene.clear();
        scene.projection.setup(v);
        scene.add(std::make_unique<BoxElement3D>(1, 1, 1000, left, bottom, 20, 60, 40, 40));
        scene.buildOrder();
        std::vector<long> out;
        for (const Shape* s : scene.order())
            out.push_back(s->layer - 1000);
        return out;
    }
};

TEST_F(Boxes3D, ABoxShowsTheFacesTurnedToTheViewerBackToFront)
{
    // seen from the centre of the front (150, 100); offsets 0 front, 1 top, 2 right, 3 left, 4 bottom
    EXPECT_EQ(shownFaces(20, 60), (std::vector<long>{4, 2, 0})) << "up and left: its bottom and right side";
    EXPECT_EQ(shownFaces(220, 180), (std::vector<long>{3, 1, 0})) << "down and right: its left side and top";
    EXPECT_EQ(shownFaces(120, 180), (std::vector<long>{1, 0})) << "below the centre: its top";
}

TEST_F(Boxes3D, ColumnsStandInDepthRowsTheLastSeriesAtTheBack)
{
    BGR_SetGraphType(graph, 7);
    BGR_CreateSeries(graph, "a", 0);
    BGR_CreateSeries(graph, "b", 0);
    add(1, "x", 10);
    add(1, "y", 20);
    add(2, "x", 30);
    add(2, "y", 40);
    // D = 298: row depth 298 / 5 = 59.6, row step 119, first row at trunc(298 - 1 - 60.1 - 59.6) = 177;
    // unit 300 / 5 = 60, gap 60, pitch 120
    auto layout = [&] {
        scene.clear();
        Pass p = pass({0, 0, 300, 200});
        EXPECT_EQ(layoutColumns3D(p), 0);
        std::vector<std::tuple<long, long, long, long, long, long>> out;
        for (const BoxElement3D* b : elements<BoxElement3D>())
            out.emplace_back(b->series, b->point, b->x, b->z, b->height, b->layer);
        return out;
    };
    using Boxes = std::vector<std::tuple<long, long, long, long, long, long>>;
    EXPECT_EQ(layout(), (Boxes{{2, 1, 60, 177, 150, 75000},
                               {2, 2, 180, 177, 200, 74994},
                               {1, 1, 60, 58, 50, 74988},
                               {1, 2, 180, 58, 100, 74982}}));
    const auto boxes = elements<BoxElement3D>();
    EXPECT_EQ(std::make_tuple(boxes[0]->y, boxes[0]->width, boxes[0]->depth), std::make_tuple(200L, 60L, 59L));
    BGR_SetRotation(graph, 10);  // the far side first: the same places, the other order
    EXPECT_EQ(layout(), (Boxes{{2, 2, 180, 177, 200, 75000},
                               {2, 1, 60, 177, 150, 74994},
                               {1, 2, 180, 58, 100, 74988},
                               {1, 1, 60, 58, 50, 74982}}));
}

TEST_F(Boxes3D, A3DColumnGraphIsDrawnAndHit)
{
    BGR_SetGraphType(graph, 7);
    BGR_SetElevation(graph, 20);
    BGR_SetRotation(graph, -20);
    BGR_SetPerspective(graph, 2);
    BGR_CreateSeries(graph, "a", 0);
    add(1, "x", 40);
    qw_test::Canvas canvas(300, 200);
    ASSERT_EQ(BGR_ShowGraphDirect(graph, canvas.dc(), canvas.dc(), 0, 0, 300, 200), 0);
    // the box's front face is hit at its projected centre, and painted in the series colour there
    const Scene* s = graphScene(graph);
    const FaceShape* face = nullptr;
    for (const Shape* shape : s->order())
        if (shape->kind() == kShapeFace && shape->layer == 75000)
            face = static_cast<const FaceShape*>(shape);
    ASSERT_NE(face, nullptr);
    const long x = (face->extent.min_x + face->extent.max_x) / 2,
               y = (face->extent.min_y + face->extent.max_y) / 2;
    EXPECT_EQ(canvas.at(x, y), RGB(255, 0, 0));
    long type = -1, series = -1, point = -1;
    BGR_GetClickedObject(graph, x, y, &type, &series, &point);
    EXPECT_EQ(std::make_tuple(type, series, point), std::make_tuple(long(kObjItem), 1L, 1L));
}

}  // namespace

namespace {

using namespace qw::graph;

class Walls : public qw_test::GraphFixture {
protected:
    void SetUp() override
    {
        GraphFixture::SetUp();
        BGR_SetGraphType(graph, 7);
        BGR_CreateSeries(graph, "a", 0);
        BGR_CreateSeries(graph, "b", 0);
        add(1, "x", 10);
        add(2, "x", 20);
    }
    // The walls a back pass makes over the plot (0, 0, 300, 200), depth 300, in order: filled or
    // outlined, and the x of their first corner.
    std::vector<std::pair<bool, long>> walls()
    {
        scene.clear();
        Pass p = pass({0, 0, 300, 200});
        ViewSettings v;
        v.width = 300;
        v.height = 200;
        v.depth = p.depth();
        v.cx = 150;
        v.cy = 100;
        v.elevation = 20;
        v.rotation = static_cast<int16_t>(g->settings[kSetRotation]);
        v.perspective = 2;
        scene.projection.setup(v);
        drawAxesBack(p);
        std::vector<std::pair<bool, long>> out;
        for (const WallElement* w : elements<WallElement>())
            out.emplace_back(w->filled, w->corners[0].x);
        return out;
    }
};

TEST_F(Walls, TheBackWallTheFloorAndTheSideWallFilledBeforeTheirOutlines)
{
    // the category axis shades its back edge: the floor is filled, then outlined
    using Made = std::vector<std::pair<bool, long>>;
    EXPECT_EQ(walls(), (Made{{false, 0}, {true, 0}, {false, 0}, {false, 0}}));
    BGR_SetAxisShadeBackEdge(graph, 0, 1);
    BGR_SetAxisShadeBackEdge(graph, 2, 1);
    EXPECT_EQ(walls(), (Made{{true, 0}, {false, 0}, {true, 0}, {false, 0}, {true, 0}, {false, 0}}));
    // turned so that the right side shows: the side wall stands at the right edge
    BGR_SetRotation(graph, 30);
    EXPECT_EQ(walls().back(), (std::pair<bool, long>{false, 300}));
    // no frame on the value axis: no side wall
    BGR_SetAxisFrame(graph, 2, 5);
    EXPECT_EQ(walls().size(), 4u);
}

TEST_F(Walls, SeriesGridLinesStandAtThirdsOfTheDepth)
{
    BGR_SetAxisMajorGridLine(graph, 0, 0);
    walls();
    // the depth is the axis texts' width, 300: two series give lines at 100 and 200, on the floor
    // and up the side wall; the series axis line runs along the depth at the floor's edge
    std::vector<std::tuple<long, long, long, long>> depths;
    for (const LineElement* l : elements<LineElement>())
        depths.emplace_back(l->za, l->zb, l->a.y, l->b.y);
    using Lines = std::vector<std::tuple<long, long, long, long>>;
    EXPECT_EQ(depths, (Lines{{0, 300, 200, 200},
                             {100, 100, 200, 200},
                             {100, 100, 200, 0},
                             {200, 200, 200, 200},
                             {200, 200, 200, 0}}));
}

}  // namespace

namespace {

using namespace qw::graph;

using qw_test::Points;
using qw_test::pointsOf;

class Rows3D : public qw_test::GraphFixture {};

TEST_F(Rows3D, A3DLineIsARibbonOfOneQuadPerSegmentShadedWhereItFalls)
{
    BGR_SetGraphType(graph, 16);
    BGR_CreateSeries(graph, "s", 0);
    add(1, "a", 10);
    add(1, "b", 40);
    add(1, "c", 20);
    // one series: D = 298, row depth 298 / 3 = 99.3, first row at trunc(298 - 1 - 99.8 - 99.3) = 97;
    // points 150 apart; values 10, 40, 20 at 150, 0, 100
    Pass p = pass({0, 0, 300, 200});
    ASSERT_EQ(layoutLines3D(p), 0);
    const auto ribbons = elements<RibbonElement>();
    ASSERT_EQ(ribbons.size(), 2u);
    EXPECT_EQ(std::make_tuple(ribbons[0]->a.x, ribbons[0]->a.y, ribbons[0]->b.x, ribbons[0]->b.y, ribbons[0]->a.z),
              std::make_tuple(0L, 150L, 150L, 0L, 97L));
    EXPECT_EQ(ribbons[0]->depth, 99);
    EXPECT_EQ(ribbons[0]->selector, 0) << "rising";
    EXPECT_EQ(ribbons[1]->selector, 2) << "falling";
    EXPECT_EQ(ribbons[1]->layer, 75000 - 4);
    size_t hidden = 0;
    for (const LineElement* l : elements<LineElement>())
        hidden += l->hidden && l->model && l->clicked == kObjItem;
    EXPECT_EQ(hidden, 3u) << "every point is hit through a hidden line across its row";
}

// An overlay series over a 3D area graph is a ribbon line in front of the graph's rows. Two
// series: D = 298, row depth 298 / 5 = 59.6, row step 119, first row at trunc(298 - 1 - 60.1 -
// 59.6) = 177; the overlay stands (2 - 0 leading overlays) rows forward, at 177 - 238 = -61, its
// points 150 apart, its ribbons from layer 25000 down by 4.
TEST_F(Rows3D, AnOverlaySeriesOfA3DAreaIsARibbonInFrontOfTheRows)
{
    BGR_SetGraphType(graph, 15);
    BGR_CreateSeries(graph, "s", 0);
    BGR_CreateSeries(graph, "o", 0);
    BGR_SetSeriesOverlay(graph, 2, 1);
    for (const char* c : {"a", "b", "c"})
        add(1, c, 10);
    add(2, "a", 20);
    add(2, "b", 30);
    add(2, "c", 10);
    Pass p = pass({0, 0, 300, 200});
    ASSERT_EQ(layoutArea3D(p), 0);
    EXPECT_TRUE(elements<RibbonElement>().empty()) << "the area's own layout leaves the overlay out";
    ASSERT_EQ(layoutLines3D(p, 1), 0);
    const auto ribbons = elements<RibbonElement>();
    ASSERT_EQ(ribbons.size(), 2u);
    for (const RibbonElement* r : ribbons) {
        EXPECT_EQ(r->series, 2);
        EXPECT_EQ(std::make_tuple(r->a.z, r->depth), std::make_tuple(-61L, 59L));
    }
    EXPECT_EQ(std::make_tuple(ribbons[0]->a.x, ribbons[0]->b.x, ribbons[1]->a.x, ribbons[1]->b.x),
              std::make_tuple(0L, 150L, 150L, 300L));
    EXPECT_EQ(std::make_pair(ribbons[0]->layer, ribbons[1]->layer), std::make_pair(25000L, 24996L));
}

// Over a 3D bar graph the overlay's categories run upward and its values along the horizontal
// axis: a ribbon per segment, each rising, the larger value further right.
TEST_F(Rows3D, AnOverlaySeriesOfA3DBarGraphRunsUpward)
{
    BGR_SetGraphType(graph, 2);
    BGR_CreateSeries(graph, "s", 0);
    BGR_CreateSeries(graph, "o", 0);
    BGR_SetSeriesOverlay(graph, 2, 1);
    for (const char* c : {"a", "b", "c"})
        add(1, c, 10);
    add(2, "a", 20);
    add(2, "b", 30);
    add(2, "c", 10);
    Pass p = pass({0, 0, 300, 200});
    ASSERT_EQ(layoutBarOverlayLines3D(p), 0);
    const auto ribbons = elements<RibbonElement>();
    ASSERT_EQ(ribbons.size(), 2u);
    for (const RibbonElement* r : ribbons) {
        EXPECT_EQ(r->series, 2);
        EXPECT_LT(r->b.y, r->a.y) << "the next category lies higher";
    }
    EXPECT_GT(ribbons[0]->b.x, ribbons[0]->a.x) << "20 then 30";
    EXPECT_LT(ribbons[1]->b.x, ribbons[1]->a.x) << "30 then 10";
    EXPECT_EQ(ribbons[0]->layer, 50000);
}

TEST_F(Rows3D, A3DAreaCrossingZeroSplitsIntoTwoSlabsAtTheCrossing)
{
    BGR_SetGraphType(graph, 15);
    BGR_CreateSeries(graph, "s", 0);
    add(1, "a", 10);
    add(1, "b", -10);
    // axis -10 to 10, the base line at 100; the points at (0, 0) and (300, 200) cross it at 150
    Pass p = pass({0, 0, 300, 200});
    ASSERT_EQ(layoutArea3D(p), 0);
    std::vector<Points> slabs;
    for (const SlabElement* s : elements<SlabElement>())
        if (!s->hidden)
            slabs.push_back(pointsOf(s->outline));
    EXPECT_EQ(slabs, (std::vector<Points>{{{0, 100}, {0, 0}, {150, 100}, {0, 100}},
                                          {{150, 100}, {300, 200}, {300, 100}, {150, 100}}}));
}

}  // namespace

namespace {

using namespace qw::graph;

class Pie3D : public qw_test::GraphFixture {};

TEST_F(Pie3D, SlicesStandInTheDepthRowOfTheirRing)
{
    BGR_SetGraphType(graph, 14);
    BGR_SetDepth(graph, 50);
    BGR_CreateSeries(graph, "s", 0);
    add(1, "a", 1);
    add(1, "b", 3);
    // R = 100: Dp = 2 x 0.5 x 100 = 100, row depth 100 / 3 = 33.3: depth 33, the row at
    // trunc(100 - 0.5 - 33.3) - 33 - 1 = 32
    Pass p = pass({0, 0, 300, 200});
    p.layout.size = 200;
    p.layout.center_x = 150;
    p.layout.center_y = 100;
    ASSERT_EQ(layoutPie3D(p), 0);
    const auto slices = elements<Slice3DElement>();
    ASSERT_EQ(slices.size(), 2u);
    EXPECT_EQ(std::make_tuple(slices[0]->z, slices[0]->depth, slices[0]->layer, slices[0]->radius),
              std::make_tuple(32L, 33L, 32L, 100L));
    EXPECT_NEAR(slices[1]->a2 - slices[1]->a1, 1.5 * 3.141592, 1e-5);
    // the top sector, the two radial faces, and one wall per step of the arc
    const auto* top = static_cast<const FaceShape*>(slices[0]->shapes[0].get());
    const size_t arc = top->model.size() - 2;
    EXPECT_EQ(slices[0]->shapes.size(), 1 + 2 + (arc - 1));
    EXPECT_EQ(top->model[0].z, 32);
    EXPECT_EQ(elements<TextElement>().size(), 2u) << "one series: every slice is labelled";
}

}  // namespace

namespace {

using namespace qw::graph;

class SeriesAxis : public qw_test::GraphFixture {};

TEST_F(SeriesAxis, SeriesNamesStandAlongTheDepthOverlaysInFront)
{
    BGR_SetGraphType(graph, 7);
    for (const char* name : {"a", "b", "c"})
        BGR_CreateSeries(graph, name, 0);
    add(1, "x", 10);
    ASSERT_EQ(BGR_SetSeriesOverlay(graph, 3, 1), 0);
    Pass p = pass({0, 0, 300, 200});
    drawAxesFront(p);
    // depth 300 in four steps of 75 from the front, at the right edge of the floor (300 + T 3)
    std::vector<std::tuple<std::string, long, long, long>> labels;
    for (const TextElement* t : elements<TextElement>())
        if (t->painter == kObjSeriesAxis)
            labels.emplace_back(t->text, t->series, t->x, t->z);
    using Labels = std::vector<std::tuple<std::string, long, long, long>>;
    EXPECT_EQ(labels, (Labels{{"c", 3, 303, 75}, {"a", 1, 303, 150}, {"b", 2, 303, 225}}));
    // each with its tick out of the floor's edge, outward by the major tick length 2
    std::vector<std::tuple<long, long, long>> ticks;
    for (const LineElement* l : elements<LineElement>())
        if (l->clicked == kObjSeriesAxis)
            ticks.emplace_back(l->a.x, l->b.x, l->za);
    EXPECT_EQ(ticks,
              (std::vector<std::tuple<long, long, long>>{{300, 302, 75}, {300, 302, 150}, {300, 302, 225}}));
}

}  // namespace

namespace {

using namespace qw::graph;

class FromBelow : public qw_test::GraphFixture {};

TEST_F(FromBelow, AGraphSeenFromBelowHasItsHorizontalAxisAtTheTop)
{
    BGR_SetGraphType(graph, 7);
    BGR_SetElevation(graph, -30);
    BGR_CreateSeries(graph, "a", 0);
    add(1, "x", 10);
    Pass p = pass({0, 20, 300, 160});
    ViewSettings v;
    v.width = 300;
    v.height = 200;
    v.depth = p.depth();
    v.cx = 150;
    v.cy = 100;
    v.elevation = -30;
    v.perspective = 2;
    scene.projection.setup(v);
    ASSERT_TRUE(topSideShows(p));
    drawAxesFront(p);
    const TextElement* label = nullptr;
    for (const TextElement* t : elements<TextElement>())
        if (t->clicked == kObjCategory)
            label = t;
    ASSERT_NE(label, nullptr);
    // above the plot's top by T = 3, anchored at the text's bottom
    EXPECT_EQ(std::make_tuple(label->y, label->vanchor), std::make_tuple(17L, 1L));
    BGR_SetElevation(graph, 30);
    EXPECT_FALSE(topSideShows(p));
}

}  // namespace
