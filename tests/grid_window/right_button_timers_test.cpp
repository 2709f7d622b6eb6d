// The right button and the timers of a shown grid window, as real messages: the three right-button
// messages report the point, the clicked row and the object under it to the host, whose answer is
// theirs; timer 1 repaints the refresh objects at most once per interval; the auto-scroll timer
// moves one row towards a cursor above or below the window and none while it is inside.
#include <gtest/gtest.h>
#include <windows.h>

#include <string>
#include <vector>

#include "grid/data/data.h"
#include "grid/view/view.h"
#include "tests/grid_window/grid_window_env.h"
#include "tests/support/grid_host.h"

namespace {

constexpr uint32_t kRightButtonWishes = 0x10 | 0x20 | 0x40; /* up, down, double click */
constexpr UINT kRefreshTimer = 1;

RF_GOB* Named(RF_INSTANCE* g, const char* name)
{
    auto* e = static_cast<RF_NAME_ENTRY*>(shhash_search(g->name_index, name));
    return e ? e->object : nullptr;
}

// A shown grid under a shown host, painted once.
class Shown : public ::testing::Test {
protected:
    explicit Shown(const char* syntax, int width = 300, int height = 400)
        : grid_(host_, syntax, WS_CHILD | WS_VISIBLE, width, height)
    {
        SetWindowPos(host_.window(), nullptr, 200, 200, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
        ShowWindow(host_.window(), SW_SHOWNOACTIVATE);
        UpdateWindow(grid_.window());
    }
    RF_INSTANCE* g() const { return grid_.instance(); }
    HWND w() const { return grid_.window(); }
    qwt::GridHost host_;
    qwt::GridWindow grid_;
};

class RightButton : public Shown {
protected:
    RightButton() : Shown(gw::kSyntax, 300, 2000) {}
};

// Each message over column b of the third row, then below the rows. The script objects are
// stand-ins kept in the objects' slots (a grid of a session makes real ones there); the session
// word only has to be set for the slots to be read.
TEST_F(RightButton, TheThreeMessagesReportPointRowAndObjectAndAnswerAsTheHost)
{
    rfSetEventFlags(w(), kRightButtonWishes, 0, nullptr);
    RF_GOB* b = Named(g(), "b");
    ASSERT_NE(b, nullptr);
    int marker = 0;
    g()->session = reinterpret_cast<obthis*>(&marker);
    b->vm_object = reinterpret_cast<void*>(0xB0B0);
    g()->vm_object = reinterpret_cast<void*>(0x6A1D);
    RECT cell{};
    ASSERT_TRUE(rfCellRect(g(), &cell, 2, 1, 0));
    const POINT over_b{(cell.left + cell.right) / 2, (cell.top + cell.bottom) / 2};
    RECT last{};
    ASSERT_TRUE(rfCellRect(g(), &last, 3, 0, 0));
    const POINT below{last.left + 2, last.bottom + 100};
    const struct {
        UINT message;
        int code;
        POINT at;
        uint32_t row;
        uint32_t object;
        long answer;
    } cases[] = {
        {WM_RBUTTONDOWN, 0x90A, over_b, 3, 0xB0B0, 11},  {WM_RBUTTONUP, 0x90B, over_b, 3, 0xB0B0, 0},
        {WM_RBUTTONDBLCLK, 0x502, over_b, 3, 0xB0B0, 7}, {WM_RBUTTONDOWN, 0x90A, below, 0, 0x6A1D, 2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.code);
        host_.Clear();
        host_.Answer(c.code, c.answer);
        EXPECT_EQ(SendMessageA(w(), c.message, MK_RBUTTON, MAKELPARAM(c.at.x, c.at.y)), c.answer);
        ASSERT_EQ(host_.Codes(), std::vector<int>{c.code});
        const uint32_t* args = host_.Notifications()[0].args;
        EXPECT_EQ(args[0], static_cast<uint32_t>(c.at.x));
        EXPECT_EQ(args[1], static_cast<uint32_t>(c.at.y));
        EXPECT_EQ(args[2], c.row) << "1-based; 0 on no row";
        EXPECT_EQ(args[3], c.object) << "the column's script object, the grid's on no object";
        EXPECT_EQ(g()->click_row, -1);
        EXPECT_EQ(g()->click_object, nullptr);
    }
    /* without the host's wish nothing is sent */
    rfSetEventFlags(w(), 0, 0, nullptr);
    host_.Clear();
    EXPECT_EQ(SendMessageA(w(), WM_RBUTTONDOWN, MK_RBUTTON, MAKELPARAM(over_b.x, over_b.y)), 0);
    EXPECT_TRUE(host_.Codes().empty());
    b->vm_object = nullptr;
    g()->vm_object = nullptr;
    g()->session = nullptr;
}

// A header text at 10,2 (50 by 16 pixels) asks for a refresh every 200 ms.
constexpr char kRefreshSyntax[] =
    "release 9;\nrowframe(units=1)\nheader(height=20)\ndetail(height=20)\ntable(column=(type=long name=a))\n"
    "text(band=header text=\"now\" name=t x=10 y=2 width=50 height=16)\n"
    "column(band=detail id=1 name=a x=10 y=2 width=50 height=16)\ndata(1 2 3)\n";

class RefreshTimer : public Shown {
protected:
    RefreshTimer() : Shown(kRefreshSyntax)
    {
        list_ = shlist_new(g()->stg, nullptr);
        shlist_insert(list_, Named(g(), "t"));
        g()->refresh_objects = list_;
        g()->refresh_interval = 200;
    }
    ~RefreshTimer() override
    {
        g()->refresh_objects = nullptr;
        shlist_delete(list_);
    }
    shlist* list_ = nullptr;
};

// The timer fires as often as it likes; the objects are repainted only once 200 ms have passed
// since the last repaint, which then counts from now.
TEST_F(RefreshTimer, RepaintsItsObjectsOnlyOnceTheIntervalHasPassed)
{
    const struct {
        uint32_t since_last;
        bool repainted;
    } cases[] = {{100, false}, {199, false}, {250, true}, {0, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.since_last);
        ValidateRect(w(), nullptr);
        const uint32_t last = GetTickCount() - c.since_last;
        if (c.since_last)
            g()->refresh_last_tick = last;
        const uint32_t before = GetTickCount();
        EXPECT_EQ(SendMessageA(w(), WM_TIMER, kRefreshTimer, 0), 0);
        RECT dirty{};
        EXPECT_EQ(GetUpdateRect(w(), &dirty, FALSE) != FALSE, c.repainted);
        if (c.repainted) {
            EXPECT_EQ(dirty.left, 10);
            EXPECT_EQ(dirty.top, 2);
            EXPECT_EQ(dirty.right, 60);
            EXPECT_EQ(dirty.bottom, 18);
            EXPECT_GE(g()->refresh_last_tick, before) << "the next interval counts from the repaint";
        } else if (c.since_last) {
            EXPECT_EQ(g()->refresh_last_tick, last);
        }
    }
    /* without refresh objects timer 1 repaints nothing */
    g()->refresh_objects = nullptr;
    g()->refresh_last_tick = GetTickCount() - 1000;
    ValidateRect(w(), nullptr);
    SendMessageA(w(), WM_TIMER, kRefreshTimer, 0);
    EXPECT_FALSE(GetUpdateRect(w(), nullptr, FALSE));
}

// Twenty rows of 20 pixels in a window 100 high.
const char* TwentyRows()
{
    static const std::string syntax = [] {
        std::string text = "release 9;\nrowframe(units=1)\ndetail(height=20)\ntable(column=(type=long name=a))\n"
                           "column(band=detail id=1 name=a x=1 y=1 width=50 height=18 tabsequence=10)\ndata(";
        for (int i = 1; i <= 20; ++i)
            text += std::to_string(i) + " ";
        return text + ")\n";
    }();
    return syntax.c_str();
}

class AutoScroll : public Shown {
protected:
    AutoScroll() : Shown(TwentyRows(), 300, 100) {}
    ~AutoScroll() override
    {
        g()->autoscroll_timer = 0;
        SetCursorPos(saved_.x, saved_.y);
    }
    void CursorAt(int x, int y)
    {
        POINT p{x, y};
        ClientToScreen(w(), &p);
        SetCursorPos(p.x, p.y);
    }
    POINT saved_ = [] {
        POINT p{};
        GetCursorPos(&p);
        return p;
    }();
};

// The list tracking's timer (timer 2): above the window the row just above becomes current and
// first, below it the row after the first; inside the window nothing moves.
TEST_F(AutoScroll, TheTimerMovesOneRowTowardsTheCursorOutsideTheWindow)
{
    RF_DEFINITION* d = g()->definition;
    rfOpScrollToRow(g(), 11);
    rfOpScrollToRow(g(), 6); /* rows 6 to 10 (1-based) shown, row 6 current */
    ASSERT_EQ(d->first_visible_row, 5);
    ASSERT_EQ(d->current_row, 5);
    g()->autoscroll_timer = 2;
    const struct {
        int y;
        int32_t first, current;
    } cases[] = {
        {-10, 4, 4},  /* above: row 5 (1-based) */
        {50, 4, 4},   /* inside */
        {110, 4, 5},  /* below: the first visible + 2 (1-based) */
        {-10, 3, 3},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.y);
        CursorAt(20, c.y);
        EXPECT_EQ(SendMessageA(w(), WM_TIMER, 2, 0), 0);
        EXPECT_EQ(d->first_visible_row, c.first);
        EXPECT_EQ(d->current_row, c.current);
    }
    /* another timer id is not the auto-scroll's */
    CursorAt(20, -10);
    SendMessageA(w(), WM_TIMER, 3, 0);
    EXPECT_EQ(d->first_visible_row, 3);
}

} // namespace
