// The column regions of grid-style grids: the list in x order, the assignment of headings and
// totals by position (one header band: device values, rightmost overlap, the first strip as
// fallback; several: stored values, first overlap, the last strip as fallback), the carrying over
// through the headings' names after Modify, the layout on the screen and across print-preview page
// strips, the tab order, hidden trailing columns, column moves; and the band iterator.
#include <gtest/gtest.h>
#include <windows.h>

#include <string.h>

#include <string>
#include <vector>

#include "grid/data/data.h"
#include "grid/model/model.h"
#include "grid/view/view.h"
#include "tests/support/grid_host.h"

namespace {

// Three long columns defined out of x order, a heading over each, a summary text over b.
const char kThree[] =
    "release 9;\nrowframe(units=1 processing=1)\nheader(height=20)\ndetail(height=20)\nsummary(height=20)\n"
    "table(column=(type=long name=a) column=(type=long name=b) column=(type=long name=c))\n"
    "text(band=header text=\"C\" name=c_t x=\"200\" y=\"0\" width=\"80\" height=\"16\")\n"
    "text(band=header text=\"A\" name=a_t x=\"10\" y=\"0\" width=\"60\" height=\"16\")\n"
    "text(band=header text=\"B\" name=b_t x=\"100\" y=\"0\" width=\"70\" height=\"16\")\n"
    "column(band=detail id=3 name=c x=\"200\" y=\"0\" width=\"80\" height=\"16\" tabsequence=5)\n"
    "column(band=detail id=1 name=a x=\"10\" y=\"0\" width=\"60\" height=\"16\" tabsequence=30)\n"
    "column(band=detail id=2 name=b x=\"100\" y=\"0\" width=\"70\" height=\"16\" tabsequence=20)\n"
    "text(band=summary text=\"S\" name=s_b x=\"110\" y=\"0\" width=\"20\" height=\"16\")\n";

// Columns at 0, 102 and 204, each 100 wide; headings h1 (50, 90), h2 (80, 100) and h3 far right,
// h3 in the second header band when there is one.
std::string Headings(bool two_headers)
{
    std::string s = "release 9;\nrowframe(units=1 processing=1)\nheader(height=20)\n";
    if (two_headers)
        s += "header[2](height=20)\n";
    s += "detail(height=20)\n"
         "table(column=(type=long name=a) column=(type=long name=b) column=(type=long name=c))\n"
         "column(band=detail id=1 name=a x=\"0\" y=\"0\" width=\"100\" height=\"16\")\n"
         "column(band=detail id=2 name=b x=\"102\" y=\"0\" width=\"100\" height=\"16\")\n"
         "column(band=detail id=3 name=c x=\"204\" y=\"0\" width=\"100\" height=\"16\")\n"
         "text(band=header text=\"1\" name=h1 x=\"50\" y=\"0\" width=\"90\" height=\"16\")\n"
         "text(band=header text=\"2\" name=h2 x=\"80\" y=\"0\" width=\"100\" height=\"16\")\n";
    s += std::string("text(band=") + (two_headers ? "header[2]" : "header") +
         " text=\"3\" name=h3 x=\"1000\" y=\"0\" width=\"10\" height=\"16\")\n";
    return s;
}

class Regions : public ::testing::Test {
protected:
    RF_INSTANCE* Grid(const char* syntax)
    {
        grid_ = qwt::CompileGrid(syntax);
        return grid_;
    }
    void TearDown() override
    {
        if (grid_)
            rfFree(grid_);
    }
    RF_REGION_LIST* List() const { return static_cast<RF_REGION_LIST*>(grid_->region_list); }
    RF_GOB* Object(const char* name) const
    {
        auto* e = static_cast<RF_NAME_ENTRY*>(shhash_search(grid_->name_index, name));
        return e ? e->object : nullptr;
    }
    // The name of the column whose strip holds the object, or "" when none does.
    std::string StripOf(const char* name) const
    {
        RF_GOB* o = Object(name);
        RF_REGION_LIST* list = List();
        for (int i = 0; list && i < list->total; ++i)
            for (shlist_node* n = list->entries[i].objects ? list->entries[i].objects->first : nullptr; n; n = n->next)
                if (n->data == o)
                    return list->entries[i].column->name;
        return "";
    }
    std::string Columns() const
    {
        std::string s;
        for (int i = 0; i < List()->total; ++i)
            s += std::string(i ? " " : "") + List()->entries[i].column->name;
        return s;
    }
    std::string Modify(const char* statements) const
    {
        char* text = rfModifyCore(grid_, statements);
        std::string s = text ? text : "";
        rfPoolFree(grid_, text);
        return s;
    }
    int32_t X(const char* name) const { return rfAttrForRow(grid_, Object(name)->x); }
    int32_t Width(const char* name) const { return rfAttrForRow(grid_, Object(name)->width); }
    RF_INSTANCE* grid_ = nullptr;
};

TEST_F(Regions, TheStripsComeInXOrderWithTheirObjectsLaidOutFromTwo)
{
    ASSERT_NE(Grid(kThree), nullptr);
    ASSERT_NE(List(), nullptr);
    EXPECT_EQ(Columns(), "a b c");
    EXPECT_EQ(List()->count, 3);
    EXPECT_EQ(List()->hot, -1);
    EXPECT_EQ(List()->anchor, -1);
    EXPECT_EQ(List()->last_x, -1);
    EXPECT_EQ(StripOf("a_t"), "a");
    EXPECT_EQ(StripOf("c_t"), "c");
    EXPECT_EQ(StripOf("s_b"), "b");
    // x 2, 2 + 60 + 2, 64 + 70 + 2; the texts take their strip's width
    const struct {
        const char* name;
        int32_t x, width;
    } placed[] = {{"a", 2, 60}, {"a_t", 2, 60}, {"b", 64, 70}, {"b_t", 64, 70},
                  {"s_b", 64, 70}, {"c", 136, 80}, {"c_t", 136, 80}};
    for (const auto& p : placed) {
        EXPECT_EQ(X(p.name), p.x) << p.name;
        EXPECT_EQ(Width(p.name), p.width) << p.name;
    }
    EXPECT_STREQ(Object("b_t")->x->text, "64");
    EXPECT_EQ(Object("b_t")->x->raw_value, 64);
    EXPECT_EQ(grid_->content_width, 216);
    // the tab order follows the strips
    const char* order[] = {"a", "b", "c"};
    for (int i = 0; i < 3; ++i) {
        RF_GOB* column = grid_->definition->tab_columns[i];
        ASSERT_NE(column, nullptr);
        EXPECT_STREQ(column->name, order[i]);
        EXPECT_EQ(static_cast<RF_GOB_COLUMN*>(column->part)->tab_sequence, 10 * (i + 1));
    }
    EXPECT_EQ(grid_->definition->tab_column_count, 3);
}

TEST_F(Regions, HeadingsByPositionWithOneOrSeveralHeaderBands)
{
    const struct {
        bool two_headers;
        const char *h1, *h2, *h3;
    } cases[] = {
        // one band: rightmost overlap by device values, the first strip when nothing overlaps
        {false, "a", "b", "a"},
        // several: first overlap by stored values, the last strip when nothing overlaps
        {true, "a", "a", "c"},
    };
    for (const auto& t : cases) {
        ASSERT_NE(Grid(Headings(t.two_headers).c_str()), nullptr);
        EXPECT_EQ(StripOf("h1"), t.h1) << t.two_headers;
        EXPECT_EQ(StripOf("h2"), t.h2) << t.two_headers;
        EXPECT_EQ(StripOf("h3"), t.h3) << t.two_headers;
        rfFree(grid_);
        grid_ = nullptr;
    }
}

TEST_F(Regions, AnUpperHeaderBandKeepsItsWidths)
{
    ASSERT_NE(Grid(Headings(true).c_str()), nullptr);
    // h1 stands in the upper of two header bands: moved with its strip, its width its own
    EXPECT_EQ(X("h1"), 2);
    EXPECT_EQ(Width("h1"), 90);
    EXPECT_EQ(X("h3"), 2 + 102 + 102);
    EXPECT_EQ(Width("h3"), 100);
}

TEST_F(Regions, ARebuildAfterModifyKeepsTheHeadingsWithTheirColumns)
{
    ASSERT_NE(Grid(kThree), nullptr);
    RF_REGION_LIST* before = List();
    ASSERT_EQ(Modify("create text(band=footer text=\"f\" name=f1 x=\"70\" y=\"0\" width=\"10\" height=\"10\")"), "");
    ASSERT_NE(List(), nullptr);
    EXPECT_NE(List(), before) << "Modify that adds an object builds the list anew";
    EXPECT_EQ(Columns(), "a b c");
    EXPECT_EQ(StripOf("a_t"), "a");
    EXPECT_EQ(StripOf("b_t"), "b");
    EXPECT_EQ(StripOf("c_t"), "c");
    EXPECT_EQ(StripOf("s_b"), "b");
    EXPECT_EQ(StripOf("f1"), "") << "a new object outside the header bands stays unassigned";
}

TEST_F(Regions, HidingTheLastColumnLowersTheCountAndKeepsItsWidths)
{
    ASSERT_NE(Grid(kThree), nullptr);
    ASSERT_EQ(Modify("c.visible=0"), "");
    EXPECT_EQ(List()->count, 2);
    EXPECT_EQ(List()->total, 3);
    EXPECT_EQ(List()->entries[2].visible, 0);
    EXPECT_EQ(Width("c_t"), 80);
    ASSERT_NE(Object("c_t")->visible, nullptr);
    EXPECT_EQ(rfAttrForRow(grid_, Object("c_t")->visible), 0) << "the heading goes with its column";
    EXPECT_EQ(grid_->content_width, 134) << "only visible objects count";
    ASSERT_EQ(Modify("c.visible=1"), "");
    EXPECT_EQ(List()->count, 3);
    EXPECT_NE(rfAttrForRow(grid_, Object("c_t")->visible), 0);
}

TEST_F(Regions, AColumnBeyondThePreviewPageStartsTheNextStrip)
{
    ASSERT_NE(Grid(kThree), nullptr);
    grid_->view_flags |= RF_VIEW_PRINT_PREVIEW;
    grid_->page_width = 200;
    grid_->page_origin_x = 0;
    grid_->page_margin_right = 0;
    rfRegionListLayout(List());
    EXPECT_EQ(X("a"), 2);
    EXPECT_EQ(X("b"), 64);
    EXPECT_EQ(X("c"), 202) << "136 + 80 passes the right limit 200";
    EXPECT_EQ(X("c_t"), 202);
}

TEST_F(Regions, MovingAColumn)
{
    ASSERT_NE(Grid(kThree), nullptr);
    RF_REGION_LIST* list = List();
    const struct {
        int hot, anchor;
    } empty_moves[] = {{0, 0}, {0, 1}, {2, 3}, {1, 2}};
    for (const auto& m : empty_moves) {
        list->hot = static_cast<int16_t>(m.hot);
        list->anchor = static_cast<int16_t>(m.anchor);
        EXPECT_EQ(rfRegionMoveColumn(list), 0) << m.hot << " onto " << m.anchor;
        EXPECT_EQ(Columns(), "a b c");
    }
    list->hot = 0;
    list->anchor = 3;
    EXPECT_EQ(rfRegionMoveColumn(list), 1);
    EXPECT_EQ(Columns(), "b c a");
    EXPECT_EQ(X("b"), 2);
    EXPECT_EQ(X("c"), 74);
    EXPECT_EQ(X("a_t"), 156);
    list->hot = 2;
    list->anchor = 0;
    EXPECT_EQ(rfRegionMoveColumn(list), 1);
    EXPECT_EQ(Columns(), "a b c");
    EXPECT_EQ(static_cast<RF_GOB_COLUMN*>(Object("a")->part)->tab_sequence, 10);
}

TEST_F(Regions, ResortAfterAnXChange)
{
    ASSERT_NE(Grid(kThree), nullptr);
    ASSERT_EQ(Modify("a.x=500"), "");
    EXPECT_EQ(Columns(), "b c a");
    EXPECT_EQ(X("a_t"), 2 + 72 + 82);
}

TEST_F(Regions, AGridWithoutColumnsHasAnEmptyList)
{
    ASSERT_NE(Grid("release 9;\nrowframe(units=1 processing=1)\nheader(height=20)\ndetail(height=20)\n"
                   "table(column=(type=long name=a))\n"
                   "text(band=header text=\"A\" name=a_t x=\"10\" y=\"0\" width=\"60\" height=\"16\")\n"),
              nullptr);
    ASSERT_NE(List(), nullptr);
    EXPECT_EQ(List()->total, 0);
    EXPECT_EQ(StripOf("a_t"), "");
}

TEST(RegionIterator, VisitsABandFirstToLastAndAnswersForAnEmptyOne)
{
    RF_INSTANCE* grid = qwt::CompileGrid(kThree);
    ASSERT_NE(grid, nullptr);
    std::vector<std::string> seen;
    region_gob_iterator it(grid->detail_band);
    EXPECT_FALSE(it.empty());
    while (it.advance())
        seen.push_back(it.current()->name);
    EXPECT_EQ(seen, (std::vector<std::string>{"c", "a", "b"}));
    EXPECT_FALSE(it.advance()) << "after the last";
    std::vector<std::string> back;
    region_gob_iterator rev(grid->detail_band);
    EXPECT_TRUE(rev.last());
    do
        back.push_back(rev.current()->name);
    while (rev.retreat());
    EXPECT_EQ(back, (std::vector<std::string>{"b", "a", "c"}));

    region_gob_iterator none(grid->footer_band);
    EXPECT_TRUE(none.empty());
    EXPECT_FALSE(none.advance());
    EXPECT_FALSE(none.first());
    EXPECT_FALSE(none.last());
    EXPECT_TRUE(none.moreBefore());
    EXPECT_TRUE(none.moreAfter());
    rfFree(grid);
}

} // namespace
