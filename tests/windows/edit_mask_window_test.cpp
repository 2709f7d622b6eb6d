// Edit masks on a window opened from a window object: the mask, data type, spin control and code
// table made from the object's fields and the value set from its text with no script call, a
// display-only mask taking no typing, the text a script sets kept in the object, and a change of
// the system's locale settings reaching an open mask. The expected texts follow the edit-mask
// language of values/editmask.h under the [intl] settings of the tests' prefix ("." and ",").
#include <gtest/gtest.h>
#include <windows.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "objects/instances/local/local.h"
#include "tests/values/intl_profile.h"
#include "tests/windows/window_fixture.h"
#include "values/editmask.h"

namespace {

// The edit mask's object fields.
constexpr unsigned long kTextField = 25, kEnabledField = 24, kDisplayOnlyField = 36;
constexpr unsigned long kKindField = 41, kMaskField = 42, kSpinField = 44;
constexpr unsigned long kCodeTableField = 45, kUseCodeTableField = 48;
constexpr unsigned long kAutoskipField = 43, kIncrementField = 46;

class EditMaskWindow : public windowstest::WindowTest {
protected:
    void SetUp() override
    {
        WindowTest::SetUp();
        ASSERT_TRUE(windowstest::register_own_edit_mask_classes());
    }
    void TearDown() override
    {
        WindowTest::TearDown();
        windowstest::unregister_own_edit_mask_classes();
    }

    struct Mask {
        long kind;
        std::string mask;
        const char* text;
        bool spin = false;
        bool display_only = false;
        const char* code_table = nullptr;
    };
    // A window with one edit mask (tab order 10) of those settings, opened; its mask window.
    HWND open_mask(const Mask& m)
    {
        std::vector<std::pair<unsigned long, long>> fields = {{kKindField, m.kind},
                                                              {kSpinField, m.spin ? 1 : 0},
                                                              {kDisplayOnlyField, m.display_only ? 1 : 0},
                                                              {kUseCodeTableField, m.code_table ? 1 : 0}};
        window = window_with(0, {{0, 16557, 10, 10, 120, 24, 10, kEnabledField, kTextField, m.text, fields}});
        set_text(control_object(0), kMaskField, m.mask.c_str());
        if (m.code_table)
            set_text(control_object(0), kCodeTableField, m.code_table);
        EXPECT_EQ(FN_WndOpen(s, window, nullptr), 1);
        return GetDlgItem(window_of(window), 1000);
    }
    OB_RTINST* control_object(unsigned long n)
    {
        unsigned long count = 0;
        OB_NARRAY* controls = ob_get_array_field(s, window, 22, &count);
        return static_cast<OB_RTINST*>(ot_node_ptr(static_cast<OT_DATA_NODE*>(ob_narray_item(s, controls, n, false))));
    }
    static std::string text_of(HWND control)
    {
        char buffer[512] = "";
        GetWindowTextA(control, buffer, sizeof buffer);
        return buffer;
    }
    std::string object_text() const
    {
        const char* text = static_cast<const char*>(ob_get_ptr_field(s, mask_object, kTextField));
        return text ? text : "(null)";
    }

    OB_RTINST* window = nullptr;
    OB_RTINST* mask_object = nullptr;
};

TEST_F(EditMaskWindow, ShowsTheObjectsTextThroughItsMask)
{
    const std::string too_long(QWE_MAX_MASK + 1, '#');
    struct Case {
        Mask mask;
        const char* shown;
        bool spin_child;
    } const cases[] = {
        {{QWE_KIND_STRING, "##-##", "1234"}, "12-34", false},
        {{QWE_KIND_DECIMAL, "#,##0.00", "1234.5"}, "1,234.50", false},
        {{QWE_KIND_NUMBER, "#,##0", "98765", true}, "98,765", true},
        // Without a usable mask the text shows as it is; the other settings stay.
        {{QWE_KIND_STRING, "", "ab12"}, "ab12", false},
        {{QWE_KIND_STRING, too_long, "12", true}, "12", true},
    };
    for (const Case& c : cases) {
        HWND mask = open_mask(c.mask);
        ASSERT_NE(mask, nullptr) << c.shown;
        char name[32] = "";
        GetClassNameA(mask, name, sizeof name);
        EXPECT_STREQ(name, QWE_CLASS_NAME);
        EXPECT_EQ(text_of(mask), c.shown);
        EXPECT_EQ(FindWindowExA(mask, nullptr, QWE_SPIN_CLASS_NAME, nullptr) != nullptr, c.spin_child) << c.shown;
    }
}

TEST_F(EditMaskWindow, RefusesWhatTheMaskRefuses)
{
    HWND mask = open_mask({QWE_KIND_STRING, "##-##", ""});
    ASSERT_NE(mask, nullptr);
    SetFocus(mask);
    SendMessageA(mask, EM_SETSEL, 0, 0);
    const std::string before = text_of(mask);
    SendMessageA(mask, WM_CHAR, 'x', 1);
    EXPECT_EQ(text_of(mask), before) << "a letter in a digit's place";
    SendMessageA(mask, WM_CHAR, '7', 1);
    EXPECT_EQ(text_of(mask).substr(0, 1), "7");
}

TEST_F(EditMaskWindow, DisplayOnlyTakesNoTyping)
{
    HWND mask = open_mask({QWE_KIND_STRING, "##-##", "1234", false, true});
    ASSERT_NE(mask, nullptr);
    SetFocus(mask);
    SendMessageA(mask, EM_SETSEL, 5, 5);
    SendMessageA(mask, WM_KEYDOWN, VK_BACK, 1);
    SendMessageA(mask, WM_CHAR, VK_BACK, 1);
    SendMessageA(mask, WM_KEYDOWN, VK_DELETE, 1);
    SendMessageA(mask, WM_CHAR, '9', 1);
    EXPECT_EQ(text_of(mask), "12-34");
}

TEST_F(EditMaskWindow, TextSetOnTheControlIsKeptInTheObject)
{
    HWND mask = open_mask({QWE_KIND_STRING, "##-##", "1234"});
    ASSERT_NE(mask, nullptr);
    mask_object = control_object(0);
    SendMessageA(mask, EM_SETMODIFY, FALSE, 0);
    SendMessageA(mask, WM_SETTEXT, 0, reinterpret_cast<LPARAM>("5678"));
    EXPECT_EQ(object_text(), "5678");
    EXPECT_EQ(text_of(mask), "56-78");
    EXPECT_NE(SendMessageA(mask, EM_GETMODIFY, 0, 0), 0) << "marked modified after the text was set";
    // The object's own text set again: the control is given a copy of it, not the text replaced.
    SetWindowTextA(mask, static_cast<const char*>(ob_get_ptr_field(s, mask_object, kTextField)));
    EXPECT_EQ(text_of(mask), "56-78");
    SendMessageA(mask, WM_SETTEXT, 0, 0);
    EXPECT_EQ(object_text(), "");
}

TEST_F(EditMaskWindow, ACodeTableShowsDisplayTextsAndTheObjectKeepsTheDataValue)
{
    HWND mask = open_mask({QWE_KIND_STRING, "xxxxx", "G", true, false, "Red\tR/Green\tG/Blue\tB"});
    ASSERT_NE(mask, nullptr);
    mask_object = control_object(0);
    EXPECT_EQ(text_of(mask), "Green");
    SetFocus(mask);
    SendMessageA(mask, WM_KEYDOWN, VK_UP, 1);
    EXPECT_EQ(text_of(mask), "Blue");
    EXPECT_EQ(object_text(), "B");
    SendMessageA(mask, WM_KEYDOWN, VK_DOWN, 1);
    SendMessageA(mask, WM_KEYDOWN, VK_DOWN, 1);
    EXPECT_EQ(text_of(mask), "Red");
    EXPECT_EQ(object_text(), "R");
    // Typing tells the object as well: a typed data value is its entry's.
    SendMessageA(mask, WM_CHAR, VK_BACK, 1);
    SendMessageA(mask, WM_CHAR, 'B', 1);
    EXPECT_EQ(text_of(mask), "B    ");
    EXPECT_EQ(object_text(), "B");
}

// The commands the mask's parent is sent, recorded before the parent's own procedure runs.
WNDPROC g_parent_proc = nullptr;
std::vector<WORD> g_command_codes;
LRESULT CALLBACK recording_parent(HWND window, UINT message, WPARAM wparam, LPARAM lparam)
{
    if (message == WM_COMMAND)
        g_command_codes.push_back(HIWORD(wparam));
    return CallWindowProcA(g_parent_proc, window, message, wparam, lparam);
}

// A script's assignments of the spin settings (44 to 48), each announced with FN_FieldUpdate as
// the interpreter's field references do, reach the open mask.
TEST_F(EditMaskWindow, TheSpinFollowsItsFieldsOnTheOpenMask)
{
    HWND mask = open_mask({QWE_KIND_NUMBER, "###", "10"});
    ASSERT_NE(mask, nullptr);
    rec->running = 1;
    mask_object = control_object(0);
    SetFocus(mask);
    auto key_up = [&] { SendMessageA(mask, WM_KEYDOWN, VK_UP, 1); };
    auto spin_child = [&] { return FindWindowExA(mask, nullptr, QWE_SPIN_CLASS_NAME, nullptr) != nullptr; };
    key_up();
    EXPECT_EQ(text_of(mask), "10") << "no spin yet";

    double increment = 5.0;
    OT_DATA_NODE by_five = {reinterpret_cast<unsigned long>(&increment), OT_FLAGS_APART, OT_TYPE_DOUBLE};
    ASSERT_EQ(ob_set_field(s, mask_object, kIncrementField, &by_five), 0);
    set(mask_object, kSpinField, 1);
    EXPECT_EQ(FN_FieldUpdate(s, mask_object, kSpinField, 0), 1);
    EXPECT_TRUE(spin_child());
    key_up();
    EXPECT_EQ(text_of(mask), "15");
    increment = 2.9;  // truncated
    ASSERT_EQ(ob_set_field(s, mask_object, kIncrementField, &by_five), 0);
    EXPECT_EQ(FN_FieldUpdate(s, mask_object, kIncrementField, 0), 1);
    key_up();
    EXPECT_EQ(text_of(mask), "17");
    set(mask_object, kSpinField, 0);
    EXPECT_EQ(FN_FieldUpdate(s, mask_object, kSpinField, 0), 1);
    EXPECT_FALSE(spin_child());
    key_up();
    EXPECT_EQ(text_of(mask), "17");
}

// Autoskip: a mask typed full tells its parent only while the field is set.
TEST_F(EditMaskWindow, AutoskipFollowsItsFieldOnTheOpenMask)
{
    HWND mask = open_mask({QWE_KIND_STRING, "##-##", ""});
    ASSERT_NE(mask, nullptr);
    rec->running = 1;
    mask_object = control_object(0);
    HWND parent = GetParent(mask);
    g_parent_proc = reinterpret_cast<WNDPROC>(
        SetWindowLongPtrA(parent, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(recording_parent)));
    auto typed_full = [&] {
        g_command_codes.clear();
        SetFocus(mask);
        SendMessageA(mask, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(""));
        SendMessageA(mask, EM_SETSEL, 0, 0);
        for (char c : std::string("1234"))
            SendMessageA(mask, WM_CHAR, c, 1);
        return std::count(g_command_codes.begin(), g_command_codes.end(), QWE_EN_AUTOSKIP);
    };
    EXPECT_EQ(typed_full(), 0);
    set(mask_object, kAutoskipField, 1);
    EXPECT_EQ(FN_FieldUpdate(s, mask_object, kAutoskipField, 0), 1);
    EXPECT_EQ(typed_full(), 1);
    set(mask_object, kAutoskipField, 0);
    EXPECT_EQ(FN_FieldUpdate(s, mask_object, kAutoskipField, 0), 1);
    EXPECT_EQ(typed_full(), 0);
    SetWindowLongPtrA(parent, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(g_parent_proc));
}

TEST_F(EditMaskWindow, ALocaleChangeReachesTheOpenMasks)
{
    HWND mask = open_mask({QWE_KIND_DECIMAL, "#,##0.0", "1.5"});
    ASSERT_NE(mask, nullptr);
    EXPECT_EQ(text_of(mask), "1.5");
    IntlProfile intl;
    intl.set("sDecimal", ",");
    intl.set("sThousand", ".");
    EXPECT_EQ(text_of(mask), "1.5") << "nothing told the mask yet";
    SendMessageA(window_of(window), WM_WININICHANGE, 0, reinterpret_cast<LPARAM>("intl"));
    EXPECT_EQ(text_of(mask), "1,5");
}

}  // namespace
