// Check boxes and radio buttons in cells, driven by real clicks and keys on a shown grid: the
// toggle through on, off and other (case ignored when toggling, kept when drawing), null items,
// Space; the radio button under the point in a grid of button columns, the steps back and
// forward at the ends, a value that matches no button; the label rectangles; the glyphs drawn.
#include <gtest/gtest.h>
#include <windows.h>

#include <string>
#include <vector>

#include "grid/data/data.h"
#include "grid/data/item_text.h"
#include "grid/view/view.h"
#include "tests/grid_window/grid_window_env.h"
#include "tests/support/grid_host.h"

namespace {

// Column 1 a check box Y/N on the band's background, column 2 one with the other value "?", column 3 five radio buttons
// in two button columns (three rows of 18 pixels, columns of 100).
std::string Syntax(const char* data)
{
    return std::string("release 9;\nrowframe(units=1 color=16777215)\ndetail(height=60 color=\"16777215\")\n"
                       "table(column=(type=char(10) name=c) column=(type=char(10) name=o)"
                       " column=(type=char(10) name=r values=\"one\t1/two\t2/three\t3/four\t4/five\t5/\"))\n"
                       "column(band=detail id=1 name=c x=10 y=2 width=60 height=20 tabsequence=10"
                       " background.mode=\"1\" checkbox.on=\"Y\" checkbox.off=\"N\")\n"
                       "column(band=detail id=2 name=o x=80 y=2 width=60 height=20 tabsequence=20"
                       " checkbox.text=\"Other\" checkbox.on=\"Y\" checkbox.off=\"N\" checkbox.other=\"?\")\n"
                       "column(band=detail id=3 name=r x=150 y=2 width=200 height=54 tabsequence=30"
                       " radiobuttons.columns=2)\n"
                       "data(") +
           data + ")\n";
}

class InCell : public ::testing::Test {
protected:
    void Make(const char* data)
    {
        grid_ = std::make_unique<qwt::GridWindow>(host_, Syntax(data).c_str(), WS_CHILD | WS_VISIBLE, 400, 200);
        ShowWindow(host_.window(), SW_SHOWNOACTIVATE);
        UpdateWindow(w());
    }
    RF_INSTANCE* g() const { return grid_->instance(); }
    HWND w() const { return grid_->window(); }
    RECT Cell(int32_t row, int tab)
    {
        RECT r{};
        EXPECT_TRUE(rfItemRect(g(), &r, row, g()->definition->tab_columns[tab], 0));
        return r;
    }
    void Click(int x, int y)
    {
        SendMessageA(w(), WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(x, y));
        SendMessageA(w(), WM_LBUTTONUP, 0, MAKELPARAM(x, y));
    }
    void ClickCell(int32_t row, int tab)
    {
        RECT r = Cell(row, tab);
        Click(r.left + 5, (r.top + r.bottom) / 2);
    }
    std::string Item(int32_t row, int column)
    {
        char text[32] = {};
        const long rc = rfGetItemTextWorker(g(), row + 1, column, text, sizeof text - 1, 0, 0);
        return rc == 0 ? text : "<null>";
    }
    // The current cell's item takes the text as the user's edit.
    void Store(int tab, const char* text)
    {
        rfSetFocusCell(g(), 0, tab, 0, 1);
        g()->view_flags |= RF_VIEW_EDIT_MODIFIED;
        g()->state_flags |= RF_STATE_EDIT_CHANGED;
        ASSERT_EQ(rfAcceptText(g(), text), 1) << text;
    }
    qwt::GridHost host_;
    std::unique_ptr<qwt::GridWindow> grid_;
};

TEST_F(InCell, ClicksCycleTheCheckBoxThroughItsValues)
{
    Make("\"y\" \"Y\" \"1\" \"N\" \"N\" \"1\"");
    ClickCell(0, 0);
    EXPECT_EQ(g()->definition->current_column, 0);
    EXPECT_EQ(Item(0, 1), "N") << "the toggle ignores case: y is on";
    ClickCell(0, 0);
    EXPECT_EQ(Item(0, 1), "Y") << "without an other value off goes back to on";

    std::vector<std::string> seen;
    for (int i = 0; i < 3; ++i) {
        ClickCell(1, 1);
        seen.push_back(Item(1, 2));
    }
    EXPECT_EQ(seen, (std::vector<std::string>{"?", "Y", "N"})) << "N, then ?, Y, N";
}

TEST_F(InCell, ANullItemAndSpaceAndAClickBesideTheCell)
{
    Make("\"N\" \"N\" \"1\"");
    Store(0, "null!");
    ASSERT_EQ(Item(0, 1), "<null>");
    SendMessageA(w(), WM_CHAR, ' ', 0);
    EXPECT_EQ(Item(0, 1), "Y") << "null counts as \"null!\", which is no value: on";
    SendMessageA(w(), WM_CHAR, ' ', 0);
    EXPECT_EQ(Item(0, 1), "N");
    /* a toggle from a point outside the cell does nothing */
    RECT r = Cell(0, 0);
    rfCheckBoxToggle(g(), r.right + 5, r.top + 2);
    EXPECT_EQ(Item(0, 1), "N");
}

TEST_F(InCell, AClickChoosesTheRadioButtonUnderThePoint)
{
    Make("\"N\" \"N\" \"1\" \"N\" \"N\" \"2\"");
    const RECT r = Cell(0, 2);
    /* the middle of the second column's second row: entry 1 * 3 + 1 = 4 */
    Click(r.left + 150, r.top + 18 + 9);
    EXPECT_EQ(g()->definition->current_column, 2);
    EXPECT_EQ(Item(0, 3), "5");
    Click(r.left + 50, r.top + 36 + 9); /* first column, third row: entry 2 */
    EXPECT_EQ(Item(0, 3), "3");
}

TEST_F(InCell, TheKeyStepsStopAtTheEnds)
{
    struct Case {
        const char* value;
        WPARAM key;
        const char* after;
    } cases[] = {
        {"5", VK_RIGHT, "5"}, /* the last entry: forward stays */
        {"1", VK_LEFT, "1"},  /* the first: back stays */
        {"3", VK_LEFT, "2"},  {"3", VK_RIGHT, "4"},
        {"x", VK_LEFT, "1"},  /* no entry matches: both steps choose the first */
        {"x", VK_RIGHT, "1"},
    };
    Make("\"N\" \"N\" \"1\"");
    for (const Case& c : cases) {
        Store(2, c.value);
        SendMessageA(w(), WM_KEYDOWN, c.key, 0);
        EXPECT_EQ(Item(0, 3), c.after) << c.value << " key " << c.key;
    }
}

TEST_F(InCell, TheLabelRectangles)
{
    Make("\"N\" \"N\" \"x\"");
    const int s = 13, beside = s + s / 2;
    RECT cell = Cell(0, 1), label{};
    ASSERT_EQ(rfCheckBoxRect(g(), g()->definition->tab_columns[1], 0, &label), 1);
    EXPECT_EQ(label.left, cell.left + beside) << "the label starts beside the box";
    EXPECT_LE(label.right, cell.right);
    EXPECT_GT(label.right, label.left);
    EXPECT_EQ(rfCheckBoxRect(g(), g()->definition->tab_columns[0], 0, &label), 0) << "no label text";

    /* a value that matches no button: the rectangle of the last entry (column 2, row 2) */
    cell = Cell(0, 2);
    ASSERT_EQ(rfRadioButtonRect(g(), g()->definition->tab_columns[2], 0, &label), 1);
    EXPECT_EQ(label.left, cell.left + 100 + beside);
    EXPECT_GE(label.top, cell.top + 18);
    EXPECT_LE(label.bottom, cell.top + 36);
}

// The current check-box cell with a text on a focused grid: its active area is the box with its
// text (the label rectangle, which starts 13 + 6 pixels into the cell) enlarged by one on every
// side, and the focus frame's dotted pixels lie on that rectangle's edge.
TEST_F(InCell, TheFocusFrameOfACheckBoxCellIsItsLabelEnlarged)
{
    Make("\"N\" \"N\" \"x\"");
    SetForegroundWindow(host_.window());
    SetFocus(w());
    rfSetFocusCell(g(), 0, 1, 0, 1);
    UpdateWindow(w());
    ASSERT_TRUE(g()->view_flags & RF_VIEW_HAS_FOCUS);
    const RECT cell = Cell(0, 1);
    RECT label{}, area{};
    ASSERT_EQ(rfCheckBoxRect(g(), g()->definition->tab_columns[1], 0, &label), 1);
    ASSERT_EQ(rfEditStyleDispatch(g(), &area), 1)
        << std::hex << g()->view_flags << " column " << g()->definition->current_column;
    EXPECT_EQ(area.left, cell.left + 19 - 1);
    const RECT expected{label.left - 1, label.top - 1, label.right + 1, label.bottom + 1};
    EXPECT_TRUE(EqualRect(&area, &expected));
    const RECT around{cell.left - 3, cell.top - 3, cell.right + 3, cell.bottom + 3};
    const std::vector<POINT> frame = gw::FocusFramePixels(w(), g(), around);
    EXPECT_GT(frame.size(), 10u);
    EXPECT_TRUE(gw::OnEdge(frame, expected));
}

TEST_F(InCell, TheBoxIsDrawnCheckedOnlyForTheOnValueInItsCase)
{
    Make("\"Y\" \"N\" \"1\" \"y\" \"N\" \"1\"");
    InvalidateRect(w(), nullptr, TRUE);
    UpdateWindow(w());
    auto darkInBox = [&](int32_t row) {
        const RECT r = Cell(row, 0);
        HDC dc = GetDC(w());
        int dark = 0;
        for (int y = r.top + 3; y < r.top + 10; ++y)
            for (int x = r.left + 3; x < r.left + 10; ++x) {
                const COLORREF p = GetPixel(dc, x, y);
                dark += GetRValue(p) < 100 && GetGValue(p) < 100 && GetBValue(p) < 100;
            }
        ReleaseDC(w(), dc);
        return dark;
    };
    EXPECT_GT(darkInBox(0), 3) << "Y: the check mark";
    EXPECT_EQ(darkInBox(1), 0) << "y is no on value when drawing (an off value exists)";
}

// Web-grid mode (htmlrf) is a setting of the syntax, not an output: a grid in that mode shown in a
// window gives its check-box and drop-down cells the same active areas as without it, worked out
// from the syntax (no header band: the detail starts at window pixel 0). The check box's area
// starts one pixel before its label (13 + 6 into the cell at x 10); the drop-down's is its last 17
// pixels (SM_CXVSCROLL) of the cell at x 120 of width 120, both enlarged by one. While the same
// grid draws into a metafile no cell has an active area.
TEST(ActiveAreas, WebGridModeKeepsThemAndAMetafileHasNone)
{
    ASSERT_EQ(GetSystemMetrics(SM_CXVSCROLL), 17);
    for (const char* mode : {"", " htmlrf=yes"}) {
        SCOPED_TRACE(*mode ? "web-grid mode" : "plain");
        const std::string syntax =
            std::string("release 9;\nrowframe(units=1 color=16777215") + mode +
            ")\ndetail(height=30 color=\"16777215\")\n"
            "table(column=(type=char(10) name=c) column=(type=char(10) name=s values=\"one\t1/two\t2/\"))\n"
            "column(band=detail id=1 name=c x=10 y=2 width=100 height=20 tabsequence=10"
            " checkbox.text=\"Paid\" checkbox.on=\"Y\" checkbox.off=\"N\")\n"
            "column(band=detail id=2 name=s x=120 y=2 width=120 height=20 tabsequence=20 ddlb.vscrollbar=yes)\n"
            "data(\"Y\" \"1\")\n";
        qwt::GridHost host;
        qwt::GridWindow grid(host, syntax.c_str(), WS_CHILD | WS_VISIBLE, 400, 100);
        RF_INSTANCE* g = grid.instance();
        ASSERT_EQ((g->state_flags & RF_STATE_HTMLRF) != 0, *mode != 0);
        ShowWindow(host.window(), SW_SHOW);
        SetForegroundWindow(host.window());
        SetFocus(grid.window());
        RECT box{}, list{}, cell{};
        rfSetFocusCell(g, 0, 0, 0, 1);
        UpdateWindow(grid.window());
        ASSERT_TRUE(g->view_flags & RF_VIEW_HAS_FOCUS);
        ASSERT_TRUE(rfItemRect(g, &cell, 0, g->definition->tab_columns[0], 0));
        EXPECT_EQ(cell.left, 10);
        EXPECT_EQ(cell.top, 2);
        ASSERT_EQ(rfEditStyleDispatch(g, &box), 1);
        EXPECT_EQ(box.left, 10 + 19 - 1);
        EXPECT_GE(box.top, 1);
        EXPECT_LE(box.bottom, 23);
        EXPECT_GT(box.right, box.left + 10) << "the label's text";
        EXPECT_LE(box.right, 111);

        rfSetFocusCell(g, 0, 1, 0, 1);
        UpdateWindow(grid.window());
        ASSERT_EQ(rfEditStyleDispatch(g, &list), 1);
        const RECT arrow{240 - 18, 1, 241, 23};
        EXPECT_TRUE(EqualRect(&list, &arrow)) << list.left << "," << list.top << "," << list.right << ","
                                              << list.bottom;

        g->view_flags2 |= RF_VIEW2_METAFILE; /* what the metafile save sets while it draws */
        RECT none{};
        EXPECT_EQ(rfEditStyleDispatch(g, &none), 0);
        rfSetFocusCell(g, 0, 0, 0, 1);
        EXPECT_EQ(rfEditStyleDispatch(g, &none), 0);
        g->view_flags2 &= ~RF_VIEW2_METAFILE;
        EXPECT_EQ(rfEditStyleDispatch(g, &none), 1);
    }
}

} // namespace
