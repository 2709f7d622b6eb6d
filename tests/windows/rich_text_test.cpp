// The rich-text edit's own procedure in front of the library's: Return presses the window's
// default button when it has one and is the library's new line otherwise; losing the focus with
// modified text tells the parent (notification 7) once and clears the modified flag.
#include <gtest/gtest.h>
#include <windows.h>

#include "tests/support/message_recorder.h"
#include "tests/windows/window_fixture.h"

namespace {

// The library's modified flag, as a control behind the layer's procedure keeps it.
bool g_modified = false;
WNDPROC g_library = nullptr;
LRESULT CALLBACK modify_keeping(HWND window, UINT message, WPARAM wparam, LPARAM lparam)
{
    if (message == EM_GETMODIFY)
        return g_modified ? 1 : 0;
    if (message == EM_SETMODIFY) {
        g_modified = wparam != 0;
        return 0;
    }
    return CallWindowProcA(g_library, window, message, wparam, lparam);
}

class RichText : public windowstest::WindowTest {
protected:
    // A window with a rich-text edit and, when asked, a default button.
    CTLDATA* open(bool default_button)
    {
        OB_RTINST* w = window_with(0, {{0, 16547, 10, 50, 200, 100, 10, 38, 0, nullptr, {}},
                                       {windowstest::kButtonClassId, 0, 10, 10, 80, 24, 20, 21, 22, "OK",
                                        {{24, default_button ? 1 : 0}}}});
        EXPECT_EQ(FN_WndOpen(s, w, nullptr), 1);
        hwnd = window_of(w);
        CTLDATA* r = FN_CtlFromHwnd(hwnd)->first_child;
        if (!r || !r->hwnd)
            ADD_FAILURE() << "the rich-text library's class is not there";
        return r;
    }
    HWND hwnd = nullptr;
};

TEST_F(RichText, ReturnPressesTheDefaultButtonOrIsTheLibrarysNewLine)
{
    rec->running = 1;
    for (bool default_button : {true, false}) {
        CTLDATA* r = open(default_button);
        ASSERT_TRUE(r && r->hwnd);
        EXPECT_EQ(reinterpret_cast<WNDPROC>(GetWindowLongPtrA(r->hwnd, GWLP_WNDPROC)), FN_RichTextEditWnd);
        HWND button = r->next_sibling->hwnd;
        qwt::MessageRecorder recorder;
        recorder.Watch(button, "button");
        recorder.Watch(r->hwnd, "rich");
        SendMessageA(r->hwnd, WM_KEYDOWN, VK_RETURN, 0);
        if (default_button)
            EXPECT_TRUE(recorder.Matches({{"rich", WM_KEYDOWN, VK_RETURN}, {"button", WM_KEYDOWN, VK_SPACE}}));
        else
            EXPECT_TRUE(recorder.Matches({{"rich", WM_KEYDOWN, VK_RETURN}}));
        DestroyWindow(hwnd);
    }
    rec->running = 0;
}

TEST_F(RichText, LosingTheFocusWithModifiedTextTellsTheParentOnce)
{
    rec->running = 1;
    CTLDATA* r = open(false);
    ASSERT_TRUE(r && r->hwnd);
    g_library = r->previous_proc;
    r->previous_proc = modify_keeping;
    const WPARAM modified = MAKEWPARAM(GetDlgCtrlID(r->hwnd), 7);
    g_modified = true;
    qwt::MessageRecorder recorder;
    recorder.Watch(hwnd, "window");
    recorder.Watch(r->hwnd, "rich");
    SendMessageA(r->hwnd, WM_KILLFOCUS, 0, 0);
    SendMessageA(r->hwnd, WM_KILLFOCUS, 0, 0);
    EXPECT_TRUE(recorder.Matches({{"rich", WM_KILLFOCUS}, {"window", WM_COMMAND, modified}, {"rich", WM_KILLFOCUS}}));
    EXPECT_FALSE(g_modified);
    r->previous_proc = g_library;
    DestroyWindow(hwnd);
    rec->running = 0;
}

}  // namespace
