// A drop-down list box's children: the edit and the list run the layer's procedures, each with its
// own previous procedure (put back when the drop-down is unsubclassed); the edit reports a modified
// text as the drop-down's notification 19 when it loses the focus or gets Return; the drop-down
// stores a selected item's text as its object's text.
#include <gtest/gtest.h>
#include <windows.h>

#include <string>

#include "objects/instances/local/local.h"
#include "tests/support/message_recorder.h"
#include "tests/windows/window_fixture.h"

namespace {

class DropDown : public windowstest::WindowTest {
protected:
    void SetUp() override
    {
        WindowTest::SetUp();
        rec->running = 1;
        // A drop-down with an edit (field 26) and a drop-down without one.
        window = window_with(0, {{0, 16523, 10, 10, 120, 100, 10, 24, 0, nullptr, {{26, 1}}},
                                 {0, 16523, 140, 10, 120, 100, 20, 24, 0, nullptr, {}}});
        ASSERT_EQ(FN_WndOpen(s, window, nullptr), 1);
        hwnd = window_of(window);
        r = FN_CtlFromHwnd(hwnd)->first_child;
        info.cbSize = sizeof info;
        ASSERT_TRUE(GetComboBoxInfo(r->hwnd, &info));
        ASSERT_NE(info.hwndItem, r->hwnd) << "the drop-down has an edit";
    }
    static WNDPROC procedure(HWND w) { return reinterpret_cast<WNDPROC>(GetWindowLongPtrA(w, GWLP_WNDPROC)); }

    OB_RTINST* window = nullptr;
    HWND hwnd = nullptr;
    CTLDATA* r = nullptr;
    COMBOBOXINFO info = {};
};

TEST_F(DropDown, EachChildRunsItsOwnProcedureInFrontOfItsOwnPreviousOne)
{
    EXPECT_EQ(procedure(info.hwndItem), FN_DropDownEditWnd);
    EXPECT_EQ(procedure(info.hwndList), FN_DropDownListWnd);
    EXPECT_EQ(procedure(r->hwnd), FN_DropDownMainWnd);
    // The children still work through their previous procedures.
    SetWindowTextA(info.hwndItem, "typed");
    char text[16] = "";
    GetWindowTextA(info.hwndItem, text, sizeof text);
    EXPECT_STREQ(text, "typed");
    EXPECT_EQ(SendMessageA(r->hwnd, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>("one")), 0);
    EXPECT_EQ(SendMessageA(info.hwndList, LB_GETCOUNT, 0, 0), 1);
    FN_CtlUnsubclass(s, r);
    EXPECT_NE(procedure(info.hwndItem), FN_DropDownEditWnd);
    EXPECT_NE(procedure(info.hwndList), FN_DropDownListWnd);
    EXPECT_EQ(GetPropA(info.hwndItem, "QwChildPrevProc"), nullptr);
    FN_CtlSubclass(s, r);
    EXPECT_EQ(procedure(info.hwndItem), FN_DropDownEditWnd);
}

TEST_F(DropDown, AModifiedEditReportsNineteenOnLosingTheFocusAndOnReturnButNotTwice)
{
    qwt::MessageRecorder recorder;
    recorder.Watch(hwnd, "window");
    const WPARAM modified = MAKEWPARAM(GetDlgCtrlID(r->hwnd), 19);
    SendMessageA(info.hwndItem, EM_SETMODIFY, TRUE, 0);
    SendMessageA(info.hwndItem, WM_KILLFOCUS, 0, 0);
    EXPECT_EQ(SendMessageA(info.hwndItem, EM_GETMODIFY, 0, 0), 0) << "the flag is cleared";
    SendMessageA(info.hwndItem, WM_KILLFOCUS, 0, 0);  // not modified: nothing
    SendMessageA(info.hwndItem, EM_SETMODIFY, TRUE, 0);
    SendMessageA(info.hwndItem, WM_KEYDOWN, VK_RETURN, 0);
    // The combo box's own notifications (its selection ended, its focus lost) come between.
    int reported = 0;
    for (const qwt::Step& step : recorder.Steps())
        reported += step.message == WM_COMMAND && step.wparam == modified;
    EXPECT_EQ(reported, 2);
    SetWindowTextA(info.hwndItem, "ab");
    SendMessageA(info.hwndItem, WM_CHAR, VK_TAB, 0);
    char text[16] = "";
    GetWindowTextA(info.hwndItem, text, sizeof text);
    EXPECT_STREQ(text, "ab") << "a Tab is not typed";
}

TEST_F(DropDown, ASelectedItemsTextIsTheObjectsText)
{
    CTLDATA* plain = r->next_sibling;
    for (const char* item : {"red", "green"})
        SendMessageA(plain->hwnd, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(item));
    EXPECT_EQ(SendMessageA(plain->hwnd, CB_SETCURSEL, 1, 0), 1);
    EXPECT_STREQ(static_cast<const char*>(ob_get_ptr_field(s, plain->object, 25)), "green");
    EXPECT_EQ(SendMessageA(plain->hwnd, CB_SELECTSTRING, static_cast<WPARAM>(-1), reinterpret_cast<LPARAM>("re")), 0);
    EXPECT_STREQ(static_cast<const char*>(ob_get_ptr_field(s, plain->object, 25)), "re") << "the search text";
    EXPECT_EQ(SendMessageA(plain->hwnd, CB_SELECTSTRING, static_cast<WPARAM>(-1), reinterpret_cast<LPARAM>("blue")), CB_ERR);
    EXPECT_STREQ(static_cast<const char*>(ob_get_ptr_field(s, plain->object, 25)), "re") << "nothing found: kept";
}

}  // namespace
