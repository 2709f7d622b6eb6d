// A grid that serves web pages (web-grid mode, or no user prompts as the web grid component sets
// them) has nobody at its screen: an expression it cannot compile answers its error code and shows
// no dialog, where a grid on the desktop shows the compiler's message.
#include <windows.h>

#include <gtest/gtest.h>

#include <string>

#include "tests/support/dialog_watchdog.h"
#include "tests/support/shipped_grid.h"

extern "C" long QWAPI rfExprValidate(HWND w, const char* text);

namespace {

constexpr long kCompileError = -7;

std::string syntax(const char* rowframe)
{
    return std::string("release 9;\nrowframe(units=1") + rowframe +
           ")\ndetail(height=20)\ntable(column=(type=long name=n))\n"
           "column(band=detail id=1 name=n x=\"0\" y=\"0\" width=\"60\" height=\"16\")\ndata(1)\n";
}

TEST(ServerGrid, AnExpressionItCannotCompileShowsNoDialog)
{
    shipped::Host host;
    const struct {
        const char* what;
        const char* rowframe;
        const char* modify;
        bool dialog;
    } cases[] = {
        {"web-grid mode", " htmlrf=yes", "", false},
        {"no user prompts", "", "Rowframe.htmlrf='yes' Rowframe.NoUserPrompt='yes'", false},
        {"no user prompts alone", "", "Rowframe.NoUserPrompt='yes'", false},
        {"a desktop grid", "", "", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        HWND w = shipped::GridWindow(host.window, syntax(c.rowframe), 200, 100);
        ASSERT_NE(w, nullptr);
        if (*c.modify) {
            ASSERT_EQ(shipped::Modify(w, c.modify), "");
        }
        // the message comes at once: the watch for none is short, the one for it as long as it takes
        qwt::DialogWatchdog dog({}, IDOK, c.dialog ? qwt::DialogWatchdog::kPatience : 1500);
        EXPECT_EQ(rfExprValidate(w, "n +"), kCompileError);
        EXPECT_EQ(dog.Wait(), c.dialog) << dog.Caption();
        EXPECT_EQ(rfExprValidate(w, "n + 1"), 0);
        DestroyWindow(w);
    }
}

}  // namespace
