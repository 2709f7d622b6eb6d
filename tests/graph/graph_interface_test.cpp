// The graph's handle interface beyond the records' basics: the drawing flags the type presets, the
// fill and the axes' data types, an axis's bounds as texts, points set by category text or by x and
// y, the clicked-object type names and the outline inversion, the built-in test and sample data,
// and copies of whole graphs compared field by field.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "foundation/storage.h"
#include "graph/graph.h"
#include "graph/graph_record.h"
#include "graph/layout.h"
#include "tests/graph/graph_fixture.h"

namespace {

using namespace qw::graph;

class GraphInterface : public ::testing::Test {
protected:
    void SetUp() override
    {
        storage = qwstg_begin(0);
        ASSERT_NE(storage, nullptr);
        graph = BGR_CreateGraph(nullptr, storage, nullptr, 200, 300);
        ASSERT_NE(graph, nullptr);
        g = asGraph(graph);
    }
    void TearDown() override
    {
        BGR_DestroyGraph(graph);
        qwstg_end(storage);
    }
    std::string str(const char* text) { return text ? text : "<null>"; }
    // The series' points as (category label, value) pairs.
    std::vector<std::pair<std::string, double>> points(long series, void* of = nullptr)
    {
        void* h = of ? of : graph;
        std::vector<std::pair<std::string, double>> out;
        for (long p = 1; p <= BGR_GetItemCount(h, series); ++p)
            out.emplace_back(str(BGR_GetItemString(h, series, p, 0)), BGR_GetItemNumber(h, series, p, 1));
        return out;
    }
    qwstg_context* storage = nullptr;
    void* graph = nullptr;
    Graph* g = nullptr;
};

TEST_F(GraphInterface, GraphTypesPresetTheirViewFlagsAndLegend)
{
    // each row starts from a view and legend of its own, set after the type before it; a shown
    // legend goes left of a pie and below the others, a hidden one stays hidden
    struct Case {
        long type, legend_before;
        long three_d, objects, stacked, elevation, rotation, perspective, depth, legend;
        const char* legend_expression;
    } const cases[] = {
        {7, 2, 1, 0, 0, 20, -20, 2, 100, 4, "series"},    {3, 3, 0, 1, 0, 20, -20, 2, 100, 4, "series"},
        {4, 1, 0, 0, 1, 20, -20, 2, 100, 4, "series"},    {10, 0, 0, 1, 1, 20, -20, 2, 100, 0, "series"},
        {14, 4, 1, 0, 0, -60, -20, 1, 50, 1, "category"}, {6, 1, 0, 0, 0, 20, -20, 2, 100, 4, "series"},
        {12, 0, 0, 0, 0, 20, -20, 2, 100, 0, "category"}, {16, 3, 1, 0, 0, 20, -20, 2, 100, 4, "series"},
        {11, 4, 0, 0, 0, 20, -20, 2, 100, 4, "series"},
    };
    for (const Case& c : cases) {
        BGR_SetElevation(graph, 45);
        BGR_SetRotation(graph, 45);
        BGR_SetPerspective(graph, 50);
        BGR_SetDepth(graph, 300);
        BGR_SetLegend(graph, c.legend_before);
        g->needs_redraw = false;
        EXPECT_EQ(BGR_SetGraphType(graph, c.type), 0) << c.type;
        EXPECT_TRUE(g->needs_redraw) << c.type;
        EXPECT_EQ(BGR_Get3D(graph), c.three_d) << c.type;
        EXPECT_EQ(BGR_Get3DObjects(graph), c.objects) << c.type;
        EXPECT_EQ(BGR_GetStacked(graph), c.stacked) << c.type;
        EXPECT_EQ(BGR_GetElevation(graph), c.elevation) << c.type;
        EXPECT_EQ(BGR_GetRotation(graph), c.rotation) << c.type;
        EXPECT_EQ(BGR_GetPerspective(graph), c.perspective) << c.type;
        EXPECT_EQ(BGR_GetDepth(graph), c.depth) << c.type;
        EXPECT_EQ(BGR_GetLegend(graph), c.legend) << c.type;
        BGR_DISPLAY_DEF legend{};
        ASSERT_EQ(BGR_GetDisplayAttributes(graph, 8, &legend), 0);
        EXPECT_STREQ(legend.expression, c.legend_expression) << c.type;
    }
    // series are set up for the type: a line graph's drawn with a solid line and marked with the
    // default symbol of their place, a scatter graph's only marked, the others' neither
    BGR_Reset(graph, 0);
    ASSERT_EQ(BGR_CreateSeries(graph, "a", 0), 1);
    ASSERT_EQ(BGR_CreateSeries(graph, "b", 0), 2);
    const struct {
        long type, line_style, symbol_of_2;
    } styles[] = {{13, 5, 2}, {6, 5, 0}, {11, 0, 2}, {12, 5, 0}};
    for (const auto& c : styles) {
        BGR_SetGraphType(graph, c.type);
        int16_t style = -1, width = -1;
        long symbol = -1;
        ASSERT_EQ(BGR_GetSeriesLineTypeEx(graph, 2, &style, &width), 0);
        ASSERT_EQ(BGR_GetSeriesBitmapEnum(graph, 2, &symbol), 0);
        EXPECT_EQ(style, c.line_style) << c.type;
        EXPECT_EQ(symbol, c.symbol_of_2) << c.type;
    }
    ASSERT_EQ(BGR_CreateSeries(graph, "c", 0), 3);
    long symbol = -1;
    BGR_GetSeriesBitmapEnum(graph, 3, &symbol);
    EXPECT_EQ(symbol, 0) << "made on a pie";
    BGR_Reset(graph, 0);
    // an overlay series stays one on an area graph and is none on a line graph
    BGR_SetGraphType(graph, 6);
    ASSERT_EQ(BGR_CreateSeries(graph, "@OVERLAY\ttrend", 0), 1);
    long overlay = 0;
    ASSERT_EQ(BGR_GetSeriesOverlay(graph, 1, &overlay), 0);
    ASSERT_EQ(overlay, 1);
    BGR_SetGraphType(graph, 0);
    BGR_GetSeriesOverlay(graph, 1, &overlay);
    EXPECT_EQ(overlay, 1);
    BGR_SetGraphType(graph, 11);
    BGR_GetSeriesOverlay(graph, 1, &overlay);
    EXPECT_EQ(overlay, 0);
    // the type already set changes nothing
    BGR_SetElevation(graph, 45);
    EXPECT_EQ(BGR_SetGraphType(graph, 11), 1);
    EXPECT_EQ(BGR_GetElevation(graph), 45);
    // into and out of scatter graphs the category texts take the general format
    BGR_DISPLAY_DEF texts{};
    ASSERT_EQ(BGR_GetDisplayAttributes(graph, 6, &texts), 0);
    texts.format = "0.0";
    BGR_SetDisplayAttributes(graph, 6, &texts);
    BGR_SetGraphType(graph, 0);
    ASSERT_EQ(BGR_GetDisplayAttributes(graph, 6, &texts), 0);
    EXPECT_STREQ(texts.format, "0.0") << "line to area keeps it";
    BGR_SetGraphType(graph, 13);
    ASSERT_EQ(BGR_GetDisplayAttributes(graph, 6, &texts), 0);
    EXPECT_STREQ(texts.format, "[General]");
    texts.format = "0.0";
    BGR_SetDisplayAttributes(graph, 6, &texts);
    BGR_SetGraphType(graph, 6);
    ASSERT_EQ(BGR_GetDisplayAttributes(graph, 6, &texts), 0);
    EXPECT_STREQ(texts.format, "[General]");
    ASSERT_EQ(BGR_InsertCategory(graph, 0, "North"), 1);
    EXPECT_STREQ(BGR_GetCategoryLabel(graph, 1), "North") << "a text category shows as it is";
    // depth only for the types drawn with it; turning it off always works
    BGR_SetGraphType(graph, 6);
    EXPECT_EQ(BGR_Set3D(graph, 1), -1);
    EXPECT_EQ(BGR_Get3D(graph), 0);
    BGR_SetGraphType(graph, 7);
    g->needs_redraw = false;
    EXPECT_EQ(BGR_Set3D(graph, 0), 0);
    EXPECT_EQ(BGR_Get3D(graph), 0);
    EXPECT_TRUE(g->needs_redraw);
    EXPECT_EQ(BGR_Set3D(graph, 1), 0);
    // the other flags are stored as given
    EXPECT_EQ(BGR_SetStacked(graph, 1), 0);
    EXPECT_EQ(BGR_Set3DObjects(graph, 1), 0);
    EXPECT_EQ(BGR_SetXisString(graph, 1), 0);
    EXPECT_EQ(BGR_GetStacked(graph), 1);
    EXPECT_EQ(BGR_Get3DObjects(graph), 1);
    EXPECT_EQ(BGR_GetXisString(graph), 1);
    // a stacked graph takes numbers only on its value axis
    EXPECT_EQ(BGR_ValidItemDataType(graph, 2, 3), 0);
    for (auto set : {BGR_Set3D, BGR_SetStacked, BGR_Set3DObjects, BGR_SetXisString})
        EXPECT_EQ(set(nullptr, 0), -1);
    EXPECT_EQ(BGR_Get3D(nullptr), 0);
}

TEST_F(GraphInterface, FillAndDataTypes)
{
    EXPECT_EQ(BGR_GetFill(graph), 0);
    g->needs_redraw = false;
    EXPECT_EQ(BGR_SetFill(graph, 3), 0);
    EXPECT_TRUE(g->needs_redraw);
    EXPECT_EQ(BGR_SetFill(graph, 3), 1);
    EXPECT_EQ(BGR_GetFill(graph), 3);
    EXPECT_EQ(BGR_SetFill(nullptr, 3), -1);

    long types[3] = {};
    EXPECT_EQ(BGR_GetSeriesDataType(graph, &types[0]), 0);
    EXPECT_EQ(BGR_GetCategoryDataType(graph, &types[1]), 0);
    EXPECT_EQ(BGR_GetValueDataType(graph, &types[2]), 0);
    EXPECT_EQ(types[0], 1);
    EXPECT_EQ(types[1], 1);
    EXPECT_EQ(types[2], 2);
    EXPECT_EQ(BGR_GetCategoryDataType(graph, nullptr), -1);
    EXPECT_EQ(BGR_GetValueDataType(nullptr, &types[2]), -1);

    // with changes not allowed the data types and the data stay
    ASSERT_EQ(BGR_CreateSeries(graph, "s", 0), 1);
    ASSERT_EQ(BGR_InsertItem(graph, 1, 0, 5.0, nullptr, "A"), 1);
    EXPECT_EQ(BGR_SetAllowDataTypeChange(graph, 0), 0);
    EXPECT_EQ(BGR_SetCategoryDataType(graph, 2), -1);
    EXPECT_EQ(BGR_SetValueDataType(graph, 3), -1);
    BGR_GetCategoryDataType(graph, &types[1]);
    EXPECT_EQ(types[1], 1);
    EXPECT_EQ(BGR_GetCategoryCount(graph), 1);
    EXPECT_EQ(BGR_SetAllowDataTypeChange(graph, 1), 0);
    EXPECT_EQ(BGR_SetCategoryDataType(graph, 2), 0);
    BGR_GetCategoryDataType(graph, &types[1]);
    EXPECT_EQ(types[1], 2);
    EXPECT_EQ(BGR_GetCategoryCount(graph), 0);  // the text categories no longer fit

    EXPECT_EQ(BGR_ForceNoCoprocessor(7), 0);
    EXPECT_EQ(BGR_DumpStorage(nullptr, "x"), -1);
}

TEST_F(GraphInterface, AxisBoundsAsTexts)
{
    char buffer[32];
    // a new value axis runs 0 to 100, shown through "[General]"
    EXPECT_EQ(str(BGR_GetAxisMinValString(graph, 2, buffer, sizeof buffer)), "0");
    EXPECT_EQ(str(BGR_GetAxisMaxValString(graph, 2, buffer, sizeof buffer)), "100");
    EXPECT_EQ(BGR_SetAxisMinMaxValString(graph, 2, "5", "50.5"), 0);
    EXPECT_DOUBLE_EQ(BGR_GetAxisMinVal(graph, 2), 5.0);
    EXPECT_DOUBLE_EQ(BGR_GetAxisMaxVal(graph, 2), 50.5);
    EXPECT_EQ(str(BGR_GetAxisMaxValString(graph, 2, buffer, sizeof buffer)), "50.5");
    // failures leave both bounds
    struct Case {
        const char *low, *high;
        long result;
    } const cases[] = {{"abc", "10", -1}, {nullptr, "10", -1}, {"5", "x", -2}, {"50", "5", -3}, {"7", "7", -3}};
    for (const Case& c : cases) {
        EXPECT_EQ(BGR_SetAxisMinMaxValString(graph, 2, c.low, c.high), c.result) << str(c.low) << " " << c.high;
        EXPECT_DOUBLE_EQ(BGR_GetAxisMinVal(graph, 2), 5.0);
        EXPECT_DOUBLE_EQ(BGR_GetAxisMaxVal(graph, 2), 50.5);
    }
    // a text axis has no bounds: the buffer is emptied, null answered
    std::strcpy(buffer, "old");
    EXPECT_EQ(BGR_GetAxisMinValString(graph, 0, buffer, sizeof buffer), nullptr);
    EXPECT_STREQ(buffer, "");
    EXPECT_EQ(BGR_SetAxisMinMaxValString(graph, 0, "1", "2"), -1);
    EXPECT_EQ(BGR_GetAxisMinValString(graph, 5, buffer, sizeof buffer), nullptr);
    // a short buffer keeps what fits
    char small[3];
    EXPECT_EQ(str(BGR_GetAxisMaxValString(graph, 2, small, sizeof small)), "50");

    // date-time bounds: "" until set, then their texts
    ASSERT_EQ(BGR_SetValueDataType(graph, 3), 0);
    EXPECT_EQ(str(BGR_GetAxisMinValString(graph, 2, buffer, sizeof buffer)), "");
    EXPECT_EQ(BGR_SetAxisMinMaxValString(graph, 2, "1995-01-01", "1995-03-01"), 0);
    EXPECT_EQ(str(BGR_GetAxisMinValString(graph, 2, buffer, sizeof buffer)), "1995-01-01");
    EXPECT_EQ(str(BGR_GetAxisMaxValString(graph, 2, buffer, sizeof buffer)), "1995-03-01");
    PSH_TIME t{};
    ASSERT_EQ(BGR_GetAxisMaxValDateTime(graph, 2, &t), 0);
    EXPECT_EQ(t.year, 95);
    EXPECT_EQ(t.month, 2);
    EXPECT_EQ(BGR_SetAxisMinMaxValString(graph, 2, "1995-03-01", "1995-01-01"), -3);
    EXPECT_EQ(BGR_SetAxisMinMaxValString(graph, 2, "someday", "1995-01-01"), -1);
}

TEST_F(GraphInterface, SeriesBySequenceAndLabel)
{
    ASSERT_EQ(BGR_CreateSeries(graph, "a", 0), 1);
    ASSERT_EQ(BGR_CreateSeries(graph, "b", 0), 2);
    EXPECT_EQ(BGR_GetSeriesBySequence(graph, 2), &g->series[1]);
    EXPECT_EQ(BGR_GetSeriesBySequence(graph, 0), nullptr);
    EXPECT_EQ(BGR_GetSeriesBySequence(graph, 3), nullptr);
    g->needs_redraw = false;
    EXPECT_EQ(BGR_SetSeriesLabel(graph, 2, "Beta"), 0);
    EXPECT_EQ(g->series[1].label, "Beta");
    EXPECT_EQ(str(BGR_GetSeriesName(graph, 2)), "b");  // the name stays
    EXPECT_TRUE(g->needs_redraw);
    EXPECT_EQ(BGR_SetSeriesLabel(graph, 2, nullptr), 0);
    EXPECT_EQ(g->series[1].label, "");
    EXPECT_EQ(BGR_SetSeriesLabel(graph, 3, "x"), -1);
}

TEST_F(GraphInterface, PointsByCategoryText)
{
    ASSERT_EQ(BGR_CreateSeries(graph, "s", 0), 1);
    // position 0 with a category: the category's point; categories sorted ascending
    EXPECT_EQ(BGR_InsertItem(graph, 1, 0, 10.0, nullptr, "B"), 1);
    EXPECT_EQ(BGR_InsertItem(graph, 1, 0, 20.0, nullptr, "A"), 1);
    using P = std::vector<std::pair<std::string, double>>;
    EXPECT_EQ(points(1), (P{{"A", 20.0}, {"B", 10.0}}));
    // an existing category's point is changed, not added
    EXPECT_EQ(BGR_InsertItem(graph, 1, 0, 15.0, nullptr, "B"), 2);
    EXPECT_EQ(points(1), (P{{"A", 20.0}, {"B", 15.0}}));
    EXPECT_EQ(BGR_GetCategoryCount(graph), 2);
    // without a category: appended at 0, inserted before at a position inside
    EXPECT_EQ(BGR_InsertItem(graph, 1, 0, 30.0, nullptr, ""), 3);
    EXPECT_EQ(BGR_InsertItem(graph, 1, 1, 40.0, nullptr, nullptr), 1);
    EXPECT_EQ(BGR_GetItemCount(graph, 1), 4);
    EXPECT_DOUBLE_EQ(BGR_GetItemNumber(graph, 1, 1, 1), 40.0);
    EXPECT_DOUBLE_EQ(BGR_GetItemNumber(graph, 1, 4, 1), 30.0);
    EXPECT_EQ(BGR_InsertItem(graph, 1, -1, 1.0, nullptr, "A"), -1);
    EXPECT_EQ(BGR_InsertItem(graph, 2, 0, 1.0, nullptr, "A"), -1);

    // set: a new category text is added and takes the value; an existing one is found whatever
    // the position
    ASSERT_EQ(BGR_Reset(graph, 2), 0);
    EXPECT_EQ(BGR_SetItem(graph, 1, 0, 5.0, nullptr, "C"), 0);
    EXPECT_EQ(BGR_SetItem(graph, 1, 7, 6.0, nullptr, "A"), 0);
    EXPECT_EQ(BGR_SetItem(graph, 1, 7, 7.0, nullptr, "C"), 0);
    EXPECT_EQ(points(1), (P{{"C", 7.0}, {"A", 6.0}}));  // appended past the end
    // a text not there at an existing position replaces that category
    EXPECT_EQ(BGR_SetItem(graph, 1, 1, 8.0, nullptr, "Z"), 0);
    EXPECT_EQ(points(1), (P{{"Z", 8.0}, {"A", 6.0}}));
    EXPECT_EQ(str(BGR_GetCategoryLabel(graph, 1)), "Z");
    // no category: the position as it is, the places before held by empty points
    EXPECT_EQ(BGR_SetItem(graph, 1, 5, 9.0, nullptr, nullptr), 0);
    EXPECT_EQ(BGR_GetItemCount(graph, 1), 5);
    EXPECT_EQ(BGR_ItemIsNull(graph, 1, 3), 1);
    EXPECT_EQ(BGR_ItemIsNull(graph, 1, 5), 0);
    EXPECT_DOUBLE_EQ(BGR_GetItemNumber(graph, 1, 5, 1), 9.0);
    EXPECT_EQ(BGR_SetItem(graph, 1, 0, 9.0, nullptr, ""), -1);  // no place to put it
    EXPECT_EQ(BGR_SetItem(graph, 3, 1, 9.0, nullptr, "A"), -1);
    BGR_SetGraphType(graph, 13);
    EXPECT_EQ(BGR_SetItem(graph, 1, 1, 9.0, nullptr, "A"), -1);
}

TEST_F(GraphInterface, PointsByXAndY)
{
    BGR_SetGraphType(graph, 13);
    ASSERT_EQ(BGR_CreateSeries(graph, "s", 0), 1);
    double xy[2] = {3.5, 4.25};
    EXPECT_EQ(BGR_SetItemDouble(graph, 1, 2, xy, 2), 0);
    EXPECT_EQ(BGR_GetItemCount(graph, 1), 2);
    EXPECT_EQ(BGR_ItemIsNull(graph, 1, 1), 1);
    EXPECT_DOUBLE_EQ(BGR_GetItemNumber(graph, 1, 2, 0), 3.5);
    EXPECT_DOUBLE_EQ(BGR_GetItemNumber(graph, 1, 2, 1), 4.25);
    xy[1] = 8.0;
    EXPECT_EQ(BGR_SetItemDouble(graph, 1, 2, xy, 2), 0);
    EXPECT_DOUBLE_EQ(BGR_GetItemNumber(graph, 1, 2, 1), 8.0);
    EXPECT_EQ(BGR_SetItemDouble(graph, 1, 2, xy, 5), -2);
    EXPECT_EQ(BGR_SetItemDouble(graph, 1, 0, xy, 2), -1);
    EXPECT_EQ(BGR_SetItemDouble(graph, 1, 1, nullptr, 2), -1);
    EXPECT_EQ(BGR_SetItemDouble(graph, 2, 1, xy, 2), -1);

    // date-times: two PSH_TIME records, x then y; the value axis takes the type
    PSH_TIME times[2] = {};
    times[0].year = 95;
    times[0].month = 4;
    times[0].day = 2;
    times[0].hour = 10;
    times[1] = times[0];
    times[1].day = 9;
    EXPECT_EQ(BGR_SetItemDouble(graph, 1, 1, times, 3), 0);
    long type = 0;
    BGR_GetValueDataType(graph, &type);
    EXPECT_EQ(type, 3);
    PSH_TIME out{};
    ASSERT_EQ(BGR_GetItemDateTime(graph, 1, 1, 1, &out), 0);
    EXPECT_EQ(out.day, 9);
    EXPECT_EQ(out.hour, 10);
    // a pie refuses date-time values
    BGR_SetGraphType(graph, 12);
    EXPECT_EQ(BGR_SetItemDouble(graph, 1, 1, times, 3), -1);
}

TEST_F(GraphInterface, ClickedObjectTypeNames)
{
    BGR_Init(GetModuleHandleA(nullptr)); // the names are the engine's string resources
    struct Case {
        long type;
        const char* name;
    } const cases[] = {
        {0, "Graph"},    {2, "Item"}, {4, "Title"}, {11, "Value Axis"}, {50, "Display Definition"}, {51, "Owner"},
        {53, "Invalid"}, {12, ""},    {-1, ""}};
    for (const Case& c : cases)
        EXPECT_EQ(str(BGR_GetClickedObjectTypeName(c.type)), c.name) << c.type;
}

// The outline of an element inverted on a window where the graph was shown.
TEST_F(GraphInterface, InvertsTheOutlineOfAnElement)
{
    EXPECT_EQ(BGR_InvertPainterObject(graph, nullptr, 0, 0, 4), -1);  // not drawn yet
    HWND window = CreateWindowExA(WS_EX_TOPMOST, "STATIC", "", WS_POPUP | WS_VISIBLE, 0, 0, 300, 200, nullptr,
                                  nullptr, nullptr, nullptr);
    ASSERT_NE(window, nullptr);
    UpdateWindow(window);
    BGR_SetTitle(graph, "Title");
    ASSERT_EQ(BGR_CreateSeries(graph, "s", 0), 1);
    BGR_InsertItem(graph, 1, 0, 10.0, nullptr, "A");
    BGR_SetGraphType(graph, 1);  // bar: the category axis stands vertically
    HDC dc = GetDC(window);
    ASSERT_EQ(BGR_ShowGraph(graph, dc, 0, 0, 300, 200), 0);
    GdiFlush();
    const Layout* layout = drawnLayout(graph);
    ASSERT_NE(layout, nullptr);
    const Box title = layout->box[kBoxTitle], vert = layout->box[kBoxVertTexts], horz = layout->box[kBoxHorzTexts];
    ASSERT_GT(title.width, 0);
    ASSERT_GT(vert.width, 0);
    auto pixel = [&](const Box& b) {
        GdiFlush();
        return GetPixel(dc, b.left + b.width / 2, b.top + b.height / 2) & 0xFFFFFF;
    };
    const COLORREF title_before = pixel(title), vert_before = pixel(vert), horz_before = pixel(horz);
    EXPECT_EQ(BGR_InvertPainterObject(graph, window, 0, 0, 4), 0);
    EXPECT_EQ(pixel(title), title_before ^ 0xFFFFFF);
    EXPECT_EQ(BGR_InvertPainterObject(graph, window, 0, 0, 4), 0);  // twice: as before
    EXPECT_EQ(pixel(title), title_before);
    EXPECT_EQ(BGR_InvertPainterObject(graph, window, 0, 0, 10), 0);
    EXPECT_EQ(pixel(vert), vert_before ^ 0xFFFFFF);
    EXPECT_EQ(pixel(horz), horz_before);
    // the graph itself shows no outline; other types have none
    EXPECT_EQ(BGR_InvertPainterObject(graph, window, 0, 0, 12), 0);
    EXPECT_EQ(pixel(vert), vert_before ^ 0xFFFFFF);
    EXPECT_EQ(BGR_InvertPainterObject(graph, window, 0, 0, 3), -1);
    ReleaseDC(window, dc);
    DestroyWindow(window);
}

// The built-in data: the series names, the categories and the values in the order of the tables.
class BuiltInData : public GraphInterface {
protected:
    std::vector<std::string> seriesNames()
    {
        std::vector<std::string> out;
        for (long s = 1; s <= BGR_GetSeriesCount(graph); ++s)
            out.push_back(str(BGR_GetSeriesName(graph, s)));
        return out;
    }
    using P = std::vector<std::pair<std::string, double>>;
    P of(const char* name) { return points(BGR_GetSeriesByName(graph, name)); }
};

TEST_F(BuiltInData, TestDataOfPieAndColumnGraphs)
{
    BGR_SetGraphType(graph, 12);
    EXPECT_EQ(BGR_CreateTestData(graph), 0);
    EXPECT_EQ(seriesNames(), (std::vector<std::string>{"Unix"}));
    EXPECT_EQ(of("Unix"), (P{{"A", 250}, {"B", 150}, {"C", 200}, {"D", 130}, {"E", 100}}));
    EXPECT_EQ(g->data_mode, 1);

    // a new type builds the data again: three series, sorted by name
    BGR_SetGraphType(graph, 6);
    EXPECT_EQ(seriesNames(), (std::vector<std::string>{"Mac", "Unix", "Windows"}));
    EXPECT_EQ(of("Mac"), (P{{"A", 500}, {"B", 450}, {"C", 300}, {"D", 200}, {"E", 175}}));
    EXPECT_EQ(of("Windows"), (P{{"A", 689}, {"B", 721}, {"C", 823}, {"D", 893}, {"E", 949}}));
    EXPECT_EQ(BGR_GetCategoryCount(graph), 5);
    // and so does a colour change
    BGR_DestroySeries(graph, 1);
    BGR_DeleteItem(graph, 1, 1);
    EXPECT_EQ(BGR_SetAllColors(graph, 0xFF), 0);
    EXPECT_EQ(BGR_GetSeriesCount(graph), 3);
    EXPECT_EQ(of("Unix").size(), 5u);
    // the graph's own data is kept
    g->data_mode = 0;
    BGR_DestroySeries(graph, 1);
    BGR_SetAllColors(graph, 0xFF00);
    EXPECT_EQ(BGR_GetSeriesCount(graph), 2);
}

TEST_F(BuiltInData, SampleDataKeepsItsKindThroughASortChange)
{
    EXPECT_EQ(BGR_CreateSampleData(graph, 1), 0);
    EXPECT_EQ(g->data_mode, 3);
    EXPECT_EQ(seriesNames(), (std::vector<std::string>{"Series 1", "Series 2", "Series 3"}));
    EXPECT_EQ(of("Series 2"), (P{{"A", 500}, {"B", 450}, {"C", 300}, {"D", 200}, {"E", 175}}));
    BGR_DestroySeries(graph, 2);
    EXPECT_EQ(BGR_SetSeriesSort(graph, 2), 0);
    EXPECT_EQ(g->data_mode, 3);
    EXPECT_EQ(seriesNames(), (std::vector<std::string>{"Series 3", "Series 2", "Series 1"}));
    EXPECT_EQ(BGR_CreateSampleData(graph, 0), 0);
    EXPECT_EQ(g->data_mode, 2);
    EXPECT_EQ(BGR_CreateSampleData(nullptr, 0), -1);
}

TEST_F(BuiltInData, ValuesFollowTheAxesDataTypes)
{
    // number categories: the x table, equal numbers sharing a category
    ASSERT_EQ(BGR_SetCategoryDataType(graph, 2), 0);
    ASSERT_EQ(BGR_CreateTestData(graph), 0);
    std::vector<std::string> labels;
    for (long c = 1; c <= BGR_GetCategoryCount(graph); ++c)
        labels.push_back(str(BGR_GetCategoryLabel(graph, c)));
    EXPECT_EQ(labels, (std::vector<std::string>{"10", "12", "17", "20", "30", "32", "40", "45", "50", "52", "61",
                                                "62", "82"}));
    const long mac = BGR_GetSeriesByName(graph, "Mac");
    EXPECT_DOUBLE_EQ(BGR_GetItemNumber(graph, mac, 8, 1), 450.0);  // category 45
    EXPECT_DOUBLE_EQ(BGR_GetItemNumber(graph, mac, 1, 1), 500.0);  // category 10
    EXPECT_EQ(BGR_ItemIsNull(graph, mac, 2), 1);                   // category 12 is Windows'

    // date-time values: 1 (i + 1) (1995 + s), (s + i + 8) o'clock
    ASSERT_EQ(BGR_SetCategoryDataType(graph, 1), 0);
    ASSERT_EQ(BGR_SetValueDataType(graph, 3), 0);
    ASSERT_EQ(BGR_CreateTestData(graph), 0);
    PSH_TIME t{};
    ASSERT_EQ(BGR_GetItemDateTime(graph, BGR_GetSeriesByName(graph, "Mac"), 2, 1, &t), 0);
    EXPECT_EQ(t.year, 96);
    EXPECT_EQ(t.month, 1);
    EXPECT_EQ(t.day, 1);
    EXPECT_EQ(t.hour, 10);
    EXPECT_EQ(t.minute, 0);

    // scatter: each series its own x values, date-time x by series year
    ASSERT_EQ(BGR_SetValueDataType(graph, 2), 0);
    BGR_SetGraphType(graph, 13);
    ASSERT_EQ(BGR_SetCategoryDataType(graph, 2), 0);
    ASSERT_EQ(BGR_CreateTestData(graph), 0);
    const long windows = BGR_GetSeriesByName(graph, "Windows");
    std::vector<double> xs;
    for (long p = 1; p <= BGR_GetItemCount(graph, windows); ++p)
        xs.push_back(BGR_GetItemNumber(graph, windows, p, 0));
    EXPECT_EQ(xs, (std::vector<double>{82, 52, 12, 61, 32}));
    ASSERT_EQ(BGR_SetCategoryDataType(graph, 3), 0);
    ASSERT_EQ(BGR_CreateTestData(graph), 0);
    ASSERT_EQ(BGR_GetItemDateTime(graph, BGR_GetSeriesByName(graph, "Windows"), 3, 0, &t), 0);
    EXPECT_EQ(t.year, 97);
    EXPECT_EQ(t.month, 2);
    EXPECT_EQ(t.hour, 12);
}

// Copies compared with their source field by field, then changed apart from it.
class GraphCopy : public GraphInterface {
protected:
    void fill()
    {
        BGR_SetGraphType(graph, 7);
        BGR_SetGap(graph, 250);
        BGR_SetLegend(graph, 1);
        BGR_SetTitle(graph, "Sales");
        BGR_SetAllColors(graph, 0x112233);
        BGR_SetFill(graph, 2);
        BGR_SetAxisLabel(graph, 2, "Units");
        BGR_SetAxisAutoScale(graph, 2, 0);
        BGR_SetAxisMinMaxValString(graph, 2, "5", "500");
        BGR_SetStacked(graph, 1);
        BGR_SetXisString(graph, 1);
        BGR_SetNullDataPlotOption(graph, 1);
        BGR_CreateSeries(graph, "north", 0);
        BGR_CreateSeries(graph, "south", 0);
        BGR_SetSeriesColor(graph, 2, 0x0000FF);
        BGR_InsertItem(graph, 1, 0, 10.0, nullptr, "A");
        BGR_InsertItem(graph, 2, 0, 20.0, nullptr, "B");
        BGR_SetItemColor(graph, 2, 2, 0x00FF00);
        BGR_SetItemPieExplodePercent(graph, 2, 2, 30);
    }
};

TEST_F(GraphCopy, CopiesEverySettingAndThePoints)
{
    fill();
    const long mode = g->data_mode = 1;
    void* copy = BGR_CopyGraph(graph);
    ASSERT_NE(copy, nullptr);
    Graph* c = asGraph(copy);
    EXPECT_EQ(BGR_GetLastGraph(), copy);
    EXPECT_EQ(c->storage, g->storage);
    EXPECT_NE(c->pool, g->pool);
    for (int i = 0; i < kGraphSettings; ++i)
        EXPECT_EQ(c->settings[i], i == kSetNullPlot ? 0 : g->settings[i]) << i;
    EXPECT_EQ(str(BGR_GetTitle(copy)), "Sales");
    EXPECT_EQ(BGR_GetColor(copy), 0x112233u);
    EXPECT_EQ(BGR_GetFill(copy), 2);
    EXPECT_EQ(BGR_GetGap(copy), 250);
    EXPECT_EQ(BGR_Get3D(copy), 1);
    EXPECT_EQ(BGR_GetStacked(copy), 1);
    EXPECT_EQ(BGR_GetXisString(copy), 0);  // not copied
    EXPECT_EQ(c->data_mode, mode);
    EXPECT_EQ(str(BGR_GetAxisLabel(copy, 2)), "Units");
    EXPECT_EQ(BGR_GetAxisAutoScale(copy, 2), 0);
    EXPECT_DOUBLE_EQ(BGR_GetAxisMinVal(copy, 2), 5.0);
    EXPECT_DOUBLE_EQ(BGR_GetAxisMaxVal(copy, 2), 500.0);
    EXPECT_EQ(std::memcmp(c->text, g->text, sizeof c->text), 0);
    EXPECT_TRUE(c->needs_redraw);
    EXPECT_EQ(c->anchor, nullptr);
    EXPECT_EQ(drawnLayout(copy), nullptr);
    ASSERT_EQ(BGR_GetSeriesCount(copy), 2);
    EXPECT_EQ(str(BGR_GetSeriesName(copy, 2)), "south");
    uint32_t colour = 0;
    BGR_GetSeriesColor(copy, 2, &colour);
    EXPECT_EQ(colour, 0x0000FFu);
    BGR_GetItemColor(copy, 2, 2, &colour);
    EXPECT_EQ(colour, 0x00FF00u);
    long explode = 0;
    BGR_GetItemPieExplodePercent(copy, 2, 2, &explode);
    EXPECT_EQ(explode, 30);
    EXPECT_EQ(points(1, copy), (std::vector<std::pair<std::string, double>>{{"A", 10.0}}));
    ASSERT_EQ(BGR_GetItemCount(copy, 2), 2);
    EXPECT_EQ(BGR_ItemIsNull(copy, 2, 1), 1);
    EXPECT_DOUBLE_EQ(BGR_GetItemNumber(copy, 2, 2, 1), 20.0);
    EXPECT_EQ(str(BGR_GetCategoryLabel(copy, 2)), "B");
    // the copy's values show themselves with the copy's own text formats
    EXPECT_EQ(c->series[1].items[1].y.format, c->text_records[7]);
    EXPECT_EQ(c->categories[0].value.format, c->text_records[6]);

    // changed apart: the source keeps its own
    BGR_SetSeriesColor(copy, 2, 0x00FFFF);
    BGR_SetItem(copy, 1, 0, 99.0, nullptr, "A");
    BGR_SetTitle(copy, "Other");
    BGR_GetSeriesColor(graph, 2, &colour);
    EXPECT_EQ(colour, 0x0000FFu);
    EXPECT_DOUBLE_EQ(BGR_GetItemNumber(graph, 1, 1, 1), 10.0);
    EXPECT_EQ(str(BGR_GetTitle(graph)), "Sales");
    // the copy lives on without its source
    BGR_DestroyGraph(graph);
    graph = copy;
    g = c;
    EXPECT_DOUBLE_EQ(BGR_GetItemNumber(copy, 1, 1, 1), 99.0);
    EXPECT_EQ(BGR_CopyGraph(nullptr), nullptr);
}

TEST_F(GraphCopy, DialogGroupsCopyTheirSettingsOnly)
{
    BGR_SetGraphType(graph, 9);
    BGR_SetGap(graph, 300);
    BGR_SetOverlap(graph, 40);
    BGR_SetLegend(graph, 2);
    BGR_SetTitle(graph, "Totals");
    BGR_SetSeriesSort(graph, 2);
    BGR_SetCategorySort(graph, 0);
    BGR_DISPLAY_DEF d{};
    ASSERT_EQ(BGR_GetDisplayAttributes(graph, 1, &d), 0);
    d.alignment = 2;
    d.format = "#,##0";
    ASSERT_EQ(BGR_SetDisplayAttributes(graph, 1, &d), 0);
    BGR_SetElevation(graph, 35);
    BGR_SetRotation(graph, -15);
    BGR_SetPerspective(graph, 7);
    BGR_SetDepth(graph, 250);
    BGR_SetAxisLabel(graph, 2, "not a general setting");

    void* target = BGR_CreateGraph(nullptr, storage, nullptr, 100, 100);
    ASSERT_NE(target, nullptr);
    Graph* t = asGraph(target);
    t->needs_redraw = false;
    EXPECT_EQ(bgrGraphCopyGeneral(t, g), 0);
    EXPECT_TRUE(t->needs_redraw);
    EXPECT_EQ(BGR_GetGraphType(target), 9);
    EXPECT_EQ(BGR_GetStacked(target), 1);
    EXPECT_EQ(BGR_GetGap(target), 300);
    EXPECT_EQ(BGR_GetOverlap(target), 40);
    EXPECT_EQ(BGR_GetLegend(target), 2);
    EXPECT_EQ(str(BGR_GetTitle(target)), "Totals");
    long sort = -1;
    BGR_GetSeriesSort(target, &sort);
    EXPECT_EQ(sort, 2);
    BGR_GetCategorySort(target, &sort);
    EXPECT_EQ(sort, 0);
    BGR_DISPLAY_DEF read{};
    ASSERT_EQ(BGR_GetDisplayAttributes(target, 1, &read), 0);
    EXPECT_EQ(read.alignment, 2);
    EXPECT_EQ(str(read.format), "#,##0");
    EXPECT_EQ(str(BGR_GetAxisLabel(target, 2)), "(None)");
    EXPECT_NE(BGR_GetElevation(target), 35);  // the view is a group of its own
    EXPECT_EQ(bgrGraphCopy3D(t, g), 0);
    EXPECT_EQ(BGR_GetElevation(target), 35);
    EXPECT_EQ(BGR_GetRotation(target), -15);
    EXPECT_EQ(BGR_GetPerspective(target), 7);
    EXPECT_EQ(BGR_GetDepth(target), 250);
    BGR_DestroyGraph(target);
}

TEST_F(GraphCopy, CopiesAcrossStorageAndKeepTheSeriesOrder)
{
    BGR_SetSeriesSort(graph, 2);
    for (const char* name : {"b", "c", "a"})
        BGR_CreateSeries(graph, name, 0);
    int owner_mark = 0, other_mark = 0;
    g->owner = &owner_mark;
    qwstg_context* other = qwstg_begin(0);
    ASSERT_NE(other, nullptr);
    void* keep = BGR_CopyGraphAcrossStorage(graph, nullptr, other);
    void* moved = BGR_CopyGraphAcrossStorage(graph, &other_mark, other);
    ASSERT_NE(keep, nullptr);
    ASSERT_NE(moved, nullptr);
    EXPECT_EQ(asGraph(keep)->storage, other);
    EXPECT_EQ(asGraph(keep)->owner, &owner_mark);
    EXPECT_EQ(asGraph(moved)->owner, &other_mark);
    std::vector<std::string> names;
    for (long s = 1; s <= BGR_GetSeriesCount(keep); ++s)
        names.push_back(str(BGR_GetSeriesName(keep, s)));
    EXPECT_EQ(names, (std::vector<std::string>{"c", "b", "a"}));
    // no pool: nothing made, the last graph stays
    EXPECT_EQ(BGR_CopyGraphAcrossStorage(graph, nullptr, nullptr), nullptr);
    EXPECT_EQ(BGR_GetLastGraph(), moved);
    BGR_DestroyGraph(keep);
    BGR_DestroyGraph(moved);
    qwstg_end(other);
}

// The draw pass takes depth, 3D objects and stacking from the flags, not from the type alone.
class DrawingFlags : public qw_test::GraphFixture {};

TEST_F(DrawingFlags, TheDrawPassFollowsTheFlags)
{
    const Box plot{40, 20, 200, 150};
    BGR_SetGraphType(graph, 7);
    EXPECT_TRUE(pass(plot).projected);
    ASSERT_EQ(BGR_Set3D(graph, 0), 0);
    Pass flat = pass(plot);
    EXPECT_FALSE(flat.three_d);
    EXPECT_FALSE(flat.projected);
    BGR_SetGraphType(graph, 6);
    ASSERT_EQ(BGR_SetStacked(graph, 1), 0);
    ASSERT_EQ(BGR_Set3DObjects(graph, 1), 0);
    Pass stacked = pass(plot);
    EXPECT_TRUE(stacked.stacked);
    EXPECT_TRUE(stacked.objects_3d);
}

}  // namespace
