// Whole graphs drawn through the drawing entries into a DIB canvas: the pixels of the background,
// the bars and the axis line where the layout puts them (worked by hand from the font's metrics),
// the clicked object under a point, the kept picture and the direct drawing.
#include <cstring>
#include <vector>

#include "tests/graph/graph_fixture.h"
#include "tests/support/dib_canvas.h"

namespace {

using namespace qw::graph;

constexpr COLORREF kWhite = RGB(255, 255, 255), kBlack = RGB(0, 0, 0), kRed = RGB(255, 0, 0);

class ShowGraph : public qw_test::GraphFixture {
protected:
    void SetUp() override
    {
        GraphFixture::SetUp();
        // no title and no axis titles: the plot follows from the font's metrics and the tick labels
        BGR_SetTitle(graph, "");
        for (long axis = 0; axis < 3; ++axis)
            BGR_SetAxisLabel(graph, axis, "");
        ASSERT_EQ(BGR_CreateSeries(graph, "s", 0), 1);
        add(1, "a", 10);
        add(1, "b", 20);
        add(1, "c", 40);
        // the automatic font height min(300, 200) / 20 = 10 gives the character sizes
        LOGFONTA f{};
        f.lfHeight = 10;
        f.lfWeight = FW_NORMAL;
        f.lfOutPrecision = OUT_STROKE_PRECIS;
        f.lfClipPrecision = 0x30;
        f.lfQuality = PROOF_QUALITY;
        f.lfPitchAndFamily = 0x26;
        std::strcpy(f.lfFaceName, "Arial");
        HFONT font = CreateFontIndirectA(&f);
        HGDIOBJ old = SelectObject(canvas.dc(), font);
        TEXTMETRICA tm;
        GetTextMetricsA(canvas.dc(), &tm);
        INT widths[256];
        GetCharWidthA(canvas.dc(), 0, 255, widths);
        SelectObject(canvas.dc(), old);
        DeleteObject(font);
        cw = tm.tmAveCharWidth;
        ch = tm.tmHeight;
        // the value axis runs 0 to 40 labelled every 10; the category labels are one line high
        long labels = 0;
        for (const char* text : {"0", "10", "20", "30", "40"})
            labels = std::max<long>(labels, widths[uint8_t(text[0])] + (text[1] ? widths[uint8_t(text[1])] : 0));
        const long line = tm.tmHeight + tm.tmExternalLeading;
        // title (4 ch)/5 high; body below it; T = 3 x (200/75) / 2 = 3 beside the texts of each axis
        const long y0 = ch / 3 + 4 * ch / 5 + ch / 5;
        const long body_top = y0 + ch / 3, body_left = cw / 3;
        const long body_width = 300 - 2 * (cw / 3), body_height = 200 - 2 * (ch / 3) - body_top;
        const long VT = labels + 3, HT = line + 3;
        plot = {body_left + VT + cw / 5, body_top, body_width - (VT + cw / 5), body_height - HT};
    }
    qw_test::Canvas canvas{300, 200};
    long cw = 0, ch = 0;
    Box plot;
};

TEST_F(ShowGraph, ColumnsStandOnTheAxisWhereTheLayoutPutsThem)
{
    ASSERT_EQ(BGR_ShowGraphDirect(graph, canvas.dc(), canvas.dc(), 0, 0, 300, 200), 0);
    // unit width PW / 7; the third column, value 40, fills the plot's height
    const BarLayout b = [&] {
        BarLayout l;
        l.length = plot.width;
        l.slots = 3;
        l.gap = 1.0;
        return l;
    }();
    const long w = static_cast<long>(barUnitWidth(b));
    const long x3 = static_cast<long>(plot.left + barGap(b) + 2 * barPitch(b) + 0.5);
    EXPECT_EQ(canvas.at(x3 + w / 2, plot.top + 2), kRed) << "the top of the 40 column";
    EXPECT_EQ(canvas.at(x3 + w / 2, plot.bottom() - 2), kRed);
    const long x1 = static_cast<long>(plot.left + barGap(b) + 0.5);
    EXPECT_EQ(canvas.at(x1 + w / 2, plot.top + plot.height * 3 / 4 + 3), kRed) << "the 10 column's quarter";
    EXPECT_EQ(canvas.at(x1 + w / 2, plot.top + plot.height * 3 / 4 - 3), kWhite);
    EXPECT_EQ(canvas.at(x1 - 3, plot.bottom() - 5), kWhite) << "the gap between the axis and the first column";
    // the value axis line down the plot's left edge, the category axis along its bottom
    EXPECT_EQ(canvas.at(plot.left, plot.top + 10), kBlack);
    EXPECT_EQ(canvas.at(plot.left + 10, plot.bottom()), kBlack);
    EXPECT_EQ(canvas.at(plot.left + 10, plot.bottom() - 2), kWhite);
    // the border frames the graph
    EXPECT_EQ(canvas.at(0, 100), kBlack);
    EXPECT_EQ(canvas.at(150, 199), kBlack);

    long type = -5, series = -5, point = -5;
    ASSERT_EQ(BGR_GetClickedObject(graph, x3 + w / 2, plot.top + 20, &type, &series, &point), 0);
    EXPECT_EQ(std::make_tuple(type, series, point), std::make_tuple(long(kObjItem), 1L, 3L));
    type = -5;
    BGR_GetClickedObject(graph, x1 + w / 2, plot.top + 5, &type, &series, &point);
    EXPECT_EQ(std::make_tuple(type, series, point), std::make_tuple(-5L, 0L, 0L)) << "above the column: nothing";
    BGR_GetClickedObject(graph, x1 + w / 2, plot.bottom() + 2, &type, &series, &point);
    EXPECT_EQ(type, kObjCategoryAxis) << "the band under the plot";
    long painter = -5;
    BGR_GetPainterObject(graph, x1 + w / 2, plot.top + 5, &painter);
    EXPECT_EQ(painter, -5) << "nothing there";
    BGR_GetPainterObject(graph, x3 + w / 2, plot.top + 20, &painter);
    EXPECT_EQ(painter, kObjItem);
}

TEST_F(ShowGraph, TheKeptPictureIsDrawnAgainOnlyAfterAChange)
{
    qw_test::Canvas screen(400, 300);
    ASSERT_EQ(BGR_ShowGraph(graph, screen.dc(), 50, 40, 300, 200), 0);
    EXPECT_EQ(drawPasses(graph), 1);
    EXPECT_EQ(screen.at(50, 140), kBlack) << "the border at the graph's place";
    EXPECT_EQ(screen.at(49, 140), qw_test::kSentinel);
    EXPECT_EQ(screen.at(60, 45), kWhite);
    BGR_ShowGraph(graph, screen.dc(), 50, 40, 300, 200);
    EXPECT_EQ(drawPasses(graph), 1);
    BGR_SetSeriesColor(graph, 1, 0x00FF00);
    BGR_ShowGraph(graph, screen.dc(), 50, 40, 300, 200);
    EXPECT_EQ(drawPasses(graph), 2);
    BGR_ShowGraph(graph, screen.dc(), 0, 0, 200, 200);
    EXPECT_EQ(drawPasses(graph), 3) << "a new size draws again";
    EXPECT_EQ(BGR_UpdateGraph(graph, screen.dc()), 0);
    EXPECT_EQ(drawPasses(graph), 4) << "an update draws whatever changed";
    EXPECT_EQ(BGR_UpdateGraph(nullptr, screen.dc()), -1);
    EXPECT_EQ(screen.at(199, 100), kBlack);
}

TEST_F(ShowGraph, DirectDrawingMovesTheOriginAndLeavesItAsItWas)
{
    qw_test::Canvas page(400, 300);
    ASSERT_EQ(BGR_ShowGraphDirect(graph, page.dc(), page.dc(), 100, 50, 300, 200), 0);
    EXPECT_EQ(page.at(100, 150), kBlack);
    EXPECT_EQ(page.at(99, 150), qw_test::kSentinel);
    POINT origin;
    GetViewportOrgEx(page.dc(), &origin);
    EXPECT_EQ(std::make_pair(origin.x, origin.y), std::make_pair(0L, 0L));
}

TEST_F(ShowGraph, AGraphWithoutRoomShowsItsBackgroundAndTitle)
{
    // texts of a fixed height 12, the graph-wide font too, as a graph control's definition gives
    // them: 40 pixels leave no room for the plot
    BGR_DISPLAY_DEF record{};
    record.back_colour = 0x20FFFFFF;
    record.font.lfHeight = 12;
    std::strcpy(record.font.lfFaceName, "Arial");
    BGR_GRAPH_DEF d{};
    d.type = 6;
    d.width = 300;
    d.height = 40;
    d.title = "Sales";
    d.back_colour = 0xFFFFFF;
    d.gap = 100;
    d.perspective = 2;
    d.depth = 100;
    d.series_sort = d.category_sort = 1;
    d.title_display = d.legend_display = d.label_display = record;
    for (BGR_AXIS_DEF* axis : {&d.series_axis, &d.category_axis, &d.value_axis}) {
        axis->auto_scale = 1;
        axis->text = axis->label_display = record;
    }
    BGR_DestroyGraph(graph);
    graph = BGR_ReCreateGraph(&d, storage, nullptr);
    ASSERT_NE(graph, nullptr);
    qw_test::Canvas small(300, 40);
    ASSERT_EQ(BGR_ShowGraphDirect(graph, small.dc(), small.dc(), 0, 0, 300, 40), 0);
    int title = 0;
    for (int y = 1; y < 39; ++y)
        for (int x = 1; x < 299; ++x)
            title += small.at(x, y) != kWhite;
    EXPECT_GT(title, 10) << "the title's ink";
    const Scene* scene = graphScene(graph);
    ASSERT_NE(scene, nullptr);
    for (const auto& e : scene->elements())
        EXPECT_NE(e->kind, kElemBar);
}

TEST_F(ShowGraph, TheTitleIsWrittenInItsBox)
{
    BGR_SetTitle(graph, "Sales");
    BGR_ShowGraphDirect(graph, canvas.dc(), canvas.dc(), 0, 0, 300, 200);
    // the title's box: (cw, ch/5) to (300 - cw, ch/5 + the title font's line height)
    const Scene* scene = graphScene(graph);
    const TextElement* title = nullptr;
    for (const auto& e : scene->elements())
        if (e->clicked == kObjTitle)
            title = static_cast<const TextElement*>(e.get());
    ASSERT_NE(title, nullptr);
    EXPECT_EQ(title->box.left, cw);
    EXPECT_EQ(title->box.top, ch / 5);
    long ink_top = 1000, ink_bottom = -1;
    const long body_top = title->box.top + title->box.bottom + ch / 5 + ch / 3;
    for (int y = 1; y < body_top; ++y)
        for (int x = plot.left + 2; x < 300 - cw; ++x)  // right of the value axis' labels
            if (canvas.at(x, y) == kBlack) {
                ink_top = std::min<long>(ink_top, y);
                ink_bottom = std::max<long>(ink_bottom, y);
            }
    EXPECT_GE(ink_top, title->box.top);
    EXPECT_LE(ink_bottom, title->box.top + title->box.bottom);
    long type = -1, series, point;
    BGR_GetClickedObject(graph, title->box.left + 5, title->box.top + 2, &type, &series, &point);
    EXPECT_EQ(type, kObjTitle);
}

TEST_F(ShowGraph, ATitleOfTheSameWidthIsWrittenAgainInTheKeptPicture)
{
    BGR_SetTitle(graph, "Sales");
    qw_test::Canvas screen(300, 200);
    ASSERT_EQ(BGR_ShowGraph(graph, screen.dc(), 0, 0, 300, 200), 0);
    ASSERT_EQ(drawPasses(graph), 1);
    auto pixels = [&] {
        std::vector<COLORREF> out;
        for (int y = 0; y < 200; ++y)
            for (int x = 0; x < 300; ++x)
                out.push_back(screen.at(x, y));
        return out;
    };
    const std::vector<COLORREF> before = pixels();
    const Box title = drawnLayout(graph)->box[kBoxTitle];
    // the same letters in another order measure the same: only the title's box is written again
    EXPECT_EQ(BGR_SetTitle(graph, "Seals"), 0);
    EXPECT_FALSE(g->needs_redraw);
    EXPECT_STREQ(BGR_GetTitle(graph), "Seals");
    ASSERT_EQ(BGR_ShowGraph(graph, screen.dc(), 0, 0, 300, 200), 0);
    EXPECT_EQ(drawPasses(graph), 1) << "the kept picture stays";
    const std::vector<COLORREF> after = pixels();
    long changed = 0, outside = 0;
    for (int y = 0; y < 200; ++y)
        for (int x = 0; x < 300; ++x)
            if (before[y * 300 + x] != after[y * 300 + x]) {
                ++changed;
                outside += x < title.left || x >= title.right() || y < title.top || y >= title.bottom();
            }
    EXPECT_GT(changed, 0);
    EXPECT_EQ(outside, 0);
    long type = -1, series, point;
    BGR_GetClickedObject(graph, title.left + title.width / 2, title.top + title.height / 2, &type, &series, &point);
    EXPECT_EQ(type, kObjTitle);
    // another width, or a title appearing or going, draws the graph again
    for (const char* text : {"Sales by quarter", "", "Sales"}) {
        const long passes = drawPasses(graph);
        EXPECT_EQ(BGR_SetTitle(graph, text), 0);
        EXPECT_TRUE(g->needs_redraw) << text;
        BGR_ShowGraph(graph, screen.dc(), 0, 0, 300, 200);
        EXPECT_EQ(drawPasses(graph), passes + 1) << text;
    }
}

TEST_F(ShowGraph, EveryTypeDrawsTheElementsOfItsKind)
{
    const struct {
        long type, kind;
    } cases[] = {{0, kElemArea},  {1, kElemBar},      {4, kElemBar},       {6, kElemBar},
                 {7, kElemBox},   {2, kElemBox},      {11, kElemPolyline}, {12, kElemSlice},
                 {13, kElemMarker}, {14, kElemSlice3D}, {15, kElemSlab},   {16, kElemRibbon}};
    // a scatter graph's points carry numbers on both axes: a second series of (x, y) points
    ASSERT_EQ(BGR_CreateSeries(graph, "xy", 0), 2);
    for (const auto& c : cases) {
        BGR_SetGraphType(graph, c.type);
        if (c.type == 13) {
            BGR_SetCategoryDataType(graph, 2);
            double points[2][2] = {{1, 5}, {2, 8}};
            for (auto& xy : points)
                ASSERT_GT(BGR_InsertItemDouble(graph, 2, 0, xy, 2), 0);
        }
        ASSERT_EQ(BGR_ShowGraphDirect(graph, canvas.dc(), canvas.dc(), 0, 0, 300, 200), 0);
        long found = 0;
        for (const auto& e : graphScene(graph)->elements())
            found += e->kind == c.kind;
        EXPECT_GE(found, 1) << "type " << c.type;
    }
}

}  // namespace

namespace {

using namespace qw::graph;

class PieLabels : public qw_test::GraphFixture {};

TEST_F(PieLabels, LabelsOfAutomaticSizeShrinkToAQuarterOfTheBody)
{
    BGR_SetGraphType(graph, 12);
    BGR_CreateSeries(graph, "s", 0);
    add(1, "a", 1234567890123.0);
    add(1, "b", 1);
    qw_test::Canvas canvas(200, 200);
    ASSERT_EQ(BGR_ShowGraphDirect(graph, canvas.dc(), canvas.dc(), 0, 0, 200, 200), 0);
    const TextElement* label = nullptr;
    for (const auto& e : graphScene(graph)->elements())
        if (e->kind == kElemText && e->painter == 12)
            label = static_cast<const TextElement*>(e.get());
    ASSERT_NE(label, nullptr);
    // the automatic height is 200 / 20 = 10; the 13-digit label is wider than a quarter of the body
    EXPECT_LT(label->attrs.font.lfHeight, 10);
    long w, h;
    measureText(label->attrs, canvas.dc(), label->text, &w, &h);
    // the body is narrower than the graph: a quarter of it is below 50
    EXPECT_TRUE(w <= 50 || std::labs(label->attrs.font.lfHeight) == 4) << w;
}

}  // namespace
