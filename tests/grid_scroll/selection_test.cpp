// The mouse range selection: clicks, Ctrl and Shift, the merge after button up, the highlight,
// Describe "selected" and "selected.data", and Modify "selected" with its refusals.
#include <gtest/gtest.h>

#include <windows.h>

#include <string>

#include "grid/data/data.h"
#include "grid/view/view.h"
#include "tests/grid_window/grid_window_env.h"
#include "tests/support/grid_host.h"

namespace {

// Drives the range selection in two ways, by simulated mouse drags and by Modify, and reads it
// back as text through Describe, so one form of the selection checks the other. In that text rows
// count from 1, while the drag helper takes them from 0: a click on row 2 reads back as 3/3. The
// modifier keys are set in the thread's keyboard state before a drag and stay in force until
// changed. The columns have gaps between them and end at x 290, which leaves room for a drag that
// hits none.
constexpr char kPeople[] =
    "release 9;\nrowframe(units=1 selected.mouse=yes)\ndetail(height=20 color=\"16777215\")\n"
    "table(column=(type=char(10) name=emp_name) column=(type=char(10) name=salary) column=(type=long name=c3)"
    " column=(type=long name=dept_id))\n"
    "column(band=detail id=1 name=emp_name x=0 y=0 width=80 height=18 background.mode='0' "
    "background.color='16777215' color='0')\n"
    "column(band=detail id=2 name=salary x=100 y=0 width=80 height=18 background.mode='0' "
    "background.color='16777215' color='0')\n"
    "column(band=detail id=3 x=200 y=0 width=40 height=18)\n"
    "column(band=detail id=4 name=dept_id x=250 y=0 width=40 height=18)\n"
    "data(\"a\" \"b\" 1 1 \"c\" \"d\" 2 2 \"e\" \"f\" 3 3 \"g\" \"h\" 4 4 \"i\" \"j\" 5 5 \"k\" \"l\" 6 6 "
    "\"m\" \"n\" 7 7 \"o\" \"p\" 8 8 \"q\" \"r\" 9 9 \"s\" \"t\" 10 10)\n";

// Ctrl and Shift as GetKeyState sees them on this thread.
void Keys(bool control, bool shift)
{
    // The whole state is read first so that only the two keys change; the high bit, 0x80, marks a
    // key as down.
    BYTE state[256]{};
    GetKeyboardState(state);
    state[VK_CONTROL] = control ? 0x80 : 0;
    state[VK_SHIFT] = shift ? 0x80 : 0;
    SetKeyboardState(state);
}

class Selection : public ::testing::Test {
protected:
    Selection() : grid_(host_, kPeople, WS_CHILD | WS_VISIBLE, 320, 240) { Keys(false, false); }
    // Releases both keys even after a failed test, as the keyboard state belongs to the thread and
    // would carry over into the next one.
    ~Selection() override { Keys(false, false); }
    RF_INSTANCE* g() const { return grid_.instance(); }
    // Nine pixels into a row of 20 is near its middle: row 2 gives the band's top + 49.
    int RowY(int row) const { return g()->detail_band->rect.top + 20 * row + 9; }
    std::string Describe(const char* what)
    {
        // The text has to be handed back to the grid's storage, so it is copied before the free.
        char* text = rfDescribe(grid_.window(), what);
        std::string out = text ? text : "(null)";
        rfStgFree(grid_.window(), text);
        return out;
    }
    bool Modify(const std::string& statement)
    {
        // A null result means the statement was accepted. Otherwise the text is kept in
        // last_error_ for the assertion message, and it stays there until another statement fails.
        char* error = rfModify(grid_.window(), statement.c_str());
        if (error)
            last_error_ = error;
        rfStgFree(grid_.window(), error);
        return error == nullptr;
    }
    void Drag(int x1, int row1, int x2, int row2)
    {
        // The three calls stand for button down, move and button up. With the same point twice
        // they make a click, and the merge is seen only after the last one.
        rfSelectionBegin(g(), x1, RowY(row1));
        rfSelectionExtend(g(), x2, RowY(row2));
        rfSelectionEnd(g());
    }
    qwt::GridHost host_;
    qwt::GridWindow grid_;
    std::string last_error_;
};

TEST_F(Selection, AClickSelectsOneCellAndShiftWithoutASelectionStartsOne)
{
    EXPECT_EQ(Describe("rowframe.selected"), "");
    Drag(120, 2, 120, 2);
    EXPECT_EQ(Describe("rowframe.selected"), "3/3/salary");
    rfSelectionClear(g());
    EXPECT_EQ(g()->selection, nullptr);
    // Shift would extend a selection, but it was just cleared, so this click has to begin one.
    Keys(false, true);
    Drag(20, 4, 20, 4);
    EXPECT_EQ(Describe("rowframe.selected"), "5/5/emp_name");
}

TEST_F(Selection, CtrlAddsABlockAndTheSameRowsMerge)
{
    Drag(120, 1, 120, 3);
    Keys(true, false);
    Drag(20, 1, 20, 3);
    EXPECT_EQ(Describe("rowframe.selected"), "2/4/emp_name/salary") << "one range, its columns left to right";
    Keys(true, false);
    Drag(260, 6, 260, 6);
    EXPECT_EQ(Describe("rowframe.selected"), "2/4/emp_name/salary;7/7/dept_id");
    // Without Ctrl the next drag replaces the earlier ranges instead of adding to them.
    Keys(false, false);
    Drag(210, 0, 210, 0);
    EXPECT_EQ(Describe("rowframe.selected"), "1/1/#3") << "an unnamed column by its number";
    Drag(300, 0, 310, 0);
    EXPECT_EQ(g()->selection, nullptr) << "a drag over no column leaves nothing selected";
}

TEST_F(Selection, SelectedDataIsTabsAndLines)
{
    ASSERT_TRUE(Modify("rowframe.selected='1/2/emp_name/salary'")) << last_error_;
    // Tabs part the columns and CR LF the rows, with nothing after the last row.
    EXPECT_EQ(Describe("rowframe.selected.data"), "a\tb\r\nc\td");
    EXPECT_EQ(Describe("rowframe.selected"), "1/2/emp_name/salary");
}

TEST_F(Selection, ModifyRefusesBadTextsAndKeepsTheSelection)
{
    ASSERT_TRUE(Modify("rowframe.selected='3/7/emp_name/salary;10/10/dept_id'"));
    EXPECT_EQ(Describe("rowframe.selected"), "3/7/emp_name/salary;10/10/dept_id");
    // The grid has ten rows, so 0 and 11 lie just outside. 4294967297 is 2^32 + 1 and would pass
    // as row 1 if it were cut to 32 bits. The others have an unknown column, no column, an empty
    // name and a row that is not a number.
    for (const char* bad : {"0/1/emp_name", "1/11/emp_name", "1/1/nobody", "1/4294967297/emp_name", "1/2",
                            "1/2/emp_name//salary", "x/2/emp_name"}) {
        EXPECT_FALSE(Modify(std::string("rowframe.selected='") + bad + "'")) << bad;
        EXPECT_EQ(Describe("rowframe.selected"), "3/7/emp_name/salary;10/10/dept_id") << bad;
    }
    EXPECT_TRUE(Modify("rowframe.selected=''"));
    EXPECT_EQ(Describe("rowframe.selected"), "");
}

TEST_F(Selection, SelectedCellsAreDrawnWhiteOnBlack)
{
    ASSERT_TRUE(Modify("rowframe.selected='2/2/salary'"));
    HDC screen = GetDC(nullptr);
    HDC dc = CreateCompatibleDC(screen);
    HBITMAP bitmap = CreateCompatibleBitmap(screen, 320, 240);
    ReleaseDC(nullptr, screen);
    HGDIOBJ old = SelectObject(dc, bitmap);
    PatBlt(dc, 0, 0, 320, 240, WHITENESS);
    RECT all{0, 0, 320, 240};
    // Painting into a bitmap makes the pixels independent of whether the window is shown.
    rfPaintDC(grid_.window(), dc, &all);
    const int top = g()->detail_band->rect.top;
    // The range 2/2 is row index 1, which begins 20 pixels below the band's top. The probes sit
    // near the right end of the cells, away from the single letter of text each one holds.
    EXPECT_EQ(GetPixel(dc, 175, top + 20 + 15), RGB(0, 0, 0)) << "the selected cell's background";
    EXPECT_EQ(GetPixel(dc, 175, top + 40 + 15), RGB(255, 255, 255)) << "the cell below it";
    EXPECT_EQ(GetPixel(dc, 75, top + 20 + 15), RGB(255, 255, 255)) << "the cell beside it";
    SelectObject(dc, old);
    DeleteObject(bitmap);
    DeleteDC(dc);
}

} // namespace
