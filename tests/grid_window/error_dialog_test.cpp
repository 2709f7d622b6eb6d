// The grid's error dialog: short texts in the static text, long ones in the scrolling edit control,
// the grid's message title as caption, the host disabled while it runs; none for a store without
// dialogs.
#include <gtest/gtest.h>

#include <string>

#include "grid/data/data.h"
#include "grid/view/view.h"
#include "tests/grid_window/grid_window_env.h"
#include "tests/support/dialog_watchdog.h"
#include "tests/support/grid_host.h"

namespace {

TEST(GridErrorDialog, TextLengthChoosesTheControl)
{
    qwt::GridHost host;
    qwt::GridWindow grid(host, gw::kSyntax);
    struct Case {
        size_t length;
        int shown, hidden;
    } cases[] = {{100, 111, 110}, {101, 110, 111}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.length);
        std::string text(c.length, 'e');
        qwt::DialogWatchdog dog({110, 111}, IDOK);
        rfShowErrorDialog(grid.instance(), text.c_str());
        ASSERT_TRUE(dog.Wait()) << "no dialog came";
        EXPECT_EQ(dog.Caption(), "Rowframe Error");
        EXPECT_TRUE(dog.Control(c.shown).visible);
        EXPECT_EQ(dog.Control(c.shown).text, text);
        EXPECT_FALSE(dog.Control(c.hidden).visible);
        EXPECT_EQ(dog.Owner(), host.window());
        EXPECT_FALSE(dog.OwnerEnabled()) << "the host is disabled while the dialog runs";
        EXPECT_TRUE(IsWindowEnabled(host.window()));
    }
    char title[] = "Orders";
    grid.instance()->message_title = title;
    qwt::DialogWatchdog dog({}, IDOK);
    rfShowErrorDialog(grid.instance(), "x");
    ASSERT_TRUE(dog.Wait());
    EXPECT_EQ(dog.Caption(), "Orders");
    grid.instance()->message_title = nullptr;
}

TEST(GridErrorDialog, StoreWithoutDialogsShowsNothing)
{
    RF_INSTANCE* store = qwt::CompileGrid(gw::kSyntax);
    ASSERT_EQ(rfSetupInstance(store), 1);
    qwt::DialogWatchdog dog({}, IDOK, 300);
    rfShowErrorDialog(store, "text");
    EXPECT_FALSE(dog.Wait());
    DS_Destroy(store);
}

} // namespace
