// Graph objects in the drawing: the border of a graph and none for one shown the size of the
// display (in the right pane of a split grid from 204 on), the graphs of an object freed through
// the engine except while it is being drawn, every graph object's graphs destroyed by the walk,
// and message 0x54A's graph handle of a named graph object.
#include <gtest/gtest.h>

#include <windows.h>

#include <vector>

#include "grid/data/data.h"
#include "grid/view/view.h"
#include "tests/grid_layout/grid_fixture.h"
#include "tests/support/render_harness.h"

namespace {

constexpr COLORREF kPaper = RGB(255, 255, 255);

constexpr char kGraphs[] =
    "release 9;\nrowframe(units=1)\ndetail(height=60)\ntable(column=(type=long name=a))\n"
    "graph(band=detail name=chart x='10' y='10' width='50' height='30' border='2' graphtype='1' "
    "category=\"a\" values=\"a\")\n"
    "graph(band=detail name=whole x='10' y='10' width='50' height='30' border='2' sizetodisplay=1 "
    "graphtype='1' category=\"a\" values=\"a\")\n"
    "data(1 2 3)\n";

std::vector<void*>* g_destroyed = nullptr;

class GraphObjects : public gl::GridFixture {
protected:
    void SetUp() override
    {
        ASSERT_NE(Grid(kGraphs), nullptr);
        g_destroyed = &destroyed_;
        RF_GRAPH_ENGINE recording{};
        recording.destroy_graph = [](void* graph) { g_destroyed->push_back(graph); };
        saved_ = rfGraphExchangeEngine(recording);
    }
    void TearDown() override
    {
        rfGraphExchangeEngine(saved_);
        g_destroyed = nullptr;
        gl::GridFixture::TearDown();
    }
    void Draw(const char* name, HDC dc)
    {
        RF_PAINT_CONTEXT c;
        rfPaintContextInit(&c, dc);
        c.band = grid_->detail_band;
        grid_->eval_row = 0;
        rfDrawObjectOfKind(grid_, &c, Object(name));
        rfPaintContextEnd(&c);
    }
    RF_GOB_GRAPH* Part(const char* name) { return static_cast<RF_GOB_GRAPH*>(Object(name)->part); }
    // Gives the object one graph of the handle, as the build does.
    void Plant(const char* name, uintptr_t handle)
    {
        RF_GOB_GRAPH* part = Part(name);
        auto** table = static_cast<RF_GRAPH_ENTRY**>(qwstg_alc(grid_->stg, sizeof(RF_GRAPH_ENTRY*), grid_->stg_pool));
        table[0] = static_cast<RF_GRAPH_ENTRY*>(qwstg_alc(grid_->stg, sizeof(RF_GRAPH_ENTRY), grid_->stg_pool));
        table[0]->zero = 0;
        table[0]->graph = reinterpret_cast<void*>(handle);
        part->graphs = table;
        part->graph_count = 1;
    }
    RF_GRAPH_ENGINE saved_{};
    std::vector<void*> destroyed_;
};

TEST_F(GraphObjects, AGraphHasItsBorderAndOneShownTheSizeOfTheDisplayNone)
{
    qwt::RenderCanvas framed(200, 100, kPaper);
    Draw("chart", framed.dc());
    EXPECT_EQ(framed.Pixel(9, 20), RGB(0, 0, 0)) << framed.SaveOnFailure("graph-border");
    EXPECT_EQ(Part("chart")->graph_flags & 0x4000u, 0u) << "the being-drawn bit is cleared";
    qwt::RenderCanvas whole(200, 100, kPaper);
    Draw("whole", whole.dc());
    EXPECT_FALSE(whole.HasInk({0, 0, 200, 100})) << whole.SaveOnFailure("graph-whole");
}

TEST_F(GraphObjects, TheDisplayRectangleOfTheRightPane)
{
    grid_->split_x = 200;
    grid_->client_width = 300;
    grid_->client_height = 150;
    RF_PAINT_CONTEXT c{};
    c.pane = 1;
    RECT graph{}, ole{};
    rfSizeToDisplayRect(grid_, &c, 0, &graph);
    rfSizeToDisplayRect(grid_, &c, 1, &ole);
    const LONG right_pane = 200 + (5 * GetSystemMetrics(SM_CXFRAME)) / 4 - 1;
    EXPECT_EQ(graph.left, right_pane);
    EXPECT_EQ(graph.right, 300) << "a graph ends at the client's width";
    EXPECT_EQ(ole.left, right_pane);
    EXPECT_EQ(ole.right, right_pane + 300) << "an OLE object reaches past it";
    c.pane = 0;
    rfSizeToDisplayRect(grid_, &c, 0, &graph);
    EXPECT_EQ(graph.left, 0);
    EXPECT_EQ(graph.right, 200);
    grid_->split_x = 0;
}

TEST_F(GraphObjects, GraphsAreFreedThroughTheEngineButNotWhileDrawn)
{
    Plant("chart", 0x1234);
    Part("chart")->graph_flags |= 0x4000u;
    rfGraphControlFree(grid_, Object("chart"), 0);
    EXPECT_TRUE(destroyed_.empty()) << "a graph being drawn is left alone";
    EXPECT_EQ(Part("chart")->graph_count, 1);
    Part("chart")->graph_flags &= ~0x4000u;
    Plant("whole", 0x5678);
    rfDestroyGraphObjects(grid_);
    ASSERT_EQ(destroyed_.size(), 2u);
    EXPECT_EQ(destroyed_[0], reinterpret_cast<void*>(0x1234));
    EXPECT_EQ(destroyed_[1], reinterpret_cast<void*>(0x5678));
    EXPECT_EQ(Part("chart")->graphs, nullptr);
    EXPECT_EQ(Part("chart")->graph_count, 0);
}

TEST_F(GraphObjects, TheGraphOfANamedObjectAnswersItsHandle)
{
    EXPECT_EQ(rfGraphWindowByName(grid_, "chart"), nullptr) << "no graph yet";
    Plant("chart", 0x4321);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(rfGraphWindowByName(grid_, "chart")), 0x4321u);
    EXPECT_EQ(rfGraphWindowByName(grid_, nullptr), nullptr);
    EXPECT_EQ(rfGraphWindowByName(grid_, "a"), nullptr) << "not a graph object";
    rfGraphControlFree(grid_, Object("chart"), 0);
}

} // namespace

namespace {

// A kept graph goes when the rows change (a filter applied, the rows discarded) and when its own
// object is repainted: the next draw builds it again from the rows.
TEST_F(GraphObjects, ChangedRowsAndARepaintOfTheObjectDropTheKeptGraphs)
{
    ASSERT_TRUE(grid_->state_flags & RF_STATE_GRAPH_OBJECTS);
    Plant("chart", 0x11);
    ASSERT_EQ(rfSetFilterExpr(grid_, "a > 1"), 0);
    EXPECT_EQ(rfApplyFilter(grid_, 0, 0), 1) << "row 1 filtered out";
    EXPECT_EQ(destroyed_, (std::vector<void*>{reinterpret_cast<void*>(0x11)}));
    EXPECT_EQ(Part("chart")->graphs, nullptr);
    Plant("whole", 0x22);
    rfGraphObjectRefresh(grid_, Object("whole"), 0);
    EXPECT_EQ(destroyed_.back(), reinterpret_cast<void*>(0x22));
    EXPECT_EQ(Part("whole")->graph_count, 0);
    Plant("chart", 0x33);
    rfDiscardAllRows(grid_, 1);
    EXPECT_EQ(destroyed_.back(), reinterpret_cast<void*>(0x33));
    EXPECT_EQ(destroyed_.size(), 3u);
}

} // namespace
