// The table layout of the table renderers, through a small renderer and region derived here: the
// column edges ("previous x + 1" belongs to the edge), the scaled widths, the column range, the
// overlap decisions, dropped duplicates, and a band region's rows and matrix with its markers.
#include <gtest/gtest.h>
#include <windows.h>

#include <string>
#include <vector>

#include "grid/view/table_layout.h"
#include "grid/view/view.h"
#include "tests/support/grid_host.h"

namespace {

class Renderer : public CrfSGMLTableRenderer {
public:
    Renderer(RF_INSTANCE* g, int32_t first, int32_t last, int32_t resolve) : CrfSGMLTableRenderer(first, last, 96, 96, resolve)
    {
        grid = g;
    }
};

class Region : public CrfSGMLTableRegion {
public:
    Region(Renderer* r, RF_BAND* band) : CrfSGMLTableRegion(r, r->grid, band, r->column_count, 0, 0, 0) {}
    int32_t WriteRows(int32_t, int, int32_t) override { return 0; }
};

std::string Text(const char* band, const char* name, int x, int y, int w, int h)
{
    return std::string("text(band=") + band + " text=\"t\" name=" + name + " x=\"" + std::to_string(x) + "\" y=\"" +
           std::to_string(y) + "\" width=\"" + std::to_string(w) + "\" height=\"" + std::to_string(h) + "\")\n";
}

std::string Grid(const std::string& objects, int detail_height = 60)
{
    return "release 9;\nrowframe(units=1)\nheader(height=20)\ndetail(height=" + std::to_string(detail_height) +
           ")\nsummary(height=20)\n"
           "table(column=(type=long name=a) column=(type=long name=b) column=(type=long name=c))\n" +
           objects;
}

RF_TABLE_CELL* CellOf(RF_INSTANCE* g, const char* name)
{
    auto* e = static_cast<RF_NAME_ENTRY*>(shhash_search(g->name_index, name));
    auto* cache = e ? static_cast<RF_OBJECT_CACHE*>(e->object->size_cache) : nullptr;
    return cache ? static_cast<RF_TABLE_CELL*>(cache->table_cell) : nullptr;
}

class TableLayout : public ::testing::Test {
protected:
    RF_INSTANCE* Compile(const std::string& syntax)
    {
        grid_ = qwt::CompileGrid(syntax.c_str());
        return grid_;
    }
    void TearDown() override
    {
        if (grid_)
            rfFree(grid_);
    }
    RF_INSTANCE* grid_ = nullptr;
};

TEST_F(TableLayout, ColumnEdgesAndTheirScaledWidths)
{
    // b starts one unit right of a's right edge: it starts in the column that edge opens
    ASSERT_NE(Compile(Grid(Text("header", "a_t", 0, 0, 100, 10) + Text("detail", "b_t", 101, 0, 50, 10))), nullptr);
    Renderer r(grid_, -1, -1, 0);
    rfTableCellsCollect(&r);
    r.BuildTableGrid();
    ASSERT_EQ(r.column_count, 2);
    RF_TABLE_CELL* a = CellOf(grid_, "a_t");
    RF_TABLE_CELL* b = CellOf(grid_, "b_t");
    ASSERT_TRUE(a && b);
    EXPECT_EQ(a->first_column, 0);
    EXPECT_EQ(a->end_column, 1);
    EXPECT_EQ(b->first_column, 1);
    EXPECT_EQ(b->end_column, 2);
    EXPECT_EQ(r.edge(0)->start, 0);
    EXPECT_EQ(r.edge(0)->end, 100);
    EXPECT_EQ(r.edge(1)->end, 151);
    EXPECT_EQ(r.edge(0)->scaled_width, 1100);
    EXPECT_EQ(r.edge(1)->scaled_width, 11 * 51);
    EXPECT_EQ(r.total_width, 11 * 151);
}

TEST_F(TableLayout, TheColumnRangeDecidesWhichColumnsAreExported)
{
    const std::string columns = "column(band=detail id=1 name=a x=\"0\" y=\"0\" width=\"40\" height=\"10\")\n"
                                "column(band=detail id=3 name=c x=\"50\" y=\"0\" width=\"40\" height=\"10\")\n";
    const struct {
        int32_t first, last;
        bool a, c;
    } cases[] = {{-1, -1, true, true}, {3, 0, false, false}, {-1, 5, false, false}, {3, 3, false, true}, {1, 3, true, true}};
    for (const auto& t : cases) {
        ASSERT_NE(Compile(Grid(columns)), nullptr);
        Renderer r(grid_, t.first, t.last, 0);
        rfTableCellsCollect(&r);
        EXPECT_EQ(CellOf(grid_, "a") != nullptr, t.a) << t.first << "," << t.last;
        EXPECT_EQ(CellOf(grid_, "c") != nullptr, t.c) << t.first << "," << t.last;
        rfFree(grid_);
        grid_ = nullptr;
    }
}

std::vector<int32_t> Box(const RF_TABLE_CELL& c) { return {c.left, c.top, c.right, c.bottom}; }

TEST(TableOverlap, ThePairDecisions)
{
    auto cell = [](int l, int t, int r, int b) { return RF_TABLE_CELL{l, t, r, b, 0, 0, 0, 0, 1, 1, nullptr}; };
    const struct {
        RF_TABLE_CELL a, b;
        RF_TABLE_CELL a_after, b_after;
    } cases[] = {
        // B in the lower right quarter moves right, in the lower left one down
        {cell(0, 0, 100, 100), cell(60, 70, 160, 170), cell(0, 0, 100, 100), cell(100, 70, 200, 170)},
        {cell(0, 0, 100, 100), cell(10, 70, 110, 170), cell(0, 0, 100, 100), cell(10, 100, 110, 200)},
        // B above A reaching into its top quarter from the left: A moves down below B
        {cell(0, 50, 100, 150), cell(10, 0, 110, 60), cell(0, 60, 100, 160), cell(10, 0, 110, 60)},
        // B above A and reaching below it: B moves right
        {cell(0, 50, 100, 150), cell(10, 0, 110, 200), cell(0, 50, 100, 150), cell(100, 0, 200, 200)},
    };
    for (const auto& t : cases) {
        RF_TABLE_CELL a = t.a, b = t.b;
        rfTableResolveOverlap(&a, &b);
        EXPECT_EQ(Box(a), Box(t.a_after));
        EXPECT_EQ(Box(b), Box(t.b_after));
        EXPECT_EQ(a.included + b.included, 2);
    }
    // containment: the inner one goes, unless both start together and the active one is narrower
    RF_TABLE_CELL outer = cell(0, 0, 100, 100), inner = cell(10, 10, 20, 20);
    rfTableResolveOverlap(&outer, &inner);
    EXPECT_EQ(inner.included, 0);
    EXPECT_EQ(outer.included, 1);
    RF_TABLE_CELL narrow = cell(0, 0, 50, 100), wide = cell(0, 0, 100, 100);
    rfTableResolveOverlap(&narrow, &wide);
    EXPECT_EQ(narrow.included, 0);
    EXPECT_EQ(wide.included, 1);
}

TEST_F(TableLayout, OfTwoIdenticalRectanglesTheSecondIsDropped)
{
    ASSERT_NE(Compile(Grid(Text("detail", "first", 0, 0, 50, 20) + Text("detail", "second", 0, 0, 50, 20))), nullptr);
    Renderer r(grid_, -1, -1, 1);
    rfTableCellsCollect(&r);
    r.BuildTableGrid();
    EXPECT_EQ(CellOf(grid_, "first")->included, 1);
    EXPECT_EQ(CellOf(grid_, "second")->included, 0);
}

TEST_F(TableLayout, ABandRegionsRowsAndMatrix)
{
    // header texts split 0..100 at 50; in the detail band "big" spans both columns and two rows,
    // p and q stand right of it one above the other; the summary holds only a cell in column 1
    ASSERT_NE(Compile(Grid(Text("header", "h1", 0, 0, 50, 10) + Text("header", "h2", 50, 0, 50, 10) +
                           Text("detail", "big", 0, 0, 100, 40) + Text("detail", "p", 100, 0, 50, 20) +
                           Text("detail", "q", 100, 20, 50, 20) + Text("summary", "s", 50, 0, 50, 10))),
              nullptr);
    Renderer r(grid_, -1, -1, 0);
    rfTableCellsCollect(&r);
    r.BuildTableGrid();
    ASSERT_EQ(r.column_count, 3);
    Region detail(&r, grid_->detail_band);
    rfRegionLayout(&detail);
    ASSERT_EQ(detail.row_count, 2);
    const uintptr_t big = reinterpret_cast<uintptr_t>(CellOf(grid_, "big"));
    const uintptr_t p = reinterpret_cast<uintptr_t>(CellOf(grid_, "p"));
    const uintptr_t q = reinterpret_cast<uintptr_t>(CellOf(grid_, "q"));
    EXPECT_EQ(detail.slot(0, 0), big);
    EXPECT_EQ(detail.slot(0, 1), RF_TABLE_LEFT_COVERED);
    EXPECT_EQ(detail.slot(0, 2), p);
    EXPECT_EQ(detail.slot(1, 0), RF_TABLE_ABOVE_COVERED);
    EXPECT_EQ(detail.slot(1, 1), RF_TABLE_ABOVE_COVERED);
    EXPECT_EQ(detail.slot(1, 2), q);
    Region summary(&r, grid_->summary_band);
    rfRegionLayout(&summary);
    ASSERT_EQ(summary.row_count, 1);
    EXPECT_EQ(summary.slot(0, 0), RF_TABLE_EMPTY_ROW);
    EXPECT_EQ(summary.slot(0, 1), reinterpret_cast<uintptr_t>(CellOf(grid_, "s")));
}

TEST_F(TableLayout, ABandOfHeightOneHasNoRows)
{
    ASSERT_NE(Compile(Grid(Text("detail", "t", 0, 0, 50, 1), 1)), nullptr);
    Renderer r(grid_, -1, -1, 0);
    rfTableCellsCollect(&r);
    r.BuildTableGrid();
    Region detail(&r, grid_->detail_band);
    rfRegionLayout(&detail);
    EXPECT_EQ(detail.row_count, 0);
}

} // namespace
