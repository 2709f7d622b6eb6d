// Keyboard navigation and the scroll commands over a grid of 5 rows and 3 tab columns: the
// targets of the actions with the skipping of protected cells, the keys with their replies and
// notifications, the n-up go-to-row and the scroll messages of the operation layer.
#include <gtest/gtest.h>

#include <windows.h>

#include "grid/data/data.h"
#include "grid/view/view.h"
#include "tests/grid_window/grid_window_env.h"
#include "tests/support/grid_host.h"

namespace {

// Column b is protected.
constexpr char kCells[] =
    "release 9;\nrowframe(units=1)\ndetail(height=20)\n"
    "table(column=(type=long name=a) column=(type=long name=b) column=(type=long name=c))\n"
    "column(band=detail id=1 name=a x=0 y=0 width=40 height=18 tabsequence=10)\n"
    "column(band=detail id=2 name=b x=50 y=0 width=40 height=18 tabsequence=20 protect=\"1\")\n"
    "column(band=detail id=3 name=c x=100 y=0 width=40 height=18 tabsequence=30)\n"
    "data(1 2 3 4 5 6 7 8 9 10 11 12 13 14 15)\n";

class Navigation : public ::testing::Test {
protected:
    Navigation() : grid_(host_, kCells, WS_CHILD | WS_VISIBLE | WS_VSCROLL | RF_WSF_HOME_END_ROWS, 300, 300) {}
    RF_INSTANCE* g() const { return grid_.instance(); }
    void At(int32_t row, int column)
    {
        g()->definition->current_row = row;
        g()->definition->current_column = static_cast<int16_t>(column);
        host_.Clear();
    }
    int Row() const { return g()->definition->current_row; }
    int Column() const { return g()->definition->current_column; }
    qwt::GridHost host_;
    qwt::GridWindow grid_;
};

TEST_F(Navigation, ActionsFindTheirCells)
{
    ASSERT_EQ(g()->definition->tab_column_count, 3);
    const struct {
        int action;
        long argument;
        int row, column;
        int result, end_row, end_column;
    } cases[] = {
        {RF_NAV_NEXT_COLUMN, 0, 0, 2, 0, 1, 0},   // wraps to the next line
        {RF_NAV_PRIOR_COLUMN, 0, 1, 0, 0, 0, 2},  // wraps to the previous line
        {RF_NAV_NEXT_ROW, 0, 4, 0, 1, 4, 0},      // the last row cannot move down
        {RF_NAV_PRIOR_ROW, 0, 0, 0, 1, 0, 0},     // nor above the first
        {RF_NAV_LAST_CELL, 0, 1, 0, 0, 4, 2},
        {RF_NAV_FIRST_CELL, 0, 3, 2, 0, 0, 0},
        {RF_NAV_NEXT_COLUMN, 0, 2, 0, 0, 2, 2},   // over the protected column
        {RF_NAV_GO_TO_COLUMN, 2, 2, 2, 0, 2, 0},  // onto it by number: the focus column before it
        {RF_NAV_GO_TO_ROW, 4, 0, 0, 0, 3, 0},
        {RF_NAV_GO_TO_ROW, 0, 3, 0, 0, 0, 0},     // 0 or less: row 1
        {RF_NAV_GO_TO_ROW, 99, 0, 0, 0, 4, 0},    // limited to the last row
        {RF_NAV_NEXT_COLUMN, 0, 4, 2, 1, 4, 2},   // the last cell
    };
    for (const auto& k : cases) {
        At(k.row, k.column);
        EXPECT_EQ(rfNavigate(g(), k.action, k.argument), k.result) << "action " << k.action << " at " << k.row;
        EXPECT_EQ(Row(), k.end_row) << "action " << k.action << " at " << k.row;
        EXPECT_EQ(Column(), k.end_column) << "action " << k.action << " at " << k.row;
    }
}

TEST_F(Navigation, KeysAnswerAndTellTheHost)
{
    // tab out 2304, back tab out 2305, up out 2306, down out 2307, row changed 2048
    rfSetEventFlags(grid_.window(), 0x80000000, 0x8000000 | 0x4000000 | 0x10000000 | 0x80000000, nullptr);
    const struct {
        WPARAM key;
        int shift;
        int row, column;
        int reply;
        std::vector<int> codes;
    } cases[] = {
        {VK_TAB, 0, 4, 2, 1, {2304}},
        {VK_TAB, 1, 0, 0, 1, {2305}},
        {VK_TAB, 0, 0, 0, 0, {}},
        {VK_RETURN, 0, 4, 0, 0, {2307}},
        {VK_RETURN, 1, 0, 0, 0, {2306}},
    };
    for (const auto& k : cases) {
        At(k.row, k.column);
        EXPECT_EQ(rfOnNavigationKey(g(), k.key, 0, k.shift, 0, 0), k.reply) << k.key << "/" << k.shift;
        std::vector<int> codes;
        for (int code : host_.Codes())
            if (code >= 2304 && code <= 2307)
                codes.push_back(code);
        EXPECT_EQ(codes, k.codes) << k.key << "/" << k.shift;
    }
    At(1, 0);
    EXPECT_EQ(rfOnNavigationKey(g(), VK_RETURN, 0, 0, 0, 0), 0);
    EXPECT_EQ(Row(), 2);
    const std::vector<int> codes = host_.Codes();
    ASSERT_FALSE(codes.empty());
    EXPECT_EQ(codes.back(), 2048);
    EXPECT_EQ(host_.Notifications().back().args[0], 3u) << "the row from 1";

    At(3, 2);
    EXPECT_EQ(rfOnNavigationKey(g(), VK_HOME, 0, 0, 0, 0), 0);
    EXPECT_EQ(Row(), 0) << "Home with row keys goes to the first cell";
    const std::vector<int> home = host_.Codes();
    EXPECT_NE(std::find(home.begin(), home.end(), 2049), home.end());
}

TEST_F(Navigation, TheScrollMessagesAnswerTheFirstVisibleRow)
{
    At(0, 0);
    EXPECT_EQ(SendMessageA(grid_.window(), 0x524, 0, 0), 1) << "every row shows";
    EXPECT_EQ(Row(), 1);
    EXPECT_EQ(SendMessageA(grid_.window(), 0x523, 0, 5), 1);
    EXPECT_EQ(Row(), 4);
}

TEST(NavigationRows, ScrollingFollowsTheCurrentRow)
{
    qwt::GridHost host;
    qwt::GridWindow grid(host, kCells, WS_CHILD | WS_VISIBLE | WS_VSCROLL, 300, 60);
    RF_INSTANCE* g = grid.instance();
    ASSERT_EQ(g->detail_area_height, 60);
    g->definition->current_row = 2;
    g->definition->current_column = 0;
    EXPECT_EQ(rfNavigate(g, RF_NAV_NEXT_ROW), 0);
    EXPECT_EQ(g->vscroll_y, 20) << "one line step onto the row below the page";
    EXPECT_EQ(g->definition->first_visible_row, 1);
    EXPECT_EQ(rfNavigate(g, RF_NAV_LAST_CELL), 0);
    EXPECT_EQ(g->vscroll_y, g->vscroll_max);
    EXPECT_EQ(rfNavigate(g, RF_NAV_FIRST_CELL), 0);
    EXPECT_EQ(g->vscroll_y, 0);
}

TEST(NavigationNUp, GoToRowTakesTheCopyOfTheLine)
{
    constexpr char kNUp[] =
        "release 9;\nrowframe(units=1 rows_per_detail=3)\ndetail(height=20)\n"
        "table(column=(type=long name=a) column=(type=long name=b))\n"
        "column(band=detail id=1 name=a x=0 y=0 width=30 height=18 tabsequence=10)\n"
        "column(band=detail id=2 name=b x=40 y=0 width=30 height=18 tabsequence=20 row_in_detail=1)\n"
        "column(band=detail id=2 name=b_2 x=80 y=0 width=30 height=18 tabsequence=30 row_in_detail=2)\n"
        "column(band=detail id=2 name=b_3 x=120 y=0 width=30 height=18 tabsequence=40 row_in_detail=3)\n"
        "data(1 1 2 2 3 3 4 4 5 5 6 6 7 7 8 8 9 9)\n";
    qwt::GridHost host;
    qwt::GridWindow grid(host, kNUp, WS_CHILD | WS_VISIBLE, 300, 200);
    RF_INSTANCE* g = grid.instance();
    RF_DEFINITION* d = g->definition;
    ASSERT_EQ(g->rows_per_detail, 3);
    d->current_row = 0;
    d->current_column = 1; // b, row_in_detail 0
    EXPECT_EQ(rfNavigate(g, RF_NAV_GO_TO_ROW, 5), 0);
    EXPECT_EQ(d->current_row, 3);
    ASSERT_GE(d->current_column, 0);
    auto* part = static_cast<RF_GOB_COLUMN*>(d->tab_columns[d->current_column]->part);
    EXPECT_EQ(part->column, 2);
    EXPECT_EQ(part->row_in_detail, 1);

    int32_t line = -1;
    int tab = -1;
    EXPECT_EQ(rfRowToGridCell(g, 7, 2, &line, &tab), 1);
    EXPECT_EQ(line, 6);
    ASSERT_GE(tab, 0);
    int32_t row = -1;
    int column = -1;
    rfGridCellToRow(g, line, tab, &row, &column);
    EXPECT_EQ(row, 7);
    EXPECT_EQ(column, 2);
}

} // namespace
