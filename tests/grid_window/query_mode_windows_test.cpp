// Query mode on a grid window: switching on makes the query edit windows once (the criteria edit,
// the sort-order control with its list of the three sort texts), shows the criteria rows from the
// first cell, takes a criterion typed into the in-place editor, and switching off shows the data
// rows again with the column's own edit window current.
#include <gtest/gtest.h>
#include <windows.h>

#include <string>

#include "grid/data/data.h"
#include "grid/data/item_text.h"
#include "grid/view/view.h"
#include "tests/grid_window/grid_window_env.h"
#include "tests/support/grid_host.h"

namespace {

constexpr char kQuerySyntax[] =
    "release 9;\ndetail(height=20)\ntable(column=(type=char(10) name=a dbname=\"a\") column=(type=long name=b "
    "dbname=\"b\") retrieve=\"SELECT a, b FROM t\")\n"
    "column(band=detail id=1 name=a x=1 y=1 width=50 height=18 tabsequence=10)\n"
    "column(band=detail id=2 name=b x=60 y=1 width=50 height=18 tabsequence=20)\n"
    "data(\"r1\" 1 \"r2\" 2 \"r3\" 3 \"r4\" 4)\n";

constexpr UINT kListCount = 0x403;
constexpr UINT kListSelect = 0x407;
constexpr UINT kListText = 0x405;

std::string className(HWND window)
{
    char name[32] = "";
    GetClassNameA(window, name, sizeof name);
    return name;
}

std::string windowText(HWND window)
{
    char text[64] = "";
    GetWindowTextA(window, text, sizeof text);
    return text;
}

std::string modify(HWND grid, const char* statements)
{
    char* answer = rfModify(grid, statements);
    std::string out = answer ? answer : "";
    rfStgFree(grid, answer);
    return out;
}

TEST(QueryModeWindows, TheQueryEditWindowsAreMadeOnceAndTheCriteriaRowsShownFromTheFirstCell)
{
    qwt::GridHost host;
    qwt::GridWindow grid(host, kQuerySyntax, WS_CHILD | WS_VISIBLE, 200, 300);
    RF_INSTANCE* g = grid.instance();
    ASSERT_NE(g, nullptr);
    ASSERT_EQ(rfSetCurrentRowColWorker(g, 3, 2), RF_OK);

    EXPECT_EQ(modify(grid.window(), "rowframe.querymode=yes"), "");
    ASSERT_NE(g->state_flags & RF_STATE_QUERY_MODE, 0u);
    EXPECT_EQ(g->definition->buffers[RF_PRIMARY].count, 24);
    EXPECT_EQ(g->definition->current_row, 0) << "the first criteria row is current";
    EXPECT_EQ(g->definition->current_column, 0);

    const HWND edit = g->query_edit_hwnd, sort = g->query_first_edit_hwnd, list = g->query_list_hwnd;
    ASSERT_TRUE(IsWindow(edit) && IsWindow(sort) && IsWindow(list));
    EXPECT_EQ(className(edit), "Edit");
    EXPECT_EQ(GetDlgCtrlID(edit), 9);
    EXPECT_EQ(GetParent(edit), grid.window());
    EXPECT_FALSE(IsWindowVisible(edit));
    EXPECT_EQ(className(sort), "qwrfst90");
    EXPECT_EQ(GetDlgCtrlID(sort), 7);
    EXPECT_EQ(windowText(sort), "(not sorted)");
    EXPECT_EQ(className(list), "qwrflb90");
    EXPECT_EQ(GetWindow(list, GW_OWNER), GetAncestor(grid.window(), GA_ROOT))
        << "a pop-up is owned by the top window";
    ASSERT_EQ(SendMessageA(list, kListCount, 0, 0), 3);
    const char* texts[] = {"Ascending", "Descending", "(not sorted)"};
    for (int i = 0; i < 3; ++i) {
        SendMessageA(list, kListSelect, i, 0);
        char text[32] = "";
        SendMessageA(list, kListText, sizeof text, reinterpret_cast<LPARAM>(text));
        EXPECT_STREQ(text, texts[i]);
    }

    // a criterion typed into the in-place editor of the current cell
    ASSERT_EQ(rfSetCurrentRowColWorker(g, 2, 2), RF_OK);
    ASSERT_EQ(rfSetCurrentTextWorker(g, ">= 3"), RF_OK);
    EXPECT_EQ(rfOpAcceptText(g, 0, 0), 1);
    char* shown = rfItemFormattedText(g, 1, g->definition->columns[2].object);
    EXPECT_STREQ(shown, ">= 3");
    rfPoolFree(g, shown);
    // the criteria rows paint as texts, also in a number column and under the sort row
    RedrawWindow(grid.window(), nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW | RDW_ALLCHILDREN);
    EXPECT_EQ(modify(grid.window(), "rowframe.querysort=yes"), "");
    EXPECT_EQ(g->definition->buffers[RF_PRIMARY].count, 25);
    RedrawWindow(grid.window(), nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW | RDW_ALLCHILDREN);
    EXPECT_EQ(modify(grid.window(), "rowframe.querysort=no"), "");
    ASSERT_TRUE(grid.alive());

    EXPECT_EQ(modify(grid.window(), "rowframe.querymode=no"), "");
    EXPECT_EQ(g->state_flags & RF_STATE_QUERY_MODE, 0u);
    EXPECT_EQ(g->definition->buffers[RF_PRIMARY].count, 4);
    EXPECT_EQ(g->definition->current_row, 0);
    EXPECT_NE(g->edit_hwnd, edit) << "the column's own edit window is current again";
    char text[16] = "";
    EXPECT_EQ(rfGetItemTextWorker(g, 4, 1, text, sizeof text, RF_PRIMARY, 0), RF_OK);
    EXPECT_STREQ(text, "r4");

    EXPECT_EQ(modify(grid.window(), "rowframe.querymode=yes"), "");
    EXPECT_EQ(g->query_edit_hwnd, edit) << "made once per grid window";
    EXPECT_EQ(g->query_list_hwnd, list);
    shown = rfItemFormattedText(g, 1, g->definition->columns[2].object);
    EXPECT_STREQ(shown, ">= 3");
    rfPoolFree(g, shown);
}

}  // namespace
