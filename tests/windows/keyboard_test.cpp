// Keyboard input in a window with radio buttons in a group box, one radio button outside it and
// a command button "&OK" that is the cancel button: the groups' numbering, arrows within a group
// (wrapping, a group of one keeping the focus), clicks checking a button and clearing its group,
// Escape pressing the cancel button, mnemonics focusing their control and pressing buttons.
#include <gtest/gtest.h>
#include <windows.h>

#include <string>
#include <vector>

#include "objects/instances/local/local.h"
#include "sessions/sessions.h"
#include "tests/support/message_recorder.h"
#include "tests/windows/window_fixture.h"

namespace {

using windowstest::seen;

class Keyboard : public windowstest::WindowTest {
protected:
    void SetUp() override
    {
        WindowTest::SetUp();
        OB_RTINST* w = window_with(0, {
                                          {windowstest::kButtonClassId, 0, 250, 150, 80, 24, 20, 21, 22, "&OK", {{23, 1}}},
                                          {0, 16526, 10, 10, 200, 120, 0, 23, 24, "Size", {}},
                                          {0, 16545, 20, 30, 150, 24, 10, 23, 24, "S&mall", {{26, 1}}},
                                          {0, 16545, 20, 70, 150, 24, 0, 23, 24, "&Large", {{26, 1}}},
                                          {0, 16545, 250, 30, 100, 24, 0, 23, 24, "Other", {{26, 1}}},
                                      });
        ASSERT_EQ(FN_WndOpen(s, w, nullptr), 1);
        window = window_of(w);
        button = GetDlgItem(window, 1000);
        small = GetDlgItem(window, 1);
        large = GetDlgItem(window, 2);
        other = GetDlgItem(window, 3);
        seen().clear();
    }
    // What was posted and what the session deferred (a mnemonic's press) runs.
    void drain()
    {
        qwt::MessageRecorder::Pump();
        ob_run_dispatch_loop(s, 1, 1);
        qwt::MessageRecorder::Pump();
    }
    bool checked(HWND radio) const { return SendMessageA(radio, BM_GETCHECK, 0, 0) == BST_CHECKED; }

    HWND window = nullptr, button = nullptr, small = nullptr, large = nullptr, other = nullptr;
};

std::string text_of(HWND window)
{
    char text[32] = {};
    GetWindowTextA(window, text, sizeof text);
    return text;
}

TEST_F(Keyboard, RadioButtonsAreNumberedInTheirGroupBoxFirst)
{
    ASSERT_TRUE(small && large && other);
    EXPECT_EQ(text_of(small), "S&mall");
    EXPECT_EQ(text_of(large), "&Large");
    EXPECT_EQ(text_of(other), "Other") << "the buttons outside every group box come last";
    // Automatic buttons are checked by the layer once there are groups.
    EXPECT_EQ(GetWindowLongA(small, GWL_STYLE) & 0x0F, BS_RADIOBUTTON);
}

TEST_F(Keyboard, ArrowsMoveWithinTheGroupAndWrap)
{
    SetFocus(small);
    struct Step {
        HWND from;
        WPARAM key;
        HWND to;
    } const steps[] = {{small, VK_DOWN, large}, {large, VK_DOWN, small}, {small, VK_UP, large},
                       {large, VK_RIGHT, small}, {other, VK_DOWN, other}};
    for (const Step& step : steps) {
        SetFocus(step.from);
        SendMessageA(step.from, WM_KEYDOWN, step.key, 0);
        EXPECT_EQ(GetFocus(), step.to) << text_of(step.from) << " " << step.key;
    }
}

TEST_F(Keyboard, ClickingARadioButtonChecksItAndClearsItsGroup)
{
    SendMessageA(other, BM_CLICK, 0, 0);
    SendMessageA(large, BM_CLICK, 0, 0);
    EXPECT_TRUE(checked(large));
    EXPECT_FALSE(checked(small));
    SendMessageA(small, BM_CLICK, 0, 0);
    EXPECT_TRUE(checked(small));
    EXPECT_FALSE(checked(large));
    EXPECT_TRUE(checked(other)) << "another group";
    CTLDATA* r = FN_CtlFromHwnd(small);
    ASSERT_NE(r, nullptr);
    EXPECT_EQ(ob_get_int_field(s, r->object, 25), 1) << "the checked field follows";
}

TEST_F(Keyboard, EscapePressesTheCancelButton)
{
    SetFocus(small);
    SendMessageA(small, WM_KEYDOWN, VK_ESCAPE, 0);
    qwt::MessageRecorder::Pump();
    EXPECT_EQ(seen(), (std::vector<std::string>{"cb_ok.clicked"}));
}

TEST_F(Keyboard, MnemonicsFocusTheirControlAndPressButtons)
{
    SetFocus(small);
    // A character taken is consumed (the control answers 0 and passes it on to nobody).
    SendMessageA(small, WM_SYSCHAR, 'L', 0);
    EXPECT_EQ(GetFocus(), large) << "a radio button takes the focus only";
    drain();
    EXPECT_TRUE(seen().empty());
    SendMessageA(large, WM_SYSCHAR, 'o', 0);
    EXPECT_EQ(GetFocus(), button);
    drain();
    EXPECT_EQ(seen(), (std::vector<std::string>{"cb_ok.clicked"}));
    EXPECT_EQ(FN_MnemonicKey(button, 'z'), 0) << "no control takes it";
    EXPECT_NE(FN_MnemonicKey(button, 'M'), 0) << "letter case does not matter";
    EXPECT_EQ(GetFocus(), small);
}

}  // namespace
