// Themed check boxes, radio buttons and drop-down arrows in cells, watched through a recording
// draw service: the visual style's state of every glyph by the item's value, the hot state of the
// cell (and the radio entry) under the mouse, and where the glyphs go.
#include <gtest/gtest.h>

#include <windows.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "grid/view/view.h"
#include "tests/grid_window/grid_window_env.h"
#include "tests/support/draw_recorder.h"
#include "tests/support/grid_host.h"
#include "tests/support/render_harness.h"

namespace {

// Column c a check box Y/N, column o one with the other value "?", column r five radio buttons in
// two button columns (three rows of 18 pixels, button columns of 100), column d a drop-down list
// whose arrow is its border (drawn on every row).
std::string Syntax(const char* data)
{
    return std::string("release 9;\nrowframe(units=1 color=16777215)\ndetail(height=60 color=\"16777215\")\n"
                       "table(column=(type=char(10) name=c) column=(type=char(10) name=o)"
                       " column=(type=char(10) name=r values=\"one\t1/two\t2/three\t3/four\t4/five\t5/\")"
                       " column=(type=char(10) name=d values=\"x\t1/y\t2/\"))\n"
                       "column(band=detail id=1 name=c x=10 y=2 width=60 height=20 tabsequence=10"
                       " checkbox.on=\"Y\" checkbox.off=\"N\")\n"
                       "column(band=detail id=2 name=o x=80 y=2 width=60 height=20 tabsequence=20"
                       " checkbox.text=\"Other\" checkbox.on=\"Y\" checkbox.off=\"N\" checkbox.other=\"?\")\n"
                       "column(band=detail id=3 name=r x=150 y=2 width=200 height=54 tabsequence=30"
                       " radiobuttons.columns=2)\n"
                       "column(band=detail id=4 name=d x=360 y=2 width=100 height=20 tabsequence=40"
                       " ddlb.useasborder=yes)\n"
                       "data(") +
           data + ")\n";
}

class ThemedCells : public ::testing::Test {
protected:
    void SetUp() override
    {
        qwt::PaintOnceWindowless(Syntax("\"Y\" \"Y\" \"1\" \"1\"").c_str(), 480, 220);
        grid_ = std::make_unique<qwt::GridWindow>(host_, Syntax("\"Y\" \"Y\" \"1\" \"1\" \"N\" \"N\" \"5\" \"2\" "
                                                                "\"N\" \"?\" \"x\" \"1\"")
                                                             .c_str(),
                                                  WS_CHILD | WS_VISIBLE, 480, 220);
        service_ = qwt::InstallRecordingDrawService(grid_->instance());
        if (!service_)
            GTEST_SKIP() << "no visual style is active on this system";
        ShowWindow(host_.window(), SW_SHOWNOACTIVATE);
        UpdateWindow(w());
    }
    RF_INSTANCE* g() const { return grid_->instance(); }
    HWND w() const { return grid_->window(); }
    RF_GOB* Column(int tab) const { return g()->definition->tab_columns[tab]; }
    RECT Cell(int32_t row, int tab) const
    {
        RECT r{};
        EXPECT_TRUE(rfItemRect(g(), &r, row, Column(tab), 0));
        return r;
    }
    // Paints the whole client area afresh and answers the service's draws of one kind.
    std::vector<qwt::ThemedDraw> Paint(const char* op)
    {
        service_->Clear();
        qwt::RenderCanvas canvas(480, 220, RGB(255, 255, 255));
        const RECT all{0, 0, 480, 220};
        rfPaintDC(w(), canvas.dc(), &all);
        return service_->Of(op);
    }
    // The states of the draws whose rectangle starts inside the given cell.
    static std::vector<int> StatesIn(const std::vector<qwt::ThemedDraw>& draws, const RECT& cell)
    {
        std::vector<int> states;
        for (const qwt::ThemedDraw& d : draws)
            if (d.rect.left >= cell.left && d.rect.left < cell.right && d.rect.top >= cell.top && d.rect.top < cell.bottom)
                states.push_back(d.state);
        return states;
    }
    void MoveTo(int x, int y) { SendMessageA(w(), WM_MOUSEMOVE, 0, MAKELPARAM(x, y)); }

    qwt::GridHost host_;
    std::unique_ptr<qwt::GridWindow> grid_;
    qwt::RecordingDrawService* service_ = nullptr;
};

TEST_F(ThemedCells, CheckBoxStatesFollowTheValueAndTheMouse)
{
    std::vector<qwt::ThemedDraw> checks = Paint("check");
    struct Case {
        int32_t row;
        int tab;
        int state;
    } cases[] = {
        {0, 0, 5}, {1, 0, 1}, {2, 0, 1}, /* Y on, N off */
        {0, 1, 5}, {1, 1, 1}, {2, 1, 9}, /* and ? the other value */
    };
    for (const Case& c : cases)
        EXPECT_EQ(StatesIn(checks, Cell(c.row, c.tab)), std::vector<int>{c.state}) << c.row << "/" << c.tab;
    const RECT first = Cell(0, 0);
    ASSERT_FALSE(checks.empty());
    const auto box = std::find_if(checks.begin(), checks.end(),
                                  [&](const qwt::ThemedDraw& d) { return d.rect.left == first.left; });
    ASSERT_NE(box, checks.end()) << "the box starts at the cell's left edge";
    EXPECT_EQ(box->rect.top, first.top);
    EXPECT_GT(box->rect.right - box->rect.left, 0) << "the part's own size";

    const RECT other = Cell(2, 1);
    MoveTo(other.left + 3, other.top + 3);
    checks = Paint("check");
    EXPECT_EQ(StatesIn(checks, other), std::vector<int>{10}) << "the other value under the mouse";
    EXPECT_EQ(StatesIn(checks, Cell(1, 1)), std::vector<int>{1});
    EXPECT_EQ(StatesIn(checks, Cell(2, 0)), std::vector<int>{1});
}

TEST_F(ThemedCells, ARadioEntryUnderTheMouseIsTheHotPart)
{
    const RECT cell = Cell(0, 2);
    std::vector<qwt::ThemedDraw> radios = Paint("radio");
    EXPECT_EQ(StatesIn(radios, cell), (std::vector<int>{5, 1, 1, 1, 1})) << "value 1: the first entry";
    EXPECT_EQ(StatesIn(radios, Cell(1, 2)), (std::vector<int>{1, 1, 1, 1, 5})) << "value 5: the last";
    EXPECT_EQ(StatesIn(radios, Cell(2, 2)), (std::vector<int>{1, 1, 1, 1, 1})) << "no entry matches";
    /* entry i lies in button column i / 3 and button row i % 3 */
    std::vector<LONG> lefts;
    for (const qwt::ThemedDraw& d : radios)
        if (d.rect.top >= cell.top && d.rect.top < cell.bottom)
            lefts.push_back(d.rect.left - cell.left);
    EXPECT_EQ(lefts, (std::vector<LONG>{0, 0, 0, 100, 100}));

    /* the second button column's second row is entry 4 */
    MoveTo(cell.left + 150, cell.top + 18 + 9);
    EXPECT_EQ(service_->tracking.part, 4);
    radios = Paint("radio");
    EXPECT_EQ(StatesIn(radios, cell), (std::vector<int>{5, 1, 1, 1, 2}));

    /* within the cell to entry 1: only the two entries' areas are repainted */
    ValidateRect(w(), nullptr);
    MoveTo(cell.left + 50, cell.top + 18 + 9);
    EXPECT_EQ(service_->tracking.part, 1);
    RECT update{};
    ASSERT_TRUE(GetUpdateRect(w(), &update, FALSE));
    const RECT both{cell.left, cell.top + 18, cell.left + 200, cell.top + 36};
    EXPECT_TRUE(EqualRect(&update, &both)) << update.left << "," << update.top << "," << update.right << ","
                                           << update.bottom;
    radios = Paint("radio");
    EXPECT_EQ(StatesIn(radios, cell), (std::vector<int>{5, 2, 1, 1, 1}));
    EXPECT_EQ(StatesIn(radios, Cell(1, 2)), (std::vector<int>{1, 1, 1, 1, 5})) << "another row is not hot";

    /* below the buttons' rows (54 = 3 x 18) but in the cell there is no hot part */
    ValidateRect(w(), nullptr);
    MoveTo(cell.left + 50, cell.top + 54);
    EXPECT_EQ(service_->tracking.part, -1);
}

TEST_F(ThemedCells, TheDropDownArrowIsThemedAndHotUnderTheMouse)
{
    std::vector<qwt::ThemedDraw> arrows = Paint("dropdown");
    const int arrow = GetSystemMetrics(SM_CXVSCROLL);
    for (int32_t row = 0; row < 3; ++row) {
        const RECT cell = Cell(row, 3);
        const auto it = std::find_if(arrows.begin(), arrows.end(), [&](const qwt::ThemedDraw& d) {
            return d.rect.top > cell.top - 2 && d.rect.top <= cell.top + 2 && d.rect.right <= cell.right + 1 &&
                   d.rect.right > cell.left;
        });
        ASSERT_NE(it, arrows.end()) << "row " << row;
        EXPECT_EQ(it->state, 1);
        EXPECT_EQ(it->rect.right - it->rect.left, arrow) << "the arrow area is the scroll bar's width";
    }
    const RECT hot = Cell(1, 3);
    MoveTo(hot.left + 5, hot.top + 5);
    arrows = Paint("dropdown");
    std::vector<int> states;
    for (const qwt::ThemedDraw& d : arrows)
        states.push_back(d.state);
    std::sort(states.begin(), states.end());
    EXPECT_EQ(states, (std::vector<int>{1, 1, 2}));
}

} // namespace
