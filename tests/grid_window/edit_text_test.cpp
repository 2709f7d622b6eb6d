// The edit text back to item values and the drop-down child grid's lookups: a typed value stored
// by the next click, empty texts by the nil-is-null option, value-list display texts, and the find
// expressions of the child rows, in which typed text stays a literal.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "grid/data/data.h"
#include "grid/data/item_text.h"
#include "grid/view/view.h"
#include "tests/grid_window/grid_window_env.h"
#include "tests/support/grid_host.h"

namespace {

std::string itemText(RF_INSTANCE* g, long row, int column)
{
    char out[64] = "";
    const long answer = rfGetItemTextWorker(g, row, column, out, sizeof out - 1, RF_PRIMARY, 0);
    return answer == RF_E_NULL ? "<null>" : out;
}

POINT cellCentre(RF_INSTANCE* g, int32_t row, int tab)
{
    RECT r{};
    EXPECT_TRUE(rfCellRect(g, &r, row, tab, 1));
    return POINT{(r.left + r.right) / 2, (r.top + r.bottom) / 2};
}

/* Two columns of cells wide and tall enough for a few characters, three stored rows. */
constexpr char kRowsSyntax[] =
    "release 9;\ndetail(height=100)\n"
    "table(column=(type=char(10) name=a) column=(type=char(10) name=b))\n"
    "column(band=detail id=1 name=a x=1 y=1 width=300 height=80 tabsequence=10)\n"
    "column(band=detail id=2 name=b x=310 y=1 width=300 height=80 tabsequence=20)\n"
    "data(\"r1\" \"s1\" \"r2\" \"s2\" \"r3\" \"s3\")\n";

TEST(EditText, ATypedValueIsStoredWhenTheUserMovesOn)
{
    qwt::GridHost host;
    qwt::GridWindow grid(host, kRowsSyntax, WS_CHILD | WS_VISIBLE, 400, 400);
    RF_INSTANCE* g = grid.instance();
    ShowWindow(host.window(), SW_SHOW);
    SetFocus(grid.window());
    UpdateWindow(grid.window());
    ASSERT_TRUE(g->edit_hwnd);
    EXPECT_TRUE(IsWindowVisible(g->edit_hwnd)) << "placed over the current cell after the paint";
    char shown[16] = "";
    GetWindowTextA(g->edit_hwnd, shown, sizeof shown);
    EXPECT_STREQ(shown, "r1") << "loaded with the item's text";
    /* the user replaces the text */
    SendMessageA(g->edit_hwnd, EM_SETSEL, 0, -1);
    for (char c : std::string("new"))
        SendMessageA(g->edit_hwnd, WM_CHAR, static_cast<WPARAM>(c), 0);
    GetWindowTextA(g->edit_hwnd, shown, sizeof shown);
    EXPECT_STREQ(shown, "new");
    const POINT p = cellCentre(g, 2, 1);
    SendMessageA(grid.window(), WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(p.x, p.y));
    SendMessageA(grid.window(), WM_LBUTTONUP, 0, MAKELPARAM(p.x, p.y));
    EXPECT_EQ(itemText(g, 1, 1), "new");
    EXPECT_EQ(g->definition->current_row, 2);
    EXPECT_EQ(g->definition->current_column, 1);
    ShowWindow(host.window(), SW_HIDE);
}

constexpr char kNilSyntax[] =
    "release 9;\ndetail(height=30)\n"
    "table(column=(type=char(10) name=a) column=(type=char(10) name=b))\n"
    "column(band=detail id=1 name=a x=1 y=1 width=50 height=20 tabsequence=10)\n"
    "column(band=detail id=2 name=b x=60 y=1 width=50 height=20 tabsequence=20 edit.nilisnull=yes)\n"
    "data(\"x\" \"y\")\n";

TEST(EditText, AnEmptiedEditIsEmptyOrNullByItsOption)
{
    qwt::GridHost host;
    qwt::GridWindow grid(host, kNilSyntax, WS_CHILD | WS_VISIBLE, 300, 100);
    RF_INSTANCE* g = grid.instance();
    for (int column : {0, 1}) {
        rfSetFocusCell(g, 0, column, 0, 1);
        ASSERT_TRUE(g->edit_hwnd);
        SetWindowTextA(g->edit_hwnd, "");
        char* text = rfGetEditText(g);
        if (column == 0) {
            ASSERT_NE(text, nullptr);
            EXPECT_STREQ(text, "");
        } else {
            EXPECT_EQ(text, nullptr);
        }
        qwstg_fee(g->stg, text);
    }
}

/* A sort of a shown grid whose edit holds a typed text the column's rule refuses stops before it sorts:
 * the answer -1, the rows as they were, and the wait cursor gone again: the cursor set before and
 * its display count as they were. */
constexpr char kRuleSyntax[] =
    "release 9;\ndetail(height=30)\n"
    "table(column=(type=char(10) name=a validation=\"gettext() <> 'bad'\"))\n"
    "column(band=detail id=1 name=a x=1 y=1 width=80 height=20 tabsequence=10)\n"
    "data(\"a\" \"c\" \"b\")\n";

TEST(EditText, ASortWhoseEditTextIsRefusedPutsTheCursorBack)
{
    qwt::GridHost host;
    qwt::GridWindow grid(host, kRuleSyntax, WS_CHILD | WS_VISIBLE, 300, 200);
    RF_INSTANCE* g = grid.instance();
    ASSERT_EQ(rfOpSetSort(g, "a D"), 1);
    rfSetFocusCell(g, 0, 0, 0, 1);
    ASSERT_TRUE(g->edit_hwnd);
    /* the user types over the text */
    SendMessageA(g->edit_hwnd, EM_SETSEL, 0, -1);
    for (char c : std::string("bad"))
        SendMessageA(g->edit_hwnd, WM_CHAR, static_cast<WPARAM>(c), 0);
    const HCURSOR cross = LoadCursorA(nullptr, IDC_CROSS);
    SetCursor(cross);
    auto shown = [] {
        const int count = ShowCursor(TRUE);
        ShowCursor(FALSE);
        return count - 1;
    };
    const int before = shown();
    EXPECT_EQ(rfOpSort(g), -1);
    EXPECT_EQ(GetCursor(), cross);
    EXPECT_EQ(shown(), before);
    EXPECT_EQ(itemText(g, 1, 1) + itemText(g, 2, 1) + itemText(g, 3, 1), "acb") << "nothing sorted";

    /* the refused text stays in the edit until the user mends it; then the sort runs */
    SendMessageA(g->edit_hwnd, EM_SETSEL, 0, -1);
    SendMessageA(g->edit_hwnd, WM_CHAR, 'd', 0);
    EXPECT_EQ(rfOpSort(g), 1);
    EXPECT_EQ(itemText(g, 1, 1) + itemText(g, 2, 1) + itemText(g, 3, 1), "dcb");
    EXPECT_EQ(GetCursor(), cross);
    EXPECT_EQ(shown(), before);
}

/* ---- the drop-down child grid */

constexpr char kParentSyntax[] =
    "release 9;\ndetail(height=30)\n"
    "table(column=(type=char(20) name=a))\n"
    "column(band=detail id=1 name=a x=1 y=1 width=80 height=20 tabsequence=10 ddrf.name=\"child\""
    " ddrf.displaycolumn=\"d\" ddrf.datacolumn=\"v\")\n"
    "data(\"k1\")\n";

constexpr char kChildSyntax[] =
    "release 9;\ndetail(height=20)\n"
    "table(column=(type=char(400) name=d) column=(type=char(10) name=v))\n"
    "column(band=detail id=1 name=d x=1 y=1 width=80 height=18)\n"
    "column(band=detail id=2 name=v x=90 y=1 width=40 height=18)\n"
    "data(\"axb\" \"1\" \"a.b\" \"2\" \"O'Brien\" \"3\" \"Bob ~\"B~\"\" \"4\" \"apricot\" \"5\")\n";

class DropDownChild : public ::testing::Test {
protected:
    DropDownChild() : grid(host, kParentSyntax, WS_CHILD | WS_VISIBLE, 300, 100)
    {
        g = grid.instance();
        object = g->definition->columns[1].object;
        auto* part = static_cast<RF_GOB_COLUMN*>(object->part);
        entry = rfEditStyleAt(g, part->edit_style_index);
        child = qwt::CompileGrid(kChildSyntax);
        if (child)
            rfLoadInitialRows(child);
        if (entry)
            entry->dropdown_grid = child;
        rfSetFocusCell(g, 0, 0, 0, 1);
    }
    ~DropDownChild() override
    {
        if (entry)
            entry->dropdown_grid = nullptr;
        rfFree(child);
    }
    qwt::GridHost host;
    qwt::GridWindow grid;
    RF_INSTANCE* g = nullptr;
    RF_GOB* object = nullptr;
    RF_EDIT_STYLE* entry = nullptr;
    RF_INSTANCE* child = nullptr;
};

TEST_F(DropDownChild, DisplayTextsFindTheirRowThroughALiteral)
{
    ASSERT_TRUE(entry && child);
    ASSERT_EQ(entry->flags & RF_EDIT_KIND_MASK, RF_EDIT_DDRF);
    struct Case {
        const char* text;
        int32_t row;
    } cases[] = {
        {"a.b", 2},      {"O'Brien", 3}, {"Bob \"B\"", 4}, {"apricot", 5},
        {"nothing", 0},  {"') or (1=1", 0}, {"\") or (1=1 or \"", 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(rfDropDownFindRow(g, c.text, object, 1), c.row) << c.text;
    /* the data column the other way */
    EXPECT_EQ(rfDropDownFindRow(g, "3", object, 0), 3);
    /* a text whose escapes double it is built without bounds */
    const std::string quotes(300, '"');
    EXPECT_EQ(rfDropDownFindRow(g, quotes.c_str(), object, 1), 0);
    /* the display text back to its data value */
    char* data = rfDropDownDataOfDisplay(g, object, qwstg_strdup(g->stg, "Bob \"B\"", g->stg_pool));
    ASSERT_NE(data, nullptr);
    EXPECT_STREQ(data, "4");
    qwstg_fee(g->stg, data);
}

TEST_F(DropDownChild, APrefixMatchesLiterallyAndIgnoresCase)
{
    ASSERT_TRUE(entry && child);
    struct Case {
        const char* text;
        int32_t row;
    } cases[] = {
        {"a.b", 2}, {"A.", 2}, {"a", 1}, {"o'", 3}, {"ap", 5}, {"a*", 0}, {"') or (1=1", 0}, {"[a]", 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(rfDropDownMatchRow(g, nullptr, c.text), c.row) << c.text;
}

} // namespace
