// MessageBox: the style the box receives, the script's answer from the button pressed, the guard
// of one box per thread, the WM_QUIT handed around the box, the owner window and the text of a
// value that is not a string. The box is answered through the foundation's owner hook.
#include "tests/builtins_system/system_fixture.h"

#include <functional>
#include <thread>

namespace qwt {
namespace {

// What the hook was handed for one box. Text and caption are copied into strings, so a test can
// check them after the built-in has returned.
struct BoxCall {
    HWND owner;
    std::string text, caption;
    UINT style;
};
std::vector<BoxCall> g_boxes;
// The button each following box reports, until a test changes it.
int g_press = IDOK;
// Runs once, inside the next box; this is how a test acts while a box is up.
std::function<void()> g_inside;

// Takes the place of the real box, so no window opens and no user is needed: it records the call,
// runs the pending action and returns the chosen button.
int QWAPI answer_box(HWND owner, const char* text, const char* caption, UINT style)
{
    g_boxes.push_back({owner, text, caption, style});
    if (g_inside) {
        // The action is moved out and the global cleared before it runs, because the action may
        // open a box itself. Without this the hook could start the same action again from inside
        // it. A moved-from std::function has no specified state, hence the explicit nullptr.
        auto inside = std::move(g_inside);
        g_inside = nullptr;
        inside();
    }
    return g_press;
}

class MessageBoxes : public SystemBuiltins {
protected:
    void SetUp() override
    {
        SystemBuiltins::SetUp();
        // The previous hook is kept for TearDown. The globals below outlive a test, so each test
        // starts by resetting them.
        saved_ = osSetMessageBoxOwnerHook(answer_box);
        g_boxes.clear();
        g_press = IDOK;
        g_inside = nullptr;
    }
    void TearDown() override
    {
        osSetMessageBoxOwnerHook(saved_);
        SystemBuiltins::TearDown();
    }
    long box(std::vector<OT_DATA_NODE> args)
    {
        return as_int(call(fnMessageBox, std::move(args)));
    }
    OS_MESSAGEBOX_OWNER_HOOK saved_ = nullptr;
};

TEST_F(MessageBoxes, StyleFromIconButtonsDefaultAndRightToLeft)
{
    // Row {2, 1, 2} gives exclamation, OK/Cancel and the second button as default. The odd rows
    // fix the fallbacks: icons 0 and 9 show information, icon 4 none, button code 6 becomes MB_OK
    // and default button 4 adds no flag.
    const struct {
        long icon, buttons, default_button;
        UINT style;
    } cases[] = {
        {1, 0, 1, MB_TASKMODAL | MB_ICONHAND | MB_OK},
        {2, 1, 2, MB_TASKMODAL | MB_ICONEXCLAMATION | MB_OKCANCEL | MB_DEFBUTTON2},
        {3, 2, 3, MB_TASKMODAL | MB_ICONQUESTION | MB_RETRYCANCEL | MB_DEFBUTTON3},
        {4, 3, 1, MB_TASKMODAL | MB_ABORTRETRYIGNORE},
        {0, 4, 4, MB_TASKMODAL | MB_ICONINFORMATION | MB_YESNO},
        {9, 5, 1, MB_TASKMODAL | MB_ICONINFORMATION | MB_YESNOCANCEL},
        {1, 6, 1, MB_TASKMODAL | MB_ICONHAND | MB_OK},
    };
    for (const auto& c : cases) {
        g_boxes.clear();
        box({string_("t"), string_("x"), int_(c.icon), int_(c.buttons), int_(c.default_button)});
        ASSERT_EQ(g_boxes.size(), 1u);
        EXPECT_EQ(g_boxes[0].style, c.style) << c.icon << " " << c.buttons << " " << c.default_button;
    }
    g_boxes.clear();
    box({string_("title"), string_("text")});
    EXPECT_EQ(g_boxes[0].style, static_cast<UINT>(MB_TASKMODAL | MB_ICONINFORMATION | MB_OK)) << "the defaults";
    EXPECT_EQ(g_boxes[0].caption, "title");
    EXPECT_EQ(g_boxes[0].text, "text");
}

TEST_F(MessageBoxes, TheAnswerFromTheButtonPressed)
{
    // Answers count the buttons of the set from 1: in set 5 (yes, no, cancel) IDCANCEL is 3, while
    // in sets 1 and 2 it is 2. The last row shows that an unknown button, 99, answers 1.
    const struct {
        long buttons;
        int pressed;
        long answer;
    } cases[] = {
        {0, IDOK, 1},     {4, IDYES, 1},    {4, IDNO, 2},     {5, IDCANCEL, 3}, {3, IDABORT, 1},
        {3, IDRETRY, 2},  {3, IDIGNORE, 3}, {2, IDRETRY, 1},  {2, IDCANCEL, 2}, {1, IDCANCEL, 2},
        {5, IDYES, 1},    {5, IDNO, 2},     {0, 99, 1},
    };
    for (const auto& c : cases) {
        g_press = c.pressed;
        EXPECT_EQ(box({string_("t"), string_("x"), int_(1), int_(c.buttons)}), c.answer)
            << "buttons " << c.buttons << " pressed " << c.pressed;
    }
}

TEST_F(MessageBoxes, OneBoxPerThreadAndAnotherThreadsBoxDoesNotReleaseIt)
{
    long nested = 0, after_other_thread = 0;
    // Capturing by reference is enough, since the action runs before the outer call to box
    // returns.
    g_inside = [&] {
        nested = box({string_("t"), string_("inner")});
        // A box on another thread comes and goes while this thread's box is up.
        std::thread other([] {
            // The thread works on a session of its own and allocates its texts in that session's
            // storage.
            TestSession session;
            OT_DATA_NODE title = {reinterpret_cast<unsigned long>(qwstg_strdup(session.get()->storage, "o", nullptr)),
                                  OT_FLAGS_APART, OT_TYPE_STRING};
            OT_DATA_NODE text = {reinterpret_cast<unsigned long>(qwstg_strdup(session.get()->storage, "o", nullptr)),
                                 OT_FLAGS_APART, OT_TYPE_STRING};
            call_builtin(session.get(), fnMessageBox, {title, text});
        });
        // Joining here means g_boxes is not touched by two threads at once, and the other box is
        // gone before the next attempt.
        other.join();
        after_other_thread = box({string_("t"), string_("again")});
    };
    EXPECT_EQ(box({string_("t"), string_("outer")}), 1);
    EXPECT_EQ(nested, -1) << "a box is already up on this thread";
    EXPECT_EQ(after_other_thread, -1) << "the other thread's box did not clear this thread's mark";
    // Four boxes were asked for, but the nested and the repeated one were refused before they
    // reached the hook.
    EXPECT_EQ(g_boxes.size(), 2u) << "the outer box and the other thread's";
    EXPECT_EQ(box({string_("t"), string_("later")}), 1) << "the mark went with the box";
}

TEST_F(MessageBoxes, AWaitingQuitIsTakenOutAroundTheBox)
{
    PostQuitMessage(3);
    // Starts as true, so the check below fails if the action did not run.
    bool quit_while_up = true;
    g_inside = [&] {
        MSG m;
        quit_while_up = PeekMessageA(&m, nullptr, WM_QUIT, WM_QUIT, PM_NOREMOVE) != 0;
    };
    box({string_("t"), string_("x")});
    EXPECT_FALSE(quit_while_up);
    MSG m;
    ASSERT_TRUE(PeekMessageA(&m, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE));
    // PostQuitMessage offers no way to set lParam, so the session pointer there shows that the
    // built-in posted this WM_QUIT itself.
    EXPECT_EQ(m.lParam, reinterpret_cast<LPARAM>(s()));
}

TEST_F(MessageBoxes, OwnerTextOfOtherValuesAndNull)
{
    TestWindow top;
    rec()->frame_window = top.hwnd;
    box({string_("t"), long_(5)});
    EXPECT_EQ(g_boxes.back().owner, nullptr) << "the top window is not visible";
    EXPECT_EQ(g_boxes.back().text, "5") << "a number shows as FN_FormatData writes it";
    // SW_SHOWNA makes the window visible without activating it; visibility is what turns it into
    // the owner.
    ShowWindow(top.hwnd, SW_SHOWNA);
    box({string_("t"), bool_(true)});
    EXPECT_EQ(g_boxes.back().owner, top.hwnd);
    EXPECT_EQ(g_boxes.back().text, "true");
    rec()->frame_window = nullptr;

    g_boxes.clear();
    // The result is marked null and still carries 0 as its data, so both are checked.
    const OT_RETURN_VAL null = call(fnMessageBox, {string_("t"), null_of(OT_TYPE_STRING)});
    EXPECT_TRUE(is_null(null));
    EXPECT_EQ(as_int(null), 0);
    EXPECT_TRUE(g_boxes.empty()) << "no box for a null argument";
}

}  // namespace
}  // namespace qwt
