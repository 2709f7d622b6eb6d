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

}  // namespace
