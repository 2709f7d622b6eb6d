// The graph of a grid's graph object made by the graph engine itself (the rows qwrfeng's wiring
// gives the presentation): its series, categories and values are what the grid's rows say, and
// a display expression of the grid's syntax reaches the drawn text through the graph's anchor.
#include <gtest/gtest.h>

#include <windows.h>

#include <string.h>

#include <string>
#include <vector>

#include "graph/elements.h"
#include "graph/layout.h"
#include "grid/data/data.h"
#include "grid/view/view.h"
#include "tests/support/dib_canvas.h"
#include "tests/support/grid_host.h"

namespace {

constexpr char kSyntax[] =
    "release 9;\nrowframe(units=1)\ndetail(height=60)\n"
    "table(column=(type=char(10) name=region) column=(type=char(10) name=quarter) column=(type=long "
    "name=amount))\n"
    "graph(band=detail name=chart x='10' y='10' width='50' height='30' graphtype='7' series=\"region\" "
    "category=\"quarter\" values=\"sum(amount for graph)\" title=\"Revenue\" legend='1' "
    "title.dispattr.displayexpression=\"title + ' of ' + string(seriescount) + ' regions'\" "
    "category.dispattr.displayexpression=\"category + '=' + string(sumforcategory)\")\n"
    "data(\"west\" \"Q1\" 8 \"east\" \"Q2\" 3 \"east\" \"Q1\" 5 \"east\" \"Q1\" 2)\n";

class GridGraph : public ::testing::Test {
protected:
    void SetUp() override
    {
        grid_ = qwt::CompileGrid(kSyntax);
        ASSERT_NE(grid_, nullptr);
        rfSetupInstance(grid_);
    }
    void TearDown() override
    {
        if (grid_)
            rfFree(grid_);
    }
    RF_GOB* chart()
    {
        for (RF_GOB* o = grid_->detail_band->first_object; o; o = o->next)
            if (o->name && strcmp(o->name, "chart") == 0)
                return o;
        return nullptr;
    }
    RF_INSTANCE* grid_ = nullptr;
    qw_test::Canvas canvas_{300, 200};
};

TEST_F(GridGraph, ItsSeriesCategoriesAndValuesAreWhatTheRowsSay)
{
    void* graph = rfGraphObjectBuild(grid_, chart(), 0, 300, 200, canvas_.dc());
    ASSERT_NE(graph, nullptr);
    // the series and categories keep the order of the rows (neither is sorted in the syntax)
    ASSERT_EQ(BGR_GetSeriesCount(graph), 2);
    EXPECT_STREQ(BGR_GetSeriesName(graph, 1), "west");
    EXPECT_STREQ(BGR_GetSeriesName(graph, 2), "east");
    ASSERT_EQ(BGR_GetCategoryCount(graph), 2);
    EXPECT_STREQ(BGR_GetCategoryLabel(graph, 1), "Q1");
    EXPECT_STREQ(BGR_GetCategoryLabel(graph, 2), "Q2");
    // west: Q1 is 8; east: Q2 is 3, Q1 sums 5 + 2; a series' point n is category n's, whatever
    // order its rows came in
    struct Point {
        long series, item;
        const char* category;
        double value;
    } points[] = {{1, 1, "Q1", 8}, {2, 1, "Q1", 7}, {2, 2, "Q2", 3}};
    for (const Point& p : points) {
        SCOPED_TRACE(std::to_string(p.series) + "/" + std::to_string(p.item));
        EXPECT_STREQ(BGR_GetItemString(graph, p.series, p.item, 0), p.category);
        EXPECT_EQ(BGR_GetItemNumber(graph, p.series, p.item, 1), p.value);
    }
    EXPECT_EQ(BGR_GetItemCount(graph, 1), 1);
    EXPECT_STREQ(BGR_GetTitle(graph), "Revenue");

    // the grid's display expressions are the texts drawn
    ASSERT_GE(BGR_ShowGraphDirect(graph, canvas_.dc(), canvas_.dc(), 0, 0, 300, 200), 0);
    std::vector<std::string> title, categories;
    for (const auto& e : qw::graph::graphScene(graph)->elements())
        if (auto* t = dynamic_cast<const qw::graph::TextElement*>(e.get())) {
            if (t->clicked == qw::graph::kObjTitle)
                title.push_back(t->text);
            else if (t->clicked == qw::graph::kObjCategory)
                categories.push_back(t->text);
        }
    EXPECT_EQ(title, (std::vector<std::string>{"Revenue of 2 regions"}));
    EXPECT_EQ(categories, (std::vector<std::string>{"Q1=15", "Q2=3"}));
}

// A callback of the host reached from the graph's category while the graph loads (here the item
// format that lookupdisplay calls; a native function that a script function of the expression
// calls is the same) sets row 1's b through the grid's window while row 2 ("a") stands in, alone,
// for the graph's sort: that row takes the value, and the grid's later sets of its own rows change
// those rows and no other (rows c/10, a/20, b/30, each b set on the direct road first).
const RF_EVAL_HOOKS* g_wired = nullptr;
HWND g_setter = nullptr;
bool g_armed = false;

void formatThenSet(RF_INSTANCE* grid, char* out, size_t size, int32_t row, int column)
{
    g_wired->format_item_for_display(grid, out, size, row, column);
    if (g_armed && strcmp(out, "a") == 0) {
        g_armed = false;
        const long value = 55;
        EXPECT_EQ(rfSetItemLong(g_setter, 1, 2, &value), 0);
    }
}

TEST(GraphRowsStandIn, AnItemSetWhileTheGraphLoadsLeavesLaterSetsOnTheirOwnRows)
{
    qwt::GridHost host;
    qwt::GridWindow window(host,
                           "release 9;\nrowframe(units=1)\ndetail(height=20)\n"
                           "table(column=(type=char(10) name=a) column=(type=long name=b))\n"
                           "column(band=detail id=1 name=a x='10' y='2' width='40' height='16')\n"
                           "graph(band=foreground name=chart x='60' y='0' width='200' height='100' graphtype='7' "
                           "category=\"lookupdisplay(a)\" values=\"sum(b for graph)\")\n"
                           "data(\"c\" 10 \"a\" 20 \"b\" 30)\n",
                           WS_CHILD | WS_VISIBLE, 300, 120);
    RF_INSTANCE* g = window.instance();
    ASSERT_NE(g, nullptr);
    ASSERT_EQ(rfSetCurrentRowColWorker(g, 3, 1), RF_OK); /* the sets of row 1 are quiet only off the current row */
    /* each row's b set to its own value three times: the first keeps the original, the second
     * marks it kept, the third takes the direct road */
    for (long row = 1; row <= 3; ++row)
        for (int n = 0; n < 3; ++n) {
            const long value = 10 * row;
            ASSERT_EQ(rfSetItemLong(window.window(), row, 2, &value), 0);
        }
    ASSERT_EQ(g->definition->buffers[RF_PRIMARY].hot_count, 3) << "the sets' hot records made";
    RF_GOB* chart = g->foreground_band ? g->foreground_band->first_object : nullptr;
    ASSERT_NE(chart, nullptr);
    RF_EVAL_HOOKS rows = rfEvalHooks();
    rows.format_item_for_display = formatThenSet;
    const RF_EVAL_HOOKS wired = rfEvalExchangeHooks(rows);
    g_wired = &wired;
    g_setter = window.window();
    g_armed = true;
    qw_test::Canvas canvas(300, 200);
    void* graph = rfGraphObjectBuild(g, chart, 0, 200, 100, canvas.dc());
    rfEvalExchangeHooks(wired);
    EXPECT_FALSE(g_armed) << "row 2 stood in while the graph loaded";
    ASSERT_NE(graph, nullptr);
    ASSERT_EQ(BGR_GetCategoryCount(graph), 3);
    /* the second set is the quiet one (the first marked the aggregates again) */
    for (const long set : {98L, 99L})
        EXPECT_EQ(rfSetItemLong(window.window(), 1, 2, &set), 0);
    const double expected[] = {99, 55, 30};
    for (long row = 1; row <= 3; ++row) {
        double read = 0;
        EXPECT_EQ(rfGetItemDouble(window.window(), row, 2, &read, 0, 0), 0);
        EXPECT_EQ(read, expected[row - 1]) << "row " << row;
    }
}

}  // namespace
