// Drop-down list columns on a shown, focused grid: the list filled with each display text once,
// F4 opening and closing it (never with the list always shown), Up and Down moving its selection
// with the report to the grid, its height of one to eight lines, a click on the cell opening it
// unless the host vetoes the drop-down, and a cell near the screen's bottom opening above.
#include <gtest/gtest.h>
#include <windows.h>

#include <string>
#include <vector>

#include "grid/data/data.h"
#include "grid/view/view.h"
#include "tests/grid_window/grid_window_env.h"
#include "tests/support/grid_host.h"

namespace {

constexpr int kDropDownEvent = 2327;
constexpr uint32_t kWishDropDown = 0x01000000u;

std::string Syntax(const char* options, const char* values)
{
    return std::string("release 9;\nrowframe(units=1 color=16777215)\ndetail(height=30 color=\"16777215\")\n"
                       "table(column=(type=char(10) name=c values=\"") +
           values +
           "\"))\n"
           "column(band=detail id=1 name=c x=10 y=2 width=120 height=20 tabsequence=10"
           " font.face=\"Arial\" font.height=\"-10\" " +
           options + ")\ndata(\"a\" \"b\")\n";
}

constexpr char kTen[] = "one\t1/two\t2/three\t3/four\t4/five\t5/six\t6/seven\t7/eight\t8/nine\t9/ten\t10/";

class DropDowns : public ::testing::Test {
protected:
    // The first grid of the process fills the engine's caches that live for the process: made
    // once before the tests, so that their heap counts compare like with like.
    static void SetUpTestSuite()
    {
        qwt::GridHost host;
        RF_INSTANCE* warm = qwt::CompileGrid(Syntax("ddlb.vscrollbar=yes", kTen).c_str());
        HWND window = rfCreateWindowEx(0, "qwrf90", "", WS_CHILD | WS_VISIBLE, 0, 0, 300, 80, host.window(),
                                       reinterpret_cast<HMENU>(7), nullptr, warm);
        if (window) {
            rfSetFocusCell(warm, 0, 0, 0, 1);
            UpdateWindow(window);
            DestroyWindow(window);
        }
    }
    void Make(const char* options, const char* values, int host_y = 100)
    {
        SetWindowPos(host_.window(), nullptr, 100, host_y, 400, 120, SWP_NOZORDER | SWP_NOACTIVATE);
        grid_ = std::make_unique<qwt::GridWindow>(host_, Syntax(options, values).c_str(), WS_CHILD | WS_VISIBLE, 300, 80);
        ShowWindow(host_.window(), SW_SHOW);
        SetForegroundWindow(host_.window());
        SetFocus(w());
        rfSetFocusCell(g(), 0, 0, 0, 1);
        UpdateWindow(w());
    }
    ~DropDowns() override { grid_.reset(); }
    RF_INSTANCE* g() const { return grid_->instance(); }
    HWND w() const { return grid_->window(); }
    RF_EDIT_STYLE* Entry() const { return rfEditStyleAt(g(), 0); }
    HWND List() const { return Entry() ? Entry()->dropdown_hwnd : nullptr; }
    LRESULT Key(WPARAM key) { return SendMessageA(g()->edit_hwnd, WM_KEYDOWN, key, 1); }
    qwt::GridHost host_;
    std::unique_ptr<qwt::GridWindow> grid_;
};

// The grid shares the rows of another (which has no value list), which sets the value of the
// grid's current cell to 7: the list selects "seven" (entry 6) and the cell shows "seven"; a value
// set on the other row leaves the selection there.
TEST_F(DropDowns, AValueSetInTheGridWhoseRowsItSharesMovesTheListsSelection)
{
    Make("ddlb.vscrollbar=yes", kTen);
    ASSERT_TRUE(List());
    RF_INSTANCE* owner = qwt::CompileGrid("release 9;\ntable(column=(type=char(10) name=c))\ndata(\"2\" \"3\")\n");
    ASSERT_TRUE(owner);
    rfLoadInitialRows(owner);
    ASSERT_EQ(rfShareDataWorker(owner, g()), RF_OK);
    rfSetFocusCell(g(), 0, 0, 0, 1);
    ASSERT_EQ(g()->definition->current_row, 0);
    EXPECT_EQ(rfSetItemStringWorker(owner, 1, 1, "7"), 0);
    EXPECT_EQ(SendMessageA(List(), 0x404, 0, 0), 6);
    char shown[16] = "";
    rfFormatItemForDisplay(g(), shown, sizeof shown, 0, 1);
    EXPECT_STREQ(shown, "seven") << "the cell shows the value through the grid's own value list";
    char edit[16] = "";
    GetWindowTextA(g()->edit_hwnd, edit, sizeof edit);
    EXPECT_STREQ(edit, "seven") << "and so does the cell's window";
    EXPECT_EQ(rfSetItemStringWorker(owner, 2, 1, "9"), 0);
    EXPECT_EQ(SendMessageA(List(), 0x404, 0, 0), 6) << "not the current row";
    rfShareDataOffWorker(g());
    rfFree(owner);
}

// SetValue and ResetValues of the column: the list window shows the value list again.
TEST_F(DropDowns, TheListFollowsTheColumnsValueList)
{
    Make("ddlb.vscrollbar=yes", "x\t1/y\t2/");
    ASSERT_TRUE(List());
    ASSERT_EQ(SendMessageA(List(), 0x403, 0, 0), 2);
    EXPECT_EQ(rfSetColumnValueWorker(g(), 1, "z\t3", 3), RF_OK);
    EXPECT_EQ(SendMessageA(List(), 0x403, 0, 0), 3) << "a third entry";
    EXPECT_EQ(rfResetColumnValuesWorker(g(), 1), RF_OK);
    EXPECT_EQ(SendMessageA(List(), 0x403, 0, 0), 0) << "emptied";
}

TEST_F(DropDowns, TheListHoldsEachDisplayTextOnce)
{
    Make("ddlb.vscrollbar=yes", "Same\ta/Same\tb/Other\tc/");
    ASSERT_TRUE(List());
    EXPECT_EQ(SendMessageA(List(), 0x403, 0, 0), 2);
    char text[16] = "";
    SendMessageA(List(), 0x407, 1, 0);
    SendMessageA(List(), 0x405, sizeof text, reinterpret_cast<LPARAM>(text));
    EXPECT_STREQ(text, "Other");
    char name[16] = "";
    GetClassNameA(Entry()->edit_hwnd, name, sizeof name);
    EXPECT_STREQ(name, "qwrfst90") << "a list without editing shows its value in the grid's static";
    EXPECT_EQ(static_cast<DWORD>(GetWindowLongA(List(), GWL_STYLE)) & 0x80800003u, 0x80800000u) << "a popup with a border, neither sorted nor always shown";
}

TEST_F(DropDowns, F4OpensAndClosesAndArrowsMoveTheSelection)
{
    Make("ddlb.vscrollbar=yes", kTen);
    ASSERT_TRUE(g()->view_flags & RF_VIEW_HAS_FOCUS);
    ASSERT_FALSE(IsWindowVisible(List()));
    EXPECT_EQ(rfToggleDropDownKey(g(), VK_F4), 1);
    EXPECT_TRUE(IsWindowVisible(List()));
    EXPECT_TRUE(g()->view_flags & RF_VIEW_DROPDOWN_TOGGLED);
    EXPECT_NE(GetActiveWindow(), List()) << "shown without the activation";

    std::vector<LRESULT> seen;
    SendMessageA(List(), 0x407, 7, 0);
    for (WPARAM key : {VK_DOWN, VK_DOWN, VK_DOWN, VK_UP}) {
        EXPECT_EQ(rfDropDownArrowKey(g(), key), 0) << "consumed";
        seen.push_back(SendMessageA(List(), 0x404, 0, 0));
    }
    EXPECT_EQ(seen, (std::vector<LRESULT>{8, 9, 9, 8})) << "Down at the last entry stays";

    EXPECT_EQ(rfToggleDropDownKey(g(), VK_F4), 1);
    EXPECT_FALSE(IsWindowVisible(List()));
    EXPECT_FALSE(g()->view_flags & RF_VIEW_DROPDOWN_TOGGLED);
    EXPECT_EQ(rfToggleDropDownKey(g(), 'A'), 0);
}

TEST_F(DropDowns, AClickOnTheValueDisplayOpensAndClosesTheList)
{
    Make("ddlb.vscrollbar=yes", kTen);
    HWND value = Entry()->edit_hwnd;
    ASSERT_TRUE(value && IsWindowVisible(value));
    SendMessageA(value, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(3, 3));
    SendMessageA(value, WM_LBUTTONUP, 0, MAKELPARAM(3, 3));
    EXPECT_TRUE(IsWindowVisible(List()));
    EXPECT_TRUE(g()->view_flags & RF_VIEW_DROPDOWN_TOGGLED);
    SendMessageA(value, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(3, 3));
    SendMessageA(value, WM_LBUTTONUP, 0, MAKELPARAM(3, 3));
    EXPECT_FALSE(IsWindowVisible(List()));
    EXPECT_FALSE(g()->view_flags & RF_VIEW_DROPDOWN_TOGGLED);
}

TEST_F(DropDowns, AnAlwaysShownListIsNotToggled)
{
    Make("ddlb.showlist=yes", "x\t1/y\t2/");
    EXPECT_EQ(rfToggleDropDownKey(g(), VK_F4), 0) << "passed on";
}

TEST_F(DropDowns, TheListIsOneToEightLinesHigh)
{
    struct Case {
        const char* values;
        int lines;
    } cases[] = {{kTen, 8}, {"only\t1/", 1}};
    for (const Case& c : cases) {
        Make("ddlb.vscrollbar=yes", c.values);
        const int font = rfDropDownMinHeight(g(), g()->definition->tab_columns[0]) - 2;
        ASSERT_GT(font, 0);
        RECT r{};
        GetWindowRect(List(), &r);
        EXPECT_EQ(r.bottom - r.top, (font + 1) * c.lines + 1 + 1) << c.lines << " lines and the window's extra pixel";
        grid_.reset();
    }
}

TEST_F(DropDowns, AClickOpensTheListUnlessTheHostVetoesIt)
{
    Make("ddlb.vscrollbar=yes", kTen);
    RECT cell{};
    ASSERT_TRUE(rfItemRect(g(), &cell, 0, g()->definition->tab_columns[0], 0));
    g()->event_mask[0] |= kWishDropDown;
    host_.Answer(kDropDownEvent, 1);
    EXPECT_EQ(rfShowDropDown(g(), 64), 1);
    EXPECT_FALSE(IsWindowVisible(List()));
    host_.Answer(kDropDownEvent, 0);
    host_.Clear();
    SendMessageA(w(), WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(cell.left + 10, cell.top + 5));
    SendMessageA(w(), WM_LBUTTONUP, 0, MAKELPARAM(cell.left + 10, cell.top + 5));
    EXPECT_TRUE(IsWindowVisible(List()));
    bool asked = false;
    for (int code : host_.Codes())
        asked = asked || code == kDropDownEvent;
    EXPECT_TRUE(asked);
    /* shown at (x - 2, y + 1) of the value window's lower left corner */
    RECT list{}, field{};
    GetWindowRect(List(), &list);
    GetWindowRect(g()->edit_hwnd, &field);
    EXPECT_EQ(list.left, field.left - 2);
    EXPECT_EQ(list.top, field.bottom + 1);
}

TEST_F(DropDowns, ACellNearTheScreensBottomOpensAbove)
{
    const int screen = GetSystemMetrics(SM_CYSCREEN);
    Make("ddlb.vscrollbar=yes", kTen, screen - 90);
    ASSERT_EQ(rfToggleDropDownKey(g(), VK_F4), 1);
    RECT list{}, field{};
    GetWindowRect(List(), &list);
    GetWindowRect(g()->edit_hwnd, &field);
    EXPECT_LE(list.bottom, field.top) << "above the cell";
    EXPECT_GE(list.top, 0);
}

} // namespace

namespace {

// The arrow button of the focused cell, by hand: a 20-pixel cell gives a button of 13 by 16 at
// 2 pixels inside the arrow area, and a black triangle of rows 7, 5, 3 and 1 wide, the widest 6
// pixels below the button's top and 3 right of its left edge.
TEST_F(DropDowns, TheFocusedCellDrawsItsArrowButton)
{
    Make("ddlb.vscrollbar=yes", kTen);
    ASSERT_EQ(GetSystemMetrics(SM_CXVSCROLL), 17) << "the hand-computed button assumes 17";
    RECT cell{};
    ASSERT_TRUE(rfItemRect(g(), &cell, 0, g()->definition->tab_columns[0], 0));
    ASSERT_EQ(cell.bottom - cell.top, 20);
    InvalidateRect(w(), nullptr, TRUE);
    UpdateWindow(w());
    const int left = cell.right - 2 - 13, top = cell.top + 2;
    HDC dc = GetDC(w());
    std::vector<int> widths;
    for (int y = top + 6; y < top + 10; ++y) {
        int black = 0, first = -1;
        for (int x = left; x < left + 13; ++x)
            if (GetPixel(dc, x, y) == 0) {
                ++black;
                if (first < 0)
                    first = x - left;
            }
        widths.push_back(black);
        EXPECT_EQ(first, 3 + (y - top - 6)) << "row " << y - top;
    }
    const COLORREF face = GetPixel(dc, left + 1, top + 2);
    ReleaseDC(w(), dc);
    EXPECT_EQ(widths, (std::vector<int>{7, 5, 3, 1}));
    EXPECT_EQ(face, GetSysColor(COLOR_BTNFACE));
}

// The focused cell's active area is the arrow area the drawing uses, by hand for the 20-pixel cell
// at x 10 of width 120 (window pixels 10 to 130): its last 17 pixels (SM_CXVSCROLL), enlarged by
// one on every side; the focus frame's dotted pixels lie on that rectangle's edge.
TEST_F(DropDowns, TheFocusedCellsActiveAreaIsItsArrowButton)
{
    Make("ddlb.vscrollbar=yes", kTen);
    ASSERT_EQ(GetSystemMetrics(SM_CXVSCROLL), 17);
    ASSERT_TRUE(g()->view_flags & RF_VIEW_HAS_FOCUS);
    RECT cell{};
    ASSERT_TRUE(rfItemRect(g(), &cell, 0, g()->definition->tab_columns[0], 0));
    ASSERT_EQ(cell.bottom - cell.top, 20);
    ASSERT_EQ(cell.right - cell.left, 120);
    RECT area{};
    ASSERT_EQ(rfEditStyleDispatch(g(), &area), 1)
        << std::hex << g()->view_flags << " column " << g()->definition->current_column;
    const RECT expected{cell.right - 18, cell.top - 1, cell.right + 1, cell.bottom + 1};
    EXPECT_TRUE(EqualRect(&area, &expected)) << area.left << "," << area.top << "," << area.right << ","
                                             << area.bottom;
    const RECT around{cell.left - 3, cell.top - 3, cell.right + 3, cell.bottom + 3};
    const std::vector<POINT> frame = gw::FocusFramePixels(w(), g(), around);
    EXPECT_GT(frame.size(), 20u) << "a dotted frame of 19 by 22";
    EXPECT_TRUE(gw::OnEdge(frame, expected));
}

} // namespace

namespace {

// The display text of an item through its column's value list.
TEST(DisplayValues, TheValueListGivesTheDisplayText)
{
    RF_INSTANCE* g = qwt::CompileGrid(
        "release 9;\ndetail(height=20)\n"
        "table(column=(type=char(10) name=c values=\"Ex\tx/Why\ty/None\tnull!/\") column=(type=long name=n"
        " values=\"Thousand\t1000/Two\t2/\"))\n"
        "column(band=detail id=1 name=c x=1 y=1 width=50 height=16)\n"
        "column(band=detail id=2 name=n x=60 y=1 width=50 height=16)\n"
        "data(\"x\" 1000 \"z\" 7)\n");
    ASSERT_TRUE(g);
    rfSetupInstance(g);
    struct Case {
        int32_t row;
        int column;
        const char* text;
    } cases[] = {{0, 1, "Ex"}, {0, 2, "Thousand"}, {1, 1, "z"}, {1, 2, "7"}};
    for (const Case& c : cases) {
        char out[32] = "?";
        rfFormatItemForDisplay(g, out, sizeof out, c.row, c.column);
        EXPECT_STREQ(out, c.text) << c.row << "," << c.column;
    }
    rfSetItemStringWorker(g, 2, 1, nullptr);
    char none[16] = "?";
    rfFormatItemForDisplay(g, none, sizeof none, 1, 1);
    EXPECT_STREQ(none, "None") << "a null item shows the \"null!\" entry";
    char small[3] = "?";
    rfFormatItemForDisplay(g, small, sizeof small, 0, 2);
    EXPECT_STREQ(small, "Th") << "the item cut to the buffer still finds its entry through the general form";
    rfFree(g);
}

} // namespace
