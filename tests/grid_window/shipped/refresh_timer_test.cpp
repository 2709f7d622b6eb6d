// The refresh timer of the shipped engine's grid window: an object whose expression shows the
// time is repainted on timer 1 every timer_interval milliseconds, with no row changed; a grid
// without such an object runs no timer, and a Modify that takes the time out (or puts it back)
// stops (or starts) it.
#include <windows.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/support/shipped_grid.h"

namespace {

std::string syntax(const char* expression)
{
    return std::string("release 9;\nrowframe(units=1 timer_interval=100)\nheader(height=20)\ndetail(height=20)\n"
                       "table(column=(type=long name=a))\n"
                       "compute(band=header name=clock x=\"10\" y=\"2\" width=\"80\" height=\"16\" expression=\"") +
           expression + "\")\n"
                        "column(band=detail id=1 name=a x=\"10\" y=\"2\" width=\"50\" height=\"16\")\ndata(1 2)\n";
}

class RefreshTimer : public ::testing::Test {
protected:
    HWND grid(const char* expression) { return shipped::GridWindow(host_.window, syntax(expression), 300, 200); }
    // Whether the window runs timer 1 (the test's SetTimer puts it back as it was).
    static bool runs_timer(HWND w)
    {
        if (!KillTimer(w, 1))
            return false;
        SetTimer(w, 1, 100, nullptr);
        return true;
    }
    shipped::Host host_;
};

// The messages of the grid window from now until it was repainted after its timer, or until
// the deadline: "timer" with the part it left to repaint, then "paint".
std::vector<std::string> until_repainted_after_timer(HWND w)
{
    std::vector<std::string> seen;
    const DWORD end = GetTickCount() + 10000;
    bool timed = false;
    while (static_cast<long>(end - GetTickCount()) > 0) {
        MSG m;
        if (!PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE)) {
            MsgWaitForMultipleObjects(0, nullptr, FALSE, 50, QS_ALLINPUT);
            continue;
        }
        const bool mine = m.hwnd == w;
        const bool timer = mine && m.message == WM_TIMER && m.wParam == 1;
        const bool paint = mine && m.message == WM_PAINT;
        DispatchMessageA(&m);
        if (timer) {
            RECT dirty{};
            GetUpdateRect(w, &dirty, FALSE);
            seen.push_back("timer " + std::to_string(dirty.left) + "," + std::to_string(dirty.top) + "," +
                           std::to_string(dirty.right) + "," + std::to_string(dirty.bottom));
            timed = true;
        } else if (paint && timed) {
            seen.push_back("paint");
            break;
        }
    }
    return seen;
}

TEST_F(RefreshTimer, AComputedTimeIsRepaintedOnTheTimer)
{
    for (const char* expression : {"now()", "String(today(), 'hh:mm:ss')", "'Page 1 of ' + pageCount()"}) {
        SCOPED_TRACE(expression);
        HWND w = grid(expression);
        ASSERT_NE(w, nullptr);
        ValidateRect(w, nullptr);
        // Only the clock's own box is left to repaint: the rows did not change.
        EXPECT_EQ(until_repainted_after_timer(w), (std::vector<std::string>{"timer 10,2,90,18", "paint"}));
        DestroyWindow(w);
    }
}

TEST_F(RefreshTimer, AGridWithoutTimeRunsNoTimerAndModifyStartsAndStopsIt)
{
    HWND w = grid("a * 2");
    ASSERT_NE(w, nullptr);
    EXPECT_FALSE(runs_timer(w));
    EXPECT_EQ(rfModify(w, "clock.expression='now()'"), nullptr);
    EXPECT_TRUE(runs_timer(w));
    ValidateRect(w, nullptr);
    EXPECT_EQ(until_repainted_after_timer(w), (std::vector<std::string>{"timer 10,2,90,18", "paint"}));
    EXPECT_EQ(rfModify(w, "clock.expression='1 + 1'"), nullptr);
    EXPECT_FALSE(runs_timer(w));
    DestroyWindow(w);
}

} // namespace
