// Graphs built from the rows through the recording graph engine: the calls of a first build in
// their order, the kept graph of RANGE 0 and the rebuilt one of a visible-rows range, the items of
// plain and aggregated values and of a scatter graph, the engine codes of the grid's settings, the
// font heights of a kept graph across a print job, a creation that fails, the rows of a group
// range, graphs drawn directly into metafiles and printers, the host told of a build, and null
// values and bounds.
#include <gtest/gtest.h>

#include <windows.h>

#include <stdio.h>

#include <algorithm>
#include <string>
#include <vector>

#include "grid/data/data.h"
#include "grid/view/view.h"
#include "tests/grid_layout/grid_fixture.h"
#include "tests/support/graph_recorder.h"
#include "tests/support/grid_host.h"
#include "tests/support/render_harness.h"

namespace {

// One detail graph over three rows. B stands before A so that sorting shows, and A occurs twice so
// that merging shows. The attributes are pasted inside the graph's parentheses, which lets each
// test vary only the graph.
std::string Syntax(const std::string& graph_attributes)
{
    return "release 9;\nrowframe(units=1)\ndetail(height=60)\n"
           "table(column=(type=char(10) name=c) column=(type=long name=x))\n"
           "graph(band=detail name=chart x='10' y='10' width='50' height='30' border='2' " +
           graph_attributes + ")\ndata(\"B\" 5 \"A\" 10 \"A\" 7)\n";
}

// The recorder numbers its graphs from 0x1000 in steps of 0x10, so a handle in the log tells a
// kept graph (0x1000 again) from one built anew (0x1010).
class GraphBuild : public gl::GridFixture {
protected:
    void Make(const std::string& attributes) { ASSERT_NE(Grid(Syntax(attributes).c_str()), nullptr); }
    // Builds for row 0. The sizes go in as 100, 50 and appear in the log as "CreateGraph 50 100":
    // the engine takes them in the opposite order.
    void* Build(HDC dc = nullptr)
    {
        return rfGraphObjectBuild(grid_, Object("chart"), 0, 100, 50, dc ? dc : screen_.dc());
    }
    // The cast is unchecked and relies on "chart" being a graph object. The part belongs to the
    // current grid, so it has to be fetched again after a new Make.
    RF_GOB_GRAPH* Part() { return static_cast<RF_GOB_GRAPH*>(Object("chart")->part); }
    // The engine names of the calls, without their arguments.
    std::vector<std::string> Names() const
    {
        // "SetBorder 0x1000 0" becomes "SetBorder"; a call without a blank is kept whole.
        std::vector<std::string> out;
        for (const std::string& c : engine_.calls())
            out.push_back(c.substr(0, c.find(' ')));
        return out;
    }
    // Each item from its first bracket on, category before value, such as "[t:B] [n:5]"; the graph
    // handle and the other leading arguments are cut off. A logged item without a bracket would
    // make substr throw.
    std::vector<std::string> Items() const
    {
        std::vector<std::string> out;
        for (const std::string& c : engine_.starting("InsertItemObData "))
            out.push_back(c.substr(c.find('[')));
        return out;
    }
    qwt::GraphRecorder engine_;
    // Only the DC is used, as the device a build measures with, so a few pixels are enough.
    qwt::RenderCanvas screen_{8, 8, RGB(255, 255, 255)};
};

TEST_F(GraphBuild, AFirstBuildSetsTheGraphUpInOrderAndAKeptGraphIsReturnedAsItIs)
{
    Make("graphtype='1' category=\"c\" values=\"x\"");
    void* graph = Build();
    ASSERT_EQ(graph, reinterpret_cast<void*>(0x1000));
    // Counted from 0, the category setters stand at 7 to 10, the value setters start at 11 and the
    // data at 17. The checks by index below depend on these positions, so a setter added in
    // between moves them.
    const std::vector<std::string> expected = {
        "CreateGraph", "SetGraphType", "SetBorder", "SetAllColors", "SetAllBkColors", "SetShadeColor",
        "SetNullDataPlotOption",
        // no series list: the series axis gets nothing at all
        "SetCategoryDataType", "SetDisplayAttributes", "SetDisplayAttributes", "SetCategorySort",
        "SetValueDataType", "SetDisplayAttributes", "SetDisplayAttributes",
        "SetDisplayAttributes", "SetDisplayAttributes", "SetDisplayAttributes",
        "CreateSeries", "InsertItemObData", "InsertItemObData", "InsertItemObData"};
    EXPECT_EQ(Names(), expected);
    const auto& calls = engine_.calls();
    EXPECT_EQ(calls[0], "CreateGraph 50 100 -> 0x1000");
    EXPECT_EQ(calls[1], "SetGraphType 0x1000 0") << "grid type 1 is the engine's 0";
    // The syntax asks for border 2, yet the engine is given 0; the drawing test further down finds
    // the border just outside the graph's rectangle.
    EXPECT_EQ(calls[2], "SetBorder 0x1000 0");
    EXPECT_EQ(calls[7], "SetCategoryDataType 0x1000 1") << "a text category";
    EXPECT_EQ(calls[8], "SetDisplayAttributes 0x1000 6");
    EXPECT_EQ(calls[9], "SetDisplayAttributes 0x1000 3");
    EXPECT_EQ(calls[11], "SetValueDataType 0x1000 2") << "number values";
    EXPECT_EQ(calls[14], "SetDisplayAttributes 0x1000 1");
    EXPECT_EQ(calls[15], "SetDisplayAttributes 0x1000 8");
    EXPECT_EQ(calls[16], "SetDisplayAttributes 0x1000 9") << "no pie type: the legend's block";
    EXPECT_EQ(calls[17], "CreateSeries 0x1000 '' 0");
    EXPECT_EQ(Items(), (std::vector<std::string>{"[t:B] [n:5]", "[t:A] [n:10]", "[t:A] [n:7]"}))
        << "no aggregate and no series: one item per row in row order";
    EXPECT_EQ(Part()->graph_count, 1);

    engine_.clear();
    EXPECT_EQ(Build(), graph) << "RANGE 0 keeps its graph";
    EXPECT_TRUE(engine_.calls().empty());
    // This releases the engine's graph but leaves the grid object usable, so the next build
    // creates a second graph under a new handle.
    rfDestroyGraphObjects(grid_);
    EXPECT_EQ(engine_.calls(), (std::vector<std::string>{"DestroyGraph 0x1000"}));
    engine_.clear();
    EXPECT_EQ(Build(), reinterpret_cast<void*>(0x1010)) << "the rows changed: built again";
    EXPECT_EQ(engine_.starting("CreateGraph").size(), 1u);
}

TEST_F(GraphBuild, AggregatedValuesMergeEqualCategories)
{
    // Sort 0 keeps the order in which the categories first appear, B before A; sort 1 puts A
    // first. In both, the two A rows give one item of 10 + 7 = 17.
    struct Case {
        const char* attributes;
        std::vector<std::string> items;
    } cases[] = {
        {"graphtype='1' category=\"c\" values=\"sum(x for graph)\" category.sort='0'",
         {"[t:B] [n:5]", "[t:A] [n:17]"}},
        {"graphtype='1' category=\"c\" values=\"sum(x for graph)\" category.sort='1'",
         {"[t:A] [n:17]", "[t:B] [n:5]"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.attributes);
        Make(c.attributes);
        // The sorted case hands A over before B although B is the first row. Comparing the row
        // pointer afterwards shows that the primary buffer itself was not reordered.
        const RF_ROW* first_row = grid_->definition->buffers[RF_PRIMARY].rows[0];
        engine_.clear();
        ASSERT_NE(Build(), nullptr);
        EXPECT_EQ(Items(), c.items);
        EXPECT_EQ(grid_->definition->buffers[RF_PRIMARY].rows[0], first_row) << "the grid's own order is kept";
        // Each case gets a grid of its own; the pointer is cleared so that nothing reaches the
        // freed one.
        rfFree(grid_);
        grid_ = nullptr;
    }
}

TEST_F(GraphBuild, AScatterGraphNeverMergesRows)
{
    // The same aggregate gives two items with graph type 1; here each of the three rows keeps its
    // own item, so category A is counted twice.
    Make("graphtype='14' category=\"c\" values=\"sum(x for graph)\"");
    ASSERT_NE(Build(), nullptr);
    EXPECT_EQ(engine_.starting("SetGraphType 0x1000 13").size(), 1u);
    const auto items = Items();
    EXPECT_EQ(items.size(), 3u);
    EXPECT_EQ(std::count_if(items.begin(), items.end(), [](const std::string& s) { return s.rfind("[t:A]", 0) == 0; }), 2);
}

// Null values become items marked null: a date without its date, a time without its time, a
// number that is the largest double; an axis bound that is null goes to the engine as 0.
TEST_F(GraphBuild, NullValuesGiveItemsMarkedNullAndANullBoundIsZero)
{
    // The data fills three columns per row: row 0 has only a time, row 1 lacks its time, and row 2
    // is complete. The maximum of the value axis is an expression on x, which is null in row 0.
    ASSERT_NE(Grid("release 9;\nrowframe(units=1)\ndetail(height=60)\n"
                   "table(column=(type=date name=d) column=(type=long name=x) column=(type=time name=t))\n"
                   "graph(band=detail name=chart x='10' y='10' width='50' height='30' graphtype='1' category=\"d\" "
                   "values=\"x\" values.minimumvalue='2' values.maximumvalue=\"0\tx\")\n"
                   "graph(band=detail name=clock x='10' y='10' width='50' height='30' graphtype='1' category=\"t\" "
                   "values=\"x\")\n"
                   "data(null null 10:00:00 2024-01-31 5 null 2024-02-01 7 11:00:00)\n"),
              nullptr);
    ASSERT_NE(rfGraphObjectBuild(grid_, Object("chart"), 0, 100, 50, screen_.dc()), nullptr);
    // Two letters per item, first category and then value, with N for null. The text is split at
    // "] [", so a null mark is credited to the right half: "-N" is a category with a null value.
    auto marked = [](const std::vector<std::string>& items) {
        std::string out;
        for (const std::string& item : items) {
            const size_t mid = item.find("] [");
            out += item.substr(0, mid).find(" null") != std::string::npos ? "N" : "-";
            out += item.substr(mid).find(" null") != std::string::npos ? "N " : "- ";
        }
        return out;
    };
    EXPECT_EQ(marked(Items()), "NN -- -- ") << "row 0 has neither a date nor a number";
    EXPECT_EQ(Items()[1], "[d:2024-01-31] [n:5]");
    EXPECT_EQ(engine_.starting("SetAxisMinMaxVal"), (std::vector<std::string>{"SetAxisMinMaxVal 0x1000 2 2 0"}))
        << "the maximum is x of row 0, null";
    // Without this the items of the first graph would still be in the log and be counted with
    // those of the second.
    engine_.clear();
    ASSERT_NE(rfGraphObjectBuild(grid_, Object("clock"), 0, 100, 50, screen_.dc()), nullptr);
    // Row 0 has a time but no number, row 1 the number 5 but no time, and row 2 has both.
    EXPECT_EQ(marked(Items()), "-N N- -- ");
    EXPECT_EQ(Items()[0].substr(0, Items()[0].find(']') + 1), "[h:10:00:00]");
}

TEST_F(GraphBuild, TheEngineCodesOfTheGridsSettings)
{
    // Pairs of grid value and engine code. The unknown type 99 falls back to 1, the code that 0
    // also gets.
    const int types[][2] = {{0, 1}, {1, 0}, {2, 1}, {3, 2}, {14, 13}, {15, 15}, {16, 16}, {17, 14}, {99, 1}};
    for (auto& t : types)
        EXPECT_EQ(rfGraphTypeCode(t[0]), t[1]) << "type " << t[0];
    // Styles 1 to 5 become one less, 0 becomes 5, and the unknown 9 falls back to 0.
    const int lines[][2] = {{0, 5}, {1, 0}, {2, 1}, {3, 2}, {4, 3}, {5, 4}, {9, 0}};
    for (auto& l : lines)
        EXPECT_EQ(rfGraphLineCode(l[0]), l[1]) << "line " << l[0];
    // Kinds 1 to 4 become one less; 0 has no counterpart and gives 2, the same as kind 3.
    const int tics[][2] = {{1, 0}, {2, 1}, {3, 2}, {4, 3}, {0, 2}};
    for (auto& t : tics)
        EXPECT_EQ(rfGraphTicCode(t[0]), t[1]) << "tick " << t[0];

    Make("graphtype='1' category=\"c\" values=\"x\" legend='7' category.roundtounit='9' category.scaletype='1' "
         "values.scaletype='3' values.scalevalue='4' category.frame='2' category.majortic='4' "
         "values.maximumvalue='10' values.minimumvalue='2' category.label='Kind' title='T' "
         "title.dispattr.alignment='1' title.dispattr.textcolor='255'");
    ASSERT_NE(Build(), nullptr);
    // The engine's axis 1 is the category and axis 2 the values, and all calls for the category
    // come first. In "SetAxisMinMaxVal 0x1000 2 2 10" the first 2 is the axis, followed by minimum
    // 2 and maximum 10, whatever their order in the syntax.
    const std::vector<std::string> expected = {"SetAxisFrame 0x1000 1 1", "SetAxisLabel 0x1000 1 Kind",
                                               "SetAxisMajorTic 0x1000 1 3", "SetAxisRoundToUnit 0x1000 1 0",
                                               "SetAxisScaleType 0x1000 1 0", "SetAxisMinMaxVal 0x1000 2 2 10",
                                               "SetAxisScaleType 0x1000 2 2", "SetAxisValueType 0x1000 2 3"};
    EXPECT_EQ(engine_.starting("SetAxis"), expected);
    EXPECT_EQ(engine_.starting("SetLegend"), (std::vector<std::string>{"SetLegend 0x1000 4"}));
    EXPECT_EQ(engine_.starting("SetTitle"), (std::vector<std::string>{"SetTitle 0x1000 T"}));
    // The index is the block number passed to SetDisplayAttributes, where 1 is the title.
    EXPECT_EQ(engine_.dispattr[1].alignment, 2) << "alignment 1 is the engine's 2";
    // The colour 255 has only its lowest byte set, which is red in a COLORREF.
    EXPECT_EQ(engine_.dispattr[1].text_color, RGB(255, 0, 0));
}

// An axis label given empty in the syntax reaches the engine empty (the axis shows no label, not
// the engine's default); an axis without one is left to the engine.
TEST_F(GraphBuild, AnEmptyAxisLabelIsHandedOnEmpty)
{
    Make("graphtype='1' category=\"c\" values=\"x\" category.label='' values.label=\"Amount\"");
    ASSERT_NE(Build(), nullptr);
    // The blank that ends the first string is the separator before an empty label, so the call was
    // made with empty text and not left out.
    EXPECT_EQ(engine_.starting("SetAxisLabel"),
              (std::vector<std::string>{"SetAxisLabel 0x1000 1 ", "SetAxisLabel 0x1000 2 Amount"}));
}

TEST_F(GraphBuild, AVisibleRowsRangeTakesThoseRowsAndIsBuiltAgainAtEveryDraw)
{
    Make("graphtype='1' category=\"c\" values=\"x\" range=-1");
    // Row numbers here count from 0 and both ends belong to the range: 1 to 2 takes the rows A 10
    // and A 7 and leaves out B 5.
    grid_->definition->first_visible_row = 1;
    grid_->definition->last_visible_row = 2;
    ASSERT_EQ(Build(), reinterpret_cast<void*>(0x1000));
    EXPECT_EQ(Items(), (std::vector<std::string>{"[t:A] [n:10]", "[t:A] [n:7]"}));
    engine_.clear();
    EXPECT_EQ(Build(), reinterpret_cast<void*>(0x1010));
    EXPECT_EQ(engine_.calls()[0], "DestroyGraph 0x1000") << "the previous graph goes first";
    // A first visible row of -1 means that there are none. The build still succeeds and returns a
    // graph.
    grid_->definition->first_visible_row = -1;
    engine_.clear();
    ASSERT_NE(Build(), nullptr);
    EXPECT_TRUE(Items().empty()) << "no visible rows: a graph without series";
    EXPECT_TRUE(engine_.starting("CreateSeries").empty());
}

// A range's rows are evaluated where they stand in the grid, so that a value reaching past the
// range reads the grid's rows there: the rows before and after it, all rows, the row's number.
TEST_F(GraphBuild, AValueOfARangesRowReadsTheGridsRowsAroundTheRange)
{
    // A null number is passed as the largest double and carries the null mark as well.
    const std::string kNull = "[t:A] [n:1.7976931348623157e+308 null]";
    // Row numbers in expressions count from 1, so getrow() gives 2 and 3 for the buffer rows 1 and
    // 2. The sum over all rows is 5 + 10 + 7 = 22: it includes B 5, although that row lies outside
    // the range and gives no item.
    const struct {
        const char* values;
        std::vector<std::string> items;
    } cases[] = {
        {"x[1]", {"[t:A] [n:7]", kNull}},            // row 3 has no row after it
        {"x[-1]", {"[t:A] [n:5]", "[t:A] [n:10]"}},  // row 2's is row 1, outside the range
        {"getrow()", {"[t:A] [n:2]", "[t:A] [n:3]"}},
        {"sum(x for all)", {"[t:A] [n:22]"}},         // an aggregate: one item for the category
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.values);
        Make(std::string("graphtype='1' category=\"c\" values=\"") + c.values + "\" range=-1");
        grid_->definition->first_visible_row = 1;
        grid_->definition->last_visible_row = 2;
        engine_.clear();
        ASSERT_NE(Build(), nullptr);
        EXPECT_EQ(Items(), c.items);
    }
}

// Groups on c (level 1) and on d within it (level 2) break at rows 0 and 3, and 0, 2 and 3: a
// range of N takes the rows of the drawn row's group of level N, built again for every row.
TEST_F(GraphBuild, AGroupRangeTakesTheRowsOfTheDrawnRowsGroup)
{
    ASSERT_NE(Grid("release 9;\nrowframe(units=1)\ndetail(height=60)\n"
                   "table(column=(type=char(10) name=c) column=(type=char(10) name=d) column=(type=long name=x))\n"
                   "group(level=1 header.height=0 trailer.height=0 by=(\"c\"))\n"
                   "group(level=2 header.height=0 trailer.height=0 by=(\"d\"))\n"
                   "graph(band=detail name=chart x='10' y='10' width='50' height='30' graphtype='1' category=\"c\""
                   " values=\"x\" range='1')\n"
                   "data(\"A\" \"p\" 1 \"A\" \"p\" 2 \"A\" \"q\" 3 \"B\" \"q\" 4)\n"),
              nullptr);
    rfLayoutPages(grid_, nullptr);
    // Rows 2 and 3 both have "q" in d, yet row 2 stands alone at level 2: the change of c at row 3
    // also ends the inner group. At level 1 the drawn row 1 brings in rows 0 to 2.
    struct Case {
        int16_t range;
        int32_t row;
        std::vector<std::string> items;
    } cases[] = {
        {1, 1, {"[t:A] [n:1]", "[t:A] [n:2]", "[t:A] [n:3]"}},
        {1, 3, {"[t:B] [n:4]"}},
        {2, 1, {"[t:A] [n:1]", "[t:A] [n:2]"}},
        {2, 2, {"[t:A] [n:3]"}},
    };
    for (const Case& c : cases) {
        // The range is changed in the part itself, so one grid serves all cases. That works
        // because a graph with a group range is built again at each call and no earlier one is
        // returned.
        Part()->range = c.range;
        engine_.clear();
        ASSERT_NE(rfGraphObjectBuild(grid_, Object("chart"), c.row, 100, 50, screen_.dc()), nullptr);
        EXPECT_EQ(Items(), c.items) << "range " << c.range << " at row " << c.row;
    }
}

TEST_F(GraphBuild, AKeptGraphTakesThePrintersFontHeightsAndThenTheScreensAgain)
{
    Make("graphtype='1' category=\"c\" values=\"x\" title.dispattr.font.height='-10'");
    HDC screen = GetDC(nullptr);
    const int dpi = GetDeviceCaps(screen, LOGPIXELSY);
    ReleaseDC(nullptr, screen);
    // The expected heights below are worked out for 96 dots per inch and hold for no other
    // resolution.
    ASSERT_EQ(dpi, 96);
    ASSERT_NE(Build(), nullptr);
    EXPECT_TRUE(engine_.starting("SetFontHeight").empty()) << "a first build sets no heights";
    engine_.clear();
    // Only the flag changes; the build still measures with the same DC, so the printer's heights
    // come out at the screen's resolution.
    grid_->view_flags |= RF_VIEW_PRINTING;
    Build();
    const auto heights = engine_.starting("SetFontHeight");
    // One call for each of the blocks 1 to 9. Only the title, block 1, was given a height: 10 * 96
    // / 72 is 13.3, rounded to 13. Block 9 has none and gets 0.
    ASSERT_EQ(heights.size(), 9u);
    EXPECT_EQ(heights[0], "SetFontHeight 0x1000 1 -13") << "-MulDiv(10, 96, 72)";
    EXPECT_EQ(heights[8], "SetFontHeight 0x1000 9 0");
    // This bit records that the kept graph carries the printer's heights. The next build on the
    // screen finds it, sets all nine again and clears it, so the build after that makes no call.
    EXPECT_NE(Part()->graph_flags & 0x8000u, 0u);
    grid_->view_flags &= ~RF_VIEW_PRINTING;
    engine_.clear();
    Build();
    EXPECT_EQ(engine_.starting("SetFontHeight").size(), 9u) << "back on the screen: set again";
    EXPECT_EQ(Part()->graph_flags & 0x8000u, 0u);
    engine_.clear();
    Build();
    EXPECT_TRUE(engine_.calls().empty());

    HDC dc = screen_.dc();
    EXPECT_EQ(rfGraphFontHeight(grid_, dc, -10), -13);
    grid_->zoom_percent = 150;
    // The height is rounded to 13 before the zoom is applied: 13 * 150 / 100 = 19.5, and the
    // fraction is dropped. Zooming the unrounded 13.3 would give 20.
    EXPECT_EQ(rfGraphFontHeight(grid_, dc, -10), -19);
    grid_->view_flags |= RF_VIEW_PRINT_PREVIEW;
    grid_->print_zoom_percent = 50;
    // In the preview both zooms count: 13 * 1.5 * 0.5 is 9.75, cut to 9. The print zoom alone
    // would give 6.
    EXPECT_EQ(rfGraphFontHeight(grid_, dc, -10), -9);
    grid_->view_flags &= ~RF_VIEW_PRINT_PREVIEW;
    grid_->zoom_percent = 0;
}

TEST_F(GraphBuild, AFailedCreationLeavesTheObjectWithoutAGraph)
{
    Make("graphtype='1' category=\"c\" values=\"x\"");
    engine_.fail_create(true);
    EXPECT_EQ(Build(), nullptr);
    EXPECT_EQ(engine_.calls(), (std::vector<std::string>{"CreateGraph 50 100 failed"})) << "no setter is called";
    // The object keeps neither a count nor an array after the failure, so no later code can take a
    // missing graph for a kept one.
    EXPECT_EQ(Part()->graph_count, 0);
    EXPECT_EQ(Part()->graphs, nullptr);
    EXPECT_EQ(rfGraphObjectBuild(grid_, grid_->detail_band->first_object, 0, 10, 10, screen_.dc()), nullptr)
        << "not a graph object";
}

TEST_F(GraphBuild, ADrawnGraphIsShownInItsRectangleOnTheScreen)
{
    Make("graphtype='1' category=\"c\" values=\"x\"");
    qwt::RenderCanvas canvas(200, 100, RGB(255, 255, 255));
    // The first pass builds the graph and shows it, the second finds it kept. The log is cleared
    // at the start of each pass, so the count after the loop is that of the second pass alone.
    for (int pass = 0; pass < 2; ++pass) {
        engine_.clear();
        RF_PAINT_CONTEXT c;
        rfPaintContextInit(&c, canvas.dc());
        // The caller sets the band and the row itself before drawing a single object.
        c.band = grid_->detail_band;
        grid_->eval_row = 0;
        rfDrawObjectOfKind(grid_, &c, Object("chart"));
        rfPaintContextEnd(&c);
        const auto shown = engine_.starting("ShowGraph ");
        ASSERT_EQ(shown.size(), 1u) << "pass " << pass;
    }
    EXPECT_EQ(engine_.calls().size(), 1u) << "a kept graph is only shown";
    // The graph covers x from 10 to 60 and y from 10 to 40, so (30, 25) lies inside it, while (9,
    // 20) is one pixel to its left, where the border is.
    EXPECT_EQ(canvas.Pixel(30, 25), qwt::GraphRecorder::kGraphInk) << canvas.SaveOnFailure("graph-shown");
    EXPECT_EQ(canvas.Pixel(9, 20), RGB(0, 0, 0)) << "the border";
}

// With the graph-created wish the host hears 2328 after the build; a host that draws the graph
// again inside the notification finds it being drawn, and nothing is built or shown twice.
TEST(GraphCreated, TheHostHearsOfTheBuildAndCannotDrawTheGraphAgainInside)
{
    qwt::GraphRecorder engine;
    qwt::GridHost host;
    qwt::GridWindow window(host, Syntax("graphtype='1' category=\"c\" values=\"x\"").c_str(), WS_CHILD | WS_VISIBLE,
                           200, 100);
    RF_INSTANCE* g = window.instance();
    RF_GOB* chart = g->detail_band->first_object;
    ASSERT_EQ(chart->kind, RF_KIND_GRAPH);
    qwt::RenderCanvas canvas(200, 100, RGB(255, 255, 255));
    // The same steps as an ordinary draw, shared by the test and the notification handler, so the
    // inner attempt takes the very path that is still running outside.
    auto draw = [&]() {
        RF_PAINT_CONTEXT c;
        rfPaintContextInit(&c, canvas.dc());
        c.band = g->detail_band;
        g->eval_row = 0;
        rfDrawObjectOfKind(g, &c, chart);
        rfPaintContextEnd(&c);
    };
    int inside = 0;
    // If the inner draw built the graph again, it would send the notification again and the
    // handler would call itself; a count of 1 shows that the inner draw stops early.
    host.OnNotify(2328, [&](HWND) {
        ++inside;
        draw();
    });
    // Bit 0x800000 in the first word of the event mask is the wish for this notification.
    g->event_mask[0] &= ~0x800000u;
    draw();
    EXPECT_EQ(inside, 0) << "without the wish no notification";
    // The first draw left a kept graph, which would only be shown again. Freeing it forces the
    // next draw to build, and only a build notifies the host.
    rfGraphControlFree(g, chart, 0);
    engine.clear();
    g->event_mask[0] |= 0x800000u;
    draw();
    EXPECT_EQ(inside, 1);
    EXPECT_EQ(engine.starting("CreateGraph").size(), 1u) << "built once";
    EXPECT_EQ(engine.starting("ShowGraph ").size(), 1u) << "shown once, by the outer draw";
    // The handler holds references to locals that are destroyed before the window and the host, so
    // the wish is withdrawn before the test ends.
    g->event_mask[0] &= ~0x800000u;
}

// Writes a handle as the recorder's log does. The cast keeps 32 bits, which is enough because
// Windows handles have no more significant bits, even in a 64-bit program.
std::string Hex(const void* p)
{
    char b[24];
    snprintf(b, sizeof b, "0x%lx", static_cast<unsigned long>(reinterpret_cast<uintptr_t>(p)));
    return b;
}

// Metafile output and printing draw the graph directly into the target: a metafile measures
// with the screen reference DC, a printer with its own DC; neither shows it as on the screen.
TEST_F(GraphBuild, MetafilesAndPrintersGetTheGraphDrawnDirectly)
{
    Make("graphtype='1' category=\"c\" values=\"x\"");
    qwt::RenderCanvas canvas(200, 100, RGB(255, 255, 255));
    qwt::RenderCanvas reference(8, 8, RGB(255, 255, 255));
    // The last field is the DC expected for measuring. Both cases offer the reference DC in the
    // paint context, so the printer case also shows that it is passed over there.
    struct Case {
        const char* what;
        uint32_t view_flags;
        uint32_t view_flags2;
        HDC measure;
    } cases[] = {
        {"metafile", 0, RF_VIEW2_METAFILE, reference.dc()},
        {"printer", RF_VIEW_PRINTING, 0, canvas.dc()},
    };
    for (const Case& k : cases) {
        engine_.clear();
        // The flags are set for one draw and taken off below; left on, the metafile flag would
        // still be in force in the printer case.
        grid_->view_flags |= k.view_flags;
        grid_->view_flags2 |= k.view_flags2;
        RF_PAINT_CONTEXT c;
        rfPaintContextInit(&c, canvas.dc());
        c.band = grid_->detail_band;
        c.ref_hdc = reference.dc();
        grid_->eval_row = 0;
        rfDrawObjectOfKind(grid_, &c, Object("chart"));
        // The reference DC belongs to its canvas, so the context is ended without it.
        c.ref_hdc = nullptr;
        rfPaintContextEnd(&c);
        grid_->view_flags &= ~k.view_flags;
        grid_->view_flags2 &= ~k.view_flags2;
        EXPECT_TRUE(engine_.starting("ShowGraph ").empty()) << k.what;
        const auto direct = engine_.starting("ShowGraphDirect ");
        ASSERT_EQ(direct.size(), 1u) << k.what;
        // Both cases expect 0x1000, as the graph built for the metafile is kept for the printer.
        // The closing blank makes the target handle match in full, not just as the beginning of a
        // longer number.
        const std::string dcs = "ShowGraphDirect 0x1000 " + Hex(k.measure) + " " + Hex(canvas.dc()) + " ";
        EXPECT_EQ(direct[0].compare(0, dcs.size(), dcs), 0)
            << direct[0] << " for the " << k.what << ": the measuring DC, then the target";
    }
}

} // namespace
