// Keyboard input in a window with radio buttons in a group box, one radio button outside it and
// a command button "&OK" that is the cancel button: the groups' numbering, arrows within a group
// (wrapping, a group of one keeping the focus), clicks checking a button and clearing its group,
// Escape pressing the cancel button, mnemonics focusing their control and pressing buttons.
#include <gtest/gtest.h>
#include <windows.h>

#include <string>
#include <vector>

#include "builtins/windows/window_builtins.h"
#include "interpreter/interpreter.h"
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

// A radio button opened at run time inside the group box (OpenUserObject) joins its group: the
// parent's buttons are numbered again, the group box's by position first, the outside one last.
TEST_F(Keyboard, ARadioButtonOpenedAtRunTimeIsNumberedInItsGroup)
{
    constexpr unsigned short kRadioButtonClass = 16545;
    OT_DATA_NODE variable = {0, OT_FLAGS_APART | OT_FLAG_NULL, kRadioButtonClass};
    OT_REFPAK* pack = ot_build_simple_refpak(s, &variable, static_cast<unsigned short>(session.app_class & 0xFFFF));
    std::vector<OT_DATA_NODE> args = {{reinterpret_cast<unsigned long>(pack), OT_PASS_BYREF, kRadioButtonClass},
                                      {20, OT_FLAGS_INLINE16, OT_TYPE_INT},
                                      {100, OT_FLAGS_INLINE16, OT_TYPE_INT}};
    OB_RTINST* window_object = FN_CtlFromHwnd(window)->object;
    ob_set_curr_rtinst_and_return(s, window_object);
    ot_set_arglist(s, args.data(), nullptr);
    ASSERT_EQ(fnOpenUserObject(s, static_cast<unsigned long>(args.size())), 1);
    ob_unset_curr_rtinst_and_return(s);
    unsigned short group = 0;
    EXPECT_EQ(static_cast<short>(ot_take_return_val(s, &group)->node.data & 0xFFFF), 1);
    ASSERT_FALSE(ot_node_is_null(&variable));
    CTLDATA* opened = FN_CtlFromObInst(s, static_cast<OB_RTINST*>(ot_node_ptr(&variable)));
    ASSERT_NE(opened, nullptr);
    ASSERT_NE(opened->hwnd, nullptr);
    EXPECT_EQ(GetDlgCtrlID(small), 1);
    EXPECT_EQ(GetDlgCtrlID(large), 2);
    EXPECT_EQ(GetDlgCtrlID(opened->hwnd), 3) << "below Large in the group box";
    EXPECT_EQ(GetDlgCtrlID(other), 4) << "the button outside every group box last";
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
