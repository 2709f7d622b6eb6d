// Class steps of the controls' procedures in windows of qwcore.dll: a radio button taking the
// focus, a static text enabled again, the horizontal extent of list boxes and drop-downs after
// items were added, a drop-down's background, Return released in a multi-line edit, and a
// window's request to switch the input language.
#include <gtest/gtest.h>
#include <windows.h>

#include <string>
#include <vector>

#include "objects/instances/local/local.h"
#include "tests/control_procedures/fixture.h"
#include "tests/support/message_recorder.h"
#include "tests/support/wait_until.h"

namespace {

using cptest::DllWindows;
using cptest::seen;
using qwt::Event;
using ClassSteps = DllWindows;

constexpr WORD kSetFocus = 16;
constexpr unsigned long kTab = cptest::kTabOrderField;
constexpr int kFocusTries = 20;

// A radio button that is not automatic and not checked is checked while its class takes the
// focus, and unchecked again: a class that clicks an unchecked radio button taking the focus (as the
// system's does in dialogs) does not click it, and the focus leaves it as it was. An automatic or a
// checked radio button takes the focus as it is.
TEST_F(ClassSteps, ARadioButtonThatIsNotAutomaticIsCheckedWhileItsClassTakesTheFocus)
{
    constexpr unsigned long kRadioEnabled = 23, kRadioText = 24, kChecked = 25, kAutomatic = 26, kEditEnabled = 24;
    struct Case {
        long automatic, checked;
        bool held_checked;
    } const cases[] = {{0, 0, true}, {1, 0, false}, {0, 1, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE("automatic " + std::to_string(c.automatic) + ", checked " + std::to_string(c.checked));
        HWND window = open({control(cptest::kSingleLineEdit, 10, 10, 80, 24).set(kTab, 10).set(kEditEnabled, 1),
                            control("rb_test", 10, 50, 80, 24)
                                .set(kTab, 20)
                                .set(kRadioEnabled, 1)
                                .set(kAutomatic, c.automatic)
                                .set(kChecked, c.checked)
                                .text(kRadioText, "Radio")});
        ASSERT_NE(window, nullptr);
        // A radio button's control id is its group's number.
        HWND edit = GetDlgItem(window, 1000), radio = GetWindow(edit, GW_HWNDNEXT);
        ASSERT_NE(radio, nullptr);
        const WORD id = static_cast<WORD>(GetDlgCtrlID(radio));
        std::vector<qwt::Step> expected = {{"w", WM_COMMAND, MAKEWPARAM(1000, EN_KILLFOCUS)},
                                           {"rb", WM_SETFOCUS},
                                           {"w", WM_COMMAND, MAKEWPARAM(id, kSetFocus)}};
        if (c.held_checked)
            expected.insert(expected.end(), {{"rb", BM_SETCHECK, BST_CHECKED}, {"rb", BM_SETCHECK, BST_UNCHECKED}});
        // The steps of a focus move inside an active window. Another program that shows a window
        // takes the foreground here (the suite runs many at once), which takes the focus from the
        // radio button and gives it back with steps of its own: such a try is made again, with
        // the window brought to the front first.
        bool undisturbed = false;
        for (int attempt = 0; attempt < kFocusTries && !undisturbed; ++attempt) {
            ASSERT_TRUE(qwt::WaitUntil([&] {
                if (GetForegroundWindow() != window)
                    SetForegroundWindow(window);
                return GetForegroundWindow() == window;
            }));
            SetFocus(edit);
            ASSERT_EQ(GetFocus(), edit);
            seen().clear();
            qwt::MessageRecorder recorder;
            recorder.Watch(window, "w");
            recorder.Watch(radio, "rb");
            SetFocus(radio);
            qwt::MessageRecorder::Pump();
            recorder.Also({BM_SETCHECK});
            if (recorder.ActivationChanged("w"))
                continue;
            undisturbed = true;
            EXPECT_TRUE(recorder.Matches(expected));
        }
        ASSERT_TRUE(undisturbed) << "another program took the foreground in every try";
        EXPECT_EQ(SendMessageA(radio, BM_GETCHECK, 0, 0), c.checked ? BST_CHECKED : BST_UNCHECKED);
        EXPECT_EQ(ob_get_int_field(s, FN_CtlFromHwnd(radio)->object, kChecked), c.checked);
        EXPECT_EQ(seen(), std::vector<std::string>{}) << "not clicked";
        DestroyWindow(window);
    }
}

// A static text that draws its disabled look itself is painted again when it is enabled; one that
// leaves the look to the system is not.
TEST_F(ClassSteps, AStaticTextWithTheDisabledLookIsPaintedWhenEnabled)
{
    constexpr unsigned long kEnabled = 23, kText = 24, kDisabledLook = 32;
    for (const long look : {1L, 0L}) {
        SCOPED_TRACE(look ? "disabled look" : "plain");
        HWND window = open({control(cptest::kStaticText, 10, 10, 120, 24)
                                .set(kEnabled, 0)
                                .set(kDisabledLook, look)
                                .text(kText, "Static")});
        ASSERT_NE(window, nullptr);
        HWND text = GetDlgItem(window, 1000);
        ASSERT_FALSE(IsWindowEnabled(text));
        UpdateWindow(window);
        qwt::MessageRecorder recorder;
        recorder.Watch(text, "st");
        EnableWindow(text, TRUE);
        UpdateWindow(text);
        std::vector<qwt::Step> expected = {{"st", WM_ENABLE, TRUE}};
        if (look)
            expected.push_back({"st", WM_PAINT});
        EXPECT_TRUE(recorder.Matches(expected));
        DestroyWindow(window);
    }
}

// The width the list's widest text takes in the control's font, at the default tab positions, and
// the margin of 4 the extent keeps.
long widest_text(HWND control, const std::vector<std::string>& texts)
{
    HDC dc = GetDC(control);
    HGDIOBJ old = SelectObject(dc, reinterpret_cast<HGDIOBJ>(SendMessageA(control, WM_GETFONT, 0, 0)));
    long widest = 0;
    for (const std::string& t : texts) {
        SIZE size{};
        GetTextExtentPoint32A(dc, t.c_str(), static_cast<int>(t.size()), &size);
        widest = size.cx > widest ? size.cx : widest;
    }
    SelectObject(dc, old);
    ReleaseDC(control, dc);
    return widest;
}

// Items added to a list with a horizontal scroll bar while it runs widen its scroll range: the
// extent is measured at the next paint, once for all of them; a list without the scroll bar
// measures nothing.
TEST_F(ClassSteps, ItemsAddedAtRunTimeWidenTheScrollRangeOncePerPaint)
{
    constexpr unsigned long kListEnabled = 23, kListHScroll = 25, kDropEnabled = 24, kDropHScroll = 31;
    const std::vector<std::string> added = {"a longer item than the first one", "short",
                                            "the longest item of them all, by far"};
    struct Case {
        unsigned short code;
        unsigned long enabled, hscroll;
        long scroll;
        UINT add, set_extent, get_extent;
    } const cases[] = {
        {cptest::kListBox, kListEnabled, kListHScroll, 1, LB_ADDSTRING, LB_SETHORIZONTALEXTENT,
         LB_GETHORIZONTALEXTENT},
        {cptest::kListBox, kListEnabled, kListHScroll, 0, LB_ADDSTRING, LB_SETHORIZONTALEXTENT,
         LB_GETHORIZONTALEXTENT},
        {cptest::kDropDown, kDropEnabled, kDropHScroll, 1, CB_ADDSTRING, CB_SETHORIZONTALEXTENT,
         CB_GETHORIZONTALEXTENT},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.code) + (c.scroll ? " with" : " without") + " a horizontal scroll bar");
        HWND window = open({control(c.code, 10, 10, 100, 120).set(c.enabled, 1).set(c.hscroll, c.scroll)});
        ASSERT_NE(window, nullptr);
        HWND list = GetDlgItem(window, 1000);
        const LRESULT before = SendMessageA(list, c.get_extent, 0, 0);
        qwt::MessageRecorder recorder;
        recorder.Watch(list, "list");
        for (const std::string& text : added)
            SendMessageA(list, c.add, 0, reinterpret_cast<LPARAM>(text.c_str()));
        UpdateWindow(list);
        std::vector<qwt::Step> expected = {{"list", c.add}, {"list", c.add}, {"list", c.add}};
        if (c.scroll)
            expected.insert(expected.end(), {{"list", WM_PAINT}, {"list", c.set_extent}});
        else
            expected.push_back({"list", WM_PAINT});
        EXPECT_TRUE(recorder.Matches(expected));
        if (c.scroll) {
            // The list box keeps a margin of 4 beyond its widest item, the drop-down one of 2.
            const long margin = c.code == cptest::kListBox ? 4 : 2;
            EXPECT_EQ(SendMessageA(list, c.get_extent, 0, 0), widest_text(list, added) + margin);
        } else {
            EXPECT_EQ(SendMessageA(list, c.get_extent, 0, 0), before);
        }
        DestroyWindow(window);
    }
}

// A drop-down erases its background in its own colour; a simple one (its list always shown, its
// text editable) in its window's, which it borrows.
TEST_F(ClassSteps, ADropDownErasesInItsOwnColourAndASimpleOneInItsWindows)
{
    constexpr unsigned long kWindowColour = 23, kEnabled = 24, kColour = 23, kAllowEdit = 26, kShowList = 30;
    constexpr COLORREF kWindow = RGB(0, 0, 160), kOwn = RGB(0, 160, 0), kUntouched = RGB(1, 2, 3);
    struct Case {
        const char* kind;
        long simple;
        COLORREF erased;
    } const cases[] = {{"drop-down list", 0, kOwn}, {"simple", 1, kWindow}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.kind);
        HWND window = open({control(cptest::kDropDown, 10, 10, 120, 100)
                                .set(kEnabled, 1)
                                .set(kColour, static_cast<long>(kOwn))
                                .set(kAllowEdit, c.simple)
                                .set(kShowList, c.simple)},
                           {{kWindowColour, static_cast<long>(kWindow)}});
        ASSERT_NE(window, nullptr);
        HWND drop_down = GetDlgItem(window, 1000);
        ASSERT_EQ((GetWindowLongA(drop_down, GWL_STYLE) & 3) == CBS_SIMPLE, c.simple != 0);
        HDC screen = GetDC(nullptr);
        HDC dc = CreateCompatibleDC(screen);
        HBITMAP bitmap = CreateCompatibleBitmap(screen, 8, 8);
        HGDIOBJ old = SelectObject(dc, bitmap);
        SetPixel(dc, 2, 2, kUntouched);
        EXPECT_EQ(SendMessageA(drop_down, WM_ERASEBKGND, reinterpret_cast<WPARAM>(dc), 0), 1);
        EXPECT_EQ(GetPixel(dc, 2, 2), c.erased);
        SelectObject(dc, old);
        DeleteObject(bitmap);
        DeleteDC(dc);
        ReleaseDC(nullptr, screen);
        DestroyWindow(window);
    }
}

// The release of Return in a multi-line edit is the edit's own (its key-up event) only when the
// edit takes Return as a new line whatever the window's default button, and the window has none.
TEST_F(ClassSteps, ReturnReleasedInAMultiLineEditBelongsToItOnlyWithoutADefaultButton)
{
    constexpr unsigned long kEditEnabled = 24, kIgnoreDefault = 39, kButtonEnabled = 21, kButtonText = 22,
                            kDefault = 24;
    struct Case {
        long ignore_default, default_button;
        bool edit_keeps;
    } const cases[] = {{0, 1, false}, {1, 1, false}, {0, 0, false}, {1, 0, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE("ignore default " + std::to_string(c.ignore_default) + ", default button " +
                     std::to_string(c.default_button));
        HWND window = open({control("mle_test", 10, 10, 160, 80)
                                .set(kTab, 10)
                                .set(kEditEnabled, 1)
                                .set(kIgnoreDefault, c.ignore_default),
                            control("cb_ok", 10, 120, 80, 24)
                                .set(kTab, 20)
                                .set(kButtonEnabled, 1)
                                .set(kDefault, c.default_button)
                                .text(kButtonText, "OK")});
        ASSERT_NE(window, nullptr);
        HWND edit = GetDlgItem(window, 1000);
        SetFocus(edit);
        seen().clear();
        const LRESULT answer = SendMessageA(edit, WM_KEYUP, VK_RETURN, 0xC01C0001);
        qwt::MessageRecorder::Pump();
        EXPECT_EQ(answer, 0);
        EXPECT_EQ(seen(), c.edit_keeps ? std::vector<std::string>{"mle_test.keyup"} : std::vector<std::string>{});
        DestroyWindow(window);
    }
}

// A window asked to switch the input language asks the control with the focus first; a focus
// outside the window is not asked.
TEST_F(ClassSteps, TheInputLanguageRequestGoesToTheFocusedControlFirst)
{
    constexpr unsigned long kEditEnabled = 24;
    HWND window = open({control(cptest::kSingleLineEdit, 10, 10, 80, 24).set(kEditEnabled, 1)});
    ASSERT_NE(window, nullptr);
    HWND edit = GetDlgItem(window, 1000);
    HWND outside = CreateWindowExA(0, "EDIT", "", WS_POPUP | WS_VISIBLE, 300, 300, 50, 20, nullptr, nullptr,
                                   nullptr, nullptr);
    ASSERT_NE(outside, nullptr);
    const LPARAM layout = reinterpret_cast<LPARAM>(GetKeyboardLayout(0));
    for (HWND focus : {edit, outside}) {
        SetFocus(focus);
        ASSERT_EQ(GetFocus(), focus);
        qwt::MessageRecorder recorder;
        recorder.Watch(window, "w");
        recorder.Watch(edit, "edit");
        recorder.Watch(outside, "outside");
        SendMessageA(window, WM_INPUTLANGCHANGEREQUEST, 0, layout);
        std::vector<qwt::Step> expected = {{"w", WM_INPUTLANGCHANGEREQUEST}};
        if (focus == edit)
            expected.push_back({"edit", WM_INPUTLANGCHANGEREQUEST});
        EXPECT_TRUE(recorder.Matches(expected)) << (focus == edit ? "the edit" : "outside");
    }
    DestroyWindow(outside);
}

}  // namespace
