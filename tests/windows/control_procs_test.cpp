// The control procedures in a window opened from a window object: Tab and Shift-Tab along the tab
// order (wrapping at both ends) with the focus notifications the buttons send their window, Enter
// in an edit pressing the window's default button, a static text answering WM_GETTEXT from its
// record, and a control's move written back into its object.
#include <gtest/gtest.h>
#include <windows.h>

#include <cstring>
#include <string>
#include <vector>

#include "objects/instances/local/local.h"
#include "tests/support/message_recorder.h"
#include "tests/windows/window_fixture.h"

namespace {

using windowstest::seen;
using ControlProcedures = windowstest::WindowTest;

// Sets or clears the thread's Shift key as GetKeyState reads it.
void shift(bool down)
{
    BYTE keys[256];
    GetKeyboardState(keys);
    keys[VK_SHIFT] = down ? 0x80 : 0;
    SetKeyboardState(keys);
}

TEST_F(ControlProcedures, TabAndShiftTabFollowTheTabOrder)
{
    OB_RTINST* w = window_object();
    ASSERT_EQ(FN_WndOpen(s, w, nullptr), 1);
    HWND window = window_of(w);
    HWND button = GetDlgItem(window, 1000), edit = GetDlgItem(window, 1001);
    SetFocus(edit);
    ASSERT_EQ(GetFocus(), edit);
    qwt::MessageRecorder recorder;
    recorder.Watch(window, "w_test");
    SendMessageA(edit, WM_KEYDOWN, VK_TAB, 0);
    EXPECT_EQ(GetFocus(), button);
    SendMessageA(button, WM_KEYDOWN, VK_TAB, 0);
    EXPECT_EQ(GetFocus(), edit) << "the last control wraps to the first";
    shift(true);
    SendMessageA(edit, WM_KEYDOWN, VK_TAB, 0);
    shift(false);
    EXPECT_EQ(GetFocus(), button) << "Shift-Tab goes back, wrapping";
    // The button tells its window when it gets (16) and loses (17) the focus, between the edit's
    // own notifications.
    EXPECT_TRUE(recorder.Matches({{"w_test", WM_COMMAND, MAKEWPARAM(1001, EN_KILLFOCUS)},
                                  {"w_test", WM_COMMAND, MAKEWPARAM(1000, 16)},
                                  {"w_test", WM_COMMAND, MAKEWPARAM(1000, 17)},
                                  {"w_test", WM_COMMAND, MAKEWPARAM(1001, EN_SETFOCUS)},
                                  {"w_test", WM_COMMAND, MAKEWPARAM(1001, EN_KILLFOCUS)},
                                  {"w_test", WM_COMMAND, MAKEWPARAM(1000, 16)}}));
}

TEST_F(ControlProcedures, EnterInAnEditPressesTheDefaultButton)
{
    OB_RTINST* w = window_object(0, true, true);
    ASSERT_EQ(FN_WndOpen(s, w, nullptr), 1);
    HWND edit = GetDlgItem(window_of(w), 1001);
    seen().clear();
    SendMessageA(edit, WM_KEYDOWN, VK_RETURN, 0);
    qwt::MessageRecorder::Pump();
    EXPECT_EQ(seen(), (std::vector<std::string>{"cb_ok.clicked"}));
}

TEST_F(ControlProcedures, StaticTextAnswersItsTextFromItsRecord)
{
    OB_RTINST* w = window_object();
    ASSERT_EQ(FN_WndOpen(s, w, nullptr), 1);
    HWND text = GetDlgItem(window_of(w), 1002);
    ASSERT_NE(text, nullptr);
    struct Case {
        WPARAM size;
        LRESULT answer;
        const char* copied;
    } const cases[] = {{64, 11, "Hello world"}, {5, 4, "Hell"}, {1, 0, ""}, {0, 0, "untouched"}};
    for (const Case& c : cases) {
        char buffer[64];
        strcpy(buffer, "untouched");
        EXPECT_EQ(SendMessageA(text, WM_GETTEXT, c.size, reinterpret_cast<LPARAM>(buffer)), c.answer) << c.size;
        EXPECT_STREQ(buffer, c.copied) << c.size;
    }
    EXPECT_EQ(SendMessageA(text, WM_GETTEXTLENGTH, 0, 0), 11);
}

TEST_F(ControlProcedures, MovingAControlWritesItsPositionIntoItsObject)
{
    OB_RTINST* w = window_object();
    ASSERT_EQ(FN_WndOpen(s, w, nullptr), 1);
    HWND button = GetDlgItem(window_of(w), 1000);
    CTLDATA* r = FN_CtlFromHwnd(button);
    ASSERT_NE(r, nullptr);
    MoveWindow(button, 30, 40, 90, 25, FALSE);
    EXPECT_EQ(ob_get_int_field(s, r->object, 4), 30);
    EXPECT_EQ(ob_get_int_field(s, r->object, 5), 40);
    EXPECT_EQ(ob_get_int_field(s, r->object, 6), 90);
    EXPECT_EQ(ob_get_int_field(s, r->object, 7), 25);
}

}  // namespace
