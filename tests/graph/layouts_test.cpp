// The line, legend and axis layouts as data: the elements each makes, with positions worked by hand
// from the plot area and the scaled value axis.
#include <algorithm>
#include <cstddef>
#include <cstring>
#include <tuple>

#include "tests/graph/graph_fixture.h"

namespace {

using namespace qw::graph;

using qw_test::Points;
using qw_test::pointsOf;

Points pointsOf(const PolylineElement* e) { return pointsOf(e->points); }

class Layouts : public qw_test::GraphFixture {};

TEST_F(Layouts, ANullPointBreaksTheLineUnlessTheGraphJoinsItsNeighbours)
{
    BGR_SetGraphType(graph, 11);
    ASSERT_EQ(BGR_CreateSeries(graph, "s", 0), 1);
    const char* names[] = {"a", "b", "c", "d", "e"};
    const double values[] = {10, 20, 0, 30, 40};
    for (int i = 0; i < 5; ++i)
        add(1, names[i], values[i]);
    BGR_SetItemNull(graph, 1, 3);
    // axis 0 to 40 over 200 pixels; five points 75 pixels apart
    Pass p = pass({0, 0, 300, 200});
    ASSERT_EQ(layoutLines(p, 0), 0);
    auto lines = elements<PolylineElement>();
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(pointsOf(lines[0]), (Points{{0, 150}, {75, 100}}));
    EXPECT_EQ(pointsOf(lines[1]), (Points{{225, 50}, {300, 0}}));
    EXPECT_EQ(lines[0]->clicked, kObjSeries);
    EXPECT_EQ(lines[0]->layer, -1);
    EXPECT_TRUE(elements<LineElement>().empty()) << "no drop lines by default";

    scene.clear();
    BGR_SetNullDataPlotOption(graph, 1);
    Pass joined = pass({0, 0, 300, 200});
    layoutLines(joined, 0);
    lines = elements<PolylineElement>();
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(pointsOf(lines[0]), (Points{{0, 150}, {75, 100}, {225, 50}, {300, 0}}));
}

TEST_F(Layouts, APointOfItsOwnColourStartsANewPolylineAndDropLinesFollowTheAxes)
{
    BGR_SetGraphType(graph, 11);
    ASSERT_EQ(BGR_CreateSeries(graph, "s", 0), 1);
    add(1, "a", 10);
    add(1, "b", 20);
    add(1, "c", 40);
    BGR_SetItemColor(graph, 1, 3, 0x00FF00);
    BGR_SetAxisDropLines(graph, 1, 0);
    Pass p = pass({0, 0, 300, 200});
    layoutLines(p, 0);
    const auto lines = elements<PolylineElement>();
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(pointsOf(lines[0]), (Points{{0, 150}, {150, 100}}));
    EXPECT_EQ(pointsOf(lines[1]), (Points{{150, 100}, {300, 0}}));
    EXPECT_EQ(lines[1]->drawStyle()->fore, 0x00FF00u);
    // category drop lines from the second point on; the last one too, as no secondary line is drawn
    const auto drops = elements<LineElement>();
    ASSERT_EQ(drops.size(), 2u);
    EXPECT_EQ(std::make_tuple(drops[0]->a.x, drops[0]->a.y, drops[0]->b.y, drops[0]->point),
              std::make_tuple(150L, 100L, 200L, 2L));
    EXPECT_EQ(drops[1]->layer, 25000);
}

TEST_F(Layouts, OverlayLinesRunThroughTheMiddleOfTheColumnGroups)
{
    ASSERT_EQ(BGR_CreateSeries(graph, "a", 0), 1);
    ASSERT_EQ(BGR_CreateSeries(graph, "b", 0), 2);
    add(1, "x", 10);
    add(1, "y", 20);
    add(2, "x", 30);
    add(2, "y", 40);
    ASSERT_EQ(BGR_SetSeriesOverlay(graph, 2, 1), 0);
    // one clustered series: unit 300 / (2 + 3) = 60, gap 60, pitch 120; x0 = (60 + 120) / 2 = 90
    Pass p = pass({0, 0, 300, 200});
    ASSERT_EQ(layoutColumns(p), 0);
    ASSERT_EQ(layoutLines(p, 1), 0);
    const auto bars = elements<BarElement>();
    ASSERT_EQ(bars.size(), 2u);
    EXPECT_EQ(bars[0]->x, 60);
    const auto lines = elements<PolylineElement>();
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(pointsOf(lines[0]), (Points{{90, 50}, {210, 0}}));
    EXPECT_EQ(lines[0]->series, 2);
    const auto markers = elements<MarkerElement>();
    ASSERT_EQ(markers.size(), 2u);
    EXPECT_EQ(
        std::make_tuple(markers[1]->x, markers[1]->y, markers[1]->size, markers[1]->symbol, markers[1]->layer),
        std::make_tuple(210L, 0L, 5L, 2L, -101L));
    EXPECT_EQ(markers[1]->clicked, kObjItem);
    EXPECT_EQ(markers[1]->point, 2);
}

TEST_F(Layouts, BarsRunUpwardFromTheBottom)
{
    BGR_SetGraphType(graph, 1);
    ASSERT_EQ(BGR_CreateSeries(graph, "s", 0), 1);
    add(1, "a", 10);
    add(1, "b", 40);
    // plot 300 wide, 200 high: unit 200 / (2 + 3) = 40, gap 40, pitch 80; values along 0..40 of 300
    Pass p = pass({0, 0, 300, 200});
    ASSERT_EQ(layoutBars(p), 0);
    const auto bars = elements<BarElement>();
    ASSERT_EQ(bars.size(), 2u);
    EXPECT_EQ(std::make_tuple(bars[0]->x, bars[0]->y, bars[0]->width, bars[0]->height),
              std::make_tuple(0L, 120L, 75L, 40L));  // y = 200 - 40 - 40
    EXPECT_EQ(std::make_tuple(bars[1]->x, bars[1]->y, bars[1]->width, bars[1]->height),
              std::make_tuple(0L, 40L, 300L, 40L));
}

TEST_F(Layouts, StackedColumnsSumEachSignApart)
{
    BGR_SetGraphType(graph, 9);
    for (const char* s : {"a", "b", "c", "d"})
        BGR_CreateSeries(graph, s, 0);
    add(1, "x", 20);
    add(2, "x", -10);
    add(3, "x", 0);
    add(4, "x", 20);
    // sums 40 and -10: axis -10 to 40 (step 10); zero at 200 - 10/50 x 200 = 160; one stack of
    // width 300 / (2 x 1 + 1) = 100 at 100
    Pass p = pass({0, 0, 300, 200});
    ASSERT_EQ(layoutStackedColumns(p), 0);
    const auto bars = elements<BarElement>();
    ASSERT_EQ(bars.size(), 3u) << "a zero leaves no element";
    struct {
        long series, y, height, layer;
    } expected[] = {{1, 80, 80, 74996}, {2, 160, 40, 75004}, {4, 0, 80, 74992}};
    for (size_t i = 0; i < 3; ++i) {
        EXPECT_EQ(bars[i]->series, expected[i].series) << i;
        EXPECT_EQ(bars[i]->x, 100) << i;
        EXPECT_EQ(bars[i]->width, 100) << i;
        EXPECT_EQ(bars[i]->y, expected[i].y) << i;
        EXPECT_EQ(bars[i]->height, expected[i].height) << i;
        EXPECT_EQ(bars[i]->layer, expected[i].layer) << i;
    }
}

TEST_F(Layouts, LegendEntriesStackDownAtTheRight)
{
    for (const char* s : {"a", "b", "c"})
        BGR_CreateSeries(graph, s, 0);
    ASSERT_EQ(BGR_SetSeriesOverlay(graph, 2, 1), 0);
    BGR_SetLegend(graph, 2);
    Pass p = pass({0, 0, 200, 200});
    // swatch 12 x 8 (300/25, 200/25); mx = 24 / 3 = 8, my = trunc(7.7) = 7; pitch (90 - 9) / 3 = 27
    p.layout.box[kBoxLegend] = {200, 50, 80, 90};
    ASSERT_EQ(layoutLegend(p), 0);
    const auto boxes = elements<BoxElement>();
    ASSERT_EQ(boxes.size(), 3u);  // the frame and the two plain series' swatches
    EXPECT_EQ(std::make_tuple(boxes[0]->box.left, boxes[0]->box.top, boxes[0]->clicked, boxes[0]->layer),
              std::make_tuple(200L, 50L, long(kObjLegend), 99999L));
    const auto texts = elements<TextElement>();
    ASSERT_EQ(texts.size(), 3u);
    // the overlay first, then the others
    const struct {
        const char* text;
        long series, y;
    } expected[] = {{"b", 2, 77}, {"a", 1, 104}, {"c", 3, 131}};
    for (size_t i = 0; i < 3; ++i) {
        EXPECT_EQ(texts[i]->text, expected[i].text) << i;
        EXPECT_EQ(texts[i]->series, expected[i].series) << i;
        EXPECT_EQ(texts[i]->x, 228) << i;
        EXPECT_EQ(texts[i]->y, expected[i].y) << i;
        EXPECT_EQ(texts[i]->box.right, 60) << i;
        EXPECT_EQ(texts[i]->painter, kObjLegend) << i;
    }
    EXPECT_EQ(std::make_tuple(boxes[1]->box.left, boxes[1]->box.top, boxes[1]->box.right, boxes[1]->series),
              std::make_tuple(208L, 96L, 12L, 1L));
    const auto markers = elements<MarkerElement>();
    ASSERT_EQ(markers.size(), 1u) << "the overlay's swatch is its symbol";
    EXPECT_EQ(std::make_tuple(markers[0]->x, markers[0]->y, markers[0]->size), std::make_tuple(214L, 73L, 8L));
}

TEST_F(Layouts, ABottomLegendOfManySeriesNarrowsItsSwatches)
{
    for (const char* s : {"a", "b", "c", "d", "e", "f", "g", "h", "i", "j"})
        BGR_CreateSeries(graph, s, 0);
    BGR_SetLegend(graph, 4);
    Pass p = pass({0, 0, 200, 100});
    p.layout.box[kBoxLegend] = {4, 150, 292, 20};
    ASSERT_EQ(layoutLegend(p), 0);
    // pitch (292 - 24) / 10 = 26; swatch 12 > 26/4: 26/6 = 4; my = 2, line y = 150 + 20 - 6
    const auto boxes = elements<BoxElement>();
    ASSERT_EQ(boxes.size(), 11u);
    EXPECT_EQ(std::make_tuple(boxes[2]->box.left, boxes[2]->box.top, boxes[2]->box.right),
              std::make_tuple(38L, 164 - 8L, 4L));
    EXPECT_EQ(elements<TextElement>()[1]->box.right, 26 - 12);
}

TEST_F(Layouts, TheLegendNeedsTwoSeries)
{
    BGR_CreateSeries(graph, "a", 0);
    BGR_SetLegend(graph, 2);
    EXPECT_FALSE(legendShown(g));
    Pass p = pass({0, 0, 200, 100});
    EXPECT_EQ(layoutLegend(p), 3);
    BGR_SetGraphType(graph, 12);
    EXPECT_FALSE(legendShown(g));
    BGR_InsertCategory(graph, 0, "x");
    EXPECT_TRUE(legendShown(g)) << "a pie lists its categories";
}

TEST_F(Layouts, TheValueAxisIsLabelledFromZeroUpThenDown)
{
    ASSERT_EQ(BGR_CreateSeries(graph, "a", 0), 1);
    add(1, "x", 60);
    add(1, "y", -20);
    BGR_SetAxisLabelEveryN(graph, 2, 2);
    // axis -20 to 60 in four divisions over (40, 20)-(240, 180): 40 pixels a division, zero at 140
    Pass p = pass({40, 20, 200, 160});
    ASSERT_EQ(drawAxesFront(p), 0);
    std::vector<std::tuple<std::string, long, long>> labels;
    for (const TextElement* t : elements<TextElement>())
        labels.emplace_back(t->text, t->clicked, t->point);
    // every second value label (0, 40, -20), then the categories at the middle of their groups
    const decltype(labels) expected = {{"x", kObjCategory, 1},
                                       {"y", kObjCategory, 2},
                                       {"0", kObjValueAxis, 0},
                                       {"40", kObjValueAxis, 0},
                                       {"-20", kObjValueAxis, 0}};
    EXPECT_EQ(labels, expected);
    const auto texts = elements<TextElement>();
    EXPECT_EQ(std::make_tuple(texts[0]->x, texts[0]->y, texts[1]->x), std::make_tuple(100L, 183L, 180L));
    EXPECT_EQ(texts[2]->x, 37);  // 40 - T (3 x 2 / 2)
    EXPECT_EQ(texts[2]->halign, 2);

    std::vector<std::tuple<long, long, long, long, long>> lines;
    for (const LineElement* l : elements<LineElement>())
        lines.emplace_back(l->a.x, l->a.y, l->b.x, l->b.y, l->clicked);
    const long cat = kObjCategoryAxis, val = kObjValueAxis;
    const decltype(lines) expected_lines = {
        {40, 180, 240, 180, cat},                              // the category axis line
        {100, 180, 100, 183, cat}, {180, 180, 180, 183, cat},  // its ticks, outward and down
        {40, 180, 40, 20, val},                                // the value axis line
        {40, 140, 240, 140, cat},                              // the origin line, the category axis's
        {38, 140, 41, 140, val},   {38, 100, 41, 100, val},   {38, 60, 41, 60, val},
        {38, 20, 41, 20, val},     {38, 180, 41, 180, val},  // a tick at every division, labelled or not
    };
    EXPECT_EQ(lines, expected_lines);
}

TEST_F(Layouts, TurnedLabelsTakeTheAlignmentOfTheirRotation)
{
    ASSERT_EQ(BGR_CreateSeries(graph, "a", 0), 1);
    add(1, "x", 10);
    add(1, "y", 20);
    // a display-attribute record with the given escapement
    auto turn = [&](long element, long escapement) {
        unsigned char record[94] = {};
        LOGFONTA font{};
        font.lfHeight = 12;
        font.lfEscapement = escapement;
        std::strcpy(font.lfFaceName, "Arial");
        std::memcpy(record + 26, &font, sizeof font);
        BGR_SetDisplayAttributes(graph, element, record);
    };
    const struct {
        long category, value;  // escapements
        long ch, cv, vh, vv;   // alignment codes of a category and a value label
        bool shifted;          // the category label stands left of its tick
    } cases[] = {
        {0, 0, 1, 0, 2, 0, false},     {900, 900, 2, 0, 1, 1, true},    {2700, 2700, 0, 0, 1, 0, false},
        {450, 450, 2, 0, 2, 1, false}, {3150, 3150, 0, 0, 2, 0, false}, {-900, 1800, 1, 0, 2, 2, false},
    };
    for (const auto& c : cases) {
        turn(6, c.category);
        turn(7, c.value);
        scene.clear();
        Pass p = pass({40, 20, 200, 160});
        drawAxesFront(p);
        const auto texts = elements<TextElement>();
        ASSERT_GE(texts.size(), 3u);
        EXPECT_EQ(std::make_tuple(texts[0]->halign, texts[0]->vanchor, texts[2]->halign, texts[2]->vanchor),
                  std::make_tuple(c.ch, c.cv, c.vh, c.vv))
            << c.category << " " << c.value;
        EXPECT_EQ(texts[0]->x < 100, c.shifted) << c.category;
    }
}

TEST_F(Layouts, TurnedValueLabelsKeepToTheirBandAlongTheirSlant)
{
    ASSERT_EQ(BGR_CreateSeries(graph, "a", 0), 1);
    add(1, "x", 60);
    add(1, "y", -20);
    // axis -20 to 60 in divisions of 40 pixels, zero at 140; the labels' band is (7, 37) left of the axis
    auto clipOf = [&](long element, long escapement, const char* label) {
        unsigned char record[94] = {};
        LOGFONTA font{};
        font.lfHeight = 12;
        font.lfEscapement = escapement;
        std::strcpy(font.lfFaceName, "Arial");
        std::memcpy(record + 26, &font, sizeof font);
        BGR_SetDisplayAttributes(graph, element, record);
        scene.clear();
        Pass p = pass({40, 20, 200, 160});
        drawAxesFront(p);
        for (const TextElement* t : elements<TextElement>())
            if (t->text == label)
                return t->clip;
        ADD_FAILURE() << "no label " << label;
        return std::vector<POINT>{};
    };
    auto xy = [](const std::vector<POINT>& pts) {
        std::vector<std::pair<long, long>> out;
        for (const POINT& pt : pts)
            out.emplace_back(pt.x, pt.y);
        return out;
    };
    auto clipOfZero = [&](long escapement) { return clipOf(7, escapement, "0"); };
    EXPECT_TRUE(clipOfZero(0).empty());
    // a quarter turn: the band over one division, centred on the label
    using Pts = std::vector<std::pair<long, long>>;
    EXPECT_EQ(xy(clipOfZero(900)), (Pts{{7, 120}, {37, 120}, {37, 160}, {7, 160}, {7, 120}}));
    // 45 degrees, hanging from the label: its bottom edge at the label, the far side 30 (the band) lower
    const Pts slanted = xy(clipOfZero(450));
    ASSERT_EQ(slanted.size(), 5u);
    EXPECT_EQ(slanted[2], (std::pair<long, long>{37, 140}));
    EXPECT_EQ(slanted[3], (std::pair<long, long>{7, 170}));
    EXPECT_EQ(slanted[0].second - slanted[1].second, 30);
    EXPECT_EQ(slanted[0], slanted[4]);
    EXPECT_EQ(slanted[1].first, 37);
    EXPECT_GT(slanted[2].second, slanted[1].second);

    // the category "x" at 100, its band from 183 down 20, one category step (80) wide: at 45 degrees the
    // text ends at its tick and runs down to the left, at -45 it starts there and runs down to the right
    EXPECT_TRUE(clipOf(6, 0, "x").empty());
    EXPECT_EQ(xy(clipOf(6, 450, "x")), (Pts{{20, 183}, {100, 183}, {80, 203}, {0, 203}, {20, 183}}));
    EXPECT_EQ(xy(clipOf(6, 3150, "x")), (Pts{{100, 183}, {180, 183}, {200, 203}, {120, 203}, {100, 183}}));
}

TEST_F(Layouts, DisplayAttributesReadBackWithTheirTextsAndNoHeightOfAnAutomaticSize)
{
    BGR_DISPLAY_DEF d{};
    ASSERT_EQ(BGR_GetDisplayAttributes(graph, 4, &d), 0);
    ASSERT_NE(d.format, nullptr) << "an element without a format answers an empty text";
    ASSERT_NE(d.expression, nullptr);
    EXPECT_STREQ(d.format, "");
    EXPECT_STREQ(d.expression, "valuesaxislabel") << "the element's default expression";

    const std::string format = "0.00", expression = "value * 2";
    d.autosize = 1;
    d.font.lfHeight = 18;
    d.format = format.c_str();
    d.expression = expression.c_str();
    BGR_SetDisplayAttributes(graph, 4, &d);
    BGR_DISPLAY_DEF back{};
    ASSERT_EQ(BGR_GetDisplayAttributes(graph, 4, &back), 0);
    EXPECT_STREQ(back.format, "0.00");
    EXPECT_STREQ(back.expression, "value * 2");
    EXPECT_NE(back.format, format.c_str()) << "the graph keeps its own copy";
    EXPECT_EQ(back.font.lfHeight, 0);
    EXPECT_EQ(BGR_GetFontHeight(graph, 4), 10) << "drawn at the automatic height, 200 / 20";
    d.autosize = 0;
    d.alignment = 7;
    EXPECT_EQ(BGR_SetDisplayAttributes(graph, 4, &d), 0);
    ASSERT_EQ(BGR_GetDisplayAttributes(graph, 4, &back), 0);
    EXPECT_EQ(back.font.lfHeight, 18);
    EXPECT_EQ(back.alignment, 0) << "an alignment outside 0 to 2 is left alignment";
    EXPECT_EQ(BGR_GetFontHeight(graph, 4), 18);
    EXPECT_EQ(BGR_GetDisplayAttributes(graph, 10, &back), -1);
    EXPECT_EQ(BGR_SetDisplayAttributes(graph, 10, &d), -1);
    EXPECT_EQ(BGR_SetFontHeight(graph, 10, 12), -1);
    EXPECT_EQ(BGR_GetFontHeight(graph, 10), -1);

    // element 0, "Graph", is the legend's record: what is set through one reads back through both
    d.font.lfHeight = 14;
    d.text_colour = 0x0000FF;
    d.expression = "series + '!'";
    EXPECT_EQ(BGR_SetDisplayAttributes(graph, 0, &d), 0);
    BGR_DISPLAY_DEF legend{};
    ASSERT_EQ(BGR_GetDisplayAttributes(graph, 8, &legend), 0);
    EXPECT_EQ(legend.text_colour, 0x0000FFu);
    EXPECT_STREQ(legend.expression, "series + '!'");
    EXPECT_EQ(BGR_GetFontHeight(graph, 8), 14);
    EXPECT_EQ(BGR_SetFontHeight(graph, 8, 16), 0);
    EXPECT_EQ(BGR_GetFontHeight(graph, 0), 16);
    ASSERT_EQ(BGR_GetDisplayAttributes(graph, 0, &back), 0);
    EXPECT_EQ(std::memcmp(&back, &legend, offsetof(BGR_DISPLAY_DEF, format)), 0);
}

TEST_F(Layouts, ValueLabelsTakeTheDisplayFormatOfTheirTextElement)
{
    ASSERT_EQ(BGR_CreateSeries(graph, "a", 0), 1);
    add(1, "x", 40);
    // the display-attribute record as callers hand it: the format's pointer after the font
    unsigned char record[94] = {};
    LOGFONTA font{};
    font.lfHeight = 12;
    std::strcpy(font.lfFaceName, "Arial");
    std::memcpy(record + 26, &font, sizeof font);
    const char* format = "0.0\"%\"";
    std::memcpy(record + 86, &format, sizeof format);
    BGR_SetDisplayAttributes(graph, 7, record);
    Pass p = pass({40, 20, 200, 160});
    drawAxesFront(p);
    std::vector<std::string> labels;
    for (const TextElement* t : elements<TextElement>())
        if (t->clicked == kObjValueAxis)
            labels.push_back(t->text);
    EXPECT_EQ(labels, (std::vector<std::string>{"0.0%", "10.0%", "20.0%", "30.0%", "40.0%"}));
}

TEST_F(Layouts, ALogarithmicAxisTicksEachDecadeAtTwoToNineTimesItsStart)
{
    ASSERT_EQ(BGR_CreateSeries(graph, "a", 0), 1);
    add(1, "x", 10);
    add(1, "y", 1000);
    BGR_SetAxisScaleType(graph, 2, 1);
    BGR_SetAxisMinorDivs(graph, 2, 1);
    BGR_SetAxisMinorTic(graph, 2, 2);
    // decades 1, 10, 100, 1000 at 170, 120, 70, 20; minor ticks 1 long (200 / 150), from x 39
    Pass p = pass({40, 20, 200, 150});
    drawAxesFront(p);
    std::vector<long> minor;
    for (const LineElement* l : elements<LineElement>())
        if (l->a.x == 39 && l->a.y == l->b.y)
            minor.push_back(l->a.y);
    ASSERT_EQ(minor.size(), 24u);
    EXPECT_EQ(std::vector<long>(minor.begin(), minor.begin() + 8),
              (std::vector<long>{155, 146, 140, 135, 131, 128, 125, 122}));
}

TEST_F(Layouts, AreasAreTrapezoidsDownToTheBaseLine)
{
    BGR_SetGraphType(graph, 0);
    ASSERT_EQ(BGR_CreateSeries(graph, "s", 0), 1);
    add(1, "a", 10);
    add(1, "b", 20);
    add(1, "c", 40);
    // step 299 / 2 = 149.5: x 0, 150, 299; values 10, 20, 40 at 150, 100, 0; the base line at 200
    Pass p = pass({0, 0, 300, 200});
    ASSERT_EQ(layoutArea(p), 0);
    const auto areas = elements<AreaElement>();
    ASSERT_EQ(areas.size(), 2u);
    EXPECT_EQ(pointsOf(areas[0]->points), (Points{{1, 200}, {1, 150}, {150, 100}, {150, 200}, {1, 200}}));
    EXPECT_EQ(pointsOf(areas[1]->points), (Points{{151, 200}, {151, 100}, {299, 0}, {299, 200}, {151, 200}}));
    EXPECT_EQ(areas[0]->layer, 75000);
    EXPECT_EQ(areas[0]->drawStyle()->back, areas[0]->drawStyle()->fore) << "no seam between trapezoids";
    const auto hits = elements<LineElement>();
    ASSERT_EQ(hits.size(), 3u);
    EXPECT_TRUE(hits[2]->hidden);
    EXPECT_EQ(std::make_tuple(hits[2]->a.x, hits[2]->a.y, hits[2]->b.y, hits[2]->point),
              std::make_tuple(299L, 200L, 0L, 3L));
}

TEST_F(Layouts, IsolatedAreaPointsAreSlivers)
{
    BGR_SetGraphType(graph, 0);
    ASSERT_EQ(BGR_CreateSeries(graph, "s", 0), 1);
    const char* names[] = {"a", "b", "c", "d", "e"};
    const double values[] = {10, 0, 30, 0, 40};
    for (int i = 0; i < 5; ++i)
        add(1, names[i], values[i]);
    BGR_SetItemNull(graph, 1, 2);
    BGR_SetItemNull(graph, 1, 4);
    // step 299 / 4 = 74.75: x 0, 75, 150, 224, 299
    Pass p = pass({0, 0, 300, 200});
    layoutArea(p);
    const auto areas = elements<AreaElement>();
    ASSERT_EQ(areas.size(), 3u);
    EXPECT_EQ(pointsOf(areas[0]->points), (Points{{1, 200}, {1, 150}, {3, 150}, {3, 200}, {1, 200}}));
    EXPECT_EQ(pointsOf(areas[1]->points), (Points{{149, 200}, {149, 50}, {151, 50}, {151, 200}, {149, 200}}));
    EXPECT_EQ(pointsOf(areas[2]->points), (Points{{297, 200}, {297, 0}, {299, 0}, {299, 200}, {297, 200}}));
}

TEST_F(Layouts, PieSlicesRunClockwiseFromTwelveOClock)
{
    BGR_SetGraphType(graph, 12);
    ASSERT_EQ(BGR_CreateSeries(graph, "s", 0), 1);
    add(1, "a", 1);
    add(1, "b", 1);
    add(1, "c", 2);
    Pass p = pass({0, 0, 300, 200});
    p.layout.size = 200;
    p.layout.center_x = 150;
    p.layout.center_y = 100;
    ASSERT_EQ(layoutPie(p), 0);
    const auto slices = elements<SliceElement>();
    ASSERT_EQ(slices.size(), 3u);
    const double quarter = 1.570796;
    EXPECT_NEAR(slices[0]->a1, quarter, 1e-9);
    EXPECT_NEAR(slices[0]->a2, 2 * quarter, 1e-6);
    EXPECT_NEAR(slices[2]->a2 - slices[2]->a1, 2 * quarter, 1e-6);
    EXPECT_EQ(slices[0]->radius, 100);
    // from twelve o'clock (150, 1) to three o'clock (250, 100), then the centre
    const auto* outline = static_cast<const PolygonShape*>(slices[0]->shapes[0].get());
    EXPECT_EQ(pointsOf({outline->points.front()}), (Points{{150, 1}}));
    EXPECT_EQ(pointsOf({outline->points[outline->points.size() - 3]}), (Points{{250, 100}}));
    EXPECT_EQ(pointsOf({outline->points[outline->points.size() - 2]}), (Points{{150, 100}}));
    // slices without a colour of their own take the cycle by position, shaded at half intensity
    EXPECT_EQ(slices[1]->drawStyle()->fore, 0x00FF00u);
    EXPECT_EQ(slices[1]->drawStyle()->shade, 0x007F00u);
    // one series: every slice is labelled at the end of its leader line
    const auto texts = elements<TextElement>();
    ASSERT_EQ(texts.size(), 3u);
    EXPECT_EQ(std::make_tuple(texts[0]->text, texts[0]->x, texts[0]->y, texts[0]->halign, texts[0]->vanchor),
              std::make_tuple(std::string("1"), 228L, 23L, 0L, 1L));
    const auto leaders = elements<LineElement>();
    ASSERT_EQ(leaders.size(), 3u);
    EXPECT_EQ(std::make_tuple(leaders[0]->a.x, leaders[0]->a.y), std::make_tuple(185L, 66L));
}

TEST_F(Layouts, AnExplodedSliceMovesOutAndThePieShrinks)
{
    BGR_SetGraphType(graph, 12);
    ASSERT_EQ(BGR_CreateSeries(graph, "s", 0), 1);
    add(1, "a", 1);
    add(1, "b", 1);
    add(1, "c", 2);
    ASSERT_EQ(BGR_SetItemPieExplodePercent(graph, 1, 1, 20), 0);
    EXPECT_NEAR(pieRadius(g, 100), 10000.0 / 120, 1e-9);
    Pass p = pass({0, 0, 300, 200});
    p.layout.size = 200;
    p.layout.center_x = 150;
    p.layout.center_y = 100;
    layoutPie(p);
    const auto slices = elements<SliceElement>();
    ASSERT_EQ(slices.size(), 3u);
    // radius 83; the first slice's middle at 135 degrees: 0.2 x 83 = 16.6 out, 11.7 each way
    EXPECT_EQ(std::make_tuple(slices[0]->radius, slices[0]->cx, slices[0]->cy), std::make_tuple(83L, 161L, 89L));
    EXPECT_EQ(std::make_tuple(slices[1]->cx, slices[1]->cy), std::make_tuple(150L, 100L));
}

TEST_F(Layouts, ScatterPointsAreJoinedInSeriesOrder)
{
    BGR_SetGraphType(graph, 13);
    BGR_SetCategoryDataType(graph, 2);
    ASSERT_EQ(BGR_CreateSeries(graph, "s", 0), 1);
    ASSERT_EQ(BGR_SetSeriesLineTypeEx(graph, 1, 0, 1), 0);  // a scatter series has no line of its own
    double points[3][2] = {{1, 10}, {3, 30}, {2, 20}};
    for (auto& xy : points)
        ASSERT_GT(BGR_InsertItemDouble(graph, 1, 0, xy, 2), 0);
    // x 0 to 3 over 0..300, y 0 to 30 over 200..0
    Pass p = pass({0, 0, 300, 201});
    ASSERT_EQ(layoutScatter(p), 0);
    std::vector<std::tuple<long, long, long, long>> lines;
    for (const LineElement* l : elements<LineElement>())
        lines.emplace_back(l->a.x, l->a.y, l->b.x, l->b.y);
    EXPECT_EQ(lines, (decltype(lines){{100, 133, 300, 0}, {300, 0, 200, 67}}));
    EXPECT_EQ(elements<LineElement>()[0]->layer, 50000);

    scene.clear();
    BGR_SetItemNull(graph, 1, 2);
    Pass broken = pass({0, 0, 300, 201});
    layoutScatter(broken);
    EXPECT_TRUE(elements<LineElement>().empty()) << "a null point breaks the line on both sides";
}

// Date-time axes: a graph over dates is scaled in calendar units. 1 January, 15 March and 1 July
// 2024 span 182 days: months (M = 1 + trunc(181 / 30.5) = 6, one a step), the bounds already the
// firsts of January and July, six divisions. 15 March lies 2 + 14/31 months into the six.
PSH_TIME day2024(int month, int day)
{
    PSH_TIME t;
    shdtBuildTime(&t, 2024, month, day, 0, 0, 0, 0);
    t.hour = PSH_TIME_NO_TIME;
    return t;
}

class DateAxes : public Layouts {
protected:
    // a category (or x) and a date value, or a date x and a number on a scatter graph
    void addDate(const char* category, PSH_TIME value)
    {
        BGR_VALUE_NODE nodes[2] = {{const_cast<char*>(category), 0, 6}, {&value, 0, 12}};
        ASSERT_GT(BGR_InsertItemObData(graph, 1, 0, nodes, 2), 0);
    }
    void addScatter(PSH_TIME x, double y)
    {
        BGR_VALUE_NODE nodes[2] = {{&x, 0, 12}, {&y, 0x0D00, 4}};
        ASSERT_GT(BGR_InsertItemObData(graph, 1, 0, nodes, 2), 0);
    }
    // the display format of a text element, through the record callers hand in
    void labelFormat(long element, const char* format)
    {
        unsigned char record[94] = {};
        LOGFONTA font{};
        font.lfHeight = 12;
        std::strcpy(font.lfFaceName, "Arial");
        std::memcpy(record + 26, &font, sizeof font);
        std::memcpy(record + 86, &format, sizeof format);
        ASSERT_EQ(BGR_SetDisplayAttributes(graph, element, record), 0);
    }
    std::vector<std::pair<std::string, long>> labels(long clicked, bool vertical)
    {
        std::vector<std::pair<std::string, long>> out;
        for (const TextElement* t : elements<TextElement>())
            if (t->clicked == clicked)
                out.emplace_back(t->text, vertical ? t->box.top : t->x);
        return out;
    }
};

TEST_F(DateAxes, AScatterGraphOverDatesIsLabelledByMonthsAndPlacesItsPointsByTheCalendar)
{
    BGR_SetGraphType(graph, 13);
    ASSERT_EQ(BGR_CreateSeries(graph, "s", 0), 1);
    ASSERT_EQ(BGR_SetSeriesLineTypeEx(graph, 1, 0, 1), 0);
    addScatter(day2024(1, 1), 10);
    addScatter(day2024(3, 15), 20);
    addScatter(day2024(7, 1), 30);
    labelFormat(6, "mmm yyyy");
    // x 0 to 300: the months 50 pixels apart; 15 March at trunc(2.4516 / 6 x 300 + 0.5) = 123,
    // within a pixel of 74 / 182 of the axis (122)
    Pass p = pass({0, 0, 300, 201});
    ASSERT_TRUE(p.x_dates);
    EXPECT_FALSE(p.value_dates) << "the values are numbers";
    ASSERT_EQ(layoutScatter(p), 0);
    std::vector<long> xs;
    for (const LineElement* l : elements<LineElement>())
        if (l->clicked == kObjSeries)
            xs.push_back(l->b.x);
    EXPECT_EQ(xs, (std::vector<long>{123, 300}));

    scene.clear();
    ASSERT_EQ(drawAxesFront(p), 0);
    const std::vector<std::pair<std::string, long>> expected = {
        {"Jan 2024", 0},   {"Feb 2024", 50},  {"Mar 2024", 100}, {"Apr 2024", 150},
        {"May 2024", 200}, {"Jun 2024", 250}, {"Jul 2024", 300}};
    EXPECT_EQ(labels(kObjCategoryAxis, false), expected);
}

TEST_F(DateAxes, AreasAndBoxesOverDatesStandOnTheAxisMinimum)
{
    // the same dates as values of three categories: 1 January at the bottom (200), 15 March at
    // 200 - trunc(0.4086 x 200 + 0.5) = 118, 1 July at the top; the base line is the minimum's
    BGR_SetGraphType(graph, 0);
    ASSERT_EQ(BGR_CreateSeries(graph, "s", 0), 1);
    addDate("a", day2024(1, 1));
    addDate("b", day2024(3, 15));
    addDate("c", day2024(7, 1));
    labelFormat(7, "mmm");
    // x 0, 150, 299 as for numbers (step 299 / 2)
    Pass p = pass({0, 0, 300, 200});
    ASSERT_TRUE(p.value_dates);
    ASSERT_EQ(layoutArea(p), 0);
    const auto areas = elements<AreaElement>();
    ASSERT_EQ(areas.size(), 2u);
    EXPECT_EQ(pointsOf(areas[0]->points), (Points{{1, 200}, {1, 200}, {150, 118}, {150, 200}, {1, 200}}));
    EXPECT_EQ(pointsOf(areas[1]->points), (Points{{151, 200}, {151, 118}, {299, 0}, {299, 200}, {151, 200}}));

    // the value axis: a label a month, 200 / 6 pixels apart upward
    scene.clear();
    drawAxesFront(p);
    std::vector<std::string> texts;
    for (const auto& [text, at] : labels(kObjValueAxis, true))
        texts.push_back(text);
    EXPECT_EQ(texts, (std::vector<std::string>{"Jan", "Feb", "Mar", "Apr", "May", "Jun", "Jul"}));

    // 3D columns: boxes from the bottom up to their dates
    scene.clear();
    BGR_SetGraphType(graph, 7);
    Pass columns = pass({0, 0, 300, 200});
    ASSERT_EQ(layoutColumns3D(columns), 0);
    std::vector<std::pair<long, long>> boxes;
    for (const BoxElement3D* b : elements<BoxElement3D>())
        boxes.emplace_back(b->y, b->height);
    std::sort(boxes.begin(), boxes.end());  // the order of layout follows the rotation
    EXPECT_EQ(boxes, (std::vector<std::pair<long, long>>{{200, 0}, {200, 82}, {200, 200}}));
}

}  // namespace
